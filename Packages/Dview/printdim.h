// Printing the item list of a dimension: a heading, the dimension's name, then one column per
// listed field with the field's name above the items' values, paginated down the items and across
// the fields. The print goes straight to the device context (no page template).
//
// The layout is a plain function of the texts and of the device's metrics (GMarvix_PaginateItemList),
// so it is tested on the fake device; GMarvix_PrintItemList draws the pages on a print device and
// GMarvix_PrintDimensionItems is the dimension view's whole print command (dialog, device, print).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Gpctrl/gpctrl.h"
#include "Langm/fmt.h"
#include "Log/status.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbisjob.h"
#include "Wgdi/wgdi.h"

class GViewModel;

inline constexpr TextId GPRINTDIM_TEXT_HEADING{151};
inline constexpr TextId GPRINTDIM_TEXT_DOCUMENT{152};
inline constexpr TextId GPRINTDIM_TEXT_DIMENSION{287};
inline constexpr int GPRINTDIM_HELP_CONTEXT = 3010;
// The report kind of the page reports (the page number).
inline constexpr std::int32_t GPRINTDIM_REPORT_PAGE = 38;

// What an item list prints.
struct GItemListTexts {
  std::string heading;        // the first page's heading (text 151)
  std::string pageWord;       // later pages: "<pageWord>: <n>"
  std::string dimensionLine;  // text 287 with the dimension's name
  std::vector<std::string> fieldNames;             // at most 16 characters each
  std::vector<std::vector<std::string>> values;    // per field, per printed item (at most 256)
  std::vector<bool> rightAligned;                  // per field: numbers end at the column's right
};

// The metrics of the print, in hundredths of a millimetre measured from the top left.
struct GItemListMetrics {
  std::int32_t unit = 0;      // m: a sixteenth of the font's height
  std::int32_t gap = 0;       // d: half the widest character
  std::int32_t pitch = 0;     // p: the font's height + 2m
  std::int32_t rightLimit = 0;
  std::int32_t bottomLimit = 0;
  std::vector<std::int32_t> widths;  // per field: the widest text + 2d
};

// One page: fields [firstField, endField) and items [firstItem, endItem).
struct GItemListPage {
  std::int32_t firstField = 0;
  std::int32_t endField = 0;
  std::int32_t firstItem = 0;
  std::int32_t endItem = 0;
  bool operator==(const GItemListPage&) const = default;
};

// The pages: down the items of a band of columns, then the next band from the first item. A page
// holds at least one column and one line.
std::vector<GItemListPage> GMarvix_PaginateItemList(const GItemListMetrics& metrics, std::int32_t itemCount);

// Measures the texts on dc (attached, bold and semi-bold fonts made here).
[[nodiscard]] Status GMarvix_MeasureItemList(GWgdiDC& dc, const GItemListTexts& texts, GItemListMetrics* out);

// Draws every page on the device, reporting each page to status (2 when the user cancelled: the
// document is dropped). The document is ended on success, aborted on any failure.
[[nodiscard]] Status GMarvix_PrintItemList(GPrintJobDevice& device, const GItemListTexts& texts,
                                           GJobStatusBase* status);

// The texts of dimension's items: the selected ones (in selection order) with selectionOnly and a
// selection, else every visible item; the fields the view lists with its field filters.
[[nodiscard]] Status GMarvix_CollectItemList(GViewModel* model, std::int32_t dimension, bool selectionOnly,
                                             bool filterHidden, bool filterNotLabel, bool filterOtherLanguages,
                                             GItemListTexts* out);
// The print dialog of an item list (the selection offered when some dimension has one); 2 when cancelled.
struct GPrintChoice;
[[nodiscard]] Status GMarvix_RunItemListPrintDialog(bool selection, GPrintChoice* choice);
// The command: the print dialog, then the print of the items to the chosen device.
[[nodiscard]] Status GMarvix_PrintDimensionItems(GViewModel* model, std::int32_t dimension, bool filterHidden,
                                                 bool filterNotLabel, bool filterOtherLanguages);
