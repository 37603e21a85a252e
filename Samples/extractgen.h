// The sample extract: generated person records and the files that describe them.
//
// GSamples_PersonRecords makes the same records for the same seed on every machine (its own
// integer generator, no library distribution): region "01" to "10", sex "1" or "2", age 0 to 99,
// year 2001 to 2020, a whole-number weight 1 to 500 and an income with two decimals, missing in
// about one record in twenty. Later tools write the same records as fixed-length text and as
// extract records; tests compare against them.
//
// GSamples_MakeExtract writes, into a folder, one field data file per field (person_<field>.qxd:
// an extract of the first count records of seed GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT unless
// asked otherwise; the records are made as they are written, so any count fits in memory; a coded field's
// dimension 0 lists its codes and each record holds the item of its code; WEIGHT and INCOME are
// numeric extracts, INCOME with missing values and a scale of 0.01) and the extract definition
// person.qxx (version 2: English and French texts for the extract and every field, the weight
// field). Every file carries the extract's SerialID 1214 and ProcessID 4711. Existing files of
// those names are replaced. It starts and stops the engine for itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Log/status.h"

inline constexpr const char* GSAMPLES_EXTRACT_FILE = "person.qxx";
inline constexpr std::uint32_t GSAMPLES_PERSON_SEED = 20260101;
inline constexpr std::int32_t GSAMPLES_PERSON_COUNT = 5000;

struct GSamplesPerson {
  std::string region;  // "01" to "10"
  std::string sex;     // "1" or "2"
  std::int32_t age = 0;
  std::int32_t year = 0;
  std::int32_t weight = 0;
  bool incomeMissing = false;
  double income = 0.0;
};

// The fields of a person record in file order: name, data type name, whether coded.
struct GSamplesPersonField {
  const char* name;
  const char* type;
  const char* english;
  const char* french;
};
extern const GSamplesPersonField GSAMPLES_PERSON_FIELDS[6];

[[nodiscard]] Status GSamples_PersonRecords(std::uint32_t seed, std::int32_t count, std::vector<GSamplesPerson>* out);
// The same records one by one, without holding them (visit's failure ends the walk).
[[nodiscard]] Status GSamples_ForEachPerson(std::uint32_t seed, std::int32_t count,
                                            Status (*visit)(const GSamplesPerson& person, void* user), void* user);
// The codes of a coded field's list, in item order (empty for the numeric fields): the item of a
// record's value is the position of its code here.
[[nodiscard]] Status GSamples_PersonCodes(std::int32_t field, std::vector<std::string>* codes);
// The definition of the sample extract with its field data files in folder (which must exist);
// the files are written first. The definition's path is folder/person.qxx.
[[nodiscard]] Status GSamples_BuildExtractDefinition(const std::string& folder, GBuildDefinition* definition,
                                                    std::int32_t count = GSAMPLES_PERSON_COUNT);
// Writes the field data files and person.qxx.
[[nodiscard]] Status GSamples_MakeExtract(const std::string& folder, std::int32_t count = GSAMPLES_PERSON_COUNT);
