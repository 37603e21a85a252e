// Test control requests about the dialog in front (MARVIX_TEST=1 only, through Testctl/testctl.h):
//   catalogue                   the state of the table catalogue dialog
//   notes                       the state of the note editor
//   summary                     the state of the summary information dialog (a table's or a field's)
//   cellinfo                    the rows of the cell-information dialog
//   fields                      the lines of the item-fields dialog, shown or hidden
//   profile                     the lines and edits of the profile dialog shown
//   type <control id> <text>    types text into an edit of the front dialog (replacing its text)
//   choose <control id> <n>...  selects items n... (from 0) of a list of the front dialog, as
//                               clicks with Ctrl held would, and tells the dialog (a choice
//                               control: item n)
//   activate <control id> <n>   double-clicks item n of a list of the front dialog
//   check <control id> 0|1      sets a check box of the front dialog and tells the dialog; 1 on a
//                               radio button presses it
#pragma once

#include <string>

// True when the verb is one of these; reply then holds the answer.
bool GTestControl_DialogRequest(const std::string& verb, const std::string& arg, std::string* reply);
