// String trees: a search tree from zero-terminated strings to 32-bit values.
//
// The tree is kept in balance by rotations in the manner of an AVL tree (each node holds the
// heights of its two subtrees); the rotation rule keeps it only approximately balanced. It is made
// for many keys at low cost: nodes live in blocks of 2,048 allocated on demand, and the key texts
// are packed one after another in string pools of 32,768 bytes, so an insert costs no allocation
// most of the time. Nothing is ever removed except by freeing the whole tree.
//
// Keys compare byte by byte as unsigned characters, case-sensitively. An equal key is stored
// again, to the left, so of two equal keys the one inserted later comes first in a walk. A key is
// a zero-terminated text: a view with a NUL byte inside counts only up to that byte.
//
// Limits: at most 65,535 keys; one key has at most 32,766 characters; 20 string pools in all
// (about 640 KB of key text). A key that would break one of them is refused with 6410 and the
// tree is left as it was. A failed allocation (6080) also leaves the tree as it was.
//
// The tree owns its blocks and pools; the destructor frees them. It is not copyable.
#pragma once

#include <cstdint>
#include <string_view>

#include "Log/status.h"

// The tree cannot take the key: it holds 65,535 keys, the key is longer than 32,766
// characters, or the string pools are full.
inline constexpr Status BBTREE_FULL = 6410;
// Lookup: no node has the key.
inline constexpr Status BBTREE_NOT_FOUND = 6411;

// Called by BBTree::Walk for each node in ascending key order: counter is 0 for the first node
// visited and grows by one per visit. A failure stops the walk and is returned by it.
using BBTreeWalkFn = Status (*)(std::int32_t counter, const char* key, std::int32_t value, void* context);

class BBTree {
 public:
  static constexpr std::int32_t kMaxKeys = 65535;
  static constexpr int kNodeBlocks = 32;
  static constexpr std::int32_t kNodesPerBlock = 2048;
  static constexpr int kStringPools = 20;
  static constexpr std::uint32_t kPoolSize = 32768;
  static constexpr std::uint32_t kMaxKeyLength = 32766;

  BBTree();
  ~BBTree();
  BBTree(const BBTree&) = delete;
  BBTree& operator=(const BBTree&) = delete;

  // Empties the tree (releasing anything it holds). Always 0.
  Status Init();
  // Frees every block and pool and leaves the tree empty. Always 0.
  Status Free();

  // Adds a node for key with value. 6410 (see above), 6080 when a block or pool cannot be had.
  [[nodiscard]] Status Insert(std::string_view key, std::int32_t value);
  // found true and *value set when a node has the key (with equal keys, the first one met on the
  // search path); otherwise found false and *value untouched. Always 0.
  Status Find(std::string_view key, std::int32_t* value, bool* found) const;
  // Whether a node has the key. Always 0.
  Status Contains(std::string_view key, bool* found) const;
  // The value of a node with the key; 6411 when there is none.
  [[nodiscard]] Status Lookup(std::string_view key, std::int32_t* value) const;
  // Calls callback for every node in ascending key order; the first failure ends the walk.
  [[nodiscard]] Status Walk(BBTreeWalkFn callback, void* context) const;

 private:
  friend struct BBTreeInspector;  // tests look at the shape of the tree

  struct Node {
    std::uint8_t pool;
    std::uint32_t offset;
    std::int32_t value;
    std::int32_t leftHeight;
    std::int32_t rightHeight;
    std::int32_t left;
    std::int32_t right;
    std::int32_t parent;
  };

  Node& At(std::int32_t index) const;
  const char* KeyOf(std::int32_t index) const;
  std::int32_t FindNode(std::string_view key) const;
  std::int32_t Rotate(std::int32_t index);
  void Replace(std::int32_t oldRoot, std::int32_t parent, std::int32_t newRoot);

  Node* blocks_[kNodeBlocks];
  char* pools_[kStringPools];
  std::int32_t root_;
  std::int32_t count_;
};
