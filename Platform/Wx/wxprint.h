// Printing on wx: the device context in hundredths of a millimetre over a wxDC, PDF files
// through a cairo surface behind wxGCDC, the print dialog of the dialog seam, and the device
// factory and page reporter the program installs at start-up.
//
// GWxWgdiDC borrows a wxDC whose logical units are hundredths of a millimetre (the owner sets the
// user scale) and flips y itself: the printing layers' y = 0 is the bottom edge of the printable
// area, wx's is the top. wx's own axis flip is not used, since on GTK it mirrors the glyphs too.
// Fonts are sized from points through the device's resolution, so a 12-point area prints at 12
// points whatever the scale.
//
// GWxPdfDevice's device context is a GWxCairoWgdiDC (Wx/cairotext.h): texts, lines and fills go to
// the cairo context directly, and the wx device over the same context (PageDc(), Device()) draws
// pictures. It writes its document under a temporary name in the target's folder (made with
// O_EXCL) and renames it over the target only when the document ends well; an aborted,
// cancelled or failed document, or one never ended, leaves no file behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <wx/dc.h>
#include <wx/font.h>

#include "Gpctrl/gpctrl.h"
#include "Langm/dlgseam.h"
#include "Wgdi/wgdi.h"
#include "Wx/wxpdffile.h"

class GCanvas;
class wxGCDC;

class GWxWgdiDC : public GWgdiDC {
 public:
  // width and height: the printable area in hundredths of a millimetre. dc must outlive the
  // attachment.
  [[nodiscard]] Status AttachTo(wxDC* dc, std::uint32_t width, std::uint32_t height);
  [[nodiscard]] Status DetachFrom();
  ~GWxWgdiDC() override;
  // The wx device behind it (logical units: hundredths of a millimetre, y down), for pictures
  // drawn with the canvas; null while detached. What the device still holds back is drawn first.
  wxDC* Device() {
    if (dc_ != nullptr) BeforeWxDrawing();
    return dc_;
  }

 protected:
  // Called before the wx device draws anything: a device that gathers drawing of its own draws it.
  virtual void BeforeWxDrawing() {}
  Status DoGetSize(std::uint32_t* width, std::uint32_t* height) override;
  Status DoGetTextSize(const GWgdiFont* font, const std::string& text, std::uint32_t* width,
                       std::uint32_t* height) override;
  Status DoGetTextMetrics(const GWgdiFont* font, GWgdiTextMetrics* out) override;
  Status DoLine(const GWgdiPen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
  Status DoTextOut(const GWgdiFont* font, std::int32_t x, std::int32_t y, const std::string& text) override;
  Status DoFillRect(const GWgdiBrush& brush, const GWgdiRect& rect) override;

 private:
  const wxFont& FontFor(const GWgdiFont& font);
  // Selects the font into the wx device only when it changes (a wx font selection makes a new
  // graphics font).
  void UseFont(const GWgdiFont& font);
  using FontKey = std::tuple<std::string, std::int32_t, std::int32_t, bool, bool, bool>;
  wxDC* dc_ = nullptr;
  const wxFont* current_ = nullptr;
  // Measurements repeat from page to page (the same headers, titles and labels): kept per font.
  std::map<std::pair<const wxFont*, std::string>, std::pair<std::uint32_t, std::uint32_t>> extents_;
  std::map<const wxFont*, GWgdiTextMetrics> metrics_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  double ppi_ = 96.0;
  std::map<FontKey, wxFont> fonts_;
};

// A4 in points.
inline constexpr double GWX_A4_WIDTH_PT = 595.2756;
inline constexpr double GWX_A4_HEIGHT_PT = 841.8898;

// A sheet of paper and the margins along its edges that a device cannot print on, in points. The
// printable area is the sheet less the margins: what GWgdiDC::GetSizeHundredthsMm answers, with
// the printing layers' origin at its bottom left corner. A PDF file prints on the whole sheet
// (the print settings' margins are the page template's); a printer has the margins its print
// system gives.
struct GWxPaper {
  double widthPt = GWX_A4_WIDTH_PT;
  double heightPt = GWX_A4_HEIGHT_PT;
  double leftPt = 0;
  double topPt = 0;
  double rightPt = 0;
  double bottomPt = 0;

  // A sheet of positive size whose margins are not negative and leave some of it printable.
  bool Usable() const;
  // The printable area in hundredths of a millimetre.
  std::uint32_t PrintableWidth() const;
  std::uint32_t PrintableHeight() const;
};

// The margin a one-page picture (a chart, a map) keeps from the sheet's edges, in hundredths of a
// millimetre.
inline constexpr int GWX_PICTURE_MARGIN_HMM = 1500;

// The room a page leaves inside the sheet less marginHmm (hundredths of a millimetre) along each
// edge, or inside the printable area where the device's own margin is wider. x and y: its top left
// corner from the printable area's top left corner; all in hundredths of a millimetre.
struct GWxPageRoom {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;
};
GWxPageRoom GWx_PageRoom(const GWxPaper& paper, int marginHmm);

// Where a picture of width x height units goes on a page: scaled with its proportions kept to
// the largest size inside GWx_PageRoom(paper, marginHmm). x and y: its top left corner from the
// printable area's top left corner, in hundredths of a millimetre; scale: hundredths of a
// millimetre per unit.
struct GWxPicturePlace {
  double x = 0;
  double y = 0;
  double scale = 1;
};
GWxPicturePlace GWx_FitPicture(const GWxPaper& paper, int width, int height, int marginHmm);

class GWxPdfDevice : public GPrintJobDevice {
 public:
  explicit GWxPdfDevice(std::string path, double widthPt = GWX_A4_WIDTH_PT, double heightPt = GWX_A4_HEIGHT_PT);
  // A paper that is not usable prints on A4.
  GWxPdfDevice(std::string path, const GWxPaper& paper);
  ~GWxPdfDevice() override;
  const GWxPaper& Paper() const { return paper_; }

  // Makes the temporary file and the surface on first use.
  [[nodiscard]] Status GetDC(PtrWgdi& out) override;
  [[nodiscard]] Status StartDoc(const std::string& documentName) override;
  [[nodiscard]] Status StartPage() override;
  [[nodiscard]] Status EndPage() override;
  [[nodiscard]] Status EndDoc() override;
  [[nodiscard]] Status AbortDoc() override;
  std::string Describe() const override { return "pdf " + path_; }
  // The temporary file while a document is open (for tests).
  const std::string& TempPath() const { return file_.TempPath(); }
  // The wx device of the open document (logical units: hundredths of a millimetre, y downward,
  // from the printable area's top left corner), for pictures drawn on a page directly; null
  // before StartDoc and after EndDoc.
  wxDC* PageDc() const;

 private:
  [[nodiscard]] Status Open();
  void Discard();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  GWxPdfFile file_;
  GWxPaper paper_;
};

// Prints a one-page document of a picture of width x height units (screen pixels at 96 per
// inch), drawn by draw, placed on the device's paper by GWx_FitPicture with marginHmm. A failure
// after the document started aborts it.
[[nodiscard]] Status GWx_PrintPicture(GWxPdfDevice* device, const std::string& title, int width, int height,
                                      const std::function<void(GCanvas&)>& draw, int marginHmm);

// The native print dialog of the seam (template 10070): printer, file, range, copies, collate.
// The first printer entry is the PDF file, then the printers of the system (Wx/wxprinters.h).
[[nodiscard]] Status GWx_RunPrintDialog(const GPrintRequest& request, GPrintChoice* choice);

// The application's printer, chosen without printing: the PDF file or a printer of the system,
// the one the print dialog selects first from then on. 0 when chosen, 2 when cancelled.
[[nodiscard]] Status GWx_RunPrinterSetup();
inline constexpr TextId GWX_TEXT_PRINTER_SETUP{10188};   // "Printer Setup"
inline constexpr TextId GWX_TEXT_PRINTER_PROMPT{10189};  // "The printer that Print offers first:"
inline constexpr TextId GWX_TEXT_PDF_ENTRY{10190};       // "PDF file"

// Whether a PDF file can be made at path (cp1252 bytes): its folder exists and may be written.
// *message: empty when it can, else the user's text naming the file and the reason.
void GWx_CheckPdfTarget(const std::string& path, std::string* message);
inline constexpr TextId GWX_TEXT_PDF_TARGET{10023};   // "The file %s cannot be made: %s"
inline constexpr TextId GWX_TEXT_PDF_NO_NAME{10024};  // "Type the name of the PDF file to print to."

// Installs the device factory (PDF files and the printers of the system) and the page reporter
// (GJobStatus::ReportPageCopy).
void GWx_InstallPrinting();
void GWx_RemovePrinting();
