// Extracts exported for other programs: the chosen fields of an extract, one fixed-width column per
// field in the chosen order, one record per record of the extract (only those that meet the
// definition's record constraint when it is applied). Four formats share ExtractExporter:
//   ExportTextExtract   fixed-width text, missing numbers "-";
//   ExportSpssExtract   that text (missing numbers blank) and an SPSS command file reading it;
//   ExportSasExtract    that text (missing numbers ".") and a SAS program reading it;
//   ExportDbfExtract    a dBASE III table.
//
// Setup measures every field: a coded field is as wide as its longest code (all codes of its code
// table, whether they occur or not), a numeric field as its widest value text (15 significant
// digits, at most 5 decimals cut, trailing zeros dropped; missing values not measured); every
// column is at least 1 wide, so that each has a place in the syntax files. Values are right-aligned
// with blanks, written in the program's code page as they are. When the constraint applies, the
// record selection is first written to a work file beside the definition (or in the temporary
// folder), which Finish deletes.
//
// Every output file is written to a temporary file beside its target and renamed over the target
// only when complete, so the old target survives a failed or cancelled export. With the syntax
// formats the data file is complete before the syntax file is written; a failure in a syntax
// section keeps the new data file and the old syntax file. Every field must have as many records
// as the extract (5000 otherwise, before anything is written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"
#include "Jobphase/jobphase.h"

class GBuildDefinition;
class GExportFile;
class GJobStatusBase;
class GSourceFieldList;
using LanguageNumber = std::int32_t;

// Report kinds of an extract export's two phases.
inline constexpr std::int32_t EXPORT_JOB_EXTRACT_SETUP = 0;   // text 5858: step n of the field count
inline constexpr std::int32_t EXPORT_JOB_EXTRACT_WRITE = 34;  // text 5893: a name, n of a count
inline constexpr std::int32_t EXPORT_TEXT_DEFINITION_FILE = 7970;  // the comment line naming the definition
inline constexpr std::int32_t EXPORT_TEXT_DBF_FIELD_WIDE = 8627;   // %s, %u: a field over 255 characters
inline constexpr std::int32_t EXPORT_TEXT_DBF_RECORD_LONG = 8628;  // %u: a record over 65,534 bytes
inline constexpr std::uint32_t EXPORT_DBF_MAX_FIELD_WIDTH = 255;
inline constexpr std::uint32_t EXPORT_DBF_MAX_RECORD = 65534;

// The text of an exported number as the extract exports write it (GDouble with 5 decimals), and
// its decimals; the fast path of every plain value.
void GExport_ExtractNumberText(double value, std::string* out, unsigned* decimals);

class ExtractExportPhases : public GJobPhases {
 public:
  [[nodiscard]] Status Init(GJobStatusBase* job);
  [[nodiscard]] Status StartSetup(unsigned fields);
  [[nodiscard]] Status StartWrite(unsigned steps);

 private:
  bool initialised_ = false;
  int setup_ = -1;
  int write_ = -1;
};

class ExtractExporter {
 public:
  ExtractExporter() = default;
  virtual ~ExtractExporter();
  ExtractExporter(const ExtractExporter&) = delete;
  ExtractExporter& operator=(const ExtractExporter&) = delete;

  // Deletes the selection work file. The data file is never left half-written (see above), so a
  // failed export has nothing more to delete.
  [[nodiscard]] virtual Status Finish(Status exportStatus);
  // Measures the fields and writes the selection; 5000 for no field or a second Setup.
  [[nodiscard]] virtual Status Setup(const std::string& dataPath, GSourceFieldList* fields,
                                     const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                     bool useConstraint, LanguageNumber language, GJobStatusBase* job);
  // Creates and fills the data file; the flag is the header's (dBASE names made unique).
  [[nodiscard]] Status WriteExtractData(bool* namesChanged);

  // What Setup measured, for the formats and for tests.
  const std::string& TypeLetters() const { return types_; }
  const std::vector<std::uint32_t>& Widths() const { return widths_; }
  const std::vector<std::uint32_t>& Decimals() const { return decimals_; }
  std::uint32_t RecordLength() const { return recordLength_; }
  std::uint32_t RecordCount() const { return recordCount_; }

 protected:
  [[nodiscard]] virtual Status GetMissingText(std::string* out) = 0;
  [[nodiscard]] virtual Status WriteHeader(GExportFile* file, std::uint32_t* headerLength, bool* namesChanged) = 0;
  [[nodiscard]] virtual Status GetRecordPrefixWidth(std::uint32_t* width) = 0;
  [[nodiscard]] virtual Status GetLineEnd(std::string* out) = 0;
  [[nodiscard]] Status SetupExtractExport(const std::string& dataPath, GSourceFieldList* fields,
                                          const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                          bool useConstraint, LanguageNumber language, GJobStatusBase* job);

  struct Field {
    std::int32_t index = 0;              // source-field index
    std::string name;                    // name text (cursor language)
    std::string path;                    // field data file
    bool numeric = false;
    std::vector<std::string> codes;      // code text by item slot (coded)
    std::vector<std::uint8_t> inUse;     // slot in use (coded)
  };

  std::string dataPath_;
  GSourceFieldList* fields_ = nullptr;
  GBuildDefinition* definition_ = nullptr;
  std::vector<Field> chosen_;
  std::string types_;
  std::vector<std::uint32_t> widths_;
  std::vector<std::uint32_t> decimals_;
  bool selectionPresent_ = false;
  std::string selectionPath_;
  std::vector<std::uint8_t> selected_;  // per record of the extract, with a selection
  std::int32_t sourceRecords_ = 0;      // records of every field data file
  LanguageNumber language_ = 0;
  std::uint32_t recordLength_ = 0;
  std::uint32_t recordCount_ = 0;
  ExtractExportPhases phases_;
  bool setUp_ = false;

 private:
  [[nodiscard]] Status ReadField(std::size_t f);
  [[nodiscard]] Status MeasureNumericField(std::size_t f);
  [[nodiscard]] Status WriteRecords(GExportFile* file, std::uint32_t prefix, const std::string& lineEnd);
};

class TextExtractExporter : public ExtractExporter {
 protected:
  Status GetMissingText(std::string* out) override;
  Status WriteHeader(GExportFile* file, std::uint32_t* headerLength, bool* namesChanged) override;
  Status GetRecordPrefixWidth(std::uint32_t* width) override;
  Status GetLineEnd(std::string* out) override;
};

class DbfExtractExporter : public ExtractExporter {
 public:
  // The measured limits of the format: a field over 255 characters or a record over 65,534 bytes
  // is refused here, before any file is made.
  Status Setup(const std::string& dataPath, GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
               GBuildDefinition* definition, bool useConstraint, LanguageNumber language,
               GJobStatusBase* job) override;

 protected:
  Status GetMissingText(std::string* out) override;
  Status WriteHeader(GExportFile* file, std::uint32_t* headerLength, bool* namesChanged) override;
  Status GetRecordPrefixWidth(std::uint32_t* width) override;
  Status GetLineEnd(std::string* out) override;
};

// The two-file formats: the data file and a syntax file that reads it. The texts of a section are
// the format's; the base assembles them.
class SyntaxExtractExporter : public ExtractExporter {
 public:
  ~SyntaxExtractExporter() override;
  // Keeps the definition and the syntax path, then Setup with the data path.
  [[nodiscard]] Status Open(const std::string& syntaxPath, const std::string& dataPath, GSourceFieldList* fields,
                            const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                            bool useConstraint, LanguageNumber language, GJobStatusBase* job);
  [[nodiscard]] Status WriteSyntaxHeaderComment();
  [[nodiscard]] Status WriteVariableList();
  [[nodiscard]] Status WriteVariableLabels();
  [[nodiscard]] Status WriteValueLabels();
  // Writes the syntax file over its target when the export succeeded, then the base's Finish.
  [[nodiscard]] Status Finish(Status exportStatus) override;

 protected:
  Status GetRecordPrefixWidth(std::uint32_t* width) override;
  Status GetLineEnd(std::string* out) override;
  Status WriteHeader(GExportFile* file, std::uint32_t* headerLength, bool* namesChanged) override;

  virtual std::string FormatVariableSpec(char type, std::uint32_t n, std::uint32_t first, std::uint32_t last) = 0;
  virtual std::string GetValueLabelPrefix() = 0;
  virtual std::string GetValueLabelSuffix() = 0;
  virtual std::string GetValueLabelsHeader() = 0;
  virtual std::string FormatDataHeader(std::uint32_t recordLength) = 0;
  virtual std::string GetVariableLabelsHeader() = 0;
  virtual std::string GetValueLabelGroupEnd() = 0;
  virtual std::string GetTerminator() = 0;
  virtual std::string GetLabelSeparator() = 0;
  virtual void GetCommentDelimiters(std::string* opening, std::string* closing) = 0;
  // A code as a value label names it: as the program reads it from its column of width characters.
  virtual std::string LabelledCode(const std::string& code, std::uint32_t width) {
    (void)width;
    return code;
  }
  // A text between apostrophes, as the syntax needs it (an inner apostrophe doubled).
  static std::string Quote(const std::string& text);
  // A text inside the header comment, made unable to end the comment early.
  virtual std::string CommentText(const std::string& text) = 0;

  [[nodiscard]] Status Append(const std::string& text);

  std::string syntaxPath_;
  std::string syntax_;  // the syntax file's text, written by Finish
};

class SpssExtractExporter : public SyntaxExtractExporter {
 protected:
  Status GetMissingText(std::string* out) override;
  std::string FormatVariableSpec(char type, std::uint32_t n, std::uint32_t first, std::uint32_t last) override;
  std::string GetValueLabelPrefix() override { return ""; }
  std::string GetValueLabelSuffix() override { return ""; }
  std::string GetValueLabelsHeader() override { return "\r\nVALUE LABELS"; }
  // A string variable keeps the blanks in front of a code, which the data file writes right-
  // aligned in its column: the label names the code with them, or it would name no value read.
  std::string LabelledCode(const std::string& code, std::uint32_t width) override {
    return code.size() < width ? std::string(width - code.size(), ' ') + code : code;
  }
  std::string FormatDataHeader(std::uint32_t recordLength) override;
  std::string GetVariableLabelsHeader() override { return "\r\nVARIABLE LABELS"; }
  std::string GetValueLabelGroupEnd() override { return " /"; }
  std::string GetTerminator() override { return "."; }
  std::string GetLabelSeparator() override { return " "; }
  void GetCommentDelimiters(std::string* opening, std::string* closing) override;
  std::string CommentText(const std::string& text) override;
};

class SasExtractExporter : public SyntaxExtractExporter {
 public:
  [[nodiscard]] Status WriteSasFormatStatement();

 protected:
  Status GetMissingText(std::string* out) override;
  std::string FormatVariableSpec(char type, std::uint32_t n, std::uint32_t first, std::uint32_t last) override;
  std::string GetValueLabelPrefix() override { return "VALUE $"; }
  std::string GetValueLabelSuffix() override { return "FT"; }
  std::string GetValueLabelsHeader() override { return "\r\nPROC FORMAT;"; }
  std::string FormatDataHeader(std::uint32_t recordLength) override;
  std::string GetVariableLabelsHeader() override { return "\r\nLABEL"; }
  std::string GetValueLabelGroupEnd() override { return ";"; }
  std::string GetTerminator() override { return ";"; }
  std::string GetLabelSeparator() override { return " = "; }
  void GetCommentDelimiters(std::string* opening, std::string* closing) override;
  std::string CommentText(const std::string& text) override;
};

// The export entries: one export each, the first failure returned. chosen holds source-field
// indexes of the cursor in output order. A cancel gives 2.
[[nodiscard]] Status ExportTextExtract(const std::string& dataPath, GSourceFieldList* fields,
                                       const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                       bool useConstraint, LanguageNumber language, GJobStatusBase* job);
[[nodiscard]] Status ExportDbfExtract(const std::string& dataPath, GSourceFieldList* fields,
                                      const std::vector<std::int32_t>& chosen, GBuildDefinition* definition,
                                      bool useConstraint, LanguageNumber language, GJobStatusBase* job,
                                      bool* namesChanged);
[[nodiscard]] Status ExportSpssExtract(const std::string& syntaxPath, const std::string& dataPath,
                                       GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                                       GBuildDefinition* definition, bool useConstraint, LanguageNumber language,
                                       GJobStatusBase* job);
[[nodiscard]] Status ExportSasExtract(const std::string& syntaxPath, const std::string& dataPath,
                                      GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                                      GBuildDefinition* definition, bool useConstraint, LanguageNumber language,
                                      GJobStatusBase* job);
