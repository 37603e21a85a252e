// The weight-field command of the builder: the user picks the numeric source field whose value
// weights every record of a build, or none (pick-list template 5550).
#pragma once

#include "Blddef/blddef.h"
#include "Lang/lang.h"
#include "Log/status.h"
#include "Lstdlg/lstdlg.h"

inline constexpr DialogTemplateId GWGTFLD_TEMPLATE = 5550;

// The numeric source fields of a definition in source-field order: the id is the source-field
// index, the text the field's name (text kind 8) in the language, else the fallback language.
class GWgtfldNumericFields : public GListEnumerator {
 public:
  GWgtfldNumericFields(const GBuildDefinition* definition, LanguageNumber language, LanguageNumber fallback)
      : definition_(definition), language_(language), fallback_(fallback) {}
  [[nodiscard]] Status Next(int* id, std::string* text, bool* more) override;
  [[nodiscard]] Status Reset() override;

 private:
  const GBuildDefinition* definition_;
  LanguageNumber language_;
  LanguageNumber fallback_;
  std::int32_t next_ = 0;
};

// What runs the pick list: GLstdlg_Choose, or a test's stand-in.
using GWgtfldChooser = Status (*)(const GResid& ids, GListEnumerator* items, bool* chosen, int* id);

// Lets the user choose; the box on sets the chosen field as weight field, off clears it. The
// definition is marked modified only when the choice changed. 2 when the user cancelled.
[[nodiscard]] Status GWgtfld_ChooseWeightField(GBuildDefinition* definition, LanguageNumber language,
                                               LanguageNumber fallback);
[[nodiscard]] Status GWgtfld_ChooseWeightFieldWith(GBuildDefinition* definition, LanguageNumber language,
                                                   LanguageNumber fallback, GWgtfldChooser choose);
