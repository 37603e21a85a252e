/*
 * Loads one zip language bundle per known language from the resource folder and keeps them in a
 * process-wide table with one current language. It serves their texts, formats them through
 * GFmt_FormatArgs and shows them in message boxes. GLangm_Load must run first: the query, text and
 * box calls check the loaded flag it sets, and GLangm_Unload clears that flag. Texts come from
 * each bundle's strings.txt. CurrentText and GLangm_FormatTextInV fall back to the separately
 * opened string file for an id the bundle lacks; BundleText, used by the boxes, warnings and
 * GLangm_SetErrorTextV, reads the bundle only.
 */
#include "Langm/langm.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "Env/env.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm_p.h"
#include "Log/log.h"
#include "Strfl/strfl.h"

namespace {

// Longest prefix LoadBundles accepts, before the language code and extension are appended.
constexpr std::size_t kMaxPrefix = 253;
// No entry of a bundle is anywhere near this; a larger one is taken as damage, not read.
constexpr zip_uint64_t kMaxEntrySize = 64u << 20;
// Entry a bundle must carry; Open reports a bundle without it as unreadable.
constexpr const char* kStringsEntry = "strings.txt";
// Message left pending when no bundle could be found for any language.
constexpr const char* kMissingBundles = "Missing XRSCxxx.DLL Language Resource File.";

}  // namespace

// Keeps the archive open for the bundle's lifetime, because HasEntry and ReadEntry read from it
// after loading, next to the parsed id-to-text map.
struct GLangBundle::Impl {
  zip_t* archive = nullptr;
  std::unordered_map<std::int32_t, std::string> texts;
  ~Impl() {
    if (archive != nullptr) zip_discard(archive);
  }
};

GLangBundle::~GLangBundle() = default;

// The pointer points into the map and is valid while the bundle lives; null when the id is absent.
const std::string* GLangBundle::FindText(std::int32_t id) const {
  const auto it = impl_->texts.find(id);
  return it != impl_->texts.end() ? &it->second : nullptr;
}

// name is copied into a std::string because zip_name_locate needs a terminated name.
bool GLangBundle::HasEntry(std::string_view name) const {
  return zip_name_locate(impl_->archive, std::string(name).c_str(), 0) >= 0;
}

namespace {

// Reads one entry whole. false with a reason when it cannot be read.
bool ReadZipEntry(zip_t* archive, zip_int64_t index, std::string* out, std::string* reason) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &info) != 0) {
    *reason = zip_strerror(archive);
    return false;
  }
  // The size must be known and within kMaxEntrySize before a buffer that large is allocated.
  if ((info.valid & ZIP_STAT_SIZE) == 0 || info.size > kMaxEntrySize) {
    *reason = "entry too large";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    *reason = zip_strerror(archive);
    return false;
  }
  std::string bytes(static_cast<std::size_t>(info.size), '\0');
  zip_uint64_t done = 0;
  bool ok = true;
  // zip_fread may return fewer bytes than asked, so the loop runs until the stated size is read. A
  // 0 before then means the entry ended early.
  while (done < info.size) {
    const zip_int64_t n = zip_fread(file, bytes.data() + done, info.size - done);
    if (n <= 0) {
      *reason = n < 0 ? zip_file_strerror(file) : "entry shorter than its size";
      ok = false;
      break;
    }
    done += static_cast<zip_uint64_t>(n);
  }
  // Reading to the end checks the entry's checksum.
  if (ok) {
    // Any byte read past the stated size means the entry is longer than its header says.
    char extra;
    const zip_int64_t n = zip_fread(file, &extra, 1);
    if (n != 0) {
      *reason = n < 0 ? zip_file_strerror(file) : "entry longer than its size";
      ok = false;
    }
  }
  zip_fclose(file);
  // *out is written only on success.
  if (ok) *out = std::move(bytes);
  return ok;
}

// Value of one hex digit, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// strings.txt: "<id>\t<text>" lines with the escapes \n \t \\ \xHH; '#' lines and blank lines
// are ignored. false with a reason for the first malformed line.
bool ParseStrings(const std::string& bytes, std::unordered_map<std::int32_t, std::string>* texts,
                  std::string* reason) {
  std::size_t start = 0;
  int number = 0;
  while (start < bytes.size()) {
    std::size_t stop = bytes.find('\n', start);
    if (stop == std::string::npos) stop = bytes.size();
    std::string_view line(bytes.data() + start, stop - start);
    // A last line without '\n' sets start past the end, which ends the loop.
    start = stop + 1;
    // Skipped lines are counted too, so error messages give the file's own line numbers.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines of only spaces and tabs are skipped, and so are lines whose first character is '#'. An
    // indented '#' is not a comment and fails the id check.
    if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + " of strings.txt: ";
    std::size_t p = 0;
    std::int64_t id = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
      id = id * 10 + (line[p++] - '0');
      // Checked after each digit, so id never passes INT32_MAX: "2147483648" fails on its last
      // digit.
      if (id > 0x7FFFFFFF) {
        *reason = where + "id out of range";
        return false;
      }
    }
    // The digits must be followed directly by a tab, so "abc", a line starting with a tab and a
    // bare "12" are refused.
    if (p == 0 || p >= line.size() || line[p] != '\t') {
      *reason = where + "expected a number and a tab";
      return false;
    }
    std::string text;
    for (++p; p < line.size(); ++p) {
      if (line[p] != '\\') {
        text += line[p];
        continue;
      }
      // A backslash at the end of the line sees '\0' here and is refused as a bad escape.
      const char e = p + 1 < line.size() ? line[p + 1] : '\0';
      if (e == 'n') text += '\n';
      else if (e == 't') text += '\t';
      else if (e == '\\') text += '\\';
      else if (e == 'x' && p + 3 < line.size() && HexDigit(line[p + 2]) >= 0 && HexDigit(line[p + 3]) >= 0) {
        text += static_cast<char>(HexDigit(line[p + 2]) * 16 + HexDigit(line[p + 3]));
        p += 2;
      } else {
        *reason = where + "bad escape";
        return false;
      }
      // Moves p past the escape letter; for \x the hex digits were already skipped above.
      ++p;
    }
    // A repeated id is refused rather than overwriting the first text.
    if (!texts->emplace(static_cast<std::int32_t>(id), std::move(text)).second) {
      *reason = where + "id " + std::to_string(id) + " given twice";
      return false;
    }
  }
  return true;
}

}  // namespace

Status GLangBundle::ReadEntry(std::string_view name, std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const zip_int64_t index = zip_name_locate(impl_->archive, std::string(name).c_str(), 0);
    // A missing entry is reported apart from an unreadable one; the reason text of a read failure
    // is not passed on.
    if (index < 0) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
    std::string reason;
    if (!ReadZipEntry(impl_->archive, index, out, &reason)) return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Assembles a GLangBundle field by field and hands it out only when strings.txt has been read and
// parsed.
struct GLangBundleLoader {
  // Opens the bundle at path. missing is set (and 0 returned) when there is no file there; a file
  // that cannot be read as a bundle gives 5000 with a pending message naming it.
  static Status Open(const std::string& path, LanguageNumber language, std::unique_ptr<GLangBundle>* out,
                     bool* missing) {
    *missing = false;
    struct stat info {};
    // Only a path that does not exist counts as missing. A stat failure for any other reason falls
    // through to zip_open and ends up reported as unreadable.
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      *missing = true;
      return STATUS_OK;
    }
    // bundle is owned here, so each early return below discards it, and with it the archive
    // through Impl's destructor.
    std::unique_ptr<GLangBundle> bundle(new GLangBundle());
    bundle->impl_ = std::make_unique<GLangBundle::Impl>();
    bundle->path_ = path;
    bundle->language_ = language;
    int code = 0;
    bundle->impl_->archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    std::string reason;
    if (bundle->impl_->archive == nullptr) {
      if (code == ZIP_ER_NOENT) {
        *missing = true;
        return STATUS_OK;
      }
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      reason = zip_error_strerror(&error);
      zip_error_fini(&error);
    } else {
      const zip_int64_t index = zip_name_locate(bundle->impl_->archive, kStringsEntry, 0);
      std::string bytes;
      if (index < 0) reason = "it holds no strings.txt";
      else if (ReadZipEntry(bundle->impl_->archive, index, &bytes, &reason))
        ParseStrings(bytes, &bundle->impl_->texts, &reason);
    }
    // Any reason means failure, and the bundle and its partly parsed texts are dropped.
    if (!reason.empty()) {
      const std::string message = "The language resource file " + path + " cannot be read (" + reason + ").";
      return GLOG_TRACE_TEXT(message.c_str());
    }
    *out = std::move(bundle);
    return STATUS_OK;
  }
};

namespace {

// One slot per language in GLang's table, in table order; bundle stays null for a language whose
// file is absent.
struct Slot {
  LanguageNumber language = 0;
  std::unique_ptr<GLangBundle> bundle;  // null while not loaded
};

// loaded guards the public calls, and current indexes slots or is -1 when no bundle is selected.
struct State {
  bool loaded = false;
  std::vector<Slot> slots;
  int current = -1;
};

State g_state;
// Opened by GLangm_LoadStringStore; GLangm_Unload does not close it.
GStringFile g_store;

// Failures are ignored: a language without a language id leaves the log's message language as it
// was.
void SetMessageLanguageOf(LanguageNumber language) {
  int langId = 0;
  if (GLang_GetLangId(language, &langId) == STATUS_OK)
    (void)GLog_SetMessageLanguage(static_cast<std::uint16_t>(langId));
}

Slot* FindSlot(LanguageNumber language) {
  for (Slot& s : g_state.slots)
    if (s.language == language) return &s;
  return nullptr;
}

// current is set only after slots has been resized, so a non-negative current always indexes an
// existing slot.
const GLangBundle* CurrentBundle() {
  if (g_state.current < 0) return nullptr;
  return g_state.slots[static_cast<std::size_t>(g_state.current)].bundle.get();
}

// The text of the current bundle (cut to room characters); 5572 when it has none.
Status BundleText(TextId id, std::size_t room, std::string* out) {
  const GLangBundle* bundle = CurrentBundle();
  if (bundle == nullptr) return GLOG_TRACE(STATUS_LANGM_NO_CURRENT);
  const std::string* text = bundle->FindText(id.value);
  if (text == nullptr) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
  *out = text->size() > room ? text->substr(0, room) : *text;
  return STATUS_OK;
}

// The text in the current language, the string file standing in for a missing one.
Status CurrentText(TextId id, std::string* out) {
  const GLangBundle* bundle = CurrentBundle();
  if (bundle == nullptr) return GLOG_TRACE(STATUS_LANGM_NO_CURRENT);
  if (const std::string* text = bundle->FindText(id.value)) {
    *out = *text;
    return STATUS_OK;
  }
  // The string file is asked in the current bundle's language, and any failure there is reported
  // as no text.
  if (g_store.GetText(bundle->language(), id, out) != STATUS_OK) return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
  return STATUS_OK;
}

// kind 3 gives an error icon, 0 an information icon, and any other value a warning icon.
GBoxIcon IconOfKind(int kind) {
  if (kind == 3) return GBoxIcon::Error;
  return kind != 0 ? GBoxIcon::Warning : GBoxIcon::Information;
}

// The conversion test of the warnings: '%' followed by 'd' or 's', or by 'l' and then 'd'.
bool HoldsConversion(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char next = text[i + 1];
    if (next == 'd' || next == 's') return true;
    if (next == 'l' && i + 2 < text.size() && text[i + 2] == 'd') return true;
  }
  return false;
}

Status ShowWarning(TextId id, const GFmtArg& value, const char* appended) {
  std::string text;
  GLOG_CHECK(BundleText(id, GLANGM_SHORT_TEXT, &text));
  // A text with no %d, %s or %ld gets the suffix appended so the single argument has a conversion:
  // "Bad size" with 12 becomes "Bad size: 12".
  if (!HoldsConversion(text)) text += appended;
  std::string shown;
  GLOG_CHECK(GFmt_FormatArgs(&shown, text, &value, 1));
  GBoxResult pressed;
  GLOG_CHECK(GLangm_ShowBox(shown, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
  return STATUS_OK;
}

}  // namespace

// Early return for calls made before GLangm_Load or after GLangm_Unload.
#define GLANGM_LOADED() \
  if (!g_state.loaded) return GLOG_TRACE(STATUS_NOT_INITIALISED)

void GLangm_CloseStoreForTest() {
  bool open = false;
  if (g_store.IsOpen(&open) == STATUS_OK && open) (void)g_store.Close();
}

Status GLangm_GetResourceFolder(std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // MARVIX_RESOURCES, when set and non-empty, replaces the program folder; a trailing '/' is
    // added so file names can be appended directly.
    const char* env = std::getenv("MARVIX_RESOURCES");
    if (env != nullptr && *env != '\0') {
      *out = env;
      if (out->back() != '/') *out += '/';
      return STATUS_OK;
    }
    GLOG_CHECK(GEnv_GetProgramFolder(out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

namespace {

Status LoadBundles(std::string_view prefix) {
  // A second load without GLangm_Unload in between is refused.
  if (g_state.loaded) return GLOG_TRACE(STATUS_FAILURE);
  if (prefix.size() > kMaxPrefix) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GEnv_Init());
  try {
    g_state.slots.clear();
    // One slot per known language whether or not its file exists.
    g_state.slots.resize(GLANG_COUNT);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  g_state.current = -1;
  // From here on a failure leaves the table partly filled, and GLangm_Load then clears it with
  // GLangm_Unload.
  g_state.loaded = true;
  std::string folder;
  GLOG_CHECK(GLangm_GetResourceFolder(&folder));
  try {
    for (int index = 0; index < GLANG_COUNT; ++index) {
      Slot& slot = g_state.slots[static_cast<std::size_t>(index)];
      bool valid = false;
      GLOG_CHECK(GLang_GetIdAt(index, &slot.language, &valid));
      std::string code;
      GLOG_CHECK(GLang_GetCode(slot.language, &code));
      // Prefix, language code and bundle extension are joined, then GFnutil_PrefixFolder combines
      // the result with the resource folder.
      std::string path = std::string(prefix) + code + GLANGM_BUNDLE_EXTENSION;
      GLOG_CHECK(GFnutil_PrefixFolder(&path, folder));
      bool missing = false;
      // An unreadable bundle ends the whole load, while an absent one is only skipped.
      GLOG_CHECK(GLangBundleLoader::Open(path, slot.language, &slot.bundle, &missing));
      if (missing) continue;
      // The first language in table order that has a bundle becomes current and sets the log's
      // message language.
      if (g_state.current < 0) {
        g_state.current = index;
        SetMessageLanguageOf(slot.language);
      }
    }
  }
  GLOG_CATCH_ALL
  if (g_state.current < 0) {
    (void)GLog_SetMessage(kMissingBundles);
    return GLOG_TRACE(STATUS_LANGM_NO_BUNDLE);
  }
  return STATUS_OK;
}

}  // namespace

Status GLangm_Load(std::string_view prefix) {
  // Any failure unloads everything, so a later GLangm_Load starts again from an empty table.
  const Status st = LoadBundles(prefix);
  if (st != STATUS_OK) {
    (void)GLangm_Unload();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GLangm_Unload() {
  // Works whether or not a load happened. Each bundle is released, which closes its archive, and
  // then the slot storage is freed.
  for (Slot& slot : g_state.slots) slot.bundle.reset();
  g_state.slots.clear();
  g_state.slots.shrink_to_fit();
  g_state.current = -1;
  g_state.loaded = false;
  return STATUS_OK;
}

Status GLangm_GetLanguage(LanguageNumber* out) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (g_state.current < 0) return GLOG_TRACE(STATUS_LANGM_NO_CURRENT);
  *out = g_state.slots[static_cast<std::size_t>(g_state.current)].language;
  return STATUS_OK;
}

Status GLangm_SetLanguage(LanguageNumber language) {
  GLANGM_LOADED();
  Slot* slot = FindSlot(language);
  if (slot == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  // A language whose file was absent cannot be selected.
  if (slot->bundle == nullptr) return GLOG_TRACE(STATUS_LANGM_NOT_LOADED);
  // The slot's index is found from its distance to the start of the vector.
  g_state.current = static_cast<int>(slot - g_state.slots.data());
  SetMessageLanguageOf(language);
  return STATUS_OK;
}

Status GLangm_GetResourceHandle(const GLangBundle** out) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The returned pointer is owned by the table and is valid until GLangm_Unload.
  const GLangBundle* bundle = CurrentBundle();
  if (bundle == nullptr) return GLOG_TRACE(STATUS_LANGM_NOT_LOADED);
  *out = bundle;
  return STATUS_OK;
}

Status GLangm_IsLanguageLoaded(LanguageNumber language, bool* out) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Slot* slot = FindSlot(language);
  if (slot == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  *out = slot->bundle != nullptr;
  return STATUS_OK;
}

Status GLangm_LoadStringStore(const std::string& path) {
  GLANGM_LOADED();
  try {
    bool open = false;
    GLOG_CHECK(g_store.IsOpen(&open));
    // An open store is closed first, so if OpenRead below fails no store is left open.
    if (open) GLOG_CHECK(g_store.Close());
    std::string full = path;
    std::string folder;
    GLOG_CHECK(GLangm_GetResourceFolder(&folder));
    GLOG_CHECK(GFnutil_PrefixFolder(&full, folder));
    GLOG_CHECK(g_store.OpenRead(full));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_GetText(TextId id, std::string* out) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(CurrentText(id, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_FormatTextV(TextId id, std::string* out, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string format;
    // The text, with the string file fallback, is the format, and the arguments are checked
    // against it as GFmt_FormatArgs does.
    GLOG_CHECK(CurrentText(id, &format));
    GLOG_CHECK(GFmt_FormatArgs(out, format, args, count));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_FormatTextInV(TextId id, LanguageNumber language, std::string* out, const GFmtArg* args,
                            std::size_t count) {
  GLANGM_LOADED();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Language 0 stands for English.
  if (language == 0) language = GLANG_ENGLISH;
  const Slot* slot = FindSlot(language);
  if (slot == nullptr) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  try {
    std::string format;
    // A language whose bundle is absent goes straight to the string file.
    const std::string* text = slot->bundle != nullptr ? slot->bundle->FindText(id.value) : nullptr;
    if (text != nullptr) {
      // Bundle texts are cut to GLANGM_SHORT_TEXT here, whereas texts from the string file are
      // kept whole.
      format = text->size() > GLANGM_SHORT_TEXT ? text->substr(0, GLANGM_SHORT_TEXT) : *text;
    } else if (g_store.GetText(language, id, &format) != STATUS_OK) {
      return GLOG_TRACE(STATUS_LANGM_NO_TEXT);
    }
    GLOG_CHECK(GFmt_FormatArgs(out, format, args, count));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_TraceErrorTextV(TextId id, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  try {
    std::string format, text;
    GLOG_CHECK(CurrentText(id, &format));
    GLOG_CHECK(GFmt_FormatArgs(&text, format, args, count));
    // The status returned is the one GLOG_TRACE_TEXT gives for the formatted text.
    return GLOG_TRACE_TEXT(text.c_str());
  }
  GLOG_CATCH_ALL
  return STATUS_FAILURE;  // not reached
}

Status GLangm_SetErrorTextV(TextId id, Status code, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  try {
    std::string format, text;
    // Reads the bundle only and keeps the text uncut. After setting the message the caller's code
    // is returned unchanged.
    GLOG_CHECK(BundleText(id, std::string::npos, &format));
    GLOG_CHECK(GFmt_FormatArgs(&text, format, args, count));
    (void)GLog_SetMessage(text.c_str());  // a process outside the trail has no pending message
  }
  GLOG_CATCH_ALL
  return code;
}

namespace {

Status ShowFormatted(TextId id, const GFmtArg* args, std::size_t count, GBoxButtons buttons, GBoxIcon icon,
                     GBoxResult* pressed) {
  std::string format, text;
  GLOG_CHECK(BundleText(id, std::string::npos, &format));
  GLOG_CHECK(GFmt_FormatArgs(&text, format, args, count));
  GLOG_CHECK(GLangm_ShowBox(text, buttons, icon, pressed));
  return STATUS_OK;
}

}  // namespace

Status GLangm_MessageBoxV(int kind, TextId id, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  try {
    GBoxResult pressed;
    GLOG_CHECK(ShowFormatted(id, args, count, GBoxButtons::Ok, IconOfKind(kind), &pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Shows the same box as GLangm_MessageBoxV but returns STATUS_CANCELLED once it has been shown.
Status GLangm_MessageBoxCancelV(int kind, TextId id, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  try {
    GBoxResult pressed;
    GLOG_CHECK(ShowFormatted(id, args, count, GBoxButtons::Ok, IconOfKind(kind), &pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_CANCELLED;
}

Status GLangm_QuestionV(int kind, int* answer, TextId id, const GFmtArg* args, std::size_t count) {
  GLANGM_LOADED();
  if (answer == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GBoxButtons buttons;
  // An unknown kind is refused before anything is shown.
  switch (kind) {
    case GLANGM_ASK_OK_CANCEL: buttons = GBoxButtons::OkCancel; break;
    case GLANGM_ASK_YES_NO: buttons = GBoxButtons::YesNo; break;
    case GLANGM_ASK_YES_NO_CANCEL: buttons = GBoxButtons::YesNoCancel; break;
    case GLANGM_ASK_RETRY_CANCEL: buttons = GBoxButtons::RetryCancel; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  GBoxResult pressed = GBoxResult::Cancel;
  try {
    GLOG_CHECK(ShowFormatted(id, args, count, buttons, GBoxIcon::Question, &pressed));
  }
  GLOG_CATCH_ALL
  switch (pressed) {
    case GBoxResult::Ok: *answer = GLANGM_ANSWER_OK; break;
    case GBoxResult::Cancel: *answer = GLANGM_ANSWER_CANCEL; break;
    case GBoxResult::Yes: *answer = GLANGM_ANSWER_YES; break;
    case GBoxResult::No: *answer = GLANGM_ANSWER_NO; break;
    case GBoxResult::Retry: *answer = GLANGM_ANSWER_RETRY; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GLangm_Inform(TextId id) {
  GLANGM_LOADED();
  try {
    std::string text;
    // The text is not formatted, so a '%' in it shows literally.
    GLOG_CHECK(BundleText(id, GLANGM_SHORT_TEXT, &text));
    GBoxResult pressed;
    GLOG_CHECK(GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Information, &pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_Warn(TextId id, Status code) {
  GLANGM_LOADED();
  // Codes OK and CANCELLED show nothing, and STATUS_CANCELLED is returned either way.
  if (code == STATUS_OK || code == STATUS_CANCELLED) return STATUS_CANCELLED;
  try {
    std::string text;
    GLOG_CHECK(BundleText(id, GLANGM_SHORT_TEXT, &text));
    GBoxResult pressed;
    GLOG_CHECK(GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_CANCELLED;
}

Status GLangm_WarnWithNumber(TextId id, long value, Status code) {
  GLANGM_LOADED();
  if (code == STATUS_OK || code == STATUS_CANCELLED) return STATUS_CANCELLED;
  try {
    // value is a long, so it becomes a signed argument that fits the appended %ld.
    GLOG_CHECK(ShowWarning(id, GFmtArg(value), ": %ld"));
  }
  GLOG_CATCH_ALL
  return STATUS_CANCELLED;
}

Status GLangm_WarnWithText(TextId id, const char* text, Status code) {
  GLANGM_LOADED();
  if (code == STATUS_OK || code == STATUS_CANCELLED) return STATUS_CANCELLED;
  try {
    // A null text prints "(null)".
    GLOG_CHECK(ShowWarning(id, GFmtArg(text), ": %s"));
  }
  GLOG_CATCH_ALL
  return STATUS_CANCELLED;
}

Status GLangm_ShowPendingMessage() {
  std::string message;
  if (GLog_GetMessage(&message) != STATUS_OK || message.empty()) return STATUS_OK;
  (void)GLog_SetMessage(nullptr);
  try {
    GBoxResult pressed;
    GLOG_CHECK(GLangm_ShowBox(message, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_CANCELLED;
}
