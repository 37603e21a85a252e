// The notes commands of a view: what the note editor shows for the current dimension or the
// current item, and how an edited note is stored. Notes are kept per language: a view reads and
// writes those of its current language. A note has at most 32000 characters; a longer text is
// refused (5595) and nothing is stored.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

inline constexpr std::int32_t NOTES_MAX_LENGTH = 32000;
inline constexpr Status NOTES_TOO_LONG = 5595;
inline constexpr TextId NOTES_TEXT_ITEM_CAPTION{814};       // "%s" dimension, "%s" item label
inline constexpr TextId NOTES_TEXT_DIMENSION_CAPTION{815};  // "%s" dimension
inline constexpr TextId NOTES_TEXT_FIRST_LABEL{78};
inline constexpr TextId NOTES_TEXT_SECOND_LABEL{838};
inline constexpr TextId NOTES_TEXT_DISCARD{388};
inline constexpr int NOTES_DIMENSION_HELP = 3505;
inline constexpr int NOTES_ITEM_HELP = 3506;

// What the note editor shows.
struct GNoteEdit {
  std::string caption;
  std::string firstHeading;
  std::string secondHeading;
  std::string note;
  std::int32_t limit = NOTES_MAX_LENGTH;
  bool keepLabels = false;  // the item editor keeps its template's labels
  int helpContext = NOTES_DIMENSION_HELP;
};

// The current dimension's name, description and notes; 5000 without a current dimension.
[[nodiscard]] Status GMarvix_PrepareDimensionNotes(GViewModel* model, std::int32_t dimension, GNoteEdit* edit);
// The current item's code, label and notes; *has false (nothing prepared) without a current item.
[[nodiscard]] Status GMarvix_PrepareItemNotes(GViewModel* model, std::int32_t dimension, GNoteEdit* edit, bool* has);
// Stores the edited notes in the view's current language (an empty text removes them).
[[nodiscard]] Status GMarvix_StoreDimensionNotes(GViewModel* model, std::int32_t dimension, const std::string& note);
[[nodiscard]] Status GMarvix_StoreItemNotes(GViewModel* model, std::int32_t dimension, const std::string& note);
// Whether the item-notes command is offered: a current dimension, and not a time series shown at
// another periodicity (its periods have no notes).
bool GMarvix_ItemNotesEnabled(GViewModel* model);
bool GMarvix_DimensionNotesEnabled(GViewModel* model);
