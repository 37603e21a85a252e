// Extract definition files: the sample extract read back whole, byte-for-byte round trips of both
// versions, the quoting of texts and paths, duplicate names, and malformed files that must leave
// the caller's definition as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

// The fixture behind every test below: SetUp loads the language prefix before it starts the
// engine, and TearDown undoes the two in reverse order. Each test writes its files under dir_, the
// folder that testenv::NewDir("qxx") returns.
class LdqxxTest : public ::testing::Test {
 protected:
  // Both steps are ASSERTs, so a test does not run at all unless the languages and the engine are
  // both up.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);  // texts of fields come from their data files
    dir_ = testenv::NewDir("qxx");
  }
  // The engine is stopped before the languages are unloaded, which is the reverse of SetUp. The
  // unload status is discarded, so only a failed stop is reported.
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Returns the message the log holds. If the read fails, it records a non-fatal failure and
  // returns the text as it stands. Callers search the result with find, and find("") matches at
  // position 0, so an empty expected text passes whatever the log says.
  std::string Pending() {
    std::string text;
    EXPECT_EQ(GLog_GetMessage(&text), STATUS_OK);
    return text;
  }

  // A kind-3 definition in language 0 with three fields, the second one ignored.
  void MakeVersion1(GBuildDefinition* def, const std::string& dataFolder) {
    // Language 0 is the only language this definition gets, and the tests save such a definition
    // as a version 1 file.
    def->SetKind(GBLDDEF_EXTRACT);
    def->SetFilePath(dir_ + "/v1.qxx");
    // These become SerialID=7 and ProcessID=8 in the [Summary] section that the version 1 test
    // looks for.
    def->SetExtractIds(7, 8);
    GMultiLangText* store = nullptr;
    ASSERT_EQ(def->GetTextStore(&store), STATUS_OK);
    ASSERT_EQ(store->AddLanguage(0), STATUS_OK);
    ASSERT_EQ(store->SetText(0, GLNGDAT_AUTHOR, "Office"), STATUS_OK);
    ASSERT_EQ(store->SetText(0, GLNGDAT_TITLE, "Persons, 2020"), STATUS_OK);
    // 200 characters is more than one notes line can hold. When written, they are cut into 77 + 77
    // + 46 characters, the first two lines ending in '+'.
    ASSERT_EQ(store->SetText(0, GLNGDAT_NOTES, std::string(200, 'n')), STATUS_OK);
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      // dataFolder may hold a comma, as in "a,b", so a field line can only be read back if the
      // saver quotes the path.
      const std::string file = dataFolder + "/" + names[i] + ".dat";
      testenv::WriteFile(file, "x");
      SourceFieldEntry* f = nullptr;
      // Field C (i == 2) is Raw and the others are Coded. The only ",Numeric," the version 1 test
      // finds can therefore come from C, since B is ignored.
      ASSERT_EQ(def->AddSourceField(names[i], i == 2 ? "Raw" : "Coded", "0", "0", "0", "0", file, def->GetExtractPath(),
                                    0, 0, &f, true),
                STATUS_OK);
      ASSERT_EQ(f->texts->AddLanguage(0), STATUS_OK);
      ASSERT_EQ(f->texts->SetText(0, GLNGDAT_DIMENSION_NAME, names[i]), STATUS_OK);
      ASSERT_EQ(f->texts->SetText(0, GLNGDAT_TITLE, std::string("Field ") + names[i] + ", described"), STATUS_OK);
      // The embedded double quotes must be doubled inside a quoted value, as in "say ""hi""".
      ASSERT_EQ(f->texts->SetText(0, GLNGDAT_CATEGORY, "say \"hi\""), STATUS_OK);
      // An ignored field writes no FieldN line, so a file saved from this definition reads back
      // with two fields, not three.
      if (i == 1) f->fieldKind = GBLDDEF_KIND_IGNORED;
    }
  }

  testenv::LogScope log_;
  // Set in SetUp; every path a test builds starts from it.
  std::string dir_;
};

TEST_F(LdqxxTest, SampleExtractReadsBackWithEveryFieldTextAndLanguage) {
  // Writes the sample extract definition and its field data files into dir_.
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  const std::string path = dir_ + "/" + GSAMPLES_EXTRACT_FILE;
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &def), STATUS_OK);
  EXPECT_EQ(def.GetKind(), GBLDDEF_EXTRACT);
  EXPECT_EQ(def.GetSerialId(), 1214);
  EXPECT_EQ(def.GetProcessId(), 4711);
  // The fields must come back in the order of GSAMPLES_PERSON_FIELDS, because field i is matched
  // against entry i of that table.
  ASSERT_EQ(def.GetSourceFieldCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) {
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def.GetSourceField(i, &f), STATUS_OK);
    const GSamplesPersonField& g = GSAMPLES_PERSON_FIELDS[i];
    EXPECT_EQ(f->name, g.name);
    // Only the type text "Raw" maps to GDT_RAW; every other sample type is expected to read as
    // coded.
    EXPECT_EQ(f->dataType, std::string_view(g.type) == "Raw" ? GDT_RAW : GDT_CODED);
    // The stored path must name a file that exists, not merely repeat what the definition file
    // wrote.
    EXPECT_TRUE(testenv::FileExists(f->codeFile)) << f->codeFile;
    std::string text;
    ASSERT_EQ(def.GetFieldText(f->name, GLNGDAT_DIMENSION_NAME, GLANG_ENGLISH, &text), STATUS_OK);
    EXPECT_EQ(text, g.english);
    ASSERT_EQ(def.GetFieldText(f->name, GLNGDAT_DIMENSION_NAME, GLANG_FRENCH, &text), STATUS_OK);
    EXPECT_EQ(text, g.french);
  }
  std::string text;
  ASSERT_EQ(def.GetFieldText("INCOME", GLNGDAT_TITLE, GLANG_ENGLISH, &text), STATUS_OK);
  // The commas and the doubled quotes of the stored value come back as plain text, with one pair
  // of quotes around "as reported".
  EXPECT_EQ(text, "Income, yearly, \"as reported\"");
  std::int32_t weight = -1;
  bool found = false;
  // The weight field is reported by its field index, 4 here, together with a flag that says one is
  // set.
  ASSERT_EQ(def.GetWeightField(&weight, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(weight, 4);
  GMultiLangText* store = nullptr;
  ASSERT_EQ(def.GetTextStore(&store), STATUS_OK);
  // Both languages must carry notes longer than 80 characters and non-empty keywords, not just the
  // first language read.
  for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
    ASSERT_EQ(store->GetText(l, GLNGDAT_NOTES, &text), STATUS_OK);
    EXPECT_GT(text.size(), 80u) << l;
    ASSERT_EQ(store->GetText(l, GLNGDAT_KEYWORDS, &text), STATUS_OK);
    EXPECT_FALSE(text.empty());
  }
  ASSERT_EQ(store->GetText(GLANG_FRENCH, GLNGDAT_AUTHOR, &text), STATUS_OK);
  // The literal is split after \xE9 because a hex escape runs on over every hex digit that
  // follows, so "\xE9es" would read as a single escape \xE9e. The text is compared byte for byte.
  EXPECT_EQ(text, "Office statistique, donn\xE9" "es d'exemple");

  // Version 2 round trip: what was read writes the same bytes.
  const std::string again = dir_ + "/again.qxx";
  // The definition was read from a version 2 file, and writing it must give the same bytes back.
  ASSERT_EQ(GLdqxx_SaveDefinition(again, &def), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(again), testenv::ReadFile(path));
}

TEST_F(LdqxxTest, SampleFieldFilesHoldTheGeneratedRecords) {
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  std::vector<GSamplesPerson> people;
  // The same seed and count produce the records the sample was built from, so record k is compared
  // with the k-th code read.
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(dir_ + "/person_region.qxd", ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  std::int32_t word = 0;
  // The data file carries the extract's serial and process ids, the same 1214 and 4711 the
  // definition reports.
  ASSERT_EQ(GOrbis_GetExtractInfoWord0(h, &word), STATUS_OK);
  EXPECT_EQ(word, 1214);
  ASSERT_EQ(GOrbis_GetExtractInfoWord1(h, &word), STATUS_OK);
  EXPECT_EQ(word, 4711);
  std::uint8_t empty = 1, found = 0;
  // Rewinding puts the reader at the first code; the empty flag it returns is not checked.
  ASSERT_EQ(GOrbis_RewindExtractCodes(h, &empty), STATUS_OK);
  for (const GSamplesPerson& p : people) {
    std::int32_t item = -1;
    // Each person must yield exactly one code, in record order. The item found is turned back into
    // its code text below.
    ASSERT_EQ(GOrbis_TryReadExtractCode(h, &found, &item), STATUS_OK);
    ASSERT_EQ(found, 1);
    std::string code;
    ASSERT_EQ(GOrbis_GetItemCodeText(h, 0, 0, item, &code, 16), STATUS_OK);
    EXPECT_EQ(code, p.region);
  }
  // The handle is closed before it is reused for the income table.
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(dir_ + "/person_income.qxd", ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_RewindExtractNumbers(h, &empty), STATUS_OK);
  for (const GSamplesPerson& p : people) {
    double value = 0;
    std::uint8_t missing = 0;
    ASSERT_EQ(GOrbis_TryReadExtractNumber(h, &found, &value, &missing), STATUS_OK);
    ASSERT_EQ(found, 1);
    // The missing flag must agree with the record. The value is only compared when it is present,
    // within 1e-6.
    EXPECT_EQ(missing != 0, p.incomeMissing);
    if (!p.incomeMissing) {
      EXPECT_NEAR(value, p.income, 1e-6);
    }
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(LdqxxTest, Version1QuotesTextsAndPathsAndRoundTrips) {
  // The comma in the folder name makes every data file path need quotes in a field line.
  const std::string data = testenv::NewDir("a,b");
  GBuildDefinition def;
  MakeVersion1(&def, data);
  const std::string path = dir_ + "/v1.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_OK);
  const std::string bytes = testenv::ReadFile(path);
  // The summary keys are written in this order, each line ending in CRLF. Fields=3 counts the
  // ignored field B as well.
  EXPECT_NE(bytes.find("[Summary]\r\nSerialID=7\r\nProcessID=8\r\nFields=3\r\nAuthor=Office\r\nDescription=Persons, 2020\r\n"),
            std::string::npos)
      << bytes;
  // A version 1 field line holds the name, the quoted path, the quoted title, the type and the
  // quoted category. The category's quotes are doubled inside its own quotes.
  EXPECT_NE(bytes.find("Field1=A,\"" + data + "/A.dat\",\"Field A, described\",Coded,\"say \"\"hi\"\"\"\r\n"),
            std::string::npos)
      << bytes;
  // Field B is ignored, so no Field2 line is written even though Fields=3 counts it.
  EXPECT_EQ(bytes.find("Field2="), std::string::npos);
  EXPECT_NE(bytes.find(",Numeric,"), std::string::npos);
  // 200 characters: two full lines cut with '+', then the rest.
  EXPECT_NE(bytes.find("ExtractNotes=\r\n;" + std::string(77, 'n') + "+\r\n;" + std::string(77, 'n') + "+\r\n;" +
                       std::string(46, 'n') + "\r\n"),
            std::string::npos);

  GBuildDefinition back;
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &back), STATUS_OK);
  // Only A and C come back, because B was never written.
  ASSERT_EQ(back.GetSourceFieldCount(), 2);
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(back.GetSourceField(0, &f), STATUS_OK);
  // The path with its comma is read back whole from its quotes.
  EXPECT_EQ(f->codeFile, data + "/A.dat");
  std::string text;
  ASSERT_EQ(back.GetOwnFieldText("A", GLNGDAT_CATEGORY, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "say \"hi\"");
  ASSERT_EQ(back.GetOwnFieldText("A", GLNGDAT_TITLE, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Field A, described");
  GMultiLangText* store = nullptr;
  ASSERT_EQ(back.GetTextStore(&store), STATUS_OK);
  ASSERT_EQ(store->GetText(0, GLNGDAT_NOTES, &text), STATUS_OK);
  // The '+' joins the cut pieces without a break, and the last line keeps its CRLF, so the notes
  // gain a trailing "\r\n".
  EXPECT_EQ(text, std::string(200, 'n') + "\r\n");

  // The field numbers now follow the fields read, so write the definition again and compare
  // that with a third write.
  const std::string second = dir_ + "/second.qxx";
  const std::string third = dir_ + "/third.qxx";
  // The second and third files are both written from definitions read back from disk, so they must
  // match byte for byte.
  ASSERT_EQ(GLdqxx_SaveDefinition(second, &back), STATUS_OK);
  GBuildDefinition again;
  ASSERT_EQ(GLdqxx_LoadDefinition(second, &again), STATUS_OK);
  ASSERT_EQ(GLdqxx_SaveDefinition(third, &again), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(second), testenv::ReadFile(third));
}

// A definition in one language with a code: its language, its field names and name texts longer
// than a field name can be all come back.
TEST_F(LdqxxTest, OneCodedLanguageKeepsItsLanguageNamesAndLongNameTexts) {
  GBuildDefinition def;
  def.SetKind(GBLDDEF_EXTRACT);
  def.SetFilePath(dir_ + "/one.qxx");
  def.SetExtractIds(3, 4);
  GMultiLangText* store = nullptr;
  ASSERT_EQ(def.GetTextStore(&store), STATUS_OK);
  // The text store gets a language with a code (English), not 0, so the fixed-number path of
  // language 0 is not taken.
  ASSERT_EQ(store->AddLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(store->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "Persons"), STATUS_OK);
  // 42 characters, far longer than the field name "EDU", so a name text cut to a field name's room
  // would show up in the check below.
  const std::string longName = "Highest level of education completed, 2021";  // 42 characters
  const std::string file = dir_ + "/E.dat";
  testenv::WriteFile(file, "x");
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(def.AddSourceField("EDU", "Coded", "0", "0", "0", "0", file, def.GetExtractPath(), 0, 0, &f, true),
            STATUS_OK);
  ASSERT_EQ(f->texts->AddLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(f->texts->SetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, longName), STATUS_OK);
  ASSERT_EQ(f->texts->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "Education"), STATUS_OK);
  const std::string path = dir_ + "/one.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_OK);

  GBuildDefinition back;
  // On failure, the written file is printed so the rejected line can be seen.
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &back), STATUS_OK) << testenv::ReadFile(path);
  ASSERT_EQ(back.GetSourceFieldCount(), 1);
  ASSERT_EQ(back.GetSourceField(0, &f), STATUS_OK);
  EXPECT_EQ(f->name, "EDU");
  std::string text;
  ASSERT_EQ(back.GetOwnFieldText("EDU", GLNGDAT_DIMENSION_NAME, GLANG_ENGLISH, &text), STATUS_OK);
  // The name text comes back whole rather than cut to the field name's room.
  EXPECT_EQ(text, longName);
  ASSERT_EQ(back.GetOwnFieldText("EDU", GLNGDAT_TITLE, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "Education");
  ASSERT_EQ(back.GetTextStore(&store), STATUS_OK);
  bool has = false;
  // The English language itself must survive the round trip, not only its texts.
  ASSERT_EQ(store->HasLanguage(GLANG_ENGLISH, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(store->GetText(GLANG_ENGLISH, GLNGDAT_TITLE, &text), STATUS_OK);
  EXPECT_EQ(text, "Persons");
}

// Language 0 only: the file is version 1, whose field names are the name texts. Name texts longer
// than a field's name come back whole, also two that start alike, and the weight field is found.
TEST_F(LdqxxTest, Language0KeepsNameTextsLongerThanAFieldName) {
  GBuildDefinition def;
  def.SetKind(GBLDDEF_EXTRACT);
  def.SetFilePath(dir_ + "/zero.qxx");
  def.SetExtractIds(5, 6);
  GMultiLangText* store = nullptr;
  ASSERT_EQ(def.GetTextStore(&store), STATUS_OK);
  ASSERT_EQ(store->AddLanguage(0), STATUS_OK);
  const std::string names[] = {
      std::string("Highest level of education completed (40)").substr(0, 40),  // 40 characters
      "Highest level of education completed, mother",                            // the same start
      "AGE",
  };
  // These names are only what AddSourceField is given; after reading, the names come from the
  // version 1 file.
  const char* fieldNames[] = {"EDU", "EDUM", "AGE"};
  for (int i = 0; i < 3; ++i) {
    const std::string file = dir_ + "/F" + std::to_string(i) + ".dat";
    testenv::WriteFile(file, "x");
    SourceFieldEntry* f = nullptr;
    // Field 1 (EDUM) is Raw, so the weight set below points at a numeric field.
    ASSERT_EQ(def.AddSourceField(fieldNames[i], i == 1 ? "Raw" : "Coded", "0", "0", "0", "0", file,
                                 def.GetExtractPath(), 0, 0, &f, true),
              STATUS_OK);
    ASSERT_EQ(f->texts->AddLanguage(0), STATUS_OK);
    ASSERT_EQ(f->texts->SetText(0, GLNGDAT_DIMENSION_NAME, names[i]), STATUS_OK);
  }
  ASSERT_EQ(names[0].size(), 40u);
  ASSERT_EQ(def.SetWeightField(1), STATUS_OK);
  const std::string path = dir_ + "/zero.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_OK);
  // With language 0 only, no "Version=2" line is written, so the file is version 1.
  EXPECT_EQ(testenv::ReadFile(path).find("Version=2"), std::string::npos);

  GBuildDefinition back;
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &back), STATUS_OK) << testenv::ReadFile(path);
  ASSERT_EQ(back.GetSourceFieldCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(back.GetSourceField(i, &f), STATUS_OK);
    // Each name read back must fit GBLDDEF_SOURCE_NAME_ROOM, while its name text (checked next)
    // stays whole. The two texts that start alike must still give two fields.
    EXPECT_LE(f->name.size(), GBLDDEF_SOURCE_NAME_ROOM);
    std::string text;
    ASSERT_EQ(back.GetOwnFieldText(f->name, GLNGDAT_DIMENSION_NAME, 0, &text), STATUS_OK);
    EXPECT_EQ(text, names[i]);
  }
  std::int32_t weight = -1;
  bool found = false;
  ASSERT_EQ(back.GetWeightField(&weight, &found), STATUS_OK);
  EXPECT_TRUE(found);
  // The weight field is found at index 1 even though the field names were rebuilt on reading.
  EXPECT_EQ(weight, 1);
  // Written again, the file is the same.
  const std::string again = dir_ + "/again.qxx";
  // A file read back and written again gives the same bytes.
  ASSERT_EQ(GLdqxx_SaveDefinition(again, &back), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(again), testenv::ReadFile(path));
}

TEST_F(LdqxxTest, DuplicateNamesFailWithoutHandlerAndLeaveTheOldFile) {
  GBuildDefinition def;
  // A fresh "dup" folder keeps these data files apart from those of the other tests.
  MakeVersion1(&def, testenv::NewDir("dup"));
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(def.GetSourceField(2, &f), STATUS_OK);
  // Field C's name text becomes "A", the same as field A's. The save reports this as the field
  // name A being used twice.
  ASSERT_EQ(f->texts->SetText(0, GLNGDAT_DIMENSION_NAME, "A"), STATUS_OK);  // name text equal to field 1
  const std::string path = dir_ + "/v1.qxx";
  // Existing content that a failed save must leave untouched.
  testenv::WriteFile(path, "old");
  // Without a handler, the clash stops the save with STATUS_LDQXX_NO_FREE_NAME, and the old file
  // stays "old".
  EXPECT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_LDQXX_NO_FREE_NAME);
  EXPECT_NE(Pending().find("The field name A is used twice."), std::string::npos);
  EXPECT_EQ(testenv::ReadFile(path), "old");

  // A handler that only records the name it is shown and lets the save go on. It leaves the name
  // unchanged and sets no cancel.
  class Rename : public Callback<std::string> {
   public:
    Status Visit(std::string* name, bool* cancel) override {
      seen = *name;
      *cancel = false;
      return STATUS_OK;
    }
    std::string seen;
  } handler;
  // With the handler, the same save succeeds. The clashing field is written as A0, and the handler
  // saw the name "A".
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &def, &handler), STATUS_OK);
  EXPECT_EQ(handler.seen, "A");
  EXPECT_NE(testenv::ReadFile(path).find("Field3=A0,"), std::string::npos);
}

TEST_F(LdqxxTest, FieldKeysWithMoreThanThreeDigitsAreRead) {
  testenv::WriteFile(dir_ + "/x.dat", "x");
  // Fields=1000 and the key Field1000 need four digits. The English text line is keyed Field1, yet
  // it reaches X, the one field read.
  testenv::WriteFile(dir_ + "/big.qxx",
                     "[Summary]\r\nVersion=2\r\nSerialID=1\r\nProcessID=2\r\nFields=1000\r\nLanguage1=eng\r\n"
                     "[Fields]\r\nField1000=X,x.dat,Coded\r\n[Fields-eng]\r\nField1=Ex,Desc\r\n");
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + "/big.qxx", &def), STATUS_OK);
  ASSERT_EQ(def.GetSourceFieldCount(), 1);
  std::string text;
  ASSERT_EQ(def.GetFieldText("X", GLNGDAT_DIMENSION_NAME, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "Ex");
}

TEST_F(LdqxxTest, DataFilesAreValidatedIntoTheReport) {
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  // The coded fields' files, named without folder: a two-value line names its file first; an
  // empty line is passed over.
  const std::string path = dir_ + "/coded.qxx";
  // This file has no Version line. Field1 has three values, Field2 is empty and is passed over,
  // and Field3 has two values, its file first.
  testenv::WriteFile(path, "[Summary]\r\nSerialID=1214\r\nProcessID=4711\r\nFields=3\r\n[Fields]\r\n"
                           "Field1=REGION,person_region.qxd,Coded\r\nField2=\r\nField3=person_sex.qxd,Coded\r\n");
  const std::string report = dir_ + "/report.txt";
  bool valid = false;
  // valid tells whether the data files are sound, while the status only tells whether the check
  // itself ran. The report goes to the named file.
  ASSERT_EQ(GLdqxx_CheckFieldDataFiles(path, &valid, report), STATUS_OK);
  EXPECT_TRUE(valid) << testenv::ReadFile(report);
  const std::string text = testenv::ReadFile(report);
  // The report names each data file joined to the definition's folder, not bare as the definition
  // wrote it.
  EXPECT_NE(text.find("Validating " + dir_ + "/person_region.qxd"), std::string::npos);
  EXPECT_NE(text.find("Validating " + dir_ + "/person_sex.qxd"), std::string::npos);
  // The whole sample extract, its numeric fields included, is valid.
  ASSERT_EQ(GLdqxx_CheckFieldDataFiles(dir_ + "/person.qxx", &valid, report), STATUS_OK);
  EXPECT_TRUE(valid) << testenv::ReadFile(report);
  // A damaged data file makes the extract invalid without failing the check.
  testenv::WriteFile(dir_ + "/person_region.qxd", "not a table");
  ASSERT_EQ(GLdqxx_CheckFieldDataFiles(path, &valid, ""), STATUS_OK);
  EXPECT_FALSE(valid);
  // A data file that is gone, or is a folder, cannot be checked: the message names it and says why.
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder);
    // Removing first clears whatever the previous round left, so the folder round starts without a
    // file.
    std::filesystem::remove(dir_ + "/person_sex.qxd");
    if (folder) std::filesystem::create_directory(dir_ + "/person_sex.qxd");
    // Clearing the log makes Pending return only this check's message.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_NE(GLdqxx_CheckFieldDataFiles(dir_ + "/person.qxx", &valid, ""), STATUS_OK);
    const std::string said = Pending();
    EXPECT_NE(said.find(dir_ + "/person_sex.qxd could not be checked"), std::string::npos) << said;
    // The message must name the path and say why it could not be checked, with separate wording
    // for a folder and for a missing file.
    EXPECT_NE(said.find(folder ? "person_sex.qxd is a folder" : "person_sex.qxd: No such file"), std::string::npos) << said;
    // Removes the file or empty folder so later tests in this body do not see it.
    std::filesystem::remove(dir_ + "/person_sex.qxd");
  }
  // A definition without fields is no extract definition.
  testenv::WriteFile(dir_ + "/none.qxx", "[Summary]\r\nSerialID=1\r\nProcessID=2\r\nFields=0\r\n");
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  EXPECT_EQ(GLdqxx_CheckFieldDataFiles(dir_ + "/none.qxx", &valid, ""), STATUS_LDQXX_NOT_EXTRACT);
  EXPECT_FALSE(valid);
  EXPECT_NE(Pending().find("none.qxx"), std::string::npos) << Pending();
}

TEST_F(LdqxxTest, MalformedFilesGiveTheirStatusAndLeaveTheDefinitionAsItWas) {
  testenv::WriteFile(dir_ + "/x.dat", "x");
  // head has no Version line and so is read as version 1. head2 declares version 2 and the
  // language eng.
  const std::string head = "[Summary]\r\nSerialID=1\r\nProcessID=2\r\n";
  const std::string head2 = "[Summary]\r\nVersion=2\r\nSerialID=1\r\nProcessID=2\r\nLanguage1=eng\r\n";
  // One malformed file: its description, its text, the status loading it must return, and a piece
  // of the logged message. An empty piece matches any message.
  struct Case {
    const char* what;
    std::string text;
    Status status;
    const char* pending;
  };
  // Version 1 field lines need four values and version 2 lines three, so each case builds its line
  // to match the version under test or breaks exactly one rule.
  const std::vector<Case> cases = {
      {"field line numbered 0", head + "[Fields]\r\nField0=X,x.dat,d,Coded\r\n", 8637, "Field0=X,x.dat,d,Coded"},
      {"no number", head + "[Fields]\r\nFieldX=X,x.dat,d,Coded\r\n", 8637, "FieldX"},
      {"language 2 without 1", head + "Language2=fra\r\n", 8637, "Language2"},
      {"undeclared language section", head2 + "[Summary-deu]\r\nAuthor=x\r\n", 8637, "[Summary-deu]"},
      {"unknown language code", head2 + "[Summary-xyz]\r\n", 6431, ""},
      {"unknown declared language", head + "Language1=x\xff\r\n", 8637, "Language1=x\xff"},
      {"language line without a number", head + "Language=eng\r\n", 8637, "Language=eng"},
      {"version past 32 bits", head + "Version=99999999999\r\n", 8637, "Version=99999999999"},
      {"weight of no field", head + "WeightField=NONE\r\n[Fields]\r\nField1=X,x.dat,d,Coded\r\n", 8637,
       "WeightField=NONE"},
      {"four values in version 2", head2 + "[Fields]\r\nField1=X,x.dat,d,Coded\r\n", 8637, "Field1="},
      {"three values in version 1", head + "[Fields]\r\nField1=X,x.dat,Coded\r\n", 8637, "Field1="},
      {"field without a name", head2 + "[Fields]\r\nField1= ,x.dat,Coded\r\n", 8637, "Field1= ,x.dat,Coded"},
      {"field without a name, version 1", head + "[Fields]\r\nField1=,x.dat,d,Coded\r\n", 8637, "Field1=,x.dat"},
      {"missing data file", head + "[Fields]\r\nField1=X,gone.dat,d,Coded\r\n", 6053, "/gone.dat does not exist"},
      {"unknown type", head + "[Fields]\r\nField1=X,x.dat,d,Fortnightly\r\n", 6077, ""},
      {"too many values", head + "[Fields]\r\nField1=a,b,c,d,e,f\r\n", 9345, ""},
      {"notes key", head + "[Fields]\r\nField1=X,x.dat,d,Coded\r\n[Notes]\r\nOther=1\r\n", 8637, "Other=1"},
      {"texts of no field", head2 + "[Fields-eng]\r\nField3=a,b\r\n", 8637, "Field3=a,b"},
      {"over-long line", head + "[Fields]\r\nField1=" + std::string(40000, 'a') + "\r\n", 6782, ""},
      {"no summary ids", "[Summary]\r\nFields=1\r\n", 8635, "is not an extract definition"},
  };
  // Every case reuses the same path, overwriting the previous case's file.
  for (const Case& c : cases) {
    const std::string path = dir_ + "/bad.qxx";
    testenv::WriteFile(path, c.text);
    GBuildDefinition def;
    // A field named KEEP and the ids 5 and 6 stand for the caller's definition, which a failed
    // load must leave exactly as it was.
    ASSERT_EQ(def.AddSourceField("KEEP", "Coded", "1", "1", "", "", "", "", 0, 0, nullptr, false), STATUS_OK);
    def.SetExtractIds(5, 6);
    // Clearing the log ensures the message searched belongs to this load alone.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_EQ(GLdqxx_LoadDefinition(path, &def), c.status) << c.what;
    EXPECT_NE(Pending().find(c.pending), std::string::npos) << c.what << ": " << Pending();
    // One field, KEEP, and serial id 5 after the failure show that nothing read was merged into
    // the definition.
    ASSERT_EQ(def.GetSourceFieldCount(), 1) << c.what;
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def.GetSourceField(0, &f), STATUS_OK);
    EXPECT_EQ(f->name, "KEEP");
    EXPECT_EQ(def.GetSerialId(), 5) << c.what;
  }
}

}  // namespace

namespace {

// Two definitions read from one file (two windows on one extract): the first one written wins,
// and the second is refused rather than writing back a definition without the first one's change;
// read again, it may write. A copy written elsewhere leaves a definition tied to its own file, and
// a file that is gone may be written again.
TEST_F(LdqxxTest, ADefinitionIsNotWrittenOverAChangeItNeverSaw) {
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  const std::string path = dir_ + "/person.qxx";
  // Two definitions read from one file, as two windows would read it.
  GBuildDefinition first, second;
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &first), STATUS_OK);
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &second), STATUS_OK);
  auto setTitle = [](GBuildDefinition* def, const std::string& title) {
    GMultiLangText* store = nullptr;
    ASSERT_EQ(def->GetTextStore(&store), STATUS_OK);
    ASSERT_EQ(store->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, title), STATUS_OK);
  };
  setTitle(&first, "First window");
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &first), STATUS_OK);
  // Saving the same definition again succeeds, because the file on disk is the one this definition
  // last wrote.
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &first), STATUS_OK);  // its own change again
  const std::string written = testenv::ReadFile(path);
  ASSERT_NE(written.find("First window"), std::string::npos);

  setTitle(&second, "Second window");
  // second was read before first's save, so it no longer matches the file and the check reports
  // STATUS_FAILURE.
  EXPECT_EQ(GLdqxx_CheckDefinitionCurrent(second), STATUS_FAILURE);
  (void)GLog_Clear();
  // The path is spelled with "/./", yet the save is still recognised as one over the same file and
  // refused.
  EXPECT_EQ(GLdqxx_SaveDefinition(dir_ + "/./person.qxx", &second), STATUS_FAILURE);
  EXPECT_NE(Pending().find("person.qxx was changed in another window"), std::string::npos) << Pending();
  (void)GLog_Clear();
  // The refused save leaves first's bytes on disk.
  EXPECT_EQ(testenv::ReadFile(path), written);

  // Written elsewhere, it is still the old file's definition.
  ASSERT_EQ(GLdqxx_SaveDefinition(dir_ + "/copy.qxx", &second), STATUS_OK);
  // The write to copy.qxx did not tie second to the original file, so saving there is still
  // refused.
  EXPECT_EQ(GLdqxx_SaveDefinition(path, &second), STATUS_FAILURE);
  (void)GLog_Clear();

  // Reading the file again brings second up to date, and its next save succeeds.
  ASSERT_EQ(GLdqxx_LoadDefinition(path, &second), STATUS_OK);
  setTitle(&second, "Second window");
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &second), STATUS_OK);
  EXPECT_NE(testenv::ReadFile(path).find("Second window"), std::string::npos);

  // With the file gone there is no change left to lose, so even the stale first may write it.
  ASSERT_EQ(GNfile_Delete(path), STATUS_OK);
  EXPECT_EQ(GLdqxx_SaveDefinition(path, &first), STATUS_OK);
}

// A definition read from one folder and saved into another names the data files of the first in
// full (bare names would point into the new folder, where they are not); saved into its own
// folder it names them bare.
TEST_F(LdqxxTest, ADefinitionSavedIntoAnotherFolderNamesItsDataFilesWhereTheyAre) {
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + "/person.qxx", &def), STATUS_OK);
  // A folder other than dir_, so bare data file names in copy.qxx would point where the data files
  // are not.
  const std::string elsewhere = testenv::NewDir("elsewhere") + "/copy.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(elsewhere, &def), STATUS_OK);
  GBuildDefinition copy;
  ASSERT_EQ(GLdqxx_LoadDefinition(elsewhere, &copy), STATUS_OK) << testenv::ReadFile(elsewhere);
  ASSERT_EQ(copy.GetSourceFieldCount(), def.GetSourceFieldCount());
  for (std::int32_t i = 0; i < def.GetSourceFieldCount(); ++i) {
    SourceFieldEntry *a = nullptr, *b = nullptr;
    ASSERT_EQ(def.GetSourceField(i, &a), STATUS_OK);
    ASSERT_EQ(copy.GetSourceField(i, &b), STATUS_OK);
    // Each field read from the copy names the same data file as the original.
    EXPECT_EQ(b->codeFile, a->codeFile);
  }
  ASSERT_EQ(GLdqxx_SaveDefinition(dir_ + "/again.qxx", &copy), STATUS_OK);
  // Saved back into the data files' own folder, the names are written bare and dir_ appears
  // nowhere.
  EXPECT_EQ(testenv::ReadFile(dir_ + "/again.qxx").find(dir_), std::string::npos);
}

// Line ends inside texts never start a line of the file: summary and field texts come back with
// blanks in their place, notes with their lines, and nothing in a text is read as a key or a
// section. A data file path holding a line end is refused and the old file stays.
TEST_F(LdqxxTest, TextsWithLineEndsStayOnTheirLines) {
  // Each text carries CR, LF or both, together with lines that would read as a section or a key if
  // a line end reached the file.
  const std::string title = "Persons\r\n[Fields]\r\nField9=X,evil.qxd,Coded";
  const std::string author = "Office\nof statistics";
  const std::string description = "Described\r[Notes]";
  const std::string label = "A\n[Summary]\nSerialID=1";
  const std::string nameText = "Name\ntext";
  const std::string notes = "one\ntwo\r\n[Summary]\rSerialID=1";
  // Turns every CR or LF into a blank and trims trailing blanks. For example, "Name\ntext" becomes
  // "Name text" and "Described\r[Notes]" becomes "Described [Notes]".
  auto oneLine = [](std::string text) {
    for (char& c : text) c = c == '\r' || c == '\n' ? ' ' : c;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  // Language 0 writes a version 1 file and English a version 2 file, so both layouts are covered.
  for (const LanguageNumber language : {LanguageNumber{0}, GLANG_ENGLISH}) {
    SCOPED_TRACE(language);
    GBuildDefinition def;
    def.SetKind(GBLDDEF_EXTRACT);
    def.SetExtractIds(7, 8);
    GMultiLangText* store = nullptr;
    ASSERT_EQ(def.GetTextStore(&store), STATUS_OK);
    ASSERT_EQ(store->AddLanguage(language), STATUS_OK);
    ASSERT_EQ(store->SetText(language, GLNGDAT_TITLE, title), STATUS_OK);
    ASSERT_EQ(store->SetText(language, GLNGDAT_AUTHOR, author), STATUS_OK);
    ASSERT_EQ(store->SetText(language, GLNGDAT_NOTES, notes), STATUS_OK);
    const std::string file = dir_ + "/A.dat";
    testenv::WriteFile(file, "x");
    SourceFieldEntry* f = nullptr;
    ASSERT_EQ(def.AddSourceField("A", "Coded", "0", "0", "0", "0", file, "", 0, 0, &f, true), STATUS_OK);
    ASSERT_EQ(f->texts->AddLanguage(language), STATUS_OK);
    ASSERT_EQ(f->texts->SetText(language, GLNGDAT_DIMENSION_NAME, nameText), STATUS_OK);
    ASSERT_EQ(f->texts->SetText(language, GLNGDAT_TITLE, description), STATUS_OK);
    ASSERT_EQ(f->texts->SetText(language, GLNGDAT_CATEGORY, label), STATUS_OK);
    const std::string path = dir_ + "/lines" + std::to_string(language) + ".qxx";
    ASSERT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_OK);

    GBuildDefinition back;
    ASSERT_EQ(GLdqxx_LoadDefinition(path, &back), STATUS_OK) << testenv::ReadFile(path);
    // Serial id 7 shows that the SerialID=1 hidden in the notes was not read as a key.
    EXPECT_EQ(back.GetSerialId(), 7);
    // One field means the Field9 line hidden in the title did not add a field.
    ASSERT_EQ(back.GetSourceFieldCount(), 1);
    ASSERT_EQ(back.GetSourceField(0, &f), STATUS_OK);
    EXPECT_EQ(f->codeFile, file);
    std::string text;
    ASSERT_EQ(back.GetOwnFieldText(f->name, GLNGDAT_DIMENSION_NAME, language, &text), STATUS_OK);
    EXPECT_EQ(text, oneLine(nameText));
    ASSERT_EQ(back.GetOwnFieldText(f->name, GLNGDAT_TITLE, language, &text), STATUS_OK);
    EXPECT_EQ(text, oneLine(description));
    ASSERT_EQ(back.GetOwnFieldText(f->name, GLNGDAT_CATEGORY, language, &text), STATUS_OK);
    EXPECT_EQ(text, oneLine(label));
    ASSERT_EQ(back.GetTextStore(&store), STATUS_OK);
    ASSERT_EQ(store->GetText(language, GLNGDAT_TITLE, &text), STATUS_OK);
    EXPECT_EQ(text, oneLine(title));
    ASSERT_EQ(store->GetText(language, GLNGDAT_AUTHOR, &text), STATUS_OK);
    EXPECT_EQ(text, oneLine(author));
    ASSERT_EQ(store->GetText(language, GLNGDAT_NOTES, &text), STATUS_OK);
    // The notes keep their lines, with every break written as CRLF and a final CRLF added.
    // "one\ntwo\r\n[Summary]\rSerialID=1" becomes "one\r\ntwo\r\n[Summary]\r\nSerialID=1\r\n".
    EXPECT_EQ(text, "one\r\ntwo\r\n[Summary]\r\nSerialID=1\r\n");
  }

  GBuildDefinition def;
  MakeVersion1(&def, dir_);
  const std::string path = dir_ + "/v1.qxx";
  ASSERT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_OK);
  const std::string before = testenv::ReadFile(path);
  SourceFieldEntry* f = nullptr;
  ASSERT_EQ(def.GetSourceField(0, &f), STATUS_OK);
  // A data file path cannot be quoted across lines, so a line break in it makes the whole save
  // fail.
  f->codeFile = dir_ + "/odd\n[Notes]\nname.dat";
  (void)GLog_Clear();
  EXPECT_EQ(GLdqxx_SaveDefinition(path, &def), STATUS_FAILURE);
  EXPECT_NE(Pending().find("holds a line break"), std::string::npos) << Pending();
  // The failed save leaves the earlier file byte for byte.
  EXPECT_EQ(testenv::ReadFile(path), before);
}

// A write removes what a write of the same kind that stopped part-way left in the folder: its
// temporary files that nobody holds and that have not changed for a while. A fresh one, one held
// open and one of another kind stay.
TEST_F(LdqxxTest, AWriteRemovesTheTemporaryFilesOfAStoppedOne) {
  // Five minutes old, so each file dated back counts as not having changed for a while.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  // ~qx123.qxx is old and free. ~qx124.qxx keeps its fresh time. ~qx125.qxu is old but has another
  // extension. ~qx126.qxx is old but is locked below.
  for (const char* name : {"~qx123.qxx", "~qx124.qxx", "~qx125.qxu", "~qx126.qxx"}) {
    testenv::WriteFile(dir_ + "/" + name, "left");
    if (std::string(name) != "~qx124.qxx") std::filesystem::last_write_time(dir_ + "/" + name, old);
  }
  // This descriptor stays open until after the save, so the file counts as held while the save
  // runs.
  const int held = ::open((dir_ + "/~qx126.qxx").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A zeroed flock with l_start and l_len 0 covers the whole file.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_OFD_SETLK is the Linux open-file-description lock. It belongs to this open file, not to the
  // process.
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  GBuildDefinition def;
  MakeVersion1(&def, dir_);
  ASSERT_EQ(GLdqxx_SaveDefinition(dir_ + "/v1.qxx", &def), STATUS_OK);
  ::close(held);
  // Only the old, free .qxx temporary is removed. The fresh one, the other kind and the held one
  // all remain.
  EXPECT_FALSE(testenv::FileExists(dir_ + "/~qx123.qxx"));
  for (const char* name : {"~qx124.qxx", "~qx125.qxu", "~qx126.qxx"})
    EXPECT_TRUE(testenv::FileExists(dir_ + "/" + name)) << name;
}

}  // namespace
