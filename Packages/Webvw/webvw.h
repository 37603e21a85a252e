// The web-page viewer behind a small interface, and what the summary window does with it.
//
// GWebViewer is the embedded viewer (the real one is a wxWebView, Platform/Wx/wxwebvw.h; tests use
// a fake). Its events come back to a GWebPageLoader: a request to go to an address (which the loader
// may refuse), the load state of an address, and a page shown. GWebHost is the window around them:
// the one-second timer, the progress window with Cancel, messages, the settings and the launching
// of programs.
//
// Load tracking. A request to go to an address other than the current one (fragments aside) starts
// tracking it (the engine's own "about:" pages aside). A remote address starts the timer and a
// progress window (a load that ends while the window comes up takes it down); each tick reports the
// share of the connection time-out gone; the time-out, Cancel or a failed load stops the viewer,
// says so (not after Cancel) and sends it back to where it was. While a load is tracked every new
// request is refused with a beep.
//
// Mail links. A "mailto:" address starts the desktop's opener with the address as its one argument
// (no shell); the page shown stays, and a failed start is reported.
//
// In-page links. The page's BASE is its table's folder, so a link to "#name" on it asks for the
// folder with that fragment; the viewer goes to the fragment on the own page instead.
//
// Program links. An address holding "MVXT5?" names verb,section,key,argument (double quotes group
// text with commas). They are honoured only on the program's own page and only for keys of the
// section [Program Links] of mvxt5.ini; anything else is refused with a message. "exec": the key's
// value "program words[,replacement]" gives an argument vector (a "%s" in a word takes the
// replacement; the argument is the last word); it runs without a shell after the user agrees, and
// a failed start is reported. "file": the value "folder[,replacement]" with the argument appended
// gives a local file that must stay inside the folder; the viewer goes there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

// Load states that a viewer reports.
enum WebLoadState : std::int32_t {
  WebLoadDone = 0,      // finished (also: nothing loading)
  WebLoadStarted = 1,   // a load of the address starts
  WebLoadStopped = 2,   // stopped without an end: the tracking keeps its address
  WebLoadLoading = 3,   // still loading
  WebLoadFailed = 5,
  WebLoadRefused = 6,
};

class GWebViewer {
 public:
  virtual ~GWebViewer() = default;
  [[nodiscard]] virtual Status Navigate(const std::string& address) = 0;
  [[nodiscard]] virtual Status Reload() = 0;
  [[nodiscard]] virtual Status Stop() = 0;
  // The address shown (empty before the first page).
  [[nodiscard]] virtual Status GetLocation(std::string* out) = 0;
  // WebLoadDone, WebLoadLoading or WebLoadFailed for the address being loaded.
  [[nodiscard]] virtual Status GetLoadState(const std::string& address, std::int32_t* out) = 0;
  // Whether the address is in the viewer's history.
  [[nodiscard]] virtual Status Knows(const std::string& address, bool* out) = 0;
  // The proxy settings; an empty host: none.
  [[nodiscard]] virtual Status SetProxy(const std::string& host, std::int32_t port, const std::string& user,
                                        const std::string& password) = 0;
  // The selection (all of the page when nothing is selected) to the clipboard.
  [[nodiscard]] virtual Status Copy() = 0;
  [[nodiscard]] virtual Status Print() = 0;
};

class GWebHost {
 public:
  virtual ~GWebHost() = default;
  [[nodiscard]] virtual Status StartTimer() = 0;
  virtual void StopTimer() = 0;
  [[nodiscard]] virtual Status BeginProgress(const std::string& address) = 0;
  // 2 when the user cancelled.
  [[nodiscard]] virtual Status ReportProgress(const std::string& address, std::uint32_t percent) = 0;
  virtual void EndProgress() = 0;
  // The connection time-out in seconds.
  [[nodiscard]] virtual Status GetTimeout(std::uint32_t* seconds) = 0;
  virtual void Beep() = 0;
  // A warning box with the text (formatted with the argument when it has one).
  virtual void Warn(TextId text, const std::string& argument) = 0;
  // Asks before a program runs; true: go on.
  [[nodiscard]] virtual bool ConfirmRun(const std::vector<std::string>& argv) = 0;
  // Starts the program of argv[0] with the arguments, no shell; a failure when it cannot start.
  [[nodiscard]] virtual Status Launch(const std::vector<std::string>& argv) = 0;
  // A value of the settings file (empty when missing).
  [[nodiscard]] virtual Status ReadSetting(const std::string& section, const std::string& key, std::string* out) = 0;
};

// Texts.
inline constexpr TextId kWebvwTextLoadFailed{1030};
inline constexpr TextId kWebvwTextLinkParts{1031};
inline constexpr TextId kWebvwTextNoSetting{1032};
inline constexpr TextId kWebvwTextNotOwnPage{10502};
inline constexpr TextId kWebvwTextNotLinkSection{10503};
inline constexpr TextId kWebvwTextOutsideFolder{10504};
inline constexpr TextId kWebvwTextNoStart{10505};
inline constexpr const char* kWebvwLinkMarker = "MVXT5?";
inline constexpr const char* kWebvwLinkSection = "Program Links";
// The desktop's opener that takes a mail address to the mail program.
inline constexpr const char* kWebvwMailOpener = "xdg-open";

// Load tracking and program links of one viewer.
class GWebPageLoader {
 public:
  GWebPageLoader(GWebViewer* viewer, GWebHost* host) : viewer_(viewer), host_(host) {}

  void SetViewer(GWebViewer* viewer) { viewer_ = viewer; }
  // The program's own page: program links work only there. base: the address its in-page links
  // resolve against (empty: the page itself).
  void SetOwnPage(const std::string& address, const std::string& base = std::string()) {
    ownPage_ = address;
    ownBase_ = base;
  }
  // The own page was rewritten while another was shown: reload when it comes back.
  void SetReloadPending() { reloadPending_ = true; }

  // Events of the viewer.
  [[nodiscard]] Status OnBeforeNavigate(const std::string& address, bool* cancel);
  [[nodiscard]] Status OnLoadState(const std::string& address, std::int32_t state);
  [[nodiscard]] Status OnPageShown(const std::string& address);
  // The host's timer.
  [[nodiscard]] Status OnTick();
  // The window goes: ends a load (stop, back, no message).
  [[nodiscard]] Status Close();

  bool IsLoading() const { return !loading_.empty(); }
  // Whether the address (fragments aside) is the one whose load is tracked. A failure reported for
  // another address is late news of a load given up before and is ignored.
  bool IsLoadingAddress(const std::string& address) const;
  const std::string& LoadingAddress() const { return loading_; }
  std::uint32_t Ticks() const { return ticks_; }

 private:
  [[nodiscard]] Status BeginLoading(const std::string& address);
  [[nodiscard]] Status EndLoading(bool clear, bool recover, bool stop, bool report);
  [[nodiscard]] Status FollowLink(const std::string& link, bool* cancel);

  GWebViewer* viewer_;
  GWebHost* host_;
  std::string ownPage_;
  std::string ownBase_;
  std::string loading_;
  std::string lastLocation_;
  std::uint32_t ticks_ = 0;
  bool timer_ = false;
  bool progress_ = false;
  bool ending_ = false;
  bool beginning_ = false;
  bool reloadPending_ = false;
};

// Splits a program link's words: blanks separate, double quotes group.
[[nodiscard]] Status GWebvw_SplitWords(const std::string& text, std::vector<std::string>* out);
// The local file that folder and relative name make, when it stays inside the folder (no "..",
// not absolute); inside false otherwise.
[[nodiscard]] Status GWebvw_FileInFolder(const std::string& folder, const std::string& name, std::string* path,
                                         bool* inside);
// The address decoded from %XX escapes.
std::string GWebvw_Unescape(const std::string& text);
// Address without its fragment, for comparison.
std::string GWebvw_WithoutFragment(const std::string& address);
bool GWebvw_SameAddress(const std::string& a, const std::string& b);

class GViewModel;

// The page of a summary window: its kind and subject, the page file in a private folder of its
// own (made with mkdtemp, removed with the page), and the rebuild that writes the file and shows it.
class GSummaryPage {
 public:
  enum Kind : std::int32_t { None = 0, TableSummary = 1, DimensionNotes = 2, ItemNotes = 3, ExtractSummary = 4,
                             SourceField = 5 };
  GSummaryPage(GWebViewer* viewer, GWebPageLoader* loader) : viewer_(viewer), loader_(loader) {}
  ~GSummaryPage();
  GSummaryPage(const GSummaryPage&) = delete;
  GSummaryPage& operator=(const GSummaryPage&) = delete;

  void SetViewer(GWebViewer* viewer) { viewer_ = viewer; }
  // The subject: dimension (-1 none), item index in the engine's order (-1 none), source field.
  void SetSubject(std::int32_t dimension, std::int32_t item, const std::string& topic) {
    dimension_ = dimension;
    item_ = item;
    topic_ = topic;
  }
  // Shows a page of the kind (5000 for None or another value).
  [[nodiscard]] Status Show(GViewModel& view, std::int32_t kind);
  // Writes the page anew and shows it: navigates the first time, reloads when it is shown, and
  // when the viewer shows another page, rewrites it only when the viewer knows it (reloaded on
  // return).
  [[nodiscard]] Status Rebuild(GViewModel& view);
  // The page's text for the kind, as written.
  [[nodiscard]] Status Write(GViewModel& view);

  std::int32_t GetKind() const { return kind_; }
  std::int32_t GetDimension() const { return dimension_; }
  std::int32_t GetItem() const { return item_; }
  const std::string& GetTopic() const { return topic_; }
  const std::string& GetAddress() const { return address_; }
  const std::string& GetPath() const { return path_; }

 private:
  GWebViewer* viewer_;
  GWebPageLoader* loader_;
  std::int32_t kind_ = None;
  std::int32_t dimension_ = -1;
  std::int32_t item_ = -1;
  std::string topic_;
  std::string folder_;
  std::string path_;
  std::string address_;
};
