/*
 * Tests TKELButtonDetails, an object that stores a button's caption, hint, flags, confirmation
 * settings and glyph, copies them onto an associated bitmap button or speed button, and raises
 * OnChange on every setter call. Subject builds a description tied to a bitmap button, a speed
 * button, nothing, or a plain component, and records each OnChange sender. Snap captures the five
 * values a control can mirror, so a test compares the state before and after. A glyph is stored as
 * a copy; a speed button also gets its image count from the glyph's width and height.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KELDialogs.h"

using namespace kel;

namespace {

// What a button control shows of the values a description mirrors.
struct ButtonState {
  std::string Caption, Hint;
  bool ShowHint = false, Visible = true, Enabled = true;
  // The defaulted comparison checks all five members one by one, which is what lets EXPECT_EQ
  // compare two snapshots.
  bool operator==(const ButtonState&) const = default;
};

// The braced list follows the member order of ButtonState: caption, hint, then the three flags.
ButtonState Snap(const TControl& c) { return {c.Caption(), c.Hint(), c.ShowHint(), c.Visible(), c.Enabled()}; }

// Prints a snapshot for gtest failure messages; the flags come out as bare digits, so a caption Go
// with no hint and the default flags shows as {Go||011}.
std::ostream& operator<<(std::ostream& os, const ButtonState& s) {
  return os << "{" << s.Caption << "|" << s.Hint << "|" << s.ShowHint << s.Visible << s.Enabled << "}";
}

// Nil means the description gets a null associated object; Other means it gets a component that is
// neither kind of button.
enum class Association { BitBtn, SpeedButton, Nil, Other };

// A description with its associated object, counting the OnChange notifications.
struct Subject {
  // Button and Other are declared before Details, so they are destroyed after it and the
  // description never outlives its associated object.
  std::unique_ptr<TControl> Button;
  std::unique_ptr<TComponent> Other;
  std::unique_ptr<TKELButtonDetails> Details;
  std::vector<TObject*> Senders;

  // At most one of Button and Other is created; for Nil both stay empty and associated stays null.
  explicit Subject(Association kind) {
    TObject* associated = nullptr;
    if (kind == Association::BitBtn) Button = std::make_unique<TBitBtn>(nullptr);
    if (kind == Association::SpeedButton) Button = std::make_unique<TSpeedButton>(nullptr);
    if (kind == Association::Other) Other = std::make_unique<TComponent>(nullptr);
    associated = Button ? static_cast<TObject*>(Button.get()) : Other.get();
    Details = std::make_unique<TKELButtonDetails>(associated);
    // The handler captures this, so every notification from the description is appended to this
    // Subject's Senders.
    Details->SetOnChange([this](TObject* Sender) { Senders.push_back(Sender); });
  }
  // dynamic_cast yields null when the button is the other kind or when there is none, so a test
  // must use the accessor that matches its Association.
  TBitBtn* Bit() const { return dynamic_cast<TBitBtn*>(Button.get()); }
  TSpeedButton* Speed() const { return dynamic_cast<TSpeedButton*>(Button.get()); }
};

// Marks pixel (0, 0) with a known colour so a copied glyph can be told apart from an empty or
// changed one; a zero width or height skips the pixel because there is none to set.
TBitmap Strip(int width, int height) {
  TBitmap bm;
  bm.SetSize(width, height);
  if (width > 0 && height > 0) bm.SetPixel(0, 0, 0x123456);
  return bm;
}

}  // namespace

TEST(ButtonDetails, StartsVisibleEnabledWithEmptyTextsAndAnEmptyGlyph) {
  TKELButtonDetails d(nullptr);
  EXPECT_TRUE(d.Visible());
  EXPECT_TRUE(d.Enabled());
  EXPECT_FALSE(d.ShowHint());
  EXPECT_FALSE(d.ConfirmOnPress());
  EXPECT_EQ(d.Caption(), "");
  EXPECT_EQ(d.Hint(), "");
  EXPECT_EQ(d.ConfirmMessage(), "");
  ASSERT_NE(d.Glyph(), nullptr);
  EXPECT_TRUE(d.Glyph()->Empty());
  EXPECT_FALSE(d.OnChange());

  // Published in this order, each value at its declared default on a fresh object.
  std::vector<std::string> names;
  // Properties come back in published order; class-typed ones such as Glyph are only named, not
  // checked against a default.
  for (const TPropInfo* p : d.ClassType().Properties()) {
    names.push_back(p->Name);
    if (p->Kind != TTypeKind::Class) {
      EXPECT_TRUE(p->IsDefault(d)) << p->Name;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Glyph", "Visible", "Enabled", "ConfirmOnPress", "ConfirmMessage",
                                             "Caption", "Hint", "ShowHint"}));
}

// Each setter stores, mirrors onto a bitmap button or a speed button as far as that control
// takes the value, and announces every call, an unchanged value included.
TEST(ButtonDetails, SettersStoreMirrorAndAnnounceEveryCall) {
  struct Case {
    const char* Name;
    std::function<void(TKELButtonDetails&)> Set;
    std::function<bool(const TKELButtonDetails&)> Stored;
    std::function<void(ButtonState&)> Effect;  // on a mirroring control
    // Which controls take the value: ShowHint reaches only a bitmap button, and both confirmation
    // settings reach neither control.
    bool OnBitBtn, OnSpeedButton;
  };
  const std::vector<Case> cases{
      {"Caption", [](auto& d) { d.SetCaption("Go"); }, [](auto& d) { return d.Caption() == "Go"; },
       [](ButtonState& s) { s.Caption = "Go"; }, true, true},
      {"Hint", [](auto& d) { d.SetHint("Press me"); }, [](auto& d) { return d.Hint() == "Press me"; },
       [](ButtonState& s) { s.Hint = "Press me"; }, true, true},
      {"ShowHint", [](auto& d) { d.SetSHint(true); }, [](auto& d) { return d.ShowHint(); },
       [](ButtonState& s) { s.ShowHint = true; }, true, false},
      {"Visible", [](auto& d) { d.SetVisible(false); }, [](auto& d) { return !d.Visible(); },
       [](ButtonState& s) { s.Visible = false; }, true, true},
      {"Enabled", [](auto& d) { d.SetEnabled(false); }, [](auto& d) { return !d.Enabled(); },
       [](ButtonState& s) { s.Enabled = false; }, true, true},
      {"ConfirmMessage", [](auto& d) { d.SetConfirmMessage("Sure?"); },
       [](auto& d) { return d.ConfirmMessage() == "Sure?"; }, nullptr, false, false},
      {"ConfirmOnPress", [](auto& d) { d.SetConfirmOnPress(true); }, [](auto& d) { return d.ConfirmOnPress(); },
       nullptr, false, false},
  };
  for (const Case& c : cases) {
    for (Association kind : {Association::BitBtn, Association::SpeedButton, Association::Nil, Association::Other}) {
      SCOPED_TRACE(std::string(c.Name) + " with association " + std::to_string(static_cast<int>(kind)));
      Subject s(kind);
      std::optional<ButtonState> expected;
      // The expected state starts as the button's state before any call, and Effect is applied
      // only where the control mirrors the value, so a non-mirroring control must come out
      // unchanged.
      if (s.Button) expected = Snap(*s.Button);
      const bool mirrors =
          (kind == Association::BitBtn && c.OnBitBtn) || (kind == Association::SpeedButton && c.OnSpeedButton);
      if (mirrors) c.Effect(*expected);

      c.Set(*s.Details);
      // The second call with an equal value must still notify and still repaint, which is why the
      // counts below are 2 and not 1.
      c.Set(*s.Details);  // the same value again

      EXPECT_TRUE(c.Stored(*s.Details));
      if (s.Button) {
        EXPECT_EQ(Snap(*s.Button), *expected);
        // Two repaints are expected for every button kind, whether or not that control takes the
        // value.
        EXPECT_EQ(s.Button->InvalidateCount(), 2);
      }
      // ASSERT stops this case before the two indexed reads if the count is wrong.
      ASSERT_EQ(s.Senders.size(), 2u);
      EXPECT_EQ(s.Senders[0], s.Details.get());
      EXPECT_EQ(s.Senders[1], s.Details.get());
    }
  }
}

// Setting through the reflection info goes through the same setters, so values loaded from a form
// are mirrored and announced; ordinal 1 sets ShowHint true.
TEST(ButtonDetails, PropertiesSetThroughReflectionAnnounceTooAsWhenAFormIsLoaded) {
  Subject s(Association::BitBtn);
  const TPropInfo* caption = s.Details->ClassType().FindProperty("Caption");
  const TPropInfo* showHint = s.Details->ClassType().FindProperty("ShowHint");
  caption->SetStr(*s.Details, "Loaded");
  showHint->SetOrd(*s.Details, 1);
  EXPECT_EQ(s.Bit()->Caption(), "Loaded");
  EXPECT_TRUE(s.Bit()->ShowHint());
  EXPECT_EQ(s.Senders.size(), 2u);
}

// With no button the call still announces; only the button kinds also count one repaint.
TEST(ButtonDetails, InvalidateRepaintsTheButtonAndAnnounces) {
  for (Association kind : {Association::BitBtn, Association::SpeedButton, Association::Nil}) {
    Subject s(kind);
    s.Details->Invalidate();
    if (s.Button) {
      EXPECT_EQ(s.Button->InvalidateCount(), 1);
    }
    ASSERT_EQ(s.Senders.size(), 1u);
    EXPECT_EQ(s.Senders[0], s.Details.get());
  }
}

TEST(ButtonDetails, GlyphIsCopiedAndMadeDormant) {
  Subject s(Association::Nil);
  // The handle is allocated first so the check below shows that assigning a glyph releases it.
  s.Details->Glyph()->AllocateHandle();
  TBitmap source = Strip(32, 16);
  s.Details->Setglyph(&source);
  EXPECT_EQ(s.Senders.size(), 1u);
  EXPECT_FALSE(s.Details->Glyph()->HandleAllocated());

  // Later changes of the source do not reach the stored copy.
  source.SetPixel(0, 0, 0xFFFFFF);
  source.SetSize(8, 8);
  EXPECT_EQ(s.Details->Glyph()->Width(), 32);
  EXPECT_EQ(s.Details->Glyph()->Height(), 16);
  EXPECT_EQ(s.Details->Glyph()->Pixel(0, 0), 0x123456u);

  // Nil empties the stored glyph.
  s.Details->SetGlyph(nullptr);
  EXPECT_TRUE(s.Details->Glyph()->Empty());
  EXPECT_EQ(s.Senders.size(), 2u);
}

// The button's glyph must be a separate object holding equal size and pixels, not the source
// bitmap itself.
TEST(ButtonDetails, GlyphReachesABitmapButtonAsACopy) {
  Subject s(Association::BitBtn);
  s.Bit()->SetNumGlyphs(2);
  TBitmap source = Strip(64, 16);
  s.Details->SetGlyph(&source);
  EXPECT_NE(s.Bit()->Glyph(), &source);
  EXPECT_EQ(s.Bit()->Glyph()->Width(), 64);
  EXPECT_EQ(s.Bit()->Glyph()->Pixel(0, 0), 0x123456u);
  EXPECT_EQ(s.Bit()->NumGlyphs(), 2);  // only a speed button counts images
  EXPECT_EQ(s.Bit()->InvalidateCount(), 1);
  s.Details->SetGlyph(nullptr);
  EXPECT_TRUE(s.Bit()->Glyph()->Empty());
}

// A speed button's glyph is a strip of square images: width div height of them. A glyph
// without a whole square image (nil, height 0, narrower than high) leaves the count alone.
TEST(ButtonDetails, SpeedButtonCountsTheSquareImagesOfItsGlyph) {
  // Expected is width div height when there is at least one whole square image, e.g. 64x16 gives 4
  // and 50x16 gives 3; otherwise the preset count of 3 is expected.
  struct Case {
    int Width, Height;
    bool Nil;
    int Expected;
  };
  const Case cases[] = {{64, 16, false, 4}, {16, 16, false, 1}, {50, 16, false, 3}, {0, 0, false, 3},
                        {40, 0, false, 3},  {16, 32, false, 3}, {0, 0, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Nil ? std::string("nil") : std::to_string(c.Width) + "x" + std::to_string(c.Height));
    Subject s(Association::SpeedButton);
    s.Speed()->SetNumGlyphs(3);
    TBitmap source = Strip(c.Width, c.Height);
    s.Details->SetGlyph(c.Nil ? nullptr : &source);
    EXPECT_EQ(s.Speed()->NumGlyphs(), c.Expected);
    // The speed button's glyph takes the source's size, or 0 by 0 when nil is assigned.
    EXPECT_EQ(s.Speed()->Glyph()->Width(), c.Nil ? 0 : c.Width);
    EXPECT_EQ(s.Speed()->Glyph()->Height(), c.Nil ? 0 : c.Height);
    EXPECT_EQ(s.Senders.size(), 1u);
  }
}

// The inner scope destroys the description before the check, so the caption must survive on the
// button.
TEST(ButtonDetails, DestroyingTheDescriptionLeavesTheButtonAlone) {
  TBitBtn button(nullptr);
  {
    TKELButtonDetails d(&button);
    d.SetCaption("Kept");
  }
  EXPECT_EQ(button.Caption(), "Kept");
}
