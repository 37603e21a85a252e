// Borrowing a view's build definition for one step: the definition is lent to the step and given
// back to the view whatever the step answers.
#pragma once

#include "Kview/kview.h"
#include "Log/log.h"

// 7009 when the view has no definition; a cancel from the step comes back as it is, any other
// failure (the step's first, else the give-back's) is traced.
template <class F>
Status GKview_WithBuildDefinition(GViewModel* model, F&& step) {
  if (model == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(model->GetBuildDefinition(&definition));
  Status st = step(definition);
  const Status released = model->ReleaseBuildDefinition(&definition);
  if (st == STATUS_OK) st = released;
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
