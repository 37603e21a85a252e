/*
 * Keeps a dialog's template and help ids behind a heap-allocated Impl, each id paired with a flag
 * telling whether it was set. If allocation fails, impl_ stays null, the failure is traced, and
 * every later call answers STATUS_FAILURE instead of touching it. The getters report an unset id
 * through their has flag, except GetTemplateId, which answers 8590.
 */
#include "Resid/resid.h"

#include <new>

#include "Log/log.h"

struct GResid::Impl {
  bool hasHelp = false;
  bool hasTemplate = false;
  HelpContextId helpId = 0;
  DialogTemplateId templateId = 0;
};

// nothrow new: a failed allocation leaves impl_ null rather than throwing out of a constructor
// that has no way to return a status.
GResid::GResid() : impl_(new (std::nothrow) Impl) {
  if (!impl_) GLOG_TRACE(STATUS_NO_MEMORY);
}

GResid::GResid(DialogTemplateId templateId) : GResid() {
  if (impl_) {
    impl_->hasTemplate = true;
    impl_->templateId = templateId;
  }
}

GResid::~GResid() = default;

Status GResid::Assign(const GResid& other) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  // Self-assignment succeeds without copying. The copy below takes both flags with their ids, so
  // an id unset in other becomes unset here too.
  if (&other == this) return STATUS_OK;
  if (!other.impl_) return GLOG_TRACE(STATUS_NULL_POINTER);
  *impl_ = *other.impl_;
  return STATUS_OK;
}

Status GResid::GetHelpId(bool* has, HelpContextId* out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (has == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = impl_->hasHelp;
  if (impl_->hasHelp) *out = impl_->helpId;
  return STATUS_OK;
}

Status GResid::GetTemplateId(DialogTemplateId* out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!impl_->hasTemplate) return GLOG_TRACE(STATUS_RESID_NO_TEMPLATE);
  *out = impl_->templateId;
  return STATUS_OK;
}

Status GResid::FindTemplateId(bool* has, DialogTemplateId* out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (has == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = impl_->hasTemplate;
  if (impl_->hasTemplate) *out = impl_->templateId;
  return STATUS_OK;
}

Status GResid::SetHelpId(HelpContextId id) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  impl_->hasHelp = true;
  impl_->helpId = id;
  return STATUS_OK;
}

Status GResid::SetTemplateId(DialogTemplateId id) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  impl_->hasTemplate = true;
  impl_->templateId = id;
  return STATUS_OK;
}
