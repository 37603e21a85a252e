/*
 * Unit tests of the filter nodes alone, with no engine table. They cover a fresh root's masks and
 * mode, how FitToView sets the root's supported parts from whether a view has a build definition,
 * and how selections are checked against the supported masks. They also check that restrictions
 * are set only through the name setters, and that child filters are stored and read back as deep
 * copies. MasksOf reads all four masks of any node; FakeView answers only the build-definition
 * question.
 */
#include "Kvfilt/kvfilt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A view source whose only answer is the fixed flag given at construction.
class FakeView : public GFilterViewSource {
 public:
  explicit FakeView(bool has) : has_(has) {}
  Status HasBuildDefinition(bool* out) const override {
    *out = has_;
    return STATUS_OK;
  }

 private:
  bool has_;
};

// Reads supported attributes, selected attributes, supported parts and selected parts. The
// brace-initialized expectations below list them in this same order. A failing getter is recorded
// as a test failure, but the masks are still returned.
GFilterMasks MasksOf(const GFilterNode& node) {
  GFilterMasks m;
  EXPECT_EQ(node.GetSupportedAttributes(&m.supportedAttributes), STATUS_OK);
  EXPECT_EQ(node.GetSelectedAttributes(&m.selectedAttributes), STATUS_OK);
  EXPECT_EQ(node.GetSupportedParts(&m.supportedParts), STATUS_OK);
  EXPECT_EQ(node.GetSelectedParts(&m.selectedParts), STATUS_OK);
  return m;
}

TEST(ViewFilter, RootSupportsNothingUntilFitted) {
  GViewFilter root;
  // A fresh root supports all sixteen attribute bits and no parts, and its mode is 1. That is why
  // the table-file setter is refused just below.
  EXPECT_EQ(MasksOf(root), (GFilterMasks{0xFFFF, 0, 0, 0}));
  std::int32_t mode = 0;
  ASSERT_EQ(root.GetMode(&mode), STATUS_OK);
  EXPECT_EQ(mode, 1);
  GTableFileFilter tableFile;
  GExtractFilter extract;
  EXPECT_EQ(root.SetTableFileFilter(tableFile), STATUS_KVFILT_PART_NOT_SUPPORTED);

  // No build definition: the extract stays out.
  ASSERT_EQ(root.SelectParts(0), STATUS_OK);
  ASSERT_EQ(root.FitToView(FakeView(false), false), STATUS_OK);
  // Without a definition, every part bit except 0x1 is supported. The extract setter is then
  // refused while the table-file setter succeeds.
  EXPECT_EQ(MasksOf(root).supportedParts, 0xFFFEu);
  EXPECT_EQ(root.SetExtractFilter(extract), STATUS_KVFILT_PART_NOT_SUPPORTED);
  EXPECT_EQ(root.SetTableFileFilter(tableFile), STATUS_OK);

  // Keeping starts from the present parts and clears the selection.
  ASSERT_EQ(root.SetSupportedParts(2), STATUS_OK);
  ASSERT_EQ(root.SelectParts(2), STATUS_OK);
  // With keeping on, supported parts stay at 2 even though the view has a definition, and the
  // selection of 2 becomes 0.
  ASSERT_EQ(root.FitToView(FakeView(true), true), STATUS_OK);
  EXPECT_EQ(MasksOf(root), (GFilterMasks{0xFFFF, 0, 2, 0}));
  ASSERT_EQ(root.FitToView(FakeView(true), false), STATUS_OK);
  // Without keeping, a view with a definition gets all sixteen part bits.
  EXPECT_EQ(MasksOf(root).supportedParts, 0xFFFFu);
  EXPECT_EQ(root.SetExtractFilter(extract), STATUS_OK);

  // Only a non-zero option makes the filter writable.
  ASSERT_EQ(root.SetOption(0), STATUS_OK);
  ASSERT_EQ(root.GetMode(&mode), STATUS_OK);
  EXPECT_EQ(mode, 1);
  // Only this non-zero option turns the mode to 0, the mode GKvfilt_ListContents requires.
  ASSERT_EQ(root.SetOption(1), STATUS_OK);
  ASSERT_EQ(root.GetMode(&mode), STATUS_OK);
  EXPECT_EQ(mode, 0);
}

// Checks selections against the supported masks, and shows what narrowing those masks does to the
// existing selections.
TEST(ViewFilter, SelectionsStayWithinWhatIsSupported) {
  GSummaryFilter node;
  ASSERT_EQ(node.SelectParts(2), STATUS_OK);
  ASSERT_EQ(node.SelectAttributes(0x3037), STATUS_OK);
  EXPECT_EQ(node.SelectParts(0x10000), STATUS_KVFILT_PART_NOT_SUPPORTED);
  EXPECT_EQ(node.SelectAttributes(0x10001), STATUS_KVFILT_ATTRIBUTE_NOT_SUPPORTED);
  // After the two refusals, the earlier selections of 0x3037 and part 2 are still in place.
  EXPECT_EQ(MasksOf(node), (GFilterMasks{0xFFFF, 0x3037, 0xFFFF, 2}));  // refusals change nothing

  ASSERT_EQ(node.SetSupportedParts(3), STATUS_OK);
  ASSERT_EQ(node.SetSupportedAttributes(0xFF), STATUS_OK);
  // Narrowing the supported masks clears the selections completely, even bits still supported:
  // 0x3037 kept its 0x37 bits inside 0xFF, yet its selection becomes 0; part 2 lay inside 3, yet
  // its selection also becomes 0.
  EXPECT_EQ(MasksOf(node), (GFilterMasks{0xFF, 0, 3, 0}));
  // RequirePart checks only the supported parts: 2 lies inside 3, and 4 does not.
  EXPECT_EQ(node.RequirePart(2), STATUS_OK);
  EXPECT_EQ(node.RequirePart(4), STATUS_KVFILT_PART_NOT_SUPPORTED);

  GCellDataFilter other;
  // Assign copies all four masks across node types, here from a summary filter to a cell-data
  // filter.
  ASSERT_EQ(other.Assign(node), STATUS_OK);
  EXPECT_EQ(MasksOf(other), MasksOf(node));

  // Statistics: nothing alone; what its owner offers inside it.
  GStatisticsFilter alone;
  // A stand-alone statistics node supports no attributes. Each owner's getter sets the supported
  // attributes to that owner's own set.
  EXPECT_EQ(alone.SelectAttributes(1), STATUS_KVFILT_ATTRIBUTE_NOT_SUPPORTED);
  GStatisticsFilter statistics;
  GTableFileFilter tableFile;
  ASSERT_EQ(tableFile.GetStatisticsFilter(&statistics), STATUS_OK);
  EXPECT_EQ(statistics.SelectAttributes(0x2951), STATUS_OK);
  // A selection with any bit outside the table file's supported set is refused as a whole.
  EXPECT_EQ(statistics.SelectAttributes(0x2972), STATUS_KVFILT_ATTRIBUTE_NOT_SUPPORTED);
  GExtractFilter extract;
  ASSERT_EQ(extract.GetStatisticsFilter(&statistics), STATUS_OK);
  // Reloading the same object from another owner replaces the earlier supported attributes.
  EXPECT_EQ(MasksOf(statistics).supportedAttributes, 0xEF4u);
  GSourceFieldFilter field;
  ASSERT_EQ(field.GetStatisticsFilter(&statistics), STATUS_OK);
  EXPECT_EQ(MasksOf(statistics).supportedAttributes, 0x3EFAu);
}

// Part 1 is the restriction bit. It cannot be selected directly, and only the name setters add it.
TEST(ViewFilter, RestrictionsAreSetByNameOnly) {
  GDimensionFilter dimension;
  GItemFilter item;
  GSourceFieldFilter field;
  std::string text;
  EXPECT_EQ(item.GetItemCode(&text), STATUS_KVFILT_NOT_RESTRICTED);
  EXPECT_EQ(dimension.GetDimensionName(&text), STATUS_KVFILT_NOT_RESTRICTED);
  EXPECT_EQ(field.GetFieldName(&text), STATUS_KVFILT_NOT_RESTRICTED);
  for (GFilterNode* node : {static_cast<GFilterNode*>(&dimension), static_cast<GFilterNode*>(&item),
                            static_cast<GFilterNode*>(&field)}) {
    // Selecting part 1 fails whether it comes alone or together with part 2.
    EXPECT_EQ(node->SelectParts(3), STATUS_KVFILT_RESTRICT_BY_NAME);
    EXPECT_EQ(node->SelectParts(1), STATUS_KVFILT_RESTRICT_BY_NAME);
    EXPECT_EQ(node->SelectParts(2), STATUS_OK);
  }
  ASSERT_EQ(dimension.SetDimensionName("Region"), STATUS_OK);
  ASSERT_EQ(item.SetItemCode("R03"), STATUS_OK);
  ASSERT_EQ(field.SetFieldName("AGE"), STATUS_OK);
  // The name setter adds part 1 to the selected part 2, which gives 3.
  EXPECT_EQ(MasksOf(dimension).selectedParts, 3u);
  ASSERT_EQ(dimension.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "Region");
  ASSERT_EQ(item.GetItemCode(&text), STATUS_OK);
  EXPECT_EQ(text, "R03");
  ASSERT_EQ(field.GetFieldName(&text), STATUS_OK);
  EXPECT_EQ(text, "AGE");

  // Selecting parts again drops the restriction.
  ASSERT_EQ(dimension.SelectParts(2), STATUS_OK);
  EXPECT_EQ(dimension.GetDimensionName(&text), STATUS_KVFILT_NOT_RESTRICTED);

  // No restriction where part 1 is not supported.
  ASSERT_EQ(item.SetSupportedParts(2), STATUS_OK);
  // With part 1 unsupported, the setter is refused and no restriction is recorded.
  EXPECT_EQ(item.SetItemCode("R04"), STATUS_KVFILT_PART_NOT_SUPPORTED);
  EXPECT_EQ(item.GetItemCode(&text), STATUS_KVFILT_NOT_RESTRICTED);
}

// The item-notes page's filter, built bottom-up as its page does, reads back whole; the filter
// holds copies, so later changes to the caller's nodes do not reach it.
TEST(ViewFilter, ChildrenRoundTripAsCopies) {
  GItemFilter item;
  ASSERT_EQ(item.SelectAttributes(15), STATUS_OK);
  ASSERT_EQ(item.SetItemCode("R03"), STATUS_OK);
  GDimensionFilter dimension;
  ASSERT_EQ(dimension.SelectParts(2), STATUS_OK);
  ASSERT_EQ(dimension.SetDimensionName("Region"), STATUS_OK);
  ASSERT_EQ(dimension.SetItemFilter(item), STATUS_OK);
  GTableFileFilter tableFile;
  ASSERT_EQ(tableFile.SelectParts(2), STATUS_OK);
  ASSERT_EQ(tableFile.SetDimensionFilter(dimension), STATUS_OK);
  GViewFilter root;
  ASSERT_EQ(root.SetOption(1), STATUS_OK);
  ASSERT_EQ(root.SetSupportedParts(2), STATUS_OK);
  ASSERT_EQ(root.SelectParts(2), STATUS_OK);
  ASSERT_EQ(root.SetTableFileFilter(tableFile), STATUS_OK);

  // These changes come after the children were set, so the checks below show the stored copies
  // keep R03 and Region.
  ASSERT_EQ(item.SetItemCode("R04"), STATUS_OK);
  ASSERT_EQ(dimension.SetDimensionName("Age"), STATUS_OK);

  GTableFileFilter tf;
  GDimensionFilter df;
  GItemFilter itf;
  ASSERT_EQ(root.GetTableFileFilter(&tf), STATUS_OK);
  EXPECT_EQ(MasksOf(tf).selectedParts, 2u);
  ASSERT_EQ(tf.GetDimensionFilter(&df), STATUS_OK);
  // Selected parts 3 means part 2 plus the restriction bit added by SetDimensionName.
  EXPECT_EQ(MasksOf(df), (GFilterMasks{0xFFFF, 0, 0xFFFF, 3}));
  std::string text;
  ASSERT_EQ(df.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "Region");
  ASSERT_EQ(df.GetItemFilter(&itf), STATUS_OK);
  // Part 1 comes only from SetItemCode; this item filter never called SelectParts.
  EXPECT_EQ(MasksOf(itf), (GFilterMasks{0xFFFF, 15, 0xFFFF, 1}));
  ASSERT_EQ(itf.GetItemCode(&text), STATUS_OK);
  EXPECT_EQ(text, "R03");

  // A whole filter copies deeply too.
  GViewFilter copy(root);
  ASSERT_EQ(root.GetTableFileFilter(&tf), STATUS_OK);
  // Replacing the root's dimension filter after copying leaves the copy's Region restriction in
  // place.
  ASSERT_EQ(tf.SetDimensionFilter(GDimensionFilter()), STATUS_OK);
  ASSERT_EQ(root.SetTableFileFilter(tf), STATUS_OK);
  ASSERT_EQ(copy.GetTableFileFilter(&tf), STATUS_OK);
  ASSERT_EQ(tf.GetDimensionFilter(&df), STATUS_OK);
  ASSERT_EQ(df.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "Region");

  // A setter whose part is not supported changes nothing.
  ASSERT_EQ(tf.SetSupportedParts(1), STATUS_OK);
  EXPECT_EQ(tf.SetDimensionFilter(GDimensionFilter()), STATUS_KVFILT_PART_NOT_SUPPORTED);
  ASSERT_EQ(tf.GetDimensionFilter(&df), STATUS_OK);
  ASSERT_EQ(df.GetDimensionName(&text), STATUS_OK);
  EXPECT_EQ(text, "Region");
}

}  // namespace
