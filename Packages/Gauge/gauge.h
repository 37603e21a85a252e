// The progress gauge: a bar filled to a percentage with the percentage written in its middle.
// The status window of a job holds one as its control 5851.
//
// The gauge's class registration is counted process-wide: a job registers at Begin and releases
// at End, so the class exists exactly while a status window does. The drawing rules are plain
// functions (GGauge_Layout) so they can be checked without a display; GGaugeCtrl draws by them.
#pragma once

#include <cstdint>
#include <string>

#include <wx/control.h>

#include "Log/status.h"

// The module a registration belongs to (the program's own is 1); 0 is none.
using GGaugeModule = std::intptr_t;

// Registers the class under module, or counts one more user under the same module; 5000 when it
// is registered under another module.
[[nodiscard]] Status GGauge_Register(GGaugeModule module);
// Counts one user less; the last one unregisters. 5000 when nothing is registered.
[[nodiscard]] Status GGauge_Unregister();
// The module the class is registered under (0 when it is not) and the count.
GGaugeModule GGauge_RegisteredModule();
unsigned GGauge_UseCount();

// Where a gauge of client rectangle (l, t, r, b) at percent p draws: the fill width (the bar
// is drawn only when it exceeds 3), and the text's origin for a text of the given height (with
// external leading) and width.
struct GGaugeLayout {
  int fillWidth = 0;
  bool drawBar = false;
  int textX = 0;
  int textY = 0;
  std::string text;
};
GGaugeLayout GGauge_Layout(int l, int t, int r, int b, int percent, int textWidth, int textHeight);

// The gauge window. A new gauge shows 50%.
class GGaugeCtrl : public wxControl {
 public:
  GGaugeCtrl() = default;
  GGaugeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  // Stores the value and repaints when it changed; 0.
  [[nodiscard]] Status SetPercent(int percent);
  int GetPercent() const { return percent_; }
  // The number of repaints asked for (a test sees that an unchanged value does not repaint).
  int RefreshCount() const { return refreshes_; }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(200, 20); }

 private:
  void OnPaint(wxPaintEvent& event);
  int percent_ = 50;
  int refreshes_ = 0;
};

// Finds the control `controlId` among dialog's children and sets its percentage; 5000 when there
// is no gauge of that id.
[[nodiscard]] Status GGauge_SetPercent(wxWindow* dialog, int controlId, int percent);
