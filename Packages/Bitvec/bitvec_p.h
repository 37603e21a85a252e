// Private to the bit vector and its tests.
#pragma once

// While set, new vectors are made without a body, as when its allocation fails.
void BitVector_FailBodyForTest(bool fail);
