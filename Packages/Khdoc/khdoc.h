// The page document: an HTML root that assembles its own HEAD from the markup options and refuses
// to be written, or to give its HEAD, before that (5007).
//
// The HEAD holds, in order: META http-equiv "content-type" and "charset" (when the options write
// META rows), META name "AUTHOR" and "GENERATOR", BASE (with a base address), TITLE (with a title).
// The driver appends more to the HEAD and attaches the BODY, then writes the page through
// WriteDocument. A document is shared like every element but cannot be copied (5012).
#pragma once

#include <memory>

#include "Hdoc/hdoc.h"

class GHtmlOptions;

class GKhdocDocument : public GHtmlHtml {
 public:
  GKhdocDocument();
  ~GKhdocDocument() override;

  // Builds the HEAD from the options and makes it the first child; marks the document assembled.
  // A failure leaves the document unassembled.
  [[nodiscard]] Status AssembleHtmlDocument(const GHtmlOptions& options);

  [[nodiscard]] Status Write(int depth, std::ostream& out, int* documentDialect, bool flat) override;
  [[nodiscard]] Status MakeCopy(GHtmlHtml** out) override;
  [[nodiscard]] Status WriteDocument(std::ostream& out, bool flat) override;
  [[nodiscard]] Status GetHead(PtrHtmlHead& out, bool* found) override;
  [[nodiscard]] Status GetFramesetN4(PtrHtmlFramesetN4& out, bool* found) override;
  [[nodiscard]] Status GetFramesetMs4(PtrHtmlFramesetMs4& out, bool* found) override;
  [[nodiscard]] Status GetBody(PtrHtmlBody& out, bool* found) override;
  // Always 5012: a document is never copied.
  [[nodiscard]] virtual Status CreateCopy(GKhdocDocument** out);

 private:
  struct Block {
    bool assembled = false;
  };
  std::unique_ptr<Block> block_;
};

template <>
struct PtrTraits<GKhdocDocument> {
  static Status Clone(GKhdocDocument& object, GKhdocDocument** out) { return object.CreateCopy(out); }
  static Status Create(GKhdocDocument** out);
};

using PtrKhdocDocument = Ptr<GKhdocDocument>;

// A new document, not assembled (5001 when none can be made; *out stays null).
[[nodiscard]] Status GKhdoc_CreateDocument(GKhdocDocument** out);

inline Status PtrTraits<GKhdocDocument>::Create(GKhdocDocument** out) { return GKhdoc_CreateDocument(out); }
