// The application: start-up, shutdown and the document templates of every window kind.
//
// Start-up runs the steps in a fixed order: the log and its header, the language bundles and the
// string file, the engine with the program's job status, the single-instance check (a second
// start parses its command line and hands its files over, or waits for a program that is closing
// to end and goes on as the program), the document templates and the main frame, the command line,
// then (when no other instance runs) the interface language, the start step, the recent files,
// the main window, the files named on the command line and the table catalogue. A failing step is
// traced and shown once at the end.
// Shutdown writes the recent files, stops the services in order (none stops the next) and writes
// the trail into the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "App/cmdline.h"
#include "Lang/lang.h"
#include "Log/status.h"
#include "Marvix/marvix.h"

class GTestControl;
class wxSingleInstanceChecker;

class GMarvixApp : public GShellApp {
 public:
  GMarvixApp();
  ~GMarvixApp() override;

  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  void OnInitCmdLine(wxCmdLineParser&) override {}
  bool OnCmdLineParsed(wxCmdLineParser&) override { return true; }

  [[nodiscard]] Status InitInstance();
  int ExitInstance();

  // Opens the files of a command line (also one handed over by a second start) in the main
  // window; with tile, the windows are tiled after the first file that was opened. Files handed
  // over open as tabs beside the windows the user has arranged: they are not tiled.
  [[nodiscard]] Status OpenCommandLineFiles(const CommandLineRecord& record, wxWindow* mainFrame, bool tile);

 private:
  [[nodiscard]] Status InitLogAndLanguage();
  // A second start: hands the command line's files to the program running on this display. When
  // that program is closing or has stopped answering, waits for it to end and then takes the
  // instance lock (*tookOver: this start goes on as the program and opens its files itself); when
  // it does not end in time, says so in a box naming the files and gives 2.
  [[nodiscard]] Status HandOverOrTakeOver(bool* tookOver);
  // True when this start now holds the single-instance lock (no other program holds it).
  bool TakeInstanceLock();
  [[nodiscard]] Status RunStartStep(LanguageNumber language, const std::string& logo, const std::string& section);
  void ShutdownServices();
  [[nodiscard]] Status BeginTablePrinting();
  // Says once at start-up what is wrong with a settings file that cannot be taken as it stands.
  void CheckSettingsFile();
  void OnActivateApp(wxActivateEvent& event);

  std::string startFolder_;
  bool exited_ = false;
  bool logRegistered_ = false;
  std::unique_ptr<wxSingleInstanceChecker> checker_;
  std::unique_ptr<GTestControl> control_;
  CommandLineRecord commandLine_;
};

wxDECLARE_APP(GMarvixApp);

// The program's entry: runs the application.
int GMarvix_Main(int argc, char** argv);
