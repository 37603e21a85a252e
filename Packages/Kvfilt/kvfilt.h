// View filters: which parts of a table's documentation a page is to contain.
//
// A filter is a tree of nodes. Every node holds four masks: the supported and the selected
// attributes (the pieces of information its own section shows) and the supported and the selected
// parts (which children or restrictions count). The owner of a node states what is supported; a
// caller then selects a subset, and selecting anything unsupported is refused. Setting a supported
// mask clears the matching selection.
//
//   GViewFilter            parts 1 extract, 2 table file (none supported until fitted to a view)
//     GExtractFilter       parts 1 source fields, 2 statistics, 4 summary
//       GSourceFieldFilter parts 1 restricted to one field, 2 statistics, 4 summary
//         GStatisticsFilter, GSummaryFilter
//       GStatisticsFilter (attributes 0xEF4 supported), GSummaryFilter
//     GTableFileFilter     parts 1 cell data, 2 dimensions, 4 footnotes, 8 statistics, 16 summary
//       GCellDataFilter, GDimensionFilter (parts 1 restricted to one dimension, 2 items)
//         GItemFilter (part 1 restricted to one item)
//       GFootnoteFilter, GStatisticsFilter (attributes 0x2971 supported), GSummaryFilter
//
// Nodes are plain values. Children are held by value and handed out and taken back as whole
// copies (texts, nested children and masks); a child setter first requires the child's part to
// be supported. A restriction (part 1 of a dimension, item or source-field filter) is selected
// only by setting its name or code; selecting parts without part 1 afterwards drops it.
//
// The filter holds no table data and writes nothing: the page writers read the selections
// (Kvfilt/kvfplan.h says what they make of them). Every operation returns a Status; a refused
// operation changes nothing. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"

inline constexpr Status STATUS_KVFILT_PART_NOT_SUPPORTED = 9200;
inline constexpr Status STATUS_KVFILT_ATTRIBUTE_NOT_SUPPORTED = 9204;
inline constexpr Status STATUS_KVFILT_NOT_RESTRICTED = 9205;
inline constexpr Status STATUS_KVFILT_RESTRICT_BY_NAME = 9206;

inline constexpr std::uint32_t GKVFILT_DEFAULT_SUPPORTED = 0xFFFF;
inline constexpr std::uint32_t GKVFILT_RESTRICTION = 1;  // part 1 of dimension, item and source-field filters

// Root parts.
inline constexpr std::uint32_t GVIEWFILTER_EXTRACT = 1;
inline constexpr std::uint32_t GVIEWFILTER_TABLE_FILE = 2;
// Table-file parts.
inline constexpr std::uint32_t GTABLEFILEFILTER_CELL_DATA = 1;
inline constexpr std::uint32_t GTABLEFILEFILTER_DIMENSIONS = 2;
inline constexpr std::uint32_t GTABLEFILEFILTER_FOOTNOTES = 4;
inline constexpr std::uint32_t GTABLEFILEFILTER_STATISTICS = 8;
inline constexpr std::uint32_t GTABLEFILEFILTER_SUMMARY = 16;
// Extract parts.
inline constexpr std::uint32_t GEXTRACTFILTER_SOURCE_FIELDS = 1;
inline constexpr std::uint32_t GEXTRACTFILTER_STATISTICS = 2;
inline constexpr std::uint32_t GEXTRACTFILTER_SUMMARY = 4;
// Source-field parts (1 is the restriction).
inline constexpr std::uint32_t GSOURCEFIELDFILTER_STATISTICS = 2;
inline constexpr std::uint32_t GSOURCEFIELDFILTER_SUMMARY = 4;
// Dimension parts (1 is the restriction).
inline constexpr std::uint32_t GDIMENSIONFILTER_ITEMS = 2;

// The statistics a table file, an extract and a source field offer.
inline constexpr std::uint32_t GKVFILT_TABLE_STATISTICS = 0x2971;
inline constexpr std::uint32_t GKVFILT_EXTRACT_STATISTICS = 0xEF4;
inline constexpr std::uint32_t GKVFILT_SOURCE_FIELD_STATISTICS = 0x3EFA;

struct GFilterMasks {
  std::uint32_t supportedAttributes = GKVFILT_DEFAULT_SUPPORTED;
  std::uint32_t selectedAttributes = 0;
  std::uint32_t supportedParts = GKVFILT_DEFAULT_SUPPORTED;
  std::uint32_t selectedParts = 0;
  friend bool operator==(const GFilterMasks&, const GFilterMasks&) = default;
};

class GFilterNode {
 public:
  GFilterNode() = default;
  virtual ~GFilterNode() = default;
  GFilterNode(const GFilterNode&) = default;
  GFilterNode& operator=(const GFilterNode&) = default;

  [[nodiscard]] Status GetSupportedAttributes(std::uint32_t* out) const;
  [[nodiscard]] Status GetSelectedAttributes(std::uint32_t* out) const;
  [[nodiscard]] Status GetSupportedParts(std::uint32_t* out) const;
  [[nodiscard]] Status GetSelectedParts(std::uint32_t* out) const;
  // Sets the supported attributes and clears the selected ones.
  [[nodiscard]] Status SetSupportedAttributes(std::uint32_t mask);
  // 9204 unless every bit is supported; otherwise replaces the selected attributes.
  [[nodiscard]] Status SelectAttributes(std::uint32_t mask);
  // Sets the supported parts and clears the selected ones.
  [[nodiscard]] Status SetSupportedParts(std::uint32_t mask);
  // 9200 unless every bit is supported; otherwise replaces the selected parts.
  [[nodiscard]] virtual Status SelectParts(std::uint32_t mask);

  // Copies the other node's four masks.
  [[nodiscard]] Status Assign(const GFilterNode& other);
  // 9200 unless the part bit is supported.
  [[nodiscard]] Status RequirePart(std::uint32_t part) const;

 protected:
  // For the restricting nodes: stores the text and selects part 1 (9200 unless supported).
  [[nodiscard]] Status Restrict(std::string* into, std::string_view text);
  // The text of a restriction; 9205 unless part 1 is selected.
  [[nodiscard]] Status GetRestriction(const std::string& text, std::string* out) const;
  // 9206 for a mask holding part 1, else the base selection.
  [[nodiscard]] Status SelectUnrestrictedParts(std::uint32_t mask);

  GFilterMasks masks_;
};

class GStatisticsFilter : public GFilterNode {
 public:
  // Supports no attribute until its owner says which.
  GStatisticsFilter();
};

class GSummaryFilter : public GFilterNode {};
class GCellDataFilter : public GFilterNode {};

class GFootnoteFilter : public GFilterNode {
 public:
  // 2.
  [[nodiscard]] Status GetMode(std::int32_t* out) const;

 private:
  std::string text_;
  std::int32_t mode_ = 2;
};

class GItemFilter : public GFilterNode {
 public:
  // 9206 for a mask holding part 1.
  [[nodiscard]] Status SelectParts(std::uint32_t mask) override;
  // 9200 unless part 1 is supported; stores the code and selects part 1.
  [[nodiscard]] Status SetItemCode(std::string_view code);
  // 9205 unless part 1 is selected.
  [[nodiscard]] Status GetItemCode(std::string* out) const;

 private:
  std::string code_;
};

class GDimensionFilter : public GFilterNode {
 public:
  [[nodiscard]] Status SelectParts(std::uint32_t mask) override;
  [[nodiscard]] Status SetDimensionName(std::string_view name);
  [[nodiscard]] Status GetDimensionName(std::string* out) const;
  [[nodiscard]] Status GetItemFilter(GItemFilter* out) const;
  // Requires part 2.
  [[nodiscard]] Status SetItemFilter(const GItemFilter& in);

 private:
  std::string name_;
  GItemFilter item_;
};

class GSourceFieldFilter : public GFilterNode {
 public:
  // Its statistics child supports 0x3EFA.
  GSourceFieldFilter();
  [[nodiscard]] Status SelectParts(std::uint32_t mask) override;
  [[nodiscard]] Status SetFieldName(std::string_view name);
  [[nodiscard]] Status GetFieldName(std::string* out) const;
  [[nodiscard]] Status GetStatisticsFilter(GStatisticsFilter* out) const;
  [[nodiscard]] Status GetSummaryFilter(GSummaryFilter* out) const;
  // Require parts 2 and 4.
  [[nodiscard]] Status SetStatisticsFilter(const GStatisticsFilter& in);
  [[nodiscard]] Status SetSummaryFilter(const GSummaryFilter& in);

 private:
  std::string name_;
  GStatisticsFilter statistics_;
  GSummaryFilter summary_;
};

class GExtractFilter : public GFilterNode {
 public:
  // Its statistics child supports 0xEF4.
  GExtractFilter();
  [[nodiscard]] Status GetSourceFieldFilter(GSourceFieldFilter* out) const;
  [[nodiscard]] Status GetStatisticsFilter(GStatisticsFilter* out) const;
  [[nodiscard]] Status GetSummaryFilter(GSummaryFilter* out) const;
  // Require parts 1, 2 and 4.
  [[nodiscard]] Status SetSourceFieldFilter(const GSourceFieldFilter& in);
  [[nodiscard]] Status SetStatisticsFilter(const GStatisticsFilter& in);
  [[nodiscard]] Status SetSummaryFilter(const GSummaryFilter& in);

 private:
  GSourceFieldFilter sourceField_;
  GStatisticsFilter statistics_;
  GSummaryFilter summary_;
};

class GTableFileFilter : public GFilterNode {
 public:
  // Its statistics child supports 0x2971.
  GTableFileFilter();
  [[nodiscard]] Status GetCellDataFilter(GCellDataFilter* out) const;
  [[nodiscard]] Status GetDimensionFilter(GDimensionFilter* out) const;
  [[nodiscard]] Status GetFootnoteFilter(GFootnoteFilter* out) const;
  [[nodiscard]] Status GetStatisticsFilter(GStatisticsFilter* out) const;
  [[nodiscard]] Status GetSummaryFilter(GSummaryFilter* out) const;
  // Require parts 1, 2, 8 and 16; the footnote filter has no setter.
  [[nodiscard]] Status SetCellDataFilter(const GCellDataFilter& in);
  [[nodiscard]] Status SetDimensionFilter(const GDimensionFilter& in);
  [[nodiscard]] Status SetStatisticsFilter(const GStatisticsFilter& in);
  [[nodiscard]] Status SetSummaryFilter(const GSummaryFilter& in);

 private:
  GCellDataFilter cellData_;
  GDimensionFilter dimension_;
  GFootnoteFilter footnote_;
  GStatisticsFilter statistics_;
  GSummaryFilter summary_;
};

// What fitting a filter to a view needs to know of the view.
class GFilterViewSource {
 public:
  virtual ~GFilterViewSource() = default;
  // Whether the view's table carries a build definition (it is made as an extract).
  [[nodiscard]] virtual Status HasBuildDefinition(bool* out) const = 0;
};

class GViewModel;

// A view model as the view a filter is fitted to (GViewModel::HasBuildDefinition).
class GViewModelFilterSource : public GFilterViewSource {
 public:
  explicit GViewModelFilterSource(const GViewModel& view) : view_(view) {}
  [[nodiscard]] Status HasBuildDefinition(bool* out) const override;

 private:
  const GViewModel& view_;
};

class GViewFilter : public GFilterNode {
 public:
  // Supports no part until fitted to a view or told otherwise; mode 1.
  GViewFilter();
  [[nodiscard]] Status GetExtractFilter(GExtractFilter* out) const;
  [[nodiscard]] Status GetTableFileFilter(GTableFileFilter* out) const;
  // Require parts 1 and 2.
  [[nodiscard]] Status SetExtractFilter(const GExtractFilter& in);
  [[nodiscard]] Status SetTableFileFilter(const GTableFileFilter& in);
  // Stores the option; a non-zero option also sets the mode to 0.
  [[nodiscard]] Status SetOption(std::uint8_t option);
  // The page writers refuse a filter whose mode is not 0.
  [[nodiscard]] Status GetMode(std::int32_t* out) const;
  // Supported parts: the present ones (keep) or all, less the extract when the view's table has
  // no build definition; the selected parts are cleared.
  [[nodiscard]] Status FitToView(const GFilterViewSource& view, bool keep);
  [[nodiscard]] Status FitToView(const GViewModel& view, bool keep);

 private:
  std::uint8_t option_ = 0;
  GExtractFilter extract_;
  GTableFileFilter tableFile_;
  std::int32_t mode_ = 1;
};
