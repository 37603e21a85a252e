// The summary window on the real program: population.qxt's pages in the web view, a double click
// on a label with notes, an edited note shown without reopening, a remote load that times out
// against a loopback server that never answers, and the field information page of an extract.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <functional>
#include <thread>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class SummaryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = testenv::NewDir("summary") + "/population.qxt";
    testenv::WriteFile(table_, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    testenv::WriteFile(program_.Home() + "/mvxt5.ini", "[UserPreferences]\nConnectionTimeout=2\n");
    // The desktop's opener, as the program finds it on the path: it notes what it was given.
    const std::string bin = testenv::NewDir("summary-bin");
    opened_ = bin + "/opened";
    testenv::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + opened_ + "'\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    program_.SetEnv("PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    program_.Start({table_});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
  }
  void TearDown() override {
    QuitProgram(program_, "no,no,no");
  }
  // The summary window's dump once its page of the kind has loaded.
  std::string WaitPage(int kind) {
    std::string dump;
    for (int i = 0; i < 200; ++i) {
      dump = program_.Request("sview dump");
      if (Field(dump, "kind") == std::to_string(kind) && Field(dump, "state") == "done" &&
          Field(dump, "location") == Field(dump, "address") && Field(dump, "tracking").empty())
        break;
      std::this_thread::sleep_for(50ms);
    }
    return dump;
  }
  std::string Source() { return program_.Request("sview source"); }
  // The table's tab, the first one, clicked as a person would.
  void ClickTableTab() {
    const std::vector<int> tab = Ints(Field(program_.Request("where"), "first tab"));
    ASSERT_EQ(tab.size(), 4u);
    const int x = tab[0] + tab[2] / 2;
    // A click the web engine's window takes while it still holds the pointer from the last page is
    // lost: the tab is clicked again until the table window is in front.
    for (int attempt = 0; attempt < 3; ++attempt) {
      ASSERT_TRUE(Xdo({"mousemove", std::to_string(x), std::to_string(tab[1] + tab[3] / 2), "click", "1"}));
      for (int i = 0; i < 60 && program_.Request("sview dump").rfind("error", 0) != 0; ++i)
        std::this_thread::sleep_for(50ms);
      if (program_.Request("sview dump").rfind("error", 0) == 0) return;
    }
  }
  // Edits the current dimension's notes in the note editor.
  void EditDimensionNotes(const std::string& text) {
    ASSERT_EQ(program_.Request("command 31204"), "ok");
    std::string notes;
    for (int i = 0; i < 100 && (notes = program_.Request("notes")).rfind("error", 0) == 0; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(program_.Request("type 2340 " + text), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    for (int i = 0; i < 100 && program_.Request("notes").rfind("error", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  }

  // Clicks x pixels into the first notes line of a dimension notes page (under the property table
  // and the heading) until done says the click took. The engine may take a few seconds to paint
  // its first page: the line's height is tried again.
  bool ClickNotesLink(const std::vector<int>& origin, int x, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 60; ++attempt) {
      const int y = 142 + 4 * (attempt % 6);
      if (!Xdo({"mousemove", std::to_string(origin[0] + x), std::to_string(origin[1] + y), "click", "1"})) return false;
      for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(50ms);
        if (done()) return true;
      }
    }
    return false;
  }

  // Region current, its notes the text, and its notes page in front; the page's dump.
  std::string NotesPage(const std::string& notes) {
    for (const char* step : {"mouse down 40 10", "mouse up 40 10"}) EXPECT_EQ(program_.Request(step), "ok");
    EditDimensionNotes(notes);
    EXPECT_EQ(program_.Request("command 31401"), "ok");
    return WaitPage(2);
  }

  Program program_{Resources()};
  std::string table_;
  std::string opened_;
};

TEST_F(SummaryWindowTest, PagesOfTheSampleAndANoteEditedWhileShown) {
  ASSERT_EQ(program_.Request("command 31105"), "ok");
  std::string dump = WaitPage(1);
  ASSERT_EQ(Field(dump, "kind"), "1") << dump;
  EXPECT_EQ(Field(dump, "javascript"), "off");
  std::string page = Source();
  EXPECT_NE(page.find("<H4 align=\"left\">Statistics</H4>"), std::string::npos) << page << dump;
  EXPECT_NE(page.find("3,080"), std::string::npos);
  SaveShot(program_, "summary-table", "sview screen");
  const std::string summaryAddress = Field(dump, "address");

  // A double click on the Region page box (it has notes) shows the dimension's notes page.
  ClickTableTab();
  const std::string at = "40 10";
  for (const char* step : {"mouse down ", "mouse up ", "mouse dclick "}) ASSERT_EQ(program_.Request(step + at), "ok");
  dump = WaitPage(2);
  ASSERT_EQ(Field(dump, "kind"), "2") << dump;
  EXPECT_EQ(Field(dump, "dimension"), "0");
  EXPECT_NE(Source().find("Ten regions"), std::string::npos);
  SaveShot(program_, "summary-dimension", "sview screen");
  // Each page's tab says which page it is, apart from the table's own.
  const std::string tabs = Field(program_.Request("dump"), "tab labels");
  EXPECT_NE(tabs.find(" - Summary|"), std::string::npos) << tabs;
  EXPECT_NE(tabs.find(" - Notes on Region|"), std::string::npos) << tabs;

  // The notes edited in the table window show on the open page, markup as text.
  ClickTableTab();
  EditDimensionNotes("Regions <script>alert(1)</script> of the atlas");
  ASSERT_EQ(program_.Request("command 31401"), "ok");
  dump = WaitPage(2);
  page = Source();
  for (int i = 0; i < 100 && page.find("Regions &#060;script") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    page = Source();
  }
  EXPECT_NE(page.find("Regions &#060;script&#062;alert(1)&#060;/script&#062; of the atlas"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  SaveShot(program_, "summary-edited", "sview screen");
  // The table summary command brings its window back rather than making another, and the view
  // it made to find out is gone from the document.
  const std::string views = Field(program_.Request("dump"), "document");
  ASSERT_EQ(program_.Request("command 31105"), "ok");
  dump = WaitPage(1);
  EXPECT_EQ(Field(dump, "address"), summaryAddress);
  EXPECT_EQ(Field(program_.Request("dump"), "document"), views);

  // A title changed in the table summary dialog shows on the open page.
  ASSERT_EQ(program_.Request("command 31203"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dialogstate"), "dialog").rfind("none", 0) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("type 2335 Persons by region"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && Source().find("Persons by region") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(Source().find("<TD align=\"left\" valign=\"top\">Persons by region</TD>"), std::string::npos) << Source();
  dump = WaitPage(1);
  SaveShot(program_, "summary-retitled", "sview screen");

  // Copy: the page's text (all of it, nothing being selected) on the clipboard.
  std::string copied;
  for (int i = 0; i < 20 && copied.find("Persons by region") == std::string::npos; ++i) {
    ASSERT_EQ(program_.Request("command 31201"), "ok");
    std::this_thread::sleep_for(200ms);
    copied = program_.Request("clipboard");
  }
  EXPECT_NE(copied.find("Persons by region"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Statistics"), std::string::npos);
}

TEST_F(SummaryWindowTest, TheCommandsOfTheSummaryWindowWorkOrAreGreyed) {
  ASSERT_EQ(program_.Request("command 31105"), "ok");
  std::string dump = WaitPage(1);
  ASSERT_EQ(Field(dump, "kind"), "1") << dump;
  // Paste and import items act on a grid only: greyed here. The notes commands edit the table's
  // current dimension (Age) from the summary window as from the table's.
  const std::string enabled = Field(program_.Request("dump"), "enabled");
  // So are move by keys, worksheet and cell information, which act on the table window alone.
  for (const char* greyed : {"31202", "31106", "31322", "31327", "31511"})
    EXPECT_FALSE(HasWord(enabled, greyed)) << greyed << ": " << enabled;
  ASSERT_TRUE(HasWord(enabled, "31204")) << enabled;
  EditDimensionNotes("Age at the last birthday");
  ASSERT_EQ(program_.Request("command 31401"), "ok");
  dump = WaitPage(2);
  EXPECT_EQ(Field(dump, "dimension"), "2") << dump;
  std::string page = Source();
  for (int i = 0; i < 100 && page.find("Age at the last birthday") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    page = Source();
  }
  EXPECT_NE(page.find("Age at the last birthday"), std::string::npos) << page;
}

TEST_F(SummaryWindowTest, ARemoteLoadTimesOutAndGoesBack) {
  // A loopback server that takes the connection and never answers.
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 8), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow";

  // Region current, its notes a link to the server, and its notes page in front.
  for (const char* step : {"mouse down 40 10", "mouse up 40 10"}) ASSERT_EQ(program_.Request(step), "ok");
  EditDimensionNotes("<a href=\"" + url + "\">slow</a>");
  ASSERT_EQ(program_.Request("command 31401"), "ok");
  std::string dump = WaitPage(2);
  ASSERT_EQ(Field(dump, "kind"), "2") << dump;
  const std::vector<int> origin = Ints(Field(dump, "origin"));
  ASSERT_EQ(origin.size(), 2u) << dump;
  // The link stands at the start of the notes line, under the property table and the heading.
  const std::string page = Source();
  ASSERT_NE(page.find("<A href=\"" + url + "\">slow</A>"), std::string::npos) << page;
  const bool tracked = ClickNotesLink(origin, 15, [&] { return Field(program_.Request("sview dump"), "tracking") == url; });
  ASSERT_TRUE(tracked) << program_.Request("sview dump");
  // Two seconds of time-out: the warning, and the page again.
  dump = WaitPage(2);
  for (int i = 0; i < 300 && program_.BoxLog().find("could not be loaded") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("The page " + url + " could not be loaded."), std::string::npos)
      << program_.BoxLog();
  dump = WaitPage(2);
  EXPECT_EQ(Field(dump, "location"), Field(dump, "address")) << dump;
  EXPECT_EQ(Field(dump, "tracking"), "");
  ::close(server);
}

TEST_F(SummaryWindowTest, AnInPageLinkInTheNotesStaysOnThePage) {
  for (const char* step : {"mouse down 40 10", "mouse up 40 10"}) ASSERT_EQ(program_.Request(step), "ok");
  EditDimensionNotes("<a href=\"#top\">top</a> of the page");
  ASSERT_EQ(program_.Request("command 31401"), "ok");
  std::string dump = WaitPage(2);
  ASSERT_EQ(Field(dump, "kind"), "2") << dump;
  const std::string address = Field(dump, "address");
  const std::vector<int> origin = Ints(Field(dump, "origin"));
  ASSERT_EQ(origin.size(), 2u) << dump;
  ASSERT_NE(Source().find("<A href=\"#top\">top</A>"), std::string::npos) << Source();
  // The page's base is the table's folder; the link must not take the window there.
  const bool jumped = ClickNotesLink(origin, 10, [&] {
    const std::string location = Field(program_.Request("sview dump"), "location");
    return location.size() > 4 && location.compare(location.size() - 4, 4, "#top") == 0;
  });
  ASSERT_TRUE(jumped) << program_.Request("sview dump");
  dump = program_.Request("sview dump");
  EXPECT_EQ(Field(dump, "location"), address + "#top") << dump;
  EXPECT_EQ(Field(dump, "tracking"), "") << dump;
  EXPECT_NE(Source().find("top</A> of the page"), std::string::npos);
}

// The extract's field information page, opened from the Table menu by keys as a person would:
// the page of the selected field shows, and no status window stays behind with the menus off.
TEST(SummaryFieldPageTest, TheSelectedFieldsPageShowsWithoutAStatusWindow) {
  Program program{Resources()};
  const std::string dir = testenv::NewDir("fieldpage");
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program, dir));
  std::vector<int> sex;
  for (int i = 0; i < 100 && (sex = BuilderBarRowAt(program, "SEX")).size() != 2; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(sex.size(), 2u) << program.Request("builderbar");
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(sex[0]), std::to_string(sex[1]), "click", "1"}));
  ASSERT_EQ(WaitBuilderBarSelected(program, "SEX"), "SEX") << program.Request("builderbar");

  ASSERT_TRUE(Xdo({"key", "alt+t"}));
  ASSERT_TRUE(Xdo({"key", "i"}));
  std::string dump;
  for (int i = 0; i < 200; ++i) {
    dump = program.Request("sview dump");
    if (Field(dump, "kind") == "5" && Field(dump, "state") == "done" && Field(dump, "tracking").empty() &&
        Field(dump, "location") == Field(dump, "address"))
      break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Field(dump, "kind"), "5") << dump;
  EXPECT_EQ(Field(dump, "topic"), "SEX") << dump;
  EXPECT_EQ(Field(dump, "tracking"), "") << dump;
  EXPECT_EQ(Field(dump, "location"), Field(dump, "address")) << dump;
  // No status window: the engine's first blank page is no load of the user's.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(program.Request("dialogstate"), "dialog: none\n")
      << program.Request("sview dump") << program.BoxLog();
  // The page may be loaded again once shown (a pending reload of the program's own page); on a
  // busy machine that load can still be under way here, so its end is waited for.
  for (int i = 0; i < 200 && !Field(dump = program.Request("sview dump"), "tracking").empty(); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "tracking"), "") << dump;
  std::string page = program.Request("sview source");
  for (int i = 0; i < 100 && page.find("SEX") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    page = program.Request("sview source");
  }
  EXPECT_NE(page.find("SEX"), std::string::npos) << page;
  SaveShot(program, "summary-field", "sview screen");
  // The menus work again: back on the extract, the Table menu opens the extract summary page.
  ASSERT_EQ(program.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && program.Request("sview dump").rfind("error", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(Xdo({"key", "alt+t"}));
  ASSERT_TRUE(Xdo({"key", "x"}));
  for (int i = 0; i < 200 && Field(dump = program.Request("sview dump"), "kind") != "4"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "kind"), "4") << dump;

  EXPECT_EQ(program.Request("answers no,no,no"), "ok");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace

namespace {

// A link that cannot load says so and leaves the page as it was; a mail link goes to the desktop's
// opener as one argument and the page stays.
TEST_F(SummaryWindowTest, AFailedLinkSaysSoAndAMailLinkGoesToTheMailProgram) {
  // A loopback port with nothing listening: the connection is refused at once.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gone";

  std::string dump = NotesPage("<a href=\"" + url + "\">gone</a>");
  ASSERT_EQ(Field(dump, "kind"), "2") << dump;
  const std::string page = Field(dump, "address");
  const std::vector<int> origin = Ints(Field(dump, "origin"));
  ASSERT_EQ(origin.size(), 2u) << dump;
  const auto warned = [this] { return program_.BoxLog().find("could not be loaded") != std::string::npos; };
  ASSERT_TRUE(ClickNotesLink(origin, 15, [&] { return warned() || Field(program_.Request("sview dump"), "location") != page; }))
      << program_.Request("sview dump");
  for (int i = 0; i < 200 && !warned(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("The page " + url + " could not be loaded."), std::string::npos)
      << program_.BoxLog();
  dump = WaitPage(2);
  EXPECT_EQ(Field(dump, "location"), page) << dump;
  EXPECT_EQ(Field(dump, "tracking"), "") << dump;
  const std::size_t boxes = program_.BoxLog().size();

  // The mail link: the opener gets the address, no box, and the notes page stays.
  ClickTableTab();
  dump = NotesPage("<a href=\"mailto:someone@example.org?subject=a%20b\">mail</a>");
  ASSERT_TRUE(ClickNotesLink(Ints(Field(dump, "origin")), 15, [&] { return testenv::FileExists(opened_); }))
      << program_.Request("sview dump");
  EXPECT_EQ(testenv::ReadFile(opened_), "mailto:someone@example.org?subject=a%20b|");
  dump = WaitPage(2);
  EXPECT_EQ(Field(dump, "location"), Field(dump, "address")) << dump;
  EXPECT_EQ(program_.BoxLog().size(), boxes) << program_.BoxLog();
}

// After a link, Page back and Page forward walk the window's history, and the page command shows
// the page again.
// A loopback server that answers every request with a small page until it is let go.
class PageServer {
 public:
  PageServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 8) != 0)
      return;
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/other";
    thread_ = std::thread([this] {
      // At most a few hundred requests, each waited for a tenth of a second at a time.
      for (int served = 0; served < 500 && !stop_;) {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int client = ::accept(socket_, nullptr, nullptr);
        if (client < 0) continue;
        ++served;
        // Each connection on its own: the engine may open one ahead that sends nothing.
        clients_.emplace_back([client] {
          pollfd c{client, POLLIN, 0};
          if (::poll(&c, 1, 3000) > 0) {
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            const std::string reply =
                "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                "<html><body><p>Another page</p></body></html>";
            (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
          }
          ::close(client);
        });
      }
    });
  }
  ~PageServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : clients_) t.join();
    if (socket_ >= 0) ::close(socket_);
  }
  const std::string& url() const { return url_; }

 private:
  int socket_ = -1;
  std::string url_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> clients_;
};

TEST_F(SummaryWindowTest, BackForwardAndThePageCommandReturnToThePage) {
  PageServer server;
  ASSERT_FALSE(server.url().empty());
  std::string dump = NotesPage("<a href=\"" + server.url() + "\">other</a>");
  ASSERT_EQ(Field(dump, "kind"), "2") << dump;
  const std::string page = Field(dump, "address");
  const std::string otherAddress = server.url();
  const auto at = [this](const std::string& where) {
    std::string d;
    for (int i = 0; i < 200; ++i) {
      d = program_.Request("sview dump");
      if (Field(d, "location") == where && Field(d, "state") == "done" && Field(d, "tracking").empty()) break;
      std::this_thread::sleep_for(50ms);
    }
    return Field(d, "location");
  };
  // The state of a command once the program's menu updates have caught up: polled until it is the
  // one the test expects, or the wait ends and the state it has is returned.
  const auto enabled = [this](const char* id, bool want) {
    bool now = !want;
    for (int i = 0; i < 100 && (now = HasWord(Field(program_.Request("dump"), "enabled"), id)) != want; ++i)
      std::this_thread::sleep_for(50ms);
    return now;
  };
  EXPECT_FALSE(enabled("31613", false));
  EXPECT_FALSE(enabled("31614", false));
  ASSERT_TRUE(ClickNotesLink(Ints(Field(dump, "origin")), 15,
                             [&] { return Field(program_.Request("sview dump"), "location") == otherAddress; }))
      << program_.Request("sview dump");
  ASSERT_EQ(at(otherAddress), otherAddress);
  EXPECT_TRUE(enabled("31613", true));
  EXPECT_FALSE(enabled("31614", false));
  ASSERT_EQ(program_.Request("command 31613"), "ok");
  EXPECT_EQ(at(page), page);
  EXPECT_TRUE(enabled("31614", true));
  ASSERT_EQ(program_.Request("command 31614"), "ok");
  EXPECT_EQ(at(otherAddress), otherAddress);
  // The page command again: the same window shows its page.
  ASSERT_EQ(program_.Request("command 31401"), "ok");
  EXPECT_EQ(at(page), page);
  EXPECT_EQ(Field(program_.Request("dump"), "tabs"), "2");
  // In the table window both are greyed.
  ClickTableTab();
  EXPECT_FALSE(enabled("31613", false));
  EXPECT_FALSE(enabled("31614", false));
}

// A summary window's first page has nothing before it: Page back is greyed (it showed the
// engine's empty start page).
TEST_F(SummaryWindowTest, TheFirstPageHasNoPageBack) {
  ASSERT_EQ(program_.Request("command 31105"), "ok");
  const std::string dump = WaitPage(1);
  ASSERT_EQ(Field(dump, "kind"), "1") << dump;
  // The engine writes its history a moment after the page is shown.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(HasWord(Field(program_.Request("dump"), "enabled"), "31613"));
  // Sent anyway, it leaves the page shown.
  ASSERT_EQ(program_.Request("command 31613"), "ok");
  std::this_thread::sleep_for(500ms);
  const std::string after = WaitPage(1);
  EXPECT_EQ(Field(after, "location"), Field(dump, "address")) << after;
}

// A start leaves the web engine out of the program; the first summary page loads it, with the
// module beside the program.
TEST_F(SummaryWindowTest, TheWebEngineIsLoadedByTheFirstPageNotByTheStart) {
  const std::string maps = "/proc/" + std::to_string(program_.Pid()) + "/maps";
  std::string mapped = testenv::ReadFile(maps);
  ASSERT_NE(mapped.find("libwx_gtk3u_core"), std::string::npos) << mapped;
  for (const char* library : {"libmarvix_web.so", "libwx_gtk3u_webview", "libwebkit2gtk"})
    EXPECT_EQ(mapped.find(library), std::string::npos) << library;
  ASSERT_EQ(program_.Request("command 31105"), "ok");
  const std::string dump = WaitPage(1);
  EXPECT_EQ(Field(dump, "kind"), "1") << dump;
  EXPECT_EQ(Field(dump, "javascript"), "off");
  mapped = testenv::ReadFile(maps);
  const std::string program(MARVIX_PROGRAM);
  EXPECT_NE(mapped.find(program.substr(0, program.rfind('/')) + "/libmarvix_web.so"), std::string::npos);
  for (const char* library : {"libwx_gtk3u_webview", "libwebkit2gtk"})
    EXPECT_NE(mapped.find(library), std::string::npos) << library;
}

// Without a usable engine module beside the program, a page command says which file could not be
// loaded and why; no window stays, and the table's window and the program go on.
TEST(SummaryEngineTest, AModuleThatCannotBeLoadedIsNamedWithTheReason) {
  struct Case {
    const char* name;
    std::string module;  // the file put beside the program; empty: none
    const char* reason;
  };
  const std::string library = "/lib/x86_64-linux-gnu/libm.so.6";
  const std::vector<Case> cases = {
      {"missing", "", "cannot open shared object file: No such file or directory"},
      {"no library", std::string(4096, 'x'), "invalid ELF header"},
      {"another library", testenv::FileExists(library) ? testenv::ReadFile(library) : "", "GWxWebEngine_Make_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another library" && c.module.empty()) continue;  // no such library here
    const std::string dir = testenv::NewDir("nomodule");
    // The program alone in a folder of its own.
    testenv::WriteFile(dir + "/marvix", testenv::ReadFile(MARVIX_PROGRAM));
    ASSERT_EQ(::chmod((dir + "/marvix").c_str(), 0755), 0);
    if (!c.module.empty()) testenv::WriteFile(dir + "/libmarvix_web.so", c.module);
    const std::string table = dir + "/population.qxt";
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    Program program{Resources()};
    program.SetProgramFile(dir + "/marvix");
    program.Start({table});
    ASSERT_TRUE(program.WaitReady());
    program.WaitFor("documents", "1");
    ASSERT_EQ(program.Request("command 31105"), "ok");
    std::string boxes;
    for (int i = 0; i < 100 && (boxes = program.BoxLog()).find("libmarvix_web.so") == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_NE(boxes.find("The page viewer could not be loaded from " + dir + "/libmarvix_web.so: "),
              std::string::npos) << boxes;
    EXPECT_NE(boxes.find(c.reason), std::string::npos) << boxes;
    EXPECT_EQ(program.Request("sview dump").rfind("error", 0), 0u);
    const std::string dump = program.Request("dump");
    EXPECT_EQ(Field(dump, "documents"), "1") << dump;
    EXPECT_EQ(Field(dump, "tabs"), "1") << dump;
    EXPECT_EQ(program.Request("quit"), "ok");
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

}  // namespace
