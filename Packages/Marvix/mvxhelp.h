// Help: one HTML help book per interface language, shown by wx's HTML help viewer at the context
// on top of the help-context stack (Help/help.h).
//
// The book of a language is ZQV51<CODE>.htb in the resource folder: English for English, German,
// Italian and Spanish, French for French. A language without a book of its own, or whose book is
// missing, uses the English book. The book's contents give each topic the numeric contexts that
// the dialogs push; a context the book does not know shows the contents.
//
// The viewer starts on the first request. When it cannot start (no book, a damaged book) the
// failure is traced and the program goes on without help. On GTK, F1 is seen by the program
// itself: in a dialog or the main window it shows help at the current context; F1 in an open menu
// and the native file dialogs' own help do not exist there.
//
// Under MARVIX_TEST=1 every request is also recorded ("[help] <context>" in the box log), and the
// test channel reads the last one.
#pragma once

#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Resid/resid.h"

inline constexpr int GCMD_HELP_CONTENTS = 31901;
inline constexpr int GCMD_HELP_SEARCH = 31902;
inline constexpr int GCMD_HELP_ON_HELP = 31903;

// The file name of the book for the language ("ZQV51ENG.htb"); 5000 for a language without one.
[[nodiscard]] Status GMarvix_HelpBookName(LanguageNumber language, std::string* out);
// The book path for the language in folder (ending in '/'), falling back to English when the
// language has no book of its own or its book is missing. A folder of 247 characters or more
// gives folder + "?" (no book is found there).
[[nodiscard]] Status GMarvix_HelpBookPath(LanguageNumber language, const std::string& folder, std::string* out);

// Chooses the book for the interface language (the start step and the language switch call it).
[[nodiscard]] Status GMarvix_SetHelpFile(LanguageNumber language);
const std::string& GMarvix_HelpFile();
// Installs the viewer behind GHelp_ShowCurrent; removed (and the viewer closed) at exit.
void GMarvix_InstallHelpViewer();
void GMarvix_RemoveHelpViewer();
// The help commands: the contents, the index (search), and the page on using help.
[[nodiscard]] Status GMarvix_ShowHelpContents();
[[nodiscard]] Status GMarvix_ShowHelpSearch();
[[nodiscard]] Status GMarvix_ShowHelpOnHelp();
// Opens the book at the context (the contents when the book has no such context).
[[nodiscard]] Status GMarvix_ShowHelpContext(HelpContextId context);

// True for a window of the help viewer (F1 there is the viewer's own).
class wxWindow;
bool GMarvix_IsHelpWindow(wxWindow* window);

// For the test channel: the last context asked for (-1 none; 0 the contents), whether the viewer
// is open, the page it shows; and closing it.
struct GHelpState {
  int lastContext = -1;
  bool open = false;
  std::string page;
  std::string book;
};
GHelpState GMarvix_GetHelpState();
void GMarvix_CloseHelp();
