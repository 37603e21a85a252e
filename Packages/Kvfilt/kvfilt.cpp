/*
 * Implements the filter nodes' mask rules and the copying of child nodes. Every node keeps its
 * four masks in masks_. Setting a supported mask clears the matching selection, and a selection is
 * checked against the supported mask, so the selected bits stay within the supported ones. The
 * restricting nodes (item, dimension, source field) select part 1 only through Restrict, when a
 * name or code is stored, and SelectParts refuses part 1 for them. Child getters and setters hand
 * whole nodes over through CopyNode, and each setter first requires the child's part to be
 * supported.
 */
#include "Kvfilt/kvfilt.h"

#include <utility>

#include "Kview/kview.h"
#include "Log/log.h"

namespace {

// Copies a whole node (masks, texts, children); copying a node onto itself does nothing.
template <class Node>
Status CopyNode(const Node& from, Node* to) {
  // The null check comes before the self check, so a null target fails even when the source could
  // not be it.
  if (to == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (to == &from) return STATUS_OK;
  // The copy is built in a local first, so a throw while copying texts leaves *to as it was.
  try {
    Node copy(from);
    *to = std::move(copy);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Shared by the four mask getters: a null out pointer is refused and nothing is written.
Status GetMask(std::uint32_t value, std::uint32_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = value;
  return STATUS_OK;
}

}  // namespace

// ---- GFilterNode ----

Status GFilterNode::GetSupportedAttributes(std::uint32_t* out) const {
  GLOG_CHECK(GetMask(masks_.supportedAttributes, out));
  return STATUS_OK;
}

Status GFilterNode::GetSelectedAttributes(std::uint32_t* out) const {
  GLOG_CHECK(GetMask(masks_.selectedAttributes, out));
  return STATUS_OK;
}

Status GFilterNode::GetSupportedParts(std::uint32_t* out) const {
  GLOG_CHECK(GetMask(masks_.supportedParts, out));
  return STATUS_OK;
}

Status GFilterNode::GetSelectedParts(std::uint32_t* out) const {
  GLOG_CHECK(GetMask(masks_.selectedParts, out));
  return STATUS_OK;
}

// Clearing the selection keeps selected within supported: with supported 0x6 and selected 0x4,
// narrowing supported to 0x3 would otherwise leave bit 0x4 selected but unsupported.
Status GFilterNode::SetSupportedAttributes(std::uint32_t mask) {
  masks_.supportedAttributes = mask;
  masks_.selectedAttributes = 0;
  return STATUS_OK;
}

Status GFilterNode::SelectAttributes(std::uint32_t mask) {
  // Any selected bit outside the supported mask refuses the whole mask: supported 0x5 and mask 0x6
  // give 0x6 & ~0x5 = 0x2, so 9204 is returned and the old selection stays.
  if ((mask & ~masks_.supportedAttributes) != 0) return GLOG_TRACE(STATUS_KVFILT_ATTRIBUTE_NOT_SUPPORTED);
  masks_.selectedAttributes = mask;
  return STATUS_OK;
}

Status GFilterNode::SetSupportedParts(std::uint32_t mask) {
  masks_.supportedParts = mask;
  masks_.selectedParts = 0;
  return STATUS_OK;
}

Status GFilterNode::SelectParts(std::uint32_t mask) {
  if ((mask & ~masks_.supportedParts) != 0) return GLOG_TRACE(STATUS_KVFILT_PART_NOT_SUPPORTED);
  masks_.selectedParts = mask;
  return STATUS_OK;
}

// Copies only the masks; texts and children stay as they were, unlike CopyNode.
Status GFilterNode::Assign(const GFilterNode& other) {
  masks_ = other.masks_;
  return STATUS_OK;
}

Status GFilterNode::RequirePart(std::uint32_t part) const {
  // Every bit of part must be supported: part 3 against supported 0x1 gives 0x1 != 0x3, so 9200.
  if ((masks_.supportedParts & part) != part) return GLOG_TRACE(STATUS_KVFILT_PART_NOT_SUPPORTED);
  return STATUS_OK;
}

// Part 1 is selected only after the text is stored, so a failed assign leaves the node
// unrestricted.
Status GFilterNode::Restrict(std::string* into, std::string_view text) {
  GLOG_CHECK(RequirePart(GKVFILT_RESTRICTION));
  try {
    into->assign(text);
  }
  GLOG_CATCH_ALL
  masks_.selectedParts |= GKVFILT_RESTRICTION;
  return STATUS_OK;
}

// The selection bit decides, not the text: an empty name stored through Restrict still counts as a
// restriction.
Status GFilterNode::GetRestriction(const std::string& text, std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if ((masks_.selectedParts & GKVFILT_RESTRICTION) == 0) return GLOG_TRACE(STATUS_KVFILT_NOT_RESTRICTED);
  try {
    *out = text;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Part 1 is refused so that a restriction always comes with a text. A mask without part 1 replaces
// the selection, so an existing restriction is dropped and its getter then returns 9205, though
// the old text stays stored. The qualified call skips the virtual override, which would call back
// here.
Status GFilterNode::SelectUnrestrictedParts(std::uint32_t mask) {
  if ((mask & GKVFILT_RESTRICTION) != 0) return GLOG_TRACE(STATUS_KVFILT_RESTRICT_BY_NAME);
  GLOG_CHECK(GFilterNode::SelectParts(mask));
  return STATUS_OK;
}

// ---- leaves ----

GStatisticsFilter::GStatisticsFilter() { masks_.supportedAttributes = 0; }

// Returns the member as stored; nothing in this file changes it.
Status GFootnoteFilter::GetMode(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = mode_;
  return STATUS_OK;
}

// Routes the item's selection through the restriction rule, so SelectParts(1) gives 9206 and
// SetItemCode is the only way to select part 1.
Status GItemFilter::SelectParts(std::uint32_t mask) {
  GLOG_CHECK(SelectUnrestrictedParts(mask));
  return STATUS_OK;
}

Status GItemFilter::SetItemCode(std::string_view code) {
  GLOG_CHECK(Restrict(&code_, code));
  return STATUS_OK;
}

Status GItemFilter::GetItemCode(std::string* out) const {
  GLOG_CHECK(GetRestriction(code_, out));
  return STATUS_OK;
}

// ---- GDimensionFilter ----

Status GDimensionFilter::SelectParts(std::uint32_t mask) {
  GLOG_CHECK(SelectUnrestrictedParts(mask));
  return STATUS_OK;
}

Status GDimensionFilter::SetDimensionName(std::string_view name) {
  GLOG_CHECK(Restrict(&name_, name));
  return STATUS_OK;
}

Status GDimensionFilter::GetDimensionName(std::string* out) const {
  GLOG_CHECK(GetRestriction(name_, out));
  return STATUS_OK;
}

// Hands out a full copy of the item filter; changes to it count only once given back through
// SetItemFilter.
Status GDimensionFilter::GetItemFilter(GItemFilter* out) const {
  GLOG_CHECK(CopyNode(item_, out));
  return STATUS_OK;
}

// Only support is required, not selection: the child can be set while part 2 is unselected. A
// refused call leaves item_ unchanged.
Status GDimensionFilter::SetItemFilter(const GItemFilter& in) {
  GLOG_CHECK(RequirePart(GDIMENSIONFILTER_ITEMS));
  GLOG_CHECK(CopyNode(in, &item_));
  return STATUS_OK;
}

// ---- GSourceFieldFilter ----

GSourceFieldFilter::GSourceFieldFilter() { (void)statistics_.SetSupportedAttributes(GKVFILT_SOURCE_FIELD_STATISTICS); }

// Same rule as the item filter: part 1 only through SetFieldName.
Status GSourceFieldFilter::SelectParts(std::uint32_t mask) {
  GLOG_CHECK(SelectUnrestrictedParts(mask));
  return STATUS_OK;
}

Status GSourceFieldFilter::SetFieldName(std::string_view name) {
  GLOG_CHECK(Restrict(&name_, name));
  return STATUS_OK;
}

Status GSourceFieldFilter::GetFieldName(std::string* out) const {
  GLOG_CHECK(GetRestriction(name_, out));
  return STATUS_OK;
}

Status GSourceFieldFilter::GetStatisticsFilter(GStatisticsFilter* out) const {
  GLOG_CHECK(CopyNode(statistics_, out));
  return STATUS_OK;
}

Status GSourceFieldFilter::GetSummaryFilter(GSummaryFilter* out) const {
  GLOG_CHECK(CopyNode(summary_, out));
  return STATUS_OK;
}

// Replaces the whole statistics child, so the given filter's supported attributes replace the
// 0x3EFA the constructor set.
Status GSourceFieldFilter::SetStatisticsFilter(const GStatisticsFilter& in) {
  GLOG_CHECK(RequirePart(GSOURCEFIELDFILTER_STATISTICS));
  GLOG_CHECK(CopyNode(in, &statistics_));
  return STATUS_OK;
}

Status GSourceFieldFilter::SetSummaryFilter(const GSummaryFilter& in) {
  GLOG_CHECK(RequirePart(GSOURCEFIELDFILTER_SUMMARY));
  GLOG_CHECK(CopyNode(in, &summary_));
  return STATUS_OK;
}

// ---- GExtractFilter ----

GExtractFilter::GExtractFilter() { (void)statistics_.SetSupportedAttributes(GKVFILT_EXTRACT_STATISTICS); }

Status GExtractFilter::GetSourceFieldFilter(GSourceFieldFilter* out) const {
  GLOG_CHECK(CopyNode(sourceField_, out));
  return STATUS_OK;
}

Status GExtractFilter::GetStatisticsFilter(GStatisticsFilter* out) const {
  GLOG_CHECK(CopyNode(statistics_, out));
  return STATUS_OK;
}

Status GExtractFilter::GetSummaryFilter(GSummaryFilter* out) const {
  GLOG_CHECK(CopyNode(summary_, out));
  return STATUS_OK;
}

// The source-field child is copied whole, including its own statistics and summary children.
Status GExtractFilter::SetSourceFieldFilter(const GSourceFieldFilter& in) {
  GLOG_CHECK(RequirePart(GEXTRACTFILTER_SOURCE_FIELDS));
  GLOG_CHECK(CopyNode(in, &sourceField_));
  return STATUS_OK;
}

Status GExtractFilter::SetStatisticsFilter(const GStatisticsFilter& in) {
  GLOG_CHECK(RequirePart(GEXTRACTFILTER_STATISTICS));
  GLOG_CHECK(CopyNode(in, &statistics_));
  return STATUS_OK;
}

Status GExtractFilter::SetSummaryFilter(const GSummaryFilter& in) {
  GLOG_CHECK(RequirePart(GEXTRACTFILTER_SUMMARY));
  GLOG_CHECK(CopyNode(in, &summary_));
  return STATUS_OK;
}

// ---- GTableFileFilter ----

GTableFileFilter::GTableFileFilter() { (void)statistics_.SetSupportedAttributes(GKVFILT_TABLE_STATISTICS); }

// Getters need no part check: a child is handed out even when its part is unsupported.
Status GTableFileFilter::GetCellDataFilter(GCellDataFilter* out) const {
  GLOG_CHECK(CopyNode(cellData_, out));
  return STATUS_OK;
}

Status GTableFileFilter::GetDimensionFilter(GDimensionFilter* out) const {
  GLOG_CHECK(CopyNode(dimension_, out));
  return STATUS_OK;
}

Status GTableFileFilter::GetFootnoteFilter(GFootnoteFilter* out) const {
  GLOG_CHECK(CopyNode(footnote_, out));
  return STATUS_OK;
}

Status GTableFileFilter::GetStatisticsFilter(GStatisticsFilter* out) const {
  GLOG_CHECK(CopyNode(statistics_, out));
  return STATUS_OK;
}

Status GTableFileFilter::GetSummaryFilter(GSummaryFilter* out) const {
  GLOG_CHECK(CopyNode(summary_, out));
  return STATUS_OK;
}

// The four setters differ only in the part bit they check; the footnote child can only be read.
Status GTableFileFilter::SetCellDataFilter(const GCellDataFilter& in) {
  GLOG_CHECK(RequirePart(GTABLEFILEFILTER_CELL_DATA));
  GLOG_CHECK(CopyNode(in, &cellData_));
  return STATUS_OK;
}

Status GTableFileFilter::SetDimensionFilter(const GDimensionFilter& in) {
  GLOG_CHECK(RequirePart(GTABLEFILEFILTER_DIMENSIONS));
  GLOG_CHECK(CopyNode(in, &dimension_));
  return STATUS_OK;
}

Status GTableFileFilter::SetStatisticsFilter(const GStatisticsFilter& in) {
  GLOG_CHECK(RequirePart(GTABLEFILEFILTER_STATISTICS));
  GLOG_CHECK(CopyNode(in, &statistics_));
  return STATUS_OK;
}

Status GTableFileFilter::SetSummaryFilter(const GSummaryFilter& in) {
  GLOG_CHECK(RequirePart(GTABLEFILEFILTER_SUMMARY));
  GLOG_CHECK(CopyNode(in, &summary_));
  return STATUS_OK;
}

// ---- GViewFilter ----

GViewFilter::GViewFilter() { masks_.supportedParts = 0; }

// Both children are copied out whole, so a caller edits a copy and sets it back.
Status GViewFilter::GetExtractFilter(GExtractFilter* out) const {
  GLOG_CHECK(CopyNode(extract_, out));
  return STATUS_OK;
}

Status GViewFilter::GetTableFileFilter(GTableFileFilter* out) const {
  GLOG_CHECK(CopyNode(tableFile_, out));
  return STATUS_OK;
}

Status GViewFilter::SetExtractFilter(const GExtractFilter& in) {
  GLOG_CHECK(RequirePart(GVIEWFILTER_EXTRACT));
  GLOG_CHECK(CopyNode(in, &extract_));
  return STATUS_OK;
}

Status GViewFilter::SetTableFileFilter(const GTableFileFilter& in) {
  GLOG_CHECK(RequirePart(GVIEWFILTER_TABLE_FILE));
  GLOG_CHECK(CopyNode(in, &tableFile_));
  return STATUS_OK;
}

// The mode starts at 1; a non-zero option sets it to 0, while a zero option leaves the mode as it
// was.
Status GViewFilter::SetOption(std::uint8_t option) {
  option_ = option;
  if (option != 0) mode_ = 0;
  return STATUS_OK;
}

Status GViewFilter::GetMode(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = mode_;
  return STATUS_OK;
}

// Forwards to the view model; its status is passed up through GLOG_CHECK.
Status GViewModelFilterSource::HasBuildDefinition(bool* out) const {
  GLOG_CHECK(view_.HasBuildDefinition(out));
  return STATUS_OK;
}

// The adapter is a temporary that lives until the inner call returns, so the reference it holds
// stays valid.
Status GViewFilter::FitToView(const GViewModel& view, bool keep) {
  GLOG_CHECK(FitToView(GViewModelFilterSource(view), keep));
  return STATUS_OK;
}

Status GViewFilter::FitToView(const GFilterViewSource& view, bool keep) {
  bool hasDefinition = false;
  GLOG_CHECK(view.HasBuildDefinition(&hasDefinition));
  // With keep the present mask is narrowed; without it the fit starts from all bits, so a view
  // that once lacked a definition can get the extract part back.
  std::uint32_t parts = keep ? masks_.supportedParts : GKVFILT_DEFAULT_SUPPORTED;
  // Example: keep false and no definition give 0xFFFF & ~1 = 0xFFFE, so the table-file part stays
  // and SetExtractFilter then gives 9200.
  if (!hasDefinition) parts &= ~GVIEWFILTER_EXTRACT;
  // Clears the selected parts as well; the children's masks are left as they were.
  GLOG_CHECK(SetSupportedParts(parts));
  return STATUS_OK;
}
