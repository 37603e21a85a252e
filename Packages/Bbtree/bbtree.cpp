#include "Bbtree/bbtree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Bbtree/bbtree_p.h"
#include "Log/log.h"
#include "Mem/mem.h"

namespace {

int g_allocationsBeforeFailure = -1;  // test hook; -1 = never fail

// Blocks and pools are raw zeroed blocks of the C heap (6080 when it runs out).
Status AllocZero(std::uint32_t size, void** block) {
  *block = nullptr;
  if (g_allocationsBeforeFailure == 0) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
  GLOG_CHECK(GMem_AllocZero(size, block));
  return STATUS_OK;
}

void FreeBlock(void** block) { (void)GMem_Free(block); }

// strcmp of a key view (no terminator of its own) against a stored zero-terminated key.
int CompareKey(std::string_view key, const char* stored) {
  std::size_t i = 0;
  for (; i < key.size(); ++i) {
    const auto a = static_cast<unsigned char>(key[i]);
    const auto b = static_cast<unsigned char>(stored[i]);
    if (a != b) return a < b ? -1 : 1;  // b == 0 lands here too: the key is longer
  }
  return stored[i] == '\0' ? 0 : -1;
}

std::string_view UpToTerminator(std::string_view key) {
  const std::size_t end = key.find('\0');
  return end == std::string_view::npos ? key : key.substr(0, end);
}

}  // namespace

void BBTree_FailAllocationsAfterForTest(int n) { g_allocationsBeforeFailure = n; }

BBTree::BBTree() {
  std::fill(std::begin(blocks_), std::end(blocks_), nullptr);
  std::fill(std::begin(pools_), std::end(pools_), nullptr);
  root_ = -1;
  count_ = 0;
}

BBTree::~BBTree() { (void)Free(); }

Status BBTree::Init() { return Free(); }

Status BBTree::Free() {
  for (auto& block : blocks_) {
    void* p = block;
    FreeBlock(&p);
    block = nullptr;
  }
  for (auto& pool : pools_) {
    void* p = pool;
    FreeBlock(&p);
    pool = nullptr;
  }
  root_ = -1;
  count_ = 0;
  return STATUS_OK;
}

BBTree::Node& BBTree::At(std::int32_t index) const { return blocks_[index / kNodesPerBlock][index % kNodesPerBlock]; }

const char* BBTree::KeyOf(std::int32_t index) const {
  const Node& n = At(index);
  return pools_[n.pool] + n.offset;
}

Status BBTree::Insert(std::string_view key, std::int32_t value) {
  key = UpToTerminator(key);
  if (count_ >= kMaxKeys) return GLOG_TRACE(BBTREE_FULL);
  if (key.size() > kMaxKeyLength) return GLOG_TRACE(BBTREE_FULL);
  const auto length = static_cast<std::uint32_t>(key.size());

  // Where the key goes: right after the previous key, or at the start of the next pool when the
  // key with its terminator would reach the last byte of this one.
  std::uint32_t pool = 0;
  std::uint32_t offset = 0;
  if (count_ > 0) {
    const Node& previous = At(count_ - 1);
    pool = previous.pool;
    offset = previous.offset + static_cast<std::uint32_t>(std::strlen(KeyOf(count_ - 1))) + 1;
    if (offset + length >= kPoolSize - 1) {
      ++pool;
      offset = 0;
    }
  }
  if (pool >= static_cast<std::uint32_t>(kStringPools)) return GLOG_TRACE(BBTREE_FULL);

  // Allocate what is missing first, so that a failure leaves the tree as it was.
  const std::int32_t i = count_;
  const int blockIndex = i / kNodesPerBlock;
  void* newBlock = nullptr;
  if (blocks_[blockIndex] == nullptr) {
    GLOG_CHECK(AllocZero(sizeof(Node) * kNodesPerBlock, &newBlock));
  }
  void* newPool = nullptr;
  if (pools_[pool] == nullptr) {
    const Status st = AllocZero(kPoolSize, &newPool);
    if (st != STATUS_OK) {
      FreeBlock(&newBlock);
      return GLOG_TRACE(st);
    }
  }
  if (newBlock != nullptr) blocks_[blockIndex] = static_cast<Node*>(newBlock);
  if (newPool != nullptr) pools_[pool] = static_cast<char*>(newPool);

  char* text = pools_[pool] + offset;
  std::memcpy(text, key.data(), length);
  text[length] = '\0';

  count_ = i + 1;
  Node& node = At(i);
  node = Node{static_cast<std::uint8_t>(pool), offset, value, 0, 0, -1, -1, -1};

  if (root_ == -1) {
    root_ = i;
    return STATUS_OK;
  }
  std::int32_t at = root_;
  for (;;) {
    Node& n = At(at);
    const bool right = CompareKey(key, KeyOf(at)) > 0;
    std::int32_t& side = right ? n.right : n.left;
    if (side == -1) {
      side = i;
      node.parent = at;
      break;
    }
    at = side;
  }

  // Raise the heights along the path up to the root, rotating where a node leans by more than 1.
  std::int32_t child = i;
  std::int32_t current = node.parent;
  std::int32_t pathLength = 1;
  while (current != -1) {
    Node& c = At(current);
    std::int32_t& height = c.left == child ? c.leftHeight : c.rightHeight;
    if (height < pathLength) height = pathLength;
    if (std::abs(c.leftHeight - c.rightHeight) > 1) {
      current = Rotate(current);
      pathLength = std::max(At(current).leftHeight, At(current).rightHeight);
    }
    child = current;
    current = At(current).parent;
    ++pathLength;
  }
  return STATUS_OK;
}

// Puts newRoot where oldRoot hung below parent (or at the root) and sets the parent's height on
// that side from the new subtree.
void BBTree::Replace(std::int32_t oldRoot, std::int32_t parent, std::int32_t newRoot) {
  Node& r = At(newRoot);
  r.parent = parent;
  if (parent == -1) {
    root_ = newRoot;
    return;
  }
  Node& p = At(parent);
  const std::int32_t height = 1 + std::max(r.leftHeight, r.rightHeight);
  if (p.left == oldRoot) {
    p.left = newRoot;
    p.leftHeight = height;
  } else {
    p.right = newRoot;
    p.rightHeight = height;
  }
}

// Rotates the subtree at index towards its lighter side and returns its new root. When the
// child on the heavy side has an inner child, that grandchild becomes the new root (a double
// rotation), whatever the heights below it.
std::int32_t BBTree::Rotate(std::int32_t index) {
  Node& n = At(index);
  const std::int32_t parent = n.parent;
  const bool leftHeavy = n.leftHeight > n.rightHeight;
  const std::int32_t heavy = leftHeavy ? n.left : n.right;
  Node& h = At(heavy);
  const std::int32_t inner = leftHeavy ? h.right : h.left;

  if (inner == -1) {
    if (leftHeavy) {
      n.left = -1;
      n.leftHeight = 0;
      h.right = index;
      h.rightHeight = 1;
    } else {
      n.right = -1;
      n.rightHeight = 0;
      h.left = index;
      h.leftHeight = 1;
    }
    n.parent = heavy;
    Replace(index, parent, heavy);
    return heavy;
  }

  Node& c = At(inner);
  const std::int32_t cLeft = c.left;
  const std::int32_t cRight = c.right;
  const std::int32_t cLeftHeight = c.leftHeight;
  const std::int32_t cRightHeight = c.rightHeight;
  if (leftHeavy) {
    // h (the left child) takes c's left subtree, n takes c's right subtree.
    h.right = cLeft;
    h.rightHeight = cLeftHeight;
    if (cLeft != -1) At(cLeft).parent = heavy;
    n.left = cRight;
    n.leftHeight = cRightHeight;
    if (cRight != -1) At(cRight).parent = index;
    c.left = heavy;
    c.right = index;
    c.leftHeight = 1 + std::max(h.leftHeight, h.rightHeight);
    c.rightHeight = 1 + std::max(n.leftHeight, n.rightHeight);
  } else {
    n.right = cLeft;
    n.rightHeight = cLeftHeight;
    if (cLeft != -1) At(cLeft).parent = index;
    h.left = cRight;
    h.leftHeight = cRightHeight;
    if (cRight != -1) At(cRight).parent = heavy;
    c.left = index;
    c.right = heavy;
    c.leftHeight = 1 + std::max(n.leftHeight, n.rightHeight);
    c.rightHeight = 1 + std::max(h.leftHeight, h.rightHeight);
  }
  h.parent = inner;
  n.parent = inner;
  // The former heavy child may now lean too far itself; its rotation updates c's height on
  // that side before c's own parent learns c's height.
  if (std::abs(h.leftHeight - h.rightHeight) > 1) (void)Rotate(heavy);
  Replace(index, parent, inner);
  return inner;
}

std::int32_t BBTree::FindNode(std::string_view key) const {
  key = UpToTerminator(key);
  std::int32_t at = root_;
  while (at != -1) {
    const int order = CompareKey(key, KeyOf(at));
    if (order == 0) return at;
    at = order < 0 ? At(at).left : At(at).right;
  }
  return -1;
}

Status BBTree::Find(std::string_view key, std::int32_t* value, bool* found) const {
  const std::int32_t at = FindNode(key);
  *found = at != -1;
  if (at != -1) *value = At(at).value;
  return STATUS_OK;
}

Status BBTree::Contains(std::string_view key, bool* found) const {
  *found = FindNode(key) != -1;
  return STATUS_OK;
}

Status BBTree::Lookup(std::string_view key, std::int32_t* value) const {
  const std::int32_t at = FindNode(key);
  if (at == -1) return GLOG_TRACE(BBTREE_NOT_FOUND);
  *value = At(at).value;
  return STATUS_OK;
}

// In order, without recursion: the tree is only approximately balanced.
Status BBTree::Walk(BBTreeWalkFn callback, void* context) const {
  std::int32_t counter = 0;
  std::int32_t at = root_;
  if (at == -1) return STATUS_OK;
  while (At(at).left != -1) at = At(at).left;
  while (at != -1) {
    const Node& n = At(at);
    const Status st = callback(counter, KeyOf(at), n.value, context);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    ++counter;
    if (n.right != -1) {
      at = n.right;
      while (At(at).left != -1) at = At(at).left;
    } else {
      std::int32_t child = at;
      at = n.parent;
      while (at != -1 && At(at).right == child) {
        child = at;
        at = At(at).parent;
      }
    }
  }
  return STATUS_OK;
}
