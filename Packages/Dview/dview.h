// The dimension view: the items of one dimension of an open table as a list in a window of its
// own, one line per visible item, one column per listed item field (the code first), and a margin
// with each line's number. It is the second view of a table document, opened for the view model's
// current dimension; it then serves as that dimension's item window (ViewState::itemWindows).
//
// GDimview is the wx view; GDimWindow its child window, which forwards paint, size, keys,
// scrolling, the mouse and focus to it. Everything shown comes from the document's GViewModel;
// the rules (geometry, keys, scroll bars, item moves) are the plain functions of Dview/dvgeom.h.
// Drag feedback (a resized column's border, a selection band, an item's drop gap) is drawn by the
// paint pass from the drag state, so a repaint never loses or doubles it.
//
// Life: OnCreate makes the window; the initial update takes the view model's current dimension,
// measures the lines and registers the window as that dimension's item window; OnClose lets go
// of it (the document stays with its table view, only this window goes). Printing the item list
// is Dview/printdim.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/window.h>

#include "Dview/dvgeom.h"
#include "Kview/kview.h"
#include "Log/status.h"
#include "Marvix/marvixview.h"

class GDimview;
class wxDocManager;
class wxDocTemplate;
class wxDocument;

// Interaction modes of the dimension view (the view state's mode word).
inline constexpr std::int32_t GDV_MODE_NONE = 0;
inline constexpr std::int32_t GDV_MODE_OUTSIDE = 2;   // a selection drag left the window sideways
inline constexpr std::int32_t GDV_MODE_RESIZE = 8;
inline constexpr std::int32_t GDV_MODE_ADD = 9;
inline constexpr std::int32_t GDV_MODE_REMOVE = 10;
inline constexpr std::int32_t GDV_MODE_MOVE = 11;

// Commands of the dimension view.
inline constexpr int GCMD_DIM_PRINT = 31109;
inline constexpr int GCMD_DIM_IMPORT = 31106;
inline constexpr int GCMD_DIM_EDIT_FIELD = 31416;
inline constexpr int GCMD_DIM_DELETE_FIELD = 31415;

class GDimWindow : public wxWindow, public GKviewWindow {
 public:
  GDimWindow(wxWindow* parent, GDimview* view);
  GDimview* View() const { return view_; }

 private:
  friend class GDimview;
  GDimview* view_;
};

class GDimview : public GMarvixView {
 public:
  int ViewKind() const override { return GVIEW_DIMENSION; }
  // The item window of the deleted dimension closes; one of a later dimension follows it down.
  bool FollowDeletedDimension(std::int32_t d) override;
  GDimview();
  ~GDimview() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  // The window keeps its dimension's name when the document's title changes.
  std::string KindName() const override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  wxWindow* ViewWindow() const override { return window_; }
  GDimWindow* Window() const { return window_; }
  // The dimension window and the dimension list are not offered in a dimension window, nor the
  // commands on the table's cells and layout (move by keys, percent distribution, worksheet, cell
  // information).
  bool DisablesCommand(int commandId) const override;

  // Edit field (31416) and delete field (31415) on the current field column.
  bool FieldCommandEnabled(int commandId) const override;
  [[nodiscard]] Status OnEditField();
  [[nodiscard]] Status OnImportItems();
  [[nodiscard]] Status OnDeleteField();

  // Takes the view model's current dimension and becomes its item window.
  [[nodiscard]] Status OnInitialUpdate();
  [[nodiscard]] Status GetDimension(std::int32_t* out) const;
  // The client rectangle of a cell; shown is false left of the first column or above the first line.
  [[nodiscard]] Status GetCellRect(std::int32_t field, std::int32_t position, bool* shown, GDimRect* out) const;

  // The paint pass (dvpaint.cpp): the whole client area, and the layout the hit tests read.
  [[nodiscard]] Status PaintDimensionItems(wxDC& dc);

  // Window events.
  [[nodiscard]] Status OnKeyDown(int keyCode, bool shift, bool control);
  [[nodiscard]] Status OnVScroll(GDimScroll code, int position, bool fromKeyboard);
  [[nodiscard]] Status OnHScroll(GDimScroll code, int position);
  [[nodiscard]] Status OnLeftDown(int x, int y, bool shift, bool control);  // dvmouse.cpp
  [[nodiscard]] Status OnMouseMove(int x, int y);
  [[nodiscard]] Status OnLeftUp(int x, int y);
  [[nodiscard]] Status OnRightDown(int x, int y);
  [[nodiscard]] Status OnTimer();
  // A lost capture or focus ends a drag without applying it.
  void CancelDrag();

  // Commands.
  [[nodiscard]] Status OnPasteText(const std::string& text);
  [[nodiscard]] Status OnPaste();
  // all: the right-button menu's Copy all items (every visible item where nothing is selected).
  [[nodiscard]] Status OnCopy(bool all = false);

  // What the test channel shows of the view.
  [[nodiscard]] Status Describe(std::string* out) const;

  // The state the view keeps besides the view model's.
  std::int32_t dimension = -1;
  std::int32_t fullColumns = -1;
  std::int32_t firstField = 0;
  int marginWidth = 30;
  int headerHeight = GDIMVIEW_HEADER_HEIGHT;
  bool filterHidden = false;
  bool filterNotLabel = true;
  bool filterOtherLanguages = false;

 private:
  friend class GDimWindow;
  [[nodiscard]] Status State(ViewState** out) const;
  GViewModel* Model() const;
  // The layout the last paint used (widths of the listed fields from the view model).
  [[nodiscard]] Status MakeLayout(GDimLayout* out) const;
  [[nodiscard]] Status FieldCount(std::int32_t* out) const;
  [[nodiscard]] Status Cursor(GDimCursor* out) const;
  [[nodiscard]] Status ApplyCursor(const GDimCursor& cursor);
  // The other windows of the view follow a change of current item or selection.
  void RefreshOthers(int flags);
  void Report(Status st);
  [[nodiscard]] Status EndDrag(bool apply, int x, int y);
  [[nodiscard]] Status AutoScroll(int y);

  GDimWindow* window_ = nullptr;
  wxTimer timer_;
  int lineHeight_ = 16;
  // Drags.
  std::int32_t savedMode_ = 0;     // the mode a selection drag had before it left the window
  std::int32_t anchor_ = 0;        // visible positions of a selection drag
  std::int32_t end_ = 0;
  std::int32_t moveFrom_ = -1;     // the item being moved
  std::int32_t gap_ = -1;          // its drop gap (a visible position)
  int resizeX_ = 0;
  int resizeSmallest_ = 0;
  std::int32_t resizeField_ = -1;
  std::int32_t lastMouseY_ = 0;

  wxDECLARE_DYNAMIC_CLASS(GDimview);
};

// The dimension view of window, or null.
GDimview* GDimview_OfWindow(wxWindow* window);

// The document template of dimension views (made once, not offered in file dialogs).
wxDocTemplate* GDimview_RegisterTemplate(wxDocManager* manager);
// Opens the dimension window of the current dimension of doc's view model, or brings the one
// already open to the front; *view receives it. 5000 without a current dimension or template.
[[nodiscard]] Status GDimview_OpenCurrent(wxDocument* doc, GDimview** view);
// The first dimension view of the active document, or null.
GDimview* GDimview_FindActive();
