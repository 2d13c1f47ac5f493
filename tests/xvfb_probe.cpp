// Shows a dialog on the Qt platform with no script: only real input from outside (the X
// server's) can answer it. Prints the system calls, events and results it saw.
//
//   xvfb_probe [about]               the shell about box
//   xvfb_probe password SHOTS        the password dialog for the password "pä€ß日本"; a picture
//                                    SHOTS/focus-cancel.png is taken once Cancel has the focus
//   xvfb_probe folder ROOT SHOTS     the folder browser over ROOT; a picture SHOTS/folder.png is
//                                    taken once a folder whose name starts with "Ü" is selected
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "KELDialogs.h"
#include "host/controls/ComCtrls.h"
#include "host/controls/StdCtrls.h"
#include "host/objects/TypeInfo.h"
#include "host/system/SysCalls.h"
#include "platforms/Select.h"
#include "platforms/qt/Screenshot.h"

namespace {

using namespace kel;

// Runs `action` once on the open dialog as soon as `ready` says so (checked while it waits).
void When(std::function<bool(TForm&)> ready, std::function<void(TForm&)> action) {
  auto* timer = new QTimer;  // lives as long as the probe
  QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
    TForm* form = Application->ActiveModalForm();
    if (!form || !ready(*form)) return;
    timer->stop();
    action(*form);
  });
  timer->start(50);
}

// Takes one picture of the open dialog once `ready` says so.
void PictureWhen(const std::string& path, std::function<bool(TForm&)> ready) {
  When(ready, [path](TForm&) {
    // Let the last change paint before the picture is taken.
    QTimer::singleShot(100, [path] {
      if (TForm* f = Application->ActiveModalForm()) SaveFormScreenshot(*f, path);
      std::cout << "picture " << path << std::endl;
    });
  });
}

bool About() {
  TKELShellAbout about(nullptr);
  about.SetTitleLine("Xvfb probe");
  about.SetFirstLine("Real windows");
  about.SetInfoLine("Closed by a real key press or click.");
  return about.Execute();
}

bool Password(const std::string& shots) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword("p\xC3\xA4\xE2\x82\xAC\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC");
  dlg.SetPasswordchar('*');
  auto note = [](const char* name) { return [name](TObject*) { std::cout << "event " << name << std::endl; }; };
  dlg.SetOnOk(note("OnOk"));
  dlg.SetOnCancel(note("OnCancel"));
  dlg.SetOnRightPassword(note("OnRightPassword"));
  dlg.SetOnWrongPassword([](TObject*) {
    // What arrived instead, so that a failure shows which key went astray.
    auto* edit = Passform ? Passform->PassEdit : nullptr;
    std::cout << "event OnWrongPassword " << (edit ? JsonQuote(edit->Text()) : "") << std::endl;
  });
  // Once the whole password is in, which widget has Qt's focus (the edit, also after a click
  // on the disabled OK).
  When(
      [](TForm& form) {
        auto* edit = dynamic_cast<TEdit*>(FindControl(form, "PassEdit"));
        return edit && edit->DisplayText() == "******";
      },
      [](TForm&) {
        QWidget* focus = QApplication::focusWidget();
        std::cout << "focus " << (focus ? focus->metaObject()->className() : "none") << std::endl;
      });
  PictureWhen(shots + "/focus-cancel.png",
              [](TForm& form) { return form.ActiveControl() && form.ActiveControl()->Caption() == "Cancel"; });
  return dlg.Execute();
}

bool Folder(const std::string& root, const std::string& shots) {
  // ROOT is the home folder, which the browser opens with.
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
  TKELFolderBrowser browser(nullptr);
  browser.SetCaption("Xvfb probe: pick a folder");
  browser.SetBrowseRoot(csidlPersonal);
  browser.SetOptions(TKELBrowseInfoFlagSet{bifStatusText});
  PictureWhen(shots + "/folder.png", [](TForm& form) {
    auto* tree = dynamic_cast<TTreeView*>(FindControl(form, "Tree"));
    return tree && tree->Selected() && tree->Selected()->Text().starts_with("\xC3\x9C");
  });
  const bool result = browser.Execute();
  std::cout << "path " << JsonQuote(browser.ReturnPath()) << std::endl;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "about";
    kel::platforms::Install("qt");
    kel::RegisterKELClasses();
    bool result = false;
    if (mode == "about")
      result = About();
    else if (mode == "password" && argc > 2)
      result = Password(argv[2]);
    else if (mode == "folder" && argc > 3)
      result = Folder(argv[2], argv[3]);
    else
      throw std::invalid_argument("usage: xvfb_probe [about | password SHOTS | folder ROOT SHOTS]");
    for (const auto& call : kel::RecordedSysCalls()) std::cout << call.Json() << "\n";
    std::cout << "result " << (result ? "true" : "false") << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "xvfb_probe: " << e.what() << "\n";
    return 1;
  }
}
