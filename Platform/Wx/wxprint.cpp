/*
 * Prints and writes PDF files on wx and cairo. GWxWgdiDC draws the program's fonts, lines, text
 * and filled rectangles on a wxDC, taking y as measured up from the bottom of a height it is
 * given, and caches wx fonts, text extents and font metrics. GWxPdfDevice drives a PDF surface
 * through GWxPdfFile; its calls come in the order Open (or GetDC), StartDoc, StartPage, drawing
 * through PageDc, EndPage, then EndDoc or AbortDoc. GWx_PrintPicture fits a canvas drawing on one
 * page. The print dialog and the printer setup list the PDF file as entry 0, ahead of the system's
 * printers, and GWx_InstallPrinting's device factory makes a PDF device or a printer device from
 * the choice.
 */
#include "Wx/wxprint.h"

#include "Wx/cairotext.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/dcgraph.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/graphics.h>

#include "Dialog/dialog.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Popdlg/popdlg.h"
#include "Posix/folders.h"
#include "Status/jobstat.h"
#include "Wx/wxcanvas.h"
#include "Wx/wxprinters.h"
#include "Wx/wxtext.h"

// ---- The device context ----------------------------------------------------------------------

GWxWgdiDC::~GWxWgdiDC() {
  // Detaching from the destructor ignores its status, since there is no caller to report it to.
  if (IsAttached()) (void)MarkDetached();
}

Status GWxWgdiDC::AttachTo(wxDC* dc, std::uint32_t width, std::uint32_t height) {
  if (dc == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(MarkAttached());
  dc_ = dc;
  width_ = width;
  height_ = height;
  const wxSize ppi = dc->GetPPI();
  // Only the vertical resolution is kept; a device that reports none is taken as 96 per inch.
  ppi_ = ppi.y > 0 ? ppi.y : 96.0;
  // A transparent background mode makes text draw its glyphs only, with no box painted behind
  // them.
  dc_->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc_->SetTextForeground(*wxBLACK);
  return STATUS_OK;
}

Status GWxWgdiDC::DetachFrom() {
  GLOG_CHECK(MarkDetached());
  dc_ = nullptr;
  current_ = nullptr;
  // The extent and metric caches are keyed by pointers into fonts_ and were measured on the
  // detached dc, so all three are cleared together.
  extents_.clear();
  metrics_.clear();
  fonts_.clear();
  return STATUS_OK;
}

const wxFont& GWxWgdiDC::FontFor(const GWgdiFont& font) {
  const GWgdiFontDesc& d = font.Desc();
  // Fonts that agree in face, size in tenths, weight, italic, underline and strikeout share one
  // cached wxFont.
  const auto key = std::make_tuple(d.face, font.PointTenths(), d.weight, d.italic, d.underline, d.strikeout);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // Logical units are hundredths of a millimetre; wx sizes a font of p points as p * ppi / 72
  // logical units.
  const double size = font.PointTenths() / 10.0 * 2540.0 / ppi_;
  wxFontInfo info(size);
  if (!d.face.empty()) info.FaceName(GWx_ToWx(d.face));
  if (d.family == 0x10) info.Family(wxFONTFAMILY_ROMAN);
  if (d.family == 0x20) info.Family(wxFONTFAMILY_SWISS);
  info.Italic(d.italic);
  info.Underlined(d.underline);
  info.Strikethrough(d.strikeout);
  wxFont made(info);
  made.SetNumericWeight(d.weight);
  made.SetFractionalPointSize(size);
  return fonts_.emplace(key, made).first->second;
}

void GWxWgdiDC::UseFont(const GWgdiFont& font) {
  const wxFont& f = FontFor(font);
  // SetFont runs only when the cached entry changes; current_ compares the addresses of entries in
  // fonts_.
  if (current_ != &f) {
    dc_->SetFont(f);
    current_ = &f;
  }
}

Status GWxWgdiDC::DoGetSize(std::uint32_t* width, std::uint32_t* height) {
  *width = width_;
  *height = height_;
  return STATUS_OK;
}

Status GWxWgdiDC::DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                                std::uint32_t* height) {
  UseFont(*font);
  // Extents are cached per font entry and per text, so a repeated measure makes no call to wx.
  const auto key = std::make_pair(current_, text);
  auto it = extents_.find(key);
  if (it == extents_.end()) {
    wxCoord w = 0;
    wxCoord h = 0;
    dc_->GetTextExtent(GWx_ToWx(text), &w, &h);
    // An empty text keeps its zero width but takes the line height measured on "Xg", so empty
    // lines still take up room.
    if (text.empty()) {
      wxCoord dummy = 0;
      dc_->GetTextExtent(wxS("Xg"), &dummy, &h);
    }
    // Negative sizes from the device are clamped to 0 before the conversion to unsigned.
    it = extents_.emplace(key, std::make_pair(static_cast<std::uint32_t>(std::max<wxCoord>(w, 0)),
                                              static_cast<std::uint32_t>(std::max<wxCoord>(h, 0))))
             .first;
  }
  *width = it->second.first;
  *height = it->second.second;
  return STATUS_OK;
}

Status GWxWgdiDC::DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) {
  UseFont(*font);
  if (auto it = metrics_.find(current_); it != metrics_.end()) {
    *out = it->second;
    return STATUS_OK;
  }
  const wxFontMetrics m = dc_->GetFontMetrics();
  out->height = m.height;
  out->ascent = m.ascent;
  out->averageCharWidth = m.averageWidth;
  wxCoord w = 0;
  wxCoord h = 0;
  // The widest character is taken as the width of "W".
  dc_->GetTextExtent(wxS("W"), &w, &h);
  out->maxCharWidth = w;
  out->externalLeading = m.externalLeading;
  // Cached under the font entry, so later calls for the same font copy the stored metrics.
  metrics_.emplace(current_, *out);
  return STATUS_OK;
}

Status GWxWgdiDC::DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const std::uint32_t c = pen.Colour();
  // The colour holds red in its low byte, then green, then blue; the pen is at least 1 unit wide.
  dc_->SetPen(wxPen(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), std::max(pen.Width(), 1)));
  // The y values count up from the bottom: with height 1000, y 200 is drawn at 800.
  const auto h = static_cast<std::int32_t>(height_);
  dc_->DrawLine(x0, h - y0, x1, h - y1);
  return STATUS_OK;
}

Status GWxWgdiDC::DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) {
  // Empty text returns before the font is set, so nothing is drawn.
  if (text.empty()) return STATUS_OK;
  UseFont(*font);
  dc_->DrawText(GWx_ToWx(text), x, static_cast<std::int32_t>(height_) - y);
  return STATUS_OK;
}

Status GWxWgdiDC::DoFillRect(const GWgdiBrush& brush, const GWgdiRect& rect) {
  const std::uint32_t c = brush.Colour();
  dc_->SetBrush(wxBrush(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)));
  dc_->SetPen(*wxTRANSPARENT_PEN);
  const auto h = static_cast<std::int32_t>(height_);
  // Here top lies above bottom: with height 1000, top 300 and bottom 100 the rectangle starts at y
  // 700 and is 200 high.
  dc_->DrawRectangle(rect.left, h - rect.top, rect.right - rect.left, rect.top - rect.bottom);
  return STATUS_OK;
}

// ---- PDF files -------------------------------------------------------------------------------

struct GWxPdfDevice::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<wxGCDC> gcdc;
  PtrWgdi dc;
  GWxCairoWgdiDC* wdc = nullptr;
  // started holds from StartDoc until EndDoc or AbortDoc; once ended is set, Open refuses to make
  // a new file.
  bool started = false;
  bool ended = false;
};

bool GWxPaper::Usable() const {
  const bool finite = std::isfinite(widthPt) && std::isfinite(heightPt) && std::isfinite(leftPt) &&
                      std::isfinite(topPt) && std::isfinite(rightPt) && std::isfinite(bottomPt);
  // The paper must have finite, positive sides, margins that are not negative and leave printable
  // room, and sides under a million points.
  return finite && widthPt > 0 && heightPt > 0 && leftPt >= 0 && topPt >= 0 && rightPt >= 0 && bottomPt >= 0 &&
         leftPt + rightPt < widthPt && topPt + bottomPt < heightPt && widthPt < 1e6 && heightPt < 1e6;
}

std::uint32_t GWxPaper::PrintableWidth() const {
  // Points become hundredths of a millimetre at 2540 / 72 ≈ 35.28 each: an A4 width of 595.28 with
  // 18-point margins on both sides gives 559.28 * 35.28 ≈ 19730.
  return static_cast<std::uint32_t>((widthPt - leftPt - rightPt) * 2540.0 / 72.0);
}

std::uint32_t GWxPaper::PrintableHeight() const {
  return static_cast<std::uint32_t>((heightPt - topPt - bottomPt) * 2540.0 / 72.0);
}

GWxPageRoom GWx_PageRoom(const GWxPaper& paper, int marginHmm) {
  constexpr double kUnitsPerPoint = 2540.0 / 72.0;
  // How far inside the printable area each edge of the room lies.
  const auto inset = [marginHmm](double devicePt) {
    // The asked margin is measured from the paper's edge, and the device's unprintable margin
    // counts toward it: 1000 units asked with an 18-point (635-unit) device margin leaves an inset
    // of 365, and a device margin wider than the one asked gives 0.
    return std::max(0.0, marginHmm - devicePt * kUnitsPerPoint);
  };
  GWxPageRoom room;
  room.x = inset(paper.leftPt);
  room.y = inset(paper.topPt);
  // At least 1 unit wide and high, so the fit's division never has a zero room.
  room.width = std::max(1.0, paper.PrintableWidth() - room.x - inset(paper.rightPt));
  room.height = std::max(1.0, paper.PrintableHeight() - room.y - inset(paper.bottomPt));
  return room;
}

GWxPicturePlace GWx_FitPicture(const GWxPaper& paper, int width, int height, int marginHmm) {
  const GWxPageRoom room = GWx_PageRoom(paper, marginHmm);
  GWxPicturePlace place;
  // A single scale for both axes keeps the proportions; widths and heights under 1 count as 1. A
  // room of 19000 x 27000 and a picture of 800 x 600 give min(23.75, 45) = 23.75.
  place.scale = std::min(room.width / std::max(width, 1), room.height / std::max(height, 1));
  place.x = room.x;
  place.y = room.y;
  return place;
}

GWxPdfDevice::GWxPdfDevice(std::string path, double widthPt, double heightPt)
    : GWxPdfDevice(std::move(path), GWxPaper{widthPt, heightPt}) {}

GWxPdfDevice::GWxPdfDevice(std::string path, const GWxPaper& paper)
    : impl_(std::make_unique<Impl>()), path_(std::move(path)), paper_(paper.Usable() ? paper : GWxPaper{}) {}

GWxPdfDevice::~GWxPdfDevice() { Discard(); }

void GWxPdfDevice::Discard() {
  // Taken down in this order: the wx device is detached, the wxGCDC goes before the cairo context
  // it draws on, the context goes before the surface, and the temporary file is removed last,
  // leaving the target untouched.
  if (impl_->wdc != nullptr && impl_->wdc->IsAttached()) (void)impl_->wdc->DetachFrom();
  impl_->gcdc.reset();
  if (impl_->cr != nullptr) {
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
  }
  if (impl_->surface != nullptr) {
    cairo_surface_finish(impl_->surface);
    cairo_surface_destroy(impl_->surface);
    impl_->surface = nullptr;
  }
  file_.Discard();
}

Status GWxPdfDevice::Open() {
  // Open does nothing while a surface exists, so GetDC and StartDoc can both call it.
  if (impl_->surface != nullptr) return STATUS_OK;
  // After EndDoc or AbortDoc the device does not make a new file.
  if (impl_->ended) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(file_.Open(path_));
  impl_->surface = file_.CreateSurface(paper_.widthPt, paper_.heightPt);
  // cairo gives back an error surface rather than null, so its status is what shows a failure.
  if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS) {
    Discard();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  // Everything drawn, through cairo or wx, lands in the printable area: its top left corner is
  // the origin of both.
  cairo_surface_set_device_offset(impl_->surface, paper_.leftPt, paper_.topPt);
  impl_->cr = cairo_create(impl_->surface);
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
  wxGraphicsContext* gc = renderer != nullptr ? renderer->CreateContextFromNativeContext(impl_->cr) : nullptr;
  if (gc == nullptr) {
    Discard();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  impl_->gcdc = std::make_unique<wxGCDC>(gc);
  // One logical unit is a hundredth of a millimetre.
  impl_->gcdc->SetUserScale(72.0 / 2540.0, 72.0 / 2540.0);
  // Text, lines and fills go to cairo directly; the wx device over the same context draws
  // pictures and the texts the direct path cannot show.
  auto* wdc = new GWxCairoWgdiDC();
  // Until Assign succeeds this function owns wdc and must delete it; after that, dc holds it.
  const Status held = impl_->dc.Assign(wdc);
  if (held != STATUS_OK) {
    delete wdc;
    Discard();
    return GLOG_TRACE(held);
  }
  impl_->wdc = wdc;
  // Attached with the printable size in hundredths of a millimetre, the unit set by the user scale
  // above.
  GLOG_CHECK(wdc->AttachTo(impl_->cr, impl_->gcdc.get(), paper_.PrintableWidth(), paper_.PrintableHeight()));
  return STATUS_OK;
}

wxDC* GWxPdfDevice::PageDc() const {
  // Returns null before StartDoc and after EndDoc, so drawing outside a document has no DC.
  if (!impl_->started) return nullptr;
  if (impl_->wdc != nullptr) (void)impl_->wdc->Settle();
  return impl_->gcdc.get();
}

Status GWxPdfDevice::GetDC(PtrWgdi& out) {
  GLOG_CHECK(Open());
  // GetDC opens the file on first use, so a DC can be had before StartDoc.
  GLOG_CHECK(out.Assign(impl_->dc));
  return STATUS_OK;
}

Status GWxPdfDevice::StartDoc(const std::string& documentName) {
  GLOG_CHECK(Open());
  if (impl_->started) return GLOG_TRACE(STATUS_FAILURE);
  // The title is converted from CP1252 to UTF-8 for cairo's metadata.
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE,
                                 GWx_Cp1252ToUtf8(documentName).c_str());
  impl_->started = true;
  return STATUS_OK;
}

Status GWxPdfDevice::StartPage() {
  // StartPage only checks the order; a new page begins on its own after each cairo_show_page.
  if (!impl_->started) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GWxPdfDevice::EndPage() {
  if (!impl_->started) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(impl_->wdc->Settle());
  // The direct cairo output is settled and the wx context flushed before the page is shown, so all
  // of the page's drawing is on it.
  impl_->gcdc->GetGraphicsContext()->Flush();
  cairo_show_page(impl_->cr);
  const cairo_status_t st = cairo_status(impl_->cr);
  if (st == CAIRO_STATUS_NO_MEMORY) return GLOG_TRACE(STATUS_NO_MEMORY);
  // cairo's write error carries no reason; the errno kept by the file supplies the status and the
  // message.
  if (st == CAIRO_STATUS_WRITE_ERROR && file_.WriteError() != 0) return GLOG_TRACE(file_.Failed(file_.WriteError()));
  if (st != CAIRO_STATUS_SUCCESS) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GWxPdfDevice::EndDoc() {
  if (!impl_->started) return GLOG_TRACE(STATUS_FAILURE);
  impl_->started = false;
  impl_->ended = true;
  // The wx device and the context are released before the surface is finished; finishing passes
  // the rest of the output through WriteBytes, so the status read after it covers the whole file.
  if (impl_->wdc != nullptr && impl_->wdc->IsAttached()) (void)impl_->wdc->DetachFrom();
  impl_->gcdc.reset();
  cairo_destroy(impl_->cr);
  impl_->cr = nullptr;
  cairo_surface_finish(impl_->surface);
  const cairo_status_t st = cairo_surface_status(impl_->surface);
  cairo_surface_destroy(impl_->surface);
  impl_->surface = nullptr;
  if (st != CAIRO_STATUS_SUCCESS) {
    // A write that failed (a full disk) is the file's failure, named with its reason.
    const int writeError = file_.WriteError();
    // A write error with a kept errno becomes the file's failure with that reason; a write error
    // without one, or no memory, gives STATUS_NO_MEMORY; anything else gives STATUS_FAILURE.
    const Status failed = st == CAIRO_STATUS_WRITE_ERROR && writeError != 0 ? file_.Failed(writeError)
                          : st == CAIRO_STATUS_NO_MEMORY || st == CAIRO_STATUS_WRITE_ERROR ? STATUS_NO_MEMORY
                                                                                           : STATUS_FAILURE;
    Discard();
    return GLOG_TRACE(failed);
  }
  // The rename over the target happens only after cairo has finished cleanly; a failed commit
  // removes the temporary.
  const Status placed = file_.Commit();
  if (placed != STATUS_OK) {
    Discard();
    return GLOG_TRACE(placed);
  }
  return STATUS_OK;
}

Status GWxPdfDevice::AbortDoc() {
  // Setting ended keeps the device from being opened again; the abort always reports success.
  impl_->started = false;
  impl_->ended = true;
  Discard();
  return STATUS_OK;
}

Status GWx_PrintPicture(GWxPdfDevice* device, const std::string& title, int width, int height,
                        const std::function<void(GCanvas&)>& draw, int marginHmm) {
  if (device == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(device->StartDoc(title));
  Status st = device->StartPage();
  wxDC* dc = device->PageDc();
  // A null DC after a good StartPage means the document did not start, and it is treated as a
  // failure.
  if (st == STATUS_OK && dc == nullptr) st = GLOG_TRACE(STATUS_FAILURE);
  if (st == STATUS_OK) {
    const GWxPicturePlace place = GWx_FitPicture(device->Paper(), width, height, marginHmm);
    // The page's units are points; the picture's are the screen's pixels.
    const double base = 72.0 / 2540.0;
    // base turns hundredths of a millimetre into points, and place.scale turns picture pixels into
    // hundredths: at 23.75 one pixel is 23.75 units, about 0.67 points.
    dc->SetUserScale(base * place.scale, base * place.scale);
    // The room's offset is in hundredths and the origin is in points: x 365 becomes 10 points, the
    // fraction cut off.
    dc->SetDeviceOrigin(static_cast<wxCoord>(place.x * base), static_cast<wxCoord>(place.y * base));
    {
      // The canvas is created at 96 per inch, so the drawing is sized as it is on the screen.
      GWxCanvas canvas(*dc, 96.0);
      // Clipped to the picture's own bounds so that nothing drawn outside them reaches the page.
      canvas.SetClip({0, 0, width, height});
      draw(canvas);
      canvas.ResetClip();
    }
    // Set back to the page's plain scale and origin so that what EndPage settles is not placed in
    // picture units.
    dc->SetDeviceOrigin(0, 0);
    dc->SetUserScale(base, base);
    st = device->EndPage();
  }
  // Any failure after StartDoc aborts the document, which removes the temporary file.
  if (st != STATUS_OK) {
    (void)device->AbortDoc();
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(device->EndDoc());
  return STATUS_OK;
}

// ---- Start-up ----------------------------------------------------------------------------------

void GWx_InstallPrinting() {
  GPopdlg_SetDeviceFactory(
      [](const GPrintChoice& choice, bool defaultPrinter, std::unique_ptr<GPrintJobDevice>* out) -> Status {
        // A file is chosen: an empty path is reported as no printer, and clearing the remembered
        // printer makes the PDF entry the next one selected first.
        if (!defaultPrinter && choice.toFile) {
          if (choice.path.empty()) return GLOG_TRACE(STATUS_POPDLG_NO_PRINTER);
          *out = std::make_unique<GWxPdfDevice>(choice.path);  // a path as the file system names it
          GWx_RememberPrinter(std::string());
          return STATUS_OK;
        }
        GPrintSystem* system = GWx_CurrentPrintSystem();
        if (!defaultPrinter) {
          // A named printer gets the chosen copies and collation and becomes the remembered
          // printer.
          GLOG_CHECK(GWx_MakePrinterDevice(system, choice.printer, choice.copies, choice.collate, out));
          GWx_RememberPrinter(choice.printer);
          return STATUS_OK;
        }
        // The application's printer: the one chosen last in this run, else the system's default.
        std::vector<GPrinterInfo> printers;
        std::string byDefault;
        GLOG_CHECK(GWx_ListPrintersWithin(system, GWX_PRINTER_LIST_WAIT, &printers, &byDefault));
        const GPrinterEntries entries = GWx_PrinterEntries(printers, byDefault, GWx_RememberedPrinter());
        // Entry 0 is the PDF file and a negative entry means none, so a print to the application's
        // printer fails unless a real printer is selected.
        if (entries.selected <= 0) return GLOG_TRACE(STATUS_POPDLG_NO_PRINTER);
        // The application's printer prints one copy, not collated.
        GLOG_CHECK(GWx_MakePrinterDevice(system, entries.names[static_cast<std::size_t>(entries.selected - 1)], 1,
                                         false, out));
        return STATUS_OK;
      });
  GGpctrl_SetPageReporter([](GJobStatusBase* status, std::int32_t kind, std::int32_t page, std::int32_t last,
                             bool collate, std::int32_t copy, std::int32_t copies) -> Status {
    auto* job = dynamic_cast<GJobStatus*>(status);
    // Only a running GJobStatus gets page reports; any other status object is passed over and the
    // call still succeeds.
    if (job == nullptr || !job->IsRunning()) return STATUS_OK;
    return job->ReportPageCopy(kind, page, last, collate, copy, copies);
  });
}

// ---- The print dialog --------------------------------------------------------------------------

namespace {

// Control ids in the dialog template that GWxPrintDialog loads.
constexpr int kPrinter = 1139;
constexpr int kFile = 1160;
constexpr int kBrowse = 1161;
constexpr int kAll = 1056;
constexpr int kSelection = 1057;
constexpr int kPages = 1058;
constexpr int kFrom = 1152;
constexpr int kTo = 1153;
constexpr int kCopies = 1154;
constexpr int kCollate = 1041;

// The printers of the system after the PDF file, and the entry selected first; none when the
// print system cannot be reached or does not answer in time (traced, no box).
GPrinterEntries PrinterEntries() {
  std::vector<GPrinterInfo> printers;
  std::string byDefault;
  if (GWx_ListPrintersWithin(GWx_CurrentPrintSystem(), GWX_PRINTER_LIST_WAIT, &printers, &byDefault) != STATUS_OK) {
    (void)GLOG_TRACE(STATUS_FAILURE);
    printers.clear();
    byDefault.clear();
  }
  return GWx_PrinterEntries(printers, byDefault, GWx_RememberedPrinter());
}

class GWxPrintDialog : public GDialog {
 public:
  GWxPrintDialog(const GPrintRequest& request, GPrintChoice* choice)
      : GDialog(DialogTemplateId{10070}, wxTheApp->GetTopWindow()), request_(request), choice_(choice) {}

 protected:
  template <class T>
  T* Control(int id) {
    // Gives null when there is no such control or it has another type.
    return dynamic_cast<T*>(FindWindow(id));
  }

  Status InitStep(bool*) override {
    auto* file = Control<wxTextCtrl>(kFile);
    auto* all = Control<wxRadioButton>(kAll);
    auto* selection = Control<wxRadioButton>(kSelection);
    auto* pages = Control<wxRadioButton>(kPages);
    auto* from = Control<wxTextCtrl>(kFrom);
    auto* to = Control<wxTextCtrl>(kTo);
    auto* copies = Control<wxSpinCtrl>(kCopies);
    auto* collate = Control<wxCheckBox>(kCollate);
    // Every control the dialog reads later must exist, or the dialog fails before it is shown.
    if (file == nullptr || all == nullptr || selection == nullptr || pages == nullptr || from == nullptr ||
        to == nullptr || copies == nullptr || collate == nullptr) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    if (!request_.title.empty()) SetTitle(GWx_ToWx(request_.title));
    file->ChangeValue(GWx_ToWx(request_.fileName));
    selection->Enable(request_.selectionAvailable);
    pages->Enable(request_.pageNumbersAllowed);
    from->Enable(request_.pageNumbersAllowed);
    to->Enable(request_.pageNumbersAllowed);
    from->ChangeValue(wxString::Format("%u", request_.fromPage));
    to->ChangeValue(wxString::Format("%u", request_.toPage));
    // The page range is selected only where page numbers are allowed, then the selection if it is
    // available, otherwise all pages.
    if (request_.pageRange && request_.pageNumbersAllowed) {
      pages->SetValue(true);
    } else if (request_.selectionAvailable) {
      selection->SetValue(true);
    } else {
      all->SetValue(true);
    }
    copies->SetValue(request_.copies);
    collate->SetValue(request_.collate);
    // The PDF file first, then the printers of the system; none when the print system cannot be
    // reached or does not answer in time (traced, no box).
    auto* printer = Control<wxChoice>(kPrinter);
    if (printer == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    const GPrinterEntries entries = PrinterEntries();
    printers_ = entries.names;
    for (const std::string& name : printers_) printer->Append(wxString::FromUTF8(name));
    printer->SetSelection(entries.selected);
    const auto fileOnlyWithPdf = [this, printer, file]() {
      // Entry 0 (the PDF file) and no selection (-1) both enable the file name and the browse
      // button.
      const bool pdf = printer->GetSelection() <= 0;
      file->Enable(pdf);
      if (wxWindow* browse = FindWindow(kBrowse)) browse->Enable(pdf);
    };
    fileOnlyWithPdf();
    printer->Bind(wxEVT_CHOICE, [fileOnlyWithPdf](wxCommandEvent&) { fileOnlyWithPdf(); });
    if (wxWindow* browse = FindWindow(kBrowse)) {
      browse->Bind(wxEVT_BUTTON, [this, file](wxCommandEvent&) {
        GFileRequest ask;
        ask.open = false;
        ask.name = GWx_PathFromWx(file->GetValue());
        ask.types = {{"PDF files (*.pdf)", "*.pdf"}};
        std::string path;
        // The name is chosen through the file-dialog seam; on a cancel or a failure the field
        // keeps its text.
        const Status st = GLangm_ChooseFile(ask, &path, nullptr);
        if (st == STATUS_OK) file->ChangeValue(GWx_PathToWx(path));
      });
    }
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    GPrintChoice c;
    const int entry = Control<wxChoice>(kPrinter)->GetSelection();
    // Entry 0, no selection, or an entry past the list all mean the PDF file; entry n names
    // printers_[n - 1].
    c.toFile = entry <= 0 || static_cast<std::size_t>(entry) > printers_.size();
    if (!c.toFile) c.printer = printers_[static_cast<std::size_t>(entry) - 1];
    c.path = GWx_PathFromWx(Control<wxTextCtrl>(kFile)->GetValue());
    c.copies = Control<wxSpinCtrl>(kCopies)->GetValue();
    c.collate = Control<wxCheckBox>(kCollate)->GetValue();
    if (Control<wxRadioButton>(kSelection)->GetValue()) c.range = GPrintChoice::Range::Selection;
    if (Control<wxRadioButton>(kPages)->GetValue()) {
      c.range = GPrintChoice::Range::Pages;
      unsigned long from = 0;
      unsigned long to = 0;
      // Page numbers that are not numbers ring the bell and leave the dialog open for correction.
      if (!Control<wxTextCtrl>(kFrom)->GetValue().ToULong(&from) ||
          !Control<wxTextCtrl>(kTo)->GetValue().ToULong(&to)) {
        (void)GLOG_TRACE(STATUS_FAILURE);
        wxBell();
        return STATUS_OK;
      }
      c.fromPage = static_cast<std::uint32_t>(from);
      c.toPage = static_cast<std::uint32_t>(to);
      // The request's checkRange can refuse the range, which leaves the dialog open.
      if (request_.checkRange) {
        bool ok = false;
        GLOG_CHECK(request_.checkRange(c.fromPage, c.toPage, &ok));
        if (!ok) return STATUS_OK;
      }
    }
    if (c.toFile) {
      // A file that cannot be made is said here, where the name can still be changed.
      std::string message;
      if (c.path.empty()) {
        GLOG_CHECK(GLangm_GetText(GWX_TEXT_PDF_NO_NAME, &message));
      } else {
        // A named file is checked for its folder; GWx_CheckPdfTarget leaves the message empty when
        // the file can be made.
        GWx_CheckPdfTarget(c.path, &message);
      }
      if (!message.empty()) {
        GBoxResult pressed = GBoxResult::Ok;
        GLOG_CHECK(GLangm_ShowBox(message, GBoxButtons::Ok, GBoxIcon::Warning, &pressed));
        Control<wxTextCtrl>(kFile)->SetFocus();
        return STATUS_OK;
      }
    }
    *choice_ = c;
    *close = true;
    return STATUS_OK;
  }

 private:
  GPrintRequest request_;
  GPrintChoice* choice_;
  std::vector<std::string> printers_;  // the printers after the PDF file, in the list's order
};

}  // namespace

void GWx_CheckPdfTarget(const std::string& path, std::string* message) {
  message->clear();
  const std::string& native = path;  // the bytes the file system names it by
  // The folder is found as in GWxPdfFile::Open: "." for a bare name and "/" for a file at the
  // root.
  const std::size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  int error = 0;
  // A path that ends in "/", such as "/tmp/", names a folder, so it is reported as EISDIR without
  // checking access.
  if (slash != std::string::npos && slash + 1 == native.size()) {
    error = EISDIR;
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = errno;
  }
  if (error == 0) return;
  char buf[256];
  // The system's reason is converted from UTF-8 to CP1252 to go into the program's message text.
  const std::string reason = GWx_Utf8ToCp1252(::strerror_r(error, buf, sizeof buf));
  // When the message cannot be formatted, it falls back to the path and the reason joined by ": ".
  if (GLangm_FormatText(GWX_TEXT_PDF_TARGET, message, path.c_str(), reason.c_str()) != STATUS_OK)
    *message = path + ": " + reason;
}

Status GWx_RunPrinterSetup() {
  const GPrinterEntries entries = PrinterEntries();
  std::string caption;
  std::string prompt;
  std::string pdf;
  GLOG_CHECK(GLangm_FormatText(GWX_TEXT_PRINTER_SETUP, &caption));
  GLOG_CHECK(GLangm_FormatText(GWX_TEXT_PRINTER_PROMPT, &prompt));
  GLOG_CHECK(GLangm_FormatText(GWX_TEXT_PDF_ENTRY, &pdf));
  wxArrayString names;
  // The PDF entry comes first, so the dialog's index n is entries.names[n - 1] and 0 is the file.
  names.Add(GWx_ToWx(pdf));
  for (const std::string& name : entries.names) names.Add(wxString::FromUTF8(name));
  wxSingleChoiceDialog dialog(wxTheApp->GetTopWindow(), GWx_ToWx(prompt), GWx_ToWx(caption), names);
  dialog.SetName("printersetup");
  dialog.SetSelection(entries.selected);
  if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
  const int chosen = dialog.GetSelection();
  // Choosing the PDF entry, or no valid entry, remembers an empty name, so the PDF file is
  // selected first next time.
  GWx_RememberPrinter(chosen <= 0 || static_cast<std::size_t>(chosen) > entries.names.size()
                          ? std::string()
                          : entries.names[static_cast<std::size_t>(chosen) - 1]);
  return STATUS_OK;
}

Status GWx_RunPrintDialog(const GPrintRequest& request, GPrintChoice* choice) {
  if (choice == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GWxPrintDialog dialog(request, choice);
  const Status st = dialog.Run();
  // A cancel is returned as it is, without a trace; other failures are traced by GLOG_CHECK.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

void GWx_RemovePrinting() {
  // Both hooks set by GWx_InstallPrinting are cleared.
  GPopdlg_SetDeviceFactory(nullptr);
  GGpctrl_SetPageReporter(nullptr);
}
