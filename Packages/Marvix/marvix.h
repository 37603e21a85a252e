// The application: start-up, shutdown, the document templates, the recent-file list and the
// program-wide values other parts read.
//
// Start-up runs the steps in a fixed order: the log and its header, the language bundles and the
// string file, the engine with the program's job status, the single-instance check, the
// document templates and the main frame, the command line, then (when no other instance runs) the
// interface language, the start step, the recent files, the main window, the files named on the
// command line and the table catalogue. A failing step is traced and shown once at the end.
// Shutdown writes the recent files, stops the services in order (none stops the next) and writes
// the trail into the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>

#include "Lang/lang.h"
#include "Marvix/cmdline.h"
#include "Log/status.h"
#include "Prnopt/prnopt.h"
#include "Status/jobstat.h"
#include "Tprint/tprint.h"

class GMainFrame;
class GMarvixDoc;
class GTestControl;
class wxSingleInstanceChecker;

// Texts of start-up.
inline constexpr TextId GMARVIX_TEXT_ABOUT_VERSION{9};
inline constexpr TextId GMARVIX_TEXT_ABOUT_BUILD{10};
inline constexpr TextId GMARVIX_TEXT_FRAME_TITLE{13};
inline constexpr TextId GMARVIX_TEXT_PRODUCT{16};
inline constexpr TextId GMARVIX_TEXT_SECTION{19};

inline constexpr int GMARVIX_VERSION_MAJOR = 5;
inline constexpr int GMARVIX_VERSION_MINOR = 1;
inline constexpr int GMARVIX_BUILD = 586;
inline constexpr int GMARVIX_RECENT_FILES = 4;
inline constexpr const char* GMARVIX_SETTINGS_FILE = "mvxt5.ini";
inline constexpr const char* GMARVIX_DEFAULT_SECTION = "Tabulon";

// Program-wide values.
// The settings section of the program's own keys ("Tabulon" until the start step replaces it).
const std::string& GMarvix_SettingsSection();
void GMarvix_SetSettingsSection(const std::string& name);
// The product title (text 16), caption of the program's boxes.
const std::string& GMarvix_ProductTitle();
// The main frame (null before it is created and after it is gone).
GMainFrame* GMarvix_MainFrame();

// Start-up decisions that need no window.
// The show command of the main window: normal (1) becomes maximised (3).
int GMarvix_MainShowCommand(int given);
// True when the catalogue opens at start-up: CategoriesOnLoading starts with T or t and no file
// was named.
bool GMarvix_OpenCatalogueAtStart(const std::string& categoriesOnLoading, bool filesNamed);
// The recent-file list moved by a path opened again: an entry equal to path (letter case ignored)
// moves to the top; a path that is not in the list is not added.
void GMarvix_MoveRecentToTop(std::vector<std::string>* list, const std::string& path);

class GMarvixApp : public wxApp {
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
  [[nodiscard]] Status ReportErrorOnce(Status status);
  [[nodiscard]] Status AddRecentFile(const std::string& path);
  // Moves an opened path up the list when it is in it (the framework's hook).
  void AddToRecentFileList(const char* path);
  const std::vector<std::string>& RecentFiles() const { return recent_; }
  [[nodiscard]] Status SetApplicationName(const std::string& name);
  GJobStatus& JobStatus() { return jobStatus_; }
  // The choices of the last print dialog, kept for the whole run.
  GPrintOptions& PrintOptions() { return printOptions_; }
  // The table print engine, begun at start-up with the saved print settings, ended at shutdown.
  GTablePrint& TablePrint() { return tablePrint_; }
  wxDocManager* DocManager() const { return docManager_; }
  wxDocTemplate* TableTemplate() const { return tableTemplate_; }

  // Opens path as a new document through the table template; null when the open failed (the
  // document's open step has reported it).
  GMarvixDoc* OpenDocumentFile(const std::string& path);
  void OnFileOpen();
  void OnAppAbout();

  // Opens the files of a command line (also one handed over by a second start) in the main
  // window; with tile, the windows are tiled after the first file that was opened. Files handed
  // over open as tabs beside the windows the user has arranged: they are not tiled.
  [[nodiscard]] Status OpenCommandLineFiles(const CommandLineRecord& record, wxWindow* mainFrame, bool tile);

  // Switches the interface language at start-up and while running (the start step's first part).
  [[nodiscard]] Status ApplyInterfaceLanguage(LanguageNumber language);

 private:
  [[nodiscard]] Status InitLogAndLanguage();
  [[nodiscard]] Status RunStartStep(LanguageNumber language, const std::string& logo, const std::string& section);
  [[nodiscard]] Status LoadRecentFileList();
  [[nodiscard]] Status SaveRecentFileList();
  void ShutdownServices();
  [[nodiscard]] Status BeginTablePrinting();
  void OnActivateApp(wxActivateEvent& event);

  std::string startFolder_;
  GJobStatus jobStatus_;
  GPrintOptions printOptions_;
  GTablePrint tablePrint_;
  bool reportedOnce_ = false;
  bool exited_ = false;
  bool logRegistered_ = false;
  std::vector<std::string> recent_;
  wxDocManager* docManager_ = nullptr;
  wxDocTemplate* tableTemplate_ = nullptr;
  std::unique_ptr<wxSingleInstanceChecker> checker_;
  std::unique_ptr<GTestControl> control_;
  CommandLineRecord commandLine_;
};

wxDECLARE_APP(GMarvixApp);

// The program's entry: runs the application.
int GMarvix_Main(int argc, char** argv);
