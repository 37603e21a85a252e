#include "Blddef/bldeng.h"

namespace {

Status NoFileType(TableHandle, std::int32_t*) { return STATUS_NOT_SUPPORTED; }
Status NoIsExtract(TableHandle, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoExtractKind(TableHandle, std::int32_t*) { return STATUS_NOT_SUPPORTED; }
Status NoRewind(TableHandle, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoReadNumber(TableHandle, bool*, double*, bool*) { return STATUS_NOT_SUPPORTED; }
Status NoLanguages(TableHandle, std::vector<LanguageNumber>*) { return STATUS_NOT_SUPPORTED; }
Status NoTableText(TableHandle, LanguageNumber, std::uint32_t, std::string*) { return STATUS_NOT_SUPPORTED; }
Status NoAddLanguage(TableHandle, LanguageNumber) { return STATUS_NOT_SUPPORTED; }
Status NoSetTableText(TableHandle, LanguageNumber, std::uint32_t, std::string_view) { return STATUS_NOT_SUPPORTED; }
Status NoItemNote(TableHandle, std::int32_t, LanguageNumber, std::int32_t, std::string_view) {
  return STATUS_NOT_SUPPORTED;
}
Status NoLabelField(TableHandle, std::int32_t, LanguageNumber, std::int32_t) { return STATUS_NOT_SUPPORTED; }
Status NoGroupOrder(TableHandle, std::int32_t) { return STATUS_NOT_SUPPORTED; }
Status NoSort(TableHandle) { return STATUS_NOT_SUPPORTED; }

}  // namespace

GBlddefEngineCalls GBlddef_UnsupportedEngineCalls() {
  return GBlddefEngineCalls{NoFileType,  NoIsExtract,    NoExtractKind, NoRewind,   NoReadNumber,
                            NoLanguages, NoTableText,    NoAddLanguage, NoSetTableText, NoItemNote,
                            NoLabelField, NoGroupOrder, NoSort};
}

GBlddefEngineCalls GBlddef_EngineCalls = GBlddef_UnsupportedEngineCalls();
