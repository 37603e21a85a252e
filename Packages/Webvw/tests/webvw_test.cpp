// Load tracking, program links and the page file of the summary window, with a fake viewer and a
// fake window whose timer ticks when the test says.
#include "Webvw/webvw.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "Khtml/tests/khtml_fixture.h"
#include "support/testenv.h"

namespace {

class FakeViewer : public GWebViewer {
 public:
  Status Navigate(const std::string& address) override {
    navigated.push_back(address);
    location = address;
    history.push_back(address);
    return STATUS_OK;
  }
  Status Reload() override {
    ++reloads;
    return STATUS_OK;
  }
  Status Stop() override {
    ++stops;
    return STATUS_OK;
  }
  Status GetLocation(std::string* out) override {
    *out = location;
    return STATUS_OK;
  }
  Status GetLoadState(const std::string&, std::int32_t* out) override {
    *out = state;
    return STATUS_OK;
  }
  Status Knows(const std::string& address, bool* out) override {
    *out = std::find(history.begin(), history.end(), address) != history.end();
    return STATUS_OK;
  }
  Status SetProxy(const std::string& h, std::int32_t, const std::string&, const std::string&) override {
    proxy = h;
    return STATUS_OK;
  }
  Status Copy() override { return STATUS_OK; }
  Status Print() override { return STATUS_OK; }

  std::string location;
  std::vector<std::string> navigated;
  std::vector<std::string> history;
  std::string proxy = "unset";
  std::int32_t state = WebLoadLoading;
  int reloads = 0;
  int stops = 0;
};

class FakeHost : public GWebHost {
 public:
  Status StartTimer() override {
    timer = true;
    return STATUS_OK;
  }
  void StopTimer() override { timer = false; }
  Status BeginProgress(const std::string&) override {
    progress = true;
    // The real window lets pending events through while it comes up.
    if (whileBeginning) whileBeginning();
    return STATUS_OK;
  }
  Status ReportProgress(const std::string&, std::uint32_t percent) override {
    percents.push_back(percent);
    // Setting cancel makes every progress report answer as if the user pressed cancel.
    return cancel ? STATUS_CANCELLED : STATUS_OK;
  }
  void EndProgress() override { progress = false; }
  Status GetTimeout(std::uint32_t* seconds) override {
    *seconds = timeout;
    return STATUS_OK;
  }
  void Beep() override { ++beeps; }
  void Warn(TextId text, const std::string& argument) override { warnings.push_back({text, argument}); }
  bool ConfirmRun(const std::vector<std::string>&) override { return agree; }
  Status Launch(const std::vector<std::string>& argv) override {
    launched.push_back(argv);
    return launchFails ? STATUS_FAILURE : STATUS_OK;
  }
  // Settings are looked up as "section/key"; a missing one reads as the empty string.
  Status ReadSetting(const std::string& section, const std::string& key, std::string* out) override {
    const auto found = settings.find(section + "/" + key);
    *out = found == settings.end() ? std::string() : found->second;
    return STATUS_OK;
  }

  // Called from inside BeginProgress, so a test can deliver loader events while the loader is
  // still starting a load.
  std::function<void()> whileBeginning;
  bool timer = false;
  bool progress = false;
  bool cancel = false;
  bool agree = true;
  bool launchFails = false;
  std::uint32_t timeout = 3;
  int beeps = 0;
  std::vector<std::uint32_t> percents;
  std::vector<std::pair<TextId, std::string>> warnings;
  std::vector<std::vector<std::string>> launched;
  std::map<std::string, std::string> settings;
};

// The address the loader is told is its own page in Loader::SetUp.
const std::string kOwn = "file:///tmp/mvxpage-1/page.htm";
const std::string kRemote = "http://example.org/a";

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_.location = kOwn;
    loader_.SetOwnPage(kOwn);
  }
  // A click in the page: the request, and the navigation when it is not cancelled.
  bool Click(const std::string& address) {
    // Starts true, so Click reports a navigation only when OnBeforeNavigate clears it.
    bool cancel = true;
    status_ = loader_.OnBeforeNavigate(address, &cancel);
    return !cancel;
  }
  FakeViewer viewer_;
  FakeHost host_;
  // Declared after viewer_ and host_, so the pointers it gets refer to members already built, and
  // it is destroyed before them.
  GWebPageLoader loader_{&viewer_, &host_};
  Status status_ = STATUS_OK;
};

TEST_F(Loader, RemoteLoadShowsProgressAndEndsWhenLoaded) {
  EXPECT_TRUE(Click(kRemote));
  EXPECT_TRUE(loader_.IsLoading());
  EXPECT_TRUE(host_.timer);
  EXPECT_TRUE(host_.progress);
  // With the host's time-out of 3, the first tick reports 33 percent.
  ASSERT_EQ(loader_.OnTick(), STATUS_OK);
  EXPECT_EQ(host_.percents, std::vector<std::uint32_t>{33});
  // While it loads every click only beeps.
  EXPECT_FALSE(Click("http://example.org/b"));
  EXPECT_EQ(host_.beeps, 1);
  // The done event for the tracked address stops the timer and closes the progress window without
  // a warning.
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadDone), STATUS_OK);
  EXPECT_FALSE(loader_.IsLoading());
  EXPECT_FALSE(host_.timer);
  EXPECT_FALSE(host_.progress);
  EXPECT_TRUE(host_.warnings.empty());
  // A fragment of the page shown starts no tracking.
  viewer_.location = kRemote;
  // Only the fragment differs from the location, so the click goes through untracked.
  EXPECT_TRUE(Click(kRemote + "#part"));
  EXPECT_FALSE(loader_.IsLoading());
}

TEST_F(Loader, TimeOutFailureAndCancelStopAndGoBack) {
  struct Case {
    const char* what;
    std::uint32_t timeout;
    bool cancel;
    std::int32_t event;  // -1: ticks only
    bool warned;
  };
  // Each case starts a remote load and ends it a different way. Time-outs of 2 and 0 run out
  // within the five ticks, a cancelled progress report ends it at the first tick, and a failure
  // event ends it at once.
  const Case cases[] = {
      {"time-out", 2, false, -1, true},
      {"time-out 0 at the first tick", 0, false, -1, true},
      {"cancel", 10, true, -1, false},
      {"failed load", 10, false, WebLoadFailed, true},
  };
  for (const Case& c : cases) {
    FakeViewer viewer;
    FakeHost host;
    GWebPageLoader loader(&viewer, &host);
    viewer.location = kOwn;
    host.timeout = c.timeout;
    host.cancel = c.cancel;
    bool cancel = true;
    ASSERT_EQ(loader.OnBeforeNavigate(kRemote, &cancel), STATUS_OK);
    // The viewer is now on the remote address, so going back shows as a navigation to kOwn.
    viewer.location = kRemote;
    if (c.event >= 0) {
      ASSERT_EQ(loader.OnLoadState(kRemote, c.event), STATUS_OK) << c.what;
    } else {
      // Ticks stop as soon as the load has ended, after five at most.
      for (int i = 0; i < 5 && loader.IsLoading(); ++i) ASSERT_EQ(loader.OnTick(), STATUS_OK) << c.what;
    }
    EXPECT_FALSE(loader.IsLoading()) << c.what;
    EXPECT_FALSE(host.timer) << c.what;
    EXPECT_FALSE(host.progress) << c.what;
    EXPECT_EQ(viewer.navigated, std::vector<std::string>{kOwn}) << c.what;  // back where it was
    // Only the cancel case ends without a warning; the others name the address that failed.
    EXPECT_EQ(host.warnings.size(), c.warned ? 1U : 0U) << c.what;
    if (c.warned) {
      EXPECT_EQ(host.warnings[0].second, kRemote) << c.what;
    }
    // Recovered: the next click loads again.
    EXPECT_TRUE(loader.OnBeforeNavigate("http://example.org/c", &cancel) == STATUS_OK && !cancel) << c.what;
  }
}

TEST_F(Loader, TheEnginesBlankPageIsNoLoad) {
  viewer_.location.clear();
  // The blank page asked for from an empty location is let through untracked.
  EXPECT_TRUE(Click("about:blank"));
  EXPECT_FALSE(loader_.IsLoading());
  EXPECT_FALSE(host_.timer);
  EXPECT_FALSE(host_.progress);
  // The page asked for next is not refused as if a load were under way.
  EXPECT_TRUE(Click(kOwn));
  EXPECT_EQ(host_.beeps, 0);
}

TEST_F(Loader, ALoadThatEndsWhileItsWindowComesUpTakesTheWindowDown) {
  for (const std::int32_t state : {WebLoadDone, WebLoadFailed}) {
    FakeViewer viewer;
    FakeHost host;
    GWebPageLoader loader(&viewer, &host);
    viewer.location = kOwn;
    // Ends the load while the progress window is still being put up, before OnBeforeNavigate
    // returns.
    host.whileBeginning = [&loader, state] { ASSERT_EQ(loader.OnLoadState(kRemote, state), STATUS_OK); };
    bool cancel = true;
    ASSERT_EQ(loader.OnBeforeNavigate(kRemote, &cancel), STATUS_OK);
    EXPECT_FALSE(cancel);
    // The loader must notice that the load ended inside BeginProgress and leave neither the timer
    // nor the progress window on.
    EXPECT_FALSE(loader.IsLoading()) << state;
    EXPECT_FALSE(host.timer) << state;
    EXPECT_FALSE(host.progress) << state;
    // Cleared so that the next click's progress window comes up and stays.
    host.whileBeginning = nullptr;
    EXPECT_TRUE(loader.OnBeforeNavigate("http://example.org/c", &cancel) == STATUS_OK && !cancel) << state;
    EXPECT_TRUE(host.progress) << state;
  }
}

TEST_F(Loader, ALateFailureOfAnEarlierLoadLeavesTheNewLoadAlone) {
  EXPECT_TRUE(Click(kRemote));
  // Stopped and then done: the first load is over before the next click.
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadStopped), STATUS_OK);
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadDone), STATUS_OK);
  const std::string next = "http://example.org/b";
  EXPECT_TRUE(Click(next));
  // Late events for the earlier address, with or without a fragment, are ignored while the new
  // load runs.
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadFailed), STATUS_OK);
  ASSERT_EQ(loader_.OnLoadState(kRemote + "#part", WebLoadRefused), STATUS_OK);
  EXPECT_TRUE(loader_.IsLoading());
  EXPECT_TRUE(host_.progress);
  EXPECT_TRUE(host_.warnings.empty());
  EXPECT_TRUE(viewer_.navigated.empty());
  // Its own failure, in whatever case, with a fragment and as the engine normalised it, ends it.
  ASSERT_EQ(loader_.OnLoadState("HTTP://example.org/b/#top", WebLoadFailed), STATUS_OK);
  EXPECT_FALSE(loader_.IsLoading());
  ASSERT_EQ(host_.warnings.size(), 1U);
  // The warning names the address as clicked, not as the engine reported it.
  EXPECT_EQ(host_.warnings[0].second, next);
}

TEST_F(Loader, StoppedLoadIsHeldUntilItEnds) {
  EXPECT_TRUE(Click(kRemote));
  // A stopped load stops the timer but still counts as loading, so clicks are refused until its
  // done event.
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadStopped), STATUS_OK);
  EXPECT_TRUE(loader_.IsLoading());
  EXPECT_FALSE(host_.timer);
  EXPECT_FALSE(Click("http://example.org/b"));
  ASSERT_EQ(loader_.OnLoadState(kRemote, WebLoadDone), STATUS_OK);
  EXPECT_TRUE(Click("http://example.org/b"));
}

TEST_F(Loader, ProgramLinksRunAnArgumentVectorAfterAQuestion) {
  // Program-link settings hold a program and its arguments, looked up by the link's section and
  // key.
  host_.settings["Program Links/Viewer"] = "/usr/bin/viewer --open";
  host_.settings["Program Links/Pattern"] = "/usr/bin/tool %s,--mode";
  // The last part is percent-decoded and becomes a single argument, semicolon and all, and the
  // click is refused as a navigation.
  EXPECT_FALSE(Click("http://x/mvxt5?EXEC,Program Links,Viewer,a%20b;rm -rf"));
  EXPECT_EQ(status_, STATUS_OK);
  ASSERT_EQ(host_.launched.size(), 1U);
  EXPECT_EQ(host_.launched[0], (std::vector<std::string>{"/usr/bin/viewer", "--open", "a b;rm -rf"}));
  // Verb and section match in any letter case, and a quoted last part keeps its comma.
  EXPECT_FALSE(Click("http://x/MVXT5?exec,program links,Pattern,\"x,y\""));
  ASSERT_EQ(host_.launched.size(), 2U);
  EXPECT_EQ(host_.launched[1], (std::vector<std::string>{"/usr/bin/tool", "--mode", "x,y"}));
  // The user says no; a failed start is reported.
  host_.agree = false;
  // ConfirmRun answering no means nothing is launched.
  EXPECT_FALSE(Click("http://x/MVXT5?exec,Program Links,Viewer,a"));
  EXPECT_EQ(host_.launched.size(), 2U);
  host_.agree = true;
  host_.launchFails = true;
  // A launch failure is reported with the no-start text and still navigates nowhere.
  EXPECT_FALSE(Click("http://x/MVXT5?exec,Program Links,Viewer,a"));
  ASSERT_EQ(host_.warnings.size(), 1U);
  EXPECT_EQ(host_.warnings[0].first.value, kWebvwTextNoStart.value);
  EXPECT_EQ(viewer_.navigated.size(), 0U);
}

TEST_F(Loader, ProgramLinksAreRefusedOutsideTheirPlaceAndForm) {
  host_.settings["Program Links/Viewer"] = "/usr/bin/viewer";
  host_.settings["Colours/Viewer"] = "/usr/bin/other";
  struct Case {
    const char* link;
    std::int32_t text;
  };
  // Each refusal names its reason: a section other than Program Links, a key with no setting, and
  // a link with only three parts.
  const Case cases[] = {
      {"http://x/MVXT5?exec,Colours,Viewer,a", kWebvwTextNotLinkSection.value},
      {"http://x/MVXT5?exec,Program Links,Missing,a", kWebvwTextNoSetting.value},
      {"http://x/MVXT5?exec,Program Links,Viewer", kWebvwTextLinkParts.value},
  };
  for (const Case& c : cases) {
    host_.warnings.clear();
    EXPECT_FALSE(Click(c.link)) << c.link;
    ASSERT_EQ(host_.warnings.size(), 1U) << c.link;
    EXPECT_EQ(host_.warnings[0].first.value, c.text) << c.link;
  }
  // Five parts make OnBeforeNavigate itself return a failure status.
  EXPECT_FALSE(Click("http://x/MVXT5?exec,Program Links,Viewer,a,b"));  // five parts
  EXPECT_NE(status_, STATUS_OK);
  // Another verb is an ordinary address.
  EXPECT_TRUE(Click("http://x/MVXT5?open,Program Links,Viewer,a"));
  // Ends the load started by that click, so the next click is not refused as one made during a
  // load.
  ASSERT_EQ(loader_.OnLoadState("", WebLoadDone), STATUS_OK);
  // On a page other than the program's own, nothing runs.
  viewer_.location = kRemote;
  host_.warnings.clear();
  EXPECT_FALSE(Click("http://x/MVXT5?exec,Program Links,Viewer,a"));
  EXPECT_EQ(host_.warnings.at(0).first.value, kWebvwTextNotOwnPage.value);
  EXPECT_TRUE(host_.launched.empty());
}

TEST_F(Loader, FileLinksStayInsideTheirFolder) {
  // The Docs folder is written with a drive letter and backslashes; Home is an absolute folder
  // here.
  host_.settings["Program Links/Docs"] = "C:\\docs\\";
  host_.settings["Program Links/Home"] = "/srv/docs/";
  // Backslashes in the name become slashes, and the viewer is sent to the folder joined with the
  // name.
  EXPECT_FALSE(Click("http://x/MVXT5?file,Program Links,Home,a\\b.htm"));
  EXPECT_EQ(viewer_.navigated, std::vector<std::string>{"file:///srv/docs/a/b.htm"});
  // The fake viewer moved to the file, so it is put back on the own page before the next links.
  viewer_.location = kOwn;
  // Each of these names climbs out of the folder, starts at the root or is empty, and is refused
  // with exactly one warning.
  for (const char* escape : {"../etc/passwd", "a/../../etc", "/etc/passwd", "..", ""}) {
    host_.warnings.clear();
    EXPECT_FALSE(Click(std::string("http://x/MVXT5?file,Program Links,Home,") + escape)) << escape;
    EXPECT_EQ(host_.warnings.size(), 1U) << escape;
  }
  // A folder that is not absolute here is refused as well.
  EXPECT_FALSE(Click("http://x/MVXT5?file,Program Links,Docs,a.htm"));
  // Only the Home link from the start of the test was ever navigated.
  EXPECT_EQ(viewer_.navigated.size(), 1U);
}

TEST_F(Loader, InPageLinksStayOnTheOwnPage) {
  // The page's BASE is its table's folder: "#part" asks for the folder at that fragment.
  loader_.SetOwnPage(kOwn, "file:///data/my tables/");
  // Spaces written as %20 and a different letter case still name the same folder.
  for (const char* link : {"file:///data/my tables/#part", "file:///data/my%20tables/#part", "FILE:///DATA/MY TABLES/#part"}) {
    viewer_.navigated.clear();
    viewer_.location = kOwn;
    EXPECT_FALSE(Click(link)) << link;
    EXPECT_EQ(status_, STATUS_OK);
    // The fragment is put on the own page's address instead of loading the folder.
    EXPECT_EQ(viewer_.navigated, std::vector<std::string>{kOwn + "#part"}) << link;
    EXPECT_FALSE(loader_.IsLoading());
  }
  // The folder itself, and the same link on another page, are ordinary addresses.
  viewer_.navigated.clear();
  viewer_.location = kOwn;
  EXPECT_TRUE(Click("file:///data/my tables/"));
  // Ends that load before the next click.
  ASSERT_EQ(loader_.OnLoadState("file:///data/my tables/", WebLoadDone), STATUS_OK);
  viewer_.location = kRemote;
  EXPECT_TRUE(Click("file:///data/my tables/#part"));
  // On another page the same link goes through untouched, and the loader navigates nowhere itself.
  EXPECT_TRUE(viewer_.navigated.empty());
}

using khtmltest::PageTest;

// Adds the viewer, host and loader fakes to the page fixture, in the order the loader's pointers
// need.
class Page : public PageTest {
 protected:
  FakeViewer viewer_;
  FakeHost host_;
  GWebPageLoader loader_{&viewer_, &host_};
};

TEST_F(Page, WrittenIntoAPrivateFolderAndRebuilt) {
  Open();
  std::string path;
  {
    GSummaryPage page(&viewer_, &loader_);
    // Showing no page at all is refused.
    EXPECT_NE(page.Show(vm_, GSummaryPage::None), STATUS_OK);
    ASSERT_EQ(page.Show(vm_, GSummaryPage::TableSummary), STATUS_OK);
    path = page.GetPath();
    struct stat info {};
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
    // The page file's folder is open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_EQ(viewer_.navigated, std::vector<std::string>{"file://" + path});
    // The fake's proxy starts as "unset", so Show has set it to an empty host.
    EXPECT_EQ(viewer_.proxy, "");
    // Shown: rewritten and reloaded.
    ASSERT_EQ(GOrbis_SetTableNotes(table_, 0, "fresh words"), STATUS_OK);
    ASSERT_EQ(page.Rebuild(vm_), STATUS_OK);
    EXPECT_EQ(viewer_.reloads, 1);
    EXPECT_NE(testenv::ReadFile(path).find("fresh words"), std::string::npos);
    // Another page shown that the viewer knows: rewritten, reloaded when it comes back.
    viewer_.location = "http://example.org/";
    ASSERT_EQ(page.Rebuild(vm_), STATUS_OK);
    EXPECT_EQ(viewer_.reloads, 1);
    ASSERT_EQ(loader_.OnPageShown(page.GetAddress()), STATUS_OK);
    EXPECT_EQ(viewer_.reloads, 2);
    // The item page of the subject.
    page.SetSubject(1, 1, std::string());
    ASSERT_EQ(vm_.SetItemNotes(1, 1, "female notes"), STATUS_OK);
    viewer_.location = page.GetAddress();
    // Showing the item notes rewrites the same page file with them.
    ASSERT_EQ(page.Show(vm_, GSummaryPage::ItemNotes), STATUS_OK);
    EXPECT_NE(testenv::ReadFile(path).find("female notes"), std::string::npos);
    // A link to "#top" in the notes resolves against the table's folder: the page stays.
    viewer_.navigated.clear();
    bool cancel = false;
    ASSERT_EQ(loader_.OnBeforeNavigate("file://" + dir_ + "/#top", &cancel), STATUS_OK);
    // The loader cancels the folder load and sends the viewer to the page with that fragment
    // instead.
    EXPECT_TRUE(cancel);
    EXPECT_EQ(viewer_.navigated, std::vector<std::string>{page.GetAddress() + "#top"});
  }
  // Destroying the page removed its private folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
}

}  // namespace

namespace {

TEST_F(Loader, AFailureReportedForTheNormalisedAddressEndsTheLoad) {
  // A link to a host without a path: the engine reports the failure with the path it added.
  EXPECT_TRUE(Click("http://unreachable.example"));
  // The failure event carries a trailing slash that the click did not have, yet it matches the
  // tracked load.
  ASSERT_EQ(loader_.OnLoadState("http://unreachable.example/", WebLoadFailed), STATUS_OK);
  EXPECT_FALSE(loader_.IsLoading());
  ASSERT_EQ(host_.warnings.size(), 1U);
  // The warning keeps the address as clicked.
  EXPECT_EQ(host_.warnings[0].second, "http://unreachable.example");
  // The viewer is sent back to the own page it was on.
  EXPECT_EQ(viewer_.navigated, std::vector<std::string>{kOwn});
}

TEST_F(Loader, AMailLinkGoesToTheOpenerAndThePageStays) {
  struct Case {
    const char* link;
    bool launchFails;
  };
  const Case cases[] = {
      {"mailto:someone@example.org", false},
      {"MAILTO:someone@example.org?subject=a%20b;rm -rf", false},
      {"mailto:someone@example.org", true},
  };
  // Each case sends the mail link to xdg-open as one argument, in either letter case and with its
  // query left as typed.
  for (const Case& c : cases) {
    FakeViewer viewer;
    FakeHost host;
    GWebPageLoader loader(&viewer, &host);
    viewer.location = kOwn;
    loader.SetOwnPage(kOwn);
    host.launchFails = c.launchFails;
    bool cancel = false;
    ASSERT_EQ(loader.OnBeforeNavigate(c.link, &cancel), STATUS_OK) << c.link;
    // Cancelled: the viewer neither loads the link nor starts tracking it.
    EXPECT_TRUE(cancel) << c.link;
    EXPECT_FALSE(loader.IsLoading()) << c.link;
    EXPECT_FALSE(host.progress) << c.link;
    ASSERT_EQ(host.launched.size(), 1U) << c.link;
    EXPECT_EQ(host.launched[0], (std::vector<std::string>{"xdg-open", c.link}));
    ASSERT_EQ(host.warnings.size(), c.launchFails ? 1U : 0U) << c.link;
    // A failed start warns with the no-start text and the opener's name.
    if (c.launchFails) EXPECT_EQ(host.warnings[0], (std::pair{kWebvwTextNoStart, std::string("xdg-open")}));
    EXPECT_TRUE(viewer.navigated.empty()) << c.link;
  }
}

}  // namespace
