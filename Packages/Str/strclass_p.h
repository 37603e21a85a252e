// Private to the number text and its tests.
#pragma once

// Forgets the user's symbols read so far, as at program start.
void GStr_ResetNumberSeparatorCacheForTest();
