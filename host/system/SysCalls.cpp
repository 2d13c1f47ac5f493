/*
 * Implements a message beep and three shell calls on the platform layer, each recording its
 * arguments with RecordSysCall before acting. ShellAboutA builds a modal about form from the
 * application string, a system line taken from /etc/os-release and uname, and the caller's extra
 * text. ShellExecuteA hands the file to the platform to open. Str turns a C string that may be
 * null into JSON.
 */
#include "host/system/SysCalls.h"

#include <sys/utsname.h>

#include <algorithm>
#include <map>
#include <memory>

#include "host/controls/ExtCtrls.h"
#include "host/controls/ModalRun.h"
#include "host/dialogs/Dialogs.h"

namespace kel {

namespace {
std::string Str(const char* s) { return s ? JsonQuote(s) : "null"; }
}  // namespace

BOOL MessageBeep(UINT uType) {
  RecordSysCall({"MessageBeep", {{"uType", std::to_string(uType)}}});
  // Returns 1 whatever the platform does with the beep.
  CurrentPlatform().Beep(uType);
  return 1;
}

std::string SystemVersionText() {
  std::string name = "Linux", release;
  try {
    release = ReadFileBytes("/etc/os-release");
  } catch (const EInOutError&) {
  }
  for (size_t start = 0, end; start < release.size(); start = end + 1) {
    end = std::min(release.find('\n', start), release.size());
    const std::string line = release.substr(start, end - start);
    // Every line is scanned, so the last PRETTY_NAME wins. Only a value wrapped in double quotes
    // loses its quotes.
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      name = line.substr(12);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    }
  }
  utsname u{};
  // Appends the running kernel's release in parentheses when uname succeeds.
  if (uname(&u) == 0) name += std::string(" (kernel ") + u.release + ")";
  return name;
}

class TShellAboutForm : public TForm {
  KEL_CLASS(TShellAboutForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "about"; }
};
KEL_DEFINE_CLASS(TShellAboutForm, TForm)

int ShellAboutA(HWND hWnd, const char* szApp, const char* szOtherStuff, HICON hIcon) {
  RecordSysCall({"ShellAboutA",
                 {{"hWnd", std::to_string(hWnd)},
                  {"szApp", Str(szApp)},
                  {"szOtherStuff", Str(szOtherStuff)},
                  {"hIcon", std::to_string(hIcon)}}});
  const std::string app = szApp ? szApp : "";
  // szApp may hold a title and a first line separated by '#': "Notes#Notes 2" gives the caption
  // "Notes" and the first line "Notes 2". Without '#', the whole string serves as both.
  const size_t hash = app.find('#');
  const std::string title = hash == std::string::npos ? app : app.substr(0, hash);
  const std::string first = hash == std::string::npos ? app : app.substr(hash + 1);

  TModalRun<TForm> form(new TShellAboutForm(Application));
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetCaption(title);
  form->SetClientWidth(360);

  auto* icon = new TImage(form.get());
  Place(icon, form.get(), "Icon", 12, 12, 32, 32);
  // No icon given: the desktop's own about icon.
  TIcon defaultIcon;
  // hIcon is only recorded; the theme's icon is always the one shown.
  LoadThemeIcon(defaultIcon, "help-about");
  icon->Picture()->SetGraphic(&defaultIcon);

  int top = 12;
  // Each label wraps within 292 pixels and the next starts 6 below its resulting height, so long
  // texts push everything below them down.
  auto line = [&](const char* name, const std::string& text, bool bold) {
    auto* label = new TLabel(form.get());
    Place(label, form.get(), name, 56, top, 292, 13);
    label->SetWordWrap(true);
    if (bold) label->Font()->SetStyle({fsBold});
    label->SetCaption(text);
    top += label->Height() + 6;
  };
  line("FirstLine", first, true);
  line("SystemLine", SystemVersionText(), false);
  // An extra gap separates the caller's text from the name and system lines.
  top += 6;
  line("OtherLine", szOtherStuff ? szOtherStuff : "", false);

  auto* ok = new TButton(form.get());
  Place(ok, form.get(), "OK", 273, top + 8, 75, 25);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  // The single button is both default and cancel, so Enter and Escape both close the form.
  ok->SetCancel(true);
  form->SetClientHeight(ok->Top() + ok->Height() + 12);
  form->ShowModal();
  return 1;
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile, const char* lpParameters,
                        const char* lpDirectory, int nShowCmd) {
  RecordSysCall({"ShellExecuteA",
                 {{"hwnd", std::to_string(hwnd)},
                  {"lpOperation", Str(lpOperation)},
                  {"lpFile", Str(lpFile)},
                  {"lpParameters", Str(lpParameters)},
                  {"lpDirectory", Str(lpDirectory)},
                  {"nShowCmd", std::to_string(nShowCmd)}}});
  if (!lpFile || !*lpFile) return 2;  // file not found
  // The operation, parameters, folder and show command are only recorded; only the file reaches
  // the platform.
  CurrentPlatform().OpenDocument(lpFile);
  return 42;
}

}  // namespace kel
