/*
 * Builds the table window's right-button entries from view facts, keeps only those whose commands
 * are built and not refused by the view, and pops them up. GMarvix_TrackContextMenu filters
 * through GMarvix_OfferedContextEntries and records the offered list in g_last. It then either
 * takes a pending test answer or shows a wxMenu, and queues the chosen command as a menu event on
 * the main frame. g_answer and g_last are shared between that call and the test-channel functions
 * at the end.
 */
#include "Marvix/ctxmenu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <cstdlib>
#include <cstring>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/cmdbuilt.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

// The answer is used only when MARVIX_TEST is "1", and it is reset to -1 once taken, so each
// answer that is set serves a single menu.
int g_answer = -1;
std::string g_last;

bool TestProcess() {
  const char* v = std::getenv("MARVIX_TEST");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// When the language has no text for the id, the id's number is shown instead, so a missing text
// still produces a visible entry.
std::string TextOf(int id) {
  std::string s;
  if (GLangm_GetText(TextId{id}, &s) != STATUS_OK) s = std::to_string(id);
  return s;
}

}  // namespace

std::vector<GContextEntry> GMarvix_TableContextEntries(const GTableContextFacts& f) {
  std::vector<GContextEntry> out;
  if (f.selected) {
    out.push_back({31502, 255});
    out.push_back({31503, 256});
  }
  if (f.dimensionNotes) out.push_back({31401, 253});
  if (f.itemNotes) out.push_back({31501, 254});
  if (f.hiddenItems) out.push_back({31407, 257});
  if (f.noEmptyDimension) {
    out.push_back({31312, 245});
    out.push_back({});
    // With a selection the copy entry uses text 243; without one it uses GCTX_COPY_ALL_ITEMS,
    // which the queued event carries as its integer.
    out.push_back({31201, f.selected ? 243 : GCTX_COPY_ALL_ITEMS});
    out.push_back({});
    out.push_back({31109, 244});
  }
  return out;
}

std::vector<GContextEntry> GMarvix_OfferedContextEntries(const std::vector<GContextEntry>& entries,
                                                         const std::function<bool(int)>& built) {
  std::vector<GContextEntry> out;
  for (const GContextEntry& e : entries) {
    // A separator is kept only after a real entry. For example, {-, 31502, -, -, 31407} with both
    // commands built gives {31502, -, 31407}.
    if (e.command == 0) {
      if (!out.empty() && out.back().command != 0) out.push_back(e);
    } else if (built(e.command)) {
      out.push_back(e);
    }
  }
  // A trailing separator remains when no entry after it is built, so it is dropped here.
  if (!out.empty() && out.back().command == 0) out.pop_back();
  return out;
}

Status GMarvix_TrackContextMenu(wxWindow* window, const std::vector<GContextEntry>& entries, int x, int y,
                                const std::function<bool(int)>& viewDisables) {
  if (window == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::vector<GContextEntry> offered = GMarvix_OfferedContextEntries(entries, [&](int command) {
    return GMarvix_IsCommandBuilt(command) && !(viewDisables && viewDisables(command));
  });
  g_last.clear();
  for (const GContextEntry& e : offered) {
    if (!g_last.empty()) g_last += '|';
    g_last += e.command == 0 ? std::string("-") : std::to_string(e.command) + ":" + TextOf(e.text);
  }
  // An empty menu beeps but still returns STATUS_OK.
  if (offered.empty()) {
    GWx_Beep(GBeepKind::Error);
    return STATUS_OK;
  }
  int chosen = wxID_NONE;
  // A test answer of 0 matches no entry below, so the menu counts as dismissed.
  if (TestProcess() && g_answer >= 0) {
    chosen = g_answer;
    g_answer = -1;
  } else {
    wxMenu menu;
    for (const GContextEntry& e : offered) {
      if (e.command == 0) {
        menu.AppendSeparator();
      } else {
        menu.Append(e.command, GWx_ToWx(TextOf(e.text)));
      }
    }
    chosen = window->GetPopupMenuSelectionFromUser(menu, x, y);
  }
  const GContextEntry* picked = nullptr;
  for (const GContextEntry& e : offered)
    if (e.command != 0 && e.command == chosen) picked = &e;
  GMainFrame* main = GMarvix_MainFrame();
  if (picked != nullptr && main != nullptr) {
    // The event is queued rather than processed, so the command runs after the popup has returned;
    // wxQueueEvent takes ownership of the heap event.
    auto* event = new wxCommandEvent(wxEVT_MENU, chosen);
    event->SetInt(picked->text);
    wxQueueEvent(main, event);
  }
  return STATUS_OK;
}

void GMarvix_SetContextMenuAnswer(int command) { g_answer = command; }

std::string GMarvix_LastContextMenu() { return g_last; }
