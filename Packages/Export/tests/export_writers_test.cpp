// The writers' output read back by the tools users would use, and their refusals.

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Ctrans/ctrans.h"
#include "export_fixture.h"

namespace exporttest {
namespace {

// The view as delimited text shows it: the heading line, then the data lines (program text).
std::vector<std::vector<std::string>> DelimitedRows(const ExportTest& t, const std::vector<std::vector<std::string>>& l,
                                                    const std::vector<std::string>& names) {
  (void)t;
  std::vector<std::vector<std::string>> rows;
  rows.push_back({names[0], names[1], l[2][0], l[2][1], l[2][2]});
  return rows;
}

class ExportWriters : public ExportTest {
 protected:
  std::vector<std::vector<std::string>> Data() const {
    std::vector<std::vector<std::string>> rows;
    for (std::int32_t a = 0; a < 2; ++a)
      for (std::int32_t s = 0; s < 2; ++s) rows.push_back({labels_[0][a], labels_[1][s], Cell(a, s, 0), Cell(a, s, 1), Cell(a, s, 2)});
    return rows;
  }
};

TEST_F(ExportWriters, DelimitedTextReadsBackWithCommaAndSemicolon) {
  for (const char separator : {',', ';'}) {
    for (const GExportCharset charset : {GExportCharset::Oem, GExportCharset::Ansi}) {
      SCOPED_TRACE(std::string(1, separator) + (charset == GExportCharset::Oem ? " OEM" : " ANSI"));
      const std::string file = Path(std::string("view") + (separator == ',' ? "c" : "s") +
                                    (charset == GExportCharset::Oem ? "o" : "a") + ".csv");
      ASSERT_EQ(GExport_WriteDelimitedTextAs(&vm_, file, separator, '.', charset), STATUS_OK);
      std::vector<std::vector<std::string>> rows = DelimitedRows(*this, labels_, names_);
      for (auto& r : Data()) rows.push_back(r);
      const std::string json = std::string("{\"separator\":\"") + separator + "\",\"encoding\":\"" +
                               (charset == GExportCharset::Oem ? "cp437" : "cp1252") + "\",\"rows\":" + JsonRows(rows) +
                               "}";
      EXPECT_EQ(ReadBack("csv", file, json), "");
    }
  }
}

TEST_F(ExportWriters, OemOutputIsCtransMappingOfAnsiOutput) {
  ASSERT_EQ(GExport_WriteDelimitedTextAs(&vm_, Path("a.csv"), ',', '.', GExportCharset::Ansi), STATUS_OK);
  ASSERT_EQ(GExport_WriteDelimitedTextAs(&vm_, Path("o.csv"), ',', '.', GExportCharset::Oem), STATUS_OK);
  std::string oem;
  ASSERT_EQ(GCtrans_AnsiToOem(ReadFile(Path("a.csv")), &oem), STATUS_OK);
  EXPECT_EQ(ReadFile(Path("o.csv")), oem);
  EXPECT_NE(oem.find('\x82'), std::string::npos);  // é in code page 437
}

TEST_F(ExportWriters, DelimitedDecimalSymbolLikeTheSeparatorIsQuoted) {
  ASSERT_EQ(vm_.SetDecimals(2, 1, false), STATUS_OK);
  ASSERT_EQ(GExport_WriteDelimitedTextAs(&vm_, Path("d.csv"), ',', ',', GExportCharset::Ansi), STATUS_OK);
  const std::string text = ReadFile(Path("d.csv"));
  EXPECT_NE(text.find(",\"1100,0\","), std::string::npos) << text;
}

TEST_F(ExportWriters, FixedWidthReadsBackWithReadFwf) {
  const std::string file = Path("view.txt");
  ASSERT_EQ(GExport_WriteFixedWidthTextAs(&vm_, file, '.', GExportCharset::Oem), STATUS_OK);
  std::size_t w0 = 0, w1 = 0;
  for (const auto& l : labels_[0]) w0 = std::max(w0, l.size());
  for (const auto& l : labels_[1]) w1 = std::max(w1, l.size());
  // Each field is one blank wider than its longest text (the last label's blank is the first
  // value's): the four-digit cells never run together.
  const std::string json = "{\"encoding\":\"cp437\",\"widths\":[" + std::to_string(w0 + 1) + "," + std::to_string(w1) +
                           ",5,5,5,2],\"rows\":" + JsonRows([&] {
                             auto rows = Data();
                             for (auto& r : rows) r.push_back("");
                             return rows;
                           }()) +
                           "}";
  EXPECT_EQ(ReadBack("fwf", file, json), "");
  const std::string text = ReadFile(file);
  const std::size_t length = w0 + 1 + w1 + 3 * 5 + 2;
  ASSERT_EQ(text.size() % length, 0u) << text;
  for (std::size_t line = 0; line < text.size(); line += length) {
    for (const std::size_t start : {w0, w0 + 1 + w1, w0 + 1 + w1 + 5, w0 + 1 + w1 + 10})
      EXPECT_EQ(text[line + start], ' ') << text.substr(line, length);
  }
}

TEST_F(ExportWriters, DbfReadsBackWithDbfreadAndMissingIsBlank) {
  // The header names the code page (language driver 0x01 for 437, 0x03 for 1252): dbfread, given
  // no encoding, reads the accented labels right in both.
  for (const GExportCharset charset : {GExportCharset::Ansi, GExportCharset::Oem}) {
    const std::string file = Path(charset == GExportCharset::Oem ? "viewo.dbf" : "viewa.dbf");
    ASSERT_EQ(GExport_WriteDbfAs(&vm_, file, charset), STATUS_OK);
    const std::string json = "{\"names\":[\"AREA\",\"SEX\",\"Y2000\",\"Y_2001\",\"Y_2002\"],"
                             "\"rows\":" + JsonRows(Data()) + "}";
    EXPECT_EQ(ReadBack("dbf", file, json), "");
    EXPECT_EQ(ReadFile(file)[29], charset == GExportCharset::Oem ? '\x01' : '\x03');
  }
  const std::string file = Path("view.dbf");
  ASSERT_EQ(GExport_WriteDbfAs(&vm_, file, GExportCharset::Oem), STATUS_OK);
  auto rows = Data();
  const std::string json = "{\"encoding\":\"cp437\",\"names\":[\"AREA\",\"SEX\",\"Y2000\",\"Y_2001\",\"Y_2002\"],"
                           "\"rows\":" + JsonRows(rows) + "}";
  EXPECT_EQ(ReadBack("dbf", file, json), "");
  const std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes.substr(1, 3), std::string(3, '\0'));
  // Every numeric field holds its number at the right, blanks before it; a missing cell is all
  // blanks.
  const auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
  const std::size_t headerLength = u16(8), recordLength = u16(10);
  std::vector<std::pair<std::size_t, std::size_t>> numeric;  // offset in the record, width
  std::size_t offset = 1;
  for (std::size_t d = 32; d + 32 <= headerLength && bytes[d] != '\x0D'; d += 32) {
    const std::size_t width = static_cast<unsigned char>(bytes[d + 16]);
    if (bytes[d + 11] == 'N') numeric.emplace_back(offset, width);
    offset += width;
  }
  ASSERT_EQ(numeric.size(), 3u);
  ASSERT_EQ(offset, recordLength);
  std::size_t blanks = 0, filled = 0;
  for (std::size_t r = headerLength; r + recordLength <= bytes.size(); r += recordLength) {
    for (const auto& [at, width] : numeric) {
      const std::string field = bytes.substr(r + at, width);
      if (field.find_first_not_of(' ') == std::string::npos) {
        ++blanks;
        continue;
      }
      ++filled;
      EXPECT_NE(field.back(), ' ') << "'" << field << "'";
    }
  }
  EXPECT_GT(filled, 0u);
  EXPECT_GT(blanks, 0u);
}

TEST_F(ExportWriters, WorksheetsReadBackWithSsconvert) {
  for (const char* ext : {"wks", "wk1"}) {
    SCOPED_TRACE(ext);
    const std::string file = Path(std::string("view.") + ext);
    ASSERT_EQ(GExport_WriteWorksheet(&vm_, file), STATUS_OK);
    // Page row 0; column headings row 2; row names row 3; data from row 4.
    std::vector<std::vector<std::string>> cells;
    auto add = [&](int r, int c, const std::string& t) { cells.push_back({std::to_string(r), std::to_string(c), t}); };
    add(0, 0, "Kind");
    add(0, 1, "Total");
    add(2, 1, "Year");
    for (int y = 0; y < 3; ++y) add(2, 2 + y, labels_[2][static_cast<std::size_t>(y)]);
    add(3, 0, "Area");
    add(3, 1, "Sex");
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 2; ++s) {
        const int row = 4 + a * 2 + s;
        if (s == 0) add(row, 0, labels_[0][static_cast<std::size_t>(a)]);
        add(row, 1, labels_[1][static_cast<std::size_t>(s)]);
        for (int y = 0; y < 3; ++y) add(row, 2 + y, Cell(a, s, y));
      }
    std::string json = "{\"cells\":[";
    for (std::size_t i = 0; i < cells.size(); ++i)
      json += (i ? ",[" : "[") + cells[i][0] + "," + cells[i][1] + "," + Json(cells[i][2]) + "]";
    json += "]}";
    EXPECT_EQ(ReadBack("sheet", file, json), "");
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(bytes.substr(4, 2), std::string(ext[2] == '1' ? "\x06\x04" : "\x04\x04", 2));
    // The missing cell (sheet row 6, column 4) is the label "-" on the right.
    EXPECT_NE(bytes.find(std::string("\x0F\x00\x08\x00\xFF\x04\x00\x06\x00\"-\x00", 12)), std::string::npos);
  }
}

// Refused writes leave an existing file as it was and make no new one.
TEST_F(ExportWriters, RefusalsKeepTheOldFile) {
  const std::string old = Path("old.dbf");
  std::ofstream(old, std::ios::binary) << "precious";
  ViewState* vs = nullptr;
  ASSERT_EQ(vm_.GetViewState(&vs), STATUS_OK);
  // Two column dimensions: dBASE takes exactly one.
  vs->columnCount = 2;
  vs->columns[1] = 3;
  vs->pages.fill(-1);
  EXPECT_EQ(GExport_WriteDbfAs(&vm_, old, GExportCharset::Oem), STATUS_CANCELLED);
  EXPECT_EQ(ReadFile(old), "precious");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // Back to one column dimension: the write replaces the old file and leaves nothing else behind.
  vs->columnCount = 1;
  vs->pages[0] = 3;
  ASSERT_EQ(GExport_WriteDbfAs(&vm_, old, GExportCharset::Oem), STATUS_OK);
  EXPECT_EQ(ReadFile(old)[0], 3);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().filename().string().rfind("~mx", 0) == 0) ++files;
  EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// The writers' number text is the program's own, and so is its measured length.
TEST_F(ExportTest, ValuesAreWrittenAsTheProgramWritesNumbers) {
  const double values[] = {0.0, -0.0, 1.5, -2.25, 0.125, 123456789.0, 1e15, 9.999999999e15, 1e16, 2.5e-7, 1e300,
                           -1234.5678, 0.045, 1.005};
  for (const double v : values)
    for (std::uint8_t d = 0; d <= 10; ++d) {
      std::string mine;
      std::string program;
      ASSERT_EQ(GExport_FormatValue(v, d, '.', &mine), STATUS_OK);
      ASSERT_EQ(GStr_FormatNumber(&program, v, d, false, false), STATUS_OK);
      EXPECT_EQ(mine, program) << v << " " << int(d);
      EXPECT_EQ(GExport_ValueLength(v, d), program.size()) << v << " " << int(d);
    }
  // Random values of every size, ties and near-ties of each decimal place, both signs: the quick
  // fixed form has to round as the exact conversion does.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 17);
  std::uniform_int_distribution<int> places(0, 10);
  for (int k = 0; k < 200000; ++k) {
    const auto d = static_cast<std::uint8_t>(places(random));
    double v = mantissa(random) * std::pow(10.0, exponent(random));
    if (k % 4 == 1) v = std::round(v * std::pow(10.0, d)) / std::pow(10.0, d) + 0.5 / std::pow(10.0, d);
    if (k % 4 == 2) v = std::nextafter(std::trunc(v * 1000.0) / 1000.0 + 0.0005, k % 8 < 4 ? 0.0 : 1e300);
    std::string mine;
    std::string program;
    ASSERT_EQ(GExport_FormatValue(v, d, '.', &mine), STATUS_OK);
    ASSERT_EQ(GStr_FormatNumber(&program, v, d, false, false), STATUS_OK);
    ASSERT_EQ(mine, program) << std::hexfloat << v << " " << int(d);
    // The measured length without the text, as the fixed-width writers take it.
    ASSERT_EQ(GExport_ValueLength(v, d), program.size()) << std::hexfloat << v << " " << int(d);
  }
  // The widest text of a set, from its largest values: as wide as the widest text made one by one.
  std::uniform_int_distribution<int> sizes(1, 40);
  for (int set = 0; set < 3000; ++set) {
    GExportWidth width;
    std::size_t widest = 1;
    const int count = sizes(random);
    for (int k = 0; k < count; ++k) {
      const auto d = static_cast<std::uint8_t>(places(random));
      double v = mantissa(random) * std::pow(10.0, exponent(random));
      if (k % 7 == 3) v = -0.0;
      if (k % 11 == 5) v = std::nextafter(9.995, 0.0);
      std::string program;
      ASSERT_EQ(GStr_FormatNumber(&program, v, d, false, false), STATUS_OK);
      widest = std::max(widest, program.size());
      width.Add(v, d);
    }
    ASSERT_EQ(width.Width(1), widest) << set;
  }
  std::string comma;
  ASSERT_EQ(GExport_FormatValue(-0.05, 3, ',', &comma), STATUS_OK);
  EXPECT_EQ(comma, "-0,050");
}

}  // namespace
}  // namespace exporttest
