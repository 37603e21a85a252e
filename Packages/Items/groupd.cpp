/*
 * Supports the group dialog with plain functions that share no state: whether OK may be enabled,
 * how an item code is put into a formula at the selection, which formula an existing formula group
 * already has, and the checks at OK. GGroupd_Ok normalizes the typed code and asks before an
 * existing item or group is replaced. For a formula group it validates the formula; otherwise it
 * drops the replaced item from the member list. Refusals clear the engine's pending message, so
 * the user sees only the dialog's own text.
 */
#include "Items/groupd.h"

#include <algorithm>

#include "Group/group.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbistable.h"

namespace {

// ASCII letters only; other characters make a code need brackets.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "A12" is plain; "12A", "A-1" and the empty string are not.
bool IsPlainName(std::string_view s) {
  if (s.empty() || IsDigit(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return IsLetter(c) || IsDigit(c); });
}

// The dialog says what is wrong itself; the engine's message would only repeat it later.
void ForgetPendingMessage() {
  const Status st = GLog_SetMessage("");
  // Failing to clear the message is only traced, and the dialog goes on.
  if (st != STATUS_OK) GLOG_TRACE(st);
}

}  // namespace

// A formula group needs a code and a formula; the other kinds need only a code.
bool GGroupd_OkEnabled(std::int32_t kind, std::string_view code, std::string_view formula) {
  if (kind == GGROUP_KIND_FORMULA) return !code.empty() && !formula.empty();
  return !code.empty();
}

// The selection is clamped to the formula, and a start past the end falls back to the end. " + "
// is added only when inserting at the end of a non-empty formula whose last character is a letter,
// digit or ']'. For example, formula "A" with the caret at 1 and code "B 2" gives "A + [B 2]" with
// *caret 9, right after the inserted text.
std::string GGroupd_InsertMember(std::string_view formula, std::size_t selStart, std::size_t selEnd,
                                 std::string_view code, std::size_t* caret) {
  selEnd = std::min(selEnd, formula.size());
  selStart = std::min(selStart, selEnd);
  std::string text;
  if (!formula.empty() && selStart == selEnd && selStart >= formula.size()) {
    const char last = formula.back();
    if (IsLetter(last) || IsDigit(last) || last == ']') text = " + ";
  }
  if (IsPlainName(code)) {
    text += code;
  } else {
    text += '[';
    text += code;
    text += ']';
  }
  std::string out(formula.substr(0, selStart));
  out += text;
  *caret = out.size();
  out += formula.substr(selEnd);
  return out;
}

// The formula stays empty for an empty code, a code with no item, or an item that is not a formula
// group; at most 256 characters are read.
Status GGroupd_ExistingFormula(TableHandle table, std::int32_t d, std::string_view code, std::string* formula) {
  formula->clear();
  if (code.empty()) return STATUS_OK;
  std::int32_t item = 0;
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByCode(table, d, code, &item, &found));
  if (!found) return STATUS_OK;
  GLOG_CHECK(GOrbis_GetItemByCode(table, d, code, &item));
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetGroupInfo(table, d, item, &isGroup, &kind, &count));
  if (isGroup && kind == GGROUP_KIND_FORMULA) GLOG_CHECK(GOrbis_GetGroupFormula(table, d, item, formula, 256));
  return STATUS_OK;
}

Status GGroupd_Ok(TableHandle table, std::int32_t d, std::int32_t kind, std::string* code,
                  std::vector<std::int32_t>* members, std::string_view formula) {
  std::string normal;
  // A code that fails to normalize still goes on after the message, as the normalized text or, if
  // that is empty, as typed.
  if (GOrbis_NormalizeCode(*code, &normal, 16) != STATUS_OK) {
    ForgetPendingMessage();
    const Status shown = GLangm_MessageBox(1, GGROUPD_TEXT_BAD_CODE, *code);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    if (normal.empty()) normal = *code;
  }
  *code = normal;
  std::int32_t item = 0;
  bool exists = false;
  GLOG_CHECK(GOrbis_FindItemByCode(table, d, *code, &item, &exists));
  if (exists) {
    GLOG_CHECK(GOrbis_GetItemByCode(table, d, *code, &item));
    bool isGroup = false;
    std::int32_t groupKind = 0;
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetGroupInfo(table, d, item, &isGroup, &groupKind, &count));
    int answer = GLANGM_ANSWER_NO;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer,
                               isGroup ? GGROUPD_TEXT_REPLACE_GROUP : GGROUPD_TEXT_REPLACE_ITEM, *code));
    // Any answer but yes cancels without changing anything.
    if (answer != GLANGM_ANSWER_YES) return STATUS_CANCELLED;
  }
  if (kind == GGROUP_KIND_FORMULA) {
    bool valid = false;
    const Status st = GOrbis_CheckGroupFormula(table, d, formula, &valid);
    if (st != STATUS_OK || !valid) {
      ForgetPendingMessage();
      return GLangm_MessageBoxCancel(1, GGROUPD_TEXT_BAD_FORMULA);
    }
  } else if (exists) {
    // The item being replaced is taken out of the new group's members, so the group does not
    // contain itself.
    members->erase(std::remove(members->begin(), members->end(), item), members->end());
  }
  return STATUS_OK;
}
