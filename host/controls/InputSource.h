// Where a modal window's input comes from: a person at the platform by default, or a stand-in
// for one that installs itself on the application (the scripted user, host/scripting).
#pragma once
#include <string>
#include <vector>

#include "host/base/Exceptions.h"

namespace kel {

class TControl;
class TForm;

// A dialog answered in words, as `answer KIND words...` in a script: the forms of ours with a
// script role (message, input, print) and the desktop's own dialogs (open, save, font, color).
// Each dialog parses its own words.
class IAnsweredDialog {
 public:
  virtual ~IAnsweredDialog() = default;
  // What a script calls this kind of dialog: "message", "open", "font", ...
  virtual std::string Kind() const = 0;
  // Takes the answer (the words after the kind); EScriptError when a person could not give it.
  virtual void Answer(const std::vector<std::string>& words) = 0;
};

class TInputSource {
 public:
  virtual ~TInputSource() = default;
  // Delivers the next input to the modal form `active`.
  virtual void NextInput(TForm& active) = 0;
  // Answers a dialog that the desktop shows by itself; true when it was confirmed.
  virtual bool AnswerDesktopDialog(IAnsweredDialog& dialog) = 0;
  // Delivers input to `active` while the application waits for something else (a database
  // server) and only the window's way out is usable; true when there was such input.
  virtual bool NextInputWhileBusy(TForm& active) {
    (void)active;
    return false;
  }
};

// A step a person could not take, with only the reason; whoever gave the step adds which step
// and which window.
KEL_EXCEPTION(EStepRefused, EScriptError);

// The control of `form` called `name`; EStepRefused when there is none.
TControl& NamedControl(TForm& form, const std::string& name);
// The same, when a person can use it (shown and enabled); EStepRefused otherwise.
TControl& UsableControl(TForm& form, const std::string& name);

}  // namespace kel
