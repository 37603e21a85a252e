// The component cache: a write-back cache of components shared by every open record file.
//
// Budget: the components held never take more than budget bytes together, and at most
// budget / 10,000 of them are held. When an insertion needs room, the least recently used entry
// (smallest last use, then first in table order) is written back and dropped; when that fails
// the insertion fails and the entry keeps its data.
#include "Log/log.h"
#include "Nodex/nodex_p.h"

NodexCache::NodexCache(std::uint32_t budget) { Reset(budget); }

std::uint64_t NodexCache::Key(int file, int subfile, std::int32_t component) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(file) & 0xFFu) << 40) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(subfile) & 0xFFu) << 32) |
         static_cast<std::uint32_t>(component);
}

void NodexCache::Reset(std::uint32_t budget) {
  budget_ = budget;
  bytesHeld_ = 0;
  inUse_ = 0;
  entries_.clear();
  entries_.resize(budget / NODEX_CACHE_BYTES_PER_ENTRY);
  byKey_.clear();
  byUse_.clear();
  free_.clear();
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) free_.insert(free_.end(), i);
}

bool NodexCache::Lookup(int file, int subfile, std::int32_t component, NodexComponent* out, Status* status) {
  const NodexComponent* cached = Use(file, subfile, component);
  if (cached == nullptr) return false;
  *status = GNodex_CopyComponent(out, *cached);
  if (*status != STATUS_OK) *status = GLOG_TRACE(*status);
  return true;
}

const NodexComponent* NodexCache::Use(int file, int subfile, std::int32_t component) {
  const auto it = byKey_.find(Key(file, subfile, component));
  if (it == byKey_.end()) return nullptr;
  Entry& e = entries_[it->second];
  byUse_.erase({e.lastUse, it->second});
  e.lastUse = ++useCounter_;
  byUse_.insert({e.lastUse, it->second});
  return &e.data;
}

bool NodexCache::MissedBefore(int file, int subfile, std::int32_t component) {
  const std::uint64_t held = Key(file, subfile, component) + 1;
  std::uint64_t& place = misses_[(held * 0x9E3779B97F4A7C15ull) >> 52];
  static_assert(kRememberedMisses == std::size_t{1} << 12);
  if (place == held) {
    place = 0;
    return true;
  }
  place = held;
  return false;
}

void NodexCache::ForgetMisses(int file) {
  const std::uint64_t from = Key(file, 0, 0);
  const std::uint64_t to = Key(file + 1, 0, 0);
  for (std::uint64_t& place : misses_) {
    if (place != 0 && place - 1 >= from && place - 1 < to) place = 0;
  }
}

const NodexComponent* NodexCache::Find(int file, int subfile, std::int32_t component, bool* changed) const {
  const auto it = byKey_.find(Key(file, subfile, component));
  if (it == byKey_.end()) return nullptr;
  *changed = entries_[it->second].changed;
  return &entries_[it->second].data;
}

Status NodexCache::Drop(int index) {
  Entry& e = entries_[index];
  const auto size = static_cast<std::uint32_t>(e.data.size);
  if (size > bytesHeld_) return GLOG_TRACE(STATUS_FAILURE);
  byKey_.erase(Key(e.file, e.subfile, e.component));
  byUse_.erase({e.lastUse, index});
  GNodex_FreeComponent(&e.data);
  e.file = kAnyFile;
  e.subfile = kAnySubfile;
  e.component = kAnyComponent;
  e.lastUse = 0;
  e.changed = false;
  bytesHeld_ -= size;
  --inUse_;
  free_.insert(index);
  return STATUS_OK;
}

Status NodexCache::WriteBackEntry(int index) {
  Entry& e = entries_[index];
  if (e.changed) GLOG_CHECK(GNodex_StoreComponentData(e.file, e.subfile, e.component, e.data));
  GLOG_CHECK(Drop(index));
  return STATUS_OK;
}

// Makes room for a component of size bytes under key: evicts least recently used entries until an
// entry is free and the bytes fit, never the entry that a changed copy supersedes (that one is
// dropped by Fill, so a failed eviction leaves it as it was). Given room, only unchanged entries
// are evicted, and *room says whether that made enough.
Status NodexCache::MakeRoom(std::uint64_t key, std::uint32_t size, bool changed, int* superseded, bool* room) {
  if (room != nullptr) *room = false;
  *superseded = -1;
  if (changed) {
    const auto it = byKey_.find(key);
    if (it != byKey_.end()) *superseded = it->second;
  } else if (byKey_.count(key) != 0) {
    // An unchanged copy of a cached key: the caller never asks for that.
    return GLOG_TRACE(STATUS_FAILURE);
  }
  if (size == 0 || size > budget_ || entries_.empty()) return GLOG_TRACE(STATUS_FAILURE);
  for (;;) {
    const std::uint32_t oldBytes = *superseded >= 0 ? static_cast<std::uint32_t>(entries_[*superseded].data.size) : 0;
    const std::uint32_t used = inUse_ - (*superseded >= 0 ? 1 : 0);
    const bool full = used >= entries_.size();
    const bool tooMany = static_cast<std::uint64_t>(bytesHeld_) - oldBytes + size > budget_;
    if (!full && !tooMany) {
      if (room != nullptr) *room = true;
      return STATUS_OK;
    }
    int victim = -1;
    for (const auto& [use, index] : byUse_) {
      if (index != *superseded && (room == nullptr || !entries_[index].changed)) {
        victim = index;
        break;
      }
    }
    if (victim < 0 && room != nullptr) return STATUS_OK;
    if (victim < 0) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(WriteBackEntry(victim));
  }
}

void NodexCache::Fill(std::uint64_t key, int file, int subfile, std::int32_t component, NodexComponent* data,
                      bool changed) {
  const int index = *free_.begin();
  free_.erase(free_.begin());
  Entry& e = entries_[index];
  e.file = file;
  e.subfile = subfile;
  e.component = component;
  e.data = std::move(*data);
  e.changed = changed;
  e.lastUse = useCounter_++;
  byKey_[key] = index;
  byUse_.insert({e.lastUse, index});
  bytesHeld_ += static_cast<std::uint32_t>(e.data.size);
  ++inUse_;
}

Status NodexCache::Insert(int file, int subfile, std::int32_t component, const NodexComponent& data,
                          bool changed) {
  NodexComponent copy;
  GLOG_CHECK(GNodex_CopyComponent(&copy, data));
  GLOG_CHECK(Insert(file, subfile, component, std::move(copy), changed));
  return STATUS_OK;
}

Status NodexCache::Insert(int file, int subfile, std::int32_t component, NodexComponent&& data, bool changed) {
  const std::uint64_t key = Key(file, subfile, component);
  int superseded = -1;
  GLOG_CHECK(MakeRoom(key, data.size > 0 ? static_cast<std::uint32_t>(data.size) : 0, changed, &superseded));
  if (superseded >= 0) GLOG_CHECK(Drop(superseded));
  Fill(key, file, subfile, component, &data, changed);
  return STATUS_OK;
}

Status NodexCache::KeepRead(int file, int subfile, std::int32_t component, NodexComponent* data, bool* kept) {
  *kept = false;
  const std::uint64_t key = Key(file, subfile, component);
  int superseded = -1;
  bool room = false;
  GLOG_CHECK(MakeRoom(key, data->size > 0 ? static_cast<std::uint32_t>(data->size) : 0, false, &superseded, &room));
  if (!room) return STATUS_OK;
  Fill(key, file, subfile, component, data, false);
  *kept = true;
  return STATUS_OK;
}

Status NodexCache::WriteBack(int file, int subfile, std::int32_t component) {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const Entry& e = entries_[i];
    if (e.component == kAnyComponent && e.file == kAnyFile) continue;  // free
    if (file != kAnyFile && e.file != file) continue;
    if (subfile != kAnySubfile && e.subfile != subfile) continue;
    if (component != kAnyComponent && e.component != component) continue;
    GLOG_CHECK(WriteBackEntry(i));
  }
  return STATUS_OK;
}

Status NodexCache::Clean(int file) {
  for (Entry& e : entries_) {
    if (e.file != file || !e.changed) continue;
    GLOG_CHECK(GNodex_StoreComponentData(e.file, e.subfile, e.component, e.data));
    e.changed = false;
  }
  return STATUS_OK;
}

void NodexCache::Discard(int file) {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (entries_[i].file == file) (void)Drop(i);
  }
}

Status NodexCache::SetBudget(std::uint32_t budget) {
  if (budget <= budget_) return STATUS_OK;
  GLOG_CHECK(WriteBack(kAnyFile, kAnySubfile, kAnyComponent));
  try {
    Reset(budget);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
