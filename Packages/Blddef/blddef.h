// GBuildDefinition: the definition of a table to build, or of an extract, from record-oriented
// data: the source fields of the records, user-defined fields, series, the field that feeds each
// output dimension, the weight field, the record constraint (a query) and the input and output
// options of the definition files.
//
// A definition starts empty, is filled by a reader (an extract definition file makes it kind 3)
// and by the field operations below, and is written by the definition-file writers. It refers to
// its output table by TableHandle; the output dimensions are that table's dimensions.
//
// Entries: source fields (EntryKind 1), user-defined fields (2), series (4) and recode entries
// (8). An entry name names one entry over all kinds: FindField looks exactly first, then without
// regard to case, each pass in that kind order. A pointer handed out by GetSourceField,
// GetUserField or GetSeries stays valid until that list changes.
//
// Texts are Windows-1252 bytes. Names have rooms: 31 characters for source fields, 19 for user
// fields and series, 27 for the field a series member draws on, 19 for member texts and 127 for
// expressions; a longer one is refused with 6055 and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Blddef/bldwork.h"
#include "Dt/dt.h"
#include "Lang/lang.h"
#include "Lngdat/lngdat.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

class GQuery;
class GQueryViewDoc;

using DefinitionKind = std::int32_t;
inline constexpr DefinitionKind GBLDDEF_DATA_SOURCE = 0;
inline constexpr DefinitionKind GBLDDEF_EXTRACT = 3;

using EntryKind = std::int32_t;
inline constexpr EntryKind GBLDDEF_SOURCE_FIELD = 1;
inline constexpr EntryKind GBLDDEF_USER_FIELD = 2;
inline constexpr EntryKind GBLDDEF_SERIES = 4;
inline constexpr EntryKind GBLDDEF_RECODE = 8;

using FieldKind = std::int32_t;
inline constexpr FieldKind GBLDDEF_KIND_NONE = 0;
inline constexpr FieldKind GBLDDEF_KIND_CODED = 1;
inline constexpr FieldKind GBLDDEF_KIND_NUMERIC = 2;
inline constexpr FieldKind GBLDDEF_KIND_DATED = 3;
inline constexpr FieldKind GBLDDEF_KIND_IGNORED = 4;

// Record length modes.
inline constexpr std::int32_t GBLDDEF_FIXED_LENGTH = 0;
inline constexpr std::int32_t GBLDDEF_ENDS_CR = -1;
inline constexpr std::int32_t GBLDDEF_ENDS_LF = -2;
inline constexpr std::int32_t GBLDDEF_ENDS_CRLF = -3;

inline constexpr std::int32_t GBLDDEF_MAX_DIMENSIONS = 10;
inline constexpr std::size_t GBLDDEF_MAX_SOURCE_FIELDS = 20 * 816;
inline constexpr std::size_t GBLDDEF_SOURCE_NAME_ROOM = 31;
inline constexpr std::size_t GBLDDEF_USER_NAME_ROOM = 19;
inline constexpr std::size_t GBLDDEF_MEMBER_FIELD_ROOM = 27;
inline constexpr std::size_t GBLDDEF_MEMBER_TEXT_ROOM = 19;
inline constexpr std::size_t GBLDDEF_EXPRESSION_ROOM = 127;
inline constexpr std::int32_t GBLDDEF_MAX_FIELD_LENGTH = 254;

// Statuses; the texts of the same ids are set as pending messages where said.
inline constexpr Status STATUS_BLDDEF_BAD_TYPE = 6050;       // a data type the operation cannot read
inline constexpr Status STATUS_BLDDEF_NO_SUCH_NAME = 6051;   // text 6051 with the name
inline constexpr Status STATUS_BLDDEF_NOT_NUMERIC = 6052;    // text of a weight field that is not numeric
inline constexpr Status STATUS_BLDDEF_NO_CODE_FILE = 6053;   // a code file or date picture that is missing
inline constexpr Status STATUS_BLDDEF_NAME_USED = 6054;      // text 6054 with the name
inline constexpr Status STATUS_BLDDEF_TOO_LONG = 6055;       // a text longer than its room; a bad index
inline constexpr Status STATUS_BLDDEF_NO_ROOM = 6056;        // an entry list cannot grow
inline constexpr Status STATUS_BLDDEF_BAD_USER_TYPE = 6057;  // a user field of another type
inline constexpr Status STATUS_BLDDEF_OUTSIDE_RECORD = 6058;
inline constexpr Status STATUS_BLDDEF_NO_SERIES = 6060;

struct SourceFieldEntry {
  std::string name;
  SourceDataType dataType = 0;
  FieldKind fieldKind = GBLDDEF_KIND_NONE;
  std::int32_t dateFormat = 999;
  std::int32_t start = 0;   // byte offset in the record, 0-based
  std::int32_t length = 0;
  bool hasCodeFile = false;
  std::string codeFile;     // table, dimension file or dimension definition file of the codes
  std::int32_t decimals = 0;
  std::int32_t periodicity = 0;
  std::unique_ptr<GMultiLangText> texts;
  std::vector<std::string> missingTexts;
  std::string workFile;
};

struct UserFieldEntry {
  std::string name;
  SourceDataType dataType = 0;
  std::int32_t dateFormat = 999;
  std::string expression;   // a derived field's expression; empty for a method field
  std::string methodArgument;
  std::int32_t methodCode = 0;
};

struct SeriesMember {
  std::string text;         // a code, a date or an expression in braces
  SourceDataType dataType = 0;
  std::int32_t item = 0;
  std::string fieldName;
};

struct SeriesEntry {
  std::string name;
  std::int32_t dateFormat = 999;
  std::int32_t requestedCount = 0;
  std::vector<SeriesMember> members;
};

// A recode entry feeds an output dimension with the codes of another entry translated through a
// recode table: texts[0] names the recoded entry, texts[1] the dimension of the recode table (empty:
// its first), texts[2] the item field that holds the codes to match, valueField the item field
// whose text becomes the output code; path is the recode table.
struct RecodeEntry {
  std::string name;
  std::string texts[3];
  std::string path;
  std::string valueField;
};

struct DimensionFileLink {
  std::string path;
  std::string text;
  std::int32_t number = -1;
  std::int32_t value = 0;
};

class GBuildDefinition {
 public:
  GBuildDefinition();
  ~GBuildDefinition();
  GBuildDefinition(const GBuildDefinition&) = delete;
  GBuildDefinition& operator=(const GBuildDefinition&) = delete;
  // Exchanges the whole content with other (readers fill a new definition and swap on success).
  void Swap(GBuildDefinition& other) noexcept;

  // Frees every entry, the query and the work state; dimension field indexes -1, IfFileExists 2,
  // IfDataExists 1, no weight field, untitled, record length mode -3.
  [[nodiscard]] Status Clear();
  [[nodiscard]] Status ClearSeries();
  [[nodiscard]] Status ClearUserFields();

  // --- Entries ---------------------------------------------------------------------------------
  std::int32_t GetSourceFieldCount() const { return static_cast<std::int32_t>(sourceFields_.size()); }
  std::int32_t GetUserFieldCount() const { return static_cast<std::int32_t>(userFields_.size()); }
  std::int32_t GetSeriesCount() const { return static_cast<std::int32_t>(series_.size()); }
  // 5000 for an index outside the list.
  [[nodiscard]] Status GetSourceField(std::int32_t index, SourceFieldEntry** out) const;
  [[nodiscard]] Status GetUserField(std::int32_t index, UserFieldEntry** out) const;
  [[nodiscard]] Status GetSeries(std::int32_t index, SeriesEntry** out) const;

  // Not found is no failure.
  [[nodiscard]] Status FindField(std::string_view name, std::int32_t* index, EntryKind* kind, bool* found) const;
  // 6051 (pending text 6051 with the name) when nothing matches.
  [[nodiscard]] Status FindFieldOrFail(std::string_view name, std::int32_t* index, EntryKind* kind) const;
  // FindFieldOrFail; 5000 unless a source field.
  [[nodiscard]] Status FindSourceField(std::string_view name, SourceFieldEntry** out) const;

  // --- Output dimensions ------------------------------------------------------------------------
  [[nodiscard]] Status SetDimensionField(std::int32_t dimension, std::string_view name);
  [[nodiscard]] Status GetDimensionField(std::int32_t dimension, std::string* name, bool* has) const;
  [[nodiscard]] Status ClearDimensionField(std::int32_t dimension);
  // The code file a dimension was filled from (empty: none).
  [[nodiscard]] Status SetDimensionLinkPath(std::int32_t dimension, std::string_view path);
  // The code file links and lookup fields follow their dimensions: an insert at a dimension moves
  // those from it on up one and leaves its own empty; a delete moves those after it down one and
  // leaves the last empty. Places outside 0 to 9 change nothing.
  void InsertDimensionLink(std::int32_t dimension);
  void DeleteDimensionLink(std::int32_t dimension);
  // The code file link and the lookup field name of a dimension (empty ones outside 0 to 9).
  DimensionFileLink GetDimensionLink(std::int32_t dimension) const;
  std::string GetLookupFieldName(std::int32_t dimension) const;
  [[nodiscard]] Status GetRecodeName(std::int32_t index, std::string* out) const;
  std::int32_t GetRecodeCount() const { return static_cast<std::int32_t>(recodes_.size()); }
  [[nodiscard]] Status GetRecode(std::int32_t index, const RecodeEntry** out) const;
  const std::string& GetStructurePath() const { return structurePath_; }
  void SetStructurePath(std::string_view path) { structurePath_ = path; }
  void SetOutputTable(TableHandle table) { outputTable_ = table; }
  TableHandle GetOutputTable() const { return outputTable_; }

  // --- Weight field ----------------------------------------------------------------------------
  // index -1, found false when no weight name is set or it names no source field.
  [[nodiscard]] Status GetWeightField(std::int32_t* index, bool* found) const;
  // 5000 for a bad index; a field whose data type is not numeric: pending text 6052 with its name,
  // 6051, the weight field unchanged.
  [[nodiscard]] Status SetWeightField(std::int32_t sourceIndex);
  [[nodiscard]] Status ClearWeightField();
  const std::string& GetWeightFieldName() const { return weightName_; }
  [[nodiscard]] Status HasNumericSourceField(bool* out) const;

  // --- Record constraint -----------------------------------------------------------------------
  // The definition's query, made when first asked for.
  [[nodiscard]] Status GetQuery(GQuery** out);
  GQuery* FindQuery() const { return query_.get(); }
  [[nodiscard]] Status HasRecordConstraint(bool* out) const;
  // The query view's document over the query (made by the query view, then owned here); null
  // until one is given. Clear and the destructor delete it before the query.
  GQueryViewDoc* FindQueryViewDoc() const { return queryViewDoc_.get(); }
  void SetQueryViewDoc(std::unique_ptr<GQueryViewDoc> doc);
  // The field of the query view document's column; 5000 without document.
  [[nodiscard]] Status GetQueryFieldName(std::int32_t column, std::string* out) const;

  // --- Texts, flags and paths ------------------------------------------------------------------
  [[nodiscard]] Status GetTextStore(GMultiLangText** out) const;
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  [[nodiscard]] Status GetMissingMode(std::int32_t* enabled, std::int32_t* zeroIsMissing) const;
  [[nodiscard]] Status SetMissingMode(std::int32_t enabled, std::int32_t zeroIsMissing);
  void SetModified() { modified_ = true; }
  void ClearModified() { modified_ = false; }
  bool IsModified() const { return modified_; }
  std::int32_t GetFormatCode() const { return formatCode_; }
  void SetFormatCode(std::int32_t code) { formatCode_ = code; }
  // The save path when set, else the extract definition path, else 5000.
  [[nodiscard]] Status GetFilePath(std::string* out) const;
  void SetFilePath(std::string_view path) { savePath_ = path; }
  bool HasFilePath() const { return !savePath_.empty() || !extractPath_.empty(); }

  DefinitionKind GetKind() const { return kind_; }
  void SetKind(DefinitionKind kind) { kind_ = kind; }
  const std::string& GetExtractPath() const { return extractPath_; }
  void SetExtractPath(std::string_view path) { extractPath_ = path; }
  // The definition file as this definition last read or wrote it: its path and its bytes (empty
  // path: none yet). Before the definition is written over that file again, the file must still
  // hold those bytes, so that a change made there meanwhile (another window's definition of the
  // same extract) is not overwritten by a definition that never saw it (Ldqxx/ldqxx.h).
  const std::string& GetKnownFilePath() const { return knownFilePath_; }
  const std::string& GetKnownFileText() const { return knownFileText_; }
  void SetKnownFile(std::string path, std::string text) {
    knownFilePath_ = std::move(path);
    knownFileText_ = std::move(text);
  }
  std::int32_t GetSerialId() const { return serialId_; }
  std::int32_t GetProcessId() const { return processId_; }
  void SetExtractIds(std::int32_t serialId, std::int32_t processId) {
    serialId_ = serialId;
    processId_ = processId;
  }
  bool IsUntitled() const { return untitled_; }

  // The work state of a running build (Blddef/bldwork.h).
  GBuildWorkState& GetWorkState() { return work_; }
  // A dimension's lookup field number, which the data-file path reads and the extract path resets.
  [[nodiscard]] Status SetLookupFieldNumber(std::int32_t dimension, std::int32_t number);
  std::int32_t GetLookupFieldNumber(std::int32_t dimension) const;
  // Matches a dimension's codes against the values of its item field name instead of its item
  // codes (empty: by code). The field must be a user field of the output table's dimension (the
  // engine's 5617 or 5615 otherwise, nothing changed); its number is kept with the name.
  [[nodiscard]] Status SetLookupField(std::int32_t dimension, std::string_view name);
  // Adds a recode entry (as the definition files and tests give them): 6054 (pending text 6054)
  // for a name another entry has; 6055 for a name over 27 characters.
  [[nodiscard]] Status AddRecodeEntry(const RecodeEntry& entry);

  // Data-source members (no operation of the program sets them but tests and the definition
  // files).
  std::string sourceDataPath;
  std::string readerName;
  std::string dataSourceName;
  std::string tableName;
  std::string queryText;
  std::string statementText;
  std::int32_t recordLengthMode = GBLDDEF_ENDS_CRLF;
  std::int32_t recordLength = 0;
  // The FilenameParameters= pattern: which characters of the data file's name are the text
  // parameters {1} to {8} and the year, month, day and period (Bld/blddata.h).
  std::string filenameParameters;
  // The Dates= limits of a time-series output dimension (empty: no limit).
  std::string firstDate;
  std::string lastDate;
  // Filled by the view that lends the definition out: its table's path (empty when the table is
  // not open) and the view's table-state flag.
  std::string outputTablePath;
  std::uint8_t tableStateFlag = 0;

  // --- Field values ----------------------------------------------------------------------------
  // The field's name text (language 0) must be readable; a field longer than 254 bytes: pending
  // 6057 with the name and 254, 5000; one that passes the record end: pending 6058 with name,
  // length, start and record length, 5000.
  [[nodiscard]] Status CheckFieldInRecord(std::int32_t recordLength, std::int32_t sourceIndex) const;
  // The field's bytes as text by its data type, right-trimmed, OEM translated to ANSI.
  [[nodiscard]] Status FormatFieldValue(std::string_view record, std::int32_t sourceIndex, std::string* out) const;
  // 0 complete; 2 no reader; 3 no data source; 4 fewer than 2 source fields; 5 fewer than 2 output
  // dimensions; 6 a lookup field the dimension lacks; 8 a dimension without field; 9 a weight field
  // that is no source field; 10 a weight field not found; 11 two series dimensions.
  [[nodiscard]] Status CheckComplete(std::int32_t* code);
  // Whether a series member names a user field of that method (5 and 6 match any argument).
  [[nodiscard]] Status IsSeriesMethodValue(std::string_view argument, std::int32_t method, bool* found) const;
  [[nodiscard]] Status FindUserFieldByMethod(std::string_view argument, std::int32_t method, std::string* name,
                                             bool* found) const;

  // --- Adding and deleting entries ---------------------------------------------------------------
  // A failure after the field was counted (a bad kind letter, date picture or code file path)
  // leaves it in the definition, as the definition files expect.
  [[nodiscard]] Status AddSourceField(std::string_view name, std::string_view dataTypeName, std::string_view startText,
                                      std::string_view lengthText, std::string_view decimalsOrPicture,
                                      std::string_view kindLetter, std::string_view codeFile, std::string_view basePath,
                                      std::int32_t periodicity, std::int32_t decimals, SourceFieldEntry** out,
                                      bool checkCodeFile);
  [[nodiscard]] Status AppendSourceField(std::string_view name, std::string_view dataTypeName,
                                         std::string_view startText, std::string_view lengthText,
                                         std::string_view decimalsOrPicture, std::string_view kindLetter,
                                         std::string_view codeFile, std::string_view basePath,
                                         std::int32_t periodicity, std::int32_t decimals);
  // A source field for a field data file: periodicity from its time series, every text of the table
  // copied into the field's texts and the field's name as its name text in each language.
  [[nodiscard]] Status AddFieldFromDataFile(std::string_view name, const std::string& dataFile,
                                            std::string_view basePath, SourceDataType dataType);
  // Adds each member of the series that holds no '{' as an item of the dimension (a date item in a
  // time-series dimension, read with the table's periodicity) unless it is there, and keeps the
  // item in the member. 5000 for a name that is no series.
  [[nodiscard]] Status AddSeriesItems(std::string_view seriesName, TableHandle table, std::int32_t dimension);
  [[nodiscard]] Status AddUserField(std::string_view name, std::string_view dataTypeName, const char* expression,
                                    std::string_view datePicture, std::int32_t methodCode,
                                    std::string_view methodArgument);
  [[nodiscard]] Status AddSeries(std::string_view name, std::int32_t requestedCount);
  [[nodiscard]] Status AddSeriesMember(std::string_view seriesName, std::string_view memberText,
                                       std::string_view fieldName, std::string_view dataTypeName);
  // Source fields and series; 6055 for a bad index, 5012 for user fields and recode entries.
  [[nodiscard]] Status DeleteField(std::int32_t index, EntryKind kind);

  // --- Texts of entries (the field's own texts, or its code file) --------------------------------
  // Language mode 8 (the text kind is the mode): the asked language, else one of the definition's
  // languages, else the first there is; any other mode: the asked language or nothing.
  [[nodiscard]] Status ChooseFieldLanguage(std::string_view name, std::uint32_t mode, LanguageNumber language,
                                           bool* found, LanguageNumber* chosen) const;
  [[nodiscard]] Status ChooseFieldLanguageEx(std::string_view name, std::uint32_t mode, LanguageNumber language,
                                             LanguageNumber fallback, bool* found, LanguageNumber* chosen) const;
  // From the code file when the field has one: a dimension file (.qxd) through the engine, a
  // dimension definition file (.qxn) through its reader; a code file of another kind, or one
  // whose table's languages the engine cannot tell, leaves the own texts to answer.
  [[nodiscard]] Status GetFieldText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                    std::string* out) const;
  [[nodiscard]] Status GetFieldCodeText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                        LanguageNumber fallback, std::string* out) const;
  [[nodiscard]] Status GetOwnFieldText(std::string_view name, std::uint32_t kind, LanguageNumber language,
                                       std::string* out) const;
  // The language of a code-file table: its own when it has the asked one, else by mode 8 one of the
  // definition's languages it has, else its first.
  [[nodiscard]] Status GetCodeFileLanguage(TableHandle table, std::uint32_t mode, LanguageNumber language,
                                           bool* found, LanguageNumber* chosen) const;

 private:
  Status OwnLanguage(const GMultiLangText& store, std::uint32_t mode, LanguageNumber language,
                     LanguageNumber fallback, bool consult, bool* found, LanguageNumber* chosen) const;
  // The first steps of the field-text getters: the checks, and name's entry; a name that is not a
  // source field answers here (its own name as the dimension-name text) and gives a null entry.
  [[nodiscard]] Status FieldTextEntry(std::string_view name, std::uint32_t kind, std::string* out,
                                      const SourceFieldEntry** entry) const;
  Status TableText(const SourceFieldEntry& field, std::uint32_t kind, LanguageNumber language, std::string* out,
                   bool* answered) const;

  DefinitionKind kind_ = GBLDDEF_DATA_SOURCE;
  bool untitled_ = true;
  std::string extractPath_;
  std::string knownFilePath_;
  std::string knownFileText_;
  std::int32_t serialId_ = 0;
  std::int32_t processId_ = 0;
  bool modified_ = false;
  bool readOnly_ = false;
  std::vector<std::unique_ptr<SourceFieldEntry>> sourceFields_;
  std::vector<std::unique_ptr<UserFieldEntry>> userFields_;
  std::vector<std::unique_ptr<SeriesEntry>> series_;
  std::vector<std::unique_ptr<RecodeEntry>> recodes_;
  std::array<DimensionFileLink, GBLDDEF_MAX_DIMENSIONS> links_;
  std::int32_t formatCode_ = 0;
  std::unique_ptr<GMultiLangText> texts_;
  std::string savePath_;
  std::string weightName_;
  std::array<std::string, GBLDDEF_MAX_DIMENSIONS> dimFieldName_;
  std::array<std::string, GBLDDEF_MAX_DIMENSIONS> lookupFieldName_;
  std::array<std::int32_t, GBLDDEF_MAX_DIMENSIONS> lookupFieldNumber_{};
  std::array<std::int32_t, GBLDDEF_MAX_DIMENSIONS> dimFieldIndex_{};
  std::array<EntryKind, GBLDDEF_MAX_DIMENSIONS> dimFieldKind_{};
  std::int32_t ifFileExists_ = 2;
  std::int32_t ifDataExists_ = 1;
  std::unique_ptr<GQuery> query_;
  std::unique_ptr<GQueryViewDoc> queryViewDoc_;  // edits query_; goes first
  TableHandle outputTable_ = ORBIS_NO_TABLE;
  GBuildWorkState work_;
  std::string structurePath_;

 public:
  // Output options of the build definition file.
  std::int32_t GetIfFileExists() const { return ifFileExists_; }
  std::int32_t GetIfDataExists() const { return ifDataExists_; }
};

// Whether the text holds a '{'.
[[nodiscard]] Status GBlddef_ContainsBrace(std::string_view text, bool* out);
// A raw field value as a double by data type: Numeric and Zoned read as decimal text (Zoned
// divided by 10 to the decimals), Short, Long, Double from their bytes (little-endian), Boolean 1
// for a first character 1, T, t, Y or y; Character and Date 5000; any other 6050.
[[nodiscard]] Status GBlddef_RawValueToDouble(SourceDataType type, std::string_view raw, std::int32_t decimals,
                                              double* out);
// "C" 1, "N" 2, "D" 3, "I" 4; any other first character 0.
FieldKind GBlddef_FieldKindFromLetter(std::string_view text);
// "Coded", "Numeric", "Dated", "Ignored"; 5000 for another kind.
[[nodiscard]] Status GBlddef_GetFieldKindName(FieldKind kind, std::string* out);
