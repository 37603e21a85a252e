// The program's one tooltip: a small framed box over another window (its owner) that shows the
// label of a cell too narrow for it, or a hint while a dimension is dragged. The tip is a child
// of its owner, placed in the owner's client coordinates and kept inside the visible part of the
// owner; a text wider than that part is wrapped at blanks. A request from another owner first
// destroys the tip of the previous one. Callers decide when to show and hide it.
//
// The layout is a plain function over a text measurer (GTips_Layout), so it is checked without a
// display; the window measures with the tip font.
#pragma once

#include <functional>
#include <string>

#include <wx/window.h>

#include "Log/status.h"

inline constexpr Status STATUS_TIPS_NO_CLASS = 5007;

// Measures one line in the tip font: width and height in pixels.
struct GTipsExtent {
  int width = 0;
  int height = 0;
};
using GTipsMeasure = std::function<GTipsExtent(const std::string&)>;

// The visible area of the owner, in its client coordinates.
struct GTipsArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct GTipsPlacement {
  int x = 0, y = 0;
  int width = 0, height = 0;   // the text's extent
  std::string text;            // as shown, lines separated by '\n'
};

// True when every byte is printable in code page 1252 (letters above 127 count as printable).
bool GTips_IsPlain(const std::string& text);
// Places text asked for at (x, y) in area; frameWidth is the sizing-frame width taken off the
// right edge of a plain text's area.
GTipsPlacement GTips_Layout(const std::string& text, int x, int y, GTipsArea area, int frameWidth,
                            const GTipsMeasure& measure);

// Registers the tip window class; a second call gives 5000.
[[nodiscard]] Status RegisterTipsClass();
// Shows, moves or hides the tip. 5007 before the class is registered.
[[nodiscard]] Status GTips_ShowTip(wxWindow* owner, const std::string& text, bool show, int x, int y);
// The current state; text only while the tip is shown.
[[nodiscard]] Status GTips_GetState(wxWindow** owner, wxWindow** tip, std::string* text, bool* shown, int* x,
                                    int* y);
// The one-line width of text in the tip font.
[[nodiscard]] Status GTips_MeasureText(const std::string& text, int* width);
// Destroys the tip window and clears the state.
[[nodiscard]] Status HideTip();
// For tests: forgets the registration.
void GTips_ResetForTest();
