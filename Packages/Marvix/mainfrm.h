// The main frame: the program's one top-level window. Its tabs hold the views of the open tables;
// it owns the toolbar, the status bar with five panes about the active view and the three menus
// of the current language bundle (3563 without a document, 3564 for a read-only table, 3565 for a
// writable one), switches the interface language while the program runs and answers the close
// checks. Other parts reach the active document, view and view model through it. The commands
// that open a window of one kind (the catalogue, the dimension, chart, query and map windows, the
// summary pages, the preferences) and the builder bar are added by the application after creation
// (App/appframe.h): the frame knows no window kind.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include "Lang/lang.h"
#include "Log/status.h"

class GBuilderBar;
class GDragManager;
class GViewModel;
class GMarvixDoc;
class GMarvixView;
class GShellViewModel;
class wxChoice;

inline constexpr int GMENU_DEFAULT = 3563;
inline constexpr int GMENU_READ_ONLY = 3564;
inline constexpr int GMENU_WRITABLE = 3565;
inline constexpr int GCMD_WINDOW_LIST = 31805;
// The framework's commands Open (57601), Close (57602) and Exit (57665) are 30000 lower here: wx
// menus take ids below 32767 only.
inline constexpr int GCMD_FRAMEWORK_SHIFT = 30000;
inline constexpr int GCMD_OPEN = 57601 - GCMD_FRAMEWORK_SHIFT;
inline constexpr int GCMD_CLOSE = 57602 - GCMD_FRAMEWORK_SHIFT;
inline constexpr int GCMD_EXIT = 57665 - GCMD_FRAMEWORK_SHIFT;
inline constexpr int GCMD_ABOUT = 31904;
inline constexpr int GCMD_DIMENSION_WINDOW = 31311;
inline constexpr int GCMD_QUERY_VIEW = 31609;
inline constexpr int GCMD_CATALOGUE = 31104;
inline constexpr int GCMD_TILE = 31801;
inline constexpr int GCMD_CASCADE = 31802;
inline constexpr int GCMD_ARRANGE = 31803;
inline constexpr int GCMD_CLOSE_ALL = 31804;
inline constexpr TextId GMAINFRAME_TEXT_IDLE{57345};
// The toolbar's dimension box.
inline constexpr int GMAINFRAME_DIMENSION_BOX = 6510;

// The builder's queue log: the BuilderLog folder and "QXQUEUE.LOG", and its counters.
struct BuilderQueueLog {
  std::string path;
  int counters[3] = {0, 0, -1};
};
BuilderQueueLog& GMarvix_BuilderQueueLog();
// The queue log path from the BuilderLog value (at most 79 characters kept).
std::string GMarvix_QueueLogPath(std::string builderLog);

// The box follows the active view (viewWindow non-null) or is emptied (null).
Status GMarvix_RefreshDimensionCombo(wxWindow* viewWindow);
// Makes dimension the view model's current one: the view window is redrawn and the box follows.
[[nodiscard]] Status GMarvix_SetCurrentDimension(wxWindow* viewWindow, GViewModel* vm, std::int32_t dimension);

// What the frame and the views ask of the builder bar (Bbar/bbar.h).
class GBuilderRows {
 public:
  virtual ~GBuilderRows() = default;
  // Shown while the active view's table has a definition, hidden otherwise; the frame calls it
  // when idle.
  virtual void Follow() = 0;
  // Whether the element is among the rows shown now.
  [[nodiscard]] virtual Status IsElementVisible(const std::string& name, bool* visible) = 0;
};

class GMainFrame : public wxDocParentFrameAny<wxAuiMDIParentFrame> {
 public:
  GMainFrame(wxDocManager* manager);
  ~GMainFrame() override;

  // Creation (the steps after the window exists); a failure makes creation fail.
  [[nodiscard]] Status CreateContents();

  [[nodiscard]] Status GetActiveDocument(GMarvixDoc** out, bool* has) const;
  [[nodiscard]] Status GetActiveView(GMarvixView** out) const;
  [[nodiscard]] Status FindActiveView(GMarvixView** out, bool* has) const;
  [[nodiscard]] Status GetActiveViewModel(GShellViewModel** out) const;
  [[nodiscard]] Status FindViewOfKind(int kind, bool* found, GMarvixView** view, GMarvixDoc** doc) const;
  [[nodiscard]] Status FindActiveTableView(GMarvixView** out, bool* found) const;
  // The menu for the current state: the default, or the active document's.
  [[nodiscard]] Status ChooseMenu(int* menuId);
  [[nodiscard]] Status ReloadMenus();
  [[nodiscard]] Status SwitchLanguage(LanguageNumber language);
  [[nodiscard]] Status RefreshAllViews(wxView* sender, wxObject* hint);
  [[nodiscard]] Status QueryCloseAllViews(bool* mayClose);
  // Installs the menu for the active document and redraws the menu bar.
  void RedrawMenuBar();
  // The pane texts for the active view; disabled (empty) without one.
  void UpdatePanes();
  // The toolbar's dimension box: enabled by the active view's kind, then filled from the active
  // view's view model (fill) or emptied. Refilled only when its entries or selection changed.
  [[nodiscard]] Status RefreshDimensionCombo(bool fill);
  wxChoice* DimensionCombo() const { return dimensionCombo_; }
  // Closes every child frame (Window > Close all); false when one of them refused.
  bool CloseAllChildren();
  // Menu items of commands the program does not carry out yet stay greyed (Marvix/cmdbuilt.h),
  // before the active child or view sees their update. An item that opens a submenu is greyed
  // when every entry of the submenu is.
  bool ProcessEvent(wxEvent& event) override;
  // The menu commands no window carried out, oldest first (what the test channel reports).
  const std::vector<int>& UnhandledCommands() const { return unhandledCommands_; }
  // The child frames in tab order.
  std::vector<wxAuiMDIChildFrame*> ChildFrames() const;
  // The views of the child frames in tab order.
  std::vector<GMarvixView*> Views() const;
  GMarvixView* FindViewOfTable(int tableHandle) const;
  void ActivateView(GMarvixView* view);
  int InstalledMenu() const { return installedMenu_; }
  const wxFont& TableFont() const { return tableFont_; }
  const wxFont& UnderlinedTableFont() const { return underlinedFont_; }
  // Places the tabs and, when it is shown, the builder bar at their right.
  bool Layout() override;
  // The program's one drag manager (Drgobj/drgobj.h); it lives as long as the frame.
  GDragManager* DragManager() const { return dragManager_.get(); }
  // The builder bar at the right of the tabs (Bbar/bbar.h), which the application gives the frame
  // after creation: the bar, its window, its rows and the width it takes while shown.
  GBuilderBar* BuilderBar() const { return builderBar_; }
  GBuilderRows* BuilderRows() const { return builderRows_; }
  void SetBuilderBar(GBuilderBar* bar, wxWindow* window, GBuilderRows* rows, int (*width)());
  // From the moment the window is asked to close (while the views are asked about their unsaved
  // tables) until a view refuses; for good once it closes.
  bool IsClosing() const { return closing_; }

 private:
  [[nodiscard]] Status LoadMenus(std::array<wxMenuBar*, 3>* out);
  void InstallMenu(int menuId);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnDimensionComboChoice(wxCommandEvent& event);

  std::array<wxMenuBar*, 3> menus_{};   // 3563, 3564, 3565
  int installedMenu_ = 0;
  wxChoice* dimensionCombo_ = nullptr;
  bool dimensionComboEnabled_ = false;
  wxFont tableFont_;
  wxFont underlinedFont_;
  bool helpPushed_ = false;
  // The size a restored window returns to: the size it was made with, then the last normal size
  // the user gave it.
  wxSize normalSize_{1024, 768};
  bool wasMaximized_ = false;
  // Set at the first restore: sizes before it are the program's and the window manager's, not the
  // user's.
  bool restoredOnce_ = false;
  std::unique_ptr<GDragManager> dragManager_;
  GBuilderBar* builderBar_ = nullptr;
  wxWindow* builderBarWindow_ = nullptr;
  GBuilderRows* builderRows_ = nullptr;
  int (*builderBarWidth_)() = nullptr;
  std::vector<int> unhandledCommands_;
  int processDepth_ = 0;
  bool closing_ = false;
};
