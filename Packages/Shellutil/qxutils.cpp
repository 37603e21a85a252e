/*
 * Shell helpers shared by the windows: texts fetched by id into one static buffer, the program's
 * message box and its caption, centring and running dialogs under a help context, file-dialog
 * filter lists, a family of file-name operations chosen by the high byte of an operation code,
 * letter-keyed parsing of dimension-file words, and per-language profile lookups. Most helpers
 * stand alone. GMarvix_ShowMessage relies on GMarvix_LoadText and GMarvix_MessageCaption. The
 * file-name operations rely on the Pairs filter parser and on KindExtension. A pointer returned by
 * GMarvix_LoadText is overwritten by the next call, so callers copy it into a std::string first,
 * as the message helpers do.
 */
#include "Shellutil/qxutils.h"

#include <cstring>

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/window.h>

#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Posix/profile.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {
// Backing store for GMarvix_LoadText; every call overwrites it, so the text stays valid only until
// the next call.
char g_text[256];

bool IsSeparator(char c) { return c == '/'; }

// The low byte of operation is the FileKind; the high byte, the operation itself, is masked off
// here. The status goes out through st so callers can choose whether to fall back or fail.
std::string KindExtension(unsigned operation, Status* st) {
  std::string ext;
  *st = GFnutil_GetKindExtension(static_cast<FileKind>(operation & 0xFF), &ext);
  return ext;
}

// The pairs of a filter list: {description, pattern} in order.
std::vector<std::pair<std::string, std::string>> Pairs(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = 0;
  // Stops at an empty description (the list's closing zero) or when a zero terminator is missing,
  // so a truncated list yields only its complete pairs.
  while (pos < list.size() && list[pos] != '\0') {
    const std::size_t e1 = list.find('\0', pos);
    if (e1 == std::string_view::npos) break;
    const std::size_t e2 = list.find('\0', e1 + 1);
    if (e2 == std::string_view::npos) break;
    out.emplace_back(std::string(list.substr(pos, e1 - pos)), std::string(list.substr(e1 + 1, e2 - e1 - 1)));
    pos = e2 + 1;
  }
  return out;
}

// ASCII-only upper-casing of the first character; an empty word gives '\0', which matches no case
// in the word parsers, so it fails.
char Upper(std::string_view word) {
  if (word.empty()) return '\0';
  const char c = word[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

const char* GMarvix_LoadText(TextId id) {
  std::string text;
  if (GLangm_GetText(id, &text) != STATUS_OK) text.clear();
  // Truncates to 255 bytes so the terminating zero always fits; a missing text comes back as "".
  const std::size_t n = std::min<std::size_t>(text.size(), sizeof g_text - 1);
  std::memcpy(g_text, text.data(), n);
  g_text[n] = '\0';
  return g_text;
}

std::string GMarvix_MessageCaption(int code) {
  std::string caption = GMarvix_LoadText(GMARVIX_TEXT_CAPTION);
  // The caption is cut to 63 bytes before the code is added, e.g. code 42 gives the caption text
  // plus " (42)".
  if (caption.size() > 63) caption.resize(63);
  if (code != 1 && code != GMARVIX_MSG_OK_CANCEL && code != GMARVIX_MSG_INFORM) caption += " (" + std::to_string(code) + ")";
  return caption;
}

int GMarvix_ShowMessage(wxWindow* owner, const std::string& text, int code, bool* okPressed) {
  // Codes 0 and 2 pass straight through without any box, so a caller can forward a status
  // unchanged.
  if (code == 0 || code == 2) return code;
  GBoxResult pressed = GBoxResult::Ok;
  Status st = STATUS_OK;
  // The caption is set before the box is shown so it applies to the box opened just below.
  GWxMessageBoxes::SetNextCaption(GMarvix_MessageCaption(code));
  if (code == GMARVIX_MSG_INFORM) {
    st = GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Information, &pressed);
  } else if (code == GMARVIX_MSG_OK_CANCEL) {
    std::string full = text + "\n\n" + GMarvix_LoadText(GMARVIX_TEXT_CONTINUE);
    // The joined text is capped at 255 bytes, which can cut the continue prompt when the message
    // is long.
    if (full.size() > 255) full.resize(255);
    st = GLangm_ShowBox(full, GBoxButtons::OkCancel, GBoxIcon::Question, &pressed);
    // OK counts only when the box itself succeeded, so a failed box reads as Cancel.
    if (okPressed != nullptr) *okPressed = st == STATUS_OK && pressed == GBoxResult::Ok;
  } else {
    st = GLangm_ShowBox(text, GBoxButtons::Ok, GBoxIcon::Warning, &pressed);
  }
  if (st != STATUS_OK) GLOG_TRACE(st);
  (void)owner;
  return STATUS_CANCELLED;
}

int GMarvix_ShowMessageById(wxWindow* owner, TextId id, int code) {
  return GMarvix_ShowMessage(owner, GMarvix_LoadText(id), code);
}

// Each '&' is doubled so the control shows it rather than treating it as a mnemonic marker. "A&B"
// becomes "A&&B". The result is capped at 499 bytes, which can split a doubled pair at the end.
std::string GMarvix_LiteralControlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  if (out.size() > 499) out.resize(499);
  return out;
}

Status GMarvix_SetDlgItemTextLiteral(wxWindow* dialog, int control, const std::string& text) {
  wxWindow* w = dialog != nullptr ? dialog->FindWindow(control) : nullptr;
  if (w == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  w->SetLabel(GWx_ToWx(GMarvix_LiteralControlText(text)));
  return STATUS_OK;
}

// Example: parent at (100, 50) sized 400 x 300 and a 200 x 100 window gives x = 100 + 200 - 100 =
// 200 and y = 50 + 150 - 50 = 150. The halves use integer division, and negative results are
// clamped to 0.
void GMarvix_CenteredOrigin(int px, int py, int pw, int ph, int w, int h, int* x, int* y) {
  *x = px + pw / 2 - w / 2;
  *y = py + ph / 2 - h / 2;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

Status GMarvix_CenterWindow(wxWindow* window) {
  if (window == nullptr) return STATUS_OK;
  wxWindow* parent = window->GetParent();
  // Without a parent the rectangle is empty, so the window is moved to (0 - w/2, 0 - h/2), which
  // is clamped to (0, 0).
  const wxRect pr = parent != nullptr ? parent->GetScreenRect() : wxRect(0, 0, 0, 0);
  const wxSize size = window->GetSize();
  int x = 0, y = 0;
  GMarvix_CenteredOrigin(pr.x, pr.y, pr.width, pr.height, size.x, size.y, &x, &y);
  window->Move(x, y);
  window->Refresh();
  return STATUS_OK;
}

int GMarvix_ShowDialog(wxDialog* dialog, int templateId, int helpId) {
  // A helpId of 0 falls back to the dialog's template id, truncated to 16 bits.
  const HelpContextId context = static_cast<std::uint16_t>(helpId != 0 ? helpId : templateId);
  const Status pushed = GHelp_PushContext(context);
  if (pushed != STATUS_OK) GLOG_TRACE(pushed);
  const int result = dialog->ShowModal();
  // The context is popped only when the push succeeded, so a failed push never pops another
  // dialog's context.
  if (pushed == STATUS_OK) {
    const Status popped = GHelp_PopContext();
    if (popped != STATUS_OK) GLOG_TRACE(popped);
  }
  return result;
}

Status GMarvix_SelectListBoxString(wxWindow* dialog, int control, const std::string& text) {
  auto* list = dialog != nullptr ? dynamic_cast<wxListBox*>(dialog->FindWindow(control)) : nullptr;
  if (list == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const wxString wanted = GWx_ToWx(text);
  // Exact, case-sensitive comparison; the first matching entry is selected.
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    if (list->GetString(i) == wanted) {
      list->SetSelection(static_cast<int>(i));
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GMarvix_AppendFileFilter(std::string* filter, FileKind kind) {
  // The pair is the file filter's own entry of the kind (its first row).
  if (kind == FILEKIND_ALL) return GLOG_TRACE(STATUS_FAILURE);
  GFileFilter one;
  if (one.AddKind(kind) != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  std::string pair;
  GLOG_CHECK(one.GetText(&pair));  // the pair, then the closing zero byte
  // Removes the list's closing zero so the appended pair, which ends with its own closing zero,
  // keeps the list terminated once.
  if (!filter->empty() && filter->back() == '\0') filter->pop_back();
  *filter += pair;
  return STATUS_OK;
}

int GMarvix_FileNameOperation(std::string* out, unsigned operation, std::string_view a, std::string_view b) {
  Status st = STATUS_OK;
  switch (operation & 0xFF00u) {
    case GFNOP_QUALIFY: {
      // An empty name gives an empty result and 1 rather than 0.
      if (a.empty()) {
        out->clear();
        return 1;
      }
      // Any name containing a slash is taken as already qualified and returned unchanged.
      if (a.find('/') != std::string_view::npos) {
        *out = a;
        return 0;
      }
      const std::size_t slash = b.rfind('/');
      // b's folder keeps its trailing slash. When b has no slash the folder is empty and becomes
      // "/", so "x.tab" turns into "/x.tab".
      std::string folder = slash == std::string_view::npos ? std::string() : std::string(b.substr(0, slash + 1));
      if (folder.empty() || !IsSeparator(folder.back())) folder += '/';
      *out = folder + std::string(a);
      return 0;
    }
    case GFNOP_FILTER_EXTENSION: {
      const auto pairs = Pairs(a);
      int n = 0;
      // Builds a number from the digits of b and skips other characters, so "2" or "#2" both pick
      // the second pair. With a pattern "*.txt", out becomes "txt". Out-of-range indexes leave out
      // untouched, and the result is 1 either way.
      for (char c : b) n = (c >= '0' && c <= '9') ? n * 10 + (c - '0') : n;
      if (n >= 1 && static_cast<std::size_t>(n) <= pairs.size()) {
        const std::string& pattern = pairs[n - 1].second;
        const std::size_t dot = pattern.find('.');
        *out = dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
      }
      return 1;
    }
    case GFNOP_FILTER_INDEX: {
      const auto pairs = Pairs(b);
      FileKind kind = 0;
      bool found = false;
      // A path whose kind cannot be found matches no pair by kind. The search then falls back to
      // the first "*.*" pair, or to 1 when there is none.
      if (GFnutil_FindKindOfPath(a, &kind, &found) != STATUS_OK) found = false;
      int all = 0;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        FileKind pk = 0;
        bool pf = false;
        if (found && GFnutil_FindKindOfPath(pairs[i].second, &pk, &pf) == STATUS_OK && pf && pk == kind) {
          // Filter indexes are 1-based, matching the description/pattern order of the list.
          return static_cast<int>(i + 1);
        }
        if (pairs[i].second == "*.*" && all == 0) all = static_cast<int>(i + 1);
      }
      return all != 0 ? all : 1;
    }
    case GFNOP_JOIN: {
      std::string path(b);
      if (!path.empty() && !IsSeparator(path.back())) path += '/';
      path += a;
      const std::size_t slash = path.rfind('/');
      const std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
      // The dot test looks only at the last path component, so "/d.x/sales" still gets the kind's
      // extension. A name with its own extension returns 1, while an added extension returns the
      // status of the extension lookup.
      if (last.find('.') != std::string::npos) {
        *out = path;
        return 1;
      }
      const std::string ext = KindExtension(operation, &st);
      *out = st == STATUS_OK ? path + "." + ext : path;
      return st;
    }
    case GFNOP_FOLDER: {
      const std::size_t slash = a.rfind('/');
      *out = slash == std::string_view::npos ? std::string() : std::string(a.substr(0, slash + 1));
      return 0;
    }
    case GFNOP_CHANGE_EXTENSION: {
      const std::string ext = KindExtension(operation, &st);
      std::string path(a);
      if (st != STATUS_OK) {
        *out = path;
        return st;
      }
      const std::size_t slash = path.rfind('/');
      const std::size_t dot = path.rfind('.');
      // A dot is cut only when it follows the last slash, so "/a.b/c" becomes "/a.b/c." plus the
      // extension, not "/a".
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
      *out = path + "." + ext;
      return 0;
    }
    case GFNOP_RELATIVE: {
      const std::size_t sa = a.rfind('/');
      const std::size_t sb = b.rfind('/');
      const std::string_view fa = sa == std::string_view::npos ? std::string_view() : a.substr(0, sa + 1);
      const std::string_view fb = sb == std::string_view::npos ? std::string_view() : b.substr(0, sb + 1);
      // Folder prefixes are compared ASCII case-insensitively. With a = "/Data/x.tab" and b =
      // "/data/y.tab" the result is "x.tab", and any folder mismatch returns a whole.
      bool same = fa.size() == fb.size();
      for (std::size_t i = 0; same && i < fa.size(); ++i) {
        char x = fa[i], y = fb[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        same = x == y;
      }
      *out = same ? std::string(a.substr(sa == std::string_view::npos ? 0 : sa + 1)) : std::string(a);
      return 0;
    }
    case GFNOP_EXTENSION: {
      const std::string ext = KindExtension(operation, &st);
      if (st != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
      *out = ext;
      return 0;
    }
    case GFNOP_NAME: {
      if (a.empty()) {
        out->clear();
        return 1;
      }
      const std::size_t slash = a.rfind('/');
      *out = slash == std::string_view::npos ? std::string(a) : std::string(a.substr(slash + 1));
      return 0;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Only the first letter counts, in either case: any word starting with a, i, f or l maps to 0 to
// 3.
Status GMarvix_ParseNewCodesWord(std::string_view word, int* out) {
  switch (Upper(word)) {
    case 'A': *out = 0; return STATUS_OK;
    case 'I': *out = 1; return STATUS_OK;
    case 'F': *out = 2; return STATUS_OK;
    case 'L': *out = 3; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GMarvix_ParseDimensionTypeWord(std::string_view word, int* out) {
  switch (Upper(word)) {
    case 'N': *out = 0; return STATUS_OK;
    case 'G': *out = 1; return STATUS_OK;
    case 'T': *out = 2; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Maps the first letter to the number of periods per year used by GMarvix_PeriodicityName: 1, 2,
// 4, 12, 52 or 365.
Status GMarvix_ParsePeriodicityWord(std::string_view word, int* out) {
  switch (Upper(word)) {
    case 'A': *out = 1; return STATUS_OK;
    case 'S': *out = 2; return STATUS_OK;
    case 'Q': *out = 4; return STATUS_OK;
    case 'M': *out = 12; return STATUS_OK;
    case 'W': *out = 52; return STATUS_OK;
    case 'D': *out = 365; return STATUS_OK;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
}

Status GMarvix_PeriodicityName(int periodicity, std::string* out) {
  int id = 0;
  switch (periodicity) {
    case 1: id = 144; break;
    case 2: id = 145; break;
    case 4: id = 146; break;
    case 12: id = 147; break;
    case 52: id = 148; break;
    case 365: id = 149; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(GLangm_GetText(TextId{id}, out));
  return STATUS_OK;
}

Status GMarvix_FileKindName(FileKind kind, LanguageNumber language, std::string* out) {
  // Kinds other than 1, 2 and 3, including 0, all take text 150.
  const int id = kind == 1 ? 921 : kind == 2 ? 922 : kind == 3 ? 972 : 150;
  GLOG_CHECK(GLangm_FormatTextIn(TextId{id}, language, out));
  return STATUS_OK;
}

int GMarvix_GetLanguageProfileString(const std::string& section, const std::string& key, const std::string& def,
                                     std::string* out, const std::string& file, LanguageNumber language) {
  // Language 0 skips the language-specific section entirely.
  if (language != 0) {
    std::string code;
    if (GLang_GetCode(language, &code) != STATUS_OK) {
      GLOG_TRACE(STATUS_FAILURE);
      out->clear();
      // When the language code cannot be read, the result is empty even though the plain section
      // might hold a value.
      return 0;
    }
    std::string sectionIn = section + "-" + code;
    // The combined section name is capped at 31 bytes, so a long section can lose part of the
    // language suffix.
    if (sectionIn.size() > 31) sectionIn.resize(31);
    *out = GPosix_GetPrivateProfileString(sectionIn.c_str(), key.c_str(), "", 256, file);
    // An empty language-specific value falls through to the plain section with the caller's
    // default.
    if (!out->empty()) return static_cast<int>(out->size());
  }
  *out = GPosix_GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), 256, file);
  return static_cast<int>(out->size());
}
