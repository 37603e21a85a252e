// The web-page viewer of the summary window: JavaScript off, proxy settings through the engine's
// own network settings, and its navigating, loaded and error events handed to a GWebPageLoader.
// The engine's window is made by the module of Wx/wxwebeng.h, loaded the first time a viewer is
// made.
#pragma once

#include <memory>
#include <string>

#include "Log/status.h"
#include "Webvw/webvw.h"
#include "Wx/wxwebeng.h"

class wxWindow;

class GWxWebViewer : public GWebViewer, private GWxWebEngineEvents {
 public:
  ~GWxWebViewer() override;
  // Loads the engine's module once (later calls answer at once). When it cannot be loaded: a
  // failure, with the module's file and the loader's reason.
  [[nodiscard]] static Status LoadEngine(std::string* file, std::string* reason);
  // Makes the viewer on parent, its events going to loader. Fails (nothing made) when the module
  // cannot be loaded (see LoadEngine), the engine cannot be made or JavaScript cannot be turned
  // off; fault says which of the last two (GWxWebEngineFault).
  [[nodiscard]] static Status Create(wxWindow* parent, GWebPageLoader* loader, std::unique_ptr<GWxWebViewer>* out,
                                     int* fault);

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

  // The engine's window.
  wxWindow* Window() const;
  // The page's text as the engine holds it; for the tests.
  [[nodiscard]] Status PageText(std::string* out) const;
  // A viewer is only made with JavaScript off.
  bool JavaScriptOff() const { return engine_ != nullptr; }

 private:
  GWxWebViewer() = default;
  // GWxWebEngineEvents.
  bool OnNavigating(const std::string& url) override;
  void OnLoaded(const std::string& url) override;
  void OnError(const std::string& url) override;
  void OnNewWindow(const std::string& url) override;

  std::unique_ptr<GWxWebEngine> engine_;
  GWebPageLoader* loader_ = nullptr;
  bool failed_ = false;
  bool started_ = false;
  bool closing_ = false;
  std::string proxy_;
};
