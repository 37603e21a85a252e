/*
 * Provides the sort dialog's logic without a window. GViewFieldSource presents entry 0 as the cell
 * values and entry i as listed field i - 1 of one dimension. GSrtdlg_OrdersOfKind and
 * GSrtdlg_ReadOrder turn a key's kind and the chosen order text into an order word and a
 * direction. GMarvix_SortByChoice turns that word into a sort on the view model.
 */
#include "Find/sortcmd.h"

#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"

Status GViewFieldSource::GetCount(std::int32_t* out) {
  std::int32_t count = 0;
  GLOG_CHECK(vm_.GetListedFieldCount(dimension_, &count));
  *out = count + 1;
  return STATUS_OK;
}

Status GViewFieldSource::GetName(std::int32_t entry, std::string* out) {
  if (entry == 0) {
    // Entry 0 has a fixed language text as its name instead of a field name.
    GLOG_CHECK(GLangm_FormatText(TextId{80}, out));
    return STATUS_OK;
  }
  GDimField field;
  GLOG_CHECK(vm_.GetListedField(dimension_, entry - 1, &field));
  GLOG_CHECK(field.GetName(out));
  return STATUS_OK;
}

Status GViewFieldSource::GetKind(std::int32_t entry, std::int32_t* out) {
  *out = 0;
  if (entry == 0) return STATUS_OK;
  std::string name;
  GLOG_CHECK(GetName(entry, &name));
  GDimField field;
  // The field is looked up again by name among the dimension's item fields to read its type. Code
  // and text fields give kind 3, both bits set; all others give 0.
  GLOG_CHECK(vm_.FindItemFieldByName(dimension_, name, &field));
  std::uint32_t type = 0;
  GLOG_CHECK(field.GetType(&type));
  if (type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_TEXT) *out = 3;
  return STATUS_OK;
}

std::vector<TextId> GSrtdlg_OrdersOfKind(std::int32_t kind) {
  std::vector<TextId> orders;
  // Kind 0 gives only the plain pair. Bit 0 adds the text pair and bit 1 the leading-number pair,
  // so kind 3 gives four orders and kind 2 gives only the number pair.
  if (kind == 0) orders = {GSORT_TEXT_ASCENDING, GSORT_TEXT_DESCENDING};
  if ((kind & 1) != 0) orders.insert(orders.end(), {GSORT_TEXT_TEXT_ASCENDING, GSORT_TEXT_TEXT_DESCENDING});
  if ((kind & 2) != 0) orders.insert(orders.end(), {GSORT_TEXT_NUMBER_ASCENDING, GSORT_TEXT_NUMBER_DESCENDING});
  return orders;
}

void GSrtdlg_ReadOrder(std::int32_t entry, TextId order, std::int32_t* word, bool* ascending) {
  *ascending = order == GSORT_TEXT_ASCENDING || order == GSORT_TEXT_TEXT_ASCENDING ||
               order == GSORT_TEXT_NUMBER_ASCENDING;
  // For example, the number-descending order gives word 2 with ascending false, and the plain
  // ascending order on entry 3 gives word 1 with ascending true.
  if (order == GSORT_TEXT_NUMBER_ASCENDING || order == GSORT_TEXT_NUMBER_DESCENDING) {
    *word = 2;
  } else if (order == GSORT_TEXT_TEXT_ASCENDING || order == GSORT_TEXT_TEXT_DESCENDING) {
    *word = 1;
  } else {
    *word = entry == 0 ? 0 : 1;
  }
}

Status GMarvix_SortByChoice(GViewModel& vm, std::int32_t entry, std::int32_t word, bool ascending) {
  // Word 0 ignores entry and sorts by the cell values, with 0 meaning ascending and 1 descending.
  if (word == 0) {
    GLOG_CHECK(vm.SortItemsByValues(ascending ? 0 : 1));
    return STATUS_OK;
  }
  std::int32_t d = 0;
  GLOG_CHECK(vm.GetCurrentDimension(&d));
  GDimField field;
  GLOG_CHECK(vm.GetListedField(d, entry - 1, &field));
  std::string name;
  GLOG_CHECK(field.GetName(&name));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm.GetTableHandle(&table));
  std::int32_t number = 0;
  // The listed position is mapped through the field's name to the table's own field number, which
  // SortItems takes. Word 2 sets the last argument to 1.
  GLOG_CHECK(GOrbis_FindFieldByName(table, d, name, &number));
  GLOG_CHECK(vm.SortItems(number, ascending ? 0 : 1, word == 2 ? 1 : 0));
  return STATUS_OK;
}
