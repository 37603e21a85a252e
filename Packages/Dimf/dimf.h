// GDimField: a snapshot of one item field of a dimension of an open table: its name, type, hidden
// and label attributes, column width, alignment and language.
//
// The view model keeps one per field of a dimension it shows, and the dimension views, export and
// the builder take them to list and edit fields: they read the copy without asking the engine each
// time, and change an attribute through the snapshot, which updates the table (Orbis/orbisfld.h)
// and the copy together. When the engine refuses a change, the copy keeps its old value.
//
// A snapshot is empty until Load or CopyFrom fills it; every other operation on an empty snapshot
// fails with 5000. It is never refreshed by itself: a change made to the table by other means is
// not seen until it is loaded again. The changed flag is set by every setter that changed
// something and cleared by Load; it tells the owner that the user altered the field through it.
//
// A snapshot loaded from a table open for reading only refuses every change that must reach the
// table with 8962; changes kept in the copy only (SetHidden, SetWidth without the store flag) are
// allowed. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

// A change that must reach the table, on a snapshot of a table open for reading only.
inline constexpr Status DIMF_READ_ONLY = 8962;

struct GDimFieldBody;

class GDimField {
 public:
  GDimField() noexcept;
  ~GDimField();
  GDimField(const GDimField&) = delete;
  GDimField& operator=(const GDimField&) = delete;

  // Fills the snapshot from the table's field (a user field number). When a step fails the
  // snapshot is left empty and the engine's status returned (5611 for a field that does not exist).
  [[nodiscard]] Status Load(TableHandle table, std::int32_t dimension, std::int32_t field);
  // Becomes a copy of the other snapshot; 5000 when the other is empty (this one is left as it was).
  [[nodiscard]] Status CopyFrom(const GDimField& other);
  // Empties the snapshot.
  [[nodiscard]] Status Reset();

  [[nodiscard]] Status GetTable(TableHandle* table) const;
  [[nodiscard]] Status GetName(std::string* name) const;
  // The type byte (ORBIS_FIELD_TEXT ... ORBIS_FIELD_DATE).
  [[nodiscard]] Status GetType(std::uint32_t* type) const;
  [[nodiscard]] Status IsHidden(bool* hidden) const;
  [[nodiscard]] Status IsLabel(bool* label) const;
  [[nodiscard]] Status GetWidth(std::uint32_t* width) const;
  [[nodiscard]] Status GetAlignment(std::int32_t* alignment) const;
  [[nodiscard]] Status GetLanguage(LanguageNumber* language) const;
  [[nodiscard]] Status IsChanged(bool* changed) const;
  // Whether the dimension has a band field and it is this field (asks the table).
  [[nodiscard]] Status IsBandField(bool* band) const;

  // With store, the table changes too (8962 on a read-only snapshot); an unchanged value does
  // nothing at all.
  [[nodiscard]] Status SetHidden(bool hidden, bool store);
  [[nodiscard]] Status SetWidth(std::uint32_t width, bool store);
  // These always change the table (8962 on a read-only snapshot); an unchanged value does nothing.
  [[nodiscard]] Status SetLabel(bool label);
  [[nodiscard]] Status SetLanguage(LanguageNumber language);
  // A name equal to the copy's (letter case counts) does nothing.
  [[nodiscard]] Status SetName(std::string_view name);

 private:
  std::unique_ptr<GDimFieldBody> body_;
};
