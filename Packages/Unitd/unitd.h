// The unit dialog (template 7280): a method field for one source field (the argument). The user
// picks a method from the methods not yet used on the argument by a series and names the new
// user-defined field; a name is proposed from the method's description. GUnitChoice holds what the
// dialog shows and answers, without a window: 7282 the field name, 7283 the argument, 7284 the
// list of method names.
#pragma once

#include <string>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Method/method.h"

class GBuildDefinition;

inline constexpr int GUNITD_TEMPLATE = 7280;
inline constexpr int GUNITD_NAME = 7282;
inline constexpr int GUNITD_ARGUMENT = 7283;
inline constexpr int GUNITD_METHODS = 7284;
inline constexpr std::size_t GUNITD_NAME_ROOM = 15;

// The name of the method field of code on argument: the one GKutil_ProposeMethodFieldName gives
// (the user field that has it already, else a whole description or method name that fits 15
// characters, made free by replacing its next-to-last character with "A", "B", ...).
[[nodiscard]] Status GUnitd_MakeDefaultName(const GBuildDefinition& definition, MethodCode code,
                                            LanguageNumber language, const std::string& argument, std::string* out);

class GUnitChoice {
 public:
  // Lists the methods in table order, leaving out those a series uses on the argument already
  // (except the edited field's own method); selects the given method (5000 when it is not
  // listed) and proposes a name when name is empty.
  [[nodiscard]] Status Init(const GBuildDefinition* definition, const std::string& argument, bool editing,
                            MethodCode code, const std::string& name, LanguageNumber language);
  // The user picked the method at row: its code and a new proposal.
  [[nodiscard]] Status Select(int row);
  // OK with the name typed: the field name and the method code the dialog hands back.
  [[nodiscard]] Status Accept(const std::string& typed, std::string* name, MethodCode* code) const;

  const std::vector<std::string>& Names() const { return names_; }
  int Selection() const { return selection_; }
  const std::string& Proposal() const { return proposal_; }
  const std::string& Argument() const { return argument_; }

 private:
  const GBuildDefinition* definition_ = nullptr;
  std::string argument_;
  LanguageNumber language_ = GLANG_ENGLISH;
  std::vector<MethodCode> codes_;
  std::vector<std::string> names_;
  int selection_ = -1;
  std::string proposal_;
};

// Runs the dialog (the interface language's texts). name and code in: the proposal and the method
// first selected; out after OK: the chosen ones. 2 after Cancel, with both unchanged.
[[nodiscard]] Status GUnitd_RunDialog(const GBuildDefinition* definition, const std::string& argument, bool editing,
                                      std::string* name, MethodCode* code);
