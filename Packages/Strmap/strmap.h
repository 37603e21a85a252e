// A shared map from names to texts: the field source of report templates.
//
// The printing layers fill one per report with the values of "Title", "Author", "RowDims",
// "ColDims" and "OtherDims"; field substitution looks names up in it. Keys are compared exactly
// ("Title" and "title" are two keys). Walk hands the visitor's Visit each {key, value} pair;
// WalkUpdate hands VisitEntry a pair it may change: a changed value is stored, a changed key ends
// the walk with 9291 (values changed before stay). Walks follow the map's own order (by key).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kvmap.h"

class GStringMap : public KVMap<std::string, std::string> {
 public:
  // The factory Ptr<GStringMap>::CreateNew uses.
  [[nodiscard]] static Status New(GStringMap** out);

  // Copies are not supported: both answer 5012.
  [[nodiscard]] Status Clone(KVMap<std::string, std::string>** out) const override;
  [[nodiscard]] Status CreateCopy(GStringMap** out) const;
  // 9290 when the key is absent.
  [[nodiscard]] Status Remove(const std::string& key) override;
  [[nodiscard]] Status WalkUpdate(Callback<Pair>* visitor, bool* stop) override;
  [[nodiscard]] Status Walk(Callback<Pair>* visitor, bool* stop) const override;
  [[nodiscard]] Status Count(std::uint32_t* out) const override;
  // Always 0; *value is set only when found.
  [[nodiscard]] Status Get(const std::string& key, std::string* value, bool* found) const override;
  // Adds the pair or replaces the value.
  [[nodiscard]] Status Set(const std::string& key, const std::string& value) override;

 private:
  std::map<std::string, std::string> pairs_;
};

using PtrStrmap = Ptr<GStringMap>;

// A new, empty map (5001 when there is no memory).
[[nodiscard]] Status GStrmap_Create(GStringMap** out);
