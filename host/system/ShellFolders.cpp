/*
 * Maps the shell's namespace onto this system's folders and builds the browse tree lazily. The
 * free functions resolve special folders through the XDG variables, user-dirs.dirs and the home
 * folder, and give each id a path, a display name and an image. TFolderTreeView makes one node per
 * item with AddItem. It reads a folder's subfolders only when that folder's node first expands
 * (ListFolders over TFolderReader), and marks unreadable folders and link loops. FindPath walks
 * from the deepest node already made down toward a path, expanding as it goes. FindMade only
 * reports which node would need expanding.
 */
#include "host/system/ShellFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kel {

namespace {

// stat follows links, so a link to a folder counts as a folder; an empty path is refused without a
// call.
bool IsDir(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept: "/a//" gives "/a" and "///" gives "/".
std::string StripSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// A path as the nodes' ids write it: no "." or "..", no trailing slash.
std::string NormalPath(const std::string& path) {
  // For example, "/a/./b/../c/" normalises to "/a/c/" and loses its trailing slash here.
  return StripSlashes(std::filesystem::path(path).lexically_normal().string());
}

// Only absolute values count. An unset, empty or relative variable gives an empty string, which
// callers treat as "use the default".
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? StripSlashes(v) : std::string();
}

std::string ConfigHome() {
  std::string v = EnvPath("XDG_CONFIG_HOME");
  // Without an absolute XDG_CONFIG_HOME, the base-directory default under the home folder is used.
  return v.empty() ? HomeFolder() + "/.config" : v;
}

std::string DataHome() {
  std::string v = EnvPath("XDG_DATA_HOME");
  return v.empty() ? HomeFolder() + "/.local/share" : v;
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes.
std::string ExpandUserDirValue(const std::string& raw) {
  std::string v;
  // Inside the quotes a backslash takes the next character literally, so "a\"b" gives a"b. A
  // backslash right before the closing quote is kept as it is.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
      v += raw[i];
    }
  } else {
    v = raw;
  }
  // The variable counts only as a whole component. "$HOME/Pictures" becomes the home folder plus
  // "/Pictures", while "$HOMEX" is not expanded and, being relative, is dropped.
  for (const char* prefix : {"$HOME", "${HOME}"}) {
    const std::string p(prefix);
    if (v.compare(0, p.size(), p) == 0 && (v.size() == p.size() || v[p.size()] == '/'))
      return HomeFolder() + v.substr(p.size());
  }
  return v.size() && v[0] == '/' ? v : std::string();
}

// Avoids a double slash under the root: "/" with "usr" gives "/usr".
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The root keeps "/" as its name; "/a/b" gives "b".
std::string BaseName(const std::string& path) {
  if (path == "/") return path;
  return path.substr(path.find_last_of('/') + 1);
}

// Folds ASCII letters only, so bytes above 127 (such as UTF-8 sequences) compare unchanged.
int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// One setting for the whole process, read by ShowHiddenFolders when a browse dialog builds its
// tree.
bool& ShowHiddenSetting() {
  static bool show = false;
  return show;
}

}  // namespace

std::string HomeFolder() {
  std::string home = EnvPath("HOME");
  if (!home.empty()) return home;
  // The password entry is used only when $HOME is unset or not absolute, and only if its folder is
  // absolute.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return StripSlashes(pw->pw_dir);
  return "/";
}

std::string UserDir(const std::string& name) {
  const std::string key = "XDG_" + name + "_DIR";
  std::string value;
  // A missing file yields no lines, so the search falls through to the environment and then to the
  // home folder.
  std::ifstream file(ConfigHome() + "/user-dirs.dirs");
  for (std::string line; std::getline(file, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The key must start the line after optional blanks and be followed directly by '=', so
    // "XDG_DESKTOP_DIR =" does not match.
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(start + key.size() + 1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) raw.pop_back();
    value = ExpandUserDirValue(raw);  // the last assignment wins, as when the file is sourced
  }
  // The environment is consulted only when the file gave no usable value.
  if (value.empty()) value = EnvPath(key.c_str());
  value = StripSlashes(value);
  // An empty value, or one naming no existing folder, gives the home folder, so the result is
  // never empty.
  return IsDir(value) ? value : HomeFolder();
}

bool SpecialFolderId(int csidl, std::string& id) {
  // Sets id to the first candidate that is an existing folder. When none is, id is left untouched
  // and the lambda returns false.
  auto firstDir = [&](std::initializer_list<std::string> candidates) {
    for (const auto& c : candidates)
      if (IsDir(c)) return id = c, true;
    return false;
  };
  // The case numbers are the CSIDL_ values declared with the browse calls.
  switch (csidl) {
    case 0x00:
      id = "::desktop";
      return true;
    case 0x02:  // programs
    case 0x0B:  // start menu: both are where the launchers live
      return firstDir({DataHome() + "/applications", "/usr/share/applications"});
    case 0x03:
      id = "::controls";
      return true;
    case 0x04:
      id = "::printers";
      return true;
    case 0x05:
      // UserDir never comes back empty, so this case and the other UserDir cases always succeed,
      // at worst with the home folder.
      id = UserDir("DOCUMENTS");
      return true;
    case 0x06:
      id = HomeFolder();
      return true;  // no favourites folder here
    case 0x07:
      // Succeeds only when the autostart folder exists.
      return firstDir({ConfigHome() + "/autostart"});
    case 0x08:
      id = "::recent";
      return true;
    case 0x09:
      id = "::sendto";
      return true;
    case 0x0A:
      id = "::bitbucket";
      return true;
    case 0x10:
      id = UserDir("DESKTOP");
      return true;
    case 0x11:
      id = "::computer";
      return true;
    case 0x12:
    case 0x13:
      id = "::network";
      return true;
    case 0x14:
      return firstDir({DataHome() + "/fonts", HomeFolder() + "/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"});
    case 0x15:
      id = UserDir("TEMPLATES");
      return true;
    default:
      return false;
  }
}

std::string ItemPath(const std::string& id) {
  // Of the places, only the desktop and the trash have a path. Other "::" ids and any non-absolute
  // id give an empty string.
  if (id == "::desktop") return UserDir("DESKTOP");
  if (id == "::bitbucket") return DataHome() + "/Trash";  // the desktop's trash, made on first use
  return !id.empty() && id[0] == '/' ? id : std::string();
}

// Places get fixed names, the root and the home folder get their own, and any other id gets its
// last component, so "/usr/share" gives "share".
std::string ItemDisplayName(const std::string& id) {
  static const std::pair<const char*, const char*> names[] = {
      {"::desktop", "Desktop"},   {"::computer", "Computer"}, {"::network", "Network"}, {"::controls", "Control Panel"},
      {"::printers", "Printers"}, {"::bitbucket", "Trash"},   {"::recent", "Recent"},   {"::sendto", "Send To"}};
  for (auto& [i, n] : names)
    if (id == i) return n;
  if (id == "/") return "File System";
  if (id == HomeFolder()) return "Home";
  return BaseName(id);
}

// Follows the same order of checks as ItemDisplayName, so a node's name and image always agree.
int ItemImageIndex(const std::string& id) {
  static const std::pair<const char*, int> images[] = {{"::desktop", siDesktop},   {"::computer", siComputer},
                                                       {"::network", siNetwork},   {"::controls", siControlPanel},
                                                       {"::printers", siPrinters}, {"::bitbucket", siRecycleBin},
                                                       {"::recent", siRecent},     {"::sendto", siSendTo}};
  for (auto& [i, n] : images)
    if (id == i) return n;
  if (id == "/") return siFileSystem;
  if (id == HomeFolder()) return siHome;
  return siFolder;
}

bool PathIsUnder(const std::string& path, const std::string& folder) {
  // "/usr" holds "/usr/lib" but not "/usrx", and "/" holds every absolute path. An empty folder
  // holds nothing.
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

TFolderReader::TFolderReader(const std::string& path, bool showHidden) : FShowHidden(showHidden) {
  FDir = opendir(path.c_str());
  // EIO stands in when opendir left errno at zero, so Error() is non-zero on every failed open.
  if (!FDir) FError = errno ? errno : EIO;
}

TFolderReader::~TFolderReader() {
  if (FDir) closedir(FDir);
}

bool TFolderReader::Read(std::vector<std::string>& names, size_t max) {
  if (!FDir) return false;
  // taken counts only the folders kept, so skipped entries do not use up the batch.
  for (size_t taken = 0; taken < max;) {
    errno = 0;
    const dirent* e = readdir(FDir);
    if (!e) return false;  // the end, or a read error: what was read stands
    const char* name = e->d_name;
    // Skips "." and "..".
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (name[0] == '.' && !FShowHidden) continue;
    bool folder = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      // Only these need a look at what they are (a link to a folder is a folder).
      struct stat st {};
      // Without AT_SYMLINK_NOFOLLOW this follows the link relative to the open directory, so a
      // broken link is not a folder.
      folder = fstatat(dirfd(FDir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (!folder) continue;
    names.emplace_back(name);
    ++taken;
  }
  // True after exactly max names; more may remain for the next call.
  return true;
}

std::vector<std::string> ListFolders(const std::string& path, bool showHidden, int* error) {
  std::vector<std::string> names;
  TFolderReader reader(path, showHidden);
  if (error) *error = reader.Error();
  // Batches of 4096 until Read reports the end. When the open failed, the first Read returns false
  // at once and the list stays empty.
  while (reader.Read(names, 4096)) {
  }
  SortFolderNames(names);
  return names;
}

// Compares case-folded bytes first, then puts the shorter name first, then uses the raw bytes so
// distinct names never tie: "abc" < "ABD", "Ab" < "abc", and "Ab" < "ab" because 'A' is below 'a'.
bool FolderNameLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = FoldAscii(static_cast<unsigned char>(a[i])), y = FoldAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void SortFolderNames(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), FolderNameLess); }

bool ShowHiddenFolders() { return ShowHiddenSetting(); }
void SetShowHiddenFolders(bool v) { ShowHiddenSetting() = v; }

KEL_DEFINE_CLASS(TFolderNode, TTreeNode)

KEL_DEFINE_CLASS(TFolderTreeView, TTreeView,
                 Property("ShowHidden", &TFolderTreeView::ShowHidden, &TFolderTreeView::SetShowHidden).Default(false))

TFolderTreeView::TFolderTreeView(TComponent* AOwner) : TTreeView(AOwner) {}

TFolderNode* TFolderTreeView::AddItem(TTreeNode* parent, const std::string& id, const std::string& text, size_t index) {
  auto node = std::make_unique<TFolderNode>();
  node->Id = id;
  node->SetText(text);
  node->SetImageIndex(ItemImageIndex(id));
  auto* raw = static_cast<TFolderNode*>(InsertChild(parent, index, std::move(node)));
  if (id == "::desktop") {
    // The desktop holds the places first, then the folders of the desktop folder itself (unless
    // that is the home folder, which is already there as Home).
    raw->Path = UserDir("DESKTOP") == HomeFolder() ? std::string() : UserDir("DESKTOP");
    AddItem(raw, HomeFolder(), "Home");
    AddItem(raw, "::computer", ItemDisplayName("::computer"));
    AddItem(raw, "::network", ItemDisplayName("::network"));
    AddItem(raw, "::bitbucket", ItemDisplayName("::bitbucket"));
    // Listed stays false, so the first expansion reads the desktop folder and appends its
    // subfolders after the places.
    raw->SetHasChildren(true);
  } else if (id == "::computer") {
    AddItem(raw, "/", ItemDisplayName("/"));
    AddItem(raw, "::controls", ItemDisplayName("::controls"));
    AddItem(raw, "::printers", ItemDisplayName("::printers"));
    // Computer's children are fixed, so it counts as listed and is never read.
    raw->Listed = true;
  } else if (id[0] == '/') {
    raw->Path = id;
    // Listed stays false; Expanding reads the folder and drops the expand button if it turns out
    // empty.
    raw->SetHasChildren(true);  // not known until it is read
  } else {
    // Other places have no children and are never read.
    raw->Listed = true;
  }
  return raw;
}

// The root is expanded only after the update ends, which runs Expanding and reads its folder if it
// has one.
void TFolderTreeView::SetRoot(const std::string& id) {
  BeginUpdate();
  Clear();
  TFolderNode* root = AddItem(nullptr, id.empty() ? "::desktop" : id, ItemDisplayName(id.empty() ? "::desktop" : id));
  EndUpdate();
  root->Expand();
}

TFolderNode* TFolderTreeView::RootNode() const { return TopCount() ? dynamic_cast<TFolderNode*>(TopItem(0)) : nullptr; }

void TFolderTreeView::Expanding(TTreeNode* Node, bool& AllowExpansion) {
  TTreeView::Expanding(Node, AllowExpansion);
  auto* node = dynamic_cast<TFolderNode*>(Node);
  // Each node is read at most once; a refused expansion or an already listed node is left as it
  // is.
  if (!AllowExpansion || !node || node->Listed) return;
  node->Listed = true;
  // Nodes without a path are only marked listed and keep the children AddItem gave them.
  if (node->Path.empty()) return;
  struct stat st {};
  if (stat(node->Path.c_str(), &st) != 0) {
    node->Unreadable = true;
  } else {
    // Device and inode are set only when a node is listed, so the loop test compares against
    // listed ancestors only.
    node->Device = st.st_dev, node->Inode = st.st_ino;
    // A folder that is one of its own parents again is shown, but never entered.
    for (TTreeNode* p = node->Parent(); p; p = p->Parent())
      if (auto* f = dynamic_cast<TFolderNode*>(p);
          f && f->Listed && !f->Path.empty() && f->Device == st.st_dev && f->Inode == st.st_ino)
        node->Loop = true;
  }
  if (node->Loop) {
    node->SetImageIndex(siFolderLoop);
  } else if (!node->Unreadable) {
    int error = 0;
    auto names = ListFolders(node->Path, FShowHidden, &error);
    if (error) {
      node->Unreadable = true;
    } else {
      BeginUpdate();
      for (const auto& name : names) AddItem(node, JoinPath(node->Path, name), name);
      EndUpdate();
    }
  }
  if (node->Unreadable) node->SetImageIndex(siFolderUnreadable);
  // No children, whether because the folder had none, was unreadable or is a loop, removes the
  // expand button and refuses this expansion.
  if (node->Count() == 0) {
    node->SetHasChildren(false);
    AllowExpansion = false;
  }
}

TFolderNode* TFolderTreeView::NearestMade(const std::string& path) const {
  TFolderNode* best = nullptr;
  for (TTreeNode* n : AllNodes()) {
    auto* f = dynamic_cast<TFolderNode*>(n);
    if (!f) continue;
    if (f->Id == path) return f;
    // The longest Path wins: with nodes for "/" and "/home", the path "/home/u/x" picks "/home". A
    // node whose id equals the path returns at once.
    if (!f->Path.empty() && PathIsUnder(path, f->Path) && (!best || f->Path.size() > best->Path.size())) best = f;
  }
  return best;
}

TTreeNode* TFolderTreeView::FindMadeId(const std::string& id) const {
  for (TTreeNode* n : AllNodes())
    if (auto* f = dynamic_cast<TFolderNode*>(n); f && f->Id == id) return n;
  return nullptr;
}

TFolderNode* TFolderTreeView::FindPath(const std::string& rawPath) {
  const std::string path = NormalPath(rawPath);
  // Start from the deepest node made so far whose folder holds the path, then read downwards.
  TFolderNode* node = NearestMade(path);
  // A node whose folder is the path (the desktop, for the desktop folder) names it too.
  while (node && node->Id != path && node->Path != path) {
    // A failed expansion ends the search with null, so unreadable folders and loops are never
    // walked into.
    if (!node->Expanded() && !node->Expand()) return nullptr;
    // from is where the next component starts. For node "/home" and path "/home/u/x", from = 6 and
    // want = "/home/u"; under "/" it starts at 1.
    const size_t from = node->Path == "/" ? 1 : node->Path.size() + 1;
    // Nothing is left to walk past the node's own path.
    if (from >= path.size()) return nullptr;
    const std::string want = JoinPath(node->Path, path.substr(from, path.find('/', from) - from));
    TFolderNode* next = nullptr;
    for (int i = 0; i < node->Count() && !next; ++i)
      if (auto* c = dynamic_cast<TFolderNode*>(node->Item(i)); c && c->Id == want) next = c;
    // A hidden folder that is asked for by its path is shown, in its place among the others.
    const std::string name = BaseName(want);
    if (!next && !node->Loop && name[0] == '.' && IsDir(want)) {
      size_t at = 0;
      // Counts the existing children that sort before the name, in the tree's order, to find its
      // place.
      while (at < static_cast<size_t>(node->Count()) && FolderNameLess(node->Item(static_cast<int>(at))->Text(), name))
        ++at;
      // Only under a node whose id is its own folder is the node inserted at that place. Under the
      // desktop, whose listing follows the places, it gets the default index.
      next = AddItem(node, want, name, node->Path == node->Id ? at : SIZE_MAX);
    }
    // A component found neither among the children nor as a hidden folder leaves next null, and
    // the search ends with null.
    node = next;
  }
  return node;
}

TTreeNode* TFolderTreeView::FindItem(const std::string& path) {
  // Absolute paths walk the folders, "::" ids are looked up among nodes already made (a place not
  // yet made is not found), and anything else goes to the base tree's text lookup.
  if (!path.empty() && path[0] == '/') return FindPath(path);
  if (path.rfind("::", 0) == 0) return FindMadeId(path);
  return TTreeView::FindItem(path);
}

TTreeNode* TFolderTreeView::FindMade(const std::string& rawPath, TTreeNode*& Next) const {
  // Nothing is expanded here: an existing node is returned, otherwise null with Next set to the
  // node whose expansion would come next.
  Next = nullptr;
  if (rawPath.rfind("::", 0) == 0) return FindMadeId(rawPath);
  if (rawPath.empty() || rawPath[0] != '/') return TTreeView::FindMade(rawPath, Next);
  // The same node FindPath starts from; what it would read next is the expansion asked for.
  const std::string path = NormalPath(rawPath);
  TFolderNode* best = NearestMade(path);
  if (!best) return nullptr;
  if (best->Id == path || best->Path == path) return best;
  // A nearest node that is already expanded but lacks the next component leaves Next null.
  if (!best->Expanded()) Next = best;
  return nullptr;
}

}  // namespace kel
