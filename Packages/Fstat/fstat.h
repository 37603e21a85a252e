// The facts the directory search reports about one entry: its name, its size and the time of its
// last change. GFileFinder (Findf/findf.h) fills one per entry found.
#pragma once

#include <cstdint>
#include <string>

#include "Date/date.h"
#include "Log/status.h"

class GFileStatus {
 public:
  // The fields hold no meaningful values until Clear or a search fills them. When the private
  // block cannot be had, the failure is traced and every operation answers 5000.
  GFileStatus();
  ~GFileStatus();
  GFileStatus(const GFileStatus&) = delete;
  GFileStatus& operator=(const GFileStatus&) = delete;

  // Name empty, size 0, modified time year 0, month 1, day 1, 00:00:00 with flag 0.
  [[nodiscard]] Status Clear();
  // The entry's name. Where a file system keeps a second, short name for an entry, this is it;
  // ours keep none, so it is the name itself.
  [[nodiscard]] Status GetShortName(std::string* out) const;
  // The low 32 bits of the entry's size in bytes.
  [[nodiscard]] Status GetSize(std::uint32_t* out) const;
  // The last-modified time, in UTC.
  [[nodiscard]] Status GetModifiedTime(GDateTime* out) const;

  [[nodiscard]] Status SetName(const std::string& name);
  [[nodiscard]] Status SetSize(std::uint32_t size);
  [[nodiscard]] Status SetModifiedTime(const GDateTime& time);

 private:
  struct Block;
  Block* block_;
};
