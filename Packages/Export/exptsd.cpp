// TSD time series: one series per output row of a view whose column dimension is a time series.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Date/date.h"
#include "Export/export.h"
#include "Export/expview_p.h"
#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Nfile/nfile.h"

namespace {

// Written for a cell that is missing, and for a period that has no column in the view.
constexpr double kNoValue = 1.0E15;

// Overwrites at most size characters at at, so the string keeps its length. Writing "AB" with size
// 16 replaces two blanks, and the other fourteen stay blank.
void PutText(std::string* s, std::size_t at, std::size_t size, std::string_view text) {
  text = text.substr(0, size);
  s->replace(at, text.size(), text);
}

// The series name kept from an item code: letters, digits, blanks and $ % & @ _, blanks as "_",
// "V" in front unless it begins with a letter.
std::string SeriesName(const std::string& code) {
  std::string name;
  for (const char ch : code) {
    const auto c = static_cast<unsigned char>(ch);
    // The c < 0x80 test keeps only ASCII letters and digits, even where the locale's isalnum
    // accepts bytes above 0x7F.
    if (std::isalnum(c) != 0 && c < 0x80) name.push_back(ch);
    else if (c == ' ') name.push_back('_');
    else if (c == '$' || c == '%' || c == '&' || c == '@' || c == '_') name.push_back(ch);
  }
  // An empty result stays empty. "2020 total" becomes "2020_total", and then "V2020_total"; "_x"
  // becomes "V_x".
  if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) == 0) name.insert(name.begin(), 'V');
  return name;
}

}  // namespace

// Formats the value as a 15-character field: a blank or minus, one digit, a point, eight digits,
// E, a sign and two exponent digits. 1234.5 gives " 1.23450000E+03".
Status GExport_FormatTsdValue(double value, std::string* out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%15.8E", value);
  std::string text = buf;
  const std::size_t e = text.find('E');
  // Text with no E and sign after it fails here, such as what %E prints for infinity or NaN.
  if (e == std::string::npos || e + 1 >= text.size() || (text[e + 1] != '+' && text[e + 1] != '-'))
    return GLOG_TRACE(STATUS_FAILURE);
  std::string exponent = text.substr(e + 2);
  if (exponent.size() > 2) {
    // A three-digit exponent is accepted only with a leading zero (E+003 becomes E+03). Any other
    // three-digit exponent, as for 1e100, fails.
    if (exponent.size() == 3 && exponent[0] == '0') exponent.erase(0, 1);
    else return GLOG_TRACE(STATUS_FAILURE);
  }
  text = text.substr(0, e + 2) + exponent;
  // A blank or the sign, a digit, the point, eight digits, E, the sign and two digits.
  while (text.size() < 15) text.insert(text.begin(), ' ');
  // Guards the fixed width, so that five values fill exactly 75 characters of a data line.
  if (text.size() != 15) return GLOG_TRACE(STATUS_FAILURE);
  *out = text;
  return STATUS_OK;
}

namespace {

Status WriteTsd(GViewModel* vm, const std::string& path, GExportJob* progress) {
  GExportView view;
  GLOG_CHECK(view.Read(vm, false));
  // The periods come from a single column dimension, so a view with no column dimension or with
  // several is refused.
  if (view.columns.dims.size() != 1) return GExport_Refuse(EXPORT_TEXT_ONE_COLUMN_DIMENSION);
  const std::int32_t timeDim = view.columns.dims[0];
  std::int32_t type = 0;
  GLOG_CHECK(vm->GetDimensionType(timeDim, &type));
  // Any column dimension type other than 2 is refused. The message then tells whether the view has
  // a time series dimension elsewhere.
  if (type != 2) {
    bool has = false;
    GLOG_CHECK(vm->HasTimeSeriesDimension(&has));
    return GExport_Refuse(has ? EXPORT_TEXT_NOT_TIME_SERIES_HERE : EXPORT_TEXT_NO_TIME_SERIES);
  }
  // The periods are those the view shows its columns in.
  std::int32_t periodicity = 0;
  std::int32_t startMonth = 0;
  GLOG_CHECK(vm->GetTimeSeriesPeriodicity(&periodicity));
  GLOG_CHECK(vm->GetStartMonth(&startMonth));
  if (view.rows.count >= 32768) return GExport_Refuse(EXPORT_TEXT_TSD_ROWS);
  if (periodicity == 2) return GExport_Refuse(EXPORT_TEXT_WEEKS);

  // The second header line: output file name, the table file's change time, the dates, frequency.
  std::string tablePath;
  GLOG_CHECK(vm->GetTablePath(&tablePath));
  GDateTime changed;
  if (GNfile_GetModifiedTime(tablePath, &changed) != STATUS_OK)
    return GExport_Refuse(EXPORT_TEXT_TABLE_NOT_FOUND, tablePath);
  std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  GLOG_CHECK(changed.GetFields(&year, &month, &day, &hour, &minute, &second));
  std::int32_t first = 0;
  std::int32_t last = 0;
  GLOG_CHECK(vm->GetFirstDate(&first));
  GLOG_CHECK(vm->GetLastDate(&last));
  std::int32_t periods = 0;
  // starts holds the first day of each period from first to last: each start is the previous
  // period's end plus one. It is ascending, which the binary search below needs.
  GLOG_CHECK(GJdate_CountPeriods(first, last, periodicity, startMonth, &periods));
  std::vector<std::int32_t> columnOf(static_cast<std::size_t>(std::max(0, periods)), -1);
  std::vector<std::int32_t> starts(columnOf.size());
  {
    std::int32_t start = 0;
    GLOG_CHECK(GJdate_PeriodStart(first, periodicity, startMonth, &start));
    for (std::size_t p = 0; p < starts.size(); ++p) {
      starts[p] = start;
      std::int32_t end = 0;
      GLOG_CHECK(GJdate_PeriodEnd(start, periodicity, startMonth, &end));
      start = end + 1;
    }
  }
  // Each period is tied to the view column whose item date equals the period's start. A period
  // with no column keeps -1, and its values are written as kNoValue.
  for (std::int64_t c = 0; c < view.columns.count; ++c) {
    std::int32_t date = 0;
    GLOG_CHECK(vm->GetVisibleItemDate(timeDim, view.columns.positions[0][static_cast<std::size_t>(c)], &date));
    const auto at = std::lower_bound(starts.begin(), starts.end(), date);
    if (at != starts.end() && *at == date) columnOf[static_cast<std::size_t>(at - starts.begin())] = static_cast<std::int32_t>(c);
  }
  // Builds the fixed-position second header line, shared by every series. It holds the file name
  // in 16–31, the change date yy/mm/dd in 32–39, hhmm in 40–43, the first and last dates in 44–59,
  // a frequency letter in 60 and seven flags in 65–71. The line then ends with CR LF and is cut to
  // 74 characters.
  std::string tail(76, ' ');
  {
    const std::size_t slash = path.find_last_of('/');
    // Only the file name part of the path is written, and names longer than 16 characters are cut.
    PutText(&tail, 16, 16, slash == std::string::npos ? path : path.substr(slash + 1));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", year % 100, month, day);
    PutText(&tail, 32, 8, buf);
    std::snprintf(buf, sizeof buf, "%02d%02d", hour, minute);
    PutText(&tail, 40, 4, buf);
    std::int32_t y = 0, m = 0, d = 0;
    GLOG_CHECK(GJdate_FromDayNumber(first, &y, &m, &d));
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    PutText(&tail, 44, 8, buf);
    GLOG_CHECK(GJdate_FromDayNumber(last, &y, &m, &d));
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    PutText(&tail, 52, 8, buf);
    tail[60] = periodicity == 1 ? 'A' : periodicity == 4 ? 'Q' : periodicity == 12 ? 'M' : periodicity == 52 ? 'W' : 'D';
    PutText(&tail, 65, 7, std::string(7, periodicity == 365 ? '1' : '0'));
    tail[72] = '\r';
    tail[73] = '\n';
    tail.resize(74);
  }

  // Series names and descriptions, from the codes (and, alone, the label) of the row items.
  const std::size_t rowDims = view.rows.dims.size();
  std::vector<std::vector<std::string>> codes(rowDims);
  std::vector<std::vector<std::string>> texts(rowDims);
  for (std::size_t d = 0; d < rowDims; ++d)
    for (const std::int32_t p : view.rows.positions[d]) {
      std::string code;
      GLOG_CHECK(vm->GetVisibleItemCode(view.rows.dims[d], p, &code));
      GExport_Encode(&code, GExportCharset::Oem);
      codes[d].push_back(code);
      if (rowDims == 1) {
        std::string label;
        GLOG_CHECK(GExport_ReadLabel(vm, view.rows.dims[d], p, &label));
        GExport_Encode(&label, GExportCharset::Oem);
        texts[d].push_back(label);
      }
    }

  GExportFile file;
  if (file.Open(path) != STATUS_OK) return GExport_Refuse(EXPORT_TEXT_CANNOT_CREATE, path);
  std::vector<std::int32_t> items(rowDims + 1);
  std::string header;
  std::string line;
  std::string value;
  for (std::int64_t row = 0; row < view.rows.count; ++row) {
    if (const Status st = progress->Count(EXPORT_JOB_ROWS, row, view.rows.count); st != STATUS_OK) return st;
    view.rows.Split(row, items.data());
    std::string name;
    std::string description;
    // With several row dimensions, row 0 with codes "A" and "X" gets the name "VAR1" and the
    // description "A.X".
    if (rowDims == 1) {
      name = SeriesName(codes[0][static_cast<std::size_t>(items[0])]);
      description = texts[0][static_cast<std::size_t>(items[0])];
    } else {
      name = "VAR" + std::to_string(row + 1);
      for (std::size_t d = 0; d < rowDims; ++d)
        description += (d ? "." : "") + codes[d][static_cast<std::size_t>(items[d])];
    }
    // The first header line is 80 characters: the name in 0–15 and the description in 16–79, both
    // cut to fit.
    header.assign(80, ' ');
    PutText(&header, 0, 16, name);
    PutText(&header, 16, 64, description);
    header += "\r\n";
    header += tail;
    GLOG_CHECK(file.Write(header));
    // Reads one output row, so values and missing are indexed by the view column found in
    // columnOf.
    if (const Status st = view.ReadRows(row, 1); st != STATUS_OK) {
      (void)GExport_Refuse(EXPORT_TEXT_READ_MEASURING);
      return GLOG_TRACE(st);
    }
    // Five 15-character values per 80-character line. The last line of a series holds the
    // remaining one to four values, and its other columns stay blank.
    for (std::int32_t p = 0; p < periods; p += 5) {
      line.assign(80, ' ');
      for (std::int32_t k = 0; k < 5 && p + k < periods; ++k) {
        const std::int32_t c = columnOf[static_cast<std::size_t>(p + k)];
        const double v = c < 0 || view.missing[static_cast<std::size_t>(c)] != 0 ? kNoValue
                                                                              : view.values[static_cast<std::size_t>(c)];
        GLOG_CHECK(GExport_FormatTsdValue(v, &value));
        line.replace(static_cast<std::size_t>(k) * 15, 15, value);
      }
      line += "\r\n";
      GLOG_CHECK(file.Write(line));
    }
  }
  // Only here is the file renamed over the target. An earlier return leaves GExportFile's
  // destructor to remove the temporary file.
  GLOG_CHECK(file.Commit());
  return STATUS_OK;
}

}  // namespace

// GExportJob turns each report into a no-op when job is null.
Status GExport_WriteTsd(GViewModel* vm, const std::string& path, GJobStatusBase* job) {
  GExportJob progress(job);
  return WriteTsd(vm, path, &progress);
}
