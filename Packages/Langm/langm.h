// Language bundles and texts by id.
//
// Every user-visible text, menu, cursor and dialog template lives in a language bundle: one file
// XRSC<code>.xrs per interface language (a zip holding strings.txt, and for the user interface
// menus.xrc, dialogs.xrc and cursors/), found in the resource folder: $MARVIX_RESOURCES, else the
// program's folder. GLangm_Load opens every bundle present, in the order of the language table,
// and makes the first one current; GLangm_SetLanguage switches. Texts a bundle lacks are looked
// up in the string file (Strfl/strfl.h) opened by GLangm_LoadStringStore.
//
// Texts are printf formats. They are formatted by the checked formatter of Langm/fmt.h: a text
// whose conversions do not fit the arguments is refused with 5000 and never misread.
//
// Boxes go through the seam of Langm/msgbox.h.
//
// All calls return a Status; all but GLangm_Load, GLangm_Unload, GLangm_GetResourceFolder and
// GLangm_ShowPendingMessage give 5007 while no bundle set is loaded. One thread: the current
// language is global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Langm/fmt.h"
#include "Langm/msgbox.h"
#include "Log/status.h"

inline constexpr Status STATUS_LANGM_NOT_LOADED = 5570;   // the language's bundle is not loaded
inline constexpr Status STATUS_LANGM_NO_CURRENT = 5571;   // no language is current
inline constexpr Status STATUS_LANGM_NO_TEXT = 5572;      // text, menu or cursor missing
inline constexpr Status STATUS_LANGM_NO_BUNDLE = 5573;    // not one bundle could be loaded

// The prefix of the bundle names, and the name of the string file.
inline constexpr const char* GLANGM_PREFIX = "XRSC";
inline constexpr const char* GLANGM_BUNDLE_EXTENSION = ".xrs";
inline constexpr const char* GLANGM_STRING_FILE = "xrsc.ini";
// The room of texts read with a fixed buffer (GLangm_FormatTextIn from a bundle, GLangm_Inform,
// GLangm_Warn and its variants): longer texts are cut to it.
inline constexpr std::size_t GLANGM_SHORT_TEXT = 255;

// The question kinds of GLangm_Question and its answers.
inline constexpr int GLANGM_ASK_OK_CANCEL = 0;
inline constexpr int GLANGM_ASK_YES_NO = 1;
inline constexpr int GLANGM_ASK_YES_NO_CANCEL = 2;
inline constexpr int GLANGM_ASK_RETRY_CANCEL = 3;
inline constexpr int GLANGM_ANSWER_OK = 0;
inline constexpr int GLANGM_ANSWER_CANCEL = 1;
inline constexpr int GLANGM_ANSWER_YES = 2;
inline constexpr int GLANGM_ANSWER_NO = 3;
inline constexpr int GLANGM_ANSWER_RETRY = 4;

// One loaded language bundle. The user interface reads its menus, dialogs and cursors from it.
class GLangBundle {
 public:
  ~GLangBundle();
  GLangBundle(const GLangBundle&) = delete;
  GLangBundle& operator=(const GLangBundle&) = delete;

  const std::string& path() const { return path_; }
  LanguageNumber language() const { return language_; }
  // The text of id, or null.
  const std::string* FindText(std::int32_t id) const;
  bool HasEntry(std::string_view name) const;
  // The bytes of an entry of the bundle ("menus.xrc", "cursors/finger.png"); 5572 when the bundle
  // has none, 5000 when it cannot be read.
  [[nodiscard]] Status ReadEntry(std::string_view name, std::string* out) const;

 private:
  friend struct GLangBundleLoader;
  GLangBundle() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  LanguageNumber language_ = 0;
};

// --- Loading and languages ------------------------------------------------------------------

// Opens the bundles prefix<code>.xrs (the application passes "XRSC"; a prefix without a folder is
// looked for in the resource folder). A missing bundle is skipped; a bundle that exists but cannot
// be read gives 5000 with a pending message naming it; none at all gives 5573 with the pending
// message "Missing XRSCxxx.DLL Language Resource File.". A second load, or a prefix of more than
// 253 characters, gives 5000. Every failure leaves nothing loaded.
[[nodiscard]] Status GLangm_Load(std::string_view prefix);
// Closes every bundle; 0 also when nothing is loaded.
[[nodiscard]] Status GLangm_Unload();
// 5571 when no language is current.
[[nodiscard]] Status GLangm_GetLanguage(LanguageNumber* out);
// 6430 for a number outside the table, 5570 when its bundle is not loaded. Also sets the message
// language of the trail.
[[nodiscard]] Status GLangm_SetLanguage(LanguageNumber language);
// The current bundle; 5570 when none is.
[[nodiscard]] Status GLangm_GetResourceHandle(const GLangBundle** out);
[[nodiscard]] Status GLangm_IsLanguageLoaded(LanguageNumber language, bool* out);
// Opens the string file (closing an open one first); a path without a folder is looked for in the
// resource folder. The application passes GLANGM_STRING_FILE.
[[nodiscard]] Status GLangm_LoadStringStore(const std::string& path);
// $MARVIX_RESOURCES when set, else the program's folder; with a trailing '/'.
[[nodiscard]] Status GLangm_GetResourceFolder(std::string* out);

// --- Texts ----------------------------------------------------------------------------------

// The text in the current language: from the current bundle, else from the string file; 5572
// when neither has it.
[[nodiscard]] Status GLangm_GetText(TextId id, std::string* out);

// The forms below take printf arguments; they end in these functions.
[[nodiscard]] Status GLangm_FormatTextV(TextId id, std::string* out, const GFmtArg* args, std::size_t count);
[[nodiscard]] Status GLangm_FormatTextInV(TextId id, LanguageNumber language, std::string* out,
                                          const GFmtArg* args, std::size_t count);
Status GLangm_TraceErrorTextV(TextId id, const GFmtArg* args, std::size_t count);
Status GLangm_SetErrorTextV(TextId id, Status code, const GFmtArg* args, std::size_t count);
[[nodiscard]] Status GLangm_MessageBoxV(int kind, TextId id, const GFmtArg* args, std::size_t count);
[[nodiscard]] Status GLangm_MessageBoxCancelV(int kind, TextId id, const GFmtArg* args, std::size_t count);
[[nodiscard]] Status GLangm_QuestionV(int kind, int* answer, TextId id, const GFmtArg* args, std::size_t count);

// GLangm_GetText formatted with the arguments.
template <class... A>
[[nodiscard]] Status GLangm_FormatText(TextId id, std::string* out, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_FormatTextV(id, out, list, sizeof...(A));
}

// The same in a given language (0 means English): from that language's bundle when it is loaded
// and has the text (cut to 255 characters), else from the string file; 6430 for a number outside
// the table, 5572 when neither has the text.
template <class... A>
[[nodiscard]] Status GLangm_FormatTextIn(TextId id, LanguageNumber language, std::string* out, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_FormatTextInV(id, language, out, list, sizeof...(A));
}

// Formats the text (current language, string-file fallback) and records it in the trail: one
// entry with status 5000 and the text as pending message. Returns 5000, or the failure of getting
// or formatting the text.
template <class... A>
Status GLangm_TraceErrorText(TextId id, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_TraceErrorTextV(id, list, sizeof...(A));
}

// Formats the text (current bundle only) and makes it the pending message; returns code, which
// the caller traces as its own failure. Returns the failure of getting or formatting the text
// (5572, 5000) in its place.
template <class... A>
Status GLangm_SetErrorText(TextId id, Status code, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_SetErrorTextV(id, code, list, sizeof...(A));
}

// --- Boxes (modal, through the seam; texts from the current bundle only) ---------------------

// Shows the formatted text with an OK button: error icon for kind 3, warning for any other
// non-zero kind, information for 0. 0 once shown.
template <class... A>
[[nodiscard]] Status GLangm_MessageBox(int kind, TextId id, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_MessageBoxV(kind, id, list, sizeof...(A));
}

// As GLangm_MessageBox, but 2 once shown, so the caller's command ends quietly as cancelled.
template <class... A>
[[nodiscard]] Status GLangm_MessageBoxCancel(int kind, TextId id, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_MessageBoxCancelV(kind, id, list, sizeof...(A));
}

// Asks the formatted text: kind 0 OK/Cancel, 1 Yes/No, 2 Yes/No/Cancel, 3 Retry/Cancel (other
// kinds: 5000, nothing shown). answer: OK 0, Cancel 1, Yes 2, No 3, Retry 4; any other button
// gives 5000.
template <class... A>
[[nodiscard]] Status GLangm_Question(int kind, int* answer, TextId id, const A&... args) {
  const GFmtArg list[] = {GFmtArg(args)..., GFmtArg()};
  return GLangm_QuestionV(kind, answer, id, list, sizeof...(A));
}

// Shows the text (not formatted, at most 255 characters) with the information icon; 0.
[[nodiscard]] Status GLangm_Inform(TextId id);
// Shows the text (not formatted, at most 255 characters) with the warning icon, unless code is 0
// or 2; returns 2 either way.
[[nodiscard]] Status GLangm_Warn(TextId id, Status code);
// As GLangm_Warn, the text formatted with the value; a text holding no "%d", "%ld" or "%s" gets
// ": %ld" (": %s") appended first.
[[nodiscard]] Status GLangm_WarnWithNumber(TextId id, long value, Status code);
[[nodiscard]] Status GLangm_WarnWithText(TextId id, const char* text, Status code);
// When the process has a pending message: clears it, shows it with the warning icon and returns
// 2; otherwise 0.
[[nodiscard]] Status GLangm_ShowPendingMessage();
