/*
 * Tests the formula parser from end to end: each case parses a text, binds its names through the
 * two callbacks, then evaluates the bound tree with one value per name id. The Formula helper owns
 * a parser and a tree. It parses in its constructor, binds on request against the Names table, and
 * releases both in its destructor. Eval turns the bound slot ids into a value list in slot order.
 * Cases cover the status and position of syntax errors, the limits on text, nodes and tokens,
 * arithmetic and missing values, slot order, bind-time type errors, coded comparisons, and error
 * texts.
 */
#include "Parse/parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Langm/langm.h"

namespace {

// Names the tests know: numeric names get ids from 100 on, coded names from 200 on.
struct Names {
  // Name to (id, type) pairs that NameCallback answers from; a test may add entries before Bind,
  // as the long-name test does.
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> known = {
      {"a", {100, GPARSE_NUMERIC}}, {"b", {101, GPARSE_NUMERIC}},     {"sales", {102, GPARSE_NUMERIC}},
      {"m", {103, GPARSE_NUMERIC}}, {"x", {104, GPARSE_NUMERIC}},     {"a[1]", {105, GPARSE_NUMERIC}},
      {"sex", {200, GPARSE_CODED}}, {"region", {201, GPARSE_CODED}},
  };
  // Every name NameCallback was asked for, in call order with repeats kept, so tests can count
  // lookups per occurrence.
  std::vector<std::string> calls;
};

// Bind's name lookup, with user being the Formula's Names. The name is logged before the lookup,
// so refused names are recorded too. An unknown name returns GPARSE_UNKNOWN_NAME and leaves id and
// type unset.
Status NameCallback(const std::string& name, void* user, std::int32_t* id, std::int32_t* type) {
  auto* names = static_cast<Names*>(user);
  names->calls.push_back(name);
  const auto it = names->known.find(name);
  if (it == names->known.end()) return GPARSE_UNKNOWN_NAME;
  *id = it->second.first;
  *type = it->second.second;
  return STATUS_OK;
}

// The code of a string for a coded name: "M" is 1 and "F" is 2 for sex; anything else -1.
Status StringCallback(const std::string& text, std::int32_t nameId, void*, std::int32_t* coded) {
  *coded = -1;
  // Only name id 200 (sex) has codes, so any text checked against region (201) converts to -1.
  if (nameId == 200 && text == "M") *coded = 1;
  if (nameId == 200 && text == "F") *coded = 2;
  return STATUS_OK;
}

// The parse status is kept rather than asserted, so syntax-error tests can still read the failure
// position through parser().
class Formula {
 public:
  explicit Formula(const std::string& text) {
    // Parsing runs only when InitParser succeeded, so status_ holds the first failure.
    status_ = GParse_InitParser(&parser_, text);
    if (status_ == STATUS_OK) status_ = GParse_ParseFormula(&parser_);
  }
  ~Formula() {
    // The tree is released before the parser it was initialised from in Bind.
    GParse_ReleaseTree(&tree_);
    GParse_FreeParser(&parser_);
  }
  Status parseStatus() const { return status_; }
  const FormulaParser& parser() const { return parser_; }

  // The tree is re-initialised on each call, so binding again starts afresh. BindNames fills ids_
  // with the name id of each slot and slots_ with their count. Passing nullptr for strings binds
  // with no string conversion.
  Status Bind(GParse_StringCallback strings = StringCallback) {
    GParse_InitTree(&tree_, &parser_);
    return GParse_BindNames(&tree_, &ids_, &slots_, strings, nullptr, NameCallback, &names_);
  }
  // Evaluates with the value of each slot taken from its name id.
  Status Eval(const std::map<std::int32_t, FormulaValue>& byId, FormulaValue* out) {
    std::vector<FormulaValue> values;
    // Values go in slot order, so "[a] - [b]" takes b's value first. at() throws when a bound id
    // has no entry, so every test must supply a value for each name it binds.
    for (std::int32_t id : ids_) values.push_back(byId.at(id));
    return GParse_Evaluate(&tree_, values, out);
  }
  FormulaTree& tree() { return tree_; }
  const std::vector<std::int32_t>& ids() const { return ids_; }
  std::int32_t slots() const { return slots_; }
  Names& names() { return names_; }

 private:
  FormulaParser parser_;
  FormulaTree tree_;
  Status status_ = STATUS_OK;
  Names names_;
  std::vector<std::int32_t> ids_;
  std::int32_t slots_ = -1;
};

// The missing flag marks a value as missing, as the MissingValues cases need.
FormulaValue Number(double v, bool missing = false) {
  FormulaValue value;
  value.number = v;
  value.missing = missing;
  return value;
}
FormulaValue Coded(std::int32_t code) {
  FormulaValue value;
  value.kind = GPARSE_CODED;
  value.coded = code;
  return value;
}

// Positions count from 0 and point at the failing token. For example, "1 2" fails at 2, where the
// second number starts, and "   " fails at 3, the end of the text.
TEST(ParseTest, SyntaxErrorsGiveTheirStatusAndPosition) {
  struct Case {
    const char* text;
    Status status;
    std::int32_t position;
  };
  const Case cases[] = {
      {"", GPARSE_OPERAND_EXPECTED, 0},
      {"   ", GPARSE_OPERAND_EXPECTED, 3},
      {"1 2", GPARSE_UNEXPECTED_TOKEN, 2},
      {"(1", GPARSE_UNEXPECTED_TOKEN, 2},
      {"[a", GPARSE_UNCLOSED_BRACKET, 0},
      {"1 => 2", GPARSE_BAD_OPERATOR, 2},
      {"1+-2", GPARSE_BAD_OPERATOR, 1},
      {"1 + 'a'", GPARSE_OPERAND_EXPECTED, 4},
      {"'a' + 1", GPARSE_OPERAND_EXPECTED, 0},
      {"1 + [a", GPARSE_TOO_COMPLEX, 4},
      {"1 + \"abc", GPARSE_TOO_COMPLEX, 4},
      {"\"abc", GPARSE_UNCLOSED_QUOTE, 0},
      {"if 1 then 2 endif", GPARSE_UNEXPECTED_TOKEN, 12},
      {"1 + if 1 then 2 else 3 endif", GPARSE_OPERAND_EXPECTED, 4},
      {"- a", GPARSE_OPERAND_EXPECTED, 2},
      {"1 * )", GPARSE_OPERAND_EXPECTED, 4},
      {"a_b", GPARSE_BAD_OPERATOR, 1},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    EXPECT_EQ(f.parseStatus(), c.status) << c.text;
    EXPECT_EQ(f.parser().position, c.position) << c.text;
  }
}

// The run "=>=" starts at 6, and operatorEnd 9 lies just past its last character; in "1 + 2" the
// run "+" at 2 ends at 3.
TEST(ParseTest, OperatorEndFollowsTheLastOperatorRun) {
  Formula bad("1 + 2 =>= 3");
  EXPECT_EQ(bad.parseStatus(), GPARSE_BAD_OPERATOR);
  EXPECT_EQ(bad.parser().position, 6);
  EXPECT_EQ(bad.parser().operatorEnd, 9);
  Formula good("1 + 2");
  EXPECT_EQ(good.parseStatus(), STATUS_OK);
  EXPECT_EQ(good.parser().operatorEnd, 3);
}

TEST(ParseTest, TextLengthLimit) {
  FormulaParser parser;
  // 255 characters parse, but 256 are already refused by InitParser, before any parse.
  EXPECT_EQ(GParse_InitParser(&parser, std::string(255, '1')), STATUS_OK);
  EXPECT_EQ(GParse_ParseFormula(&parser), STATUS_OK);
  EXPECT_EQ(GParse_InitParser(&parser, std::string(256, '1')), GPARSE_TEXT_TOO_LONG);
  GParse_FreeParser(&parser);
}

TEST(ParseTest, NodeLimitIs200) {
  // n numbers joined by '+' use 2n - 1 nodes.
  std::string fits = "1";
  // 1 plus 99 "+1" gives 100 numbers, so 2*100-1 = 199 nodes. One more "+1" gives 101 numbers and
  // 201 nodes, past the limit.
  for (int i = 1; i < 100; ++i) fits += "+1";  // 199 nodes
  Formula ok(fits);
  EXPECT_EQ(ok.parseStatus(), STATUS_OK);
  EXPECT_EQ(ok.parser().nodeCount, 199);
  Formula over(fits + "+1");  // 201 nodes
  EXPECT_EQ(over.parseStatus(), GPARSE_TOO_COMPLEX);
}

// Over-long names and strings would not fit their nodes: they are refused at their token,
// never cut into a shorter (and possibly different) name.
TEST(ParseTest, OverLongNamesAndStringsAreRefusedAtTheirToken) {
  // The cases show that 43 name characters and 39 string characters fit. One more fails at the
  // token's start: 4 after "1 + ", or 6 at the second string's opening quote.
  const std::string name43(43, 'n');
  const std::string string39(39, 's');
  struct Case {
    std::string text;
    Status status;
    std::int32_t position;
  };
  const Case cases[] = {
      {name43, STATUS_OK, 0},
      {"[" + name43 + "]", STATUS_OK, 0},
      {"\"" + string39 + "\" = \"x\"", STATUS_OK, 0},
      {"1 + " + name43 + "x", GPARSE_TOKEN_TOO_LONG, 4},
      {"1 + [" + name43 + "x]", GPARSE_TOKEN_TOO_LONG, 4},
      {"[" + name43 + "x] + 1", GPARSE_TOKEN_TOO_LONG, 0},
      {"\"x\" = \"" + string39 + "s\"", GPARSE_TOKEN_TOO_LONG, 6},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    EXPECT_EQ(f.parseStatus(), c.status) << c.text;
    if (c.status != STATUS_OK) {
      EXPECT_EQ(f.parser().position, c.position) << c.text;
    }
  }
  Formula f("[" + name43 + "] * 2");
  ASSERT_EQ(f.parseStatus(), STATUS_OK);
  // The name gets id 1 so that Bind can succeed; the call log then shows that the callback saw the
  // 43-character name whole, without its brackets.
  f.names().known[name43] = {1, GPARSE_NUMERIC};
  ASSERT_EQ(f.Bind(), STATUS_OK);
  EXPECT_EQ(f.names().calls, std::vector<std::string>{name43});
}

TEST(ParseTest, EvaluatesNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  // Left to right: 10-4-3 is 3, and 2^3^2 is (2^3)^2 = 64. Unary minus binds tighter than ^, so
  // -2^2 is 4. Comparisons give 1 or 0, and keywords match in any case.
  const Case cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"10 - 4 - 3", 3},
      {"12 / 3 / 2", 2},
      {"2^3^2", 64},
      {"-2^2", 4},
      {"1 + -2", -1},
      {".5 + 1.", 1.5},
      {"3 > 2", 1},
      {"3 < 2", 0},
      {"2 >= 2", 1},
      {"2 <= 1", 0},
      {"2 = 2", 1},
      {"2 <> 2", 0},
      {"1 + 1 = 2", 1},
      {"1 + (if 1 then 2 else 3 endif)", 3},
      {"if 0 then 2 else if 1 then 4 else 5 endif endif", 4},
      {"IF 2 > 1 THEN 1 ELSE 0 ENDIF", 1},
      {"If 0 Then 1 Else 0 EndIf", 0},
      {"2^0.5", std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    ASSERT_EQ(f.parseStatus(), STATUS_OK) << c.text;
    ASSERT_EQ(f.Bind(), STATUS_OK) << c.text;
    FormulaValue v;
    // An empty map works only because these formulas bind no names.
    ASSERT_EQ(f.Eval({}, &v), STATUS_OK) << c.text;
    EXPECT_EQ(v.kind, GPARSE_NUMERIC) << c.text;
    EXPECT_FALSE(v.missing) << c.text;
    EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
  }
}

TEST(ParseTest, MissingValues) {
  struct Case {
    const char* text;
    bool mMissing;
    double value;
    bool missing;
  };
  // 1/0 yields a missing value rather than a failure. A missing m makes arithmetic and comparisons
  // missing, even m*0+1. As an if condition, a missing m takes the else branch (2, not missing).
  // With m = 5, m/2 is 2.5.
  const Case cases[] = {
      {"1/0", false, 0, true},
      {"[m] + 1", true, 0, true},
      {"[m] > 1", true, 0, true},
      {"[m] * 0 + 1", true, 0, true},
      {"if [m] then 1 else 2 endif", true, 2, false},
      {"[m] / 2", false, 2.5, false},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    ASSERT_EQ(f.parseStatus(), STATUS_OK) << c.text;
    ASSERT_EQ(f.Bind(), STATUS_OK) << c.text;
    FormulaValue v;
    // m (id 103) is either a missing 0 or 5.
    ASSERT_EQ(f.Eval({{103, Number(c.mMissing ? 0 : 5, c.mMissing)}}, &v), STATUS_OK) << c.text;
    EXPECT_EQ(v.missing, c.missing) << c.text;
    EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
  }
}

TEST(ParseTest, EveryNameOccurrenceGetsItsOwnSlotRightOperandFirst) {
  // Each occurrence is looked up and gets its own slot, so "[a] + [a]" makes 2 calls and has 2
  // slots.
  Formula same("[a] + [a]");
  ASSERT_EQ(same.Bind(), STATUS_OK);
  EXPECT_EQ(same.slots(), 2);
  EXPECT_EQ(same.names().calls.size(), 2u);

  Formula two("[a] - [b]");
  ASSERT_EQ(two.Bind(), STATUS_OK);
  // b (101) takes slot 0 ahead of a (100), yet 10 - 3 = 7 shows each value reaches its own
  // operand.
  EXPECT_EQ(two.ids(), (std::vector<std::int32_t>{101, 100}));
  FormulaValue v;
  ASSERT_EQ(two.Eval({{100, Number(10)}, {101, Number(3)}}, &v), STATUS_OK);
  EXPECT_DOUBLE_EQ(v.number, 7);

  // A word and a bracketed name bind the same; brackets nest inside a name.
  Formula word("sales * 2");
  Formula bracket("[sales] * 2");
  Formula nested("[a[1]] + 1");
  // A bare word and a bracketed name give the same ids; "[a[1]]" passes "a[1]" whole, which is id
  // 105.
  for (Formula* f : {&word, &bracket, &nested}) ASSERT_EQ(f->Bind(), STATUS_OK);
  EXPECT_EQ(word.ids(), bracket.ids());
  EXPECT_EQ(nested.ids(), std::vector<std::int32_t>{105});

  // Binding again starts afresh.
  ASSERT_EQ(two.Bind(), STATUS_OK);
  EXPECT_EQ(two.slots(), 2);
  EXPECT_EQ(two.ids(), (std::vector<std::int32_t>{101, 100}));
}

// Every text here parses, and Bind refuses it, so type checks happen at bind time rather than at
// evaluation. An unknown name is also reported by Bind.
TEST(ParseTest, TypeErrors) {
  struct Case {
    const char* text;
    Status status;
  };
  const Case cases[] = {
      {"\"a\" > \"b\"", GPARSE_CODED_ORDER},
      {"[sex] <= \"M\"", GPARSE_CODED_ORDER},
      {"1 = \"a\"", GPARSE_TYPE_MISMATCH},
      {"[sex] = 1", GPARSE_TYPE_MISMATCH},
      {"\"a\" + 1", GPARSE_NOT_NUMERIC},
      {"[sex] * 2", GPARSE_NOT_NUMERIC},
      {"\"a\"", GPARSE_RESULT_NOT_NUMERIC},
      {"[sex]", GPARSE_RESULT_NOT_NUMERIC},
      {"if 1 then \"a\" else \"b\" endif", GPARSE_RESULT_NOT_NUMERIC},
      {"if \"a\" then 1 else 2 endif", GPARSE_CONDITION_NOT_NUMERIC},
      {"if 1 then 1 else \"b\" endif", GPARSE_TYPE_MISMATCH},
      {"[nosuch] + 1", GPARSE_UNKNOWN_NAME},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    ASSERT_EQ(f.parseStatus(), STATUS_OK) << c.text;
    EXPECT_EQ(f.Bind(), c.status) << c.text;
  }
}

TEST(ParseTest, CodedComparisons) {
  struct Case {
    const char* text;
    std::int32_t sex;
    double value;
  };
  // Two string constants compare by text, with case mattering. A coded name compares its code with
  // StringCallback's code for the string, on either side. "Q" converts to -1, so a sex of -1
  // matches it. In the last case a sex of 2 is not "M", so the result is 10*2 = 20.
  const Case cases[] = {
      {"\"x\" = \"x\"", 0, 1},
      {"\"x\" = \"X\"", 0, 0},
      {"\"x\" <> \"y\"", 0, 1},
      {"[sex] = \"M\"", 1, 1},
      {"[sex] = \"M\"", 2, 0},
      {"\"F\" = [sex]", 2, 1},
      {"[sex] <> \"F\"", 2, 0},
      {"[sex] = \"Q\"", -1, 1},  // a code the dimension lacks converts to -1
      {"if [sex] = \"M\" then [a] else [a] * 2 endif", 2, 20},
  };
  for (const Case& c : cases) {
    Formula f(c.text);
    ASSERT_EQ(f.Bind(), STATUS_OK) << c.text;
    FormulaValue v;
    ASSERT_EQ(f.Eval({{200, Coded(c.sex)}, {100, Number(10)}}, &v), STATUS_OK) << c.text;
    EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
  }
}

// Counts its calls through user and reports equal codes as STATUS_OK and unequal codes as 1; the
// evaluations below turn these into 1 and 0. The slot arguments are unused.
Status SameRegion(std::int32_t slotA, std::int32_t codedA, std::int32_t slotB, std::int32_t codedB,
                  void* user) {
  ++*static_cast<int*>(user);
  return codedA == codedB ? STATUS_OK : 1;
}

TEST(ParseTest, TwoCodedNamesNeedTheCompareCallback) {
  Formula f("[sex] = [region]");
  ASSERT_EQ(f.Bind(), STATUS_OK);
  FormulaValue v;
  // Bind accepts two coded names; the lack of a compare callback surfaces only at evaluation.
  EXPECT_EQ(f.Eval({{200, Coded(3)}, {201, Coded(3)}}, &v), GPARSE_NO_CODED_COMPARE);
  int calls = 0;
  f.tree().compare = SameRegion;
  f.tree().compareData = &calls;
  ASSERT_EQ(f.Eval({{200, Coded(3)}, {201, Coded(3)}}, &v), STATUS_OK);
  EXPECT_EQ(v.number, 1);
  ASSERT_EQ(f.Eval({{200, Coded(3)}, {201, Coded(4)}}, &v), STATUS_OK);
  EXPECT_EQ(v.number, 0);
  // The callback ran once per evaluation.
  EXPECT_EQ(calls, 2);
}

TEST(ParseTest, ConstantsShareTheirOwnersConversion) {
  // The two "M" string nodes against sex carry the same constantId, and "F" gets another. With sex
  // 1, two of the three comparisons hold, so the sum is 2.
  Formula g("([sex] = \"M\") + ([sex] = \"M\") + ([sex] = \"F\")");
  ASSERT_EQ(g.Bind(), STATUS_OK);
  std::vector<std::int32_t> owners;
  for (std::int32_t i = 0; i < g.parser().nodeCount; ++i)
    if (g.parser().nodes[i].kind == GPARSE_NODE_STRING) owners.push_back(g.parser().nodes[i].constantId);
  ASSERT_EQ(owners.size(), 3u);
  EXPECT_EQ(owners[0], owners[1]);
  EXPECT_NE(owners[0], owners[2]);
  FormulaValue v;
  ASSERT_EQ(g.Eval({{200, Coded(1)}}, &v), STATUS_OK);
  EXPECT_EQ(v.number, 2);
}

TEST(ParseTest, CodedNameAgainstStringWithoutStringCallbackFailsCleanly) {
  Formula f("[sex] = \"M\"");
  // Binding needs no string callback; the conversion is attempted only when evaluating.
  ASSERT_EQ(f.Bind(nullptr), STATUS_OK);
  FormulaValue v;
  EXPECT_EQ(f.Eval({{200, Coded(1)}}, &v), STATUS_NULL_POINTER);
}

TEST(ParseTest, EvaluateNeedsAValuePerSlot) {
  Formula f("[a] + [b]");
  ASSERT_EQ(f.Bind(), STATUS_OK);
  FormulaValue v;
  const FormulaValue one[] = {Number(1)};
  // The value count is checked against the slot count before evaluating, so one value for two
  // slots gives STATUS_INDEX_RANGE. This holds even when the left-out slot sits in the branch not
  // taken.
  EXPECT_EQ(GParse_Evaluate(&f.tree(), one, &v), STATUS_INDEX_RANGE);

  // Also when the slot left out is in the branch not taken.
  for (const char* text : {"if 1 then a else b endif", "if 0 then a else b endif"}) {
    Formula branch(text);
    ASSERT_EQ(branch.Bind(), STATUS_OK);
    ASSERT_EQ(branch.slots(), 2);
    EXPECT_EQ(GParse_Evaluate(&branch.tree(), one, &v), STATUS_INDEX_RANGE) << text;
  }
}

TEST(ParseTest, ErrorTextIds) {
  const std::pair<Status, std::int32_t> rows[] = {
      {6350, 6320}, {6351, 6321}, {6352, 6322}, {6353, 6323}, {6354, 6324}, {6355, 6320},
      {6356, 6326}, {6357, 6327}, {6358, 6328}, {6359, 6329}, {6360, 6330}, {6361, 6331},
      {6362, 6332}, {6363, 6333}, {6364, 6334}, {6365, 6335}, {6366, 6325}, {6368, 6336},
  };
  // Each status must map to its listed text id; two statuses may share one id.
  for (const auto& [status, text] : rows) EXPECT_EQ(GParse_ErrorTextId(status), TextId(text)) << status;
  // Statuses without a row give TextId(0).
  EXPECT_EQ(GParse_ErrorTextId(6367), TextId(0));
  EXPECT_EQ(GParse_ErrorTextId(5000), TextId(0));
}

}  // namespace

namespace {

TEST(ParseTest, ErrorTextShowsTheRefusedName) {
  // The language texts must be loaded before error texts are read, and they are unloaded at the
  // end.
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  Formula f("[profit] * 2");
  ASSERT_EQ(f.Bind(), GPARSE_UNKNOWN_NAME);
  bool found = false;
  std::string text = "untouched";
  // After Bind refused "profit", the unknown-name text contains that name.
  ASSERT_EQ(GParse_GetErrorText(GPARSE_UNKNOWN_NAME, &found, &text), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_NE(text.find("profit"), std::string::npos) << text;
  for (Status st : {GPARSE_UNEXPECTED_TOKEN, GPARSE_TOKEN_TOO_LONG, GPARSE_NOT_NUMERIC}) {
    ASSERT_EQ(GParse_GetErrorText(st, &found, &text), STATUS_OK) << st;
    EXPECT_TRUE(found);
    EXPECT_FALSE(text.empty());
  }
  text = "untouched";
  ASSERT_EQ(GParse_GetErrorText(GPARSE_TEXT_TOO_LONG, &found, &text), STATUS_OK);
  // A status with no text reports found as false and leaves the output string as it was.
  EXPECT_FALSE(found);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(GLangm_Unload(), STATUS_OK);
}

}  // namespace
