// The query view: the window in which the user edits the record constraint of the table's build
// definition, one view of the table document. It shows the query as the query screen's grid (one
// column per constraint, the field as heading, the values below, a grey strip with the connector
// where a group ends), a horizontal scroll bar when the columns do not all fit, and one button that
// joins the current column's group with the next or splits it there.
//
// The user clicks a column to make it current (a click is a drag of the column dropped on the view
// itself), drags a column out (a target answering 13 has its constraint deleted), double-clicks a
// column to edit it in a constraint dialog, drops source fields from the builder on it, presses
// the button and scrolls. Every change goes through the definition's GQueryViewDoc and marks the
// definition modified.
//
// GQview is the wx view; GQviewWindow its window, which forwards paint, the mouse, keys, focus,
// the button, the scroll bar and the drag messages to it. The rules are Qview/qviewrules.h; the
// grid is Qryscn/qryscn.h. The build command of the views (Qview/mrvdata.h) and the constraint
// dialogs' windows (Qview/qrydlgwx.h) live beside it.
//
// Life: OnCreate makes the window; the initial update gives the definition its query document
// when it has none, then makes the button and the scroll bar. OnClose lets go of the window and
// of the query document, which stays with the definition (and the document with its table view).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/window.h>

#include "Log/status.h"
#include "Marvix/marvixview.h"
#include "Qryscn/qryscn.h"

class GBuildDefinition;
class GDragObject;
class GQueryViewDoc;
class GQview;
class wxButton;
class wxDocManager;
class wxDocTemplate;
class wxScrollBar;

class GQviewWindow : public wxWindow {
 public:
  GQviewWindow(wxWindow* parent, GQview* view);
  // A window destroyed with its frame before the view closes is forgotten by the view.
  ~GQviewWindow() override;
  GQview* View() const { return view_; }
  wxButton* Button() const { return button_; }
  wxScrollBar* ScrollBar() const { return scrollBar_; }
  // The button's and the scroll bar's events, once they exist.
  void BindControls();

 private:
  friend class GQview;
  GQview* view_;
  wxButton* button_ = nullptr;
  wxScrollBar* scrollBar_ = nullptr;
};

class GQview : public GMarvixView {
 public:
  int ViewKind() const override { return GVIEW_QUERY; }
  GQview();
  ~GQview() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnDraw(wxDC* dc) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
  wxWindow* ViewWindow() const override { return window_; }
  GQviewWindow* Window() const { return window_; }
  // The view export is not offered here, nor the commands on a table's items and cells.
  bool DisablesCommand(int commandId) const override;
  // The tab tells the query from the table's own window.
  std::string KindName() const override;

  // The document and query of the definition (made when it has none), the window over the whole
  // client area, the button and the scroll bar (qviewini.cpp).
  [[nodiscard]] Status OnInitialUpdate();

  // Drawing (qviewdrw.cpp): the whole grid, then the button and the scroll bar.
  [[nodiscard]] Status Paint(wxDC& dc);

  // Commands and window events (qview.cpp).
  [[nodiscard]] Status OnButton();
  [[nodiscard]] Status OnHScroll(int code, int position);
  [[nodiscard]] Status OnLButtonDblClk(int x, int y);

  // The column drag and the drop target (qviewdrg.cpp).
  [[nodiscard]] Status OnLButtonDown(int x, int y);
  [[nodiscard]] Status OnMouseMove();
  [[nodiscard]] Status OnLButtonUp();
  void OnKillFocus();
  [[nodiscard]] Status OnDragMouseMove(GDragObject* object, std::int32_t* answer);
  [[nodiscard]] Status OnDragButtonUp(GDragObject* object, std::int32_t* answer);
  [[nodiscard]] Status OnDragNonClient(GDragObject* object);

  // What the test channel shows of the view: the layout, the columns with their groups and values,
  // the button, the scroll bar and the drag state.
  [[nodiscard]] Status Describe(std::string* out);
  // The client rectangle of a document column's heading (row -1) or value cell; shown false when
  // the column or row is not on the screen.
  [[nodiscard]] Status CellRect(std::int32_t column, std::int32_t row, bool* shown, GQueryRect* out);

  std::int32_t FirstColumn() const { return first_; }
  std::int32_t CurrentColumn() const { return current_; }
  GQueryViewDoc* QueryDoc() const { return doc_; }
  std::int32_t LastDropAnswer() const { return lastDropAnswer_; }

 private:
  friend class GQviewWindow;
  // The definition lent for one piece of work; given back before the work ends.
  [[nodiscard]] Status WithDefinition(const std::function<Status(GBuildDefinition&)>& work);
  // A drawing pass on the window's client area.
  [[nodiscard]] Status WithScreen(const std::function<Status()>& work);
  [[nodiscard]] Status ColumnCount(std::int32_t* out) const;
  [[nodiscard]] Status DrawMark(const GQueryScreenRegion& region, std::int32_t answer);
  [[nodiscard]] Status TestPayload(GDragObject* object, bool* acceptable);
  [[nodiscard]] Status DropField(GDragObject* object, std::int32_t* answer);
  [[nodiscard]] Status PlaceControls();
  void Invalidate();

  GQviewWindow* window_ = nullptr;
  bool drawingEnabled_ = false;
  GQueryScreen screen_;
  bool dragOver_ = false;
  bool dropAcceptable_ = false;
  std::int32_t draggedField_ = -1;
  GQueryScreenRegion lastRegion_;
  std::int32_t lastAnswer_ = 0;
  std::int32_t lastDropAnswer_ = 0;
  GQueryViewDoc* doc_ = nullptr;
  LanguageNumber tableLanguage_ = 1;
  std::int32_t first_ = 0;
  std::int32_t current_ = 0;
  // The interaction mode: 18 while a column of this view is dragged.
  int mode_ = 0;
  // A column of this view is being dragged (from the button down to the button up).
  bool draggingColumn_ = false;

  wxDECLARE_DYNAMIC_CLASS(GQview);
};

// The query view's document template (3573); made once, when the program starts.
wxDocTemplate* GQview_RegisterTemplate(wxDocManager* manager);
// The query view of the document: the one it has, else a new one in a child frame of its own.
[[nodiscard]] Status GQview_Open(wxDocument* doc, GQview** out);
// The active document's query view, or null.
GQview* GQview_FindActive();
