// The work state of a running build, kept in the definition (GBuildDefinition::GetWorkState). It
// belongs to the build drivers (Bld/bld.h): they fill it at the start of a build and empty it at
// the end. Between two builds only the extract's record count stays, so that a later build checks
// every field data file against the records the earlier one read.
#pragma once

#include <array>
#include <string>
#include <cstdint>
#include <vector>

#include "Log/handles.h"
#include "Orbis/orbis.h"

inline constexpr std::int32_t GBLDWORK_MAX_DIMENSIONS = 10;

// An open field data file of the extract path and the left shift of its codes in a cell index.
struct ExtractFieldFile {
  TableHandle table = ORBIS_NO_TABLE;
  std::int32_t shift = 0;
};

// One statistic of the extract path: the field it reads (a source-field index, or -1 for none: the
// value of every record is 1) and its method (a row of the method table, Bld/bldvar.h), with a
// value and a missing flag per cell. The arrays exist from the allocation to the end of the build.
struct ExtractVariable {
  std::int32_t key = -1;
  std::int32_t method = 0;
  std::int32_t length = 0;
  bool allocated = false;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
};

// The statistics of one build: the keys in the order first added (each once) and the variables
// (each pair of key and method once) in the order first added.
struct ExtractVariableTable {
  std::vector<std::int32_t> keys;
  std::vector<ExtractVariable> variables;
};

struct GBuildWorkState {
  // The output dimension fed by a series (-1 none), and a second one, which no build supports.
  std::int32_t seriesDimension = -1;
  std::int32_t secondSeriesDimension = -1;
  // Per-record buffers and counters of the data-file path.
  std::vector<double> recordValues;
  std::vector<std::uint8_t> recordFlags;
  std::vector<std::int32_t> recordIndexes;
  std::array<std::int64_t, 4> recordCounters{};
  // The data-file path: the records the reader found in the data file.
  std::uint64_t dataRecordCount = 0;
  // The data-file path: the parameters read from the data file's name ({1} to {8}, {year},
  // {month}, {day}, {period}) and the day numbers of the date range (0: no limit).
  std::array<std::string, 8> textParameters;
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t period = 0;
  std::int32_t firstDay = 0;
  std::int32_t lastDay = 0;
  // The extract path: the record count (0 not yet known), the field data file of every plain
  // output dimension, the variables and the data file of each of their keys, and, while a record
  // constraint applies, the selection flags of one block and the open selection file.
  std::int32_t extractRecordCount = 0;
  std::array<ExtractFieldFile, GBLDWORK_MAX_DIMENSIONS> dimensionFiles{};
  ExtractVariableTable variables;
  std::vector<ExtractFieldFile> keyFiles;
  std::vector<std::uint8_t> selectionFlags;
  TableHandle selectionTable = ORBIS_NO_TABLE;

  // Frees the buffers and the variables; the extract's record count stays.
  void FreeBuffers();
};
