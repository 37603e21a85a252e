/*
 * Registers the table-languages command with the base view, routing it to GMarvix_TableLanguages.
 */
#include "Derived/viewcmds.h"

#include "Derived/lngdlg.h"
#include "Marvix/cmdtable.h"
#include "Marvix/marvixview.h"

namespace {

Status TableLanguages(GMarvixView& view, int) { return GMarvix_TableLanguages(&view); }

}  // namespace

void GDerived_RegisterViewCommands() { GMarvix_RegisterViewCommand(GCMD_TABLE_LANGUAGES, TableLanguages); }
