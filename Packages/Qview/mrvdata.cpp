#include "Qview/mrvdata.h"

#include <string>

#include "Blddef/blddef.h"
#include "Fnutil/fnkind.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Nfile/nfile.h"
#include "Orbis/orbistable.h"
#include "Wx/wxboxes.h"

namespace {

constexpr std::int32_t kPathRoom = 260;

GViewModel* ModelOf(GMarvixView* view) {
  return view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
}

bool IsQueryView(GMarvixView* view) {
  int kind = GVIEW_TABLE;
  return view->GetViewKind(&kind) == STATUS_OK && kind == GVIEW_QUERY;
}

// Steps after the build of an extract definition: the working view goes on with a new temporary
// table, the finished table opens in a new window. *opened gets the new window's view.
Status ShowBuiltTable(GMarvixView* view, GViewModel* vm, GBuildDefinition* definition, GMarvixView** opened) {
  std::string built;
  GLOG_CHECK(GOrbis_GetTablePath(definition->GetOutputTable(), &built, kPathRoom));
  std::string temp;
  GLOG_CHECK(GFnutil_MakeTempPath(&temp, FILEKIND_TABLE));
  // The temporary name was made as an empty file; the new table is created in its place.
  GLOG_CHECK(GNfile_Delete(temp));
  GLOG_CHECK(vm->ReplaceTable(temp, false));
  // The new working table is temporary: its pages name it so, never by its file name.
  GLOG_CHECK(vm->SetTableStateFlag(1));
  if (view->Document() != nullptr) GLOG_CHECK(view->Document()->SetState(GDOC_EXTRACT_TABLE, true));
  wxWindow* window = nullptr;
  GLOG_CHECK(GMarvix_OpenTableFile(view->GetFrame(), built, &window, false));
  *opened = window != nullptr ? GMarvix_FindViewOfWindow(window) : nullptr;
  if (*opened == nullptr || (*opened)->Document() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status CloseQueryView(GMarvixView* view, GViewModel* vm) {
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame != nullptr) {
    bool found = false;
    GMarvixView* query = nullptr;
    GMarvixDoc* doc = nullptr;
    GLOG_CHECK(frame->FindViewOfKind(GVIEW_QUERY, &found, &query, &doc));
    if (found && query != nullptr && query->GetFrame() != nullptr && !query->GetFrame()->Destroy())
      return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(vm->ReloadView());
  if (view->Document() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (frame != nullptr) frame->Layout();
  return STATUS_OK;
}

}  // namespace

Status GMarvix_BuildTableEnabled(GMarvixView* view, bool* enabled) {
  *enabled = false;
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has) return STATUS_OK;
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  std::int32_t code = -1;
  Status st = definition->CheckComplete(&code);
  const bool extract = definition->GetKind() == GBLDDEF_EXTRACT;
  const Status released = vm->ReleaseBuildDefinition(&definition);
  GLOG_CHECK(st);
  GLOG_CHECK(released);
  *enabled = code == 0 && (extract || !IsQueryView(view));
  return STATUS_OK;
}

Status GMarvix_BuildTable(GMarvixView* view) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  GLOG_CHECK(vm->GetRowDimensionCount(&rows));
  GLOG_CHECK(vm->GetColumnDimensionCount(&columns));
  if (rows == 0 || columns == 0) {
    (void)GLangm_SetErrorText(GMRVDATA_TEXT_NEEDS_ROWS_AND_COLUMNS, STATUS_FAILURE);
    return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(vm->SaveAsTableView());
  std::uint8_t tableState = 0;
  GLOG_CHECK(vm->GetTableStateFlag(&tableState));
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  const bool extract = definition->GetKind() == GBLDDEF_EXTRACT;
  GMarvixView* shown = view;
  const auto work = [&]() -> Status {
    if (!extract && IsQueryView(view)) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t code = -1;
    GLOG_CHECK(definition->CheckComplete(&code));
    if (code != 0) {
      GWx_Beep(GBeepKind::Error);
      return STATUS_CANCELLED;
    }
    // Every definition is built: an extract definition from its extract, any other from its data
    // file (a definition that names none is incomplete and never gets here).
    GJobStatus& job = GMarvix_App().JobStatus();
    GLOG_CHECK(job.Begin(true));
    const Status built = GKutil_BuildAndRefreshView(vm, &job, definition, false);
    const Status ended = job.End();
    if (built != STATUS_OK) return built == STATUS_CANCELLED ? built : GLOG_TRACE(built);
    GLOG_CHECK(ended);
    // The new window's document was opened under the path of the table the definition was built
    // into, the path the definition recorded when it was lent out.
    if (extract) {
      GLOG_CHECK(ShowBuiltTable(view, vm, definition, &shown));
    } else {
      // The reload ends the view's builder state, definition included: it is given back first.
      GLOG_CHECK(vm->ReleaseBuildDefinition(&definition));
      GLOG_CHECK(CloseQueryView(view, vm));
    }
    GLOG_CHECK(shown->Document()->SetState(GDOC_TABLE, tableState != 0));
    return STATUS_OK;
  };
  Status st = work();
  const Status released = definition != nullptr ? vm->ReleaseBuildDefinition(&definition) : STATUS_OK;
  if (st == STATUS_OK) st = released;
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  if (view->ViewWindow() != nullptr) {
    view->ViewWindow()->Refresh();
    view->ViewWindow()->Update();
  }
  if (shown->ViewWindow() != nullptr) {
    GLOG_CHECK(GMarvix_RefreshView(shown->ViewWindow(), GREFRESH_ALL));
    GLOG_CHECK(GMarvix_RefreshDimensionCombo(shown->ViewWindow()));
  }
  return STATUS_OK;
}

void GMarvix_BindBuildCommand(GMarvixView* view) {
  view->Bind(wxEVT_MENU, [view](wxCommandEvent&) { (void)view->RunCommand([view] { return GMarvix_BuildTable(view); }); },
             GCMD_BUILD_TABLE);
  view->Bind(wxEVT_UPDATE_UI, [view](wxUpdateUIEvent& e) {
    bool enabled = false;
    Status st = GMarvix_BuildTableEnabled(view, &enabled);
    e.Enable(st == STATUS_OK && enabled);
    st = GMarvix_App().ReportErrorOnce(st);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }, GCMD_BUILD_TABLE);
}
