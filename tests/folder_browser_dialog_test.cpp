// The folder browser over a temporary folder tree of real folders: what reaches the shell, the
// order of events, the OK button, the status line, and folders that cannot be read or loop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "KELDialogs.h"
#include "host/controls/StdCtrls.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/ShellFolders.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class TEnvVar {
 public:
  // Remembers the previous value, if any, so the destructor can restore it exactly. A variable
  // that was unset is unset again rather than left set to an empty string.
  TEnvVar(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvVar() {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  // Empty when the variable did not exist before.
  std::optional<std::string> FOld;
};

std::string Arg(const TSysCall& call, const std::string& name) {
  for (auto& [n, v] : call.Args)
    if (n == name) return v;
  return "<none>";
}

// Keeps the recorded calls of one name in the order they were made; the tests compare these by
// index.
std::vector<TSysCall> Calls(const std::string& name) {
  std::vector<TSysCall> out;
  for (auto& c : RecordedSysCalls())
    if (c.Name == name) out.push_back(c);
  return out;
}

// The messages sent to the browse window with one code, in order.
std::vector<std::string> SentLParams(UINT msg) {
  // Message codes are recorded as decimal text, so the code is compared as a string. The lParam
  // values collected are their JSON form, for example a quoted path.
  std::vector<std::string> out;
  for (auto& c : Calls("SendMessageA"))
    if (Arg(c, "Msg") == std::to_string(msg)) out.push_back(Arg(c, "lParam"));
  return out;
}

TControl& Control(TForm& f, const std::string& name) {
  TControl* c = FindControl(f, name);
  // Throws the script's own error type, so a missing control fails the scripted step like any
  // other script failure.
  if (!c) throw EScriptError("no control " + name);
  return *c;
}

// A home folder with user folders, and a folder tree with the awkward cases:
//   tree/a, tree/b, tree/C, tree/.hidden, tree/link -> a, tree/locked (mode 000),
//   tree/a/loop -> .. (back to tree), tree/self -> self, tree/file.txt.
class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place with a unique name and creates the folder.
    char tmpl[] = "/tmp/kel-browse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Base = tmpl;
    chmod(Base.c_str(), 0755);  // readable by the unprivileged child of the unreadable-folder test
    Home = Base + "/home";
    Tree = Base + "/tree";
    // create_directories also creates missing parents, so Home and Tree come into being with their
    // children.
    for (auto d : {Home, Home + "/Docs", Home + "/Desk", Home + "/.config", Tree, Tree + "/a", Tree + "/b", Tree + "/C",
                   Tree + "/.hidden", Tree + "/locked"})
      fs::create_directories(d);
    // Desktop and documents point at folders that exist. The templates entry points at a missing
    // folder, which the special-folder test expects to resolve to the home folder.
    std::ofstream(Home + "/.config/user-dirs.dirs") << "# written by a test\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                       "XDG_TEMPLATES_DIR=\"$HOME/NoSuchFolder\"\n";
    std::ofstream(Tree + "/file.txt") << "not a folder\n";
    // Link targets are relative to the link's own folder. "a" resolves to tree/a, ".." from tree/a
    // resolves back to tree (a loop), and "self" names itself, so it never resolves.
    fs::create_directory_symlink("a", Tree + "/link");
    fs::create_directory_symlink("..", Tree + "/a/loop");
    fs::create_symlink("self", Tree + "/self");
    // Mode 000 makes the folder unreadable to a normal user only; root may still read it, which is
    // why the unreadable-folder test drops privileges.
    chmod((Tree + "/locked").c_str(), 0);
    // The environment is switched only after the tree is built. Each variable lives in an optional
    // so TearDown can restore them before deleting the folders.
    FHome.emplace("HOME", Home);
    FConfig.emplace("XDG_CONFIG_HOME", Home + "/.config");
    FData.emplace("XDG_DATA_HOME", Home + "/.local/share");
    // Each test sees only the system calls it caused itself.
    ClearSysCalls();
  }
  void TearDown() override {
    // Resets the hidden-folder setting so that one test showing hidden folders does not change
    // what the next one lists.
    SetShowHiddenFolders(false);
    FHome.reset(), FConfig.reset(), FData.reset();
    // Gives back the locked folder's permissions so remove_all can enter it. The error_code
    // overload keeps a failed removal from throwing inside TearDown.
    chmod((Tree + "/locked").c_str(), 0755);
    std::error_code ec;
    fs::remove_all(Base, ec);
    // Checked after every test: each item-identifier list handed out must have been released, and
    // no window may remain owned by the application.
    EXPECT_EQ(LiveItemIDLists(), 0u) << "an item-identifier list was not released";
    EXPECT_EQ(Application->ComponentCount(), 0) << "a window outlived its Execute";
  }

  std::string Base, Home, Tree;
  std::optional<TEnvVar> FHome, FConfig, FData;
};

// The suites: the dialog's behaviour (also run on the other platforms), and the parts below it.
class FolderBrowserDialog : public BrowseTest {};
// Empty subclasses give the same fixture different suite names, so the dialog's tests and the
// lower layers' tests can be run and filtered apart.
class FolderTree : public BrowseTest {};
class ShellFolders : public BrowseTest {};

// Worked example for the second case: "/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/dd" has 36 characters.
// Its first part is the empty string before the leading slash, and "aaaaaaaaaa" becomes "...",
// giving "/.../bbbbbbbbbb/cccccccccc/dd", 29 characters.
TEST(FolderBrowserStatusPath, IsShortenedToThirtyFiveCharactersKeepingFirstAndLastParts) {
  struct Case {
    std::string path;
    char delimiter;
    std::string shown;
  } cases[] = {
      {"/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/d", '/', "/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/d"},  // 35: as it is
      {"/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/dd", '/', "/.../bbbbbbbbbb/cccccccccc/dd"},       // 36: shortened
      // The first join still has 36 characters, so the part after "..." goes as well.
      {"C:\\Program Files\\Common Files\\System\\Mapi\\1033", '\\', "C:\\...\\System\\Mapi\\1033"},
      {"/home/someone/projects/kel/dialogs/shell/src", '/', "/.../projects/kel/dialogs/shell/src"},
      // Two parts are shown in full however long.
      {"C:\\" + std::string(50, 'x'), '\\', "C:\\" + std::string(50, 'x')},
      // A trailing separator makes an empty last part, which is kept.
      {"C:\\Program Files\\Common Files\\System\\Mapi\\", '\\', "C:\\...\\Common Files\\System\\Mapi\\"},
      {"C:\\Program Files\\Common Files\\System\\Mapi\\1033\\", '\\', "C:\\...\\System\\Mapi\\1033\\"},
      // Never shorter than first part, "...", last part, even when that is still too long.
      {"C:\\" + std::string(20, 'x') + "\\" + std::string(40, 'y'), '\\', "C:\\...\\" + std::string(40, 'y')},
      {"", '/', ""},
      // Lengths in characters, not bytes: 35 characters (45 bytes) stay as they are, and a
      // shortened path of 28 characters (48 bytes) keeps its parts.
      {"/ääääääääää/bbbbbbbbbb/cccccccccc/d", '/', "/ääääääääää/bbbbbbbbbb/cccccccccc/d"},
      {"/xxxxxxxxxxxx/日本日本日本日本日本/bbbbbbbbbb/c", '/', "/.../日本日本日本日本日本/bbbbbbbbbb/c"},
      // A path of very many parts is shortened in one pass (it took minutes part by part).
      {[] {
         // 200000 parts of "/ab" then "/end". The expected result is "/..." (4), nine "/ab" (27)
         // and "/end" (4): exactly 35 characters.
         std::string deep;
         for (int i = 0; i < 200000; ++i) deep += "/ab";
         return deep + "/end";
       }(),
       '/', "/..." + std::string("/ab/ab/ab/ab/ab/ab/ab/ab/ab") + "/end"},
  };
  // The comparison message is the input path, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(ShortenBrowsePath(c.path, c.delimiter), c.shown) << c.path;
}

TEST(FolderBrowserTables, MapEveryRootAndOptionToTheShellsNumber) {
  // Each root's position in this table must equal its enum ordinal, so the table also checks the
  // enum order. csidlDesktopExpanded maps to -1, which later shows up as no root list.
  const std::pair<TKELBrowseRoots, int> roots[] = {
      {csidlDesktop, 0x00},
      {csidlDesktopExpanded, -1},
      {csidlPrograms, 0x02},
      {csidlControlPanel, 0x03},
      {csidlPrinters, 0x04},
      {csidlPersonal, 0x05},
      {csidlFavorites, 0x06},
      {csidlStartup, 0x07},
      {csidlRecent, 0x08},
      {csidlSendto, 0x09},
      {csidlRecycleBin, 0x0A},
      {csidlStartMenu, 0x0B},
      {csidlDesktopDirectory, 0x10},
      {csidlMyComputer, 0x11},
      {csidlNetwork, 0x12},
      {csidlNetworkNeighborhood, 0x13},
      {csidlFonts, 0x14},
      {csidlTemplates, 0x15},
  };
  for (size_t i = 0; i < std::size(roots); ++i) {
    EXPECT_EQ(static_cast<size_t>(roots[i].first), i) << "ordinal";
    EXPECT_EQ(BrowseRootFolder(roots[i].first), roots[i].second) << i;
  }
  const std::pair<TKELBrowseInfoFlags, UINT> flags[] = {
      {bifFileSystemDirsOnly, 0x0001},  {bifDontGoBelowDomain, 0x0002}, {bifStatusText, 0x0004},
      {bifFileSystemAncestors, 0x0008}, {bifBrowseForComputer, 0x1000}, {bifBrowseForPrinter, 0x2000},
  };
  // OR of every single flag. The six bits sum to 0x300F, the value the full set must produce and
  // the one the dialog test expects as ulFlags.
  UINT all = 0;
  for (size_t i = 0; i < std::size(flags); ++i) {
    EXPECT_EQ(static_cast<size_t>(flags[i].first), i) << "ordinal";
    EXPECT_EQ(BrowseInfoFlags(TKELBrowseInfoFlagSet{flags[i].first}), flags[i].second) << i;
    all |= flags[i].second;
  }
  // An empty set gives no bits.
  EXPECT_EQ(BrowseInfoFlags({}), 0u);
  EXPECT_EQ(BrowseInfoFlags({bifFileSystemDirsOnly, bifDontGoBelowDomain, bifStatusText, bifFileSystemAncestors,
                             bifBrowseForComputer, bifBrowseForPrinter}),
            all);
}

// Properties are listed in declaration order. A property that is at its default is not written to
// a new form file, so a freshly built component must report every one as default.
TEST(FolderBrowserProperties, StartAtTheirDeclaredDefaults) {
  TKELFolderBrowser browser(nullptr);
  const TClassInfo& info = browser.ClassType();
  std::vector<std::string> names;
  for (const TPropInfo* p : info.Properties()) {
    names.push_back(p->Name);
    EXPECT_TRUE(p->IsDefault(browser)) << p->Name << " would be written to a new form file";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "About", "Sound", "ReturnPath", "Caption", "Options",
                                             "ShowPath", "BrowseRoot", "BeforeBrowse", "AfterBrowse", "IsValidPath",
                                             "OnPathChanged", "OnCancel"}));
  // 5 is bits 0 and 2, the ordinals of bifFileSystemDirsOnly and bifStatusText. BrowseRoot's 1 is
  // csidlDesktopExpanded's ordinal, as the table test checks.
  EXPECT_EQ(info.FindProperty("Options")->OrdDefault, 5);
  EXPECT_EQ(info.FindProperty("BrowseRoot")->OrdDefault, 1);
  EXPECT_EQ(info.FindProperty("IsValidPath")->ArgNames, (std::vector<std::string>{"Sender", "NewPath", "ValidPath"}));
  EXPECT_EQ(info.FindProperty("OnPathChanged")->TypeName, "TKELPathChange");
  // Changing a property moves it off its default; the other properties are not rechecked here.
  browser.SetOptions({bifStatusText});
  browser.SetShowPath(false);
  EXPECT_FALSE(info.FindProperty("Options")->IsDefault(browser));
  EXPECT_FALSE(info.FindProperty("ShowPath")->IsDefault(browser));
  // Before any Execute there is no selected item, no parent window and no open dialog.
  EXPECT_EQ(browser.DisplayName(), "");
  EXPECT_EQ(browser.ParentHandle(), 0u);
  EXPECT_FALSE(browser.IsOpen());
}

TEST_F(ShellFolders, SpecialFoldersMapOntoTheUserFolders) {
  // The fonts folder is created so the fonts lookup finds it; startup gets no folder and must
  // fail.
  fs::create_directories(Home + "/.local/share/fonts");
  struct Case {
    int csidl;
    std::optional<std::string> id;  // none: the lookup fails
  } cases[] = {
      {CSIDL_DESKTOP, "::desktop"},
      {CSIDL_PERSONAL, Home + "/Docs"},
      {CSIDL_DESKTOPDIRECTORY, Home + "/Desk"},
      {CSIDL_TEMPLATES, Home},  // set to a folder that does not exist: the home folder
      {CSIDL_FAVORITES, Home},
      {CSIDL_FONTS, Home + "/.local/share/fonts"},
      {CSIDL_STARTUP, std::nullopt},  // no autostart folder in this home
      {CSIDL_CONTROLS, "::controls"},
      {CSIDL_PRINTERS, "::printers"},
      {CSIDL_DRIVES, "::computer"},
      {CSIDL_NETWORK, "::network"},
      {CSIDL_BITBUCKET, "::bitbucket"},
      {0x30, std::nullopt},
  };
  for (const auto& c : cases) {
    // Seeded with a non-null value so a failing lookup is seen to reset the output to nullptr
    // rather than leave it untouched.
    LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(1);
    const HRESULT hr = SHGetSpecialFolderLocation(Application->Handle(), c.csidl, &pidl);
    EXPECT_EQ(hr == S_OK, c.id.has_value()) << c.csidl;
    EXPECT_EQ(ItemIDListId(pidl), c.id.value_or("")) << c.csidl;
    if (!c.id) {
      EXPECT_EQ(pidl, nullptr);
    }
    // Releases each list that was handed out, so TearDown's leak count stays at zero; failing
    // cases pass nullptr.
    CoTaskMemFree(pidl);
  }
  // Only file-system items have a path; the desktop's is the desktop folder.
  char buffer[MAX_PATH + 1] = "garbage";
  struct PathCase {
    std::string id, path;
  } paths[] = {{"::desktop", Home + "/Desk"},
               {"::bitbucket", Home + "/.local/share/Trash"},  // the desktop's trash, even before first use
               {"::controls", ""},
               {"::computer", ""},
               {Tree + "/a", Tree + "/a"},
               {"/" + std::string(MAX_PATH, 'x'), ""}};  // a path that does not fit the buffer
  for (const auto& p : paths) {
    LPITEMIDLIST pidl = MakeItemIDList(p.id);
    EXPECT_EQ(SHGetPathFromIDListA(pidl, buffer) != 0, !p.path.empty()) << p.id;
    EXPECT_EQ(std::string(buffer), p.path) << p.id;
    CoTaskMemFree(pidl);
  }
  // A released list is no item any more.
  LPITEMIDLIST gone = MakeItemIDList(Tree);
  CoTaskMemFree(gone);
  EXPECT_EQ(SHGetPathFromIDListA(gone, buffer), 0);
}

TEST_F(ShellFolders, FileAttributesTellFoldersFromFilesAndMissingPaths) {
  struct Case {
    std::string path;
    DWORD attrs;
  } cases[] = {
      {Tree, FILE_ATTRIBUTE_DIRECTORY},
      {Tree + "/", FILE_ATTRIBUTE_DIRECTORY},
      {Tree + "/.hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {Tree + "/link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {Tree + "/file.txt", FILE_ATTRIBUTE_NORMAL},
      {Tree + "/self", INVALID_FILE_ATTRIBUTES},  // a link to itself leads nowhere
      {Tree + "/none", INVALID_FILE_ATTRIBUTES},
      {"", INVALID_FILE_ATTRIBUTES},
  };
  // A leading dot marks a folder hidden. A link to a folder is a directory plus a reparse point,
  // and a plain file reports FILE_ATTRIBUTE_NORMAL. The empty path and the unresolvable link are
  // invalid.
  for (const auto& c : cases) EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attrs) << c.path;
  EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
  // The screen-size metrics must agree with the Screen object, which the centring test relies on.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Screen->Width());
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), Screen->Height());
  // One recorded call per case plus the nullptr call; the path argument is recorded JSON-quoted.
  ASSERT_EQ(Calls("GetFileAttributesA").size(), std::size(cases) + 1);
  EXPECT_EQ(Arg(Calls("GetFileAttributesA")[0], "lpFileName"), JsonQuote(Tree));
}

TEST_F(FolderTree, ListsSubfoldersLazilyAndSorted) {
  TFolderTreeView tree(nullptr);
  // SetRoot expands the root at once. Its children are folders only: file.txt and the dangling
  // "self" are left out, the link to a folder is kept, and .hidden is absent unless asked for.
  tree.SetRoot(Tree);
  TTreeNode* root = tree.TopItem(0);
  ASSERT_TRUE(root->Expanded());
  std::vector<std::string> names;
  for (int i = 0; i < root->Count(); ++i) names.push_back(root->Item(i)->Text());
  // Files and a link that leads nowhere are no folders; a link to a folder is one.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "C", "link", "locked"}));
  TTreeNode* a = root->Item(0);
  EXPECT_EQ(a->Count(), 0) << "listed before it was expanded";
  // A hidden folder asked for by its path takes its place in the order.
  TTreeNode* hidden = tree.FindItem(Tree + "/.hidden");
  EXPECT_EQ(hidden, root->Item(0));
  a = root->Item(1);
  EXPECT_TRUE(a->HasChildren());
  // A path of node texts beginning with the root's own text reaches the same node as the absolute
  // path. Finding "loop" expanded "a", listing its single child.
  EXPECT_EQ(tree.FindItem(Tree + "/a/loop"), tree.FindItem("tree/a/loop"));
  EXPECT_EQ(a->Count(), 1);
  // Expand reports false when nothing can be listed, and HasChildren is then cleared.
  EXPECT_FALSE(root->Item(2)->Expand()) << "b has no subfolders";
  EXPECT_FALSE(root->Item(2)->HasChildren());

  TFolderTreeView showing(nullptr);
  // With ShowHidden set before SetRoot, .hidden is listed and sorts first.
  showing.SetShowHidden(true);
  showing.SetRoot(Tree);
  EXPECT_EQ(showing.TopItem(0)->Item(0)->Text(), ".hidden");

  // Expected order: "_" before letters; letters compared without case, with upper case first on a
  // tie; digits compared as characters, so "a10" comes before "a2".
  std::vector<std::string> mixed{"b", "B", "a10", "a2", "_x", "A", "a"};
  SortFolderNames(mixed);
  EXPECT_EQ(mixed, (std::vector<std::string>{"_x", "A", "a", "a10", "a2", "B", "b"}));
}

TEST_F(FolderTree, NeverEntersALinkLoop) {
  TFolderTreeView tree(nullptr);
  // tree/a/loop resolves to tree, an ancestor of itself. It is marked as a loop, gets the loop
  // image and refuses to expand, so nothing below it can be found. tree/link resolves to tree/a,
  // which is not its own ancestor, and expands normally.
  tree.SetRoot(Tree);
  auto* loop = dynamic_cast<TFolderNode*>(tree.FindItem(Tree + "/a/loop"));
  ASSERT_NE(loop, nullptr);
  EXPECT_FALSE(loop->Expand());
  EXPECT_TRUE(loop->Loop);
  EXPECT_EQ(loop->ImageIndex(), siFolderLoop);
  EXPECT_EQ(tree.FindItem(Tree + "/a/loop/a"), nullptr);
  // The same folder reached without a loop is an ordinary folder.
  auto* link = dynamic_cast<TFolderNode*>(tree.FindItem(Tree + "/link"));
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->Expand());
  EXPECT_FALSE(link->Loop);
}

// Runs `body` without the right to read other users' folders: in a child process as nobody
// when this process is root (who may read anything).
bool RunUnprivileged(const std::function<bool()>& body) {
  // A non-root user is already denied by mode 000, so the body runs in this process.
  if (geteuid() != 0) return body();
  const pid_t pid = fork();
  if (pid == 0) {
    // Drops to uid/gid 65534. The group is changed first because after setuid the process may no
    // longer change it. The result travels back as the exit status, and _exit skips the copied
    // process's exit handlers.
    bool ok = setgid(65534) == 0 && setuid(65534) == 0 && body();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Success only for a normal exit with status 0; a crash or a failed privilege drop counts as
  // failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FolderTree, ShowsAnUnreadableFolderAsSuch) {
  const std::string locked = Tree + "/locked";
  // Inside the child, gtest expectations would be lost, so every check is folded into the one
  // boolean the exit status carries.
  EXPECT_TRUE(RunUnprivileged([&] {
    TFolderTreeView tree(nullptr);
    tree.SetRoot(Tree);
    auto* node = dynamic_cast<TFolderNode*>(tree.FindItem(locked));
    return node && !node->Expand() && node->Unreadable && node->ImageIndex() == siFolderUnreadable &&
           !node->HasChildren() && tree.FindItem(locked + "/x") == nullptr;
  }));
  // A folder that went away after it was listed.
  TFolderTreeView tree(nullptr);
  tree.SetRoot(Tree);
  auto* b = dynamic_cast<TFolderNode*>(tree.FindItem(Tree + "/b"));
  ASSERT_NE(b, nullptr);
  // b was listed while it existed; removing it afterwards makes its first expansion fail and mark
  // it unreadable, like a locked folder.
  fs::remove(Tree + "/b");
  EXPECT_FALSE(b->Expand());
  EXPECT_TRUE(b->Unreadable);
}

TEST_F(FolderBrowserDialog, PassesFlagsAndRootOfItsProperties) {
  // Fonts folder created so the fonts root resolves to a path; startup is left missing so its
  // lookup fails and no root is passed.
  fs::create_directories(Home + "/.local/share/fonts");
  using O = TKELBrowseInfoFlagSet;
  struct Case {
    O options;
    TKELBrowseRoots root;
    std::string flags;
    std::string pidlRoot;  // JSON
    int folder;            // asked of SHGetSpecialFolderLocation; -1 for no call
  } cases[] = {
      {O{bifFileSystemDirsOnly, bifStatusText}, csidlDesktopExpanded, "5", "null", -1},
      {O{}, csidlDesktop, "0", "\"::desktop\"", 0x00},
      {O{bifFileSystemDirsOnly, bifDontGoBelowDomain, bifStatusText, bifFileSystemAncestors, bifBrowseForComputer,
         bifBrowseForPrinter},
       csidlControlPanel, std::to_string(0x300F), "\"::controls\"", 0x03},
      {O{bifDontGoBelowDomain, bifFileSystemAncestors}, csidlPersonal, "10", JsonQuote(Home + "/Docs"), 0x05},
      {O{bifBrowseForComputer}, csidlMyComputer, std::to_string(0x1000), "\"::computer\"", 0x11},
      {O{bifBrowseForPrinter}, csidlPrinters, std::to_string(0x2000), "\"::printers\"", 0x04},
      {O{bifStatusText}, csidlTemplates, "4", JsonQuote(Home), 0x15},
      {O{bifStatusText}, csidlFonts, "4", JsonQuote(Home + "/.local/share/fonts"), 0x14},
      {O{bifStatusText}, csidlNetworkNeighborhood, "4", "\"::network\"", 0x13},
      {O{bifStatusText}, csidlStartup, "4", "null", 0x07},  // no such folder: no root
  };
  for (const auto& c : cases) {
    ClearSysCalls();
    TKELFolderBrowser browser(nullptr);
    browser.SetCaption("Pick one");
    browser.SetOptions(c.options);
    browser.SetBrowseRoot(c.root);
    TScriptedUser user(TScript().Click("Cancel"));
    // Cancel makes Execute return false; user.Finish checks the script ran to its end.
    EXPECT_FALSE(browser.Execute());
    user.Finish();
    const std::string row = EnumTraits<TKELBrowseRoots>::Info().NameOf(c.root);
    auto lookups = Calls("SHGetSpecialFolderLocation");
    if (c.folder < 0) {
      EXPECT_TRUE(lookups.empty()) << row;
    } else {
      ASSERT_EQ(lookups.size(), 1u) << row;
      EXPECT_EQ(Arg(lookups[0], "nFolder"), std::to_string(c.folder)) << row;
      // The lookup is owned by the application window, not by the dialog's owner.
      EXPECT_EQ(Arg(lookups[0], "hwndOwner"), std::to_string(Application->Handle())) << row;
    }
    auto browse = Calls("SHBrowseForFolderA");
    ASSERT_EQ(browse.size(), 1u) << row;
    EXPECT_EQ(Arg(browse[0], "ulFlags"), c.flags) << row;
    EXPECT_EQ(Arg(browse[0], "pidlRoot"), c.pidlRoot) << row;
    EXPECT_EQ(Arg(browse[0], "lpszTitle"), "\"Pick one\"") << row;
    EXPECT_EQ(Arg(browse[0], "iImage"), "0") << row;
    EXPECT_EQ(Arg(browse[0], "lpfn"), "\"callback\"") << row;
    // The component itself, by a symbolic id: never a raw address that changes from run to run.
    EXPECT_EQ(Arg(browse[0], "lParam"), "\"ptr:1\"") << row;
    // PointerJson maps the browser's address to the same symbolic id, which shows lParam carries
    // the component itself.
    EXPECT_EQ(PointerJson(reinterpret_cast<uintptr_t>(&browser)), "\"ptr:1\"") << row;
    // The root list is released once the dialog is over.
    auto frees = Calls("CoTaskMemFree");
    // The root list is released exactly once when one was obtained, and never when the root is
    // null.
    EXPECT_EQ(frees.size(), c.pidlRoot == "null" ? 0u : 1u) << row;
    EXPECT_EQ(LiveItemIDLists(), 0u) << row;
  }
}

// Records each event with its path in firing order. The IsValidPath handler leaves the verdict
// untouched, so the dialog's own rule decides OK.
struct EventLog {
  std::vector<std::string> Events;
  void Wire(TKELFolderBrowser& b) {
    b.SetBeforeBrowse([this](TObject*) { Events.push_back("BeforeBrowse"); });
    b.SetIsValidPath([this](TObject*, const std::string& p, bool&) { Events.push_back("IsValidPath " + p); });
    b.SetOnPathChanged([this](TObject*, const std::string& p) { Events.push_back("OnPathChanged " + p); });
    b.SetOnCancel([this](TObject*) { Events.push_back("OnCancel"); });
    b.SetAfterBrowse([this](TObject*) { Events.push_back("AfterBrowse"); });
  }
};

TEST_F(FolderBrowserDialog, RaisesItsEventsInOrder) {
  for (bool cancel : {true, false}) {
    EventLog log;
    // The listener sees every system call as it happens; the previous one is put back after each
    // run so runs do not stack listeners.
    auto previous = SetSysCallListener([&](const TSysCall& c) {
      if (c.Name == "MessageBeep") log.Events.push_back("MessageBeep " + Arg(c, "uType"));
    });
    TKELFolderBrowser browser(nullptr);
    browser.SetSound(bQuestion);
    browser.SetReturnPath(Tree);
    log.Wire(browser);
    TScriptedUser user(TScript().Select(Tree + "/a").Select(Tree + "/b").Click(cancel ? "Cancel" : "OK"));
    EXPECT_EQ(browser.Execute(), !cancel);
    user.Finish();
    SetSysCallListener(previous);
    // 32 is MB_ICONQUESTION, the uType sent for bQuestion. The initial ReturnPath raises a
    // validity check and a change before the two scripted selections. OnCancel comes only on
    // Cancel, just before AfterBrowse, and ReturnPath holds the last selection either way.
    std::vector<std::string> expected{"MessageBeep 32",
                                      "BeforeBrowse",
                                      "IsValidPath " + Tree,
                                      "OnPathChanged " + Tree,
                                      "IsValidPath " + Tree + "/a",
                                      "OnPathChanged " + Tree + "/a",
                                      "IsValidPath " + Tree + "/b",
                                      "OnPathChanged " + Tree + "/b"};
    if (cancel) expected.push_back("OnCancel");
    expected.push_back("AfterBrowse");
    EXPECT_EQ(log.Events, expected);
    EXPECT_EQ(browser.ReturnPath(), Tree + "/b");
    EXPECT_FALSE(browser.IsOpen());
  }
}

// The calls and events of one run, step by step: what BeforeBrowse sets is used for this run; the
// initialisation notice, each selection change and each way out in their stated order.
TEST_F(FolderBrowserDialog, TalksToTheShellStepByStep) {
  // Codes for setting the status text, enabling OK and setting the selection, as the decimal text
  // in which they are recorded.
  const std::string Msg[] = {std::to_string(BFFM_SETSTATUSTEXTA), std::to_string(BFFM_ENABLEOK),
                             std::to_string(BFFM_SETSELECTIONA)};
  // One selection change: the path is fetched for the status line and shown shortened; it is
  // fetched again for the check; the handler is told 1 because the item has a path; OK follows the
  // handler's verdict; then OnPathChanged fires.
  auto selected = [&](const std::string& path, bool ok) {
    return std::vector<std::string>{"SHGetPathFromIDListA " + JsonQuote(path),
                                    "SendMessageA " + Msg[0] + " 0 " + JsonQuote(ShortenBrowsePath(path)),
                                    "SHGetPathFromIDListA " + JsonQuote(path),
                                    "IsValidPath " + path + " 1",
                                    "SendMessageA " + Msg[1] + " 0 " + (ok ? "1" : "0"),
                                    "OnPathChanged " + path};
  };
  for (bool cancel : {false, true}) {
    ClearSysCalls();
    std::vector<std::string> seen;
    auto previous = SetSysCallListener([&](const TSysCall& c) {
      // Each call becomes its name plus the arguments that matter here, so the whole run compares
      // as one ordered list with the handlers' own entries.
      std::string line = c.Name;
      if (c.Name == "MessageBeep") line += " " + Arg(c, "uType");
      if (c.Name == "IsWindow") line += " " + Arg(c, "hWnd");
      if (c.Name == "SHGetSpecialFolderLocation") line += " " + Arg(c, "hwndOwner") + " " + Arg(c, "nFolder");
      if (c.Name == "SHBrowseForFolderA")
        line += " " + Arg(c, "hwndOwner") + " " + Arg(c, "lpszTitle") + " " + Arg(c, "ulFlags") + " " +
                Arg(c, "pidlRoot") + " " + Arg(c, "iImage");
      if (c.Name == "SendMessageA") line += " " + Arg(c, "Msg") + " " + Arg(c, "wParam") + " " + Arg(c, "lParam");
      if (c.Name == "SetWindowLongA") line += " " + Arg(c, "nIndex") + " " + Arg(c, "dwNewLong");
      if (c.Name == "SetWindowPos") line += " " + Arg(c, "uFlags");
      if (c.Name == "GetFileAttributesA") line += " " + Arg(c, "lpFileName");
      if (c.Name == "SHGetPathFromIDListA") line += " " + Arg(c, "pidl");
      if (c.Name == "CoTaskMemFree") line += " " + Arg(c, "pv");
      seen.push_back(line);
    });
    TForm ownerForm(nullptr);
    const HWND owner = WindowHandle(&ownerForm);
    TKELFolderBrowser browser(nullptr);
    browser.SetSound(bQuestion);
    // Everything set here takes effect in this same run: ulFlags 12 is bifStatusText 4 |
    // bifFileSystemAncestors 8, the root lookup asks for folder 0, and the owner checked with
    // IsWindow is ownerForm.
    browser.SetBeforeBrowse([&](TObject*) {
      seen.push_back("BeforeBrowse");
      browser.SetCaption("Chosen late");
      browser.SetOptions({bifStatusText, bifFileSystemAncestors});
      browser.SetBrowseRoot(csidlDesktop);
      browser.SetReturnPath(Tree);
      browser.SetParentHandle(owner);
    });
    browser.SetIsValidPath([&](TObject*, const std::string& p, bool& valid) {
      seen.push_back("IsValidPath " + p + (valid ? " 1" : " 0"));
      // Rejects the starting folder, so OK is sent disabled (0) for Tree and enabled (1) for
      // tree/a.
      valid = p != Tree;
    });
    browser.SetOnPathChanged([&](TObject*, const std::string& p) { seen.push_back("OnPathChanged " + p); });
    browser.SetOnCancel([&](TObject*) { seen.push_back("OnCancel"); });
    browser.SetAfterBrowse([&](TObject*) { seen.push_back("AfterBrowse"); });
    TScriptedUser user(TScript().Select(Tree + "/a").Click(cancel ? "Cancel" : "OK"));
    EXPECT_EQ(browser.Execute(), !cancel);
    user.Finish();
    SetSysCallListener(previous);

    const std::string me = PointerJson(reinterpret_cast<uintptr_t>(&browser));
    // After BFFM_INITIALIZED-time setup: the caption goes to the status line, the window is
    // centred without resizing, reordering or activating, the component is stored as user data,
    // and the return path is checked with GetFileAttributesA before being selected by path (wParam
    // 1).
    std::vector<std::string> expected{
        "MessageBeep 32", "BeforeBrowse", "IsWindow " + std::to_string(owner),
        "SHGetSpecialFolderLocation " + std::to_string(Application->Handle()) + " 0",
        "SHBrowseForFolderA " + std::to_string(owner) + " \"Chosen late\" 12 \"::desktop\" 0",
        // The initialisation notice.
        "SendMessageA " + Msg[0] + " 0 \"Chosen late\"", "GetWindowRect",
        "SetWindowPos " + std::to_string(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
        "SetWindowLongA " + std::to_string(GWL_USERDATA) + " " + me, "GetFileAttributesA " + JsonQuote(Tree),
        "SendMessageA " + Msg[2] + " 1 " + JsonQuote(Tree)};
    for (auto& step : selected(Tree, false)) expected.push_back(step);
    for (auto& step : selected(Tree + "/a", true)) expected.push_back(step);
    // On OK the chosen item's path is read and its list released. On Cancel, OnCancel fires
    // instead. The root list is released in both cases, before AfterBrowse.
    if (cancel) {
      expected.push_back("OnCancel");
    } else {
      expected.push_back("SHGetPathFromIDListA " + JsonQuote(Tree + "/a"));
      expected.push_back("CoTaskMemFree " + JsonQuote(Tree + "/a"));
    }
    expected.push_back("CoTaskMemFree \"::desktop\"");
    expected.push_back("AfterBrowse");
    EXPECT_EQ(seen, expected) << (cancel ? "Cancel" : "OK");
    EXPECT_EQ(browser.ReturnPath(), Tree + "/a");
  }
}

TEST_F(FolderBrowserDialog, EndsCleanlyWhenAHandlerRaises) {
  // BeforeBrowse raising: no dialog, but AfterBrowse still runs.
  {
    EventLog log;
    TKELFolderBrowser browser(nullptr);
    log.Wire(browser);
    browser.SetBeforeBrowse([&](TObject*) {
      log.Events.push_back("BeforeBrowse");
      throw EInvalidOperation("refused");
    });
    // The exception passes out of Execute, the shell dialog is never opened, yet AfterBrowse has
    // run.
    EXPECT_THROW(browser.Execute(), EInvalidOperation);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"BeforeBrowse", "AfterBrowse"}));
    EXPECT_TRUE(Calls("SHBrowseForFolderA").empty());
    EXPECT_FALSE(browser.IsOpen());
  }
  // A selection handler raising inside the open dialog: the exception reaches the caller, the
  // window and every list are gone, AfterBrowse ran, and the old handle names no window.
  {
    EventLog log;
    TKELFolderBrowser browser(nullptr);
    browser.SetBrowseRoot(csidlPersonal);
    log.Wire(browser);
    browser.SetOnPathChanged([&](TObject*, const std::string& p) {
      if (p == Tree + "/a") throw EInvalidOperation("no");
    });
    TScriptedUser user(TScript().Select(Tree + "/a"));
    // The personal folder is the root: a folder outside it cannot be selected.
    EXPECT_THROW(browser.Execute(), EScriptError);
    // With no root, tree/a can be selected, and its OnPathChanged throws from inside the open
    // dialog.
    browser.SetBrowseRoot(csidlDesktopExpanded);
    TScriptedUser again(TScript().Select(Tree + "/a"));
    EXPECT_THROW(browser.Execute(), EInvalidOperation);
    EXPECT_FALSE(browser.IsOpen());
    EXPECT_EQ(log.Events.back(), "AfterBrowse");
    // The dialog's handle is kept after the exception, but it no longer names a window.
    EXPECT_NE(browser.DialogHandle(), 0u);
    EXPECT_FALSE(IsWindow(browser.DialogHandle()));
  }
  // OnCancel raising after the dialog has closed: the root list is still released (checked on
  // tear-down), the flag cleared and AfterBrowse called.
  {
    ClearSysCalls();
    EventLog log;
    TKELFolderBrowser browser(nullptr);
    browser.SetBrowseRoot(csidlDesktop);
    log.Wire(browser);
    browser.SetOnCancel([&](TObject*) {
      log.Events.push_back("OnCancel");
      throw EInvalidOperation("cancelled");
    });
    TScriptedUser user(TScript().Click("Cancel"));
    EXPECT_THROW(browser.Execute(), EInvalidOperation);
    user.Finish();
    EXPECT_FALSE(browser.IsOpen());
    ASSERT_GE(log.Events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.Events.end() - 2, log.Events.end()),
              (std::vector<std::string>{"OnCancel", "AfterBrowse"}));
    // The single release is the desktop root list, made although OnCancel threw.
    EXPECT_EQ(Calls("CoTaskMemFree").size(), 1u);
  }
}

TEST_F(FolderBrowserDialog, SelectsTheInitialReturnPathOnlyWhenItIsAFolder) {
  struct Case {
    std::string returnPath;
    std::string firstSelection;
  } cases[] = {
      {Tree + "/b", Tree + "/b"},
      {Tree + "/link", Tree + "/link"},
      {Tree + "/.hidden", Tree + "/.hidden"},  // asked for by its path, so shown though hidden
      {"C", Tree + "/C"},                      // relative to the working folder
      {Tree + "/file.txt", Home + "/Desk"},    // not a folder: the desktop, where the dialog opens
      {Tree + "/none", Home + "/Desk"},
      {"", Home + "/Desk"},
  };
  // The working folder is saved so it can be restored after the loop; the cases use plain EXPECTs,
  // so the restore is always reached.
  const fs::path cwd = fs::current_path();
  fs::current_path(Tree);
  for (const auto& c : cases) {
    ClearSysCalls();
    std::vector<std::string> seen;
    TKELFolderBrowser browser(nullptr);
    browser.SetReturnPath(c.returnPath);
    browser.SetOnPathChanged([&](TObject*, const std::string& p) { seen.push_back(p); });
    TScriptedUser user(TScript().Click("Cancel"));
    EXPECT_FALSE(browser.Execute());
    user.Finish();
    EXPECT_EQ(seen, std::vector<std::string>{c.firstSelection}) << c.returnPath;
    // Cases that fall back to the desktop sent no selection message; the others sent the return
    // path exactly as it was given, even the relative "C".
    const bool isFolder = c.firstSelection != Home + "/Desk";
    EXPECT_EQ(SentLParams(BFFM_SETSELECTIONA),
              isFolder ? std::vector<std::string>{JsonQuote(c.returnPath)} : std::vector<std::string>{})
        << c.returnPath;
    EXPECT_EQ(browser.ReturnPath(), c.firstSelection) << "Cancel leaves the last selection";
  }
  fs::current_path(cwd);
}

TEST_F(FolderBrowserDialog, EnablesOKForItemsWithAPathOrAsTheHandlerSays) {
  const std::string controlPanel = "Desktop/Computer/Control Panel";
  std::vector<bool> okStates;
  auto noteOK = [&](TForm& f) { okStates.push_back(Control(f, "OK").Enabled()); };
  // Without a handler: exactly the items with a path, whatever the options say.
  {
    TKELFolderBrowser browser(nullptr);
    browser.SetOptions({});
    // Without a handler: Control Panel has no path (off), tree/a has one (on), Network none (off),
    // and the desktop, selected through its list, has the desktop folder (on). The final OK on
    // Control Panel is refused, hence EScriptError.
    TScriptedUser user(TScript()
                           .Select(controlPanel)
                           .Call(noteOK)
                           .Select(Tree + "/a")
                           .Call(noteOK)
                           .Select("Desktop/Network")
                           .Call(noteOK)
                           .Call([&](TForm&) {
                             LPITEMIDLIST pidl = nullptr;
                             // The caller keeps ownership of the list passed to SetSelectionPIDL
                             // and releases it right after.
                             SHGetSpecialFolderLocation(Application->Handle(), CSIDL_DESKTOP, &pidl);
                             TKELFolderBrowser::SetSelectionPIDL(browser.DialogHandle(), pidl);
                             CoTaskMemFree(pidl);
                           })
                           .Call(noteOK)
                           .Select(controlPanel)
                           .Click("OK"));  // a person cannot press a disabled button
    EXPECT_THROW(browser.Execute(), EScriptError);
    EXPECT_EQ(okStates, (std::vector<bool>{false, true, false, true}));
    // The last selection, Control Panel, has no path, so ReturnPath is empty.
    EXPECT_EQ(browser.ReturnPath(), "");
  }
  // With a handler: as it says, paths or none.
  okStates.clear();
  {
    TKELFolderBrowser browser(nullptr);
    std::vector<std::pair<std::string, bool>> asked;
    // asked[0] is the initial desktop selection. The handler refuses only tree/b, so OK is off for
    // it and on for Control Panel even though that item has no path.
    browser.SetIsValidPath([&](TObject*, const std::string& p, bool& valid) {
      asked.emplace_back(p, valid);
      valid = p != Tree + "/b";
    });
    TScriptedUser user(TScript().Select(Tree + "/b").Call(noteOK).Select(controlPanel).Call(noteOK).Click("OK"));
    EXPECT_TRUE(browser.Execute());
    user.Finish();
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    // The handler is told whether the item has a path.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], std::make_pair(Tree + "/b", true));
    EXPECT_EQ(asked[2], std::make_pair(std::string(), false));
    // OK on an item without a path: True with an empty ReturnPath.
    EXPECT_EQ(browser.ReturnPath(), "");
    EXPECT_EQ(browser.DisplayName(), "Control Panel");
    EXPECT_EQ(browser.ImageIndex(), siControlPanel);
  }
}

TEST_F(FolderBrowserDialog, TheTrashIsTheDesktopsTrashFolder) {
  TKELFolderBrowser browser(nullptr);
  TScriptedUser user(TScript().Select("Desktop/Trash").Click("OK"));
  EXPECT_TRUE(browser.Execute()) << "a folder of the file system, so OK takes it";
  user.Finish();
  // The trash resolves to the desktop's trash folder under XDG_DATA_HOME, even though that folder
  // was never created.
  EXPECT_EQ(browser.ReturnPath(), Home + "/.local/share/Trash");
  EXPECT_EQ(browser.DisplayName(), "Trash");
  EXPECT_EQ(browser.ImageIndex(), siRecycleBin);
}

// Each Execute keeps the earlier results. Cancel updates ReturnPath to the last selection but
// leaves ImageIndex and DisplayName from the last accepted item. Enter accepts like OK and updates
// all three.
TEST_F(FolderBrowserDialog, CancelKeepsTheLastSelectionAndTheImageIndex) {
  TKELFolderBrowser browser(nullptr);
  browser.SetIsValidPath([](TObject*, const std::string&, bool& valid) { valid = true; });
  {
    TScriptedUser user(TScript().Select("Desktop/Network").Click("OK"));
    EXPECT_TRUE(browser.Execute());
    user.Finish();
  }
  EXPECT_EQ(browser.ImageIndex(), siNetwork);
  {
    TScriptedUser user(TScript().Select(Tree + "/C").Click("Cancel"));
    EXPECT_FALSE(browser.Execute());
    user.Finish();
  }
  EXPECT_EQ(browser.ReturnPath(), Tree + "/C");
  EXPECT_EQ(browser.ImageIndex(), siNetwork);
  EXPECT_EQ(browser.DisplayName(), "Network");
  {
    TScriptedUser user(TScript().Select(Tree + "/C").Key("Enter"));
    EXPECT_TRUE(browser.Execute());
    user.Finish();
  }
  EXPECT_EQ(browser.ReturnPath(), Tree + "/C");
  EXPECT_EQ(browser.ImageIndex(), siFolder);
  EXPECT_EQ(browser.DisplayName(), "C");
}

TEST_F(FolderBrowserDialog, StatusLineShowsTheShortenedPathOrKeepsTheCaption) {
  const std::string deep = Tree + "/a/a rather long folder name/and one more";
  fs::create_directories(deep);
  // With ShowPath the status line shows the shortened path, and becomes empty for Control Panel,
  // which has no path. Without it the status stays the caption, and the title always shows the
  // caption.
  for (bool showPath : {true, false}) {
    std::vector<std::string> status;
    auto note = [&](TForm& f) { status.push_back(Control(f, "Status").Caption()); };
    TKELFolderBrowser browser(nullptr);
    browser.SetCaption("Where to?");
    browser.SetShowPath(showPath);
    std::string instruction;
    TScriptedUser user(TScript()
                           .Call([&](TForm& f) { instruction = Control(f, "Title").Caption(); })
                           .Call(note)
                           .Select(deep)
                           .Call(note)
                           .Select("Desktop/Computer/Control Panel")
                           .Call(note)
                           .Click("Cancel"));
    EXPECT_FALSE(browser.Execute());
    user.Finish();
    EXPECT_EQ(instruction, "Where to?");
    if (showPath)
      EXPECT_EQ(status, (std::vector<std::string>{ShortenBrowsePath(Home + "/Desk"), ShortenBrowsePath(deep), ""}));
    else
      EXPECT_EQ(status, (std::vector<std::string>(3, "Where to?")));
  }
}

// SetCaption on an open dialog updates the status line through a message, while the title keeps
// the caption the dialog opened with. On a closed dialog it only stores the text and sends
// nothing.
TEST_F(FolderBrowserDialog, CaptionReachesAnOpenDialogOnly) {
  TKELFolderBrowser browser(nullptr);
  browser.SetCaption("Before");
  EXPECT_TRUE(Calls("SendMessageA").empty()) << "no dialog is open";
  browser.SetOnPathChanged([&](TObject*, const std::string& p) { browser.SetCaption("Now at " + p); });
  std::string status, instruction;
  TScriptedUser user(TScript()
                         .Select(Tree + "/b")
                         .Call([&](TForm& f) {
                           status = Control(f, "Status").Caption();
                           instruction = Control(f, "Title").Caption();
                         })
                         .Click("Cancel"));
  EXPECT_FALSE(browser.Execute());
  user.Finish();
  EXPECT_EQ(status, "Now at " + Tree + "/b");
  EXPECT_EQ(instruction, "Before") << "the instruction text is the caption the dialog opened with";
  ClearSysCalls();
  browser.SetCaption("After");
  EXPECT_TRUE(Calls("SendMessageA").empty());
  EXPECT_EQ(browser.Caption(), "After");
}

TEST_F(FolderBrowserDialog, IsCentredAndKnowsItsComponent) {
  TForm ownerForm(nullptr);
  TKELFolderBrowser browser(&ownerForm);
  TRect bounds;
  LONG_PTR userData = 0;
  HWND seenHandle = 0;
  bool openInside = false;
  // Each run reads, inside the open dialog, its bounds, handle, user data and open flag, then
  // closes it by the window's own close.
  auto run = [&] {
    TScriptedUser user(TScript()
                           .Call([&](TForm& f) {
                             bounds = f.BoundsRect();
                             seenHandle = browser.DialogHandle();
                             userData = GetWindowLongA(seenHandle, GWL_USERDATA);
                             openInside = browser.IsOpen();
                           })
                           .Close());
    EXPECT_FALSE(browser.Execute());
    user.Finish();
  };
  run();
  // Centred by integer halves: left = screen width / 2 - dialog width / 2, and the same for top.
  EXPECT_EQ(bounds.Left, Screen->Width() / 2 - bounds.Width() / 2);
  EXPECT_EQ(bounds.Top, Screen->Height() / 2 - bounds.Height() / 2);
  auto moves = Calls("SetWindowPos");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(Arg(moves[0], "uFlags"), std::to_string(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  // The stored user data is the component's real address; only the recorded JSON uses a symbolic
  // id.
  EXPECT_EQ(userData, reinterpret_cast<LONG_PTR>(&browser));
  EXPECT_TRUE(openInside);
  EXPECT_FALSE(browser.IsOpen());
  EXPECT_EQ(browser.DialogHandle(), seenHandle) << "kept after the dialog closed";
  EXPECT_FALSE(IsWindow(seenHandle));
  // The owner window: ParentHandle when it names a window, else the owning form.
  EXPECT_EQ(Arg(Calls("SHBrowseForFolderA")[0], "hwndOwner"), std::to_string(WindowHandle(&ownerForm)));
  TForm other(nullptr);
  const HWND stale = seenHandle;
  // A live window is used as owner; the handle of the closed dialog is not a window any more, so
  // the owning form is used instead.
  for (HWND parent : {WindowHandle(&other), stale}) {
    ClearSysCalls();
    browser.SetParentHandle(parent);
    run();
    const HWND expected = parent == stale ? WindowHandle(&ownerForm) : parent;
    EXPECT_EQ(Arg(Calls("SHBrowseForFolderA")[0], "hwndOwner"), std::to_string(expected));
  }
}

TEST_F(FolderBrowserDialog, SurvivesUnreadableAndLoopingFolders) {
  TKELFolderBrowser browser(nullptr);
  // Both start true so the checks below prove the expansions really returned false.
  bool loopEntered = true, goneListed = true;
  TScriptedUser user(TScript()
                         .Select(Tree + "/a/loop")
                         .Call([&](TForm& f) {
                           auto& tree = static_cast<TTreeView&>(Control(f, "Tree"));
                           loopEntered = tree.Selected()->Expand();
                         })
                         .Select(Tree + "/b")
                         .Call([&](TForm& f) {
                           // b is deleted while selected, so expanding it now fails. It is still
                           // accepted by OK with its path, but it carries the unreadable image.
                           fs::remove(Tree + "/b");
                           goneListed = static_cast<TTreeView&>(Control(f, "Tree")).Selected()->Expand();
                         })
                         .Click("OK"));
  EXPECT_TRUE(browser.Execute());
  user.Finish();
  EXPECT_FALSE(loopEntered);
  EXPECT_FALSE(goneListed);
  EXPECT_EQ(browser.ReturnPath(), Tree + "/b");
  EXPECT_EQ(browser.ImageIndex(), siFolderUnreadable);
}

}  // namespace

namespace {

// OnExpanding lists one child lazily and can refuse. SelectItem expands along a text path and
// reports false when a part is missing or refused. OnChange fires only when the selected node
// actually changes.
TEST(TreeView, ListsChildrenLazilyAndReportsEachSelectionChangeOnce) {
  TTreeView tree(nullptr);
  int listed = 0;
  tree.SetOnExpanding([&](TObject*, TTreeNode* node, bool& allow) {
    if (node->Text() == "closed") allow = false;
    if (node->Count() == 0 && allow) {
      ++listed;
      tree.AddChild(node, "child");
    }
  });
  std::vector<std::string> changes;
  tree.SetOnChange([&](TObject*, TTreeNode* node) { changes.push_back(node ? node->TextPath() : "(none)"); });
  TTreeNode* top = tree.AddChild(nullptr, "top");
  top->SetHasChildren(true);
  tree.AddChild(nullptr, "closed")->SetHasChildren(true);
  EXPECT_EQ(top->Count(), 0);

  EXPECT_TRUE(tree.SelectItem("top/child"));
  EXPECT_TRUE(tree.SelectItem("top/child"));  // the same node again: no change
  EXPECT_TRUE(top->Expanded());
  EXPECT_FALSE(tree.SelectItem("top/none"));
  EXPECT_FALSE(tree.SelectItem("closed/child")) << "expansion was refused";
  EXPECT_TRUE(tree.SelectItem("top"));
  // Selecting top/child again found the child already listed, so listing happened once.
  EXPECT_EQ(listed, 1);
  // Repeat and failed selections raise no change event; only the two real changes are recorded.
  EXPECT_EQ(changes, (std::vector<std::string>{"top/child", "top"}));

  // A selected node that goes away leaves no selection behind.
  tree.SelectItem("top/child");
  // Deleting the selected node clears the selection, so no dangling node is left selected.
  top->DeleteChildren();
  EXPECT_EQ(tree.Selected(), nullptr);
  tree.Clear();
  EXPECT_EQ(tree.TopCount(), 0);
}

}  // namespace
