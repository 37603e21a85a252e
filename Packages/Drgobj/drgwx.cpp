/*
 * Connects the drag manager to wx: windows that take drops are kept as weak references in one
 * shared list, the host finds the smallest shown one under a screen point, and each drag message
 * becomes a custom event processed at once on that window's handler, whose answer is returned.
 * Destroyed windows read as null in the list and are pruned whenever TargetOf runs. Cursors are
 * loaded into a fixed array by row, and ShowCursor picks one by row or falls back to the default.
 */
#include "Drgobj/drgwx.h"

#include <algorithm>
#include <array>
#include <vector>

#include <wx/cursor.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "Log/log.h"
#include "Wx/langmui.h"

wxDEFINE_EVENT(GEVT_DRAG_MOUSE_MOVE, GDragEvent);
wxDEFINE_EVENT(GEVT_DRAG_BUTTON_UP, GDragEvent);
wxDEFINE_EVENT(GEVT_DRAG_NON_CLIENT, GDragEvent);

namespace {

// A function-local static, so the list exists on first use; a wxWeakRef turns null when its window
// is destroyed, so no stale pointer stays in it.
std::vector<wxWeakRef<wxWindow>>& Targets() {
  static std::vector<wxWeakRef<wxWindow>> targets;
  return targets;
}

// The registered window that is window or holds it; null when none is.
wxWindow* TargetOf(wxWindow* window) {
  auto& targets = Targets();
  targets.erase(std::remove_if(targets.begin(), targets.end(), [](const wxWeakRef<wxWindow>& w) { return !w; }),
                targets.end());
  // Walks up the parent chain but stops after the top-level window, so a dialog's controls never
  // count as inside the frame that owns the dialog.
  for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
    for (const auto& t : targets) {
      if (t.get() == w) return w;
    }
    if (w->IsTopLevel()) break;
  }
  return nullptr;
}

class GWxDragHost : public GDragHost {
 public:
  Status LoadCursors() override {
    for (int row = 0; row < GDRAG_CURSOR_ROWS; ++row) {
      GLOG_CHECK(GLangm_LoadCursor(GDRAG_CURSORS[static_cast<std::size_t>(row)].name,
                                   &cursors_[static_cast<std::size_t>(row)]));
    }
    return STATUS_OK;
  }

  bool PointerPosition(int* x, int* y) override {
    const wxPoint p = wxGetMousePosition();
    *x = p.x;
    *y = p.y;
    return true;
  }

  // The smallest shown drop target whose screen rectangle holds the point. wx's own search by
  // point is not used: under GTK it can answer a toolbar far from the point.
  GDragWindow WindowAt(int x, int y) override {
    TargetOf(nullptr);  // drops the windows that are gone
    wxWindow* found = nullptr;
    for (const auto& t : Targets()) {
      wxWindow* w = t.get();
      if (w == nullptr || !w->IsShownOnScreen() || !w->GetScreenRect().Contains(x, y)) continue;
      // When registered windows nest, both rectangles hold the point and the smaller area wins: a
      // 100x50 child (5000) beats its 400x300 parent (120000). Equal areas keep the one registered
      // first.
      if (found == nullptr || w->GetScreenRect().GetWidth() * w->GetScreenRect().GetHeight() <
                                  found->GetScreenRect().GetWidth() * found->GetScreenRect().GetHeight()) {
        found = w;
      }
    }
    return GDrag_Window(found);
  }

  std::int32_t Send(GDragWindow target, GDragMessage message, GDragObject* object) override {
    // Only a registered window that still exists is sent anything.
    wxWindow* window = nullptr;
    for (const auto& t : Targets()) {
      if (t && GDrag_Window(t.get()) == target) window = t.get();
    }
    if (window == nullptr) return 0;
    const wxEventType type = message == GDragMessage::MouseMove ? GEVT_DRAG_MOUSE_MOVE
                             : message == GDragMessage::ButtonUp ? GEVT_DRAG_BUTTON_UP
                                                                 : GEVT_DRAG_NON_CLIENT;
    GDragEvent event(type, object);
    event.SetEventObject(window);
    // ProcessEvent runs the handlers before it returns, so the answer they set is on the event
    // here.
    window->GetEventHandler()->ProcessEvent(event);
    return event.Answer();
  }

  void ShowCursor(int row) override {
    // Rows out of range, such as -1, restore the default cursor.
    if (row < 0 || row >= GDRAG_CURSOR_ROWS) {
      wxSetCursor(wxNullCursor);
    } else {
      wxSetCursor(cursors_[static_cast<std::size_t>(row)]);
    }
  }

 private:
  std::array<wxCursor, GDRAG_CURSOR_ROWS> cursors_;
};

}  // namespace

void GDrag_AcceptDrops(wxWindow* window) {
  // Skips a window already registered; a window whose ancestor is registered is still added,
  // because TargetOf then returns the ancestor, not the window.
  if (window != nullptr && TargetOf(window) != window) Targets().emplace_back(window);
}

std::unique_ptr<GDragHost> GDrag_MakeWxHost() { return std::make_unique<GWxDragHost>(); }
