// Writing what a view shows to files of other programs, and filling a dimension from text.
//
// Every writer here works on a view model without a window: the shell's save-as and export
// commands choose the path and call them. A writer first checks what it is asked for (the view's
// shape and the format's limits) and refuses before any file is made; it then writes into a new
// temporary file beside the target and renames that over the target only when everything was
// written, so a failed or refused write leaves an existing file as it was.
//
// Refusals show a warning through the message-box seam and return 2 (the command ends quietly);
// other failures return their status, traced.
//
// Given the job its caller began, a writer reports the rows it measured and wrote to it; a
// confirmed Cancel ends the write with 2, the target as it was.
//
// Output rows and columns are those of the view: the combinations of the row (column) dimensions'
// items, each dimension taking its selected items in view order, or all its visible items when it
// has no selection, the last dimension running fastest; page dimensions stand at their current
// items.
#pragma once

#include <cstdint>
#include <string>

#include "Export/expcharset.h"
#include "Log/status.h"

class GJobStatusBase;
class GViewModel;

// Texts of the writers' warnings.
inline constexpr std::int32_t EXPORT_TEXT_LABEL_READ = 121;      // a row label cannot be read
inline constexpr std::int32_t EXPORT_TEXT_WRITE = 122;           // a line cannot be written
inline constexpr std::int32_t EXPORT_TEXT_READ_WRITING = 123;    // cells cannot be read (writing)
inline constexpr std::int32_t EXPORT_TEXT_CANNOT_CREATE = 124;   // %s cannot be created
inline constexpr std::int32_t EXPORT_TEXT_TOO_MANY_COLUMNS = 125;
inline constexpr std::int32_t EXPORT_TEXT_READ_MEASURING = 128;  // cells cannot be read (measuring)
inline constexpr std::int32_t EXPORT_TEXT_NAME_CHANGED = 342;    // a dBASE field name was changed
inline constexpr std::int32_t EXPORT_TEXT_ONE_COLUMN_DIMENSION = 384;
inline constexpr std::int32_t EXPORT_TEXT_NOT_TIME_SERIES_HERE = 499;
inline constexpr std::int32_t EXPORT_TEXT_NO_TIME_SERIES = 500;
inline constexpr std::int32_t EXPORT_TEXT_NO_COLUMN = 575;
inline constexpr std::int32_t EXPORT_TEXT_NO_ITEMS = 590;
inline constexpr std::int32_t EXPORT_TEXT_WEEKS = 798;
inline constexpr std::int32_t EXPORT_TEXT_TSD_ROWS = 8541;        // 32768 output rows or more
inline constexpr std::int32_t EXPORT_TEXT_SHEET_LIMITS = 8542;    // %s, 256 columns, %d rows
inline constexpr std::int32_t EXPORT_TEXT_LINE_TOO_LONG = 8543;   // a line of 32768 bytes or more
inline constexpr std::int32_t EXPORT_TEXT_RECORD_TOO_LONG = 8544; // a dBASE record of 32768 or more
inline constexpr std::int32_t EXPORT_TEXT_TOO_MANY_FIELDS = 8545; // more than 2046 dBASE fields
inline constexpr std::int32_t EXPORT_TEXT_TABLE_NOT_FOUND = 55;   // %s: the table file is not on disk
inline constexpr std::int32_t IMPORT_TEXT_NO_KEY_COLUMN = 586;    // %s: no column for the key field
inline constexpr std::int32_t IMPORT_TEXT_BAD_LINE = 939;         // %s: a line with another field count
inline constexpr std::int32_t IMPORT_TEXT_TOO_MANY_COLUMNS = 8546;
inline constexpr std::int32_t IMPORT_TEXT_BAD_CODE = 8547;        // line %d: %s is not a valid code
inline constexpr std::int32_t IMPORT_TEXT_BAD_VALUE = 8548;       // line %d: %s is not a value of %s

// The limits of the formats.
inline constexpr std::int32_t EXPORT_MAX_COLUMNS = 4096;          // delimited text: at most
inline constexpr std::int32_t EXPORT_MAX_LINE = 32767;            // fixed width and dBASE records
inline constexpr std::int32_t EXPORT_DBF_MAX_FIELDS = 2046;       // the header length is 16-bit
inline constexpr std::int32_t EXPORT_WKS_ROWS = 2048;
inline constexpr std::int32_t EXPORT_WK1_ROWS = 8192;
inline constexpr std::int32_t EXPORT_SHEET_COLUMNS = 256;
inline constexpr std::int32_t IMPORT_MAX_COLUMNS = 32;

// Delimited text of the view (.csv): heading lines with the column items, then one line per
// output row with its row labels and the cell values. Fields are separated by the list separator
// of the settings, numbers use the decimal symbol of the settings; the whole file is in the
// preferred code page. Labels, names and values that hold the separator, a double quote or a line
// end are quoted.
[[nodiscard]] Status GExport_WriteDelimitedText(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);
[[nodiscard]] Status GExport_WriteDelimitedTextAs(GViewModel* vm, const std::string& path, char separator,
                                                  char decimal, GExportCharset charset, GJobStatusBase* job = nullptr);

// The items of one dimension with their item fields as delimited text: a header of field names,
// then one line per output item of the dimension.
[[nodiscard]] Status GExport_WriteItemList(GViewModel* vm, std::int32_t dimension, const std::string& path,
                                           GExportCharset charset);
[[nodiscard]] Status GExport_WriteItemListAs(GViewModel* vm, std::int32_t dimension, const std::string& path,
                                             char separator, GExportCharset charset);

// Fixed-width text (.txt): per output row the row labels left-aligned, then each cell right-aligned
// in a common width; no headings. Each field is one blank wider than its longest text (the last
// label excepted: the first value's blank follows it), so neighbouring fields never touch.
[[nodiscard]] Status GExport_WriteFixedWidthText(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);
[[nodiscard]] Status GExport_WriteFixedWidthTextAs(GViewModel* vm, const std::string& path, char decimal,
                                                   GExportCharset charset, GJobStatusBase* job = nullptr);

// dBASE III (.dbf): one record per output row; one character field per row dimension, one numeric
// field per output column of the view's single column dimension. A missing cell is left blank.
[[nodiscard]] Status GExport_WriteDbf(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);
[[nodiscard]] Status GExport_WriteDbfAs(GViewModel* vm, const std::string& path, GExportCharset charset,
                                        GJobStatusBase* job = nullptr);

// A worksheet in the first Lotus formats: .wk1 when the path ends so, else .wks.
[[nodiscard]] Status GExport_WriteWorksheet(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);

// TSD time series: one series per output row of a view whose one column dimension is a time
// series.
[[nodiscard]] Status GExport_WriteTsd(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);
// The 15-character value field of a TSD data line; 5000 for a value whose exponent needs three
// digits.
[[nodiscard]] Status GExport_FormatTsdValue(double value, std::string* out);
