// Sorting the items of the current dimension, without a window: the keys the sort dialog offers
// (the cell values, then the dimension's listed fields), the orders each key offers, and the sort
// the choice asks of the view model. The dialog (Find/sortdlg.cpp) is a thin window over these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;
class GMarvixView;

inline constexpr int GCMD_SORT_ITEMS = 31402;
inline constexpr int GSORT_TEMPLATE = 8560;
inline constexpr TextId GSORT_TEXT_TITLE{8564};
// The orders: a pair for numbers and the cell values, two pairs for codes and texts (the second
// by the number each text begins with).
inline constexpr TextId GSORT_TEXT_ASCENDING{8565};
inline constexpr TextId GSORT_TEXT_DESCENDING{8566};
inline constexpr TextId GSORT_TEXT_TEXT_ASCENDING{8567};
inline constexpr TextId GSORT_TEXT_TEXT_DESCENDING{8568};
inline constexpr TextId GSORT_TEXT_NUMBER_ASCENDING{8569};
inline constexpr TextId GSORT_TEXT_NUMBER_DESCENDING{8570};

// The keys a sort dialog reads: their count, names and kinds (bit 0 the text orders, bit 1 the
// orders by leading number; 0 the plain pair).
class GSortFieldSource {
 public:
  virtual ~GSortFieldSource() = default;
  [[nodiscard]] virtual Status GetCount(std::int32_t* out) = 0;
  [[nodiscard]] virtual Status GetName(std::int32_t entry, std::string* out) = 0;
  [[nodiscard]] virtual Status GetKind(std::int32_t entry, std::int32_t* out) = 0;
};

// Entry 0 is the cell values; entry i the dimension's listed field i - 1 (kind 3 for code and
// text fields, 0 for the others).
class GViewFieldSource : public GSortFieldSource {
 public:
  GViewFieldSource(const GViewModel& vm, std::int32_t dimension) : vm_(vm), dimension_(dimension) {}
  [[nodiscard]] Status GetCount(std::int32_t* out) override;
  [[nodiscard]] Status GetName(std::int32_t entry, std::string* out) override;
  [[nodiscard]] Status GetKind(std::int32_t entry, std::int32_t* out) override;

 private:
  const GViewModel& vm_;
  std::int32_t dimension_;
};

// The orders a key of the kind offers, in the dialog's order.
std::vector<TextId> GSrtdlg_OrdersOfKind(std::int32_t kind);
// The order word (0 the cell values, 1 a field's plain or text order, 2 a field's order by
// leading number) and the ascending flag of the chosen order of the entry.
void GSrtdlg_ReadOrder(std::int32_t entry, TextId order, std::int32_t* word, bool* ascending);

// Sorts the current dimension of the view model as chosen: by the cell values (word 0) or by the
// listed field entry - 1. The current item stays current.
[[nodiscard]] Status GMarvix_SortByChoice(GViewModel& vm, std::int32_t entry, std::int32_t word, bool ascending);

// The sort command of a view (31402): the dialog, then the sort; 2 when cancelled.
[[nodiscard]] Status GMarvix_SortItems(GMarvixView* view);
// The dialog: title (the dimension's name), the keys, the starting entry (in and out).
[[nodiscard]] Status GSrtdlg_Run(const std::string& title, GSortFieldSource* source, std::int32_t* entry,
                                 std::int32_t* word, bool* ascending);
