/*
 * Tracks which byte spans of a file are in use, as two maps from a span's start to its exclusive
 * end: disjoint live spans, and contested space merged into disjoint runs, with both maps taking
 * their nodes from one pool. Register adds a span, or on any overlap folds it and every live span
 * it touches into contested space through Contest. Release, IsLive and IsUnused all check
 * contested space as well, so contested bytes are never freed, confirmed writable or handed out.
 */
#include "Nodex/nodexspan_p.h"

#include <algorithm>
#include <iterator>

NodexSpans::Map::const_iterator NodexSpans::FirstOverlap(const Map& m, std::uint64_t offset, std::uint64_t end) {
  // upper_bound finds the first span starting after offset; the span before it may still reach
  // past offset. With {10→20} and a query of [15,18), upper_bound(15) is end(), prev is 10→20, and
  // 20 > 15 returns it.
  auto it = m.upper_bound(offset);
  if (it != m.begin()) {
    const auto before = std::prev(it);
    if (before->second > offset) return before;
  }
  if (it != m.end() && it->first < end) return it;
  return m.end();
}

void NodexSpans::Contest(std::uint64_t offset, std::uint64_t end) {
  auto it = contested_.upper_bound(offset);
  // The >= check merges spans that only touch, so contested [5,10) plus a new [10,12) becomes one
  // run [5,12).
  if (it != contested_.begin() && std::prev(it)->second >= offset) it = std::prev(it);
  while (it != contested_.end() && it->first <= end) {
    offset = std::min(offset, it->first);
    end = std::max(end, it->second);
    it = contested_.erase(it);
  }
  contested_.emplace_hint(it, offset, end);
}

void NodexSpans::Register(std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return;
  const std::uint64_t end = offset + size;
  const auto next = live_.upper_bound(offset);
  const bool clashesBefore = next != live_.begin() && std::prev(next)->second > offset;
  const bool clashesAfter = next != live_.end() && next->first < end;
  if (!clashesBefore && !clashesAfter && !IsContested(offset, size)) {
    live_.emplace_hint(next, offset, end);
    return;
  }
  // Both claimants lose their bytes: the new span and every known span it overlaps.
  std::uint64_t from = offset;
  std::uint64_t to = end;
  // The overlapped spans stay in live_; IsContested then makes IsLive and Release refuse them.
  for (auto it = clashesBefore ? std::prev(next) : next; it != live_.end() && it->first < end; ++it) {
    from = std::min(from, it->first);
    to = std::max(to, it->second);
  }
  Contest(from, to);
}

bool NodexSpans::Release(std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return true;
  const std::uint64_t end = offset + size;
  if (IsContested(offset, size)) return false;
  const auto it = live_.find(offset);
  // Only an exact match is released: a span of the right start but another end is refused.
  if (it == live_.end() || it->second != end) return false;
  live_.erase(it);
  return true;
}

bool NodexSpans::IsLive(std::uint64_t offset, std::uint64_t size) const {
  const auto it = live_.find(offset);
  return it != live_.end() && it->second == offset + size && !IsContested(offset, size);
}

bool NodexSpans::IsContested(std::uint64_t offset, std::uint64_t size) const {
  if (contested_.empty() || size == 0) return false;
  return FirstOverlap(contested_, offset, offset + size) != contested_.end();
}

bool NodexSpans::IsUnused(std::uint64_t offset, std::uint64_t size) const {
  if (size == 0) return true;
  return FirstOverlap(live_, offset, offset + size) == live_.end() && !IsContested(offset, size);
}
