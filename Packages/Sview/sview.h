// The summary window: one documentation page of a table (its summary, the notes of a dimension or
// of an item, the extract summary, the page of a source field) in the embedded web-page viewer.
// The page is written into a private folder and rebuilt on every update of the document, so an
// edited note or title shows at once. Loads of other pages are followed with a progress window and
// the connection time-out; program links are followed as Webvw/webvw.h says.
//
// The table summary dialog (31203) is bound beside them, so that a changed title reaches the
// open pages.
// Life: the commands 31105, 31401, 31501, 31601 and 31606 (GSview_BindCommands) open a window of
// their kind or bring the one that shows the same subject to the front; the initial update takes
// the current dimension and item of the view and the builder's source field; ShowPage makes the
// viewer once, loading the web engine the first time (when the engine's module cannot be loaded,
// text 9940 names its file and the reason; when the viewer cannot be made, 9941 to 9943 say why;
// the window closes again) and shows the page.
// Page back and Page forward (Alt+Left, Alt+Right) walk the viewer's history; the page command
// of a window that shows another page after a link brings its own page back.
#pragma once

#include <memory>
#include <string>

#include <wx/timer.h>

#include "Log/status.h"
#include "Marvix/marvixview.h"
#include "Webvw/webvw.h"

class GJobStatus;
class GWxWebViewer;
class wxDocManager;
class wxDocTemplate;
class wxDocument;
class wxPanel;
class wxWindow;

// The summary window's commands.
inline constexpr int GCMD_SUMMARY_PAGE = 31105;
inline constexpr int GCMD_DIMENSION_PAGE = 31401;
inline constexpr int GCMD_ITEM_PAGE = 31501;
inline constexpr int GCMD_EXTRACT_PAGE = 31601;
inline constexpr int GCMD_SOURCE_FIELD_PAGE = 31606;
inline constexpr int GCMD_PAGE_BACK = 31613;
inline constexpr int GCMD_PAGE_FORWARD = 31614;
inline constexpr int GCMD_TABLE_SUMMARY_DIALOG = 31203;
inline constexpr int GCMD_DEFINITION_SUMMARY_DIALOG = 31206;
inline constexpr int GCMD_FIELD_TEXTS_DIALOG = 31207;

class GSview : public GMarvixView, public GWebHost {
 public:
  int ViewKind() const override { return GVIEW_SUMMARY; }
  GSview();
  ~GSview() override;
  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  wxWindow* ViewWindow() const override;
  bool DisablesCommand(int commandId) const override;
  // The page's kind and subject, after the table's title on the window's tab.
  std::string KindName() const override;
  // The notes of dimension d or of one of its items close with it; a page of a later dimension
  // follows its dimension down one place.
  bool FollowDeletedDimension(std::int32_t d) override;

  // Takes the subject: the current dimension and item of the view, the builder's source field.
  [[nodiscard]] Status OnInitialUpdate();
  // Shows a page of kind 1 to 5 (GSummaryPage::Kind); 2 when the viewer cannot be made.
  [[nodiscard]] Status ShowPage(std::int32_t kind);
  // The window's own page again, after links followed from it (a load under way is given up).
  [[nodiscard]] Status ShowOwnPage();
  // The viewer's history (Back and Forward); whether there is a page that way.
  bool CanGo(bool forward) const;
  [[nodiscard]] Status Go(bool forward);
  const GSummaryPage& Page() const { return page_; }
  GWebPageLoader& Loader() { return loader_; }
  GWxWebViewer* Viewer() const { return viewer_.get(); }
  // What the test channel shows: page kind, address, load state, the viewer's location.
  [[nodiscard]] Status Describe(std::string* out) const;

  // GWebHost.
  [[nodiscard]] Status StartTimer() override;
  void StopTimer() override;
  [[nodiscard]] Status BeginProgress(const std::string& address) override;
  [[nodiscard]] Status ReportProgress(const std::string& address, std::uint32_t percent) override;
  void EndProgress() override;
  [[nodiscard]] Status GetTimeout(std::uint32_t* seconds) override;
  void Beep() override;
  void Warn(TextId text, const std::string& argument) override;
  [[nodiscard]] bool ConfirmRun(const std::vector<std::string>& argv) override;
  [[nodiscard]] Status Launch(const std::vector<std::string>& argv) override;
  [[nodiscard]] Status ReadSetting(const std::string& section, const std::string& key, std::string* out) override;

 private:
  GViewModel* Model() const;
  wxPanel* window_ = nullptr;
  std::unique_ptr<GWxWebViewer> viewer_;
  GWebPageLoader loader_;
  GSummaryPage page_;
  wxTimer timer_;
  std::unique_ptr<GJobStatus> job_;

  wxDECLARE_DYNAMIC_CLASS(GSview);
};

wxDocTemplate* GSview_RegisterTemplate(wxDocManager* manager);
// Opens the page of kind on the document (or brings the window that shows it to the front).
[[nodiscard]] Status GSview_Open(wxDocument* doc, std::int32_t kind, GSview** out);
// The page commands, on the main frame.
void GSview_BindCommands(wxWindow* frame);
// The summary window in front, or null.
GSview* GSview_FindActive();
