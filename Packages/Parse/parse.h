// The formula language of computed item groups and derived fields.
//
// A formula is parsed once into a tree of at most 200 nodes, its names are bound once to the
// caller's objects through a callback, and it is then evaluated as often as needed against values
// that the caller supplies for the bound names:
//
//   FormulaParser parser;
//   Status st = GParse_InitParser(&parser, text);
//   if (st == STATUS_OK) st = GParse_ParseFormula(&parser);
//   FormulaTree tree;
//   GParse_InitTree(&tree, &parser);
//   std::vector<std::int32_t> ids;  std::int32_t slots = 0;
//   st = GParse_BindNames(&tree, &ids, &slots, stringCb, stringData, nameCb, nameData);
//   ... one FormulaValue per slot ...;  st = GParse_Evaluate(&tree, values, &result);
//   GParse_ReleaseTree(&tree);
//   GParse_FreeParser(&parser);
//
// Language: numbers (digits with an optional '.' and digits, no exponent), strings in double
// quotes, names as a word of letters and digits or any text in brackets ('[a[1]]' is the name
// a[1]), the operators > < >= <= = <> + - * / ^ (left-associative, loosest to tightest: if,
// comparisons, + -, * /, ^), parentheses and 'if c then a else b endif'. Keywords and operators
// ignore letter case. A '-' is an operator, or the sign of a number that follows it directly as a
// token ('-2^2' is 4). Formulas come from table and definition files: a name longer than 43
// characters or a string longer than 39 is refused at its token (6368), never shortened.
//
// Values: a number is numeric and may be missing; any arithmetic with a missing operand, and a
// division by 0, gives 0 and missing. Strings and coded names are coded values, which may only be
// compared with '=' and '<>'.
//
// The tree borrows the parser's nodes: release the tree before the parser is freed. One thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"

// Parse and evaluation statuses; GParse_GetErrorText explains them.
inline constexpr Status GPARSE_UNEXPECTED_TOKEN = 6350;   // "then", "else", "endif", ")" or the end expected
inline constexpr Status GPARSE_UNCLOSED_BRACKET = 6351;   // '[' without its ']'
inline constexpr Status GPARSE_UNCLOSED_QUOTE = 6352;     // '"' without its partner
inline constexpr Status GPARSE_BAD_OPERATOR = 6353;       // a run of operator characters that is no operator
inline constexpr Status GPARSE_TOO_COMPLEX = 6354;        // more than 200 nodes, or no operand after an operator
inline constexpr Status GPARSE_OPERAND_EXPECTED = 6355;   // the token cannot begin an operand
inline constexpr Status GPARSE_TYPE_MISMATCH = 6358;      // sides of a comparison or branches of an if differ
inline constexpr Status GPARSE_CONDITION_NOT_NUMERIC = 6359;
inline constexpr Status GPARSE_UNKNOWN_NAME = 6360;       // the name callback refused a name
inline constexpr Status GPARSE_UNKNOWN_NODE = 6361;       // a node kind or operator the evaluator does not know
inline constexpr Status GPARSE_CODED_ORDER = 6363;        // coded values compared with > < >= <=
inline constexpr Status GPARSE_RESULT_NOT_NUMERIC = 6364;
inline constexpr Status GPARSE_NO_CODED_COMPARE = 6365;   // two coded names compared without a callback
inline constexpr Status GPARSE_NOT_NUMERIC = 6366;        // arithmetic on a value that is not numeric
inline constexpr Status GPARSE_TEXT_TOO_LONG = 6367;      // a formula of 256 characters or more
inline constexpr Status GPARSE_TOKEN_TOO_LONG = 6368;     // a name over 43 or a string over 39 characters

inline constexpr int GPARSE_MAX_NODES = 200;
inline constexpr std::size_t GPARSE_MAX_TEXT = 255;
inline constexpr std::size_t GPARSE_MAX_NAME = 43;
inline constexpr std::size_t GPARSE_MAX_STRING = 39;

// Token codes.
enum FormulaToken : std::int32_t {
  GPARSE_TOKEN_GT = 1,
  GPARSE_TOKEN_LT = 2,
  GPARSE_TOKEN_GE = 3,
  GPARSE_TOKEN_LE = 4,
  GPARSE_TOKEN_EQ = 5,
  GPARSE_TOKEN_NE = 6,
  GPARSE_TOKEN_PLUS = 7,
  GPARSE_TOKEN_MINUS = 8,
  GPARSE_TOKEN_TIMES = 9,
  GPARSE_TOKEN_DIVIDE = 10,
  GPARSE_TOKEN_POWER = 11,
  GPARSE_TOKEN_NAME = 12,
  GPARSE_TOKEN_STRING = 13,
  GPARSE_TOKEN_NUMBER = 14,
  GPARSE_TOKEN_OPEN = 15,
  GPARSE_TOKEN_CLOSE = 16,
  GPARSE_TOKEN_IF = 17,
  GPARSE_TOKEN_THEN = 18,
  GPARSE_TOKEN_ELSE = 19,
  GPARSE_TOKEN_ENDIF = 20,
  GPARSE_TOKEN_END = 21,
};

// Node kinds.
inline constexpr std::int32_t GPARSE_NODE_OPERATION = 1;
inline constexpr std::int32_t GPARSE_NODE_STRING = 2;
inline constexpr std::int32_t GPARSE_NODE_NUMBER = 3;
inline constexpr std::int32_t GPARSE_NODE_NAME = 4;
inline constexpr std::int32_t GPARSE_NODE_IF = 5;

// Value kinds and name types.
inline constexpr std::int32_t GPARSE_CODED = 1;
inline constexpr std::int32_t GPARSE_NUMERIC = 2;

struct FormulaNode {
  std::int32_t kind = 0;
  std::int32_t op = 0;              // operation: operator code 1..11
  std::int32_t left = -1;           // operation
  std::int32_t right = -1;          // operation
  std::int32_t condition = -1;      // if
  std::int32_t thenNode = -1;       // if
  std::int32_t elseNode = -1;       // if
  std::int32_t constantId = -1;     // string: the first node with the same text, set by binding
  double number = 0.0;              // number
  std::int32_t slot = -1;           // name: -1 while unbound
  std::string text;                 // string (at most 39 characters), name (at most 43, no brackets)
};

struct FormulaParser {
  std::string text;                 // at most 255 characters
  std::int32_t position = 0;        // after a failure: the start of the token where reading stopped
  std::int32_t operatorEnd = 0;     // just after the last operator token read
  std::int32_t nodeCount = 0;
  std::int32_t root = -1;
  std::vector<FormulaNode> nodes;   // GPARSE_MAX_NODES records once initialised
};

// Name callback: 0 with the name's id and type (GPARSE_CODED or GPARSE_NUMERIC), or a failure
// for a name it does not know.
using GParse_NameCallback = Status (*)(const std::string& name, void* user, std::int32_t* id,
                                       std::int32_t* type);
// String callback: the coded value that a string constant stands for when compared with the name
// whose id is nameId.
using GParse_StringCallback = Status (*)(const std::string& text, std::int32_t nameId, void* user,
                                         std::int32_t* coded);
// Coded-compare callback: 0 when the two coded values are equal.
using GParse_CodedCompareCallback = Status (*)(std::int32_t slotA, std::int32_t codedA,
                                               std::int32_t slotB, std::int32_t codedB, void* user);

struct FormulaTree {
  FormulaNode* nodes = nullptr;     // the parser's, not owned
  std::int32_t nodeCount = 0;
  std::int32_t root = -1;
  std::int32_t slotCount = 0;
  GParse_CodedCompareCallback compare = nullptr;
  void* compareData = nullptr;
  // The conversion arrays of the string constants, by node index of their owner: one coded value
  // per slot, or empty.
  std::vector<std::vector<std::int32_t>> conversions;
};

struct FormulaValue {
  std::int32_t kind = GPARSE_NUMERIC;
  double number = 0.0;
  bool missing = false;             // numbers
  std::int32_t coded = 0;           // coded values
  std::int32_t slot = -1;           // a coded name's slot; -1 for a string constant
  std::int32_t constantNode = -1;   // a string constant's node
};

// Makes room for the nodes, then refuses a text of 256 characters or more with 6367. Call
// GParse_FreeParser afterwards whatever the result.
[[nodiscard]] Status GParse_InitParser(FormulaParser* parser, std::string_view text);
// Parses the whole text; on failure position (and operatorEnd) tell where reading stopped.
[[nodiscard]] Status GParse_ParseFormula(FormulaParser* parser);
Status GParse_FreeParser(FormulaParser* parser);

// A tree over the parser's nodes and root, no slots, no callback. Always 0 for a valid pointer.
Status GParse_InitTree(FormulaTree* tree, FormulaParser* parser);
// Types the formula and binds its names: every name occurrence gets a slot of its own, in the
// order right operand before left; nameIds receives the callback's id for each slot. The string
// callback (may be null) gives the conversion arrays of the string constants. Binding may be
// repeated.
[[nodiscard]] Status GParse_BindNames(FormulaTree* tree, std::vector<std::int32_t>* nameIds,
                                      std::int32_t* slotCount, GParse_StringCallback stringCallback,
                                      void* stringData, GParse_NameCallback nameCallback,
                                      void* nameData);
// Evaluates the bound formula with one value per slot (fewer values than slots: 5029).
[[nodiscard]] Status GParse_Evaluate(const FormulaTree* tree, std::span<const FormulaValue> values,
                                     FormulaValue* out);
Status GParse_ReleaseTree(FormulaTree* tree);

// For a status of this package: found true and out the explaining text in the current interface
// language; the text of 6360 shows the name that a name callback refused last. For any other
// status found is false and out untouched.
[[nodiscard]] Status GParse_GetErrorText(Status status, bool* found, std::string* out);
// The text id that explains a status of this package, or TextId(0).
TextId GParse_ErrorTextId(Status status);
