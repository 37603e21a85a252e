// The screen as the X server holds it, for the test control channel: drawing outside paint (the
// XOR feedback of drags) reaches the server at once, while wx's screen copies may lag behind.
#pragma once

#include <vector>

// The rectangle's pixels as RGB bytes, row by row; false without an X display.
bool GTestScreen_Read(int x, int y, int width, int height, std::vector<unsigned char>* rgb);
