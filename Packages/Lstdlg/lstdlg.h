// The pick-list dialog: the user picks at most one item of a list the caller supplies through an
// enumerator, with a check box that switches the choice on or off (template and help ids from the
// caller). GListChoice holds what the dialog shows and answers, without a window; the dialog only
// copies it to its controls (5820 the list box, 5821 the check box) and passes the user's actions
// back.
#pragma once

#include <string>
#include <vector>

#include "Log/status.h"
#include "Resid/resid.h"

class GListEnumerator {
 public:
  virtual ~GListEnumerator() = default;
  // The next item's id and text, or more false at the end.
  [[nodiscard]] virtual Status Next(int* id, std::string* text, bool* more) = 0;
  // Starts again from the first item.
  [[nodiscard]] virtual Status Reset() = 0;
};

inline constexpr int GLSTDLG_LIST = 5820;
inline constexpr int GLSTDLG_CHECK = 5821;

class GListChoice {
 public:
  struct Item {
    int id = 0;
    std::string text;
  };

  // Lists the enumerator's items in its order. With chosen, the item with the id is selected (5000
  // when the list lacks it); otherwise nothing is selected and a later check selects the first.
  [[nodiscard]] Status Fill(GListEnumerator* items, bool chosen, int id);
  // The check box: off clears the selection and disables the list; on selects the kept item again.
  void SetChecked(bool on);
  // The user selected the item at index in the list (kept for a later check).
  [[nodiscard]] Status Select(int index);
  // OK: chosen tells whether the box is on; id is the selected item's id then (5000 when none is
  // selected, also for an empty list).
  [[nodiscard]] Status Accept(bool* chosen, int* id) const;

  const std::vector<Item>& Items() const { return items_; }
  bool Checked() const { return checked_; }
  bool ListEnabled() const { return checked_; }
  // The selected index, -1 for none.
  int Selection() const;

 private:
  std::vector<Item> items_;
  bool checked_ = false;
  int kept_ = 0;
};

// Runs the dialog with the template and help ids. On entry chosen and id give the current choice
// (id only when chosen); after OK they hold the new one. 0 after OK; 2 after Cancel or the failure,
// with chosen and id as they were.
[[nodiscard]] Status GLstdlg_Choose(const GResid& ids, GListEnumerator* items, bool* chosen, int* id);
