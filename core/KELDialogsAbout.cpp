// The library's own about box, built in code each time it is shown.
#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include "KELDialogsLinks.h"
#include "KELDialogsVersion.h"
#include "core/KELCipheredText.h"
#include "core/KELDialogClass.h"
#include "host/controls/Buttons.h"
#include "host/controls/ExtCtrls.h"
#include "host/controls/ModalRun.h"
#include "host/system/SysCalls.h"
#include "resources/KELResources.h"

namespace kel {

KEL_DEFINE_CLASS(TKELAboutDialogsDlgForm, TForm)

namespace {

constexpr auto kCaption = Encipher("About KEL Dialogs");
constexpr auto kButton = Encipher("OK");
constexpr auto kTitle = Encipher("KEL Dialogs");
constexpr auto kVersion = Encipher("Version " KEL_VERSION);
constexpr auto kPurpose = Encipher("Ready-made modal dialog components:");
constexpr auto kPurpose2 = Encipher("each window built in code, freed on return.");
constexpr auto kLicence = Encipher("Free software under the MIT licence.");
constexpr auto kHomeIntro = Encipher("The documentation installed with it:");
// Target A and its caption: the README as installed. The build's install prefix need not be
// where the library ends up (the Debian packages install under /usr), so it is looked for from
// the library's own file first, then under the build's prefix.
constexpr auto kDocFromLibDir = Encipher(KEL_DOC_FROM_LIBDIR);
constexpr auto kDocDir = Encipher(KEL_INSTALLED_DOC_DIR);
constexpr auto kReadme = Encipher("README.md");
constexpr auto kSupportIntro = Encipher("Questions, ideas and bug reports:");
// Target B and its caption: the project's address, set when the library is built; by default
// the installed documentation folder, found as the README is.
constexpr auto kSupportTarget = Encipher(KEL_PROJECT_URL);
constexpr auto kDefaultSupportTarget = Encipher("file://" KEL_INSTALLED_DOC_DIR "/");
constexpr auto kNotice = Encipher(" Free to use in any program ");
constexpr auto kCopyright = Encipher("Copyright (c) the KEL Dialogs authors");
constexpr auto kThanks = Encipher("Thank you for using KEL Dialogs!");
// Sets the width of the text column: R in the layout below.
constexpr auto kMeasure = Encipher("each window built in code, freed on return.");

// The folder of the installed documentation: beside the library file that holds this code when
// the README is there, else the build's.
std::string InstalledDocDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ShowDialogsAbout), &info) && info.dli_fname) {
    std::error_code ec;
    const std::filesystem::path module = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) {
      const auto dir = (module.parent_path() / kDocFromLibDir.Decipher()).lexically_normal();
      if (std::filesystem::is_regular_file(dir / kReadme.Decipher(), ec)) return dir.string();
    }
  }
  return kDocDir.Decipher();
}

// The desktop's default action for a link; a failure leaves the box as it is.
void OpenTarget(const std::string& target) {
  ShellExecuteA(0, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

}  // namespace

bool ShowDialogsAbout() {
  TModalRun<TForm> owned(new TKELAboutDialogsDlgForm(Application));
  TForm* f = owned.get();
  f->SetBorderStyle(bsSingle);
  f->SetBorderIcons({});
  f->Font()->SetSize(8);
  f->SetCaption(kCaption.Decipher());
  f->SetPosition(poScreenCenter);

  const int h = f->TextExtent("W").cy;
  const int R = f->TextExtent(kMeasure.Decipher()).cx;
  f->SetClientWidth(R + 160);
  f->SetClientHeight(19 * h + 4);
  f->SetKeyPreview(true);
  const int CW = f->ClientWidth();

  auto* button = Place(new TBitBtn(f), f, "OkButton", CW - 80, f->ClientHeight() - (h + 10) - 5, 75, h + 10);
  button->SetCaption(kButton.Decipher());
  button->SetModalResult(mrCancel);
  button->SetDefault(true);
  button->SetCancel(true);  // its result is Cancel: Escape answers it

  auto label = [&](const char* name, int left, int top, int width, int height, const std::string& caption) {
    auto* l = Place(new TLabel(f), f, name, left, top, width, height);
    l->SetCaption(caption);
    return l;
  };
  auto bold = [](TLabel* l, TFontStyles style = {fsBold}) {
    l->Font()->SetStyle(style);
    return l;
  };
  auto link = [&](TLabel* l, const std::string& target) {
    bold(l, {fsBold, fsUnderline});
    l->Font()->SetColor(clBlue);
    l->SetCursor(crHandPoint);
    l->SetOnClick([target](TObject*) { OpenTarget(target); });
  };
  const int textWidth = CW - 200, autoHeight = h;

  auto* title = label("Title", 157, h / 2, textWidth, autoHeight, "");
  title->Font()->SetStyle({fsBold});
  title->Font()->SetSize(f->Font()->Size() + 2);
  title->SetCaption(kTitle.Decipher());
  label("Version", 157, 2 * h, textWidth, h + 2, kVersion.Decipher());
  label("Purpose", 157, 4 * h, textWidth, autoHeight, kPurpose.Decipher());
  label("Purpose2", 157, 5 * h, textWidth, autoHeight, kPurpose2.Decipher());
  label("Licence", 157, 6 * h, textWidth, autoHeight, kLicence.Decipher());
  Place(new TBevel(f), f, "LinkFrame", 157, 7 * h + h / 2 + 2, R, 6 * h)->SetShape(bsFrame);
  label("HomeIntro", 162, 8 * h, textWidth, autoHeight, kHomeIntro.Decipher());
  const std::string docDir = InstalledDocDir();
  const std::string home = "file://" + docDir + "/" + kReadme.Decipher();
  link(label("HomeLink", 170, 9 * h, textWidth, autoHeight, home), home);
  label("SupportIntro", 162, 11 * h, textWidth, autoHeight, kSupportIntro.Decipher());
  std::string project = kSupportTarget.Decipher();
  if (project == kDefaultSupportTarget.Decipher()) project = "file://" + docDir + "/";
  link(label("SupportLink", 170, 12 * h, textWidth, autoHeight, project), project);
  auto* notice = bold(label("Notice", 157, 15 * h, textWidth, autoHeight, ""));
  notice->Font()->SetColor(clWhite);
  notice->SetColor(clRed);
  notice->SetCaption(kNotice.Decipher());
  Place(new TBevel(f), f, "BottomLine", 3, 16 * h + h / 2, CW - 6, 50)->SetShape(bsTopLine);
  label("Copyright", 3, 17 * h, CW - 90, autoHeight, kCopyright.Decipher());
  bold(label("Thanks", 3, 18 * h, CW - 90, autoHeight, kThanks.Decipher()));

  auto* picture = Place(new TImage(f), f, "Picture", 0, 0, 156, 16 * h + h / 2);
  picture->SetCenter(true);
  picture->SetCursor(crHandPoint);
  picture->SetOnClick([home](TObject*) { OpenTarget(home); });
  try {
    RegisterKELResources();
    TBitmap bitmap;
    bitmap.LoadFromResourceName(KELAboutBitmapName);
    picture->Picture()->SetGraphic(&bitmap);
  } catch (const EInvalidOperation&) {
    // A program built without the picture, or with a damaged one, still shows the box: the
    // texts are what matters.
  }

  return f->ShowModal() == mrCancel;
}

}  // namespace kel
