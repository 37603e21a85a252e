// The web-page viewer of the summary window on wxWebView (WebKitGTK): JavaScript off, proxy
// settings through the engine's own network settings, and its navigating, loaded and error events
// handed to a GWebPageLoader.
#pragma once

#include <memory>

#include "Log/status.h"
#include "Webvw/webvw.h"

class wxWindow;
class wxWebView;

class GWxWebViewer : public GWebViewer {
 public:
  ~GWxWebViewer() override;
  // Makes the viewer on parent, its events going to loader. Fails (nothing made) when the engine
  // cannot be made or JavaScript cannot be turned off.
  [[nodiscard]] static Status Create(wxWindow* parent, GWebPageLoader* loader, std::unique_ptr<GWxWebViewer>* out);

  [[nodiscard]] Status Navigate(const std::string& address) override;
  [[nodiscard]] Status Reload() override;
  [[nodiscard]] Status Stop() override;
  [[nodiscard]] Status GetLocation(std::string* out) override;
  [[nodiscard]] Status GetLoadState(const std::string& address, std::int32_t* out) override;
  [[nodiscard]] Status Knows(const std::string& address, bool* out) override;
  [[nodiscard]] Status SetProxy(const std::string& host, std::int32_t port, const std::string& user,
                                const std::string& password) override;
  [[nodiscard]] Status Copy() override;
  [[nodiscard]] Status Print() override;

  // The viewer's history: the pages shown before and after the one in front.
  bool CanGoBack() const;
  bool CanGoForward() const;
  [[nodiscard]] Status GoBack();
  [[nodiscard]] Status GoForward();

  wxWebView* Window() const { return view_; }
  // Whether the page's text (the selection made by select-all) has the text; for the tests.
  [[nodiscard]] Status PageText(std::string* out) const;
  bool JavaScriptOff() const { return javaScriptOff_; }

 private:
  GWxWebViewer() = default;
  wxWebView* view_ = nullptr;
  GWebPageLoader* loader_ = nullptr;
  bool failed_ = false;
  bool started_ = false;
  bool javaScriptOff_ = false;
  std::string proxy_;
};
