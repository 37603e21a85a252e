// Printing from the dimension view on the real program: Region's items to PDF files through the
// print dialog of the test script, all of them and the selection only, and to a printer that
// cannot take the job.
#include <wx/init.h>

#include <cstdio>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/cmdout.h"

namespace {

using namespace uitest;

class PrintItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("print");
    // A print server that does not exist: printers are asked for, never reached.
    program_.SetEnv("CUPS_SERVER", folder_ + "/no-print-server.sock");
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder_));
    ASSERT_EQ(program_.Request("mouse down 40 10"), "ok");
    ASSERT_EQ(program_.Request("mouse up 40 10"), "ok");
    ASSERT_EQ(program_.Request("key 13 shift"), "ok");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
    const std::string d = program_.Request("dim dump");
    ASSERT_EQ(Word(d, "name"), "Region") << d;
    h_ = std::atoi(Word(d, "lineHeight").c_str());
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  // Prints through the scripted dialog; the file exists when the command ends.
  std::string Print(const std::string& answer, const std::string& name) {
    return PrintToFile(program_, answer, folder_ + "/" + name);
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
  int h_ = 13;
};

TEST_F(PrintItemsTest, AllItemsThenTheSelectionOnly) {
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31109"));
  const std::string all = Print("print", "all.pdf");
  ASSERT_TRUE(testenv::FileExists(all)) << program_.BoxLog();
  const std::string info = testenv::CommandOutput("pdfinfo '" + all + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const std::string text = testenv::CommandOutput("pdftotext -layout '" + all + "' -");
  EXPECT_NE(text.find("population.qxt: "), std::string::npos) << text;
  EXPECT_NE(text.find("Dimension: Region"), std::string::npos) << text;
  // One column per listed field, one line per region.
  const std::size_t code = text.find("Code");
  const std::size_t name = text.find("Name");
  ASSERT_NE(code, std::string::npos) << text;
  ASSERT_NE(name, std::string::npos) << text;
  EXPECT_LT(code, name);
  for (const char* region : {"R01", "R05", "R10", "Total"}) EXPECT_NE(text.find(region), std::string::npos) << text;
  EXPECT_NE(program_.BoxLog().find("[dialog] print '' no-selection no-pages"), std::string::npos)
      << program_.BoxLog();

  // Lines 3 to 5 selected over the margin: the selection only prints R03 to R05.
  const int y2 = h_ + 4 + 2 * (h_ + 3) + (h_ + 3) / 2;
  const int y4 = h_ + 4 + 4 * (h_ + 3) + (h_ + 3) / 2;
  ASSERT_EQ(program_.Request("dim mouse down 15 " + std::to_string(y2) + " "), "ok");
  ASSERT_EQ(program_.Request("dim mouse move 15 " + std::to_string(y4) + " "), "ok");
  ASSERT_EQ(program_.Request("dim mouse up 15 " + std::to_string(y4) + " "), "ok");
  EXPECT_EQ(Word(program_.Request("dim dump"), "selection"), "2,3,4");
  const std::string some = Print("print selection", "some.pdf");
  ASSERT_TRUE(testenv::FileExists(some)) << program_.BoxLog();
  const std::string selected = testenv::CommandOutput("pdftotext -layout '" + some + "' -");
  for (const char* region : {"R03", "R04", "R05"}) EXPECT_NE(selected.find(region), std::string::npos) << selected;
  for (const char* region : {"R01", "R02", "R06", "R10"}) EXPECT_EQ(selected.find(region), std::string::npos) << selected;
  EXPECT_NE(program_.BoxLog().find("[dialog] print '' selection no-pages"), std::string::npos) << program_.BoxLog();

  // A cancelled dialog prints nothing.
  const std::string none = Print("cancel|", "none.pdf");
  (void)none;
  EXPECT_FALSE(testenv::FileExists(folder_ + "/none.pdf"));
}

TEST_F(PrintItemsTest, AJobThePrinterRefusesIsReportedAndLeavesNothing) {
  ASSERT_EQ(program_.Request("dialogs print copies=2 to printer nowhere"), "ok");
  ASSERT_EQ(program_.Request("command 31109"), "ok");
  const std::string refused = "The printer nowhere did not take the document: ";
  for (int i = 0; i < 100 && program_.BoxLog().find(refused) == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find(refused), std::string::npos) << program_.BoxLog();
  // The document drawn for the printer is gone with its folder.
  const std::string left = testenv::CommandOutput("ls '" + program_.root() + "/temp'");
  EXPECT_EQ(left.find("marvix-print-"), std::string::npos) << left;
}

}  // namespace
