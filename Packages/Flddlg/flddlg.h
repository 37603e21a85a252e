// The base of the builder dialogs that make a new field out of one source field (the recode and
// band dialogs): the source fields of a cursor in a choice box (7290) kept in step with the
// cursor's selection, the chosen field's description (7292) and a proposed new name made unique
// among the source fields (7291, at most 16 characters). A subclass may refuse a change of field
// (CanChangeField) or react to one (OnFieldChanged).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dialog/dialog.h"
#include "Log/status.h"
#include "Srcfld/srcfld.h"
#include "band.h"
#include "bndtbl.h"

class GBuildDefinition;

inline constexpr int GFLDDLG_FIELD_COMBO = 7290;
inline constexpr int GFLDDLG_NAME_EDIT = 7291;
inline constexpr int GFLDDLG_DESCRIPTION = 7292;
inline constexpr std::size_t GFLDDLG_NAME_ROOM = 16;

class GFieldDialog : public GDialog {
 public:
  GFieldDialog(int templateId, GSourceFieldList* list);

 protected:
  // Fills the choice box and shows the cursor's selected field (7292 without a selection).
  [[nodiscard]] Status InitFieldCombo();
  // Selects the shown field in the cursor, shows its description and proposes a new name.
  [[nodiscard]] Status ShowSelectedField();
  [[nodiscard]] virtual Status OnFieldChanged() { return STATUS_OK; }
  [[nodiscard]] virtual Status CanChangeField(bool* refuse) {
    *refuse = false;
    return STATUS_OK;
  }
  GSourceFieldList* FieldList() const { return list_; }
  std::string FieldText() const;
  std::string NewName() const;
  wxChoice* FieldCombo() const { return combo_; }

 private:
  void OnFieldComboChange(wxCommandEvent& event);

  GSourceFieldList* list_;
  int current_ = 0;
  std::vector<std::int32_t> indexes_;
  wxChoice* combo_ = nullptr;
  wxTextCtrl* name_ = nullptr;
  wxStaticText* description_ = nullptr;
};

// The band dialog: a numeric field of the definition, its record count, minimum and maximum, and
// the bands (equal-width, typed by hand, numbered). On OK: the new field's name, the band mode (1
// coded only, 2 the values kept) and the bands in the caller's table. 2 when cancelled (the table
// is emptied); 5008 without a table.
[[nodiscard]] Status GBandlg_RunDialog(GBuildDefinition* definition, GNumericSourceFields* cursor, std::string* name,
                                       int* mode, BandTable<Band>* bands);
