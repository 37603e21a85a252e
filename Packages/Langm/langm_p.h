// Private to the language package and its tests.
#pragma once

// Closes the string file, so a test starts without one.
void GLangm_CloseStoreForTest();
