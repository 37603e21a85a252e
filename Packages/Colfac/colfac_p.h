// Private to the collection-factory package and its tests.
#pragma once

// The next count containers that a store constructor makes fail as if memory had run out (0 ends
// the failures).
void GColfac_FailContainersForTest(int count);
