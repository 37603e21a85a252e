// The print setup sheet on the real program: the title's text, font and justification and the
// data columns' width changed on its pages, applied with OK and printed to PDF; stored with the
// save button and printed the same after a restart; Cancel changes nothing; every page shows its
// controls whole.
#include <wx/init.h>

#include <thread>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/cmdout.h"

namespace {

using namespace uitest;
using namespace std::chrono_literals;

class PrintSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("printsetup");
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder_));
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  // Opens the sheet from the File menu; its state once it is up.
  std::string OpenSheet() {
    EXPECT_EQ(program_.Request("command 30222"), "ok");
    std::string state;
    for (int i = 0; i < 200; ++i) {
      state = program_.Request("printsetup");
      if (state.rfind("sheet:", 0) == 0) break;
      std::this_thread::sleep_for(50ms);
    }
    return state;
  }
  void WaitClosed() {
    for (int i = 0; i < 200 && program_.Request("printsetup").rfind("sheet:", 0) == 0; ++i)
      std::this_thread::sleep_for(50ms);
  }
  std::string Ini() { return testenv::ReadFile(program_.Home() + "/mvxt5.ini"); }
  std::string Print(const std::string& name) {
    const std::string pdf = PrintToFile(program_, "print", folder_ + "/" + name);
    for (int i = 0; i < 100 && Word(program_.Request("tprint"), "laidout") != "0"; ++i) std::this_thread::sleep_for(50ms);
    return pdf;
  }
  // The title's line of the first page, as pdftotext lays it out.
  std::string TitleLine(const std::string& pdf, const std::string& title) {
    const std::string text = testenv::CommandOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
    const std::size_t at = text.find(title);
    if (at == std::string::npos) return "";
    const std::size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
  }
  // Changes the sheet: the data columns' width from 30 to 60 (spacing), the title's font DejaVu
  // Serif 16 bold, left (fonts), the title's own text (text).
  void ChangeTheSheet() {
    ASSERT_EQ(program_.Request("choose 10081 6"), "ok");
    ASSERT_EQ(program_.Request("type 10096 30"), "ok");
    ASSERT_EQ(program_.Request("type 10093 60"), "ok");
    ASSERT_EQ(program_.Request("printsetup page 1"), "ok");
    ASSERT_EQ(program_.Request("choose 10118 1"), "ok");
    ASSERT_EQ(program_.Request("type 10108 DejaVu Serif"), "ok");
    ASSERT_EQ(program_.Request("choose 10112 6"), "ok");  // 16
    ASSERT_EQ(program_.Request("choose 10110 1"), "ok");  // bold
    ASSERT_EQ(program_.Request("check 10120 1"), "ok");   // left
    ASSERT_EQ(program_.Request("printsetup page 2"), "ok");
    ASSERT_EQ(program_.Request("type 10098 Our own population title"), "ok");
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
};

TEST_F(PrintSetupTest, ChangesPrintAndSurviveASaveAndARestart) {
  const std::string dump = program_.Request("dump");
  EXPECT_TRUE(HasWord(Field(dump, "enabled"), "30222")) << dump;
  const std::string before = Print("before.pdf");
  const std::string beforeTitle = TitleLine(before, "Population by region");
  ASSERT_FALSE(beforeTitle.empty()) << testenv::CommandOutput("pdftotext -layout '" + before + "' -");

  // Cancel: the options and the settings file stay as they were.
  const std::string iniBefore = testenv::FileExists(program_.Home() + "/mvxt5.ini") ? Ini() : "";
  std::string state = OpenSheet();
  ASSERT_NE(state.find("shown: 0"), std::string::npos) << state;
  EXPECT_NE(state.find("button 5100: "), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ChangeTheSheet());
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  WaitClosed();
  EXPECT_EQ(testenv::FileExists(program_.Home() + "/mvxt5.ini") ? Ini() : "", iniBefore);
  EXPECT_EQ(TitleLine(Print("cancelled.pdf"), "Population by region"), beforeTitle);

  // OK: applied for the run, not stored.
  state = OpenSheet();
  EXPECT_NE(state.find("OK enabled=0"), std::string::npos) << "OK waits for a change\n" << state;
  ASSERT_NO_FATAL_FAILURE(ChangeTheSheet());
  ASSERT_EQ(program_.Request("click ok"), "ok");
  WaitClosed();
  ASSERT_NE(program_.Request("printsetup").rfind("sheet:", 0), 0u) << program_.Request("printsetup") << program_.BoxLog();
  const std::string changed = Print("changed.pdf");
  const std::string fonts = testenv::CommandOutput("pdffonts '" + changed + "'");
  EXPECT_NE(fonts.find("DejaVuSerif-Bold"), std::string::npos) << fonts;
  const std::string title = TitleLine(changed, "Our own population title");
  ASSERT_FALSE(title.empty()) << testenv::CommandOutput("pdftotext -layout '" + changed + "' -");
  EXPECT_LT(title.find("Our own"), beforeTitle.find("Population by region")) << "left, not centred\n"
                                                                            << title << "\n" << beforeTitle;
  EXPECT_EQ(testenv::FileExists(program_.Home() + "/mvxt5.ini") ? Ini() : "", iniBefore);

  // The save button stores every key; a new start prints the same.
  state = OpenSheet();
  ASSERT_EQ(program_.Request("click 10180"), "ok");
  WaitClosed();
  const std::string ini = Ini();
  EXPECT_NE(ini.find("PrintFontTitle=DejaVu Serif,16,700,False,False,False"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PrintJustTitle=Left"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PrintWidthCol=30,60"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PrintContentTitle=True,Our own population title"), std::string::npos) << ini;
  EXPECT_EQ(program_.Request("quit"), "ok");
  EXPECT_EQ(program_.WaitExit(), 0);
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder_));
  const std::string again = Print("again.pdf");
  EXPECT_EQ(TitleLine(again, "Our own population title"), title);
  EXPECT_NE(testenv::CommandOutput("pdffonts '" + again + "'").find("DejaVuSerif-Bold"), std::string::npos);
}

TEST_F(PrintSetupTest, EveryPageShowsItsControlsWhole) {
  ASSERT_NE(OpenSheet().rfind("sheet:", 0), std::string::npos);
  for (const char* page : {"0", "1", "2"}) {
    ASSERT_EQ(program_.Request(std::string("printsetup page ") + page), "ok");
    EXPECT_EQ(program_.Request("dialogfit"), "fits") << "page " << page;
  }
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  WaitClosed();
}

TEST_F(PrintSetupTest, TheSaveButtonStoresNothingWhileAPageRefuses) {
  ASSERT_NE(OpenSheet().rfind("sheet:", 0), std::string::npos);
  ASSERT_EQ(program_.Request("type 10096 101"), "ok");
  ASSERT_EQ(program_.Request("click 10180"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("Type a whole number from 0 to 100.") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("Type a whole number from 0 to 100."), std::string::npos) << program_.BoxLog();
  EXPECT_EQ(program_.Request("printsetup").rfind("sheet:", 0), 0u) << "the sheet stays open";
  EXPECT_FALSE(testenv::FileExists(program_.Home() + "/mvxt5.ini") &&
               Ini().find("PrintWidthCol") != std::string::npos);
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  WaitClosed();
}

}  // namespace
