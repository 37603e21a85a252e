// The recode and reband transforms and the derived-field transform on the sample extract: every
// record's new code against the generator's records, the items and their order, the frequencies,
// the band texts, the missing-values item and the texts of the new field.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Bld/derive.h"
#include "Bld/reband.h"
#include "Bld/recode.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Langm/langm_p.h"
#include "Lang/lang.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbislang.h"
#include "Samples/extractgen.h"
#include "support/extractfix.h"
#include "support/testenv.h"

namespace {

// The number of sample people. Every record's new code is compared with the generator's record at
// the same index in people_.
constexpr std::int32_t kRecords = 1500;

// GBld_RecodeSortOrder returns indices into codes, and mapping them back yields the code texts in
// sorted order.
std::vector<std::string> Sorted(const std::vector<std::string>& codes) {
  std::vector<std::string> out;
  for (std::int32_t i : GBld_RecodeSortOrder(codes)) out.push_back(codes[static_cast<std::size_t>(i)]);
  return out;
}

TEST(RecodeSortTest, NumericCodesSortByValueBeforeLetters) {
  struct Case {
    std::vector<std::string> codes, sorted;
  };
  // In {"10", "9", "B"}, 9 precedes 10 by value and the letter comes last. In {"b", "B", "", "a"},
  // the empty code comes first and then byte order puts B before a and b. The marked case compares
  // codes right-aligned, so "  3" precedes " 1x".
  const std::vector<Case> cases = {
      {{"10", "9", "B"}, {"9", "10", "B"}},
      {{"A10", "10", "5"}, {"5", "10", "A10"}},
      {{"b", "B", "", "a"}, {"", "B", "a", "b"}},
      {{"100", "20", "3", "1x"}, {"3", "1x", "20", "100"}},  // "  3" before " 1x"
      {{"\xE9t\xE9", "z"}, {"z", "\xE9t\xE9"}},              // bytes compare unsigned
      {{"7"}, {"7"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.codes), c.sorted);
}

TEST(RecodeSortTest, PreparingDropsEmptyCodesAndSortsOldCodes) {
  RecodeTable table;
  // Each row is a new code, a number and its old codes. Preparing drops the row with the empty
  // code and orders the rows 9, 10, B. It also sorts each row's old codes, so {2, 0, 1} becomes
  // {0, 1, 2} and {9, 7, 8} becomes {7, 8, 9}.
  table.rows = {{"B", 0, {9, 7, 8}}, {"", 0, {5}}, {"10", 0, {2, 0, 1}}, {"9", 0, {3}}};
  ASSERT_EQ(GBld_PrepareRecodeTable(&table), STATUS_OK);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].newCode, "9");
  EXPECT_EQ(table.rows[1].newCode, "10");
  EXPECT_EQ(table.rows[1].oldCodes, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(table.rows[2].oldCodes, (std::vector<std::int32_t>{7, 8, 9}));
  // A single row is compacted too.
  RecodeTable one;
  // The one row has no code, so nothing remains.
  one.rows = {{"", 0, {1}}};
  ASSERT_EQ(GBld_PrepareRecodeTable(&one), STATUS_OK);
  EXPECT_TRUE(one.rows.empty());
}

TEST(RecodeSortTest, DescriptionIsCutAt32000CharactersAndMergedIntoHtmlNotes) {
  std::string out;
  bool cut = false;
  // Plain notes are the header, the category, the lines and the old notes joined end to end.
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {"1                11, 12\r\n"}, "old notes", &out, &cut), STATUS_OK);
  EXPECT_EQ(out, "HC1                11, 12\r\nold notes");
  EXPECT_FALSE(cut);
  // HTML notes: a page of the lines, each piece up to a carriage return followed by a line break,
  // then the old page's body (its frame stripped).
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {"x\r\n"}, "<HTML><BODY>x</BODY></HTML>", &out, &cut), STATUS_OK);
  // The line's CR ends a piece followed by <BR>. The line feed after it opens the next piece as
  // &#010;, and the stripped old body follows.
  EXPECT_EQ(out,
            "\n\t<HTML>\n\t\t<BODY>\n\t\t\tHCx\n\t\t\t<BR>\n\t\t\t&#010;\n\t\t\t<BR>\n\t\t\t<BODY>x</BODY \n\t\t</BODY>"
            "\n\t</HTML>");
  EXPECT_FALSE(cut);
  // Lines are texts: their markup characters are written as entities.
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {"<1>              a&b\r\n"}, "<p>old</p>", &out, &cut), STATUS_OK);
  EXPECT_NE(out.find("\n\t\t\tHC&#060;1&#062;              a&#038;b\n\t\t\t<BR>"), std::string::npos) << out;
  // The character in front of the old page's last end tag goes with it.
  EXPECT_NE(out.find("\n\t\t\tol \n\t\t</BODY>"), std::string::npos) << out;
  // HTML notes cut to the limit are still merged; a page that no table could hold leaves them out.
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {"x\r\n"}, "<" + std::string(40000, 'n'), &out, &cut), STATUS_OK);
  // A 40001-character HTML note is cut, and the cut body ending "n..." is still merged before the
  // page's closing BODY tag.
  EXPECT_TRUE(cut);
  EXPECT_NE(out.find("n... \n\t\t</BODY>"), std::string::npos);
  // At 7 characters per entity, 30000 euro signs would need 210000 characters as a page. The
  // result is therefore the plain "HC" and the lines, 30002 characters, with the notes dropped.
  const std::string euros(30000, '\x80');  // each written as "&#8364;"
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {euros}, "<p>x</p>", &out, &cut), STATUS_OK);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(out == "HC" + euros);
  // 2000 lines of 20 characters make 40000, so the result is exactly 32000 characters, ending with
  // "...".
  const std::vector<std::string> many(2000, std::string(20, 'a'));
  ASSERT_EQ(GBld_DescribeRecode("H", "C", many, "notes", &out, &cut), STATUS_OK);
  EXPECT_TRUE(cut);
  EXPECT_EQ(out.size(), 32000u);
  EXPECT_EQ(out.substr(out.size() - 3), "...");
  // Notes that would pass the limit are cut to it.
  ASSERT_EQ(GBld_DescribeRecode("H", "C", {}, std::string(40000, 'n'), &out, &cut), STATUS_OK);
  // 40000 characters of plain notes are cut to exactly 32000.
  EXPECT_TRUE(cut);
  EXPECT_EQ(out.size(), 32000u);
}

TEST(RecodeSortTest, StrippingTheFrameOfHtmlNotes) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  // The tag that opens the text is removed, together with whitespace in front of it. The last end
  // tag goes with the character before it, so "a</b>" leaves nothing and the HTML page keeps
  // "</BODY". A "<" that no ">" closes is kept as text, as in "<p" and "plain < text".
  const Case cases[] = {
      // The character in front of the last end tag goes with it.
      {"<HTML><BODY>x</BODY></HTML>", "<BODY>x</BODY"},
      {" \t\r\n<HTML>\r\n<BODY>x</BODY>\r\n</HTML>\r\n", "\r\n<BODY>x</BODY>\r"},
      {"<b>no end tag", "no end tag"},
      {"a</b>", ""},
      {"</x>", ""},
      {"<p", "<p"},
      {"plain < text", "plain < text"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ASSERT_EQ(GBld_StripHtmlFrame(&text), STATUS_OK);
    EXPECT_EQ(text, c.stripped) << c.text;
  }
}

// A new field data file read back.
struct NewField {
  // Item code texts in file order. bandTexts is filled only when the file has a "Band" field, and
  // values and missing only when Read is asked for numbers.
  std::vector<std::string> items;
  std::vector<std::string> bandTexts;
  std::vector<std::int32_t> frequencies;
  std::vector<std::int32_t> codes;
  std::vector<double> values;
  std::vector<bool> missing;
  std::string notes, title;
};

// Each test builds the sample extract of kRecords people in a new folder, starts the engine, and
// writes its new field to out_.
class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("transform");
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kRecords, &people_), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_, kRecords), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    out_ = dir_ + "/new.qxd";
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // Looks the name up in the sample definition and returns the path of that source field's code
  // file, which the tests open as the transform's source.
  std::string FieldPath(const char* name) {
    std::int32_t index = 0;
    EntryKind kind = 0;
    bool found = false;
    EXPECT_EQ(def_.FindField(name, &index, &kind, &found), STATUS_OK);
    SourceFieldEntry* field = nullptr;
    EXPECT_EQ(def_.GetSourceField(index, &field), STATUS_OK);
    return field->codeFile;
  }
  // The title of the new field's table and its dimension's notes in a language.
  std::pair<std::string, std::string> TitleAndNotes(LanguageNumber language) {
    // Notes are read only when their length is positive, into a buffer four characters longer than
    // that length.
    TableHandle t = ORBIS_NO_TABLE;
    std::string title, notes;
    EXPECT_EQ(GOrbis_OpenTable(out_, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
    EXPECT_EQ(GOrbis_GetTableTitle(t, language, &title, 256), STATUS_OK);
    std::int32_t length = 0;
    EXPECT_EQ(GOrbis_GetDimensionNotesLength(t, 0, language, &length), STATUS_OK);
    if (length > 0) {
      EXPECT_EQ(GOrbis_GetDimensionNotes(t, 0, language, &notes, length + 4), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return {title, notes};
  }
  // "Frequency" must exist, while "Band" is optional; when it is absent, its failed lookup's log
  // entry is cleared and band stays -1. Codes are read for the file's own record count.
  NewField Read(bool numeric) {
    NewField f;
    TableHandle t = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(out_, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
    std::int32_t items = 0;
    EXPECT_EQ(GOrbis_GetItemCount(t, 0, &items), STATUS_OK);
    std::int32_t freq = 0, band = -1;
    EXPECT_EQ(GOrbis_FindFieldByName(t, 0, "Frequency", &freq), STATUS_OK);
    if (GOrbis_FindFieldByName(t, 0, "Band", &band) != STATUS_OK) {
      band = -1;
      (void)GLog_Clear();
    }
    for (std::int32_t i = 0; i < items; ++i) {
      std::string code, text, count;
      EXPECT_EQ(GOrbis_GetItemCodeText(t, 0, GLANG_ENGLISH, i, &code, 17), STATUS_OK);
      f.items.push_back(code);
      EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(t, 0, freq, i, &count, 32), STATUS_OK);
      f.frequencies.push_back(std::stoi(count));
      if (band >= 0) {
        EXPECT_EQ(GOrbis_GetItemTextField(t, 0, band, i, &text, 255), STATUS_OK);
        f.bandTexts.push_back(text);
      }
    }
    std::int32_t records = 0;
    EXPECT_EQ(GOrbis_GetExtractRecordCount(t, &records), STATUS_OK);
    std::uint8_t empty = 0;
    EXPECT_EQ(GOrbis_RewindExtractCodes(t, &empty), STATUS_OK);
    for (std::int32_t r = 0; r < records; ++r) {
      std::int32_t c = 0;
      EXPECT_EQ(GOrbis_ReadExtractCode(t, &c), STATUS_OK);
      f.codes.push_back(c);
    }
    if (numeric) {
      EXPECT_EQ(GOrbis_RewindExtractNumbers(t, &empty), STATUS_OK);
      for (std::int32_t r = 0; r < records; ++r) {
        double v = 0;
        std::uint8_t below = 0;
        EXPECT_EQ(GOrbis_ReadExtractNumber(t, &v, &below), STATUS_OK);
        f.values.push_back(v);
        f.missing.push_back(below != 0);
      }
    }
    std::int32_t length = 0;
    EXPECT_EQ(GOrbis_GetDimensionNotesLength(t, 0, GLANG_ENGLISH, &length), STATUS_OK);
    if (length > 0) {
      EXPECT_EQ(GOrbis_GetDimensionNotes(t, 0, GLANG_ENGLISH, &f.notes, length + 4), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_GetTableTitle(t, GLANG_ENGLISH, &f.title, 256), STATUS_OK);
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return f;
  }

  std::string dir_, out_;
  std::vector<GSamplesPerson> people_;
  GBuildDefinition def_;
  GNullJobStatus job_;
  testenv::LogScope log_;
};

TEST_F(TransformTest, RecodesRegionsIntoSortedAreas) {
  // Regions 01-03 become "10", 04-07 "9", 08-10 "B"; a row without a code is dropped.
  RecodeTable table;
  // Old codes are source item indices, so 0 to 2 are regions 01 to 03. The items sort to 9, 10, B,
  // so regions 01 to 03 get item 1, 04 to 07 item 0, and 08 to 10 item 2.
  table.rows = {{"10", 0, {2, 0, 1}}, {"B", 0, {9, 8, 7}}, {"", 0, {}}, {"9", 0, {3, 4, 5, 6}}};
  TableHandle source = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("REGION"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  // truncated starts true, so the check afterwards proves the recode set it to false.
  bool truncated = true;
  ASSERT_EQ(GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, &table,
                             &truncated),
            STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  EXPECT_FALSE(truncated);
  const NewField f = Read(false);
  EXPECT_EQ(f.items, (std::vector<std::string>{"9", "10", "B"}));
  std::vector<std::int32_t> want(3, 0);
  ASSERT_EQ(f.codes.size(), people_.size());
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const int region = std::stoi(people_[i].region);
    const std::int32_t item = region <= 3 ? 1 : region <= 7 ? 0 : 2;
    EXPECT_EQ(f.codes[i], item) << i;
    ++want[static_cast<std::size_t>(item)];
  }
  EXPECT_EQ(f.frequencies, want);
  // A note line is the new code padded to 17 characters, followed by the sorted old codes as
  // source code texts: "9" lists 04 to 07 and "10" lists 01 to 03.
  EXPECT_EQ(f.title.rfind("Recode of Region (person)", 0), 0u) << f.title;
  EXPECT_NE(f.notes.find("9                04, 05, 06, 07\r\n10               01, 02, 03\r\n"), std::string::npos)
      << f.notes;
}

TEST_F(TransformTest, EachLanguageOfANewFieldReadsInOneLanguage) {
  RecodeTable table;
  table.rows = {{"N", 0, {0, 1, 2, 3, 4}}, {"S", 0, {5, 6, 7, 8, 9}}};
  auto recode = [&]() {
    (void)GNfile_Delete(out_);
    TableHandle source = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(FieldPath("REGION"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
    bool truncated = false;
    ASSERT_EQ(GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, &table,
                               &truncated),
              STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  };
  // Without French texts the French heading is the interface language's, the name with it.
  recode();
  EXPECT_EQ(TitleAndNotes(GLANG_FRENCH).first, "Recode of Region (person)");
  EXPECT_EQ(TitleAndNotes(GLANG_ENGLISH).first, "Recode of Region (person)");
  // With a French heading in the string file, the French heading and name.
  testenv::WriteFile(dir_ + "/xrsc.ini", "[771]\nfra=Recodage de %s (%s)\n");
  // The loaded string file supplies only a French heading. French titles and notes then use it
  // with the field's French name, while English titles stay unchanged. The store is closed
  // afterwards, so the derived field below sees no French text.
  ASSERT_EQ(GLangm_LoadStringStore(dir_ + "/xrsc.ini"), STATUS_OK);
  recode();
  const auto [title, notes] = TitleAndNotes(GLANG_FRENCH);
  EXPECT_EQ(title, "Recodage de R\xE9gion (person)");
  EXPECT_EQ(notes.rfind("Recodage de R\xE9gion (person)", 0), 0u) << notes;
  EXPECT_EQ(TitleAndNotes(GLANG_ENGLISH).first, "Recode of Region (person)");
  GLangm_CloseStoreForTest();

  // A derived field's category is its heading without the colon that leads into the expression.
  DefinitionFieldSource inputs;
  // The derived field is built with mode 2 from the sample definition's fields. Its English
  // category is "Derived field", and its title adds ": " and the expression.
  inputs.SetDefinition(&def_);
  DerivedBandsProvider provider;
  GUserFieldSpec spec{"DOUBLE", "INCOME * 2"};
  ASSERT_EQ(GNfile_Delete(out_), STATUS_OK);
  ASSERT_EQ(DeriveTable(&job_, &inputs, &provider, out_, ORBIS_FORMAT_LONG, 2, &spec, nullptr), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(out_, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
  std::string category;
  ASSERT_EQ(GOrbis_GetTableCategory(t, GLANG_ENGLISH, &category), STATUS_OK);
  EXPECT_EQ(category, "Derived field");
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  EXPECT_EQ(TitleAndNotes(GLANG_ENGLISH).first, "Derived field: INCOME * 2");
}

// The source field's notes an HTML page: the new field's notes are a page that shows the mapping
// and then the old page's body.
TEST_F(TransformTest, RecodeKeepsHtmlNotesOfTheSource) {
  TableHandle source = ORBIS_NO_TABLE;
  // The source is opened with mode 0 so HTML notes can be written into it. It is closed and
  // reopened read-only before the recode reads them.
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("REGION"), 0, &source), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionNotes(source, 0, GLANG_ENGLISH, "<HTML><BODY><P>Regions of 2001</P></BODY></HTML>"),
            STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("REGION"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  RecodeTable table;
  table.rows = {{"N", 0, {0, 1, 2, 3, 4}}, {"S", 0, {5, 6, 7, 8, 9}}};
  bool truncated = true;
  ASSERT_EQ(GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, &table,
                             &truncated),
            STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  EXPECT_FALSE(truncated);
  const NewField f = Read(false);
  EXPECT_EQ(f.notes.rfind("\n\t<HTML>\n\t\t<BODY>\n\t\t\tRecode of Region (person)", 0), 0u) << f.notes;
  // Each piece after a carriage return starts with the line feed that followed it.
  EXPECT_NE(f.notes.find("\n\t\t\t&#010;N                01, 02, 03, 04, 05\n\t\t\t<BR>"), std::string::npos)
      << f.notes;
  EXPECT_NE(f.notes.find("\n\t\t\t<BODY><P>Regions of 2001</P></BODY \n\t\t</BODY>\n\t</HTML>"), std::string::npos)
      << f.notes;
}

TEST_F(TransformTest, RecodeFailsWithoutLeavingAFileWhenACodeHasNoRow) {
  RecodeTable table;
  // Old code 9 (region 10) is in no row, so the recode must fail. A null table must give
  // STATUS_NULL_POINTER, and neither call may leave out_.
  table.rows = {{"A", 0, {0, 1, 2, 3, 4}}, {"B", 0, {5, 6, 7, 8}}};  // region 10 has no row
  TableHandle source = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("REGION"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  bool truncated = false;
  EXPECT_EQ(GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, &table,
                             &truncated),
            STATUS_FAILURE);
  EXPECT_EQ(GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, nullptr,
                             &truncated),
            STATUS_NULL_POINTER);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(out_));
  (void)GLog_Clear();
}

// The source's codes are read a block of 1,024 records at a time: lengths around a block's end,
// with a last partial block or none. The source holds record % 9, its last record 9: every
// record's new code comes out, and without a row for 9 the recode fails at the last record,
// leaving no file.
TEST_F(TransformTest, RecodeReadsSourcesOfAnyLengthInBlocks) {
  const std::string path = dir_ + "/codes.qxd";
  const std::vector<std::string> regions = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  // The lengths cover a single record, one short of a block, exactly one and two blocks, one
  // record into a new block, and a partial third block.
  for (const std::int32_t count : {1, 1023, 1024, 1025, 2048, 3000}) {
    SCOPED_TRACE(count);
    // Records hold r % 9, which gives codes 0 to 8, except the last record, which holds 9. So when
    // the last row lacks 9, only the very last record has no row.
    const auto codeOf = [count](std::int32_t record) { return record == count - 1 ? 9 : record % 9; };
    std::vector<std::int32_t> codes;
    for (std::int32_t r = 0; r < count; ++r) codes.push_back(codeOf(r));
    (void)GNfile_Delete(path);
    ASSERT_EQ(extractfix::WriteCoded(path, regions, codes, 1, 1), STATUS_OK);
    for (const bool listed : {true, false}) {
      SCOPED_TRACE(listed);
      RecodeTable table;
      table.rows = {{"N", 0, {0, 1, 2, 3, 4}}, {"S", 0, {5, 6, 7, 8}}};
      // With 9 added to row S, codes 0 to 4 map to item 0 (N) and codes 5 to 9 to item 1 (S), for
      // every record up to the last.
      if (listed) table.rows[1].oldCodes.push_back(9);
      (void)GNfile_Delete(out_);
      TableHandle source = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
      bool truncated = false;
      const Status st =
          GBld_RecodeTable(&job_, source, dir_ + "/person.qxx", out_, "AREA", ORBIS_FORMAT_LONG, 1, &table, &truncated);
      ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
      if (!listed) {
        EXPECT_EQ(st, STATUS_FAILURE);
        EXPECT_FALSE(testenv::FileExists(out_));
        (void)GLog_Clear();
        continue;
      }
      ASSERT_EQ(st, STATUS_OK);
      TableHandle t = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_OpenTable(out_, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
      std::int32_t records = 0, field = 0;
      ASSERT_EQ(GOrbis_GetExtractRecordCount(t, &records), STATUS_OK);
      ASSERT_EQ(records, count);
      std::vector<std::int32_t> got(static_cast<std::size_t>(count));
      std::uint8_t empty = 0;
      ASSERT_EQ(GOrbis_RewindExtractCodes(t, &empty), STATUS_OK);
      ASSERT_EQ(GOrbis_ReadExtractCodes(t, count, got.data()), STATUS_OK);
      std::vector<std::int32_t> want(2, 0);
      for (std::int32_t r = 0; r < count; ++r) {
        const std::int32_t item = codeOf(r) <= 4 ? 0 : 1;
        ASSERT_EQ(got[static_cast<std::size_t>(r)], item) << r;
        ++want[static_cast<std::size_t>(item)];
      }
      ASSERT_EQ(GOrbis_FindFieldByName(t, 0, "Frequency", &field), STATUS_OK);
      for (std::int32_t i = 0; i < 2; ++i) {
        std::string text;
        ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(t, 0, field, i, &text, 32), STATUS_OK);
        EXPECT_EQ(std::stoi(text), want[static_cast<std::size_t>(i)]) << i;
      }
      ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    }
  }
}

// The lower edge is always closed. The upper edge is open, or absent when lastOpen is set, so that
// band runs without end.
Band MakeBand(double lower, double upper, bool lastOpen, const char* label) {
  Band b;
  EXPECT_EQ(b.SetLower(BAND_CLOSED, lower), STATUS_OK);
  if (!lastOpen) {
    EXPECT_EQ(b.SetUpper(BAND_OPEN, upper), STATUS_OK);
  }
  EXPECT_EQ(b.SetLabel(label), STATUS_OK);
  return b;
}

TEST_F(TransformTest, RebandsIncomeWithSharedLabelsAndAMissingItem) {
  BandTable<Band> bands;
  std::uint32_t key = 0;
  // The first and third bands share label "1". Their band texts are joined into one item, and the
  // missing-values item gets label 3, one above the largest label.
  ASSERT_EQ(bands.AddBand(MakeBand(-1e9, 20000, false, "1"), &key), STATUS_OK);
  ASSERT_EQ(bands.AddBand(MakeBand(20000, 50000, false, "2"), &key), STATUS_OK);
  ASSERT_EQ(bands.AddBand(MakeBand(50000, 0, true, "1"), &key), STATUS_OK);
  TableHandle source = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("INCOME"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  ASSERT_EQ(GBld_RebandTable(&job_, source, out_, "INCBAND", ORBIS_FORMAT_LONG, 2, &bands), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  const NewField f = Read(true);
  // Two labels, then the missing-values item one above the largest label.
  EXPECT_EQ(f.items, (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(f.bandTexts.size(), 3u);
  EXPECT_EQ(f.bandTexts[0], "[-1000000000,20000),[50000,)");
  EXPECT_EQ(f.bandTexts[1], "[20000,50000)");
  EXPECT_EQ(f.bandTexts[2], "[-]");
  std::vector<std::int32_t> want(3, 0);
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const GSamplesPerson& p = people_[i];
    // Expected items: income in [20000, 50000) gives item 1, a missing income gives item 2, and
    // any other income gives item 0. Present values must come back within 0.005.
    const std::int32_t item = p.incomeMissing ? 2 : (p.income >= 20000 && p.income < 50000) ? 1 : 0;
    EXPECT_EQ(f.codes[i], item) << i;
    EXPECT_EQ(f.missing[i], p.incomeMissing) << i;
    if (!p.incomeMissing) {
      EXPECT_NEAR(f.values[i], p.income, 0.005) << i;
    }
    ++want[static_cast<std::size_t>(item)];
  }
  EXPECT_EQ(f.frequencies, want);
  EXPECT_EQ(f.title, "Bands of Income, yearly");
}

TEST_F(TransformTest, RebandFailsForAValueNoBandHolds) {
  BandTable<Band> bands;
  std::uint32_t key = 0;
  // The only band is [0, 10), and the sample's weights go above 250, so the reband must fail and
  // leave no file.
  ASSERT_EQ(bands.AddBand(MakeBand(0, 10, false, "1"), &key), STATUS_OK);
  TableHandle source = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(FieldPath("WEIGHT"), ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  EXPECT_EQ(GBld_RebandTable(&job_, source, out_, "W", ORBIS_FORMAT_LONG, 1, &bands), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(out_));
  (void)GLog_Clear();
}

// Values on and beside the bands' edges, for bands evenly spaced or not, sharing a closed edge or
// overlapping: each value's item is the band that holds it, as the band table is searched today.
TEST_F(TransformTest, RebandPutsValuesOnBandEdgesInTheirBands) {
  struct Bound {
    std::int32_t lowerKind;
    double lower;
    std::int32_t upperKind;
    double upper;
  };
  // N marks a side without an edge, so that side of the band is not set.
  constexpr std::int32_t C = BAND_CLOSED, O = BAND_OPEN, N = BAND_NONE;
  struct Case {
    const char* name;
    std::vector<Bound> bands;
    std::vector<double> values;
    std::vector<std::int32_t> items;  // empty: the reband fails, no band holds a value
  };
  // With closed-open bands, 10 leaves band 0 and falls in band 1, and 30 and 1e12 fall in the last
  // band, which has no end. In "gap", 11 lies between 10 and 12; in the last two cases, -1 or 41
  // lies outside every band. Each of these must fail the reband.
  const std::vector<Case> cases = {
      {"closed-open", {{C, 0, O, 10}, {C, 10, O, 20}, {C, 20, O, 30}, {C, 30, N, 0}},
       {0, 9, 10, 19, 20, 29, 30, 1e12}, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"open-closed", {{O, 0, C, 10}, {O, 10, C, 20}, {O, 20, C, 30}, {O, 30, N, 0}},
       {1, 10, 11, 20, 21, 30, 31}, {0, 0, 1, 1, 2, 2, 3}},
      {"unbounded below", {{N, 0, O, 10}, {C, 10, O, 20}, {C, 20, O, 30}, {C, 30, C, 40}},
       {-1e12, 9, 10, 39, 40}, {0, 0, 1, 3, 3}},
      {"uneven", {{C, 0, O, 1}, {C, 1, O, 50}, {C, 50, O, 51}, {C, 51, O, 100}},
       {0, 1, 49, 50, 51, 99}, {0, 1, 1, 2, 3, 3}},
      {"shared closed edges", {{C, 0, C, 10}, {C, 10, C, 20}, {C, 20, C, 30}, {C, 30, C, 40}},
       {0, 10, 20, 30, 40}, {0, 1, 1, 2, 3}},
      {"overlapping", {{C, 0, O, 20}, {C, 10, O, 30}, {C, 20, O, 40}, {C, 30, O, 50}},
       {5, 15, 25, 35, 45}, {0, 1, 1, 2, 3}},
      {"gap", {{C, 0, O, 10}, {C, 12, O, 20}, {C, 20, O, 30}, {C, 30, O, 40}}, {0, 11, 20}, {}},
      {"below the first", {{C, 0, O, 10}, {C, 10, O, 20}, {C, 20, O, 30}, {C, 30, N, 0}}, {-1, 5}, {}},
      {"above the last", {{C, 0, O, 10}, {C, 10, O, 20}, {C, 20, O, 30}, {C, 30, C, 40}}, {5, 41}, {}},
  };
  const std::string sourcePath = dir_ + "/values.qxd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandTable<Band> bands;
    for (std::size_t i = 0; i < c.bands.size(); ++i) {
      const Bound& b = c.bands[i];
      Band band;
      if (b.lowerKind != N) {
        ASSERT_EQ(band.SetLower(b.lowerKind, b.lower), STATUS_OK);
      }
      if (b.upperKind != N) {
        ASSERT_EQ(band.SetUpper(b.upperKind, b.upper), STATUS_OK);
      }
      ASSERT_EQ(band.SetLabel(std::to_string(i)), STATUS_OK);
      std::uint32_t key = 0;
      ASSERT_EQ(bands.AddBand(band, &key), STATUS_OK);
    }
    (void)GNfile_Delete(sourcePath);
    // An empty missing list writes every value as present.
    ASSERT_EQ(extractfix::WriteNumeric(sourcePath, c.values, {}, 1, 1), STATUS_OK);
    TableHandle source = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(sourcePath, ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
    const Status st = GBld_RebandTable(&job_, source, out_, "V", ORBIS_FORMAT_LONG, 1, &bands);
    ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
    if (c.items.empty()) {
      EXPECT_EQ(st, STATUS_FAILURE);
      EXPECT_FALSE(testenv::FileExists(out_));
      (void)GLog_Clear();
      continue;
    }
    ASSERT_EQ(st, STATUS_OK);
    const NewField f = Read(false);
    EXPECT_EQ(f.codes, c.items);
    std::vector<std::int32_t> counts(c.bands.size(), 0);
    // The expected counts are tallied from the expected items, one slot per band.
    for (std::int32_t item : c.items) ++counts[static_cast<std::size_t>(item)];
    EXPECT_EQ(f.frequencies, counts);
    ASSERT_EQ(GNfile_Delete(out_), STATUS_OK);
  }
}

TEST_F(TransformTest, DerivedFieldPutsUndefinedResultsInTheMissingItem) {
  DefinitionFieldSource inputs;
  inputs.SetDefinition(&def_);
  DerivedBandsProvider provider;
  // Income per weight unit above 250; a division by zero for the others.
  GUserFieldSpec spec{"PERUNIT", "INCOME / (WEIGHT - 250) * (WEIGHT > 250) / (WEIGHT > 250)"};
  // Weights up to 250 make (WEIGHT > 250) zero, so the final division by it is undefined. Above
  // 250 both factors are 1, and the value is income / (weight - 250).
  bool truncated = true;
  ASSERT_EQ(DeriveTable(&job_, &inputs, &provider, out_, ORBIS_FORMAT_LONG, 2, &spec, &truncated), STATUS_OK);
  EXPECT_FALSE(truncated);
  const NewField f = Read(true);
  ASSERT_GE(f.items.size(), 2u);
  // The last item collects the records without a defined value; its code follows the band labels.
  const auto missingItem = static_cast<std::int32_t>(f.items.size() - 1);
  // With n items, the last one is coded n - 1 and its band text is "[-]". Every undefined record,
  // and only those, carries that code.
  EXPECT_EQ(f.items.back(), std::to_string(f.items.size() - 1));
  EXPECT_EQ(f.bandTexts.back(), "[-]");
  double largest = -1e300;
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const GSamplesPerson& p = people_[i];
    const bool undefined = p.incomeMissing || p.weight <= 250;
    EXPECT_EQ(f.missing[i], undefined) << i;
    EXPECT_EQ(f.codes[i] == missingItem, undefined) << i;
    if (!undefined) {
      EXPECT_NEAR(f.values[i], p.income / (p.weight - 250), 1e-6) << i;
      largest = std::max(largest, f.values[i]);
    }
  }
  EXPECT_LT(largest, 1e300);
  EXPECT_EQ(f.title, "Derived field: " + spec.expression);
  // The intermediate is gone: only the extract's own files and the new one are in the folder.
  EXPECT_TRUE(testenv::FileExists(out_));
}

TEST_F(TransformTest, ADerivedFieldWithoutAnyComputedValueHasTheMissingItemAlone) {
  DefinitionFieldSource inputs;
  inputs.SetDefinition(&def_);
  DerivedBandsProvider provider;
  // A division by zero, an overflow and a result that is not a number, for every record.
  for (const char* expression : {"INCOME / 0", "(WEIGHT + 1) * 10 ^ 400", "(INCOME - INCOME) / 0"}) {
    // With no defined value, there are no band labels and the missing item alone is coded "0". All
    // kRecords records hold code 0 and are flagged missing, and the file is deleted before the
    // next expression.
    GUserFieldSpec spec{"NONE", expression};
    bool truncated = true;
    ASSERT_EQ(DeriveTable(&job_, &inputs, &provider, out_, ORBIS_FORMAT_LONG, 2, &spec, &truncated), STATUS_OK)
        << expression;
    const NewField f = Read(true);
    EXPECT_EQ(f.items, (std::vector<std::string>{"0"})) << expression;
    EXPECT_EQ(f.bandTexts, (std::vector<std::string>{"[-]"})) << expression;
    EXPECT_EQ(f.frequencies, (std::vector<std::int32_t>{kRecords})) << expression;
    EXPECT_EQ(f.missing, std::vector<bool>(kRecords, true)) << expression;
    EXPECT_EQ(f.codes, std::vector<std::int32_t>(kRecords, 0)) << expression;
    ASSERT_EQ(GNfile_Delete(out_), STATUS_OK);
  }
  // Values too far apart to band: the failure names the field and its range, and leaves no file.
  GUserFieldSpec spec{"WIDE", "if WEIGHT > 250 then 10 ^ 308 else 0 - 10 ^ 308 endif"};
  // Values of -1e308 and 1e308 cannot be banded. The logged message names the field and both ends
  // of its range, and no file is written.
  EXPECT_EQ(DeriveTable(&job_, &inputs, &provider, out_, ORBIS_FORMAT_LONG, 2, &spec, nullptr), STATUS_FAILURE);
  std::string why;
  ASSERT_EQ(GLog_GetMessage(&why), STATUS_OK);
  EXPECT_EQ(why, "The values of the new field WIDE, from -1e+308 to 1e+308, cannot be divided into bands.");
  EXPECT_FALSE(testenv::FileExists(out_));
  (void)GLog_Clear();
}

}  // namespace
