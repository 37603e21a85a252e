/*
 * Tests GKhdocDocument. The case table checks the HEAD written from default options and from
 * options with a base address and a title. The second test checks that an unassembled document
 * writes nothing and gives no HEAD. It also checks that a second assembly replaces the HEAD ahead
 * of an attached BODY, and that sharing through another pointer keeps one object while Clone is
 * refused.
 */
#include "Khdoc/khdoc.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Trans/trans.h"
#include "support/testenv.h"

namespace {

// Writes flat and returns the text, handing WriteDocument's status back through st so a test can
// check both.
std::string Written(GKhdocDocument& document, Status* st) {
  std::ostringstream out;
  *st = document.WriteDocument(out, true);
  return out.str();
}

TEST(Khdoc, HeadFromOptions) {
  testenv::LogScope log;
  const std::string meta =
      "<META content=\"text/html; charset=windows-1252\" http-equiv=\"content-type\">"
      "<META content=\"windows-1252\" http-equiv=\"charset\">";
  const std::string names =
      "<META content=\"Quellon Ltd.\" name=\"AUTHOR\"><META content=\"Quellon Ltd.\" name=\"GENERATOR\">";
  struct Case {
    const char* name;
    const char* title;  // null: none
    const char* base;   // empty: none
    std::string head;
  };
  // In the second case the ampersand in the title comes out as &#038;, and BASE precedes TITLE in
  // the order AssembleHtmlDocument adds them.
  const Case cases[] = {
      {"defaults", nullptr, "", meta + names},
      {"base and title", "A & B", "http://example.org/",
       meta + names + "<BASE href=\"http://example.org/\"><TITLE>A &#038; B</TITLE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GHtmlOptions options;
    if (c.title != nullptr) {
      ASSERT_EQ(options.SetTitle(c.title), STATUS_OK);
    }
    // The defaults case sets an empty base explicitly, which must yield no BASE.
    ASSERT_EQ(options.SetBaseUrl(c.base), STATUS_OK);
    PtrKhdocDocument document;
    ASSERT_EQ(GHdoc_New(document), STATUS_OK);
    ASSERT_EQ(document.PointeeRef().AssembleHtmlDocument(options), STATUS_OK);
    Status st = 0;
    EXPECT_EQ(Written(document.PointeeRef(), &st), "<HTML><HEAD>" + c.head + "</HEAD></HTML>");
    EXPECT_EQ(st, STATUS_OK);
  }
}

TEST(Khdoc, UnassembledReassembledAndNeverCopied) {
  testenv::LogScope log;
  PtrKhdocDocument document;
  ASSERT_EQ(GHdoc_New(document), STATUS_OK);
  Status st = 0;
  // Before assembly the write produces no text at all, not even the HTML tags.
  EXPECT_EQ(Written(document.PointeeRef(), &st), "");
  EXPECT_EQ(st, STATUS_NOT_INITIALISED);
  PtrHtmlHead head;
  bool found = false;
  EXPECT_EQ(document.PointeeRef().GetHead(head, &found), STATUS_NOT_INITIALISED);

  GHtmlOptions options;
  ASSERT_EQ(document.PointeeRef().AssembleHtmlDocument(options), STATUS_OK);
  PtrHtmlBody body;
  ASSERT_EQ(GHdoc_New(body), STATUS_OK);
  ASSERT_EQ(document.PointeeRef().SetBody(body), STATUS_OK);
  // A second assembly puts a new HEAD in the first one's place.
  ASSERT_EQ(options.SetTitle("T"), STATUS_OK);
  ASSERT_EQ(document.PointeeRef().AssembleHtmlDocument(options), STATUS_OK);
  const std::string page = Written(document.PointeeRef(), &st);
  ASSERT_EQ(st, STATUS_OK);
  EXPECT_NE(page.find("<TITLE>T</TITLE></HEAD><BODY></BODY></HTML>"), std::string::npos) << page;
  // Equal first and last positions of <HEAD> show the replaced HEAD was not kept beside the new
  // one.
  EXPECT_EQ(page.find("<HEAD>"), page.rfind("<HEAD>"));

  // Sharing never copies; an explicit copy is refused.
  PtrHtmlHtml root;
  // Assign shares the pointee, so both pointers hold the same address and nothing is copied.
  ASSERT_EQ(root.Assign(document.RawPointee()), STATUS_OK);
  EXPECT_EQ(root.RawPointee(), document.RawPointee());
  GHtmlElement* copy = nullptr;
  // Clone is refused with STATUS_NOT_SUPPORTED and copy stays null, matching CreateCopy.
  EXPECT_EQ(document.PointeeRef().Clone(&copy), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace
