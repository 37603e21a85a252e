// Texts of an object in several languages: for each language the object has, six text attributes
// chosen by a bit.
//
// Tables and build definitions keep their descriptive texts per language; the summary, HTML and
// definition-file code collect them into one GMultiLangText and read the text of a language, or
// of the first of the user's preferred languages that the object has, falling back to the
// fallback language when a text is empty. As the program fills it: bit 1 the author, 2 the
// category, 4 the keywords, 8 a dimension's name, 16 the notes, 32 the title (a dimension's
// description); the class gives the bits no meaning of its own.
//
// The fallback language is the first language added to an empty object; removing languages
// never changes it.
//
// Checks shared by every operation: a language number of 13 or more (or below 0) gives 6430; a bit
// of 0 or 255 gives 6912, any other bit that is not 1, 2, 4, 8, 16 or 32 gives 5000; a language
// without a row gives 6911 where a row is needed; an object without its table (its construction
// failed, or the language table was found broken when the package started) answers 5000.
#pragma once

#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"
#include "callbk.h"
#include "collect.h"
#include "ptr.h"

inline constexpr Status STATUS_LNGDAT_NO_LANGUAGE = 6911;
inline constexpr Status STATUS_LNGDAT_BAD_BIT = 6912;

inline constexpr std::uint32_t GLNGDAT_AUTHOR = 1;
inline constexpr std::uint32_t GLNGDAT_CATEGORY = 2;
inline constexpr std::uint32_t GLNGDAT_KEYWORDS = 4;
inline constexpr std::uint32_t GLNGDAT_DIMENSION_NAME = 8;
inline constexpr std::uint32_t GLNGDAT_NOTES = 16;
inline constexpr std::uint32_t GLNGDAT_TITLE = 32;

// The interface of multilingual texts.
class GMultiLangTextBase : public RefObject {
 public:
  ~GMultiLangTextBase() override = default;

  // Creates the language's row (six empty texts) when it has none; the first row of an empty
  // object makes its language the fallback language.
  [[nodiscard]] virtual Status AddLanguage(LanguageNumber language) = 0;
  // Frees the language's row; nothing when it has none.
  [[nodiscard]] virtual Status RemoveLanguage(LanguageNumber language) = 0;
  [[nodiscard]] virtual Status RemoveAllLanguages() = 0;
  // Visits the languages 1 to 12 that have a row, in ascending order, until the visitor sets
  // *stop or fails (its failure is returned). An object without languages visits 0 once.
  [[nodiscard]] virtual Status ForEachLanguage(Callback<LanguageNumber>* visitor, bool* stop) = 0;
  // The language's text; when it is empty, the fallback language's (empty when that language has
  // no row).
  [[nodiscard]] virtual Status GetTextWithFallback(LanguageNumber language, std::uint32_t bit,
                                                   std::string* out) const = 0;
  [[nodiscard]] virtual Status GetLanguageCount(std::int32_t* out) const = 0;
  // The text in the language GetPreferredLanguage chooses.
  [[nodiscard]] virtual Status GetPreferredText(const Collection<LanguageNumber>* preferences,
                                                std::uint32_t bit, std::string* out) const = 0;
  // The first language of the list that has a row, else the fallback language. 6911 for an
  // object without languages; a failure of the list is returned.
  [[nodiscard]] virtual Status GetPreferredLanguage(const Collection<LanguageNumber>* preferences,
                                                    LanguageNumber* out) const = 0;
  [[nodiscard]] virtual Status HasLanguage(LanguageNumber language, bool* out) const = 0;
  [[nodiscard]] virtual Status SetText(LanguageNumber language, std::uint32_t bit,
                                       const std::string& text) = 0;
  // Sets the text into every present language, unless one of them already has a text there.
  [[nodiscard]] virtual Status SetTextWhereEmpty(std::uint32_t bit, const std::string& text) = 0;
};

class GMultiLangText : public GMultiLangTextBase {
 public:
  GMultiLangText();
  ~GMultiLangText() override;
  GMultiLangText(const GMultiLangText&) = delete;
  GMultiLangText& operator=(const GMultiLangText&) = delete;

  [[nodiscard]] Status AddLanguage(LanguageNumber language) override;
  [[nodiscard]] Status RemoveLanguage(LanguageNumber language) override;
  [[nodiscard]] Status RemoveAllLanguages() override;
  [[nodiscard]] Status ForEachLanguage(Callback<LanguageNumber>* visitor, bool* stop) override;
  [[nodiscard]] Status GetTextWithFallback(LanguageNumber language, std::uint32_t bit,
                                           std::string* out) const override;
  [[nodiscard]] Status GetLanguageCount(std::int32_t* out) const override;
  [[nodiscard]] Status GetPreferredText(const Collection<LanguageNumber>* preferences, std::uint32_t bit,
                                        std::string* out) const override;
  [[nodiscard]] Status GetPreferredLanguage(const Collection<LanguageNumber>* preferences,
                                            LanguageNumber* out) const override;
  [[nodiscard]] Status HasLanguage(LanguageNumber language, bool* out) const override;
  [[nodiscard]] Status SetText(LanguageNumber language, std::uint32_t bit, const std::string& text) override;
  [[nodiscard]] Status SetTextWhereEmpty(std::uint32_t bit, const std::string& text) override;

  // The language's text, without fallback.
  [[nodiscard]] Status GetText(LanguageNumber language, std::uint32_t bit, std::string* out) const;

 private:
  struct Table;
  Table* table_ = nullptr;
};
