/*
 * Keeps a query as a list of groups, each a list of field constraints, and turns it into one
 * record constraint: a group's constraints are joined by AND and the non-empty groups by OR.
 * GQuery owns the bodies through shared pointers, while GQueryGroup and GQueryConstraint are
 * handles that hold weak pointers. Each body keeps a raw back-pointer to its owner and its
 * position in the owner's list, and removal renumbers the positions that follow. A handle counts
 * as detached when its body has expired or its owner pointer has been cleared, and most handle
 * methods check this first. A constraint is either coded, with one bit per item preset from a
 * structure-only data file, or numeric, with bands of doubles preset to an extract's range or left
 * empty.
 */
#include "Query/query.h"

#include <cfloat>
#include <new>
#include <vector>

#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Log/log.h"
#include "Str/str.h"

// Holds the groups in order; a group's own index field always equals its position here.
struct GQueryBody {
  std::vector<std::shared_ptr<GQueryGroupBody>> groups;
};

// Holds one group's constraints in order; the shared pointers here are what keep the entries
// alive.
struct GQueryGroupBody {
  std::vector<std::shared_ptr<GQueryEntry>> entries;
  // Position in the owner's groups; GQueryConstraint::GetGroup uses it to find this body's shared
  // pointer.
  std::int32_t index = 0;
  // Cleared on removal or when the query is destroyed, which detaches every handle to this group.
  GQueryBody* owner = nullptr;
};

struct GQueryEntry {
  // True only for entries built from a data file; the path is meaningful only then.
  bool hasDataFile = false;
  std::string path;
  // Either a coded or a numeric field constraint; methods that reach a null node report
  // STATUS_FAILURE.
  std::unique_ptr<GFieldConstraint> node;
  std::int32_t index = 0;
  // Cleared on removal, on removal of the group, or on destruction of the query.
  GQueryGroupBody* owner = nullptr;
};

namespace {

// Erases one element and renumbers only the elements after it, since the earlier ones keep their
// positions. Removing index 1 from [a0, b1, c2] leaves [a0, c1].
template <class T>
Status RemoveAtIndex(std::vector<std::shared_ptr<T>>& list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  list.erase(list.begin() + index);
  for (std::size_t i = static_cast<std::size_t>(index); i < list.size(); ++i)
    list[i]->index = static_cast<std::int32_t>(i);
  return STATUS_OK;
}

// Reports STATUS_FAILURE instead of dereferencing an entry that has no node.
Status FieldNameOf(const GQueryEntry& entry, std::string* out) {
  if (entry.node == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(entry.node->GetFieldName(out));
  return STATUS_OK;
}

// Field names are compared without regard to case, so "Age" and "AGE" clash. The skip entry, when
// given, is left out of the comparison.
Status CheckFieldFree(const GQueryGroupBody& group, std::string_view field, const GQueryEntry* skip) {
  for (const auto& entry : group.entries) {
    if (entry.get() == skip) continue;
    std::string name;
    GLOG_CHECK(FieldNameOf(*entry, &name));
    bool equal = false;
    (void)GStr_EqualNoCase(name, field, &equal);
    if (equal) return GLOG_TRACE(STATUS_QUERY_FIELD_TWICE);
  }
  return STATUS_OK;
}

// Fails both when the group has expired and when it still exists but has been removed from its
// query.
Status LockGroup(const std::weak_ptr<GQueryGroupBody>& handle, std::shared_ptr<GQueryGroupBody>* out) {
  *out = handle.lock();
  if (*out == nullptr || (*out)->owner == nullptr) return GLOG_TRACE(STATUS_QUERY_GROUP_DETACHED);
  return STATUS_OK;
}

// The index is taken before the push, so it equals the new element's position. The push may throw,
// which is why callers wrap this in a try block.
Status AppendEntry(GQueryGroupBody& group, std::shared_ptr<GQueryEntry> entry) {
  entry->index = static_cast<std::int32_t>(group.entries.size());
  entry->owner = &group;
  group.entries.push_back(std::move(entry));
  return STATUS_OK;
}

// Item visitor for GOrbis_ForEachItem; it marks each item it is given and never asks the walk to
// stop.
Status SetInUseBit(std::int32_t item, void* user, bool*) {
  auto* bits = static_cast<BitVector*>(user);
  const std::uint8_t one = 1;
  GLOG_CHECK(bits->Set(static_cast<std::uint32_t>(item), &one));
  return STATUS_OK;
}

// The field constraint preset to everything the open data file holds.
Status MakeFieldConstraint(TableHandle table, std::string_view field, std::unique_ptr<GFieldConstraint>* out) {
  // Only structure-only files are accepted, as GQuery_GetFileType defines them.
  std::int32_t fileType = 0;
  GLOG_CHECK(GQuery_GetFileType(table, &fileType));
  if (fileType != ORBIS_FILE_STRUCTURE_ONLY) return GLOG_TRACE(STATUS_QUERY_NOT_STRUCTURE_ONLY);
  std::uint8_t isExtract = 0;
  GLOG_CHECK(GOrbis_IsExtract(table, &isExtract));
  std::int32_t kind = 1;
  if (isExtract != 0) GLOG_CHECK(GOrbis_GetExtractKind(table, &kind));
  // A non-extract file or an extract of kind 1 yields a coded constraint; any other extract kind
  // yields a numeric one.
  if (!isExtract || kind == 1) {
    auto coded = std::unique_ptr<GCodedFieldConstraint>(new (std::nothrow) GCodedFieldConstraint(field));
    if (coded == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(table, 0, &slots));
    const std::uint8_t zero = 0;
    // Every allocated slot starts cleared, with a negative count taken as zero. The walk below
    // then sets only the items that exist, so the preset selects everything present.
    GLOG_CHECK(coded->Bits().AssignCopies(static_cast<std::uint32_t>(slots < 0 ? 0 : slots), &zero));
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachItem(table, 0, SetInUseBit, &coded->Bits(), &stop));
    *out = std::move(coded);
    return STATUS_OK;
  }
  // A flagged empty extract has nothing to take a range from, so it fails here.
  std::uint8_t empty = 0;
  GLOG_CHECK(GOrbis_RewindExtractNumbers(table, &empty));
  if (empty != 0) return GLOG_TRACE(STATUS_QUERY_NO_RECORDS);
  // Starting at the opposite extremes lets the first value read replace both bounds. For the
  // values 3, 9 and 5 the band becomes [3, 9].
  double low = DBL_MAX, high = -DBL_MAX;
  for (;;) {
    std::uint8_t found = 0, missing = 0;
    double value = 0;
    GLOG_CHECK(GOrbis_TryReadExtractNumber(table, &found, &value, &missing));
    if (found == 0) break;
    // Missing values neither widen nor narrow the range.
    if (missing != 0) continue;
    if (value < low) low = value;
    if (value > high) high = value;
  }
  auto numeric = std::unique_ptr<GNumericFieldConstraint>(new (std::nothrow) GNumericFieldConstraint(field));
  if (numeric == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  BandRangeDouble band;
  // Both ends are closed, so the smallest and the largest values read are themselves inside the
  // band.
  GLOG_CHECK(band.SetBounds(BAND_CLOSED, low, BAND_CLOSED, high));
  std::uint32_t key = 0;
  GLOG_CHECK(numeric->Bands().AddBand(band, &key));
  *out = std::move(numeric);
  return STATUS_OK;
}

}  // namespace

// A table counts as structure-only when it is an extract, or when it has exactly one dimension and
// holds no data; anything else is a plain table.
Status GQuery_GetFileType(TableHandle table, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint8_t extract = 0;
  GLOG_CHECK(GOrbis_IsExtract(table, &extract));
  std::int32_t dimensions = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &dimensions));
  bool noData = false;
  GLOG_CHECK(GOrbis_HasNoData(table, &noData));
  *type = extract != 0 || (dimensions == 1 && noData) ? ORBIS_FILE_STRUCTURE_ONLY : ORBIS_FILE_TABLE;
  return STATUS_OK;
}

// --- GQuery ----------------------------------------------------------------------------------

GQuery::GQuery() {
  // Allocation failure is only logged here: body_ stays null and every GQuery method then returns
  // STATUS_FAILURE.
  body_ = std::shared_ptr<GQueryBody>(new (std::nothrow) GQueryBody);
  if (body_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

// Clears the back-pointers, so that a group or entry kept alive by another shared pointer reads as
// detached rather than pointing into a freed body.
GQuery::~GQuery() {
  if (body_ == nullptr) return;
  for (auto& group : body_->groups) {
    for (auto& entry : group->entries) entry->owner = nullptr;
    group->owner = nullptr;
  }
}

Status GQuery::GetGroupCount(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (body_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = static_cast<std::int32_t>(body_->groups.size());
  return STATUS_OK;
}

Status GQuery::ForEachGroup(QueryVisitor<GQueryGroup>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (body_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *stop = false;
  try {
    // The shared pointers are copied, so groups that a visitor removes stay alive until the walk
    // ends.
    const auto groups = body_->groups;  // a visitor may remove groups
    GQueryGroup handle;
    for (const auto& group : groups) {
      // A group removed by the visitor earlier in this walk has a null owner and is skipped.
      if (group->owner == nullptr) continue;
      handle.group_ = group;
      GLOG_CHECK(visitor->Visit(&handle, stop));
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The caller owns the result. *out must be null on entry, and it stays untouched on failure.
Status GQuery::BuildRecordConstraint(GRecordConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (*out != nullptr) return GLOG_TRACE(STATUS_QUERY_RESULT_NOT_NULL);
  if (body_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::unique_ptr<GRecordConstraint> result;
  std::int32_t total = 0;
  GQueryGroup handle;
  for (const auto& group : body_->groups) {
    handle.group_ = group;
    GRecordConstraint* chain = nullptr;
    std::int32_t count = 0;
    GLOG_CHECK(handle.BuildRecordConstraint(&chain, &count));
    std::unique_ptr<GRecordConstraint> owned(chain);
    // Groups without constraints add no OR term. Counts of 2, 0 and 1 give (A AND B) OR C, with a
    // total of 3.
    if (count == 0) continue;
    total += count;
    if (result == nullptr) {
      result = std::move(owned);
      continue;
    }
    // The old result and the group chain are freed once the join replaces them, so the OR node has
    // to hold copies of its operands.
    auto joined = std::unique_ptr<GOrConstraint>(new (std::nothrow) GOrConstraint(*result, *owned));
    if (joined == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
    const GRecordConstraint* left = nullptr;
    // The left operand is read back only to surface a failed copy, in the same way as the AND join
    // in GQueryGroup::BuildRecordConstraint.
    GLOG_CHECK(joined->GetLeft(&left));
    result = std::move(joined);
  }
  // An empty query, or one made only of empty groups, has nothing to build and reports
  // STATUS_QUERY_NO_CONSTRAINT.
  if (total == 0) return GLOG_TRACE(STATUS_QUERY_NO_CONSTRAINT);
  *out = result.release();
  return STATUS_OK;
}

// --- GQueryGroup -----------------------------------------------------------------------------

Status GQueryGroup::CreateInQuery(GQuery& query) {
  // Points this handle at a new, empty group appended to the query. Any group the handle pointed
  // at before is left in place.
  if (query.body_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    auto group = std::make_shared<GQueryGroupBody>();
    // The index is the position the push below gives the group.
    group->index = static_cast<std::int32_t>(query.body_->groups.size());
    group->owner = query.body_.get();
    query.body_->groups.push_back(group);
    group_ = group;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The query must still hold the group. Its entries are detached along with it, so every handle to
// the group or to any of its constraints then fails.
Status GQueryGroup::Remove() {
  std::shared_ptr<GQueryGroupBody> group;
  GLOG_CHECK(LockGroup(group_, &group));
  GLOG_CHECK(RemoveAtIndex(group->owner->groups, group->index));
  for (auto& entry : group->entries) entry->owner = nullptr;
  group->owner = nullptr;
  group_.reset();
  return STATUS_OK;
}

Status GQueryGroup::ForEachConstraint(QueryVisitor<GQueryConstraint>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryGroupBody> group;
  GLOG_CHECK(LockGroup(group_, &group));
  *stop = false;
  try {
    // The walk uses a copy, so the visitor may remove or move constraints; entries detached
    // meanwhile are skipped.
    const auto entries = group->entries;
    GQueryConstraint handle;
    for (const auto& entry : entries) {
      if (entry->owner == nullptr) continue;
      handle.entry_ = entry;
      GLOG_CHECK(visitor->Visit(&handle, stop));
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GQueryGroup::GetConstraintCount(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryGroupBody> group;
  GLOG_CHECK(LockGroup(group_, &group));
  *out = static_cast<std::int32_t>(group->entries.size());
  return STATUS_OK;
}

// Both handles must be attached; the test is by identity, not by content.
Status GQueryGroup::IsSameGroup(const GQueryGroup& other, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryGroupBody> a, b;
  GLOG_CHECK(LockGroup(group_, &a));
  GLOG_CHECK(LockGroup(other.group_, &b));
  *out = a == b;
  return STATUS_OK;
}

// The index moves down when an earlier group is removed.
Status GQueryGroup::GetIndex(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryGroupBody> group;
  GLOG_CHECK(LockGroup(group_, &group));
  *out = group->index;
  return STATUS_OK;
}

// Builds a left-nested AND of clones of this group's constraints, owned by the caller: A, B and C
// give (A AND B) AND C. An empty group yields a null result and a count of 0 without failing.
Status GQueryGroup::BuildRecordConstraint(GRecordConstraint** out, std::int32_t* count) const {
  if (out == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryGroupBody> group;
  GLOG_CHECK(LockGroup(group_, &group));
  *out = nullptr;
  *count = 0;
  std::unique_ptr<GRecordConstraint> chain;
  for (const auto& entry : group->entries) {
    if (entry->node == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    // The first constraint is cloned on its own, so a group with one constraint needs no AND node.
    if (chain == nullptr) {
      GRecordConstraint* copy = nullptr;
      GLOG_CHECK(entry->node->Clone(&copy));
      chain.reset(copy);
    } else {
      // As with the OR join, the previous chain is freed after the move, so the AND node has to
      // keep copies.
      auto joined = std::unique_ptr<GAndConstraint>(new (std::nothrow) GAndConstraint(*chain, *entry->node));
      if (joined == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
      const GRecordConstraint* left = nullptr;
      GLOG_CHECK(joined->GetLeft(&left));  // 5000 when the node could not clone its operands
      chain = std::move(joined);
    }
  }
  *count = static_cast<std::int32_t>(group->entries.size());
  *out = chain.release();
  return STATUS_OK;
}

// --- GQueryConstraint ------------------------------------------------------------------------

Status GQueryConstraint::Entry(std::shared_ptr<GQueryEntry>* out) const {
  *out = entry_.lock();
  // Shared by every constraint accessor, so each of them fails on a detached handle or a missing
  // node.
  if (*out == nullptr || (*out)->owner == nullptr) return GLOG_TRACE(STATUS_QUERY_CONSTRAINT_DETACHED);
  if ((*out)->node == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Returns a pointer into the entry's node. The pointer stays valid only while the entry remains in
// its group, because the local shared pointer is released on return.
Status GQueryConstraint::Coded(GCodedFieldConstraint** out) const {
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  RecordConstraintKind kind = 0;
  GLOG_CHECK(entry->node->GetKind(&kind));
  if (kind != RECNST_CODED) return GLOG_TRACE(STATUS_QUERY_WRONG_KIND);
  *out = static_cast<GCodedFieldConstraint*>(entry->node.get());
  return STATUS_OK;
}

Status GQueryConstraint::Numeric(GNumericFieldConstraint** out) const {
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  RecordConstraintKind kind = 0;
  GLOG_CHECK(entry->node->GetKind(&kind));
  if (kind != RECNST_NUMERIC) return GLOG_TRACE(STATUS_QUERY_WRONG_KIND);
  *out = static_cast<GNumericFieldConstraint*>(entry->node.get());
  return STATUS_OK;
}

// The field name is checked before the file is opened, so a duplicate never touches the file. The
// handle is rebound to the new entry only on success.
Status GQueryConstraint::CreateFromDataFile(const GQueryGroup& group, std::string_view fieldName,
                                            const std::string& dataFile) {
  std::shared_ptr<GQueryGroupBody> body;
  GLOG_CHECK(LockGroup(group.group_, &body));
  GLOG_CHECK(CheckFieldFree(*body, fieldName, nullptr));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(dataFile, ORBIS_OPEN_READ_ONLY, &table));
  std::unique_ptr<GFieldConstraint> node;
  Status st = MakeFieldConstraint(table, fieldName, &node);
  std::shared_ptr<GQueryEntry> entry;
  if (st == STATUS_OK) {
    try {
      entry = std::make_shared<GQueryEntry>();
      entry->hasDataFile = true;
      entry->path = dataFile;
      entry->node = std::move(node);
    } catch (...) {
      st = GLOG_TRACE(STATUS_NO_MEMORY);
    }
  }
  // The table is closed whether or not the build succeeded. A close error is reported only when
  // nothing failed before it.
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK && closed != STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  try {
    GLOG_CHECK(AppendEntry(*body, entry));
  }
  GLOG_CATCH_ALL
  entry_ = entry;
  return STATUS_OK;
}

// Adds a numeric constraint with no bands and no data file, and rebinds the handle to it.
Status GQueryConstraint::CreateNumeric(const GQueryGroup& group, std::string_view fieldName) {
  std::shared_ptr<GQueryGroupBody> body;
  GLOG_CHECK(LockGroup(group.group_, &body));
  GLOG_CHECK(CheckFieldFree(*body, fieldName, nullptr));
  try {
    auto entry = std::make_shared<GQueryEntry>();
    entry->node = std::make_unique<GNumericFieldConstraint>(fieldName);
    GLOG_CHECK(AppendEntry(*body, entry));
    entry_ = entry;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Only this entry is detached. The positions of the constraints after it drop by one.
Status GQueryConstraint::Remove() {
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  GLOG_CHECK(RemoveAtIndex(entry->owner->entries, entry->index));
  entry->owner = nullptr;
  entry_.reset();
  return STATUS_OK;
}

Status GQueryConstraint::GetKind(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  RecordConstraintKind kind = 0;
  GLOG_CHECK(entry->node->GetKind(&kind));
  if (kind == RECNST_CODED) *out = GQUERY_CODED;
  else if (kind == RECNST_NUMERIC) *out = GQUERY_NUMERIC;
  else return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// A coded constraint counts its selected items, and a numeric constraint counts its bands.
Status GQueryConstraint::GetValueCount(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t kind = 0;
  GLOG_CHECK(GetKind(&kind));
  if (kind == GQUERY_CODED) {
    GCodedFieldConstraint* coded = nullptr;
    GLOG_CHECK(Coded(&coded));
    std::uint32_t set = 0;
    GLOG_CHECK(coded->Bits().CountSet(&set));
    *out = static_cast<std::int32_t>(set);
    return STATUS_OK;
  }
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  GLOG_CHECK(numeric->Bands().GetCount(out));
  return STATUS_OK;
}

Status GQueryConstraint::GetFieldName(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  GLOG_CHECK(entry->node->GetFieldName(out));
  return STATUS_OK;
}

// path is written only when the entry has a data file; otherwise the caller's string is left as it
// was.
Status GQueryConstraint::GetDataFile(bool* has, std::string* path) const {
  if (has == nullptr || path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  *has = entry->hasDataFile;
  try {
    if (entry->hasDataFile) *path = entry->path;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GQueryConstraint::GetGroup(GQueryGroup* group) const {
  if (group == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  GQueryBody* query = entry->owner->owner;
  if (query == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Looks the group up by its stored index, which removal and creation keep equal to its position.
  group->group_ = query->groups[static_cast<std::size_t>(entry->owner->index)];
  return STATUS_OK;
}

Status GQueryConstraint::GetIndex(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  *out = entry->index;
  return STATUS_OK;
}

// Unlike the other accessors, this reports a detached handle as false rather than as an error.
Status GQueryConstraint::IsAttached(bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const auto entry = entry_.lock();
  *out = entry != nullptr && entry->owner != nullptr;
  return STATUS_OK;
}

// Rebinds this handle to the entry other points at; other must be attached.
Status GQueryConstraint::AttachTo(const GQueryConstraint& other) {
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(other.Entry(&entry));
  entry_ = entry;
  return STATUS_OK;
}

// Moving into the group that already holds the entry does nothing. The target must not already
// hold the same field name.
Status GQueryConstraint::MoveToGroup(const GQueryGroup& target) {
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  std::shared_ptr<GQueryGroupBody> to;
  GLOG_CHECK(LockGroup(target.group_, &to));
  if (to.get() == entry->owner) return STATUS_OK;
  std::string name;
  GLOG_CHECK(FieldNameOf(*entry, &name));
  GLOG_CHECK(CheckFieldFree(*to, name, nullptr));
  try {
    to->entries.reserve(to->entries.size() + 1);  // the append below cannot fail after the removal
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(RemoveAtIndex(entry->owner->entries, entry->index));
  // The entry is appended at the end of the target, so its index becomes the target's former size,
  // and handles to it stay attached.
  GLOG_CHECK(AppendEntry(*to, entry));
  return STATUS_OK;
}

// The returned pointer is not owned by the caller and lives only as long as the entry.
Status GQueryConstraint::GetFieldConstraint(const GFieldConstraint** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::shared_ptr<GQueryEntry> entry;
  GLOG_CHECK(Entry(&entry));
  *out = entry->node.get();
  return STATUS_OK;
}

// Works only on coded constraints; the bit vector decides what an item outside its range does.
Status GQueryConstraint::SelectItem(std::int32_t item) {
  GCodedFieldConstraint* coded = nullptr;
  GLOG_CHECK(Coded(&coded));
  const std::uint8_t one = 1;
  GLOG_CHECK(coded->Bits().Set(static_cast<std::uint32_t>(item), &one));
  return STATUS_OK;
}

Status GQueryConstraint::DeselectItem(std::int32_t item) {
  GCodedFieldConstraint* coded = nullptr;
  GLOG_CHECK(Coded(&coded));
  const std::uint8_t zero = 0;
  GLOG_CHECK(coded->Bits().Set(static_cast<std::uint32_t>(item), &zero));
  return STATUS_OK;
}

Status GQueryConstraint::IsItemSelected(std::int32_t item, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GCodedFieldConstraint* coded = nullptr;
  GLOG_CHECK(Coded(&coded));
  std::uint8_t bit = 0;
  GLOG_CHECK(coded->Bits().Get(static_cast<std::uint32_t>(item), &bit));
  *out = bit != 0;
  return STATUS_OK;
}

Status GQueryConstraint::ForEachSelectedItem(QueryVisitor<std::int32_t>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GCodedFieldConstraint* coded = nullptr;
  GLOG_CHECK(Coded(&coded));
  *stop = false;
  std::uint32_t count = 0;
  GLOG_CHECK(coded->Bits().GetCount(&count));
  // Visits set bits in ascending order. The visitor gets a pointer to a local copy, so changing it
  // leaves the selection unchanged.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t bit = 0;
    GLOG_CHECK(coded->Bits().Get(i, &bit));
    if (bit == 0) continue;
    std::int32_t item = static_cast<std::int32_t>(i);
    GLOG_CHECK(visitor->Visit(&item, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

// Works only on numeric constraints. The key written out is what SetBand and RemoveBand use to
// identify the band.
Status GQueryConstraint::AddBand(const BandRangeDouble& band, std::uint32_t* key) {
  if (key == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  GLOG_CHECK(numeric->Bands().AddBand(band, key));
  return STATUS_OK;
}

Status GQueryConstraint::SetBand(std::uint32_t key, const BandRangeDouble& band) {
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  GLOG_CHECK(numeric->Bands().SetBand(key, band));
  return STATUS_OK;
}

Status GQueryConstraint::RemoveBand(std::uint32_t key) {
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  GLOG_CHECK(numeric->Bands().RemoveBand(key));
  return STATUS_OK;
}

// Answers whether any band of this numeric constraint holds the value.
Status GQueryConstraint::ContainsValue(double value, bool* found) const {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  GLOG_CHECK(numeric->Holds(value, found));
  return STATUS_OK;
}

Status GQueryConstraint::ForEachBand(QueryVisitor<QueryBand>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GNumericFieldConstraint* numeric = nullptr;
  GLOG_CHECK(Numeric(&numeric));
  *stop = false;
  try {
    // The walk works on a copy, so a visitor may change the bands.
    std::vector<QueryBand> bands;
    QueryBand band;
    bool found = false;
    GLOG_CHECK(numeric->Bands().GetFirstBand(&found, &band.range, &band.key));
    while (found) {
      bands.push_back(band);
      GLOG_CHECK(numeric->Bands().GetNextBand(&found, &band.range, &band.key));
    }
    // Each visit sees a copy of a band, so a change has to go through SetBand with the band's key
    // to take effect.
    for (QueryBand& b : bands) {
      GLOG_CHECK(visitor->Visit(&b, stop));
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
