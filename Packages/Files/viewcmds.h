// The saving commands every view offers, registered with the base view at start-up
// (Marvix/cmdtable.h): save view (31107: the save-as dialog of a table view, the export of a
// dimension view's items) and save extract; and the save a view offers before its temporary table
// closes (Marvix/closecheck.h).
#pragma once

void GFiles_RegisterViewCommands();
