// Printing the table view on the real program: population.qxt to PDF files through the print
// dialog of the test script; the page count the layout computed, and on each page the title, the
// page dimensions, the strip's headings, the block's row labels and the values of the cells.
#include <signal.h>
#include <sys/resource.h>
#include <wx/init.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "Samples/samplegen.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/cmdout.h"

namespace {

using namespace uitest;

std::vector<int> Ints(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ',')) out.push_back(std::atoi(part.c_str()));
  return out;
}

// A whole number with a comma left of every third digit.
std::string Grouped(double value) {
  std::string digits = std::to_string(static_cast<long long>(value < 0 ? -value + 0.5 : value + 0.5));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return value < 0 ? "-" + digits : digits;
}

class PrintTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("tprint");
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder_));
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  // Prints through the scripted dialog; the file exists when the command ends.
  std::string Print(const std::string& answer, const std::string& name) {
    return PrintToFile(program_, answer, folder_ + "/" + name);
  }

  std::string PageText(const std::string& pdf, int page) {
    return testenv::CommandOutput("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
};

TEST_F(PrintTableTest, PagesOfTheViewThenTheSelectionOnly) {
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31109"));
  const std::string view = program_.Request("table");
  const std::vector<int> rows = Ints(Field(view, "rows"));
  const std::vector<int> columns = Ints(Field(view, "columns"));
  const std::vector<int> current = Ints(Field(view, "current items"));
  ASSERT_EQ(rows, std::vector<int>({2})) << view;
  ASSERT_EQ(columns, std::vector<int>({3})) << view;
  ASSERT_EQ(current.size(), 4u) << view;

  const std::string all = Print("print", "all.pdf");
  ASSERT_TRUE(testenv::FileExists(all)) << program_.BoxLog() << program_.Request("tprint");
  const std::string state = program_.Request("tprint");
  EXPECT_EQ(Word(state, "laidout"), "0") << state;
  EXPECT_EQ(Word(state, "last"), "0") << state;
  const int pages = std::atoi(Word(state, "pages").c_str());
  const int perPage = std::atoi(Word(state, "perpage").c_str());
  ASSERT_GT(pages, 1) << state;
  ASSERT_GT(perPage, 0) << state;
  const std::string info = testenv::CommandOutput("pdfinfo '" + all + "'");
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info << state;

  const auto ages = GSamples_AgeGroups();
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string text = PageText(all, page);
    EXPECT_NE(text.find("Population by region"), std::string::npos) << text;
    EXPECT_NE(text.find("Region: " + std::string(GSamples_Regions()[static_cast<std::size_t>(current[0])].label)),
              std::string::npos) << text;
    EXPECT_NE(text.find("Sex: " + std::string(GSamples_Sexes()[static_cast<std::size_t>(current[1])].label)),
              std::string::npos) << text;
    // The strip's years head its columns; every age is a row with its values in order.
    const int firstYear = (page - 1) * perPage;
    const int lastYear = std::min(GSAMPLES_YEARS, firstYear + perPage) - 1;
    EXPECT_NE(text.find(std::to_string(GSAMPLES_FIRST_YEAR + firstYear)), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(GSAMPLES_FIRST_YEAR + lastYear)), std::string::npos) << text;
    for (std::size_t a = 0; a < ages.size(); ++a) {
      const std::size_t line = text.find(ages[a].label);
      ASSERT_NE(line, std::string::npos) << text;
      const std::string row = text.substr(line, text.find('\n', line) - line);
      std::size_t at = 0;
      for (int y = firstYear; y <= lastYear; ++y) {
        const auto age = static_cast<std::int32_t>(a);
        const std::string cell =
            GSamples_PopulationMissing(current[0], current[1], age, y)
                ? std::string("-")
                : Grouped(current[0] == GSAMPLES_REGIONS ? GSamples_PopulationTotal(current[1], age, y)
                                                         : GSamples_PopulationValue(current[0], current[1], age, y));
        at = row.find(cell, at);
        ASSERT_NE(at, std::string::npos) << "year " << y << " " << cell << "\n" << row;
        at += cell.size();
      }
    }
  }

  // Ages 2 to 4 selected: the selection only prints their rows and no other age.
  ASSERT_EQ(program_.Request("select 2 2 4"), "ok");
  const std::string some = Print("print selection", "some.pdf");
  ASSERT_TRUE(testenv::FileExists(some)) << program_.BoxLog();
  const std::string selected = PageText(some, 1);
  for (std::size_t a = 0; a < ages.size(); ++a)
    EXPECT_EQ(selected.find(ages[a].label) != std::string::npos, a >= 2 && a <= 4) << ages[a].label << selected;

  // A cancelled dialog prints nothing and leaves no layout behind.
  (void)Print("cancel|", "none.pdf");
  EXPECT_FALSE(testenv::FileExists(folder_ + "/none.pdf"));
  EXPECT_EQ(Word(program_.Request("tprint"), "laidout"), "0");
}

// Pages asked for past the last page of the printout: a box names the pages there are and no file
// is made (it was a PDF of one blank page, without a word).
TEST_F(PrintTableTest, APageRangePastTheLastPageSaysWhichPagesThereAre) {
  const std::string all = Print("print", "all.pdf");
  ASSERT_TRUE(testenv::FileExists(all)) << program_.BoxLog();
  const int pages = std::atoi(Word(program_.Request("tprint"), "pages").c_str());
  ASSERT_GT(pages, 0);
  const std::string past = folder_ + "/past.pdf";
  ASSERT_EQ(program_.Request("dialogs print pages=" + std::to_string(pages + 1) + "-" + std::to_string(pages + 2) +
                             " to file " + past), "ok");
  ASSERT_EQ(program_.Request("command 31109"), "ok");
  std::string boxes;
  for (int i = 0; i < 200 && (boxes = program_.BoxLog()).find("[box]") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(boxes.find("[box] ok warning -> ok: The pages must lie between 1 and " + std::to_string(pages) + "."),
            std::string::npos) << boxes;
  EXPECT_FALSE(testenv::FileExists(past));
  // A range that only ends past it prints up to the last page.
  const std::string last = Print("print pages=" + std::to_string(pages) + "-" + std::to_string(pages + 5), "last.pdf");
  ASSERT_TRUE(testenv::FileExists(last)) << program_.BoxLog();
  const std::string info = testenv::CommandOutput("pdfinfo '" + last + "'");
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
}

// Age moved to the page line leaves no row dimension: the view is one row of cells, and it prints
// as that row, with the current age among the page dimensions.
TEST_F(PrintTableTest, AViewWithoutRowDimensionPrintsItsOneRow) {
  ASSERT_EQ(program_.Request("move 2 2 2"), "ok");
  std::string view;
  for (int i = 0; i < 100 && Field(view = program_.Request("table"), "rows") != "-"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(view, "rows"), "-") << view;
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31109"));
  const std::vector<int> current = Ints(Field(view, "current items"));
  ASSERT_EQ(current.size(), 4u) << view;
  const std::string pdf = Print("print", "onerow.pdf");
  ASSERT_TRUE(testenv::FileExists(pdf)) << program_.BoxLog() << program_.Request("tprint");
  const std::string text = PageText(pdf, 1);
  EXPECT_NE(text.find("Age: " + std::string(GSamples_AgeGroups()[static_cast<std::size_t>(current[2])].label)),
            std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(GSAMPLES_FIRST_YEAR)), std::string::npos) << text;
  const double first = current[0] == GSAMPLES_REGIONS ? GSamples_PopulationTotal(current[1], current[2], 0)
                                                      : GSamples_PopulationValue(current[0], current[1], current[2], 0);
  if (!GSamples_PopulationMissing(current[0], current[1], current[2], 0)) {
    EXPECT_NE(text.find(Grouped(first)), std::string::npos) << text;
  }
}

// A PDF file that cannot be written to its end (here: past the size the program may write, as a
// full disk would stop it) fails the print with a box that names the file and the reason, leaves
// the file that was there and no temporary file, and the next print works.
TEST(PrintFileTest, APdfThatCannotBeWrittenWholeIsNamedWithTheReason) {
  wxInitializer wx;
  const std::string folder = testenv::NewDir("tprint");
  Program program(Resources());
  // The program ignores the signal of a write past its limit, as its writes then fail with EFBIG.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
  StartOnPopulation(program, folder);
  ASSERT_EQ(::sigaction(SIGXFSZ, &before, nullptr), 0);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  const std::string target = folder + "/view.pdf";
  testenv::WriteFile(target, "old");
  rlimit usual{};
  ASSERT_EQ(::prlimit(program.Pid(), RLIMIT_FSIZE, nullptr, &usual), 0);
  rlimit small = usual;
  small.rlim_cur = 2000;
  ASSERT_EQ(::prlimit(program.Pid(), RLIMIT_FSIZE, &small, nullptr), 0);
  ASSERT_EQ(program.Request("dialogs print to file " + target), "ok");
  ASSERT_EQ(program.Request("command 31109"), "ok");
  std::string boxes;
  for (int i = 0; i < 200 && (boxes = program.BoxLog()).find("[box]") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(boxes.find("[box] ok warning -> ok: " + target + ": File too large"), std::string::npos) << boxes;
  EXPECT_EQ(testenv::ReadFile(target), "old");
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "population.qxt" || name == "view.pdf") << name;
  }

  ASSERT_EQ(::prlimit(program.Pid(), RLIMIT_FSIZE, &usual, nullptr), 0);
  ASSERT_EQ(program.Request("dialogs print to file " + folder + "/again.pdf"), "ok");
  ASSERT_EQ(program.Request("command 31109"), "ok");
  EXPECT_TRUE(WaitFile(folder + "/again.pdf")) << program.BoxLog();
  QuitProgram(program);
}

}  // namespace
