// The library's own about box and the bitmaps built into the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "KELDialogsLinks.h"
#include "host/controls/Buttons.h"
#include "host/controls/ExtCtrls.h"
#include "host/system/SysCalls.h"
#include "resources/KELResources.h"
#include "scripted_run.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#endif

using namespace kel;

namespace {

// True when the running platform reports the name qt; tests use it to skip figures tied to the
// headless platform's metrics or to run checks that need Qt peers.
bool OnQt() { return CurrentPlatform().Name() == "qt"; }

// Keeps only the ShellExecuteA entries, in recorded order; a test calls ClearSysCalls first so
// calls made by earlier tests are not counted.
std::vector<TSysCall> ShellExecuteCalls() {
  std::vector<TSysCall> out;
  for (const auto& c : RecordedSysCalls())
    if (c.Name == "ShellExecuteA") out.push_back(c);
  return out;
}

}  // namespace

// The layout in the headless platform's metrics: "W" is 13 pixels high and 6 wide.
TEST(AboutBox, LayoutFollowsTheTextHeightOfTheWindowFont) {
  if (OnQt()) GTEST_SKIP() << "the figures are the headless platform's metrics";
  struct Expected {
    const char* name;
    const char* cls;
    int left, top, width, height;  // -1: follows the caption (automatic size)
  };
  // h = 13, h div 2 = 6; R is the measuring text's width; CW = R + 160.
  std::string caption;
  int clientWidth = 0, clientHeight = 0, measured = 0;
  std::vector<std::string> order;
  std::vector<Expected> seen;
  TRect pictureRect;
  TFormBorderStyle border = bsNone;
  TBorderIcons icons{biSystemMenu};
  bool keyPreview = false, defaultButton = false;
  TPosition position = poDesigned;
  TModalResult buttonResult = mrNone;
  // The Call step runs while the box is shown and copies everything into locals, then Enter
  // presses the default button; RunScripted returns what ShowDialogsAbout returns.
  const bool result = RunScripted(TScript()
                                      .Call([&](TForm& f) {
                                        caption = f.Caption();
                                        clientWidth = f.ClientWidth(), clientHeight = f.ClientHeight();
                                        // The frame's width is taken as R, the measured text
                                        // width, so the expected client width is measured + 160.
                                        measured = FindControl(f, "LinkFrame")->Width();
                                        border = f.BorderStyle(), icons = f.BorderIcons(), keyPreview = f.KeyPreview(),
                                        position = f.Position();
                                        // Controls are visited in creation order; names go to
                                        // order and geometry to seen, so the two vectors line up
                                        // index by index.
                                        for (TControl* c : AllControls(f)) {
                                          order.push_back(c->Name());
                                          seen.push_back({"", "", c->Left(), c->Top(), c->Width(), c->Height()});
                                        }
                                        auto* button = static_cast<TBitBtn*>(FindControl(f, "OkButton"));
                                        defaultButton = button->Default(), buttonResult = button->ModalResult();
                                        pictureRect = static_cast<TImage*>(FindControl(f, "Picture"))->PictureRect();
                                      })
                                      .Key("Enter"),
                                  [] { return ShowDialogsAbout(); });
  EXPECT_TRUE(result);
  EXPECT_FALSE(caption.empty());
  EXPECT_EQ(border, bsSingle);
  EXPECT_TRUE(icons.Empty());
  EXPECT_TRUE(keyPreview);
  EXPECT_EQ(position, poScreenCenter);
  EXPECT_TRUE(defaultButton);
  // The box reports true here even though the default button's modal result is mrCancel.
  EXPECT_EQ(buttonResult, mrCancel);
  EXPECT_EQ(clientHeight, 251);
  EXPECT_EQ(clientWidth, measured + 160);
  const int CW = clientWidth;
  // Worked figures: LinkFrame's top is 7 * 13 + 6 + 2 = 99, and with a measured width of 200 the
  // client width is 360, the OK button's left 280 and BottomLine's width 354.
  const std::vector<Expected> expected = {
      {"OkButton", "TBitBtn", CW - 80, 223, 75, 23},
      {"Title", "TLabel", 157, 6, -1, -1},
      {"Version", "TLabel", 157, 26, -1, -1},
      {"Purpose", "TLabel", 157, 52, -1, -1},
      {"Purpose2", "TLabel", 157, 65, -1, -1},
      {"Licence", "TLabel", 157, 78, -1, -1},
      {"LinkFrame", "TBevel", 157, 7 * 13 + 6 + 2, measured, 78},
      {"HomeIntro", "TLabel", 162, 104, -1, -1},
      {"HomeLink", "TLabel", 170, 117, -1, -1},
      {"SupportIntro", "TLabel", 162, 143, -1, -1},
      {"SupportLink", "TLabel", 170, 156, -1, -1},
      {"Notice", "TLabel", 157, 195, -1, -1},
      {"BottomLine", "TBevel", 3, 214, CW - 6, 50},
      {"Copyright", "TLabel", 3, 221, -1, -1},
      {"Thanks", "TLabel", 3, 234, -1, -1},
      {"Picture", "TImage", 0, 0, 156, 214},
  };
  // ASSERT stops the test before the indexed loop could read past the end of order or seen.
  ASSERT_EQ(order.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(order[i], expected[i].name) << "creation order";
    EXPECT_EQ(seen[i].left, expected[i].left);
    EXPECT_EQ(seen[i].top, expected[i].top);
    // A negative width or height marks a caption-sized label, whose measurement is not compared.
    if (expected[i].width >= 0) {
      EXPECT_EQ(seen[i].width, expected[i].width);
    }
    if (expected[i].height >= 0) {
      EXPECT_EQ(seen[i].height, expected[i].height);
    }
  }
  // The 200-pixel bitmap centred in the 214-pixel image: 7 pixels above and below.
  EXPECT_EQ(pictureRect.Top, 7);
  // Bottom must be 207, which is 7 above plus the 200-pixel height.
  EXPECT_EQ(214 - pictureRect.Bottom, 7);
  // Left is 3 because the 150-pixel-wide bitmap is centred in the 156-pixel-wide image: (156 -
  // 150) / 2.
  EXPECT_EQ(pictureRect.Left, 3);
  // No component is left under Application once the box has closed, so the dialog form was freed.
  EXPECT_EQ(Application->ComponentCount(), 0) << "the window is freed";
}

// The seven controls' looks are captured while the box is shown; the OK click closes it before any
// assertion runs.
TEST(AboutDialog, FontsColoursAndCursorsOfItsLabels) {
  struct Look {
    TFontStyles style;
    int size;
    TColor font, back;
    TCursor cursor;
  };
  std::map<std::string, Look> looks;
  RunScripted(
      TScript()
          .Call([&](TForm& f) {
            for (const char* name : {"Title", "Version", "HomeLink", "SupportLink", "Notice", "Thanks", "Picture"}) {
              TControl* c = FindControl(f, name);
              looks[name] = {c->Font()->Style(), c->Font()->Size(), c->Font()->Color(), c->Color(), c->Cursor()};
            }
          })
          .Click("OkButton"),
      [] { return ShowDialogsAbout(); });
  EXPECT_EQ(looks["Title"].style, (TFontStyles{fsBold}));
  EXPECT_EQ(looks["Title"].size, 10);
  EXPECT_EQ(looks["Version"].style, TFontStyles{});
  EXPECT_EQ(looks["Version"].size, 8);
  for (const char* link : {"HomeLink", "SupportLink"}) {
    SCOPED_TRACE(link);
    // The parentheses keep the comma inside the braced list from splitting the macro's arguments.
    EXPECT_EQ(looks[link].style, (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(looks[link].font, clBlue);
    EXPECT_EQ(looks[link].cursor, crHandPoint);
  }
  EXPECT_EQ(looks["Notice"].font, clWhite);
  EXPECT_EQ(looks["Notice"].back, clRed);
  EXPECT_EQ(looks["Notice"].style, (TFontStyles{fsBold}));
  EXPECT_EQ(looks["Thanks"].style, (TFontStyles{fsBold}));
  EXPECT_EQ(looks["Picture"].cursor, crHandPoint);
}

// Escape answers the button whose Cancel flag is set, which must be OkButton, and the box still
// reports true.
TEST(AboutDialog, EscapeAnswersItsCancelButton) {
  bool cancel = false;
  EXPECT_TRUE(
      RunScripted(TScript()
                      .Call([&](TForm& f) { cancel = static_cast<TBitBtn*>(FindControl(f, "OkButton"))->Cancel(); })
                      .Key("Escape"),
                  [] { return ShowDialogsAbout(); }))
      << "closed with the button's result, Cancel";
  EXPECT_TRUE(cancel);
}

// The picture and link clicks leave the box open; only the final click on OkButton closes it, so
// exactly three ShellExecuteA calls are expected.
TEST(AboutDialog, PictureAndFirstLinkOpenTheSameTargetAndTheBoxStaysOpen) {
  ClearSysCalls();
  std::string homeCaption;
  const bool result = RunScripted(TScript()
                                      .Click("Picture")
                                      .Click("HomeLink")
                                      .Click("SupportLink")
                                      .Call([&](TForm& f) { homeCaption = FindControl(f, "HomeLink")->Caption(); })
                                      .Click("OkButton"),
                                  [] { return ShowDialogsAbout(); });
  EXPECT_TRUE(result);
  const auto calls = ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 3u);
  // The expected record for the first link is built from its own caption quoted by JsonQuote, so
  // the test does not depend on where the README is installed.
  const std::string home = R"({"call":"ShellExecuteA","hwnd":0,"lpOperation":null,"lpFile":)" + JsonQuote(homeCaption) +
                           R"(,"lpParameters":null,"lpDirectory":null,"nShowCmd":10})";
  EXPECT_EQ(calls[0].Json(), home) << "the picture opens target A, the caption of the first link";
  EXPECT_EQ(calls[1].Json(), home);
  // The third call only has to differ from the first and contain the quoted project address.
  EXPECT_NE(calls[2].Json(), home) << "the second link has a target of its own";
  EXPECT_NE(calls[2].Json().find(JsonQuote(KEL_PROJECT_URL)), std::string::npos) << "the project's address";
  EXPECT_EQ(homeCaption.rfind("file:///", 0), 0u) << "the README as installed: " << homeCaption;
  EXPECT_NE(homeCaption.find("/README.md"), std::string::npos) << homeCaption;
}

TEST(AboutBox, TextsAreNotInTheProgramAsPlainText) {
  std::vector<std::string> texts;
  RunScripted(TScript()
                  .Call([&](TForm& f) {
                    texts = {f.Caption(), FindControl(f, "HomeLink")->Caption(), FindControl(f, "Thanks")->Caption()};
                  })
                  .Click("OkButton"),
              [] { return ShowDialogsAbout(); });
  // Reads the running test executable's own bytes through the Linux /proc entry.
  std::ifstream exe("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(exe)), {});
  // The size floor keeps an empty or failed read from making every search below pass without
  // checking anything.
  ASSERT_GT(image.size(), 100000u);
  for (const auto& t : texts) {
    // Texts of ten bytes or fewer are refused because a short string could turn up in the image by
    // chance.
    ASSERT_GT(t.size(), 10u);
    EXPECT_EQ(image.find(t), std::string::npos) << t;
  }
}

// The registered bitmap's bytes are saved first so each case can replace the resource and the real
// one is put back at the end.
TEST(AboutBox, WithoutItsBitmapTheBoxStillOpens) {
  RegisterKELResources();
  const std::vector<uint8_t> saved = *FindBitmapResource(KELAboutBitmapName);
  // Missing, or there but damaged (cut short, not a bitmap at all).
  const std::vector<std::vector<uint8_t>> cases = {
      {}, std::vector<uint8_t>(saved.begin(), saved.begin() + 100), {'G', 'I', 'F', '8', '9', 'a'}};
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    RemoveBitmapResource(KELAboutBitmapName);
    // The empty case leaves the resource removed, which tests the box when the bitmap is missing.
    if (!bytes.empty()) RegisterBitmapResource(KELAboutBitmapName, bytes);
    bool empty = false;
    bool result = false;
    EXPECT_NO_THROW(result = RunScripted(
                        TScript()
                            .Call([&](TForm& f) {
                              const TGraphic* g = static_cast<TImage*>(FindControl(f, "Picture"))->Picture()->Graphic();
                              // The picture counts as empty when it holds no graphic at all or an
                              // empty one.
                              empty = !g || g->Empty();
                            })
                            .Click("OkButton"),
                        [] { return ShowDialogsAbout(); }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(empty);
  }
  // Restores the original bytes so later tests load the real about bitmap.
  RegisterBitmapResource(KELAboutBitmapName, saved);
}

TEST(Resources, EveryBitmapIsBuiltInAtItsSizeWithEightBitsPerPixel) {
  RegisterKELResources();
  // A size of 0 marks the about picture, expected at 150 by 200; every other entry is a 24 by 24
  // bitmap.
  const std::vector<std::pair<std::string, int>> cases = {
      {"TKELDIALOGABOUTRES", 0}, {"TKELPASSWORDDLG", 24}, {"TKELFOLDERBROWSER", 24}, {"TKELPAGESETUPDIALOG", 24},
      {"TKELQUERYACCESS", 24},   {"TKELSHELLABOUT", 24},  {"TKELTIPTRICKS", 24},     {"TKELTEXTFILEVIEW", 24},
      {"TKELDBIMAGEVIEW", 24},   {"TKELDBMEMOVIEW", 24},  {"TKELDBPASSWORDDLG", 24},
  };
  for (const auto& [name, size] : cases) {
    SCOPED_TRACE(name);
    TBitmap bm;
    bm.LoadFromResourceName(name);
    EXPECT_EQ(bm.Width(), size ? size : 150);
    EXPECT_EQ(bm.Height(), size ? size : 200);
    EXPECT_EQ(bm.PixelFormat(), pf8bit);
    // Drawn, not blank: more than one colour.
    const auto& px = bm.Pixels();
    // find_if searches for any pixel that differs from the first; finding one proves the bitmap
    // has at least two colours.
    EXPECT_NE(std::find_if(px.begin(), px.end(), [&](uint32_t p) { return p != px[0]; }), px.end());
  }
  TBitmap lower;
  // The lower-case name must find the same 24-pixel bitmap as its upper-case form.
  lower.LoadFromResourceName("tkelpassworddlg");
  EXPECT_EQ(lower.Width(), 24) << "resource names ignore letter case";
}

TEST(Resources, AMissingBitmapIsAClearError) {
  TBitmap bm;
  try {
    bm.LoadFromResourceName("TKELNOSUCHDIALOG");
    // FAIL is reached only when loading raised nothing.
    FAIL() << "no error";
  } catch (const EResNotFound& e) {
    // The message must name the resource that was asked for, and the bitmap must stay empty after
    // the failed load.
    EXPECT_NE(std::string(e.what()).find("TKELNOSUCHDIALOG"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(bm.Empty());
}

#ifdef KEL_HAVE_QT
TEST(AboutDialogOnPlatform, ThePictureIsDrawnFromTheResource) {
  if (!OnQt()) GTEST_SKIP() << "peers draw on the Qt platform";
  RegisterKELResources();
  TBitmap bm;
  bm.LoadFromResourceName(KELAboutBitmapName);
  TQtPixels px;
  TRect at;
  RunScripted(TScript()
                  .Call([&](TForm& f) {
                    auto* picture = static_cast<TImage*>(FindControl(f, "Picture"));
                    at = picture->PictureRect();
                    px = GrabQtPeer(*picture);
                  })
                  .Click("OkButton"),
              [] { return ShowDialogsAbout(); });
  ASSERT_GT(px.Width, 0);
  // Swaps the lowest and third bytes, e.g. 0x112233 becomes 0x332211, so a bitmap pixel can be
  // compared with the grabbed peer's pixel in the other byte order.
  auto bgr = [](uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); };
  // Sample points are given in bitmap coordinates and shifted by PictureRect's origin to find the
  // same pixel in the grabbed image.
  for (auto [x, y] : {std::pair{75, 60}, std::pair{10, 190}, std::pair{140, 5}})
    EXPECT_EQ(px.At(at.Left + x, at.Top + y), bgr(bm.Pixel(x, y))) << x << "," << y;
}
#endif
