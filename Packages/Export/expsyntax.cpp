// The two-file extract exports: the SPSS command file and the SAS program beside the data file.
#include <cstdio>

#include "Blddef/blddef.h"
#include "Const/const.h"
#include "Export/export.h"
#include "Export/expextract.h"
#include "Export/expview_p.h"
#include "Langm/langm.h"
#include "Lngdat/lngdat.h"
#include "Log/log.h"
#include "Srcfld/srcfld.h"

namespace {

// Every line break placed in the syntax text is CR LF.
constexpr const char* kCrLf = "\r\n";
constexpr const char* kIndent = "   ";

// Keeps the first failure: a later status replaces only STATUS_OK. For example, OK then X gives X,
// and a further Y leaves X.
void Keep(Status* first, Status st) {
  if (*first == STATUS_OK && st != STATUS_OK) *first = st;
}

// Line breaks inside a text would break the line structure of the syntax.
std::string OneLine(const std::string& text) {
  // Each CR and each LF becomes its own blank, so the length is unchanged: "a\r\nb" becomes "a
  // b".
  std::string out = text;
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// Adds each line it is given to the text being built. Each line starts a new line, indented twice,
// after passing through fix_ with owner_. The stop flag is ignored. The string and the exporter
// are not owned.
class CommentSink : public LineSink {
 public:
  CommentSink(std::string* out, SyntaxExtractExporter* owner, std::string (*fix)(SyntaxExtractExporter*, const std::string&))
      : out_(out), owner_(owner), fix_(fix) {}
  Status WriteLine(const std::string& line, bool*) override {
    out_->append(kCrLf);
    out_->append(kIndent);
    out_->append(kIndent);
    out_->append(fix_(owner_, line));
    return STATUS_OK;
  }

 private:
  std::string* out_;
  SyntaxExtractExporter* owner_;
  std::string (*fix_)(SyntaxExtractExporter*, const std::string&);
};

}  // namespace

// --- Shared --------------------------------------------------------------------------------------

SyntaxExtractExporter::~SyntaxExtractExporter() = default;

// Wraps the text in single quotes and doubles any quote inside: O'Hara becomes 'O''Hara'. Line
// breaks become blanks first.
std::string SyntaxExtractExporter::Quote(const std::string& text) {
  std::string out = "'";
  for (char c : OneLine(text)) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

Status SyntaxExtractExporter::Append(const std::string& text) {
  try {
    // The syntax is only collected here. A failure of the string turns into a status through
    // GLOG_CATCH_ALL, and nothing reaches the disk before Finish.
    syntax_.append(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status SyntaxExtractExporter::Open(const std::string& syntaxPath, const std::string& dataPath,
                                   GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                                   GBuildDefinition* definition, bool useConstraint, LanguageNumber language,
                                   GJobStatusBase* job) {
  // The collected text is cleared before Setup, so an exporter that is reused starts empty.
  syntaxPath_ = syntaxPath;
  syntax_.clear();
  const Status st = Setup(dataPath, fields, chosen, definition, useConstraint, language, job);
  // A cancel is passed back untraced; any other failure is traced.
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

// Report zero prefix bytes, CR LF line ends, a header of length zero and no changed names. The
// file argument is not touched.
Status SyntaxExtractExporter::GetRecordPrefixWidth(std::uint32_t* width) {
  *width = 0;
  return STATUS_OK;
}
Status SyntaxExtractExporter::GetLineEnd(std::string* out) {
  *out = kCrLf;
  return STATUS_OK;
}
Status SyntaxExtractExporter::WriteHeader(GExportFile*, std::uint32_t* headerLength, bool* namesChanged) {
  *headerLength = 0;
  *namesChanged = false;
  return STATUS_OK;
}

// Builds one comment in the dialect's delimiters. It holds the title, then the line naming the
// definition file, then, when a selection is present, the lines describing the query. Each text
// passes through CommentText.
Status SyntaxExtractExporter::WriteSyntaxHeaderComment() {
  std::string opening, closing;
  GetCommentDelimiters(&opening, &closing);
  GMultiLangText* store = nullptr;
  GLOG_CHECK(definition_->GetTextStore(&store));
  std::string description;
  std::int32_t languages = 0;
  GLOG_CHECK(store->GetLanguageCount(&languages));
  // With no languages the title stays empty. CommentText then decides what stands there; for SPSS
  // that is "*".
  if (languages > 0) GLOG_CHECK(store->GetTextWithFallback(language_, GLNGDAT_TITLE, &description));
  std::string path, named;
  GLOG_CHECK(definition_->GetFilePath(&path));
  GLOG_CHECK(GLangm_FormatText(TextId{EXPORT_TEXT_DEFINITION_FILE}, &named, path));
  std::string s = opening + CommentText(description) + kCrLf + kIndent + CommentText(named);
  if (selectionPresent_) {
    CommentSink sink(&s, this, [](SyntaxExtractExporter* self, const std::string& line) {
      return self->CommentText(line);
    });
    GLOG_CHECK(GConst_DescribeQuery(*definition_, language_, &sink));
  }
  s += closing;
  s += kCrLf;
  return Append(s);
}

Status SyntaxExtractExporter::WriteVariableList() {
  std::string s = FormatDataHeader(recordLength_);
  std::uint32_t first = 1;
  // Columns run on from 1 without gaps. For example, widths 3 and 5 give V1 1-3 and V2 4-8.
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const std::uint32_t last = first + widths_[i] - 1;
    s += FormatVariableSpec(types_[i], static_cast<std::uint32_t>(i + 1), first, last);
    first = last + 1;
  }
  s += GetTerminator() + kCrLf;
  return Append(s);
}

Status SyntaxExtractExporter::WriteVariableLabels() {
  std::string s = GetVariableLabelsHeader();
  const std::string separator = GetLabelSeparator();
  // V numbers follow the position in chosen_, not the field index, and match those of
  // WriteVariableList.
  for (std::size_t i = 0; i < chosen_.size(); ++i) {
    std::string description;
    GLOG_CHECK(fields_->GetFieldDescription(chosen_[i].index, &description));
    s += std::string(kCrLf) + kIndent + "V" + std::to_string(i + 1) + separator + Quote(description);
  }
  s += GetTerminator() + kCrLf;
  return Append(s);
}

Status SyntaxExtractExporter::WriteValueLabels() {
  const std::string prefix = GetValueLabelPrefix();
  const std::string suffix = GetValueLabelSuffix();
  const std::string groupEnd = GetValueLabelGroupEnd();
  std::string terminator = GetTerminator();
  std::string s = GetValueLabelsHeader();
  const std::string separator = GetLabelSeparator();
  for (std::size_t i = 0; i < chosen_.size(); ++i) {
    // Only fields of type 'C' get a group of value labels.
    if (types_[i] != 'C') continue;
    s += std::string(kCrLf) + kIndent + prefix + "V" + std::to_string(i + 1) + suffix;
    // The field must be selected before ForEachCode walks its codes.
    GLOG_CHECK(fields_->Select(chosen_[i].index));
    bool stop = false;
    GLOG_CHECK(fields_->ForEachCode(
        [&](std::int32_t, const std::string& code, const std::string& label, bool*) -> Status {
          s += std::string(kCrLf) + kIndent + Quote(LabelledCode(code, widths_[i])) + separator +
               Quote(label.empty() ? code : label);
          return STATUS_OK;
        },
        &stop));
    s += groupEnd;
  }
  // When the group end is the same as the terminator, the last group has already closed the
  // statement, so only a line end is added.
  if (terminator == groupEnd) terminator = kCrLf;
  else terminator += kCrLf;
  s += terminator;
  return Append(s);
}

Status SyntaxExtractExporter::Finish(Status exportStatus) {
  Status st = STATUS_OK;
  // The syntax file is written only when the export succeeded. It is opened, written whole and
  // committed in one go.
  if (exportStatus == STATUS_OK) {
    GExportFile file;
    // Each failure of the file leaves its message: the file and the system's reason.
    st = file.Open(syntaxPath_);
    if (st == STATUS_OK) st = file.Write(syntax_);
    if (st == STATUS_OK) st = file.Commit();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
  // The base Finish always runs with the export status. A failure of the syntax file takes
  // precedence over a failure of the base.
  Keep(&st, ExtractExporter::Finish(exportStatus));
  return st;
}

// --- SPSS ----------------------------------------------------------------------------------------

Status SpssExtractExporter::GetMissingText(std::string* out) {
  // SPSS gets an empty text for missing values.
  out->clear();
  return STATUS_OK;
}

std::string SpssExtractExporter::FormatVariableSpec(char type, std::uint32_t n, std::uint32_t first,
                                                    std::uint32_t last) {
  std::string s = std::string(kCrLf) + kIndent + "V" + std::to_string(n) + " " + std::to_string(first) + "-" +
                  std::to_string(last);
  // A character field gets " (A)", as in "V2 4-8 (A)"; a numeric field has no format.
  if (type == 'C') s += " (A)";
  return s;
}

std::string SpssExtractExporter::FormatDataHeader(std::uint32_t) {
  // The record length is not needed for SPSS.
  return std::string(kCrLf) + "DATA LIST FILE=" + Quote(dataPath_) + " /";
}

void SpssExtractExporter::GetCommentDelimiters(std::string* opening, std::string* closing) {
  *opening = "* ";
  *closing = std::string(".") + kCrLf;
}

// A comment ends at a line that ends in a period and at a blank line: a period at the end of a
// line of text is dropped, and a blank line gets a star.
std::string SpssExtractExporter::CommentText(const std::string& text) {
  std::string out = OneLine(text);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ' || out.back() == '\t')) out.pop_back();
  if (out.empty()) out = "*";
  return out;
}

Status ExportSpssExtract(const std::string& syntaxPath, const std::string& dataPath, GSourceFieldList* fields,
                         const std::vector<std::int32_t>& chosen, GBuildDefinition* definition, bool useConstraint,
                         LanguageNumber language, GJobStatusBase* job) {
  SpssExtractExporter exporter;
  // If Open fails, Finish is not called.
  Status st = exporter.Open(syntaxPath, dataPath, fields, chosen, definition, useConstraint, language, job);
  if (st != STATUS_OK) return st;
  bool changed = false;
  // The data comes first. Each syntax step runs only while all earlier ones succeeded, and Finish
  // writes the syntax only when the status is still OK.
  st = exporter.WriteExtractData(&changed);
  if (st == STATUS_OK) st = exporter.WriteSyntaxHeaderComment();
  if (st == STATUS_OK) st = exporter.WriteVariableList();
  if (st == STATUS_OK) st = exporter.WriteVariableLabels();
  if (st == STATUS_OK) st = exporter.WriteValueLabels();
  Keep(&st, exporter.Finish(st));
  return st;
}

// --- SAS -----------------------------------------------------------------------------------------

Status SasExtractExporter::GetMissingText(std::string* out) {
  *out = ".";
  return STATUS_OK;
}

std::string SasExtractExporter::FormatVariableSpec(char type, std::uint32_t n, std::uint32_t first,
                                                   std::uint32_t last) {
  // A character field gets " $ ", as in "V2 $ 4-8"; a numeric one does not, as in "V2 4-8".
  return std::string(kCrLf) + kIndent + "V" + std::to_string(n) + (type == 'C' ? " $ " : " ") +
         std::to_string(first) + "-" + std::to_string(last);
}

std::string SasExtractExporter::FormatDataHeader(std::uint32_t recordLength) {
  // LRECL states the record length.
  return std::string(kCrLf) + "DATA;" + kCrLf + "INFILE " + Quote(dataPath_) + " LRECL=" +
         std::to_string(recordLength) + ";" + kCrLf + "INPUT";
}

void SasExtractExporter::GetCommentDelimiters(std::string* opening, std::string* closing) {
  *opening = "/* ";
  *closing = " */";
}

// "*/" inside the text would end the comment.
std::string SasExtractExporter::CommentText(const std::string& text) {
  std::string out = OneLine(text);
  for (std::size_t at = out.find("*/"); at != std::string::npos; at = out.find("*/", at + 2)) out.insert(at + 1, " ");
  return out;
}

Status SasExtractExporter::WriteSasFormatStatement() {
  std::string s = std::string(kCrLf) + "FORMAT";
  for (std::size_t i = 0; i < types_.size(); ++i) {
    // Gives each character field the format $VnFT., where n is its V number.
    if (types_[i] != 'C') continue;
    const std::string n = std::to_string(i + 1);
    s += std::string(kCrLf) + kIndent + "V" + n + " $V" + n + "FT.";
  }
  s += std::string(";") + kCrLf;
  return Append(s);
}

Status ExportSasExtract(const std::string& syntaxPath, const std::string& dataPath, GSourceFieldList* fields,
                        const std::vector<std::int32_t>& chosen, GBuildDefinition* definition, bool useConstraint,
                        LanguageNumber language, GJobStatusBase* job) {
  SasExtractExporter exporter;
  Status st = exporter.Open(syntaxPath, dataPath, fields, chosen, definition, useConstraint, language, job);
  if (st != STATUS_OK) return st;
  bool changed = false;
  st = exporter.WriteExtractData(&changed);
  // Unlike SPSS, the value labels come before the INPUT list, and the FORMAT statement comes last.
  if (st == STATUS_OK) st = exporter.WriteSyntaxHeaderComment();
  if (st == STATUS_OK) st = exporter.WriteValueLabels();
  if (st == STATUS_OK) st = exporter.WriteVariableList();
  if (st == STATUS_OK) st = exporter.WriteVariableLabels();
  if (st == STATUS_OK) st = exporter.WriteSasFormatStatement();
  Keep(&st, exporter.Finish(st));
  return st;
}
