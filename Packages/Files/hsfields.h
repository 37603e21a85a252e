// Hide and show item fields: which fields of a dimension a view shows. The choice is the view's
// (the hidden flag of the view model's field snapshots); nothing is written to the table. A choice
// that leaves a language of the table without a visible field (text 8446), or without a visible
// label field (text 8447), is refused; so is a choice of no field at all (text 8445).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

class GViewModel;

inline constexpr TextId HSF_TEXT_NOTHING_CHOSEN{8445};
inline constexpr TextId HSF_TEXT_LANGUAGE_WITHOUT_FIELD{8446};
inline constexpr TextId HSF_TEXT_LANGUAGE_WITHOUT_LABEL{8447};

// The fields of one dimension with their hidden flags: the fields without a language and those
// of the view's language, hidden ones and fields that cannot label included, in field order.
class GFieldVisibilityList {
 public:
  virtual ~GFieldVisibilityList() = default;
  [[nodiscard]] Status Build(GViewModel* model, std::int32_t dimension);
  // Gives every field of the list's dimension its entry's hidden flag (in the view only).
  [[nodiscard]] Status Apply();
  [[nodiscard]] virtual Status GetCount(int* count) const;
  [[nodiscard]] virtual Status GetName(int index, std::string* name) const;
  [[nodiscard]] virtual Status IsShown(int index, bool* shown) const;
  [[nodiscard]] virtual Status SetShown(int index, bool shown);

 private:
  struct Entry {
    std::string name;
    bool hidden = false;
  };
  GViewModel* model_ = nullptr;
  std::int32_t dimension_ = -1;
  std::vector<Entry> entries_;
};

// The language check of the view's fields of a dimension: 0 when every language of the table has
// a visible field and a visible label field; otherwise the refusing text is shown and 2 returned.
[[nodiscard]] Status GMarvix_CheckFieldLanguages(GViewModel* model, std::int32_t dimension);
// OK of the dialog: shown[i] tells whether entry i of working stays shown. No field shown: text
// 8445, 2. Otherwise the flags are applied to the dimension and checked; a refused check leaves
// them applied and answers 2; a passed one rebuilds the field list and fixes hidden label fields.
[[nodiscard]] Status GMarvix_ApplyFieldVisibility(GViewModel* model, std::int32_t dimension,
                                                  GFieldVisibilityList* working, const std::vector<bool>& shown);
