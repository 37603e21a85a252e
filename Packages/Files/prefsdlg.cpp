/*
 * Loads, checks and writes the preferences dialog's choices, and runs the wxWidgets dialog that
 * shows them. GPrefsDialog_Load turns the program's preferences, the loaded languages and the
 * proxy settings into a GPrefsChoices, which the dialog puts into its controls. At OK the dialog
 * reads the controls into a copy, checks the port and its server, and hands the copy to
 * GPrefsDialog_Apply, which writes the INI keys and updates the in-memory preferences.
 * GMarvix_RunPreferences then does the work that needs the main frame: the language switch, the
 * documents' titles and the refresh of the views. Colours are kept as rows of NamedColours, a
 * table that ends at its first row with a null or empty name.
 */
#include "Files/prefsdlg.h"

#include <cstdio>
#include <cstdlib>

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "Env/env.h"
#include "Help/help.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Shellutil/paintcalc.h"
#include "Wx/wxtext.h"

namespace {

// The control ids of the preferences template.
constexpr int kLabels = 2043;
constexpr int kSelection = 2044;
constexpr int kCategories = 2041;
constexpr int kAutoTile = 2042;
constexpr int kZero = 2048;
constexpr int kCursor = 2053;
constexpr int kSortQxx = 2051;
constexpr int kDisplayTitle = 2528;
constexpr int kLanguages = 2046;
constexpr int kLanguageLabel = 2562;
constexpr int kUser = 2587;
constexpr int kHost = 2588;
constexpr int kPassword = 2589;
constexpr int kPort = 2590;

// Counts the rows of NamedColours up to the first one whose name is null or empty. That row ends
// the table and is never offered.
int RowCount() {
  int n = 0;
  while (NamedColours[n].name != nullptr && *NamedColours[n].name != '\0') ++n;
  return n;
}

// Returns the first row whose nearest colour equals the stored colour exactly. A colour not in the
// table gives row 0, so the dialog always has a row to select.
int RowOfColour(std::uint32_t colour) {
  for (int i = 0; i < RowCount(); ++i) {
    if (NamedColours[i].nearest == colour) return i;
  }
  return 0;
}

// Writes one key of the preferences file. A failed write returns its status, logged by GLOG_CHECK.
Status Write(const char* section, const char* key, const std::string& value) {
  GLOG_CHECK(GPosix_WritePrivateProfileString(section, key, value.c_str(), GPREFS_FILE));
  return STATUS_OK;
}

// Colours hold red in the low byte. For example, 0x00FF8040 is written as "64,128,255".
std::string RgbText(std::uint32_t colour) {
  char text[40];
  std::snprintf(text, sizeof text, "%u,%u,%u", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

// Booleans are stored in the file under these two spellings.
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

Status GPrefsDialog_Load(GPrefsChoices* out, std::vector<std::pair<LanguageNumber, std::string>>* languages) {
  if (out == nullptr || languages == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // NamedColours is filled before RowOfColour and RowCount read it.
  GMarvix_FillNamedColours();
  const GPreferences& prefs = GPrefs_GetProgramPreferences();
  GPrefsChoices c;
  c.labelRow = RowOfColour(prefs.labelColour);
  c.selectionRow = RowOfColour(prefs.selectionColour);
  c.categoriesOnLoading = prefs.categoriesOnLoading;
  c.autoTile = prefs.autoTile;
  // ZeroTreatment 0 is shown as a checked box. For the cursor, any non-zero value counts as moving
  // down.
  c.zeroAsNumber = prefs.zeroTreatment == 0;
  c.cursorDown = prefs.cursorMovesDown != 0;
  c.sortExtracts = prefs.sortExtracts;
  c.displayTitle = prefs.displayTitle;
  LanguageNumber current = 0;
  GLOG_CHECK(GLangm_GetLanguage(&current));
  c.language = current;
  languages->clear();
  int count = 0;
  GLOG_CHECK(GLang_GetCount(&count));
  for (int i = 0; i < count; ++i) {
    LanguageNumber id = 0;
    bool valid = false;
    GLOG_CHECK(GLang_GetIdAt(i, &id, &valid));
    bool loaded = false;
    // Only loaded languages are offered. A language whose loaded state cannot be read is skipped
    // instead of failing the load.
    if (GLangm_IsLanguageLoaded(id, &loaded) != STATUS_OK || !loaded) continue;
    std::string name;
    GLOG_CHECK(GLang_GetName(id, current, &name, 64));
    languages->emplace_back(id, name);
  }
  // The proxy values are read only when the sockets library is present. Otherwise host, port, user
  // and password stay empty and their edits are disabled.
  GLOG_CHECK(GEnv_HasWinsock(&c.proxyAvailable));
  if (c.proxyAvailable) {
    bool present = false;
    std::int32_t port = 0;
    GLOG_CHECK(GPrefs_ReadProxyServer(&present, &c.host, &port));
    // Without a stored server the port stays empty, which Apply writes as port 80.
    if (present) c.port = std::to_string(port);
    GLOG_CHECK(GPrefs_ReadProxyLogin(&present, &c.user, &c.password));
  }
  *out = std::move(c);
  return STATUS_OK;
}

// Checks the length before strtol, so at most five digits are converted. Worked cases: "080"
// passes as 80, "0" fails the lower bound, "65536" fails the upper bound, and " 80" or "+80" fail
// the digit test.
bool GPrefsDialog_PortIsValid(const std::string& port) {
  if (port.empty()) return true;
  if (port.size() > 5) return false;
  for (char ch : port) {
    if (ch < '0' || ch > '9') return false;
  }
  const long value = std::strtol(port.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

Status GPrefsDialog_Apply(const GPrefsChoices& c, LanguageNumber* switchTo, bool* titleChanged) {
  if (switchTo == nullptr || titleChanged == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *switchTo = 0;
  *titleChanged = false;
  // Both rows are checked against the table before anything is written, so a row out of range
  // leaves the file and the preferences untouched.
  const int rows = RowCount();
  if (c.labelRow < 0 || c.labelRow >= rows || c.selectionRow < 0 || c.selectionRow >= rows) {
    return GLOG_TRACE(STATUS_INDEX_RANGE);
  }
  GPreferences& prefs = GPrefs_GetProgramPreferences();
  // 1. The colours.
  const NamedColour& label = NamedColours[c.labelRow];
  // The row's dark flag travels with its colour, into labelText and the LabelText key, so the
  // colour and the text shade always change together.
  prefs.labelColour = label.nearest;
  prefs.labelText = label.dark;
  GLOG_CHECK(Write("Backgrounds", "Labels", RgbText(label.nearest)));
  GLOG_CHECK(Write("Backgrounds", "LabelText", TrueFalse(label.dark)));
  const NamedColour& selection = NamedColours[c.selectionRow];
  prefs.selectionColour = selection.nearest;
  prefs.selectedText = selection.dark;
  GLOG_CHECK(Write("Backgrounds", "Selection", RgbText(selection.nearest)));
  GLOG_CHECK(Write("Backgrounds", "SelectedText", TrueFalse(selection.dark)));
  // 2. The switches written every time.
  GLOG_CHECK(Write("UserPreferences", "CategoriesOnLoading", TrueFalse(c.categoriesOnLoading)));
  // Each switch is written to the file before its in-memory value is set. A failed write returns
  // before that switch changes in memory, while the steps before it stay done.
  prefs.categoriesOnLoading = c.categoriesOnLoading;
  GLOG_CHECK(Write("UserPreferences", "AutoTile", TrueFalse(c.autoTile)));
  prefs.autoTile = c.autoTile;
  GLOG_CHECK(Write("UserPreferences", "ZeroTreatment", c.zeroAsNumber ? "0" : "1"));
  prefs.zeroTreatment = c.zeroAsNumber ? 0 : 1;
  GLOG_CHECK(Write("UserPreferences", "CursorMovement", c.cursorDown ? "Down" : "Right"));
  prefs.cursorMovesDown = c.cursorDown ? 1 : 0;
  // 3, 4. The switches written when changed.
  if (c.sortExtracts != prefs.sortExtracts) {
    // These two are compared with the in-memory value, so their keys are written only when the
    // choice differs. An unchanged DisplayTitle leaves *titleChanged false and spares the caller
    // the title update.
    prefs.sortExtracts = c.sortExtracts;
    GLOG_CHECK(Write("UserPreferences", "SortQXX", TrueFalse(c.sortExtracts)));
  }
  if (c.displayTitle != prefs.displayTitle) {
    prefs.displayTitle = c.displayTitle;
    GLOG_CHECK(Write("UserPreferences", "DisplayTitle", TrueFalse(c.displayTitle)));
    *titleChanged = true;
  }
  // 5. The proxy.
  if (c.proxyAvailable) {
    // Each text is cut to GPREFS_MAX_PROXY_TEXT characters, the edits' own limit, before it is
    // checked and stored. An empty host is written as no server, and an empty port as 80.
    const std::string host = c.host.substr(0, GPREFS_MAX_PROXY_TEXT);
    const std::string port = c.port.substr(0, GPREFS_MAX_PROXY_TEXT);
    if (!GPrefsDialog_PortIsValid(port)) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GPrefs_WriteProxyServer(!host.empty(), host, port.empty() ? 80 : std::atoi(port.c_str())));
    const std::string user = c.user.substr(0, GPREFS_MAX_PROXY_TEXT);
    std::string password = c.password.substr(0, GPREFS_MAX_PROXY_TEXT);
    // The status is kept while the local password copy is overwritten with zero bytes. The copy is
    // cleared whether or not the write succeeded, and the status is checked only after that.
    const Status st = GPrefs_WriteProxyLogin(!user.empty(), user, password);
    password.assign(password.size(), '\0');
    GLOG_CHECK(st);
  }
  // 6. The language, switched by the caller.
  LanguageNumber current = 0;
  GLOG_CHECK(GLangm_GetLanguage(&current));
  // The language is only reported back, never switched here. A choice of 0, or the language
  // already in use, gives no switch.
  if (c.language != 0 && c.language != current) *switchTo = c.language;
  return STATUS_OK;
}

namespace {

// Draws a 28×14 sample of the colour: a black-edged rectangle inside a one-pixel white margin,
// with red taken from the low byte as in RgbText. Selecting wxNullBitmap ends the drawing into the
// bitmap before it is returned.
wxBitmap Swatch(std::uint32_t colour) {
  wxBitmap bitmap(28, 14);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)));
  dc.DrawRectangle(1, 1, 26, 12);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// switchTo and titleChanged are filled by Apply at OK, and GMarvix_RunPreferences reads them after
// Run.
class GPreferencesDialog : public GDialog {
 public:
  explicit GPreferencesDialog(wxWindow* parent) : GDialog(GPREFS_TEMPLATE, parent) {}
  LanguageNumber switchTo = 0;
  bool titleChanged = false;

 protected:
  Status InitStep(bool*) override {
    GLOG_CHECK(GPrefsDialog_Load(&choices_, &languages_));
    auto* labels = dynamic_cast<wxBitmapComboBox*>(FindWindow(kLabels));
    auto* selection = dynamic_cast<wxBitmapComboBox*>(FindWindow(kSelection));
    auto* languages = dynamic_cast<wxListBox*>(FindWindow(kLanguages));
    // Missing the combo boxes, the language list, or any of the check or text controls below fails
    // the dialog at start.
    if (labels == nullptr || selection == nullptr || languages == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    for (int i = 0; i < RowCount(); ++i) {
      labels->Append(GWx_ToWx(NamedColours[i].name), Swatch(NamedColours[i].nearest));
      selection->Append(GWx_ToWx(NamedColours[i].name), Swatch(NamedColours[i].nearest));
    }
    labels->SetSelection(choices_.labelRow);
    selection->SetSelection(choices_.selectionRow);
    const std::pair<int, bool> checks[] = {
        {kCategories, choices_.categoriesOnLoading}, {kAutoTile, choices_.autoTile},
        {kZero, choices_.zeroAsNumber},              {kCursor, choices_.cursorDown},
        {kSortQxx, choices_.sortExtracts},           {kDisplayTitle, choices_.displayTitle}};
    for (const auto& [id, value] : checks) {
      auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id));
      if (box == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      box->SetValue(value);
    }
    // The language list and its label are shown and enabled, whatever the template says.
    if (wxWindow* label = FindWindow(kLanguageLabel)) label->Show();
    languages->Show();
    languages->Enable();
    for (const auto& [id, name] : languages_) {
      const int at = languages->Append(GWx_ToWx(name));
      // The current language is selected by its id. If it is not among the loaded ones, nothing is
      // selected, which OK reads as no language chosen.
      if (id == choices_.language) languages->SetSelection(at);
    }
    const std::pair<int, const std::string*> texts[] = {
        {kHost, &choices_.host}, {kPort, &choices_.port}, {kUser, &choices_.user}, {kPassword, &choices_.password}};
    for (const auto& [id, value] : texts) {
      auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(id));
      if (text == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      text->SetMaxLength(GPREFS_MAX_PROXY_TEXT);
      text->ChangeValue(GWx_ToWx(*value));
      text->Enable(choices_.proxyAvailable);
    }
    // Once the password is in its edit, the copy in choices_ is zeroed and emptied, so only the
    // control holds it while the dialog is open. OK reads it back from the edit.
    choices_.password.assign(choices_.password.size(), '\0');
    choices_.password.clear();
    if (wxWindow* help = FindWindow(1000)) {
      help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        const Status st = GHelp_ShowCurrent();
        if (st != STATUS_OK) GLOG_TRACE(st);
      });
    }
    return STATUS_OK;
  }

  Status OkStep(bool* close) override {
    *close = false;
    GPrefsChoices c = choices_;
    c.labelRow = dynamic_cast<wxBitmapComboBox*>(FindWindow(kLabels))->GetSelection();
    c.selectionRow = dynamic_cast<wxBitmapComboBox*>(FindWindow(kSelection))->GetSelection();
    // A selection of -1 (none) becomes row 0, which is within the table.
    if (c.labelRow < 0) c.labelRow = 0;
    if (c.selectionRow < 0) c.selectionRow = 0;
    c.categoriesOnLoading = Checked(kCategories);
    c.autoTile = Checked(kAutoTile);
    c.zeroAsNumber = Checked(kZero);
    c.cursorDown = Checked(kCursor);
    c.sortExtracts = Checked(kSortQxx);
    c.displayTitle = Checked(kDisplayTitle);
    c.host = Text(kHost);
    c.port = Text(kPort);
    c.user = Text(kUser);
    c.password = Text(kPassword);
    // The port is checked after the same cut Apply makes, so this check and Apply's agree. The
    // user is told here instead of Apply failing.
    if (c.proxyAvailable && !GPrefsDialog_PortIsValid(c.port.substr(0, GPREFS_MAX_PROXY_TEXT))) {
      // A port that is no number: said, and the dialog stays open at the port.
      GLOG_CHECK(GLangm_MessageBox(1, GPREFS_TEXT_BAD_PORT, c.port));
      FindWindow(kPort)->SetFocus();
      return STATUS_OK;
    }
    if (c.proxyAvailable && !c.port.empty() && c.host.empty()) {
      // The port is stored with its server: without one it would be lost, so the server is asked for.
      GLOG_CHECK(GLangm_MessageBox(1, GPREFS_TEXT_PORT_WITHOUT_SERVER, c.port));
      FindWindow(kHost)->SetFocus();
      return STATUS_OK;
    }
    auto* languages = dynamic_cast<wxListBox*>(FindWindow(kLanguages));
    c.language = 0;
    // The language is found again by its shown name. The name is converted to code page 1252 like
    // the other texts and looked up in the current interface language. With nothing selected,
    // c.language stays 0.
    if (languages != nullptr && languages->GetSelection() != wxNOT_FOUND) {
      LanguageNumber current = 0;
      GLOG_CHECK(GLangm_GetLanguage(&current));
      const std::string name = GWx_Utf8ToCp1252(std::string(languages->GetStringSelection().utf8_str()));
      GLOG_CHECK(GLang_FromName(name.c_str(), current, &c.language));
    }
    const Status st = GPrefsDialog_Apply(c, &switchTo, &titleChanged);
    // The copy's password is zeroed before the status is checked, so a failed Apply leaves no copy
    // of it in c either.
    c.password.assign(c.password.size(), '\0');
    GLOG_CHECK(st);
    *close = true;
    return STATUS_OK;
  }

 private:
  // A missing box counts as unchecked; Text likewise gives an empty string for a missing edit.
  bool Checked(int id) {
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id));
    return box != nullptr && box->GetValue();
  }
  std::string Text(int id) {
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    return text != nullptr ? GWx_Utf8ToCp1252(std::string(text->GetValue().utf8_str())) : std::string();
  }

  GPrefsChoices choices_;
  std::vector<std::pair<LanguageNumber, std::string>> languages_;
};

}  // namespace

Status GMarvix_RunPreferences(GMainFrame* frame) {
  GPreferencesDialog dialog(frame);
  // Cancel and failures return here, before any switch or refresh.
  const Status st = dialog.Run();
  if (st != STATUS_OK) return st;
  // The frame switches the language first, so the titles rebuilt below use the new language.
  if (dialog.switchTo != 0) GLOG_CHECK(frame->SwitchLanguage(dialog.switchTo));
  // Every document's title is rebuilt when the language or DisplayTitle changed. The active view
  // and all views are refreshed after every OK.
  if (dialog.switchTo != 0 || dialog.titleChanged) {
    for (wxDocument* doc : GMarvix_App().DocManager()->GetDocumentsVector()) {
      if (auto* mdoc = dynamic_cast<GMarvixDoc*>(doc)) GLOG_CHECK(mdoc->UpdateTitle());
    }
  }
  GMarvixView* view = nullptr;
  bool has = false;
  if (frame->FindActiveView(&view, &has) == STATUS_OK && has && view->ViewWindow() != nullptr) {
    view->ViewWindow()->Refresh();
  }
  GLOG_CHECK(frame->RefreshAllViews(nullptr, nullptr));
  return STATUS_OK;
}
