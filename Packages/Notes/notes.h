// The documentation pages of a table as HTML text: the table summary, the notes of one dimension,
// the notes of one item, the extract summary and the page of one source field. A GNotes is the
// request for one page: select its kind and subject, optionally a page mode, and render it for a
// view. A new GNotes renders the table summary.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Log/status.h"

class GViewModel;
class GHtmlOptions;

enum NotesPageKind : std::int32_t {
  NotesTableSummary = 1,
  NotesDimension = 2,
  NotesItem = 4,
  NotesExtractSummary = 8,
  NotesSourceField = 16,
};

class GNotes {
 public:
  GNotes();
  ~GNotes();
  GNotes(const GNotes&) = delete;
  GNotes& operator=(const GNotes&) = delete;

  // Handed to GHtmlOptions::SetPageMode (3: the look of the summary window, no centred title).
  [[nodiscard]] Status SetPageMode(std::int32_t mode);
  [[nodiscard]] Status SelectTableSummary();
  [[nodiscard]] Status SelectDimension(std::int32_t dimension);
  [[nodiscard]] Status SelectItem(std::int32_t dimension, const std::string& itemCode);
  [[nodiscard]] Status SelectExtractSummary();
  [[nodiscard]] Status SelectSourceField(const std::string& fieldName);
  // The page of the selected kind; *out is left as it was on failure.
  [[nodiscard]] Status Render(GViewModel& view, std::string* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The table's folder with its closing slash; empty for a temporary table.
[[nodiscard]] Status GNotes_GetTableFolder(GViewModel& view, std::string* out);
// The base address of a page whose table lies in the folder (empty for an empty folder).
std::string GNotes_BaseUrl(const std::string& folder);
// Title, page mode, show-empty on, a grouped number format, and the folder as the base address.
[[nodiscard]] Status GNotes_SetPageOptions(const std::string& title, const std::string& folder, std::int32_t pageMode,
                                           GHtmlOptions& options);
