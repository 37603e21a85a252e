#include "Testctl/testscreen.h"

// Xlib's macros (Status, None, Bool) would clash with the program's names: nothing else here.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool GTestScreen_Read(int x, int y, int width, int height, std::vector<unsigned char>* rgb) {
  rgb->clear();
  if (width <= 0 || height <= 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    XCloseDisplay(display);
    return false;
  }
  rgb->reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(shot, column, row);
      rgb->push_back(static_cast<unsigned char>((pixel & shot->red_mask) >> 16));
      rgb->push_back(static_cast<unsigned char>((pixel & shot->green_mask) >> 8));
      rgb->push_back(static_cast<unsigned char>(pixel & shot->blue_mask));
    }
  }
  XDestroyImage(shot);
  XCloseDisplay(display);
  return true;
}
