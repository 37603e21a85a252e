// The drag manager's host in the program: drag messages are events of our own, sent at once to
// the window under the pointer; the pointer and the cursors are wx's (the cursors from the
// current language bundle).
//
// A window takes drops by registering itself (GDrag_AcceptDrops) and binding the three events;
// the pointer over any part of it counts as over it. The event's answer is what the
// handler sets with SetAnswer (0 when it sets none). A window destroyed during a drag is never
// sent anything again.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/window.h>

#include "Drgobj/drgobj.h"

class GDragEvent : public wxEvent {
 public:
  GDragEvent(wxEventType type, GDragObject* object) : wxEvent(0, type), object_(object) {}
  wxEvent* Clone() const override { return new GDragEvent(*this); }

  GDragObject* Object() const { return object_; }
  std::int32_t Answer() const { return answer_; }
  void SetAnswer(std::int32_t answer) { answer_ = answer; }

 private:
  GDragObject* object_;
  std::int32_t answer_ = 0;
};

// GDragMessage::MouseMove, ButtonUp and NonClient as events.
wxDECLARE_EVENT(GEVT_DRAG_MOUSE_MOVE, GDragEvent);
wxDECLARE_EVENT(GEVT_DRAG_BUTTON_UP, GDragEvent);
wxDECLARE_EVENT(GEVT_DRAG_NON_CLIENT, GDragEvent);

// The window as the manager knows it.
inline GDragWindow GDrag_Window(const wxWindow* window) { return window; }

// window takes drops from now on, until it is destroyed.
void GDrag_AcceptDrops(wxWindow* window);

// The program's host.
std::unique_ptr<GDragHost> GDrag_MakeWxHost();
