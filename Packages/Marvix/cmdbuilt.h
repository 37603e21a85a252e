// The menu commands the program carries out today. A command missing from the list is shown
// greyed whatever its enable rule says, so a user never meets a command that does nothing; the
// work that builds a command enables it by adding its id to the list in cmdbuilt.cpp. The list
// is checked before any enable rule: a listed command still follows its rule.
#pragma once

// True when the command (a menu item's id) is carried out by the program.
bool GMarvix_IsCommandBuilt(int commandId);
