// The search and order commands every view offers, registered with the base view at start-up
// (Marvix/cmdtable.h): find and find next, sorting the items, the time-series settings and the
// fiscal year.
#pragma once

void GFind_RegisterViewCommands();
