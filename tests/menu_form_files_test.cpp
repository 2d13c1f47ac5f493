// Main menus in form files: items nested in their menu and in each other, their properties and
// shortcuts, the text viewer's Menus naming a menu of the file, and the merged bar it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "host/controls/DescribeForm.h"
#include "host/controls/Menus.h"
#include "host/formfiles/FormFiles.h"
#include "tests/scripted_run.h"

#ifdef KEL_HAVE_QT
#include "host/platform/Platform.h"
#include "platforms/qt/QtPlatform.h"
#endif

using namespace kel;

namespace {

// Every kind of menu property and nesting the viewer's merge looks at: group 0 goes before
// File, group 1 takes File's place, group 5 goes after Edit; items three levels deep.
const char* const kMenuForm =
    "object Form1: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 320\n"
    "  Height = 240\n"
    "  Color = clBtnFace\n"
    "  ParentColor = False\n"
    "  Visible = False\n"
    "  TabOrder = -1\n"
    "  object MainMenu1: TMainMenu\n"
    "    object Recent1: TMenuItem\n"
    "      Caption = '&Recent'\n"
    "      object Notes1: TMenuItem\n"
    "        Caption = 'Notes'\n"
    "        Checked = True\n"
    "      end\n"
    "    end\n"
    "    object Project1: TMenuItem\n"
    "      Caption = '&Project'\n"
    "      GroupIndex = 1\n"
    "      object Build1: TMenuItem\n"
    "        Caption = '&Build'\n"
    "        ShortCut = 'Ctrl+Shift+B'\n"
    "      end\n"
    "      object N1: TMenuItem\n"
    "        Caption = '-'\n"
    "      end\n"
    "      object Clean1: TMenuItem\n"
    "        Caption = '&Clean'\n"
    "        Enabled = False\n"
    "      end\n"
    "    end\n"
    "    object Tools1: TMenuItem\n"
    "      Caption = '&Tools'\n"
    "      GroupIndex = 5\n"
    "      object Count1: TMenuItem\n"
    "        Caption = '&Count'\n"
    "        object Words1: TMenuItem\n"
    "          Caption = '&Words'\n"
    "          ShortCut = 'F7'\n"
    "        end\n"
    "        object Lines1: TMenuItem\n"
    "          Caption = '&Lines'\n"
    "          Visible = False\n"
    "        end\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  object TextFileView1: TKELTextFileView\n"
    "    EditFonts.Name = 'Sans Serif'\n"
    "    Menus = MainMenu1\n"
    "    BorderIcons = [biSystemMenu]\n"
    "  end\n"
    "end\n";

class MenuForms : public ::testing::Test {
 protected:
  void SetUp() override { RegisterKELClasses(); }
};

std::unique_ptr<TComponent> Read(const std::string& text) {
  return std::unique_ptr<TComponent>(ReadComponent(text, nullptr));
}

std::vector<std::string> Captions(const std::vector<TMenuItem*>& items) {
  std::vector<std::string> out;
  for (TMenuItem* m : items) out.push_back(m->Caption());
  return out;
}

std::vector<std::string> Captions(const TMenuItem& parent) {
  std::vector<std::string> out;
  for (int i = 0; i < parent.Count(); ++i) out.push_back(parent.Items(i)->Caption());
  return out;
}

}  // namespace

TEST_F(MenuForms, ItemsNestInTheirMenuAndSaveBackByteIdentical) {
  auto form = Read(kMenuForm);
  auto* menu = dynamic_cast<TMainMenu*>(form->FindComponent("MainMenu1"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Captions(*menu->Items()), (std::vector<std::string>{"&Recent", "&Project", "&Tools"}));
  auto* project = static_cast<TMenuItem*>(form->FindComponent("Project1"));
  EXPECT_EQ(project->GetParentComponent(), menu);
  EXPECT_EQ(project->GroupIndex(), 1);
  EXPECT_EQ(Captions(*project), (std::vector<std::string>{"&Build", "-", "&Clean"}));
  auto* words = static_cast<TMenuItem*>(form->FindComponent("Words1"));
  EXPECT_EQ(words->ParentItem(), form->FindComponent("Count1"));
  EXPECT_EQ(words->ShortCut(), "F7");
  EXPECT_TRUE(static_cast<TMenuItem*>(form->FindComponent("Notes1"))->Checked());
  EXPECT_FALSE(static_cast<TMenuItem*>(form->FindComponent("Clean1"))->Enabled());
  EXPECT_FALSE(static_cast<TMenuItem*>(form->FindComponent("Lines1"))->Visible());
  // Every item is the form's, as a component dropped on it is.
  EXPECT_EQ(words->Owner(), form.get());
  auto* view = static_cast<TKELTextFileView*>(form->FindComponent("TextFileView1"));
  EXPECT_EQ(view->Menus(), menu);

  EXPECT_EQ(WriteComponent(*form), kMenuForm);
  // A menu as the root of a file holds its items the same way.
  auto menuAgain = Read(
      "object MainMenu1: TMainMenu\n  object A1: TMenuItem\n    Caption = 'A'\n    object B1: TMenuItem\n"
      "      Caption = 'B'\n    end\n  end\nend\n");
  auto& again = static_cast<TMainMenu&>(*menuAgain);
  ASSERT_EQ(again.Items()->Count(), 1);
  EXPECT_EQ(Captions(*again.Items()->Items(0)), (std::vector<std::string>{"B"}));
  EXPECT_EQ(WriteComponent(again),
            "object MainMenu1: TMainMenu\n  object A1: TMenuItem\n    Caption = 'A'\n    object B1: TMenuItem\n"
            "      Caption = 'B'\n    end\n  end\nend\n");
}

// Items made in code, moved and freed: the file follows what the menu shows.
TEST_F(MenuForms, TheFileFollowsTheMenuAsEdited) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* menu = new TMainMenu(&form);
  menu->SetName("MainMenu1");
  auto item = [&](const std::string& name, const std::string& caption) {
    auto* m = new TMenuItem(&form);
    m->SetName(name);
    m->SetCaption(caption);
    return m;
  };
  TMenuItem* a = item("A1", "A");
  TMenuItem* b = item("B1", "B");
  TMenuItem* c = item("C1", "C");
  menu->Items()->Add(a);
  menu->Items()->Add(b);
  b->Add(c);
  menu->Items()->Insert(0, b);  // B (with C) before A
  const std::string text = WriteComponent(form);
  EXPECT_EQ(text,
            "object Form1: TComponent\n  object MainMenu1: TMainMenu\n    object B1: TMenuItem\n"
            "      Caption = 'B'\n      object C1: TMenuItem\n        Caption = 'C'\n      end\n    end\n"
            "    object A1: TMenuItem\n      Caption = 'A'\n    end\n  end\nend\n");
  EXPECT_EQ(WriteComponent(*Read(text)), text);
  // An item in no menu is still the form's: written on its own, read back on its own.
  a->ParentItem()->Remove(a);
  const std::string loose = WriteComponent(form);
  EXPECT_NE(loose.find("\n  object A1: TMenuItem\n    Caption = 'A'\n  end\n"), std::string::npos) << loose;
  auto reread = Read(loose);
  EXPECT_EQ(static_cast<TMenuItem*>(reread->FindComponent("A1"))->ParentItem(), nullptr);
  EXPECT_EQ(WriteComponent(*reread), loose);
  // Freeing the menu first leaves its items in no menu, not dangling.
  delete menu;
  EXPECT_EQ(b->ParentItem(), nullptr);
  EXPECT_EQ(c->ParentItem(), b);
}

// Menus where a reader may meet them: an item as the root, a loose item with a sub-item, a menu
// nested in a dialog's block. What is written reads back to the very same text.
TEST_F(MenuForms, WhatIsWrittenReadsBackTheSame) {
  const char* texts[] = {
      "object A1: TMenuItem\n  Caption = 'A'\n  object B1: TMenuItem\n    Caption = '-'\n  end\n"
      "  object C1: TComponent\n  end\nend\n",
      "object Form1: TComponent\n  object Loose: TMenuItem\n    Caption = 'x'\n    object Kid: TMenuItem\n"
      "      GroupIndex = 7\n    end\n  end\n  object P: TKELPasswordDlg\n    object M: TMainMenu\n"
      "      object I: TMenuItem\n        ShortCut = 'shift+ctrl+f3'\n      end\n    end\n  end\nend\n",
  };
  for (const char* text : texts) {
    const std::string once = WriteComponent(*Read(text));
    EXPECT_EQ(WriteComponent(*Read(once)), once) << text;
    EXPECT_NE(once.find("object"), std::string::npos);
  }
  // The item as the root keeps what it owns besides its sub-items.
  EXPECT_NE(WriteComponent(*Read(texts[0])).find("object C1: TComponent"), std::string::npos);
  EXPECT_NE(WriteComponent(*Read(texts[1])).find("ShortCut = 'Ctrl+Shift+F3'"), std::string::npos);
}

TEST_F(MenuForms, ShortcutsKeepOneFormAndRefuseWhatNamesNoKey) {
  struct Case {
    const char* Typed;
    const char* Kept;
  } cases[] = {
      {"", ""},
      {"ctrl+s", "Ctrl+S"},
      {"Shift+Ctrl+s", "Ctrl+Shift+S"},
      {"alt+shift+control+delete", "Ctrl+Alt+Shift+Del"},
      {"F12", "F12"},
      {"shift+f3", "Shift+F3"},
      {"Ctrl++", "Ctrl++"},
      {"Ctrl+PageDown", "Ctrl+PgDown"},
      {"Return", "Enter"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeShortCut(c.Typed), c.Kept) << c.Typed;
  for (const char* bad : {"Ctrl", "Ctrl+", "Hyper+S", "Ctrl+Ctrl+S", "F25", "F0", "Ctrl+Nothing", "+S", "é"})
    EXPECT_THROW(NormalizeShortCut(bad), EConvertError) << bad;
}

// Bad input reads as an error at its place: an item where no menu is, a shortcut that is none.
TEST_F(MenuForms, MisplacedItemsAndBadShortcutsAreErrorsWithTheirPlace) {
  struct Case {
    std::string Text;
    int Line, Column;
    const char* Says;
  } cases[] = {
      {"object F: TComponent\n  object P: TKELPasswordDlg\n    object M: TMenuItem\n    end\n  end\nend\n", 3, 12,
       "a menu item goes inside a main menu or another menu item"},
      {"object F: TComponent\n  object M: TMenuItem\n    ShortCut = 'Ctrl+Hyper'\n  end\nend\n", 3, 16,
       "not a shortcut"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.Text);
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EFormFileError& e) {
      EXPECT_EQ(e.Line, c.Line) << e.what();
      EXPECT_EQ(e.Column, c.Column) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

// The viewer run from the file: its bar holds the merged menu, whose items answer their clicks.
TEST_F(MenuForms, TheViewerOfAFormMergesItsMenuDialog) {
  auto form = Read(kMenuForm);
  auto* view = static_cast<TKELTextFileView*>(form->FindComponent("TextFileView1"));
  std::vector<std::string> clicked;
  for (const char* name : {"Notes1", "Build1", "Words1"})
    static_cast<TMenuItem*>(form->FindComponent(name))->SetOnClick([&clicked, name](TObject*) {
      clicked.push_back(name);
    });
  RunScripted(TScript()
                  .Call([](TForm& f) {
                    EXPECT_EQ(Captions(f.Menu()->ShownItems()),
                              (std::vector<std::string>{"&Recent", "&Project", "&Edit", "&Tools"}));
                    EXPECT_NE(DescribeForm(f).find("menu bar: \"&Recent\", \"&Project\", \"&Edit\", \"&Tools\""),
                              std::string::npos)
                        << DescribeForm(f);
                  })
                  .Call([&](TForm& f) {
#ifdef KEL_HAVE_QT
                    // On a screen the item's shortcut chooses it, as its menu shows it.
                    if (CurrentPlatform().Name() == "qt") {
                      EXPECT_TRUE(QtPressShortcut(f, "Ctrl+Shift+B"));
                      EXPECT_EQ(clicked, (std::vector<std::string>{"Build1"}));
                      clicked.clear();
                    }
#else
                    (void)f;
#endif
                  })
                  .Menu({"&Recent", "Notes"})
                  .Menu({"&Project", "&Build"})
                  .Menu({"&Tools", "&Count", "&Words"})
                  .Menu({"&Edit", "&Wordwrap"})
                  .Close(),
              [&] { return view->Execute(); });
  EXPECT_EQ(clicked, (std::vector<std::string>{"Notes1", "Build1", "Words1"}));
  // The run left the file's menu as it was.
  EXPECT_EQ(WriteComponent(*form), kMenuForm);
}
