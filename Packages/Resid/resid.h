// The ids a dialog carries: the id of its template in the language bundle and, optionally, a help
// context. A dialog without a help id uses its template id as its help context.
#pragma once

#include <cstdint>
#include <memory>

#include "Log/status.h"

using DialogTemplateId = std::int32_t;
using HelpContextId = std::int32_t;

inline constexpr Status STATUS_RESID_NO_TEMPLATE = 8590;

class GResid {
 public:
  GResid();
  explicit GResid(DialogTemplateId templateId);
  virtual ~GResid();
  GResid(const GResid&) = delete;
  GResid& operator=(const GResid&) = delete;

  [[nodiscard]] Status Assign(const GResid& other);
  // has tells whether a help id is set; out is written only when it is.
  [[nodiscard]] Status GetHelpId(bool* has, HelpContextId* out) const;
  // 8590 when no template id was set.
  [[nodiscard]] Status GetTemplateId(DialogTemplateId* out) const;
  [[nodiscard]] Status FindTemplateId(bool* has, DialogTemplateId* out) const;
  [[nodiscard]] Status SetHelpId(HelpContextId id);
  [[nodiscard]] Status SetTemplateId(DialogTemplateId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
