// Inserting items and periods into the current dimension, without a window: the steps after the
// insert-item and insert-periods dialogs, and the dates those dialogs start from and read.
// Messages go through the message-box seam; a refusal that has shown its message answers 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;

inline constexpr TextId GINS_TEXT_PERIODICITY{509};
inline constexpr TextId GINS_TEXT_CODE_EXISTS{571};
inline constexpr TextId GINS_TEXT_NOT_A_NUMBER{685};
inline constexpr TextId GINS_TEXT_LAST_BEFORE_FIRST{883};
inline constexpr TextId GINS_TEXT_NO_NEW_PERIOD{8007};
inline constexpr TextId GINS_TEXT_BAD_CODE{9335};
inline constexpr TextId GINS_TEXT_NO_CODE{10550};

// The insert-item dialog's OK: the typed code normalised (warning 9335 when it is no valid code;
// the normalised text is taken all the same). A code of blanks or nothing is refused: warning
// 10550 and 2, the dialog stays open.
[[nodiscard]] Status GInsdlg_NormaliseCode(std::string_view typed, std::string* code);

// Adds an item with the code after (before) the current item of dimension d; text 571 and 2 when
// the dimension has an item with that code.
[[nodiscard]] Status GMarvix_InsertItemByCode(GViewModel& vm, std::int32_t dimension, std::string_view code,
                                              bool before);

// The insert-periods dialog's record.
struct GInsertPeriods {
  std::int32_t periodicity = 1;
  std::int32_t firstYear = 0, firstMonth = 1, firstDay = 1;
  std::int32_t lastYear = 0, lastMonth = 1, lastDay = 1;
  std::int32_t firstDate = 0, lastDate = 0;  // day numbers
};

// The record the dialog starts from: the periodicity of the view (text 509 and 2 when the view
// converts the table's), and both dates the day after the period holding the table's last date,
// or today (today, as a day number) in an empty dimension.
[[nodiscard]] Status GMarvix_PeriodDefaults(const GViewModel& vm, std::int32_t dimension, std::int32_t today,
                                            GInsertPeriods* out);

// One date of the dialog: the year and day texts and the month (1-12) as the periodicity uses
// them (the month for 2 and more periods a year, the day for 13 and more). Text 685 and 2 for a
// year or day that is not a number.
[[nodiscard]] Status GInsdlg_ReadDate(std::int32_t periodicity, std::string_view year, std::int32_t month,
                                      std::string_view day, std::int32_t* date);
// The same without a message: *bad None when the date reads, else the field that is no number
// (the date is then left alone).
enum class GInsdlgBadField { None, Year, Day };
[[nodiscard]] Status GInsdlg_ParseDate(std::int32_t periodicity, std::string_view year, std::int32_t month,
                                       std::string_view day, std::int32_t* date, GInsdlgBadField* bad);

// The dialog's OK: text 883 and 2 when the last date lies before the first. Otherwise adds the
// missing periods; none missing shows text 8007 and counts as done.
[[nodiscard]] Status GMarvix_InsertPeriods(GViewModel& vm, const GInsertPeriods& record);
