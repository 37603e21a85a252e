// The extract-field dialog (template 7980): which source fields of an extract definition go into a
// saved or exported extract, in which order, and whether the record constraint applies. GExpfldChoice
// holds what the dialog shows and answers, without a window: 7981 the multiple-selection list of the
// fields' own names, 7980 the check box of the record constraint (disabled when the definition has
// none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

class GSourceFieldList;

inline constexpr int GEXPFLD_TEMPLATE = 7980;
inline constexpr int GEXPFLD_CHECK = 7980;
inline constexpr int GEXPFLD_LIST = 7981;

class GExpfldChoice {
 public:
  // Lists every field of the cursor in cursor order, or with sort by the name the cursor gives
  // (compared byte for byte, fields of equal names in cursor order). The check box is enabled
  // and first ticked when checkEnabled is set.
  [[nodiscard]] Status Init(GSourceFieldList* fields, bool sort, bool checkEnabled);
  // The rows the user selected (any order; a row twice counts once) and the check box's state.
  [[nodiscard]] Status Select(const std::vector<int>& rows);
  void SetChecked(bool checked);
  // OK: the source-field indexes of the selected rows in list order, and the check box's state
  // (false when it is disabled).
  [[nodiscard]] Status Accept(std::vector<std::int32_t>* chosen, bool* check) const;

  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::int32_t>& Indexes() const { return indexes_; }
  const std::vector<bool>& Selected() const { return selected_; }
  bool CheckEnabled() const { return checkEnabled_; }
  bool Checked() const { return checked_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::int32_t> indexes_;
  std::vector<bool> selected_;
  bool checkEnabled_ = false;
  bool checked_ = false;
};

// The dialog's window over this choice lives with the builder's dialogs: Expdlg/expdlg.h.
