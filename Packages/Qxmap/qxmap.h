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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Canvas/canvas.h"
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
inline constexpr std::int32_t QXMAP_LABEL_RECORD = 256;    // bytes of a label's counted lines
inline constexpr std::int32_t QXMAP_LABEL_LINE_MAX = 127;  // characters of one line
inline constexpr std::int32_t QXMAP_AREA_NAME = 60;
inline constexpr std::int32_t QXMAP_LEGEND_STEPS = 4;
inline constexpr std::int32_t QXMAP_CITY_MIN_RADIUS = 3;  // pixels (device units) of a city symbol
inline constexpr TextId QXMAP_TEXT_EMPTY_MAP{6204};

// Label styles: bit 0 selected, bit 1 no frame (text centred), bits 4-5 down, bits 6-7 across.
inline constexpr std::uint8_t QXMAP_STYLE_TITLE = 0x42;
inline constexpr std::uint8_t QXMAP_STYLE_AREA = 0x50;
inline constexpr std::uint8_t QXMAP_STYLE_CITY = 0x00;

// Mouse flags as the host passes them.
inline constexpr std::uint32_t QXMAP_MK_SHIFT = 0x0004;
inline constexpr std::uint32_t QXMAP_MK_CONTROL = 0x0008;

// What the map window tells its host (the map view): 2025 click, 2026 double click, 2028 click
// with Ctrl, 2029 right button at point. lParam: low word the clicked key (0xFFFF none), high word
// the shown map's key; for a title line, the line number and 0xFFFF.
inline constexpr std::int32_t QXMAP_MSG_CLICK = 2025;
inline constexpr std::int32_t QXMAP_MSG_DOUBLE_CLICK = 2026;
inline constexpr std::int32_t QXMAP_MSG_CONTROL_CLICK = 2028;
inline constexpr std::int32_t QXMAP_MSG_CONTEXT = 2029;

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

// A label or the title: its counted lines (at most QXMAP_LABEL_RECORD bytes with their length
// bytes and the closing zero) placed at an anchor point in client pixels; the size follows the
// text at the next paint.
struct QxmapLabel {
  std::uint8_t style = QXMAP_STYLE_CITY;
  std::vector<std::string> lines;
  QxmapPoint anchor;        // client pixels: the point the style anchors the box on
  std::int32_t width = 0;   // box size in client pixels
  std::int32_t height = 0;
  bool measure = false;     // the text changed: measure the box again
  QxmapColour background = 0xFFFFFF;
  // Where the last drawing put the box, off its anchor so as not to cover another label; covered:
  // no free place in its area was found, and the label was not drawn.
  QxmapPoint offset;
  bool covered = false;
};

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
  QxmapLabel label;
  std::vector<std::int32_t> outlinePoints;  // the outline component as read: P, K, points, part sizes
  bool outlineRead = false;
  QxmapBrush brush;                   // the brush of the last drawing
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

struct QxmapNotice {
  std::int32_t message = 0;
  std::uint32_t flags = 0;   // mouse flags
  std::uint32_t lParam = 0;
  QxmapPoint point;          // client pixels (2029)
};

// A drag in progress: the rubber band or a label (or the legend) being moved.
struct QxmapDrag {
  enum class Kind : std::uint8_t { None, Band, Label, Legend };
  Kind kind = Kind::None;
  QxmapPoint anchor;   // band: the button-down point
  QxmapRect rect;      // band or focus rectangle (client pixels, y down)
  QxmapPoint last;     // last mouse point of a label drag
  std::int32_t key = QXMAP_NO_KEY;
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
  QxmapLabel title;                  // the title window
  QxmapRect legend;                  // the legend's box in client pixels (empty: not placed yet)
  bool legendShown = false;
  bool legendMoved = false;          // the user put the legend somewhere
  QxmapDrag drag;
  // The host's handler of the window's notices; none: they are dropped.
  std::function<void(const QxmapNotice&)> notify;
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

// --- Showing maps (Packages/Qxmap/wndproc.cpp) ---------------------------------------------------
// Opens the map table again (the one held before is closed when the new one opens) and reads its
// map list; a failed open leaves the old table in place.
[[nodiscard]] Status GQxmap_OpenMapTable(QxmapWindow* window, std::int32_t dimension, const std::string& path);
// Shows the map of entry index (or, for ~index, the map that contains that entry) and selects the
// entry's item; *key is the shown map's key.
[[nodiscard]] Status GQxmap_ShowMap(QxmapWindow* window, std::int32_t index, std::int32_t* key);
// Builds the area records of the group in component into window->areas.
[[nodiscard]] Status GQxmap_LoadAreas(QxmapWindow* window, std::int32_t component);
// Back to the whole shown map: its rectangle widened by 500. 0 without areas.
[[nodiscard]] Status GQxmap_ZoomToMap(QxmapWindow* window);
// Drops the shown map (unsaved label moves go with it).
[[nodiscard]] Status GQxmap_ClearMap(QxmapWindow* window);
[[nodiscard]] Status GQxmap_IsReadOnly(QxmapWindow* window, bool* readOnly);
[[nodiscard]] Status GQxmap_CanSaveLabelPositions(QxmapWindow* window, bool* readOnly, bool* canSave);
// Writes the moved label anchors of the shown map into its group component; anchors outside
// 16 bits are clamped to -32768..32767.
[[nodiscard]] Status GQxmap_SaveLabelPositions(QxmapWindow* window);
[[nodiscard]] Status GQxmap_GetEntryKey(QxmapWindow* window, std::int32_t entry, std::int32_t* key);
[[nodiscard]] Status GQxmap_GetParentKey(QxmapWindow* window, std::int32_t entry, std::int32_t* key);
// The key of the area at a client point (-1 none; the shown map's key on the background when a
// background click selects the map).
[[nodiscard]] Status GQxmap_HitTest(QxmapWindow* window, QxmapPoint client, std::int32_t* key);
[[nodiscard]] Status GQxmap_MoveLabelAnchor(QxmapWindow* window, std::int32_t key, QxmapPoint client);

// The mouse on the map window (client pixels). Clicks are reported through window->notify.
[[nodiscard]] Status GQxmap_LeftDown(QxmapWindow* window, QxmapPoint point, std::uint32_t flags, bool doubleClick);
[[nodiscard]] Status GQxmap_MouseMove(QxmapWindow* window, QxmapPoint point, std::uint32_t flags);
[[nodiscard]] Status GQxmap_LeftUp(QxmapWindow* window, QxmapPoint point, std::uint32_t flags);
[[nodiscard]] Status GQxmap_RightDown(QxmapWindow* window, QxmapPoint point, std::uint32_t flags);
// The rectangle the user's drag shows inverted (band or focus rectangle); false when none.
bool GQxmap_DragFeedback(const QxmapWindow* window, QxmapRect* rect);
// Ends a drag without applying it (lost capture).
void GQxmap_CancelDrag(QxmapWindow* window);

// --- Labels and the title (Packages/Qxmap/region.cpp) -------------------------------------------
// Sets the lines of a text whose lines end at carriage returns; an empty line ends the text. The
// lines kept fit the label record whole: a line of more than 127 characters keeps its first 127,
// and a line whose bytes would pass the record is dropped with all after it.
void GQxmap_SetLabelLines(QxmapLabel* label, const char* text);
// The box of a label in client pixels.
QxmapRect GQxmap_LabelRect(const QxmapLabel& label);
// The anchor point of a rectangle for a style.
QxmapPoint GQxmap_LabelAnchor(const QxmapRect& rect, std::uint8_t style);
// Measures the lines in the canvas's current font: the box is the widest line + 7 by the lines'
// height + 7.
void GQxmap_MeasureLines(QxmapLabel* label, GCanvas& canvas);
// One label for GQxmap_PlaceLabels: its box at its anchor and its area's shape, both in the same
// pixels. A label without a polygon (a city's circle, or no shape) may go beside its anchor.
struct QxmapLabelSpot {
  QxmapRect box;                                     // in: at the anchor; out: where it is drawn
  const std::vector<std::int32_t>* shape = nullptr;
  bool fixed = false;                                // the user put it there: it stays
  bool shown = true;                                 // out: false when every free place was taken
};
// Moves labels off each other. Labels the user placed stay; then labels whose anchor lies in
// their own area, then the rest, each stays at its anchor while that covers no label kept before.
// A label that would cover one is moved to a free place inside mapRect with its centre in its area,
// as much of the box in the area as can be and then nearest its anchor; a label beside a point
// (a city) to a free side of it. With no free place a label is not shown. Labels stay off the
// keepOff rectangles (the legend) as off a label kept before.
void GQxmap_PlaceLabels(std::vector<QxmapLabelSpot>* spots, const QxmapRect& mapRect,
                        const std::vector<QxmapRect>& keepOff = {});
// Draws a label box (frame, background, lines); selected adds the black inner frame.
void GQxmap_DrawLines(const QxmapLabel& label, bool selected, GCanvas& canvas);
GCanvasFont GQxmap_LabelFont(const QxmapWindowData& data);

// --- Classing and drawing (Packages/Qxmap/brushes.cpp) ------------------------------------------
// The paint mode in use: modes 6 and 7 draw as 5.
std::int32_t GQxmap_PaintMode(const QxmapWindowData& data);
std::int32_t GQxmap_ClassOf(const QxmapWindowData& data, double value);
QxmapColour GQxmap_LinearColour(const QxmapWindowData& data, double value);
QxmapColour GQxmap_BilinearColour(const QxmapWindowData& data, double value);
// The class breaks of the paint mode over the areas with values (steps 2, 5 and 7 of a paint).
void GQxmap_ComputeBreaks(QxmapWindowData* data, const std::vector<QxmapArea>& areas);
// Turns the change flags into work on the areas; measures what it needs on the canvas.
[[nodiscard]] Status GQxmap_UpdateAreaStates(QxmapWindow* window, GCanvas& canvas);
// The shape of an area in client pixels for the data's extent and map rectangle.
[[nodiscard]] Status GQxmap_BuildShape(QxmapWindow* window, const QxmapWindowData& data, QxmapArea* area,
                                       std::vector<std::int32_t>* shape);
// The brush of an area: class brush, continuous colour, white without a value, cross-hatched for
// an item hidden in the view.
QxmapBrush GQxmap_ChooseBrush(const QxmapWindowData& data, QxmapArea* area);
[[nodiscard]] Status GQxmap_RaiseLabel(QxmapWindowData* data, std::int32_t index);
// The whole window, client rectangle (0, 0, width, height), on the canvas.
[[nodiscard]] Status GQxmap_PaintMap(QxmapWindow* window, GCanvas& canvas);
// Draws one shape (client pixels) with the canvas's pen and brush.
void GQxmap_DrawShape(const std::vector<std::int32_t>& shape, GCanvas& canvas);
bool GQxmap_PointInShape(const std::vector<std::int32_t>& shape, QxmapPoint point);

// --- Legend (Packages/Qxmap/legend.cpp) ----------------------------------------------------------
// Rounds [min, max] outward to round numbers over steps; gives the step and the decimals.
double GQxmap_NiceScale(double* min, double* max, std::int32_t steps, std::int32_t* decimals);
[[nodiscard]] Status GQxmap_FormatLegendText(const QxmapWindowData& data, std::string* out, double lo, double hi,
                                             std::int32_t decimals, std::int32_t row, std::int32_t rows);
// The value range of the legend; false when there is nothing to show.
bool GQxmap_LegendRange(const QxmapWindowData& data, const std::vector<QxmapArea>& areas, double* lo, double* hi);
// The size the legend needs in the canvas's current font; empty without areas or range.
[[nodiscard]] Status GQxmap_MeasureLegend(QxmapWindow* window, GCanvas& canvas, GCanvasSize* size);
// Draws the legend with its top left at origin.
[[nodiscard]] Status GQxmap_DrawLegend(QxmapWindow* window, GCanvas& canvas, QxmapPoint origin);
// The legend's rows as they read (a dump for tests and the control channel).
[[nodiscard]] Status GQxmap_LegendRows(QxmapWindow* window, std::vector<std::string>* rows);

// --- Printing and pictures (Packages/Qxmap/print.cpp) --------------------------------------------
// Draws the map on a page of the given size in the canvas's units: title, map, labels, legend
// and footnote; the screen's extent, selection and labels stay as they are. The tick, when given,
// hears of the progress: 1 after each region, 10 after each city and each label; any answer but
// 0 ends the print with that answer (2: the user cancelled).
using QxmapTick = std::function<Status(std::int32_t every)>;
[[nodiscard]] Status GQxmap_PrintJob(QxmapWindow* window, GCanvas& canvas, GCanvasSize page,
                                     const QxmapTick& tick = {});
