#include "Testctl/testscreen.h"

#include <algorithm>

// Xlib's macros (Status, None, Bool) would clash with the program's names: nothing else here.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool GTestScreen_Read(int x, int y, int width, int height, std::vector<unsigned char>* rgb) {
  rgb->clear();
  if (width <= 0 || height <= 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The server gives only what lies on the screen (a window its manager placed partly off the screen
  // would get no picture at all): the rest stays black.
  const int screen = DefaultScreen(display);
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, DisplayWidth(display, screen));
  const int bottom = std::min(y + height, DisplayHeight(display, screen));
  rgb->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  if (right <= left || bottom <= top) {
    XCloseDisplay(display);
    return true;
  }
  XImage* shot = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(right - left),
                           static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    XCloseDisplay(display);
    rgb->clear();
    return false;
  }
  for (int row = top; row < bottom; ++row) {
    unsigned char* out = rgb->data() + (static_cast<std::size_t>(row - y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(left - x)) * 3;
    for (int column = left; column < right; ++column) {
      const unsigned long pixel = XGetPixel(shot, column - left, row - top);
      *out++ = static_cast<unsigned char>((pixel & shot->red_mask) >> 16);
      *out++ = static_cast<unsigned char>((pixel & shot->green_mask) >> 8);
      *out++ = static_cast<unsigned char>(pixel & shot->blue_mask);
    }
  }
  XDestroyImage(shot);
  XCloseDisplay(display);
  return true;
}
