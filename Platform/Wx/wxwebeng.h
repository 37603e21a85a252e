// The web engine's window behind a narrow interface. The engine (wxWebView on WebKitGTK) and the
// libraries it needs are loaded with the module libmarvix_web.so, from the program's own folder,
// the first time a summary window needs a viewer: a start does not load them. The module knows
// nothing of the program: its window's events come back through GWxWebEngineEvents, and it
// answers in plain values (addresses in UTF-8).
#pragma once

#include <string>
#include <vector>

class wxWindow;

// The window's events, called on the main thread while the window lives.
class GWxWebEngineEvents {
 public:
  virtual ~GWxWebEngineEvents() = default;
  // A request to go to url; true refuses it.
  virtual bool OnNavigating(const std::string& url) = 0;
  virtual void OnLoaded(const std::string& url) = 0;
  // A load that failed or was given up; the engine has put up its own error page.
  virtual void OnError(const std::string& url) = 0;
  // A page asks for a window of its own for url.
  virtual void OnNewWindow(const std::string& url) = 0;
};

class GWxWebEngine {
 public:
  // The window goes with the engine.
  virtual ~GWxWebEngine() = default;
  virtual wxWindow* Window() const = 0;
  virtual void Load(const std::string& url) = 0;
  // The address shown; empty before the first page.
  virtual std::string Location() const = 0;
  virtual bool IsBusy() const = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  // The addresses before and after the one shown.
  virtual std::vector<std::string> History() const = 0;
  // The proxy of the engine's network settings ("http://[user:password@]host:port"; empty: the
  // system's). False when the engine offers no such setting.
  virtual bool SetProxy(const std::string& uri) = 0;
  virtual bool HasSelection() const = 0;
  virtual void SelectAll() = 0;
  virtual void ClearSelection() = 0;
  virtual void Copy() = 0;
  virtual void Print() = 0;
  virtual std::string PageSource() const = 0;
};

// Why the engine's window could not be made.
enum GWxWebEngineFault : int {
  GWxWebEngineNoBackend = 1,    // the engine is not available
  GWxWebEngineNoWindow = 2,     // the engine made no window
  GWxWebEngineScriptsOn = 3,    // JavaScript could not be turned off
};

// The module's file, in the program's folder, and its one entry point (extern "C"). The entry makes
// the engine's window on parent with JavaScript off; null with the fault in *why when it cannot.
inline constexpr const char* kWxWebModuleFile = "libmarvix_web.so";
inline constexpr const char* kWxWebModuleEntry = "GWxWebEngine_Make_1";
using GWxWebEngineMake = GWxWebEngine* (*)(wxWindow* parent, GWxWebEngineEvents* events, int* why);
