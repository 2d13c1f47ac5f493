#include "shell/KELTShellAbout.h"

#include "host/system/SysCalls.h"

namespace kel {

KEL_DEFINE_CLASS(TKELShellAbout, TKELDialogComponent,
                 Property("TitleLine", &TKELShellAbout::TitleLine, &TKELShellAbout::SetTitleLine),
                 Property("InfoLine", &TKELShellAbout::InfoLine, &TKELShellAbout::SetInfoLine),
                 Property("FirstLine", &TKELShellAbout::FirstLine, &TKELShellAbout::SetFirstLine))

bool TKELShellAbout::Execute() {
  TKELDialogComponent::Execute();
  // Nothing is trimmed or escaped: a '#' in TitleLine is one more separator for the box.
  FAppText = FTitleLine + "#" + FFirstLine;
  ShellAboutA(0, FAppText.c_str(), FInfoLine.c_str(), 0);
  return true;
}

}  // namespace kel
