// The preferences dialog (template 3013): the background colours of labels and of the selection,
// six switches of [UserPreferences], the interface language, and the web proxy server and login.
// OK writes every choice to mvxt5.ini at once and updates the program's preferences
// (Prefs/prefs.h) so that they take effect without a restart; Cancel writes nothing.
//
// GPrefsChoices is the dialog's content without a window: GPrefsDialog_Load fills it from the
// program's values, GPrefsDialog_Apply writes it in the dialog's order (a failing step ends the
// work with its status; the steps before it stay written). The language switch and the titles
// that follow are the main frame's (GMarvix_RunPreferences).
//
// The proxy password is shown masked, kept only in memory while the dialog is open, and written
// only through GPrefs_WriteProxyLogin (enciphered).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Dialog/dialog.h"
#include "Lang/lang.h"
#include "Log/status.h"

class GMainFrame;

inline constexpr DialogTemplateId GPREFS_TEMPLATE = 3013;
inline constexpr TextId GPREFS_TEXT_BAD_PORT{10722};
inline constexpr TextId GPREFS_TEXT_PORT_WITHOUT_SERVER{10732};
inline constexpr std::size_t GPREFS_MAX_PROXY_TEXT = 99;

struct GPrefsChoices {
  int labelRow = 0;       // rows of NamedColours
  int selectionRow = 0;
  bool categoriesOnLoading = true;
  bool autoTile = false;
  bool zeroAsNumber = true;   // ZeroTreatment "0"
  bool cursorDown = false;    // CursorMovement "Down"
  bool sortExtracts = true;   // SortQXX
  bool displayTitle = true;
  LanguageNumber language = 0;  // 0: none chosen
  bool proxyAvailable = false;  // the sockets library is there: the proxy fields are used
  std::string host;
  std::string port;
  std::string user;
  std::string password;
};

// The dialog's opening state; languages receives each loaded language with its name in the
// current interface language.
[[nodiscard]] Status GPrefsDialog_Load(GPrefsChoices* out, std::vector<std::pair<LanguageNumber, std::string>>* languages);
// A port text the proxy setting takes: empty (80), or 1 to 65535 in decimal.
bool GPrefsDialog_PortIsValid(const std::string& port);
// Writes the choices; *switchTo receives the language to switch to (0 none) and *titleChanged
// whether DisplayTitle changed.
[[nodiscard]] Status GPrefsDialog_Apply(const GPrefsChoices& choices, LanguageNumber* switchTo, bool* titleChanged);

// Runs the dialog from the main frame (command 31805): after OK, the language switch, the
// documents' titles and a refresh of every view.
[[nodiscard]] Status GMarvix_RunPreferences(GMainFrame* frame);
