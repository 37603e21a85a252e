// Private to the string tree and its tests.
#pragma once

// Makes the allocations of every tree fail with 6080 after n more successful ones (-1: never).
void BBTree_FailAllocationsAfterForTest(int n);
