// Shows a dialog on the Qt platform with no script: only real input from outside (the X
// server's) can answer it. Prints the system calls, events and results it saw.
//
//   xvfb_probe [about]               the shell about box
//   xvfb_probe password SHOTS        the password dialog for the password "pä€ß日本"; a picture
//                                    SHOTS/focus-cancel.png is taken once Cancel has the focus
//   xvfb_probe folder ROOT SHOTS     the folder browser over ROOT; a picture SHOTS/folder.png is
//                                    taken once a folder whose name starts with "Ü" is selected
//   xvfb_probe tabs HOME             dialogs one after another, each walked with the Tab key (see
//                                    WalkWithTab); HOME is the folder browser's home folder
//   xvfb_probe viewer ICONS [FILE [SHOTS [SELECTION]]]
//                                    the text viewer, BorderIcons "none" or "system" ([biSystemMenu]),
//                                    FILE loaded at start; Exit prints the text. With SHOTS, a
//                                    picture SHOTS/viewer.png is taken once the selected text is
//                                    SELECTION
//   xvfb_data_probe memo FILE DATABASE
//                                    (built with the database drivers) the database memo viewer on a SQLite table made
//                                    at DATABASE whose one record holds FILE; when it closes, prints the memo as posted
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

#include "KELDialogs.h"
#include "host/controls/ComCtrls.h"
#include "host/controls/StdCtrls.h"
#include "host/dialogs/Dialogs.h"
#include "host/objects/TypeInfo.h"
#include "host/printing/PrintDialog.h"
#include "host/system/SysCalls.h"
#include "platforms/Select.h"
#include "platforms/qt/Screenshot.h"
#ifdef KEL_PROBE_DATA
#include "data/Drivers.h"
#include "host/data/DBDriver.h"
#include "host/data/DBTables.h"
#endif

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
  // Once the whole password is in, which widget has Qt's focus (the password field, also after
  // a click on the disabled OK).
  When(
      [](TForm& form) {
        auto* edit = dynamic_cast<TEdit*>(FindControl(form, "PassEdit"));
        return edit && edit->DisplayText() == "******";
      },
      [](TForm&) {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* seen = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        std::cout << "focus "
                  << (!focus                               ? "none"
                      : seen && seen->state().passwordEdit ? "password field"
                                                           : focus->metaObject()->className())
                  << std::endl;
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

// Walks the next dialog that opens with the Tab key: prints "tabs N" (its number of stops) when it
// shows, notes where the focus is after each real Tab press, and after N presses prints "walked
// ok" when every stop had the focus once and the focus is back where it started, else what it
// saw. A dialog without an Escape (`close` set) is then closed here; the others wait for Escape.
class WalkWithTab : public QObject {
 public:
  WalkWithTab(const char* name, bool close) : FName(name), FClose(close) {
    qApp->installEventFilter(this);
    When([](TForm&) { return true; },
         [this](TForm& form) {
           FForm = &form;
           for (TWinControl* w : form.TabStops()) FStops.push_back(w->Name());
           FSeen.push_back(Focus());
           std::cout << "tabs " << FName << " " << FStops.size() << std::endl;
         });
  }
  ~WalkWithTab() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !FForm || FSeen.size() > FStops.size()) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    // One press reaches the widget and its parents: count it once.
    if (key->key() != Qt::Key_Tab || key->modifiers() || key->timestamp() == FLastPress) return false;
    FLastPress = key->timestamp();
    QTimer::singleShot(0, this, [this] { Pressed(); });
    return false;
  }

 private:
  std::string Focus() const { return FForm->ActiveControl() ? FForm->ActiveControl()->Name() : "(none)"; }
  void Pressed() {
    FSeen.push_back(Focus());
    if (FSeen.size() <= FStops.size()) return;
    std::vector<std::string> visited(FSeen.begin(), FSeen.end() - 1), stops = FStops;
    std::sort(visited.begin(), visited.end());
    std::sort(stops.begin(), stops.end());
    const bool ok = visited == stops && FSeen.back() == FSeen.front();
    std::cout << "walked " << FName << (ok ? " ok" : " FAILED:");
    if (!ok)
      for (const auto& s : FSeen) std::cout << " " << s;
    std::cout << std::endl;
    if (FClose) FForm->Close();
  }
  std::string FName;
  bool FClose;
  TForm* FForm = nullptr;
  std::vector<std::string> FStops, FSeen;
  quint64 FLastPress = 0;
};

// Every dialog of the tour that needs no database, walked with Tab one after another.
bool Tabs(const std::string& home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  auto walk = [&](const char* name, bool close, const std::function<bool()>& run) {
    WalkWithTab walker(name, close);
    const bool result = run();
    std::cout << "closed " << name << " " << (result ? "true" : "false") << std::endl;
  };
  walk("suite-about", false, [] { return ShowDialogsAbout(); });
  walk("password", true, [] {
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword("x");
    return dlg.Execute();
  });
  walk("page-setup", false, [] {
    TKELPageSetupDialog dlg(nullptr);
    return dlg.Execute();
  });
  walk("print", false, [] {
    TPrintDialog dlg(nullptr);
    dlg.SetOptions({poPageNums});
    return dlg.Execute();
  });
  walk("folder", false, [] {
    TKELFolderBrowser browser(nullptr);
    browser.SetCaption("Pick a folder");
    return browser.Execute();
  });
  walk("input", false, [] {
    std::string value = "text";
    return InputQuery("Input", "Your name:", value);
  });
  walk("message", false, [] { return MessageDlg("Save?", mtConfirmation, {mbYes, mbNo, mbCancel}, 0) == mrCancel; });
  return true;
}

bool Viewer(const std::string& icons, const std::string& file, const std::string& shots, const std::string& selection) {
  TKELTextFileView view(nullptr);
  view.SetEditorCaption("Xvfb viewer");
  if (icons == "system") view.SetBorderIcons({biSystemMenu});
  view.SetOpenFilename(file);
  view.SetOpenFileOnExecute(!file.empty());
  view.SetOnExit([](TObject* sender) {
    std::cout << "event OnExit" << std::endl;
    std::cout << "text " << static_cast<TKELTextViewForm*>(sender)->Editor->Text() << std::endl;
  });
  if (!shots.empty())
    PictureWhen(shots + "/viewer.png", [selection](TForm& form) {
      auto* viewer = dynamic_cast<TKELTextViewForm*>(&form);
      return viewer && viewer->Editor->SelLength() > 0 && viewer->Editor->SelText() == selection;
    });
  return view.Execute();
}

#ifdef KEL_PROBE_DATA
bool Memo(const std::string& file, const std::string& database) {
  ConnectDatabase("file:" + database + "?mode=rwc")->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
  TTable table(nullptr);
  table.SetDatabaseName(database);
  table.SetTableName("notes");
  table.Open();
  table.Insert();
  std::ifstream in(file, std::ios::binary);
  table.FieldByName("body")->SetAsString(std::string(std::istreambuf_iterator<char>(in), {}));
  table.Post();
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  TKELDBMemoView view(nullptr);
  view.SetFormCaption("Xvfb memo");
  view.SetDataSource(&source);
  view.SetDataField("body");
  const bool result = view.Execute();
  table.Close();
  table.Open();
  std::cout << "text " << table.FieldByName("body")->AsString() << std::endl;
  return result;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "about";
    kel::platforms::Install("qt");
    kel::RegisterKELClasses();
#ifdef KEL_PROBE_DATA
    kel::data::InstallDrivers();
#endif
    bool result = false;
    if (mode == "about")
      result = About();
    else if (mode == "password" && argc > 2)
      result = Password(argv[2]);
    else if (mode == "folder" && argc > 3)
      result = Folder(argv[2], argv[3]);
    else if (mode == "tabs" && argc > 2)
      result = Tabs(argv[2]);
    else if (mode == "viewer" && argc > 2)
      result = Viewer(argv[2], argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "", argc > 5 ? argv[5] : "");
#ifdef KEL_PROBE_DATA
    else if (mode == "memo" && argc > 3)
      result = Memo(argv[2], argv[3]);
#endif
    else
      throw std::invalid_argument(
          "usage: xvfb_probe [about | password SHOTS | folder ROOT SHOTS | tabs HOME | viewer none|system | memo FILE "
          "DATABASE]");
    for (const auto& call : kel::RecordedSysCalls()) std::cout << call.Json() << "\n";
    std::cout << "result " << (result ? "true" : "false") << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "xvfb_probe: " << e.what() << "\n";
    return 1;
  }
}
