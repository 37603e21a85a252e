// Fuzzes the formula language: parsing, binding and evaluation of arbitrary formula texts.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./parse_fuzz corpus -max_total_time=150
//
// The input is the formula. Names beginning with a..m are numeric, n..w coded, anything else
// unknown. A formula that parses is bound twice (binding may be repeated) and evaluated with
// values of the right kind for every slot (some missing, some 0), and once with too few.
#include <cstdint>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Parse/parse.h"
#include "fuzz_support.h"

namespace {

// Runs each input through the formula parser and, when it parses, through name binding and
// evaluation. A failed parse must report a position inside the text, and a successful one must
// have its root index within its node count. Each bound tree is evaluated with a value for every
// slot, and evaluation must fail once one value is removed. NameCallback records the kind of each
// name it accepts under its id, and Evaluate reads those kinds back to fill each slot with a value
// of matching kind.
constexpr const char* kTarget = "parse_fuzz";

struct Known {
  std::vector<std::int32_t> types;  // by id
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Ids are handed out in call order, so each id is the index of its kind in known->types; a
// repeated name gets a fresh id. An empty name yields '\0' and is refused as unknown.
Status NameCallback(const std::string& name, void* user, std::int32_t* id, std::int32_t* type) {
  auto* known = static_cast<Known*>(user);
  const char first = name.empty() ? '\0' : Lower(name[0]);
  if (first >= 'a' && first <= 'm') *type = GPARSE_NUMERIC;
  else if (first >= 'n' && first <= 'w') *type = GPARSE_CODED;
  else return GPARSE_UNKNOWN_NAME;
  *id = static_cast<std::int32_t>(known->types.size());
  known->types.push_back(*type);
  return STATUS_OK;
}

Status StringCallback(const std::string& text, std::int32_t nameId, void*, std::int32_t* coded) {
  *coded = static_cast<std::int32_t>((text.size() + static_cast<std::size_t>(nameId)) % 3);
  return STATUS_OK;
}

Status CompareCallback(std::int32_t, std::int32_t codedA, std::int32_t, std::int32_t codedB, void*) {
  // Any non-OK status, here 1, means the two codes differ.
  return codedA == codedB ? STATUS_OK : 1;
}

void Evaluate(FormulaTree* tree, const Known& known, const std::vector<std::int32_t>& ids, std::int32_t slots) {
  fuzz::Require(slots >= 0 && static_cast<std::size_t>(slots) == ids.size(), kTarget, "a slot without its name id");
  std::vector<FormulaValue> values(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    fuzz::Require(ids[i] >= 0 && static_cast<std::size_t>(ids[i]) < known.types.size(), kTarget,
                  "a name id the callback never gave");
    FormulaValue& v = values[i];
    v.kind = known.types[static_cast<std::size_t>(ids[i])];
    v.slot = static_cast<std::int32_t>(i);
    // Slot 0 gets 0.0, slot 1 gets -1.5 and slot 5 gets 0.0 again; slots 3, 7, 11 and so on are
    // marked missing.
    v.number = i % 5 == 0 ? 0.0 : static_cast<double>(i) * 1.5 - 3.0;
    v.missing = i % 4 == 3;
    v.coded = static_cast<std::int32_t>(i % 3);
  }
  FormulaValue out;
  (void)GParse_Evaluate(tree, values, &out);
  // The second evaluation uses the same values but has CompareCallback set on the tree.
  tree->compare = CompareCallback;
  (void)GParse_Evaluate(tree, values, &out);
  if (!values.empty()) {
    // With one value fewer than the bound slot count, evaluation must not return STATUS_OK.
    values.pop_back();
    fuzz::Require(GParse_Evaluate(tree, values, &out) != STATUS_OK, kTarget, "evaluated with too few values");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  fuzz::WriteSeeds({
      {"if", "if sales > 100 and 1 then a*2 else [b[1]] ^ -2 endif"},
      {"coded", "if region = \"North\" then 1 else if sex <> nation then 2 else 3 endif endif"},
      {"arith", "-2^2 + (a - b) / 0 * 3.25 - c >= d <= e = 1 <> 0"},
      {"strings", "\"abc\" = \"abc\""},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FormulaParser parser;
  Status st = GParse_InitParser(&parser, text);
  if (st == STATUS_OK) st = GParse_ParseFormula(&parser);
  if (st != STATUS_OK) {
    fuzz::Require(parser.position >= 0 && static_cast<std::size_t>(parser.position) <= text.size(), kTarget,
                  "a failure position outside the text");
  } else {
    fuzz::Require(parser.nodeCount <= GPARSE_MAX_NODES && parser.root >= 0 && parser.root < parser.nodeCount,
                  kTarget, "a tree outside its nodes");
    for (int pass = 0; pass < 2; ++pass) {
      FormulaTree tree;
      (void)GParse_InitTree(&tree, &parser);
      Known known;
      std::vector<std::int32_t> ids;
      std::int32_t slots = -1;
      // Pass 0 supplies StringCallback and pass 1 supplies null, and each pass starts a new Known
      // so ids restart at 0. Evaluation runs only when binding succeeds.
      if (GParse_BindNames(&tree, &ids, &slots, pass == 0 ? StringCallback : nullptr, nullptr, NameCallback,
                           &known) == STATUS_OK)
        Evaluate(&tree, known, ids, slots);
      (void)GParse_ReleaseTree(&tree);
    }
  }
  // The error text is looked up for every final status, including STATUS_OK.
  bool found = false;
  std::string explained;
  (void)GParse_GetErrorText(st, &found, &explained);
  (void)GParse_FreeParser(&parser);
  (void)GLog_Clear();
  return 0;
}
