// The instance socket's server side: a second start hands its files over here, and a program
// started for tests (MARVIX_TEST=1) answers the test control requests of mvxctl (Wx/ctl/mvxctl.cpp)
// here: a state dump, menu commands, keys, button clicks, a window as PNG, the clipboard, opening
// files, switching the interface language, the next box answers, a long job and quitting; and
// for the active table view: its state (table), scrolling (scroll v|h <code> [position], wheel),
// mouse events at client points (mouse), a pivot (move), a selection range (select), the clipboard's text
// (setclipboard), the cell rectangle and hit test of the last paint (cellrect, hit), the window
// painted into a bitmap (tshot, pixel x y) and paint times (painttime); the toolbar's dimension
// box (combo, combo choose <n>). The table state holds the keyboard pivot's mode and target and the
// current dimension's visible codes.
// The active chart view (chart): its scene as the program computed it (chart dump: type, plot area,
// axis scales, legend entries, title lines, bars, points and slices with the pixel and colour
// where each shows), its picture (chart shot, chart pixel x y), the colour probes of every bar,
// point and slice in one picture (chart probe), mouse events (chart mouse; chart dclick x y queued,
// for the dialogs a double click opens), a dimension dropped at
// a point (chart drop d x y) and the chart slots in use (chart slots).
// Requests are handled on the user-interface thread as soon as they come: the event loop watches
// the socket and starts a timer, so they also arrive while a long job pumps events.
//
// Beside the application, this folder knows every window kind: it reads their state for the
// dumps (Testctl/testdlg.h for dialogs, testbld.h for the build definition, testscreen.h for the
// screen). Life: the application starts the server once its main frame stands and stops
// it at exit, and hands it what it does with a second start's files (the hand-over lives with the
// command line, above this folder); the test requests are answered only when MARVIX_TEST=1.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Log/status.h"

class GShellApp;
class wxEventLoopSource;
class wxEventLoopSourceHandler;
class wxTimer;

class GTestControl {
 public:
  // handOver takes a request that is no test command and gives the reply to a second start's
  // hand-over of files (App/cmdline.h); empty to refuse a request that is none.
  using HandOver = std::function<std::string(const std::string& request)>;
  GTestControl(GShellApp* app, HandOver handOver);
  ~GTestControl();

  [[nodiscard]] Status Start();
  void Stop();
  // The reply to one request (without the "ctl " prefix).
  std::string Handle(const std::string& request);
  // The state dump.
  std::string Dump();

 private:
  void Poll();
  // Watches the socket (false when the event loop cannot); a request wakes the server.
  bool Watch();
  void Wake();
  GShellApp* app_;
  HandOver handOver_;
  int listenFd_ = -1;
  std::string socketPath_;
  std::unique_ptr<wxEventLoopSourceHandler> handler_;
  std::unique_ptr<wxEventLoopSource> source_;
  std::unique_ptr<wxTimer> timer_;
};
