/*
 * Maps file kinds to extensions and description texts through one table, cleans names and makes
 * them unique, creates temporary files and builds file-dialog filter text. A lookup by kind takes
 * the first matching row, and a lookup by extension compares without regard to case, so kind 24
 * reads back as "htm" while "html" still maps to it. The legal-character set is one shared bit
 * table, built lazily. GFileFilter keeps its text and entry count in a heap Block, and every
 * member first checks that the block exists. Entries are found again by walking the zero-separated
 * text.
 */
#include "Fnutil/fnkind.h"

#include <new>
#include <vector>

#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "bitvec.h"

namespace {

// One row of the kind table: the kind, one extension without its point, and the language text id
// of its description.
struct KindRow {
  FileKind kind;
  const char* extension;
  std::int32_t text;
};

// Row order matters: FirstRowOf returns a kind's earliest row, so the htm row, placed before html,
// decides the extension of kind 24.
constexpr KindRow kKinds[] = {
    {1, "qxt", 6770},  {2, "qxd", 6771},  {3, "qxx", 6772},  {4, "qxn", 6773},
    {5, "qxu", 6774},  {6, "qxs", 6775},  {7, "qxq", 6776},  {8, "qxz", 6777},
    {9, "qxp", 6793},  {10, "csv", 6778}, {11, "txt", 6779}, {12, "imx", 6780},
    {13, "wks", 6781}, {14, "wk1", 6782}, {15, "dll", 6783}, {16, "tmp", 6784},
    {17, "dbf", 6785}, {18, "tbl", 6786}, {19, "not", 6787}, {20, "tsd", 6788},
    {21, "ini", 6789}, {22, "qx~", 6790}, {23, "def", 6791}, {24, "htm", 6792},
    {24, "html", 6792}, {25, "sas", 6795}, {26, "sps", 6796}, {27, "exe", 6797},
    {28, "xls", 6798}, {29, "js", 6799},  {30, "mif", 6800}, {31, "mid", 6801},
};

// Gives both the order in which MakeUniqueFileName tries characters and, together with '~' and
// '-', the legal-name characters; it holds 43 characters.
constexpr std::string_view kUniqueAlphabet = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%^_&";
constexpr const char* kTempPrefix = "~qx";
// Room for a temporary path: one of up to 260 characters.
constexpr std::size_t kTempPathRoom = GNFILE_MAX_PATH + 1;

// ASCII only: bytes outside 'a'..'z', including every byte from 128 up, come back unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

const KindRow* FirstRowOf(FileKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

const KindRow* RowOfExtension(std::string_view extension) {
  for (const KindRow& row : kKinds)
    if (EqualNoCase(row.extension, extension)) return &row;
  return nullptr;
}

// The legal-name set, built at the first call that needs it.
struct LegalSet {
  // One entry per byte value, set to 1 when that character is legal.
  BitVector bits;
  bool built = false;

  Status Build() {
    // The set is built once. When a step fails, built stays false, and the next call starts again
    // by clearing all 256 entries.
    if (built) return STATUS_OK;
    const std::uint8_t zero = 0, one = 1;
    GLOG_CHECK(bits.AssignCopies(256, &zero));
    std::string legal(kUniqueAlphabet);
    legal += "~-";
    // The zero byte is marked legal too, so ReplaceIllegalChars leaves it in place.
    legal += '\0';
    for (char c : legal) GLOG_CHECK(bits.Set(static_cast<unsigned char>(c), &one));
    built = true;
    return STATUS_OK;
  }
};

LegalSet& TheLegalSet() {
  // One set is shared by every caller and created on first use.
  static LegalSet set;
  return set;
}

}  // namespace

Status GFnutil_GetKindExtension(FileKind kind, std::string* extension) {
  if (extension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const KindRow* row = FirstRowOf(kind);
  if (row == nullptr) return GLOG_TRACE(STATUS_FNUTIL_KIND_UNKNOWN);
  *extension = row->extension;
  return STATUS_OK;
}

Status GFnutil_GetKindOfPath(std::string_view path, FileKind* kind) {
  if (kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string extension;
  // A path without an extension point yields an empty string, which no row has, so the call ends
  // in 6772.
  GLOG_CHECK(GFnutil_GetFileExtension(path, &extension));
  const KindRow* row = RowOfExtension(extension);
  if (row == nullptr) return GLOG_TRACE(STATUS_FNUTIL_EXTENSION_UNKNOWN);
  *kind = row->kind;
  return STATUS_OK;
}

Status GFnutil_FindKindOfPath(std::string_view path, FileKind* kind, bool* found) {
  if (kind == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string extension;
  GLOG_CHECK(GFnutil_GetFileExtension(path, &extension));
  const KindRow* row = RowOfExtension(extension);
  *found = row != nullptr;
  *kind = row != nullptr ? row->kind : FILEKIND_TEXT;
  return STATUS_OK;
}

Status GFnutil_SetExtensionForKind(std::string* path, FileKind kind) {
  std::string extension;
  // The kind is looked up first, so an unknown kind leaves path untouched.
  GLOG_CHECK(GFnutil_GetKindExtension(kind, &extension));
  GLOG_CHECK(GFnutil_SetExtension(path, extension));
  return STATUS_OK;
}

Status GFnutil_ReplaceIllegalChars(std::string* name, char replacement) {
  if (name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  LegalSet& set = TheLegalSet();
  GLOG_CHECK(set.Build());
  // Changes go to a copy, which is stored only when every lookup has succeeded, so a failure
  // leaves name as it was.
  std::string result = *name;
  for (char& c : result) {
    std::uint8_t legal = 0;
    // The upper-case form is tested, so a lower-case letter passes exactly when its capital does.
    GLOG_CHECK(set.bits.Get(static_cast<unsigned char>(Upper(c)), &legal));
    if (legal == 0) c = replacement;
  }
  *name = std::move(result);
  return STATUS_OK;
}

Status GFnutil_MakeUniqueFileName(std::string_view path, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string folder, base, extension;
    GLOG_CHECK(GFnutil_GetFolder(path, &folder));
    GLOG_CHECK(GFnutil_GetBaseName(path, &base));
    GLOG_CHECK(GFnutil_GetFileExtension(path, &extension));
    // A name without an extension stays without one: here a final point would be part of the
    // name, not the empty extension it was where names drop it.
    if (!extension.empty()) extension.insert(0, 1, '.');
    GLOG_CHECK(GFnutil_ReplaceIllegalChars(&base, '_'));

    auto taken = [&](bool* exists) { return GNfile_Exists(folder + base + extension, exists); };
    bool exists = false;
    GLOG_CHECK(taken(&exists));
    // Each position, from the last back to the first, is tried with all 43 characters before the
    // loop moves left, and a position already passed keeps '&'. A base of n characters therefore
    // gets at most 43 * n checks; an empty base gets none and ends in 6776.
    for (std::size_t position = base.size(); exists && position > 0; --position) {
      for (std::size_t letter = 0; exists && letter < kUniqueAlphabet.size(); ++letter) {
        base[position - 1] = kUniqueAlphabet[letter];
        GLOG_CHECK(taken(&exists));
      }
    }
    if (exists) return GLOG_TRACE(STATUS_FNUTIL_NO_UNIQUE_NAME);
    *out = folder + base + extension;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFnutil_MakeTempPath(std::string* out, FileKind kind) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string folder;
  // The temporary folder is read with room for the longest path.
  GLOG_CHECK(GNfile_GetTempFolder(&folder, GNFILE_MAX_PATH, nullptr));
  GLOG_CHECK(GFnutil_MakeTempPathIn(out, folder, kind));
  return STATUS_OK;
}

Status GFnutil_MakeTempPathIn(std::string* out, std::string_view folder, FileKind kind) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string extension;
  // The extension is resolved before any file is made, so an unknown kind creates nothing.
  GLOG_CHECK(GFnutil_GetKindExtension(kind, &extension));
  GLOG_CHECK(GNfile_MakeTempName(out, kTempPathRoom, std::string(folder), kTempPrefix, extension));
  return STATUS_OK;
}

// --- GFileFilter -------------------------------------------------------------------------------

struct GFileFilter::Block {
  // count must equal the number of entries in text, because Patterns walks exactly count entries.
  std::int32_t count = 0;
  // An empty filter is a single zero byte, the terminator before which AddKind inserts each entry.
  std::string text = std::string(1, '\0');

  // The patterns of the entries, in order.
  std::vector<std::string_view> Patterns() const {
    std::vector<std::string_view> patterns;
    std::size_t at = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // For "Text (*.txt)\0*.txt\0\0", at skips to 13, the pattern is "*.txt", and at then moves
      // to 19.
      at = text.find('\0', at) + 1;  // past the description
      const std::size_t end = text.find('\0', at);
      patterns.push_back(std::string_view(text).substr(at, end - at));
      at = end + 1;
    }
    return patterns;
  }
};

namespace {

bool IsAllFiles(std::string_view pattern) { return pattern == "*.*"; }

FileKind KindOfPattern(std::string_view pattern) {
  if (IsAllFiles(pattern)) return FILEKIND_ALL;
  FileKind kind = FILEKIND_TEXT;
  bool found = false;
  (void)GFnutil_FindKindOfPath(pattern, &kind, &found);
  return kind;
}

}  // namespace

// With nothrow new, a failed allocation leaves block_ null instead of throwing, and every member
// then returns STATUS_FAILURE.
GFileFilter::GFileFilter() : block_(new (std::nothrow) Block) {
  if (block_ == nullptr) GLOG_TRACE(STATUS_NO_MEMORY);
}

GFileFilter::~GFileFilter() = default;

Status GFileFilter::AddKind(FileKind kind) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TextId text = TEXT_FNUTIL_ALL_FILES;
  // For kind 0, the extension "*" gives the label "(*.*)" and the pattern "*.*", which IsAllFiles
  // recognises.
  std::string extension = "*";
  if (kind != FILEKIND_ALL) {
    const KindRow* row = FirstRowOf(kind);
    if (row == nullptr) return GLOG_TRACE(STATUS_FNUTIL_KIND_UNKNOWN);
    text = TextId(row->text);
    extension = row->extension;
  }
  try {
    std::string description;
    GLOG_CHECK(GLangm_FormatText(text, &description));
    std::string entry = description + " (*." + extension + ")";
    entry += '\0';
    entry += "*." + extension;
    entry += '\0';
    // The entry goes where the final zero byte was; a new one follows it.
    std::string updated = block_->text;
    // Starting from "\0", adding kind 1 gives "description (*.qxt)\0*.qxt\0\0".
    updated.insert(updated.size() - 1, entry);
    block_->text = std::move(updated);
    // The text is edited on a copy and count grows only after it is stored, so a throw leaves the
    // two consistent.
    ++block_->count;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileFilter::GetCount(std::int32_t* count) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = block_->count;
  return STATUS_OK;
}

Status GFileFilter::FindKind(FileKind kind, std::int32_t* index, bool* found) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (index == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::vector<std::string_view> patterns = block_->Patterns();
    std::int32_t allFiles = -1;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (IsAllFiles(patterns[i])) {
        // Only the first all-files entry is kept, and only as a fallback: a matching kind later in
        // the list still wins.
        if (allFiles < 0) allFiles = static_cast<std::int32_t>(i);
      } else if (KindOfPattern(patterns[i]) == kind) {
        *index = static_cast<std::int32_t>(i);
        *found = true;
        return STATUS_OK;
      }
    }
    *found = allFiles >= 0;
    if (*found) *index = allFiles;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileFilter::GetKindAt(std::int32_t index, FileKind* kind) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (kind == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // count bounds the index, so Patterns always yields that entry.
  if (index < 0 || index >= block_->count) return GLOG_TRACE(STATUS_FNUTIL_FILTER_INDEX);
  try {
    *kind = KindOfPattern(block_->Patterns()[static_cast<std::size_t>(index)]);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileFilter::GetText(std::string* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = block_->text;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
