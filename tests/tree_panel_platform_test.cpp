// A form with a panel, a status bar and a tree, driven by the scripted user on whichever
// platform the tests run on. On Qt a selection opens nodes by their expand buttons and clicks
// the row, so the model must hear the same expansions and changes as on the headless platform;
// the Qt-only cases check what the widgets show against the model.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "host/controls/ComCtrls.h"
#include "host/controls/Panels.h"
#include "host/controls/StdCtrls.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/ShellFolders.h"
#include "tests/scripted_run.h"
#include "tests/test_form.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtPlatform.h"
#endif

using namespace kel;

namespace {

using Log = std::vector<std::string>;

[[maybe_unused]] bool OnQt() { return CurrentPlatform().Name() == "qt"; }  // used only with Qt built in

//   top (listed when opened: a, b, lazy (listed when opened: c0, c1, c2))
//   other (x, y made from the start)
//   empty (offers children, has none when opened)
struct TreeForm : TestForm {
  TPanel* panel;
  TButton* inner;
  TTreeView* tree;
  TStatusBar* status;
  TButton* ok;
  // Each OnExpanding and OnChange, in order, as "expanding PATH" or "change PATH". Tests compare
  // the whole list, so an extra or repeated event fails them.
  Log log;

  TreeForm() {
    form->SetCaption("Tree form");
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetBounds(100, 80, 420, 330);
    panel = Add<TPanel>(form.get(), "Frame", 8, 8, 200, 60);
    panel->SetCaption("Panel text");
    inner = Add<TButton>(panel, "Inner", 120, 30, 70, 22);
    inner->SetCaption("Inner");
    tree = Add<TTreeView>(form.get(), "Tree", 8, 76, 240, 180);
    ok = Add<TButton>(form.get(), "OK", 320, 8, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    // The status bar gets no bounds here; PeersSitWhereTheModelPutsThemAndShowItsText expects it
    // to end at the client area's foot.
    status = new TStatusBar(form.get());
    status->SetName("Status");
    status->SetParent(form.get());
    status->SetSimplePanel(true);
    status->SetSimpleText("Ready");
    form->SetActiveControl(tree);  // a selection step acts on the focused control

    // "top" and "empty" start with no children but offer an expand button; their children are made
    // only in OnExpanding. "other" has x and y from the start.
    tree->AddChild(nullptr, "top")->SetHasChildren(true);
    TTreeNode* other = tree->AddChild(nullptr, "other");
    tree->AddChild(other, "x");
    tree->AddChild(other, "y");
    tree->AddChild(nullptr, "empty")->SetHasChildren(true);
    // The expansion is logged before the count check, so opening a node that already has children
    // (such as "other") is still logged.
    tree->SetOnExpanding([this](TObject*, TTreeNode* node, bool&) {
      log.push_back("expanding " + node->TextPath());
      // A node that already has children is left alone, so opening it a second time never adds the
      // same children twice.
      if (node->Count() > 0) return;
      if (node->Text() == "top") {
        tree->AddChild(node, "a");
        tree->AddChild(node, "b");
        tree->AddChild(node, "lazy")->SetHasChildren(true);
      } else if (node->Text() == "lazy") {
        for (const char* t : {"c0", "c1", "c2"}) tree->AddChild(node, t);
      } else {
        // Of the nodes that offer children, only "empty" gets here, since "other" returned above;
        // it stops offering children and gets none.
        node->SetHasChildren(false);
      }
    });
    // A null node is logged as "(none)", so losing the selection also shows in the log.
    tree->SetOnChange(
        [this](TObject*, TTreeNode* node) { log.push_back("change " + (node ? node->TextPath() : "(none)")); });
  }

  // Shows the form modally while the script drives it, and returns the modal result the script
  // ends it with.
  TModalResult Run(TScript script) {
    return RunScripted(std::move(script), [&] { return form->ShowModal(); });
  }
};

}  // namespace

TEST(TreeViewOnPlatform, SelectingByPathOpensNodesOnTheWayAndRaisesOnChangeOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    Log log;
    const char* selected;
  };
  // In the first case, "top" has no children, so opening it makes a, b and lazy; opening lazy
  // makes c0 to c2; then one change. In the third case, the second select finds x already
  // selected: no expansion and no change are logged. In the last case, "top" is already open when
  // it is selected.
  const Case cases[] = {
      {"a node listed two levels down",
       {"top/lazy/c2"},
       {"expanding top", "expanding top/lazy", "change top/lazy/c2"},
       "top/lazy/c2"},
      {"children made before, parent closed", {"other/y"}, {"expanding other", "change other/y"}, "other/y"},
      {"the same node twice changes once", {"other/x", "other/x"}, {"expanding other", "change other/x"}, "other/x"},
      {"down and up again", {"top/a", "top"}, {"expanding top", "change top/a", "change top"}, "top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so every case starts from the same closed tree and an empty log.
    TreeForm f;
    TScript script;
    for (const auto& p : c.paths) script.Select(p);
#ifdef KEL_HAVE_QT
    TQtTreeInfo shown;
    // This call comes after the selects but before OK closes the form, so it sees Qt's widget
    // while it is still shown.
    script.Call([&](TForm&) {
      if (OnQt()) shown = InspectQtTree(*f.tree);
    });
#endif
    EXPECT_EQ(f.Run(script.Click("OK")), mrOk);
    EXPECT_EQ(f.log, c.log);
    ASSERT_NE(f.tree->Selected(), nullptr);
    EXPECT_EQ(f.tree->Selected()->TextPath(), c.selected);
#ifdef KEL_HAVE_QT
    if (OnQt()) {
      EXPECT_EQ(shown.Selected, c.selected);
      EXPECT_TRUE(shown.SelectedInView);
      // Every node the model has open shows its children, and nothing else shows.
      Log rows;
      // Builds the expected rows in pre-order, going down only into expanded nodes. For "other/y"
      // that gives top, other, other/x, other/y, empty; "top" stays closed.
      std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
        rows.push_back(n->TextPath());
        if (n->Expanded())
          for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
      };
      for (int i = 0; i < f.tree->TopCount(); ++i) walk(f.tree->TopItem(i));
      EXPECT_EQ(shown.Rows, rows);
    }
#endif
  }
}

TEST(TreeViewOnPlatform, APathThatLeadsNowhereFailsAfterOpeningWhatAPersonWould) {
  struct Case {
    const char* path;
    Log log;
  };
  // "empty" is opened, logged, and turns out childless. "top" lists a, b and lazy but no "none".
  // "nowhere" matches no top-level node, so nothing is opened.
  const Case cases[] = {
      {"empty/z", {"expanding empty"}},
      {"top/none", {"expanding top"}},
      {"nowhere", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TreeForm f;
    // The script error comes out of Run, and the checks below require that nothing is selected and
    // the form is no longer shown.
    EXPECT_THROW(f.Run(TScript().Select(c.path)), EScriptError);
    EXPECT_EQ(f.log, c.log);
    EXPECT_EQ(f.tree->Selected(), nullptr);
    EXPECT_FALSE(f.form->IsShown());
  }
}

// FindMade only searches children already made. It returns the node if every step exists.
// Otherwise it returns null and sets next to the node that must be opened to go on, or to null
// when the path cannot lead anywhere.
TEST(TreeView, FindMadeOpensNothingAndNamesTheNodeToOpenNext) {
  TreeForm f;
  TTreeNode* next = nullptr;
  EXPECT_EQ(f.tree->FindMade("top/lazy/c1", next), nullptr);
  // At first "top" has no children, so the search stops there and names "top" as the node to open
  // next.
  EXPECT_EQ(next, f.tree->TopItem(0));
  EXPECT_EQ(f.tree->TopItem(0)->Count(), 0) << "nothing was listed";
  TTreeNode* y = f.tree->FindMade("other/y", next);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->Text(), "y");
  // "other/y" is found among children made from the start, and "other" stays closed.
  EXPECT_FALSE(f.tree->TopItem(1)->Expanded());
  EXPECT_EQ(f.tree->FindMade("nowhere", next), nullptr);
  EXPECT_EQ(next, nullptr);
  // The only expansion in this test: it runs OnExpanding and lists a, b and lazy under "top", as
  // the final log check confirms.
  ASSERT_TRUE(f.tree->TopItem(0)->Expand());
  EXPECT_EQ(f.tree->FindMade("top/lazy/c1", next), nullptr);
  // Now "top" is open but "lazy" is still unlisted, so "lazy" is the node to open next.
  EXPECT_EQ(next->TextPath(), "top/lazy");
  EXPECT_EQ(f.tree->FindMade("top/zz", next), nullptr);
  EXPECT_EQ(next, nullptr) << "an open node without that child leads nowhere";
  EXPECT_EQ(f.log, (Log{"expanding top"}));
}

#ifdef KEL_HAVE_QT

TEST(TreeViewOnPlatform, ModelChangesReachTheQtTree) {
  if (!OnQt()) GTEST_SKIP() << "peers exist on the Qt platform";
  TreeForm f;
  std::vector<std::string> failures;
  // Checks made inside the script call are gathered in failures and reported together once Run has
  // returned.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  f.Run(TScript()
            .Call([&](TForm&) {
              TTreeNode* other = f.tree->TopItem(1);
              f.tree->SetSelected(other->Item(1));  // opens its parent
              TQtTreeInfo t = InspectQtTree(*f.tree);
              expect(t.Selected == "other/y", "model selection shown: " + t.Selected);
              expect(t.Rows == Log{"top", "other", "other/x", "other/y", "empty"}, "opened parent shows its children");
              // Many more rows than fit: the selection is scrolled to.
              f.tree->BeginUpdate();
              // The row count below is top, other, x, y, the 500 new nodes and empty: 1 + 1 + 2 +
              // 500 + 1 = 505.
              for (int i = 0; i < 500; ++i) f.tree->AddChild(other, "n" + std::to_string(i));
              f.tree->EndUpdate();
              f.tree->SetSelected(other->Item(other->Count() - 1));
              t = InspectQtTree(*f.tree);
              expect(t.Selected == "other/n499" && t.SelectedInView, "last of 500 selected and in view");
              expect(t.Rows.size() == 505, "rows after adding 500: " + std::to_string(t.Rows.size()));
              // The rename happens while "other" is open. The collapse leaves three rows and the
              // hidden selection in place, and reopening must show the new text in row 2 (top is
              // 0, other is 1).
              other->Item(0)->SetText("renamed");
              other->Collapse();
              t = InspectQtTree(*f.tree);
              expect(t.Rows == Log{"top", "other", "empty"}, "collapsed in the model, closed in Qt");
              expect(t.Selected == "other/n499", "selection kept while hidden");
              other->Expand();
              t = InspectQtTree(*f.tree);
              expect(t.Rows.size() == 505 && t.Rows[2] == "other/renamed", "new text shown");
              // The selected node goes with its siblings: no selection is left anywhere.
              other->DeleteChildren();
              t = InspectQtTree(*f.tree);
              expect(t.Selected.empty() && f.tree->Selected() == nullptr, "selection gone with its node");
              expect(t.Rows == Log{"top", "other", "empty"}, "rows gone: " + std::to_string(t.Rows.size()));
              f.tree->Clear();
              expect(InspectQtTree(*f.tree).Rows.empty(), "cleared");
              // After Clear, "again" is the only node, so the Select step that follows has
              // something to pick, and the log must end with its change.
              f.tree->AddChild(nullptr, "again");
            })
            .Select("again")
            .Click("OK"));
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_EQ(f.log.back(), "change again");
}

TEST(TreeViewOnPlatform, ArrowKeysMoveThroughTheRowsAsAPersonExpects) {
  if (!OnQt()) GTEST_SKIP() << "the tree's own keys are Qt's";
  TreeForm f;
  // "other" is closed, so Down skips its children and reaches "empty". The second Down, on the
  // last row, changes nothing and logs nothing. Up goes back to "other", and Right opens it.
  f.Run(TScript().Select("other").Key("Down").Key("Down").Key("Up").Key("Right").Key("Enter"));
  // Down from the closed "other" reaches "empty"; Up returns; Right opens "other".
  EXPECT_EQ(f.log, (Log{"change other", "change empty", "change other", "expanding other"}));
  EXPECT_TRUE(f.tree->TopItem(1)->Expanded());
}

TEST(TreeViewOnPlatform, FoldersShowTheirIconsAndUnreadableOnesGreyed) {
  if (!OnQt()) GTEST_SKIP() << "peers exist on the Qt platform";
  // mkdtemp replaces the Xs and returns null on failure, which stops the test before any folder is
  // made.
  char tmpl[] = "/tmp/kel-treepeer-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string base = tmpl;
  for (const char* d : {"/gone", "/kept", "/kept/inner"}) ASSERT_EQ(mkdir((base + d).c_str(), 0755), 0);
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* tree = new TFolderTreeView(&form);
  tree->SetName("Tree");
  tree->SetParent(&form);
  tree->SetBounds(8, 8, 250, 250);
  tree->SetRoot(base);
  form.SetActiveControl(tree);
  // Rows are named from the root's last path component, so the expected rows are built from the
  // part of base after its last '/'.
  std::string name = base.substr(base.rfind('/') + 1);
  TQtTreeInfo before, after;
  {
    TScriptedUser user(TScript()
                           .Call([&](TForm&) {
                             before = InspectQtTree(*tree);
                             // "gone" was listed while it existed, and is removed before anything
                             // opens it. After it is expanded, it must be the only greyed row.
                             rmdir((base + "/gone").c_str());  // vanishes before it is opened
                           })
                           .Select(base + "/gone")
                           .Select(base + "/kept/inner")
                           .Call([&](TForm&) {
                             tree->FindItem(base + "/gone")->Expand();
                             after = InspectQtTree(*tree);
                           })
                           .Close());
    form.ShowModal();
    user.Finish();
  }
  std::filesystem::remove_all(base);
  EXPECT_EQ(before.Rows, (Log{name, name + "/gone", name + "/kept"}));
  EXPECT_TRUE(before.Greyed.empty());
  EXPECT_EQ(after.Rows, (Log{name, name + "/gone", name + "/kept", name + "/kept/inner"}));
  EXPECT_EQ(after.Greyed, (Log{name + "/gone"}));
  EXPECT_EQ(after.Selected, name + "/kept/inner");
}

TEST(PanelOnPlatform, PeersSitWhereTheModelPutsThemAndShowItsText) {
  if (!OnQt()) GTEST_SKIP() << "peers exist on the Qt platform";
  TreeForm f;
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  // Compares every control's Qt widget bounds with the model's BoundsRect, and records a failure
  // with the control's name.
  auto checkGeometry = [&](const std::string& when) {
    for (TControl* c : AllControls(*f.form))
      expect(InspectQtPeer(*c).Bounds == c->BoundsRect(), when + ": " + c->Name());
  };
  f.Run(TScript()
            .Call([&](TForm&) {
              checkGeometry("at first");
              expect(f.status->Top() + f.status->Height() == f.form->ClientHeight(), "status bar at the foot");
              expect(InspectQtPeer(*f.status).Text == "Ready", "status text");
              expect(InspectQtPeer(*f.panel).Text == "Panel text", "panel caption");
              f.status->SetSimpleText("Working");
              expect(InspectQtPeer(*f.status).Text == "Working", "new status text");
              f.panel->SetBevelWidth(3);
              f.panel->SetBorderWidth(2);
              // The expected 5 is the border of 2 plus the bevel width of 3.
              f.inner->SetAlign(alClient);  // now inside border and bevels
              // Growing the client area moves the bottom of the form, so the second call checks
              // that the widgets followed the model.
              f.form->SetClientHeight(f.form->ClientHeight() + 40);
            })
            .Call([&](TForm&) {
              checkGeometry("after changes");
              expect(f.inner->Left() == 5 && f.inner->Top() == 5, "aligned child inside the frame");
              f.status->SetSimplePanel(false);
              expect(InspectQtPeer(*f.status).Text.empty(), "no simple text without the simple panel");
            })
            .Click("OK"));
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

TEST(PanelOnPlatform, BevelsBorderAndCaptionAreDrawnAsSet) {
  if (!OnQt()) GTEST_SKIP() << "peers draw on the Qt platform";
  const uint32_t light = static_cast<uint32_t>(ColorToRGB(clBtnHighlight)),
                 shadow = static_cast<uint32_t>(ColorToRGB(clBtnShadow));
  const uint32_t face = 0x00C0FFEE;  // a colour of the panel's own
  struct Case {
    const char* what;
    TPanelBevel outer, inner;
    int bevelWidth, border;
    // Expected colours at a depth from the top-left and bottom-right corners.
    std::vector<std::tuple<int, uint32_t, uint32_t>> rings;
  };
  // Each ring is a depth and the colours expected at that depth on the top and left edges and on
  // the bottom and right edges. In the third case, the outer bevel is at depth 0, the border of 2
  // covers depths 1 and 2 with face, and the lowered inner bevel is at depth 3.
  const Case cases[] = {
      {"raised", bvRaised, bvNone, 1, 0, {{0, light, shadow}, {1, face, face}}},
      {"lowered, two wide", bvLowered, bvNone, 2, 0, {{0, shadow, light}, {1, shadow, light}, {2, face, face}}},
      {"raised outer, border, lowered inner",
       bvRaised,
       bvLowered,
       1,
       2,
       {{0, light, shadow}, {1, face, face}, {2, face, face}, {3, shadow, light}, {4, face, face}}},
      {"space keeps the room, draws nothing", bvSpace, bvLowered, 1, 0, {{0, face, face}, {1, shadow, light}}},
      {"none", bvNone, bvNone, 1, 0, {{0, face, face}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TreeForm f;
    // Filling the panel with its own colour, clearing the caption and hiding the inner button
    // leaves only bevels to colour the sampled pixels.
    f.panel->SetColor(static_cast<TColor>(face));
    f.panel->SetCaption("");
    f.inner->SetVisible(false);
    f.panel->SetBevelOuter(c.outer);
    f.panel->SetBevelInner(c.inner);
    f.panel->SetBevelWidth(c.bevelWidth);
    f.panel->SetBorderWidth(c.border);
    TQtPixels px;
    f.Run(TScript().Call([&](TForm&) { px = GrabQtPeer(*f.panel); }).Click("OK"));
    // The grab must match the panel's 200 × 60 bounds, because the samples take 199 and 59 as the
    // far edges.
    ASSERT_EQ(px.Width, 200);
    ASSERT_EQ(px.Height, 60);
    for (auto [depth, topLeft, bottomRight] : c.rings) {
      // Each edge is sampled at its middle (y 30 or x 100), away from the corners where two bevel
      // colours meet.
      EXPECT_EQ(px.At(depth, 30), topLeft) << "left edge at depth " << depth;
      EXPECT_EQ(px.At(100, depth), topLeft) << "top edge at depth " << depth;
      EXPECT_EQ(px.At(199 - depth, 30), bottomRight) << "right edge at depth " << depth;
      EXPECT_EQ(px.At(100, 59 - depth), bottomRight) << "bottom edge at depth " << depth;
    }
  }
}

TEST(PanelOnPlatform, CaptionFollowsTheAlignmentAndStatusTextIsDrawn) {
  if (!OnQt()) GTEST_SKIP() << "peers draw on the Qt platform";
  // Columns inside the frame lines that hold pixels other than the background.
  auto inked = [](const TQtPixels& px, uint32_t background, int fromY, int toY) {
    // Columns 0, 1 and the last two are skipped. The scan covers rows fromY to toY - 1, and each
    // column is counted once at its first non-background pixel.
    std::vector<int> xs;
    for (int x = 2; x < px.Width - 2; ++x)
      for (int y = fromY; y < toY; ++y)
        if (px.At(x, y) != background) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  const uint32_t face = static_cast<uint32_t>(ColorToRGB(clBtnFace));
  struct Case {
    TAlignment align;
    int minX, maxX;  // where the caption's ink must lie
  };
  // The allowed ink ranges are on the 200-wide panel: left 2 to 90, centre 40 to 160, right 110 to
  // 199.
  for (const Case& c : {Case{taLeftJustify, 2, 90}, Case{taCenter, 40, 160}, Case{taRightJustify, 110, 199}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    TreeForm f;
    f.inner->SetVisible(false);
    f.panel->SetCaption("Caption");
    f.panel->SetAlignment(c.align);
    TQtPixels panel, bar;
    f.Run(TScript()
              .Call([&](TForm&) {
                panel = GrabQtPeer(*f.panel);
                bar = GrabQtPeer(*f.status);
              })
              .Click("OK"));
    // Rows 2 to 57 of the 60-high panel, inside the frame lines.
    const auto xs = inked(panel, face, 2, 58);
    ASSERT_FALSE(xs.empty()) << "caption drawn";
    EXPECT_GE(xs.front(), c.minX);
    EXPECT_LE(xs.back(), c.maxX);
    // The status text sits at the left of its sunken panel.
    const auto text = inked(bar, face, 4, bar.Height - 2);
    ASSERT_FALSE(text.empty()) << "status text drawn";
    // Fewer than 60 inked columns in the status bar keeps the short "Ready" text to a narrow span
    // rather than spread across the bar.
    EXPECT_LT(text.size(), 60u);
  }
}

#endif
