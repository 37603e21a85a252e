/*
 * Keeps the HTML export settings of GHtmlOptions in a heap block that each instance creates in its
 * constructor and deletes in its destructor. Every getter and setter first checks the block; if
 * its allocation failed, each of them returns STATUS_FAILURE. Getters also reject null out
 * arguments with STATUS_NULL_POINTER. The title, script and number format carry a has flag, and
 * their getters write the value only when it is set. String copies run inside try blocks handled
 * by GLOG_CATCH_ALL.
 */
#include "Trans/trans.h"

#include <new>

#include "Log/log.h"
#include "Str/strclass.h"

// These initialisers are what a new object reports: empty cells shown, meta written, dialect 1,
// page mode 0, keywords off, and no title, script, number format or link.
struct GHtmlOptions::Block {
  bool showEmpty = true;
  bool hasTitle = false;
  bool writeMeta = true;
  bool hasScript = false;
  bool writeKeywords = false;
  bool hasNumberFormat = false;
  bool titleLinked = false;
  std::string title;
  GNumberFormat numberFormat;
  std::string titleLink;
  std::int32_t pageMode = 0;
  std::int32_t dialect = 1;
  std::string baseUrl;
  std::string script;
};

// The start of every operation: the block must exist and the out arguments must be given.
#define TRANS_NEED_BLOCK()                                  \
  do {                                                      \
    if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE); \
  } while (0)
#define TRANS_NEED(p)                                           \
  do {                                                          \
    if ((p) == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER); \
  } while (0)

// A failed allocation is logged and leaves block_ null instead of throwing out of the constructor.
GHtmlOptions::GHtmlOptions() {
  try {
    block_ = new Block;
  } catch (...) {
    block_ = nullptr;
    GLog_CaughtToStatus(__FILE__, __LINE__);
  }
}

GHtmlOptions::~GHtmlOptions() {
  try {
    delete block_;
  } catch (...) {
    GLog_CaughtToStatus(__FILE__, __LINE__);
  }
}

Status GHtmlOptions::GetShowEmpty(bool* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->showEmpty;
  return STATUS_OK;
}

Status GHtmlOptions::SetShowEmpty(bool on) {
  TRANS_NEED_BLOCK();
  block_->showEmpty = on;
  return STATUS_OK;
}

Status GHtmlOptions::GetTitle(std::string* out, bool* has) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  TRANS_NEED(has);
  try {
    *has = block_->hasTitle;
    // out is written only when a title was set.
    if (block_->hasTitle) *out = block_->title;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlOptions::SetTitle(const std::string& title) {
  TRANS_NEED_BLOCK();
  try {
    block_->title = title;
    // The flag is set after the copy, so a copy that throws leaves hasTitle as it was.
    block_->hasTitle = true;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlOptions::GetTitleLinked(bool* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->titleLinked;
  return STATUS_OK;
}

// The stored link is cleared both ways, so a newly linked title starts with an empty link.
Status GHtmlOptions::SetTitleLinked(bool on) {
  TRANS_NEED_BLOCK();
  block_->titleLinked = on;
  block_->titleLink.clear();
  return STATUS_OK;
}

Status GHtmlOptions::GetTitleLink(std::string* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  // An unlinked title fails here and leaves out unchanged.
  if (!block_->titleLinked) return GLOG_TRACE(STATUS_TRANS_TITLE_NOT_LINKED);
  try {
    *out = block_->titleLink;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlOptions::GetBaseUrl(std::string* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  try {
    *out = block_->baseUrl;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlOptions::SetBaseUrl(const std::string& url) {
  TRANS_NEED_BLOCK();
  try {
    block_->baseUrl = url;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GHtmlOptions::GetNumberFormat(GNumberFormat* out, bool* has) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  TRANS_NEED(has);
  *has = block_->hasNumberFormat;
  // The settings are copied only when a format was set; *has is already written if that copy
  // fails.
  if (block_->hasNumberFormat) GLOG_CHECK(out->CopySettings(block_->numberFormat));
  return STATUS_OK;
}

Status GHtmlOptions::SetNumberFormat(const GNumberFormat& format) {
  TRANS_NEED_BLOCK();
  // hasNumberFormat becomes true only after the copy succeeded.
  GLOG_CHECK(block_->numberFormat.CopySettings(format));
  block_->hasNumberFormat = true;
  return STATUS_OK;
}

Status GHtmlOptions::GetWriteMeta(bool* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->writeMeta;
  return STATUS_OK;
}

Status GHtmlOptions::GetWriteKeywords(bool* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->writeKeywords;
  return STATUS_OK;
}

Status GHtmlOptions::SetWriteKeywords(bool on) {
  TRANS_NEED_BLOCK();
  block_->writeKeywords = on;
  return STATUS_OK;
}

Status GHtmlOptions::GetPageMode(std::int32_t* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->pageMode;
  return STATUS_OK;
}

Status GHtmlOptions::SetPageMode(std::int32_t mode) {
  TRANS_NEED_BLOCK();
  block_->pageMode = mode;
  return STATUS_OK;
}

Status GHtmlOptions::GetDialect(std::int32_t* out) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  *out = block_->dialect;
  return STATUS_OK;
}

Status GHtmlOptions::GetScript(std::string* out, bool* has) const {
  TRANS_NEED_BLOCK();
  TRANS_NEED(out);
  TRANS_NEED(has);
  try {
    *has = block_->hasScript;
    // As with the title, out is written only when a script was set.
    if (block_->hasScript) *out = block_->script;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
