/*
 * Holds a definition for building an output table from source records, with source fields, user
 * fields, series, recodes, per-dimension field assignments, lookup fields, a weight field and a
 * record query. All four entry lists share one name space: FindField searches them in a fixed
 * order, matching exactly first and then ignoring case, and each Add method rejects a name that
 * FindField already finds. Dimensions, weight and lookups are stored by name and resolved again by
 * FindField, so CheckComplete refreshes the stored indexes and kinds before a build.
 * FormatFieldValue and GBlddef_RawValueToDouble turn the bytes of one record into text or numbers
 * by the field's data type.
 */
#include "Blddef/blddef.h"

#include <cstring>

#include "Bndtxt/bndtxt.h"
#include "Ctrans/ctrans.h"
#include "Fnutil/fnutil.h"
#include "Jdate/jdate.h"
#include "Langm/fmt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Blddef/bldeng.h"
#include "Query/query.h"
#include "Qvwdoc/qvwdoc.h"
#include "Str/str.h"
#include "Str/strclass.h"

namespace {

// The comparison's status is dropped; equal starts as false, so the answer is false unless
// GStr_EqualNoCase sets it.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Accepts 0 through GBLDDEF_MAX_DIMENSIONS - 1, the index range of every per-dimension array this
// class holds.
Status CheckDimension(std::int32_t dimension) {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Trims and collapses before measuring, so leading, trailing and repeated blanks do not count
// against room; out is written only when the result fits.
Status TrimmedName(std::string_view text, std::size_t room, std::string* out) {
  std::string name(text);
  GLOG_CHECK(GStr_TrimAndCollapse(&name));
  if (name.size() > room) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
  *out = std::move(name);
  return STATUS_OK;
}

// Puts the duplicate name into the error text and returns the traced status; AddRecodeEntry,
// AddSourceField, AddUserField and AddSeries return this when FindField reports a match.
Status NameUsed(std::string_view name) {
  return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_BLDDEF_NAME_USED), STATUS_BLDDEF_NAME_USED, name));
}

// A position text of a definition file: shorter than 79 characters, read as an integer (as atol:
// the number at its start, 0 when none).
Status PositionValue(std::string_view text, std::int32_t* out) {
  if (text.size() >= 79) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
  const double v = GBndtxt_LeadingNumber(text);
  // Keeps the cast below defined: "3000000000" reads as 3e9, which is above 2147483647, so it is
  // reported as too long rather than wrapped.
  if (v > 2147483647.0 || v < -2147483648.0) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
  *out = static_cast<std::int32_t>(v);
  return STATUS_OK;
}

template <class T>
T ReadBytes(std::string_view raw) {
  T value{};
  if (raw.size() >= sizeof value) std::memcpy(&value, raw.data(), sizeof value);
  return value;
}

// Only non-negative exponents are handled: n = 2 gives 100.0, and n <= 0 gives 1.0.
double Power10(std::int32_t n) {
  double p = 1.0;
  for (std::int32_t i = 0; i < n; ++i) p *= 10.0;
  return p;
}

// Only the first character counts, so "Yes", "true" and "1" are true, while "N", "0" and an empty
// text are false.
bool IsTrueLetter(std::string_view raw) {
  if (raw.empty()) return false;
  const char c = raw[0];
  return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// The number of decimals a decimal text has after its point.
int DecimalsOf(std::string_view text) {
  // Counts the digits that directly follow the first point: "12.50" gives 2, "3.1e5" gives 1, and
  // "7" gives 0.
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return 0;
  int n = 0;
  for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++n;
  return n;
}

}  // namespace

// --- Construction and reset ---------------------------------------------------------------------

GBuildDefinition::GBuildDefinition() {
  // Allocation uses nothrow new, so a failure is logged and the object is still built with texts_
  // null; GetTextStore then answers STATUS_FAILURE.
  texts_ = std::unique_ptr<GMultiLangText>(new (std::nothrow) GMultiLangText);
  if (texts_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

// Runs Clear so that the work files of the source fields are deleted when the definition goes
// away.
GBuildDefinition::~GBuildDefinition() { (void)Clear(); }

// Exchanges the listed members pairwise; a member that is not listed here stays with its own
// object after a swap.
void GBuildDefinition::Swap(GBuildDefinition& other) noexcept {
  std::swap(sourceDataPath, other.sourceDataPath);
  std::swap(readerName, other.readerName);
  std::swap(dataSourceName, other.dataSourceName);
  std::swap(tableName, other.tableName);
  std::swap(queryText, other.queryText);
  std::swap(statementText, other.statementText);
  std::swap(recordLengthMode, other.recordLengthMode);
  std::swap(recordLength, other.recordLength);
  std::swap(filenameParameters, other.filenameParameters);
  std::swap(firstDate, other.firstDate);
  std::swap(lastDate, other.lastDate);
  std::swap(kind_, other.kind_);
  std::swap(untitled_, other.untitled_);
  std::swap(extractPath_, other.extractPath_);
  std::swap(knownFilePath_, other.knownFilePath_);
  std::swap(knownFileText_, other.knownFileText_);
  std::swap(serialId_, other.serialId_);
  std::swap(processId_, other.processId_);
  std::swap(modified_, other.modified_);
  std::swap(readOnly_, other.readOnly_);
  std::swap(sourceFields_, other.sourceFields_);
  std::swap(userFields_, other.userFields_);
  std::swap(series_, other.series_);
  std::swap(recodes_, other.recodes_);
  std::swap(links_, other.links_);
  std::swap(formatCode_, other.formatCode_);
  std::swap(texts_, other.texts_);
  std::swap(savePath_, other.savePath_);
  std::swap(weightName_, other.weightName_);
  std::swap(dimFieldName_, other.dimFieldName_);
  std::swap(lookupFieldName_, other.lookupFieldName_);
  std::swap(lookupFieldNumber_, other.lookupFieldNumber_);
  std::swap(dimFieldIndex_, other.dimFieldIndex_);
  std::swap(dimFieldKind_, other.dimFieldKind_);
  std::swap(ifFileExists_, other.ifFileExists_);
  std::swap(ifDataExists_, other.ifDataExists_);
  std::swap(query_, other.query_);
  std::swap(queryViewDoc_, other.queryViewDoc_);
  std::swap(outputTable_, other.outputTable_);
  std::swap(work_, other.work_);
  std::swap(structurePath_, other.structurePath_);
}

// Resets the entry lists and the build state, but leaves the paths, texts_, kind_, outputTable_,
// dimFieldName_, lookupFieldName_ and lookupFieldNumber_ as they were.
Status GBuildDefinition::Clear() {
  recodes_.clear();
  userFields_.clear();
  series_.clear();
  // Work files are deleted before the list is cleared, because their paths live only in the
  // entries; a failed delete is ignored.
  for (auto& field : sourceFields_) {
    if (!field->workFile.empty()) (void)GNfile_Delete(field->workFile);
  }
  sourceFields_.clear();
  links_.fill(DimensionFileLink{});
  queryViewDoc_.reset();
  query_.reset();
  // Every dimension index becomes -1, outside any list range, until SetDimensionField resolves its
  // name again.
  dimFieldIndex_.fill(-1);
  ifFileExists_ = 2;
  ifDataExists_ = 1;
  weightName_.clear();
  untitled_ = true;
  recordLengthMode = GBLDDEF_ENDS_CRLF;
  // Releases the work buffers and puts both series dimensions at -1, outside the valid dimension
  // range.
  work_.FreeBuffers();
  work_.seriesDimension = -1;
  work_.secondSeriesDimension = -1;
  return STATUS_OK;
}

// Same bounds as CheckDimension; a throwing string assignment becomes STATUS_NO_MEMORY, and
// modified_ is left unchanged.
Status GBuildDefinition::SetDimensionLinkPath(std::int32_t dimension, std::string_view path) {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  try {
    links_[static_cast<std::size_t>(dimension)].path = path;
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

Status GBuildDefinition::GetRecodeName(std::int32_t index, std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (index < 0 || static_cast<std::size_t>(index) >= recodes_.size()) return GLOG_TRACE(STATUS_FAILURE);
  *out = recodes_[static_cast<std::size_t>(index)]->name;
  return STATUS_OK;
}

// Entries are held by unique_ptr, so the returned pointer stays valid when more recodes are
// appended; it ends with Clear or destruction.
Status GBuildDefinition::GetRecode(std::int32_t index, const RecodeEntry** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (index < 0 || static_cast<std::size_t>(index) >= recodes_.size()) return GLOG_TRACE(STATUS_FAILURE);
  *out = recodes_[static_cast<std::size_t>(index)].get();
  return STATUS_OK;
}

// Stores the number as given, without checking it against the output table as SetLookupField does,
// and leaves modified_ unchanged.
Status GBuildDefinition::SetLookupFieldNumber(std::int32_t dimension, std::int32_t number) {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  lookupFieldNumber_[static_cast<std::size_t>(dimension)] = number;
  return STATUS_OK;
}

std::int32_t GBuildDefinition::GetLookupFieldNumber(std::int32_t dimension) const {
  // An out-of-range dimension answers 0, the same value a cleared slot holds.
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return 0;
  return lookupFieldNumber_[static_cast<std::size_t>(dimension)];
}

// An empty name clears the lookup with number 0 and does not consult the table; a non-empty name
// must be a field of that dimension in outputTable_, or the call fails before anything changes.
Status GBuildDefinition::SetLookupField(std::int32_t dimension, std::string_view name) {
  GLOG_CHECK(CheckDimension(dimension));
  const auto d = static_cast<std::size_t>(dimension);
  std::int32_t number = 0;
  if (!name.empty()) GLOG_CHECK(GOrbis_FindFieldByName(outputTable_, dimension, name, &number));
  try {
    // The name is assigned before the number, so a throwing assignment leaves both old values in
    // place.
    lookupFieldName_[d] = name;
  }
  GLOG_CATCH_ALL
  lookupFieldNumber_[d] = number;
  modified_ = true;
  return STATUS_OK;
}

// Copies the whole entry, then replaces its name with the trimmed one; because FindField also
// matches regardless of case, an existing "Age" in any list rejects a new "AGE".
Status GBuildDefinition::AddRecodeEntry(const RecodeEntry& entry) {
  try {
    auto recode = std::make_unique<RecodeEntry>(entry);
    GLOG_CHECK(TrimmedName(entry.name, GBLDDEF_MEMBER_FIELD_ROOM, &recode->name));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(FindField(recode->name, &index, &kind, &found));
    if (found) return NameUsed(recode->name);
    recodes_.push_back(std::move(recode));
  }
  GLOG_CATCH_ALL
  modified_ = true;
  return STATUS_OK;
}

// Resets each buffer to its empty value; the series dimensions are left for the caller, which
// Clear resets right after.
void GBuildWorkState::FreeBuffers() {
  recordValues = {};
  recordFlags = {};
  recordIndexes = {};
  variables = {};
  keyFiles = {};
  selectionFlags = {};
}

// Dimension names and weightName_ may still name removed series; CheckComplete and GetWeightField
// resolve those names again.
Status GBuildDefinition::ClearSeries() {
  series_.clear();
  return STATUS_OK;
}

Status GBuildDefinition::ClearUserFields() {
  userFields_.clear();
  return STATUS_OK;
}

// --- Entries ------------------------------------------------------------------------------------

Status GBuildDefinition::GetSourceField(std::int32_t index, SourceFieldEntry** out) const {
  // The pointer is not owned by the caller and stays valid while the entry is in sourceFields_,
  // that is until DeleteField removes it or Clear runs.
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (index < 0 || index >= GetSourceFieldCount()) return GLOG_TRACE(STATUS_FAILURE);
  *out = sourceFields_[static_cast<std::size_t>(index)].get();
  return STATUS_OK;
}

Status GBuildDefinition::GetUserField(std::int32_t index, UserFieldEntry** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (index < 0 || index >= GetUserFieldCount()) return GLOG_TRACE(STATUS_FAILURE);
  *out = userFields_[static_cast<std::size_t>(index)].get();
  return STATUS_OK;
}

Status GBuildDefinition::GetSeries(std::int32_t index, SeriesEntry** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (index < 0 || index >= GetSeriesCount()) return GLOG_TRACE(STATUS_FAILURE);
  *out = series_[static_cast<std::size_t>(index)].get();
  return STATUS_OK;
}

// Searches in two passes, exact then case-insensitive, so an exact match in a later list wins over
// a case-only match in an earlier one: with source "age" and user field "Age", looking up "Age"
// gives the user field. Within a pass the order is source fields, user fields, series, recodes,
// and the first hit returns. On a miss only found is written, and the status is still STATUS_OK.
Status GBuildDefinition::FindField(std::string_view name, std::int32_t* index, EntryKind* kind, bool* found) const {
  if (index == nullptr || kind == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  for (int pass = 0; pass < 2; ++pass) {
    auto same = [&](const std::string& entry) { return pass == 0 ? entry == name : EqualNoCase(entry, name); };
    // Generic, because the four lists hold different entry types that each have a name member;
    // index is the position within that one list.
    auto look = [&](const auto& list, EntryKind k) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (same(list[i]->name)) {
          *index = static_cast<std::int32_t>(i);
          *kind = k;
          *found = true;
          return true;
        }
      }
      return false;
    };
    if (look(sourceFields_, GBLDDEF_SOURCE_FIELD) || look(userFields_, GBLDDEF_USER_FIELD) ||
        look(series_, GBLDDEF_SERIES) || look(recodes_, GBLDDEF_RECODE))
      return STATUS_OK;
  }
  return STATUS_OK;
}

// Turns a miss into STATUS_BLDDEF_NO_SUCH_NAME, with the searched name put into the error text.
Status GBuildDefinition::FindFieldOrFail(std::string_view name, std::int32_t* index, EntryKind* kind) const {
  bool found = false;
  GLOG_CHECK(FindField(name, index, kind, &found));
  if (!found)
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_BLDDEF_NO_SUCH_NAME), STATUS_BLDDEF_NO_SUCH_NAME, name));
  return STATUS_OK;
}

Status GBuildDefinition::FindSourceField(std::string_view name, SourceFieldEntry** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindFieldOrFail(name, &index, &kind));
  // A name that belongs to another kind of entry, such as a series, gives plain STATUS_FAILURE
  // rather than the no-such-name error.
  if (kind != GBLDDEF_SOURCE_FIELD) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GetSourceField(index, out));
  return STATUS_OK;
}

// --- Output dimensions ----------------------------------------------------------------------------

Status GBuildDefinition::SetDimensionField(std::int32_t dimension, std::string_view name) {
  // Any entry kind may be assigned. The stored index is a position in that kind's own list and is
  // read together with dimFieldKind_; it goes stale if the lists change, which is why
  // CheckComplete calls this method again for each dimension.
  GLOG_CHECK(CheckDimension(dimension));
  std::int32_t index = 0;
  EntryKind kind = 0;
  GLOG_CHECK(FindFieldOrFail(name, &index, &kind));
  try {
    dimFieldName_[static_cast<std::size_t>(dimension)] = name;
  }
  GLOG_CATCH_ALL
  dimFieldIndex_[static_cast<std::size_t>(dimension)] = index;
  dimFieldKind_[static_cast<std::size_t>(dimension)] = kind;
  return STATUS_OK;
}

Status GBuildDefinition::GetDimensionField(std::int32_t dimension, std::string* name, bool* has) const {
  // has comes from the stored name alone; no lookup is done.
  if (name == nullptr || has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckDimension(dimension));
  try {
    *name = dimFieldName_[static_cast<std::size_t>(dimension)];
  }
  GLOG_CATCH_ALL
  *has = !name->empty();
  return STATUS_OK;
}

// Empties the names and puts index, kind and lookup number at 0, which leaves the dimension to be
// reported as unassigned by CheckComplete.
Status GBuildDefinition::ClearDimensionField(std::int32_t dimension) {
  GLOG_CHECK(CheckDimension(dimension));
  const auto d = static_cast<std::size_t>(dimension);
  dimFieldName_[d].clear();
  lookupFieldName_[d].clear();
  dimFieldIndex_[d] = 0;
  dimFieldKind_[d] = 0;
  lookupFieldNumber_[d] = 0;
  return STATUS_OK;
}

// --- Weight field ---------------------------------------------------------------------------------

Status GBuildDefinition::GetWeightField(std::int32_t* index, bool* found) const {
  // Resolved by name on each call: index stays -1 and found stays false when no weight is named,
  // when nothing matches, or when the match is not a source field.
  if (index == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *index = -1;
  *found = false;
  if (weightName_.empty()) return STATUS_OK;
  std::int32_t at = 0;
  EntryKind kind = 0;
  bool any = false;
  GLOG_CHECK(FindField(weightName_, &at, &kind, &any));
  if (any && kind == GBLDDEF_SOURCE_FIELD) {
    *index = at;
    *found = true;
  }
  return STATUS_OK;
}

// Only a source field of numeric data type is accepted; its name is stored rather than its index,
// so later changes to the list do not shift it.
Status GBuildDefinition::SetWeightField(std::int32_t sourceIndex) {
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(GetSourceField(sourceIndex, &field));
  bool numeric = false;
  GLOG_CHECK(GDt_IsNumericType(field->dataType, &numeric));
  if (!numeric)
    return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_BLDDEF_NOT_NUMERIC), STATUS_BLDDEF_NO_SUCH_NAME, field->name));
  try {
    weightName_ = field->name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBuildDefinition::ClearWeightField() {
  weightName_.clear();
  return STATUS_OK;
}

// A type check that fails counts as not numeric, and the scan moves on to the next field.
Status GBuildDefinition::HasNumericSourceField(bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = false;
  for (const auto& field : sourceFields_) {
    bool numeric = false;
    if (GDt_IsNumericType(field->dataType, &numeric) == STATUS_OK && numeric) {
      *out = true;
      break;
    }
  }
  return STATUS_OK;
}

// --- Record constraint ----------------------------------------------------------------------------

Status GBuildDefinition::GetQuery(GQuery** out) {
  // The query is created on first request; the definition keeps ownership, and Clear destroys it.
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (query_ == nullptr) {
    query_ = std::unique_ptr<GQuery>(new (std::nothrow) GQuery);
    if (query_ == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *out = query_.get();
  return STATUS_OK;
}

// Takes ownership and destroys any previous document.
void GBuildDefinition::SetQueryViewDoc(std::unique_ptr<GQueryViewDoc> doc) { queryViewDoc_ = std::move(doc); }

Status GBuildDefinition::GetQueryFieldName(std::int32_t column, std::string* out) const {
  // Needs a document set through SetQueryViewDoc, which Clear removes.
  if (queryViewDoc_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(queryViewDoc_->GetConstraintFieldName(column, out));
  return STATUS_OK;
}

// A query that was never requested counts as no constraint and is not created here; otherwise at
// least one group is needed.
Status GBuildDefinition::HasRecordConstraint(bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = false;
  if (query_ == nullptr) return STATUS_OK;
  std::int32_t groups = 0;
  GLOG_CHECK(query_->GetGroupCount(&groups));
  *out = groups > 0;
  return STATUS_OK;
}

// --- Texts, flags and paths -----------------------------------------------------------------------

Status GBuildDefinition::GetTextStore(GMultiLangText** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Fails only when the constructor could not allocate texts_.
  if (texts_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = texts_.get();
  return STATUS_OK;
}

// Shifts links, lookup names and lookup numbers one slot up from the end, so no slot is
// overwritten before it is copied; with four dimensions and dimension 1, slot 3 takes 2, slot 2
// takes 1, slot 1 is cleared, and the old slot 3 is dropped. The dimension field names are not
// shifted.
void GBuildDefinition::InsertDimensionLink(std::int32_t dimension) {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return;
  for (auto d = static_cast<std::size_t>(GBLDDEF_MAX_DIMENSIONS - 1); d > static_cast<std::size_t>(dimension); --d) {
    links_[d] = std::move(links_[d - 1]);
    lookupFieldName_[d] = std::move(lookupFieldName_[d - 1]);
    lookupFieldNumber_[d] = lookupFieldNumber_[d - 1];
  }
  const auto at = static_cast<std::size_t>(dimension);
  links_[at] = DimensionFileLink{};
  lookupFieldName_[at].clear();
  lookupFieldNumber_[at] = 0;
}

// Mirror of InsertDimensionLink: with four dimensions and dimension 1, slot 1 takes 2, slot 2
// takes 3, and slot 3 is cleared.
void GBuildDefinition::DeleteDimensionLink(std::int32_t dimension) {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return;
  for (auto d = static_cast<std::size_t>(dimension); d + 1 < static_cast<std::size_t>(GBLDDEF_MAX_DIMENSIONS); ++d) {
    links_[d] = std::move(links_[d + 1]);
    lookupFieldName_[d] = std::move(lookupFieldName_[d + 1]);
    lookupFieldNumber_[d] = lookupFieldNumber_[d + 1];
  }
  const auto last = static_cast<std::size_t>(GBLDDEF_MAX_DIMENSIONS - 1);
  links_[last] = DimensionFileLink{};
  lookupFieldName_[last].clear();
  lookupFieldNumber_[last] = 0;
}

void GBuildDefinition::SetReadOnly(bool readOnly) {
  // modified_ is set only on a real change, so setting the same value twice does not mark the
  // definition.
  if (readOnly != readOnly_) modified_ = true;
  readOnly_ = readOnly;
}

DimensionFileLink GBuildDefinition::GetDimensionLink(std::int32_t dimension) const {
  // Returns a copy; an out-of-range dimension gives a default link.
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return {};
  return links_[static_cast<std::size_t>(dimension)];
}

std::string GBuildDefinition::GetLookupFieldName(std::int32_t dimension) const {
  if (dimension < 0 || dimension >= GBLDDEF_MAX_DIMENSIONS) return {};
  return lookupFieldName_[static_cast<std::size_t>(dimension)];
}

Status GBuildDefinition::GetMissingMode(std::int32_t* enabled, std::int32_t* zeroIsMissing) const {
  GLOG_CHECK(GOrbis_GetMissingMode(outputTable_, enabled, zeroIsMissing));
  return STATUS_OK;
}

Status GBuildDefinition::SetMissingMode(std::int32_t enabled, std::int32_t zeroIsMissing) {
  std::int32_t e = 0, z = 0;
  // Reads the current mode first, so asking for the setting already in place changes nothing and
  // leaves modified_ false.
  GLOG_CHECK(GOrbis_GetMissingMode(outputTable_, &e, &z));
  if (e == enabled && z == zeroIsMissing) return STATUS_OK;
  GLOG_CHECK(GOrbis_SetMissingMode(outputTable_, enabled, zeroIsMissing));
  modified_ = true;
  return STATUS_OK;
}

Status GBuildDefinition::GetFilePath(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The save path is preferred over the extract path; with neither set the call fails and out is
    // left as it was.
    if (!savePath_.empty()) *out = savePath_;
    else if (!extractPath_.empty()) *out = extractPath_;
    else return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Field values ---------------------------------------------------------------------------------

Status GBuildDefinition::CheckFieldInRecord(std::int32_t recordLength, std::int32_t sourceIndex) const {
  // Checks one source field against a record: its length must not exceed GBLDDEF_MAX_FIELD_LENGTH,
  // and start through start + length must lie inside the record. Both errors name the field by its
  // display name, found as below.
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(GetSourceField(sourceIndex, &field));
  // A field without texts of its own (one a data file describes) is named by its name.
  std::string name = field->name;
  std::int32_t languages = 0;
  // A field without texts leaves languages at 0, so the loop below is skipped and the plain name
  // is used.
  if (field->texts != nullptr) GLOG_CHECK(field->texts->GetLanguageCount(&languages));
  // Else by its name text in the first language it has (a text it lacks keeps the name).
  for (LanguageNumber language = 0; languages > 0 && language < GLANG_SLOTS; ++language) {
    bool has = false;
    GLOG_CHECK(field->texts->HasLanguage(language, &has));
    if (!has) continue;
    std::string text;
    GLOG_CHECK(GetOwnFieldText(field->name, GLNGDAT_DIMENSION_NAME, language, &text));
    if (!text.empty()) name = text;
    break;
  }
  // The length limit is tested first, so an overlong field reports that error even when it also
  // falls outside the record.
  if (field->length > GBLDDEF_MAX_FIELD_LENGTH) {
    (void)GLangm_SetErrorText(TextId(6057), STATUS_FAILURE, name, GBLDDEF_MAX_FIELD_LENGTH);
    return GLOG_TRACE(STATUS_FAILURE);
  }
  // The sum is taken in 64 bits so a large start cannot overflow: start 10, length 5 and a record
  // of 14 gives 15 > 14 and fails, while a record of 15 passes; a length of 0 passes.
  if (static_cast<std::int64_t>(field->start) + field->length > recordLength || field->start < 0 ||
      field->length < 0) {
    (void)GLangm_SetErrorText(TextId(STATUS_BLDDEF_OUTSIDE_RECORD), STATUS_FAILURE, name, field->length,
                              field->start, recordLength);
    return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GBuildDefinition::FormatFieldValue(std::string_view record, std::int32_t sourceIndex, std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Checked first, so the substr below stays inside the record.
  GLOG_CHECK(CheckFieldInRecord(static_cast<std::int32_t>(record.size()), sourceIndex));
  SourceFieldEntry* field = nullptr;
  GLOG_CHECK(GetSourceField(sourceIndex, &field));
  try {
    std::string raw(record.substr(static_cast<std::size_t>(field->start), static_cast<std::size_t>(field->length)));
    // The text is cut at its first zero byte; the binary types below read from record instead of
    // raw, so zero bytes inside their values are kept.
    const std::size_t zero = raw.find('\0');
    if (zero != std::string::npos) raw.resize(zero);
    std::string text;
    switch (field->dataType) {
      case GDT_CHARACTER:
      case GDT_DATE:
        text = raw;
        break;
      case GDT_NUMERIC: {
        std::string trimmed = raw;
        GLOG_CHECK(GStr_Trim(&trimmed));
        // The checked formatter takes no '*': the precision goes into the format itself.
        const std::string format = "%-." + std::to_string(DecimalsOf(trimmed)) + "f";
        GLOG_CHECK(GFmt_Format(&text, format, GBndtxt_LeadingNumber(trimmed)));
        break;
      }
      case GDT_SHORT:
        GLOG_CHECK(GFmt_Format(&text, "%-d", static_cast<int>(ReadBytes<std::int16_t>(record.substr(static_cast<std::size_t>(field->start))))));
        break;
      case GDT_LONG:
        GLOG_CHECK(GFmt_Format(&text, "%-ld", static_cast<long>(ReadBytes<std::int32_t>(record.substr(static_cast<std::size_t>(field->start))))));
        break;
      case GDT_DOUBLE:
        GLOG_CHECK(GFmt_Format(&text, "%-f", ReadBytes<double>(record.substr(static_cast<std::size_t>(field->start)))));
        break;
      case GDT_BOOLEAN:
        text = IsTrueLetter(raw) ? "1" : "0";
        break;
      case GDT_RAW:
        // The leading number is cut toward zero by the cast: "42.9x" prints as 42.
        GLOG_CHECK(GFmt_Format(&text, "%-ld", static_cast<long>(GBndtxt_LeadingNumber(raw))));
        break;
      case GDT_ZONED:
        // The digits are scaled by 10^decimals: "12345" with 2 decimals is 123.45, printed by
        // "%-f" as "123.450000".
        GLOG_CHECK(GFmt_Format(&text, "%-f", GBndtxt_LeadingNumber(raw) / Power10(field->decimals)));
        break;
      default:
        return GLOG_TRACE(STATUS_FAILURE);
    }
    // Right-trims and converts from the OEM to the ANSI character set; out is written only when
    // every step has succeeded.
    GLOG_CHECK(GStr_TrimRight(&text));
    GLOG_CHECK(TranslateCharset(&text, GCTRANS_OEM, GCTRANS_ANSI));
    *out = std::move(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Applies the same number conversions as FormatFieldValue to a raw value handed in directly.
// Character and date types fail with STATUS_FAILURE, while every type not listed here, GDT_RAW
// among them, gives STATUS_BLDDEF_BAD_TYPE. A binary value shorter than its type reads as 0.
Status GBlddef_RawValueToDouble(SourceDataType type, std::string_view raw, std::int32_t decimals, double* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  switch (type) {
    case GDT_NUMERIC: *out = GBndtxt_LeadingNumber(raw); return STATUS_OK;
    case GDT_SHORT: *out = ReadBytes<std::int16_t>(raw); return STATUS_OK;
    case GDT_LONG: *out = ReadBytes<std::int32_t>(raw); return STATUS_OK;
    case GDT_DOUBLE: *out = ReadBytes<double>(raw); return STATUS_OK;
    case GDT_BOOLEAN: *out = IsTrueLetter(raw) ? 1.0 : 0.0; return STATUS_OK;
    case GDT_ZONED: *out = GBndtxt_LeadingNumber(raw) / Power10(decimals); return STATUS_OK;
    case GDT_CHARACTER:
    case GDT_DATE: return GLOG_TRACE(STATUS_FAILURE);
    default: return GLOG_TRACE(STATUS_BLDDEF_BAD_TYPE);
  }
}

Status GBlddef_ContainsBrace(std::string_view text, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = text.find('{') != std::string_view::npos;
  return STATUS_OK;
}

// Leaves code at 0 when the definition is complete; otherwise it holds the number of the first
// problem found, in this order: fewer than two source fields gives 4; a missing reader gives 2 and
// a missing data source gives 3; fewer than two output dimensions gives 5; an unassigned dimension
// gives 8; a missing lookup field gives 6; a second series dimension gives 11; an unknown weight
// gives 10, and a weight that is not a source field gives 9. The method is not const because it
// refreshes the dimension indexes and kinds.
Status GBuildDefinition::CheckComplete(std::int32_t* code) {
  if (code == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *code = 0;
  if (GetSourceFieldCount() < 2) {
    *code = 4;
    return STATUS_OK;
  }
  // Extract definitions skip the data source checks; the others need a data path, or a data source
  // name with a table, statement or query, and in both cases a reader.
  if (kind_ != GBLDDEF_EXTRACT) {
    if (!sourceDataPath.empty()) {
      if (readerName.empty()) *code = 2;
    } else if (dataSourceName.empty()) {
      *code = 3;
    } else if (!tableName.empty() || !statementText.empty() || !queryText.empty()) {
      if (readerName.empty()) *code = 2;
    } else {
      *code = 3;
    }
    if (*code != 0) return STATUS_OK;
  }
  std::int32_t dimensions = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(outputTable_, &dimensions));
  if (dimensions < 2) {
    *code = 5;
    return STATUS_OK;
  }
  int seriesDimensions = 0;
  // Stops at the first problem, at the output table's dimension count, or at
  // GBLDDEF_MAX_DIMENSIONS, whichever comes first.
  for (std::int32_t d = 0; d < dimensions && d < GBLDDEF_MAX_DIMENSIONS && *code == 0; ++d) {
    const auto i = static_cast<std::size_t>(d);
    if (dimFieldName_[i].empty()) {
      *code = 8;
      break;
    }
    const std::string name = dimFieldName_[i];
    // A stored name that no longer resolves makes this return an error status rather than a code.
    GLOG_CHECK(SetDimensionField(d, name));
    if (!lookupFieldName_[i].empty()) {
      bool has = false;
      GLOG_CHECK(GOrbis_HasField(outputTable_, d, lookupFieldName_[i], &has));
      if (!has) {
        *code = 6;
        break;
      }
      std::int32_t number = 0;
      GLOG_CHECK(GOrbis_FindFieldByName(outputTable_, d, lookupFieldName_[i], &number));
      // A stored lookup number that disagrees with the table is returned as an error, not as a
      // code.
      if (number != lookupFieldNumber_[i]) return GLOG_TRACE(STATUS_FAILURE);
    }
    // The increment runs only for series dimensions: with series assigned to dimensions 0 and 2,
    // the count reaches 2 at d = 2 and the code becomes 11.
    if (dimFieldKind_[i] == GBLDDEF_SERIES && ++seriesDimensions > 1) *code = 11;
  }
  if (*code != 0 || weightName_.empty()) return STATUS_OK;
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(FindField(weightName_, &index, &kind, &found));
  if (!found) *code = 10;
  else if (kind != GBLDDEF_SOURCE_FIELD) *code = 9;
  return STATUS_OK;
}

// Looks for a user field that is a member of some series and has this method code; for codes 5 and
// 6 the argument is not compared. The work grows with series times members times user fields.
Status GBuildDefinition::IsSeriesMethodValue(std::string_view argument, std::int32_t method, bool* found) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  for (const auto& series : series_) {
    for (const SeriesMember& member : series->members) {
      for (const auto& user : userFields_) {
        if (user->name != member.fieldName || user->methodCode != method) continue;
        if (method == 5 || method == 6 || user->methodArgument == argument) {
          *found = true;
          return STATUS_OK;
        }
      }
    }
  }
  return STATUS_OK;
}

// Gives the first user field in list order that matches; name is written only when one is found.
Status GBuildDefinition::FindUserFieldByMethod(std::string_view argument, std::int32_t method, std::string* name,
                                               bool* found) const {
  if (found == nullptr || name == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  for (const auto& user : userFields_) {
    if (user->methodCode != method) continue;
    // Codes 5 and 6 match on the method alone; other codes also need an equal argument.
    if (method == 5 || method == 6 || user->methodArgument == argument) {
      try {
        *name = user->name;
      }
      GLOG_CATCH_ALL
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// --- Adding and deleting entries ------------------------------------------------------------------

FieldKind GBlddef_FieldKindFromLetter(std::string_view text) {
  // Reads the first letter only, case-sensitive: "Coded" gives GBLDDEF_KIND_CODED, while "coded"
  // or "0" gives GBLDDEF_KIND_NONE.
  if (text.empty()) return GBLDDEF_KIND_NONE;
  switch (text[0]) {
    case 'C': return GBLDDEF_KIND_CODED;
    case 'N': return GBLDDEF_KIND_NUMERIC;
    case 'D': return GBLDDEF_KIND_DATED;
    case 'I': return GBLDDEF_KIND_IGNORED;
    default: return GBLDDEF_KIND_NONE;
  }
}

Status GBlddef_GetFieldKindName(FieldKind kind, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  static constexpr const char* kNames[] = {"Coded", "Numeric", "Dated", "Ignored"};
  // kNames is indexed by kind - 1, and values outside CODED through IGNORED fail before that
  // indexing.
  if (kind < GBLDDEF_KIND_CODED || kind > GBLDDEF_KIND_IGNORED) return GLOG_TRACE(STATUS_FAILURE);
  *out = kNames[kind - 1];
  return STATUS_OK;
}

Status GBuildDefinition::AddSourceField(std::string_view name, std::string_view dataTypeName,
                                        std::string_view startText, std::string_view lengthText,
                                        std::string_view decimalsOrPicture, std::string_view kindLetter,
                                        std::string_view codeFile, std::string_view basePath,
                                        std::int32_t periodicity, std::int32_t decimals, SourceFieldEntry** out,
                                        bool checkCodeFile) {
  // Builds one source field from definition-file texts and appends it. A code file given without a
  // folder takes the folder of basePath, and when checkCodeFile is set that file must exist.
  try {
    std::string codePath(codeFile);
    if (!codePath.empty()) {
      std::string folder;
      GLOG_CHECK(GFnutil_GetFolder(codePath, &folder));
      if (folder.empty()) {
        std::string baseFolder;
        GLOG_CHECK(GFnutil_GetFolder(basePath, &baseFolder));
        GLOG_CHECK(GFnutil_PrefixFolder(&codePath, baseFolder));
      }
      if (checkCodeFile) {
        bool exists = false;
        GLOG_CHECK(GNfile_Exists(codePath, &exists));
        if (!exists)
          return GLOG_TRACE(GLangm_SetErrorText(TextId(STATUS_BLDDEF_NO_CODE_FILE), STATUS_BLDDEF_NO_CODE_FILE, codePath));
      }
    }
    SourceDataType type = 0;
    GLOG_CHECK(GDt_ParseTypeName(dataTypeName, &type, GLANG_ENGLISH));
    // The list limit is reported as STATUS_NO_MEMORY.
    if (sourceFields_.size() >= GBLDDEF_MAX_SOURCE_FIELDS) return GLOG_TRACE(STATUS_NO_MEMORY);
    auto field = std::make_unique<SourceFieldEntry>();
    field->texts = std::make_unique<GMultiLangText>();
    GLOG_CHECK(TrimmedName(name, GBLDDEF_SOURCE_NAME_ROOM, &field->name));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(FindField(field->name, &index, &kind, &found));
    if (found) return NameUsed(field->name);
    field->dataType = type;
    GLOG_CHECK(PositionValue(startText, &field->start));
    // Positions are written 1-based and stored 0-based: start "5" becomes 4, and "0" becomes -1.
    field->start -= 1;
    GLOG_CHECK(PositionValue(lengthText, &field->length));
    field->dateFormat = GJDATE_DEFAULT_FORMAT;
    sourceFields_.push_back(std::move(field));
    SourceFieldEntry& added = *sourceFields_.back();
    if (!kindLetter.empty()) added.fieldKind = GBlddef_FieldKindFromLetter(kindLetter);
    bool decimalsSet = false;
    if (!decimalsOrPicture.empty()) {
      std::int32_t value = 0;
      (void)PositionValue(decimalsOrPicture, &value);
      if (type == GDT_ZONED && value != 0) {
        added.decimals = value;
        decimalsSet = true;
      } else if (type == GDT_DATE || added.fieldKind == GBLDDEF_KIND_DATED) {
        const Status st = GJdate_FindFormatByPicture(decimalsOrPicture, &added.dateFormat);
        if (st != STATUS_OK) {
          (void)GLangm_SetErrorText(TextId(STATUS_BLDDEF_NO_CODE_FILE), st, decimalsOrPicture);
          return GLOG_TRACE(st);
        }
      }
    }
    if (!codePath.empty()) {
      added.hasCodeFile = true;
      added.codeFile = std::move(codePath);
    }
    added.periodicity = periodicity;
    if (!decimalsSet) added.decimals = decimals;
    // out points at the entry owned by the list's unique_ptr, so it stays valid when more fields
    // are appended.
    if (out != nullptr) *out = &added;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBuildDefinition::AppendSourceField(std::string_view name, std::string_view dataTypeName,
                                           std::string_view startText, std::string_view lengthText,
                                           std::string_view decimalsOrPicture, std::string_view kindLetter,
                                           std::string_view codeFile, std::string_view basePath,
                                           std::int32_t periodicity, std::int32_t decimals) {
  // Always checks that the code file exists and gives the caller no pointer to the new field.
  GLOG_CHECK(AddSourceField(name, dataTypeName, startText, lengthText, decimalsOrPicture, kindLetter, codeFile,
                            basePath, periodicity, decimals, nullptr, true));
  return STATUS_OK;
}

Status GBuildDefinition::AddUserField(std::string_view name, std::string_view dataTypeName, const char* expression,
                                      std::string_view datePicture, std::int32_t methodCode,
                                      std::string_view methodArgument) {
  try {
    auto field = std::make_unique<UserFieldEntry>();
    SourceDataType type = 0;
    GLOG_CHECK(GDt_ParseTypeName(dataTypeName, &type, GLANG_ENGLISH));
    // User fields take only the character, date and raw types; any other type is refused before
    // the name is checked.
    if (type != GDT_CHARACTER && type != GDT_DATE && type != GDT_RAW) {
      (void)GLangm_SetErrorText(TextId(STATUS_BLDDEF_NO_ROOM), STATUS_BLDDEF_BAD_USER_TYPE);
      return GLOG_TRACE(STATUS_BLDDEF_BAD_USER_TYPE);
    }
    GLOG_CHECK(TrimmedName(name, GBLDDEF_USER_NAME_ROOM, &field->name));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(FindField(field->name, &index, &kind, &found));
    if (found) return NameUsed(field->name);
    field->dataType = type;
    // Either an expression is stored, bounded by GBLDDEF_EXPRESSION_ROOM, or, when it is null, a
    // method code and an argument bounded by GBLDDEF_USER_NAME_ROOM.
    if (expression != nullptr) {
      if (std::strlen(expression) > GBLDDEF_EXPRESSION_ROOM) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
      field->expression = expression;
    } else {
      if (methodArgument.size() > GBLDDEF_USER_NAME_ROOM) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
      field->methodCode = methodCode;
      field->methodArgument = methodArgument;
    }
    if (!datePicture.empty()) {
      const Status st = GJdate_FindFormatByPicture(datePicture, &field->dateFormat);
      if (st != STATUS_OK) {
        (void)GLangm_SetErrorText(TextId(STATUS_BLDDEF_NO_CODE_FILE), st, datePicture);
        return GLOG_TRACE(st);
      }
    }
    userFields_.push_back(std::move(field));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBuildDefinition::AddSeries(std::string_view name, std::int32_t requestedCount) {
  try {
    auto series = std::make_unique<SeriesEntry>();
    GLOG_CHECK(TrimmedName(name, GBLDDEF_USER_NAME_ROOM, &series->name));
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(FindField(series->name, &index, &kind, &found));
    if (found) return NameUsed(series->name);
    series->requestedCount = requestedCount;
    // requestedCount only reserves room; it does not limit how many members AddSeriesMember may
    // add.
    if (requestedCount > 0) series->members.reserve(static_cast<std::size_t>(requestedCount));
    series_.push_back(std::move(series));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GBuildDefinition::AddSeriesMember(std::string_view seriesName, std::string_view memberText,
                                         std::string_view fieldName, std::string_view dataTypeName) {
  try {
    SourceDataType type = 0;
    // An empty type name leaves type 0, and the type is then taken from the field below; a given
    // name that parses to 0 is refused.
    if (!dataTypeName.empty()) {
      GLOG_CHECK(GDt_ParseTypeName(dataTypeName, &type, GLANG_ENGLISH));
      if (type == 0) return GLOG_TRACE(STATUS_BLDDEF_BAD_TYPE);
    }
    std::int32_t seriesIndex = 0;
    EntryKind kind = 0;
    bool found = false;
    GLOG_CHECK(FindField(seriesName, &seriesIndex, &kind, &found));
    if (!found || kind != GBLDDEF_SERIES) return GLOG_TRACE(STATUS_BLDDEF_NO_SERIES);
    // The reference stays valid because series_ does not change before the member is appended.
    SeriesEntry& series = *series_[static_cast<std::size_t>(seriesIndex)];
    SeriesMember member;
    GLOG_CHECK(TrimmedName(fieldName, GBLDDEF_MEMBER_FIELD_ROOM, &member.fieldName));
    GLOG_CHECK(TrimmedName(memberText, GBLDDEF_MEMBER_TEXT_ROOM, &member.text));
    member.dataType = type;
    std::int32_t fieldIndex = 0;
    EntryKind fieldKind = 0;
    // A counts member names no field that must exist; every other member must name a source field
    // or a user field.
    if (type != GDT_COUNTS) {
      bool any = false;
      GLOG_CHECK(FindField(member.fieldName, &fieldIndex, &fieldKind, &any));
      std::string message;
      if (!any) {
        GLOG_CHECK(GFmt_Format(&message, "Series \"%s\" contains undefined field \"%s\"", series.name,
                               member.fieldName));
        return GLOG_TRACE_TEXT(message.c_str());
      }
      if (fieldKind != GBLDDEF_SOURCE_FIELD && fieldKind != GBLDDEF_USER_FIELD) {
        GLOG_CHECK(GFmt_Format(&message,
                               "Series \"%s\" contains invalid field \"%s\". It must be a source field or a "
                               "user-defined field.",
                               series.name, member.fieldName));
        return GLOG_TRACE_TEXT(message.c_str());
      }
    }
    // The derived type follows the source field's kind: coded gives character, numeric keeps a
    // numeric source type and otherwise gives GDT_NUMERIC, dated gives date, and any other kind
    // keeps the source type; a user field gives its own type.
    if (type == 0) {
      if (fieldKind == GBLDDEF_SOURCE_FIELD) {
        const SourceFieldEntry& source = *sourceFields_[static_cast<std::size_t>(fieldIndex)];
        bool numeric = false;
        switch (source.fieldKind) {
          case GBLDDEF_KIND_CODED: member.dataType = GDT_CHARACTER; break;
          case GBLDDEF_KIND_NUMERIC:
            (void)GDt_IsNumericType(source.dataType, &numeric);
            member.dataType = numeric ? source.dataType : GDT_NUMERIC;
            break;
          case GBLDDEF_KIND_DATED: member.dataType = GDT_DATE; break;
          default: member.dataType = source.dataType; break;
        }
      } else if (fieldKind == GBLDDEF_USER_FIELD) {
        member.dataType = userFields_[static_cast<std::size_t>(fieldIndex)]->dataType;
      }
    }
    series.members.push_back(std::move(member));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Only source fields and series can be deleted; user fields and recodes answer
// STATUS_NOT_SUPPORTED. Stored dimension and weight names are not updated here and are resolved
// again later.
Status GBuildDefinition::DeleteField(std::int32_t index, EntryKind kind) {
  switch (kind) {
    case GBLDDEF_SOURCE_FIELD:
      if (index < 0 || index >= GetSourceFieldCount()) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
      sourceFields_.erase(sourceFields_.begin() + index);
      return STATUS_OK;
    case GBLDDEF_SERIES:
      if (index < 0 || index >= GetSeriesCount()) return GLOG_TRACE(STATUS_BLDDEF_TOO_LONG);
      // In an extract definition, deleting a series also empties the user field list.
      if (kind_ == GBLDDEF_EXTRACT) userFields_.clear();
      series_.erase(series_.begin() + index);
      return STATUS_OK;
    case GBLDDEF_USER_FIELD:
    case GBLDDEF_RECODE:
      return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// --- Fields from data files and series items ------------------------------------------------------

namespace {

// Copies the author, category, keywords, notes and title texts of the table for each of its
// languages, or for language 0 when it reports none, and sets the dimension name text to name.
Status CopyTableTexts(TableHandle table, std::string_view name, GMultiLangText& texts) {
  std::vector<LanguageNumber> languages;
  GLOG_CHECK(GBlddef_EngineCalls.getLanguages(table, &languages));
  if (languages.empty()) languages.push_back(0);
  for (LanguageNumber l : languages) {
    GLOG_CHECK(texts.AddLanguage(l));
    for (std::uint32_t bit : {GLNGDAT_AUTHOR, GLNGDAT_CATEGORY, GLNGDAT_KEYWORDS, GLNGDAT_NOTES, GLNGDAT_TITLE}) {
      std::string text;
      GLOG_CHECK(GBlddef_EngineCalls.getTableText(table, l, bit, &text));
      GLOG_CHECK(texts.SetText(l, bit, text));
    }
    GLOG_CHECK(texts.SetText(l, GLNGDAT_DIMENSION_NAME, std::string(name)));
  }
  return STATUS_OK;
}

}  // namespace

// Opens the data file read-only and adds it as a source field whose code file is that data file.
// Position texts of "0" give start -1 and length 0. When the table has a time series, its
// periodicity is taken over.
Status GBuildDefinition::AddFieldFromDataFile(std::string_view name, const std::string& dataFile,
                                              std::string_view basePath, SourceDataType dataType) {
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(dataFile, ORBIS_OPEN_READ_ONLY, &table));
  Status st = STATUS_OK;
  try {
    bool series = false;
    std::int32_t periodicity = 0;
    std::string typeName;
    st = GOrbis_HasTimeSeries(table, &series);
    if (st == STATUS_OK && series) st = GOrbis_GetPeriodicity(table, &periodicity);
    if (st == STATUS_OK) st = GDt_GetTypeName(dataType, &typeName, GLANG_ENGLISH);
    SourceFieldEntry* field = nullptr;
    if (st == STATUS_OK)
      st = AddSourceField(name, typeName, "0", "0", "0", "0", dataFile, basePath, periodicity, 0, &field, true);
    // field is set by AddSourceField on success, along with its texts.
    if (st == STATUS_OK) st = CopyTableTexts(table, field->name, *field->texts);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // The table is closed on every path after opening; an earlier error wins over a close error.
  const Status closed = GOrbis_CloseTable(&table);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  GLOG_CHECK(closed);
  return STATUS_OK;
}

// Finds or creates an item in the table dimension for each series member and stores it in
// member.item; members whose text contains '{' are skipped.
Status GBuildDefinition::AddSeriesItems(std::string_view seriesName, TableHandle table, std::int32_t dimension) {
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool found = false;
  GLOG_CHECK(FindField(seriesName, &index, &kind, &found));
  if (!found || kind != GBLDDEF_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  SeriesEntry& series = *series_[static_cast<std::size_t>(index)];
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, dimension, &type));
  std::int32_t periodicity = 0;
  if (type == ORBIS_DIM_TIME_SERIES) GLOG_CHECK(GOrbis_GetPeriodicity(table, &periodicity));
  bool added = false;
  for (SeriesMember& member : series.members) {
    if (member.text.find('{') != std::string::npos) continue;
    bool exists = false;
    // On a time-series dimension the text is parsed as a date with the series' date format and the
    // table's periodicity and matched by date; on other dimensions it is matched by code.
    if (type == ORBIS_DIM_TIME_SERIES) {
      JulianDay day = 0;
      GLOG_CHECK(GJdate_ParseDate(periodicity, member.text, series.dateFormat, GLANG_ENGLISH, &day));
      GLOG_CHECK(GOrbis_FindItemByDate(table, dimension, day, &member.item, &exists));
      if (!exists) {
        GLOG_CHECK(GOrbis_AddDateItem(table, dimension, day, &member.item));
        added = true;
      }
    } else {
      GLOG_CHECK(GOrbis_FindItemByCode(table, dimension, member.text, &member.item, &exists));
      // Items added by code do not set added, so they do not cause the sort below.
      if (!exists) GLOG_CHECK(GOrbis_AddItem(table, dimension, member.text, &member.item));
    }
  }
  // New dates go in date order (an engine call table without the sort answers 5012: left in place).
  if (added) {
    const Status st = GBlddef_EngineCalls.sortTimeSeriesItems(table);
    if (st != STATUS_OK && st != STATUS_NOT_SUPPORTED) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
