// What every window reaches of the application: the program-wide values other parts read, and the
// application's services (the job status, the print options and table print engine, the document
// manager and table template, the recent-file list, opening a table, the report shown once).
// Start-up and shutdown, which know every window kind, are the application's own (App/marvixapp.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Prnopt/prnopt.h"
#include "Status/jobstat.h"
#include "Tprint/tprint.h"

class GMainFrame;
class GMarvixDoc;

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

// The application's services every window uses; the program's application object derives from it
// and adds start-up and shutdown.
class GShellApp : public wxApp {
 public:
  GShellApp();
  ~GShellApp() override;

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

  // Switches the interface language at start-up and while running (the start step's first part).
  [[nodiscard]] Status ApplyInterfaceLanguage(LanguageNumber language);

 protected:
  [[nodiscard]] Status LoadRecentFileList();
  [[nodiscard]] Status SaveRecentFileList();

  GJobStatus jobStatus_;
  GPrintOptions printOptions_;
  GTablePrint tablePrint_;
  bool reportedOnce_ = false;
  std::vector<std::string> recent_;
  wxDocManager* docManager_ = nullptr;
  wxDocTemplate* tableTemplate_ = nullptr;
};

// The running application's services.
GShellApp& GMarvix_App();
