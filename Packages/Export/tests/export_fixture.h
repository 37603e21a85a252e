// The view the writers' tests export: rows Area x Sex, columns Year, page Kind; labels holding
// "é ; \" , < & > [" and one missing cell. Output is read back by the tools users would use
// (readback.py) and compared with what the view shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Export/export.h"
#include "Export/expview_p.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Str/strclass.h"
#include "support/fourdim.h"
#include "support/testenv.h"

namespace exporttest {

// Text of the program (Windows-1252 here only in its Latin-1 part) as a JSON string.
inline std::string Json(const std::string& text) {
  std::string out = "\"";
  char buf[8];
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x80) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

inline std::string JsonRows(const std::vector<std::vector<std::string>>& rows) {
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += r ? ",[" : "[";
    for (std::size_t c = 0; c < rows[r].size(); ++c) out += (c ? "," : "") + Json(rows[r][c]);
    out += "]";
  }
  return out + "]";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExportTest : public ::testing::Test {
 protected:
  // Area labels, Sex labels, Year labels, Kind labels.
  const std::vector<std::vector<std::string>> labels_ = {
      {"Caf\xe9; \"Nord\"", "Sud, <Est> & [West]"},
      {"Men", "Wom\"en"},
      {"Y2000 \xe9", "Y,2001", "[Y;2002]"},
      {"Total", "Part"}};
  const std::vector<std::string> names_ = {"Area", "Sex", "Year", "Kind"};

  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("export");
    ASSERT_EQ(GOrbis_CreateTable(Path("fixture.qxt"), &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_SetMissingMode(table_, 1, 0), STATUS_OK);
    testenv::FillFourDimensionTable(table_, names_, labels_, &Value);
    if (HasFatalFailure()) return;
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    LanguageNumber language{};
    ASSERT_EQ(vm_.GetCurrentLanguage(&language), STATUS_OK);
    for (std::int32_t d = 0; d < 4; ++d) ASSERT_EQ(vm_.SetLabelFieldByName(d, language, "Label"), STATUS_OK);
    // Rows Area, Sex; columns Year; page Kind at "Total".
    ViewState* vs = nullptr;
    ASSERT_EQ(vm_.GetViewState(&vs), STATUS_OK);
    vs->rowCount = 2;
    vs->rows[0] = 0;
    vs->rows[1] = 1;
    vs->columnCount = 1;
    vs->columns[0] = 2;
    vs->pages.fill(-1);
    vs->pages[0] = 3;
    ASSERT_EQ(vm_.SetCurrentItem(3, 0), STATUS_OK);
    GLangm_SetMessageBoxes(&boxes_);
  }

  void TearDown() override {
    GLangm_SetMessageBoxes(nullptr);
    (void)vm_.Close();
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  static double Value(std::int32_t a, std::int32_t s, std::int32_t y, std::int32_t k) {
    return 1000.0 * a + 100.0 * s + 10.0 * y + k;
  }
  // The cell text of output row (a, s) and year y on the page "Total".
  std::string Cell(std::int32_t a, std::int32_t s, std::int32_t y) const {
    if (a == 1 && s == 0 && y == 2) return "-";
    return std::to_string(static_cast<int>(Value(a, s, y, 0)));
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the read-back script; empty when the file reads back as expected, else its report.
  std::string ReadBack(const std::string& kind, const std::string& file, const std::string& expectedJson) {
    const std::string expected = file + ".expected.json";
    std::ofstream(expected, std::ios::binary) << expectedJson;
    const std::string script = std::string(EXPORT_TEST_DIR) + "/readback.py";
    const std::string report = file + ".report";
    const std::string command = "/usr/bin/python3 '" + script + "' " + kind + " '" + file + "' '" + expected + "' > '" + report +
                                "' 2>&1";
    const int rc = std::system(command.c_str());
    return rc == 0 ? std::string() : "exit " + std::to_string(rc) + ": " + ReadFile(report);
  }

  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  GRecordingBoxes boxes_;
};

}  // namespace exporttest
