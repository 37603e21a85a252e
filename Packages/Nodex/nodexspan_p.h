// The spans of a record file's data area that are known to be in use, kept for a file open for
// update so that damage which makes two parts of the file claim the same bytes is found before a
// write makes it worse.
//
// What is in use is learnt as the file is used: the index tables and top tables named by the
// directory at open, the index blocks named by a top table when it is read, the stored components
// of an index block when the block is first read, and every span handed out since. A span learnt
// that overlaps one already known is not an error by itself (reading such a file stays possible,
// so that its contents can be copied out); both become *contested*, and from then on nothing may
// free them or write into them. Space that would be handed out must overlap no known span.
//
// Only what has been read is known: an overlap with a part of the file that has not been read in
// this session is found when that part is read, not before. A component whose span was not
// learnt when its index was read (it pointed outside the file then) is never freed or rewritten.
//
// Live spans are disjoint and kept in an ordered map whose nodes come from a pool of the object's
// own (an index block brings 4,096 spans at once); contested space is kept as a disjoint union in
// another map (empty for a sound file). Every operation is O(log n).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>

class NodexSpans {
 public:
  NodexSpans() = default;
  NodexSpans(const NodexSpans&) = delete;
  NodexSpans& operator=(const NodexSpans&) = delete;

  // Records [offset, offset + size) as in use: a span found in the file, or one just handed out.
  // Overlapping a known span, it and what it overlaps become contested.
  void Register(std::uint64_t offset, std::uint64_t size);
  // Forgets a span that its owner gives up. False, and nothing changes, unless the span is known
  // just so and uncontested: freeing anything else could give away another part's bytes.
  [[nodiscard]] bool Release(std::uint64_t offset, std::uint64_t size);
  // Whether the span is known just so and uncontested, so its owner may write into it.
  bool IsLive(std::uint64_t offset, std::uint64_t size) const;
  // Whether the span touches contested space: then it may be neither freed nor written.
  bool IsContested(std::uint64_t offset, std::uint64_t size) const;
  // Whether the span overlaps nothing known, so it may be handed out.
  bool IsUnused(std::uint64_t offset, std::uint64_t size) const;

  std::size_t liveCount() const { return live_.size(); }
  bool anyContested() const { return !contested_.empty(); }

 private:
  using Map = std::pmr::map<std::uint64_t, std::uint64_t>;  // start -> end (exclusive), disjoint
  // The first span of m that overlaps [offset, end), or m.end().
  static Map::const_iterator FirstOverlap(const Map& m, std::uint64_t offset, std::uint64_t end);
  void Contest(std::uint64_t offset, std::uint64_t end);

  std::pmr::unsynchronized_pool_resource pool_;
  Map live_{&pool_};
  Map contested_{&pool_};
};
