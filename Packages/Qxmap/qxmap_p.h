// What the drawing, printing and picture code of the map library share.
#pragma once

#include <vector>

#include "Qxmap/qxmap.h"

// Draws the areas in the extent of data, the selected outline, the cities and the map frame.
// shapes null: the areas' own screen shapes, rebuilt where they ask for it; else shapes built for
// this drawing (one per area) from data. tick (may be null): 1 after each region, 10 after each
// city; its failure ends the drawing.
[[nodiscard]] Status GQxmap_DrawAreas(QxmapWindow* window, const QxmapWindowData& data, GCanvas& canvas,
                                      std::vector<std::vector<std::int32_t>>* shapes,
                                      const QxmapTick* tick = nullptr);
// Labels in their z-order: stored order, then those raised, the last raised on top.
std::vector<std::int32_t> GQxmap_LabelZOrder(const QxmapWindowData& data, std::int32_t count);
bool GQxmap_LabelShown(const QxmapWindowData& data, const QxmapArea& area);
// Places the labels this drawing draws (labels[i]: area i's label as drawn here, null for none;
// shapes[i]: its shape in the same pixels) off each other (GQxmap_PlaceLabels) and sets their
// offset and covered flag; legend: the legend's box in those pixels, none when it is empty.
void GQxmap_PlaceAreaLabels(const QxmapWindowData& data, const std::vector<QxmapArea>& areas,
                            const std::vector<QxmapLabel*>& labels,
                            const std::vector<const std::vector<std::int32_t>*>& shapes, const QxmapRect& legend);
