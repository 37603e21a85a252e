// mvxctl: drives a program started with MARVIX_TEST=1 through its test control channel.
//
//   mvxctl dump                 the state: documents, views, active view, title, panes, commands,
//                               the items that open a submenu
//   mvxctl command <id>         runs a menu command of the active window
//   mvxctl key <code> [ctrl]    a key press on the active view
//   mvxctl click <control id>   presses a button of the front dialog (refused when greyed)
//   mvxctl shot [main|dialog|<id>]  a PNG of a window (dialog: the front dialog), to standard output
//   mvxctl clipboard            the clipboard's text
//   mvxctl open <path>          opens a file
//   mvxctl language <n>         switches the interface language
//   mvxctl answers <list>       the answers of the next message boxes (ok,yes,no,cancel,...)
//   mvxctl dialogs <list>       the answers of the next file and folder dialogs, separated by '|':
//                               cancel, a path, or <type>:<path> (the 1-based file type chosen)
//                               after {states} of its check boxes ('1' ticked, '0' cleared,
//                               '.' as shown), as in {01}1:/tmp/a.qxt
//   mvxctl dialogstate          the front dialog's controls: id, kind, enabled, value
//   mvxctl tablelanguages       the active table's languages, first language and missing-value setting
//   mvxctl tprint               the table print engine: begun, laid out, strips, blocks, pages, last status
//   mvxctl type <id> <text>     puts text into a text control of the front dialog
//   mvxctl help [close]         the help viewer: last context, open, page, book; or closes it
//   mvxctl catalogue            the state of the table catalogue dialog
//   mvxctl summary              the state of the summary information dialog (a table's or a field's)
//   mvxctl attributes [chosen]  shows the builder's field list of the active view; chosen: its result
//   mvxctl choose <id> <n>...   selects items of a list of the front dialog (from 0)
//   mvxctl activate <id> <n>    double-clicks an item of a list of the front dialog
//   mvxctl check <id> 0|1       sets a check box of the front dialog
//   mvxctl map [shapes]         the front map view: map, selection, extent, legend, areas (shapes)
//   mvxctl map shot             a PNG of the front map, written to standard output
//   mvxctl map mouse <kind> x y [shift|ctrl]   a mouse event on the front map (down, up, move, ...)
//   mvxctl job                  starts a long job on the active view (runs until cancelled)
//   mvxctl chart dump|shot|probe|slots   the active chart view: its scene, picture, colour probes
//   mvxctl chart pixel x y | mouse down|up|move|dclick|rdown x y | drop <dimension> x y
//   mvxctl quit                 closes the main window
//
// The reply goes to standard output; the exit status is 0 when the program answered "ok" or data.
#include <cstdio>
#include <string>

#include "Wx/ctl/ctlclient.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mvxctl <request> [arguments]\n");
    return 2;
  }
  std::string request = argv[1];
  for (int i = 2; i < argc; ++i) request += std::string(" ") + argv[i];
  std::string folder;
  if (GInstance_PrivateFolder(&folder) != STATUS_OK) {
    std::fprintf(stderr, "mvxctl: no private folder\n");
    return 1;
  }
  std::string reply;
  if (GInstance_Request(GInstance_SocketPath(folder), "ctl " + request, &reply, 30000) != STATUS_OK) {
    std::fprintf(stderr, "mvxctl: the program does not answer\n");
    return 1;
  }
  std::fwrite(reply.data(), 1, reply.size(), stdout);
  return reply.rfind("error", 0) == 0 ? 1 : 0;
}
