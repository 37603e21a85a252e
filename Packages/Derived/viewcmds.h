// The table-languages command every view offers, registered with the base view at start-up
// (Marvix/cmdtable.h).
#pragma once

void GDerived_RegisterViewCommands();
