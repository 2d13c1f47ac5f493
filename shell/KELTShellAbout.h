// The desktop's standard about box, filled with three lines of the application's text.
#pragma once
#include "core/KELDialogClass.h"

namespace kel {

class TKELShellAbout : public TKELDialogComponent {
  KEL_CLASS(TKELShellAbout)
 public:
  using TKELDialogComponent::TKELDialogComponent;
  const std::string& TitleLine() const { return FTitleLine; }
  void SetTitleLine(const std::string& v) { FTitleLine = v; }
  const std::string& InfoLine() const { return FInfoLine; }
  void SetInfoLine(const std::string& v) { FInfoLine = v; }
  const std::string& FirstLine() const { return FFirstLine; }
  void SetFirstLine(const std::string& v) { FFirstLine = v; }
  // Sounds, shows the box and returns True once it is closed.
  bool Execute() override;
  // The application text of the last Execute: TitleLine + "#" + FirstLine.
  const std::string& ApplicationText() const { return FAppText; }

 private:
  std::string FTitleLine, FInfoLine, FFirstLine, FAppText;
};

}  // namespace kel
