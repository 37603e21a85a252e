// The map view on the real program: the population of the sample country coloured in each paint
// mode, probed at points inside the regions' outlines; clicks moving the table view, drilling into
// a region's map and back, the options dialog, printing, copying and the ninth map refused.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "Orbis/orbis.h"
#include "Orbis/orbisgrp.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/cmdout.h"

namespace {

using namespace uitest;

std::vector<int> Numbers(const std::string& list, char separator) {
  std::vector<int> out;
  std::string s = list;
  std::replace(s.begin(), s.end(), separator, ' ');
  std::istringstream in(s);
  for (int v; in >> v;) out.push_back(v);
  return out;
}

struct Area {
  int key = -1;
  int kind = 0;
  std::string name;
  double value = 0;
  bool has = false, visible = true, missing = false;
  std::vector<int> shape;  // points, parts, x y ..., part sizes
};

// The "area <key> ..." lines of a map dump.
std::vector<std::string> AreaLines(const std::string& dump) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("area ", 0) == 0) out.push_back(line.substr(5));
  return out;
}

std::map<std::string, Area> Areas(const std::string& dump) {
  std::map<std::string, Area> out;
  for (const std::string& line : AreaLines(dump)) {
    Area a;
    a.key = std::atoi(line.c_str());
    a.kind = std::atoi(Word(line, "kind").c_str());
    a.name = Word(line, "name");
    // Names with blanks: up to " has=".
    const std::size_t n = line.find("name=");
    a.name = line.substr(n + 5, line.find(" has=") - n - 5);
    a.has = Word(line, "has") == "1";
    a.visible = Word(line, "visible") == "1";
    a.missing = Word(line, "missing") == "1";
    a.value = std::atof(Word(line, "value").c_str());
    a.shape = Numbers(Word(line, "shape"), ',');
    out[a.name] = a;
  }
  return out;
}

// A point well inside ring part of the area: across a few lines of the part's box, the midpoint
// of the widest stretch that the odd-even rule puts inside the whole area (holes left out).
std::pair<int, int> Inside(const Area& a, int part) {
  const auto& s = a.shape;
  if (s.size() < 4) {
    ADD_FAILURE() << a.name << " has no shape";
    return {0, 0};
  }
  const int points = s[0], parts = s[1];
  if (points == 1 && parts == 1) return {s[2], s[3]};
  std::vector<int> sizes;
  if (parts > 1)
    for (int k = 0; k < parts; ++k) sizes.push_back(s[2 + 2 * points + k]);
  else
    sizes.push_back(points);
  int start = 0;
  for (int k = 0; k < part; ++k) start += sizes[static_cast<std::size_t>(k)];
  int top = s[3 + 2 * start], bottom = top;
  for (int i = start; i < start + sizes[static_cast<std::size_t>(part)]; ++i) {
    top = std::min(top, s[3 + 2 * i]);
    bottom = std::max(bottom, s[3 + 2 * i]);
  }
  double best = -1, bestX = 0, bestY = 0;
  for (int step = 1; step < 10; ++step) {
    const double y = std::floor(top + (bottom - top) * step / 10.0) + 0.5;
    std::vector<double> xs;
    int first = 0;
    for (int size : sizes) {
      for (int i = 0, j = size - 1; i < size; j = i++) {
        const double xi = s[2 + 2 * (first + i)], yi = s[3 + 2 * (first + i)];
        const double xj = s[2 + 2 * (first + j)], yj = s[3 + 2 * (first + j)];
        if ((yi > y) != (yj > y)) xs.push_back(xi + (y - yi) * (xj - xi) / (yj - yi));
      }
      first += size;
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      if (xs[i + 1] - xs[i] > best) {
        best = xs[i + 1] - xs[i];
        bestX = (xs[i] + xs[i + 1]) / 2;
        bestY = y;
      }
  }
  return {static_cast<int>(bestX), static_cast<int>(bestY)};
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb Colour(unsigned colourref) { return Rgb{static_cast<int>(colourref & 0xFF), static_cast<int>((colourref >> 8) & 0xFF),
                                            static_cast<int>((colourref >> 16) & 0xFF)}; }

Rgb Mix(double t, const Rgb& to, const Rgb& from) {
  auto m = [t](int a, int b) { return static_cast<int>(std::floor(t * a + (1 - t) * b + 0.5)); };
  return Rgb{m(to.r, from.r), m(to.g, from.g), m(to.b, from.b)};
}

bool Near(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; }

std::string Text(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxImage::AddHandler(new wxPNGHandler);
    folder_ = testenv::NewDir("mapview");
    for (const char* name : {"population.qxt", "country.qxt"})
      testenv::WriteFile(folder_ + "/" + name, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + name));
    // Cities shown, HighLow to begin with.
    const std::string home = program_.root() + "/home";
    ::mkdir(home.c_str(), 0700);
    testenv::WriteFile(home + "/mvxt5.ini", "[Map Options]\nShowCities=True\nPaintMode=HighLow\nLabelContents=None\n");
    program_.Start({folder_ + "/population.qxt"});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    for (int i = 0; i < 100 && Field(program_.Request("table"), "pages") != "0,1"; ++i)
      std::this_thread::sleep_for(50ms);
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  // Opens a map from the menu and waits for it to show the country laid out on its window.
  // Opens a map window of the table's regions (the command runs after its request is answered:
  // a map window already in front says nothing of the new one until the tabs count it).
  std::string OpenMap() {
    const std::string tabs = Field(program_.Request("dump"), "tabs");
    EXPECT_EQ(program_.Request("command 31316"), "ok");
    std::string m;
    for (int i = 0; i < 100; ++i) {
      m = program_.Request("map");
      if (Field(m, "map") == "10" && Field(m, "maprect").find("2147483647") == std::string::npos &&
          Field(program_.Request("dump"), "tabs") != tabs)
        break;
      std::this_thread::sleep_for(50ms);
    }
    return m;
  }
  std::string WaitDialog(const std::string& name) { return uitest::WaitForDialog(program_, name); }
  void SetMode(int mode) {
    ASSERT_EQ(program_.Request("command 31317"), "ok");
    WaitDialog("3021");
    ASSERT_EQ(program_.Request("check " + std::to_string(1170 + mode) + " 1"), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    WaitDialog("none");
    for (int i = 0; i < 100 && Field(program_.Request("map"), "mode") != std::to_string(mode); ++i)
      std::this_thread::sleep_for(50ms);
  }
  wxImage Shot() {
    const std::string png = program_.Request("map shot");
    wxMemoryInputStream in(png.data(), png.size());
    return wxImage(in, wxBITMAP_TYPE_PNG);
  }
  static Rgb Pixel(const wxImage& image, std::pair<int, int> p) {
    return Rgb{image.GetRed(p.first, p.second), image.GetGreen(p.first, p.second), image.GetBlue(p.first, p.second)};
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
};

TEST_F(MapViewTest, EachPaintModeColoursTheRegionsAndTheLegendFollows) {
  // Lakeland (the third region) is hidden in the view: it keeps its colour, cross-hatched.
  ASSERT_EQ(program_.Request("select 0 2 2"), "ok");
  ASSERT_EQ(program_.Request("command 31503"), "ok");
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Field(OpenMap(), "map"), "10");

  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    SetMode(mode);
    // The picture and the shapes of one layout: taken again while a repaint moved them.
    std::string m = program_.Request("map shapes");
    wxImage image = Shot();
    for (int i = 0; i < 20; ++i) {
      const std::string again = program_.Request("map shapes");
      if (again == m) break;
      m = again;
      image = Shot();
    }
    ASSERT_EQ(Field(m, "mode"), std::to_string(mode)) << m;
    const std::vector<std::string> breaks = Lines(m, "breaks");
    ASSERT_EQ(breaks.size(), 1u);
    double low = 0, mean = 0, high = 0;
    std::istringstream(breaks[0]) >> low >> mean >> high;
    unsigned c0 = 0, c1 = 0, c2 = 0;
    std::sscanf(Field(m, "colours").c_str(), "%x %x %x", &c0, &c1, &c2);
    const Rgb classes[3] = {Colour(c0), Colour(c1), Colour(c2)};
    auto expected = [&](double v) {
      if (mode == 4) return low == high ? classes[1] : Mix((v - low) / (high - low), classes[2], classes[0]);
      if (mode == 5) {
        const int c = v >= mean ? 1 : 0;
        const double a = c == 0 ? low : mean, b = c == 0 ? mean : high;
        return a == b ? classes[c] : Mix((v - a) / (b - a), classes[c + 1], classes[c]);
      }
      int k = 0;
      if (low != high) k = v >= high ? 2 : v > low ? 1 : 0;
      else k = v == mean ? 1 : v > high ? 2 : v >= low ? 1 : 0;
      return classes[k];
    };
    ASSERT_TRUE(image.IsOk());
    const auto areas = Areas(m);
    ASSERT_TRUE(areas.count("Western Isles")) << m;
    // Every part of the islands, the capital around its hole and the hole itself.
    const Area& isles = areas.at("Western Isles");
    for (int part = 0; part < isles.shape[1]; ++part) {
      const Rgb got = Pixel(image, Inside(isles, part));
      EXPECT_TRUE(Near(got, expected(isles.value))) << "isle " << part << " " << Text(got);
    }
    for (const char* name : {"Capital Region", "Metropolitan Area", "Northern Highlands", "New Valley"}) {
      const Area& a = areas.at(name);
      const Rgb got = Pixel(image, Inside(a, 0));
      // A missing value is in no class: its area is white.
      const Rgb want = a.missing ? Rgb{255, 255, 255} : expected(a.value);
      EXPECT_TRUE(Near(got, want)) << name << " " << Text(got) << " want " << Text(want);
    }
    // A city without an item in the table is white.
    const auto city = std::find_if(areas.begin(), areas.end(), [](const auto& e) { return e.second.kind == 2; });
    ASSERT_NE(city, areas.end());
    EXPECT_EQ(Pixel(image, Inside(city->second, 0)), (Rgb{255, 255, 255}));
    // The hidden region: hatch lines of its colour over white.
    const Area& lake = areas.at("Lakeland");
    EXPECT_FALSE(lake.visible);
    const auto [lx, ly] = Inside(lake, 0);
    int white = 0, coloured = 0;
    const Rgb want = expected(lake.value);
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const Rgb p = Pixel(image, {lx + dx, ly + dy});
        // Hatch lines are smoothed: a pixel counts for the colour when it lies nearer to it than to white.
        const int toWhite = std::abs(p.r - 255) + std::abs(p.g - 255) + std::abs(p.b - 255);
        const int toColour = std::abs(p.r - want.r) + std::abs(p.g - want.g) + std::abs(p.b - want.b);
        if (p == Rgb{255, 255, 255}) ++white;
        else if (toColour < toWhite) ++coloured;
      }
    EXPECT_GT(white, 10);
    EXPECT_GT(coloured, 10);
    // The legend: three class ranges, or four scale values.
    const auto legend = Lines(m, "legend");
    if (mode <= 3) {
      ASSERT_EQ(legend.size(), 3u) << m;
      EXPECT_NE(legend[1].find("x"), std::string::npos) << m;
    } else {
      ASSERT_EQ(legend.size(), 4u) << m;
      for (const std::string& row : legend) EXPECT_EQ(row.find("x"), std::string::npos) << row;
    }
  }
  SaveShot(program_, "map", "map shot");
}

// Label boxes and texts of a map dump's regions with values, by name.
struct Label {
  std::vector<int> box;  // left, top, right, bottom
  bool covered = false;
  std::string text;      // lines joined by "|"
};
std::map<std::string, Label> RegionLabels(const std::string& dump) {
  std::map<std::string, Label> out;
  for (const std::string& line : AreaLines(dump)) {
    if (Word(line, "kind") == "2" || Word(line, "has") != "1") continue;
    const std::size_t n = line.find("name=");
    Label l;
    l.box = Numbers(Word(line, "label"), ',');
    l.covered = Word(line, "covered") == "1";
    const std::size_t t = line.find(" text=");
    if (t != std::string::npos) l.text = line.substr(t + 6);
    out[line.substr(n + 5, line.find(" has=") - n - 5)] = l;
  }
  return out;
}

bool Overlap(const std::vector<double>& a, const std::vector<double>& b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

TEST_F(MapViewTest, EveryRegionsLabelShowsUncoveredWithGroupedNumbersOnScreenAndInPrint) {
  ASSERT_EQ(Field(OpenMap(), "map"), "10");
  // Names and values on the labels, through the options dialog.
  ASSERT_EQ(program_.Request("command 31317"), "ok");
  WaitDialog("3021");
  ASSERT_EQ(program_.Request("check 1176 1"), "ok");
  ASSERT_EQ(program_.Request("check 1177 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  WaitDialog("none");
  std::string m;
  std::map<std::string, Label> labels;
  for (int i = 0; i < 100; ++i) {
    m = program_.Request("map");
    labels = RegionLabels(m);
    if (labels.count("Capital Region") && labels["Capital Region"].text.find('|') != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(labels.size(), 9u) << m;
  // Every region shows its label, none over another; the capital's anchor lies in its enclave.
  std::vector<std::pair<std::string, std::vector<double>>> boxes;
  for (const auto& [name, l] : labels) {
    EXPECT_FALSE(l.covered) << name;
    ASSERT_EQ(l.box.size(), 4u) << name << "\n" << m;
    boxes.push_back({name, std::vector<double>(l.box.begin(), l.box.end())});
  }
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second)) << boxes[i].first << " / " << boxes[j].first;
  // Numbers group their thousands as the grid does.
  const Area capital = Areas(m).at("Capital Region");
  ASSERT_GE(capital.value, 1000);
  const std::string text = labels.at("Capital Region").text;
  std::string number = text.substr(text.find('|') + 1);
  EXPECT_NE(number.find(','), std::string::npos) << text;
  number.erase(std::remove(number.begin(), number.end(), ','), number.end());
  EXPECT_EQ(std::atof(number.c_str()), capital.value) << text;
  EXPECT_EQ(text.substr(0, text.find('|')), "Capital Region");
  const auto legend = Lines(m, "legend");
  ASSERT_FALSE(legend.empty());
  EXPECT_NE(legend.back().find(','), std::string::npos) << m;

  // The printed page: every region's name and grouped value, no word over another.
  const std::string pdf = folder_ + "/labels.pdf";
  PrintToFile(program_, "print", pdf);
  ASSERT_TRUE(testenv::FileExists(pdf)) << program_.BoxLog();
  const std::string page = testenv::CommandOutput("pdftotext -bbox '" + pdf + "' -");
  std::vector<std::pair<std::string, std::vector<double>>> words;
  for (std::size_t at = page.find("<word "); at != std::string::npos; at = page.find("<word ", at + 1)) {
    std::vector<double> b;
    for (const char* key : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""})
      b.push_back(std::atof(page.c_str() + page.find(key, at) + std::strlen(key)));
    const std::size_t open = page.find('>', at) + 1;
    words.push_back({page.substr(open, page.find("</word>", open) - open), b});
  }
  std::string all;
  for (const auto& w : words) all += w.first + " ";
  for (const auto& [name, l] : labels) EXPECT_NE(all.find(name), std::string::npos) << name << "\n" << all;
  EXPECT_NE(all.find(text.substr(text.find('|') + 1)), std::string::npos) << all;
  // The page keeps a chart's margin of 15 mm: the title's first line is no closer to the top.
  const double sheetWidth = std::atof(page.c_str() + page.find("<page width=\"") + 13);
  const double sheetHeight = std::atof(page.c_str() + page.find("height=\"", page.find("<page ")) + 8);
  ASSERT_GT(sheetWidth, 100.0) << page.substr(0, 400);
  const double margin = 15.0 * 72.0 / 25.4 - 0.5;
  for (const auto& [word, b] : words) {
    EXPECT_GE(b[0], margin) << word;
    EXPECT_GE(b[1], margin) << word;
    EXPECT_LE(b[2], sheetWidth - margin) << word;
    EXPECT_LE(b[3], sheetHeight - margin) << word;
  }
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      // A hair of slack for glyph boxes that touch.
      std::vector<double> a = words[i].second;
      a[0] += 0.5, a[1] += 0.5, a[2] -= 0.5, a[3] -= 0.5;
      EXPECT_FALSE(Overlap(a, words[j].second)) << words[i].first << " / " << words[j].first;
    }
}

TEST_F(MapViewTest, ClicksDrillOptionsPrintCopyAndANinthMap) {
  std::string m = OpenMap();
  ASSERT_EQ(Field(m, "map"), "10") << m;
  auto areas = Areas(program_.Request("map shapes"));
  // A click on a region makes it the table view's current item.
  const auto [cx, cy] = Inside(areas.at("Central Hills"), 0);
  ASSERT_EQ(program_.Request("map mouse down " + std::to_string(cx) + " " + std::to_string(cy)), "ok");
  ASSERT_EQ(program_.Request("map mouse up " + std::to_string(cx) + " " + std::to_string(cy)), "ok");
  EXPECT_EQ(Field(program_.Request("map"), "selected"), std::to_string(areas.at("Central Hills").key));
  EXPECT_EQ(Field(program_.Request("dump"), "pane 2"), "Central Hills");
  EXPECT_EQ(Lines(program_.Request("map"), "title").at(0), "Region: Central Hills");
  // The top map is inside no other: zoom-out is greyed there, in the menu and on the toolbar.
  std::string d = program_.Request("dump");
  EXPECT_FALSE(HasWord(Field(d, "enabled"), "31319")) << d;
  EXPECT_TRUE(HasWord(Field(d, "tools"), "31319-")) << d;
  EXPECT_TRUE(HasWord(Field(d, "tools"), "31317+")) << d;
  EXPECT_TRUE(HasWord(Field(d, "tools"), "31320+")) << d;

  // A double click on the metropolitan area shows its districts; the map around it comes back.
  const auto [mx, my] = Inside(areas.at("Metropolitan Area"), 0);
  ASSERT_EQ(program_.Request("map mouse dclick " + std::to_string(mx) + " " + std::to_string(my)), "ok");
  m = program_.Request("map");
  EXPECT_EQ(Field(m, "map"), std::to_string(areas.at("Metropolitan Area").key)) << m;
  EXPECT_EQ(AreaLines(m).size(), 4u) << m;
  d = program_.Request("dump");
  EXPECT_TRUE(HasWord(Field(d, "enabled"), "31319")) << d;
  EXPECT_TRUE(HasWord(Field(d, "tools"), "31319+")) << d;
  ASSERT_EQ(program_.Request("command 31319"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("map"), "map") != "10"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("map"), "map"), "10");

  // Options: Cancel keeps the footnote even after its box was cleared; OK applies it.
  ASSERT_EQ(Field(program_.Request("map"), "footnote"), "1");
  ASSERT_EQ(program_.Request("command 31317"), "ok");
  EXPECT_NE(WaitDialog("3021").find("title=Map Options"), std::string::npos);
  ASSERT_EQ(program_.Request("check 1184 0"), "ok");
  ASSERT_EQ(program_.Request("click cancel"), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(program_.Request("map"), "footnote"), "1");
  ASSERT_EQ(program_.Request("command 31317"), "ok");
  WaitDialog("3021");
  ASSERT_EQ(program_.Request("check 1184 0"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("map"), "footnote") != "0"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("map"), "footnote"), "0");
  ASSERT_EQ(program_.Request("command 31317"), "ok");
  WaitDialog("3021");
  ASSERT_EQ(program_.Request("check 1184 1"), "ok");
  ASSERT_EQ(program_.Request("click 1253"), "ok");  // saved as the defaults too
  for (int i = 0; i < 100 && Field(program_.Request("map"), "footnote") != "1"; ++i) std::this_thread::sleep_for(50ms);
  const std::string ini = testenv::ReadFile(program_.root() + "/home/mvxt5.ini");
  EXPECT_NE(ini.find("DisplayFootnote=True"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PaintMode=HighLow"), std::string::npos) << ini;

  // Printing: one PDF page titled "Map Library" with the title lines, legend and footnote.
  const std::string pdf = folder_ + "/map.pdf";
  PrintToFile(program_, "print", pdf);
  ASSERT_TRUE(testenv::FileExists(pdf)) << program_.BoxLog();
  const std::string info = testenv::CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("Map Library"), std::string::npos) << info;
  const std::string text = testenv::CommandOutput("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Region: Metropolitan Area"), std::string::npos) << text;
  EXPECT_NE(text.find("population.qxt"), std::string::npos) << text;  // the footnote
  EXPECT_NE(text.find(" < x < "), std::string::npos) << text;          // the legend

  // Copy: a PNG and an SVG picture; the SVG is one a renderer reads.
  ASSERT_EQ(program_.Request("command 31201"), "ok");
  for (int i = 0; i < 100 && program_.Request("map clipboard").find("svg") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(program_.Request("map clipboard"), "png svg");
  const std::string svg = program_.Request("map svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  testenv::WriteFile(folder_ + "/map.svg", svg);
  if (!testenv::CommandOutput("command -v rsvg-convert").empty()) {
    EXPECT_EQ(testenv::CommandOutput("rsvg-convert -o '" + folder_ + "/svg.png' '" + folder_ + "/map.svg' && echo rendered"), "rendered\n");
  }

  // Eight maps at most: the ninth is refused with its message.
  for (int i = 1; i < 8; ++i) OpenMap();
  EXPECT_EQ(Field(program_.Request("dump"), "tabs"), "9");
  EXPECT_FALSE(HasWord(Field(program_.Request("dump"), "enabled"), "31316"));
  ASSERT_EQ(program_.Request("command 31316"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("Eight maps") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("Eight maps of this table are open already."), std::string::npos) << program_.BoxLog();
}

// The map commands act on the map window in front: in front of any other window (the table, a
// dimension window, an extract), and with no window at all, they are greyed in the menus and on the
// toolbar.
TEST_F(MapViewTest, MapCommandsAreGreyedWithoutAMapWindowInFront) {
  const auto expectMapCommands = [this](bool on, const char* front) {
    SCOPED_TRACE(front);
    std::string d;
    for (int i = 0; i < 100; ++i) {
      d = program_.Request("dump");
      if (HasWord(Field(d, "tools"), on ? "31317+" : "31317-")) break;
      std::this_thread::sleep_for(50ms);
    }
    // In front of the top map, zoom-in waits for a selection and zoom-out has no map around.
    for (const char* id : on ? std::vector<const char*>{"31317", "31320"}
                             : std::vector<const char*>{"31317", "31318", "31319", "31320"}) {
      EXPECT_TRUE(HasWord(Field(d, "tools"), id + std::string(on ? "+" : "-"))) << id << "\n" << d;
      EXPECT_EQ(HasWord(Field(d, "enabled"), id), on) << id << "\n" << d;
    }
  };
  expectMapCommands(false, "table");
  ASSERT_EQ(Field(OpenMap(), "map"), "10");
  expectMapCommands(true, "map");
  // A dimension window of the table (Window > 1 brings the table to the front first).
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  ASSERT_EQ(program_.Request("dim open"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "3"; ++i) std::this_thread::sleep_for(50ms);
  expectMapCommands(false, "dimension window");
  ASSERT_EQ(program_.Request("open " + CopySampleExtract(folder_)), "ok");
  program_.WaitFor("documents", "2");
  expectMapCommands(false, "extract window");
  // Window > 2 brings the map back to the front, and its commands with it.
  ASSERT_EQ(program_.Request("command 32702"), "ok");
  expectMapCommands(true, "map again");
  ASSERT_EQ(program_.Request("answers no"), "ok");
  ASSERT_EQ(program_.Request("command 31804"), "ok");
  program_.WaitFor("documents", "0");
  expectMapCommands(false, "no window");
}

// Paste, which a map window greys, is offered again by the table and dimension windows brought back
// to the front (it stayed grey, and Ctrl+V did nothing, until the program was started again).
TEST_F(MapViewTest, PasteComesBackWithTheTableAfterAMapWindow) {
  EXPECT_TRUE(EnabledSoon(program_, 31202, true));
  ASSERT_EQ(Field(OpenMap(), "map"), "10");
  EXPECT_FALSE(EnabledSoon(program_, 31202, false));
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  EXPECT_TRUE(EnabledSoon(program_, 31202, true)) << program_.Request("dump");
  ASSERT_EQ(program_.Request("dim open"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "3"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(EnabledSoon(program_, 31202, true)) << program_.Request("dump");
}

// An open map follows items hidden and shown again in the table behind it: a hidden region is
// cross-hatched, a shown one plain (once the table's current cell had moved, the map kept its old
// look until a current item moved again).
TEST_F(MapViewTest, ItemsHiddenAndShownInTheTableReachTheOpenMap) {
  ASSERT_EQ(Field(OpenMap(), "map"), "10");
  // Lakeland's visible and hatch flags, once they are as wanted (hatching is chosen when the map
  // window paints, which it does as its tab comes to the front), else as last seen.
  const auto lakeland = [this](const std::string& want) {
    std::string line;
    for (int i = 0; i < 100; ++i) {
      for (const std::string& l : AreaLines(program_.Request("map")))
        if (l.find(" name=Lakeland ") != std::string::npos) line = l;
      if (Word(line, "visible") + Word(line, "hatch") == want) break;
      std::this_thread::sleep_for(50ms);
    }
    return Word(line, "visible") + Word(line, "hatch");
  };
  EXPECT_EQ(lakeland("10"), "10");
  // A step down the table's rows first: the map has then shown the current items. The key waits
  // in the table window's queue, and moving the cell clears the selection: the steps select only
  // once the cell has moved.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  const std::string first = Field(program_.Request("table"), "current cell");
  ASSERT_EQ(program_.Request("key 317"), "ok");
  std::string cell = first;
  for (int i = 0; i < 100 && cell == first; ++i) {
    std::this_thread::sleep_for(50ms);
    cell = Field(program_.Request("table"), "current cell");
  }
  ASSERT_NE(cell, first) << "the key did not move the current cell";
  struct Step {
    const char* what;
    std::vector<std::string> requests;
    std::string want;  // visible, hatched
  };
  for (const Step& step : {Step{"hide selected", {"select 0 2 2", "command 31503"}, "01"},
                           Step{"show all items", {"command 31407"}, "10"},
                           Step{"show selected only", {"select 0 0 0", "command 31502"}, "01"},
                           Step{"swap hidden items", {"command 31406"}, "10"}}) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(program_.Request("command 32701"), "ok");
    program_.WaitFor("active tab", "1");
    ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 0));
    for (const std::string& r : step.requests) ASSERT_EQ(program_.Request(r), "ok") << r;
    // Queued behind the table's command: the map comes to the front once the command has ended.
    ASSERT_EQ(program_.Request("command 32702"), "ok");
    program_.WaitFor("active tab", "2");
    EXPECT_EQ(lakeland(step.want), step.want) << program_.Request("map");
  }
}

// The population with the four districts of the metropolitan area added as items and made the
// members of its group: a click on a district makes it current, so the table can expand it.
class MapGroupTest : public MapViewTest {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("mapgroup");
    for (const char* name : {"population.qxt", "country.qxt"})
      testenv::WriteFile(folder_ + "/" + name, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + name));
    const std::string table = folder_ + "/population.qxt";
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(table, 0, &h), STATUS_OK);
    std::vector<std::int32_t> districts;
    for (const char* code : {"R10A", "R10B", "R10C", "R10D"}) {
      std::int32_t item = -1;
      ASSERT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
      districts.push_back(item);
    }
    ASSERT_EQ(GOrbis_DefineGroup(h, 0, GSAMPLES_MAP_SUBMAP_REGION, 1, 4, districts.data(), 1), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    (void)GOrbis_StopEngine();
    ASSERT_EQ(GSamples_LinkMap(table, folder_ + "/country.qxt"), STATUS_OK);
    program_.Start({table});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
  }
};

TEST_F(MapGroupTest, ExpandingADistrictToItsGroupTakesTheMapBackToTheCountry) {
  const std::string country = std::to_string(GSAMPLES_MAP_COUNTRY);
  const std::string opened = OpenMap();
  ASSERT_EQ(Field(opened, "map"), country) << opened;
  // The shapes once the map has been laid out on the window.
  auto areas = Areas(program_.Request("map shapes"));
  for (int i = 0; i < 100 && (!areas.count("Metropolitan Area") || areas.at("Metropolitan Area").shape.size() < 4); ++i) {
    std::this_thread::sleep_for(50ms);
    areas = Areas(program_.Request("map shapes"));
  }
  ASSERT_TRUE(areas.count("Metropolitan Area"));
  ASSERT_GE(areas.at("Metropolitan Area").shape.size(), 4u);
  const std::string metro = std::to_string(areas.at("Metropolitan Area").key);
  // Into the metropolitan area's districts; a click makes a district the current item.
  const auto [mx, my] = Inside(areas.at("Metropolitan Area"), 0);
  ASSERT_EQ(program_.Request("map mouse dclick " + std::to_string(mx) + " " + std::to_string(my)), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("map"), "map") != metro; ++i) std::this_thread::sleep_for(50ms);
  std::string inner = program_.Request("map shapes");
  Area district;
  for (int i = 0; i < 100; ++i) {
    const std::vector<std::string> lines = AreaLines(inner);
    if (Field(inner, "map") == metro && lines.size() == 4) {
      district.key = std::atoi(lines[0].c_str());
      district.shape = Numbers(Word(lines[0], "shape"), ',');
      if (district.shape.size() >= 4) break;
    }
    std::this_thread::sleep_for(50ms);
    inner = program_.Request("map shapes");
  }
  ASSERT_EQ(Field(inner, "map"), metro) << inner;
  ASSERT_EQ(AreaLines(inner).size(), 4u) << inner;
  ASSERT_GE(district.shape.size(), 4u) << inner;
  const auto [dx, dy] = Inside(district, 0);
  ASSERT_EQ(program_.Request("map mouse down " + std::to_string(dx) + " " + std::to_string(dy)), "ok");
  ASSERT_EQ(program_.Request("map mouse up " + std::to_string(dx) + " " + std::to_string(dy)), "ok");
  ASSERT_EQ(Field(program_.Request("map"), "selected"), std::to_string(district.key));
  const std::size_t boxes = program_.BoxLog().size();

  // The table in front expands the district to its group: the map shows the country around the
  // metropolitan area, which becomes the current region.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && program_.Request("table").rfind("error", 0) == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("command 31410"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("map"), "map") == metro; ++i) std::this_thread::sleep_for(50ms);
  const std::string m = program_.Request("map");
  EXPECT_EQ(Field(m, "map"), country) << m;
  EXPECT_EQ(Field(m, "selected"), metro) << m;
  EXPECT_EQ(Field(program_.Request("dump"), "pane 2"), "Metropolitan Area");
  EXPECT_EQ(program_.BoxLog().size(), boxes) << program_.BoxLog();

  // On the whole country the expansion of the metropolitan area to the regions' total leaves the
  // map where it is.
  ASSERT_EQ(program_.Request("command 31410"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "pane 2") != "Total"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("dump"), "pane 2"), "Total");
  EXPECT_EQ(Field(program_.Request("map"), "map"), country);
  EXPECT_EQ(program_.BoxLog().size(), boxes) << program_.BoxLog();
}

// The sample map file opened alone, as a table of its own.
class SampleMapFileTest : public MapViewTest {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("mapfile");
    testenv::WriteFile(folder_ + "/country.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/country.qxt"));
    program_.Start({folder_ + "/country.qxt"});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
  }
};

TEST_F(SampleMapFileTest, ItsMapShowsEveryRegionsAreaWithoutAskingAboutItems) {
  const std::string m = OpenMap();
  ASSERT_EQ(Field(m, "map"), std::to_string(GSAMPLES_MAP_COUNTRY)) << m << program_.BoxLog();
  EXPECT_EQ(program_.BoxLog(), "");
  // The regions are the map file's first items, so each area's key is its region.
  std::map<int, Area> regions;
  for (const auto& [name, a] : Areas(m))
    if (a.key >= 0 && a.key < GSAMPLES_REGIONS) regions[a.key] = a;
  ASSERT_EQ(regions.size(), static_cast<std::size_t>(GSAMPLES_REGIONS)) << m;
  for (const auto& [r, a] : regions) {
    EXPECT_TRUE(a.has && !a.missing) << a.name;
    EXPECT_EQ(a.value, GSamples_RegionArea(r)) << a.name;
  }
}

}  // namespace
