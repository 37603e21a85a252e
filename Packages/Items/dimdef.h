// Defining a dimension, without a window: the record that the add-dimension and
// dimension-properties dialogs fill, what a chosen file (a dimension file, a dimension definition
// file or a CSV code file) puts into it, and how an accepted record reaches the table and the view.
// The dialogs (dimdefwx.cpp) are thin windows over these.
//
// Messages. A check that refuses shows a message and ends with status 2; here the message is
// handed back in a GDimdefMessage for the caller to show (id 0: none). A warning (id with
// warning set) does not stop the step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

inline constexpr int GCMD_ADD_DIMENSION = 31412;
inline constexpr int GCMD_DIMENSION_PROPERTIES = 31413;

inline constexpr TextId GDIMDEF_TEXT_CANNOT_OPEN{51};
inline constexpr TextId GDIMDEF_TEXT_FIELD_TOO_LONG{498};
inline constexpr TextId GDIMDEF_TEXT_TIME_SERIES_LAST{471};
inline constexpr TextId GDIMDEF_TEXT_NO_CODE_COLUMN{512};
inline constexpr TextId GDIMDEF_TEXT_LABEL_TOO_LONG{578};
inline constexpr TextId GDIMDEF_TEXT_NAME_TOO_LONG{579};
inline constexpr TextId GDIMDEF_TEXT_ITEMS_FAILED{592};
inline constexpr TextId GDIMDEF_TEXT_ADD_TITLE{818};
inline constexpr TextId GDIMDEF_TEXT_PROPERTIES_TITLE{819};
inline constexpr TextId GDIMDEF_TEXT_NAME_TAKEN{841};
inline constexpr TextId GDIMDEF_TEXT_BROWSE_TITLE{470};

inline constexpr std::int32_t GDIMDEF_NAME_LIMIT = 15;
inline constexpr std::int32_t GDIMDEF_DESCRIPTION_LIMIT = 49;

struct GDimdefMessage {
  TextId id{0};
  std::string argument;  // the %s of the text
  bool warning = false;
};

// One run of either command.
struct DimensionEditRecord {
  LanguageNumber language = 0;
  std::int32_t position = 0;  // insert position of a new dimension, or the dimension shown
  std::int32_t dimensionCount = 0;
  bool isNew = true;
  std::int32_t type = 0;         // 0 code, 1 geographic, 2 time series
  std::int32_t periodicity = 0;  // for type 2: 1, 2, 4, 12, 52 or 365
  std::string name;
  std::string description;
  std::int32_t newCodes = 0;  // 0 add, 1 ignore, 2 fail, 3 log
  std::string codeFile;       // the file that supplies the items; empty: none
  std::string sourceField;    // with a build definition: the field that feeds the dimension
  std::string codeField;      // the field of the code file whose values are the item codes
  std::string defaultLabel;
  std::vector<std::string> labelFields;
  std::vector<std::string> allFields;
  TextId title{0};
};

// What a file fixes: all but the name for a code file, everything for the other kinds.
struct GDimdefFixed {
  bool any = false;
  bool name = false;
};

// The record of the add command: the interface language, type 0, the one field "Code". Position
// is 0 without a dimension or with a single time-series dimension; otherwise *askPosition is set
// and the caller asks for it (GDimdef_PositionChoices).
[[nodiscard]] Status GDimdef_StartNew(const GViewModel& vm, LanguageNumber interfaceLanguage,
                                      DimensionEditRecord* out, bool* askPosition);
// The position dialog: the dimension names in table order and whether each is a time series.
[[nodiscard]] Status GDimdef_PositionChoices(const GViewModel& vm, std::vector<std::string>* names,
                                             std::vector<bool>* timeSeries);
// The position for the selected dimension: before it, or after it (not after a time series).
[[nodiscard]] std::int32_t GDimdef_InsertPosition(std::int32_t selected, bool after, bool selectedIsTimeSeries);

// The record of the properties command for dimension d, in the view's current language.
[[nodiscard]] Status GDimdef_StartProperties(const GViewModel& vm, std::int32_t d, DimensionEditRecord* out);

// With a build definition: the record takes the code file, source field and code field the
// definition holds for dimension d (r->position); without one it keeps them empty.
[[nodiscard]] Status GDimdef_ReadBuildLinks(GViewModel& vm, DimensionEditRecord* r);

// Whether another dimension than the record's own already has the record's name (in any language;
// by the record's language when the table has fewer than two). A dimension keeps its own name.
[[nodiscard]] Status GDimdef_NameTaken(const GViewModel& vm, const DimensionEditRecord& r, bool* taken);

// A type button: type 2 keeps one of the six periodicities or takes annual.
void GDimdef_SetType(DimensionEditRecord* r, std::int32_t type);

// The path edit changed (or OK): a .qxd, .qxn or .csv path that exists is read into the record and
// *fixed tells which controls it now fixes; another path only empties codeFile. A relative path is
// taken from the current folder. Status 2 with *message for a refused file; the record is then
// unchanged apart from codeFile. Other statuses: 5000 for a malformed definition entry.
[[nodiscard]] Status GMarvix_ImportDimensionDefinition(const std::string& path, DimensionEditRecord* r,
                                                       GDimdefFixed* fixed, GDimdefMessage* message);

// OK of the dialog: the name must not be empty.
[[nodiscard]] bool GDimdef_CanAccept(const DimensionEditRecord& r);

// Applies an accepted record. 2 with *message for a name another dimension has, or for items
// the code file could not give (the message holds the path; the table is left as it was).
[[nodiscard]] Status GMarvix_ApplyNewDimension(GViewModel& vm, DimensionEditRecord* r, GDimdefMessage* message);
[[nodiscard]] Status GMarvix_ApplyDimensionProperties(GViewModel& vm, DimensionEditRecord* r, GDimdefMessage* message);
// The view reads the table's dimensions, items and fields again (after items were added behind
// its back); the build definition stays the view's.
[[nodiscard]] Status GMarvix_RereadTableLayout(GViewModel& vm);

// The commands 31412 and 31413 of a view (dimdefwx.cpp); 2 when cancelled or refused.
class GMarvixView;
[[nodiscard]] Status GMarvix_AddDimension(GMarvixView* view);
[[nodiscard]] Status GMarvix_EditDimensionProperties(GMarvixView* view);
