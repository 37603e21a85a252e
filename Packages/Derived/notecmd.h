// The note editor dialog and the notes commands of a view (logic in Derived/notes.h).
#pragma once

#include <cstdint>
#include <string>

#include "Derived/notes.h"
#include "Dialog/dialog.h"
#include "Log/status.h"

class GMarvixView;

inline constexpr int GCMD_DIMENSION_NOTES = 31204;
inline constexpr int GCMD_ITEM_NOTES = 31205;

// Edits one note under two headings; the caller's record gives the texts and receives the note
// after OK when it was changed (Modified).
class GNoteDialog : public GDialog {
 public:
  GNoteDialog(GNoteEdit* edit, wxWindow* parent);
  bool Modified() const { return modified_; }
  // The one shown (null when none), and its state for the test channel.
  static GNoteDialog* Current();
  std::string Dump() const;

 protected:
  [[nodiscard]] Status InitStep(bool* focusSet) override;
  [[nodiscard]] Status OkStep(bool* close) override;

 private:
  bool MayCancel();
  GNoteEdit* edit_;
  bool modified_ = false;
  bool bound_ = false;
};

// Edits the notes of the dimension (item false) or of its current item in the note editor and
// stores them when they were changed; the document's windows are brought up to date.
[[nodiscard]] Status GMarvix_EditNotes(GMarvixView* view, std::int32_t dimension, bool item);
// Binds 31204 and 31205 with their enable rules to the view.
void GMarvix_BindNoteCommands(GMarvixView* view);
