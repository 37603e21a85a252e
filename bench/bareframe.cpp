// The floor of a first screen: a bare wx frame whose one window paints a grid of texts, as many as
// the table window's first screen shows (row labels, column headings and right-aligned numbers,
// each measured), then writes when that paint reached the window (steady clock nanoseconds) and
// the processor time it has used, and ends. Started by startup_bench with the client size and the grid to paint:
//
//   bareframe <width> <height> <rows> <columns>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/wx.h>

namespace {

int g_width = 800, g_height = 600, g_rows = 30, g_columns = 10;

class Canvas : public wxWindow {
 public:
  explicit Canvas(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      {
        wxAutoBufferedPaintDC dc(this);
        Paint(dc);
      }
      if (!done_) {
        done_ = true;
        const long long at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        // Then the processor time the process has used so far.
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("%lld %lld\n", at, static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
        std::fflush(stdout);
        CallAfter([] { wxTheApp->ExitMainLoop(); });
      }
    });
  }

 private:
  void Paint(wxDC& dc) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(*wxNORMAL_FONT);
    const int rowHeight = dc.GetCharHeight() + 2;
    const int labelWidth = 160;
    const int cellWidth = g_columns > 0 ? (GetClientSize().x - labelWidth) / g_columns : 80;
    char text[32];
    for (int c = 0; c < g_columns; ++c) {
      std::snprintf(text, sizeof text, "Store %03d", c + 1);
      dc.DrawText(text, labelWidth + c * cellWidth + 2, 1);
    }
    for (int r = 0; r < g_rows; ++r) {
      const int y = (r + 1) * rowHeight;
      std::snprintf(text, sizeof text, "Product %03d", r + 1);
      dc.DrawText(text, 2, y + 1);
      for (int c = 0; c < g_columns; ++c) {
        std::snprintf(text, sizeof text, "%d.%d", 1000 + r * 37 + c * 11, (r + c) % 10);
        const wxString s(text);
        const int w = dc.GetTextExtent(s).x;
        dc.DrawText(s, labelWidth + (c + 1) * cellWidth - 3 - w, y + 1);
      }
      dc.SetPen(*wxLIGHT_GREY_PEN);
      dc.DrawLine(0, y + rowHeight - 1, GetClientSize().x, y + rowHeight - 1);
    }
  }
  bool done_ = false;
};

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc >= 5) {
      g_width = std::atoi(argv[1].utf8_str());
      g_height = std::atoi(argv[2].utf8_str());
      g_rows = std::atoi(argv[3].utf8_str());
      g_columns = std::atoi(argv[4].utf8_str());
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
    new Canvas(frame);
    frame->SetClientSize(g_width, g_height);
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(BareApp);
