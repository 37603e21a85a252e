/*
 * Keeps an editable copy of one group item's definition from the table engine and writes it back.
 * The copy lives in a Block on the heap, and each operation first checks that block_ is not null,
 * because the constructor only traces a failure to make it. All engine access goes through the
 * replaceable table GGroup_EngineCalls, which starts as stubs answering STATUS_NOT_SUPPORTED. Load
 * reads the group info, members and formula into locals and commits them, with the target, only
 * when every read works. Save and SetFormula need a target set by Load or SetTarget. SetFormula
 * loads again after writing, so the copy shows what the engine stored.
 */
#include "Group/group.h"

#include "Log/log.h"
#include "util.h"

namespace {

// These stubs fill the engine table until real calls are installed. Each ignores its arguments and
// returns a traced STATUS_NOT_SUPPORTED.
Status NoDefineGroup(TableHandle, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const std::int32_t*, std::int32_t) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}
Status NoDefineFormulaGroup(TableHandle, std::int32_t, std::int32_t, std::string_view,
                            std::int32_t) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}
Status NoGetGroupInfo(TableHandle, std::int32_t, std::int32_t, bool*, std::int32_t*,
                      std::int32_t*) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}
Status NoGetGroupMembers(TableHandle, std::int32_t, std::int32_t, std::vector<std::int32_t>*,
                         std::int32_t*) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}
Status NoGetGroupFormula(TableHandle, std::int32_t, std::int32_t, std::string*, std::uint32_t) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

// The check flag the copies always store with.
constexpr std::int32_t kCheckGroups = 1;
// This is the table a Block names before any target is set. Save and SetFormula decide by
// targetSet, not by this value.
constexpr TableHandle kNoTable = 32;

}  // namespace

GGroupEngineCalls GGroup_UnsupportedEngineCalls() {
  return {&NoDefineGroup, &NoDefineFormulaGroup, &NoGetGroupInfo, &NoGetGroupMembers,
          &NoGetGroupFormula};
}

// Shared by every GItemGroup: replacing it changes the calls that all copies make from then on.
GGroupEngineCalls GGroup_EngineCalls = GGroup_UnsupportedEngineCalls();

// table, dimension and item name the target. targetSet is set by Load or SetTarget and never
// cleared, and Save and SetFormula check it before they reach the engine.
struct GItemGroup::Block {
  std::int32_t kind = GGROUP_KIND_NONE;
  std::string formula;                // empty unless kind is 2
  std::vector<std::int32_t> members;  // its size is the member count and the capacity
  TableHandle table = kNoTable;
  std::int32_t dimension = 0;
  std::int32_t item = 0;
  bool targetSet = false;
};

GItemGroup::GItemGroup() {
  const Status st = GUtil_New(&block_);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

GItemGroup::~GItemGroup() {
  const Status st = GUtil_Delete(&block_);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

void GItemGroup::ClearDefinition() {
  block_->kind = GGROUP_KIND_NONE;
  block_->formula.clear();
  block_->members.clear();
  // shrink_to_fit gives the member storage back as well as emptying the list.
  block_->members.shrink_to_fit();
}

Status GItemGroup::Load(TableHandle table, std::int32_t dimension, std::int32_t item) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  // A failing info call, or an item that is not a group, returns before anything is cleared, so
  // the copy keeps its old definition and target.
  GLOG_CHECK(GGroup_EngineCalls.getGroupInfo(table, dimension, item, &isGroup, &kind, &count));
  if (!isGroup) return GLOG_TRACE(STATUS_GROUP_NOT_A_GROUP);

  // From here on the old definition is gone: a failure leaves an empty one.
  ClearDefinition();
  Status st = STATUS_OK;
  try {
    std::vector<std::int32_t> members;
    std::string formula;
    // The engine's count only sizes the reserve; the member call's own count decides the length.
    // With count 3, a returned vector of 3 and given 2, the copy keeps the first two members. A
    // given below 0 or above the vector's size fails.
    if (count < 0) {
      st = GLOG_TRACE(STATUS_FAILURE);
    } else {
      members.reserve(static_cast<std::size_t>(count));
      std::int32_t given = 0;
      st = GGroup_EngineCalls.getGroupMembers(table, dimension, item, &members, &given);
      if (st != STATUS_OK) {
        (void)GLOG_TRACE(st);
      } else if (given < 0 || static_cast<std::size_t>(given) > members.size()) {
        st = GLOG_TRACE(STATUS_FAILURE);
      } else {
        members.resize(static_cast<std::size_t>(given));
      }
    }
    // Only a formula group reads its formula. The size passed is GGROUP_MAX_FORMULA + 1, which is
    // 256, room for the terminating zero.
    if (st == STATUS_OK && kind == GGROUP_KIND_FORMULA) {
      st = GGroup_EngineCalls.getGroupFormula(table, dimension, item, &formula,
                                              GGROUP_MAX_FORMULA + 1);
      if (st != STATUS_OK) (void)GLOG_TRACE(st);
    }
    // Everything read so far sits in locals, so the block changes only here, all at once.
    if (st == STATUS_OK) {
      block_->members = std::move(members);
      block_->formula = std::move(formula);
      block_->kind = kind;
      block_->table = table;
      block_->dimension = dimension;
      block_->item = item;
      block_->targetSet = true;
      return STATUS_OK;
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // Every failure after the clear ends here, with the target left as it was before Load.
  ClearDefinition();
  return st;
}

Status GItemGroup::Save() {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (!block_->targetSet) return GLOG_TRACE(STATUS_GROUP_NO_TARGET);
  const Block& b = *block_;
  // The kind picks the engine call. A formula group is sent as its text. Every other kind, 0
  // included, is sent as a member list with its kind, and the engine decides whether to accept
  // that kind.
  if (b.kind == GGROUP_KIND_FORMULA) {
    GLOG_CHECK(GGroup_EngineCalls.defineFormulaGroup(b.table, b.dimension, b.item, b.formula,
                                                     kCheckGroups));
  } else {
    GLOG_CHECK(GGroup_EngineCalls.defineGroup(b.table, b.dimension, b.item, b.kind,
                                              static_cast<std::int32_t>(b.members.size()),
                                              b.members.data(), kCheckGroups));
  }
  return STATUS_OK;
}

Status GItemGroup::GetKind(std::int32_t* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = block_->kind;
  return STATUS_OK;
}

Status GItemGroup::SetKind(std::uint32_t kind) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // kind is unsigned, so a negative value converted by the caller matches no case and falls to
  // default.
  switch (kind) {
    case GGROUP_KIND_NONE:
      ClearDefinition();
      return STATUS_OK;
    // Kinds 1 and 7 keep the members. A loaded formula group turned into a member group therefore
    // keeps the items the engine listed for its formula.
    case GGROUP_KIND_SUM:
    case GGROUP_KIND_STORED:
      block_->formula.clear();
      block_->kind = static_cast<std::int32_t>(kind);
      return STATUS_OK;
    case GGROUP_KIND_FORMULA:
      if (block_->kind == GGROUP_KIND_FORMULA) return STATUS_OK;
      // To make a member group a formula group, first empty its members with SetMembers(nullptr,
      // 0) or SetKind(0).
      if (!block_->members.empty()) return GLOG_TRACE(STATUS_GROUP_HAS_MEMBERS);
      block_->kind = GGROUP_KIND_FORMULA;
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GItemGroup::SetTarget(TableHandle table, const std::int32_t& dimension, std::int32_t item) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  block_->table = table;
  block_->dimension = dimension;
  block_->item = item;
  block_->targetSet = true;
  return STATUS_OK;
}

Status GItemGroup::SetMembers(const std::int32_t* members, std::int32_t count) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (members == nullptr && count > 0) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The list is built apart and then moved in, so a failed allocation leaves the old list in
    // place.
    std::vector<std::int32_t> copy(members, members + count);
    block_->members = std::move(copy);
    return STATUS_OK;
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  GLOG_CATCH_ALL
}

Status GItemGroup::GetFormula(std::string* out) const {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = block_->formula;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GItemGroup::SetFormula(std::string_view formula) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (!block_->targetSet) return GLOG_TRACE(STATUS_GROUP_NO_TARGET);
  const Block& b = *block_;
  // The formula goes to the engine directly, not through the block. If the engine refuses it, the
  // copy is unchanged. Otherwise Load brings back the kind, members and formula the engine now
  // holds.
  GLOG_CHECK(GGroup_EngineCalls.defineFormulaGroup(b.table, b.dimension, b.item, formula,
                                                   kCheckGroups));
  GLOG_CHECK(Load(b.table, b.dimension, b.item));
  return STATUS_OK;
}
