// The band dialog's logic without its window: the numbers and bands it shows, the equal-width
// bands it makes, the bands typed by hand and the automatic numbering of their labels. The window
// (Marvix) reads the controls, asks the questions and shows the messages this layer names.
//
// The band table is the caller's; each band's entry key is the item data of its list line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"
#include "band.h"
#include "bndtbl.h"

// Text ids of the band dialog.
inline constexpr TextId GBANDLG_TEXT_CHANGE_FIELD{6600};    // the bands were changed: take another field?
inline constexpr TextId GBANDLG_TEXT_REPLACE_BANDS{6601};   // the bands were changed: replace them?
inline constexpr TextId GBANDLG_TEXT_NO_NAME{6603};         // the new field needs a name
inline constexpr TextId GBANDLG_TEXT_TOO_MANY{6605};        // more than %d bands
inline constexpr TextId GBANDLG_TEXT_START_ABOVE_MIN{6606}; // the start lies above the minimum
inline constexpr TextId GBANDLG_TEXT_NAME_TAKEN{7380};      // the name %s is taken
inline constexpr TextId GBANDLG_TEXT_CONFIRM{7381};         // make the new field?
inline constexpr TextId GBANDLG_TEXT_OVERLAP{9721};         // the band overlaps the band %s

inline constexpr std::int32_t GBANDLG_MAX_EQUAL_BANDS = 1000;

// 0 gives "0"; otherwise "%.*lf" with 9 - trunc(log10 |v|) decimals (none when negative), trailing
// zeros and a lone point removed: 1234.5, 0.25, 12.
std::string GBandlg_FormatNumber(double value);
// "[" or "(", lower bound, ",", upper bound, "]" or ")"; an unbounded end is written empty.
std::string GBandlg_FormatBand(const Band& band);
// The list line: the label padded to 16 with "%-16s", a tab, the band text.
std::string GBandlg_FormatLine(const Band& band);
// The trimmed text read with strtod in the C locale: ok when nothing follows the number.
bool GBandlg_ParseNumber(std::string_view text, double* value);

// What a step of the editor asks the window to do.
enum class GBandlgOutcome {
  Done,           // the bands changed
  Beep,           // a refused input: beep, focus on the control named by focus
  Message,        // show the message text (with the number or the argument, when one is given)
  NotAdded,       // nothing changed, nothing to show
};

struct GBandlgAnswer {
  GBandlgOutcome outcome = GBandlgOutcome::Done;
  std::int32_t focus = 0;   // control id for Beep and Message
  TextId text{0};           // Message
  std::int32_t number = -1; // Message: formatted into the text when not -1
  std::string argument{};   // Message: formatted into the text when not empty
};

// Whether some value lies in both bands (an absent bound is unbounded on its side).
bool GBandlg_BandsOverlap(const Band& a, const Band& b);

// One list line: its text and its band's key.
struct GBandlgLine {
  std::string text;
  std::uint32_t key = 0;
};

class GBandEditor {
 public:
  explicit GBandEditor(BandTable<Band>* table) : table_(table) {}

  // Set up for a field: its range; the bands become one band from the minimum to the maximum,
  // both included, labelled "1"; the modified flag is cleared.
  [[nodiscard]] Status SetUpForField(double minimum, double maximum);
  // Equal-width bands from the texts of the start and width edits (6605, 6606). The band from
  // start + g x width (included) to the next bound (open, the last one included); labels 1 to n.
  [[nodiscard]] Status MakeEqualBands(std::string_view startText, std::string_view widthText, GBandlgAnswer* answer);
  // A band typed by hand (6607 to 6612). With numbering on the label is left empty for the
  // renumbering. *key is the new band's key when the answer is Done. A band that shares a value
  // with a band of the table is refused (Message 9721 with the other band's label and text as the
  // argument, focus on the lower bound): a value goes to one band only, and the other would show
  // none of its records. While the bands are still the one set up for the field (nothing modified),
  // the typed band takes that band's place instead.
  [[nodiscard]] Status AddBand(std::string_view label, std::string_view lowerText, std::string_view upperText,
                               bool lowerClosed, bool upperClosed, bool numbering, GBandlgAnswer* answer,
                               std::uint32_t* key);
  [[nodiscard]] Status RemoveBand(std::uint32_t key);
  // With numbering, every band whose label is empty or a whole decimal number is labelled by a
  // counter from 1 that counts only such bands; then the lines in the table's order.
  [[nodiscard]] Status Rebuild(bool numbering, std::vector<GBandlgLine>* lines);
  // Removes every band (Cancel).
  [[nodiscard]] Status Clear();

  bool IsModified() const { return modified_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }

 private:
  BandTable<Band>* table_;
  bool modified_ = false;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
};
