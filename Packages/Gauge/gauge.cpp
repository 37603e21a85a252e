/*
 * Keeps a process-wide registration count, computes where the gauge draws, and paints the gauge.
 * The registration state lives in two globals. The first GGauge_Register picks the module, later
 * calls must name the same one, and the count falling back to 0 frees the slot for any module.
 * GGauge_Layout is pure arithmetic over the client rectangle, so tests can check it. OnPaint
 * measures the text, asks GGauge_Layout for the fill and the text origin, and draws by them.
 */
#include "Gauge/gauge.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {
GGaugeModule g_module = 0;
unsigned g_count = 0;
}  // namespace

Status GGauge_Register(GGaugeModule module) {
  if (g_count > 0) {
    if (g_module != module) return GLOG_TRACE(STATUS_FAILURE);
    ++g_count;
    return STATUS_OK;
  }
  g_module = module;
  g_count = 1;
  return STATUS_OK;
}

Status GGauge_Unregister() {
  if (g_count == 0) return GLOG_TRACE(STATUS_FAILURE);
  if (--g_count == 0) g_module = 0;
  return STATUS_OK;
}

GGaugeModule GGauge_RegisteredModule() { return g_module; }
unsigned GGauge_UseCount() { return g_count; }

GGaugeLayout GGauge_Layout(int l, int t, int r, int b, int percent, int textWidth, int textHeight) {
  GGaugeLayout out;
  // The width inside the left border is scaled, then truncated. With l=0 and r=101 at 50%, 100*0.5
  // gives 50. With r=8, 7*0.5 gives 3.5, which is cut to 3, so no bar is drawn.
  out.fillWidth = static_cast<int>((r - (l + 1)) * percent * 0.01);
  out.drawBar = out.fillWidth > 3;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d%%", percent);
  out.text = buf;
  // With a bar, the text box is inset by the bevel (2 px at the top, 3 px at the bottom); without
  // one, it is inset by the 1 px frame. For example, b=21 with a bar gives tt=2 and bb=18.
  const int tt = out.drawBar ? t + 2 : t + 1;
  const int bb = out.drawBar ? b - 3 : b - 1;
  // Centred alignment: the x given here is the text's centre.
  out.textX = (r - (out.drawBar ? l + 2 : l + 1)) / 2 - textWidth / 2;
  // The clamp keeps a gauge lower than its text from starting text above 0. With t=0 and b=5 at 2%
  // of 200, a bar is drawn, tt=2 and bb=2, so 2+(2-13-2)/2 gives -4, which becomes 0.
  out.textY = std::max(0, tt + (bb - textHeight - tt) / 2);
  return out;
}

GGaugeCtrl::GGaugeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size);
}

bool GGaugeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) return false;
  // With a paint-style background wx does not erase, so OnPaint must cover the whole client area,
  // which its first rectangle does.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GGaugeCtrl::OnPaint, this);
  return true;
}

Status GGaugeCtrl::SetPercent(int percent) {
  if (percent != percent_) {
    percent_ = percent;
    ++refreshes_;
    Refresh(false);
  }
  return STATUS_OK;
}

void GGaugeCtrl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  const int l = 0, t = 0, r = size.x, b = size.y;
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxGREY_BRUSH);
  dc.DrawRectangle(l, t, r - l, b - t);
  wxCoord tw = 0, th = 0, descent = 0, leading = 0;
  const wxString text = wxString::Format("%d%%", percent_);
  dc.GetTextExtent(text, &tw, &th, &descent, &leading);
  // Leading is added to the height so that the spacing below the line counts when the text is
  // centred vertically.
  const GGaugeLayout lay = GGauge_Layout(l, t, r, b, percent_, tw, th + leading);
  if (lay.drawBar) {
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    dc.DrawRectangle(l + 1, t + 1, lay.fillWidth, b - 1 - (t + 1));
    const int w = lay.fillWidth;
    // Light lines on the top and left edges and grey ones on the bottom and right draw a two-pixel
    // bevel inside the fill.
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(l + 2, b - 3, l + 2, t + 2);
    dc.DrawLine(l + 2, t + 2, l + w - 1, t + 2);
    dc.DrawLine(l + 3, b - 4, l + 3, t + 3);
    dc.DrawLine(l + 3, t + 3, l + w - 2, t + 3);
    dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
    dc.DrawLine(l + 2, b - 3, l + w - 1, b - 3);
    dc.DrawLine(l + w - 1, b - 3, l + w - 1, t + 2);
    dc.DrawLine(l + 3, b - 4, l + w - 2, b - 4);
    dc.DrawLine(l + w - 2, b - 4, l + w - 2, t + 3);
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText(text, lay.textX, lay.textY);
}

Status GGauge_SetPercent(wxWindow* dialog, int controlId, int percent) {
  // dynamic_cast yields null for a child of another class, so both a missing id and a control that
  // is not a gauge give 5000.
  auto* gauge = dialog != nullptr ? dynamic_cast<GGaugeCtrl*>(dialog->FindWindow(controlId)) : nullptr;
  if (gauge == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const Status st = gauge->SetPercent(percent);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}
