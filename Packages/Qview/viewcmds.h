// The build command of the document's definition and the builder's field commands (recode, band,
// derived field, find, delete, weight), bound on every view through the base view's command table
// (Marvix/cmdtable.h) at start-up.
#pragma once

void GQview_RegisterViewCommands();
