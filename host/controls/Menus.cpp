#include "host/controls/Menus.h"

#include <algorithm>
#include <utility>

namespace kel {

KEL_DEFINE_CLASS(TMenuItem, TComponent, Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption),
                 Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false),
                 Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true),
                 Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0),
                 Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true),
                 Property("OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick))

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  if (FParentItem) FParentItem->Remove(this);
  for (TMenuItem* item : FItems) item->FParentItem = nullptr;
  // Sub-items without an owner belong to their parent item.
  for (TMenuItem* item : std::vector<TMenuItem*>(FItems))
    if (!item->Owner()) delete item;
}

void TMenuItem::Changed() {
  TMenuItem* root = this;
  bool told = false;
  for (TMenuItem* m = this; m; m = m->FParentItem) {
    if (!told && m->OnMenuChanged) m->OnMenuChanged(*this), told = true;
    root = m;
  }
  // A bar that shows this menu merged shows its items too: it must not keep one that is gone.
  if (root->FMenu)
    for (TMainMenu* into : std::vector<TMainMenu*>(root->FMenu->FMergedInto)) into->MenuChanged();
}

void TMenuItem::SetCaption(const std::string& v) { FCaption = v, Changed(); }
void TMenuItem::SetEnabled(bool v) { FEnabled = v, Changed(); }
void TMenuItem::SetVisible(bool v) { FVisible = v, Changed(); }
void TMenuItem::SetChecked(bool v) { FChecked = v, Changed(); }

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (Item->FParentItem) Item->FParentItem->Remove(Item);
  FItems.insert(FItems.begin() + std::clamp(Index, 0, Count()), Item);
  Item->FParentItem = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  std::erase(FItems, Item);
  Item->FParentItem = nullptr;
  Changed();
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (TMenuItem* item : FItems)
    if (SameText(TControl::StripAccelerator(item->FCaption), TControl::StripAccelerator(caption))) return item;
  return nullptr;
}

void TMenuItem::Click() {
  if (FOnClick) FOnClick(this);
}

KEL_DEFINE_CLASS(TMainMenu, TComponent)

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMainMenu::~TMainMenu() {
  // Bars that show this menu merged drop it now, before its items go.
  for (TMainMenu* into : std::exchange(FMergedInto, {})) {
    std::erase(into->FMerged, this);
    into->MenuChanged();
  }
  for (TMainMenu* m : FMerged) {
    m->RemoveFreeNotification(this);
    std::erase(m->FMergedInto, this);
  }
  FItems->FMenu = nullptr;
}

void TMainMenu::MenuChanged() {
  if (FItems->OnMenuChanged) FItems->OnMenuChanged(*FItems);
}

void TMainMenu::Merge(TMainMenu* menu) {
  if (!menu || menu == this || std::find(FMerged.begin(), FMerged.end(), menu) != FMerged.end()) return;
  FMerged.push_back(menu);
  menu->FMergedInto.push_back(this);
  menu->FreeNotification(this);
  MenuChanged();
}

void TMainMenu::Unmerge(TMainMenu* menu) {
  if (std::erase(FMerged, menu) && menu) std::erase(menu->FMergedInto, this);
  MenuChanged();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Any component linked to this menu may be going, not only merged menus: compare, never cast.
  if (Operation != opRemove) return;
  const auto it = std::find(FMerged.begin(), FMerged.end(), AComponent);
  if (it == FMerged.end()) return;
  TMainMenu* gone = *it;
  FMerged.erase(it);
  // A menu being freed has already let go of its side (its destructor ran); a living one has not.
  if (!gone->Destroying()) std::erase(gone->FMergedInto, this);
  MenuChanged();
}

std::vector<TMenuItem*> TMainMenu::ShownItems() const {
  std::vector<TMenuItem*> out;
  for (int i = 0; i < FItems->Count(); ++i) out.push_back(FItems->Items(i));
  for (TMainMenu* m : FMerged) {
    std::vector<TMenuItem*> incoming;
    for (int i = 0; i < m->FItems->Count(); ++i) incoming.push_back(m->FItems->Items(i));
    std::erase_if(out, [&](TMenuItem* own) {
      return std::any_of(incoming.begin(), incoming.end(),
                         [&](TMenuItem* in) { return in->GroupIndex() == own->GroupIndex(); });
    });
    out.insert(out.end(), incoming.begin(), incoming.end());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](TMenuItem* a, TMenuItem* b) { return a->GroupIndex() < b->GroupIndex(); });
  return out;
}

}  // namespace kel
