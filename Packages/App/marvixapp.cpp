#include "App/marvixapp.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include "App/appframe.h"
#include "Chart/cview.h"
#include "Dview/dview.h"
#include "Mapview/mapview.h"
#include "Qrydlg/qrydlg.h"
#include "Qview/qrydlgwx.h"
#include "Qview/qview.h"
#include "Sview/sview.h"
#include "Tview/tview.h"
#include "Env/env.h"
#include "Help/help.h"
#include "Kutil/kutilscan.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/logview.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/mvxhelp.h"
#include "Marvix/report.h"
#include "Marvix/viewutil.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Prefs/prod.h"
#include "Qxmap/qxmap.h"
#include "Shellutil/filedlg.h"
#include "Shellutil/qxutils.h"
#include "Status/statusdlg.h"
#include "Tcat/tcat.h"
#include "Testctl/testctl.h"
#include "Wx/ctl/ctlclient.h"
#include "Wx/langmui.h"
#include "Wx/wxboxes.h"
#include "Wx/wxdialogs.h"
#include "Wx/wxprint.h"
#include "Wx/wxtext.h"

namespace {
GWxMessageBoxes g_boxes;
GWxFileDialogs g_fileDialogs;

// The single-instance lock of this display (in the private folder); null when it cannot be made.
std::unique_ptr<wxSingleInstanceChecker> MakeInstanceChecker() {
  std::string folder;
  if (GInstance_PrivateFolder(&folder) != STATUS_OK) return nullptr;
  auto checker = std::make_unique<wxSingleInstanceChecker>();
  wxLogNull quiet;
  if (!checker->Create(GWx_ToWx(GInstance_LockName()), GWx_ToWx(folder))) return nullptr;
  return checker;
}

// The boxes of a test run that answers them with real keys and clicks (MARVIX_SHOWN_BOXES=1): each
// is shown on the screen as a user sees it, and logged when it comes up and when it is answered, so
// that the test waits for it and reads what was asked and answered.
class GShownBoxes : public GMessageBoxes {
 public:
  Status Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) override {
    GLangm_WriteBoxLogLine("[box up] ", text);
    const Status st = g_boxes.Show(text, buttons, icon, pressed);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    GLangm_WriteBoxLogLine(std::string("[box] -> ") + GLangm_BoxResultName(*pressed) + ": ", text);
    return STATUS_OK;
  }
};
GShownBoxes g_shownBoxes;

// A plain box of start-up, shown before (or without) the bundles.
void PlainBox(const std::string& text) {
  GBoxResult pressed = GBoxResult::Ok;
  const Status st = GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Error, &pressed);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

// The program's arguments, kept by GMarvix_Main before wx starts.
std::vector<std::string> g_commandLineArgs;

// The texts of a first table window: the grid's and the tabs' fonts found and loaded, their
// glyphs measured and drawn once into a bitmap while the program waits for the user, so that the
// first table opened does not wait for it.
void WarmTextCaches(GMainFrame* frame) {
  wxBitmap bitmap(32, 32, 24);
  wxMemoryDC dc(bitmap);
  const wxString sample = "0123456789.,-+%() ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";
  const wxFont fonts[] = {frame->TableFont(), frame->UnderlinedTableFont(), *wxNORMAL_FONT, wxNORMAL_FONT->Bold(),
                          frame->GetFont()};
  for (const wxFont& font : fonts) {
    if (!font.IsOk()) continue;
    dc.SetFont(font);
    (void)dc.GetTextExtent(sample);
    dc.DrawText(sample, 0, 0);
  }
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GMarvixApp);

GMarvixApp::GMarvixApp() = default;
GMarvixApp::~GMarvixApp() = default;

bool GMarvixApp::OnInit() {
  // wx has set the user's locale: numbers and character classes stay those of "C".
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_CTYPE, "C");
  // A failed toolkit check is written to standard error, never a box that waits for a click:
  // that box offers to stop the program on the spot, losing what the user has open.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    const std::string text = "[assert] " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " " +
                             std::string(func.utf8_str()) + ": " + std::string(cond.utf8_str()) + " " +
                             std::string(msg.utf8_str());
    std::fprintf(stderr, "%s\n", text.c_str());
  });
  if (GWx_IsTestRun()) {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (const char* shown = std::getenv("MARVIX_SHOWN_BOXES"); shown != nullptr && std::string(shown) == "1")
      GLangm_SetMessageBoxes(&g_shownBoxes);
  } else {
    GLangm_SetMessageBoxes(&g_boxes);
    GLangm_SetFileDialogs(&g_fileDialogs);
  }
  wxInitAllImageHandlers();
  GWx_InstallPrinting();
  Bind(wxEVT_ACTIVATE_APP, &GMarvixApp::OnActivateApp, this);
  const Status st = InitInstance();
  if (st == STATUS_OK && GetTopWindow() != nullptr) return true;
  if (st == STATUS_OK) {
    // Handed over to the running instance: end through the normal exit.
    CallAfter([this] { ExitMainLoop(); });
    return true;
  }
  if (wxWindow* top = GetTopWindow()) top->Destroy();
  ExitInstance();
  return false;
}

int GMarvixApp::OnExit() {
  ExitInstance();
  return wxApp::OnExit();
}

Status GMarvixApp::InitLogAndLanguage() {
  Status st = GLog_Register("marvix.log");
  if (st != STATUS_OK) {
    PlainBox("Unable to initialize error logging");
    return st;
  }
  logRegistered_ = true;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  startFolder_ = cwd;
  GLOG_CHECK(GEnv_Init());
  // A second start must not wipe the log of the running instance.
  checker_ = MakeInstanceChecker();
  const bool another = checker_ != nullptr && checker_->IsAnotherRunning();
  if (!another) GLOG_CHECK(GLog_WriteHeader(GMARVIX_VERSION_MAJOR, GMARVIX_VERSION_MINOR, GMARVIX_BUILD));
  st = GLangm_Load(GLANGM_PREFIX);
  if (st == STATUS_LANGM_NO_BUNDLE) {
    PlainBox("Missing XRSCxxx.DLL Language Resource File.\nPlease re-install Marvix Tables.");
    return st;
  }
  if (st != STATUS_OK) return GLOG_TRACE(st);
  st = GLangm_LoadStringStore(GLANGM_STRING_FILE);
  if (st != STATUS_OK) {
    PlainBox("Missing XRSC.INI file.\nPlease re-install Marvix Tables.");
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(GOrbis_StartEngineWithStatus(&jobStatus_));
  // The map library keeps its own start of the engine until shutdown.
  GLOG_CHECK(GQxmap_Init());
  // Label and legend numbers read as the table's cells do.
  GLOG_CHECK(GQxmap_Command(nullptr, 1301, GPrefs_GetProgramPreferences().groupThousands ? 1 : 0, 0));
  GLOG_CHECK(GOrbis_SetCellCacheBudget(104000));
  GLOG_CHECK(GOrbis_SetRecordCacheBudget(1000000));
  return STATUS_OK;
}

Status GMarvixApp::InitInstance() {
  Status st = STATUS_OK;
  GMainFrame* frame = nullptr;
  bool anotherRuns = false;
  do {
    st = InitLogAndLanguage();
    if (st != STATUS_OK) {
      // The cases with their own plain box end here with no second message.
      if (st == STATUS_LANGM_NO_BUNDLE || !logRegistered_) return st;
      GLOG_TRACE(st);
      break;
    }
    anotherRuns = checker_ != nullptr && checker_->IsAnotherRunning();
    GJobStatus_SetWindowFactory(GStatusDialog_Factory());
    bool parsed = false;
    if (anotherRuns) {
      st = GMarvix_ResetAndParseCommandLine(g_commandLineArgs, &commandLine_);
      if (st != STATUS_OK) {
        if (st != STATUS_CANCELLED) GLOG_TRACE(st);
        break;
      }
      parsed = true;
      // Hand the files to the running instance, which brings its window to the top; one that is
      // closing leaves this start to run as the program once it has ended.
      bool tookOver = false;
      st = HandOverOrTakeOver(&tookOver);
      if (st != STATUS_OK || !tookOver) break;
      anotherRuns = false;
      // The log is this start's now that the program that wrote it has ended.
      st = GLog_WriteHeader(GMARVIX_VERSION_MAJOR, GMARVIX_VERSION_MINOR, GMARVIX_BUILD);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
    }
    if (!anotherRuns) {
      // The chart engine comes before the window classes that draw it.
      st = GMarvix_ChartLibraryStart();
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      docManager_ = new wxDocManager;
      tableTemplate_ = new wxDocTemplate(docManager_, "Table", "*.qxt;*.qxd;*.qxx", "", "qxt", "GMarvixDoc",
                                         "GTableView", CLASSINFO(GMarvixDoc), CLASSINFO(GTableView));
      GMapView_RegisterTemplate(docManager_);
      GDimview_RegisterTemplate(docManager_);
      GChartView_RegisterTemplate(docManager_);
      GQview_RegisterTemplate(docManager_);
      GSview_RegisterTemplate(docManager_);
      GQrydlg_SetRunner(GQrydlg_WxRunner());
      // The commands each window kind and command group carries out on every view.
      GApp_RegisterViewCommands();
      // A code table the scan cannot create is asked for under another name.
      GKutil_SetCodeTablePathAsker(GKutil_AskCodeTablePath);
      frame = new GMainFrame(docManager_);
      st = frame->CreateContents();
      if (st == STATUS_OK) st = GApp_AddFrameCommands(frame);
      if (st == STATUS_OK) GSview_BindCommands(frame);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        frame->Destroy();
        frame = nullptr;
        st = GLOG_TRACE(9999);
        break;
      }
      SetTopWindow(frame);
      GMarvix_InstallHelpViewer();
      GMarvix_SetErrorLogViewer([] { return GMarvix_ShowErrorLog(); });
      // The instance socket: a second start hands its files over there (and, in a test run,
      // the test control channel answers there).
      control_ = std::make_unique<GTestControl>(this, [](const std::string& request) -> std::string {
        std::vector<std::string> files;
        if (!GMarvix_ReadHandOverRequest(request, &files)) return {};
        // Files handed over by a second start open when nothing else runs; a program that is
        // closing takes none, and the second start opens them itself once this one has ended.
        return GMarvix_OpenHandedOverFiles(files) ? GMARVIX_HANDOVER_TAKEN : GMARVIX_HANDOVER_CLOSING;
      });
      const Status ctl = control_->Start();
      if (ctl != STATUS_OK) GLOG_TRACE(ctl);
    }
    if (!parsed) {
      st = GMarvix_ResetAndParseCommandLine(g_commandLineArgs, &commandLine_);
      if (st != STATUS_OK) {
        if (st != STATUS_CANCELLED) GLOG_TRACE(st);
        break;
      }
    }
    // Step 9: a failure skips the rest of it, the catalogue step still runs.
    do {
      frame->DragAcceptFiles(true);
      // A settings file that cannot be taken as it stands is said before anything reads it: the
      // program comes up all the same, with the settings it can read.
      CheckSettingsFile();
      LanguageNumber language = commandLine_.language;
      // A code in the settings that names no language is as invalid as one whose bundle is not
      // here: said below, and English used. It ended the start, so the program never came up.
      if (language == 0 && GPrefs_ReadLanguage(&language) != STATUS_OK) language = 0;
      bool loaded = false;
      if (GLangm_IsLanguageLoaded(language, &loaded) != STATUS_OK || !loaded) {
        PlainBox("INI File: Invalid Language=. Using English");
        language = 1;
      }
      st = RunStartStep(language, commandLine_.logoProgram, commandLine_.section);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      st = LoadRecentFileList();
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      st = BeginTablePrinting();
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      std::string title;
      st = GLangm_GetText(GMARVIX_TEXT_FRAME_TITLE, &title);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
      frame->SetTitle(GWx_ToWx(title));
      frame->Show(true);
      if (GMarvix_MainShowCommand(1) == 3) frame->Maximize(true);
      frame->Layout();
      frame->Update();
      st = OpenCommandLineFiles(commandLine_, frame, true);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        break;
      }
    } while (false);
    // With no table to show yet, the first one's texts are made ready while the program is idle.
    if (frame != nullptr && docManager_ != nullptr && docManager_->GetDocumentsVector().empty()) {
      CallAfter([] {
        if (GMainFrame* main = GMarvix_MainFrame()) WarmTextCaches(main);
      });
    }
    const std::string categories = GPosix_GetPrivateProfileString("UserPreferences", "CategoriesOnLoading", "True", 80,
                                                                   GMARVIX_SETTINGS_FILE);
    if (GMarvix_OpenCatalogueAtStart(categories, !commandLine_.files.empty())) {
      wxCommandEvent* open = new wxCommandEvent(wxEVT_MENU, GCMD_CATALOGUE);
      wxQueueEvent(frame, open);
    }
  } while (false);
  const Status reported = ReportErrorOnce(st);
  if (reported != STATUS_OK) GLOG_TRACE(reported);
  return st;
}

namespace {

// The display a start shows on, as the user knows it.
std::string DisplayName() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0' ? std::string(display) : GInstance_DisplayKey();
}

// What a start that neither handed over nor ran did not do: open its files (named in full).
std::string NotOpenedText(const std::vector<std::string>& files, const std::string& folder) {
  if (files.empty()) return "No window was opened";
  std::string text = files.size() == 1 ? "The file " : "The files ";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& f = files[i];
    text += (i > 0 ? ", " : "") + (f.empty() || f[0] == '/' ? f : folder + "/" + f);
  }
  return text + (files.size() == 1 ? " was not opened" : " were not opened");
}

}  // namespace

bool GMarvixApp::TakeInstanceLock() {
  std::unique_ptr<wxSingleInstanceChecker> checker = MakeInstanceChecker();
  if (checker == nullptr || checker->IsAnotherRunning()) return false;
  checker_ = std::move(checker);
  return true;
}

Status GMarvixApp::HandOverOrTakeOver(bool* tookOver) {
  using Clock = std::chrono::steady_clock;
  // A program that stopped answering (past its last answer while it ends, or hung) is waited for
  // this long after its last sign of life; one that keeps saying it is closing (a question about
  // its unsaved tables still up) at most kClosingWait.
  constexpr auto kSilentWait = std::chrono::seconds(30);
  constexpr auto kClosingWait = std::chrono::minutes(10);
  *tookOver = false;
  const std::string request = GMarvix_HandOverRequest(commandLine_.files, startFolder_);
  const Clock::time_point start = Clock::now();
  Clock::time_point lastSign = start;
  bool closing = false;
  bool saidSilent = false;
  for (;;) {
    const GHandOverReply reply = GMarvix_TryHandOver(request, 10000);
    if (reply == GHandOverReply::Taken) {
      // This start shows no window: say where its files went.
      std::fprintf(stderr, "Marvix Tables is already running on display %s: %s handed over to it.\n",
                   DisplayName().c_str(), commandLine_.files.empty() ? "this start was" : "the files were");
      return STATUS_OK;
    }
    if (reply == GHandOverReply::Closing) {
      if (!closing)
        std::fprintf(stderr, "Marvix Tables is closing on display %s: this start opens %s once it has ended.\n",
                     DisplayName().c_str(), commandLine_.files.empty() ? "its own window" : "the files");
      closing = true;
      lastSign = Clock::now();
    }
    // The program that ran here has ended (or died): this start is the program now.
    if (TakeInstanceLock()) {
      *tookOver = true;
      return STATUS_OK;
    }
    const Clock::time_point now = Clock::now();
    // A program still starting answers within moments; say once that this one is waited for.
    if (!closing && !saidSilent && now - start > std::chrono::seconds(2)) {
      std::fprintf(stderr, "Marvix Tables is running on display %s but does not answer: this start waits for it.\n",
                   DisplayName().c_str());
      saidSilent = true;
    }
    if (now - lastSign > kSilentWait || now - start > kClosingWait) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string text =
      (closing ? "Marvix Tables is still closing on display " + DisplayName() + ". "
               : "Marvix Tables is running on display " + DisplayName() + " but does not answer. ") +
      NotOpenedText(commandLine_.files, startFolder_) + ": start the program again once the running one has ended.";
  std::fprintf(stderr, "%s\n", text.c_str());
  PlainBox(text);
  return STATUS_CANCELLED;
}

Status GMarvixApp::OpenCommandLineFiles(const CommandLineRecord& record, wxWindow* mainFrame, bool tile) {
  bool opened = false;
  const Status st = GMarvix_OpenCommandLineFiles(
      record,
      [mainFrame](const std::string& path) {
        wxWindow* view = nullptr;
        return GMarvix_OpenTableFile(mainFrame, path, &view, true);
      },
      &opened);
  // Several files are tiled; one file alone queues no tile, which would land on the next window opened.
  if (tile && opened && record.files.size() > 1 && mainFrame != nullptr)
    wxQueueEvent(mainFrame, new wxCommandEvent(wxEVT_MENU, GCMD_TILE));
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

Status GMarvixApp::RunStartStep(LanguageNumber language, const std::string& logo, const std::string& section) {
  if (language != 0) GLOG_CHECK(ApplyInterfaceLanguage(language));
  std::string name = section;
  if (name.empty() && GLangm_GetText(GMARVIX_TEXT_SECTION, &name) != STATUS_OK) name = GMARVIX_DEFAULT_SECTION;
  GMarvix_SetSettingsSection(name);
  GProductSettings settings;
  Status st = settings.SetSection(GMarvix_SettingsSection());
  if (st == STATUS_OK) st = settings.MakeCurrent();
  if (st != STATUS_OK) GLOG_TRACE(st);
  std::string product;
  GLOG_CHECK(GLangm_GetText(GMARVIX_TEXT_PRODUCT, &product));
  GLOG_CHECK(SetApplicationName(product));
  // The logo program is not started: no program outside this one is run at start-up.
  (void)logo;
  return STATUS_OK;
}

int GMarvixApp::FilterEvent(wxEvent& event) {
  // F1 in a dialog or the main window: help at the context on top of the stack.
  if (event.GetEventType() == wxEVT_KEY_DOWN && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_F1 &&
      !static_cast<wxKeyEvent&>(event).HasAnyModifiers() &&
      !GMarvix_IsHelpWindow(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
    const Status st = GHelp_ShowCurrent();
    if (st != STATUS_OK) GLOG_TRACE(st);
    return Event_Processed;
  }
  return Event_Skip;
}

void GMarvixApp::OnActivateApp(wxActivateEvent& event) {
  if (event.GetActive() && GMarvix_MainFrame() != nullptr) {
    const Status st = GMarvix_MainFrame()->RefreshAllViews(nullptr, nullptr);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  event.Skip();
}

void GMarvixApp::CheckSettingsFile() {
  bool sound = true;
  const Status checked = GPrefs_CheckSettingsFile(&sound);
  if (checked != STATUS_OK) GLOG_TRACE(checked);
  if (checked != STATUS_OK || sound) return;
  const Status shown = GLangm_ShowPendingMessage();
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
}

// The table print engine and the saved print settings in its options. A setting that cannot be
// read is traced and left at its default: it does not keep the program from coming up.
Status GMarvixApp::BeginTablePrinting() {
  GLOG_CHECK(tablePrint_.Begin());
  PtrTablePrintOptions options;
  GLOG_CHECK(tablePrint_.GetPrintable(options));
  try {
    GPrintPrefs prefs;
    // A bad key is reported once, here, with its name; the keys after it are in the options.
    const Status loaded = prefs.Load(*options.Pointee());
    if (loaded != STATUS_OK) {
      GLOG_TRACE(loaded);
      const Status shown = GLangm_ShowPendingMessage();
      if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

void GMarvixApp::ShutdownServices() {
  if (tablePrint_.IsTableBegun()) {
    const Status ended = tablePrint_.End();
    if (ended != STATUS_OK) GLOG_TRACE(ended);
  }
  GWx_RemovePrinting();
  GMarvix_RemoveHelpViewer();
  GMarvix_SetErrorLogViewer(nullptr);
  GMarvix_FreeTableCatalogue();
  Status st = GQxmap_Exit();
  if (st != STATUS_OK) GLOG_TRACE(st);
  st = GOrbis_StopEngine();
  if (st != STATUS_OK) GLOG_TRACE(st);
  st = GOrbis_StopEngine();
  if (st != STATUS_OK) GLOG_TRACE(st);
  GLangm_UnloadInterfaceResources();
  st = GLangm_Unload();
  if (st != STATUS_OK) GLOG_TRACE(st);
  if (logRegistered_) {
    st = GLog_ReportEvents("MVXT5");
    if (st != STATUS_OK) PlainBox("GLog_ReportEvents reported a failure");
    st = GLog_Unregister();
    if (st != STATUS_OK) GLOG_TRACE(st);
    logRegistered_ = false;
  }
}

int GMarvixApp::ExitInstance() {
  if (exited_) return 0;
  exited_ = true;
  if (control_) control_->Stop();
  GMarvix_StopHandOvers();
  const Status st = SaveRecentFileList();
  if (st != STATUS_OK) GLOG_TRACE(st);
  GJobStatus_SetWindowFactory(nullptr);
  delete docManager_;
  docManager_ = nullptr;
  GMarvix_ChartLibraryExit();
  ShutdownServices();
  return 0;
}

int GMarvix_Main(int argc, char** argv) {
  // The file names as the system gave them: wx would read them through the locale, which without
  // a UTF-8 locale turns a name beyond ASCII into one that names no file.
  g_commandLineArgs.assign(argv + 1, argv + argc);
  // The program draws nothing with OpenGL: the toolkit need not load and probe the GL drivers at
  // start-up (with a software renderer that is most of a start's time). A user's own setting stays.
  ::setenv("GDK_GL", "disable", 0);
  return wxEntry(argc, argv);
}
