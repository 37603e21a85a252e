// The engine calls that build definitions reach through a table of their own: the
// file type and extract records of field data files, the language table and texts of a table,
// and the writers a dimension definition file needs. GBlddef_EngineCalls starts with the engine's
// own calls (GBlddef_OrbisEngineCalls); tests put fakes there, and a fake that answers 5012 (not
// supported) for the dependency order of a dimension's groups or the sorting of time-series items
// is taken by the callers as "nothing to do". The file type is Query/query.h's GQuery_GetFileType.
//
// Calls that cannot answer give 5012 whatever the table (ORBIS_NO_TABLE included), so callers can
// ask once without opening a table. Callers that read a field's texts from its code file take the field's own texts when the code
// file's table answers 5012 (Blddef/blddef.h, GetFieldText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

struct GBlddefEngineCalls {
  // 0 an ordinary table, 1 a structure-only file (dimension files, extracts).
  Status (*getFileType)(TableHandle table, std::int32_t* type);
  Status (*isExtract)(TableHandle table, bool* isExtract);
  // 1 a coded extract, 2 a numeric extract.
  Status (*getExtractKind)(TableHandle table, std::int32_t* kind);
  // Restarts the numeric reader; empty when the extract has no records.
  Status (*rewindExtractNumbers)(TableHandle table, bool* empty);
  // The next record's value; found false after the last one; missing for a value below the
  // extract's low limit.
  Status (*tryReadExtractNumber)(TableHandle table, bool* found, double* value, bool* missing);
  // The languages of the table's language table in order (empty when it has none).
  Status (*getLanguages)(TableHandle table, std::vector<LanguageNumber>* languages);
  // A table text of the language: bit 1 author, 2 category, 4 keywords, 16 notes, 32 title.
  Status (*getTableText)(TableHandle table, LanguageNumber language, std::uint32_t bit, std::string* out);
  // The writers a dimension definition file needs.
  Status (*addLanguage)(TableHandle table, LanguageNumber language);
  Status (*setTableText)(TableHandle table, LanguageNumber language, std::uint32_t bit, std::string_view text);
  Status (*setItemNote)(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                        std::string_view text);
  Status (*setLabelField)(TableHandle table, std::int32_t dimension, LanguageNumber language, std::int32_t field);
  // Fails on a cycle among the dimension's groups.
  Status (*checkGroupOrder)(TableHandle table, std::int32_t dimension);
  // Puts the items of the table's time-series dimension in date order (none: nothing to do).
  Status (*sortTimeSeriesItems)(TableHandle table);
};

extern GBlddefEngineCalls GBlddef_EngineCalls;
// Calls that each answer 5012 (not traced: callers decide whether that is a failure).
GBlddefEngineCalls GBlddef_UnsupportedEngineCalls();
// The engine's calls.
GBlddefEngineCalls GBlddef_OrbisEngineCalls();
