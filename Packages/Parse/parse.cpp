/*
 * Turns a formula text into a node array, checks and binds it, and evaluates it. ReadToken scans
 * one token at the parser's position without consuming it. Parser is a recursive-descent parser:
 * it consumes tokens by moving FormulaParser::position and appends nodes to the parser's fixed
 * array, each node after its children. Binder then walks the tree from the root, checking types
 * and giving each name occurrence a slot, and ConstantBinder gives each distinct string constant
 * its conversion array. Evaluator reads the same nodes through FormulaTree, with one caller value
 * per slot, and the last refused name is kept file-wide for GParse_GetErrorText.
 */
#include "Parse/parse.h"

#include <charconv>
#include <cmath>

#include "Bbtree/bbtree.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/str.h"

namespace {

// The name that the name callback refused last: the argument of the 6360 text.
std::string g_refusedName;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Blank plus the codes 9 to 13 ('\t' to '\r': tab, line feed, vertical tab, form feed, carriage
// return) count as white space.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsOperatorChar(char c) {
  return c == '>' || c == '<' || c == '=' || c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}
// Only keywords contain letters, so letter case matters only there: 'ENDIF' and 'EndIf' both give
// GPARSE_TOKEN_ENDIF.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);  // always 0
  return equal;
}

// Pairs a token's exact spelling with its code; a candidate must equal the whole spelling, so '>='
// is never taken as '>'.
struct TokenText {
  const char* text;
  FormulaToken code;
};
// Searched in this order.
constexpr TokenText kOperators[] = {
    {">", GPARSE_TOKEN_GT},    {"<", GPARSE_TOKEN_LT},     {">=", GPARSE_TOKEN_GE},
    {"<=", GPARSE_TOKEN_LE},   {"=", GPARSE_TOKEN_EQ},     {"<>", GPARSE_TOKEN_NE},
    {"+", GPARSE_TOKEN_PLUS},  {"-", GPARSE_TOKEN_MINUS},  {"*", GPARSE_TOKEN_TIMES},
    {"/", GPARSE_TOKEN_DIVIDE}, {"^", GPARSE_TOKEN_POWER},
};
constexpr TokenText kKeywords[] = {
    {"if", GPARSE_TOKEN_IF}, {"then", GPARSE_TOKEN_THEN}, {"else", GPARSE_TOKEN_ELSE},
    {"endif", GPARSE_TOKEN_ENDIF},
};

// One scanned token; ReadToken fills it, and the caller decides whether to move the parser's
// position to end.
struct Token {
  FormulaToken code = GPARSE_TOKEN_END;
  std::int32_t start = 0;  // where the token begins (white space skipped)
  std::int32_t end = 0;    // just after it
  std::string text;        // names and strings without their delimiters; numbers as written
};

// Reads the token at the parser's position. White space before it is skipped for good (the
// position moves past it); the position does not move past the token itself. On failure the
// position is the start of the token.
Status ReadToken(FormulaParser* p, Token* tok) {
  const std::string& s = p->text;
  auto n = static_cast<std::int32_t>(s.size());
  std::int32_t i = p->position;
  while (i < n && IsSpace(s[i])) ++i;
  p->position = i;
  tok->start = i;
  tok->text.clear();
  // At the end of the text a zero-width END token is returned, so it can be peeked any number of
  // times.
  if (i >= n) {
    tok->code = GPARSE_TOKEN_END;
    tok->end = i;
    return STATUS_OK;
  }
  const char c = s[i];
  // Brackets nest: in '[a[1]] + 2' the level goes 1, 2, 1, 0 and stops at the second ']', giving
  // the name a[1]. The length limit counts only the text between the outer brackets.
  if (c == '[') {
    int level = 1;
    std::int32_t j = i + 1;
    for (; j < n; ++j) {
      if (s[j] == '[') {
        ++level;
      } else if (s[j] == ']') {
        if (--level == 0) break;
      }
    }
    if (j >= n) return GLOG_TRACE(GPARSE_UNCLOSED_BRACKET);
    if (static_cast<std::size_t>(j - i - 1) > GPARSE_MAX_NAME) return GLOG_TRACE(GPARSE_TOKEN_TOO_LONG);
    tok->code = GPARSE_TOKEN_NAME;
    tok->text = s.substr(i + 1, j - i - 1);
    tok->end = j + 1;
    return STATUS_OK;
  }
  // The string runs to the next '"' and has no escape, so it cannot contain a double quote; the
  // 39-character limit excludes the quotes.
  if (c == '"') {
    const std::size_t close = s.find('"', i + 1);
    if (close == std::string::npos) return GLOG_TRACE(GPARSE_UNCLOSED_QUOTE);
    if (close - i - 1 > GPARSE_MAX_STRING) return GLOG_TRACE(GPARSE_TOKEN_TOO_LONG);
    tok->code = GPARSE_TOKEN_STRING;
    tok->text = s.substr(i + 1, close - i - 1);
    tok->end = static_cast<std::int32_t>(close) + 1;
    return STATUS_OK;
  }
  if (c == '(' || c == ')') {
    tok->code = c == '(' ? GPARSE_TOKEN_OPEN : GPARSE_TOKEN_CLOSE;
    tok->end = i + 1;
    return STATUS_OK;
  }
  if (c == '\'') return GLOG_TRACE(GPARSE_OPERAND_EXPECTED);
  // A number is digits, an optional '.', then digits, with no sign or exponent; '1.2.3' reads as
  // '1.2', and the next token '.3' then fails in Formula with GPARSE_UNEXPECTED_TOKEN.
  if (IsDigit(c) || c == '.') {
    std::int32_t j = i + 1;
    while (j < n && IsDigit(s[j])) ++j;
    if (j < n && s[j] == '.') {
      ++j;
      while (j < n && IsDigit(s[j])) ++j;
    }
    tok->code = GPARSE_TOKEN_NUMBER;
    tok->text = s.substr(i, j - i);
    tok->end = j;
    return STATUS_OK;
  }
  // Keywords are matched before the length check. A word never starts with a digit, so '2x' is the
  // number 2 followed by the name x.
  if (IsLetter(c)) {
    std::int32_t j = i + 1;
    while (j < n && (IsLetter(s[j]) || IsDigit(s[j]))) ++j;
    const std::string_view word(s.data() + i, j - i);
    tok->end = j;
    for (const TokenText& k : kKeywords) {
      if (EqualNoCase(word, k.text)) {
        tok->code = k.code;
        return STATUS_OK;
      }
    }
    if (word.size() > GPARSE_MAX_NAME) return GLOG_TRACE(GPARSE_TOKEN_TOO_LONG);
    tok->code = GPARSE_TOKEN_NAME;
    tok->text = std::string(word);
    return STATUS_OK;
  }
  // Anything else starts the longest run of operator characters, matched as a whole: in 'a<-1' the
  // run is '<-', which is no operator, so a sign after an operator needs a blank ('a< -1'). A lone
  // ',' forms a run of one and also fails.
  std::int32_t j = i + 1;
  while (j < n && IsOperatorChar(s[j])) ++j;
  // Set before matching, so it also marks the end of a rejected run.
  p->operatorEnd = j;
  const std::string_view run(s.data() + i, j - i);
  for (const TokenText& o : kOperators) {
    if (EqualNoCase(run, o.text)) {
      tok->code = o.code;
      tok->end = j;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(GPARSE_BAD_OPERATOR);
}

// Each grammar level is a method that peeks a token and moves position past it only when it
// belongs to that level. The method returns the index of the node it built.
class Parser {
 public:
  explicit Parser(FormulaParser* p) : p_(p) {}

  // Demanding END after one expression rejects trailing input: '1 2' gives GPARSE_UNEXPECTED_TOKEN
  // with position at the '2'.
  Status Formula(std::int32_t* root) {
    GLOG_CHECK(Expression(root));
    return Take(GPARSE_TOKEN_END);
  }

 private:
  // Peeking runs the full scan and may fail; it skips white space but never moves past the token.
  Status Peek(Token* tok) { return ReadToken(p_, tok); }

  // Reads the next token, which must be the expected one, and moves past it.
  Status Take(FormulaToken expected, Token* out = nullptr) {
    Token tok;
    GLOG_CHECK(ReadToken(p_, &tok));
    // On a mismatch, position stays at the start of the unexpected token.
    if (tok.code != expected) return GLOG_TRACE(GPARSE_UNEXPECTED_TOKEN);
    p_->position = tok.end;
    if (out != nullptr) *out = std::move(tok);
    return STATUS_OK;
  }

  // Just after an operator, where an operand must stand: a token that cannot be read is reported
  // as 6354, unless it cannot begin an operand (6355) or is over-long (6368).
  Status CheckOperandReadable() {
    Token tok;
    // The token is only read here; the next level parses the operand afterwards.
    const Status st = ReadToken(p_, &tok);
    if (st == STATUS_OK) return STATUS_OK;
    if (st == GPARSE_OPERAND_EXPECTED || st == GPARSE_TOKEN_TOO_LONG) return GLOG_TRACE(st);
    return GLOG_TRACE(GPARSE_TOO_COMPLEX);
  }

  // Nodes come in creation order from the array allocated by GParse_InitParser; the 201st fails
  // with GPARSE_TOO_COMPLEX. The record is reset so nothing of an earlier parse survives.
  Status NewNode(std::int32_t* index) {
    if (p_->nodeCount >= GPARSE_MAX_NODES) return GLOG_TRACE(GPARSE_TOO_COMPLEX);
    *index = p_->nodeCount++;
    p_->nodes[*index] = FormulaNode{};
    return STATUS_OK;
  }

  Status NewOperation(std::int32_t op, std::int32_t left, std::int32_t right, std::int32_t* index) {
    GLOG_CHECK(NewNode(index));
    FormulaNode& node = p_->nodes[*index];
    node.kind = GPARSE_NODE_OPERATION;
    node.op = op;
    node.left = left;
    node.right = right;
    return STATUS_OK;
  }

  // 'if' is recognised only at the start of an expression, so after an operator it needs
  // parentheses: '1 + if ...' fails in Operand, while '1 + (if c then 1 else 2 endif)' parses.
  Status Expression(std::int32_t* out) {
    Token tok;
    GLOG_CHECK(Peek(&tok));
    if (tok.code != GPARSE_TOKEN_IF) return Comparison(out);
    p_->position = tok.end;
    std::int32_t condition = -1, thenNode = -1, elseNode = -1;
    GLOG_CHECK(Expression(&condition));
    GLOG_CHECK(Take(GPARSE_TOKEN_THEN));
    GLOG_CHECK(Expression(&thenNode));
    GLOG_CHECK(Take(GPARSE_TOKEN_ELSE));
    GLOG_CHECK(Expression(&elseNode));
    GLOG_CHECK(Take(GPARSE_TOKEN_ENDIF));
    GLOG_CHECK(NewNode(out));
    FormulaNode& node = p_->nodes[*out];
    node.kind = GPARSE_NODE_IF;
    node.condition = condition;
    node.thenNode = thenNode;
    node.elseNode = elseNode;
    return STATUS_OK;
  }

  using Level = Status (Parser::*)(std::int32_t*);

  // One left-associative level: next (op next)* for the operators first..last.
  Status Binary(Level next, FormulaToken first, FormulaToken last, std::int32_t* out) {
    GLOG_CHECK((this->*next)(out));
    for (;;) {
      Token tok;
      GLOG_CHECK(Peek(&tok));
      // Codes 1 to 11 are ordered by level, so each level is a code range: 1-6 comparisons, 7-8
      // additive, 9-10 multiplicative, 11 power.
      if (tok.code < first || tok.code > last) return STATUS_OK;
      p_->position = tok.end;
      GLOG_CHECK(CheckOperandReadable());
      std::int32_t right = -1;
      GLOG_CHECK((this->*next)(&right));
      // The new node becomes the left operand of the next round, which makes each level
      // left-associative: '8 - 2 - 1' builds (8 - 2) - 1 = 5, and '2^3^2' builds (2^3)^2 = 64.
      GLOG_CHECK(NewOperation(tok.code, *out, right, out));
    }
  }

  // Each level takes its operands from the next tighter one: comparisons, + -, * /, ^, then single
  // operands.
  Status Comparison(std::int32_t* out) { return Binary(&Parser::Additive, GPARSE_TOKEN_GT, GPARSE_TOKEN_NE, out); }
  Status Additive(std::int32_t* out) {
    return Binary(&Parser::Multiplicative, GPARSE_TOKEN_PLUS, GPARSE_TOKEN_MINUS, out);
  }
  Status Multiplicative(std::int32_t* out) {
    return Binary(&Parser::Power, GPARSE_TOKEN_TIMES, GPARSE_TOKEN_DIVIDE, out);
  }
  Status Power(std::int32_t* out) { return Binary(&Parser::Operand, GPARSE_TOKEN_POWER, GPARSE_TOKEN_POWER, out); }

  // The token text is unsigned digits, so the sign is applied after conversion.
  Status NumberNode(const std::string& text, bool negative, std::int32_t* out) {
    double value = 0.0;
    // The text is digits with at most one '.', so this can only stop early on a lone '.'.
    std::from_chars(text.data(), text.data() + text.size(), value);
    GLOG_CHECK(NewNode(out));
    p_->nodes[*out].kind = GPARSE_NODE_NUMBER;
    p_->nodes[*out].number = negative ? -value : value;
    return STATUS_OK;
  }

  Status Operand(std::int32_t* out) {
    Token tok;
    GLOG_CHECK(Peek(&tok));
    switch (tok.code) {
      case GPARSE_TOKEN_NUMBER:
        p_->position = tok.end;
        return NumberNode(tok.text, false, out);
      // Here '-' is a sign and must be followed directly by a number token. '-x' and '-(1)' fail
      // with GPARSE_OPERAND_EXPECTED. The sign binds tighter than '^', so '-2^2' is (-2)^2 = 4.
      case GPARSE_TOKEN_MINUS: {
        p_->position = tok.end;
        GLOG_CHECK(CheckOperandReadable());
        Token number;
        GLOG_CHECK(Peek(&number));
        if (number.code != GPARSE_TOKEN_NUMBER) return GLOG_TRACE(GPARSE_OPERAND_EXPECTED);
        p_->position = number.end;
        return NumberNode(number.text, true, out);
      }
      case GPARSE_TOKEN_STRING:
      case GPARSE_TOKEN_NAME:
        p_->position = tok.end;
        GLOG_CHECK(NewNode(out));
        p_->nodes[*out].kind = tok.code == GPARSE_TOKEN_STRING ? GPARSE_NODE_STRING : GPARSE_NODE_NAME;
        p_->nodes[*out].text = std::move(tok.text);
        return STATUS_OK;
      // A parenthesised part restarts at Expression, so it may hold an if or a comparison.
      case GPARSE_TOKEN_OPEN:
        p_->position = tok.end;
        GLOG_CHECK(Expression(out));
        return Take(GPARSE_TOKEN_CLOSE);
      // Any other token, including 'if', ')' or the end, cannot begin an operand.
      default:
        return GLOG_TRACE(GPARSE_OPERAND_EXPECTED);
    }
  }

  FormulaParser* p_;
};

// ---- binding ----

struct Binder {
  FormulaTree* tree;
  std::vector<std::int32_t>* nameIds;
  GParse_NameCallback nameCallback;
  void* nameData;
  // The next free slot; slots follow the order in which Type reaches name nodes.
  std::int32_t slots = 0;

  bool Valid(std::int32_t index) const { return index >= 0 && index < tree->nodeCount; }

  // Gives GPARSE_NUMERIC or GPARSE_CODED for the subtree and binds names on the way. Child indexes
  // come from the nodes themselves, so each is range-checked.
  Status Type(std::int32_t index, std::int32_t* type) {
    if (!Valid(index)) return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    FormulaNode& node = tree->nodes[index];
    switch (node.kind) {
      case GPARSE_NODE_NUMBER:
        *type = GPARSE_NUMERIC;
        return STATUS_OK;
      case GPARSE_NODE_STRING:
        *type = GPARSE_CODED;
        return STATUS_OK;
      case GPARSE_NODE_NAME: {
        std::int32_t id = 0;
        std::int32_t nameType = 0;
        // Called once per occurrence: a name written twice gets two slots and two entries in
        // nameIds.
        const Status st = nameCallback(node.text, nameData, &id, &nameType);
        if (st != STATUS_OK) {
          g_refusedName = node.text;
          return GLOG_TRACE(st);
        }
        if (nameType != GPARSE_CODED && nameType != GPARSE_NUMERIC) return GLOG_TRACE(STATUS_FAILURE);
        // A slot is taken only after the callback and the type check pass.
        node.slot = slots++;
        nameIds->push_back(id);
        *type = nameType;
        return STATUS_OK;
      }
      case GPARSE_NODE_OPERATION: {
        std::int32_t right = 0, left = 0;
        // The right side is typed first, so in 'a + b' b gets slot 0 and a slot 1, and nameIds
        // holds b's id, then a's.
        GLOG_CHECK(Type(node.right, &right));
        GLOG_CHECK(Type(node.left, &left));
        // Comparisons need equal types and give a number. Coded sides allow only '=' and '<>', so
        // '"x" < n' with a coded n fails with GPARSE_CODED_ORDER.
        if (node.op >= GPARSE_TOKEN_GT && node.op <= GPARSE_TOKEN_NE) {
          if (left != right) return GLOG_TRACE(GPARSE_TYPE_MISMATCH);
          if (left == GPARSE_CODED && node.op != GPARSE_TOKEN_EQ && node.op != GPARSE_TOKEN_NE)
            return GLOG_TRACE(GPARSE_CODED_ORDER);
        } else if (node.op >= GPARSE_TOKEN_PLUS && node.op <= GPARSE_TOKEN_POWER) {
          if (left != GPARSE_NUMERIC || right != GPARSE_NUMERIC) return GLOG_TRACE(GPARSE_NOT_NUMERIC);
        } else {
          return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
        }
        *type = GPARSE_NUMERIC;
        return STATUS_OK;
      }
      // The branches must agree, and their common type, possibly coded, becomes the if's type:
      // '(if c then "x" else "y" endif) = n' is valid for a coded n.
      case GPARSE_NODE_IF: {
        std::int32_t condition = 0, thenType = 0, elseType = 0;
        GLOG_CHECK(Type(node.condition, &condition));
        GLOG_CHECK(Type(node.thenNode, &thenType));
        GLOG_CHECK(Type(node.elseNode, &elseType));
        if (condition != GPARSE_NUMERIC) return GLOG_TRACE(GPARSE_CONDITION_NOT_NUMERIC);
        if (thenType != elseType) return GLOG_TRACE(GPARSE_TYPE_MISMATCH);
        *type = thenType;
        return STATUS_OK;
      }
      default:
        return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    }
  }
};

// Second binding pass. Each string node gets the index of the first string node with the same
// text, and that owner gets one coded value per slot from the string callback.
struct ConstantBinder {
  ConstantBinder(FormulaTree* t, const std::vector<std::int32_t>* ids, GParse_StringCallback cb, void* d)
      : tree(t), nameIds(ids), callback(cb), data(d) {}

  FormulaTree* tree;
  const std::vector<std::int32_t>* nameIds;
  GParse_StringCallback callback;
  void* data;
  BBTree owners;  // text -> first node holding it (case-sensitive)

  // Visits left before right, and condition, then, else; the first node in this order with a given
  // text owns it.
  Status Walk(std::int32_t index) {
    if (index < 0 || index >= tree->nodeCount) return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    FormulaNode& node = tree->nodes[index];
    switch (node.kind) {
      case GPARSE_NODE_OPERATION:
        GLOG_CHECK(Walk(node.left));
        return Walk(node.right);
      case GPARSE_NODE_IF:
        GLOG_CHECK(Walk(node.condition));
        GLOG_CHECK(Walk(node.thenNode));
        return Walk(node.elseNode);
      case GPARSE_NODE_STRING: {
        std::int32_t owner = index;
        bool found = false;
        GLOG_CHECK(owners.Find(node.text, &owner, &found));
        node.constantId = owner;
        // A repeated text shares the owner's id and array without calling the callback again. The
        // key is case-sensitive, so 'x' and 'X' get separate owners.
        if (found) return STATUS_OK;
        GLOG_CHECK(owners.Insert(node.text, index));
        // Without a callback or without slots, the owner's array stays empty; CodedEqual then
        // refuses to compare it with a coded name.
        if (callback == nullptr || tree->slotCount == 0) return STATUS_OK;
        std::vector<std::int32_t>& conversion = tree->conversions[index];
        conversion.assign(tree->slotCount, 0);
        for (std::int32_t slot = 0; slot < tree->slotCount; ++slot)
          GLOG_CHECK(callback(node.text, (*nameIds)[slot], data, &conversion[slot]));
        return STATUS_OK;
      }
      default:
        return STATUS_OK;
    }
  }
};

// ---- evaluation ----

struct Evaluator {
  const FormulaTree* tree;
  std::span<const FormulaValue> values;

  // Equality by origin: slot < 0 marks a string constant whose coded holds its owner's node index;
  // slot >= 0 marks a coded name's value.
  Status CodedEqual(const FormulaValue& a, const FormulaValue& b, bool* equal) const {
    const bool aConstant = a.slot < 0;
    const bool bConstant = b.slot < 0;
    // Two constants are equal exactly when they share an owner, that is, have the same text.
    if (aConstant && bConstant) {
      *equal = a.coded == b.coded;
      return STATUS_OK;
    }
    // The owner's array translates the text for the name's slot: with conversions[4] = {0, 7}, a
    // name in slot 1 with coded 7 equals the constant owned by node 4.
    if (aConstant != bConstant) {
      const FormulaValue& constant = aConstant ? a : b;
      const FormulaValue& name = aConstant ? b : a;
      const std::int32_t owner = constant.coded;
      if (owner < 0 || owner >= static_cast<std::int32_t>(tree->conversions.size()))
        return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
      const std::vector<std::int32_t>& conversion = tree->conversions[owner];
      // Bound without a string callback: no conversion exists to compare with.
      if (conversion.empty()) return GLOG_TRACE(STATUS_NULL_POINTER);
      if (name.slot >= static_cast<std::int32_t>(conversion.size())) return GLOG_TRACE(STATUS_INDEX_RANGE);
      *equal = conversion[name.slot] == name.coded;
      return STATUS_OK;
    }
    if (tree->compare == nullptr) return GLOG_TRACE(GPARSE_NO_CODED_COMPARE);
    *equal = tree->compare(a.slot, a.coded, b.slot, b.coded, tree->compareData) == STATUS_OK;
    return STATUS_OK;
  }

  // Recursive; name values come from the caller's span by slot.
  Status Eval(std::int32_t index, FormulaValue* out) const {
    if (index < 0 || index >= tree->nodeCount) return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    const FormulaNode& node = tree->nodes[index];
    switch (node.kind) {
      case GPARSE_NODE_NUMBER:
        *out = FormulaValue{};
        out->number = node.number;
        return STATUS_OK;
      case GPARSE_NODE_STRING:
        *out = FormulaValue{};
        out->kind = GPARSE_CODED;
        out->coded = node.constantId;
        out->constantNode = index;
        return STATUS_OK;
      case GPARSE_NODE_NAME:
        if (node.slot < 0 || static_cast<std::size_t>(node.slot) >= values.size())
          return GLOG_TRACE(STATUS_INDEX_RANGE);
        *out = values[node.slot];
        // The slot is kept only for coded values, so CodedEqual can find the name's conversion
        // entry.
        out->slot = out->kind == GPARSE_CODED ? node.slot : -1;
        return STATUS_OK;
      case GPARSE_NODE_IF: {
        FormulaValue condition;
        GLOG_CHECK(Eval(node.condition, &condition));
        // Only the chosen branch is evaluated; a number of 0, including a missing arithmetic
        // result, takes the else branch.
        return Eval(condition.number != 0.0 ? node.thenNode : node.elseNode, out);
      }
      case GPARSE_NODE_OPERATION:
        return Operation(node, out);
      default:
        return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    }
  }

  // Both sides are evaluated before the operator is applied, so an error on either side fails the
  // operation.
  Status Operation(const FormulaNode& node, FormulaValue* out) const {
    FormulaValue left, right;
    GLOG_CHECK(Eval(node.left, &left));
    GLOG_CHECK(Eval(node.right, &right));
    *out = FormulaValue{};
    // Binding gives both sides of a comparison the same type, so the right side's kind selects the
    // coded path.
    if (right.kind == GPARSE_CODED) {
      bool equal = false;
      GLOG_CHECK(CodedEqual(left, right, &equal));
      if (node.op == GPARSE_TOKEN_EQ) {
        out->number = equal ? 1.0 : 0.0;
      } else if (node.op == GPARSE_TOKEN_NE) {
        out->number = equal ? 0.0 : 1.0;
      } else {
        return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
      }
      return STATUS_OK;
    }
    if (node.op < GPARSE_TOKEN_GT || node.op > GPARSE_TOKEN_POWER) return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    // Missing propagates through comparisons too: 'x > 1' with x missing is missing with number 0,
    // not false.
    if (left.missing || right.missing) {
      out->missing = true;
      return STATUS_OK;
    }
    const double a = left.number;
    const double b = right.number;
    switch (node.op) {
      // Comparisons yield 1.0 or 0.0 through the bool-to-double conversion.
      case GPARSE_TOKEN_GT: out->number = a > b; break;
      case GPARSE_TOKEN_LT: out->number = a < b; break;
      case GPARSE_TOKEN_GE: out->number = a >= b; break;
      case GPARSE_TOKEN_LE: out->number = a <= b; break;
      case GPARSE_TOKEN_EQ: out->number = a == b; break;
      case GPARSE_TOKEN_NE: out->number = a != b; break;
      case GPARSE_TOKEN_PLUS: out->number = a + b; break;
      case GPARSE_TOKEN_MINUS: out->number = a - b; break;
      case GPARSE_TOKEN_TIMES: out->number = a * b; break;
      case GPARSE_TOKEN_DIVIDE:
        // A zero divisor gives missing rather than an infinity: '1/0' is missing with number 0.
        if (b == 0.0) {
          out->missing = true;
        } else {
          out->number = a / b;
        }
        break;
      case GPARSE_TOKEN_POWER: out->number = std::pow(a, b); break;
      default: return GLOG_TRACE(GPARSE_UNKNOWN_NODE);
    }
    return STATUS_OK;
  }
};

struct ErrorRow {
  Status status;
  std::int32_t text;
};
// Maps each status of this package to its explaining text id; unlisted statuses have no text.
constexpr ErrorRow kErrorTexts[] = {
    {6350, 6320}, {6351, 6321}, {6352, 6322}, {6353, 6323}, {6354, 6324}, {6355, 6320},
    {6356, 6326}, {6357, 6327}, {6358, 6328}, {6359, 6329}, {6360, 6330}, {6361, 6331},
    {6362, 6332}, {6363, 6333}, {6364, 6334}, {6365, 6335}, {6366, 6325},
    // Over-long names and strings are refused here rather than cut short.
    {GPARSE_TOKEN_TOO_LONG, 6336},
};

}  // namespace

// All GPARSE_MAX_NODES records are allocated before parsing, so the vector never grows and a
// tree's borrowed pointer stays valid. State is reset before the length check, so a refused text
// leaves an empty parser.
Status GParse_InitParser(FormulaParser* parser, std::string_view text) {
  if (parser == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    parser->nodes.assign(GPARSE_MAX_NODES, FormulaNode{});
    parser->text.clear();
    parser->position = 0;
    parser->operatorEnd = 0;
    parser->nodeCount = 0;
    parser->root = -1;
    // The formula is a zero-terminated text: it ends at the first NUL byte.
    text = text.substr(0, text.find('\0'));
    // The limit applies after the cut at NUL: 255 characters pass, 256 fail.
    if (text.size() > GPARSE_MAX_TEXT) return GLOG_TRACE(GPARSE_TEXT_TOO_LONG);
    parser->text.assign(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GParse_ParseFormula(FormulaParser* parser) {
  if (parser == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A parser that was never initialised, or was already freed, has fewer records.
  if (parser->nodes.size() < static_cast<std::size_t>(GPARSE_MAX_NODES)) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    // Resetting makes reparsing possible; old records are overwritten as new nodes are created.
    parser->position = 0;
    parser->operatorEnd = 0;
    parser->nodeCount = 0;
    parser->root = -1;
    std::int32_t root = -1;
    GLOG_CHECK(Parser(parser).Formula(&root));
    // root is written only on success; after a failure it stays -1 while position and operatorEnd
    // show where reading stopped.
    parser->root = root;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GParse_FreeParser(FormulaParser* parser) {
  if (parser == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Swapping with an empty vector releases the memory; any tree over these nodes must not be used
  // afterwards.
  std::vector<FormulaNode>().swap(parser->nodes);
  parser->nodeCount = 0;
  parser->root = -1;
  return STATUS_OK;
}

Status GParse_InitTree(FormulaTree* tree, FormulaParser* parser) {
  if (tree == nullptr || parser == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The tree borrows the array without copying; after a failed parse root is -1, which
  // GParse_BindNames refuses.
  tree->nodes = parser->nodes.data();
  tree->nodeCount = parser->nodeCount;
  tree->root = parser->root;
  tree->slotCount = 0;
  tree->compare = nullptr;
  tree->compareData = nullptr;
  tree->conversions.clear();
  return STATUS_OK;
}

Status GParse_BindNames(FormulaTree* tree, std::vector<std::int32_t>* nameIds, std::int32_t* slotCount,
                        GParse_StringCallback stringCallback, void* stringData,
                        GParse_NameCallback nameCallback, void* nameData) {
  if (tree == nullptr || nameIds == nullptr || slotCount == nullptr || nameCallback == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  if (tree->nodes == nullptr || tree->root < 0) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    // Clearing slots, conversions and ids first makes binding repeatable, with slot numbering
    // restarting at 0.
    tree->conversions.clear();
    tree->slotCount = 0;
    nameIds->clear();
    for (std::int32_t i = 0; i < tree->nodeCount; ++i)
      if (tree->nodes[i].kind == GPARSE_NODE_NAME) tree->nodes[i].slot = -1;

    Binder binder{tree, nameIds, nameCallback, nameData};
    std::int32_t type = 0;
    // The result must be numeric; on failure tree->slotCount stays 0.
    GLOG_CHECK(binder.Type(tree->root, &type));
    if (type != GPARSE_NUMERIC) return GLOG_TRACE(GPARSE_RESULT_NOT_NUMERIC);
    tree->slotCount = binder.slots;
    *slotCount = binder.slots;

    // One entry per node, so an owner's node index selects its array; only owners' entries are
    // filled.
    tree->conversions.resize(tree->nodeCount);
    ConstantBinder constants(tree, nameIds, stringCallback, stringData);
    GLOG_CHECK(constants.Walk(tree->root));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The caller's values give each slot's kind, number, missing flag or coded value.
Status GParse_Evaluate(const FormulaTree* tree, std::span<const FormulaValue> values, FormulaValue* out) {
  if (tree == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (tree->nodes == nullptr || tree->root < 0) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // Checked before anything is evaluated: a branch not taken must not hide a missing value.
  if (values.size() < static_cast<std::size_t>(tree->slotCount)) return GLOG_TRACE(STATUS_INDEX_RANGE);
  Evaluator evaluator{tree, values};
  GLOG_CHECK(evaluator.Eval(tree->root, out));
  // For a name, the kind comes from the caller's value, not from the bound type, so the result
  // kind is checked again.
  if (out->kind != GPARSE_NUMERIC) return GLOG_TRACE(GPARSE_RESULT_NOT_NUMERIC);
  return STATUS_OK;
}

Status GParse_ReleaseTree(FormulaTree* tree) {
  if (tree == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Only the conversion arrays are freed; the nodes belong to the parser.
  std::vector<std::vector<std::int32_t>>().swap(tree->conversions);
  return STATUS_OK;
}

// Linear search; TextId(0) means the status is not one of this package.
TextId GParse_ErrorTextId(Status status) {
  for (const ErrorRow& row : kErrorTexts)
    if (row.status == status) return TextId(row.text);
  return TextId(0);
}

Status GParse_GetErrorText(Status status, bool* found, std::string* out) {
  if (found == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const TextId id = GParse_ErrorTextId(status);
  *found = id != TextId(0);
  if (!*found) return STATUS_OK;
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  // Only the text of a refused name shows an argument: the checked formatter refuses an argument
  // that its text does not use.
  if (status == GPARSE_UNKNOWN_NAME) {
    GLOG_CHECK(GLangm_FormatTextIn(id, language, out, g_refusedName));
  } else {
    GLOG_CHECK(GLangm_FormatTextIn(id, language, out));
  }
  return STATUS_OK;
}
