// The builder bar: a narrow window at the right of the main frame's tabbed area listing the
// elements of the active table's build definition, one button-like row each. A click selects an
// element for the builder commands; a drag takes it to the table view (a dimension, the data
// cells) or the query view (a constraint); a double click opens a field's dimension file; the
// right button offers the element commands. Dimensions and query rows dropped on the bar are
// removed by their views. The bar keeps no state of its own: the first row shown and the selected
// element belong to each table view (builderElement, builderSourceField), and the rows are worked
// out again from the definition for every paint, scroll and click.
#pragma once

#include <string>
#include <vector>

#include <wx/window.h>

#include "Drgobj/drgobj.h"
#include "Log/status.h"
#include "Kutil/bbarlist.h"
#include "Marvix/mainfrm.h"

class GMarvixView;
class GViewModel;
class GDragEvent;

class GBuilderBar : public wxWindow, public GBuilderRows {
 public:
  explicit GBuilderBar(wxWindow* parent);
  ~GBuilderBar() override;

  // The width from the preferences (builderBarWidth, 0 to 250).
  static int GetBarWidth();
  // Shown while the active view's table has a definition, hidden otherwise (the frame lays itself
  // out again); repainted when the rows it would show changed. The frame calls it when idle.
  void Follow() override;
  // Whether the active view's table has a definition: the bar is shown only then.
  [[nodiscard]] Status HasDefinition(bool* has) const;
  // Whether the element is among the rows shown now.
  [[nodiscard]] Status IsElementVisible(const std::string& name, bool* visible) override;
  // The bar's state for the test channel: the rows (kind, name, selected, where on the screen),
  // the first shown, the selected one.
  std::string Dump();

 private:
  struct Layout {
    bool found = false;
    int rowHeight = 0;
    int lineHeight = 0;
    std::vector<GBuilderElement> rows;
    std::size_t top = 0;
    std::size_t shown = 0;
    std::size_t visible = 0;
    GMarvixView* view = nullptr;     // the active view
    GMarvixView* tableView = nullptr;
  };
  Status Compute(Layout* layout, bool setScrollBar = true);
  Status ElementUse(GMarvixView* view, const std::string& name, bool* used, bool* throughSeries);
  Status Paint(wxDC& dc);
  void OnPaint(wxPaintEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnDragMove(GDragEvent& event);
  void OnDragUp(GDragEvent& event);
  Status HitRow(int y, Layout* layout, std::size_t* row, bool* found);

  GDragObject object_;
  bool dragging_ = false;
  std::string painted_;  // what Follow saw last: the rows, their state, the first and the selected
};
