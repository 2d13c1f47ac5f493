/*
 * Emulates the shell's folder browser and its item-identifier lists on top of the folder tree of
 * ShellFolders. Each list is a heap object holding one item id. MakeItemIDList registers it in a
 * process-wide live set and Release removes it, and the readers go through Valid, so a released or
 * unknown pointer is treated as null. SHBrowseForFolderA records the call and runs TBrowseForm
 * modally. After OK it copies the selected node's name and image into the caller's structure and
 * hands out a new list. The form sends BFFM_SELCHANGED to the caller's callback only after
 * Initialize has sent BFFM_INITIALIZED, and WndProc answers the BFFM_ messages the caller sends.
 */
#include "host/system/ShellBrowse.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "host/controls/ModalRun.h"
#include "host/controls/StdCtrls.h"
#include "host/system/ShellFolders.h"

namespace kel {

// The whole list is a single item id in the id scheme of ShellFolders.h: an absolute path or a
// "::" place.
struct ITEMIDLIST {
  std::string Id;
};

namespace {

// Built on first use; it holds every list handed out and not yet released, and LiveItemIDLists
// reports its size.
std::set<const ITEMIDLIST*>& Live() {
  static std::set<const ITEMIDLIST*> live;
  return live;
}

// Only lists we handed out and that are not yet released are looked into.
const ITEMIDLIST* Valid(LPCITEMIDLIST pidl) { return pidl && Live().count(pidl) ? pidl : nullptr; }

// Because membership is checked first, a second release of the same list, or any pointer never
// handed out, is ignored rather than deleted.
void Release(LPCITEMIDLIST pidl) {
  if (!Valid(pidl)) return;
  Live().erase(pidl);
  delete pidl;
}

// Lets a unique_ptr own a list through Release, so that on scope exit the list also leaves the
// live set.
struct TListReleaser {
  void operator()(ITEMIDLIST* p) const { Release(p); }
};
using TOwnedList = std::unique_ptr<ITEMIDLIST, TListReleaser>;

// Callers pass the pointer through Valid first, so an unknown or released list is logged as null,
// like a null pointer.
std::string IdJson(LPCITEMIDLIST pidl) { return pidl ? JsonQuote(ItemIDListId(pidl)) : "null"; }
std::string Num(long long v) { return std::to_string(v); }

// The file-system path of an item when it has one that fits a MAX_PATH buffer.
std::string FittingPath(const std::string& id) {
  // A place with no path gives an empty result. So does a path longer than MAX_PATH characters,
  // which with its terminator would need more than the MAX_PATH + 1 bytes that
  // SHGetPathFromIDListA's buffer holds.
  std::string path = ItemPath(id);
  return path.size() <= MAX_PATH ? path : std::string();
}

// Whether the dialog itself offers OK for an item, by the caller's flags; the callback may
// still decide otherwise with BFFM_ENABLEOK.
bool FlagsAllow(UINT flags, const std::string& id) {
  const bool hasPath = !FittingPath(id).empty();
  // The flags are tested in this order, so BIF_BROWSEFORCOMPUTER overrides the rest. For example,
  // flags 0x1001 still refuse a folder with a path and accept only "::computer".
  if (flags & BIF_BROWSEFORCOMPUTER) return id == "::computer";
  if (flags & BIF_BROWSEFORPRINTER) return false;  // no printer is listed as an item here
  if (flags & BIF_RETURNONLYFSDIRS) return hasPath;
  // Besides real folders, this accepts the two places above them in the tree, which lie on the way
  // from the desktop down to "/".
  if (flags & BIF_RETURNFSANCESTORS) return hasPath || id == "::computer" || id == "::desktop";
  return true;
}

// The dialog window. The constructor lays out the title, an optional status line, the tree and the
// buttons top to bottom. The form then reports to the caller's callback with FHandle and obeys the
// BFFM_ messages in WndProc.
class TBrowseForm : public TForm, public IMessageTarget {
  KEL_CLASS(TBrowseForm)
 public:
  TBrowseForm(TComponent* AOwner, const BROWSEINFOA& info) : TForm(AOwner), FInfo(info) {
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poDefault);
    SetCaption("Browse for Folder");
    SetClientWidth(340);

    FTitle = new TLabel(this);
    Place(FTitle, this, "Title", 12, 10, 316, 13);
    FTitle->SetWordWrap(true);
    FTitle->SetCaption(info.lpszTitle ? info.lpszTitle : "");

    FStatus = new TLabel(this);
    FStatus->SetName("Status");
    FStatus->SetParent(this);
    FStatus->SetAutoSize(false);
    // One text line tall plus 2 pixels, and placed 6 pixels below wherever the word-wrapped title
    // ends.
    FStatus->SetBounds(12, FTitle->Top() + FTitle->Height() + 6, 316, TextExtent("Wg").cy + 2);
    FStatus->SetVisible((info.ulFlags & BIF_STATUSTEXT) != 0);

    // The tree starts 8 pixels below the last visible label, so a hidden status line leaves no
    // gap.
    const int treeTop =
        (FStatus->Visible() ? FStatus->Top() + FStatus->Height() : FTitle->Top() + FTitle->Height()) + 8;
    FTree = new TFolderTreeView(this);
    Place(FTree, this, "Tree", 12, treeTop, 316, 220);
    FTree->SetShowHidden(ShowHiddenFolders());
    // The root goes through ItemIDListId, so a released or unknown pidlRoot gives an empty id and
    // SetRoot falls back to the desktop.
    FTree->SetRoot(info.pidlRoot ? ItemIDListId(info.pidlRoot) : std::string());
    // The opening selection is made before OnChange is attached and while FNotify is still false,
    // so nothing reaches the callback before BFFM_INITIALIZED.
    FTree->SetSelected(FTree->RootNode());
    FTree->SetOnChange([this](TObject*, TTreeNode* node) { SelectionChanged(node); });
    if (!FTitle->Caption().empty()) FTitle->SetFocusControl(FTree);  // what the tree is for

    FOK = new TButton(this);
    // OK and Cancel end at the tree's right edge: 172 + 75 + 6 = 253, and 253 + 75 = 328 = 12 +
    // 316.
    Place(FOK, this, "OK", 172, treeTop + FTree->Height() + 10, 75, 25);
    FOK->SetCaption("OK");
    FOK->SetDefault(true);
    FOK->SetModalResult(mrOk);

    FCancel = new TButton(this);
    Place(FCancel, this, "Cancel", 253, FOK->Top(), 75, 25);
    FCancel->SetCaption("Cancel");
    FCancel->SetCancel(true);
    FCancel->SetModalResult(mrCancel);
    SetClientHeight(FOK->Top() + FOK->Height() + 12);

    // This handle is the hwnd passed with every notice to the callback.
    FHandle = WindowHandle(this);
    // Notices begin only once the form is shown, so the callback first hears from a window that is
    // up.
    SetOnShow([this](TObject*) { Initialize(); });
  }

  std::string ScriptRole() const override { return "browse"; }

  // Returns 1 when the message was carried out, and 0 for a selection that could not be made or
  // for any other message.
  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override {
    switch (Msg) {
      case BFFM_SETSTATUSTEXTA:
        FStatus->SetCaption(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 1;
      case BFFM_ENABLEOK:
        FOK->SetEnabled(lParam != 0);
        return 1;
      // A non-zero wParam means lParam is a path string. Zero means lParam is an item-identifier
      // list, which must still be live.
      case BFFM_SETSELECTIONA: {
        std::string where;
        if (wParam) {
          if (!lParam) return 0;
          where = reinterpret_cast<const char*>(lParam);
          if (where.empty()) return 0;
          // A path, never a name in the tree; a relative one is taken from the working folder.
          if (where[0] != '/') {
            std::error_code ec;
            where = std::filesystem::absolute(where, ec).string();
            if (ec) return 0;
          }
        } else {
          if (!Valid(reinterpret_cast<LPCITEMIDLIST>(lParam))) return 0;
          where = ItemIDListId(reinterpret_cast<LPCITEMIDLIST>(lParam));
        }
        // FindItem may expand nodes and read folders on the way down. When it finds nothing, the
        // selection stays as it was.
        TTreeNode* node = FTree->FindItem(where);
        if (!node) return 0;
        // A selection moved here while the callback handles BFFM_INITIALIZED is the case in which
        // Initialize skips its own opening notice.
        FTree->SetSelected(node);
        return 1;
      }
      default:
        return 0;
    }
  }

  // Text for the message log: the string for status text and path selections, the list's id (null
  // when not live) for list selections, and nothing for other messages.
  std::string DescribeLParam(UINT Msg, WPARAM wParam, LPARAM lParam) const override {
    if (Msg == BFFM_SETSTATUSTEXTA || (Msg == BFFM_SETSELECTIONA && wParam))
      return lParam ? JsonQuote(reinterpret_cast<const char*>(lParam)) : "null";
    if (Msg == BFFM_SETSELECTIONA) return IdJson(Valid(reinterpret_cast<LPCITEMIDLIST>(lParam)));
    return {};
  }

  // The item chosen with OK.
  TFolderNode* SelectedNode() const { return dynamic_cast<TFolderNode*>(FTree->Selected()); }

 private:
  // FNotify is switched on before BFFM_INITIALIZED so a selection change the callback makes inside
  // it is reported. The opening selection is reported only when no such change happened, which
  // gives the notice order the header describes.
  void Initialize() {
    FNotify = true;
    Notify(BFFM_INITIALIZED, 0);
    if (!FSelChanged) SelectionChanged(FTree->Selected());
  }

  void SelectionChanged(TTreeNode* node) {
    if (!FNotify) return;
    FSelChanged = true;
    // A node that is not a TFolderNode, or no node at all, disables OK and sends a null list.
    auto* item = dynamic_cast<TFolderNode*>(node);
    const std::string id = item ? item->Id : std::string();
    FOK->SetEnabled(item && FlagsAllow(FInfo.ulFlags, id));
    // The list is the window's: it lives for the notice only.
    TOwnedList pidl(item ? MakeItemIDList(id) : nullptr);
    // The list is released when this method returns, so a callback must copy what it needs from it
    // during the call.
    Notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl.get()));
  }

  void Notify(UINT msg, LPARAM param) {
    if (FInfo.lpfn) FInfo.lpfn(FHandle, msg, param, FInfo.lParam);
  }

  // A copy of the caller's structure; after construction only its flags, callback and lParam are
  // read.
  BROWSEINFOA FInfo;
  TLabel* FTitle;
  TLabel* FStatus;
  TFolderTreeView* FTree;
  TButton* FOK;
  TButton* FCancel;
  HWND FHandle = 0;
  // FNotify blocks every notice until Initialize. FSelChanged records that a BFFM_SELCHANGED has
  // gone out.
  bool FNotify = false, FSelChanged = false;
};
KEL_DEFINE_CLASS(TBrowseForm, TForm)

}  // namespace

std::string ItemIDListId(LPCITEMIDLIST pidl) { return Valid(pidl) ? pidl->Id : std::string(); }

size_t LiveItemIDLists() { return Live().size(); }

// Each new list stays counted by LiveItemIDLists until CoTaskMemFree releases it.
LPITEMIDLIST MakeItemIDList(const std::string& id) {
  auto* list = new ITEMIDLIST{id};
  Live().insert(list);
  return list;
}

void CoTaskMemFree(void* pv) {
  auto* pidl = static_cast<ITEMIDLIST*>(pv);
  // A live list is logged by its id and any other non-null pointer as "unknown". Release then
  // ignores the unknown pointer without touching it.
  RecordSysCall({"CoTaskMemFree", {{"pv", Valid(pidl) ? IdJson(pidl) : pv ? "\"unknown\"" : "null"}}});
  Release(pidl);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* pszPath) {
  RecordSysCall({"SHGetPathFromIDListA", {{"pidl", IdJson(Valid(pidl))}}});
  if (!pszPath) return 0;
  // The buffer is cleared before the list is checked, so every failure with a non-null buffer
  // leaves it holding an empty string.
  pszPath[0] = 0;
  if (!Valid(pidl)) return 0;
  const std::string path = FittingPath(pidl->Id);
  if (path.empty()) return 0;
  // Copies the terminator too, at most MAX_PATH + 1 bytes, since FittingPath caps the length at
  // MAX_PATH.
  std::memcpy(pszPath, path.c_str(), path.size() + 1);
  return 1;
}

HRESULT SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl) {
  RecordSysCall({"SHGetSpecialFolderLocation",
                 {{"hwndOwner", Num(static_cast<long long>(hwndOwner))}, {"nFolder", Num(nFolder)}}});
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  std::string id;
  // A folder with no id here gives E_FAIL, for example CSIDL_STARTUP when no autostart folder
  // exists.
  if (!SpecialFolderId(nFolder, id)) return E_FAIL;
  *ppidl = MakeItemIDList(id);
  return S_OK;
}

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* lpbi) {
  if (!lpbi) {
    RecordSysCall({"SHBrowseForFolderA", {{"lpbi", "null"}}});
    return nullptr;
  }
  RecordSysCall({"SHBrowseForFolderA",
                 {{"hwndOwner", Num(static_cast<long long>(lpbi->hwndOwner))},
                  {"pidlRoot", IdJson(Valid(lpbi->pidlRoot))},
                  {"pszDisplayName", lpbi->pszDisplayName ? "\"buffer\"" : "null"},
                  {"lpszTitle", lpbi->lpszTitle ? JsonQuote(lpbi->lpszTitle) : "null"},
                  {"ulFlags", Num(lpbi->ulFlags)},
                  {"lpfn", lpbi->lpfn ? "\"callback\"" : "null"},
                  {"lParam", PointerJson(static_cast<uintptr_t>(lpbi->lParam))},
                  {"iImage", Num(lpbi->iImage)}}});
  // The title is read once here: the caller may change its own copy while the dialog is open.
  TModalRun<TBrowseForm> form(new TBrowseForm(Application, *lpbi));
  // Any result other than mrOk returns null and leaves the caller's structure unchanged.
  if (form->ShowModal() != mrOk) return nullptr;
  const TFolderNode* node = form->SelectedNode();
  if (!node) return nullptr;
  if (lpbi->pszDisplayName) {
    // Cut to MAX_PATH - 1 characters so that, with its terminator, the name fills at most MAX_PATH
    // bytes.
    const std::string name = node->Text().substr(0, MAX_PATH - 1);
    std::memcpy(lpbi->pszDisplayName, name.c_str(), name.size() + 1);
  }
  lpbi->iImage = node->ImageIndex();
  // A fresh list for the chosen node, owned by the caller, who releases it with CoTaskMemFree.
  return MakeItemIDList(node->Id);
}

}  // namespace kel
