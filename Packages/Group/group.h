// Editable copies of item-group definitions.
//
// A group item is an item of a table dimension whose values come from other items of the same
// dimension: from a list of member items (kinds 1 and 7) or from a formula over items (kind 2). The
// table engine keeps the definitions with the items; GItemGroup loads one, lets the caller change
// its kind, members or formula, and stores it back. Beside the engine's definition it keeps its
// target (the table, dimension and item the copy belongs to) and the rule that a formula group is
// entered only from a definition without members.
//
// Every operation returns a Status; each answers 5000 when the object could not make its private
// block (the constructor traces that failure).
//
// The engine is reached through the table GGroup_EngineCalls. The engine fills it with its own
// group calls when it starts; until then every call answers 5012 (not
// supported). Tests put their own calls in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"

inline constexpr Status STATUS_GROUP_HAS_MEMBERS = 6331;  // a formula group cannot keep members
inline constexpr Status STATUS_GROUP_NOT_A_GROUP = 6333;
inline constexpr Status STATUS_GROUP_NO_TARGET = 6334;

inline constexpr std::int32_t GGROUP_KIND_NONE = 0;
inline constexpr std::int32_t GGROUP_KIND_SUM = 1;      // member group, cells summed
inline constexpr std::int32_t GGROUP_KIND_FORMULA = 2;  // formula group
inline constexpr std::int32_t GGROUP_KIND_STORED = 7;   // member group, cells kept as stored

// The longest formula a group copy reads from the engine (without its terminating zero).
inline constexpr std::uint32_t GGROUP_MAX_FORMULA = 255;

// The engine's group calls (the engine checks that its own fit these signatures).
struct GGroupEngineCalls {
  Status (*defineGroup)(TableHandle table, std::int32_t dimension, std::int32_t item,
                        std::int32_t kind, std::int32_t count, const std::int32_t* members,
                        std::int32_t check);
  Status (*defineFormulaGroup)(TableHandle table, std::int32_t dimension, std::int32_t item,
                               std::string_view formula, std::int32_t check);
  Status (*getGroupInfo)(TableHandle table, std::int32_t dimension, std::int32_t item,
                         bool* isGroup, std::int32_t* kind, std::int32_t* count);
  Status (*getGroupMembers)(TableHandle table, std::int32_t dimension, std::int32_t item,
                            std::vector<std::int32_t>* members, std::int32_t* count);
  Status (*getGroupFormula)(TableHandle table, std::int32_t dimension, std::int32_t item,
                            std::string* formula, std::uint32_t size);
};

// The calls in use. Starts as GGroup_UnsupportedEngineCalls().
extern GGroupEngineCalls GGroup_EngineCalls;
// Calls that each answer 5012 (traced): the table while the program has no engine groups.
GGroupEngineCalls GGroup_UnsupportedEngineCalls();

class GItemGroup {
 public:
  // An empty definition (kind 0, no formula, no members) without a target.
  GItemGroup();
  ~GItemGroup();
  GItemGroup(const GItemGroup&) = delete;
  GItemGroup& operator=(const GItemGroup&) = delete;

  // Reads the definition of item from the table and makes that item the target. 6333 when the item
  // is not a group: the object keeps what it held. A failure while the members or the formula are
  // read leaves an empty definition (the target as it was) and is returned.
  [[nodiscard]] Status Load(TableHandle table, std::int32_t dimension, std::int32_t item);
  // Writes the definition to the target item, with the engine's group check: a formula group as a
  // formula, any other kind as a member list with its kind. 6334 when no target is set.
  [[nodiscard]] Status Save();

  [[nodiscard]] Status GetKind(std::int32_t* out) const;
  // 0 clears the definition (the target stays); 1 or 7 makes a member group and drops the formula
  // of a formula group; 2 makes a formula group of a definition without members (6331 when it has
  // members; nothing changes when it is one already); any other kind gives 5000.
  [[nodiscard]] Status SetKind(std::uint32_t kind);
  // Names the target item; nothing is read.
  [[nodiscard]] Status SetTarget(TableHandle table, const std::int32_t& dimension, std::int32_t item);
  // Replaces the member list by a copy of members[0 .. count - 1]; the kind does not change. 5001
  // when the list cannot be allocated; 5000 for a negative count; 5008 for null members with a
  // count above 0.
  [[nodiscard]] Status SetMembers(const std::int32_t* members, std::int32_t count);
  [[nodiscard]] Status GetFormula(std::string* out) const;
  // Stores formula for the target item as a formula group (with the engine's group check), then
  // loads the definition back. 6334 when no target is set.
  [[nodiscard]] Status SetFormula(std::string_view formula);

 private:
  struct Block;
  // The definition part (kind, formula, members) back to empty.
  void ClearDefinition();
  Block* block_ = nullptr;
};
