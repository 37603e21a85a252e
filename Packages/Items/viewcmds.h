// The item and dimension commands every view offers, registered with the base view at start-up
// (Marvix/cmdtable.h): show selected only, hide, select all, delete items, define a group, ungroup,
// select group members, insert items, add a field, the dimension list, add a dimension and its
// properties; and the enable rule of the item commands.
#pragma once

void GItems_RegisterViewCommands();
