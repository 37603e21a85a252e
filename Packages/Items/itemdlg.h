// The windows of the item commands: the group definition dialog, the insert-item and
// insert-periods dialogs, the add-field and edit-field dialogs and the dimension list. What their
// OK buttons decide lives in Items/groupd.h, insitem.h and fieldlogic.h; these dialogs carry what
// the user typed there and back. Each answers 0 (done), 2 (the user cancelled, or a message that
// was shown already said why) or the failing step's status.
#pragma once

#include <cstdint>
#include <string>

#include "Items/itemcmd.h"
#include "Lang/lang.h"
#include "Log/status.h"

class GViewModel;
class wxWindow;
struct GFieldFilter;

inline constexpr int GGROUPD_TEMPLATE = 6340;
inline constexpr int GINSDLG_TEMPLATE = 9335;
inline constexpr int GINSPERIODS_TEMPLATE = 3037;
inline constexpr int GADDFIELD_TEMPLATE = 3501;
inline constexpr int GEDITFIELD_TEMPLATE = 3515;
inline constexpr int GDIMLIST_TEMPLATE = 3019;

// The group dialog (template 6340) as the define-group command runs it.
class GWxGroupDialogRunner : public GGroupDialogRunner {
 public:
  explicit GWxGroupDialogRunner(wxWindow* parent) : parent_(parent) {}
  [[nodiscard]] Status Run(TableHandle table, std::int32_t dimension, LanguageNumber language,
                           GGroupRequest* request) override;

 private:
  wxWindow* parent_;
};

// Insert items (31506): periods between two dates for a time-series dimension, else one item
// with a typed code before or after the current item.
[[nodiscard]] Status GMarvix_InsertItemsIntoCurrentDimension(wxWindow* parent, GViewModel& vm);
// Add field (31414) on the current dimension.
[[nodiscard]] Status GMarvix_RunAddFieldDialog(wxWindow* parent, GViewModel& vm);
// Edit field (31416): the current field of dimension d as the filter lists fields.
[[nodiscard]] Status GMarvix_RunEditFieldDialog(wxWindow* parent, GViewModel& vm, std::int32_t dimension,
                                                const GFieldFilter& filter);
// The dimension list (31321): the chosen line becomes the current dimension.
[[nodiscard]] Status GMarvix_RunDimensionListDialog(wxWindow* parent, GViewModel& vm);

// The test channel's view of the dialog of kind "group", "insert", "periods", "field" or
// "dimlist" while it is shown: "error none" otherwise.
std::string GMarvix_DumpItemDialog(const std::string& kind);
