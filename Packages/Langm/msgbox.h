// The one seam through which the program shows message and question boxes.
//
// Every modal box of the program goes through GLangm_ShowBox, which hands it to the current
// GMessageBoxes: the user interface installs its own at start-up; tests install a
// GRecordingBoxes. With none installed, a process running under MARVIX_TEST=1 records each box
// on stderr (and appends it to the file named by $MARVIX_BOX_LOG) and answers it from the script
// in $MARVIX_BOX_ANSWERS (button names separated by commas: ok, cancel, yes, no, retry, abort,
// ignore, taken in order; a changed script starts again from its first answer), so it never
// blocks; outside tests, showing a box with none installed fails with 5012.
//
// A box without a scripted answer gets its safe answer: OK for a plain box, otherwise Cancel, or
// No when there is no Cancel button.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Log/status.h"

enum class GBoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class GBoxIcon { Information, Warning, Error, Question };
enum class GBoxResult { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

class GMessageBoxes {
 public:
  virtual ~GMessageBoxes() = default;
  // Shows text modally with the buttons and icon; pressed receives the button the user chose.
  [[nodiscard]] virtual Status Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon,
                                    GBoxResult* pressed) = 0;
};

// Installs boxes as the current seam (not owned; null removes it) and returns the previous one.
GMessageBoxes* GLangm_SetMessageBoxes(GMessageBoxes* boxes);
GMessageBoxes* GLangm_GetMessageBoxes();

// Shows a box through the current seam (see above for the case of none).
[[nodiscard]] Status GLangm_ShowBox(const std::string& text, GBoxButtons buttons, GBoxIcon icon,
                                    GBoxResult* pressed);

// The answer a box gets when nobody chose one.
GBoxResult GLangm_SafeAnswer(GBoxButtons buttons);
// "ok", "cancel", ...; and back (false for an unknown name).
const char* GLangm_BoxResultName(GBoxResult result);
bool GLangm_BoxResultFromName(const std::string& name, GBoxResult* out);

// Writes one line of the test run's box log: prefix + text with line breaks escaped, to standard
// error and appended to the file $MARVIX_BOX_LOG when it is set. Boxes, file dialogs and help
// requests all write through it, so a test reads them in the order they came.
void GLangm_WriteBoxLogLine(const std::string& prefix, const std::string& text);

// A seam for tests: keeps every box it is shown and answers from a queue (the safe answer when the
// queue is empty), or fails with a chosen status.
class GRecordingBoxes : public GMessageBoxes {
 public:
  struct Box {
    std::string text;
    GBoxButtons buttons;
    GBoxIcon icon;
    GBoxResult answer;
  };

  Status Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) override;

  void QueueAnswer(GBoxResult answer) { answers_.push_back(answer); }
  // The next Show fails with status (shows nothing); 0 clears it.
  void FailNext(Status status) { failNext_ = status; }
  const std::vector<Box>& boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); answers_.clear(); failNext_ = 0; }

 private:
  std::vector<Box> boxes_;
  std::deque<GBoxResult> answers_;
  Status failNext_ = 0;
};

// Installs a seam for the life of the object and restores the previous one after it.
class GMessageBoxesScope {
 public:
  explicit GMessageBoxesScope(GMessageBoxes* boxes) : previous_(GLangm_SetMessageBoxes(boxes)) {}
  ~GMessageBoxesScope() { GLangm_SetMessageBoxes(previous_); }
  GMessageBoxesScope(const GMessageBoxesScope&) = delete;
  GMessageBoxesScope& operator=(const GMessageBoxesScope&) = delete;

 private:
  GMessageBoxes* previous_;
};
