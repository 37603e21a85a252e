/*
 * Holds the document rules that need no window: it maps a path's file kind to an open action and
 * composes a document title from GTitleFacts and language texts. It also derives the folder and
 * the file type that the Open dialog remembers.
 */
#include "Marvix/docrules.h"

#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"

GOpenAction GMarvix_OpenActionOfPath(std::string_view path) {
  FileKind kind = FILEKIND_TEXT;
  bool found = false;
  // A failed lookup and an extension that matches no kind both fall back to FILEKIND_TEXT, so the
  // result still comes from the switch below.
  if (GFnutil_FindKindOfPath(path, &kind, &found) != STATUS_OK || !found) kind = FILEKIND_TEXT;
  switch (kind) {
    case 1: return GOpenAction::Table;
    case 2: return GOpenAction::DimensionFile;
    case 3: return GOpenAction::ExtractDefinition;
    case 5: return GOpenAction::BuildDefinition;
    default: return GOpenAction::Unsupported;
  }
}

Status GMarvix_BuildTitleFrom(const GTitleFacts& f, std::string* out) {
  std::string title;
  // Only temporary documents in states other than table and dimension file take a formatted title;
  // a temporary GDOC_TABLE falls through to the later branches.
  if (f.state != GDOC_TABLE && f.state != GDOC_DIMENSION_FILE && f.temporary) {
    TextId id;
    std::string name;
    switch (f.state) {
      case GDOC_WORKSHEET: id = GDOC_TEXT_WORKSHEET_TITLE; break;
      case GDOC_PERCENT: id = GDOC_TEXT_PERCENT_TITLE; break;
      case GDOC_EXTRACT_TABLE: id = GDOC_TEXT_EXTRACT_TITLE; name = f.definitionPath; break;
      case GDOC_BUILT_TABLE: id = GDOC_TEXT_BUILT_TITLE; name = f.definitionPath; break;
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
    GLOG_CHECK(GLangm_FormatText(id, &title, f.tableTitle));
    // An untitled extract's text starts with the blank that follows the title.
    const size_t start = title.find_first_not_of(' ');
    // When the text holds no non-blank character, the whole text is erased: "   " becomes "".
    title.erase(0, start == std::string::npos ? title.size() : start);
    // The definition shows its file name, as a table's file does.
    if (!name.empty()) {
      std::string file;
      GLOG_CHECK(GFnutil_GetFileName(name, &file));
      title += " (" + file + ")";
    }
  } else if (f.displayTitle && !f.tableTitle.empty() && f.state != GDOC_DIMENSION_FILE) {
    // DisplayTitle takes effect only when the title is not empty, and never for a dimension file.
    title = f.tableTitle;
  } else if (f.temporary) {
    GLOG_CHECK(GLangm_GetText(GDOC_TEXT_TEMPORARY, &title));
  } else {
    // A file shows its own name; the folder is in the file dialogs and the catalogue.
    GLOG_CHECK(GFnutil_GetFileName(f.tablePath, &title));
  }
  // The read-only suffix is added after whichever branch built the title, including the formatted
  // ones.
  if (f.readOnly) {
    std::string suffix;
    GLOG_CHECK(GLangm_GetText(GDOC_TEXT_READ_ONLY, &suffix));
    title += suffix;
  }
  *out = title;
  return STATUS_OK;
}

std::string GMarvix_OpenFolderOf(std::string folder) {
  // "/data/" becomes "/data", while "/" stays unchanged because its size is not above 1.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string GMarvix_OpenTypeOfPath(std::string_view path) {
  FileKind kind = 0;
  bool found = false;
  std::string ext;
  // Any failure to find the kind or its extension gives the wildcard "*".
  if (GFnutil_FindKindOfPath(path, &kind, &found) != STATUS_OK || !found ||
      GFnutil_GetKindExtension(kind, &ext) != STATUS_OK) {
    return "*";
  }
  return ext;
}
