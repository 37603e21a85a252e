// Item groups: definitions in the dimension subfile, linked from the item's code record; the
// ordering check over a dimension's groups; queries; taking an item out of the groups that list it.
//
// Definition component (bytes): int16 stored type (1, 2, or 9 for type 7), int32 group item, int32
// member count n, n int32 members; a formula group then has int16 text length L and the text with
// its terminating zero.
#include <algorithm>
#include <cstring>

#include "Group/group.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbisgrp_p.h"
#include "Parse/parse.h"

namespace {

// Header size of a stored definition: 2 bytes of type, 4 of group item and 4 of member count. The
// members start right after it.
constexpr std::int32_t kHeader = 10;
// Upper bound in bytes on an encoded definition. MakeDefinition and GOrbis_DefineGroup both
// enforce it. With members alone the header plus 4 bytes each must stay below it: 16372 members
// give 65498 bytes and are accepted, while 16373 give 65502 and are refused.
constexpr std::int32_t kLargestDefinition = 65500;
// Most item names a formula may bind. ParseGroupFormula rejects a longer list with
// ORBIS_TOO_MANY_MEMBERS.
constexpr std::int32_t kMaxNames = 255;
// Type 7 is written to disk as this value, and ReadDefinition maps it back to 7. Callers therefore
// only ever see 1, 2 or 7.
constexpr std::int16_t kStoredKept = 9;
// Message texts for the pending errors raised by the ordering check, in order: a member seen
// twice, a group containing itself, and a sum group reaching a formula group.
constexpr TextId kTextTwice{5585};
constexpr TextId kTextItself{5586};
constexpr TextId kTextSumOfFormula{5589};

// Indexes the context's dimension table without a range check, so callers must pass a dimension
// that has already been validated.
const OrbisDimensionState& Dim(const TableContext* ctx, std::int32_t d) { return ctx->dims[static_cast<std::size_t>(d)]; }

bool IsSeries(const TableContext* ctx, std::int32_t d) { return Dim(ctx, d).type == ORBIS_DIM_TIME_SERIES; }

// Reads an item's flag byte. An item outside the flag vector, negative or past its end, reads as
// 0, so it counts as neither group nor member.
std::uint8_t FlagsOf(const TableContext* ctx, std::int32_t d, std::int32_t item) {
  const std::vector<std::uint8_t>& flags = Dim(ctx, d).itemFlags;
  return item >= 0 && static_cast<std::size_t>(item) < flags.size() ? flags[static_cast<std::size_t>(item)] : 0;
}

// The group type sits in the bits of ORBIS_ITEM_GROUP_TYPE_MASK, shifted down by two. An item
// without ORBIS_ITEM_GROUP yields 0 whatever those bits hold.
std::int32_t TypeOfFlags(std::uint8_t flags) {
  return (flags & ORBIS_ITEM_GROUP) != 0 ? (flags & ORBIS_ITEM_GROUP_TYPE_MASK) >> 2 : 0;
}

// A definition read and checked: its type (9 read as 7), members and formula.
struct Definition {
  // Stored type after mapping, so 1, 2, 7, or whatever other number the file holds.
  std::int32_t type = 0;
  std::int32_t item = 0;
  // Member item numbers in stored order. They may repeat or fall outside the dimension, because
  // nothing here checks them.
  std::vector<std::int32_t> members;
  // Empty unless the type is 2 and text bytes follow the members.
  std::string formula;
};

// Decodes one definition component. It rejects a component index at or below
// ORBIS_DIMCOMP_FIRST_BLOCK or past the end, and anything that is not a rank-1 byte array of at
// least the header size. The member count must fit in the bytes present: a 30-byte component
// allows at most (30-10)/4 = 5 members.
Status ReadDefinition(const TableContext* ctx, std::int32_t d, std::int32_t component, Definition* out) {
  const int subfile = ctx->DimensionSubfile(d);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  if (component <= ORBIS_DIMCOMP_FIRST_BLOCK || component >= count) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent c;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, component, &c));
  if (c.elementSize != 1 || c.rank != 1 || c.dimension1 < kHeader) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint8_t* p = c.elements;
  std::int32_t type = OrbisGet16(p);
  if (type == kStoredKept) type = 7;
  const std::int32_t n = OrbisGet32(p + 6);
  if (n < 0 || n > (c.dimension1 - kHeader) / 4) return GLOG_TRACE(STATUS_FAILURE);
  try {
    out->type = type;
    out->item = OrbisGet32(p + 2);
    out->members.resize(static_cast<std::size_t>(n));
    for (std::int32_t m = 0; m < n; ++m) out->members[static_cast<std::size_t>(m)] = OrbisGet32(p + kHeader + 4 * m);
    out->formula.clear();
    const std::int32_t textAt = kHeader + 4 * n;
    // The formula is read only for type 2, and only when at least the 2-byte length follows the
    // members. Otherwise it stays empty.
    if (type == 2 && c.dimension1 >= textAt + 2) {
      // The stored length is clamped to the bytes that actually remain after the length field. A
      // length larger than the data therefore yields only the available text, and the upper bound
      // can never fall below zero because of the check above.
      const std::int32_t length = std::clamp<std::int32_t>(OrbisGetU16(p + textAt), 0, c.dimension1 - textAt - 2);
      out->formula = OrbisGetText(p + textAt + 2, length);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Encodes a definition into a freshly made byte component. The layout is header, members, then for
// type 2 a 2-byte length and the text plus one more byte. For example, 3 members give 10+12 = 22
// bytes, and an 8-character formula adds 3+8 to make 33. The formula pointer is dereferenced only
// for type 2.
Status MakeDefinition(std::int32_t type, std::int32_t item, const std::vector<std::int32_t>& members,
                      const std::string_view* formula, NodexComponent* out) {
  const std::int64_t n = static_cast<std::int64_t>(members.size());
  std::int64_t size = kHeader + 4 * n;
  // The members alone are checked first with >=, matching the limit GOrbis_DefineGroup applies.
  // The total including the formula text may then reach the limit exactly.
  if (size >= kLargestDefinition) return GLOG_TRACE(ORBIS_TOO_MANY_MEMBERS);
  if (type == 2) size += 3 + static_cast<std::int64_t>(formula->size());
  if (size > kLargestDefinition) return GLOG_TRACE(ORBIS_TOO_MANY_MEMBERS);
  GLOG_CHECK(GNodex_MakeComponent(out, 1, 1, static_cast<std::int32_t>(size), 0));
  std::uint8_t* p = out->elements;
  // Type 7 is stored as kStoredKept; every other type is written as given.
  OrbisPut16(p, type == 7 ? kStoredKept : type);
  OrbisPut32(p + 2, item);
  OrbisPut32(p + 6, static_cast<std::int32_t>(n));
  for (std::size_t m = 0; m < members.size(); ++m) OrbisPut32(p + kHeader + 4 * m, members[m]);
  if (type == 2) {
    std::uint8_t* text = p + kHeader + 4 * n;
    // The length written excludes the extra byte counted in the size. That byte is the terminating
    // zero after the text.
    OrbisPut16(text, static_cast<std::int32_t>(formula->size()));
    std::memcpy(text + 2, formula->data(), formula->size());
  }
  return STATUS_OK;
}

// The code field of a code or geographic dimension.
struct CodeField {
  // Block layout of the dimension's field 0, filled by Open. Read and Walk both require Open to
  // have succeeded first.
  OrbisFieldBlocks blocks;
  // Loads field 0's blocks and requires it to be a code field. Time-series dimensions and other
  // field types fail here.
  Status Open(const TableContext* ctx, std::int32_t d) {
    GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, 0, &blocks));
    if (blocks.type != ORBIS_FIELD_CODE) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  // The block holding the item and its record in it.
  Status Read(const TableContext* ctx, std::int32_t d, std::int32_t item, std::int32_t* k, NodexComponent* block,
              std::uint8_t** record) const {
    // An item number splits into a block index, item >> shift, and a record within the block, the
    // low shift bits. For example, with shift 8, item 300 is record 44 of block 1, at byte 44 *
    // ORBIS_CODE_RECORD. The block is returned so the caller can change the record and write the
    // block back.
    if (item < 0 || item >= blocks.slots) return GLOG_TRACE(ORBIS_BAD_ITEM);
    *k = item >> blocks.shift;
    if (*k >= blocks.count) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, *k, block));
    *record = block->elements + static_cast<std::ptrdiff_t>(item & ((1 << blocks.shift) - 1)) * ORBIS_CODE_RECORD;
    return STATUS_OK;
  }
  // visit(item, record) for every slot, block by block.
  template <class Visit>
  Status Walk(const TableContext* ctx, std::int32_t d, Visit visit) const {
    for (std::int32_t k = 0; k < blocks.count; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, k, &block));
      // Only the entries block k actually holds are visited. The item number is rebuilt as (k <<
      // shift) + i, the inverse of Read's split. The first visit that returns an error stops the
      // walk with that status.
      for (std::int32_t i = 0; i < blocks.EntriesOf(k); ++i)
        GLOG_CHECK(visit((k << blocks.shift) + i, block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_CODE_RECORD));
    }
    return STATUS_OK;
  }
};

// Code text for messages. When the code cannot be read, the item number is used instead, so item
// 42 is reported as "42".
std::string CodeOf(TableContext* ctx, std::int32_t d, std::int32_t item) {
  std::string code;
  if (GOrbis_GetItemCodeTextCore(ctx, d, ctx->currentLanguage, item, &code, ORBIS_CODE_LENGTH) != STATUS_OK)
    code = std::to_string(item);
  return code;
}

// The ordering check from one root: an explicit stack, so that a long chain of groups in a
// damaged file cannot exhaust the program's stack.
Status GOrbis_VisitGroup(TableContext* ctx, std::int32_t d, std::vector<GroupOrderRecord>* records,
                    const std::vector<std::int32_t>& recordOf, std::size_t root, std::vector<std::uint8_t>* visited) {
  // One open group on the walk: its record index, its decoded definition, and the position of the
  // next member to examine.
  struct Frame {
    std::size_t record;
    Definition definition;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  // visited has one entry per item slot, so members outside 0..slots-1 are skipped rather than
  // indexed.
  const auto slots = static_cast<std::int32_t>(visited->size());
  // Type of the root group. It decides which rules apply to everything below it.
  std::int32_t walkType = 0;
  // Reads a group's definition and pushes it at the given depth, where depth is the stack size at
  // entry, so the root is 0 and its direct member groups are 1. Under a type-1 root, a formula
  // group at any depth aborts the walk, and the error names the root's code rather than the nested
  // group's.
  auto enter = [&](std::size_t r, std::int32_t depth) -> Status {
    Frame frame{r, {}, 0};
    GLOG_CHECK(ReadDefinition(ctx, d, (*records)[r].component, &frame.definition));
    const std::int32_t t = frame.definition.type;
    if (depth == 0) walkType = t;
    if (depth > 0 && walkType == 1 && t == 2) {
      const std::string code = CodeOf(ctx, d, (*records)[root].item);
      return GLOG_TRACE(OrbisPending(kTextSumOfFormula, ORBIS_SUM_OF_FORMULA, code));
    }
    (*records)[r].depth = depth;
    try {
      stack.push_back(std::move(frame));
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  };
  // The root is not marked visited here. A member naming the root's item therefore reaches the
  // itself check below instead of the twice check.
  GLOG_CHECK(enter(root, 0));
  while (!stack.empty()) {
    // This reference must not be used after enter, because push_back can reallocate the stack and
    // leave it dangling. Each iteration takes it afresh.
    Frame& top = stack.back();
    // A group is finished once all its members are examined. Its definition's type is then
    // recorded and it leaves the stack.
    if (top.next >= top.definition.members.size()) {
      (*records)[top.record].type = top.definition.type;
      stack.pop_back();
      continue;
    }
    const std::int32_t m = top.definition.members[top.next++];
    // Out-of-range member numbers are ignored by the check rather than reported.
    if (m < 0 || m >= slots) continue;
    // Every in-range member is marked on first sight, plain items as well as groups. A plain item
    // listed twice under the same root, directly or through nested groups, is therefore caught
    // below.
    if ((*visited)[static_cast<std::size_t>(m)] == 0) {
      (*visited)[static_cast<std::size_t>(m)] = 1;
      const std::int32_t r = recordOf[static_cast<std::size_t>(m)];
      // A member with no linked definition is an ordinary item and has no members to descend into.
      if (r < 0) continue;
      if (static_cast<std::size_t>(r) == root) {
        const std::string code = CodeOf(ctx, d, (*records)[root].item);
        return GLOG_TRACE(OrbisPending(kTextItself, ORBIS_GROUP_CONTAINS_ITSELF, code));
      }
      // The child's depth is the current stack size. For example, a group reached through root → A
      // → child is entered at depth 2.
      GLOG_CHECK(enter(static_cast<std::size_t>(r), static_cast<std::int32_t>(stack.size())));
    } else if (walkType != 2) {
      const std::string code = CodeOf(ctx, d, m);
      return GLOG_TRACE(OrbisPending(kTextTwice, ORBIS_MEMBER_TWICE, code));
    }
  }
  return STATUS_OK;
}

// Unlinks an item's definition. It zeroes the link in the code record and writes the block back
// before emptying the component. A link that is zero or negative means the item is not a group. A
// link past the subfile's components is cleared without emptying anything.
Status ClearDefinitionLink(TableContext* ctx, std::int32_t d, std::int32_t item) {
  CodeField field;
  GLOG_CHECK(field.Open(ctx, d));
  std::int32_t k = 0;
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(field.Read(ctx, d, item, &k, &block, &record));
  const std::int32_t component = OrbisGet32(record + ORBIS_CODE_GROUP);
  if (component <= 0) return GLOG_TRACE(ORBIS_NOT_A_GROUP);
  OrbisPut32(record + ORBIS_CODE_GROUP, 0);
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, d, k, field.blocks.directory, block));
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ctx->DimensionSubfile(d), &count));
  if (component > ORBIS_DIMCOMP_FIRST_BLOCK && component < count)
    GLOG_CHECK(GOrbis_EmptyDimensionComponent(ctx, d, component));
  return STATUS_OK;
}

// --- Formulas ---

// Parses and binds the formula: *parsed false when it does not parse (the parser's status in
// *parseStatus); members the items it names in the parser's order.
Status ParseGroupFormula(TableContext* ctx, std::int32_t d, std::string_view formula, bool* parsed,
                         Status* parseStatus, std::vector<std::int32_t>* members) {
  *parsed = false;
  // The member list is cleared even when parsing fails, so callers never see stale members.
  members->clear();
  FormulaParser parser;
  Status st = GParse_InitParser(&parser, formula);
  if (st == STATUS_OK) st = GParse_ParseFormula(&parser);
  // A parse failure is not an error of this function. It returns STATUS_OK with *parsed false and
  // the parser's status kept, leaving each caller to decide what a failed parse means.
  if (st != STATUS_OK) {
    (void)GParse_FreeParser(&parser);
    *parseStatus = st;
    return STATUS_OK;
  }
  *parsed = true;
  FormulaTree tree;
  (void)GParse_InitTree(&tree, &parser);
  GroupNameBinding data{ctx, d};
  std::int32_t slots = 0;
  // Each name in the formula is resolved through GOrbis_BindGroupName, so an unknown code fails
  // here with ORBIS_BAD_CODE and not as a parse failure.
  st = GParse_BindNames(&tree, members, &slots, nullptr, nullptr, GOrbis_BindGroupName, &data);
  (void)GParse_ReleaseTree(&tree);
  (void)GParse_FreeParser(&parser);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  // More than kMaxNames bound names is refused, so a formula may name at most 255 items.
  if (members->size() > static_cast<std::size_t>(kMaxNames)) return GLOG_TRACE(ORBIS_TOO_MANY_MEMBERS);
  return STATUS_OK;
}

// Entry of the public calls: the context of an item of a code or geographic dimension.
Status GroupItemContext(TableHandle table, std::int32_t d, std::int32_t item, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContextForItem(table, d, item, ctx));
  return STATUS_OK;
}

// Common entry of the define calls: the item's context, a writable table, and a dimension other
// than a time series.
Status DefineEntry(TableHandle table, std::int32_t d, std::int32_t item, TableContext** ctx) {
  GLOG_CHECK(GroupItemContext(table, d, item, ctx));
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  if (IsSeries(*ctx, d)) return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
  return STATUS_OK;
}

}  // namespace

// Binding callback for the formula parser. It resolves a name as an item code of the dimension in
// data and binds it as a numeric value whose id is the item number.
Status GOrbis_BindGroupName(const std::string& name, void* user, std::int32_t* id, std::int32_t* type) {
  auto* data = static_cast<GroupNameBinding*>(user);
  std::int32_t item = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByCodeCore(data->ctx, data->dimension, name, &item, &found));
  // An unresolved name becomes a pending ORBIS_BAD_CODE error carrying the name, which the
  // parser's bind step then returns.
  if (!found) return GLOG_TRACE(OrbisPending(ORBIS_TEXT_BAD_CODE, ORBIS_BAD_CODE, name));
  *id = item;
  *type = GPARSE_NUMERIC;
  return STATUS_OK;
}

// --- Engine operations ------------------------------------------------------------------------

Status GOrbis_EmptyDimensionComponent(TableContext* ctx, std::int32_t dimension, std::int32_t component) {
  // Replaces a component of the dimension's subfile with an empty one of element size 2 and length
  // 0, leaving its index in place. Components at or below ORBIS_DIMCOMP_FIELD_DIR are refused.
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (component <= ORBIS_DIMCOMP_FIELD_DIR) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent empty;
  GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), component, empty));
  return STATUS_OK;
}

Status GOrbis_CountGroups(TableContext* ctx, std::int32_t dimension, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  *count = 0;
  if (IsSeries(ctx, dimension)) return STATUS_OK;
  // Counts items whose flags carry ORBIS_ITEM_GROUP, so the result is only as current as the last
  // rebuild of the item flags.
  for (std::uint8_t flags : Dim(ctx, dimension).itemFlags) *count += (flags & ORBIS_ITEM_GROUP) != 0 ? 1 : 0;
  return STATUS_OK;
}

// Follows the item's code record to its definition component. A first record byte of 0, read
// signed, is a failure, while a negative byte or a link of 0 or less means the item is not a
// group.
Status GOrbis_GetGroupComponent(TableContext* ctx, std::int32_t dimension, std::int32_t item, std::int32_t* component) {
  if (component == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (IsSeries(ctx, dimension)) return GLOG_TRACE(ORBIS_NOT_A_GROUP);
  CodeField field;
  GLOG_CHECK(field.Open(ctx, dimension));
  std::int32_t k = 0;
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(field.Read(ctx, dimension, item, &k, &block, &record));
  if (static_cast<std::int8_t>(record[0]) == 0) return GLOG_TRACE(STATUS_FAILURE);
  *component = OrbisGet32(record + ORBIS_CODE_GROUP);
  if (static_cast<std::int8_t>(record[0]) < 0 || *component <= 0) return GLOG_TRACE(ORBIS_NOT_A_GROUP);
  return STATUS_OK;
}

// Runs the ordering check over every linked group of the dimension and gives each record its
// level. Count must equal the number of linked groups the code field holds, so a mismatch with the
// flag-based count fails before any walk.
Status GOrbis_OrderGroups(TableContext* ctx, std::int32_t dimension, std::vector<GroupOrderRecord>* records,
                          std::int32_t count) {
  if (records == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const std::int32_t slots = Dim(ctx, dimension).itemSlots;
  std::vector<std::int32_t> recordOf;
  std::vector<std::uint8_t> visited;
  try {
    records->clear();
    CodeField field;
    GLOG_CHECK(field.Open(ctx, dimension));
    // Collects one record per code record whose first byte, read signed, is positive and whose
    // link is positive. The link is taken as is, and ReadDefinition later rejects an out-of-range
    // one.
    GLOG_CHECK(field.Walk(ctx, dimension, [&](std::int32_t item, const std::uint8_t* record) {
      const std::int32_t component = OrbisGet32(record + ORBIS_CODE_GROUP);
      if (static_cast<std::int8_t>(record[0]) > 0 && component > 0)
        records->push_back({component, item, -1, -1, dimension, 0});
      return STATUS_OK;
    }));
    if (static_cast<std::int32_t>(records->size()) != count) return GLOG_TRACE(STATUS_FAILURE);
    // recordOf maps an item number to its index in records, or -1 for items with no linked
    // definition.
    recordOf.assign(static_cast<std::size_t>(slots), -1);
    for (std::size_t r = 0; r < records->size(); ++r) {
      const std::int32_t item = (*records)[r].item;
      if (item >= 0 && item < slots) recordOf[static_cast<std::size_t>(item)] = static_cast<std::int32_t>(r);
    }
    visited.assign(static_cast<std::size_t>(slots), 0);
  }
  GLOG_CATCH_ALL
  for (std::size_t root = 0; root < records->size(); ++root) {
    // Depths and marks are reset for each root, so every group is walked once as a root.
    // Afterwards level keeps the deepest depth any walk gave the record; for example, a group two
    // levels down under some root ends with a level of at least 2.
    for (GroupOrderRecord& record : *records) record.depth = -1;
    std::fill(visited.begin(), visited.end(), 0);
    GLOG_CHECK(GOrbis_VisitGroup(ctx, dimension, records, recordOf, root, &visited));
    for (GroupOrderRecord& record : *records) record.level = std::max(record.level, record.depth);
  }
  return STATUS_OK;
}

// Lists the groups whose definition names the item, by reading every linked definition in the
// dimension. Only items flagged as members are searched; any other item gives a count of 0 without
// reading.
Status GOrbis_FindGroupsOfItem(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                               std::vector<std::int32_t>* groups, std::int32_t capacity, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *count = 0;
  if (groups != nullptr) groups->clear();
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (IsSeries(ctx, dimension) || (FlagsOf(ctx, dimension, item) & ORBIS_ITEM_MEMBER) == 0) return STATUS_OK;
  CodeField field;
  GLOG_CHECK(field.Open(ctx, dimension));
  std::int32_t found = 0;
  std::vector<std::int32_t> list;
  // A definition that fails to read stops the whole search with its error.
  GLOG_CHECK(field.Walk(ctx, dimension, [&](std::int32_t group, const std::uint8_t* record) {
    const std::int32_t component = OrbisGet32(record + ORBIS_CODE_GROUP);
    if (static_cast<std::int8_t>(record[0]) <= 0 || component <= 0) return STATUS_OK;
    Definition definition;
    GLOG_CHECK(ReadDefinition(ctx, dimension, component, &definition));
    // Only the first occurrence matters: a group listing the item twice is counted once.
    if (std::find(definition.members.begin(), definition.members.end(), item) == definition.members.end())
      return STATUS_OK;
    // The capacity is enforced only when a list is requested. With groups null, every matching
    // group is counted, so a capacity of 0 with a list fails on the first match.
    if (groups != nullptr && found >= capacity) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
    ++found;
    try {
      list.push_back(group);
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }));
  *count = found;
  // The output list is replaced only after the whole walk succeeds, so an error leaves it cleared.
  if (groups != nullptr) *groups = std::move(list);
  return STATUS_OK;
}

// Writes or replaces the item's definition, refreshes the flags and optionally runs the ordering
// check. Any failure after the write puts the table back as it was before returning the error. An
// empty member list is refused, and type 2 needs formula text.
Status GOrbis_StoreGroup(TableContext* ctx, std::int32_t dimension, std::int32_t item, std::int32_t type,
                         const std::vector<std::int32_t>& members, const std::string_view* formula, bool check) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (members.empty()) return GLOG_TRACE(ORBIS_GROUP_WITHOUT_MEMBERS);
  if (type == 2 && formula == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Every member is an item in use: a number outside the slots would mark no item, or another
  // dimension's, and a free slot would list an item that is not there.
  for (std::int32_t member : members) GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, member));
  CodeField field;
  GLOG_CHECK(field.Open(ctx, dimension));
  std::int32_t k = 0;
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(field.Read(ctx, dimension, item, &k, &block, &record));
  // Only an item whose code record's first byte, read signed, is positive can become a group.
  if (static_cast<std::int8_t>(record[0]) <= 0) return GLOG_TRACE(ORBIS_BAD_ITEM);
  NodexComponent definition;
  GLOG_CHECK(MakeDefinition(type, item, members, formula, &definition));
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t component = OrbisGet32(record + ORBIS_CODE_GROUP);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &components));
  // A link inside the subfile's components is overwritten in place. Otherwise, including a stale
  // link past the end, the definition is appended and the new component number written into the
  // code record.
  const bool existing = component > ORBIS_DIMCOMP_FIRST_BLOCK && component < components;
  NodexComponent old;
  // The old bytes are read before the overwrite so the undo below can restore them.
  if (existing) {
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, component, &old));
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, component, definition));
  } else {
    GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, definition, &component));
    OrbisPut32(record + ORBIS_CODE_GROUP, component);
    GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, k, field.blocks.directory, block));
  }
  // The flags must know the new group before the check counts the groups.
  Status st = GOrbis_RebuildItemFlags(ctx, dimension);
  std::int32_t groups = 0;
  if (st == STATUS_OK) st = GOrbis_CountGroups(ctx, dimension, &groups);
  // With check set, every group in the dimension is checked, not only the new one. An ordering
  // error anywhere therefore undoes this store.
  if (st == STATUS_OK && check && groups > 0) {
    std::vector<GroupOrderRecord> records;
    st = GOrbis_OrderGroups(ctx, dimension, &records, groups);
  }
  // The undo steps ignore their own statuses, so the returned error is always the first failure
  // above.
  if (st == STATUS_OK) return STATUS_OK;
  // Undo: the old definition back, or the new group's link cleared and its component emptied.
  if (existing) {
    (void)GNodex_WriteComponent(ctx->file, subfile, component, old);
  } else {
    // A new group is undone in the same order ClearDefinitionLink uses: the link is zeroed and the
    // block written, then the appended component is emptied.
    OrbisPut32(record + ORBIS_CODE_GROUP, 0);
    (void)GOrbis_WriteFieldBlock(ctx, dimension, k, field.blocks.directory, block);
    (void)GOrbis_EmptyDimensionComponent(ctx, dimension, component);
  }
  (void)GOrbis_RebuildItemFlags(ctx, dimension);
  return GLOG_TRACE(st);
}

namespace {

// Takes the first occurrence of item out of the group's member list; a list left empty makes the
// group an ordinary item.
Status GOrbis_RemoveGroupMember(TableContext* ctx, std::int32_t dimension, std::int32_t group, std::int32_t item) {
  // GOrbis_GetGroupComponent fails for an item that is not a group.
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_GetGroupComponent(ctx, dimension, group, &component));
  Definition definition;
  GLOG_CHECK(ReadDefinition(ctx, dimension, component, &definition));
  auto at = std::find(definition.members.begin(), definition.members.end(), item);
  if (at == definition.members.end()) return STATUS_OK;
  definition.members.erase(at);
  // Removing the only member unlinks the definition rather than storing an empty list, which
  // StoreGroup would refuse.
  if (definition.members.empty()) {
    GLOG_CHECK(ClearDefinitionLink(ctx, dimension, group));
    return STATUS_OK;
  }
  NodexComponent shrunk;
  // No formula text is passed. This is only reached for groups other than type 2, because
  // GOrbis_RemoveItemFromGroups refuses formula groups before calling here.
  GLOG_CHECK(MakeDefinition(definition.type, group, definition.members, nullptr, &shrunk));
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), component, shrunk));
  return STATUS_OK;
}

}  // namespace

// Takes the item out of every group that lists it. Time-series dimensions have no groups, so
// nothing is done there.
Status GOrbis_RemoveItemFromGroups(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  if (IsSeries(ctx, dimension)) return STATUS_OK;
  std::vector<std::int32_t> groups;
  std::int32_t count = 0;
  // The largest capacity is passed so the search cannot fail for lack of room.
  GLOG_CHECK(GOrbis_FindGroupsOfItem(ctx, dimension, item, &groups, 0x7FFFFFFF, &count));
  // If any listing group is a formula group the call fails before any group is changed, so the
  // removal is all or nothing on that rule.
  for (std::int32_t group : groups) {
    if (TypeOfFlags(FlagsOf(ctx, dimension, group)) == 2) return GLOG_TRACE(ORBIS_GROUP_LISTS_ITEM);
  }
  for (std::int32_t group : groups) GLOG_CHECK(GOrbis_RemoveGroupMember(ctx, dimension, group, item));
  return STATUS_OK;
}

// Installs this file's five group calls into the engine table used by the group layer.
void GOrbis_RegisterGroupCalls() {
  GGroup_EngineCalls = {GOrbis_DefineGroup, GOrbis_DefineFormulaGroup, GOrbis_GetGroupInfo, GOrbis_GetGroupMembers,
                        GOrbis_GetGroupFormula};
}

// --- Public calls --------------------------------------------------------------------------------

Status GOrbis_DefineGroup(TableHandle table, std::int32_t dimension, std::int32_t item, std::int32_t kind,
                          std::int32_t count, const std::int32_t* members, std::int32_t check) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(DefineEntry(table, dimension, item, &ctx));
  // Only types 1 and 7 are accepted here; formula groups go through GOrbis_DefineFormulaGroup.
  if (kind != 1 && kind != 7) return GLOG_TRACE(ORBIS_BAD_GROUP_KIND);
  if (count <= 0) return GLOG_TRACE(ORBIS_GROUP_WITHOUT_MEMBERS);
  if (members == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The size limit is checked before the members are copied, so an oversized count fails without
  // allocating.
  if (kHeader + 4 * static_cast<std::int64_t>(count) >= kLargestDefinition) return GLOG_TRACE(ORBIS_TOO_MANY_MEMBERS);
  std::vector<std::int32_t> list;
  try {
    list.assign(members, members + count);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GOrbis_StoreGroup(ctx, dimension, item, kind, list, nullptr, check != 0));
  return STATUS_OK;
}

Status GOrbis_DefineFormulaGroup(TableHandle table, std::int32_t dimension, std::int32_t item,
                                 std::string_view formula, std::int32_t check) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(DefineEntry(table, dimension, item, &ctx));
  if (formula.data() == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The table's id components are upgraded before parsing when longId is not set.
  if (!ctx->longId) GLOG_CHECK(GOrbis_UpgradeIdComponents(ctx));
  bool parsed = false;
  Status parseStatus = STATUS_OK;
  std::vector<std::int32_t> members;
  GLOG_CHECK(ParseGroupFormula(ctx, dimension, formula, &parsed, &parseStatus, &members));
  // Here a formula that does not parse is a failure, returned with the parser's status.
  if (!parsed) return GLOG_TRACE(parseStatus);
  GLOG_CHECK(GOrbis_StoreGroup(ctx, dimension, item, 2, members, &formula, check != 0));
  return STATUS_OK;
}

// Reports whether a formula would define a group: it must parse and bind at least one item. An
// unknown code is an error, not a false answer, and nothing is written.
Status GOrbis_CheckGroupFormula(TableHandle table, std::int32_t dimension, std::string_view formula, bool* valid) {
  if (valid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *valid = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  if (IsSeries(ctx, dimension)) return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
  bool parsed = false;
  Status parseStatus = STATUS_OK;
  std::vector<std::int32_t> members;
  GLOG_CHECK(ParseGroupFormula(ctx, dimension, formula, &parsed, &parseStatus, &members));
  if (!parsed) {
    // A formula that does not parse is an answer here, not a failure.
    (void)GLog_Clear();
    return STATUS_OK;
  }
  *valid = !members.empty();
  // *valid is false on every early return, including a formula that does not parse.
  return STATUS_OK;
}

// Fills the outputs only for a group. An item of a time series, or one whose flags give type 0,
// returns STATUS_OK with false, 0 and 0, without reading the definition.
Status GOrbis_GetGroupInfo(TableHandle table, std::int32_t dimension, std::int32_t item, bool* isGroup,
                           std::int32_t* kind, std::int32_t* count) {
  if (isGroup == nullptr || kind == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *isGroup = false;
  *kind = 0;
  *count = 0;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  // The flag type decides whether to look; the reported kind comes from the stored definition,
  // with 9 already read as 7.
  const std::int32_t type = TypeOfFlags(FlagsOf(ctx, dimension, item));
  if (IsSeries(ctx, dimension) || type == 0) return STATUS_OK;
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_GetGroupComponent(ctx, dimension, item, &component));
  Definition definition;
  GLOG_CHECK(ReadDefinition(ctx, dimension, component, &definition));
  *isGroup = true;
  *kind = definition.type;
  *count = static_cast<std::int32_t>(definition.members.size());
  return STATUS_OK;
}

// Checks that every member number is an item in use. Any failure is reported as a damaged table at
// ctx->path, not as a bad item.
Status GOrbis_CheckGroupMembers(const TableContext* ctx, std::int32_t dimension,
                                const std::vector<std::int32_t>& members) {
  for (const std::int32_t member : members) {
    if (GOrbis_CheckItem(ctx, dimension, member) != STATUS_OK)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_DAMAGED, ORBIS_NOT_A_TABLE, ctx->path));
  }
  return STATUS_OK;
}

// Returns the stored members in order, possibly with repeats. An item that is not a group fails in
// GOrbis_GetGroupComponent.
Status GOrbis_GetGroupMembers(TableHandle table, std::int32_t dimension, std::int32_t item,
                              std::vector<std::int32_t>* members, std::int32_t* count) {
  if (members == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_GetGroupComponent(ctx, dimension, item, &component));
  Definition definition;
  GLOG_CHECK(ReadDefinition(ctx, dimension, component, &definition));
  *count = static_cast<std::int32_t>(definition.members.size());
  *members = std::move(definition.members);
  return STATUS_OK;
}

// Size must exceed the text length to leave room for the terminating zero: a 5-character formula
// needs a size of at least 6.
Status GOrbis_GetGroupFormula(TableHandle table, std::int32_t dimension, std::int32_t item, std::string* formula,
                              std::uint32_t size) {
  if (formula == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_GetGroupComponent(ctx, dimension, item, &component));
  Definition definition;
  GLOG_CHECK(ReadDefinition(ctx, dimension, component, &definition));
  // A member group has no formula: its text is empty.
  if (size <= definition.formula.size()) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  *formula = std::move(definition.formula);
  return STATUS_OK;
}

Status GOrbis_GetGroupCount(TableHandle table, std::int32_t dimension, std::int32_t* count) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  GLOG_CHECK(GOrbis_CountGroups(ctx, dimension, count));
  return STATUS_OK;
}

// Type 0 means the item is not a group; otherwise the type comes from the flags, not from the
// definition.
Status GOrbis_GetGroupType(TableHandle table, std::int32_t dimension, std::int32_t item, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  *type = TypeOfFlags(FlagsOf(ctx, dimension, item));
  return STATUS_OK;
}

// On any failure *count is set to -1, which sets it apart from a successful count of 0.
Status GOrbis_GetGroupsOfItem(TableHandle table, std::int32_t dimension, std::int32_t item, std::int32_t capacity,
                              std::vector<std::int32_t>* groups, std::int32_t* count) {
  if (groups == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  const Status st = GOrbis_FindGroupsOfItem(ctx, dimension, item, groups, capacity, count);
  if (st != STATUS_OK) {
    *count = -1;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_CountGroupsOfItem(TableHandle table, std::int32_t dimension, std::int32_t item, std::int32_t* count) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  // With no list, every matching group is counted whatever the capacity.
  GLOG_CHECK(GOrbis_FindGroupsOfItem(ctx, dimension, item, nullptr, 0, count));
  return STATUS_OK;
}

Status GOrbis_IsGroupItem(TableHandle table, std::int32_t dimension, std::int32_t item, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  *flag = (FlagsOf(ctx, dimension, item) & ORBIS_ITEM_GROUP) != 0;
  return STATUS_OK;
}

Status GOrbis_IsGroupMember(TableHandle table, std::int32_t dimension, std::int32_t item, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  *flag = (FlagsOf(ctx, dimension, item) & ORBIS_ITEM_MEMBER) != 0;
  return STATUS_OK;
}

// Members of the deleted group stay ordinary items. The flags are rebuilt after the link is
// cleared so the item no longer reads as a group.
Status GOrbis_DeleteGroup(TableHandle table, std::int32_t dimension, std::int32_t item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GroupItemContext(table, dimension, item, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if ((FlagsOf(ctx, dimension, item) & ORBIS_ITEM_GROUP) == 0) return GLOG_TRACE(ORBIS_NOT_A_GROUP);
  GLOG_CHECK(ClearDefinitionLink(ctx, dimension, item));
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_GetGroupOrder(TableHandle table, std::int32_t dimension, std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(table, dimension, &ctx));
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_CountGroups(ctx, dimension, &count));
  // No groups means no check, and *item is left untouched.
  if (count == 0) return STATUS_OK;
  std::vector<GroupOrderRecord> records;
  const Status st = GOrbis_OrderGroups(ctx, dimension, &records, count);
  if (st == STATUS_OK) return STATUS_OK;
  // On failure, *item receives the last record whose depth is still negative after the check
  // stopped. It is left untouched when none has.
  for (const GroupOrderRecord& record : records) {
    if (record.depth < 0) *item = record.item;
  }
  return GLOG_TRACE(st);
}
