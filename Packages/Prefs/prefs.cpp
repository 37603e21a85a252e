/*
 * Reads and writes the user's preferences through the private-profile calls. Helpers read and
 * write keys of [UserPreferences] in GPREFS_FILE, GPreferences reads its fields once in its
 * constructor, and the GPrefs_Read and GPrefs_Write functions handle single keys when called. Text
 * values become numbers, flags and colours through tolerant parsers that fall back or clamp
 * instead of failing. The proxy password is stored only enciphered to hex, profile paths are kept
 * inside the settings folder, and GPrefs_CheckSettingsFile reports through *sound and a pending
 * message whether the file reads as settings.
 */
#include "Prefs/prefs.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Posix/folders.h"
#include "Posix/profile.h"
#include "Prefs/prefs_p.h"
#include "Str/str.h"
#include "Str/strcipher.h"

namespace {

constexpr const char* kUserPreferences = "UserPreferences";
constexpr const char* kBackgrounds = "Backgrounds";
constexpr const char* kProfiles = "Profiles";
constexpr FileKind kProfileKind = 9;
// Profile file names are built from at most this many leading characters of the profile name.
constexpr std::size_t kProfileNameChars = 8;

constexpr TextId kTextSettingsNotFile{6451};
constexpr TextId kTextSettingsUnreadable{6452};
constexpr TextId kTextSettingsDamaged{6453};

// A missing key reads as defaultValue; the GPREFS_VALUE_SIZE buffer cuts longer values.
std::string ReadUserValue(const char* key, const char* defaultValue) {
  return GPosix_GetPrivateProfileString(kUserPreferences, key, defaultValue, GPREFS_VALUE_SIZE,
                                        GPREFS_FILE);
}

// A failed comparison counts as unequal, since equal starts false and the status is dropped.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Splits a value at commas, double quotes grouping, into at most slots fields.
Status SplitValue(std::string_view value, std::int32_t slots, std::vector<std::string>* fields,
                  std::int32_t* count) {
  GLOG_CHECK(GStr_SplitFields(value, ',', fields, slots, 0, count));
  return STATUS_OK;
}

// A value that has to read back whole must fit the read buffer.
Status CheckReadsBack(const std::string& value) {
  // The read buffer keeps one byte for the terminator: 1,999 characters pass and 2,000 are
  // refused.
  if (value.size() >= GPREFS_VALUE_SIZE) return GLOG_TRACE(STATUS_STR_QUOTED_TOO_LONG);
  return STATUS_OK;
}

Status WriteUserValue(const char* key, const char* value) {
  GLOG_CHECK(GPosix_WritePrivateProfileString(kUserPreferences, key, value, GPREFS_FILE));
  return STATUS_OK;
}

}  // namespace

// Empty is false; "True", "t" and "Tuesday" are all true.
bool GPrefs_BeginsWithT(std::string_view value) {
  return !value.empty() && (value[0] == 'T' || value[0] == 't');
}

// Skips leading spaces and tabs, takes one sign, then reads digits up to the first non-digit; no
// digits gives 0, and "  -12abc" gives -12.
std::int32_t GPrefs_ParseDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::int64_t value = 0;
  // The magnitude may reach 2^31 so that "-2147483648" keeps its value; a positive 2^31 is cut
  // back to the int32 maximum below.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Capping after each digit keeps long digit runs from overflowing 64 bits: "99999999999" stops
    // at 2^31 and returns 2147483647.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// Exactly three fields are needed, else fallback. GPrefs_Rgb keeps the low byte of each, so
// "256,-1,0" gives red 0, green 255 and blue 0.
ColourRef GPrefs_ParseColour(std::string_view value, ColourRef fallback) {
  std::vector<std::string> fields;
  std::int32_t count = 0;
  const Status st = GStr_SplitFields(value, ',', &fields, 3, 0, &count);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    return fallback;
  }
  if (count != 3) return fallback;
  return GPrefs_Rgb(static_cast<std::uint32_t>(GPrefs_ParseDecimal(fields[0])),
                    static_cast<std::uint32_t>(GPrefs_ParseDecimal(fields[1])),
                    static_cast<std::uint32_t>(GPrefs_ParseDecimal(fields[2])));
}

// ---- GPreferences ----

GPreferences::GPreferences() {
  auto background = [](const char* key, const char* defaultValue) {
    return GPosix_GetPrivateProfileString(kBackgrounds, key, defaultValue, GPREFS_VALUE_SIZE,
                                          GPREFS_FILE);
  };
  // Reads [Intl] through GPosix_GetProfileString, which is given no file name; only the first
  // character counts, and an empty value gives the default.
  auto symbol = [](const char* key, char defaultValue) {
    const std::string value = GPosix_GetProfileString("Intl", key, "", GPREFS_VALUE_SIZE);
    return value.empty() ? defaultValue : value[0];
  };
  // An exception leaves the fields not yet assigned at their in-class defaults, while those
  // already read keep their values.
  try {
    decimalSymbol = symbol("sDecimal", '.');
    thousandSeparator = symbol("sThousand", ',');
    labelColour = GPrefs_ParseColour(background("Labels", "192,192,192"), GPrefs_Rgb(192, 192, 192));
    labelText = GPrefs_BeginsWithT(background("LabelText", "False"));
    selectionColour = GPrefs_ParseColour(background("Selection", "255,255,0"), GPrefs_Rgb(255, 255, 0));
    selectedText = GPrefs_BeginsWithT(background("SelectedText", "False"));
    autoTile = EqualNoCase(ReadUserValue("AutoTile", "False"), "True");
    categoriesOnLoading = EqualNoCase(ReadUserValue("CategoriesOnLoading", "True"), "True");
    // Only "Down", in any case, gives 1; every other value, empty included, gives 0.
    cursorMovesDown = EqualNoCase(ReadUserValue("CursorMovement", "Right"), "Down") ? 1 : 0;
    zeroTreatment = GPrefs_ParseDecimal(ReadUserValue("ZeroTreatment", "0"));
    sortExtracts = GPrefs_BeginsWithT(ReadUserValue("SortQXX", "True"));
    displayTitle = GPrefs_BeginsWithT(ReadUserValue("DisplayTitle", "True"));
    forceRebuild = GPrefs_BeginsWithT(ReadUserValue("ForceRebuild", "False"));
    const std::string charset = ReadUserValue("SaveAsCharset", "OEM");
    // A first letter A or a gives ANSI; anything else, empty included, gives OEM.
    saveAsCharset = !charset.empty() && (charset[0] == 'A' || charset[0] == 'a')
                        ? GPREFS_CHARSET_ANSI
                        : GPREFS_CHARSET_OEM;
    const std::int32_t width = GPrefs_ParseDecimal(ReadUserValue("BuilderBarWidth", "140"));
    // Clamped to 0..250: "300" gives 250, and "-5" and "abc" give 0.
    builderBarWidth = width < 0 ? 0 : (width > 250 ? 250 : width);
    // Seconds; zero or less would end every page load at its first tick, so it keeps the default.
    const std::int32_t timeout = GPrefs_ParseDecimal(ReadUserValue("ConnectionTimeout", "20"));
    // "0" and "x" both parse to 0 and keep 20; "45" gives 45.
    if (timeout > 0) connectionTimeout = static_cast<std::uint32_t>(timeout);
  } catch (...) {
    // Only memory can run out here; what was not read keeps its default.
    (void)GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // Set after the try block, so they hold even when reading stopped early. regionalDiffers uses
  // the symbols as they stand, so ',' for decimals with '.' for thousands gives true.
  groupThousands = true;
  regionalDiffers = !(decimalSymbol == '.' && thousandSeparator == ',');
}

Status GPreferences::GetConnectionTimeout(std::uint32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = connectionTimeout;
  return STATUS_OK;
}

GPreferences& GPrefs_GetProgramPreferences() {
  // A function-local static: built on the first call, initialised only once even across threads,
  // and kept until the program ends.
  static GPreferences preferences;
  return preferences;
}

Status GPrefs_GetCursorMovesDown(std::int32_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = GPrefs_GetProgramPreferences().cursorMovesDown;
  return STATUS_OK;
}

Status GPrefs_GetSortQxx(bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = GPrefs_GetProgramPreferences().sortExtracts;
  return STATUS_OK;
}

// ---- Single keys ----

Status GPrefs_ReadDisplayTitle(bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = GPrefs_BeginsWithT(ReadUserValue("DisplayTitle", "True"));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_ReadTimeSeriesDown(bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // An empty value is false, so "" and "across" give false while "Down" gives true.
    const std::string value = ReadUserValue("TimeseriesOrientation", "Across");
    *out = !value.empty() && !EqualNoCase(value, "Across");
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_ReadWriteProtect41(bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = GPrefs_BeginsWithT(ReadUserValue("WriteProtect41", "False"));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_ReadLanguage(LanguageNumber* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::string code = ReadUserValue("Language", "");
    // An empty code means English without consulting the language table.
    if (code.empty()) {
      *out = GLANG_ENGLISH;
      return STATUS_OK;
    }
    LanguageNumber language = GLANG_ENGLISH;
    // *out is written only after this succeeds, so an unknown code leaves it as it was.
    GLOG_CHECK(GLang_FromCode(code, &language));
    *out = language;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_WriteLanguage(LanguageNumber language) {
  try {
    std::string code;
    GLOG_CHECK(GLang_GetCode(language, &code));
    GLOG_CHECK(WriteUserValue("Language", code.c_str()));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_ReadProxyServer(bool* present, std::string* host, std::int32_t* port) {
  if (present == nullptr || host == nullptr || port == nullptr) {
    return GLOG_TRACE(STATUS_NULL_POINTER);
  }
  try {
    const std::string value = ReadUserValue("ProxyServer", "");
    if (value.empty()) {
      *present = false;
      host->clear();
      *port = 0;
      return STATUS_OK;
    }
    std::vector<std::string> fields;
    std::int32_t count = 0;
    // An empty second field, as in "proxy,", gives port 80; other text is parsed as a decimal, so
    // "x" gives 0.
    GLOG_CHECK(SplitValue(value, 2, &fields, &count));
    *present = true;
    *host = fields[0];
    *port = fields[1].empty() ? 80 : GPrefs_ParseDecimal(fields[1]);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_WriteProxyServer(bool set, std::string_view host, std::int32_t port) {
  try {
    if (!set) {
      // A null value removes the key.
      GLOG_CHECK(WriteUserValue("ProxyServer", nullptr));
      return STATUS_OK;
    }
    std::string value(host);
    // Quoting the host keeps a comma inside it from splitting the value when it is read back.
    GLOG_CHECK(GStr_QuoteCsvField(&value, GPREFS_VALUE_SIZE));
    value += ',';
    value += std::to_string(port);
    // Checked on the whole value, port included, since that is what the reader has to take back.
    GLOG_CHECK(CheckReadsBack(value));
    GLOG_CHECK(WriteUserValue("ProxyServer", value.c_str()));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_ReadProxyLogin(bool* present, std::string* user, std::string* password) {
  if (present == nullptr || user == nullptr || password == nullptr) {
    return GLOG_TRACE(STATUS_NULL_POINTER);
  }
  try {
    const std::string value = ReadUserValue("Authorization", "");
    if (value.empty()) {
      *present = false;
      user->clear();
      password->clear();
      return STATUS_OK;
    }
    std::vector<std::string> fields;
    std::int32_t count = 0;
    const Status st = GStr_SplitFields(value, ',', &fields, 2, 0, &count);
    // Anything but exactly two fields, a failed split included, is reported as a bad login.
    if (st != STATUS_OK || count != 2) return GLOG_TRACE(STATUS_PREFS_BAD_LOGIN);
    // Deciphered in place; if this fails, none of the outputs has been written yet.
    GLOG_CHECK(GStr_DecipherFromHex(&fields[1]));
    *user = std::move(fields[0]);
    *password = std::move(fields[1]);
    *present = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GPrefs_WriteProxyLogin(bool set, std::string_view user, std::string_view password) {
  try {
    if (!set) {
      GLOG_CHECK(WriteUserValue("Authorization", nullptr));
      return STATUS_OK;
    }
    // The cap applies to the plain password and is checked before any quoting or enciphering.
    if (password.size() > GPREFS_MAX_PASSWORD) return GLOG_TRACE(STATUS_STR_QUOTED_TOO_LONG);
    std::string value(user);
    GLOG_CHECK(GStr_QuoteCsvField(&value, GPREFS_VALUE_SIZE));
    std::string enciphered(password);
    const Status st = GStr_EncipherToHex(&enciphered);
    if (st != STATUS_OK) {
      // Overwrites the text in place with zeros of the same length before returning, so the
      // password's characters do not stay in the string's memory.
      enciphered.assign(enciphered.size(), '\0');
      return GLOG_TRACE(st);
    }
    value += ',';
    value += enciphered;
    GLOG_CHECK(CheckReadsBack(value));
    GLOG_CHECK(WriteUserValue("Authorization", value.c_str()));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// Whether path names a file directly inside folder (both resolved; the file need not exist).
static bool InSettingsFolder(const std::string& path, const std::string& folder) {
  // Needs an absolute path with a non-empty last part. The parent and the folder go through
  // realpath, so links and ".." are resolved before comparing, but the last part is not, and "."
  // and ".." there are refused. With folder /s, "/s/a.prf" matches, while "/s/" and "a.prf" do
  // not.
  const std::size_t slash = path.find_last_of('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) return false;
  // The file "/a" has "/" as its parent.
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  char a[PATH_MAX], b[PATH_MAX];
  if (::realpath(parent.c_str(), a) == nullptr || ::realpath(folder.c_str(), b) == nullptr) return false;
  const std::string file = path.substr(slash + 1);
  return std::string(a) == std::string(b) && file != "." && file != "..";
}

Status GPrefs_GetProfilePath(std::string_view name, std::string* path) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::string key(name);
    std::string value = GPosix_GetPrivateProfileString(kProfiles, key.c_str(), "",
                                                       GPREFS_PATH_SIZE, GPREFS_FILE);
    // Profiles go beside the settings: the program's own folder is not writable here. A stored
    // path elsewhere (a settings file edited or carried over) is not followed.
    std::string folder;
    GLOG_CHECK(GPosix_EnsureSettingsFolder(&folder));
    // An empty stored path, or one outside the folder, falls through to making a new name.
    if (!value.empty() && InSettingsFolder(value, folder)) {
      *path = std::move(value);
      return STATUS_OK;
    }
    std::string base(name.substr(0, kProfileNameChars));
    GLOG_CHECK(GStr_KeepNameChars(&base));
    // An empty name, or one with no characters left after filtering, becomes "_".
    if (base.empty()) base.push_back('_');
    std::string extension;
    GLOG_CHECK(GFnutil_GetKindExtension(kProfileKind, &extension));
    std::string candidate;
    GLOG_CHECK(GFnutil_JoinPath(folder, base + "." + extension, &candidate));
    // The unique name is only returned; nothing is written to [Profiles].
    GLOG_CHECK(GFnutil_MakeUniqueFileName(candidate, path));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// Problems with the file are answered with STATUS_OK, *sound false and a pending message, not with
// a failing status.
Status GPrefs_CheckSettingsFile(bool* sound) {
  if (sound == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *sound = true;
  try {
    const std::string path = GPosix_ProfilePath(GPREFS_FILE);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // errno is read straight after stat, before another call can change it; a missing file
      // counts as sound.
      if (errno == ENOENT) return STATUS_OK;
      *sound = false;
      (void)GLangm_SetErrorText(kTextSettingsUnreadable, STATUS_FAILURE, path, std::string(std::strerror(errno)));
      return STATUS_OK;
    }
    if (!S_ISREG(st.st_mode)) {
      *sound = false;
      (void)GLangm_SetErrorText(kTextSettingsNotFile, STATUS_FAILURE, path);
      return STATUS_OK;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      *sound = false;
      (void)GLangm_SetErrorText(kTextSettingsUnreadable, STATUS_FAILURE, path, std::string(std::strerror(errno)));
      return STATUS_OK;
    }
    // A nonzero result goes into the damaged message as the line number; zero leaves *sound true.
    const std::int32_t number = GPosix_FirstLineWithoutSetting(text.str());
    if (number != 0) {
      *sound = false;
      (void)GLangm_SetErrorText(kTextSettingsDamaged, STATUS_FAILURE, path, number);
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
