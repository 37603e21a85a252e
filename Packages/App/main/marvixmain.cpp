// The desktop program.
#include <stdlib.h>

#include "App/marvixapp.h"

int main(int argc, char** argv) {
  // Unless the user chose otherwise: the table window's scroll bars stay shown (GTK would hide
  // them until the pointer comes near), and the window is drawn through X11, where the inverted
  // drag and resize feedback erases itself exactly.
  ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  ::setenv("GDK_BACKEND", "x11", 0);
  return GMarvix_Main(argc, argv);
}
