// The module libmarvix_web.so: the web engine's window on wxWebView (WebKitGTK). The few engine
// settings that wxWebView does not offer (JavaScript, the proxy) are reached through the engine's
// C functions, looked up at run time in the library that wxWebView has loaded.
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <wx/webview.h>

#include "Wx/wxwebeng.h"

namespace {

using GetSettingsFn = void* (*)(void*);
using SetBoolFn = void (*)(void*, int);
using GetBoolFn = int (*)(void*);
using GetContextFn = void* (*)(void*);
using NewProxyFn = void* (*)(const char*, const char* const*);
using FreeProxyFn = void (*)(void*);
using SetProxyFn = void (*)(void*, int, void*);

// The module and the libraries it loaded with it (the engine's among them): the program that
// loads the module keeps them out of its own scope.
void* OwnLibraries() {
  static void* const handle = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnLibraries), &info) == 0 || info.dli_fname == nullptr) return (void*)nullptr;
    return ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }();
  return handle;
}

template <class F>
F Lookup(const char* name) {
  void* handle = OwnLibraries();
  return handle != nullptr ? reinterpret_cast<F>(::dlsym(handle, name)) : nullptr;
}

// Proxy modes of the engine's network settings.
constexpr int kProxyDefault = 0;
constexpr int kProxyCustom = 2;

// JavaScript off for the view; true when the engine confirms it.
bool TurnOffJavaScript(void* native) {
  const auto getSettings = Lookup<GetSettingsFn>("webkit_web_view_get_settings");
  const auto setJs = Lookup<SetBoolFn>("webkit_settings_set_enable_javascript");
  const auto getJs = Lookup<GetBoolFn>("webkit_settings_get_enable_javascript");
  if (native == nullptr || getSettings == nullptr || setJs == nullptr || getJs == nullptr) return false;
  void* settings = getSettings(native);
  if (settings == nullptr) return false;
  setJs(settings, 0);
  return getJs(settings) == 0;
}

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

class Engine : public GWxWebEngine {
 public:
  explicit Engine(wxWebView* view) : view_(view) {}
  // The engine's window goes with it, so no event reaches an owner that is gone.
  ~Engine() override {
    view_->Stop();
    view_->Destroy();
  }
  wxWindow* Window() const override { return view_; }
  void Load(const std::string& url) override { view_->LoadURL(wxString::FromUTF8(url)); }
  std::string Location() const override {
    const wxString url = view_->GetCurrentURL();
    return url == wxWebViewDefaultURLStr ? std::string() : Utf8(url);
  }
  bool IsBusy() const override { return view_->IsBusy(); }
  // The engine's empty start page, made with the window, stays in its history before the first
  // page: going back to it would leave an empty window, so it is no page to go back to.
  bool CanGoBack() const override {
    if (!view_->CanGoBack()) return false;
    const auto back = view_->GetBackwardHistory();
    return back.empty() || back.back()->GetUrl() != wxWebViewDefaultURLStr;
  }
  bool CanGoForward() const override { return view_->CanGoForward(); }
  void GoBack() override {
    if (CanGoBack()) view_->GoBack();
  }
  void GoForward() override { view_->GoForward(); }
  void Reload() override { view_->Reload(wxWEBVIEW_RELOAD_NO_CACHE); }
  void Stop() override { view_->Stop(); }
  std::vector<std::string> History() const override {
    std::vector<std::string> out;
    for (const auto& list : {view_->GetBackwardHistory(), view_->GetForwardHistory()}) {
      for (const auto& item : list) out.push_back(Utf8(item->GetUrl()));
    }
    return out;
  }
  bool SetProxy(const std::string& uri) override {
    const auto getContext = Lookup<GetContextFn>("webkit_web_view_get_context");
    const auto newProxy = Lookup<NewProxyFn>("webkit_network_proxy_settings_new");
    const auto freeProxy = Lookup<FreeProxyFn>("webkit_network_proxy_settings_free");
    const auto setProxy = Lookup<SetProxyFn>("webkit_web_context_set_network_proxy_settings");
    if (getContext == nullptr || newProxy == nullptr || freeProxy == nullptr || setProxy == nullptr) return false;
    void* context = getContext(view_->GetNativeBackend());
    if (context == nullptr) return false;
    if (uri.empty()) {
      setProxy(context, kProxyDefault, nullptr);
    } else {
      void* settings = newProxy(uri.c_str(), nullptr);
      setProxy(context, kProxyCustom, settings);
      freeProxy(settings);
    }
    return true;
  }
  bool HasSelection() const override { return view_->HasSelection(); }
  void SelectAll() override { view_->SelectAll(); }
  void ClearSelection() override { view_->ClearSelection(); }
  void Copy() override { view_->Copy(); }
  void Print() override { view_->Print(); }
  std::string PageSource() const override { return Utf8(view_->GetPageSource()); }

 private:
  wxWebView* view_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) GWxWebEngine* GWxWebEngine_Make_1(wxWindow* parent,
                                                                                    GWxWebEngineEvents* events,
                                                                                    int* why) {
  if (parent == nullptr || events == nullptr || why == nullptr) return nullptr;
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
    *why = GWxWebEngineNoBackend;
    return nullptr;
  }
  // Without a GPU (a virtual display) the engine draws nothing in its compositing mode.
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  wxWebView* view = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, parent->GetClientSize(),
                                   wxWebViewBackendDefault, wxBORDER_NONE);
  if (view == nullptr) {
    *why = GWxWebEngineNoWindow;
    return nullptr;
  }
  if (!TurnOffJavaScript(view->GetNativeBackend())) {
    view->Destroy();
    *why = GWxWebEngineScriptsOn;
    return nullptr;
  }
  view->EnableContextMenu(false);
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [events](wxWebViewEvent& event) {
    if (events->OnNavigating(Utf8(event.GetURL()))) event.Veto();
  });
  view->Bind(wxEVT_WEBVIEW_LOADED, [events](wxWebViewEvent& event) { events->OnLoaded(Utf8(event.GetURL())); });
  view->Bind(wxEVT_WEBVIEW_ERROR, [events](wxWebViewEvent& event) { events->OnError(Utf8(event.GetURL())); });
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW,
             [events](wxWebViewEvent& event) { events->OnNewWindow(Utf8(event.GetURL())); });
  return new Engine(view);
}
