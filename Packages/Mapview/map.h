// The maps of a table view: up to eight map windows on the table's geographic dimension, kept in
// step with the view. A slot of the view state names each map window; the view pushes the title,
// the values of the current page, the decimals, the area names and the selection to every linked
// map, and a click on a map or its title moves the view's current item and dimension.
//
// The map options of a map window come from the section "Map Options" of mvxt5.ini and are
// edited by the map view's options command (GMapOptionsEdit is that dialog's logic).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "Kview/kview.h"
#include "Log/status.h"
#include "Marvix/viewlinks.h"
#include "Qxmap/qxmap.h"

class wxWindow;

inline constexpr std::int32_t GMAP_SLOT_NO_MAP = -1;     // no map, or no geographic dimension
inline constexpr std::int32_t GMAP_SLOT_ALL_USED = -2;   // eight maps are open
inline constexpr std::int32_t GMAP_SLOT_NO_FILE = -3;    // no map file path, or an engine failure
inline constexpr std::int32_t GMAP_TITLE_SLOT = 59;      // characters of one title line
inline constexpr TextId GMAP_TEXT_ASK_UNMATCHED{136};
inline constexpr TextId GMAP_TEXT_UNMATCHED_LINE{137};
inline constexpr TextId GMAP_TEXT_EIGHT_MAPS{139};
inline constexpr TextId GMAP_TEXT_FOOTNOTE{151};
inline constexpr TextId GMAP_TEXT_NO_MAP_FILE{318};
inline constexpr TextId GMAP_TEXT_UNMATCHED_TITLE{333};
inline constexpr TextId GMAP_TEXT_NO_MAP{344};
inline constexpr TextId GMAP_TEXT_LIST_TOO_LONG{352};
inline constexpr const char* GMAP_OPTIONS_SECTION = "Map Options";
inline constexpr const char* GMAP_UNMATCHED_FILE = "qxmap.tmp";
inline constexpr std::int64_t GMAP_UNMATCHED_LIMIT = 32767;

// One map window of a view (the view state's map block of a slot).
struct MapSlot {
  wxWindow* host = nullptr;     // the map view's window
  QxmapWindow* map = nullptr;   // owned by the host
  std::int32_t dimension = -1;  // the geographic dimension shown
  std::int32_t labelField = -1; // listed index of the label field in the area names; -1 reloads
  bool showUnmatched = true;    // list the items without a map entry at the next linking
};

MapSlot* GMarvix_MapSlot(ViewState* vs, std::int32_t slot);
// GMarvix_HasMapWindows: Marvix/viewlinks.h.
// A free slot on the view's geographic dimension: its index, or GMAP_SLOT_*.
[[nodiscard]] Status GMarvix_AllocMapSlot(ViewState* vs, std::int32_t* slot);
void GMarvix_FreeMapSlot(ViewState* vs, std::int32_t slot);
// The slot whose host (or map) it is; -1 none.
std::int32_t GMarvix_FindMapSlotOfHost(const ViewState* vs, const wxWindow* host);
std::int32_t GMarvix_FindMapSlotOfMap(const ViewState* vs, const QxmapWindow* map);
// The dimension of the map table: the geographic dimension itself when the table embeds its map,
// else 0 (a map file's own dimension).
[[nodiscard]] Status GMarvix_MapDimension(TableHandle table, std::int32_t dimension, std::int32_t* out);
// Visible position of item in the dimension: the visible count before it when visible, the
// complement of its place in the item order when hidden, the order length when absent.
std::int32_t GMarvix_MapVisiblePosition(const ViewState* vs, std::int32_t dimension, std::int32_t item);

// Asks whether to see the unmatched list (question 136), then shows the file; the map view
// supplies it (null: the list is not offered).
using GMapUnmatchedViewer = std::function<Status(const std::string& path)>;
void GMarvix_SetUnmatchedViewer(GMapUnmatchedViewer viewer);

// Links the dimension's items to the entries of the map by code; lists the items without an
// entry when asked. Items whose stored map index is wrong get it corrected when the table and
// the view may be changed.
[[nodiscard]] Status MatchItemsToMapAreas(QxmapWindow* map, GViewModel* vm, std::int32_t dimension,
                                          bool showUnmatched);
// GMarvix_UpdateMapWindows: Marvix/viewlinks.h.
// The values and states of the areas for the view's current page; the change flags out.
[[nodiscard]] Status LoadMapAreaValues(QxmapWindow* map, GViewModel* vm, QxmapArea* areas, std::int32_t count,
                                       std::int32_t dimension, bool* visibility, bool* hasValue, bool* values,
                                       bool* labels);
[[nodiscard]] Status GMarvix_LoadMapAreaNames(GViewModel* vm, std::int32_t dimension, std::int32_t field,
                                              QxmapArea* areas, std::int32_t count);
// A click (2025, 2026, 2028) on a map: the view's current item and dimension follow; with drill
// the clicked area's own map (or the map containing the shown one) is shown.
[[nodiscard]] Status GMarvix_MapClick(wxWindow* viewWindow, ViewState* vs, QxmapWindow* map, std::uint32_t lParam,
                                      bool drill, std::int32_t* dimension);
// A double click made on behalf of the view (group expansion): with useSelection on the map's
// selected area (its own map is shown), else on the shown map's own area (the map containing it is
// shown); the view's current item follows as for a click. A map in no slot of vs is left alone.
[[nodiscard]] Status GMarvix_ApplyMapSelection(wxWindow* viewWindow, QxmapWindow* map, ViewState* vs,
                                               bool useSelection);
// GMarvix_RematchMapAreas and GMarvix_SelectMapsOfDimension: Marvix/viewlinks.h.
// The title lines of the view for a map on dimension g: g's line first.
[[nodiscard]] Status GMarvix_MapTitle(GViewModel* vm, std::int32_t g, std::string* out);

// --- Map options -------------------------------------------------------------------------------
struct GMapOptions {
  std::array<QxmapColour, 3> colours{};
  std::uint16_t options = QXMAP_OPTIONS_INITIAL;
  std::int32_t footnote = 1;
};

// Reads the section over the given options (missing keys keep them).
void ReadMapOptions(GMapOptions* options);
[[nodiscard]] Status WriteMapOptions(const GMapOptions& options);

// The program's colour table (16 entries).
struct GColourEntry {
  const char* name;
  QxmapColour colour;
};
const std::array<GColourEntry, 16>& GMarvix_ColourTable();
// The entry showing colour (the first when none does).
std::int32_t GMarvix_ColourEntryOf(QxmapColour colour);

// The options dialog's logic: a copy of the options that the controls change; the footnote switch
// applies only when the dialog is accepted.
class GMapOptionsEdit {
 public:
  explicit GMapOptionsEdit(const GMapOptions& current) : start_(current), edit_(current) {}
  void SetPaintMode(std::int32_t mode);
  void Toggle(std::uint16_t bit);
  void ToggleFootnote() { edit_.footnote = edit_.footnote != 0 ? 0 : 1; }
  void SetColour(std::int32_t klass, std::int32_t entry);
  // Whether the label class boxes are enabled (names or values are shown).
  bool LabelClassesEnabled() const { return (edit_.options & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0; }
  const GMapOptions& Current() const { return edit_; }
  const GMapOptions& Start() const { return start_; }

 private:
  GMapOptions start_;
  GMapOptions edit_;
};

// Applies accepted options to a map (command 500, the colours, the footnote) and, with save,
// writes them as the defaults. changed: the map must be redrawn.
[[nodiscard]] Status GMarvix_ApplyMapOptions(QxmapWindow* map, const GMapOptions& options, bool save, bool* changed);
// The map's options as the dialog starts from.
GMapOptions GMarvix_MapOptionsOf(const QxmapWindow* map);
