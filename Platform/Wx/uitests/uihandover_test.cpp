// The command line and the hand-over of a second start, on the real program; a second start while
// the running program closes or no longer answers.
#include <sys/stat.h>

#include "Wx/uitests/uihelpers.h"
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

// Waits up to ten seconds for a program's standard error to hold text.
bool WaitStandardError(const Program& program, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (program.StandardError().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The exit status of a program given up to ninety seconds to end (a start that waits for another
// gives up after half a minute of silence).
int WaitLongExit(Program& program) {
  int code = -1;
  for (int i = 0; i < 3 && code == -1; ++i) code = program.WaitExit();
  return code;
}

// A program that holds the instance lock and no longer answers on the socket (one past its last
// answer while it ends, or hung): here the lock file of a live process (this test) with no socket.
// The start waits; once the lock is let go it runs as the program and opens its file itself. When
// the lock is never let go it says in words which file it did not open, not the start-up's general
// failure.
TEST(HandOverTest, AStartWhileTheRunningProgramNoLongerAnswersWaitsThenOpensItsFileItself) {
  const std::string dir = testenv::NewDir("handover");
  const std::string table = dir + "/first.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  Program second(Resources());
  std::string folder;
  ASSERT_EQ(GInstance_PrivateFolder(&folder), STATUS_OK);
  const std::string lock = folder + "/" + GInstance_LockName();
  const auto holdLock = [&lock] {
    testenv::WriteFile(lock, std::to_string(::getpid()) + "\n");
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  };
  ASSERT_NO_FATAL_FAILURE(holdLock());
  second.Start({table});
  EXPECT_TRUE(WaitStandardError(second, "does not answer: this start waits for it")) << second.StandardError();
  ASSERT_EQ(::unlink(lock.c_str()), 0);
  ASSERT_TRUE(second.WaitReady()) << second.StandardError() << second.BoxLog();
  const std::string dump = second.WaitFor("documents", "1");
  EXPECT_NE(Field(dump, "document").find("path=" + table), std::string::npos) << dump;
  EXPECT_EQ(second.BoxLog(), "");
  QuitProgram(second);

  Program third(Resources(), second.runtime());
  ASSERT_NO_FATAL_FAILURE(holdLock());
  third.Start({table});
  EXPECT_NE(WaitLongExit(third), 0);
  ::unlink(lock.c_str());
  const std::string boxes = third.BoxLog();
  EXPECT_NE(boxes.find("but does not answer. The file " + table + " was not opened"), std::string::npos) << boxes;
  EXPECT_EQ(boxes.find("could not complete its start-up"), std::string::npos) << boxes;
}

// A program closing with its question about a temporary table up takes no files: the second start
// waits. Cancel keeps that program, which then takes the files; No ends it, and a start that waited
// opens its file itself.
TEST(HandOverTest, AStartWhileTheProgramClosesWaitsForItsQuestionAndNeverLosesTheFile) {
  WindowManager manager;
  ASSERT_TRUE(manager.Running()) << "openbox is needed";
  Program program(Resources());
  program.SetEnv("MARVIX_SHOWN_BOXES", "1");
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program, testenv::NewDir("handover")));
  ASSERT_EQ(program.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program.Request("tie SEX 1 0"), "ok");
  ASSERT_EQ(program.Request("command 31612"), "ok");
  ASSERT_EQ(Field(program.WaitFor("documents", "2"), "documents"), "2") << program.BoxLog();
  for (int i = 0; i < 200 && Field(program.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  const std::string frame = XdoOutput("search --sync --onlyvisible --name '^Marvix Tables$'");
  ASSERT_FALSE(frame.empty());
  const std::string dir = testenv::NewDir("handover");
  const std::string first = dir + "/first.qxt", second = dir + "/second.qxt";
  testenv::WriteFile(first, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  testenv::WriteFile(second, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));

  // Cancel: the program stays and takes the file the start waited with.
  ASSERT_EQ(program.Request("quit"), "ok");
  ASSERT_TRUE(WaitForBox(program, 1, frame)) << program.BoxLog();
  Program waiting(Resources(), program.runtime());
  waiting.Start({first});
  EXPECT_TRUE(WaitStandardError(waiting, "is closing on display")) << waiting.StandardError();
  ASSERT_TRUE(Xdo({"key", "alt+c"}));
  EXPECT_EQ(waiting.WaitExit(), 0);
  EXPECT_NE(waiting.StandardError().find("handed over to it"), std::string::npos) << waiting.StandardError();
  std::string dump = program.WaitFor("documents", "3");
  EXPECT_NE(dump.find("path=" + first), std::string::npos) << dump;

  // No: the program ends, and the start that waited runs as the program with its file.
  ASSERT_EQ(program.Request("quit"), "ok");
  ASSERT_TRUE(WaitForBox(program, 2, frame)) << program.BoxLog();
  Program next(Resources(), program.runtime());
  next.Start({second});
  EXPECT_TRUE(WaitStandardError(next, "is closing on display")) << next.StandardError();
  ASSERT_TRUE(Xdo({"key", "alt+n"}));
  EXPECT_EQ(program.WaitExit(), 0);
  ASSERT_TRUE(next.WaitReady()) << next.StandardError() << next.BoxLog();
  dump = next.WaitFor("documents", "1");
  EXPECT_NE(Field(dump, "document").find("path=" + second), std::string::npos) << dump;
  EXPECT_EQ(next.BoxLog(), "");
  QuitProgram(next);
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
