// The summary window's viewer over the engine's module: the load state, the history walk and the
// proxy address are kept here; the module only drives the engine's window.
#include "Wx/wxwebvw.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <wx/window.h>

#include "Log/log.h"

namespace {

std::string PercentEscape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The module, loaded once for the life of the program (never unloaded: its code runs the engine's
// windows), or why it could not be.
struct EngineModule {
  bool tried = false;
  GWxWebEngineMake make = nullptr;
  std::string file;
  std::string reason;
};

EngineModule& Module() {
  static EngineModule module;
  if (module.tried) return module;
  module.tried = true;
  // The program's own folder.
  std::string folder = ".";
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    const std::string path(exe, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) folder = path.substr(0, slash == 0 ? 1 : slash);
  }
  module.file = folder + (folder.back() == '/' ? "" : "/") + kWxWebModuleFile;
  // The loader's reason, without the file name it starts with (the message names the file).
  const auto reason = [](const char* error, const char* otherwise) {
    std::string text = error != nullptr ? error : otherwise;
    if (text.rfind(module.file + ": ", 0) == 0) text.erase(0, module.file.size() + 2);
    return text;
  };
  void* handle = ::dlopen(module.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    module.reason = reason(::dlerror(), "not loaded");
    return module;
  }
  ::dlerror();
  module.make = reinterpret_cast<GWxWebEngineMake>(::dlsym(handle, kWxWebModuleEntry));
  if (module.make == nullptr) module.reason = reason(::dlerror(), "its entry point is missing");
  return module;
}

}  // namespace

// The engine's window goes first: what it reports while it stops is not passed on.
GWxWebViewer::~GWxWebViewer() {
  closing_ = true;
  engine_.reset();
}

Status GWxWebViewer::LoadEngine(std::string* file, std::string* reason) {
  const EngineModule& module = Module();
  if (file != nullptr) *file = module.file;
  if (module.make != nullptr) return STATUS_OK;
  if (reason != nullptr) *reason = module.reason;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GWxWebViewer::Create(wxWindow* parent, GWebPageLoader* loader, std::unique_ptr<GWxWebViewer>* out,
                            int* fault) {
  if (parent == nullptr || loader == nullptr || out == nullptr || fault == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  *fault = 0;
  GLOG_CHECK(LoadEngine(nullptr, nullptr));
  std::unique_ptr<GWxWebViewer> viewer(new GWxWebViewer());
  viewer->loader_ = loader;
  viewer->engine_.reset(Module().make(parent, viewer.get(), fault));
  if (viewer->engine_ == nullptr) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  *out = std::move(viewer);
  return STATUS_OK;
}

bool GWxWebViewer::OnNavigating(const std::string& url) {
  if (closing_) return true;
  bool cancel = false;
  std::string location;
  (void)GetLocation(&location);
  const Status st = loader_->OnBeforeNavigate(url, &cancel);
  if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
  if (!cancel && (url.find('#') == std::string::npos ||
                  !GWebvw_SameAddress(GWebvw_WithoutFragment(url), GWebvw_WithoutFragment(location)))) {
    // A jump to a fragment of the page shown loads nothing and ends without a load event.
    started_ = true;
  }
  return cancel;
}

void GWxWebViewer::OnLoaded(const std::string& url) {
  // The engine's own error page for a load that failed is no page shown: the failure, reported
  // after it, says so and goes back.
  if (failed_ || closing_) return;
  started_ = false;
  Status st = loader_->OnLoadState(url, WebLoadDone);
  if (st == STATUS_OK) st = loader_->OnPageShown(url);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

// After the engine has put up its own error page, so that going back is not undone by it.
void GWxWebViewer::OnError(const std::string& url) {
  // A load that was given up (stopped, or left for another) is no failure of the page shown, nor
  // of a load begun since.
  if (closing_) return;
  if (loader_->IsLoadingAddress(url)) failed_ = true;
  started_ = false;
  // Called after the event, on the engine's window: it goes with the viewer, and the call with it.
  engine_->Window()->CallAfter([this, url] {
    failed_ = false;
    const Status st = loader_->OnLoadState(url, WebLoadFailed);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  });
}

// Pages that ask for a window of their own stay in this one.
void GWxWebViewer::OnNewWindow(const std::string& url) {
  if (closing_) return;
  const Status st = Navigate(url);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

wxWindow* GWxWebViewer::Window() const { return engine_ != nullptr ? engine_->Window() : nullptr; }

Status GWxWebViewer::Navigate(const std::string& address) {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  engine_->Load(address);
  return STATUS_OK;
}

bool GWxWebViewer::CanGoBack() const { return engine_ != nullptr && engine_->CanGoBack(); }

bool GWxWebViewer::CanGoForward() const { return engine_ != nullptr && engine_->CanGoForward(); }

Status GWxWebViewer::GoBack() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  if (engine_->CanGoBack()) engine_->GoBack();
  return STATUS_OK;
}

Status GWxWebViewer::GoForward() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  if (engine_->CanGoForward()) engine_->GoForward();
  return STATUS_OK;
}

Status GWxWebViewer::Reload() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  engine_->Reload();
  return STATUS_OK;
}

Status GWxWebViewer::Stop() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  engine_->Stop();
  return STATUS_OK;
}

Status GWxWebViewer::GetLocation(std::string* out) {
  if (engine_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = engine_->Location();
  return STATUS_OK;
}

Status GWxWebViewer::GetLoadState(const std::string&, std::int32_t* out) {
  if (engine_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Loading from the request until its end event, also before the engine calls itself busy.
  *out = failed_ ? WebLoadFailed : (started_ || engine_->IsBusy()) ? WebLoadLoading : WebLoadDone;
  return STATUS_OK;
}

Status GWxWebViewer::Knows(const std::string& address, bool* out) {
  if (engine_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = false;
  std::string location;
  GLOG_CHECK(GetLocation(&location));
  if (GWebvw_SameAddress(location, address)) *out = true;
  for (const std::string& item : engine_->History()) {
    if (GWebvw_SameAddress(item, address)) *out = true;
  }
  return STATUS_OK;
}

Status GWxWebViewer::SetProxy(const std::string& host, std::int32_t port, const std::string& user,
                              const std::string& password) {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::string uri;
  if (!host.empty()) {
    uri = "http://";
    if (!user.empty()) uri += PercentEscape(user) + ":" + PercentEscape(password) + "@";
    uri += host + ":" + std::to_string(port > 0 ? port : 80);
  }
  if (uri == proxy_) return STATUS_OK;
  if (!engine_->SetProxy(uri)) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  proxy_ = uri;
  return STATUS_OK;
}

Status GWxWebViewer::Copy() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const bool whole = !engine_->HasSelection();
  if (whole) engine_->SelectAll();
  engine_->Copy();
  if (whole) engine_->ClearSelection();
  return STATUS_OK;
}

Status GWxWebViewer::Print() {
  if (engine_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  engine_->Print();
  return STATUS_OK;
}

Status GWxWebViewer::PageText(std::string* out) const {
  if (engine_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = engine_->PageSource();
  return STATUS_OK;
}
