// The command line and the hand-over of a second start, on the real program.
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

TEST(HandOverTest, ASecondStartHandsItsFilesOverAndEnds) {
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  // Started without files, the program shows the table catalogue first; closing it lets handed-over
  // files open.
  ASSERT_EQ(Field(program.WaitFor("dialog", "3011 Tables by category"), "dialog"), "3011 Tables by category");
  ASSERT_EQ(program.Request("click cancel"), "ok");
  program.WaitFor("dialog", "none");
  const std::string dir = testenv::NewDir("handover");
  testenv::WriteFile(dir + "/first.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  testenv::WriteFile(dir + "/second.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));

  // A name relative to the second start's folder, and a file that is not there.
  Program second(Resources(), program.runtime());
  second.SetWorkingFolder(dir);
  second.Start({"first.qxt", dir + "/gone.qxt"});
  EXPECT_EQ(second.WaitExit(), 0);
  // The start that shows no window says where its files went.
  EXPECT_NE(second.StandardError().find("already running on display"), std::string::npos) << second.StandardError();
  std::string dump = program.WaitFor("documents", "1");
  EXPECT_NE(Field(dump, "document").find("path=" + dir + "/first.qxt"), std::string::npos) << dump;
  EXPECT_NE(program.BoxLog().find("The file " + dir + "/gone.qxt could not be found."), std::string::npos)
      << program.BoxLog();

  // While a job runs, handed-over files wait for its end.
  EXPECT_EQ(program.Request("job"), "ok");
  program.WaitFor("job", "1");
  Program third(Resources(), program.runtime());
  third.Start({dir + "/second.qxt"});
  EXPECT_EQ(third.WaitExit(), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "1");
  EXPECT_EQ(program.Request("answers yes"), "ok");
  EXPECT_EQ(program.Request("click cancel"), "ok");
  dump = program.WaitFor("documents", "2");
  EXPECT_EQ(Field(dump, "documents"), "2") << dump;
  EXPECT_EQ(Field(dump, "job"), "0");

  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

TEST(HandOverTest, AStartOnAnotherDisplayRunsItsOwnProgram) {
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  const std::string here = display;
  ASSERT_EQ(here.rfind(':', 0), 0u) << here;

  // The same X server reached by another name counts as another display: nothing is handed over
  // and the start shows its own window and listens on its own socket.
  Program other(Resources(), program.runtime());
  other.SetEnv("DISPLAY", "unix" + here);
  const std::string dir = testenv::NewDir("handover");
  testenv::WriteFile(dir + "/first.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  other.Start({dir + "/first.qxt"});
  std::string folder;
  ASSERT_EQ(GInstance_PrivateFolder(&folder), STATUS_OK);
  const std::string otherSocket = folder + "/instance-unix" + here.substr(0, here.find('.')).replace(0, 1, "_") + ".sock";
  bool listening = false;
  for (int i = 0; i < 400 && !listening; ++i) {
    std::this_thread::sleep_for(50ms);
    listening = testenv::FileExists(otherSocket);
  }
  EXPECT_TRUE(listening) << otherSocket;
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  EXPECT_EQ(other.StandardError().find("already running"), std::string::npos) << other.StandardError();
}

TEST(HandOverTest, ABadCommandLineShowsItsMessageAndEndsTheStart) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/X"}, "Invalid Command Line Option: /X"},
      // 9345 has no text of its own in the error report: the start-up's general failure.
      {std::vector<std::string>(17, "a.qxt"), "The program could not complete its start-up or an action."},
  };
  for (const auto& c : cases) {
    Program program(Resources());
    program.Start(c.args);
    EXPECT_NE(program.WaitExit(), -1);
    EXPECT_NE(program.BoxLog().find(c.message), std::string::npos) << program.BoxLog();
  }
}

}  // namespace
