// The tour: every dialog run with a scripted user, a transcript and screenshots.
//
// Each stop is a file in tour/ (read in name order):
//   title Password dialog: a wrong attempt, then the right one
//   class TKELPasswordDlg
//   set Password=abc
//   set Passwordchar=*
//   on OnRetry set FormCaption=Try again   (what a handler of that event would do)
//   paint pwGreekText text "Dear reader,"   (a sample page the application paints: TourPaint.h)
//   script
//   type "wrong"
//   key Enter
//   ...
// Lines after `script` are script steps (see the README). A picture of the active window is
// taken when it first shows and before every step. `verb N` runs the designer's verb N on the
// component instead of its Execute.
//
// A stop in the form designer instead names a form file (beside the stop), a component and the
// inspector row whose drop-down is open in the picture:
//   designer 90-designer.form
//   database CREATE TABLE staff (login VARCHAR(40), password VARCHAR(60))
//   select DBPasswordDlg1
//   dropdown DataUserName
// `database` lines are SQL run on a fresh SQLite database for the stop, whose path replaces
// $(DATABASE) in the form file.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kel::app {

struct TDesignerStop {
  std::string FormFile, Select, DropDown;
  std::string MenuEditor, MenuItem;  // a main menu's editor, open on one of its items
  std::vector<std::string> Sql;
};
// Takes the picture of a designer stop (the designer window, where the build has one); without
// one the stop lists the form's components and the drop-down's entries.
using TDesignerStopRunner =
    std::function<void(const TDesignerStop& stop, const std::string& picture, std::ostream& out)>;
void SetDesignerStopRunner(TDesignerStopRunner runner);

int RunTour(const std::vector<std::string>& args);

}  // namespace kel::app
