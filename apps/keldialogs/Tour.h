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
// taken when it first shows and before every step.
#pragma once
#include <string>
#include <vector>

namespace kel::app {

int RunTour(const std::vector<std::string>& args);

}  // namespace kel::app
