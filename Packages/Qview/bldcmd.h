// The builder commands of the views of a table document: recode (31602), band (31603), derived
// field (31604), find an element (31605), delete an element (31607) and the weight field (31608).
// The commands that add or remove fields write the extract definition file again at once; when it
// cannot be written the user is offered to save the definition under another name first.
#pragma once

#include <string>

#include "Log/status.h"

class GBuildDefinition;
class GMarvixView;

inline constexpr int GCMD_RECODE_FIELD = 31602;
inline constexpr int GCMD_BAND_FIELD = 31603;
inline constexpr int GCMD_DERIVED_FIELD = 31604;
inline constexpr int GCMD_FIND_ELEMENT = 31605;
inline constexpr int GCMD_DELETE_ELEMENT = 31607;
inline constexpr int GCMD_WEIGHT_FIELD = 31608;

// The question of 505 does not name the data file that goes with the field: this one does.
inline constexpr TextId GBLDCMD_TEXT_DELETE_QUESTION{8297};  // the element and its data file
inline constexpr TextId GBLDCMD_TEXT_CANNOT_WRITE{890};
inline constexpr TextId GBLDCMD_TEXT_SAVE_TITLE{130};
inline constexpr TextId GBLDCMD_TEXT_DUPLICATE{211};

// Makes sure the extract definition file can be written: a read-only one is saved under a name the
// user chooses (2 when declined), which becomes the definition's path. A name whose extract another
// window shows is refused (2, after text 10790).
[[nodiscard]] Status GMarvix_SaveExtractDefinitionAs(GMarvixView* view, GBuildDefinition* definition);

[[nodiscard]] Status GMarvix_RecodeField(GMarvixView* view);
[[nodiscard]] Status GMarvix_BandField(GMarvixView* view);
[[nodiscard]] Status GMarvix_DerivedField(GMarvixView* view);
[[nodiscard]] Status GMarvix_FindElement(GMarvixView* view);
[[nodiscard]] Status GMarvix_DeleteElement(GMarvixView* view);
[[nodiscard]] Status GMarvix_WeightField(GMarvixView* view);

// Binds the commands to the view (the view rules decide when they are enabled).
void GMarvix_BindBuilderCommands(GMarvixView* view);
