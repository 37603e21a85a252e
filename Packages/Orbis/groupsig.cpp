// The item-group copies (Group/group.h) reach the engine through a table of calls; the engine's own
// group calls must fit it exactly.
#include <type_traits>

#include "Group/group.h"
#include "Orbis/orbisgrp.h"

// The table takes the engine's own calls as they are declared.
static_assert(std::is_same_v<decltype(&GOrbis_DefineGroup), decltype(GGroupEngineCalls::defineGroup)>);
static_assert(std::is_same_v<decltype(&GOrbis_DefineFormulaGroup),
                             decltype(GGroupEngineCalls::defineFormulaGroup)>);
static_assert(std::is_same_v<decltype(&GOrbis_GetGroupInfo), decltype(GGroupEngineCalls::getGroupInfo)>);
static_assert(std::is_same_v<decltype(&GOrbis_GetGroupMembers),
                             decltype(GGroupEngineCalls::getGroupMembers)>);
static_assert(std::is_same_v<decltype(&GOrbis_GetGroupFormula),
                             decltype(GGroupEngineCalls::getGroupFormula)>);
