// The page document and its HEAD.
#include "Khdoc/khdoc.h"

#include <new>

#include "Log/log.h"
#include "Trans/trans.h"

namespace {

// isName chooses a META name row over an http-equiv row.
struct HtmlMetaRow {
  bool isName;
  const char* key;
  const char* content;
};

// Texts are the program's code page 1252 bytes; the page says so in its content type, where
// browsers read it, and in its charset row.
constexpr HtmlMetaRow kMetaRows[] = {
    {false, "content-type", "text/html; charset=windows-1252"},
    {false, "charset", "windows-1252"},
    {true, "AUTHOR", "Quellon Ltd."},
    {true, "GENERATOR", "Quellon Ltd."},
};

}  // namespace

// The Block is allocated without throwing; if that fails, the methods that check block_ answer
// STATUS_FAILURE.
GKhdocDocument::GKhdocDocument() {
  block_.reset(new (std::nothrow) Block);
  if (!block_) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GKhdocDocument::~GKhdocDocument() = default;

// *out is cleared first, so the caller sees null on any failure; a document made here starts
// unassembled.
Status GKhdoc_CreateDocument(GKhdocDocument** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  auto* document = new (std::nothrow) GKhdocDocument;
  if (document == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  *out = document;
  return STATUS_OK;
}

Status GKhdocDocument::AssembleHtmlDocument(const GHtmlOptions& options) {
  try {
    // All four elements are made before the Block check, but BASE and TITLE join the HEAD only
    // when the options ask for them.
    PtrHtmlBase base;
    PtrHtmlHead head;
    PtrHtmlText text;
    PtrHtmlTitle title;
    GLOG_CHECK(GHdoc_New(base));
    GLOG_CHECK(GHdoc_New(head));
    GLOG_CHECK(GHdoc_New(text));
    GLOG_CHECK(GHdoc_New(title));
    if (!block_) return GLOG_TRACE(STATUS_FAILURE);
    bool writeMeta = true;
    GLOG_CHECK(options.GetWriteMeta(&writeMeta));
    for (const HtmlMetaRow& row : kMetaRows) {
      // writeMeta starts true; when the options turn it off, only the two http-equiv rows are
      // skipped and the name rows remain.
      if (!row.isName && !writeMeta) continue;
      PtrHtmlMeta meta;
      GLOG_CHECK(GHdoc_New(meta));
      GLOG_CHECK(row.isName ? meta.PointeeRef().SetName(row.key) : meta.PointeeRef().SetHttpEquiv(row.key));
      GLOG_CHECK(meta.PointeeRef().SetContent(row.content));
      GLOG_CHECK(head.PointeeRef().AddChild(meta));
    }
    std::string baseUrl;
    GLOG_CHECK(options.GetBaseUrl(&baseUrl));
    // An empty base address writes no BASE element.
    if (!baseUrl.empty()) {
      GLOG_CHECK(base.PointeeRef().SetHref(baseUrl));
      GLOG_CHECK(head.PointeeRef().AddChild(base));
    }
    std::string titleText;
    bool hasTitle = false;
    GLOG_CHECK(options.GetTitle(&titleText, &hasTitle));
    // hasTitle alone decides, so an empty titleText with hasTitle true still adds a TITLE.
    if (hasTitle) {
      GLOG_CHECK(text.PointeeRef().SetText(titleText));
      GLOG_CHECK(title.PointeeRef().AddChild(text));
      GLOG_CHECK(head.PointeeRef().AddChild(title));
    }
    // The HEAD is installed before assembled is set, so a failure above leaves a fresh document
    // unassembled; the tests show that a second assembly replaces the earlier HEAD.
    GLOG_CHECK(SetHead(head));
    block_->assembled = true;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GKhdocDocument::Write(int depth, std::ostream& out, int* documentDialect, bool flat) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  // Writing is refused until AssembleHtmlDocument has succeeded, so no page goes out without its
  // HEAD.
  if (!block_->assembled) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  GLOG_CHECK(GHtmlHtml::Write(depth, out, documentDialect, flat));
  return STATUS_OK;
}

// The result comes only from CreateCopy, which refuses, so *out ends null and STATUS_NOT_SUPPORTED
// is returned.
Status GKhdocDocument::MakeCopy(GHtmlHtml** out) {
  if (out != nullptr) *out = nullptr;
  GKhdocDocument* copy = nullptr;
  const Status st = CreateCopy(&copy);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (out != nullptr) *out = copy;
  return STATUS_OK;
}

Status GKhdocDocument::CreateCopy(GKhdocDocument** out) {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

// There is no assembled check here, yet the tests still see STATUS_NOT_INITIALISED and empty
// output when an unassembled document goes through this call.
Status GKhdocDocument::WriteDocument(std::ostream& out, bool flat) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GHtmlHtml::WriteDocument(out, flat));
  return STATUS_OK;
}

Status GKhdocDocument::GetHead(PtrHtmlHead& out, bool* found) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  // Only the HEAD is guarded by assembly; the frameset and body lookups below check just the
  // Block.
  if (!block_->assembled) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  GLOG_CHECK(GHtmlHtml::GetHead(out, found));
  return STATUS_OK;
}

Status GKhdocDocument::GetFramesetN4(PtrHtmlFramesetN4& out, bool* found) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GHtmlHtml::GetFramesetN4(out, found));
  return STATUS_OK;
}

Status GKhdocDocument::GetFramesetMs4(PtrHtmlFramesetMs4& out, bool* found) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GHtmlHtml::GetFramesetMs4(out, found));
  return STATUS_OK;
}

Status GKhdocDocument::GetBody(PtrHtmlBody& out, bool* found) {
  if (!block_) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GHtmlHtml::GetBody(out, found));
  return STATUS_OK;
}
