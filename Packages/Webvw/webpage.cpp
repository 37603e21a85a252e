// The page of a summary window: written into a private folder and shown by the viewer.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Notes/notes.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Prefs/prefs.h"
#include "Webvw/webvw.h"

namespace {

// The summary window shows its pages without a title heading and with bold heading cells.
constexpr std::int32_t kWindowPageMode = 3;

// mkdtemp replaces the six X's with a unique name and creates the folder, so each page gets its
// own folder; *out is set only on success.
Status MakePrivateFolder(std::string* out) {
  std::string folder;
  GLOG_CHECK(GNfile_GetTempFolder(&folder, 260, nullptr));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string pattern = folder + "mvxpage-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return GLOG_TRACE_SYSTEM(errno);
  *out = pattern;
  return STATUS_OK;
}

}  // namespace

// Removes the folder with the page and anything else in it, ignoring errors; a page never written
// has no folder.
GSummaryPage::~GSummaryPage() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// The range test relies on the kinds being numbered 1 to 5 in a row; None or any other value fails
// and leaves kind_ unchanged.
Status GSummaryPage::Show(GViewModel& view, std::int32_t kind) {
  if (kind < TableSummary || kind > SourceField) return GLOG_TRACE(STATUS_FAILURE);
  kind_ = kind;
  GLOG_CHECK(Rebuild(view));
  return STATUS_OK;
}

// With no page written yet, it writes and navigates. With the page shown (fragment aside), it
// writes and reloads. With another page shown, it writes only if the viewer's history knows the
// page, and leaves a reload for when the page comes back.
Status GSummaryPage::Rebuild(GViewModel& view) {
  if (viewer_ == nullptr || loader_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (kind_ == None) return STATUS_OK;
  // The proxy settings reach the viewer with every page, so a change of the preferences counts.
  bool present = false;
  std::string host;
  std::int32_t port = 0;
  std::string user;
  std::string password;
  GLOG_CHECK(GPrefs_ReadProxyServer(&present, &host, &port));
  GLOG_CHECK(GPrefs_ReadProxyLogin(&present, &user, &password));
  GLOG_CHECK(viewer_->SetProxy(host, port, user, password));
  std::string location;
  GLOG_CHECK(viewer_->GetLocation(&location));
  // address_ is empty before the first write and after a failed one, so the rebuild after a
  // failure navigates again.
  const bool first = address_.empty();
  const bool shown = !first && GWebvw_SameAddress(address_, GWebvw_WithoutFragment(location));
  if (!first && !shown) {
    bool known = false;
    GLOG_CHECK(viewer_->Knows(address_, &known));
    if (!known) return STATUS_OK;
    loader_->SetReloadPending();
  }
  GLOG_CHECK(Write(view));
  if (first) {
    GLOG_CHECK(viewer_->Navigate(address_));
  } else if (shown) {
    GLOG_CHECK(viewer_->Reload());
  }
  return STATUS_OK;
}

Status GSummaryPage::Write(GViewModel& view) {
  GNotes notes;
  GLOG_CHECK(notes.SetPageMode(kWindowPageMode));
  switch (kind_) {
    case TableSummary:
      GLOG_CHECK(notes.SelectTableSummary());
      break;
    case DimensionNotes:
      GLOG_CHECK(notes.SelectDimension(dimension_));
      break;
    case ItemNotes: {
      TableHandle table = ORBIS_NO_TABLE;
      LanguageNumber language{};
      std::string code;
      GLOG_CHECK(view.GetTableHandle(&table));
      GLOG_CHECK(view.GetCurrentLanguage(&language));
      GLOG_CHECK(GOrbis_GetItemCodeText(table, dimension_, language, item_, &code, 256));
      GLOG_CHECK(notes.SelectItem(dimension_, code));
      break;
    }
    case ExtractSummary:
      GLOG_CHECK(notes.SelectExtractSummary());
      break;
    case SourceField:
      GLOG_CHECK(notes.SelectSourceField(topic_));
      break;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  std::string text;
  GLOG_CHECK(notes.Render(view, &text));
  std::string tableFolder;
  GLOG_CHECK(GNotes_GetTableFolder(view, &tableFolder));
  // Folder and file name are made once and reused, so each rewrite keeps the same address, which
  // the shown test in Rebuild relies on.
  if (folder_.empty()) GLOG_CHECK(MakePrivateFolder(&folder_));
  if (path_.empty()) path_ = folder_ + "/page.htm";
  bool written = false;
  {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // The stream is checked after close, so a failed flush also counts as a failed write.
    written = static_cast<bool>(out);
  }
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    path_.clear();
    address_.clear();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  address_ = "file://" + path_;
  // Each write names the page as the loader's own page, with the table folder's base for its
  // in-page links.
  loader_->SetOwnPage(address_, GNotes_BaseUrl(tableFolder));
  return STATUS_OK;
}
