// The table catalogue dialog: the categories of a folder's catalogue on the left, the tables and
// extract definitions of the selected categories with their kind and title on the right. The
// user picks a file to open, searches the files, looks at a file's summary, or switches the
// catalogue to another folder. The catalogue itself (Tcat/tcat.h) holds no window.
//
// Beside it, the commands and dialogs about files and what a table holds: save as and export
// (Files/saveas.h), import (Files/importcmd.h), summary information (Files/suminfo.h), dimension
// profiles (Files/profiles.h, profiledlg.h), the item fields a view shows (Files/hsfields.h,
// hsfieldsdlg.h) and the preferences (Files/prefsdlg.h). Life: each dialog is modal and lives
// for one command; the catalogue dialog is also shown at start-up when the settings ask for it.
#pragma once

#include <functional>
#include <string>

#include "Dialog/dialog.h"
#include "Log/status.h"
#include "Tcat/tcat.h"

class GViewModel;
class wxListBox;
class wxListCtrl;
class wxTextCtrl;

// Template 3011 and its controls.
inline constexpr int GCATDLG_TEMPLATE = 3011;
inline constexpr int GCATDLG_CATEGORIES = 2097;
inline constexpr int GCATDLG_FILES = 2099;
inline constexpr int GCATDLG_FOLDER = 2098;
inline constexpr int GCATDLG_LABEL = 2035;
inline constexpr int GCATDLG_CATEGORY_COUNT = 2100;
inline constexpr int GCATDLG_FILE_COUNT = 2101;
inline constexpr int GCATDLG_FILTERED = 2105;
inline constexpr int GCATDLG_TITLE = 2584;
inline constexpr int GCATDLG_DESELECT_ALL = 2102;
inline constexpr int GCATDLG_SELECT_ALL = 2103;
inline constexpr int GCATDLG_SEARCH = 2104;
inline constexpr int GCATDLG_SHOW_ALL = 2106;
inline constexpr int GCATDLG_SUMMARY = 2108;
inline constexpr int GCATDLG_BROWSE = 2110;
inline constexpr int GCATDLG_HELP = 1000;
// The search dialog, template 3017.
inline constexpr int GCATDLG_SEARCH_TEMPLATE = 3017;
inline constexpr int GCATDLG_SEARCH_TEXT = 2009;
inline constexpr int GCATDLG_SEARCH_BOXES[TCAT_SEARCH_OPTIONS] = {2002, 2004, 2005, 2006, 2007, 2008};
inline constexpr int GCATDLG_BROWSE_HELP = 2331;

class GFindTableDialog : public GDialog {
 public:
  GFindTableDialog(TableCatalogue* catalogue, wxWindow* parent);
  // Mode 1: what the summary button does for the entry (the field-text editor).
  void SetFieldSummary(std::function<Status(int entry)> summary) { fieldSummary_ = std::move(summary); }

  // The one shown (null when none): the test channel reads its state.
  static GFindTableDialog* Current();
  // The state of the dialog as lines of text "name: value".
  std::string Dump() const;

 protected:
  [[nodiscard]] Status InitStep(bool* focusSet) override;
  [[nodiscard]] Status OkStep(bool* close) override;

 private:
  void FillCategories();
  void FillFiles();
  void UpdateTitle();
  void EnableControls(bool enable);
  [[nodiscard]] Status ApplyFolder();
  void SelectAll(bool select);
  void ShowAll();
  void Search();
  void Summary();
  void Browse();
  bool KeepOpenOnCancel();
  int SelectedEntry() const;

  TableCatalogue* cat_;
  wxListBox* categories_ = nullptr;
  wxListCtrl* files_ = nullptr;
  wxTextCtrl* folder_ = nullptr;
  bool bound_ = false;
  bool filling_ = false;
  std::function<Status(int entry)> fieldSummary_;
};

// The table catalogue command: the program's catalogue is made and opened, or brought up to
// date, and shown; a file chosen is opened in a window (or its window activated) and enters the
// recent-file list. 0 when a file was opened or nothing was chosen, 2 when cancelled.
[[nodiscard]] Status GMarvix_RunTableCatalogue(wxWindow* mainFrame);

// The builder's list of the fields of a view's build definition (the catalogue in mode 1): the
// fields grouped by label, with their names, kinds and descriptions in the view's language; the
// search looks into the fields' data files, the summary edits a field's texts. On OK chosen gets
// the chosen field's name; 2 when cancelled; 5000 when the view's table has no build definition.
[[nodiscard]] Status GMarvix_RunBuilderAttributeDialog(GViewModel* model, wxWindow* parent, std::string* chosen);
