// Menus: a main menu of items with captions, click handlers and sub-items.
#pragma once
#include <memory>
#include <vector>

#include "host/controls/Controls.h"

namespace kel {

class TMainMenu;

// A shortcut's text in the one form the menu keeps ("Ctrl+Shift+S" from "shift+ctrl+s"); empty
// stays empty. EConvertError for a text that names no key.
std::string NormalizeShortCut(const std::string& text);
// A key stroke's shortcut in that form ("Ctrl+Shift+Z", "Del", "F3").
std::string ShortCutText(TKeyStroke stroke);

class TMenuItem : public TComponent {
  KEL_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t v);
  // The key that chooses the item, as text ("Ctrl+S", "Shift+F3", "Ctrl+Alt+Del"); empty for
  // none. The setter takes the modifiers in any order and any case and keeps the text in one
  // form; EConvertError for a text that names no key.
  const std::string& ShortCut() const { return FShortCut; }
  void SetShortCut(const std::string& v);
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent e) { FOnClick = std::move(e); }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TMenuItem* ParentItem() const { return FParentItem; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  // The item whose caption, without its accelerator mark, equals `caption` (case-insensitive).
  TMenuItem* Find(const std::string& caption) const;
  virtual void Click();
  // The menu or item whose child this is (a main menu for its top-level items).
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // Takes a main menu or a menu item; the component that owns this item leaves it in no menu.
  void SetParentComponent(TComponent* Value) override;
  // Sub-items owned by Root, in menu order (after what an item as the root owns besides).
  void GetChildren(const TGetChildProc& Proc, const TComponent* Root) const override;

  // Called for every change, so that a menu bar on screen can follow. A change within a main menu
  // also reaches the menus it is merged into.
  std::function<void(TMenuItem&)> OnMenuChanged;

 private:
  friend class TMainMenu;
  void Changed();
  std::string FCaption, FShortCut;
  bool FEnabled = true, FVisible = true, FChecked = false;
  uint8_t FGroupIndex = 0;
  TNotifyEvent FOnClick;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParentItem = nullptr;
  TMainMenu* FMenu = nullptr;  // set on a main menu's own root item
};

class TMainMenu : public TComponent {
  KEL_CLASS(TMainMenu)
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  TMenuItem* Items() const { return FItems.get(); }
  // Merging shows the top-level items of `menu` in place of this menu's items of the same
  // GroupIndex, and the others among them in GroupIndex order. Unmerge(menu) undoes it, and so
  // does freeing `menu`: the bar then shows this menu's own items again.
  void Merge(TMainMenu* menu);
  void Unmerge(TMainMenu* menu);
  // The top-level items as shown: own items and merged ones.
  std::vector<TMenuItem*> ShownItems() const;
  // The item shown whose ShortCut is `shortCut` (in the kept form) and that a person could
  // choose: it and the items above it visible and enabled. Null when there is none.
  TMenuItem* FindShortCut(const std::string& shortCut) const;
  // Form files: the top-level items owned by Root, in menu order, after what the base lists.
  void GetChildren(const TGetChildProc& Proc, const TComponent* Root) const override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenuItem;
  void MenuChanged();
  std::unique_ptr<TMenuItem> FItems;
  std::vector<TMainMenu*> FMerged;
  std::vector<TMainMenu*> FMergedInto;  // the menus that show this one merged
};

}  // namespace kel
