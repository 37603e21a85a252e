// The constraint dialogs of the query view, without their windows: the coded dialog chooses the
// accepted items of a coded column from every item of the field's data file; the numeric dialog
// edits one band of a numeric column, either as one condition on a single value (=, <, <=, >, >=)
// or as a range whose two bounds are each included or excluded.
//
// The windows (templates 7210 and 7211) copy these records to their controls and back; they are
// reached through a runner that the program installs (GQrydlg_SetRunner) and tests replace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "band.h"

class GQueryViewDoc;

// Controls of the coded dialog (7210).
inline constexpr int GQRYDLG_CODED_TEMPLATE = 7210;
inline constexpr int GQRYDLG_ITEMS = 7212;
// Controls of the numeric dialog (7211).
inline constexpr int GQRYDLG_NUMERIC_TEMPLATE = 7211;
inline constexpr int GQRYDLG_RANGE_MODE = 7213;
inline constexpr int GQRYDLG_SINGLE_MODE = 7214;
inline constexpr int GQRYDLG_EQUAL = 7216;     // both ends closed at the value
inline constexpr int GQRYDLG_BELOW = 7217;     // upper end open at the value
inline constexpr int GQRYDLG_AT_MOST = 7218;   // upper end closed at the value
inline constexpr int GQRYDLG_ABOVE = 7219;     // lower end open at the value
inline constexpr int GQRYDLG_AT_LEAST = 7220;  // lower end closed at the value
inline constexpr int GQRYDLG_VALUE = 7222;
inline constexpr int GQRYDLG_LOWER = 7225;
inline constexpr int GQRYDLG_LOWER_INCLUDED = 7226;
inline constexpr int GQRYDLG_UPPER = 7228;
inline constexpr int GQRYDLG_UPPER_INCLUDED = 7229;
// The controls shown with each mode (the labels between them included).
inline constexpr int GQRYDLG_SINGLE_FIRST = 7215, GQRYDLG_SINGLE_LAST = 7222;
inline constexpr int GQRYDLG_RANGE_FIRST = 7223, GQRYDLG_RANGE_LAST = 7229;

// Warnings of the numeric dialog's OK: a value of the range, the single value, is no number.
inline constexpr TextId GQRYDLG_TEXT_BAD_RANGE = TextId(7230);
inline constexpr TextId GQRYDLG_TEXT_BAD_VALUE = TextId(7231);

// --- Coded dialog ---------------------------------------------------------------------------------

struct GQueryCodedLine {
  std::string text;  // code, tab, label
  std::int32_t item = 0;
  bool selected = false;
};

// The lines of every item in use of the column's data file, in item order: the code in the
// language, a tab and the item's label in that language (a time series: the period again);
// selected as the column accepts the item. top is the first selected line, 0 when none is.
[[nodiscard]] Status GQrydlg_CodedLines(const GQueryViewDoc& doc, std::int32_t column, LanguageNumber language,
                                        std::vector<GQueryCodedLine>* lines, std::int32_t* top);
// OK: items selected before and not now are deselected, the others the other way round. A failure
// leaves the items changed so far changed.
[[nodiscard]] Status GQrydlg_ApplyCodedLines(GQueryViewDoc& doc, std::int32_t column,
                                             const std::vector<GQueryCodedLine>& lines);

// --- Numeric dialog -------------------------------------------------------------------------------

// What the numeric dialog shows: the mode, the chosen condition with its value, and the range.
struct GQueryNumericFields {
  bool single = true;
  int condition = GQRYDLG_EQUAL;
  double value = 0.0;
  bool lowerIncluded = true;
  double lower = 0.0;
  bool upperIncluded = true;
  double upper = 0.0;
};

// The fields that show band: a single condition where one end is unbounded or both are the same
// closed value (no bounds at all shows "= 0"), else a range. 5000 for the missing-values band.
[[nodiscard]] Status GQrydlg_FieldsFromBand(const BandRangeDouble& band, GQueryNumericFields* out);
// "%f" without trailing zeros and then without a trailing point.
std::string GQrydlg_FormatValue(double value);
// An edit's text: trimmed, read as a number in the C locale; an empty text is 0. valid is false
// when characters follow the number (value is what was read).
void GQrydlg_ReadValue(std::string_view text, double* value, bool* valid);

// The edits as the user left them.
struct GQueryNumericInput {
  bool single = true;
  int condition = GQRYDLG_EQUAL;
  std::string value;
  std::string lower;
  bool lowerIncluded = true;
  std::string upper;
  bool upperIncluded = true;
};
// OK of the numeric dialog. When a value is no number: warning is 7231 (single) or 7230 (range),
// emptied names the edit to empty (7222, 7225 or 7228) and the dialog stays open (status 0).
// Otherwise warning is 0, fields take the values read and band the band they make (6810 when the
// range's upper value lies below the lower one, or equals it with an end excluded).
[[nodiscard]] Status GQrydlg_AcceptNumeric(const GQueryNumericInput& in, GQueryNumericFields* fields,
                                           BandRangeDouble* band, TextId* warning, int* emptied);
// Whether two bands differ: an end whose kind differs, or whose bounded values differ.
bool GQrydlg_BandsDiffer(const BandRangeDouble& a, const BandRangeDouble& b);

// --- Running the dialogs ----------------------------------------------------------------------------

class GQueryDialogRunner {
 public:
  virtual ~GQueryDialogRunner() = default;
  // Runs the coded dialog on the column; applies the lines at OK. 0 after OK, 2 after Cancel, a
  // failure of its steps.
  [[nodiscard]] virtual Status RunCoded(GQueryViewDoc& doc, std::int32_t column, LanguageNumber language) = 0;
  // Runs the numeric dialog from fields; after OK, band holds the result. 0, 2 or a failure.
  [[nodiscard]] virtual Status RunNumeric(const GQueryNumericFields& fields, BandRangeDouble* band) = 0;
};

// The runner of the two entry functions; null (the start) makes them fail with 5000.
void GQrydlg_SetRunner(GQueryDialogRunner* runner);
GQueryDialogRunner* GQrydlg_GetRunner();

// Runs the coded dialog: changed true after OK; Cancel gives 2 and leaves changed as it was.
[[nodiscard]] Status GQrydlg_EditCodedColumn(GQueryViewDoc* doc, std::int32_t column, LanguageNumber language,
                                             bool* changed);
// Runs the numeric dialog on the band of the value row, or on a band without bounds when the row
// is at or after the column's value count (the result is then added). Cancel gives 2. changed
// tells whether the band differs from the old one (a new band always counts).
[[nodiscard]] Status GQrydlg_EditNumericValue(GQueryViewDoc* doc, std::int32_t column, std::int32_t row,
                                              bool* changed);
