/*
 * Hands every message box to one global seam pointer, which the caller installs and owns. When
 * none is installed and MARVIX_TEST is exactly "1", a scripted seam, created on first use and kept
 * for the run, answers instead and logs each box. Outside tests, a box with no seam fails.
 * GRecordingBoxes is the in-memory seam for tests, and GLangm_WriteBoxLogLine is the shared log
 * writer.
 */
#include "Langm/msgbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Log/log.h"

namespace {

// Not owned. GLangm_SetMessageBoxes swaps it, and null means no seam is installed.
GMessageBoxes* g_current = nullptr;

// Both name lookups walk this one table, so a result listed here can be named in scripts and
// printed in logs.
constexpr struct {
  GBoxResult result;
  const char* name;
} kResultNames[] = {
    {GBoxResult::Ok, "ok"},       {GBoxResult::Cancel, "cancel"}, {GBoxResult::Abort, "abort"},
    {GBoxResult::Retry, "retry"}, {GBoxResult::Ignore, "ignore"}, {GBoxResult::Yes, "yes"},
    {GBoxResult::No, "no"},
};

const char* ButtonsName(GBoxButtons b) {
  switch (b) {
    case GBoxButtons::Ok: return "ok";
    case GBoxButtons::OkCancel: return "ok-cancel";
    case GBoxButtons::YesNo: return "yes-no";
    case GBoxButtons::YesNoCancel: return "yes-no-cancel";
    case GBoxButtons::RetryCancel: return "retry-cancel";
  }
  return "?";
}

const char* IconName(GBoxIcon i) {
  switch (i) {
    case GBoxIcon::Information: return "information";
    case GBoxIcon::Warning: return "warning";
    case GBoxIcon::Error: return "error";
    case GBoxIcon::Question: return "question";
  }
  return "?";
}

// The boxes of a test process that installed no seam: logged, answered from $MARVIX_BOX_ANSWERS.
// A script that differs from the last one seen starts again from its first answer.
class ScriptBoxes : public GMessageBoxes {
 public:
  Status Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) override {
    const char* env = std::getenv("MARVIX_BOX_ANSWERS");
    const std::string script = env != nullptr ? env : "";
    // The variable is read again on each box. A changed script resets the position, while an
    // unchanged one resumes where it stopped.
    if (script != script_) {
      script_ = script;
      used_ = 0;
    }
    GBoxResult answer = GLangm_SafeAnswer(buttons);
    std::vector<GBoxResult> answers;
    // Empty or unknown names are dropped, so "yes,,bogus,no" gives the answers [Yes, No].
    for (std::size_t start = 0; start < script.size();) {
      std::size_t comma = script.find(',', start);
      if (comma == std::string::npos) comma = script.size();
      GBoxResult r;
      if (GLangm_BoxResultFromName(script.substr(start, comma - start), &r)) answers.push_back(r);
      start = comma + 1;
    }
    // Once the script is used up, the safe answer stands. For example, with "yes", two Yes/No
    // boxes get Yes and then No.
    if (used_ < answers.size()) answer = answers[used_++];
    GLangm_WriteBoxLogLine(std::string("[box] ") + ButtonsName(buttons) + " " + IconName(icon) + " -> " +
                               GLangm_BoxResultName(answer) + ": ",
                           text);
    *pressed = answer;
    return STATUS_OK;
  }

 private:
  std::string script_;
  std::size_t used_ = 0;
};

bool UnderTest() {
  const char* v = std::getenv("MARVIX_TEST");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace

GMessageBoxes* GLangm_SetMessageBoxes(GMessageBoxes* boxes) {
  GMessageBoxes* previous = g_current;
  g_current = boxes;
  return previous;
}

GMessageBoxes* GLangm_GetMessageBoxes() { return g_current; }

Status GLangm_ShowBox(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) {
  if (pressed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GMessageBoxes* boxes = g_current;
  if (boxes == nullptr) {
    if (!UnderTest()) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    // Deliberately never freed. Being static keeps the script position across calls.
    static ScriptBoxes* script = new ScriptBoxes();  // lives for the whole run
    boxes = script;
  }
  try {
    GLOG_CHECK(boxes->Show(text, buttons, icon, pressed));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// A plain box gets Ok. Any box with a Cancel button gets Cancel, and YesNo, which has none, gets
// No.
GBoxResult GLangm_SafeAnswer(GBoxButtons buttons) {
  switch (buttons) {
    case GBoxButtons::Ok: return GBoxResult::Ok;
    case GBoxButtons::YesNo: return GBoxResult::No;
    default: return GBoxResult::Cancel;
  }
}

const char* GLangm_BoxResultName(GBoxResult result) {
  for (const auto& r : kResultNames)
    if (r.result == result) return r.name;
  return "?";
}

bool GLangm_BoxResultFromName(const std::string& name, GBoxResult* out) {
  for (const auto& r : kResultNames) {
    if (name == r.name) {
      *out = r.result;
      return true;
    }
  }
  return false;
}

Status GRecordingBoxes::Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) {
  // One-shot: the failure is cleared before it returns. The failed call records no box and
  // consumes no queued answer.
  if (failNext_ != 0) {
    const Status st = failNext_;
    failNext_ = 0;
    return GLOG_TRACE(st);
  }
  GBoxResult answer = GLangm_SafeAnswer(buttons);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back(Box{text, buttons, icon, answer});
  *pressed = answer;
  return STATUS_OK;
}

void GLangm_WriteBoxLogLine(const std::string& prefix, const std::string& text) {
  std::string line = prefix;
  // Line breaks are escaped so each box stays on a single log line that tests can compare.
  for (char c : text) {
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else line += c;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (const char* log = std::getenv("MARVIX_BOX_LOG"); log != nullptr && *log != '\0') {
    // Opened and closed for each line, in append mode, so lines from boxes, dialogs and help keep
    // their order. An open failure is silently skipped.
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const ssize_t n = ::write(fd, line.data(), line.size());
      (void)n;
      ::close(fd);
    }
  }
}
