/*
 * Checks how TPanel lays out aligned children inside its frame, and checks TStatusBar's default
 * placement and text. A panel's usable area is its bounds minus an inset taken from the border and
 * the bevel settings. Children aligned alTop, alClient or alBottom share that area in turn. Each
 * test builds the controls directly and reads their BoundsRect.
 */
#include "host/controls/Panels.h"

#include <gtest/gtest.h>

#include "host/controls/StdCtrls.h"

using namespace kel;

// Aligned children share what the border and the bevels leave free.
TEST(Panels, AlignedChildrenStayInsideBorderAndBevels) {
  // Inset is the expected frame width: BorderWidth plus BevelWidth once for each bevel that is not
  // bvNone. For example, the last row gives 5 + 2 + 2 = 9, and bvSpace counts as a bevel, so 3 + 3
  // = 6.
  struct Case {
    TPanelBevel Outer, Inner;
    int BevelWidth, BorderWidth, Inset;
  };
  const Case cases[] = {{bvRaised, bvNone, 1, 0, 1},
                        {bvLowered, bvLowered, 1, 0, 2},
                        {bvNone, bvNone, 1, 0, 0},
                        {bvRaised, bvSpace, 3, 0, 6},
                        {bvRaised, bvLowered, 2, 5, 9}};
  for (const Case& c : cases) {
    // Tags any failure with the row's inset, because all rows run in one test.
    SCOPED_TRACE(c.Inset);
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 200, 100);
    TLabel top(nullptr), rest(nullptr);
    // With AutoSize off, the labels keep the height given here, so only alignment decides their
    // size.
    top.SetAutoSize(false);
    rest.SetAutoSize(false);
    top.SetParent(&panel);
    rest.SetParent(&panel);
    top.SetHeight(30);
    top.SetAlign(alTop);
    rest.SetAlign(alClient);
    // Changing the frame after the children are in place lays them out again.
    panel.SetBevelOuter(c.Outer);
    panel.SetBevelInner(c.Inner);
    panel.SetBevelWidth(c.BevelWidth);
    panel.SetBorderWidth(c.BorderWidth);
    const int i = c.Inset;
    EXPECT_EQ(panel.FrameWidth(), i);
    // With inset 9, the top label spans 9 to 191 across and 9 to 39 down, and the client label
    // takes 39 to 91.
    EXPECT_EQ(top.BoundsRect(), (TRect{i, i, 200 - i, i + 30}));
    EXPECT_EQ(rest.BoundsRect(), (TRect{i, i + 30, 200 - i, 100 - i}));
  }
}

// A border of 10 alone is wider than half of the 8-pixel panel, so the area left for children
// would be negative; the child's size has to stop at zero.
TEST(Panels, TinyPanelNeverGivesChildrenANegativeSize) {
  TPanel panel(nullptr);
  panel.SetBevelInner(bvLowered);
  panel.SetBorderWidth(10);
  panel.SetBounds(0, 0, 8, 8);
  TLabel child(nullptr);
  child.SetAutoSize(false);
  child.SetParent(&panel);
  child.SetAlign(alClient);
  EXPECT_GE(child.Width(), 0);
  EXPECT_GE(child.Height(), 0);
}

TEST(Panels, StatusBarSitsAtTheFootAndShowsOnlyItsSimpleText) {
  TPanel parent(nullptr);
  parent.SetBevelOuter(bvNone);
  parent.SetBounds(0, 0, 300, 200);
  TPanel body(nullptr);
  body.SetParent(&parent);
  body.SetAlign(alClient);
  TStatusBar bar(nullptr);
  bar.SetParent(&parent);
  EXPECT_EQ(bar.Align(), alBottom);
  // The bar takes alBottom by itself with a height of 19, so it spans 181 to 200, and the
  // client-aligned body keeps the 181 pixels above it.
  EXPECT_EQ(bar.BoundsRect(), (TRect{0, 200 - 19, 300, 200}));
  EXPECT_EQ(body.BoundsRect(), (TRect{0, 0, 300, 200 - 19}));
  bar.SetSimpleText("Ready");
  // Simple text is stored but not shown until SimplePanel is switched on.
  EXPECT_EQ(bar.Text(), "");
  bar.SetSimplePanel(true);
  EXPECT_EQ(bar.Text(), "Ready");
}
