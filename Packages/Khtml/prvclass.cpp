// The state of one rendering.
#include "Blddef/blddef.h"
#include "Khtml/khtml.h"
#include "Kvfilt/kvfilt.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Trans/trans.h"

HtmlRenderContext::HtmlRenderContext() = default;

// Releases what BeginExtract or SelectSourceField took. A destructor cannot return the status, so
// a failure is only traced.
HtmlRenderContext::~HtmlRenderContext() {
  const Status st = EndExtract();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

// EndExtract runs first, so a reused context drops its earlier build definition and source table.
// languages becomes the view's language followed by the interface language. It is filled before
// the zero fallback below, so its first entry is the view's value as read. Fails when the options
// hold no number format, after every pointer has been set.
Status HtmlRenderContext::Init(GViewModel& view, GViewFilter& filterIn, GHtmlOptions& optionsIn,
                               const PtrHtmlBody& bodyIn) {
  GLOG_CHECK(EndExtract());
  GLOG_CHECK(view.GetCurrentLanguage(&language));
  GLOG_CHECK(languages.Append(&language));
  LanguageNumber interfaceLanguage = 0;
  GLOG_CHECK(GLangm_GetLanguage(&interfaceLanguage));
  GLOG_CHECK(languages.Append(&interfaceLanguage));
  if (language == 0) language = interfaceLanguage;
  viewModel = &view;
  filter = &filterIn;
  options = &optionsIn;
  GLOG_CHECK(body.Assign(bodyIn));
  separator = SeparatorNone;
  bool has = false;
  GLOG_CHECK(options->GetNumberFormat(&numberFormat, &has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Valid only in extract or source field mode. On failure buildDefinition is nulled, so EndExtract
// never releases what was never obtained.
Status HtmlRenderContext::BeginExtract() {
  if (mode != RenderExtract && mode != RenderSourceField) return GLOG_TRACE(STATUS_FAILURE);
  if (viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(EndExtract());
  const Status st = viewModel->GetBuildDefinition(&buildDefinition);
  if (st != STATUS_OK) {
    buildDefinition = nullptr;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// Reuses a build definition that is already held. sourceOpen is set only after the open succeeds,
// so CloseSourceTable closes only a table that was opened.
Status HtmlRenderContext::SelectSourceField(const std::string& name) {
  if (mode != RenderSourceField) return GLOG_TRACE(STATUS_FAILURE);
  if (viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CloseSourceTable());
  if (buildDefinition == nullptr) {
    const Status st = viewModel->GetBuildDefinition(&buildDefinition);
    if (st != STATUS_OK) {
      buildDefinition = nullptr;
      return GLOG_TRACE(st);
    }
  }
  GLOG_CHECK(buildDefinition->FindSourceField(name, &sourceField));
  GLOG_CHECK(GOrbis_OpenTable(sourceField->codeFile, 2, &sourceTable));
  sourceOpen = true;
  try {
    fieldName = name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Keeps the first failure but always clears both pointers, so a second call does nothing.
Status HtmlRenderContext::EndExtract() {
  Status result = STATUS_OK;
  const Status closed = CloseSourceTable();
  if (closed != STATUS_OK) result = GLOG_TRACE(closed);
  if (buildDefinition != nullptr && viewModel != nullptr) {
    const Status released = viewModel->ReleaseBuildDefinition(&buildDefinition);
    if (released != STATUS_OK && result == STATUS_OK) result = GLOG_TRACE(released);
  }
  buildDefinition = nullptr;
  sourceField = nullptr;
  return result;
}

// The flag is cleared before closing, so a failed close is not tried again.
Status HtmlRenderContext::CloseSourceTable() {
  if (!sourceOpen) return STATUS_OK;
  sourceOpen = false;
  GLOG_CHECK(GOrbis_CloseTable(&sourceTable));
  return STATUS_OK;
}
