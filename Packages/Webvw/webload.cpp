// Load tracking and program links of the summary window's viewer.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Log/log.h"
#include "Str/str.h"
#include "Webvw/webvw.h"

namespace {

// Uppercases byte by byte through unsigned char, since std::toupper is undefined for negative char
// values; the length never changes.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// Scanning resumes after the inserted text, so a replacement that itself holds the pattern is not
// replaced again: "a%sb" with "x" gives "axb".
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size()) {
    text->replace(at, from.size(), to);
  }
}

// Most bytes of a decoded program link that FollowLink keeps; the rest is cut before the link is
// split into fields.
constexpr std::size_t kLinkRoom = 255;

}  // namespace

// A %XX is decoded only when two hex digits follow the percent sign: "a%20b" gives "a b", while
// "%zz" or a "%2" at the end stay as they are.
std::string GWebvw_Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string GWebvw_WithoutFragment(const std::string& address) { return address.substr(0, address.find('#')); }

bool GWebvw_SameAddress(const std::string& a, const std::string& b) {
  // The engine reports an address as it normalised it: "http://host" comes back as "http://host/".
  const auto canonical = [](const std::string& address) {
    std::string out = Upper(address);
    if (out.size() > 1 && out.back() == '/' && out.find("://") != std::string::npos) out.pop_back();
    return out;
  };
  return canonical(a) == canonical(b);
}

// Quotes only switch grouping and are dropped, so `prog "x y" z` gives prog, x y, z. A quote marks
// a word as present, so `""` gives one empty word. An open quote at the end fails, and out may
// then hold the words split so far.
Status GWebvw_SplitWords(const std::string& text, std::vector<std::string>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  std::string word;
  bool quoted = false;
  bool any = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) out->push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (quoted) return GLOG_TRACE(STATUS_FAILURE);
  if (any) out->push_back(word);
  return STATUS_OK;
}

// The check is lexical only, so links on disk are not followed. With folder "/data",
// "sub/../x.htm" gives "/data/x.htm" inside. "../x" and "." leave a rest of ".." or ".", so they
// are outside. A relative folder or an absolute name is outside too.
Status GWebvw_FileInFolder(const std::string& folder, const std::string& name, std::string* path, bool* inside) {
  if (path == nullptr || inside == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *inside = false;
  try {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(folder).lexically_normal();
    const fs::path relative(name);
    if (folder.empty() || !base.is_absolute() || relative.is_absolute() || name.empty()) return STATUS_OK;
    const fs::path joined = (base / relative).lexically_normal();
    const fs::path rest = joined.lexically_relative(base);
    if (rest.empty() || *rest.begin() == ".." || *rest.begin() == ".") return STATUS_OK;
    *path = joined.string();
    *inside = true;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// One load is tracked at a time, and calls that come while EndLoading or BeginProgress runs are
// ignored. A local file is tracked only when the viewer's history lacks it, and it gets no timer
// or window, so no tick ends its tracking.
Status GWebPageLoader::BeginLoading(const std::string& address) {
  if (!loading_.empty() || ending_ || beginning_) return STATUS_OK;
  // The engine's own pages (the blank page it starts with) load nothing.
  if (StartsNoCase(address, "about:")) return STATUS_OK;
  if (StartsNoCase(address, "file:")) {
    bool known = false;
    GLOG_CHECK(viewer_->Knows(address, &known));
    if (!known) loading_ = address;
    return STATUS_OK;
  }
  loading_ = address;
  if (!timer_) {
    GLOG_CHECK(host_->StartTimer());
    timer_ = true;
  }
  if (!progress_) {
    // Putting up the window lets the viewer's events through: the load may end, or fail, before
    // the window is up; then the window goes again at once rather than wait for a load that is over.
    beginning_ = true;
    const Status begun = host_->BeginProgress(address);
    beginning_ = false;
    // A failed window drops the tracking and stops the timer without sending the viewer back.
    if (begun != STATUS_OK) {
      (void)EndLoading(true, false, false, false);
      return GLOG_TRACE(begun);
    }
    progress_ = true;
    // An event during BeginProgress may have ended the load; EndLoading then saw progress_ false
    // and left the window up, so it is taken down here.
    if (loading_.empty()) {
      host_->EndProgress();
      progress_ = false;
    }
  }
  return STATUS_OK;
}

// clear forgets the tracked address and last location. recover sends the viewer back to
// lastLocation_, stopping it first when stop is set and warning when report is set. Every step
// runs after a failure, and the first failure is the result.
Status GWebPageLoader::EndLoading(bool clear, bool recover, bool stop, bool report) {
  if (loading_.empty() || ending_) return STATUS_OK;
  ending_ = true;
  if (timer_) {
    host_->StopTimer();
    timer_ = false;
  }
  ticks_ = 0;
  if (progress_) {
    host_->EndProgress();
    progress_ = false;
  }
  Status result = STATUS_OK;
  if (recover) {
    if (stop) {
      const Status st = viewer_->Stop();
      if (st != STATUS_OK && result == STATUS_OK) result = GLOG_TRACE(st);
    }
    if (report) host_->Warn(kWebvwTextLoadFailed, loading_);
    if (!lastLocation_.empty()) {
      const Status st = viewer_->Navigate(lastLocation_);
      if (st != STATUS_OK && result == STATUS_OK) result = GLOG_TRACE(st);
    }
  }
  // Without clear (a stopped load) the address stays tracked with no timer, so new requests are
  // still refused until a later event clears it.
  if (clear) {
    lastLocation_.clear();
    loading_.clear();
  }
  ending_ = false;
  return result;
}

Status GWebPageLoader::OnLoadState(const std::string& address, std::int32_t state) {
  switch (state) {
    case WebLoadDone:
      return EndLoading(true, false, false, false);
    case WebLoadStarted:
      return BeginLoading(address);
    case WebLoadStopped:
      return EndLoading(false, false, false, false);
    case WebLoadFailed:
    case WebLoadRefused:
      if (!IsLoadingAddress(address)) return STATUS_OK;
      return EndLoading(true, true, false, true);
    default:
      return STATUS_OK;
  }
}

bool GWebPageLoader::IsLoadingAddress(const std::string& address) const {
  return !loading_.empty() && GWebvw_SameAddress(GWebvw_WithoutFragment(address), GWebvw_WithoutFragment(loading_));
}

Status GWebPageLoader::OnPageShown(const std::string& address) {
  if (!loading_.empty()) return STATUS_OK;
  if (reloadPending_ && GWebvw_SameAddress(ownPage_, address)) {
    reloadPending_ = false;
    GLOG_CHECK(viewer_->Reload());
  }
  return STATUS_OK;
}

// Polls the viewer on each tick, and Done, Stopped and Failed go through OnLoadState. With a
// time-out of 30, tick 15 reports 50 percent and tick 30 ends with a message. A time-out of 0 ends
// at the first tick, so the division never sees zero.
Status GWebPageLoader::OnTick() {
  if (loading_.empty()) return STATUS_OK;
  std::int32_t state = WebLoadLoading;
  GLOG_CHECK(viewer_->GetLoadState(loading_, &state));
  if (state == WebLoadDone || state == WebLoadStopped) return OnLoadState(loading_, state);
  if (state == WebLoadFailed) return OnLoadState(loading_, state);
  std::uint32_t timeout = 0;
  const Status read = host_->GetTimeout(&timeout);
  if (read != STATUS_OK) {
    (void)EndLoading(true, true, true, false);
    return GLOG_TRACE(read);
  }
  ++ticks_;
  if (ticks_ >= timeout) return EndLoading(true, true, true, true);
  if (progress_) {
    const Status reported = host_->ReportProgress(loading_, ticks_ * 100 / timeout);
    // A refused report, such as Cancel, stops the load and goes back without the load-failed
    // message.
    if (reported != STATUS_OK) return EndLoading(true, true, true, false);
  }
  return STATUS_OK;
}

Status GWebPageLoader::Close() { return EndLoading(true, true, true, false); }

// The order matters. A tracked load refuses everything. Then the current location is kept for
// recovery. Program links, mail and in-page links come next, and any other address is tracked
// last.
Status GWebPageLoader::OnBeforeNavigate(const std::string& address, bool* cancel) {
  if (cancel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *cancel = false;
  if (!loading_.empty()) {
    *cancel = true;
    host_->Beep();
    return STATUS_OK;
  }
  const Status located = viewer_->GetLocation(&lastLocation_);
  // Upper keeps the length, so the position found in the uppercased text also indexes address.
  const std::size_t marker = Upper(address).find(kWebvwLinkMarker);
  if (marker != std::string::npos) {
    *cancel = true;
    if (located != STATUS_OK) return GLOG_TRACE(located);
    return FollowLink(address.substr(marker + std::char_traits<char>::length(kWebvwLinkMarker)), cancel);
  }
  if (located != STATUS_OK) {
    *cancel = true;
    return GLOG_TRACE(located);
  }
  // A mail address goes to the desktop's mail program; the page stays. The address is one word of
  // an argument vector, and its scheme keeps it from reading as an option.
  if (StartsNoCase(address, "mailto:")) {
    *cancel = true;
    if (host_->Launch({kWebvwMailOpener, address}) != STATUS_OK) host_->Warn(kWebvwTextNoStart, kWebvwMailOpener);
    return STATUS_OK;
  }
  // An in-page link of the own page, resolved against its BASE: the same page at the fragment.
  const std::size_t fragment = address.find('#');
  if (fragment != std::string::npos && !ownBase_.empty() && !ownPage_.empty() &&
      GWebvw_SameAddress(GWebvw_Unescape(address.substr(0, fragment)), ownBase_) &&
      GWebvw_SameAddress(GWebvw_WithoutFragment(lastLocation_), ownPage_)) {
    *cancel = true;
    GLOG_CHECK(viewer_->Navigate(ownPage_ + address.substr(fragment)));
    return STATUS_OK;
  }
  // A jump within the current page loads nothing and is not tracked.
  if (!GWebvw_SameAddress(GWebvw_WithoutFragment(address), GWebvw_WithoutFragment(lastLocation_))) {
    GLOG_CHECK(OnLoadState(address, WebLoadStarted));
  }
  return STATUS_OK;
}

// Each refusal warns, leaves cancel true and returns STATUS_CANCELLED; only a verb other than EXEC
// or FILE lets the navigation go on. Example: "exec,Program Links,editor,a.txt" runs the program
// of key editor with a.txt as its last word.
Status GWebPageLoader::FollowLink(const std::string& rawLink, bool* cancel) {
  *cancel = true;
  // Only the program's own page may start programs or open local files.
  if (ownPage_.empty() || !GWebvw_SameAddress(GWebvw_WithoutFragment(lastLocation_), ownPage_)) {
    host_->Warn(kWebvwTextNotOwnPage, std::string());
    return STATUS_CANCELLED;
  }
  std::string link = GWebvw_Unescape(rawLink);
  // The cut falls on the decoded text before splitting, so the last field may be shortened.
  if (link.size() > kLinkRoom) link.resize(kLinkRoom);
  std::vector<std::string> parts;
  std::int32_t count = 0;
  GLOG_CHECK(GStr_SplitFields(link, ',', &parts, 4, 0, &count));
  if (count < 4) {
    host_->Warn(kWebvwTextLinkParts, std::string());
    return STATUS_CANCELLED;
  }
  const std::string verb = Upper(parts[0]);
  if (verb != "EXEC" && verb != "FILE") {
    // Not ours after all: an ordinary address.
    *cancel = false;
    return STATUS_OK;
  }
  if (!GWebvw_SameAddress(parts[1], kWebvwLinkSection)) {
    host_->Warn(kWebvwTextNotLinkSection, parts[1]);
    return STATUS_CANCELLED;
  }
  std::string value;
  GLOG_CHECK(host_->ReadSetting(kWebvwLinkSection, parts[2], &value));
  if (value.empty()) {
    host_->Warn(kWebvwTextNoSetting, parts[2]);
    return STATUS_CANCELLED;
  }
  std::vector<std::string> setting;
  std::int32_t settingCount = 0;
  GLOG_CHECK(GStr_SplitFields(value, ',', &setting, 3, 0, &settingCount));
  // A second field in the setting is the replacement for "%s"; without it, "%s" stays as written.
  const bool replaced = settingCount >= 2;
  const std::string& argument = parts[3];
  if (verb == "EXEC") {
    std::vector<std::string> argv;
    GLOG_CHECK(GWebvw_SplitWords(setting[0], &argv));
    if (argv.empty()) {
      host_->Warn(kWebvwTextNoSetting, parts[2]);
      return STATUS_CANCELLED;
    }
    if (replaced) {
      for (std::string& word : argv) ReplaceAll(&word, "%s", setting[1]);
    }
    if (!argument.empty()) argv.push_back(argument);
    if (!host_->ConfirmRun(argv)) return STATUS_OK;
    if (host_->Launch(argv) != STATUS_OK) host_->Warn(kWebvwTextNoStart, argv[0]);
    return STATUS_OK;
  }
  std::string folder = setting[0];
  if (replaced) ReplaceAll(&folder, "%s", setting[1]);
  std::string name = argument;
  // Backslashes become slashes in both, so std::filesystem reads them as separators on this
  // platform.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string path;
  bool inside = false;
  GLOG_CHECK(GWebvw_FileInFolder(folder, name, &path, &inside));
  if (!inside) {
    host_->Warn(kWebvwTextOutsideFolder, name);
    return STATUS_CANCELLED;
  }
  GLOG_CHECK(viewer_->Navigate("file://" + path));
  return STATUS_OK;
}
