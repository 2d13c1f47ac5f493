// Ownership that cannot go wrong: graphics objects copy deeply or not at all, scope guards run on
// every way out, and broken invariants stop checked builds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "KELDialogs.h"
#include "host/base/Assert.h"
#include "host/base/ScopeGuard.h"
#include "host/controls/ExtCtrls.h"
#include "host/graphics/Graphics.h"

using namespace kel;

// Objects that own others through pointers cannot be copied: a copy would free them twice.
static_assert(!std::is_copy_constructible_v<TPicture> && !std::is_copy_assignable_v<TPicture>);
static_assert(!std::is_copy_constructible_v<TCanvas> && !std::is_copy_assignable_v<TCanvas>);
static_assert(!std::is_copy_constructible_v<TKELButtonDetails>);
static_assert(!std::is_copy_constructible_v<TImage> && !std::is_copy_constructible_v<TForm>);
// Values copy deeply; assigning goes through Assign, which tells the listeners.
static_assert(std::is_copy_constructible_v<TFont> && !std::is_copy_assignable_v<TFont>);
static_assert(std::is_copy_constructible_v<TBitmap> && !std::is_copy_assignable_v<TBitmap>);

TEST(Ownership, CopiesOfGraphicsAreDeepAndKeepNoListener) {
  int told = 0;
  TFont font;
  font.SetSize(10);
  font.SetOnChange([&](TObject*) { ++told; });
  TFont copy = font;
  copy.SetSize(20);
  EXPECT_EQ(font.Size(), 10);
  EXPECT_EQ(told, 0);  // the original's listener did not hear the copy
  EXPECT_FALSE(copy.OnChange());

  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  bitmap.SetPixel(0, 0, 0x123456);
  TBitmap other = bitmap;
  other.SetPixel(0, 0, 0xabcdef);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x123456u);
  EXPECT_EQ(other.Pixel(0, 0), 0xabcdefu);
}

TEST(Ownership, PictureHoldsItsOwnCopyOfAGraphic) {
  TPicture picture;
  {
    TBitmap bitmap;
    bitmap.SetSize(3, 1);
    picture.SetGraphic(&bitmap);
  }
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->Width(), 3);
  TPicture second;
  second.Assign(&picture);
  EXPECT_NE(second.Graphic(), picture.Graphic());
  EXPECT_EQ(second.Graphic()->Width(), 3);
  EXPECT_EQ(picture.Bitmap(), picture.Graphic());  // already a bitmap: kept
}

TEST(Ownership, ScopeGuardRunsOnEveryWayOut) {
  int restored = 0;
  {
    TScopeGuard guard([&] { ++restored; });
  }
  EXPECT_EQ(restored, 1);
  EXPECT_THROW(
      {
        TScopeGuard guard([&] { ++restored; });
        throw std::runtime_error("out");
      },
      std::runtime_error);
  EXPECT_EQ(restored, 2);
}

TEST(Ownership, BrokenInvariantStopsACheckedBuild) {
#if KEL_ASSERTS_ON
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(KEL_ASSERT(1 + 1 == 3), "invariant broken: 1 \\+ 1 == 3");
#else
  GTEST_SKIP() << "invariants are compiled away in release builds";
#endif
}
