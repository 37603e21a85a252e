// The pending message of a file that could not be used, naming the file.
#pragma once

#include <string>

// Makes the pending message name the file at path and what is wrong with it: that a folder stands
// in its place (EISDIR), or the system's text for errno value systemError ("path: text").
void GLog_SetFileMessage(const std::string& path, int systemError);
