// The profile dialogs (naming a profile, the profile list of a file, a profile from a code list)
// and the profile commands of the table view (31419 apply, 31420 save) and of the main window
// (31119 a profile from a code list). The logic lives in Files/profiles.h.
#pragma once

#include "Dialog/dialog.h"
#include "Files/profiles.h"

class GMarvixView;

inline constexpr int GCMD_PROFILE_FROM_CODES = 31119;
inline constexpr int GCMD_APPLY_PROFILE = 31419;
inline constexpr int GCMD_SAVE_PROFILE = 31420;

// The profile dialog shown (null when none), for the test channel.
wxDialog* GMarvix_CurrentProfileDialog();
// Command 31119.
[[nodiscard]] Status GMarvix_RunProfileFromCodeList(wxWindow* parent);
// Binds 31419 (with its enable rule) and 31420 (the base view's rule) to the view.
void GMarvix_BindProfileCommands(GMarvixView* view);
