// Message boxes and dialogs show the desktop icon theme's pictures; an application's own icon
// still wins where the dialog shows the application's icon.
#include <gtest/gtest.h>

#include "KELDialogs.h"
#include "host/dialogs/Dialogs.h"
#include "host/system/SysCalls.h"
#include "platforms/headless/HeadlessPlatform.h"
#include "tests/scripted_run.h"

using namespace kel;

namespace {

// The theme name of the icon in the window's image control `image`, and whether its pixels
// are the generic program icon's.
struct TShownIcon {
  std::string Theme;
  bool Generic = false;
};
TShownIcon ShownIcon(TForm& f, const char* image) {
  auto* picture = static_cast<TImage*>(FindControl(f, image))->Picture();
  auto* icon = dynamic_cast<TIcon*>(picture->Graphic());
  if (!icon) return {"(not an icon)", false};
  TIcon generic;
  MakeDefaultIcon(generic);
  return {icon->ThemeName(), icon->Pixels() == generic.Pixels()};
}

bool OnQt() { return CurrentPlatform().Name() == "qt"; }

}  // namespace

TEST(IconsOnPlatform, MessageBoxesShowTheThemesIconForTheirType) {
  struct Case {
    TMsgDlgType type;
    const char* theme;
  } cases[] = {{mtError, "dialog-error"},
               {mtWarning, "dialog-warning"},
               {mtInformation, "dialog-information"},
               {mtConfirmation, "dialog-question"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    TShownIcon shown;
    RunScripted(TScript().Call([&](TForm& f) { shown = ShownIcon(f, "Image"); }).Click("OK"),
                [&] { return MessageDlg("Text", c.type, {mbOK}, 0); });
    EXPECT_EQ(shown.Theme, c.theme);
    // Qt gives the theme's picture or the style's own, never the generic placeholder.
    EXPECT_EQ(shown.Generic, !OnQt());
  }
}

TEST(IconsOnPlatform, LoginWindowsShowThePasswordIconUnlessTheApplicationHasItsOwn) {
  TIcon saved;
  saved.Assign(Application->Icon());
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "own icon" : "generic icon");
    if (own) {
      Application->Icon()->SetSize(16, 16);
      Application->Icon()->SetPixel(3, 3, 0x00FF00);
    }
    TKELPasswordDlg dlg(nullptr);
    TShownIcon shown;
    RunScripted(TScript().Call([&](TForm& f) { shown = ShownIcon(f, "Image1"); }).Click("BitBtn2"),
                [&] { return dlg.Execute(); });
    EXPECT_EQ(shown.Theme, own ? "" : "dialog-password");
    if (own) {
      EXPECT_FALSE(shown.Generic);
    }
  }
  Application->Icon()->Assign(&saved);
}

TEST(IconsOnPlatform, TheHeadlessPlatformNotesTheIconsAskedFor) {
  auto* headless = dynamic_cast<HeadlessPlatform*>(&CurrentPlatform());
  if (!headless) GTEST_SKIP() << "a headless record";
  headless->ThemeIconsAsked.clear();
  RunScripted(TScript().Click("OK"), [] { return MessageDlg("Text", mtError, {mbOK}, 0); });
  RunScripted(TScript().Click("OK"), [] { return ShellAboutA(0, "Title#App", "", 0); });
  EXPECT_EQ(headless->ThemeIconsAsked, (std::vector<std::string>{"dialog-error", "help-about"}));
}
