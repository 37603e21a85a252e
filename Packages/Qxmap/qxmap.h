// The map library: the records a map window works on, its start and end, and its two entries,
// GQxmap_Command and GQxmap_Query.
//
// A map window here is a QxmapWindow object that its host creates and destroys; what the window
// system would keep in window words (window data, map list, area array, label font, legend) are
// its members. The library's drawing, label windows and legend belong to the user interface and
// see these records through the same calls. Coordinates of the map grow rightwards in x and
// upwards in y; client coordinates grow downwards. Everything runs on the user-interface thread.
//
// Argument and out values are pointer-sized integers as the window system passes them: a command
// that takes a text takes a const char*, command 300 a const QxmapBrush*, command 800 a
// QxmapLinkRequest*; query 300 gives a const QxmapBrush*, query 600 a QxmapTextBlock* that the
// caller frees with GQxmap_FreeTextBlock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Log/status.h"
#include "Orbis/orbis.h"

using QxmapColour = std::uint32_t;  // 0x00BBGGRR

inline constexpr Status QXMAP_LOCK_FAILED = 6194;
inline constexpr Status QXMAP_NO_DATA = 6197;      // no window data, map list or areas
inline constexpr Status QXMAP_BAD_SHAPE = 6198;
inline constexpr Status QXMAP_BAD_COMMAND = 6201;  // command, index, extent or language

inline constexpr std::int32_t QXMAP_ARRAY_MAGIC = 513;
inline constexpr std::int32_t QXMAP_SHAPE_MAGIC = 258;
inline constexpr std::int32_t QXMAP_NO_KEY = -1;
inline constexpr std::int32_t QXMAP_KEY_NONE = 0xFFFF;
inline constexpr std::int32_t QXMAP_KEY_ASSIGNED = 0xFFFE;
inline constexpr std::int32_t QXMAP_MAP_WINDOW_ID = 999;
inline constexpr std::int32_t QXMAP_NO_TABLE = ORBIS_NO_TABLE;
inline constexpr std::int32_t QXMAP_ZOOM_AREA_MARGIN = 100;
inline constexpr std::int32_t QXMAP_ZOOM_MAP_MARGIN = 500;
inline constexpr std::int32_t QXMAP_FOOTNOTE_MAX = 127;
inline constexpr std::int32_t QXMAP_SCREEN_DPI = 96;

// Window classes and document name, kept for the user interface.
inline constexpr const char* QXMAP_MAP_CLASS = "MVXT5MapWindow";
inline constexpr const char* QXMAP_REGION_CLASS = "MVXT5RegionWindow";
inline constexpr const char* QXMAP_LEGEND_CLASS = "MVXT5LegendWindow";
inline constexpr const char* QXMAP_DOCUMENT_NAME = "Map Library";

// Change flags.
inline constexpr std::uint16_t QXMAP_FLAG_HOST = 0x0001;
inline constexpr std::uint16_t QXMAP_FLAG_BACKGROUND_SELECTS = 0x0004;
inline constexpr std::uint16_t QXMAP_FLAG_FONT = 0x0010;
inline constexpr std::uint16_t QXMAP_FLAG_LABEL_VISIBILITY = 0x0020;
inline constexpr std::uint16_t QXMAP_FLAG_LABEL_POSITIONS = 0x0040;
inline constexpr std::uint16_t QXMAP_FLAG_LABEL_TEXTS = 0x0080;
inline constexpr std::uint16_t QXMAP_FLAG_VALUES = 0x0400;
inline constexpr std::uint16_t QXMAP_FLAG_PAINT_MODE = 0x2000;
inline constexpr std::uint16_t QXMAP_FLAG_COLOURS = 0x8000;
inline constexpr std::uint16_t QXMAP_FLAGS_INITIAL = 0x2400;

// Display options.
inline constexpr std::uint16_t QXMAP_OPT_PAINT_MODE = 0x0007;  // 1 HighLow .. 5 Bilinear
inline constexpr std::uint16_t QXMAP_OPT_LABEL_NAME = 0x0010;
inline constexpr std::uint16_t QXMAP_OPT_LABEL_VALUE = 0x0020;
inline constexpr std::uint16_t QXMAP_OPT_LABEL_ANCHORS = 0x00C0;
inline constexpr std::uint16_t QXMAP_OPT_LABEL_CLASSES = 0x0F00;
inline constexpr std::uint16_t QXMAP_OPT_LINKED = 0x1000;
inline constexpr std::uint16_t QXMAP_OPT_CITIES = 0x2000;
inline constexpr std::uint16_t QXMAP_OPT_LIBRARY_LABELS = 0x4000;
inline constexpr std::uint16_t QXMAP_OPT_ANCHORS_MOVED = 0x8000;
inline constexpr std::uint16_t QXMAP_OPTIONS_INITIAL = 0x57E7;

struct QxmapRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const QxmapRect&) const = default;
};

struct QxmapPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const QxmapPoint&) const = default;
};

// A brush: a colour and a hatch style (0 solid).
struct QxmapBrush {
  QxmapColour colour = 0;
  std::int32_t hatch = 0;
  bool operator==(const QxmapBrush&) const = default;
};

struct QxmapArrayHeader {
  std::int32_t magic = QXMAP_ARRAY_MAGIC;
  std::int32_t count = 0;
  std::int32_t elementSize = 0;
};

struct QxmapWindowData {
  QxmapRect extent{0, 0x7FFFFFFF, 0x7FFFFFFF, 0};
  QxmapRect mapRect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  std::uint16_t flags = QXMAP_FLAGS_INITIAL;
  std::uint16_t options = QXMAP_OPTIONS_INITIAL;
  std::int32_t currentMapKey = QXMAP_NO_KEY;
  std::int32_t currentEntry = -1;
  std::int32_t selectedKey = QXMAP_NO_KEY;
  std::int32_t decimals = 2;
  std::string title;  // the title window's lines, separated by carriage returns
  std::array<QxmapBrush, 3> classBrushes{QxmapBrush{0xFF0000, 0}, QxmapBrush{0x00FFFF, 0}, QxmapBrush{0x0000FF, 0}};
  std::array<QxmapColour, 3> classColours{0xFF0000, 0x00FFFF, 0x0000FF};
  double lowBreak = 0;
  double mean = 0;
  double highBreak = 0;
  std::array<QxmapColour, 2> pens{0x808080, 0x000000};
  std::int32_t labelPointSize = 10;
  std::int32_t cityCount = 0;
  std::int32_t cityScale = 100;
  std::int32_t setting1400 = 0;
  std::int32_t mapDimension = 0;
  TableHandle mapTable = QXMAP_NO_TABLE;
  std::vector<std::int32_t> labelOrder;  // 1-based area indexes, last raised last
  std::uint16_t protection = 0;
  std::string footnote;
  std::int32_t footnoteFlag = 0;
  bool relayout = false;
};

// One entry of the map list, one per item of the map dimension: a packed 31-byte record.
#pragma pack(push, 1)
struct QxmapMapEntry {
  std::uint8_t present = 0;
  std::int32_t key = 0;
  std::int32_t assignedKey = QXMAP_KEY_ASSIGNED;
  std::uint16_t parent = QXMAP_KEY_NONE;
  std::int32_t component = 0;
  QxmapRect rect;
};
#pragma pack(pop)
static_assert(sizeof(QxmapMapEntry) == 31);

struct QxmapArea {
  char name[60] = {};
  char labelText[256] = {};
  std::int32_t key = QXMAP_NO_KEY;
  std::int32_t geometry = 0;
  QxmapRect bounds;
  std::int32_t kind = 0;  // 2 city, 1 area without outline, else polygons
  QxmapPoint labelAnchor;
  std::vector<std::int32_t> shape;  // the QxmapShape block: magic, size, points, parts, ...
  QxmapColour colour = 0;
  double value = 0;
  std::uint8_t missing = 0;
  std::uint8_t inExtent = 0;
  std::uint8_t damaged = 0;
  std::uint8_t reshape = 0;
  std::uint8_t recolour = 0;
  std::uint8_t outline = 0;
  std::uint8_t retext = 0;
  std::uint8_t reposition = 0;
  std::uint8_t reframe = 0;
  std::uint8_t revisit = 0;
  std::uint8_t hasValue = 0;
  std::uint8_t labelHidden = 0;
  std::uint8_t itemVisible = 1;
  std::uint8_t labelMoved = 0;
  std::int32_t ownDecimals = 0;
  std::int32_t hasOwnDecimals = 0;
  std::uint8_t labelFramed = 0;  // the label window shows the selection frame
};

struct QxmapMapList {
  QxmapArrayHeader header{QXMAP_ARRAY_MAGIC, 0, static_cast<std::int32_t>(sizeof(QxmapMapEntry))};
  std::vector<QxmapMapEntry> entries;
};

struct QxmapAreaArray {
  QxmapArrayHeader header{QXMAP_ARRAY_MAGIC, 0, static_cast<std::int32_t>(sizeof(QxmapArea))};
  std::vector<QxmapArea> areas;
};

// Query 600: header, then count texts of elementSize bytes each.
struct QxmapTextBlock {
  QxmapArrayHeader header;
  std::vector<char> texts;
};

// Command 800: a code to look up, and the entry index it was linked to (-1 none).
struct QxmapLinkRequest {
  const char* code = nullptr;
  std::int32_t entry = -1;
};

class QxmapWindow {
 public:
  std::unique_ptr<QxmapWindowData> data;
  std::unique_ptr<QxmapMapList> mapList;
  std::unique_ptr<QxmapAreaArray> areas;
  std::int32_t labelFontHeight = 0;  // the label font's height in pixels; 0 none made
  QxmapRect client;                  // where the host placed the window
  bool visible = false;
  bool invalidated = false;          // the whole window must be repainted
  bool erase = false;
};

// --- Start and end ------------------------------------------------------------------------------
// Counts up and starts the table engine; a second call while started gives 5000.
[[nodiscard]] Status GQxmap_Init();
// Stops the engine; 5000 unless it balances the one GQxmap_Init; nothing when not started.
[[nodiscard]] Status GQxmap_Exit();

// Makes a map window on the map table at path (dimension: the one whose items are the map
// entries) with its map list read from the table's Map Directory; with a rectangle the window is
// placed there and shown. An empty path gives 5000; on any failure *out is null.
[[nodiscard]] Status GQxmap_CreateMapWindow(std::int32_t dimension, const std::string& path, const QxmapRect* rect,
                                            std::unique_ptr<QxmapWindow>* out);
// Closes the window's map table.
[[nodiscard]] Status GQxmap_DestroyMapWindow(std::unique_ptr<QxmapWindow>* window);

// --- The two entries ----------------------------------------------------------------------------
[[nodiscard]] Status GQxmap_Command(QxmapWindow* window, std::int32_t command, std::int32_t index,
                                    std::intptr_t argument);
[[nodiscard]] Status GQxmap_Query(QxmapWindow* window, std::int32_t item, std::int32_t index, std::intptr_t* out);
void GQxmap_FreeTextBlock(QxmapTextBlock* block);

// --- Reading calls ------------------------------------------------------------------------------
[[nodiscard]] Status GQxmap_GetAreas(QxmapWindow* window, QxmapArea** areas, std::int32_t* count, bool* present);
[[nodiscard]] Status GQxmap_GetSelectedArea(QxmapWindow* window, std::int32_t* key);
[[nodiscard]] Status GQxmap_GetCurrentMap(QxmapWindow* window, bool resolve, std::int32_t* key);
[[nodiscard]] Status GQxmap_EntryHasMap(QxmapWindow* window, std::int32_t key, bool* out);
[[nodiscard]] Status GQxmap_ParentHasMap(QxmapWindow* window, std::int32_t key, bool* out);
[[nodiscard]] Status GQxmap_GetBackgroundSelects(QxmapWindow* window, bool* out);
[[nodiscard]] Status GQxmap_GetHostFlag(QxmapWindow* window, bool* out);
[[nodiscard]] Status GQxmap_CheckAreas(QxmapWindow* window, const QxmapArea* areas, std::int32_t count, bool changed);
[[nodiscard]] Status GQxmap_MarkLabelsChanged(QxmapWindow* window, const QxmapArea* areas, std::int32_t count,
                                              bool changed);
[[nodiscard]] Status GQxmap_MarkValuesChanged(QxmapWindow* window, const QxmapArea* areas, std::int32_t count,
                                              bool changed);
[[nodiscard]] Status GQxmap_Invalidate(QxmapWindow* window);

// --- Steps of the commands, and the coordinate transforms ----------------------------------------
[[nodiscard]] Status GQxmap_SetOptions(QxmapWindowData* data, std::uint16_t options);
[[nodiscard]] Status GQxmap_LinkItemByCode(QxmapWindow* window, std::int32_t item, QxmapLinkRequest* request);
void GQxmap_HighlightArea(std::vector<QxmapArea>* areas, std::int32_t newKey, std::int32_t oldKey);
[[nodiscard]] Status GQxmap_ZoomToArea(QxmapRect* extent, const QxmapAreaArray* areas, std::int32_t key);
// floor(v + 0.5) of each result; 6201 for an empty map rectangle or extent.
[[nodiscard]] Status GQxmap_ClientToMap(const QxmapWindowData& data, QxmapPoint* point);
[[nodiscard]] Status GQxmap_MapToClient(const QxmapWindowData& data, QxmapPoint* point);
// The affine transform that stands for the mapping mode: device = origin + (map - windowOrigin) *
// viewportExtent / windowExtent on each axis (map y grows upwards on the device).
struct QxmapMapping {
  QxmapPoint viewportOrigin;
  QxmapPoint viewportExtent;
  QxmapPoint windowOrigin;
  QxmapPoint windowExtent;
};
QxmapMapping GQxmap_SetMapping(const QxmapWindowData& data);
// Fits {w, h} to the aspect a : b.
void GQxmap_FitAspect(std::int32_t* w, std::int32_t* h, double a, double b);
// The map rectangle in the client rectangle below a title of titleHeight pixels; textHeight 0
// stands for a device whose text height cannot be read (20). aspectX and aspectY are the device's.
void GQxmap_LayOutMapArea(QxmapWindowData* data, const QxmapRect& client, std::int32_t titleHeight,
                          std::int32_t textHeight, std::int32_t aspectX, std::int32_t aspectY);
// Where a window of size w x h goes for an anchor and a label style (bits 6-7 across, 4-5 down).
QxmapPoint GQxmap_PlaceAtAnchor(std::int32_t w, std::int32_t h, const QxmapPoint& anchor, std::int32_t style);
// Whether thousands are grouped in label and legend numbers (command 1301).
bool GQxmap_GetGrouping();
