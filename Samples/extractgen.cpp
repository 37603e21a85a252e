/*
 * Generates reproducible sample person records and writes them as an extract: one field data file
 * per field plus a definition that points at them. A PersonStream turns a seeded Generator into
 * records one at a time. PersonCodes and PersonNumbers wrap a stream as the sources that the
 * extract writers pull from and rewind, so no record list is ever held. MakeFieldFile builds each
 * field file under a work name and renames it into place. GSamples_BuildExtractDefinition writes
 * all six field files while the engine runs, then assembles the definition's texts and fields;
 * GSamples_MakeExtract saves that definition.
 */
#include "Samples/extractgen.h"

#include <cerrno>
#include <cstdio>

#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"

// The index into this table is the field number used throughout: 0 REGION, 1 SEX, 2 AGE, 3 YEAR, 4
// WEIGHT, 5 INCOME. IsCoded decides coded versus numeric by the type text "Coded".
const GSamplesPersonField GSAMPLES_PERSON_FIELDS[6] = {
    {"REGION", "Coded", "Region", "R\xE9gion"},
    {"SEX", "Coded", "Sex", "Sexe"},
    {"AGE", "Coded", "Age", "\xC2ge"},
    {"YEAR", "Coded", "Year", "Ann\xE9" "e"},
    {"WEIGHT", "Raw", "Weight", "Poids"},
    {"INCOME", "Raw", "Income, yearly", "Revenu, annuel"},
};

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX constants); the high bits are used.
class Generator {
 public:
  // The seed goes through one multiply-add before the first step, so nearby seeds start from
  // unrelated states. Only unsigned 64-bit wraparound arithmetic is used, so every machine gets
  // the same sequence.
  explicit Generator(std::uint32_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 31 bits and reduces them by bound, so bound must be nonzero; for example,
    // Next(10) gives 0 to 9.
    return static_cast<std::uint32_t>((state_ >> 33) % bound);
  }

 private:
  std::uint64_t state_;
};

// Expects n from 0 to 99: 7 gives "07" and 10 gives "10".
std::string TwoDigits(std::uint32_t n) {
  std::string text(2, '0');
  text[0] = static_cast<char>('0' + n / 10);
  text[1] = static_cast<char>('0' + n % 10);
  return text;
}

// Written into every field file and into the definition; the two must agree.
constexpr std::int32_t kSerialId = 1214;
constexpr std::int32_t kProcessId = 4711;

// The item index of a coded field's value in a record (the position of its code in the list).
std::int32_t CodeOf(std::int32_t field, const GSamplesPerson& p) {
  switch (field) {
    // Region "07" becomes item 6, because the list runs "01" to "10" and item 0 is "01".
    case 0: return (p.region[0] - '0') * 10 + (p.region[1] - '0') - 1;
    case 1: return p.sex == "1" ? 0 : 1;
    // Age needs no offset because its code list is "0" to "99" in order; a year of 2005 becomes
    // item 4 of the list "2001" to "2020".
    case 2: return p.age;
    case 3: return p.year - 2001;
    // WEIGHT and INCOME have no code list, so they get 0.
    default: return 0;
  }
}

// The records of a seed, made one by one: the sources walk them again from the start on Rewind,
// so an extract of any size is written without holding its records.
class PersonStream {
 public:
  PersonStream(std::uint32_t seed, std::int32_t count) : seed_(seed), count_(count), generator_(seed) {}
  // The draws happen in a fixed order: region, sex, age, year, weight, missing flag, then income.
  // Reordering them or adding a draw changes every later record for the same seed.
  bool Next(GSamplesPerson* p) {
    if (at_ >= count_) return false;
    ++at_;
    p->region = TwoDigits(1 + generator_.Next(10));
    p->sex.assign(1, generator_.Next(2) == 0 ? '1' : '2');
    p->age = static_cast<std::int32_t>(generator_.Next(100));
    p->year = 2001 + static_cast<std::int32_t>(generator_.Next(20));
    p->weight = 1 + static_cast<std::int32_t>(generator_.Next(500));
    p->incomeMissing = generator_.Next(20) == 0;
    // The income draw happens only for a present income at age 15 or over, so a record uses six or
    // seven draws. Incomes range from 0.00 to 119999.99. A person under 15 gets 0 and is not
    // marked missing.
    p->income = p->incomeMissing || p->age < 15 ? 0.0 : static_cast<double>(generator_.Next(12000000)) / 100.0;
    return true;
  }
  void Rewind() {
    // Rebuilding the generator from the stored seed replays exactly the same records from the
    // first one.
    generator_ = Generator(seed_);
    at_ = 0;
  }
  std::int32_t Count() const { return count_; }

 private:
  std::uint32_t seed_;
  std::int32_t count_;
  Generator generator_;
  std::int32_t at_ = 0;
};

class PersonCodes : public ExtractCodeSource {
 public:
  // Always uses GSAMPLES_PERSON_SEED, so the field files hold that seed's records whatever other
  // seed a caller uses elsewhere.
  PersonCodes(std::int32_t field, std::int32_t count) : field_(field), people_(GSAMPLES_PERSON_SEED, count) {}
  Status Next(bool* found, std::int32_t* code) override {
    *found = people_.Next(&person_);
    // code is written only when a record was produced; at the end *found is false and code is left
    // as it was.
    if (*found) *code = CodeOf(field_, person_);
    return STATUS_OK;
  }
  Status Rewind(bool* empty) override {
    people_.Rewind();
    *empty = people_.Count() == 0;
    return STATUS_OK;
  }

 private:
  std::int32_t field_;
  PersonStream people_;
  GSamplesPerson person_;
};

class PersonNumbers : public ExtractNumberSource {
 public:
  PersonNumbers(std::int32_t field, std::int32_t count) : field_(field), people_(GSAMPLES_PERSON_SEED, count) {}
  Status Next(bool* found, bool* missing, double* value) override {
    *found = people_.Next(&person_);
    // At the end, missing and value are left untouched. Otherwise, only INCOME can be missing, and
    // any field other than 5 reports the weight.
    if (!*found) return STATUS_OK;
    *missing = field_ == 5 && person_.incomeMissing;
    *value = field_ == 5 ? person_.income : person_.weight;
    return STATUS_OK;
  }
  // INCOME reports a scale of 0.01 and every other field 1.0.
  Status Scale(double* scale) override {
    *scale = field_ == 5 ? 0.01 : 1.0;
    return STATUS_OK;
  }
  Status Rewind(bool* empty) override {
    people_.Rewind();
    *empty = people_.Count() == 0;
    return STATUS_OK;
  }

 private:
  std::int32_t field_;
  PersonStream people_;
  GSamplesPerson person_;
};

bool IsCoded(std::int32_t field) { return std::string_view(GSAMPLES_PERSON_FIELDS[field].type) == "Coded"; }

// A field's description and label in English and French.
std::string Description(std::int32_t field, LanguageNumber language) {
  const GSamplesPersonField& f = GSAMPLES_PERSON_FIELDS[field];
  // For example, REGION gets "Region of the person" and INCOME gets "Income, yearly, \"as
  // reported\"". The French branch adds its own suffix the same way.
  if (language == GLANG_ENGLISH) return std::string(f.english) + (IsCoded(field) ? " of the person" : ", \"as reported\"");
  return std::string(f.french) + (IsCoded(field) ? " de la personne" : ", d\xE9" "clar\xE9");
}
std::string Label(std::int32_t field, LanguageNumber language) {
  if (IsCoded(field)) return "Code";
  return language == GLANG_ENGLISH ? "Amount" : "Montant";
}

// The field's texts live in its data file: dimension 0's name, the table's title (description)
// and category (label), in English and French.
Status SetFieldFileTexts(TableHandle table, std::int32_t field) {
  const GSamplesPersonField& f = GSAMPLES_PERSON_FIELDS[field];
  // Each language is added to the table before its texts are set in it.
  for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
    GLOG_CHECK(GOrbis_AddLanguage(table, l));
    GLOG_CHECK(GOrbis_SetDimensionName(table, 0, l, l == GLANG_ENGLISH ? f.english : f.french));
    GLOG_CHECK(GOrbis_SetTableTitle(table, l, Description(field, l)));
    GLOG_CHECK(GOrbis_SetTableCategory(table, l, Label(field, l)));
  }
  return STATUS_OK;
}

Status FillFieldFile(TableHandle table, std::int32_t field, std::int32_t count) {
  GLOG_CHECK(SetFieldFileTexts(table, field));
  std::vector<std::string> codes;
  GLOG_CHECK(GSamples_PersonCodes(field, &codes));
  for (const std::string& code : codes) {
    std::int32_t item = 0;
    GLOG_CHECK(GOrbis_AddItem(table, 0, code, &item));
  }
  // Only WEIGHT and INCOME have an empty code list, so only they are written as numeric extracts.
  const bool numeric = codes.empty();
  GLOG_CHECK(GOrbis_MakeExtract(table, numeric ? 1 : 0, numeric ? ORBIS_EXTRACT_NUMERIC : ORBIS_EXTRACT_CODED, 0));
  GLOG_CHECK(GOrbis_SetExtractLabel(table, GSAMPLES_PERSON_FIELDS[field].english));
  GLOG_CHECK(GOrbis_SetExtractInfoWord0(table, kSerialId));
  GLOG_CHECK(GOrbis_SetExtractInfoWord1(table, kProcessId));
  if (numeric) {
    PersonNumbers numbers(field, count);
    GLOG_CHECK(GOrbis_WriteExtractNumbers(table, count, &numbers));
  }
  PersonCodes source(field, count);
  GLOG_CHECK(GOrbis_WriteExtractCodes(table, count, &source));
  return STATUS_OK;
}

// The file is made under a private name beside path (".mksamples.<name>", which the next run of
// mksamples removes when a run was stopped) and renamed over path once complete, so a stop never
// leaves an empty or half-made field file under its own name.
Status MakeFieldFile(const std::string& path, std::int32_t field, std::int32_t count) {
  // For example, "out/person_age.qxd" is built as "out/.mksamples.person_age.qxd", and a bare name
  // gets only the prefix.
  const std::size_t slash = path.find_last_of('/');
  const std::string work = slash == std::string::npos ? ".mksamples." + path
                                                      : path.substr(0, slash + 1) + ".mksamples." + path.substr(slash + 1);
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(work, &exists));
  // A work file left by a stopped run is removed first, so the table is created anew.
  if (exists) GLOG_CHECK(GNfile_Delete(work));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTableWithoutData(work, &table, ORBIS_FORMAT_LONG));
  const Status st = FillFieldFile(table, field, count);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(GOrbis_CloseTable(&table));
  if (std::rename(work.c_str(), path.c_str()) != 0) {
    // errno is saved before remove, which could change it.
    const int error = errno;
    (void)std::remove(work.c_str());
    return GLOG_TRACE_SYSTEM(error);
  }
  return STATUS_OK;
}

struct Texts {
  const char* author;
  const char* category;
  const char* keywords;
  const char* description;
  const char* notes;
};

constexpr Texts kEnglish = {
    "Statistics office, sample data", "Population", "persons,income,regions",
    "Persons by region, sex, age and year, with income",
    "Generated records for trying the builder. Income is missing for about one person in twenty; the "
    "weight is a whole number.\r\nNo real person is described."};
constexpr Texts kFrench = {
    "Office statistique, donn\xE9" "es d'exemple", "Population", "personnes,revenu,r\xE9gions",
    "Personnes par r\xE9gion, sexe, \xE2ge et ann\xE9" "e, avec le revenu",
    "Enregistrements g\xE9n\xE9r\xE9s pour essayer le constructeur. Le revenu manque pour environ une personne sur "
    "vingt."};

Status SetTexts(GMultiLangText& store, LanguageNumber language, const Texts& t) {
  GLOG_CHECK(store.AddLanguage(language));
  GLOG_CHECK(store.SetText(language, GLNGDAT_AUTHOR, t.author));
  GLOG_CHECK(store.SetText(language, GLNGDAT_CATEGORY, t.category));
  GLOG_CHECK(store.SetText(language, GLNGDAT_KEYWORDS, t.keywords));
  // The extract's description is stored as its title.
  GLOG_CHECK(store.SetText(language, GLNGDAT_TITLE, t.description));
  GLOG_CHECK(store.SetText(language, GLNGDAT_NOTES, t.notes));
  return STATUS_OK;
}

}  // namespace

Status GSamples_PersonRecords(std::uint32_t seed, std::int32_t count, std::vector<GSamplesPerson>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A negative count fails; a count of zero leaves an empty vector.
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    PersonStream people(seed, count);
    out->clear();
    out->reserve(static_cast<std::size_t>(count));
    GSamplesPerson p;
    while (people.Next(&p)) out->push_back(p);
  }
  // Allocation failures from reserve or push_back inside the try block are handled by
  // GLOG_CATCH_ALL.
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GSamples_ForEachPerson(std::uint32_t seed, std::int32_t count,
                              Status (*visit)(const GSamplesPerson& person, void* user), void* user) {
  if (visit == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  PersonStream people(seed, count);
  GSamplesPerson p;
  while (people.Next(&p)) GLOG_CHECK(visit(p, user));
  return STATUS_OK;
}

Status GSamples_PersonCodes(std::int32_t field, std::vector<std::string>* codes) {
  if (codes == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  codes->clear();
  try {
    switch (field) {
      // These lists follow the item order that CodeOf assumes.
      case 0: for (std::uint32_t r = 1; r <= 10; ++r) codes->push_back(TwoDigits(r)); break;
      case 1: *codes = {"1", "2"}; break;
      case 2: for (int a = 0; a < 100; ++a) codes->push_back(std::to_string(a)); break;
      case 3: for (int y = 2001; y <= 2020; ++y) codes->push_back(std::to_string(y)); break;
      case 4: case 5: break;
      // Any field number outside 0 to 5 fails.
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GSamples_BuildExtractDefinition(const std::string& folder, GBuildDefinition* definition, std::int32_t count) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  // A slash is added unless folder is empty or already ends in one; an empty folder gives names
  // relative to the working directory.
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::string qxx = base + GSAMPLES_EXTRACT_FILE;
  // The engine runs only while the field files are written and is stopped before the definition is
  // assembled.
  GLOG_CHECK(GOrbis_StartEngineNoStatus());
  Status st = STATUS_OK;
  // The loop stops at the first field that fails, and the engine is still stopped.
  for (std::int32_t f = 0; f < 6 && st == STATUS_OK; ++f) {
    std::string name = GSAMPLES_PERSON_FIELDS[f].name;
    // The file name is the lowercase field name, so INCOME gives person_income.qxd.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    st = MakeFieldFile(base + "person_" + name + ".qxd", f, count);
  }
  const Status stopped = GOrbis_StopEngine();
  // The stop status is reported only when every field file was written, so it never hides the
  // first error.
  if (st == STATUS_OK) st = stopped;
  GLOG_CHECK(st);

  GBuildDefinition def;
  def.SetKind(GBLDDEF_EXTRACT);
  def.SetExtractPath(qxx);
  def.SetExtractIds(kSerialId, kProcessId);
  GMultiLangText* store = nullptr;
  GLOG_CHECK(def.GetTextStore(&store));
  GLOG_CHECK(SetTexts(*store, GLANG_ENGLISH, kEnglish));
  GLOG_CHECK(SetTexts(*store, GLANG_FRENCH, kFrench));
  for (std::int32_t f = 0; f < 6; ++f) {
    const GSamplesPersonField& field = GSAMPLES_PERSON_FIELDS[f];
    std::string file = std::string("person_") + field.name + ".qxd";
    // This produces the same lowercase names as the loop above, because "person_" is already
    // lowercase.
    for (char& c : file) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(def.AddSourceField(field.name, field.type, "0", "0", "0", "0", base + file, qxx, 0, 0, &entry, true));
    for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
      GLOG_CHECK(entry->texts->AddLanguage(l));
      GLOG_CHECK(entry->texts->SetText(l, GLNGDAT_DIMENSION_NAME, l == GLANG_ENGLISH ? field.english : field.french));
      GLOG_CHECK(entry->texts->SetText(l, GLNGDAT_TITLE, Description(f, l)));
      GLOG_CHECK(entry->texts->SetText(l, GLNGDAT_CATEGORY, Label(f, l)));
    }
  }
  // Field 4 is WEIGHT in GSAMPLES_PERSON_FIELDS.
  GLOG_CHECK(def.SetWeightField(4));
  // The definition is built locally and swapped in only at the end, so on any failure the caller's
  // definition is unchanged.
  definition->Swap(def);
  return STATUS_OK;
}

Status GSamples_MakeExtract(const std::string& folder, std::int32_t count) {
  // The writer reads the fields' texts from their data files, so the engine runs throughout.
  GLOG_CHECK(GOrbis_StartEngineNoStatus());
  GBuildDefinition def;
  std::string path;
  Status st = GSamples_BuildExtractDefinition(folder, &def, count);
  // The path comes from the definition, which was given folder/person.qxx as its extract path.
  if (st == STATUS_OK) st = def.GetFilePath(&path);
  if (st == STATUS_OK) st = GLdqxx_SaveDefinition(path, &def);
  const Status stopped = GOrbis_StopEngine();
  if (st == STATUS_OK) st = stopped;
  GLOG_CHECK(st);
  return STATUS_OK;
}
