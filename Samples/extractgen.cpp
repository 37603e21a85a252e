#include "Samples/extractgen.h"

#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"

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
  explicit Generator(std::uint32_t seed) : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state_ >> 33) % bound);
  }

 private:
  std::uint64_t state_;
};

std::string TwoDigits(std::uint32_t n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

Status MakeFieldFile(const std::string& path, std::int32_t field) {
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (exists) GLOG_CHECK(GNfile_Delete(path));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTableWithoutData(path, &table, ORBIS_FORMAT_LONG));
  Status st = GOrbis_SetDimensionName(table, 0, 0, GSAMPLES_PERSON_FIELDS[field].name);
  std::vector<std::string> codes;
  if (st == STATUS_OK) st = GSamples_PersonCodes(field, &codes);
  for (const std::string& code : codes) {
    if (st != STATUS_OK) break;
    std::int32_t item = 0;
    st = GOrbis_AddItem(table, 0, code, &item);
  }
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&table);
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(GOrbis_CloseTable(&table));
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
  GLOG_CHECK(store.SetText(language, GLNGDAT_TITLE, t.description));
  GLOG_CHECK(store.SetText(language, GLNGDAT_NOTES, t.notes));
  return STATUS_OK;
}

}  // namespace

Status GSamples_PersonRecords(std::uint32_t seed, std::int32_t count, std::vector<GSamplesPerson>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    Generator g(seed);
    out->clear();
    out->reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      GSamplesPerson p;
      p.region = TwoDigits(1 + g.Next(10));
      p.sex = g.Next(2) == 0 ? "1" : "2";
      p.age = static_cast<std::int32_t>(g.Next(100));
      p.year = 2001 + static_cast<std::int32_t>(g.Next(20));
      p.weight = 1 + static_cast<std::int32_t>(g.Next(500));
      p.incomeMissing = g.Next(20) == 0;
      p.income = p.incomeMissing || p.age < 15 ? 0.0 : static_cast<double>(g.Next(12000000)) / 100.0;
      out->push_back(std::move(p));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GSamples_PersonCodes(std::int32_t field, std::vector<std::string>* codes) {
  if (codes == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  codes->clear();
  try {
    switch (field) {
      case 0: for (std::uint32_t r = 1; r <= 10; ++r) codes->push_back(TwoDigits(r)); break;
      case 1: *codes = {"1", "2"}; break;
      case 2: for (int a = 0; a < 100; ++a) codes->push_back(std::to_string(a)); break;
      case 3: for (int y = 2001; y <= 2020; ++y) codes->push_back(std::to_string(y)); break;
      case 4: case 5: break;
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GSamples_BuildExtractDefinition(const std::string& folder, GBuildDefinition* definition) {
  if (definition == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::string qxx = base + GSAMPLES_EXTRACT_FILE;
  GLOG_CHECK(GOrbis_StartEngineNoStatus());
  Status st = STATUS_OK;
  for (std::int32_t f = 0; f < 6 && st == STATUS_OK; ++f) {
    std::string name = GSAMPLES_PERSON_FIELDS[f].name;
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    st = MakeFieldFile(base + "person_" + name + ".qxd", f);
  }
  const Status stopped = GOrbis_StopEngine();
  if (st == STATUS_OK) st = stopped;
  GLOG_CHECK(st);

  GBuildDefinition def;
  def.SetKind(GBLDDEF_EXTRACT);
  def.SetExtractPath(qxx);
  def.SetExtractIds(1214, 4711);
  GMultiLangText* store = nullptr;
  GLOG_CHECK(def.GetTextStore(&store));
  GLOG_CHECK(SetTexts(*store, GLANG_ENGLISH, kEnglish));
  GLOG_CHECK(SetTexts(*store, GLANG_FRENCH, kFrench));
  for (std::int32_t f = 0; f < 6; ++f) {
    const GSamplesPersonField& field = GSAMPLES_PERSON_FIELDS[f];
    std::string file = std::string("person_") + field.name + ".qxd";
    for (char& c : file) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    SourceFieldEntry* entry = nullptr;
    GLOG_CHECK(def.AddSourceField(field.name, field.type, "0", "0", "0", "0", base + file, qxx, 0, 0, &entry, true));
    const bool coded = std::string_view(field.type) == "Coded";
    GLOG_CHECK(entry->texts->AddLanguage(GLANG_ENGLISH));
    GLOG_CHECK(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_DIMENSION_NAME, field.english));
    GLOG_CHECK(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_TITLE,
                                     std::string(field.english) + (coded ? " of the person" : ", \"as reported\"")));
    GLOG_CHECK(entry->texts->SetText(GLANG_ENGLISH, GLNGDAT_CATEGORY, coded ? "Code" : "Amount"));
    GLOG_CHECK(entry->texts->AddLanguage(GLANG_FRENCH));
    GLOG_CHECK(entry->texts->SetText(GLANG_FRENCH, GLNGDAT_DIMENSION_NAME, field.french));
    GLOG_CHECK(entry->texts->SetText(GLANG_FRENCH, GLNGDAT_TITLE,
                                     std::string(field.french) + (coded ? " de la personne" : ", d\xE9" "clar\xE9")));
    GLOG_CHECK(entry->texts->SetText(GLANG_FRENCH, GLNGDAT_CATEGORY, coded ? "Code" : "Montant"));
  }
  GLOG_CHECK(def.SetWeightField(4));
  definition->Swap(def);
  return STATUS_OK;
}

Status GSamples_MakeExtract(const std::string& folder) {
  GBuildDefinition def;
  GLOG_CHECK(GSamples_BuildExtractDefinition(folder, &def));
  std::string path;
  GLOG_CHECK(def.GetFilePath(&path));
  GLOG_CHECK(GLdqxx_SaveDefinition(path, &def));
  return STATUS_OK;
}
