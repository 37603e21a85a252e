// Engine start and stop, the budgets, the table of 32 context slots and the entry checks.
#include <atomic>
#include <new>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisgrp_p.h"

namespace {

// The process-wide engine state, shared by every call in this file and reached only through
// Engine(). startCount counts nested starts. The slots array holds one context per open table, and
// a table handle is its index in that array.
struct EngineState {
  int startCount = 0;
  std::uint32_t cellCacheBudget = ORBIS_CELL_CACHE_START_BUDGET;
  GJobStatusBase* status = nullptr;
  LanguageNumber preferredLanguage = 1;
  // A null entry marks a free handle. GOrbis_AllocateHandle takes the lowest free index, so
  // handles are reused after GOrbis_FreeHandle.
  std::array<TableContext*, ORBIS_MAX_TABLES> slots{};
  GOrbisMapHooks* mapHooks = nullptr;
};

// A function-local static, built on first use. The state therefore exists and has all slots null
// even before the first start, so GOrbis_ContextAt and the getters can be called at any time.
EngineState& Engine() {
  static EngineState state;
  return state;
}

}  // namespace

// Every new context moves the global change stamp, so a reader comparing two stamps also sees a
// table being opened.
TableContext::TableContext() { GOrbis_NoteChange(); }
TableContext::~TableContext() = default;

// --- Start, stop and budgets -------------------------------------------------------------------

Status GOrbis_StartEngine(GJobStatusBase* status) {
  EngineState& engine = Engine();
  // Only the first start initialises the record-file layer and resets the state. A nested start
  // just counts and ignores its status argument, and each start needs one matching stop.
  if (engine.startCount > 0) {
    ++engine.startCount;
    return STATUS_OK;
  }
  // On failure startCount stays 0, so a later start tries again and a stop does nothing.
  const Status st = GNodex_Init();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  engine.preferredLanguage = 1;
  engine.cellCacheBudget = ORBIS_CELL_CACHE_START_BUDGET;
  engine.status = status;
  engine.slots.fill(nullptr);
  // The count is set only after the record-file layer came up, so a failed start never leaves a
  // counted engine behind.
  engine.startCount = 1;
  GOrbis_RegisterGroupCalls();
  return STATUS_OK;
}

Status GOrbis_StartEngineNoStatus() { return GOrbis_StartEngine(nullptr); }

Status GOrbis_StartEngineWithStatus(GJobStatusBase* status) {
  GLOG_CHECK(GOrbis_StartEngine(status));
  return STATUS_OK;
}

// Stops beyond the starts return OK. Only the stop that brings the count to zero closes tables and
// shuts the record-file layer down.
Status GOrbis_StopEngine() {
  EngineState& engine = Engine();
  if (engine.startCount <= 0) return STATUS_OK;
  --engine.startCount;
  if (engine.startCount > 0) return STATUS_OK;

  // Tables still open: save and close each one rather than letting the record-file layer close
  // its file with the table-level parts out of date. The first one gives 5000; a failure to save
  // or close is what the caller must hear first.
  Status result = STATUS_OK;
  // Three outcomes are kept apart. The first failed save or close is returned first, then the
  // failure for having had any table open, then the shutdown status.
  Status writeFailure = STATUS_OK;
  for (int slot = 0; slot < ORBIS_MAX_TABLES; ++slot) {
    TableContext* ctx = engine.slots[static_cast<std::size_t>(slot)];
    if (ctx == nullptr) continue;
    if (result == STATUS_OK) result = GLOG_TRACE(STATUS_FAILURE);
    // The open count is forced to 1 so that this single release closes the context, however many
    // opens were still outstanding.
    ctx->openCount = 1;
    const Status st = GOrbis_ReleaseContext(&ctx, true);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      if (writeFailure == STATUS_OK) writeFailure = st;
      // The file could not be closed cleanly: drop the context; the record-file layer's stop
      // below still writes back what it holds and reports the file.
      GOrbis_FreeHandle(slot);
    }
  }
  // The record-file layer is shut down even when some table could not be saved.
  const Status stop = GNodex_Shutdown();
  if (stop != STATUS_OK) (void)GLOG_TRACE(stop);
  if (writeFailure != STATUS_OK) return writeFailure;
  if (result != STATUS_OK) return result;
  return stop;
}

// The budget can only grow. A value below the start budget is refused. A value no larger than the
// current budget is accepted and changes nothing, so the stored budget never shrinks.
Status GOrbis_SetCellCacheBudget(std::uint32_t bytes) {
  EngineState& engine = Engine();
  if (bytes < ORBIS_CELL_CACHE_START_BUDGET) return GLOG_TRACE(ORBIS_BAD_CELL_BUDGET);
  if (bytes <= engine.cellCacheBudget) return STATUS_OK;
  Status result = STATUS_OK;
  for (TableContext* ctx : engine.slots) {
    if (ctx == nullptr || !ctx->cellCache.active) continue;
    Status st = GOrbis_FlushCellCache(ctx);
    // A cache is freed only after its flush succeeded, so unsaved cells are not dropped.
    if (st == STATUS_OK) st = GOrbis_FreeCellCache(ctx);
    if (st != STATUS_OK) {
      result = GLOG_TRACE(st);
      // The first failure stops the loop, and the contexts after it keep their caches.
      break;
    }
  }
  // The new budget is stored even when a flush failed, and that failure is still returned.
  engine.cellCacheBudget = bytes;
  return result;
}

std::uint32_t GOrbis_GetCellCacheBudget() { return Engine().cellCacheBudget; }

// No lower bound is checked here; the record-file layer alone judges the value.
Status GOrbis_SetRecordCacheBudget(std::uint32_t bytes) {
  GLOG_CHECK(GNodex_SetCacheBudget(bytes));
  return STATUS_OK;
}

// Any pointer, null included, replaces the stored one.
Status GOrbis_SetStatusObject(GJobStatusBase* status) {
  Engine().status = status;
  return STATUS_OK;
}

GJobStatusBase* GOrbis_GetStatusObject() { return Engine().status; }

// --- Slots ---------------------------------------------------------------------------------

Status GOrbis_AllocateHandle(TableContext** out, TableHandle* slot) {
  // Both outputs are reset before any other check, so every failure after the null check leaves
  // the caller with no context and ORBIS_NO_TABLE.
  if (out == nullptr || slot == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  *slot = ORBIS_NO_TABLE;
  EngineState& engine = Engine();
  if (engine.startCount <= 0) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  for (int i = 0; i < ORBIS_MAX_TABLES; ++i) {
    if (engine.slots[static_cast<std::size_t>(i)] != nullptr) continue;
    // With nothrow new, an allocation failure becomes STATUS_NO_MEMORY instead of an exception.
    auto* ctx = new (std::nothrow) TableContext;
    if (ctx == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
    // The context records its own index so that code holding only the context can find its handle,
    // as GOrbis_FindOpenTable does.
    ctx->slot = i;
    engine.slots[static_cast<std::size_t>(i)] = ctx;
    *out = ctx;
    *slot = i;
    return STATUS_OK;
  }
  return GLOG_TRACE(ORBIS_NO_FREE_SLOT);
}

// An out-of-range handle is ignored. Freeing an empty slot deletes null, which is harmless.
void GOrbis_FreeHandle(TableHandle slot) {
  if (slot < 0 || slot >= ORBIS_MAX_TABLES) return;
  EngineState& engine = Engine();
  delete engine.slots[static_cast<std::size_t>(slot)];
  engine.slots[static_cast<std::size_t>(slot)] = nullptr;
}

// The old context is handed back, not deleted, and the caller then owns it. A null return means a
// bad argument, which changes nothing, or that the slot was empty.
TableContext* GOrbis_ReplaceContext(TableHandle slot, TableContext* ctx) {
  if (slot < 0 || slot >= ORBIS_MAX_TABLES || ctx == nullptr) return nullptr;
  TableContext*& held = Engine().slots[static_cast<std::size_t>(slot)];
  TableContext* old = held;
  held = ctx;
  ctx->slot = slot;
  return old;
}

TableContext* GOrbis_ContextAt(TableHandle slot) {
  if (slot < 0 || slot >= ORBIS_MAX_TABLES) return nullptr;
  return Engine().slots[static_cast<std::size_t>(slot)];
}

// Any handle with no context, out of range or free, gives STATUS_FAILURE.
Status GOrbis_GetContext(TableHandle handle, TableContext** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  TableContext* ctx = GOrbis_ContextAt(handle);
  if (ctx == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = ctx;
  return STATUS_OK;
}

Status GOrbis_CheckDimension(const TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (dimension < 0 || dimension >= ctx->dimensionCount) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  return STATUS_OK;
}

Status GOrbis_CheckWritable(const TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The read-only test comes first, so a read-only table reports ORBIS_READ_ONLY even after a
  // failed change.
  if (ctx->readOnly) return GLOG_TRACE(ORBIS_READ_ONLY);
  // A change stopped by a failed read or write may be half made: no change follows it, and the
  // close gives the session up (see Release).
  Status failure = STATUS_OK;
  if (ctx->file != NODEX_NO_FILE && GNodex_GetChangeFailure(ctx->file, &failure) == STATUS_OK &&
      failure != STATUS_OK) {
    (void)GLog_SetMessage(("A change to " + ctx->path + " failed part-way (status " + std::to_string(failure) +
                           "); close the table: it keeps what was last saved.")
                              .c_str());
    return GLOG_TRACE(NODEX_CHANGE_FAILED);
  }
  // Each call that passes moves the stamp, even if the caller then writes nothing or fails.
  GOrbis_NoteChange();
  return STATUS_OK;
}

namespace {
// One counter serves all tables, not one per table. It is atomic, so bumps from different threads
// are not lost.
std::atomic<std::uint64_t> g_changeStamp{0};
}  // namespace

void GOrbis_NoteChange() { ++g_changeStamp; }

// The handle is only validated. The stamp is global, so it moves on a change to any table, and
// callers compare two readings rather than reading the value itself.
Status GOrbis_GetChangeStamp(TableHandle handle, std::uint64_t* stamp) {
  if (stamp == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *stamp = g_changeStamp;
  return STATUS_OK;
}

Status GOrbis_GetContextForDimension(TableHandle handle, std::int32_t dimension, TableContext** out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  *out = ctx;
  return STATUS_OK;
}

Status GOrbis_GetContextForField(TableHandle handle, std::int32_t dimension, std::int32_t userField,
                                 std::int32_t* internalField, TableContext** out) {
  if (internalField == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // Negative user fields are refused here; the mapping to an internal index is left to
  // GOrbis_ToInternalField.
  if (userField < 0) return GLOG_TRACE(ORBIS_BAD_FIELD);
  GLOG_CHECK(GOrbis_ToInternalField(ctx, dimension, userField, internalField));
  *out = ctx;
  return STATUS_OK;
}

Status GOrbis_GetContextForItem(TableHandle handle, std::int32_t dimension, std::int32_t item, TableContext** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  *out = ctx;
  return STATUS_OK;
}

Status GOrbis_CheckItem(const TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // Flags that are empty, never built or cleared by a failed rebuild, give STATUS_FAILURE rather
  // than ORBIS_BAD_ITEM.
  if (dim.itemFlags.empty()) return GLOG_TRACE(STATUS_FAILURE);
  if (item < 0 || item >= dim.itemSlots || static_cast<std::size_t>(item) >= dim.itemFlags.size())
    return GLOG_TRACE(ORBIS_BAD_ITEM);
  // A deleted item or a free slot fails. For example, with 8 slots an item 5 flagged only deleted
  // gives ORBIS_BAD_ITEM.
  if ((dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_IN_USE) == 0) return GLOG_TRACE(ORBIS_BAD_ITEM);
  return STATUS_OK;
}

Status GOrbis_FindOpenTable(const std::string& path, TableHandle* out, bool* found) {
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = ORBIS_NO_TABLE;
  *found = false;
  // The same file whatever the spelling of its path (device and inode): two different files never
  // share a context, however alike their names.
  for (TableContext* ctx : Engine().slots) {
    // Contexts without an open file are skipped. A failed comparison ends the search with its
    // status.
    if (ctx == nullptr || ctx->file == NODEX_NO_FILE) continue;
    bool same = false;
    GLOG_CHECK(GNodex_IsSameFile(ctx->file, path, &same));
    if (same) {
      *out = ctx->slot;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// --- Map hooks -----------------------------------------------------------------------------

void GOrbis_SetMapHooks(GOrbisMapHooks* hooks) { Engine().mapHooks = hooks; }
GOrbisMapHooks* GOrbis_GetMapHooks() { return Engine().mapHooks; }

Status GOrbis_GetMapHolder(TableContext* ctx, OrbisMapHolder** out) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  // The holder is made on first request through the hooks and then kept in the context. With no
  // hooks set the call succeeds with a null holder.
  if (ctx->maps == nullptr) {
    GOrbisMapHooks* hooks = Engine().mapHooks;
    if (hooks == nullptr) return STATUS_OK;
    GLOG_CHECK(hooks->MakeHolder(ctx, &ctx->maps));
  }
  *out = ctx->maps.get();
  return STATUS_OK;
}

bool GOrbis_HasMapHolder(const TableContext* ctx) { return ctx != nullptr && ctx->maps != nullptr; }

// --- The context as the map objects see it ------------------------------------------------------

NodexHandle GOrbis_GetContextFile(const TableContext* ctx) { return ctx == nullptr ? NODEX_NO_FILE : ctx->file; }

const std::string& GOrbis_GetContextPath(const TableContext* ctx) {
  // A static empty string keeps the returned reference valid when the context is null.
  static const std::string none;
  return ctx == nullptr ? none : ctx->path;
}

// With a null context each getter returns a fixed default: file type -1, language 0, and read-only
// true.
std::int32_t GOrbis_GetContextFileType(const TableContext* ctx) { return ctx == nullptr ? -1 : ctx->fileType; }

LanguageNumber GOrbis_GetContextLanguage(const TableContext* ctx) { return ctx == nullptr ? 0 : ctx->currentLanguage; }

bool GOrbis_IsContextReadOnly(const TableContext* ctx) { return ctx == nullptr || ctx->readOnly; }

Status GOrbis_GetContextDimensionType(const TableContext* ctx, std::int32_t dimension, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  *type = ctx->dims[static_cast<std::size_t>(dimension)].type;
  return STATUS_OK;
}

// Unlike GOrbis_CheckItem, this does not compare with itemSlots. It reports false instead of a
// status, and empty flags give false.
bool GOrbis_IsContextItemInUse(const TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  if (ctx == nullptr || dimension < 0 || dimension >= ctx->dimensionCount) return false;
  const std::vector<std::uint8_t>& flags = ctx->dims[static_cast<std::size_t>(dimension)].itemFlags;
  return item >= 0 && static_cast<std::size_t>(item) < flags.size() &&
         (flags[static_cast<std::size_t>(item)] & ORBIS_ITEM_IN_USE) != 0;
}

Status GOrbis_RemoveItemMaps(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GOrbisMapHooks* hooks = Engine().mapHooks;
  // With no hooks or no context nothing is done and the call succeeds.
  if (hooks == nullptr || ctx == nullptr) return STATUS_OK;
  GLOG_CHECK(hooks->RemoveItemMaps(ctx, dimension, item));
  return STATUS_OK;
}

Status GOrbis_ShiftDimensionMaps(TableContext* ctx, std::int32_t dimension, bool insert) {
  GOrbisMapHooks* hooks = Engine().mapHooks;
  // With no hooks or no context nothing is done and the call succeeds.
  if (hooks == nullptr || ctx == nullptr) return STATUS_OK;
  GLOG_CHECK(hooks->ShiftDimensionMaps(ctx, dimension, insert));
  return STATUS_OK;
}
