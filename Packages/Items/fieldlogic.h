// What the OK buttons of the add-field and edit-field dialogs do, without a window.
//
// Both check what the user typed before anything reaches the table: an empty or blank name
// (text 10720), a name longer than 16 characters (text 498), a name starting with '_' (497), a
// name another field of the dimension has (496), a language name the program does not know (931)
// and, when editing, the label box cleared on the dimension's label field (32302). A refusal shows
// its text and answers 2: the dialog stays open and the table is as it was. Other failures are
// traced and returned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"

class GDimField;
class GViewModel;

inline constexpr TextId GFIELD_TEXT_NAME_IN_USE{496};
inline constexpr TextId GFIELD_TEXT_UNDERSCORE{497};
inline constexpr TextId GFIELD_TEXT_TOO_LONG{498};
inline constexpr TextId GFIELD_TEXT_NOT_LISTED{834};
inline constexpr TextId GFIELD_TEXT_NO_LANGUAGE{923};
inline constexpr TextId GFIELD_TEXT_UNKNOWN_LANGUAGE{931};
inline constexpr TextId GFIELD_TEXT_LABEL_FIELD{32302};
inline constexpr TextId GFIELD_TEXT_NO_NAME{10720};
inline constexpr std::size_t GFIELD_MAX_NAME = 16;

// The dimension view's field filter (hidden fields, fields that are no labels, fields of other
// languages).
struct GFieldFilter {
  bool hidden = false;
  bool notLabel = false;
  bool otherLanguages = false;
};

// What the add-field dialog holds at OK.
struct GAddFieldRequest {
  std::string name;
  std::string typeName;        // empty: no type chosen (5000)
  std::string languageText;    // the language combo's text; text 923 for none
  bool label = true;
};

// Adds the field to the current dimension; *listed tells whether the view lists it (text 834 is
// shown when it does not).
[[nodiscard]] Status GMarvix_AddFieldOk(GViewModel& vm, const GAddFieldRequest& request, LanguageNumber interfaceLanguage,
                                        bool* listed);

// What the edit-field dialog holds at OK.
struct GEditFieldRequest {
  std::string name;
  bool label = true;
  bool languageSelected = true;  // an entry of the language combo is selected
  std::string languageText;      // its text; text 923 for none
};

// Renames the field at listed position `field` of dimension d (as the filter counts it) and sets
// its label flag and language. Every check comes before the first change.
[[nodiscard]] Status GMarvix_EditFieldOk(GViewModel& vm, std::int32_t dimension, std::int32_t field,
                                         const GFieldFilter& filter, const GEditFieldRequest& request,
                                         LanguageNumber interfaceLanguage);

// Runs change on the view model's own copy of the nth field of dimension d (as the filter counts
// fields), so the view lists the field as changed; 5000 when there is no such field.
[[nodiscard]] Status GMarvix_EditNthField(GViewModel& vm, std::int32_t dimension, std::int32_t n,
                                          const GFieldFilter& filter, const std::function<Status(GDimField&)>& change);
