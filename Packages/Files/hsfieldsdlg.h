// The dialog of the item fields a view shows (template 8445) and its command 31418.
#pragma once

#include <string>

#include "Dialog/dialog.h"
#include "Files/hsfields.h"

class GMarvixView;
class wxListBox;

inline constexpr int GCMD_HIDE_SHOW_FIELDS = 31418;

class GHideShowFieldsDialog : public GDialog {
 public:
  GHideShowFieldsDialog(GViewModel* model, std::int32_t dimension, wxWindow* parent);
  static GHideShowFieldsDialog* Current();
  std::string Dump() const;

 protected:
  [[nodiscard]] Status InitStep(bool* focusSet) override;
  [[nodiscard]] Status OkStep(bool* close) override;
  [[nodiscard]] Status CancelStep() override;

 private:
  GViewModel* model_;
  std::int32_t dimension_;
  GFieldVisibilityList working_;
  GFieldVisibilityList saved_;
  wxListBox* list_ = nullptr;
};

// Runs the dialog for the dimension; 0 after OK, 2 after Cancel.
[[nodiscard]] Status GHsfdlg_Run(std::int32_t dimension, GViewModel* model, wxWindow* parent);
// Binds command 31418 to the view (its enable rule is the base view's).
void GMarvix_BindFieldCommands(GMarvixView* view);
