/*
 * Shows a catalogue dialog and lets the user pick one entry from a TableCatalogue. In mode 0 the
 * entries are the tables, views and extract definitions of a folder, and OK opens the chosen file.
 * In mode 1 the entries are the fields of a build definition, and OK returns the chosen field. The
 * dialog keeps no list state of its own: category flags, entry presence, folder, pending flag,
 * search settings and the chosen name all live in the catalogue, and FillCategories and FillFiles
 * rebuild the controls from it. Typing a different folder sets pending and locks the lists until
 * OK applies the folder or Cancel restores the old one. Two entry functions drive it: one opens or
 * refreshes the shared table catalogue, the other builds a local field catalogue.
 */
#include "Files/catdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/stockitem.h>
#include <wx/utils.h>

#include <sstream>

#include "Blddef/blddef.h"
#include "Files/suminfo.h"
#include "Fnutil/fnutil.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Shellutil/paintcalc.h"
#include "Shellutil/qxutils.h"
#include "Status/jobstat.h"
#include "Wx/wxtext.h"

namespace {

constexpr TextId kTextCount{57};
constexpr TextId kTextFiltered{60};
constexpr TextId kTextFileHeader{800};
constexpr TextId kTextFieldHeader{801};
constexpr TextId kTextFieldCategories{875};
constexpr TextId kTextFieldCaption{886};
constexpr TextId kTextFieldSearchCaption{916};
constexpr int kFieldSearchHelp = 27;
constexpr int kExtractSummaryHelp = 3510;
constexpr TextId kTextNoCategory{813};
constexpr TextId kTextBrowseTitle{860};
constexpr TextId kTextCategories{874};
constexpr TextId kTextCatalogueHelp{885};
constexpr TextId kTextSearchCaption{915};
constexpr TextId kTextTable{925};
constexpr TextId kTextExtract{926};
constexpr TextId kTextTitleHeader{927};
constexpr TextId kTextView{932};
constexpr TextId kTextCannotOpen{8};

// Points at the open dialog for Current(). InitStep sets it; the dialog's own destroy event and
// both run functions clear it after Run returns.
GFindTableDialog* g_current = nullptr;

// Gives an empty string when the language manager fails, so a missing text becomes an empty label
// or caption rather than an error.
std::string Text(TextId id) {
  std::string text;
  if (GLangm_GetText(id, &text) != STATUS_OK) text.clear();
  return text;
}

// The kind of a field in the list (a field of raw data or any other): in the view's language when
// its texts are loaded, else in the interface language.
constexpr TextId kTextFieldKind{10650};
constexpr TextId kTextRawFieldKind{10651};

std::string FieldKindText(std::int32_t kind, LanguageNumber language) {
  bool loaded = false;
  if (GLangm_IsLanguageLoaded(language, &loaded) != STATUS_OK || !loaded) {
    // If even the interface language can't be read, language 0 is used.
    if (GLangm_GetLanguage(&language) != STATUS_OK) language = 0;
  }
  std::string text;
  if (GLangm_FormatTextIn(kind == 2 ? kTextRawFieldKind : kTextFieldKind, language, &text) != STATUS_OK) text.clear();
  return text;
}

// True for an empty string or one made only of spaces; tabs and other blanks count as text.
// Unnamed categories get a placeholder name this way.
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The progress of a rebuild: the catalogue's own job status with its gauge, and the wait cursor.
class CatalogueProgress : public GCatalogueProgress {
 public:
  // The busy cursor starts before the job; a job that fails to begin ends the cursor at once, so
  // no cursor is left behind. End ends it whatever the job's status.
  Status Begin() override {
    wxBeginBusyCursor();
    const Status st = job_.Begin(true);
    if (st != STATUS_OK) wxEndBusyCursor();
    return st;
  }
  Status Report(std::int32_t done, std::uint32_t total) override {
    return job_.ReportCount(TCAT_PROGRESS_KIND, done, total);
  }
  Status End() override {
    const Status st = job_.End();
    wxEndBusyCursor();
    return st;
  }

 private:
  GJobStatus job_;
};

// One function-local instance shared by every catalogue run; it is attached to the catalogue
// before each open or refresh.
CatalogueProgress& Progress() {
  static CatalogueProgress progress;
  return progress;
}

// The ids of the dialog: template 3011, with help context 885 for a folder's tables and 886 for
// a definition's fields.
const GResid& CatalogueIds(const TableCatalogue* cat) {
  static GResid ids, fields;
  // The ids are set once, on the first call; a failure is only logged, and the ids are still
  // returned.
  static const bool set = [] {
    const bool ok = ids.SetTemplateId(GCATDLG_TEMPLATE) == STATUS_OK && ids.SetHelpId(kTextCatalogueHelp.value) == STATUS_OK &&
                    fields.SetTemplateId(GCATDLG_TEMPLATE) == STATUS_OK &&
                    fields.SetHelpId(kTextFieldCaption.value) == STATUS_OK;
    if (!ok) GLOG_TRACE(STATUS_FAILURE);
    return ok;
  }();
  (void)set;
  return cat != nullptr && cat->mode == 1 ? fields : ids;
}

// The search dialog's ids: template 3017 under its own help context, or 27 for a definition's fields.
const GResid& SearchIds(const TableCatalogue* cat) {
  static GResid tables, fields;
  static const bool set = [] {
    const bool ok = tables.SetTemplateId(GCATDLG_SEARCH_TEMPLATE) == STATUS_OK &&
                    tables.SetHelpId(GCATDLG_SEARCH_TEMPLATE) == STATUS_OK &&
                    fields.SetTemplateId(GCATDLG_SEARCH_TEMPLATE) == STATUS_OK &&
                    fields.SetHelpId(kFieldSearchHelp) == STATUS_OK;
    if (!ok) GLOG_TRACE(STATUS_FAILURE);
    return ok;
  }();
  (void)set;
  return cat != nullptr && cat->mode == 1 ? fields : tables;
}

// The search dialog: the text and the six places to look, kept in the catalogue.
class GCatalogueSearchDialog : public GDialog {
 public:
  GCatalogueSearchDialog(TableCatalogue* cat, wxWindow* parent) : GDialog(SearchIds(cat), parent), cat_(cat) {}
  // Set by OkStep: true only when the text is non-empty and at least one place is checked.
  // Search() runs only in that case.
  bool search = false;

 protected:
  Status InitStep(bool*) override {
    SetTitle(GWx_ToWx(Text(cat_->mode == 1 ? kTextFieldSearchCaption : kTextSearchCaption)));
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(GCATDLG_SEARCH_TEXT));
    if (text == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    // The control limits input to 32 characters; OkStep also cuts the text to
    // TCAT_MAX_SEARCH_TEXT.
    text->SetMaxLength(32);
    text->ChangeValue(GWx_ToWx(cat_->searchText));
    for (int i = 0; i < TCAT_SEARCH_OPTIONS; ++i) {
      auto* box = dynamic_cast<wxCheckBox*>(FindWindow(GCATDLG_SEARCH_BOXES[i]));
      if (box == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      box->SetValue(cat_->searchOptions[static_cast<std::size_t>(i)]);
      // Each toggle re-checks whether OK may be enabled.
      box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateOk(); });
    }
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
      const Status st = GHelp_ShowCurrent();
      if (st != STATUS_OK) GLOG_TRACE(st);
    }, GCATDLG_HELP);
    UpdateOk();
    text->SetFocus();
    return STATUS_OK;
  }
  // Stores the options and the text back in the catalogue even when no search follows, so the next
  // search dialog starts with them.
  Status OkStep(bool* close) override {
    bool any = false;
    for (int i = 0; i < TCAT_SEARCH_OPTIONS; ++i) {
      const bool on = dynamic_cast<wxCheckBox*>(FindWindow(GCATDLG_SEARCH_BOXES[i]))->GetValue();
      cat_->searchOptions[static_cast<std::size_t>(i)] = on;
      any = any || on;
    }
    std::string text = GWx_FromWx(dynamic_cast<wxTextCtrl*>(FindWindow(GCATDLG_SEARCH_TEXT))->GetValue());
    if (text.size() > TCAT_MAX_SEARCH_TEXT) text.resize(TCAT_MAX_SEARCH_TEXT);
    cat_->searchText = text;
    // For example, text "abc" with no box checked, or boxes checked with empty text, gives search
    // false and the catalogue is not searched.
    search = any && !text.empty();
    *close = true;
    return STATUS_OK;
  }

 private:
  // OK depends only on the checkboxes, not on the text, so an empty text can still be accepted;
  // that case leaves search false.
  void UpdateOk() {
    bool any = false;
    for (int id : GCATDLG_SEARCH_BOXES) {
      if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id)); box != nullptr && box->GetValue()) any = true;
    }
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(any);
  }
  TableCatalogue* cat_;
};

}  // namespace

GFindTableDialog::GFindTableDialog(TableCatalogue* catalogue, wxWindow* parent)
    : GDialog(CatalogueIds(catalogue), parent), cat_(catalogue) {}

GFindTableDialog* GFindTableDialog::Current() { return g_current; }

// Looks up the three list controls and fails if any is missing or no catalogue was given, before
// g_current is set.
Status GFindTableDialog::InitStep(bool* focusSet) {
  categories_ = dynamic_cast<wxListBox*>(FindWindow(GCATDLG_CATEGORIES));
  files_ = dynamic_cast<wxListCtrl*>(FindWindow(GCATDLG_FILES));
  folder_ = dynamic_cast<wxTextCtrl*>(FindWindow(GCATDLG_FOLDER));
  if (categories_ == nullptr || files_ == nullptr || folder_ == nullptr || cat_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  g_current = this;
  SetTitle(GWx_ToWx(cat_->caption));
  // Columns are added only while the list has none, so a second InitStep does not duplicate them.
  if (files_->GetColumnCount() == 0) {
    files_->AppendColumn(GWx_ToWx(Text(cat_->mode == 1 ? kTextFieldHeader : kTextFileHeader)), wxLIST_FORMAT_LEFT, 110);
    files_->AppendColumn("", wxLIST_FORMAT_LEFT, 70);
    files_->AppendColumn(GWx_ToWx(Text(kTextTitleHeader)), wxLIST_FORMAT_LEFT, 360);
  }
  // filling_ makes the folder text handler ignore this change made by the code, so loading the
  // folder never counts as a user edit.
  filling_ = true;
  folder_->ChangeValue(GWx_ToWx(cat_->folder));
  filling_ = false;
  // Categories must be filled first: FillFiles reads the list box selection to decide which
  // entries to show.
  FillCategories();
  FillFiles();
  if (wxWindow* label = FindWindow(GCATDLG_LABEL))
    label->SetLabel(GWx_ToWx(Text(cat_->mode == 1 ? kTextFieldCategories : kTextCategories)));
  // The fields of a definition: its path is shown, not changed, and there is no folder to browse.
  folder_->SetEditable(cat_->mode == 0);
  if (wxWindow* browse = FindWindow(GCATDLG_BROWSE)) browse->Show(cat_->mode == 0);
  // A field is chosen, not opened.
  if (wxWindow* ok = FindWindow(wxID_OK); ok != nullptr && cat_->mode == 1) ok->SetLabel(wxGetStockLabel(wxID_OK));
  // A catalogue just loaded or checked is shown as it is: no folder change waits.
  EnableControls(true);
  // Handlers are bound once per dialog object, whatever the number of InitStep calls.
  if (!bound_) {
    bound_ = true;
    categories_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      FillFiles();
      UpdateTitle();
    });
    files_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateTitle(); });
    files_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateTitle(); });
    files_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { HandleOk(); });
    folder_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      // Ignores the text while a change is already pending, or while the code itself writes the
      // field.
      if (filling_ || cat_->pending) return;
      const std::string text = GWx_FromWx(folder_->GetValue());
      // The compare ignores case. With catalogue folder "/data/T", typing "/data/t" changes
      // nothing, but "/data/u" sets pending through EnableControls(false).
      if (text.size() != cat_->folder.size() || !wxString(GWx_ToWx(text)).IsSameAs(GWx_ToWx(cat_->folder), false))
        EnableControls(false);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectAll(false); }, GCATDLG_DESELECT_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectAll(true); }, GCATDLG_SELECT_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); }, GCATDLG_SEARCH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowAll(); }, GCATDLG_SHOW_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Summary(); }, GCATDLG_SUMMARY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, GCATDLG_BROWSE);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
      const Status st = GHelp_ShowCurrent();
      if (st != STATUS_OK) GLOG_TRACE(st);
    }, GCATDLG_HELP);
    // When a folder change is pending, Cancel or close only undoes it and the event is not
    // skipped, so the dialog stays open. Otherwise the chosen name is cleared and the default
    // handling closes the dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (!KeepOpenOnCancel()) e.Skip();
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (!KeepOpenOnCancel()) e.Skip();
    });
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      // Only the dialog's own destruction clears g_current, and only while it still points here.
      if (e.GetEventObject() == this && g_current == this) g_current = nullptr;
      e.Skip();
    });
  }
  // With entries, focus goes to the list; with none, the folder text is selected so a new folder
  // can be typed over it.
  if (!cat_->entries.empty()) {
    files_->SetFocus();
  } else {
    folder_->SetFocus();
    folder_->SelectAll();
  }
  *focusSet = true;
  // Shown at start, the dialog can be mapped before the main window that the window manager then
  // puts above it: it comes to the front once the windows are up.
  CallAfter([this] { Raise(); });
  return STATUS_OK;
}

// Each list box item carries its category index as client data, so the item stays linked to its
// category. If no stored category is selected, the first one is selected and its flag set. For
// example, three categories all unselected end with category 0 selected.
void GFindTableDialog::FillCategories() {
  categories_->Clear();
  for (std::size_t i = 0; i < cat_->categories.size(); ++i) {
    const CatalogueCategory& c = cat_->categories[i];
    const std::string name = IsBlank(c.name) ? Text(kTextNoCategory) : c.name;
    categories_->Append(GWx_ToWx(name), reinterpret_cast<void*>(i));
    if (c.selected) categories_->SetSelection(static_cast<int>(i));
  }
  wxArrayInt selected;
  if (categories_->GetSelections(selected) == 0) {
    if (!cat_->categories.empty()) {
      categories_->SetSelection(0);
      cat_->categories[0].selected = true;
    }
    // The pending flag is cleared only when no stored selection was found, whether or not any
    // categories exist.
    cat_->pending = false;
  }
}

// Resets every category flag, then sets it again from the list box selection, so the list box
// decides. Entries that are not present or lie in an unselected category are skipped. Each row's
// item data holds the entry's index in entries, which SelectedEntry and Summary rely on.
void GFindTableDialog::FillFiles() {
  for (CatalogueCategory& c : cat_->categories) c.selected = false;
  wxArrayInt selected;
  categories_->GetSelections(selected);
  for (int item : selected) {
    const auto index = reinterpret_cast<std::size_t>(categories_->GetClientData(static_cast<unsigned>(item)));
    if (index < cat_->categories.size()) cat_->categories[index].selected = true;
  }
  files_->DeleteAllItems();
  long row = 0;
  const std::string table = Text(kTextTable), view = Text(kTextView), extract = Text(kTextExtract);
  for (std::size_t i = 0; i < cat_->entries.size(); ++i) {
    const CatalogueEntry& e = cat_->entries[i];
    if (!e.present || !cat_->categories[static_cast<std::size_t>(e.category)].selected) continue;
    std::string base;
    // A base name that can't be taken falls back to the full file name; in mode 1 the name column
    // replaces it anyway.
    if (GFnutil_GetBaseName(e.fileName, &base) != STATUS_OK) base = e.fileName;
    if (cat_->mode == 1) base = e.nameColumn;
    const long at = files_->InsertItem(row++, GWx_ToWx(base));
    files_->SetItem(at, 1, GWx_ToWx(cat_->mode == 1 ? FieldKindText(e.kind, cat_->language)
                                                    : e.kind == 1 ? (e.view ? view : table) : extract));
    files_->SetItem(at, 2, GWx_ToWx(e.title));
    files_->SetItemData(at, static_cast<long>(i));
  }
  // Only the field kind column is fitted to its text, and only when there are rows.
  if (cat_->mode == 1 && files_->GetItemCount() > 0) files_->SetColumnWidth(1, wxLIST_AUTOSIZE);
  auto count = [this](int id, std::size_t n) {
    std::string number, text;
    // A number that can't be formatted falls back to plain digits; a count text that can't be
    // formatted falls back to the number alone.
    if (GMarvix_FormatNumber(&number, static_cast<double>(n), 0, true, true) != STATUS_OK) number = std::to_string(n);
    if (GLangm_FormatText(kTextCount, &text, number) != STATUS_OK) text = number;
    if (wxWindow* w = FindWindow(id)) w->SetLabel(GWx_ToWx(text));
  };
  count(GCATDLG_CATEGORY_COUNT, selected.size());
  count(GCATDLG_FILE_COUNT, static_cast<std::size_t>(row));
  // "Filtered" shows only when a filter is on and no folder change is pending; otherwise a single
  // space blanks the label.
  if (wxWindow* w = FindWindow(GCATDLG_FILTERED)) w->SetLabel(cat_->filter && !cat_->pending ? GWx_ToWx(Text(kTextFiltered)) : " ");
  // The rebuilt list has no selection, so OK and Summary start disabled until a row is selected.
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(false);
  if (wxWindow* summary = FindWindow(GCATDLG_SUMMARY)) summary->Enable(false);
  UpdateTitle();
}

// Returns the entry index stored in the first selected row, or -1 when no row is selected.
int GFindTableDialog::SelectedEntry() const {
  const long item = files_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return item < 0 ? -1 : static_cast<int>(files_->GetItemData(item));
}

// Shows the selected entry's title as literal control text. While a folder change is pending the
// buttons are left alone, so the state set by EnableControls holds.
void GFindTableDialog::UpdateTitle() {
  const int entry = SelectedEntry();
  const bool has = entry >= 0 && static_cast<std::size_t>(entry) < cat_->entries.size();
  if (wxWindow* title = FindWindow(GCATDLG_TITLE)) {
    title->SetLabel(has ? GWx_ToWx(GMarvix_LiteralControlText(cat_->entries[static_cast<std::size_t>(entry)].title)) : "");
  }
  if (cat_->pending) return;
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(has);
  if (wxWindow* summary = FindWindow(GCATDLG_SUMMARY)) summary->Enable(has);
}

// Passing false marks a folder change as pending. OK then stays enabled even with no selection, so
// pressing it applies the folder. For example, with enable true and no row selected, OK and
// Summary are disabled; Search is enabled only when the catalogue has entries.
void GFindTableDialog::EnableControls(bool enable) {
  cat_->pending = !enable;
  const bool has = SelectedEntry() >= 0;
  if (wxWindow* w = FindWindow(GCATDLG_SUMMARY)) w->Enable(enable && has);
  if (wxWindow* w = FindWindow(GCATDLG_SEARCH)) w->Enable(enable && !cat_->entries.empty());
  if (wxWindow* w = FindWindow(wxID_OK)) w->Enable(!enable || has);
  for (int id : {GCATDLG_CATEGORIES, GCATDLG_FILES, GCATDLG_DESELECT_ALL, GCATDLG_SELECT_ALL, GCATDLG_SHOW_ALL,
                 GCATDLG_CATEGORY_COUNT, GCATDLG_FILE_COUNT}) {
    if (wxWindow* w = FindWindow(id)) w->Enable(enable);
  }
  if (wxWindow* w = FindWindow(GCATDLG_FILTERED)) w->SetLabel(cat_->filter && enable ? GWx_ToWx(Text(kTextFiltered)) : " ");
}

// Empties both lists first, then reloads the catalogue for the typed folder. An invalid folder or
// a cancel returns STATUS_CANCELLED with the lists empty and focus back in the folder field. On
// success the catalogue's folder is written back into the field and the lists are rebuilt; the
// caller re-enables the controls.
Status GFindTableDialog::ApplyFolder() {
  categories_->Clear();
  files_->DeleteAllItems();
  bool valid = false;
  const Status st = GMarvix_ApplyCatalogueFolder(cat_, GWx_FromWx(folder_->GetValue()), &valid);
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  if (!valid || st == STATUS_CANCELLED) {
    folder_->SetFocus();
    return STATUS_CANCELLED;
  }
  filling_ = true;
  folder_->ChangeValue(GWx_ToWx(cat_->folder));
  filling_ = false;
  FillCategories();
  FillFiles();
  files_->SetFocus();
  return STATUS_OK;
}

// OK has two roles. With a folder change pending, it applies the folder and the dialog stays open;
// errors are reported here and OK is still returned, so the dialog goes on. Otherwise the selected
// entry's file name becomes the chosen name and the dialog closes; with no selection it stays
// open.
Status GFindTableDialog::OkStep(bool* close) {
  *close = false;
  if (cat_->pending) {
    const Status st = ApplyFolder();
    if (st == STATUS_OK) EnableControls(true);
    if (st != STATUS_OK && st != STATUS_CANCELLED) {
      const Status shown = GMarvix_ReportError(this, st, false);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
    }
    return STATUS_OK;
  }
  const int entry = SelectedEntry();
  if (entry < 0 || static_cast<std::size_t>(entry) >= cat_->entries.size()) return STATUS_OK;
  cat_->chosenName = cat_->entries[static_cast<std::size_t>(entry)].fileName;
  *close = true;
  return STATUS_OK;
}

// Returns false when nothing is pending, clearing the chosen name so the caller opens nothing.
// Otherwise it restores the catalogue's folder in the field, re-enables the controls and rebuilds
// the rows from the categories still in the list box.
bool GFindTableDialog::KeepOpenOnCancel() {
  if (!cat_->pending) {
    cat_->chosenName.clear();
    return false;
  }
  EnableControls(true);
  filling_ = true;
  folder_->ChangeValue(GWx_ToWx(cat_->folder));
  filling_ = false;
  FillFiles();
  return true;
}

// Sets every category flag and list box item to the same state, scrolls to the top when selecting,
// then shows all entries.
void GFindTableDialog::SelectAll(bool select) {
  for (CatalogueCategory& c : cat_->categories) c.selected = select;
  for (unsigned i = 0; i < categories_->GetCount(); ++i) {
    if (select) {
      categories_->SetSelection(static_cast<int>(i));
    } else {
      categories_->Deselect(static_cast<int>(i));
    }
  }
  if (select && categories_->GetCount() > 0) categories_->SetFirstItem(0);
  ShowAll();
}

// Makes every entry visible again through the catalogue, rebuilds the rows and re-enables the
// controls, which also clears pending.
void GFindTableDialog::ShowAll() {
  GMarvix_ShowAllCatalogueEntries(cat_);
  FillFiles();
  EnableControls(true);
}

// A cancelled search dialog returns quietly, and an accepted one with nothing to search for does
// nothing. The busy cursor covers only the search itself.
void GFindTableDialog::Search() {
  GCatalogueSearchDialog dialog(cat_, this);
  const Status st = dialog.Run();
  if (st != STATUS_OK) {
    if (st != STATUS_CANCELLED) GLOG_TRACE(st);
    return;
  }
  if (!dialog.search) return;
  {
    wxBusyCursor wait;
    const Status searched = cat_->mode == 1 ? GMarvix_SearchFieldCatalogue(cat_) : GMarvix_SearchTableCatalogue(cat_);
    if (searched != STATUS_OK) GLOG_TRACE(searched);
  }
  FillFiles();
  bool any = false;
  // Search stays enabled only while some entry is still present.
  for (const CatalogueEntry& e : cat_->entries) any = any || e.present;
  wxWindow* search = FindWindow(GCATDLG_SEARCH);
  if (search != nullptr) search->Enable(any);
  if (any && search != nullptr) {
    search->SetFocus();
  } else {
    files_->SetFocus();
  }
}

// In mode 1 the work is done by the callback set with SetFieldSummary; with no callback only the
// row is refreshed. Only the matching rows' name and title columns are rewritten, so the selection
// survives, unlike a FillFiles rebuild.
void GFindTableDialog::Summary() {
  const int entry = SelectedEntry();
  if (entry < 0) return;
  if (cat_->mode == 1) {
    // The field's texts are edited; its line shows what they are now, still selected.
    const Status st = fieldSummary_ ? fieldSummary_(entry) : STATUS_OK;
    if (st != STATUS_OK && st != STATUS_CANCELLED) {
      const Status shown = GMarvix_ReportError(this, st, false);
      if (shown != STATUS_OK) GLOG_TRACE(shown);
    }
    const CatalogueEntry& e = cat_->entries[static_cast<std::size_t>(entry)];
    for (long i = 0; i < files_->GetItemCount(); ++i) {
      if (static_cast<int>(files_->GetItemData(i)) != entry) continue;
      files_->SetItem(i, 0, GWx_ToWx(e.nameColumn));
      files_->SetItem(i, 2, GWx_ToWx(e.title));
    }
    UpdateTitle();
    files_->SetFocus();
    return;
  }
  CatalogueEntry& e = cat_->entries[static_cast<std::size_t>(entry)];
  // The file is found as the catalogue folder plus "/" plus the entry's file name.
  const std::string path = cat_->folder + "/" + e.fileName;
  Status st = STATUS_OK;
  if (e.kind == 1) {
    TableHandle table = ORBIS_NO_TABLE;
    // An unopenable table clears the log and shows a warning. Then it returns at once, so the
    // warning's status is dropped and no error report follows.
    if (GOrbis_OpenTable(path, 0, &table) != STATUS_OK) {
      (void)GLog_Clear();
      st = GLangm_WarnWithText(kTextCannotOpen, path.c_str(), 1);
      files_->SetFocus();
      return;
    }
    {
      // The model lives in this block so it is released and destroyed before the table is closed.
      GViewModel model;
      st = model.AttachTable(table);
      bool has = false;
      const LanguageNumber language = GMarvix_CatalogueLanguage();
      // Switches to the catalogue language only when the table has it; otherwise the model keeps
      // its own.
      if (st == STATUS_OK && model.HasLanguage(language, &has) == STATUS_OK && has) st = model.SwitchLanguage(language);
      if (st == STATUS_OK) st = GMarvix_RunTableSummaryDialog(this, &model);
      std::string title, category;
      LanguageNumber shown = 0;
      // After the summary dialog, the entry's title is re-read in the language the model shows, at
      // most TCAT_MAX_TITLE long, so any edit appears in the list.
      if (st == STATUS_OK && model.GetCurrentLanguage(&shown) == STATUS_OK &&
          GOrbis_GetTableTitle(table, shown, &title, static_cast<std::int32_t>(TCAT_MAX_TITLE)) == STATUS_OK) {
        e.title = title;
      }
      const Status released = model.ReleaseTableData();
      // The first error is kept; release and close still run after a failure.
      if (released != STATUS_OK && st == STATUS_OK) st = released;
    }
    const Status closed = GOrbis_CloseTable(&table);
    if (closed != STATUS_OK && st == STATUS_OK) st = closed;
    // Rebuilding the rows drops the selection, so the row holding this entry index is selected and
    // focused again.
    FillFiles();
    for (long i = 0; i < files_->GetItemCount(); ++i) {
      if (static_cast<int>(files_->GetItemData(i)) == entry)
        files_->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
  } else {
    // An extract definition: its own texts in the interface language, to look at.
    bool isExtract = false;
    if (GLdqxx_IsExtractDefinition(path, &isExtract) != STATUS_OK || !isExtract) {
      (void)GLog_Clear();
      st = GLangm_WarnWithText(kTextCannotOpen, path.c_str(), 1);
      files_->SetFocus();
      return;
    }
    GBuildDefinition def;
    st = GLdqxx_LoadDefinition(path, &def);
    GMultiLangText* store = nullptr;
    if (st == STATUS_OK) st = def.GetTextStore(&store);
    if (st == STATUS_OK) {
      const LanguageNumber language = GMarvix_CatalogueLanguage();
      auto text = [&](std::uint32_t kind) {
        std::string t;
        if (store->GetTextWithFallback(language, kind, &t) != STATUS_OK) t.clear();
        return t;
      };
      TableSummaryRecord record;
      record.path = path;
      record.title = text(GLNGDAT_TITLE);
      record.category = text(GLNGDAT_CATEGORY);
      record.author = text(GLNGDAT_AUTHOR);
      record.keywords = text(GLNGDAT_KEYWORDS);
      record.notes = text(GLNGDAT_NOTES);
      record.helpId = kExtractSummaryHelp;
      st = GMarvix_ShowTableSummaryDialog(this, &record);
      // Closing the read-only summary by cancel is not an error.
      if (st == STATUS_CANCELLED) st = STATUS_OK;
    }
  }
  if (st != STATUS_OK) {
    const Status shown = GMarvix_ReportError(this, st, false);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
  }
}

// Drops one trailing slash but keeps a lone root: "/data/" becomes "/data", while "/" stays. The
// folder help context is popped only if it was pushed. The chosen folder is applied at once. If
// that is cancelled, the controls stay locked with pending set, so OK retries and Cancel restores
// the old folder.
void GFindTableDialog::Browse() {
  std::string start = GWx_FromWx(folder_->GetValue());
  if (start.size() > 1 && start.back() == '/') start.pop_back();
  GFolderRequest request;
  request.title = Text(kTextBrowseTitle);
  request.folder = start;
  std::string chosen;
  Status st = GHelp_PushContext(GCATDLG_BROWSE_HELP);
  if (st != STATUS_OK) GLOG_TRACE(st);
  const Status asked = GLangm_ChooseFolder(request, &chosen);
  if (st == STATUS_OK) {
    st = GHelp_PopContext();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  if (asked != STATUS_OK) {
    if (asked != STATUS_CANCELLED) GLOG_TRACE(asked);
    return;
  }
  if (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
  filling_ = true;
  folder_->ChangeValue(GWx_ToWx(chosen));
  filling_ = false;
  cat_->pending = true;
  st = ApplyFolder();
  if (st == STATUS_OK) {
    EnableControls(true);
  } else if (st != STATUS_CANCELLED) {
    const Status shown = GMarvix_ReportError(this, st, false);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
  } else {
    EnableControls(false);
  }
}

// Gives a text snapshot of the dialog's state, one item per line, with labels converted from
// CP1252 to UTF-8. Selected categories and rows are marked with "*"; each row is matched to the
// selected entry by its stored index.
std::string GFindTableDialog::Dump() const {
  std::ostringstream out;
  auto enabled = [this](int id) {
    wxWindow* w = FindWindow(id);
    return w != nullptr && w->IsEnabled() ? 1 : 0;
  };
  auto label = [this](int id) {
    wxWindow* w = FindWindow(id);
    return w != nullptr ? GWx_Cp1252ToUtf8(GWx_FromWx(w->GetLabel())) : std::string();
  };
  out << "catalogue: " << GWx_Cp1252ToUtf8(GWx_FromWx(GetTitle())) << "\n";
  out << "mode: " << cat_->mode << "\n";
  out << "folder: " << GWx_Cp1252ToUtf8(GWx_FromWx(folder_->GetValue())) << "\n";
  out << "catalogue folder: " << GWx_Cp1252ToUtf8(cat_->folder) << "\n";
  out << "pending: " << (cat_->pending ? 1 : 0) << "\n";
  out << "filter: " << (cat_->filter ? 1 : 0) << "\n";
  out << "entries: " << cat_->entries.size() << "\n";
  for (unsigned i = 0; i < categories_->GetCount(); ++i) {
    out << "category: " << (categories_->IsSelected(static_cast<int>(i)) ? "*" : " ")
        << GWx_Cp1252ToUtf8(GWx_FromWx(categories_->GetString(i))) << "\n";
  }
  const int selected = SelectedEntry();
  for (long i = 0; i < files_->GetItemCount(); ++i) {
    out << "file: " << (static_cast<int>(files_->GetItemData(i)) == selected ? "*" : " ")
        << GWx_Cp1252ToUtf8(GWx_FromWx(files_->GetItemText(i, 0))) << "|"
        << GWx_Cp1252ToUtf8(GWx_FromWx(files_->GetItemText(i, 1))) << "|"
        << GWx_Cp1252ToUtf8(GWx_FromWx(files_->GetItemText(i, 2))) << "\n";
  }
  out << "selected title: " << label(GCATDLG_TITLE) << "\n";
  out << "counts: " << label(GCATDLG_CATEGORY_COUNT) << " " << label(GCATDLG_FILE_COUNT) << "\n";
  out << "filtered: " << label(GCATDLG_FILTERED) << "\n";
  out << "enabled: ok=" << enabled(wxID_OK) << " summary=" << enabled(GCATDLG_SUMMARY)
      << " search=" << enabled(GCATDLG_SEARCH) << " files=" << enabled(GCATDLG_FILES) << "\n";
  return out.str();
}

// The first lookup does not create the catalogue. If none exists, it is created and opened;
// otherwise it is refreshed. The progress object is attached in both cases, and a cancel is
// returned without tracing.
Status GMarvix_RunTableCatalogue(wxWindow* mainFrame) {
  TableCatalogue* cat = nullptr;
  GLOG_CHECK(GMarvix_GetTableCatalogue(&cat, false));
  Status st = STATUS_OK;
  if (cat == nullptr) {
    GLOG_CHECK(GMarvix_GetTableCatalogue(&cat, true));
    cat->progress = &Progress();
    st = GMarvix_OpenTableCatalogue(cat);
  } else {
    cat->progress = &Progress();
    st = GMarvix_RefreshTableCatalogue(cat);
  }
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GFindTableDialog dialog(cat, mainFrame);
  st = dialog.Run();
  g_current = nullptr;
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  // Nothing opens unless the chosen name is non-empty and matches some entry's file name, compared
  // without regard to case; a Cancel has already cleared the name.
  const std::string path = cat->folder + "/" + cat->chosenName;
  bool listed = false;
  for (const CatalogueEntry& e : cat->entries) {
    listed = listed || wxString(GWx_ToWx(e.fileName)).IsSameAs(GWx_ToWx(cat->chosenName), false);
  }
  if (!listed || cat->chosenName.empty()) return STATUS_OK;
  wxWindow* view = nullptr;
  GLOG_CHECK(GMarvix_OpenTableFile(mainFrame, path, &view, false));
  GLOG_CHECK(GMarvix_App().AddRecentFile(path));
  return STATUS_OK;
}

// Needs both a model and an output string. The build definition is borrowed from the model and
// released at the end whatever happens, and any exception becomes a status. The catalogue is local
// to this call, and on OK the chosen entry's name is written to chosen.
Status GMarvix_RunBuilderAttributeDialog(GViewModel* model, wxWindow* parent, std::string* chosen) {
  if (model == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GBuildDefinition* def = nullptr;
  if (model->GetBuildDefinition(&def) != STATUS_OK || def == nullptr) {
    (void)GLog_Clear();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  Status st = STATUS_OK;
  try {
    LanguageNumber language = 0, interfaceLanguage = 0;
    st = model->GetCurrentLanguage(&language);
    if (st == STATUS_OK) st = GLangm_GetLanguage(&interfaceLanguage);
    TableCatalogue cat;
    cat.caption = Text(kTextFieldCaption);
    if (st == STATUS_OK) st = GMarvix_FillFieldCatalogue(def, language, &cat);
    if (st == STATUS_OK) {
      GFindTableDialog dialog(&cat, parent);
      // Edits the field's texts, then reads its name and title back into the entry in the model's
      // language, so Summary can refresh that row in place.
      dialog.SetFieldSummary([&](int entry) -> Status {
        CatalogueEntry& e = cat.entries[static_cast<std::size_t>(entry)];
        GLOG_CHECK(GMarvix_EditExtractFieldTexts(e.fileName, language, interfaceLanguage, def, &dialog));
        GLOG_CHECK(def->GetFieldText(e.fileName, GLNGDAT_DIMENSION_NAME, language, &e.nameColumn));
        GLOG_CHECK(def->GetFieldText(e.fileName, GLNGDAT_TITLE, language, &e.title));
        return STATUS_OK;
      });
      st = dialog.Run();
      g_current = nullptr;
      if (st == STATUS_OK) *chosen = cat.chosenName;
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // A release failure is returned only when nothing failed before it.
  const Status released = model->ReleaseBuildDefinition(&def);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  GLOG_CHECK(released);
  return STATUS_OK;
}
