/*
 * Passes file, folder and print requests to the installed GFileDialogs or, in a test process with
 * none installed, to a script seam that logs each dialog and answers it from
 * $MARVIX_DIALOG_ANSWERS. The script seam and GRecordingDialogs share the helpers that complete a
 * name for a chosen type, run the accept check and apply scripted check-box states, and both loop
 * over answers until one is accepted or they run out. The GLangm_Choose wrappers copy a result to
 * the caller only on status 0 and return a cancel untraced.
 */
#include "Langm/dlgseam.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Langm/msgbox.h"
#include "Log/log.h"

namespace {

// Not owned; null means no seam is installed.
GFileDialogs* g_current = nullptr;
// Set by GLangm_RestartDialogScript and cleared by the next NextEntry call, which then starts
// again from the first answer.
bool g_restartScript = false;

// Only the exact value "1" counts; "true" or an empty value do not.
bool UnderTest() {
  const char* v = std::getenv("MARVIX_TEST");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// One line of the box log: "[dialog] " + text.
void LogLine(const std::string& text) { GLangm_WriteBoxLogLine("[dialog] ", text); }

// cancel starts true, so an empty or "cancel" entry needs no further setting.
struct ScriptAnswer {
  bool cancel = true;
  std::string path;
  int typeIndex = -1;  // 0-based; -1 keeps the request's
  std::string checks;  // the check boxes' states, without the braces
};

// Example: "{01}2:/tmp/a" gives checks "01", type index 1 and path "/tmp/a"; "{01}" alone is a
// cancel; "0:/x" gives type index -1, which keeps the request's type; "/tmp/2:x" has no leading
// digits and is taken whole as the path.
ScriptAnswer ParseAnswer(std::string entry) {
  ScriptAnswer a;
  if (!entry.empty() && entry[0] == '{') {
    const std::size_t close = entry.find('}');
    if (close != std::string::npos) {
      a.checks = entry.substr(1, close - 1);
      entry.erase(0, close + 1);
    }
  }
  if (entry.empty() || entry == "cancel") return a;
  a.cancel = false;
  std::size_t colon = entry.find(':');
  std::size_t digits = 0;
  while (digits < entry.size() && entry[digits] >= '0' && entry[digits] <= '9') ++digits;
  // The colon must follow one to five leading digits directly, so a path holding a colon further
  // on is not split.
  if (colon != std::string::npos && colon == digits && digits > 0 && digits < 6) {
    a.typeIndex = std::atoi(entry.substr(0, digits).c_str()) - 1;
    a.path = entry.substr(colon + 1);
  } else {
    a.path = entry;
  }
  return a;
}

// The single extension of a type's pattern ("*.qxx" gives "qxx"); empty for "*" or a list.
std::string PatternExtension(const std::string& pattern) {
  // Example: "*.qxt" gives "qxt"; "*", "*.*" and "*.a;*.b" give empty, as too short or holding a
  // wildcard, separator, dot or space.
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return std::string();
  const std::string ext = pattern.substr(2);
  if (ext.find_first_of("*?;. ") != std::string::npos) return std::string();
  return ext;
}

// The cast to unsigned char keeps tolower defined for bytes above 127.
bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The path a dialog shows: its folder and its name.
std::string ShownPath(const GFileRequest& request, const std::string& name) {
  // Avoids a doubled slash; an empty folder gives the bare name.
  if (request.folder.empty() || request.folder.back() == '/') return request.folder + name;
  return request.folder + "/" + name;
}

// The dialogs of a test process that installed no seam: logged, answered from
// $MARVIX_DIALOG_ANSWERS.
class ScriptDialogs : public GFileDialogs {
 public:
  Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) override {
    std::string shown = std::string(request.open ? "open" : "save") + " '" + request.title + "' in '" +
                        request.folder + "' name '" + request.name + "' types";
    for (const GFileType& t : request.types) shown += " " + t.pattern;
    shown += " selected " + std::to_string(request.typeIndex + 1);
    if (request.checkBoxes != nullptr) {
      for (const GFileCheckBox& box : *request.checkBoxes) {
        shown += " check '" + box.label + "'=" + (box.checked ? "1" : "0");
        if (!box.Changeable(request.typeIndex)) shown += "-";
      }
    }
    LogLine(shown);
    // A refused answer uses up its entry and the next one is tried; a finished script yields an
    // empty entry, which parses as a cancel and ends the loop.
    for (;;) {
      const ScriptAnswer a = Next();
      if (a.cancel) {
        LogLine("-> cancel");
        return STATUS_CANCELLED;
      }
      int type = a.typeIndex >= 0 ? a.typeIndex : request.typeIndex;
      // A scripted type outside the request's list, such as "9:" with two types, falls back to the
      // request's type.
      if (type < 0 || type >= static_cast<int>(request.types.size())) type = request.typeIndex;
      std::string chosen = a.path;
      if (chosen.empty() && a.typeIndex >= 0) chosen = ShownPath(request, GLangm_NameForType(request, request.name, type));
      // Kept because the accept check may rewrite chosen, and the refusal line must show what was
      // scripted.
      const std::string typed = chosen;
      if (!GLangm_AcceptChosenFile(request, &chosen, type)) {
        LogLine("-> refused " + typed);
        continue;
      }
      if (request.checkBoxes != nullptr) {
        // States are applied only after the name is accepted, so a refused answer changes no box.
        GLangm_ApplyCheckStates(a.checks, type, request.checkBoxes);
        LogLine("-> " + chosen + " " + GLangm_CheckStates(request.checkBoxes));
      } else {
        LogLine("-> " + chosen);
      }
      *path = chosen;
      if (typeIndex != nullptr) *typeIndex = type;
      return STATUS_OK;
    }
  }

  Status ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) override {
    std::string shown = "print '" + request.title + "'";
    shown += request.selectionAvailable ? " selection" : " no-selection";
    if (request.pageNumbersAllowed) {
      shown += " pages " + std::to_string(request.fromPage) + "-" + std::to_string(request.toPage);
    } else {
      shown += " no-pages";
    }
    shown += " copies " + std::to_string(request.copies) + (request.collate ? " collate" : "");
    LogLine(shown);
    for (;;) {
      const std::string entry = NextEntry();
      GPrintChoice chosen;
      // An entry that GLangm_ParsePrintAnswer rejects is treated as a cancel, not skipped.
      if (entry.empty() || entry == "cancel" || !GLangm_ParsePrintAnswer(entry, &chosen)) {
        LogLine("-> cancel");
        return STATUS_CANCELLED;
      }
      // Only a page range is checked; all and selection choices are taken as given.
      if (chosen.range == GPrintChoice::Range::Pages && request.checkRange) {
        bool ok = false;
        const Status st = request.checkRange(chosen.fromPage, chosen.toPage, &ok);
        if (st != STATUS_OK || !ok) {
          LogLine("-> refused " + entry);
          continue;
        }
      }
      LogLine("-> " + entry);
      *choice = chosen;
      return STATUS_OK;
    }
  }

  Status ChooseFolder(const GFolderRequest& request, std::string* path) override {
    LogLine("folder '" + request.title + "' in '" + request.folder + "'");
    // Read once with no loop: a type prefix is parsed off and ignored, so "2:/x" gives "/x", and
    // check states are dropped.
    const ScriptAnswer a = Next();
    if (a.cancel) {
      LogLine("-> cancel");
      return STATUS_CANCELLED;
    }
    LogLine("-> " + a.path);
    *path = a.path;
    return STATUS_OK;
  }

 private:
  ScriptAnswer Next() { return ParseAnswer(NextEntry()); }

  // Reads the variable on every call so a test can change it between dialogs; a changed text or
  // the restart flag moves back to the first entry. Example: "a||b" gives "a", "" (a cancel) and
  // "b"; a trailing "|" adds no entry.
  std::string NextEntry() {
    const char* env = std::getenv("MARVIX_DIALOG_ANSWERS");
    const std::string script = env != nullptr ? env : "";
    if (script != script_ || g_restartScript) {
      script_ = script;
      used_ = 0;
      g_restartScript = false;
    }
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < script.size();) {
      std::size_t bar = script.find('|', start);
      if (bar == std::string::npos) bar = script.size();
      entries.push_back(script.substr(start, bar - start));
      start = bar + 1;
    }
    if (used_ >= entries.size()) return std::string();
    return entries[used_++];
  }

  std::string script_;
  std::size_t used_ = 0;
};

// *st is written only when null is returned. The script seam is made on first need and reused, so
// its place in the script carries over between dialogs.
GFileDialogs* Current(Status* st) {
  GFileDialogs* dialogs = g_current;
  if (dialogs == nullptr) {
    if (!UnderTest()) {
      *st = STATUS_NOT_SUPPORTED;
      return nullptr;
    }
    static ScriptDialogs* script = new ScriptDialogs();  // lives for the whole run
    dialogs = script;
  }
  return dialogs;
}

}  // namespace

GFileDialogs* GLangm_SetFileDialogs(GFileDialogs* dialogs) {
  GFileDialogs* previous = g_current;
  g_current = dialogs;
  return previous;
}

GFileDialogs* GLangm_GetFileDialogs() { return g_current; }

void GLangm_RestartDialogScript() { g_restartScript = true; }

Status GLangm_ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status st = STATUS_OK;
  GFileDialogs* dialogs = Current(&st);
  if (dialogs == nullptr) return GLOG_TRACE(st);
  try {
    std::string chosen;
    // Preset to the request's type so a seam that leaves it alone reports the type shown first.
    int type = request.typeIndex;
    st = dialogs->ChooseFile(request, &chosen, &type);
    // A cancel is returned untraced and leaves *path unchanged.
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    *path = chosen;
    if (typeIndex != nullptr) *typeIndex = type;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLangm_ChooseFolder(const GFolderRequest& request, std::string* path) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status st = STATUS_OK;
  GFileDialogs* dialogs = Current(&st);
  if (dialogs == nullptr) return GLOG_TRACE(st);
  try {
    std::string chosen;
    st = dialogs->ChooseFolder(request, &chosen);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    *path = chosen;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A disabled box can never change; an enabled box with an empty types list changes under every
// type.
bool GFileCheckBox::Changeable(int typeIndex) const {
  if (!enabled) return false;
  if (types.empty()) return true;
  for (const int t : types)
    if (t == typeIndex) return true;
  return false;
}

void GLangm_ApplyCheckStates(const std::string& states, int typeIndex, std::vector<GFileCheckBox>* boxes) {
  if (boxes == nullptr) return;
  // Example: "0x1" on three changeable boxes clears the first, leaves the second and ticks the
  // third; characters beyond the boxes, and boxes beyond the characters, are ignored.
  for (std::size_t i = 0; i < states.size() && i < boxes->size(); ++i) {
    GFileCheckBox& box = (*boxes)[i];
    if (!box.Changeable(typeIndex)) continue;
    if (states[i] == '1') box.checked = true;
    if (states[i] == '0') box.checked = false;
  }
}

std::string GLangm_CheckStates(const std::vector<GFileCheckBox>* boxes) {
  if (boxes == nullptr || boxes->empty()) return std::string();
  std::string states = "{";
  for (const GFileCheckBox& box : *boxes) states.push_back(box.checked ? '1' : '0');
  states.push_back('}');
  return states;
}

// Example: types "*.qxx" and "*.sas", name "person1.qxx", type 1: wanted is "sas", the dot is at
// 7, and "qxx" matches type 0's extension without regard to case, giving "person1.sas". A name
// whose last dot is its first character, or whose extension no type lists, is returned unchanged.
std::string GLangm_NameForType(const GFileRequest& request, const std::string& name, int typeIndex) {
  if (!request.extensionFollowsType || typeIndex < 0 || typeIndex >= static_cast<int>(request.types.size()))
    return name;
  const std::string wanted = PatternExtension(request.types[static_cast<std::size_t>(typeIndex)].pattern);
  const std::size_t dot = name.rfind('.');
  if (wanted.empty() || dot == std::string::npos || dot == 0) return name;
  const std::string ext = name.substr(dot + 1);
  for (const GFileType& t : request.types) {
    const std::string own = PatternExtension(t.pattern);
    if (!own.empty() && SameLetters(own, ext)) return name.substr(0, dot + 1) + wanted;
  }
  return name;
}

bool GLangm_AcceptChosenFile(const GFileRequest& request, std::string* path, int typeIndex) {
  if (!request.accept) return true;
  bool ok = false;
  // A failing status and an exception both count as a refusal; the status, or STATUS_FAILURE for
  // an exception, is traced.
  try {
    const Status st = request.accept(path, typeIndex, &ok);
    if (st != STATUS_OK) {
      GLOG_TRACE(st);
      return false;
    }
  } catch (...) {
    GLOG_TRACE(STATUS_FAILURE);
    return false;
  }
  return ok;
}

Status GRecordingDialogs::ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) {
  // Every request is recorded once, before any answer, so refused names can be added to that
  // record.
  shown_.push_back(Shown{false, request.open, request.title, request.folder, request.name, request.types,
                         request.typeIndex, {},
                         request.checkBoxes != nullptr ? *request.checkBoxes : std::vector<GFileCheckBox>{}});
  while (!answers_.empty()) {
    Answer a = answers_.front();
    answers_.pop_front();
    if (a.cancel) return STATUS_CANCELLED;
    int type = a.typeIndex >= 0 ? a.typeIndex : request.typeIndex;
    std::string chosen = a.path;
    if (chosen.empty() && a.typeIndex >= 0) chosen = ShownPath(request, GLangm_NameForType(request, request.name, type));
    const std::string typed = chosen;
    if (!GLangm_AcceptChosenFile(request, &chosen, type)) {
      shown_.back().refused.push_back(typed);
      continue;
    }
    GLangm_ApplyCheckStates(a.checks, type, request.checkBoxes);
    *path = chosen;
    if (typeIndex != nullptr) *typeIndex = type;
    return STATUS_OK;
  }
  return STATUS_CANCELLED;
}

Status GFileDialogs::ChoosePrinter(const GPrintRequest&, GPrintChoice*) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

bool GLangm_ParsePrintAnswer(const std::string& answer, GPrintChoice* choice) {
  static const std::string kToFile = " to file ";
  static const std::string kToPrinter = " to printer ";
  // The answer must start with "print"; its options are the words between that and " to file " or
  // " to printer ", and " to file " is searched first.
  if (answer.rfind("print", 0) != 0) return false;
  GPrintChoice c;
  std::size_t to = answer.find(kToFile);
  if (to != std::string::npos) {
    c.toFile = true;
    c.path = answer.substr(to + kToFile.size());
    if (c.path.empty()) return false;
  } else {
    // A printer of the system, by its name.
    to = answer.find(kToPrinter);
    if (to == std::string::npos) return false;
    c.toFile = false;
    c.printer = answer.substr(to + kToPrinter.size());
    if (c.printer.empty()) return false;
  }
  // Example: "print pages=2-5 copies=3 to file /tmp/x.pdf" gives options " pages=2-5 copies=3":
  // pages 2 to 5, three copies, file "/tmp/x.pdf".
  std::string options = answer.substr(5, to - 5);
  std::size_t start = 0;
  while (start < options.size()) {
    std::size_t end = options.find(' ', start);
    if (end == std::string::npos) end = options.size();
    const std::string word = options.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (word == "selection") {
      c.range = GPrintChoice::Range::Selection;
    } else if (word == "collate") {
      c.collate = true;
    } else if (word.rfind("copies=", 0) == 0) {
      // atoi gives 0 for a missing or non-numeric count, which is refused along with any count
      // below 1.
      c.copies = std::atoi(word.c_str() + 7);
      if (c.copies < 1) return false;
    } else if (word.rfind("pages=", 0) == 0) {
      const std::size_t dash = word.find('-');
      if (dash == std::string::npos) return false;
      c.range = GPrintChoice::Range::Pages;
      // strtoul stops at the dash for the first number, and the second is read from just after the
      // dash.
      c.fromPage = static_cast<std::uint32_t>(std::strtoul(word.c_str() + 6, nullptr, 10));
      c.toPage = static_cast<std::uint32_t>(std::strtoul(word.c_str() + dash + 1, nullptr, 10));
    } else {
      return false;
    }
  }
  *choice = c;
  return true;
}

Status GLangm_ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) {
  if (choice == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Status st = STATUS_OK;
  GFileDialogs* dialogs = Current(&st);
  if (dialogs == nullptr) return GLOG_TRACE(st);
  try {
    GPrintChoice chosen;
    st = dialogs->ChoosePrinter(request, &chosen);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    *choice = chosen;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GRecordingDialogs::ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) {
  printsShown_.push_back(request);
  while (!prints_.empty()) {
    PrintAnswer a = prints_.front();
    prints_.pop_front();
    if (a.cancel) return STATUS_CANCELLED;
    if (a.choice.range == GPrintChoice::Range::Pages && request.checkRange) {
      bool ok = false;
      const Status st = request.checkRange(a.choice.fromPage, a.choice.toPage, &ok);
      // A refused range is dropped without a record, and the next queued answer is tried.
      if (st != STATUS_OK || !ok) continue;
    }
    *choice = a.choice;
    return STATUS_OK;
  }
  return STATUS_CANCELLED;
}

Status GRecordingDialogs::ChooseFolder(const GFolderRequest& request, std::string* path) {
  shown_.push_back(Shown{true, false, request.title, request.folder, {}, {}, 0, {}, {}});
  if (answers_.empty()) return STATUS_CANCELLED;
  Answer a = answers_.front();
  answers_.pop_front();
  if (a.cancel) return STATUS_CANCELLED;
  *path = a.path;
  return STATUS_OK;
}
