// The summary window's viewer on wxWebView. The few engine settings that wxWebView does not offer
// (JavaScript, the proxy) are reached through the engine's C functions, looked up at run time in
// the library that wxWebView has loaded.
#include "Wx/wxwebvw.h"

#include <dlfcn.h>

#include <cstdlib>
#include <wx/webview.h>

#include "Log/log.h"
#include "Wx/wxtext.h"

namespace {

using GetSettingsFn = void* (*)(void*);
using SetBoolFn = void (*)(void*, int);
using GetBoolFn = int (*)(void*);
using GetContextFn = void* (*)(void*);
using NewProxyFn = void* (*)(const char*, const char* const*);
using FreeProxyFn = void (*)(void*);
using SetProxyFn = void (*)(void*, int, void*);

template <class F>
F Lookup(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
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

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

// The owner deletes the viewer before the parent window goes; the engine's window goes with it,
// so no event reaches a viewer that is gone.
GWxWebViewer::~GWxWebViewer() {
  if (view_ != nullptr) {
    view_->Stop();
    view_->Destroy();
  }
}

Status GWxWebViewer::Create(wxWindow* parent, GWebPageLoader* loader, std::unique_ptr<GWxWebViewer>* out) {
  if (parent == nullptr || loader == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  // Without a GPU (a virtual display) the engine draws nothing in its compositing mode.
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  std::unique_ptr<GWxWebViewer> viewer(new GWxWebViewer());
  viewer->loader_ = loader;
  wxWebView* view = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, parent->GetClientSize(),
                                   wxWebViewBackendDefault, wxBORDER_NONE);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  viewer->javaScriptOff_ = TurnOffJavaScript(view->GetNativeBackend());
  if (!viewer->javaScriptOff_) {
    view->Destroy();
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  view->EnableContextMenu(false);
  GWxWebViewer* self = viewer.get();
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [self](wxWebViewEvent& event) {
    bool cancel = false;
    const std::string url = Utf8(event.GetURL());
    std::string location;
    (void)self->GetLocation(&location);
    const Status st = self->loader_->OnBeforeNavigate(url, &cancel);
    if (st != STATUS_OK && st != STATUS_CANCELLED) (void)GLOG_TRACE(st);
    if (cancel) {
      event.Veto();
    } else if (url.find('#') == std::string::npos ||
               !GWebvw_SameAddress(GWebvw_WithoutFragment(url), GWebvw_WithoutFragment(location))) {
      // A jump to a fragment of the page shown loads nothing and ends without a load event.
      self->started_ = true;
    }
  });
  view->Bind(wxEVT_WEBVIEW_LOADED, [self](wxWebViewEvent& event) {
    // The engine's own error page for a load that failed is no page shown: the failure, reported
    // after it, says so and goes back.
    if (self->failed_) return;
    self->started_ = false;
    const std::string url = Utf8(event.GetURL());
    Status st = self->loader_->OnLoadState(url, WebLoadDone);
    if (st == STATUS_OK) st = self->loader_->OnPageShown(url);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  });
  // After the engine has put up its own error page, so that going back is not undone by it.
  view->Bind(wxEVT_WEBVIEW_ERROR, [self, view](wxWebViewEvent& event) {
    // A load that was given up (stopped, or left for another) is no failure of the page shown, nor
    // of a load begun since.
    const std::string url = Utf8(event.GetURL());
    if (self->loader_->IsLoadingAddress(url)) self->failed_ = true;
    self->started_ = false;
    view->CallAfter([self, url] {
      self->failed_ = false;
      const Status st = self->loader_->OnLoadState(url, WebLoadFailed);
      if (st != STATUS_OK) (void)GLOG_TRACE(st);
    });
  });
  // Pages that ask for a window of their own stay in this one.
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [self](wxWebViewEvent& event) {
    const Status st = self->Navigate(Utf8(event.GetURL()));
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  });
  viewer->view_ = view;
  *out = std::move(viewer);
  return STATUS_OK;
}

Status GWxWebViewer::Navigate(const std::string& address) {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  view_->LoadURL(wxString::FromUTF8(address));
  return STATUS_OK;
}

bool GWxWebViewer::CanGoBack() const { return view_ != nullptr && view_->CanGoBack(); }

bool GWxWebViewer::CanGoForward() const { return view_ != nullptr && view_->CanGoForward(); }

Status GWxWebViewer::GoBack() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  if (view_->CanGoBack()) view_->GoBack();
  return STATUS_OK;
}

Status GWxWebViewer::GoForward() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  if (view_->CanGoForward()) view_->GoForward();
  return STATUS_OK;
}

Status GWxWebViewer::Reload() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  failed_ = false;
  view_->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
  return STATUS_OK;
}

Status GWxWebViewer::Stop() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  view_->Stop();
  return STATUS_OK;
}

Status GWxWebViewer::GetLocation(std::string* out) {
  if (view_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const wxString url = view_->GetCurrentURL();
  *out = url == wxWebViewDefaultURLStr ? std::string() : Utf8(url);
  return STATUS_OK;
}

Status GWxWebViewer::GetLoadState(const std::string&, std::int32_t* out) {
  if (view_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Loading from the request until its end event, also before the engine calls itself busy.
  *out = failed_ ? WebLoadFailed : (started_ || view_->IsBusy()) ? WebLoadLoading : WebLoadDone;
  return STATUS_OK;
}

Status GWxWebViewer::Knows(const std::string& address, bool* out) {
  if (view_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = false;
  std::string location;
  GLOG_CHECK(GetLocation(&location));
  if (GWebvw_SameAddress(location, address)) *out = true;
  for (const auto& list : {view_->GetBackwardHistory(), view_->GetForwardHistory()}) {
    for (const auto& item : list) {
      if (GWebvw_SameAddress(Utf8(item->GetUrl()), address)) *out = true;
    }
  }
  return STATUS_OK;
}

Status GWxWebViewer::SetProxy(const std::string& host, std::int32_t port, const std::string& user,
                              const std::string& password) {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::string uri;
  if (!host.empty()) {
    uri = "http://";
    if (!user.empty()) uri += PercentEscape(user) + ":" + PercentEscape(password) + "@";
    uri += host + ":" + std::to_string(port > 0 ? port : 80);
  }
  if (uri == proxy_) return STATUS_OK;
  const auto getContext = Lookup<GetContextFn>("webkit_web_view_get_context");
  const auto newProxy = Lookup<NewProxyFn>("webkit_network_proxy_settings_new");
  const auto freeProxy = Lookup<FreeProxyFn>("webkit_network_proxy_settings_free");
  const auto setProxy = Lookup<SetProxyFn>("webkit_web_context_set_network_proxy_settings");
  if (getContext == nullptr || newProxy == nullptr || freeProxy == nullptr || setProxy == nullptr)
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  void* context = getContext(view_->GetNativeBackend());
  if (context == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (uri.empty()) {
    setProxy(context, kProxyDefault, nullptr);
  } else {
    void* settings = newProxy(uri.c_str(), nullptr);
    setProxy(context, kProxyCustom, settings);
    freeProxy(settings);
  }
  proxy_ = uri;
  return STATUS_OK;
}

Status GWxWebViewer::Copy() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const bool whole = !view_->HasSelection();
  if (whole) view_->SelectAll();
  view_->Copy();
  if (whole) view_->ClearSelection();
  return STATUS_OK;
}

Status GWxWebViewer::Print() {
  if (view_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  view_->Print();
  return STATUS_OK;
}

Status GWxWebViewer::PageText(std::string* out) const {
  if (view_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = Utf8(view_->GetPageSource());
  return STATUS_OK;
}
