/*
 * Two tests of the shell-about dialog. The first runs Execute while a scripted user reads the
 * window's caption and first line and then closes it. It then checks the recorded system calls: a
 * beep for the set sound, then the about box, whose szApp joins TitleLine and FirstLine with '#'
 * ("T" and "F" give "T#F"). The second checks the order of the published properties and that a new
 * dialog keeps their defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KELDialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"

using namespace kel;

TEST(ShellAboutDialog, ComposesApplicationTextAndShowsTheBox) {
  // Drops calls recorded by earlier tests, so that the count of two below counts only this
  // dialog's calls.
  ClearSysCalls();
  TKELShellAbout about(nullptr);
  about.SetTitleLine("T");
  about.SetFirstLine("F");
  about.SetInfoLine("I");
  about.SetSound(bExclamation);
  std::string caption, first;
  TScriptedUser user(TScript()
                         .Call([&](TForm& f) {
                           caption = f.Caption();
                           first = FindControl(f, "FirstLine")->Caption();
                         })
                         .Close());
  EXPECT_TRUE(about.Execute());
  user.Finish();
  EXPECT_EQ(caption, "T");
  EXPECT_EQ(first, "F");
  ASSERT_EQ(RecordedSysCalls().size(), 2u);
  EXPECT_EQ(RecordedSysCalls()[0].Json(), R"({"call":"MessageBeep","uType":48})");
  EXPECT_EQ(RecordedSysCalls()[1].Json(),
            R"({"call":"ShellAboutA","hWnd":0,"szApp":"T#F","szOtherStuff":"I","hIcon":0})");
  // No component is left owned by Application once Execute has returned.
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(ShellAboutDialog, PublishesThreeEmptyLinesAfterAboutAndSound) {
  TKELShellAbout about(nullptr);
  std::vector<std::string> names;
  for (const TPropInfo* p : about.ClassType().Properties()) {
    names.push_back(p->Name);
    // Every property except Name must hold its default on a newly made dialog.
    if (p->Name != "Name") {
      EXPECT_TRUE(p->IsDefault(about)) << p->Name;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "About", "Sound", "TitleLine", "InfoLine", "FirstLine"}));
}
