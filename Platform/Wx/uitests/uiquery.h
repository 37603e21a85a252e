// Helpers shared by the user-interface tests of the query view and of the build command: the
// query view's dump and cells, and the cells of a built table keyed by their item codes. The steps
// every user-interface test may use (words of a reply, waiting for a dialog) are in uihelpers.h.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace uitest {

// The line of a column in the query view's dump ("column c NAME kind ends=e values=n: ...").
inline std::string Column(const std::string& dump, int c) {
  const std::string head = "column " + std::to_string(c) + " ";
  const std::size_t at = dump.find(head);
  if (at == std::string::npos) return "<no column " + std::to_string(c) + ">";
  return dump.substr(at + head.size(), dump.find('\n', at) - at - head.size());
}

// The middle of a query view column's heading (row -1) or value cell, in the view's client
// coordinates.
inline std::pair<int, int> QueryCell(Program& program, int column, int row) {
  const std::vector<int> r = Ints(program.Request("qview cell " + std::to_string(column) + " " + std::to_string(row)));
  EXPECT_EQ(r.size(), 4u) << column << " " << row;
  if (r.size() != 4) return {0, 0};
  return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

// A source field dragged from the frame's field list and dropped on a query view cell; the reply
// names the drag's last move and drop effects ("move 11 drop 6").
inline std::string DropOnQueryCell(Program& program, const std::string& field, int column, int row) {
  const auto [x, y] = QueryCell(program, column, row);
  return program.Request("qview dragfield " + field + " " + std::to_string(x) + " " + std::to_string(y));
}

// The cells of the "cells" reply keyed by their item codes ("03|2|Total"): a dimension is known by
// its number of items (place maps that number to the key's position), so the key does not depend
// on the order the engine gives the dimensions. Empty when a dimension cannot be placed.
inline std::map<std::string, std::string> CellsByCodes(const std::string& cells,
                                                       const std::map<std::size_t, int>& place) {
  const int n = std::atoi(Field(cells, "dimensions").c_str());
  std::vector<std::map<std::string, std::string>> codes(static_cast<std::size_t>(n));
  std::vector<int> slot(static_cast<std::size_t>(n));
  for (int d = 0; d < n; ++d) {
    std::istringstream in(Field(cells, "items " + std::to_string(d)));
    std::string pair;
    auto& c = codes[static_cast<std::size_t>(d)];
    while (in >> pair) {
      const auto eq = pair.find('=');
      c[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    const auto it = place.find(c.size());
    if (it == place.end() || it->second < 0 || it->second >= n) return {};
    slot[static_cast<std::size_t>(d)] = it->second;
  }
  std::map<std::string, std::string> out;
  for (const std::string& line : Lines(cells, "cell")) {
    std::istringstream in(line);
    std::vector<std::string> parts(static_cast<std::size_t>(n));
    for (int d = 0; d < n; ++d) {
      std::string item;
      in >> item;
      parts[static_cast<std::size_t>(slot[static_cast<std::size_t>(d)])] = codes[static_cast<std::size_t>(d)][item];
    }
    std::string value, key;
    in >> value;
    for (int d = 0; d < n; ++d) key += (d == 0 ? "" : "|") + parts[static_cast<std::size_t>(d)];
    out[key] = value;
  }
  return out;
}

// Checks every cell against the expected sums (a cell no sum is expected for must be missing);
// gives the number of cells checked.
inline std::size_t ExpectCells(const std::map<std::string, std::string>& got, const std::map<std::string, double>& want) {
  std::size_t checked = 0;
  for (const auto& [key, value] : got) {
    const auto it = want.find(key);
    if (it == want.end()) {
      EXPECT_EQ(value, "missing") << key;
    } else {
      EXPECT_NEAR(std::atof(value.c_str()), it->second, 1e-6) << key;
    }
    ++checked;
  }
  return checked;
}

}  // namespace uitest
