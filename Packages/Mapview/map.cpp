// The maps of a table view: slots, linking items to map entries, pushing the view to its maps,
// clicks on maps, and the map options.
#include "Mapview/map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Kview/kvimpl_p.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbistable.h"
#include "Posix/folders.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Str/strclass.h"
#include "Tscalc/tscalc.h"

namespace {

// The viewer for the unmatched-items list. It is empty until GMarvix_SetUnmatchedViewer sets it,
// and MatchItemsToMapAreas opens the list only when it is set.
GMapUnmatchedViewer g_viewer;

// Keys that name no item: the two placeholders matching gives present entries before an item
// claims them, and the map's no-key value. Name and value loading skip such areas.
bool IsNoKey(std::int32_t key) { return key == QXMAP_KEY_NONE || key == QXMAP_KEY_ASSIGNED || key == QXMAP_NO_KEY; }

std::string IniFile() { return GPosix_ProfilePath(GPREFS_FILE); }

// Reads one key of the map options section. ReadMapOptions compares the result with the default
// passed here to tell a missing key from an empty one.
std::string Profile(const char* key) {
  return GPosix_GetPrivateProfileString(GMAP_OPTIONS_SECTION, key, "\x01", 64, IniFile());
}

// Splits on commas and trims spaces and tabs from each piece. Empty pieces stay, so "a,,b" gives
// three fields and "" gives one empty field.
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    std::string f = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t a = f.find_first_not_of(" \t");
    const std::size_t b = f.find_last_not_of(" \t");
    out.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// ASCII case-insensitive equality with a C string. The lengths must match first, so "low" matches
// "Low" but not "Lower".
bool SameWord(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Paint modes in option order: mode m is named kModeNames[m - 1] for m from 1 to 5.
constexpr const char* kModeNames[5] = {"HighLow", "StdDev", "Average", "Linear", "Bilinear"};

// A folder of our own below the temporary folder (or the TempData folder of the settings).
Status MakePrivateFolder(std::string* out) {
  std::string base = GPosix_GetPrivateProfileString("Tabulon", "TempData", "", 260, IniFile());
  if (base.empty()) base = GPosix_TempFolder();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/mvxmap-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp replaces the six X's and creates the folder in one step, failing rather than reusing
  // an existing name.
  if (::mkdtemp(buffer.data()) == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = buffer.data();
  return STATUS_OK;
}

// Fails when the view state or its owning model is null, so callers can rely on a non-null model.
Status ViewModelOf(ViewState* vs, GViewModel** out) {
  if (vs == nullptr || vs->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = vs->owner;
  return STATUS_OK;
}

std::string CutTo(const std::string& text, std::size_t n) { return text.size() > n ? text.substr(0, n) : text; }

}  // namespace

// --- Slots ---------------------------------------------------------------------------------------

MapSlot* GMarvix_MapSlot(ViewState* vs, std::int32_t slot) {
  // Null for an out-of-range slot or one with no record. The stored pointer is untyped and is cast
  // back to MapSlot here.
  if (vs == nullptr || slot < 0 || slot >= KVIEW_SLOTS) return nullptr;
  return static_cast<MapSlot*>(vs->mapBlocks[static_cast<std::size_t>(slot)]);
}

bool GMarvix_HasMapWindows(const ViewState* vs) {
  if (vs == nullptr) return false;
  return std::any_of(vs->mapBlocks.begin(), vs->mapBlocks.end(), [](void* p) { return p != nullptr; });
}

// The slot result doubles as a reason code. It is GMAP_SLOT_NO_MAP when there is no map or no
// geographic dimension, and GMAP_SLOT_NO_FILE when the map path or field can't be read or the path
// is empty. It is GMAP_SLOT_ALL_USED when every slot is taken. Only a real index allocates a
// MapSlot, which GMarvix_FreeMapSlot deletes.
Status GMarvix_AllocMapSlot(ViewState* vs, std::int32_t* slot) {
  *slot = GMAP_SLOT_NO_MAP;
  GViewModel* vm = nullptr;
  GLOG_CHECK(ViewModelOf(vs, &vm));
  bool has = false;
  if (vm->HasMap(&has) != STATUS_OK || !has) return STATUS_OK;
  std::int32_t g = -1;
  if (vm->FindGeographicDimension(&g) != STATUS_OK || g < 0) return STATUS_OK;
  std::string path;
  std::int32_t field = 0;
  if (vm->GetMapFilePath(g, &path) != STATUS_OK || vm->GetMapField(g, &field) != STATUS_OK || path.empty()) {
    *slot = GMAP_SLOT_NO_FILE;
    return STATUS_OK;
  }
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    if (vs->mapBlocks[static_cast<std::size_t>(i)] != nullptr) continue;
    auto* record = new MapSlot();
    record->dimension = g;
    vs->mapBlocks[static_cast<std::size_t>(i)] = record;
    *slot = i;
    return STATUS_OK;
  }
  *slot = GMAP_SLOT_ALL_USED;
  return STATUS_OK;
}

// Deletes the slot's record and clears both the record and the window pointer. A free or
// out-of-range slot is ignored, so a second call does nothing.
void GMarvix_FreeMapSlot(ViewState* vs, std::int32_t slot) {
  MapSlot* record = GMarvix_MapSlot(vs, slot);
  if (record == nullptr) return;
  delete record;
  vs->mapBlocks[static_cast<std::size_t>(slot)] = nullptr;
  vs->mapWindows[static_cast<std::size_t>(slot)] = nullptr;
}

// Returns the first slot whose record has this host, or -1 when none does or either argument is
// null.
std::int32_t GMarvix_FindMapSlotOfHost(const ViewState* vs, const wxWindow* host) {
  if (vs == nullptr || host == nullptr) return -1;
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    const auto* s = static_cast<const MapSlot*>(vs->mapBlocks[static_cast<std::size_t>(i)]);
    if (s != nullptr && s->host == host) return i;
  }
  return -1;
}

std::int32_t GMarvix_FindMapSlotOfMap(const ViewState* vs, const QxmapWindow* map) {
  if (vs == nullptr || map == nullptr) return -1;
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    const auto* s = static_cast<const MapSlot*>(vs->mapBlocks[static_cast<std::size_t>(i)]);
    if (s != nullptr && s->map == map) return i;
  }
  return -1;
}

// Chooses the dimension to open the map under. It is the dimension itself when the table embeds
// maps and the resolved map path is the table's own file; otherwise it is 0, for a separate map
// file.
Status GMarvix_MapDimension(TableHandle table, std::int32_t dimension, std::int32_t* out) {
  bool linked = false, embedded = false;
  GLOG_CHECK(GOrbis_HasDimensionMaps(table, dimension, &linked, &embedded));
  // The map file the table resolves: the table itself when it holds the map.
  std::string path;
  GLOG_CHECK(GOrbis_GetMapFilePath(table, dimension, &path, MAP_PATH_BUFFER));
  std::string own;
  GLOG_CHECK(GOrbis_GetTablePath(table, &own, MAP_PATH_BUFFER));
  *out = embedded && path == own ? dimension : 0;
  return STATUS_OK;
}

// Walks the dimension's item order, where a negative entry ~i marks item i as hidden. A shown item
// gets the count of shown items before it, a hidden item gets ~p for its position p, and an
// unlisted item gets the item count. E.g. for order {3, ~5, 7}: item 7 gives 1, item 5 gives ~1 =
// -2, and item 9 gives 3.
std::int32_t GMarvix_MapVisiblePosition(const ViewState* vs, std::int32_t d, std::int32_t item) {
  const auto& order = vs->itemOrders[static_cast<std::size_t>(d)];
  const std::int32_t length = vs->itemCounts[static_cast<std::size_t>(d)];
  std::int32_t visible = 0;
  for (std::int32_t p = 0; p < length && p < static_cast<std::int32_t>(order.size()); ++p) {
    const std::int32_t e = order[static_cast<std::size_t>(p)];
    if (e == item) return visible;
    if (e == ~item) return ~p;
    if (e >= 0) ++visible;
  }
  return length;
}

void GMarvix_SetUnmatchedViewer(GMapUnmatchedViewer viewer) { g_viewer = std::move(viewer); }

// --- Linking -------------------------------------------------------------------------------------

Status MatchItemsToMapAreas(QxmapWindow* map, GViewModel* vm, std::int32_t g, bool showUnmatched) {
  // Links each item of dimension g to a map entry. An item whose stored entry's area name equals
  // its link text keeps that entry. Any other item asks the map, via command 800, to find an entry
  // by link text. The answer is written back when allowed, and items with no entry are listed as
  // unmatched.
  if (map == nullptr || vm == nullptr || map->mapList == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  ViewState* vs = nullptr;
  GLOG_CHECK(vm->GetViewState(&vs));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  std::intptr_t textsOut = 0;
  // Query 600 returns a block of area names, QXMAP_AREA_NAME bytes each, one per entry. The
  // unique_ptr frees it on every return path.
  GLOG_CHECK(GQxmap_Query(map, 600, QXMAP_AREA_NAME, &textsOut));
  std::unique_ptr<QxmapTextBlock, void (*)(QxmapTextBlock*)> texts(reinterpret_cast<QxmapTextBlock*>(textsOut),
                                                                   GQxmap_FreeTextBlock);
  auto& entries = map->mapList->entries;
  // Names are indexed by entry number, so their count must equal the number of entries.
  if (texts == nullptr || texts->header.count != static_cast<std::int32_t>(entries.size()))
    return GLOG_TRACE(STATUS_FAILURE);

  // The list of unmatched items goes into a folder of our own, removed afterwards.
  std::string folder, listPath;
  std::FILE* list = nullptr;
  // If the folder cannot be made, the list is skipped but matching still runs. A list file that
  // won't open is only logged.
  if (showUnmatched && MakePrivateFolder(&folder) == STATUS_OK) {
    listPath = folder + "/" + GMAP_UNMATCHED_FILE;
    list = std::fopen(listPath.c_str(), "w+");
    if (list == nullptr) GLOG_TRACE(STATUS_FAILURE);
  }
  // Every present entry is reset before matching, so an entry no item claims this time keeps no
  // stale item key.
  for (QxmapMapEntry& e : entries)
    if (e.present != 0) e.key = e.component > 0 ? QXMAP_KEY_ASSIGNED : QXMAP_KEY_NONE;

  bool readOnly = true;
  GLOG_CHECK(vm->IsReadOnly(&readOnly));
  // Links are written back only to a writable table that is in editing mode.
  const bool mayWrite = !readOnly && vs->editing != 0;
  bool unmatched = false;
  const auto& order = vs->itemOrders[static_cast<std::size_t>(g)];
  const std::int32_t length = vs->itemCounts[static_cast<std::size_t>(g)];
  Status st = STATUS_OK;
  for (std::int32_t p = 0; p < length && p < static_cast<std::int32_t>(order.size()) && st == STATUS_OK; ++p) {
    std::int32_t k = order[static_cast<std::size_t>(p)];
    // Hidden items are stored as ~k and are matched like shown ones.
    if (k < 0) k = ~k;
    std::int32_t e = -1;
    std::string code;
    const Status got = GOrbis_GetItemMapIndex(table, g, k, &e, &code, MAP_LINK_TEXT_BUFFER);
    // An item without link text is still matched, with an empty code. Any other error stops the
    // loop.
    if (got != STATUS_OK && got != MAP_NO_LINK_TEXT) {
      st = got;
      break;
    }
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    // The stored index is kept only when it is in range, its entry is present, the entry's name
    // equals the link text within QXMAP_AREA_NAME bytes, and the text is non-empty. An empty code
    // never confirms a link.
    if (e >= 0 && e < count && entries[static_cast<std::size_t>(e)].present != 0 &&
        std::strncmp(texts->texts.data() + static_cast<std::ptrdiff_t>(e) * QXMAP_AREA_NAME, code.c_str(),
                     QXMAP_AREA_NAME) == 0 && !code.empty()) {
      entries[static_cast<std::size_t>(e)].key = k;
      continue;
    }
    // The map fills request.entry, and a negative value means no entry matched.
    QxmapLinkRequest request{code.c_str(), -1};
    st = GQxmap_Command(map, 800, k, reinterpret_cast<std::intptr_t>(&request));
    if (st != STATUS_OK) break;
    if (mayWrite) {
      // A failed write-back is logged and matching goes on.
      const Status set = GOrbis_SetItemMapIndex(table, g, k, request.entry);
      if (set != STATUS_OK) GLOG_TRACE(set);
    }
    if (request.entry < 0) {
      unmatched = true;
      if (list != nullptr) {
        // An item without a link text is named by its code: a blank line would name nothing.
        std::string name = code;
        if (name.empty() && GOrbis_GetItemCodeText(table, g, 0, k, &name, MAP_LINK_TEXT_BUFFER) != STATUS_OK)
          name.clear();
        std::string line;
        if (GLangm_FormatText(GMAP_TEXT_UNMATCHED_LINE, &line, name.c_str()) != STATUS_OK) line = name;
        std::fprintf(list, "%s\n", line.c_str());
      }
    }
  }
  bool keep = false;
  // The user is asked only when matching succeeded, some item was unmatched and the list file
  // exists.
  if (st == STATUS_OK && unmatched && list != nullptr) {
    std::fflush(list);
    const long size = std::ftell(list);
    GBoxResult answer = GBoxResult::No;
    std::string question;
    if (GLangm_FormatText(GMAP_TEXT_ASK_UNMATCHED, &question) == STATUS_OK &&
        GLangm_ShowBox(question, GBoxButtons::YesNo, GBoxIcon::Question, &answer) == STATUS_OK &&
        answer == GBoxResult::Yes) {
      // A list of GMAP_UNMATCHED_LIMIT bytes or more is not shown. A message names its path
      // instead, and the folder is kept so the file can still be read.
      if (size >= GMAP_UNMATCHED_LIMIT) {
        keep = true;
        const Status shown = GLangm_MessageBox(2, GMAP_TEXT_LIST_TOO_LONG, listPath.c_str());
        if (shown != STATUS_OK) GLOG_TRACE(shown);
      } else if (g_viewer) {
        // The list is closed first so the viewer reads a complete file. The null pointer keeps the
        // later fclose from closing it twice.
        std::fclose(list);
        list = nullptr;
        const Status shown = g_viewer(listPath);
        if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
      }
    }
  }
  if (list != nullptr) std::fclose(list);
  // The list and its folder are removed unless kept for a too-long list. This also runs when
  // matching failed.
  if (!folder.empty() && !keep) {
    ::unlink(listPath.c_str());
    ::rmdir(folder.c_str());
  }
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// --- Pushing the view to its maps ----------------------------------------------------------------

Status GMarvix_MapTitle(GViewModel* vm, std::int32_t g, std::string* out) {
  // Builds one line per dimension, "name: current item text", with the map's dimension g first and
  // the rest in order, joined by '\r'. A dimension without a current item gives " ". E.g. with n=3
  // and g=1, the title is lines[1], lines[0], lines[2].
  std::int32_t n = 0;
  GLOG_CHECK(vm->GetDimensionCount(&n));
  std::vector<std::string> lines(static_cast<std::size_t>(n));
  for (std::int32_t d = 0; d < n; ++d) {
    std::int32_t position = -1;
    bool has = false;
    GLOG_CHECK(vm->GetCurrentItem(d, &position, &has));
    if (!has) {
      lines[static_cast<std::size_t>(d)] = " ";
      continue;
    }
    std::string name, text;
    GLOG_CHECK(vm->GetDimensionName(d, &name));
    std::int32_t label = 0;
    GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
    // An unreadable label leaves just the name and ": " on that line.
    if (vm->GetListedFieldText(d, label, position, &text) != STATUS_OK) text.clear();
    // Each line keeps to its slot of 59 characters.
    lines[static_cast<std::size_t>(d)] = CutTo(name + ": " + text, GMAP_TITLE_SLOT);
  }
  std::string title;
  if (g >= 0 && g < n) title = lines[static_cast<std::size_t>(g)];
  for (std::int32_t d = 0; d < n; ++d) {
    if (d == g) continue;
    if (!title.empty()) title += '\r';
    title += lines[static_cast<std::size_t>(d)];
  }
  *out = title;
  return STATUS_OK;
}

// Copies each linked area's item text from the listed field into the area's name buffer, cut to
// leave a terminating zero. Areas with no item keep their old names.
Status GMarvix_LoadMapAreaNames(GViewModel* vm, std::int32_t d, std::int32_t listed, QxmapArea* areas,
                                std::int32_t count) {
  std::int32_t field = 0;
  GLOG_CHECK(vm->GetListedFieldIndex(d, listed, &field));
  for (std::int32_t i = 0; i < count; ++i) {
    QxmapArea& a = areas[i];
    if (IsNoKey(a.key)) continue;
    std::string text;
    GLOG_CHECK(vm->Impl()->GetItemFieldText(d, field, a.key, &text));
    std::memset(a.name, 0, sizeof a.name);
    std::memcpy(a.name, text.data(), std::min(text.size(), sizeof a.name - 1));
  }
  return STATUS_OK;
}

// Refreshes each area's visibility, has-value, decimals and value from the view. Each output flag
// is raised only on a real transition, so the caller redraws only what changed.
Status LoadMapAreaValues(QxmapWindow* map, GViewModel* vm, QxmapArea* areas, std::int32_t count, std::int32_t g,
                         bool* visibilityChanged, bool* hasValueChanged, bool* valuesChanged, bool* labelsChanged) {
  *visibilityChanged = *hasValueChanged = *valuesChanged = *labelsChanged = false;
  ViewState* vs = nullptr;
  GLOG_CHECK(vm->GetViewState(&vs));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  GTsCalc settings;
  GLOG_CHECK(vm->CopyTimeSeriesSettingsTo(&settings));
  bool hasDecimals = false;
  std::int32_t decimalsDimension = -1;
  std::vector<std::uint8_t> itemDecimals;
  GLOG_CHECK(vm->GetItemDecimals(&hasDecimals, &decimalsDimension, &itemDecimals));

  // The footnote: the document and the table's title.
  std::intptr_t footnote = 0;
  // A nonzero answer to query 1303 makes the footnote get rebuilt from the file name and the table
  // title.
  GLOG_CHECK(GQxmap_Query(map, 1303, 0, &footnote));
  if (footnote != 0) {
    std::string path, title, text;
    GLOG_CHECK(vm->GetTablePath(&path));
    GLOG_CHECK(vm->GetTableTitle(&title));
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (GLangm_FormatText(GMAP_TEXT_FOOTNOTE, &text, name.c_str(), title.c_str()) != STATUS_OK) text = name + ": " + title;
    GLOG_CHECK(GQxmap_Command(map, 250, 1, reinterpret_cast<std::intptr_t>(text.c_str())));
  }

  std::int32_t n = 0;
  GLOG_CHECK(vm->GetDimensionCount(&n));
  std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(n));
  // The map dimension's list holds the linked areas' keys in area order, so the values come back
  // one per linked area in that same order.
  for (std::int32_t i = 0; i < count; ++i)
    if (!IsNoKey(areas[i].key)) lists[static_cast<std::size_t>(g)].push_back(areas[i].key);
  bool hasEmpty = false;
  GLOG_CHECK(vm->HasEmptyDimension(&hasEmpty));
  std::int32_t otherDecimals = -1;
  // With an empty dimension no cells are read, and every listed area ends up marked missing.
  if (!hasEmpty) {
    for (std::int32_t d = 0; d < n; ++d) {
      if (d == g) continue;
      std::int32_t item = 0;
      GLOG_CHECK(vm->GetCurrentItemIndex(d, &item));
      lists[static_cast<std::size_t>(d)] = {item};
      if (hasDecimals && decimalsDimension == d && item >= 0 && item < static_cast<std::int32_t>(itemDecimals.size()))
        otherDecimals = itemDecimals[static_cast<std::size_t>(item)];
    }
  }
  const auto& keys = lists[static_cast<std::size_t>(g)];
  std::vector<double> values(keys.size(), 0.0);
  // Cells default to missing, so areas stay missing whenever no read happens.
  std::vector<std::uint8_t> missing(keys.size(), 1);
  bool read = false;
  if (!keys.empty()) {
    std::int32_t fileType = 0;
    GLOG_CHECK(vm->GetFileType(&fileType));
    // File type 1 is never read, and its areas are marked missing as well.
    if (fileType != 1 && !hasEmpty) {
      std::vector<const std::int32_t*> pointers;
      std::vector<std::int32_t> counts;
      for (const auto& l : lists) {
        pointers.push_back(l.data());
        counts.push_back(static_cast<std::int32_t>(l.size()));
      }
      GLOG_CHECK(GOrbis_ReadCells(table, &settings, pointers.data(), counts.data(), values.data(), missing.data(),
                                  static_cast<std::int32_t>(values.size())));
      read = true;
    }
  }
  // cell advances only for linked areas, keeping step with the order the keys were pushed in.
  std::size_t cell = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    QxmapArea& a = areas[i];
    // An unlinked area loses any value and is flagged for new colour and text.
    if (IsNoKey(a.key)) {
      if (a.hasValue != 0) {
        a.hasValue = 0;
        a.recolour = a.retext = 1;
        *hasValueChanged = true;
      }
      continue;
    }
    const std::size_t c = cell++;
    // v is negative for a hidden item and equals the item count for an unlisted one, so hidden
    // items still count as listed below.
    const std::int32_t v = GMarvix_MapVisiblePosition(vs, g, a.key);
    const std::uint8_t visible = v >= 0 ? 1 : 0;
    if (a.itemVisible != visible) {
      a.itemVisible = visible;
      *visibilityChanged = true;
    }
    // An item the view lists, hidden or not, keeps its area coloured; one it does not list is white.
    const bool listed = v < vs->itemCounts[static_cast<std::size_t>(g)];
    if (!listed) {
      if (a.hasValue != 0) {
        a.hasValue = 0;
        a.recolour = a.retext = 1;
        *hasValueChanged = true;
      }
      continue;
    }
    if (a.hasValue == 0) {
      a.hasValue = 1;
      a.recolour = a.retext = 1;
      *hasValueChanged = true;
    }
    // Per-item decimals apply when the decimals dimension is the map's own. Otherwise the current
    // item of the decimals dimension sets them for every area, and -1 means none.
    std::int32_t decimals = -1;
    if (hasDecimals && decimalsDimension == g && a.key < static_cast<std::int32_t>(itemDecimals.size()))
      decimals = itemDecimals[static_cast<std::size_t>(a.key)];
    else if (hasDecimals && decimalsDimension != g)
      decimals = otherDecimals;
    if (decimals >= 0) {
      if (a.hasOwnDecimals == 0 || a.ownDecimals != decimals) {
        a.ownDecimals = decimals;
        a.hasOwnDecimals = 1;
        *labelsChanged = true;
      }
    } else if (a.hasOwnDecimals != 0) {
      a.hasOwnDecimals = 0;
      *labelsChanged = true;
    }
    // A value counts only when the cells were read and this cell is present. Otherwise the area
    // becomes missing, raising flags only when that state changes.
    if (read && missing[c] == 0) {
      if (a.missing != 0 || a.value != values[c]) {
        a.value = values[c];
        a.missing = 0;
        *valuesChanged = *labelsChanged = true;
      }
    } else if (a.missing == 0) {
      a.missing = 1;
      *valuesChanged = *labelsChanged = true;
    }
  }
  return STATUS_OK;
}

namespace {

// Pushes the view to one linked map. It follows the current item, reloads names when the label
// field changed, and shows another map when the current item is not on this one. It then reloads
// values, marks what changed, sets the title and invalidates the map.
Status UpdateOne(GViewModel* vm, ViewState* vs, MapSlot* slot, const std::string& titleOf) {
  QxmapWindow* map = slot->map;
  std::intptr_t options = 0;
  GLOG_CHECK(GQxmap_Query(map, 500, 0, &options));
  // Query 500 returns the option bits, and a map without QXMAP_OPT_LINKED is left alone.
  if ((options & QXMAP_OPT_LINKED) == 0) return STATUS_OK;
  const std::int32_t g = slot->dimension;
  std::int32_t current = -1;
  GLOG_CHECK(vm->GetCurrentItemIndex(g, &current));
  QxmapArea* areas = nullptr;
  std::int32_t count = 0;
  bool present = false;
  GLOG_CHECK(GQxmap_GetAreas(map, &areas, &count, &present));
  std::int32_t selected = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_GetSelectedArea(map, &selected));
  // If the shown map is the current item or has an area for it, command 900 selects it. Otherwise
  // the map is treated as not present, and another is chosen below.
  if (present && current != selected) {
    std::int32_t shown = QXMAP_NO_KEY;
    GLOG_CHECK(GQxmap_GetCurrentMap(map, false, &shown));
    bool found = current == shown;
    for (std::int32_t i = 0; !found && i < count; ++i) found = areas[i].key == current;
    if (found)
      GLOG_CHECK(GQxmap_Command(map, 900, current, 0));
    else
      present = false;
  }
  std::int32_t listed = 0;
  GLOG_CHECK(vm->GetLabelFieldChecked(g, &listed));
  bool labelsChanged = false;
  // Names are reloaded only when the label field differs from the one they were loaded with.
  if (present && listed != slot->labelField) {
    GLOG_CHECK(GMarvix_LoadMapAreaNames(vm, g, listed, areas, count));
    slot->labelField = listed;
    labelsChanged = true;
  }
  // The current item's entry is found first by its stored index, then by a present entry keyed to
  // it, and the key match wins.
  if (!present) {
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(vm->GetTableHandle(&table));
    std::int32_t entry = -1;
    if (current >= 0) {
      const Status got = GOrbis_GetItemMapIndex(table, g, current, &entry, nullptr, 0);
      if (got != STATUS_OK && got != MAP_NO_LINK_TEXT) return GLOG_TRACE(got);
    }
    // Entries follow the links by code: the entry whose key is the current item.
    if (map->mapList != nullptr) {
      const auto& entries = map->mapList->entries;
      for (std::size_t e = 0; e < entries.size(); ++e)
        if (entries[e].present != 0 && entries[e].key == current) {
          entry = static_cast<std::int32_t>(e);
          break;
        }
    }
    std::int32_t key = -1;
    // With no current item, no entry or a refused show, the map is cleared and the update ends
    // without error.
    if (current < 0 || entry < 0 || GQxmap_ShowMap(map, entry, &key) != STATUS_OK) {
      GLOG_CHECK(GQxmap_ClearMap(map));
      return STATUS_OK;
    }
    GLOG_CHECK(GQxmap_GetAreas(map, &areas, &count, &present));
    GLOG_CHECK(GMarvix_LoadMapAreaNames(vm, g, listed, areas, count));
    slot->labelField = listed;
    labelsChanged = true;
  }
  std::int32_t decimals = 2;
  GLOG_CHECK(vm->GetDefaultDecimals(&decimals));
  // Command 1100 passes the default decimals, and a result of 1 is taken as a change that needs
  // relabelling.
  const Status dec = GQxmap_Command(map, 1100, decimals, 0);
  if (dec == 1) labelsChanged = true;
  else if (dec != STATUS_OK) return GLOG_TRACE(dec);
  bool visibility = false, hasValue = false, values = false, labels = false;
  GLOG_CHECK(LoadMapAreaValues(map, vm, areas, count, g, &visibility, &hasValue, &values, &labels));
  // A has-value change also needs new labels.
  labelsChanged = labelsChanged || labels || hasValue;
  std::int32_t key = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_GetCurrentMap(map, true, &key));
  GLOG_CHECK(GQxmap_MarkValuesChanged(map, areas, count, values || hasValue));
  GLOG_CHECK(GQxmap_MarkLabelsChanged(map, areas, count, labelsChanged));
  GLOG_CHECK(GQxmap_CheckAreas(map, areas, count, visibility));
  // Visibility or has-value changes need new colours.
  if (visibility || hasValue) map->data->flags |= QXMAP_FLAG_COLOURS;
  const std::int32_t v = GMarvix_MapVisiblePosition(vs, g, key);
  bool host = false, background = false;
  GLOG_CHECK(GQxmap_GetHostFlag(map, &host));
  GLOG_CHECK(GQxmap_GetBackgroundSelects(map, &background));
  // Command 1600 is sent when the shown map key's visibility disagrees with the host flag or the
  // background-select flag.
  if ((v >= 0) != host || (v >= 0) != background) GLOG_CHECK(GQxmap_Command(map, 1600, 1, 0));
  GLOG_CHECK(GQxmap_Command(map, 200, 0, reinterpret_cast<std::intptr_t>(titleOf.c_str())));
  GLOG_CHECK(GQxmap_Invalidate(map));
  return STATUS_OK;
}

}  // namespace

// Without force, maps are updated only when some dimension with visible items has a current item
// different from vs->shownItems. Slot -1 updates every slot and any other value just that one. A
// failing slot is logged and the loop goes on.
Status GMarvix_UpdateMapWindows(ViewState* vs, std::int32_t slot, bool force) {
  if (vs == nullptr || !GMarvix_HasMapWindows(vs)) return STATUS_OK;
  GViewModel* vm = nullptr;
  GLOG_CHECK(ViewModelOf(vs, &vm));
  bool hasMap = false;
  if (vm->HasMap(&hasMap) != STATUS_OK || !hasMap) return STATUS_OK;
  std::int32_t n = 0;
  GLOG_CHECK(vm->GetDimensionCount(&n));
  if (!force) {
    for (std::int32_t d = 0; d < n && !force; ++d) {
      std::int32_t visible = 0;
      GLOG_CHECK(vm->GetVisibleItemCount(d, &visible));
      if (visible == 0) continue;
      std::int32_t item = 0;
      if (vm->GetCurrentItemIndex(d, &item) != STATUS_OK) continue;
      force = item != vs->shownItems[static_cast<std::size_t>(d)];
    }
    if (!force) return STATUS_OK;
  }
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    if (slot >= 0 && i != slot) continue;
    MapSlot* s = GMarvix_MapSlot(vs, i);
    if (s == nullptr || s->map == nullptr) continue;
    std::string title;
    Status st = GMarvix_MapTitle(vm, s->dimension, &title);
    if (st == STATUS_OK) st = UpdateOne(vm, vs, s, title);
    if (st != STATUS_OK) GLOG_TRACE(st);  // the next slot still follows the view
  }
  return STATUS_OK;
}

Status GMarvix_MapClick(wxWindow*, ViewState* vs, QxmapWindow* map, std::uint32_t lParam, bool drill,
                        std::int32_t* dimension) {
  *dimension = -1;
  const std::int32_t i = GMarvix_FindMapSlotOfMap(vs, map);
  MapSlot* slot = GMarvix_MapSlot(vs, i);
  if (slot == nullptr) return STATUS_OK;
  GViewModel* vm = nullptr;
  GLOG_CHECK(ViewModelOf(vs, &vm));
  const std::int32_t g = slot->dimension;
  GLOG_CHECK(vm->ClearSelection(g));
  std::int32_t n = 0;
  GLOG_CHECK(vm->GetDimensionCount(&n));
  std::int32_t target = g;
  if (lParam < 0xFFFF0000u) {
    const std::int32_t k = static_cast<std::int32_t>(lParam & 0xFFFFu);
    const std::int32_t h = static_cast<std::int32_t>(lParam >> 16);
    const std::int32_t v = GMarvix_MapVisiblePosition(vs, g, k);
    bool mapChanged = false;
    // Only items the view shows react, and any other key changes nothing.
    if (v >= 0 && v < vs->itemCounts[static_cast<std::size_t>(g)]) {
      if (drill && map->mapList != nullptr) {
        std::int32_t entry = -1;
        const auto& entries = map->mapList->entries;
        for (std::size_t e = 0; e < entries.size(); ++e)
          if (entries[e].present != 0 && entries[e].key == k) {
            entry = static_cast<std::int32_t>(e);
            break;
          }
        std::int32_t before = QXMAP_NO_KEY, key = QXMAP_NO_KEY;
        GLOG_CHECK(GQxmap_GetCurrentMap(map, false, &before));
        // When the area's key equals the shown map's key, the entry is passed complemented. A new
        // map sets labelField to -1, so the next update reloads names.
        if (entry >= 0 && GQxmap_ShowMap(map, k == h ? ~entry : entry, &key) == STATUS_OK && key != before) {
          mapChanged = true;
          slot->labelField = -1;
        }
      }
      std::int32_t current = -1;
      bool has = false;
      GLOG_CHECK(vm->GetCurrentItem(g, &current, &has));
      const bool itemChanged = current != v;
      if (itemChanged) GLOG_CHECK(GKview_SetItemWindowCurrent(vs, g, v));
      // Every map is updated, since the current item moves for all views of the dimension.
      if (mapChanged || itemChanged) GLOG_CHECK(GMarvix_UpdateMapWindows(vs, -1, true));
      if (mapChanged) map->invalidated = true;
    }
  } else {
    const std::int32_t line = static_cast<std::int32_t>(lParam & 0xFFFFu);
    if (line >= 1) target = g >= line ? line - 1 : line;
    // The result is kept within 0..n-1, and n of 0 still gives 0.
    target = std::clamp(target, 0, std::max(0, n - 1));
  }
  *dimension = target;
  return STATUS_OK;
}

// Replays a click on the selected area, or on the shown map's own area when useSelection is false.
// The click is packed as GMarvix_MapClick expects, with drilling on.
Status GMarvix_ApplyMapSelection(wxWindow* viewWindow, QxmapWindow* map, ViewState* vs, bool useSelection) {
  if (map == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (GMarvix_FindMapSlotOfMap(vs, map) < 0) return STATUS_OK;
  std::int32_t shown = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_GetCurrentMap(map, true, &shown));
  std::int32_t area = shown;
  if (useSelection) GLOG_CHECK(GQxmap_GetSelectedArea(map, &area));
  if (shown < 0 || area < 0) return STATUS_OK;
  // Both keys keep only their low 16 bits to fit the packed form.
  const std::uint32_t lParam = (static_cast<std::uint32_t>(area) & 0xFFFFu) |
                               ((static_cast<std::uint32_t>(shown) & 0xFFFFu) << 16);
  std::int32_t dimension = -1;
  GLOG_CHECK(GMarvix_MapClick(viewWindow, vs, map, lParam, true, &dimension));
  return STATUS_OK;
}

Status GMarvix_SelectMapsOfDimension(ViewState* vs, wxWindow* viewWindow, std::int32_t dimension) {
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    const MapSlot* slot = GMarvix_MapSlot(vs, i);
    if (slot == nullptr || slot->map == nullptr || slot->dimension != dimension) continue;
    GLOG_CHECK(GMarvix_ApplyMapSelection(viewWindow, slot->map, vs, false));
  }
  return STATUS_OK;
}

// For each map slot, reopens the map table under the right dimension, rematches the items, and
// then clears and forcibly updates the map.
Status GMarvix_RematchMapAreas(ViewState* vs) {
  GViewModel* vm = nullptr;
  GLOG_CHECK(ViewModelOf(vs, &vm));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  for (std::int32_t i = 0; i < KVIEW_SLOTS; ++i) {
    MapSlot* s = GMarvix_MapSlot(vs, i);
    if (s == nullptr || s->map == nullptr) continue;
    std::string path;
    GLOG_CHECK(vm->GetMapFilePath(s->dimension, &path));
    std::int32_t mapDimension = 0;
    GLOG_CHECK(GMarvix_MapDimension(table, s->dimension, &mapDimension));
    GLOG_CHECK(GQxmap_OpenMapTable(s->map, mapDimension, path));
    GLOG_CHECK(MatchItemsToMapAreas(s->map, vm, s->dimension, s->showUnmatched));
    // The unmatched list is offered once; later rematches stay quiet until showUnmatched is set
    // again.
    s->showUnmatched = false;
    GLOG_CHECK(GQxmap_ClearMap(s->map));
    GLOG_CHECK(GMarvix_UpdateMapWindows(vs, i, true));
  }
  return STATUS_OK;
}

// --- Options ---------------------------------------------------------------------------------------

void ReadMapOptions(GMapOptions* o) {
  static constexpr const char* kColourKeys[3] = {"LowColour", "MedColour", "HighColour"};
  // A colour needs exactly three comma fields. Each is parsed with atoi and cut to its low byte,
  // so "300,0,0" gives a red of 44.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string v = Profile(kColourKeys[k]);
    if (v == "\x01") continue;
    const auto f = Fields(v);
    if (f.size() != 3) continue;
    o->colours[k] = GCanvas_Rgb(static_cast<std::uint8_t>(std::atoi(f[0].c_str()) & 0xFF),
                                static_cast<std::uint8_t>(std::atoi(f[1].c_str()) & 0xFF),
                                static_cast<std::uint8_t>(std::atoi(f[2].c_str()) & 0xFF));
  }
  // Matching is case-insensitive, and mode numbers are the name's position plus one. A missing or
  // unknown name leaves mode 5.
  std::string mode = Profile("PaintMode");
  if (mode == "\x01") mode = "Bilinear";
  std::uint16_t m = 5;
  for (std::uint16_t i = 0; i < 5; ++i)
    if (SameWord(mode, kModeNames[i])) m = static_cast<std::uint16_t>(i + 1);
  o->options = static_cast<std::uint16_t>((o->options & ~QXMAP_OPT_PAINT_MODE) | m);
  // A present LabelContents clears both label bits and sets one per known word. "None" matches no
  // word and leaves both off.
  if (const std::string v = Profile("LabelContents"); v != "\x01") {
    o->options &= static_cast<std::uint16_t>(~(QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE));
    for (const auto& f : Fields(v)) {
      if (SameWord(f, "Codes")) o->options |= QXMAP_OPT_LABEL_NAME;
      if (SameWord(f, "Values")) o->options |= QXMAP_OPT_LABEL_VALUE;
    }
  }
  if (const std::string v = Profile("ShowLabels"); v != "\x01") {
    // A present ShowLabels clears the four class bits 0x0100 to 0x0800 and sets one per listed
    // word.
    o->options &= static_cast<std::uint16_t>(~0x0F00);
    for (const auto& f : Fields(v)) {
      if (SameWord(f, "Low")) o->options |= 0x0100;
      if (SameWord(f, "Med")) o->options |= 0x0200;
      if (SameWord(f, "High")) o->options |= 0x0400;
      if (SameWord(f, "NonZero")) o->options |= 0x0800;
    }
  }
  if (const std::string v = Profile("ShowCities"); v != "\x01") {
    // Only a value starting with F or f turns cities off. Any other present value, even an empty
    // one, turns them on.
    if (!v.empty() && (v[0] == 'F' || v[0] == 'f'))
      o->options &= static_cast<std::uint16_t>(~QXMAP_OPT_CITIES);
    else
      o->options |= QXMAP_OPT_CITIES;
  }
  std::string footnote = Profile("DisplayFootnote");
  // A missing DisplayFootnote counts as true, and an empty one as false.
  if (footnote == "\x01") footnote = "True";
  o->footnote = !footnote.empty() && (footnote[0] == 'T' || footnote[0] == 't') ? 1 : 0;
}

// Writes each option in the form ReadMapOptions parses, with "None" for no label bits. "None"
// matches no word when read back.
Status WriteMapOptions(const GMapOptions& o) {
  static constexpr const char* kColourKeys[3] = {"LowColour", "MedColour", "HighColour"};
  const std::string file = IniFile();
  for (std::size_t k = 0; k < 3; ++k) {
    char text[40];
    std::snprintf(text, sizeof text, "%d,%d,%d", GCanvas_Red(o.colours[k]), GCanvas_Green(o.colours[k]),
                  GCanvas_Blue(o.colours[k]));
    GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, kColourKeys[k], text, file));
  }
  const std::int32_t mode = o.options & QXMAP_OPT_PAINT_MODE;
  // A paint mode outside 1..5 is not written, leaving whatever the file already holds.
  if (mode >= 1 && mode <= 5)
    GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, "PaintMode", kModeNames[mode - 1], file));
  std::string contents;
  if ((o.options & QXMAP_OPT_LABEL_NAME) != 0) contents = "Codes";
  if ((o.options & QXMAP_OPT_LABEL_VALUE) != 0) contents += contents.empty() ? "Values" : ",Values";
  if (contents.empty()) contents = "None";
  GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, "LabelContents", contents.c_str(), file));
  std::string labels;
  const std::pair<std::uint16_t, const char*> words[] = {{0x0100, "Low"}, {0x0200, "Med"}, {0x0400, "High"}, {0x0800, "NonZero"}};
  for (const auto& [bit, word] : words)
    if ((o.options & bit) != 0) labels += (labels.empty() ? "" : ",") + std::string(word);
  if (labels.empty()) labels = "None";
  GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, "ShowLabels", labels.c_str(), file));
  GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, "ShowCities",
                                              (o.options & QXMAP_OPT_CITIES) != 0 ? "True" : "False", file));
  GLOG_CHECK(GPosix_WritePrivateProfileString(GMAP_OPTIONS_SECTION, "DisplayFootnote", o.footnote != 0 ? "True" : "False",
                                              file));
  return STATUS_OK;
}

// An entry number indexes this table both in SetColour and in GMarvix_ColourEntryOf.
const std::array<GColourEntry, 16>& GMarvix_ColourTable() {
  static const std::array<GColourEntry, 16> table = {{
      {"Light Gray", 0xC0C0C0}, {"Dark Gray", 0x808080}, {"Black", 0x000000}, {"White", 0xFFFFFF},
      {"Red", 0x0000FF},        {"Green", 0x00FF00},     {"Blue", 0xFF0000},  {"Yellow", 0x00FFFF},
      {"Violet", 0xFF00FF},     {"Cyan", 0xFFFF00},      {"Gold", 0x008080},  {"Lime", 0x008000},
      {"Dark Blue", 0x800000},  {"Crimson", 0x000080},   {"Purple", 0x800080}, {"Turquoise", 0x808000},
  }};
  return table;
}

// A colour not in the table maps to entry 0.
std::int32_t GMarvix_ColourEntryOf(QxmapColour colour) {
  const auto& table = GMarvix_ColourTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].colour == colour) return static_cast<std::int32_t>(i);
  return 0;
}

void GMapOptionsEdit::SetPaintMode(std::int32_t mode) {
  // Only the QXMAP_OPT_PAINT_MODE bits change, and extra bits in mode are dropped.
  edit_.options = static_cast<std::uint16_t>((edit_.options & ~QXMAP_OPT_PAINT_MODE) | (mode & QXMAP_OPT_PAINT_MODE));
}

void GMapOptionsEdit::Toggle(std::uint16_t bit) { edit_.options ^= bit; }

void GMapOptionsEdit::SetColour(std::int32_t klass, std::int32_t entry) {
  const auto& table = GMarvix_ColourTable();
  // A class outside 0..2 or an entry outside the table is ignored.
  if (klass < 0 || klass > 2 || entry < 0 || entry >= static_cast<std::int32_t>(table.size())) return;
  edit_.colours[static_cast<std::size_t>(klass)] = table[static_cast<std::size_t>(entry)].colour;
}

GMapOptions GMarvix_MapOptionsOf(const QxmapWindow* map) {
  GMapOptions o;
  // Default options when there is no map or no map data.
  if (map == nullptr || map->data == nullptr) return o;
  o.colours = map->data->classColours;
  o.options = map->data->options;
  o.footnote = map->data->footnoteFlag;
  return o;
}

// Saves first when asked, then sends only the colour and option values the map lacks. The footnote
// is cleared through command 250 with empty text, or just flagged on.
Status GMarvix_ApplyMapOptions(QxmapWindow* map, const GMapOptions& o, bool save, bool* changed) {
  *changed = false;
  if (map == nullptr || map->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (save) GLOG_CHECK(WriteMapOptions(o));
  for (std::int32_t k = 0; k < 3; ++k) {
    if (map->data->classColours[static_cast<std::size_t>(k)] == o.colours[static_cast<std::size_t>(k)]) continue;
    GLOG_CHECK(GQxmap_Command(map, 400, k, static_cast<std::intptr_t>(o.colours[static_cast<std::size_t>(k)])));
  }
  if (o.options != map->data->options) GLOG_CHECK(GQxmap_Command(map, 500, o.options, 0));
  if (o.footnote == 0)
    GLOG_CHECK(GQxmap_Command(map, 250, 0, reinterpret_cast<std::intptr_t>("")));
  else
    map->data->footnoteFlag = 1;
  // Colours and font are always marked dirty and a relayout requested, so changed is true on every
  // successful return.
  map->data->flags |= QXMAP_FLAG_COLOURS | QXMAP_FLAG_FONT;
  map->data->relayout = true;
  *changed = true;
  return STATUS_OK;
}
