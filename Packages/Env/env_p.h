// Private to the environment package and its tests.
#pragma once

#include <cstdint>

// Forgets the environment object (its map included), as at program load.
void GEnv_ResetForTest();
// The usable-memory rule: the available memory, or half the total when that is more.
std::uint64_t GEnv_UsableMemoryFrom(std::uint64_t totalBytes, std::uint64_t availableBytes);
class GEnvVarMap;
// The map the environment object holds (null before GEnv_Init).
GEnvVarMap* GEnv_VariableMapForTest();
