// The table view: the grid window on an open table, the first view of every table document.
//
// GTableView is the wx view; its window (GTableWindow) is a plain child window of the tab that
// forwards paint, size, keys, scrolling, wheel, focus and timers to the view. The view reads and
// changes the table's view through the document's view model (GViewModel) and its ViewState
// block. The paint pass (paint.cpp) draws the whole client area and leaves the layout
// (GTableLayout, Tview/tgeom.h) that every hit test reads afterwards; the painter's numbers and
// texts are plain functions (Shellutil/paintcalc.h).
//
// Life: OnCreate makes the window; the initial update attaches the view model to the document's
// table and lays the axes out; a failed initial update reports its status and closes the window
// when it is next activated. The document closes the table when it goes.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/cursor.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "Drgobj/drgobj.h"
#include "Kview/kview.h"
#include "Log/status.h"
#include "Marvix/marvixview.h"
#include "Tview/tgeom.h"
#include "Tview/tvdrag.h"

class wxDC;
struct GTableCounts;
class GTableView;

// A running item-selection drag, from the press on an item label to the release.
struct GItemDragSelect {
  bool add = true;            // the released range is added (else removed)
  std::int32_t bandLower = 0;  // pixel extent of the current dimension's labels across the axis
  std::int32_t bandUpper = 0;
  std::int32_t step = 1;       // grid rows (columns) one item of the dimension spans
  std::int32_t start = 0;      // ordinals (grid index / step) where the drag began and is now
  std::int32_t current = 0;
  std::int32_t blockFirst = 0;  // ordinals of the block of the dimension's items holding start
  std::int32_t blockLast = 0;
  bool backwards = false;      // moving towards lower ordinals
  bool started = true;
  bool inside = true;          // the pointer lies in the dimension's label band
};

// Commands of the table view.
inline constexpr int GCMD_COPY = 31201;
inline constexpr int GCMD_PASTE = 31202;
inline constexpr int GCMD_LANGUAGE = 31310;
inline constexpr int GCMD_SHIFT_ENTER = 31311;
inline constexpr int GCMD_KEYBOARD_MOVE = 31322;
inline constexpr int GCMD_PERCENT = 31325;
inline constexpr int GCMD_WORKSHEET = 31327;
inline constexpr int GCMD_INSERT_ITEM = 31506;

// Timers of the table view.
inline constexpr int GTIMER_AUTOSCROLL = 1;
inline constexpr int GTIMER_HOVER = 2;

// Scroll codes of the scroll handlers.
enum class GScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, EndScroll };

// The window of a table view.
class GTableWindow : public wxWindow {
 public:
  GTableWindow(wxWindow* parent, GTableView* view);
  GTableView* View() const { return view_; }

 private:
  GTableView* view_;
};

class GTableView : public GMarvixView {
 public:
  int ViewKind() const override { return GVIEW_TABLE; }
  [[nodiscard]] Status OnTableOpened() override { return OnInitialUpdate(); }
  GTableView();
  ~GTableView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  wxWindow* ViewWindow() const override { return window_; }
  GTableWindow* Window() const { return window_; }
  // The table's print (31109) needs a dimension on the rows and one on the columns, and items in
  // every dimension.
  bool DisablesCommand(int commandId) const override;
  // The print and print setup commands (tvprint.cpp).
  void BindPrintCommands();
  // File > Print setup: the print setup sheet over the application's print options.
  void OnPrintSetup();
  bool HasPrintSetup() const override { return true; }

  // The initial update; a failure is not reported here: the document's open fails with it.
  [[nodiscard]] Status OnInitialUpdate();
  // Paint: sizes the frame on the first paint, then the paint pass; a failure is reported once.
  void OnDraw(wxDC* dc) override;
  // The paint pass: draws the whole client area and computes the layout.
  [[nodiscard]] Status PaintTable(wxDC& dc);
  // Erases the frame of the old current cell and draws the current cell's frame.
  [[nodiscard]] Status DrawCellCursor(int oldRow, int oldColumn, wxDC& dc);
  [[nodiscard]] Status DrawPageBox(wxDC& dc, int pageIndex, const TableRect& rect, const std::string& name,
                                   const std::string& label, bool current, bool dimensionNotes, bool itemNotes);

  // Window events.
  void OnSize(int width, int height, bool cornerMoved);
  // A key press; *used tells whether the key belongs to the grid (it then goes no further: the
  // toolkit would move the focus away on arrows and page keys).
  [[nodiscard]] Status OnKeyDown(int keyCode, bool shift, bool control, bool* used);
  [[nodiscard]] Status OnVScroll(GScrollCode code, int position);
  [[nodiscard]] Status OnHScroll(GScrollCode code, int position);
  // One line per turn: up for a positive delta, down otherwise; along the columns when asked.
  [[nodiscard]] Status OnMouseWheel(int delta, bool columns = false);
  [[nodiscard]] Status OnTimer(int id);
  void OnSetFocus();
  void OnKillFocus();
  void OnDestroy();

  // Commands.
  // all: the right-button menu's Copy all items (every visible item where nothing is selected).
  [[nodiscard]] Status OnCopy(bool all = false);
  [[nodiscard]] Status OnPaste();
  [[nodiscard]] Status OnPasteText(const std::string& text, bool haveText);
  // Paste needs cells as stored: not a time series shown in another periodicity, as moving
  // averages or as changes, whose cells are no stored cell (a number would land, as a level, on the
  // period at the same place).
  bool IsUpdatePasteEnabled();
  // The derived-table commands (derivedcmd.cpp).
  [[nodiscard]] Status OnPercentDistribution();
  [[nodiscard]] Status OnWorksheet();
  bool IsUpdateLanguageEnabled();
  bool IsUpdateKeyboardMoveEnabled();
  // Moving the current dimension by keys (tvkeys.cpp): the mode starts on the first valid target;
  // Tab and Shift+Tab step, Enter moves the dimension there, Esc gives up.
  [[nodiscard]] Status OnMoveDimensionByKeyboard();
  [[nodiscard]] Status StepKeyboardTarget(bool forward);
  [[nodiscard]] Status ApplyKeyboardMove();
  [[nodiscard]] Status CancelKeyboardMove();
  [[nodiscard]] Status DrawKeyboardTarget(int axis, int slot);
  [[nodiscard]] Status OnKeyboardMoveKey(int keyCode, bool shift);
  bool IsUpdatePercentDistributionEnabled();
  bool IsUpdateWorksheetEnabled();
  [[nodiscard]] Status IsSourceFieldUsed(const std::string& field, bool* a, bool* b) override;
  [[nodiscard]] Status QueryClose(bool* mayClose) override;

  // The current cell, layout and selections.
  [[nodiscard]] Status MoveCurrentCell(std::int32_t row, std::int32_t column);
  [[nodiscard]] Status ComputeLayout();
  [[nodiscard]] Status ClearAllSelections();
  [[nodiscard]] Status ClearScrollBars();

  // Timers.
  [[nodiscard]] Status StartAutoScroll();
  [[nodiscard]] Status StartHoverTimer();
  [[nodiscard]] Status StopTimer(int id);
  [[nodiscard]] Status AutoScrollStep();
  [[nodiscard]] Status ShowHoverTip();

  // Hit tests on the layout of the last paint (Tview/tgeom.h).
  [[nodiscard]] Status HitTestAreas(int x, int y, bool tolerance, int* row, int* column, int* position, int* flags,
                                    TableRect* rect, int* area) const;
  [[nodiscard]] Status HitTestHeaders(const TablePoint* point, int* area, int* dimension, TableRect* rect) const;
  [[nodiscard]] Status HitTest(int x, int y, int* row, int* column, int* dimension, int* itemPosition, int* area,
                               int* flags, TableRect* rect) const;
  [[nodiscard]] Status IsInAxisBand(const TablePoint* point, int margin, int axis, int level, bool* inside) const;
  [[nodiscard]] Status IsInAxisLabels(const TablePoint* point, int axis, int level, bool* inside) const;
  // The layout of the last paint.
  const GTableLayout& Layout() const { return layout_; }

  GViewModel* Model() const;
  ViewState* State() const;

  // --- Members (the view's shared state; the mouse and drag code reads and writes them) ---
  bool sizePending = false;
  bool horizontalBarRemoved = false;
  int dragAnswer = 0;
  int lastDragAnswer = 0;
  int rowHeight = 19;
  GItemDragSelect* itemDragSelect = nullptr;
  int selectionAnchor = 0;
  int selectionEnd = 0;
  int cellCapacity = 2000;
  std::vector<double> cellValues;
  std::vector<std::uint8_t> cellMissing;
  std::vector<std::uint8_t> cellDecimals;
  std::array<int, KVIEW_DIMENSIONS> pageLabelX{};
  int hoverTimer = 0;
  int dataTop = 0;
  int dataLeft = 0;
  int feedbackFlags = 0;
  int feedbackPosition = 0;
  int feedbackArea = TAREA_NONE;
  TableRect feedbackRect;
  int autoScrollTimer = 0;

  // --- Mouse, drag and drop (declarations of the mouse and drag files) ---
  // (begin mouse and drag block)
  // Dimension drag and drop (tvdrag.cpp). The drag messages of the drag manager arrive as the
  // window's drag events; a drag from another document is answered with 0.
  [[nodiscard]] Status OnDragMouseMove(GDragObject* object, int* answer);
  [[nodiscard]] Status OnDragButtonUp(GDragObject* object, int* answer);
  [[nodiscard]] Status OnDragNonClient(GDragObject* object);
  // keepAnswer: an item-selection drag keeps its answer where no pivot is possible.
  [[nodiscard]] Status TrackDimensionDrag(int x, int y, bool keepAnswer);
  [[nodiscard]] Status ShowDimensionTarget(int x, int y);
  // Moves the current dimension to the target under (x, y); the name is not used.
  [[nodiscard]] Status DropDimension(const std::string& name, int x, int y);
  [[nodiscard]] Status CheckDimensionTarget(int area, int position, bool* insert, bool* swap);
  [[nodiscard]] Status DrawDropFeedback(int area, int position, int flags, const TableRect& rect, bool insert,
                                        bool swap);
  [[nodiscard]] Status EraseDropFeedback();
  [[nodiscard]] Status DrawFeedbackShape(wxDC& dc, const TableRect& rect, bool line);
  // A builder element dragged from the builder bar (tvfdrag.cpp): the feedback while it moves
  // (leave: the pointer left the view), the answer a drop at a target gives, and the drop, which
  // adds or redefines a dimension of the table to build or sums a numeric field in the cells.
  [[nodiscard]] Status TrackFieldDrag(const std::string& field, int x, int y, bool leave);
  [[nodiscard]] Status GetFieldDropAnswer(const std::string& field, int area, int position, int flags, int* answer,
                                          int* target);
  [[nodiscard]] Status ApplyFieldDrop(const std::string& field, int x, int y);
  // Puts the recorded XOR shapes back after a paint has covered them.
  void DrawFeedbackAfterPaint(wxDC& dc);
  // Mouse selection and resizing (tvmouse.cpp).
  void BindMouseEvents();
  [[nodiscard]] Status HandleLButtonDown(bool shift, bool control, int x, int y);
  [[nodiscard]] Status HandleLButtonUp(bool shift, int x, int y);
  [[nodiscard]] Status HandleMouseMove(int x, int y);
  [[nodiscard]] Status OnLButtonDblClk(int x, int y);
  // The right button: the point is clicked unless it lies on something selected, then the
  // context menu of the current dimension.
  [[nodiscard]] Status OnRButtonDown(bool shift, bool control, int x, int y);
  [[nodiscard]] Status PrepareContextClick(bool shift, bool control, int x, int y);
  // Whether an item of the cell (grid row and column) is selected on any row or column dimension.
  [[nodiscard]] Status IsCellInSelection(std::int32_t row, std::int32_t column, bool* out) const;
  [[nodiscard]] Status ClickAt(bool shift, bool control, int x, int y);
  [[nodiscard]] Status BeginRowHeaderResize(int x, int y, bool* started);
  [[nodiscard]] Status BeginPageBoxResize(int x, int y, bool* started);
  [[nodiscard]] Status BeginCellWidthResize(int x, int y, bool* started);
  [[nodiscard]] Status BeginDimensionDrag(std::int32_t dimension);
  [[nodiscard]] Status BeginItemSelection(bool shift, int axis, int level);
  [[nodiscard]] Status TrackItemSelection(int x, int y);
  [[nodiscard]] Status ApplyItemSelectionRange(bool shift);
  [[nodiscard]] Status EndItemSelection(int x, int y);
  [[nodiscard]] Status StopAutoScroll();
  [[nodiscard]] Status UpdateHoverCursor(int x, int y);
  [[nodiscard]] Status RefreshHover();
  [[nodiscard]] Status HasNotesAt(int x, int y, bool* notes);
  // Ends a drag, selection or resize under way (capture or focus lost).
  void CancelMouseMode();

  GDragObject dimensionDragObject;  // a dimension's name
  GDragObject selectionDragObject;  // nothing: an item-selection drag
  bool draggingSource = false;      // this view started the drag under way
  int resizeX = 0;                  // a resize: the tracked line, its bounds and the press y
  int resizeLower = 0;
  int resizeUpper = 0;
  int resizePressY = 0;
  std::map<std::string, wxCursor> cursors;  // the bundle's cursors, loaded once

 private:
  wxPoint PointerInWindow() const;
  [[nodiscard]] Status CollectPivotAxes(GPivotAxes* axes) const;
  [[nodiscard]] Status DrawXor(const std::function<void(wxDC&)>& draw);
  void DrawResizeLines(wxDC& dc);
  [[nodiscard]] Status StartResize(std::int32_t mode, int x, int y, int lower, int upper);
  [[nodiscard]] Status StartEdgeResize(std::int32_t mode, int x, int y, int count,
                                       const std::function<int(int)>& leftOf, int reserved, bool* started);
  [[nodiscard]] Status TrackResize(int x);
  void SetCursorNamed(const std::string& name);

 public:
  // (end mouse and drag block)

 private:
  [[nodiscard]] Status Scroll(bool vertical, GScrollCode code, int position);
  [[nodiscard]] Status ShowScrollTip(bool vertical, std::int32_t first);
  void SizeFrameToMain();
  void UpdateScrollBars(const GTableCounts& counts, int totalRows, int totalColumns);

  GTableWindow* window_ = nullptr;
  GTableLayout layout_;
  wxTimer autoScrollTimer_;
  wxTimer hoverTimer_;
  int oldWidth_ = 0;
  int oldHeight_ = 0;
  bool activating_ = false;
  wxDECLARE_DYNAMIC_CLASS(GTableView);
};

// When the process first painted a table's grid to its window (steady clock nanoseconds, 0 before):
// the start-up measure of the first screen.
std::int64_t GTableView_FirstGridPaintTime();

// The table view of window (its table window or its frame), or null.
GTableView* GMarvix_FindTableViewOfWindow(wxWindow* window);

// Fits the header widths of the dimensions that ask for it to their widest labels.
[[nodiscard]] Status GMarvix_FitHeaderWidths(wxWindow* window, GViewModel* vm);
