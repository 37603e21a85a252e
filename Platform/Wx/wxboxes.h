// The user interface's side of the message-box seam (Langm/msgbox.h): boxes become wx message
// dialogs with the program title as caption, and beeps sound the bell. Under MARVIX_TEST=1 the
// program installs nothing, so the seam records every box and answers it from the script; a
// beep is then recorded the same way ("beep <kind>" in the box log) and makes no sound.
#pragma once

#include <string>

#include "Langm/msgbox.h"

class GWxMessageBoxes : public GMessageBoxes {
 public:
  Status Show(const std::string& text, GBoxButtons buttons, GBoxIcon icon, GBoxResult* pressed) override;
  // The caption of the boxes (the program title, text 16); empty until start-up sets it.
  static void SetCaption(const std::string& caption);
  static const std::string& Caption();
  // The caption of the next box only (the program's own message box names the failure's code).
  static void SetNextCaption(const std::string& caption);
};

// True when the process runs under the test seam (MARVIX_TEST=1).
bool GWx_IsTestRun();

// The beep kinds the program makes: a warning, a hard error, and the plain error beep.
enum class GBeepKind { Warning, Error };
void GWx_Beep(GBeepKind kind);
// The number of beeps so far (the test channel reports it).
int GWx_BeepCount();
