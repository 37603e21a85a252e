// The validator: tables the engine makes validate without errors; damaged components give the
// findings and stop the checks; the report's form (prefixes, CR LF, appending, summary).
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "Orbis/orbisext.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_cellfixture.h"
#include "Samples/samplegen.h"

namespace {

using namespace orbistest;

// Checks the table validator through the report it writes: Validate runs one validation into a new
// numbered report, then reads it back as CR LF lines for exact-line checks. The tables under test
// come from the sample writer, from the engine, or from engine tables whose components are then
// rewritten through EditFile. A finding is matched as a whole line, except where a test searches
// the joined dump for a piece of text. Tests on damaged tables count the error lines and check for
// the summary, since the checks stop at the first error. The map fixture writes a map file's
// directory records and a link record by hand before validating.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on CR LF only. If the text does not end with CR LF, its last piece gets "<no CR LF>"
// appended, so an exact comparison with it fails and the dump shows the bad ending. For example,
// "a\r\nb" gives {"a", "b<no CR LF>"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Text that ends with CR LF stops the loop with at equal to the size, so no empty last line is
  // added.
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Matches a whole line; a line that only contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Adds report handling to CellTest; Path and dir_ come from the fixture.
class OrbisValidateTest : public CellTest {
 protected:
  // Validates into a fresh report and gives its lines.
  std::vector<std::string> Validate(const std::string& path, bool* valid, Status expect = STATUS_OK) {
    // Each call writes a new file (report1.txt, report2.txt, ...), because the validator appends
    // to an existing report, as TheReportIsAppendedTo shows. Reusing a name would mix earlier
    // findings in.
    const std::string report = Path("report" + std::to_string(++reports_) + ".txt");
    // EXPECT rather than ASSERT, so the report is still read back and returned when the status
    // differs.
    EXPECT_EQ(GOrbis_ValidateTableFile(path, valid, report), expect);
    return Lines(Slurp(report));
  }
  // Joins the lines with LF, for failure messages.
  static std::string Dump(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }
  // Counts the reports made in one test and gives each one its number.
  int reports_ = 0;
};

TEST_F(OrbisValidateTest, SampleTablesValidateWithoutErrors) {
  // Writes the sample tables into dir_ before each of them is validated by name.
  ASSERT_EQ(GSamples_WriteSamples(dir_, false), STATUS_OK);
  for (const char* name : {"population.qxt", "monthly.qxt"}) {
    bool valid = false;
    const auto lines = Validate(Path(name), &valid);
    EXPECT_TRUE(valid) << Dump(lines);
    EXPECT_EQ(lines.front(), "Validating " + Path(name));
    // rfind with position 0 only tests whether the line starts with the prefix, so an error text
    // in the middle of a line is not caught here.
    for (const auto& l : lines) EXPECT_EQ(l.rfind("*** Error: ", 0), std::string::npos) << l;
    EXPECT_TRUE(Has(lines, "Summary:")) << Dump(lines);
    // Each finding is said once: an empty text is not also called blank, and what the summary
    // information of each further language lacks names that language.
    std::set<std::string> seen;
    for (const auto& l : lines) {
      // Empty lines and lines made only of dashes may repeat and are skipped.
      if (l.empty() || l.find_first_not_of('-') == std::string::npos) continue;
      EXPECT_TRUE(seen.insert(l).second) << "said twice: " << l << "\n" << Dump(lines);
    }
    // != works as exclusive or: exactly one of the two author findings must appear, never both for
    // the same empty author.
    EXPECT_TRUE(Has(lines, "There is no author.") != Has(lines, "The author is all blank.")) << Dump(lines);
  }
  bool valid = false;
  // A third validation, into its own report, for the finding only the population sample has.
  const auto lines = Validate(Path("population.qxt"), &valid);
  EXPECT_TRUE(Has(lines, "Language fra: There is no category.")) << Dump(lines);
}

}  // namespace

namespace {

// Tables made through the engine: every one validates without error.
TEST_F(OrbisValidateTest, TablesTheEngineWritesHaveNoErrors) {
  // Collects the table paths and validates them all in one pass at the end.
  std::vector<std::string> paths;
  paths.push_back(MakeTable("empty.qxt"));
  paths.push_back(MakeTable("structure.qxt", ORBIS_FILE_STRUCTURE_ONLY));
  {
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTableWithoutData(Path("extract.qxt"), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    // A coded extract on dimension 0 with 3 codes; the loop fills ten records with codes 0, 1, 2,
    // 0, ... The moved flag is not checked.
    ASSERT_EQ(GOrbis_MakeCodedExtract(h, 0, ORBIS_EXTRACT_CODED, 3), STATUS_OK);
    std::uint8_t moved = 0;
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(GOrbis_AppendExtractCode(h, i % 3), STATUS_OK);
      ASSERT_EQ(GOrbis_NextExtractRecord(h, &moved), STATUS_OK);
    }
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    paths.push_back(Path("extract.qxt"));
  }
  {
    // Fields of every type with values, a deleted item, cells in a far block with missing values.
    TableHandle h = MakeCells("fields.qxt",
                              {{ORBIS_DIM_CODE, 3, Codes(6), {}},
                               {ORBIS_DIM_GEOGRAPHIC, 4, Codes(9, "G"), {}},
                               {ORBIS_DIM_TIME_SERIES, 8, {}, Months(2001, 1, 200)}},
                              12, 1);
    // One field of each type on dimension 0, named "F" plus the type number. Item 2 gets a value:
    // 200 characters for the text field, "1" for the others.
    for (std::int32_t type : {ORBIS_FIELD_TEXT, ORBIS_FIELD_SHORT, ORBIS_FIELD_LONG, ORBIS_FIELD_DOUBLE,
                              ORBIS_FIELD_BOOLEAN}) {
      std::int32_t field = 0;
      ASSERT_EQ(GOrbis_AddField(h, 0, "F" + std::to_string(type), type, &field), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, 2, type == ORBIS_FIELD_TEXT ? std::string(200, 't') : "1"),
                STATUS_OK);
    }
    // Deletes item 4 of the geographic dimension, which has 9 items.
    ASSERT_EQ(GOrbis_DeleteItem(h, 1, 4), STATUS_OK);
    // items[d] holds dimension d's item for each cell, so this writes two cells, (5, 8, 199) with
    // 1.5 and (0, 8, 3) with flag 1. Item 199 is the last of the 200 months.
    const std::vector<std::int32_t> a = {5, 0}, b = {8, 8}, c = {199, 3};
    const std::int32_t* items[] = {a.data(), b.data(), c.data()};
    const double values[] = {1.5, 0};
    const std::uint8_t flags[] = {0, 1};
    ASSERT_EQ(GOrbis_WriteCellsAt(h, 2, items, values, flags), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    paths.push_back(Path("fields.qxt"));
  }
  for (const std::string& path : paths) {
    bool valid = false;
    const auto lines = Validate(path, &valid);
    EXPECT_TRUE(valid) << path << "\n" << Dump(lines);
  }
}

// A table whose directory has the older 78-byte records keeps them through a save that leaves the
// directory alone: the validator warns of the layout and checks the rest.
TEST_F(OrbisValidateTest, ASavedTableWithTheOlderDirectoryLayoutValidates) {
  // Two code dimensions; the cells (0, 1) = 4 and (2, 0) = 5 give the summary's two non-zero
  // values.
  TableHandle h = MakeCells("old.qxt", {{ORBIS_DIM_CODE, 2, Codes(3), {}}, {ORBIS_DIM_CODE, 2, Codes(2, "S"), {}}});
  const std::vector<std::int32_t> a = {0, 2}, b = {1, 0};
  const std::int32_t* items[] = {a.data(), b.data()};
  const double values[] = {4, 5};
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 2, items, values, nullptr), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Cuts each directory record to its first ORBIS_DIMDIR_OLD_RECORD bytes and writes them back as
  // a narrower matrix. The ASSERT first checks that the engine wrote the current width.
  EditFile(Path("old.qxt"), [](NodexHandle f) {
    const NodexComponent wide = Read(f, 0, 1);
    ASSERT_EQ(wide.dimension2, ORBIS_DIMDIR_RECORD);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t d = 0; d < wide.dimension1; ++d)
      bytes.insert(bytes.end(), wide.elements + d * ORBIS_DIMDIR_RECORD,
                   wide.elements + d * ORBIS_DIMDIR_RECORD + ORBIS_DIMDIR_OLD_RECORD);
    Write(f, 0, 1, Matrix(wide.dimension1, ORBIS_DIMDIR_OLD_RECORD, bytes));
  });
  // The engine saves a changed cell and keeps the directory as it was.
  ASSERT_EQ(GOrbis_OpenTable(Path("old.qxt"), 0, &h), STATUS_OK);
  const double changed[] = {6, 7};
  // The same two cells get new values, so the save has data to write but no reason to rebuild the
  // directory.
  ASSERT_EQ(GOrbis_WriteCellsAt(h, 2, items, changed, nullptr), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // The directory is still in the older width after the save.
  EditFile(Path("old.qxt"), [](NodexHandle f) { EXPECT_EQ(Read(f, 0, 1).dimension2, ORBIS_DIMDIR_OLD_RECORD); });
  bool valid = false;
  const auto lines = Validate(Path("old.qxt"), &valid);
  EXPECT_TRUE(valid) << Dump(lines);
  EXPECT_TRUE(Has(lines, "Dimension Directory is pre 3.0 Format.")) << Dump(lines);
  for (const auto& l : lines) EXPECT_EQ(l.rfind("*** Error: ", 0), std::string::npos) << l;
  // The checks went on past the directory: the cells were counted.
  EXPECT_TRUE(Has(lines, "Non-Zero Data: 2")) << Dump(lines);
  // A width that is neither layout is still an error.
  EditFile(Path("old.qxt"), [](NodexHandle f) { Write(f, 0, 1, Matrix(2, 80)); });
  Validate(Path("old.qxt"), &valid);
  EXPECT_FALSE(valid);
}

// 2000 bytes of 'x' do not open as a record file.
TEST_F(OrbisValidateTest, AFileThatIsNoRecordFileGivesOneErrorAndNoSummary) {
  {
    std::ofstream out(Path("junk.qxt"), std::ios::binary);
    out << std::string(2000, 'x');
  }
  bool valid = true;
  const auto lines = Validate(Path("junk.qxt"), &valid);
  EXPECT_FALSE(valid);
  // Exactly two lines: the heading and one corrupted finding, with no summary after it.
  EXPECT_EQ(lines, (std::vector<std::string>{"Validating " + Path("junk.qxt"),
                                             "*** Error: " + Path("junk.qxt") + " is corrupted."}));
  bool unused = false;
  // A file that does not exist fails with a status, not with a finding in the report; valid is not
  // checked.
  EXPECT_NE(GOrbis_ValidateTableFile(Path("absent.qxt"), &unused, Path("r.txt")), STATUS_OK);
}

TEST_F(OrbisValidateTest, TheReportIsAppendedTo) {
  const std::string path = MakeTable("t.qxt");
  const std::string report = Path("appended.txt");
  {
    // Fills the report with one line before the validations, to show they append and do not
    // overwrite.
    std::ofstream out(report, std::ios::binary);
    out << "earlier\r\n";
  }
  bool valid = false;
  ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, report), STATUS_OK);
  ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, report), STATUS_OK);
  const auto lines = Lines(Slurp(report));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "earlier");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Validating " + path), 2);
  // The last summary line of the second validation ends the file.
  EXPECT_EQ(lines.back(), "Missing Data: 0");
  // Without a report the findings are only counted.
  ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);
}

// One damaged component of a sound three-dimension table: the finding, and that nothing after
// the first error is reported.
TEST_F(OrbisValidateTest, DamagedComponentsGiveTheirFindings) {
  // expected lists lines that must appear; valid is the result the validator must report for that
  // damage.
  struct Case {
    const char* name;
    std::function<void(NodexHandle)> damage;
    std::vector<std::string> expected;  // lines that must be there
    bool valid;
  };
  // Builds an edit that overwrites one 16-bit value at offset in the table-info component.
  auto editInfo = [](std::int32_t offset, std::int32_t value) {
    return [=](NodexHandle f) {
      NodexComponent info = Read(f, 0, ORBIS_COMP_TABLE_INFO);
      OrbisPut16(info.elements + offset, value);
      Write(f, 0, ORBIS_COMP_TABLE_INFO, info);
    };
  };
  // Builds an edit on record d of the dimension directory; wide writes 32 bits, otherwise 16.
  auto editDirectory = [](std::int32_t d, std::int32_t offset, std::int32_t value, bool wide) {
    return [=](NodexHandle f) {
      NodexComponent dir = Read(f, 0, ORBIS_COMP_DIMENSION_DIR);
      std::uint8_t* r = dir.elements + d * ORBIS_DIMDIR_RECORD + offset;
      if (wide) {
        OrbisPut32(r, value);
      } else {
        OrbisPut16(r, value);
      }
      Write(f, 0, ORBIS_COMP_DIMENSION_DIR, dir);
    };
  };
  // Builds an edit that replaces data component 0 with a new component made from size and count.
  auto dataBlock = [](std::uint32_t size, std::int32_t count) {
    return [=](NodexHandle f) {
      NodexComponent block;
      ASSERT_EQ(GNodex_MakeComponent(&block, size, 1, count, 0), STATUS_OK);
      Write(f, ORBIS_SUBFILE_DATA, 0, block);
    };
  };
  // The data-block counts: 2047 is too small, 2100 is the wrong size, and 2176 is 2048 + 128, the
  // same size the unused-cells test gives a block with a missing area.
  const Case cases[] = {
      {"file type", editInfo(ORBIS_INFO_FILE_TYPE, 7), {"*** Error: Unrecognized file type.",
                                                        "Validation Summary - 1 error(s), 0 warning(s)"}, false},
      {"missing setting", editInfo(ORBIS_INFO_MISSING, 2), {"Invalid Settings for Missing Values"}, true},
      {"locked", editInfo(ORBIS_INFO_FLAGS, ORBIS_TABLEFLAG_LOCKED), {"File is locked."}, true},
      {"shift too small", editDirectory(0, ORBIS_DIMDIR_SHIFT, 1, false),
       {"*** Error: The allocated factors for dimension Dim0 do not correspond to the item count."}, false},
      {"more items than 32767", editDirectory(1, ORBIS_DIMDIR_ITEM_COUNT, 40000, true),
       {"4.2 Feature - More than 32767 items in dimension Dim1.", "Table cannot be read by versions before 4.2."},
       false},
      {"too many items", editDirectory(1, ORBIS_DIMDIR_ITEM_COUNT, 64001, true),
       {"*** Error: There are too many items in dimension Dim1."}, false},
      {"type", editDirectory(2, ORBIS_DIMDIR_TYPE, 5, false),
       {"*** Error: Dimension Dim2 has an invalid dimension type."}, false},
      {"short block", dataBlock(2, 2047), {"*** Error: The short component is too small."}, false},
      {"missing area without missing values", dataBlock(2, 2176),
       {"Missing values are not enabled but there are missing values stored."}, true},
      {"odd block", dataBlock(2, 2100), {"*** Error: The short component is not the correct size."}, false},
      {"block type", dataBlock(1, 2048), {"*** Error: The Data Component is an unrecognized type."}, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("damaged-") + c.name + ".qxt";
    // Each case builds a new three-dimension table with one cell, (1, 1, 1) = 7, before the damage
    // is applied.
    TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, 3, Codes(5), {}},
                                     {ORBIS_DIM_CODE, 2, Codes(4, "B"), {}},
                                     {ORBIS_DIM_CODE, 2, Codes(3, "C"), {}}});
    const std::vector<std::int32_t> a = {1}, b = {1}, cc = {1};
    const std::int32_t* items[] = {a.data(), b.data(), cc.data()};
    const double value = 7;
    ASSERT_EQ(GOrbis_WriteCellsAt(h, 1, items, &value, nullptr), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EditFile(Path(name), c.damage);
    // valid starts out as the opposite of the expected result, so the check proves the validator
    // set it.
    bool valid = !c.valid;
    const auto lines = Validate(Path(name), &valid);
    EXPECT_EQ(valid, c.valid) << c.name << "\n" << Dump(lines);
    for (const std::string& line : c.expected) EXPECT_TRUE(Has(lines, line)) << c.name << ": " << line << "\n" << Dump(lines);
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      // Error lines that mention "before 4.2" are not counted, so the version notice does not use
      // up the one error allowed.
      return l.rfind("*** Error: ", 0) == 0 && l.find("before 4.2") == std::string::npos;
    });
    // A damaged table has exactly one counted error, because the checks stop after the first one.
    EXPECT_EQ(errors, c.valid ? 0 : 1) << c.name << "\n" << Dump(lines);
    // "Summary:" appears only for valid tables. The file-type case's "Validation Summary" line is
    // a different line.
    EXPECT_EQ(Has(lines, "Summary:"), c.valid) << c.name;
  }
}

TEST_F(OrbisValidateTest, UnusedCellsFlaggedMissingCountUnderSettingOneOnly) {
  for (std::int32_t setting : {1, 3}) {
    const std::string name = "unused" + std::to_string(setting) + ".qxt";
    // Dimension 0 has slots 0 and 1 in use of 4; cells of slots 2 and 3 are unused.
    TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, 2, Codes(2), {}}}, 0, setting);
    const std::vector<std::int32_t> a = {0};
    const std::int32_t* items[] = {a.data()};
    const double one = 1;
    // Writes cell 0 = 1, which sets the setting-3 bit for cell 0 below.
    ASSERT_EQ(GOrbis_WriteCellsAt(h, 1, items, &one, nullptr), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    // Flag the unused cell 3 missing: a missing area with its bit set (setting 3: bit clear).
    EditFile(Path(name), [&](NodexHandle f) {
      NodexComponent block = Read(f, ORBIS_SUBFILE_DATA, 0);
      // Growing the block by 128 elements adds the missing area after the data.
      ASSERT_EQ(GNodex_ResizeComponent(&block, 2048 + 128, 0), STATUS_OK);
      // Under setting 1 a set bit flags a cell missing, so bit 3 flags cell 3. Under setting 3 a
      // set bit marks a cell present, so 0x01 leaves cell 3 flagged.
      if (setting == 1) block.elements[4096 + 0] = 0x08;
      if (setting == 3) block.elements[4096 + 0] = 0x01;  // cell 0 present
      Write(f, ORBIS_SUBFILE_DATA, 0, block);
    });
    bool valid = false;
    const auto lines = Validate(Path(name), &valid);
    EXPECT_TRUE(valid) << Dump(lines);
    // The unused cell counts as a finding only under setting 1.
    EXPECT_EQ(Has(lines, "There are 1 unused data points that are flagged as missing."), setting == 1) << Dump(lines);
  }
}

// A map file (dimension 0 codes M0, M1, M2, PAR with their Map Directory records) and a table whose
// geographic dimension links to it through its codes or through a field. M0 is a region drawn on
// PAR's map; M2 has no map; PAR is linked by no item.
class OrbisLinkedMapTest : public OrbisValidateTest {
 protected:
  // One 16-byte Map Directory record.
  static void Record(std::vector<std::uint8_t>* dir, std::int32_t i, std::int32_t parent, std::int32_t component,
                     bool rectangle) {
    // Record i starts at byte i * 16: parent at 2 (16 bits), component at 4 (32 bits). The other
    // bytes stay as the caller's zero fill, unless rectangle is set.
    std::uint8_t* r = dir->data() + static_cast<std::size_t>(i) * 16;
    OrbisPut16(r + 2, parent);
    OrbisPut32(r + 4, component);
    if (rectangle) {
      OrbisPut16(r + 10, 10);  // y1 above y2, x2 right of x1
      OrbisPut16(r + 12, 10);
    }
  }
  // M0 names record 3, PAR, as its parent and has component 0. M1 has no parent and the given
  // component. M2 has component 0 and no rectangle. PAR has component 1, which is the only map
  // component written, as 4 bytes.
  void MakeMapFile(std::int32_t m1Component) {
    TableHandle h = MakeCells("maps.qxt", {{ORBIS_DIM_GEOGRAPHIC, 2, {"M0", "M1", "M2", "PAR"}, {}}});
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EditFile(Path("maps.qxt"), [&](NodexHandle f) {
      std::vector<std::uint8_t> dir(4 * 16, 0);
      Record(&dir, 0, 3, 0, false);
      Record(&dir, 1, 0xFFFF, m1Component, true);
      Record(&dir, 2, 0xFFFF, 0, false);
      Record(&dir, 3, 0xFFFF, 1, true);
      Write(f, ORBIS_SUBFILE_MAPS, 0, Matrix(4, 16, dir));
      Write(f, ORBIS_SUBFILE_MAPS, 1, Bytes({1, 2, 3, 4}));
    });
  }
  // The table's dimension 0 links to maps.qxt through the field of that internal index.
  void Link(const std::string& name, std::int32_t field) {
    // One 266-byte link record: the field index at 2, and the map file name at 10 with the rest
    // zero. EachItemIsMatchedWithItsMapByCode passes 0 and expects items to be matched by code.
    EditFile(Path(name), [&](NodexHandle f) {
      std::vector<std::uint8_t> record(266, 0);
      OrbisPut16(record.data() + 2, field);
      std::memcpy(record.data() + 10, "maps.qxt", 8);
      Write(f, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, Matrix(1, 266, record));
    });
  }
};

TEST_F(OrbisLinkedMapTest, EachItemIsMatchedWithItsMapByCode) {
  struct Case {
    std::int32_t m1Component;
    bool valid;
    std::vector<std::string> lines;
  };
  // With component 1, M2 has no map, XX matches no map code, and PAR is drawn on but linked by no
  // item. With component 7, M1 names a component that does not exist.
  const Case cases[] = {
      {1, true,
       {"There is no map defined at position 2", "There is no map for code \"XX\".",
        "Map code \"PAR\" is not defined in the file but some of its regions are linked."}},
      // A damaged record is an error of the item that names it, and ends the checks.
      {7, false,
       {"*** Error: A map component is missing. Map index = 1, Component = 7",
        "*** Error: The item code for the previous error was \"M1\"."}},
  };
  for (const Case& c : cases) {
    MakeMapFile(c.m1Component);
    TableHandle h = MakeCells("linked.qxt", {{ORBIS_DIM_GEOGRAPHIC, 2, {"M0", "M1", "M2", "XX"}, {}}});
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    Link("linked.qxt", 0);
    bool valid = !c.valid;
    const auto lines = Validate(Path("linked.qxt"), &valid);
    EXPECT_EQ(valid, c.valid) << Dump(lines);
    for (const std::string& line : c.lines) EXPECT_TRUE(Has(lines, line)) << line << "\n" << Dump(lines);
    // Deletes both files so the next case builds them again from the start.
    std::remove(Path("maps.qxt").c_str());
    std::remove(Path("linked.qxt").c_str());
  }
}

TEST_F(OrbisLinkedMapTest, ALinkFieldGivesTheMapCodes) {
  MakeMapFile(1);
  TableHandle h = MakeCells("field.qxt", {{ORBIS_DIM_GEOGRAPHIC, 2, {"A", "B", "C"}, {}}});
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_AddField(h, 0, "MapCode", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  // Item A maps to M1, B to ZZ, which has no map, and C to PAR. Because C links PAR, the
  // not-linked finding must not appear.
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, 0, "  M1 "), STATUS_OK);  // read as the code "M1"
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, 1, "ZZ"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, 2, "PAR"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  Link("field.qxt", field);
  bool valid = false;
  const auto lines = Validate(Path("field.qxt"), &valid);
  EXPECT_TRUE(valid) << Dump(lines);
  const std::string dump = Dump(lines);
  // The finding names both the item code and the field's map code.
  EXPECT_NE(dump.find("There is no map for code \"B\" (Map code is \"ZZ\")"), std::string::npos) << dump;
  // A matched M1 through the trimmed field text, so no finding names it.
  EXPECT_EQ(dump.find("\"A\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Map code \"PAR\" is not defined"), std::string::npos) << dump;
}

}  // namespace
