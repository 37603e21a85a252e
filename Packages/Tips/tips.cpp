/*
 * Places and draws the single tooltip. GTips_Layout keeps a plain one-line text inside an area,
 * wrapping it when too wide, and leaves multi-line text where asked. GTips_ShowTip feeds it the
 * owner's visible client area and a tip-font measurer, then sizes one GTipWindow child of the
 * owner to the result plus a one-pixel frame on each side. All calls share one function-static
 * TipState, whose weak references notice destroyed windows; RegisterTipsClass must run before
 * showing or querying.
 */
#include "Tips/tips.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include "Log/log.h"
#include "Str/strclass.h"
#include "Wx/wxtext.h"

bool GTips_IsPlain(const std::string& text) {
  for (unsigned char c : text) {
    // Bytes below space and DEL are not plain, so any newline sends a text down the preformatted
    // path of GTips_Layout.
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

namespace {

// Gives one entry per newline plus one: "a\nb" gives two lines, "a\n" gives "a" and an empty line,
// and an empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

GTipsExtent MeasureLines(const std::string& text, const GTipsMeasure& measure) {
  GTipsExtent total;
  for (const std::string& line : SplitLines(text)) {
    const GTipsExtent e = measure(line);
    total.width = std::max(total.width, e.width);
    total.height += e.height;
  }
  return total;
}

}  // namespace

GTipsPlacement GTips_Layout(const std::string& text, int x, int y, GTipsArea area, int frameWidth,
                            const GTipsMeasure& measure) {
  GTipsPlacement p;
  p.x = x;
  p.y = y;
  p.text = text;
  const bool plain = GTips_IsPlain(text);
  // The frame comes off the right edge only for plain text, and only when the area is wider than
  // the frame.
  if (plain && area.right > frameWidth) area.right -= frameWidth;
  const GTipsExtent e = plain ? measure(text) : MeasureLines(text, measure);
  p.width = e.width;
  p.height = e.height;
  // Multi-line text is placed exactly as asked, never moved or wrapped.
  if (!plain) return p;
  const int R = area.right, L = area.left;
  if (p.width < R - x) return p;
  // Example: 20 characters of 7 pixels are 140 wide. Asked for at x 100 with the right edge at
  // 200, 140 is not below 100, so the block moves to x 60 and ends at the edge.
  if (R - p.width >= L) {
    p.x = R - p.width;
    return p;
  }
  // Wider than the area: wrap. The wrap width is at least one character.
  std::size_t wrap = text.size();
  std::string prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    prefix += text[i];
    // Finds the first index whose prefix reaches the area's width: with 7-pixel characters and 200
    // pixels, the 29-character prefix is 203 wide, so wrap is 28.
    if (measure(prefix).width >= R - L) {
      wrap = i;
      break;
    }
  }
  // An area narrower than one character stops the search at index 0; raising it to 1 still wraps,
  // one character per line.
  wrap = std::max<std::size_t>(wrap, 1);
  std::string wrapped;
  if (GStr_WrapText(text, &wrapped, "\n", 0xFFFFFFFFu, static_cast<std::uint32_t>(wrap)) == STATUS_OK) p.text = wrapped;
  const GTipsExtent w = MeasureLines(p.text, measure);
  p.width = w.width;
  p.height = w.height;
  // A request at or just right of the left edge starts the block there; any other is right-aligned
  // to the edge.
  p.x = x > L + 1 ? R - p.width : L;
  // A block reaching the bottom moves up to end there, but not above the top when the area is
  // shorter than the block.
  if (p.height >= area.bottom - y) {
    p.y = area.bottom - p.height;
    if (p.y < area.top) p.y = area.top;
  }
  return p;
}

namespace {

wxFont TipFont() {
  wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS));
  font.SetPixelSize(wxSize(0, 13));
  return font;
}

// A borderless child of the owner that paints its text and forwards double-clicks; GTips_ShowTip
// creates it and HideTip destroys it.
class GTipWindow : public wxWindow {
 public:
  GTipWindow(wxWindow* owner) : wxWindow(owner, wxID_ANY, wxPoint(0, 0), wxSize(0, 0), wxBORDER_NONE) {
    SetFont(TipFont());
    Bind(wxEVT_PAINT, &GTipWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DCLICK, &GTipWindow::OnDoubleClick, this);
  }
  std::string text;

 private:
  void OnPaint(wxPaintEvent&);
  void OnDoubleClick(wxMouseEvent& event);
};

struct TipState {
  bool registered = false;
  // Weak references turn null when their window is destroyed, including a tip destroyed along with
  // its owner.
  wxWeakRef<wxWindow> tip;
  wxWeakRef<wxWindow> owner;
  bool ownerSet = false;   // an owner was recorded (it may have gone since)
  std::string text;
  bool shown = false;
  int x = 0, y = 0;
  GTipsExtent extent;
};

TipState& State() {
  static TipState state;
  return state;
}

void GTipWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (text.empty()) return;
  dc.SetFont(TipFont());
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
  int y = 1;
  for (const std::string& line : SplitLines(text)) {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(GWx_ToWx(line), &w, &h);
    wxDCClipper clip(dc, wxRect(0, y, size.x, h));
    dc.DrawText(GWx_ToWx(line), 1, y);
    y += h;
  }
  // The four lines draw a one-pixel black frame on the outermost pixels, which is why
  // GTips_ShowTip makes the window two pixels larger than the text.
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(0, 0, 0, size.y - 1);
  dc.DrawLine(0, size.y - 1, size.x - 1, size.y - 1);
  dc.DrawLine(size.x - 1, size.y - 1, size.x - 1, 0);
  dc.DrawLine(size.x - 1, 0, 0, 0);
}

void GTipWindow::OnDoubleClick(wxMouseEvent& event) {
  wxWindow* owner = GetParent();
  if (owner == nullptr) {
    GLOG_TRACE(STATUS_FAILURE);
    return;
  }
  // The click is converted through screen coordinates into the owner's client coordinates and sent
  // to the owner, so a double-click on the tip acts on the owner beneath it.
  const wxPoint screen = ClientToScreen(event.GetPosition());
  wxMouseEvent forward(event);
  forward.SetEventObject(owner);
  forward.SetId(owner->GetId());
  const wxPoint at = owner->ScreenToClient(screen);
  forward.m_x = at.x;
  forward.m_y = at.y;
  owner->GetEventHandler()->ProcessEvent(forward);
}

GTipsExtent MeasureOn(wxWindow* window, const std::string& text) {
  wxMemoryDC dc;  // measures without a window too
  (void)window;
  dc.SetFont(TipFont());
  wxCoord w = 0, h = 0;
  // An empty text is measured as a space to get the line height, then given width 0.
  dc.GetTextExtent(GWx_ToWx(text.empty() ? std::string(" ") : text), &w, &h);
  if (text.empty()) w = 0;
  return {w, h};
}

GTipsArea VisibleArea(wxWindow* owner) {
  // The owner's client rectangle, cut to what its parents show.
  wxRect r(wxPoint(0, 0), owner->GetClientSize());
  for (wxWindow* w = owner->GetParent(); w != nullptr && !w->IsTopLevel(); w = w->GetParent()) {
    wxRect pr(w->GetClientSize());
    pr.SetPosition(owner->ScreenToClient(w->ClientToScreen(wxPoint(0, 0))));
    r.Intersect(pr);
  }
  // wxRect's right and bottom are inclusive, so adding 1 makes them exclusive: a client 300 pixels
  // wide gives right 300.
  return {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
}

}  // namespace

Status RegisterTipsClass() {
  if (State().registered) return GLOG_TRACE(STATUS_FAILURE);
  State().registered = true;
  return STATUS_OK;
}

void GTips_ResetForTest() {
  if (State().tip) State().tip->Destroy();
  State() = TipState{};
}

Status HideTip() {
  TipState& s = State();
  Status st = STATUS_OK;
  if (s.tip) {
    if (!s.tip->Destroy()) st = GLOG_TRACE(STATUS_FAILURE);
  } else if (s.ownerSet && !s.owner) {
    st = GLOG_TRACE(STATUS_FAILURE);  // the owner went and took the tip with it
  }
  s.tip = nullptr;
  s.owner = nullptr;
  s.ownerSet = false;
  s.text.clear();
  s.shown = false;
  s.x = s.y = 0;
  s.extent = {};
  return st;
}

Status GTips_ShowTip(wxWindow* owner, const std::string& text, bool show, int x, int y) {
  TipState& s = State();
  if (!s.registered) return GLOG_TRACE(STATUS_TIPS_NO_CLASS);
  // The old tip goes when hiding, when a different owner asks, or when the recorded owner is gone;
  // a failed hide is returned before anything is shown.
  if (!show || owner != s.owner.get() || (s.ownerSet && !s.owner)) {
    const Status st = HideTip();
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  if (!show) return STATUS_OK;
  if (owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (!s.tip) {
    s.tip = new GTipWindow(owner);
  }
  s.owner = owner;
  s.ownerSet = true;
  s.shown = true;
  int frame = wxSystemSettings::GetMetric(wxSYS_FRAMESIZE_X, owner);
  if (frame <= 0) frame = 3;
  const GTipsPlacement p = GTips_Layout(text, x, y, VisibleArea(owner), frame,
                                        [owner](const std::string& t) { return MeasureOn(owner, t); });
  s.x = p.x;
  s.y = p.y;
  s.extent = {p.width, p.height};
  auto* tip = static_cast<GTipWindow*>(s.tip.get());
  // With the same text on a visible tip, the window is neither resized nor repainted.
  if (p.text == s.text && tip->IsShown()) return STATUS_OK;
  s.text = p.text;
  tip->text = p.text;
  tip->SetSize(p.x, p.y, p.width + 2, p.height + 2);
  tip->Refresh();
  tip->Show();
  return STATUS_OK;
}

Status GTips_GetState(wxWindow** owner, wxWindow** tip, std::string* text, bool* shown, int* x, int* y) {
  TipState& s = State();
  if (!s.registered) return GLOG_TRACE(STATUS_TIPS_NO_CLASS);
  *owner = s.owner.get();
  *tip = s.tip.get();
  *text = s.shown ? s.text : std::string();
  *shown = s.shown;
  *x = s.x;
  *y = s.y;
  return STATUS_OK;
}

Status GTips_MeasureText(const std::string& text, int* width) {
  *width = MeasureOn(State().tip.get(), text).width;
  return STATUS_OK;
}
