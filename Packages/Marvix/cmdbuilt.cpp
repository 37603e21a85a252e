#include "Marvix/cmdbuilt.h"

#include <algorithm>
#include <array>

namespace {

// One line per command the program carries out.
constexpr std::array kBuilt = {
    27601,  // File > Open
    27602,  // File > Close
    27665,  // File > Exit
    31107,  // File > Save view (save as, export)
    31106,  // File > Import items (dimension window: text or dimension file; table window: merge a table)
    31328,  // Table > Apply a view file
    31329,  // Table > Store view in table
    31330,  // rebuild the view from the table's stored view
    31115,  // File > Check a file
    31120,  // File > Refresh extract definitions
    32104,  // File > Save a table in the older format
    31117,  // File > Save extract (the fields chosen; as an extract, dBASE, text, SAS or SPSS)
    31109,  // File > Print (the table view's pages, the dimension view's item list)
    30222,  // File > Print setup (the table view's print settings)
    31113,  // File > Printer (the printer Print offers first)
    31104,  // File > Table catalogue
    31201,  // Edit > Copy
    31202,  // Edit > Paste
    31204,  // Edit > Dimension notes
    31205,  // Edit > Item notes
    31105,  // the table summary page
    31203,  // Edit > Table summary (the dialog)
    31206,  // Edit > Definition summary (the build definition's texts)
    31207,  // Edit > Field texts (the builder's source field)
    31401,  // the current dimension's notes page
    31501,  // the current item's notes page
    31601,  // the extract summary page
    31606,  // the builder's source field page
    31801,  // Window > Tile
    31802,  // Window > Cascade (split panes back to tabs)
    31300, 31301, 31302, 31303, 31304,  // decimals 0 to 9 of the current dimension
    31305, 31306, 31307, 31308, 31309,
    31311,  // the dimension window
    31312,  // a chart of the current view
    31313,  // chart options
    31314,  // the chart's linked dimensions
    31315,  // exchange a chart's series and categories
    31609,  // the query view
    31316,  // a map window
    31317, 31318, 31319, 31320,  // map options, a region's own map and back, the whole map
    6510,   // the toolbar's dimension box
    31322,  // move the current dimension by keys
    31323,  // time-series settings
    31324,  // first month of the fiscal year
    31611,  // table languages and the missing-value mode
    31612,  // build the table of the extract definition
    31602,  // recode a source field into a new field
    31603,  // band a numeric source field into a new field
    31604,  // a derived field from an expression over the source fields
    31605,  // find a field of the builder and show it on the builder bar
    31607,  // delete the builder bar's selected field and its data file
    31608,  // the weight field
    31613,  // the summary window's page back
    31614,  // the summary window's page forward
    31402,  // sort items
    31405,  // find items
    32003,  // find next
    31325,  // percent distribution
    31327,  // worksheet
    31511,  // cell information
    31406,  // swap hidden and shown items
    31407,  // show all items
    31408,  // restore the stored items
    31412,  // add a dimension
    31413,  // dimension properties
    31418,  // the item fields shown
    31419,  // apply a dimension profile
    31420,  // save a dimension profile
    31119,  // File > Dimension profile from a code list
    31409,  // show the members of the current group
    31410,  // expand the current group item
    31502,  // show only the selected items
    31503,  // hide the selected items
    31505,  // select all items
    31507,  // delete items
    31509,  // ungroup
    31510,  // select the members of the current group
    31506,  // insert items or periods
    31508,  // define a group
    31414,  // add an item field
    31416,  // edit the current item field (dimension window)
    31415,  // delete the current item field (dimension window)
    31321,  // the dimension list
    31310,  // the table's next language
    31326,  // recalculate the table's groups
    32001,  // missing cells in calculations
    32102,  // the previous item of the current dimension
    32103,  // the next item of the current dimension
    31804,  // Window > Close all
    31805,  // Window > Preferences
    31901,  // Help > Contents
    31902,  // Help > Search for help on
    31903,  // Help > How to use help
    31904,  // Help > About
    32101,  // next interface language
    // Window > the list of windows (Marvix/mainfrmcmd.h)
    32701, 32702, 32703, 32704, 32705, 32706, 32707, 32708, 32709, 32710,
    // File > the recent files (Marvix/mainfrmcmd.h)
    27616, 27617, 27618, 27619,
};

}  // namespace

bool GMarvix_IsCommandBuilt(int commandId) {
  return std::find(kBuilt.begin(), kBuilt.end(), commandId) != kBuilt.end();
}
