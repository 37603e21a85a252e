// What the application adds to the main frame and the base view once they stand, knowing every
// window kind: the frame's commands that open a window of one kind (the catalogue, the dimension,
// chart, query and map windows, dimension profiles from a code list, the preferences), the builder
// bar at the right of the tabs, and the commands the window kinds and command groups register
// with the base view (Marvix/cmdtable.h).
#pragma once

#include "Log/status.h"

class GMainFrame;

// Registers the view commands of every window kind and command group; called once at start-up,
// before the first window opens.
void GApp_RegisterViewCommands();
// Binds the frame's window-kind commands and makes the builder bar (hidden until the active table
// has a definition).
[[nodiscard]] Status GApp_AddFrameCommands(GMainFrame* frame);
