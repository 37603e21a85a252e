// Handles shared by every layer: the number of an open table and of an open record file.
//
// Lower layers (item groups, field snapshots, the view model) take a table's handle without
// needing the engine's headers; the engine's own headers include this one.
#pragma once

#include <cstdint>

// An open table: 0 to 31; 32 names no table.
using TableHandle = std::int32_t;
// An open file of the record-file container: 0 to 31.
using NodexHandle = int;
