// The map window's behaviour: showing a map group with its areas, zooming, hit tests, the mouse
// (clicks, the rubber band, label and legend drags) and saving moved label anchors.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Orbis/orbisfmt.h"
#include "Nodex/nodex.h"
#include "Qxmap/qxmap.h"

namespace {

// Label anchors read from the map records are kept at least this many map units inside the extent.
constexpr std::int32_t kAnchorInset = 5;

// Keeps the low 16 bits of each value, low in the low half: Pack(3, -1) gives 0xFFFF0003.
std::uint32_t Pack(std::int32_t low, std::int32_t high) {
  return (static_cast<std::uint32_t>(low) & 0xFFFFu) | ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16);
}

// No notice is sent when the window has no notify callback.
void Notify(QxmapWindow* window, std::int32_t message, std::uint32_t flags, std::uint32_t lParam, QxmapPoint point = {}) {
  if (window->notify) window->notify(QxmapNotice{message, flags, lParam, point});
}

// Half-open in client order: a point on the right or bottom edge is outside.
bool InRect(const QxmapRect& r, QxmapPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Orders any two corners so left <= right and top <= bottom.
QxmapRect GQxmap_NormaliseRect(QxmapPoint a, QxmapPoint b) {
  return QxmapRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Clamps onto the last pixel inside the rectangle; the max keeps the upper bound from falling
// below the lower bound on an empty rectangle, which std::clamp requires.
QxmapPoint ClipTo(const QxmapRect& r, QxmapPoint p) {
  return QxmapPoint{std::clamp(p.x, r.left, std::max(r.left, r.right - 1)),
                    std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1))};
}

// Saturates before the value is cut into two record bytes: 40000 becomes 32767 and -40000 becomes
// -32768.
std::int16_t Clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Copies the entry out; missing list gives QXMAP_NO_DATA, an index outside the list gives
// STATUS_FAILURE.
Status EntryAt(QxmapWindow* window, std::int32_t index, QxmapMapEntry* out) {
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const auto& entries = window->mapList->entries;
  if (index < 0 || index >= static_cast<std::int32_t>(entries.size())) return GLOG_TRACE(STATUS_FAILURE);
  *out = entries[static_cast<std::size_t>(index)];
  return STATUS_OK;
}

// Requests accumulate: once erase has been asked for, a later request without erase keeps it set.
void Invalidate(QxmapWindow* window, bool erase) {
  window->invalidated = true;
  window->erase = window->erase || erase;
}

// A label counts as shown only when name or value labels are on and the area has a value, lies in
// the extent, is not hidden, has text and is not covered.
bool LabelVisible(const QxmapWindowData& data, const QxmapArea& a) {
  return (data.options & (QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE)) != 0 && a.hasValue != 0 && a.inExtent != 0 &&
         a.labelHidden == 0 && !a.label.lines.empty() && !a.label.covered;
}

// The topmost shown label at a client point: its area index, or -1.
std::int32_t LabelAt(QxmapWindow* window, QxmapPoint p) {
  // The label order holds 1-based area indices, painted in order, so it is searched from the end;
  // indices outside 1..count are skipped. Areas not in the order are then tried from the last one
  // down.
  const QxmapWindowData& data = *window->data;
  const auto& areas = window->areas->areas;
  const auto count = static_cast<std::int32_t>(areas.size());
  auto hit = [&](std::int32_t i) {
    const QxmapArea& a = areas[static_cast<std::size_t>(i)];
    return LabelVisible(data, a) && InRect(GQxmap_LabelRect(a.label), p);
  };
  for (auto it = data.labelOrder.rbegin(); it != data.labelOrder.rend(); ++it)
    if (*it >= 1 && *it <= count && hit(*it - 1)) return *it - 1;
  for (std::int32_t i = count - 1; i >= 0; --i)
    if (hit(i)) return i;
  return -1;
}

// Nothing happens for the key already selected; otherwise the highlight moves from the old key to
// the new one before the key is stored, and a repaint without erase is requested.
void GQxmap_MoveSelection(QxmapWindow* window, std::int32_t key) {
  QxmapWindowData& data = *window->data;
  if (key == data.selectedKey) return;
  GQxmap_HighlightArea(&window->areas->areas, key, data.selectedKey);
  data.selectedKey = key;
  Invalidate(window, false);
}

}  // namespace

// Leaves *key untouched and still returns STATUS_OK when the entry is out of range or absent, so
// callers preset it.
Status GQxmap_GetEntryKey(QxmapWindow* window, std::int32_t entry, std::int32_t* key) {
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const auto& entries = window->mapList->entries;
  if (entry >= 0 && entry < static_cast<std::int32_t>(entries.size()) && entries[static_cast<std::size_t>(entry)].present)
    *key = entries[static_cast<std::size_t>(entry)].key;
  return STATUS_OK;
}

// Parent values 0xFFFF and 0xFFFE, or one outside the list, mean no parent; *key is then left as
// it was.
Status GQxmap_GetParentKey(QxmapWindow* window, std::int32_t entry, std::int32_t* key) {
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const auto& entries = window->mapList->entries;
  if (entry < 0 || entry >= static_cast<std::int32_t>(entries.size())) return STATUS_OK;
  const QxmapMapEntry& e = entries[static_cast<std::size_t>(entry)];
  if (e.present == 0 || e.parent == 0xFFFF || e.parent == 0xFFFE || e.parent >= entries.size()) return STATUS_OK;
  *key = entries[e.parent].key;
  return STATUS_OK;
}

// Dropping the areas also drops the anchors-moved option, so unsaved label moves are lost. The
// title is cleared and an erasing repaint is requested only when a map was current.
Status GQxmap_ClearMap(QxmapWindow* window) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  QxmapWindowData& data = *window->data;
  if (window->areas != nullptr) {
    data.options &= static_cast<std::uint16_t>(~QXMAP_OPT_ANCHORS_MOVED);
    window->areas.reset();
  }
  data.selectedKey = QXMAP_NO_KEY;
  data.labelOrder.clear();
  window->drag = QxmapDrag{};
  if (data.currentMapKey != QXMAP_NO_KEY) {
    data.currentMapKey = QXMAP_NO_KEY;
    GQxmap_SetLabelLines(&window->title, "");
    data.title.clear();
    Invalidate(window, true);
  }
  return STATUS_OK;
}

// Reads the map component from the map table's component file; it must be a row table of entry
// records, one area per row. window->areas is replaced only after every row has been decoded, and
// the city count restarts at 0.
Status GQxmap_LoadAreas(QxmapWindow* window, std::int32_t component) {
  QxmapWindowData& data = *window->data;
  NodexHandle file = NODEX_NO_FILE;
  GLOG_CHECK(GOrbis_GetComponentFile(data.mapTable, &file));
  NodexComponent c;
  GLOG_CHECK(GNodex_ReadComponent(file, MAP_SUBFILE, component, &c));
  if (!GMap_IsRowTable(c, MAP_ENTRY_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
  auto block = std::make_unique<QxmapAreaArray>();
  block->header.count = c.dimension1;
  block->areas.resize(static_cast<std::size_t>(c.dimension1));
  data.cityCount = 0;
  auto& entries = window->mapList->entries;
  const QxmapRect& e = data.extent;
  for (std::int32_t r = 0; r < c.dimension1; ++r) {
    const MapEntryRecord rec = GMap_DecodeEntryRecord(c.elements + static_cast<std::ptrdiff_t>(r) * MAP_ENTRY_RECORD);
    QxmapArea& a = block->areas[static_cast<std::size_t>(r)];
    a.geometry = rec.value;
    a.bounds = QxmapRect{rec.rect.Left(), rec.rect.Top(), rec.rect.Right(), rec.rect.Bottom()};
    a.kind = rec.kind;
    // x is kept within [left+5, right-5] and y within [bottom+5, top-5], because extent top lies
    // above bottom. The max keeps the range valid when the extent is under 10 units wide: for an
    // extent of 0..2000, a record x of -20 becomes 5.
    a.labelAnchor = QxmapPoint{std::clamp(rec.label.GetX(), e.left + kAnchorInset, std::max(e.left + kAnchorInset, e.right - kAnchorInset)),
                               std::clamp(rec.label.GetY(), e.bottom + kAnchorInset, std::max(e.bottom + kAnchorInset, e.top - kAnchorInset))};
    const std::int32_t n = rec.key;
    a.key = QXMAP_NO_KEY;
    // Record keys below QXMAP_KEY_ASSIGNED index the map list. The item's code text gives the
    // name, truncated to 15 bytes, and the entry must exist and be present.
    if (n < QXMAP_KEY_ASSIGNED) {
      std::string name;
      const Status st = GOrbis_GetItemCodeText(data.mapTable, data.mapDimension, 0, n, &name, 16);
      if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
      std::memcpy(a.name, name.data(), std::min<std::size_t>(name.size(), 15));
      if (n >= static_cast<std::int32_t>(entries.size()) || entries[static_cast<std::size_t>(n)].present == 0)
        return GLOG_TRACE(STATUS_FAILURE);
      QxmapMapEntry& entry = entries[static_cast<std::size_t>(n)];
      // An entry still holding QXMAP_KEY_ASSIGNED takes its assigned key for good, since the write
      // goes into the shared map list.
      if (entry.key == QXMAP_KEY_ASSIGNED) entry.key = entry.assignedKey;
      a.key = entry.key;
    }
    a.missing = 0;
    a.value = n;
    // Kind 2 areas are counted as cities and get the city label style.
    if (a.kind == 2) {
      ++data.cityCount;
      a.label.style = QXMAP_STYLE_CITY;
    } else {
      a.label.style = QXMAP_STYLE_AREA;
    }
  }
  window->areas = std::move(block);
  return STATUS_OK;
}

// A negative index is its bitwise complement and asks for the containing map: -4 means entry 3.
// The map switches to the parent when the entry has one, a containing map is asked for or the
// entry has no component of its own, and the parent has a component. The key requested first stays
// the selection either way.
Status GQxmap_ShowMap(QxmapWindow* window, std::int32_t index, std::int32_t* key) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  QxmapWindowData& data = *window->data;
  bool containing = false;
  if (index < 0) {
    index = ~index;
    containing = true;
  }
  QxmapMapEntry entry;
  GLOG_CHECK(EntryAt(window, index, &entry));
  if (entry.present == 0) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t requested = entry.key;
  std::int32_t chosen = index;
  if (entry.parent != 0xFFFF && entry.parent != 0xFFFE && (containing || entry.component == 0)) {
    QxmapMapEntry parent;
    GLOG_CHECK(EntryAt(window, entry.parent, &parent));
    if (parent.present == 0) return GLOG_TRACE(STATUS_FAILURE);
    if (parent.component > 0) {
      chosen = entry.parent;
      entry = parent;
    }
  }
  if (entry.present == 0 || entry.component <= 0) return GLOG_TRACE(STATUS_FAILURE);
  // When the chosen map is already loaded, only the selection moves and nothing is reloaded.
  if (entry.key == data.currentMapKey && window->areas != nullptr) {
    if (requested != data.selectedKey) GQxmap_MoveSelection(window, requested);
    *key = entry.key;
    return STATUS_OK;
  }
  if (data.currentMapKey != QXMAP_NO_KEY || window->areas != nullptr)
    GLOG_CHECK(GQxmap_ClearMap(window));
  else
    Invalidate(window, true);
  data.currentMapKey = entry.key;
  data.currentEntry = chosen;
  data.selectedKey = requested;
  if (entry.key < 0) return GLOG_TRACE(STATUS_FAILURE);
  std::string text;
  const Status st = GOrbis_GetItemCodeText(data.mapTable, data.mapDimension, 0, chosen, &text, ORBIS_NAME_LENGTH);
  if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  const QxmapRect r = entry.rect;
  // The extent is the entry's rectangle widened by the zoom margin on every side, with top raised
  // and bottom lowered because map y grows upwards.
  data.extent = QxmapRect{r.left - QXMAP_ZOOM_MAP_MARGIN, r.top + QXMAP_ZOOM_MAP_MARGIN, r.right + QXMAP_ZOOM_MAP_MARGIN,
                          r.bottom - QXMAP_ZOOM_MAP_MARGIN};
  GLOG_CHECK(GQxmap_LoadAreas(window, entry.component));
  // Only the requested area's label is framed; QXMAP_NO_KEY frames none.
  for (QxmapArea& a : window->areas->areas)
    if (a.key == requested && requested != QXMAP_NO_KEY) a.labelFramed = 1;
  data.flags = 0x0F87;
  data.relayout = true;
  data.labelOrder.clear();
  data.labelOrder.reserve(100);
  window->title.style = QXMAP_STYLE_TITLE;
  *key = entry.key;
  return STATUS_OK;
}

// Without loaded areas there is nothing to zoom back to and it succeeds. The current entry must
// still hold the shown map's key, and a repaint is requested only when the extent actually
// changes.
Status GQxmap_ZoomToMap(QxmapWindow* window) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  if (window->areas == nullptr) return STATUS_OK;
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  QxmapWindowData& data = *window->data;
  QxmapMapEntry entry;
  if (EntryAt(window, data.currentEntry, &entry) != STATUS_OK || entry.present == 0) return GLOG_TRACE(STATUS_FAILURE);
  if (entry.key != data.currentMapKey) return GLOG_TRACE(QXMAP_NO_DATA);
  const QxmapRect r = entry.rect;
  const QxmapRect whole{r.left - QXMAP_ZOOM_MAP_MARGIN, r.top + QXMAP_ZOOM_MAP_MARGIN, r.right + QXMAP_ZOOM_MAP_MARGIN,
                        r.bottom - QXMAP_ZOOM_MAP_MARGIN};
  if (!(whole == data.extent)) {
    data.extent = whole;
    Invalidate(window, true);
  }
  return STATUS_OK;
}

// Protection bit 0 makes the window read-only without asking the table; otherwise the table's
// access mode decides.
Status GQxmap_IsReadOnly(QxmapWindow* window, bool* readOnly) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  *readOnly = (window->data->protection & 1) != 0;
  if (*readOnly) return STATUS_OK;
  std::int32_t mode = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(window->data->mapTable, &mode));
  *readOnly = mode == ORBIS_ACCESS_READ_ONLY;
  return STATUS_OK;
}

Status GQxmap_CanSaveLabelPositions(QxmapWindow* window, bool* readOnly, bool* canSave) {
  GLOG_CHECK(GQxmap_IsReadOnly(window, readOnly));
  *canSave = window->areas != nullptr && (window->data->options & QXMAP_OPT_ANCHORS_MOVED) != 0;
  return STATUS_OK;
}

// The component is found through the first present entry holding the current map key and read
// again from the file. Its row count must equal the area count, because rows and areas are matched
// by index. Only moved rows are rewritten, and the moved marks are cleared only after the write
// succeeds.
Status GQxmap_SaveLabelPositions(QxmapWindow* window) {
  bool readOnly = true;
  GLOG_CHECK(GQxmap_IsReadOnly(window, &readOnly));
  if (readOnly) return GLOG_TRACE(STATUS_FAILURE);
  QxmapWindowData& data = *window->data;
  if (window->areas == nullptr || (data.options & QXMAP_OPT_ANCHORS_MOVED) == 0) return STATUS_OK;
  if (window->mapList == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const QxmapMapEntry* found = nullptr;
  for (const QxmapMapEntry& e : window->mapList->entries)
    if (e.present != 0 && e.key == data.currentMapKey) {
      found = &e;
      break;
    }
  if (found == nullptr || found->component == 0) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t component = found->component;
  NodexHandle file = NODEX_NO_FILE;
  GLOG_CHECK(GOrbis_GetComponentFile(data.mapTable, &file));
  NodexComponent c;
  GLOG_CHECK(GNodex_ReadComponent(file, MAP_SUBFILE, component, &c));
  if (!GMap_IsRowTable(c, MAP_ENTRY_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
  const auto& areas = window->areas->areas;
  if (c.dimension1 != static_cast<std::int32_t>(areas.size())) return GLOG_TRACE(STATUS_FAILURE);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (areas[i].labelMoved == 0) continue;
    std::uint8_t* row = c.elements + i * MAP_ENTRY_RECORD;
    const std::int16_t x = Clamp16(areas[i].labelAnchor.x);
    const std::int16_t y = Clamp16(areas[i].labelAnchor.y);
    // x and y go to bytes 20..23 low byte first: x = -2 is written as 0xFE, 0xFF.
    row[20] = static_cast<std::uint8_t>(x & 0xFF);
    row[21] = static_cast<std::uint8_t>((x >> 8) & 0xFF);
    row[22] = static_cast<std::uint8_t>(y & 0xFF);
    row[23] = static_cast<std::uint8_t>((y >> 8) & 0xFF);
  }
  GLOG_CHECK(GNodex_WriteComponent(file, MAP_SUBFILE, component, c));
  data.options &= static_cast<std::uint16_t>(~QXMAP_OPT_ANCHORS_MOVED);
  for (QxmapArea& a : window->areas->areas) a.labelMoved = 0;
  return STATUS_OK;
}

Status GQxmap_HitTest(QxmapWindow* window, QxmapPoint c, std::int32_t* key) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  const QxmapWindowData& data = *window->data;
  *key = (data.flags & QXMAP_FLAG_BACKGROUND_SELECTS) != 0 ? data.currentMapKey : QXMAP_NO_KEY;
  if (window->areas == nullptr) return STATUS_OK;
  QxmapPoint m = c;
  // A failed transform keeps the default key. Shapes are tested with the client point, while area
  // bounds are tested with the map point.
  if (GQxmap_ClientToMap(data, &m) != STATUS_OK) return STATUS_OK;
  const auto& areas = window->areas->areas;
  const QxmapArea* hit = nullptr;
  // Cities are tried first, and only when the cities option is on; areas then get a cheap bounds
  // test before the shape test, whose y range runs from bottom up to top.
  if ((data.options & QXMAP_OPT_CITIES) != 0) {
    for (const QxmapArea& a : areas)
      if (a.kind == 2 && GQxmap_PointInShape(a.shape, c)) {
        hit = &a;
        break;
      }
  }
  for (std::size_t i = 0; hit == nullptr && i < areas.size(); ++i) {
    const QxmapArea& a = areas[i];
    if (a.kind == 2) continue;
    if (m.x >= a.bounds.left && m.y < a.bounds.top && m.x < a.bounds.right && m.y >= a.bounds.bottom &&
        GQxmap_PointInShape(a.shape, c))
      hit = &a;
  }
  if (hit != nullptr) *key = hit->hasValue != 0 ? hit->key : QXMAP_NO_KEY;
  return STATUS_OK;
}

// The first area with the key gets the anchor converted to map units. It is marked moved and the
// anchors-moved option is raised even when the position did not change; an unknown key fails.
Status GQxmap_MoveLabelAnchor(QxmapWindow* window, std::int32_t key, QxmapPoint client) {
  if (window == nullptr || window->data == nullptr || window->areas == nullptr) return GLOG_TRACE(QXMAP_NO_DATA);
  for (QxmapArea& a : window->areas->areas) {
    if (a.key != key) continue;
    QxmapPoint m = client;
    GLOG_CHECK(GQxmap_ClientToMap(*window->data, &m));
    if (!(m == a.labelAnchor)) a.labelAnchor = m;
    a.labelMoved = 1;
    window->data->options |= QXMAP_OPT_ANCHORS_MOVED;
    return STATUS_OK;
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Targets are tried in order: labels, title, legend, a shift band, then the map itself. Without
// linking, clicks select nothing and send no notice, but shift drags still start.
Status GQxmap_LeftDown(QxmapWindow* window, QxmapPoint p, std::uint32_t flags, bool doubleClick) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (window->areas == nullptr) return STATUS_OK;
  QxmapWindowData& data = *window->data;
  const bool shift = (flags & QXMAP_MK_SHIFT) != 0;
  const bool linked = (data.options & QXMAP_OPT_LINKED) != 0;
  // Labels and the title lie over the map, the legend below the labels.
  if (const std::int32_t i = LabelAt(window, p); i >= 0) {
    QxmapArea& a = window->areas->areas[static_cast<std::size_t>(i)];
    // Shift on a label starts a label drag instead of a selection; a double click never starts a
    // drag.
    if (shift && !doubleClick) {
      window->drag = QxmapDrag{QxmapDrag::Kind::Label, p, GQxmap_LabelRect(a.label), p, a.key};
      return STATUS_OK;
    }
    if (!linked) return STATUS_OK;
    if (a.key != data.selectedKey) GQxmap_MoveSelection(window, a.key);
    Notify(window, doubleClick ? QXMAP_MSG_DOUBLE_CLICK : QXMAP_MSG_CLICK, flags, Pack(a.key, data.currentMapKey));
    return STATUS_OK;
  }
  const QxmapRect title = GQxmap_LabelRect(window->title);
  if (!window->title.lines.empty() && InRect(title, p)) {
    if (!linked || shift) return STATUS_OK;
    const std::int32_t lineHeight =
        std::max<std::int32_t>(1, (window->title.height - 7) / static_cast<std::int32_t>(window->title.lines.size()));
    const std::int32_t line = std::max(0, (p.y - title.top - 3) / lineHeight);
    Notify(window, doubleClick ? QXMAP_MSG_DOUBLE_CLICK : QXMAP_MSG_CLICK, flags, Pack(line, 0xFFFF));
    return STATUS_OK;
  }
  if (window->legendShown && InRect(window->legend, p) && !doubleClick) {
    window->drag = QxmapDrag{QxmapDrag::Kind::Legend, p, window->legend, p, QXMAP_NO_KEY};
    return STATUS_OK;
  }
  if (shift) {
    // A band starts only inside the map rectangle, as an empty rectangle at the press point.
    if (!doubleClick && InRect(data.mapRect, p)) window->drag = QxmapDrag{QxmapDrag::Kind::Band, p, {p.x, p.y, p.x, p.y}, p};
    return STATUS_OK;
  }
  if (!linked) return STATUS_OK;
  std::int32_t key = QXMAP_NO_KEY;
  GLOG_CHECK(GQxmap_HitTest(window, p, &key));
  // A miss falls back to the current entry's key; a negative key ends the click silently.
  if (key == QXMAP_NO_KEY) GLOG_CHECK(GQxmap_GetEntryKey(window, data.currentEntry, &key));
  if (key < 0) return STATUS_OK;
  // A double click on a key still marked as assigned goes up to the parent entry's key; an
  // assigned key never becomes the selection.
  if (doubleClick && key == QXMAP_KEY_ASSIGNED) GLOG_CHECK(GQxmap_GetParentKey(window, data.currentEntry, &key));
  if (key != QXMAP_KEY_ASSIGNED && key != data.selectedKey) GQxmap_MoveSelection(window, key);
  // Control takes precedence over a double click.
  const std::int32_t message = (flags & QXMAP_MK_CONTROL) != 0 ? QXMAP_MSG_CONTROL_CLICK
                               : doubleClick                    ? QXMAP_MSG_DOUBLE_CLICK
                                                                : QXMAP_MSG_CLICK;
  Notify(window, message, flags, Pack(key, data.currentMapKey));
  return STATUS_OK;
}

Status GQxmap_RightDown(QxmapWindow* window, QxmapPoint p, std::uint32_t flags) {
  // Shift is cleared so a right click never starts a drag; the context notice follows any click
  // notice and carries the point.
  GLOG_CHECK(GQxmap_LeftDown(window, p, flags & ~QXMAP_MK_SHIFT, false));
  Notify(window, QXMAP_MSG_CONTEXT, flags, 0, p);
  return STATUS_OK;
}

// A band is rebuilt from its anchor to the clipped point; label and legend rectangles move by the
// distance since the last point, so every move must update the last point.
Status GQxmap_MouseMove(QxmapWindow* window, QxmapPoint p, std::uint32_t) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  QxmapDrag& d = window->drag;
  switch (d.kind) {
    case QxmapDrag::Kind::Band:
      d.rect = GQxmap_NormaliseRect(d.anchor, ClipTo(window->data->mapRect, p));
      break;
    case QxmapDrag::Kind::Label:
    case QxmapDrag::Kind::Legend: {
      const std::int32_t dx = p.x - d.last.x, dy = p.y - d.last.y;
      d.rect = QxmapRect{d.rect.left + dx, d.rect.top + dy, d.rect.right + dx, d.rect.bottom + dy};
      d.last = p;
      break;
    }
    default:
      break;
  }
  return STATUS_OK;
}

Status GQxmap_LeftUp(QxmapWindow* window, QxmapPoint p, std::uint32_t flags) {
  if (window == nullptr || window->data == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The drag is cleared before anything else, so every return below ends it.
  QxmapDrag d = window->drag;
  window->drag = QxmapDrag{};
  QxmapWindowData& data = *window->data;
  if (d.kind == QxmapDrag::Kind::Label || d.kind == QxmapDrag::Kind::Legend) {
    const std::int32_t dx = p.x - d.last.x, dy = p.y - d.last.y;
    // The motion since the last move event is added to give the final rectangle.
    const QxmapRect r{d.rect.left + dx, d.rect.top + dy, d.rect.right + dx, d.rect.bottom + dy};
    if (d.kind == QxmapDrag::Kind::Legend) {
      window->legend = r;
      window->legendMoved = true;
      Invalidate(window, false);
      return STATUS_OK;
    }
    const QxmapRect& m = data.mapRect;
    // A label dropped partly outside the map rectangle is left where it was.
    if (r.left < m.left || r.top < m.top || r.right > m.right || r.bottom > m.bottom) return STATUS_OK;
    for (QxmapArea& a : window->areas->areas) {
      if (a.key != d.key) continue;
      // The new anchor is in client units; GQxmap_MoveLabelAnchor converts it to map units and
      // marks it for saving.
      a.label.anchor = GQxmap_LabelAnchor(r, a.label.style);
      a.label.offset = QxmapPoint{};
      GLOG_CHECK(GQxmap_MoveLabelAnchor(window, d.key, a.label.anchor));
      Invalidate(window, false);
      break;
    }
    return STATUS_OK;
  }
  if (d.kind != QxmapDrag::Kind::Band || window->areas == nullptr) return STATUS_OK;
  if (!InRect(data.mapRect, p)) return STATUS_OK;
  const QxmapRect band = GQxmap_NormaliseRect(d.anchor, ClipTo(data.mapRect, p));
  // A band under 3 pixels in either direction counts as a click: the map or area under the point
  // is zoomed to.
  if (band.right - band.left < 3 || band.bottom - band.top < 3) {
    std::int32_t key = QXMAP_NO_KEY;
    GLOG_CHECK(GQxmap_HitTest(window, p, &key));
    if (key == QXMAP_NO_KEY) GLOG_CHECK(GQxmap_GetEntryKey(window, data.currentEntry, &key));
    if (key != QXMAP_KEY_ASSIGNED && key >= 0 && key != data.selectedKey)
      GQxmap_HighlightArea(&window->areas->areas, key, data.selectedKey);
    Status zoomed = STATUS_FAILURE;
    // Clicking the current map's own key zooms back to the whole map; any other non-negative key
    // zooms to that area.
    if (key == data.currentMapKey)
      zoomed = GQxmap_ZoomToMap(window);
    else if (key >= 0)
      zoomed = GQxmap_ZoomToArea(&data.extent, window->areas.get(), key);
    if (zoomed == STATUS_OK && key >= 0) {
      data.relayout = true;
      if (key != QXMAP_KEY_ASSIGNED) data.selectedKey = key;
      Invalidate(window, true);
    }
    // The click is sent even when the zoom failed.
    Notify(window, QXMAP_MSG_CLICK, flags, Pack(key, data.currentMapKey));
    return STATUS_OK;
  }
  QxmapPoint a{band.left, band.top};
  QxmapPoint b{band.right, band.bottom};
  // The client top-left becomes the map left and top, because y flips, so the new extent keeps top
  // above bottom; a band that collapses to zero map units in either direction is ignored.
  GLOG_CHECK(GQxmap_ClientToMap(data, &a));
  GLOG_CHECK(GQxmap_ClientToMap(data, &b));
  if (a.x != b.x && a.y != b.y) {
    data.extent = QxmapRect{a.x, a.y, b.x, b.y};
    data.relayout = true;
    Invalidate(window, true);
  }
  return STATUS_OK;
}

// Nothing is reported without a drag, or for a band that is still flat in either direction.
bool GQxmap_DragFeedback(const QxmapWindow* window, QxmapRect* rect) {
  const QxmapDrag& d = window->drag;
  if (d.kind == QxmapDrag::Kind::None) return false;
  if (d.kind == QxmapDrag::Kind::Band && (d.rect.right == d.rect.left || d.rect.bottom == d.rect.top)) return false;
  *rect = d.rect;
  return true;
}

// Ends any drag without applying it.
void GQxmap_CancelDrag(QxmapWindow* window) { window->drag = QxmapDrag{}; }
