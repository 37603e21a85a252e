// The command line and the hand-over of a second start to the running program.
//
// `marvix [/L:<code>] [/P:<section>] [/G:<program>] FILE...`: at most 16 arguments. A file name is
// an argument that does not begin with "/", or an absolute path (one that holds a second "/" or
// names an existing file): on this system every absolute path begins with "/", so only the
// option forms below are options. The options are case-sensitive; a later one replaces an earlier.
//
// A second start does not open a window: it hands its files, as absolute paths, to the running
// program over the instance socket in the user's private folder (Wx/ctl/ctlclient.h) and ends.
// The request is "open" followed by each path after a zero byte, so no file name can be taken for
// an option or split; options given to the second start have no effect. The running program
// opens the files when no command, job or modal dialog is under way, then comes to the front.
// A program that is closing (its main window asked to close, or gone) takes no files: it answers
// "closing", and the second start waits for it to end and then runs as the program itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

class wxWindow;

inline constexpr Status GCMDLINE_TOO_MANY_FIELDS = 9345;
inline constexpr int GCMDLINE_MAX_FIELDS = 16;
inline constexpr std::size_t GCMDLINE_MAX_FIELD = 4095;   // a path on this system
inline constexpr std::size_t GCMDLINE_MAX_SECTION = 31;
inline constexpr std::size_t GCMDLINE_MAX_LOGO = 263;
inline constexpr TextId GCMDLINE_TEXT_NOT_OPENED{51};
inline constexpr TextId GCMDLINE_TEXT_NOT_FOUND{1033};

struct CommandLineRecord {
  std::vector<std::string> files;  // in command-line order
  std::string section;             // /P:<name>, the program's settings section
  std::string logoProgram;         // /G:<program>, kept and never run
  LanguageNumber language = 0;     // /L:<code>, 0 when not given
};

// Fills record from the arguments (the program's name not among them). 9345 for more than 16
// arguments (nothing parsed); /L: with a code that is not three characters 5000; an unknown or
// unloaded language ("Unavailable Language: %s"), an over-long /P: or argument and any other
// argument beginning with "/" that is no file ("Invalid Command Line Option: %s") show their
// message as a warning and end with 2.
[[nodiscard]] Status GMarvix_ParseCommandLine(const std::vector<std::string>& args, CommandLineRecord* record);
// Empties record, then parses.
[[nodiscard]] Status GMarvix_ResetAndParseCommandLine(const std::vector<std::string>& args,
                                                     CommandLineRecord* record);

// Opens the record's files in order through open (the document's open step). A bare name that is
// not in the current folder is looked for in the folder of the section's "FileFindDir"; a file
// that does not exist gets text 1033, a failed open text 51 with its code (and the trail is
// cleared); the next name follows either way. opened tells whether any name reached open. The
// status of the last step.
using GCommandLineOpener = std::function<Status(const std::string& path)>;
[[nodiscard]] Status GMarvix_OpenCommandLineFiles(const CommandLineRecord& record, const GCommandLineOpener& open,
                                                  bool* opened);

// The hand-over request for files, named relative to folder when not absolute.
std::string GMarvix_HandOverRequest(const std::vector<std::string>& files, const std::string& folder);
// True when request is a hand-over; its files in order.
bool GMarvix_ReadHandOverRequest(const std::string& request, std::vector<std::string>* files);

// The running program's replies to a hand-over.
inline constexpr const char* GMARVIX_HANDOVER_TAKEN = "ok";
inline constexpr const char* GMARVIX_HANDOVER_CLOSING = "closing";

// What became of one attempt to hand files over.
enum class GHandOverReply {
  Taken,     // the running program took them
  Closing,   // it is closing and took nothing
  NoAnswer,  // nobody listens (a program still starting, or one past its last answer), or no reply
             // came within the time given
};
// The second start's side: sends request once to the program running on this display.
GHandOverReply GMarvix_TryHandOver(const std::string& request, int timeoutMs);

// The running program's side: the files are opened as soon as nothing else runs (see above), then
// the main window comes to the front. False, with nothing kept, when the program is closing.
bool GMarvix_OpenHandedOverFiles(const std::vector<std::string>& files);
// Drops the timer that waits (at shutdown). Files taken and not yet opened (the program closed
// while a job, a command or a dialog held them back) are named in a warning: they are not lost
// without a word.
void GMarvix_StopHandOvers();
