/*
 * Gathers, lays out and prints a dimension's item list. GMarvix_PrintDimensionItems runs the
 * dialog, makes the device and collects the texts with GMarvix_CollectItemList. It then calls
 * GMarvix_PrintItemList, which measures them with GMarvix_MeasureItemList, splits them with
 * GMarvix_PaginateItemList and draws each page. Lengths are in hundredths of a millimetre, and y
 * starts at the page height and falls as lines go down. Measuring and printing each make their own
 * bold and semi-bold fonts, and both select the device's previous font again before returning.
 */
#include "Dview/printdim.h"

#include <algorithm>

#include <wx/utils.h>

#include "Dimf/dimf.h"
#include "Dview/dvgeom.h"
#include "Gprint/gprint.h"
#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/qxfields.h"
#include "Popdlg/askprn.h"
#include "Popdlg/popdlg.h"
#include "Status/jobstat.h"

namespace {

constexpr const char* kFace = "Liberation Serif";
constexpr std::int32_t kFamilyRoman = 0x10;

GWgdiFontDesc PrintFont(std::int32_t weight) {
  GWgdiFontDesc d;
  d.face = kFace;
  d.height = 12;  // a sixth of an inch
  d.weight = weight;
  d.family = kFamilyRoman;
  return d;
}

// Bold and semi-bold fonts of one device.
struct Fonts {
  GWgdiFont bold;
  GWgdiFont semiBold;
  // Both fonts come from one description at 120 point-size units and differ only in weight; a
  // failure returns before either is used.
  Status Make(GWgdiDC& dc) {
    GLOG_CHECK(dc.CreatePointFont(PrintFont(700), 120, &bold));
    GLOG_CHECK(dc.CreatePointFont(PrintFont(600), 120, &semiBold));
    return STATUS_OK;
  }
};

}  // namespace

std::vector<GItemListPage> GMarvix_PaginateItemList(const GItemListMetrics& m, std::int32_t itemCount) {
  std::vector<GItemListPage> pages;
  const auto fields = static_cast<std::int32_t>(m.widths.size());
  if (fields == 0 || itemCount <= 0) return pages;
  // The first line sits below the heading rows. With unit 20, pitch 500 and bottomLimit 27000,
  // firstLine is 2040 and a page holds (27000-2040)/500 = 49 lines. A pitch of 0 gives one line
  // per page.
  const std::int32_t firstLine = 2 * m.unit + 4 * m.pitch;
  const std::int32_t lines = m.pitch > 0 ? std::max(1, (m.bottomLimit - firstLine) / m.pitch) : 1;
  std::int32_t band = 0;
  std::int32_t item = 0;
  while (band < fields && item < itemCount) {
    GItemListPage page;
    page.firstField = band;
    page.firstItem = item;
    page.endItem = std::min(itemCount, item + lines);
    std::int32_t x = m.gap;
    std::int32_t f = band;
    while (f < fields) {
      // A band's first column is always taken, even when it is wider than rightLimit, so every
      // page has a column. Later ones join only while they end within the limit. With gap 100,
      // widths 3000, 4000 and 5000, and limit 8000, the band takes fields 0 and 1 (x 7100), and
      // field 2 starts the next band.
      if (f > band && x + m.widths[static_cast<std::size_t>(f)] > m.rightLimit) break;
      // Capping x keeps an oversized first column from pushing the running right edge past the
      // limit.
      x = std::min(x + m.widths[static_cast<std::size_t>(f)], m.rightLimit);
      ++f;
    }
    page.endField = f;
    pages.push_back(page);
    if (page.endItem < itemCount) {
      item = page.endItem;  // the same band, further down
    } else {
      band = f;  // the next band from the first item
      // After the last band, item becomes itemCount so that the loop ends.
      item = f < fields ? 0 : itemCount;
    }
  }
  return pages;
}

Status GMarvix_MeasureItemList(GWgdiDC& dc, const GItemListTexts& texts, GItemListMetrics* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Fonts fonts;
  GLOG_CHECK(fonts.Make(dc));
  GWgdiFont* previous = nullptr;
  GLOG_CHECK(dc.SwapFont(&fonts.bold, &previous));
  Status st = STATUS_OK;
  GItemListMetrics m;
  do {
    GWgdiTextMetrics tm;
    if ((st = dc.GetTextMetrics(&tm)) != STATUS_OK) break;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if ((st = dc.GetSizeHundredthsMm(&width, &height)) != STATUS_OK) break;
    // The spacing scales with the bold font: a height of 400 gives a unit of 25, a pitch of 450
    // and a gap of half the widest character.
    m.unit = tm.height / 16;
    m.gap = tm.maxCharWidth / 2;
    m.pitch = tm.height + 2 * m.unit;
    m.rightLimit = static_cast<std::int32_t>(width) - m.gap;
    m.bottomLimit = static_cast<std::int32_t>(height) - m.unit;
    for (std::size_t f = 0; f < texts.fieldNames.size() && st == STATUS_OK; ++f) {
      std::uint32_t widest = 0;
      if ((st = dc.SelectFont(&fonts.bold)) != STATUS_OK) break;
      std::uint32_t w = 0;
      std::uint32_t h = 0;
      // Names are measured in bold cut to 16 characters and values in semi-bold cut to 256, the
      // same cuts and fonts the print uses, so the widths fit the printed text.
      if ((st = dc.GetTextSize(texts.fieldNames[f].substr(0, 16), &w, &h)) != STATUS_OK) break;
      widest = w;
      if ((st = dc.SelectFont(&fonts.semiBold)) != STATUS_OK) break;
      if (f < texts.values.size()) {
        for (const std::string& value : texts.values[f]) {
          if ((st = dc.GetTextSize(value.substr(0, 256), &w, &h)) != STATUS_OK) break;
          widest = std::max(widest, w);
        }
      }
      // Each field's width is its widest text plus a gap on either side.
      m.widths.push_back(static_cast<std::int32_t>(widest) + 2 * m.gap);
    }
  } while (false);
  // Every failure only breaks the one-pass loop, so the previous font is always selected again.
  // The first error wins over an error from that restore.
  const Status back = dc.SelectFont(previous);
  if (st == STATUS_OK) st = back;
  GLOG_CHECK(st);
  *out = std::move(m);
  return STATUS_OK;
}

Status GMarvix_PrintItemList(GPrintJobDevice& device, const GItemListTexts& texts, GJobStatusBase* status) {
  PtrWgdi dcPtr;
  GLOG_CHECK(device.GetDC(dcPtr));
  Status st = STATUS_OK;
  try {
    GWgdiDC& dc = *dcPtr.Pointee();
    GItemListMetrics m;
    GLOG_CHECK(GMarvix_MeasureItemList(dc, texts, &m));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GLOG_CHECK(dc.GetSizeHundredthsMm(&width, &height));
    const auto top = static_cast<std::int32_t>(height);  // y of the top edge
    // The item count comes from the first field; each field holds one value per collected
    // position.
    const auto items = static_cast<std::int32_t>(texts.values.empty() ? 0 : texts.values[0].size());
    const std::vector<GItemListPage> pages = GMarvix_PaginateItemList(m, items);
    Fonts fonts;
    GLOG_CHECK(fonts.Make(dc));
    std::string document;
    GLOG_CHECK(GLangm_FormatText(GPRINTDIM_TEXT_DOCUMENT, &document));
    GLOG_CHECK(device.StartDoc(document));
    GWgdiFont* previous = nullptr;
    st = dc.SwapFont(&fonts.bold, &previous);
    for (std::size_t n = 0; n < pages.size() && st == STATUS_OK; ++n) {
      const GItemListPage& page = pages[n];
      // The page is reported before it starts, and a non-OK report stops the print.
      if (status != nullptr && (st = status->ReportCount(GPRINTDIM_REPORT_PAGE, static_cast<std::int32_t>(n + 1), 0)) != STATUS_OK) break;
      if ((st = device.StartPage()) != STATUS_OK) break;
      const std::string heading = n == 0 ? texts.heading : texts.pageWord + ": " + std::to_string(n + 1);
      if ((st = dc.SelectFont(&fonts.bold)) != STATUS_OK) break;
      // The heading sits two units below the top edge and the dimension line a pitch lower. Field
      // names go three pitches down and items from four.
      if ((st = dc.TextOut(2 * m.gap, top - 2 * m.unit, heading)) != STATUS_OK) break;
      if ((st = dc.TextOut(2 * m.gap, top - 2 * m.unit - m.pitch, texts.dimensionLine)) != STATUS_OK) break;
      std::int32_t x = m.gap;
      for (std::int32_t f = page.firstField; f < page.endField && st == STATUS_OK; ++f) {
        const auto fi = static_cast<std::size_t>(f);
        if ((st = dc.SelectFont(&fonts.bold)) != STATUS_OK) break;
        if ((st = dc.TextOut(x + m.gap, top - 2 * m.unit - 3 * m.pitch, texts.fieldNames[fi].substr(0, 16))) != STATUS_OK) break;
        if ((st = dc.SelectFont(&fonts.semiBold)) != STATUS_OK) break;
        const std::int32_t right = std::min(x + m.widths[fi], m.rightLimit);
        const bool alignRight = fi < texts.rightAligned.size() && texts.rightAligned[fi];
        for (std::int32_t i = page.firstItem; i < page.endItem && st == STATUS_OK; ++i) {
          // With top 29700, unit 25 and pitch 450, a page's third item prints at 29700 - 50 -
          // 6*450 = 26950.
          const std::int32_t y = top - 2 * m.unit - (4 + i - page.firstItem) * m.pitch;
          const std::string value = texts.values[fi][static_cast<std::size_t>(i)].substr(0, 256);
          std::int32_t at = x + m.gap;
          if (alignRight) {
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            if ((st = dc.GetTextSize(value, &w, &h)) != STATUS_OK) break;
            // Right-aligned values end a gap before the column's right edge but never start left
            // of the column's usual start, so values too wide for the column stay left-aligned.
            at = std::max(at, right - m.gap - static_cast<std::int32_t>(w));
          }
          st = dc.TextOut(at, y, value);
        }
        x = right;
      }
      // Once a page has started, EndPage runs even if drawing it failed, and the first error is
      // kept.
      const Status ended = device.EndPage();
      if (st == STATUS_OK) st = ended;
    }
    const Status back = dc.SelectFont(previous);
    if (st == STATUS_OK) st = back;
  }
  GLOG_CATCH_ALL
  if (st != STATUS_OK) {
    // Failures that reach this point, a cancel among them, abort the document. A cancel is
    // returned without a trace.
    const Status undo = device.AbortDoc();
    if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  GLOG_CHECK(device.EndDoc());
  return STATUS_OK;
}

Status GMarvix_CollectItemList(GViewModel* model, std::int32_t dimension, bool selectionOnly, bool filterHidden,
                               bool filterNotLabel, bool filterOtherLanguages, GItemListTexts* out) {
  if (model == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GItemListTexts t;
    std::string document;
    std::string title;
    GLOG_CHECK(GMarvix_GetTitleAndDocumentName(model, &document, &title, 255));
    GLOG_CHECK(GLangm_FormatText(GPRINTDIM_TEXT_HEADING, &t.heading, document, title));
    GLOG_CHECK(GLangm_FormatText(GGPRINT_TEXT_PAGE, &t.pageWord));
    std::string name;
    GLOG_CHECK(model->GetDimensionName(dimension, &name));
    GLOG_CHECK(GLangm_FormatText(GPRINTDIM_TEXT_DIMENSION, &t.dimensionLine, name));

    std::vector<std::int32_t> positions;
    ViewState* vs = nullptr;
    GLOG_CHECK(model->GetViewState(&vs));
    // The selection is used only for a dimension within the view state's selections. An empty or
    // unusable selection falls back to every visible position.
    if (selectionOnly && dimension >= 0 && static_cast<std::size_t>(dimension) < vs->selections.size()) {
      positions = vs->selections[static_cast<std::size_t>(dimension)];
    }
    if (positions.empty()) {
      std::int32_t visible = 0;
      GLOG_CHECK(model->GetVisibleItemCount(dimension, &visible));
      for (std::int32_t p = 0; p < visible; ++p) positions.push_back(p);
    }
    std::int32_t fields = 0;
    GLOG_CHECK(model->CountItemFields(dimension, &fields, filterHidden, filterNotLabel, filterOtherLanguages));
    for (std::int32_t f = 0; f < fields; ++f) {
      GDimField field;
      GLOG_CHECK(model->GetNthItemField(dimension, f, &field, filterHidden, filterNotLabel, filterOtherLanguages));
      std::string fieldName;
      GLOG_CHECK(field.GetName(&fieldName));
      t.fieldNames.push_back(fieldName);
      std::uint32_t type = 0;
      GLOG_CHECK(field.GetType(&type));
      t.rightAligned.push_back(GDimview_IsRightAligned(type));
      std::vector<std::string> values;
      // values[f][k] holds field f of the k-th collected position, the order in which
      // GMarvix_PrintItemList reads them.
      for (std::int32_t p : positions) {
        std::string text;
        GLOG_CHECK(model->GetVisibleItemFieldText(dimension, f, p, &text, filterHidden, filterNotLabel,
                                                  filterOtherLanguages));
        values.push_back(std::move(text));
      }
      t.values.push_back(std::move(values));
    }
    *out = std::move(t);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The print dialog of an item list: one copy, collated, no page range; the selection offered when
// some dimension has one. 2 when the user cancels.
Status GMarvix_RunItemListPrintDialog(bool selection, GPrintChoice* choice) {
  GPrintRequest request;
  request.selectionAvailable = selection;
  request.pageNumbersAllowed = false;
  request.collate = true;
  request.copies = 1;
  return GPopdlg_AskPrinter(request, HelpContextId{GPRINTDIM_HELP_CONTEXT}, choice);
}

Status GMarvix_PrintDimensionItems(GViewModel* model, std::int32_t dimension, bool filterHidden, bool filterNotLabel,
                                   bool filterOtherLanguages) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool selection = false;
  // The selection choice is offered when any dimension has a selection. If this dimension has
  // none, CollectItemList prints every visible item.
  GLOG_CHECK(GMarvix_AnyDimensionHasSelection(model, &selection));
  GPrintChoice choice;
  const Status chosen = GMarvix_RunItemListPrintDialog(selection, &choice);
  // A cancelled dialog returns quietly, without a trace.
  if (chosen == STATUS_CANCELLED) return chosen;
  GLOG_CHECK(chosen);

  std::unique_ptr<GPrintJobDevice> device;
  GLOG_CHECK(GPopdlg_MakeDevice(choice, false, &device));
  GItemListTexts texts;
  GLOG_CHECK(GMarvix_CollectItemList(model, dimension, choice.range == GPrintChoice::Range::Selection, filterHidden,
                                     filterNotLabel, filterOtherLanguages, &texts));
  // The busy cursor lasts until the function returns.
  wxBusyCursor wait;
  GJobStatus job;
  GLOG_CHECK(job.Begin(false));
  // The pages report themselves (kind 38 with the page number).
  const Status st = GMarvix_PrintItemList(*device, texts, &job);
  // The job status ends whatever the print returned. A print error is reported before an error
  // from ending the job.
  const Status ended = job.End();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(ended);
  return STATUS_OK;
}
