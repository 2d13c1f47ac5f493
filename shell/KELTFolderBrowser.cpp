/*
 * Runs the shell's folder browser for TKELFolderBrowser and maps the component's enums to the
 * shell's numbers. Execute wraps Browse. Browse picks an owner window, fills a BROWSEINFOA record
 * and passes the component pointer as its lParam. The shell then calls the static BrowseCallback,
 * which routes initialisation and selection changes back to that object. Initialized marks it
 * open, and SelectionChanged keeps ReturnPath, the status line and the OK button in step. Execute
 * clears FOpen and runs AfterBrowse on every exit.
 */
#include "shell/KELTFolderBrowser.h"

#include <memory>

#include "host/base/ScopeGuard.h"
#include "host/base/Utf8.h"
#include "host/controls/Forms.h"

namespace kel {

using FB = TKELFolderBrowser;
// The published defaults here repeat the member initialisers in the header; the two must be
// changed together.
KEL_DEFINE_CLASS(TKELFolderBrowser, TKELDialogComponent, Property("ReturnPath", &FB::ReturnPath, &FB::SetReturnPath),
                 Property("Caption", &FB::Caption, &FB::SetCaption),
                 Property("Options", &FB::Options, &FB::SetOptions)
                     .Type("TKELBrowseInfoFlagSet")
                     .Default(TKELBrowseInfoFlagSet{bifFileSystemDirsOnly, bifStatusText}),
                 Property("ShowPath", &FB::ShowPath, &FB::SetShowPath).Default(true),
                 Property("BrowseRoot", &FB::BrowseRoot, &FB::SetBrowseRoot).Default(csidlDesktopExpanded),
                 Property("BeforeBrowse", &FB::BeforeBrowse, &FB::SetBeforeBrowse),
                 Property("AfterBrowse", &FB::AfterBrowse, &FB::SetAfterBrowse),
                 Property("IsValidPath", &FB::IsValidPath, &FB::SetIsValidPath)
                     .Type("TKELCheckPath")
                     .Args({"Sender", "NewPath", "ValidPath"}),
                 Property("OnPathChanged", &FB::OnPathChanged, &FB::SetOnPathChanged)
                     .Type("TKELPathChange")
                     .Args({"Sender", "NewPath"}),
                 Property("OnCancel", &FB::OnCancel, &FB::SetOnCancel))

namespace {

// Indexed by the TKELBrowseRoots ordinal, so its order must follow the enum. Slot 1,
// csidlDesktopExpanded, holds -1, which Browse treats as no root.
constexpr int kRootFolders[] = {CSIDL_DESKTOP,
                                -1,
                                CSIDL_PROGRAMS,
                                CSIDL_CONTROLS,
                                CSIDL_PRINTERS,
                                CSIDL_PERSONAL,
                                CSIDL_FAVORITES,
                                CSIDL_STARTUP,
                                CSIDL_RECENT,
                                CSIDL_SENDTO,
                                CSIDL_BITBUCKET,
                                CSIDL_STARTMENU,
                                CSIDL_DESKTOPDIRECTORY,
                                CSIDL_DRIVES,
                                CSIDL_NETWORK,
                                CSIDL_NETHOOD,
                                CSIDL_FONTS,
                                CSIDL_TEMPLATES};
// Indexed by the TKELBrowseInfoFlags ordinal. The loop in BrowseInfoFlags only runs over this
// array, so an enum member without an entry here maps to no flag.
constexpr UINT kOptionFlags[] = {BIF_RETURNONLYFSDIRS,  BIF_DONTGOBELOWDOMAIN, BIF_STATUSTEXT,
                                 BIF_RETURNFSANCESTORS, BIF_BROWSEFORCOMPUTER, BIF_BROWSEFORPRINTER};
constexpr size_t StatusMax = 35;

// Returns an empty string when the item has no file system path.
std::string PathOf(LPCITEMIDLIST pidl) {
  char buffer[MAX_PATH + 1];
  return SHGetPathFromIDListA(pidl, buffer) ? std::string(buffer) : std::string();
}

}  // namespace

int BrowseRootFolder(TKELBrowseRoots root) {
  const auto ord = static_cast<size_t>(root);
  return ord < std::size(kRootFolders) ? kRootFolders[ord] : -1;
}

UINT BrowseInfoFlags(TKELBrowseInfoFlagSet options) {
  UINT flags = 0;
  for (size_t i = 0; i < std::size(kOptionFlags); ++i)
    if (options.Contains(static_cast<TKELBrowseInfoFlags>(i))) flags |= kOptionFlags[i];
  return flags;
}

std::string ShortenBrowsePath(const std::string& path, char delimiter) {
  // Lengths count characters, not bytes; parts are dropped whole, so none is ever cut.
  if (Utf8Length(path) <= StatusMax) return path;
  // Where each part starts; a part ends one before the next part's start.
  std::vector<size_t> starts{0};
  for (size_t at = path.find(delimiter); at != std::string::npos; at = path.find(delimiter, at + 1))
    starts.push_back(at + 1);
  const size_t parts = starts.size();
  // With one or two parts there is nothing between the first and the last to drop.
  if (parts < 3) return path;
  // The first part and "...", then the longest run of last parts that fits (at least the last
  // one): found in one pass, so a path of many parts costs no more than its length.
  const std::string_view all(path);
  const std::string head = path.substr(0, starts[1] - 1) + delimiter + "...";
  const size_t headChars = Utf8Length(head);
  // The last part is taken without any length check, so a single long last part can leave the
  // result longer than StatusMax.
  size_t from = parts - 1;
  size_t tailChars = Utf8Length(all.substr(starts[from]));
  while (from > 2) {
    const size_t partChars = Utf8Length(all.substr(starts[from - 1], starts[from] - starts[from - 1]));
    if (headChars + 1 + tailChars + partChars > StatusMax) break;
    tailChars += partChars;
    --from;
  }
  return head + delimiter + path.substr(starts[from]);
}

// The display name buffer is sized MAX_PATH up front because the shell writes into it through
// pszDisplayName.
TKELFolderBrowser::TKELFolderBrowser(TComponent* AOwner) : TKELDialogComponent(AOwner), FDisplayName(MAX_PATH, '\0') {}

void TKELFolderBrowser::SetCaption(const std::string& Value) {
  FCaption = Value;
  // Before the dialog is open, the value is only stored; Initialized sends it once the window
  // exists.
  if (FOpen) SetCaptionVal(FDialogHandle, Value);
}

void TKELFolderBrowser::SetCaptionVal(HWND Wnd, const std::string& Value) {
  SendMessageA(Wnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TKELFolderBrowser::SetSelectionPIDL(HWND Wnd, LPCITEMIDLIST PIDL) {
  SendMessageA(Wnd, BFFM_SETSELECTIONA, 0, reinterpret_cast<LPARAM>(PIDL));
}

void TKELFolderBrowser::SetSelectionPath(HWND Wnd, const std::string& Path) {
  // A wParam of 1 tells the shell that lParam is a path string; SetSelectionPIDL sends 0 for an
  // item list.
  SendMessageA(Wnd, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>(Path.c_str()));
}

void TKELFolderBrowser::EnableOK(HWND Wnd, bool Value) { SendMessageA(Wnd, BFFM_ENABLEOK, 0, Value ? 1 : 0); }

bool TKELFolderBrowser::Execute() {
  TKELDialogComponent::Execute();
  bool result = false;
  // The catch repeats the normal exit, so FOpen is cleared and AfterBrowse runs even when Browse
  // or one of its handlers throws; the exception then continues.
  try {
    result = Browse();
  } catch (...) {
    FOpen = false;
    if (FAfterBrowse) FAfterBrowse(this);
    throw;
  }
  FOpen = false;
  if (FAfterBrowse) FAfterBrowse(this);
  return result;
}

bool TKELFolderBrowser::Browse() {
  // BeforeBrowse runs before any property is read, so a handler can still change the caption,
  // options, root or owner for this run.
  if (FBeforeBrowse) FBeforeBrowse(this);

  HWND owner = 0;
  // The owner is picked in order: ParentHandle if it names a live window, else the owning windowed
  // control, else the application window.
  if (IsWindow(FParentHandle))
    owner = FParentHandle;
  else if (auto* control = dynamic_cast<TWinControl*>(Owner()))
    owner = WindowHandle(control);
  else
    owner = Application->Handle();  // the host keeps no main form: the application window stands in

  // Lists the shell hands to us are ours to release, on every way out.
  LPITEMIDLIST root = nullptr, chosen = nullptr;
  // The guard runs after PathOf has copied the chosen path into a string, so freeing the list then
  // is past its last use.
  TScopeGuard release([&] {
    if (chosen) CoTaskMemFree(chosen);
    if (root) CoTaskMemFree(root);
  });
  if (const int folder = BrowseRootFolder(FBrowseRoot); FBrowseRoot != csidlDesktopExpanded && folder >= 0)
    SHGetSpecialFolderLocation(Application->Handle(), folder, &root);  // a failure leaves no root

  // The record is not zero-initialised; every one of its fields is assigned below, and any field
  // added later must be set too.
  BROWSEINFOA info;
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.pszDisplayName = FDisplayName.data();
  // The caption serves as the dialog's title, and Initialized also puts it in the status line.
  info.lpszTitle = FCaption.c_str();
  info.ulFlags = BrowseInfoFlags(FOptions);
  info.lpfn = &TKELFolderBrowser::BrowseCallback;
  // The shell passes this value back as lpData, which is how the static callback finds the
  // component.
  info.lParam = reinterpret_cast<LPARAM>(this);
  info.iImage = 0;

  chosen = SHBrowseForFolderA(&info);
  // A null result covers Cancel. ReturnPath then keeps the last path SelectionChanged stored, not
  // the value it had before Execute.
  if (!chosen) {
    if (FOnCancel) FOnCancel(this);
    return false;
  }
  FReturnPath = PathOf(chosen);
  // The shell writes the display name straight into FDisplayName during the call; only the icon
  // index has to be copied out.
  FImageIndex = info.iImage;
  return true;
}

int TKELFolderBrowser::BrowseCallback(HWND Wnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
  auto* self = reinterpret_cast<TKELFolderBrowser*>(lpData);
  // Always returns 0, whatever the message.
  if (!self) return 0;
  switch (uMsg) {
    case BFFM_INITIALIZED:
      self->Initialized(Wnd);
      break;
    case BFFM_SELCHANGED:
      self->SelectionChanged(Wnd, reinterpret_cast<LPCITEMIDLIST>(lParam));
      break;
    default:
      break;
  }
  return 0;
}

void TKELFolderBrowser::Initialized(HWND Wnd) {
  // FOpen becomes true only here. After this point, SetCaption reaches the open window through
  // FDialogHandle.
  FOpen = true;
  FDialogHandle = Wnd;
  SetCaptionVal(Wnd, FCaption);
  CentreWindow(Wnd);
  SetWindowLongA(Wnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A ReturnPath set before Execute that names an existing directory becomes the initial
  // selection; any other value is ignored.
  const DWORD attrs = GetFileAttributesA(FReturnPath.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) SetSelectionPath(Wnd, FReturnPath);
}

void TKELFolderBrowser::SelectionChanged(HWND Wnd, LPCITEMIDLIST pidl) {
  FReturnPath = PathOf(pidl);
  // The handlers get their own copy: one of them may change ReturnPath.
  const std::string path = FReturnPath;
  if (FShowPath) {
    const std::string shown = ShortenBrowsePath(path);
    SendMessageA(Wnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  char buffer[MAX_PATH + 1];
  // Valid starts as whether the item has a file system path. IsValidPath can change it through its
  // reference argument, and the final value enables or disables OK.
  bool valid = SHGetPathFromIDListA(pidl, buffer) != 0;
  if (FIsValidPath) FIsValidPath(this, path, valid);
  EnableOK(Wnd, valid);
  // OnPathChanged runs last, after the OK button already shows the checked state.
  if (FOnPathChanged) FOnPathChanged(this, path);
}

void TKELFolderBrowser::CentreWindow(HWND Wnd) {
  RECT r;
  GetWindowRect(Wnd, &r);
  // The dialog is centred on the whole screen, not on its owner, and keeps its size. A 1920 x 1080
  // screen and a 400 x 300 window give 760, 390.
  const int x = Screen->Width() / 2 - (r.right - r.left) / 2;
  const int y = Screen->Height() / 2 - (r.bottom - r.top) / 2;
  SetWindowPos(Wnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kel
