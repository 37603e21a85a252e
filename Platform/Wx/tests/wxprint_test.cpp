// Pages printed to PDF files through the wx device context, read back with poppler's tools.
#include "Wx/wxprint.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <wx/init.h>
#include <wx/log.h>

#include "Gprint/gprint.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/nulljob.h"
#include "Strmap/strmap.h"
#include "Wx/tests/wxsuite.h"
#include "support/cmdout.h"
#include "support/testenv.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(start, lf - start);
    if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// A report of three pages: the page areas of the template and one body line per page.
class Report : public GPagePrinter {
 public:
  Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) override {
    GLOG_CHECK(PrintAreas(dc, page, fields, list));
    GWgdiRect body;
    GLOG_CHECK(GetBodyRect(&body));
    PtrPrintArea area;
    GLOG_CHECK(Template()->GetArea(GAREA_TITLE, area));
    PtrFont font;
    GLOG_CHECK(area.Pointee()->GetFont(font));
    GPrintRegion* r = nullptr;
    GLOG_CHECK(GPrnreg_CreateTextRegion(&r));
    PtrPrnregItem item;
    GLOG_CHECK(item.Assign(r));
    GLOG_CHECK(static_cast<GPrintTextRegion*>(r)->Set(body, "Body of page " + std::to_string(page), 0, nullptr,
                                                      nullptr, font, 0));
    GLOG_CHECK(list.Pointee()->Add(item));
    return STATUS_OK;
  }
  Status GetPageCount(std::uint32_t* out) override {
    *out = pages;
    return STATUS_OK;
  }
  const GFieldSource* fields = nullptr;
  std::uint32_t pages = 3;
};

// The job: prints the report to a PDF file; the page report can cancel.
class ReportJob : public GPrintJobControl {
 public:
  ReportJob(Report* report, std::string path) : report_(report), path_(std::move(path)) {}
  std::uint32_t cancelAt = 0;

 protected:
  Status PreparePrinting(GPrintInfo& info) override {
    info.device = std::make_unique<GWxPdfDevice>(path_);
    return STATUS_OK;
  }
  Status BeginPrinting(PtrWgdi& dc, GPrintInfo&) override {
    return report_->LayOutPage(dc, report_->fields, &job_);
  }
  Status EndPrinting(PtrWgdi&, GPrintInfo&) override { return report_->EndLayout(); }
  Status PreparePage(PtrWgdi&, GPrintInfo&) override { return STATUS_OK; }
  Status PrintPage(PtrWgdi& dc, GPrintInfo& info) override {
    GPrintRegionList* l = nullptr;
    GLOG_CHECK(GPrnreg_CreateRegionList(&l));
    PtrPrnreg list;
    GLOG_CHECK(list.Assign(l));
    GLOG_CHECK(report_->PrintPage(dc, info.currentPage, list));
    GLOG_CHECK(l->Draw(dc));
    return STATUS_OK;
  }
  Status ReportPage(GJobStatusBase*, std::int32_t, std::int32_t page, std::int32_t, bool, std::int32_t,
                    std::int32_t) override {
    return static_cast<std::uint32_t>(page + 1) == cancelAt ? STATUS_CANCELLED : STATUS_OK;
  }

 private:
  Report* report_;
  std::string path_;
  GNullJobStatus job_;
};

class WxPrintTest : public WxSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    folder_ = testenv::NewDir("pdf");
    GStringMap* m = nullptr;
    ASSERT_EQ(GStrmap_Create(&m), STATUS_OK);
    ASSERT_EQ(fields_.Assign(m), STATUS_OK);
    ASSERT_EQ(m->Set("Title", "Region figures"), STATUS_OK);
    ASSERT_EQ(report_.Begin(), STATUS_OK);
    GPageTemplate& t = *report_.Template();
    ASSERT_EQ(t.Begin(0), STATUS_OK);
    for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(t.SetMargin(i, 50), STATUS_OK);
    ASSERT_EQ(t.SetAreaSwitches(true, true, true), STATUS_OK);
    PtrPrintArea area;
    ASSERT_EQ(t.GetArea(GAREA_HEADER, area), STATUS_OK);
    ASSERT_EQ(area.RawPointee()->SetText("{Title}"), STATUS_OK);
    ASSERT_EQ(t.GetArea(GAREA_TITLE, area), STATUS_OK);
    ASSERT_EQ(area.RawPointee()->SetText("Population by region"), STATUS_OK);
    ASSERT_EQ(t.GetArea(GAREA_FOOTER, area), STATUS_OK);
    ASSERT_EQ(area.RawPointee()->SetText("{Title}, page {PageNum}"), STATUS_OK);
    report_.fields = fields_.RawPointee();
  }
  void TearDown() override { (void)GLangm_Unload(); }

  testenv::LogScope log_;
  std::string folder_;
  PtrStrmap fields_;
  Report report_;
  GPrintOptions options_;
};

TEST_F(WxPrintTest, ThreePageReportToPdf) {
  const std::string path = folder_ + "/report.pdf";
  ReportJob job(&report_, path);
  GPrintInfo info;
  ASSERT_EQ(job.Print(report_, info, options_), STATUS_OK);
  ASSERT_TRUE(testenv::FileExists(path));
  const std::string pdfinfo = testenv::CommandOutput("pdfinfo '" + path + "'");
  EXPECT_NE(pdfinfo.find("Pages:           3"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("595.276 x 841.89 pts (A4)"), std::string::npos) << pdfinfo;
  for (int page = 1; page <= 3; ++page) {
    const std::string text = testenv::CommandOutput("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " '" + path + "' -");
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    // Header at the top on the right, the centred title, the body, the footer at the bottom right.
    EXPECT_NE(lines[0].find("Region figures"), std::string::npos) << text;
    EXPECT_GT(lines[0].find("Region figures"), 40u) << text;
    EXPECT_NE(lines[1].find("Population by region"), std::string::npos) << text;
    EXPECT_GT(lines[1].find("Population"), 10u) << text;
    EXPECT_NE(lines[2].find("Body of page " + std::to_string(page)), std::string::npos) << text;
    EXPECT_NE(lines[3].find("Region figures, page " + std::to_string(page)), std::string::npos) << text;
  }
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"report.pdf"});
  // The finished document has the permissions of any new file, not those of its private temporary.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The temporary file a killed print to PDF left beside its target is removed by the next print
// to that target once nobody holds it and it has not changed for a while; other files stay.
TEST_F(WxPrintTest, APdfLeftByAKilledPrintIsRemovedByTheNext) {
  const std::string path = folder_ + "/again.pdf";
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {"again.pdf.Ab3xYz", "again.pdf.fresh1", "other.pdf.Ab3xYz", "again.pdf.toolong"}) {
    testenv::WriteFile(folder_ + "/" + name, "%PDF-1.5 cut");
    if (std::string(name) != "again.pdf.fresh1") std::filesystem::last_write_time(folder_ + "/" + name, old);
  }
  ReportJob job(&report_, path);
  GPrintInfo info;
  ASSERT_EQ(job.Print(report_, info, options_), STATUS_OK);
  std::vector<std::string> names = FilesIn(folder_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"again.pdf", "again.pdf.fresh1", "again.pdf.toolong", "other.pdf.Ab3xYz"}));
}

TEST_F(WxPrintTest, CancelledJobLeavesNoFile) {
  const std::string path = folder_ + "/cancelled.pdf";
  ReportJob job(&report_, path);
  job.cancelAt = 2;
  GPrintInfo info;
  EXPECT_EQ(job.Print(report_, info, options_), STATUS_CANCELLED);
  info.device.reset();
  EXPECT_TRUE(FilesIn(folder_).empty());
  EXPECT_FALSE(report_.IsLaidOut());
}

TEST_F(WxPrintTest, FailedDocumentKeepsTheOldFile) {
  // A document that is never ended (the device dropped) leaves the target as it was.
  const std::string path = folder_ + "/kept.pdf";
  testenv::WriteFile(path, "old");
  {
    GWxPdfDevice device(path);
    PtrWgdi dc;
    ASSERT_EQ(device.GetDC(dc), STATUS_OK);
    ASSERT_EQ(device.StartDoc("x"), STATUS_OK);
    ASSERT_EQ(device.StartPage(), STATUS_OK);
    ASSERT_EQ(device.EndPage(), STATUS_OK);
    EXPECT_FALSE(device.TempPath().empty());
  }
  EXPECT_EQ(testenv::ReadFile(path), "old");
  EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"kept.pdf"});
}

// A document whose file cannot be written to its end (here: past the size the process may write)
// fails the print, however late the failing write comes, and leaves the target as it was.
TEST_F(WxPrintTest, AFileThatCannotBeWrittenToItsEndFailsThePrint) {
  // A short document fails when it is put in place; a long one while its pages are written.
  for (const std::uint32_t pages : {3u, 400u}) {
    SCOPED_TRACE(pages);
    report_.pages = pages;
    (void)GLog_SetMessage("");
    const std::string path = folder_ + "/full.pdf";
    testenv::WriteFile(path, "old");
    ReportJob job(&report_, path);
    GPrintInfo info;
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    rlimit usual{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &usual), 0);
    rlimit small = usual;
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status printed = job.Print(report_, info, options_);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &usual), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &before, nullptr), 0);
    EXPECT_NE(printed, STATUS_OK);
    // The message names the file and the reason, not a failed command or memory.
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_EQ(message, path + ": File too large");
    info.device.reset();
    EXPECT_EQ(testenv::ReadFile(path), "old");
    EXPECT_EQ(FilesIn(folder_), std::vector<std::string>{"full.pdf"});
  }
}

}  // namespace

namespace {

// The print dialog refuses, while the name can still be changed, a PDF file that cannot be made.
TEST_F(WxPrintTest, APdfTargetIsCheckedBeforeTheDialogCloses) {
  // A folder named beyond ASCII, as the file system names it.
  const std::string accented = folder_ + "/donn\xC3\xA9" "es";
  ASSERT_TRUE(std::filesystem::create_directory(accented));
  struct Case {
    std::string path;
    bool refused;
  } cases[] = {
      {folder_ + "/fine.pdf", false},
      {accented + "/\xC3\xA9t\xC3\xA9.pdf", false},
      {folder_ + "/no such folder/x.pdf", true},
      {folder_ + "/", true},
  };
  for (const Case& c : cases) {
    std::string message;
    GWx_CheckPdfTarget(c.path, &message);
    EXPECT_EQ(!message.empty(), c.refused) << c.path << ": " << message;
    if (c.refused) {
      EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
  }
  std::string message;
  GWx_CheckPdfTarget(folder_ + "/no such folder/x.pdf", &message);
  EXPECT_NE(message.find("cannot be made"), std::string::npos) << message;
}

}  // namespace
