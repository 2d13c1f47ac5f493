// The scripted user: an ordered list of steps that stands in for a person. The modal loop applies
// one step per wait to the active modal window; anything a person could not do fails clearly.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/controls/DescribeForm.h"
#include "host/controls/Forms.h"

namespace kel {

struct TScriptStep {
  std::string Verb;                      // type, key, click, check, uncheck, close, menu, select, answer, expect, call
  std::vector<std::string> Args;         // as written (quotes removed)
  std::function<void(TForm&)> Callback;  // for "call"
  int Line = 0;                          // line in the script text, 0 when built in code
  std::string Describe() const;
  // The same, with text typed into a secret edit of `form` replaced by its length.
  std::string Describe(const TForm& form) const;
};

class TScript {
 public:
  // Parses the plain-text form, one step a line; '#' starts a comment. EScriptError names the
  // line of any bad step.
  static TScript Parse(const std::string& text);

  TScript& Type(const std::string& text);
  TScript& Type(const std::string& control, const std::string& text);
  TScript& Key(const std::string& key);  // Enter, Escape, Tab, Space, Backspace
  TScript& Click(const std::string& control);
  TScript& Check(const std::string& control);
  TScript& Uncheck(const std::string& control);
  TScript& Close();
  TScript& Menu(std::vector<std::string> captions);
  TScript& Select(const std::string& path);
  TScript& AnswerMessage(const std::string& button);  // OK, Cancel, Yes, No, ...
  TScript& AnswerInput(const std::string& text);
  TScript& CancelInput();
  // Answers the next standard dialog of `kind` (open, save, print, font, color) with `words`;
  // {"cancel"} cancels it.
  TScript& AnswerDialog(const std::string& kind, std::vector<std::string> words);
  TScript& Expect(const std::string& control, const std::string& property, const std::string& value);
  TScript& Call(std::function<void(TForm&)> callback);
  TScript& Add(TScriptStep step);

  std::vector<TScriptStep> Steps;
};

// Runs a script for as long as it lives: installed on the application as its input source by
// the constructor, removed by the destructor. Finish() reports steps left over.
class TScriptedUser : public TInputSource {
 public:
  explicit TScriptedUser(TScript script);
  ~TScriptedUser() override;
  TScriptedUser(const TScriptedUser&) = delete;
  TScriptedUser& operator=(const TScriptedUser&) = delete;

  // Applies the next step to `active`; EScriptError when none is left or it cannot be done.
  void NextInput(TForm& active) override;
  size_t Remaining() const { return FScript.Steps.size() - FNext; }
  // EScriptError when steps are left over.
  void Finish() const;
  // Answers a standard dialog (open, save, font, ...) with the next step, which must be
  // "answer KIND ..."; false for "answer KIND cancel".
  bool AnswerDesktopDialog(IAnsweredDialog& dialog) override;
  // Only a step that leaves the window (a click on its Cancel button, Escape, its close box)
  // is taken while the application waits; any other waits for the next wait of the window.
  bool NextInputWhileBusy(TForm& active) override;
  // Called with each step just before it is applied (for transcripts and screenshots).
  std::function<void(const TScriptStep&, TForm&)> OnStep;

 private:
  TScript FScript;
  size_t FNext = 0;
  TInputSource* FPrevious;
};

// "Enter", "F3", "Ctrl+Shift+Z", "Alt+F4": a key with its modifiers; EScriptError for an unknown
// one (a letter needs Ctrl or Alt: letters alone are typed with `type`).
TKeyStroke ParseKey(const std::string& name);

}  // namespace kel
