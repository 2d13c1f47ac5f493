// The tip window's text keeps clear of its panel's sides, and the heading is drawn centred in
// the box the layout gives it: checked in the model's lines and in the pixels Qt draws.
#include <gtest/gtest.h>

#include "KELDialogs.h"
#include "tests/scripted_run.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#endif

using namespace kel;

namespace {

// The first and last columns of `pixels` that hold a colour other than `background`; -1 for none.
std::pair<int, int> InkedColumns(const auto& pixels, uint32_t background) {
  int first = -1, last = -1;
  for (int x = 0; x < pixels.Width; ++x)
    for (int y = 0; y < pixels.Height; ++y)
      if (pixels.At(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace

TEST(TipDialogSpacing, TipTextKeepsAMarginAndTheHeadingIsCentredInItsBox) {
  TKELTipTricks t(nullptr);
  t.Tips()->Add(
      "Words words words words words words words words words words words words words words words words "
      "words words words words words words words words words.");
  t.SetTipAlign(taLeftJustify);
  bool checked = false;
  RunScripted(TScript()
                  .Call([&](TForm& f) {
                    auto& d = dynamic_cast<TTipDialog&>(f);
                    TLabel* tip = d.TipLabel;
                    const int margin = tip->TextMargin();
                    EXPECT_GE(margin, 4);
                    ASSERT_GT(tip->Lines().size(), 2u);
                    for (const auto& line : tip->Lines())
                      EXPECT_LE(tip->TextExtent(line).cx, tip->Width() - 2 * margin);
                    checked = true;
#ifdef KEL_HAVE_QT
                    if (CurrentPlatform().Name() != "qt") return;
                    // On screen: no ink in the margins of the tip text, and the heading's ink as far
                    // from its box's left edge as from its right edge.
                    const auto text = GrabQtPeer(*tip);
                    const auto [first, last] = InkedColumns(text, static_cast<uint32_t>(ColorToRGB(clWhite)));
                    EXPECT_GE(first, margin);
                    EXPECT_LE(last, text.Width - 1 - margin);
                    auto* heading = dynamic_cast<TLabel*>(FindControl(d, "DidYouKnowLabel"));
                    ASSERT_NE(heading, nullptr);
                    heading->SetAutoSize(false);
                    heading->SetBounds(56, 18, 96, 14);  // the box of the layout, whatever the font's width
                    const auto head = GrabQtPeer(*heading);
                    const auto [left, right] = InkedColumns(head, static_cast<uint32_t>(ColorToRGB(clWhite)));
                    EXPECT_NEAR(left, head.Width - 1 - right, 2);
#endif
                  })
                  .Close(),
              [&] { return t.Execute(); });
  EXPECT_TRUE(checked);
}
