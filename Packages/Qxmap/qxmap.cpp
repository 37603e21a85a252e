// The map window's records, its command entry and its query entry.
#include "Qxmap/qxmap.h"

#include <algorithm>
#include <strings.h>

#include <cstring>

#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Orbis/orbisfmt.h"

namespace {

// Process-wide rather than per window: command 1301 sets it with no window, and GQxmap_GetGrouping
// reads it for every window's numbers.
bool g_grouping = false;

// Treats any of the three sentinels (0xFFFF, 0xFFFE, -1) as "no key". Callers pass parent values
// here before using them as entry indexes.
bool IsNoKey(std::int32_t key) { return key == QXMAP_KEY_NONE || key == QXMAP_KEY_ASSIGNED || key == QXMAP_NO_KEY; }

// Rebuilds the list from scratch. A table without a Map Directory component yields an empty list
// with count 0, not a failure. Otherwise each row of MAP_DIR_RECORD bytes becomes one entry, in
// row order.
Status GQxmap_ReadMapList(TableHandle table, QxmapMapList* list) {
  NodexHandle file = NODEX_NO_FILE;
  GLOG_CHECK(GOrbis_GetComponentFile(table, &file));
  list->entries.clear();
  bool exists = false;
  GLOG_CHECK(GNodex_ComponentExists(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &exists));
  if (exists) {
    NodexComponent directory;
    GLOG_CHECK(GNodex_ReadComponent(file, MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &directory));
    // Returns before any row is pushed, so a directory of the wrong shape leaves the list empty.
    if (!GMap_IsRowTable(directory, MAP_DIR_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
    for (std::int32_t r = 0; r < directory.dimension1; ++r) {
      // The offset is computed in ptrdiff_t so that r * MAP_DIR_RECORD cannot overflow a 32-bit
      // int on large directories.
      const std::uint8_t* row = directory.elements + static_cast<std::ptrdiff_t>(r) * MAP_DIR_RECORD;
      const MapDirRecord rec = GMap_DecodeDirRecord(row);
      QxmapMapEntry entry;
      // Presence comes from the raw bytes, not the decoded fields. A row with every byte zero is
      // an unused slot, and lookups such as FirstPresent and LinkItemByCode skip it.
      entry.present = std::any_of(row, row + MAP_DIR_RECORD, [](std::uint8_t b) { return b != 0; }) ? 1 : 0;
      entry.key = rec.index;
      entry.parent = rec.parent;
      entry.component = rec.component;
      entry.rect = QxmapRect{rec.rect.Left(), rec.rect.Top(), rec.rect.Right(), rec.rect.Bottom()};
      list->entries.push_back(entry);
    }
  }
  // Keeps the header count in step with the vector after the rebuild.
  list->header.count = static_cast<std::int32_t>(list->entries.size());
  return STATUS_OK;
}

// Linear search in list order. The effective key is assignedKey when key holds the
// QXMAP_KEY_ASSIGNED marker. With duplicate keys the first present entry wins. Gives null when
// there is no list or no match.
const QxmapMapEntry* FirstPresent(const QxmapWindow* window, std::int32_t key) {
  if (window->mapList == nullptr) return nullptr;
  for (const QxmapMapEntry& e : window->mapList->entries) {
    const std::int32_t k = e.key == QXMAP_KEY_ASSIGNED ? e.assignedKey : e.key;
    if (e.present != 0 && k == key) return &e;
  }
  return nullptr;
}

// Gives QXMAP_NO_DATA without a list, and a failure when the header's magic or element size (31
// bytes) disagree with this build.
Status CheckMapList(const QxmapWindow* window) {
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const QxmapArrayHeader& h = window->mapList->header;
  if (h.magic != QXMAP_ARRAY_MAGIC || h.elementSize != static_cast<std::int32_t>(sizeof(QxmapMapEntry)))
    return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Without an area array this reports not present and succeeds. With one, the caller's pointer and
// count must be exactly the window's current array data and size. A pointer kept from before the
// areas were rebuilt therefore fails.
Status CheckAreaBlock(QxmapWindow* window, const QxmapArea* areas, std::int32_t count, bool* present) {
  *present = window->areas != nullptr;
  if (!*present) return STATUS_OK;
  const QxmapArrayHeader& h = window->areas->header;
  if (h.magic != QXMAP_ARRAY_MAGIC || h.elementSize != static_cast<std::int32_t>(sizeof(QxmapArea)) ||
      areas != window->areas->areas.data() || count != static_cast<std::int32_t>(window->areas->areas.size()))
    return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Reselecting the current key does nothing and triggers no repaint. The highlight call runs before
// selectedKey is overwritten because it needs the old key.
void Select(QxmapWindow* window, std::int32_t key) {
  QxmapWindowData& data = *window->data;
  if (key == data.selectedKey) return;
  if (window->areas != nullptr) GQxmap_HighlightArea(&window->areas->areas, key, data.selectedKey);
  data.selectedKey = key;
  window->invalidated = true;
}

// Converts points to pixels at 96 DPI, rounding halves up. For example, 10 pt gives (960 + 36) /
// 72 = 13. A size of 0 leaves the previous height and the font flag untouched. The 64-bit product
// avoids overflow for huge sizes.
void GQxmap_UpdateLabelFont(QxmapWindow* window) {
  QxmapWindowData& data = *window->data;
  if (data.labelPointSize == 0) return;
  window->labelFontHeight = static_cast<std::int32_t>(
      (static_cast<std::int64_t>(data.labelPointSize) * QXMAP_SCREEN_DPI + 36) / 72);
  data.flags |= QXMAP_FLAG_FONT;
}

// Class indexes 0..2 address the three-element classBrushes and classColours arrays.
bool ClassIndex(std::int32_t index) { return index >= 0 && index <= 2; }

// Builds count slots of size bytes, one per map entry, all zero-filled. Only entries visited by
// GOrbis_ForEachItem get text. The block goes to *out as a raw pointer that the caller frees with
// GQxmap_FreeTextBlock. Any earlier return frees it through the unique_ptr and leaves *out at 0.
Status Text600(QxmapWindow* window, std::int32_t size, std::intptr_t* out) {
  *out = 0;
  GLOG_CHECK(CheckMapList(window));
  if (size <= 0) return GLOG_TRACE(QXMAP_BAD_COMMAND);
  const QxmapWindowData& data = *window->data;
  auto block = std::make_unique<QxmapTextBlock>();
  const auto count = static_cast<std::int32_t>(window->mapList->entries.size());
  // elementSize is the caller's slot size, so readers step through texts by size.
  block->header = QxmapArrayHeader{QXMAP_ARRAY_MAGIC, count, size};
  // Multiplies in size_t so that count * size does not overflow int32.
  block->texts.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(size), 0);
  std::vector<std::uint8_t> inUse(static_cast<std::size_t>(count), 0);
  bool stop = false;
  // The callback captures nothing, so it reaches the flag vector through the user pointer.
  struct Walk {
    std::vector<std::uint8_t>* inUse;
  } walk{&inUse};
  GLOG_CHECK(GOrbis_ForEachItem(
      data.mapTable, data.mapDimension,
      [](std::int32_t item, void* user, bool*) {
        auto* w = static_cast<Walk*>(user);
        // Item numbers outside [0, count) are ignored rather than written past the vector.
        if (item >= 0 && item < static_cast<std::int32_t>(w->inUse->size())) (*w->inUse)[static_cast<std::size_t>(item)] = 1;
        return STATUS_OK;
      },
      &walk, &stop));
  for (std::int32_t i = 0; i < count; ++i) {
    if (inUse[static_cast<std::size_t>(i)] == 0) continue;
    std::string text;
    const Status st = GOrbis_GetItemCodeText(data.mapTable, data.mapDimension, 0, i, &text, ORBIS_NAME_LENGTH);
    // Cut text is accepted and copied like complete text.
    if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
    // Copies at most size - 1 bytes, so each slot keeps a closing zero. Size is at least 1 here
    // (see the check above). With size 8, a 9-character text copies 7 bytes.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(block->texts.data() + static_cast<std::ptrdiff_t>(i) * size, text.data(), n);
  }
  *out = reinterpret_cast<std::intptr_t>(block.release());
  return STATUS_OK;
}

}  // namespace

bool GQxmap_GetGrouping() { return g_grouping; }

// Frees the block handed out by query 600. Deleting null is a no-op.
void GQxmap_FreeTextBlock(QxmapTextBlock* block) { delete block; }

// *out is cleared first so that it stays null on any failure. The window gets no area array here.
// Without a rect, client stays empty and the window stays hidden.
Status GQxmap_CreateMapWindow(std::int32_t dimension, const std::string& path, const QxmapRect* rect,
                              std::unique_ptr<QxmapWindow>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->reset();
  if (path.empty()) return GLOG_TRACE(STATUS_FAILURE);
  auto window = std::make_unique<QxmapWindow>();
  window->data = std::make_unique<QxmapWindowData>();
  TableHandle table = ORBIS_NO_TABLE;
  // Moved labels are saved into the map table when it can be written.
  if (GOrbis_OpenTable(path, 0, &table) != STATUS_OK) GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table));
  window->data->mapTable = table;
  window->data->mapDimension = dimension;
  auto list = std::make_unique<QxmapMapList>();
  // The window does not own the table yet, so a failed list read must close it here.
  Status st = GQxmap_ReadMapList(table, list.get());
  if (st != STATUS_OK) {
    (void)GOrbis_CloseTable(&table);
    return GLOG_TRACE(st);
  }
  window->mapList = std::move(list);
  // With the default 10 pt this sets labelFontHeight to 13 and raises the font flag.
  GQxmap_UpdateLabelFont(window.get());
  if (rect != nullptr) {
    window->client = *rect;
    window->visible = true;
  }
  *out = std::move(window);
  return STATUS_OK;
}

// The new table is opened and its list read before the window is touched. A failure up to that
// point leaves the old table and list in place.
Status GQxmap_OpenMapTable(QxmapWindow* window, std::int32_t dimension, const std::string& path) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  TableHandle table = ORBIS_NO_TABLE;
  if (GOrbis_OpenTable(path, 0, &table) != STATUS_OK) GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table));
  QxmapWindowData& data = *window->data;
  auto list = std::make_unique<QxmapMapList>();
  const Status st = GQxmap_ReadMapList(table, list.get());
  if (st != STATUS_OK) {
    (void)GOrbis_CloseTable(&table);
    return GLOG_TRACE(st);
  }
  // The shown map is dropped before the old table is closed and replaced.
  GLOG_CHECK(GQxmap_ClearMap(window));
  if (data.mapTable != QXMAP_NO_TABLE) {
    TableHandle old = data.mapTable;
    const Status closed = GOrbis_CloseTable(&old);
    // A failed close of the old table is only logged; the switch to the new table goes ahead.
    if (closed != STATUS_OK) GLOG_TRACE(closed);
  }
  data.mapTable = table;
  data.mapDimension = dimension;
  window->mapList = std::move(list);
  return STATUS_OK;
}

Status GQxmap_DestroyMapWindow(std::unique_ptr<QxmapWindow>* window) {
  // A null pointer or an already empty window counts as success.
  if (window == nullptr || *window == nullptr) return STATUS_OK;
  Status st = STATUS_OK;
  if ((*window)->data != nullptr && (*window)->data->mapTable != QXMAP_NO_TABLE) {
    TableHandle table = (*window)->data->mapTable;
    st = GOrbis_CloseTable(&table);
  }
  // The window is released even when closing the table failed; that status is still returned.
  window->reset();
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

Status GQxmap_SetOptions(QxmapWindowData* data, std::uint16_t options) {
  // The XOR marks the bits that differ from the current options, and each group that changed
  // raises its change flag. For example, 0x57E7 to 0x57F7 differs by 0x0010 and raises
  // LABEL_TEXTS. Flags are only ever set here, never cleared.
  const std::uint16_t d = data->options ^ options;
  if ((d & QXMAP_OPT_PAINT_MODE) != 0) data->flags |= QXMAP_FLAG_PAINT_MODE;
  if ((d & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0) data->flags |= QXMAP_FLAG_LABEL_TEXTS;
  if ((d & QXMAP_OPT_LABEL_ANCHORS) != 0) data->flags |= QXMAP_FLAG_LABEL_POSITIONS;
  if ((d & QXMAP_OPT_LABEL_CLASSES) != 0) data->flags |= QXMAP_FLAG_LABEL_VISIBILITY;
  // Changes to LINKED, CITIES, LIBRARY_LABELS or ANCHORS_MOVED are stored but raise no flag.
  data->options = options;
  return STATUS_OK;
}

Status GQxmap_LinkItemByCode(QxmapWindow* window, std::int32_t item, QxmapLinkRequest* request) {
  if (request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Set before any check, so request->entry reads -1 after a failure.
  request->entry = -1;
  GLOG_CHECK(CheckMapList(window));
  auto& entries = window->mapList->entries;
  // With no code, every present entry gets the item as its key. request->entry ends at the last
  // present index, or -1 if there is none.
  if (request->code == nullptr) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].present == 0) continue;
      entries[i].key = item;
      request->entry = static_cast<std::int32_t>(i);
    }
    return STATUS_OK;
  }
  const QxmapWindowData& data = *window->data;
  std::int32_t found = -1;
  bool has = false;
  GLOG_CHECK(GOrbis_ScanItemByCode(data.mapTable, data.mapDimension, request->code, &found, &has));
  // The scanned index links only if it lies inside the list and names a present entry; otherwise
  // entry stays -1.
  if (has && found >= 0 && found < static_cast<std::int32_t>(entries.size()) &&
      entries[static_cast<std::size_t>(found)].present != 0) {
    entries[static_cast<std::size_t>(found)].key = item;
    request->entry = found;
  }
  return STATUS_OK;
}

Status GQxmap_Command(QxmapWindow* window, std::int32_t command, std::int32_t index, std::intptr_t argument) {
  // Commands that need no window.
  if (command == 1301) {
    g_grouping = index != 0;
    return STATUS_OK;
  }
  // Accepts only the codes "eng" and "fra", in any letter case, and stores nothing. A null or
  // other code gives QXMAP_BAD_COMMAND.
  if (command == 1302) {
    const char* code = reinterpret_cast<const char*>(argument);
    if (code != nullptr && (strcasecmp(code, "eng") == 0 || strcasecmp(code, "fra") == 0)) return STATUS_OK;
    return GLOG_TRACE(QXMAP_BAD_COMMAND);
  }
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  QxmapWindowData& data = *window->data;
  switch (command) {
    case 200: {
      const char* text = reinterpret_cast<const char*>(argument);
      // A null text clears the title. The label lines are split from data.title at carriage
      // returns.
      data.title = text != nullptr ? text : "";
      window->title.style = QXMAP_STYLE_TITLE;
      GQxmap_SetLabelLines(&window->title, data.title.c_str());
      window->invalidated = true;
      return STATUS_OK;
    }
    case 250: {
      const char* text = reinterpret_cast<const char*>(argument);
      // strnlen stops after QXMAP_FOOTNOTE_MAX (127) characters, so longer texts are cut. index is
      // kept for query 1303.
      data.footnote = text != nullptr ? std::string(text, strnlen(text, QXMAP_FOOTNOTE_MAX)) : std::string();
      data.footnoteFlag = index;
      return STATUS_OK;
    }
    case 300: {
      const auto* brush = reinterpret_cast<const QxmapBrush*>(argument);
      if (!ClassIndex(index) || brush == nullptr) return GLOG_TRACE(QXMAP_BAD_COMMAND);
      // The brush is copied by value into the class slot.
      data.classBrushes[static_cast<std::size_t>(index)] = *brush;
      return STATUS_OK;
    }
    case 400:
      if (!ClassIndex(index)) return GLOG_TRACE(QXMAP_BAD_COMMAND);
      data.classColours[static_cast<std::size_t>(index)] = static_cast<QxmapColour>(argument);
      // Overwrites the class brush with a solid one of the same colour, dropping any hatch set by
      // command 300.
      data.classBrushes[static_cast<std::size_t>(index)] = QxmapBrush{static_cast<QxmapColour>(argument), 0};
      return STATUS_OK;
    case 500:
      // Only the low 16 bits of index become the options.
      GLOG_CHECK(GQxmap_SetOptions(&data, static_cast<std::uint16_t>(index)));
      return STATUS_OK;
    case 800:
      GLOG_CHECK(GQxmap_LinkItemByCode(window, index, reinterpret_cast<QxmapLinkRequest*>(argument)));
      return STATUS_OK;
    case 900:
      Select(window, index);
      return STATUS_OK;
    case 1100:
      if (index == data.decimals) return STATUS_OK;
      data.decimals = index;
      data.flags |= QXMAP_FLAG_LABEL_TEXTS;
      // Returns 1 rather than STATUS_OK when the decimals actually changed, and raises the
      // label-text flag.
      return 1;
    case 1200:
      // Zooming needs loaded areas. index is used both as the area key to zoom to and as the key
      // to select.
      if (window->areas == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
      GLOG_CHECK(GQxmap_ZoomToArea(&data.extent, window->areas.get(), index));
      data.relayout = true;
      Select(window, index);
      return STATUS_OK;
    case 1300:
      GLOG_CHECK(GQxmap_ZoomToMap(window));
      data.relayout = true;
      return STATUS_OK;
    case 1400:
      if (index != data.setting1400) {
        data.setting1400 = index;
        data.relayout = true;
      }
      return STATUS_OK;
    case 1500:
      // The font is recomputed only on a change. Setting 0 stores 0 but keeps the previous pixel
      // height.
      if (index != data.labelPointSize) {
        data.labelPointSize = index;
        GQxmap_UpdateLabelFont(window);
      }
      return STATUS_OK;
    case 1600:
      // Toggles the flag bits given in index. For example, 0x0004 flips BACKGROUND_SELECTS, and
      // sending it twice restores the original state.
      data.flags = static_cast<std::uint16_t>(data.flags ^ static_cast<std::uint16_t>(index));
      return STATUS_OK;
    case 1700:
      data.protection = static_cast<std::uint16_t>(index);
      return STATUS_OK;
    default:
      return GLOG_TRACE(QXMAP_BAD_COMMAND);
  }
}

Status GQxmap_Query(QxmapWindow* window, std::int32_t item, std::int32_t index, std::intptr_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Items 200 and 1302 are answered without a window.
  if (item == 200) {  // no palette-based device here
    *out = 0;
    return STATUS_OK;
  }
  if (item == 1302) {
    *out = 1;
    return STATUS_OK;
  }
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const QxmapWindowData& data = *window->data;
  switch (item) {
    case 300:
      if (!ClassIndex(index)) return GLOG_TRACE(QXMAP_BAD_COMMAND);
      *out = reinterpret_cast<std::intptr_t>(&data.classBrushes[static_cast<std::size_t>(index)]);
      return STATUS_OK;
    case 400:
      if (!ClassIndex(index)) return GLOG_TRACE(QXMAP_BAD_COMMAND);
      *out = static_cast<std::intptr_t>(data.classColours[static_cast<std::size_t>(index)]);
      return STATUS_OK;
    case 500:
      *out = data.options;
      return STATUS_OK;
    case 600:
      // On success *out owns a new QxmapTextBlock.
      GLOG_CHECK(Text600(window, index, out));
      return STATUS_OK;
    case 1100:
      *out = data.decimals;
      return STATUS_OK;
    case 1303:
      *out = data.footnoteFlag;
      return STATUS_OK;
    case 1400:
      *out = data.setting1400;
      return STATUS_OK;
    case 1500:
      *out = data.labelPointSize;
      return STATUS_OK;
    case 1600:
      *out = data.flags;
      return STATUS_OK;
    default:
      return GLOG_TRACE(QXMAP_BAD_COMMAND);
  }
}

// Outputs are reset before the area check. Without areas, the call succeeds with present false and
// count -1. The returned pointer refers into the window's vector and goes stale when the areas are
// rebuilt.
Status GQxmap_GetAreas(QxmapWindow* window, QxmapArea** areas, std::int32_t* count, bool* present) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  *present = false;
  *areas = nullptr;
  *count = -1;
  if (window->areas == nullptr) return STATUS_OK;
  const QxmapArrayHeader& h = window->areas->header;
  if (h.magic != QXMAP_ARRAY_MAGIC || h.elementSize != static_cast<std::int32_t>(sizeof(QxmapArea)))
    return GLOG_TRACE(STATUS_FAILURE);
  *areas = window->areas->areas.data();
  *count = static_cast<std::int32_t>(window->areas->areas.size());
  *present = true;
  return STATUS_OK;
}

Status GQxmap_GetSelectedArea(QxmapWindow* window, std::int32_t* key) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  *key = window->data->selectedKey;
  return STATUS_OK;
}

Status GQxmap_GetCurrentMap(QxmapWindow* window, bool resolve, std::int32_t* key) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const QxmapWindowData& data = *window->data;
  *key = data.currentMapKey;
  // Only the QXMAP_KEY_ASSIGNED marker is resolved, and only on request.
  if (!resolve || *key != QXMAP_KEY_ASSIGNED) return STATUS_OK;
  GLOG_CHECK(CheckMapList(window));
  const auto& entries = window->mapList->entries;
  if (data.currentEntry < 0 || data.currentEntry >= static_cast<std::int32_t>(entries.size()))
    return GLOG_TRACE(QXMAP_NO_DATA);
  const std::int32_t parent = entries[static_cast<std::size_t>(data.currentEntry)].parent;
  // A parent that is a no-key sentinel or lies outside the list leaves the marker as the answer.
  // For example, with currentEntry 4 and entries[4].parent 1, the answer is entries[1].key.
  if (IsNoKey(parent) || parent >= static_cast<std::int32_t>(entries.size())) return STATUS_OK;
  *key = entries[static_cast<std::size_t>(parent)].key;
  return STATUS_OK;
}

Status GQxmap_EntryHasMap(QxmapWindow* window, std::int32_t key, bool* out) {
  *out = false;
  GLOG_CHECK(CheckMapList(window));
  const QxmapMapEntry* e = FirstPresent(window, key);
  *out = e != nullptr && e->component > 0;
  return STATUS_OK;
}

Status GQxmap_ParentHasMap(QxmapWindow* window, std::int32_t key, bool* out) {
  *out = false;
  GLOG_CHECK(CheckMapList(window));
  const QxmapMapEntry* e = FirstPresent(window, key);
  if (e == nullptr || IsNoKey(e->parent)) return STATUS_OK;
  const auto& entries = window->mapList->entries;
  // The parent is used as an index into the list, so it is bounds-checked first.
  if (e->parent >= entries.size()) return STATUS_OK;
  *out = entries[e->parent].component > 0;
  return STATUS_OK;
}

Status GQxmap_GetBackgroundSelects(QxmapWindow* window, bool* out) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  *out = (window->data->flags & QXMAP_FLAG_BACKGROUND_SELECTS) != 0;
  return STATUS_OK;
}

Status GQxmap_GetHostFlag(QxmapWindow* window, bool* out) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  *out = (window->data->flags & QXMAP_FLAG_HOST) != 0;
  return STATUS_OK;
}

// The changed argument is ignored; only the caller's area pointer and count are validated.
Status GQxmap_CheckAreas(QxmapWindow* window, const QxmapArea* areas, std::int32_t count, bool) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  bool present = false;
  GLOG_CHECK(CheckAreaBlock(window, areas, count, &present));
  return STATUS_OK;
}

Status GQxmap_MarkLabelsChanged(QxmapWindow* window, const QxmapArea* areas, std::int32_t count, bool changed) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  bool present = false;
  GLOG_CHECK(CheckAreaBlock(window, areas, count, &present));
  // The label-text flag is raised only when areas exist and the caller reports a change.
  if (present && changed) window->data->flags |= QXMAP_FLAG_LABEL_TEXTS;
  return STATUS_OK;
}

Status GQxmap_MarkValuesChanged(QxmapWindow* window, const QxmapArea* areas, std::int32_t count, bool changed) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  bool present = false;
  GLOG_CHECK(CheckAreaBlock(window, areas, count, &present));
  // Like the label variant, but raises the values flag.
  if (present && changed) window->data->flags |= QXMAP_FLAG_VALUES;
  return STATUS_OK;
}

Status GQxmap_Invalidate(QxmapWindow* window) {
  if (window == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  // Requests a repaint of the whole window without erasing the background.
  window->invalidated = true;
  window->erase = false;
  return STATUS_OK;
}
