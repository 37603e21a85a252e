// Drag objects and the drag manager: dragging between windows that do not know each other.
//
// The source window fills a GDragObject with what is dragged (a dimension name, nothing, a
// builder element's text or a query row's number) and its document, calls BeginDrag, and while it
// holds the mouse capture hands every mouse move (OnMouseMove) and the release (OnButtonUp) to
// the program's one manager, which the main frame owns. The manager asks the window under the
// pointer what a drop there would do (a drag code, which picks the cursor) and delivers the drop
// to it; a window the pointer leaves is told so, so that it can remove its feedback. The source
// calls CancelDrag when it loses the capture or gives the drag up. The manager neither captures
// nor releases the mouse.
//
// The manager reaches windows, the pointer and the cursor through a GDragHost: the program's host
// (Drgobj/drgwx.h) sends the three drag events to wx windows; tests give their own. A drag object
// belongs to its source, which keeps it alive until the drag has ended. One thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Log/status.h"

class wxDocument;

inline constexpr Status GDRGOBJ_NOT_SET = 5820;     // GetKind of an object that was never set
inline constexpr Status GDRGOBJ_NOT_ACTIVE = 5821;  // a move, release or cancel without a drag
inline constexpr Status GDRGOBJ_ACTIVE = 5822;      // BeginDrag while a drag runs
inline constexpr Status GDRGOBJ_WRONG_KIND = 5823;  // a getter that does not match the payload

// Payload kinds.
inline constexpr int GDRAG_KIND_NAME = 0;    // a name (a dimension of the table view)
inline constexpr int GDRAG_KIND_EMPTY = 1;   // nothing (an item-selection drag)
inline constexpr int GDRAG_KIND_TEXT = 2;    // a text (a builder element)
inline constexpr int GDRAG_KIND_NUMBER = 3;  // a number (a query row)

// Drag codes: what a target answers to a mouse move; each picks a cursor.
inline constexpr int GDRAG_PROHIBIT = 0;
inline constexpr int GDRAG_DIM_INFO = 1;
inline constexpr int GDRAG_DIM_ADD = 2;
inline constexpr int GDRAG_DIM_DROP = 3;
inline constexpr int GDRAG_DIM_DELETE = 4;
inline constexpr int GDRAG_FIELD_INFO = 5;
inline constexpr int GDRAG_FIELD_ADD = 6;
inline constexpr int GDRAG_FIELD_DROP = 7;
inline constexpr int GDRAG_FIELD_DELETE = 8;
inline constexpr int GDRAG_QUERY_INFO = 10;
inline constexpr int GDRAG_QUERY_ADD = 11;
inline constexpr int GDRAG_QUERY_DROP = 12;
inline constexpr int GDRAG_QUERY_DELETE = 13;
inline constexpr int GDRAG_ITEMS_INFO = 14;
inline constexpr int GDRAG_ITEMS_ADD = 15;
inline constexpr int GDRAG_ITEMS_DROP = 16;
inline constexpr int GDRAG_ITEMS_DELETE = 17;
inline constexpr int GDRAG_SERIES_INFO = 18;
inline constexpr int GDRAG_SERIES_ADD = 19;
inline constexpr int GDRAG_SERIES_DELETE = 21;
inline constexpr int GDRAG_SELECT = 22;

// The cursor table: the bundle's cursor for each drag code, in row order. Codes 9 and 20 have no
// row.
struct GDragCursorRow {
  const char* name;
  int code;
};
inline constexpr int GDRAG_CURSOR_ROWS = 21;
inline constexpr std::array<GDragCursorRow, GDRAG_CURSOR_ROWS> GDRAG_CURSORS = {{
    {"RDRGOBJ_CURSOR_PROHIBIT", GDRAG_PROHIBIT},
    {"RDRGOBJ_CURSOR_DIM_INFO", GDRAG_DIM_INFO},
    {"RDRGOBJ_CURSOR_DIM_ADD", GDRAG_DIM_ADD},
    {"RDRGOBJ_CURSOR_DIM_DROP", GDRAG_DIM_DROP},
    {"RDRGOBJ_CURSOR_DIM_DELETE", GDRAG_DIM_DELETE},
    {"RDRGOBJ_CURSOR_FIELD_INFO", GDRAG_FIELD_INFO},
    {"RDRGOBJ_CURSOR_FIELD_ADD", GDRAG_FIELD_ADD},
    {"RDRGOBJ_CURSOR_FIELD_DROP", GDRAG_FIELD_DROP},
    {"RDRGOBJ_CURSOR_FIELD_DELETE", GDRAG_FIELD_DELETE},
    {"RDRGOBJ_CURSOR_QUERY_INFO", GDRAG_QUERY_INFO},
    {"RDRGOBJ_CURSOR_QUERY_ADD", GDRAG_QUERY_ADD},
    {"RDRGOBJ_CURSOR_QUERY_DROP", GDRAG_QUERY_DROP},
    {"RDRGOBJ_CURSOR_QUERY_DELETE", GDRAG_QUERY_DELETE},
    {"RDRGOBJ_CURSOR_ITEMS_INFO", GDRAG_ITEMS_INFO},
    {"RDRGOBJ_CURSOR_ITEMS_ADD", GDRAG_ITEMS_ADD},
    {"RDRGOBJ_CURSOR_ITEMS_DROP", GDRAG_ITEMS_DROP},
    {"RDRGOBJ_CURSOR_ITEMS_DELETE", GDRAG_ITEMS_DELETE},
    {"RDRGOBJ_CURSOR_SERIES_INFO", GDRAG_SERIES_INFO},
    {"RDRGOBJ_CURSOR_SERIES_ADD", GDRAG_SERIES_ADD},
    {"RDRGOBJ_CURSOR_SERIES_DELETE", GDRAG_SERIES_DELETE},
    {"GIDS_CURSOR_SELECT", GDRAG_SELECT},
}};
// The first row whose code is code; row 0 (prohibit) when none is.
int GDrag_CursorRow(int code);

// What is dragged. Views derive their own objects and may override the getters and setters.
class GDragObject {
 public:
  GDragObject() = default;
  virtual ~GDragObject() = default;
  GDragObject(const GDragObject&) = delete;
  GDragObject& operator=(const GDragObject&) = delete;

  // The payload's text when its kind is GDRAG_KIND_NAME (GetName) or GDRAG_KIND_TEXT (GetText), its
  // number when GDRAG_KIND_NUMBER; 5823 otherwise, also on an object never set.
  [[nodiscard]] virtual Status GetName(std::string* out) const;
  [[nodiscard]] virtual Status GetNumber(int* out) const;
  [[nodiscard]] virtual Status GetText(std::string* out) const;
  [[nodiscard]] virtual Status SetName(const std::string& name);
  [[nodiscard]] virtual Status SetEmpty();
  [[nodiscard]] virtual Status SetNumber(int number);
  [[nodiscard]] virtual Status SetText(const std::string& text);

  // The payload's kind; 5820 when nothing was set.
  [[nodiscard]] Status GetKind(int* out) const;
  [[nodiscard]] Status GetSourceDocument(wxDocument** out) const;
  [[nodiscard]] Status SetSourceDocument(wxDocument* document);

 private:
  bool set_ = false;
  int kind_ = GDRAG_KIND_EMPTY;
  std::string text_;
  int number_ = 0;
  wxDocument* document_ = nullptr;
};

// A window as the host knows it; the manager compares windows, it never looks inside one.
using GDragWindow = const void*;

// The three messages a target window receives, each sent and answered at once.
enum class GDragMessage {
  MouseMove,  // answer: the drag code of a drop at the pointer; the target may draw feedback
  ButtonUp,   // answer: the drop's answer, handed to the source unchanged
  NonClient,  // the drag left the target: 0 after removing its feedback, else a failure status
};

class GDragHost {
 public:
  virtual ~GDragHost() = default;
  // Loads the cursors of the table's rows from the current language bundle; 5572 when one is
  // missing.
  [[nodiscard]] virtual Status LoadCursors() = 0;
  // The pointer in screen coordinates; false when it cannot be read.
  virtual bool PointerPosition(int* x, int* y) = 0;
  // The window under a screen point; null when there is none.
  virtual GDragWindow WindowAt(int x, int y) = 0;
  // Sends message to target and gives its answer (0 from a window that is gone or does not
  // take drops).
  virtual std::int32_t Send(GDragWindow target, GDragMessage message, GDragObject* object) = 0;
  // Shows the cursor of a table row; -1 the standard arrow.
  virtual void ShowCursor(int row) = 0;
};

class GDragManager {
 public:
  // The manager on host, its cursors loaded; the failure of loading them otherwise.
  [[nodiscard]] static Status Create(std::unique_ptr<GDragHost> host, std::unique_ptr<GDragManager>* out);
  // A drag still under way is traced (5000); the source should have ended it.
  ~GDragManager();
  GDragManager(const GDragManager&) = delete;
  GDragManager& operator=(const GDragManager&) = delete;

  // Starts a drag of object from source. 5822 while a drag runs (that drag stays as it was); the
  // object's GetKind failure (5820 for an empty object); 5000 without a source.
  [[nodiscard]] Status BeginDrag(GDragWindow source, GDragObject* object);
  // A mouse move of the source: the window left is told so, the window under the pointer answers
  // the drag code, whose cursor is shown. 5821 without a drag; 5000 from another window than the
  // source or when the pointer cannot be read; a non-zero answer of the window left.
  [[nodiscard]] Status OnMouseMove(GDragWindow source, int* dragCode);
  // The release: the window under the pointer receives the drop; its answer comes back. The drag
  // ends and the arrow returns whatever happened.
  [[nodiscard]] Status OnButtonUp(GDragWindow source, int* dropAnswer);
  // Gives the drag up: the last target is told the drag left it. The drag ends and the arrow
  // returns whatever happened.
  [[nodiscard]] Status CancelDrag(GDragWindow source);

  bool IsActive() const { return active_; }
  // The cursor row shown by the last mouse move; -1 for the arrow.
  int ShownCursorRow() const { return shownRow_; }
  GDragHost* Host() const { return host_.get(); }

 private:
  explicit GDragManager(std::unique_ptr<GDragHost> host) : host_(std::move(host)) {}
  void EndDrag();

  std::unique_ptr<GDragHost> host_;
  bool active_ = false;
  GDragObject* object_ = nullptr;
  GDragWindow source_ = nullptr;
  GDragWindow lastTarget_ = nullptr;
  int shownRow_ = -1;
};
