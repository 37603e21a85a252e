// Where the program keeps its settings and its temporary files.
//
// The settings folder stands where the Windows folder stood: mvxt5.ini, win.ini and, when no
// temporary folder is named, the log file live there. It is $MARVIX_HOME, else
// $XDG_CONFIG_HOME/marvix, else $HOME/.config/marvix.
// The temporary folder is $TEMP, else $TMP, else $TMPDIR, else /tmp.
#pragma once

#include <string>

#include "Log/status.h"

std::string GPosix_SettingsFolder();
// The settings folder, created (mode 0700) when it does not exist yet.
[[nodiscard]] Status GPosix_EnsureSettingsFolder(std::string* out);
std::string GPosix_TempFolder();
// A path in the settings folder.
std::string GPosix_SettingsPath(const std::string& name);
// Gives a file the permissions a newly created file gets (0666 less the umask). A document written
// under a private temporary name and renamed over its target gets them before the rename.
void GPosix_GiveUsualPermissions(const std::string& path);
// The same for an open file.
void GPosix_GiveUsualPermissionsFd(int fd);
