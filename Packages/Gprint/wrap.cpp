/*
 * Breaks text into lines that fit a width, as measured by a device context. GGprint_WrapText
 * splits the text at each '\n' and passes each paragraph to GGprint_WrapLine. GGprint_WrapLine
 * checks the output pointer, empties the result on any failure or exception, and calls
 * WrapLineInner. WrapLineInner fills each line with whole words, or with as many characters as fit
 * when not even one word does. Lines after a paragraph's first have indent taken from their room
 * and added to their reported width.
 */
#include "Gprint/gprint.h"
#include "Log/log.h"
#include "Prnreg/prnreg.h"

namespace {

// An empty string is measured as GPRNREG_HEIGHT_TEXT for its height only, so an empty line still
// takes one line's height while its width is 0.
Status Measure(GWgdiDC& dc, const std::string& text, std::uint32_t* width, std::uint32_t* height) {
  if (text.empty()) {
    std::uint32_t w = 0;
    GLOG_CHECK(dc.GetTextSize(GPRNREG_HEIGHT_TEXT, &w, height));
    *width = 0;
    return STATUS_OK;
  }
  GLOG_CHECK(dc.GetTextSize(text, width, height));
  return STATUS_OK;
}

Status WrapLineInner(GWgdiDC& dc, const std::string& text, std::uint32_t indent, std::uint32_t width,
                     GWrapResult* out) {
  *out = GWrapResult{};
  out->fits = true;
  std::uint32_t available = width;
  std::string rest = text;
  do {
    // Once the first line is done, every later line's room shrinks by indent: with width 100 and
    // indent 20, later lines get 80. When indent is equal to or above width, no later line can
    // hold anything, and the text does not fit.
    if (out->lines == 1) {
      if (available > indent) {
        available = width - indent;
      } else {
        out->fits = false;
        break;
      }
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    GLOG_CHECK(Measure(dc, rest, &w, &h));
    std::string line;
    if (w <= available) {
      line = rest;
      rest.clear();
    } else {
      // Word by word.
      bool tookWord = false;
      // Words end at single spaces. A leading or doubled space gives an empty word, and tookWord
      // keeps its separating space. The word after the last space is never tried, because adding
      // it would rebuild the whole rest, which was already measured too wide.
      std::size_t space = rest.find(' ');
      while (space != std::string::npos) {
        std::string candidate = line;
        if (!line.empty() || tookWord) candidate += ' ';
        candidate += rest.substr(0, space);
        GLOG_CHECK(Measure(dc, candidate, &w, &h));
        if (w > available) break;
        line = candidate;
        tookWord = true;
        rest.erase(0, space + 1);
        // A line exactly as wide as its room takes no further word.
        if (w >= available) break;
        space = rest.find(' ');
      }
      // Even the first word is too wide, so it is cut at the longest prefix that fits. If not even
      // one character fits, the loop stops with fits false and this line is dropped.
      if (!tookWord) {
        // The longest prefix that fits.
        std::size_t take = 0;
        for (std::size_t n = 1; n <= rest.size(); ++n) {
          GLOG_CHECK(Measure(dc, rest.substr(0, n), &w, &h));
          if (w > available) break;
          take = n;
        }
        if (take == 0) {
          out->fits = false;
          break;
        }
        line = rest.substr(0, take);
        rest.erase(0, take);
      }
    }
    out->wrapped += line;
    if (!rest.empty()) out->wrapped += '\n';
    // The line is measured again because w may hold a candidate that was refused. Lines after the
    // first report their width with indent added.
    GLOG_CHECK(Measure(dc, line, &w, &h));
    ++out->lines;
    if (out->lines > 1) w += indent;
    if (w > out->width) out->width = w;
    out->height += h;
  } while (!rest.empty() && out->fits);
  return STATUS_OK;
}

}  // namespace

Status GGprint_WrapLine(GWgdiDC& dc, const std::string& text, std::uint32_t indent, std::uint32_t width,
                        GWrapResult* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const Status st = WrapLineInner(dc, text, indent, width, out);
    if (st != STATUS_OK) {
      *out = GWrapResult{};
      return GLOG_TRACE(st);
    }
  } catch (...) {
    *out = GWrapResult{};
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return STATUS_OK;
}

Status GGprint_WrapText(GWgdiDC& dc, const std::string& text, std::uint32_t indent, std::uint32_t width,
                        GWrapResult* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Text without '\n' is a single paragraph and goes straight to the line wrapper.
  if (text.find('\n') == std::string::npos) {
    GLOG_CHECK(GGprint_WrapLine(dc, text, indent, width, out));
    return STATUS_OK;
  }
  try {
    *out = GWrapResult{};
    out->fits = true;
    std::size_t start = 0;
    // Each paragraph starts with an unindented line. A paragraph that does not fit clears wrapped
    // and stops the loop, but the counts gathered so far stay, its own included. A final '\n' is
    // added to wrapped but adds no empty line, because the loop ends at the end of the text.
    while (start < text.size() && out->fits) {
      std::size_t lf = text.find('\n', start);
      const bool last = lf == std::string::npos;
      if (last) lf = text.size();
      GWrapResult part;
      GLOG_CHECK(GGprint_WrapLine(dc, text.substr(start, lf - start), indent, width, &part));
      out->lines += part.lines;
      out->height += part.height;
      if (part.width > out->width) out->width = part.width;
      if (!part.fits) {
        out->fits = false;
        out->wrapped.clear();
        break;
      }
      out->wrapped += part.wrapped;
      start = lf + 1;
      if (!last) out->wrapped += '\n';
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
