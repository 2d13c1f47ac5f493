// The peer of the tree view.
//
// The tree's Qt model is a shadow of the model's nodes: one item per node made so far, holding
// a copy of what the row shows. Painting reads only the copies, so a node freed by the model is
// never touched even before the shadow catches up; the shadow is brought in step after a batch
// of node changes (on the next turn of the event loop) and at once before anything maps a row
// back to its node (a click, a key, the scripted user, the model's own selection).
#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <unordered_map>

#include "host/controls/ComCtrls.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/ShellFolders.h"
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

// One row of the tree: the node it stands for and a copy of what it shows.
struct TreeItem {
  TTreeNode* Node = nullptr;  // compared, never read, until the shadow is in step again
  TreeItem* Parent = nullptr;
  int Row = 0;
  std::vector<std::unique_ptr<TreeItem>> Children;
  QString Text;
  int Image = -1;
  bool HasChildren = false;
  bool ViewExpanded = false;  // as the view has it
};

class TreeModel : public QAbstractItemModel {
 public:
  TreeItem Root;
  bool Folders = false;  // the shell's image indexes name the icons

  TreeItem* ItemOf(const QModelIndex& i) const {
    return i.isValid() ? static_cast<TreeItem*>(i.internalPointer()) : const_cast<TreeItem*>(&Root);
  }
  QModelIndex IndexOf(const TreeItem* item) const {
    return item && item != &Root ? createIndex(item->Row, 0, const_cast<TreeItem*>(item)) : QModelIndex();
  }
  TreeItem* Find(const TTreeNode* node) const {
    auto it = FByNode.find(node);
    return it == FByNode.end() ? nullptr : it->second;
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const TreeItem* p = ItemOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(p->Children.size())) return {};
    return createIndex(row, 0, p->Children[static_cast<size_t>(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    return child.isValid() ? IndexOf(ItemOf(child)->Parent) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.column() > 0 ? 0 : static_cast<int>(ItemOf(parent)->Children.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  bool hasChildren(const QModelIndex& parent) const override {
    const TreeItem* p = ItemOf(parent);
    return p == &Root ? !p->Children.empty() : (p->HasChildren || !p->Children.empty());
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    if (!i.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!ItemOf(i)->HasChildren && ItemOf(i)->Children.empty()) f |= Qt::ItemNeverHasChildren;
    return f;
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid()) return {};
    const TreeItem* item = ItemOf(i);
    if (role == Qt::DisplayRole) return item->Text;
    if (role == Qt::DecorationRole && Folders) return Icon(item->Image);
    if (role == Qt::ForegroundRole && Folders && item->Image == siFolderUnreadable) return ToQColor(clGrayText);
    return {};
  }

  // Brings the rows in step with the nodes of `tree`; `expand` opens or closes a row in the view.
  void Sync(TTreeView& tree, const std::function<void(const QModelIndex&, bool)>& expand) {
    FFlipped = false;
    SyncLevel(tree, Root, QModelIndex(), expand);
    if (FFlipped) {
      // The view keeps whether a row has an expand button from its last layout.
      emit layoutAboutToBeChanged();
      emit layoutChanged();
    }
  }

 private:
  static QIcon Icon(int image) {
    static const std::unordered_map<int, QIcon> icons = [] {
      QStyle* s = QApplication::style();
      const QIcon folder = s->standardIcon(QStyle::SP_DirIcon);
      // Unreadable: the folder as the style draws it disabled.
      const QIcon unreadable(folder.pixmap(QSize(16, 16), QIcon::Disabled));
      return std::unordered_map<int, QIcon>{
          {siFolder, folder},
          {siFolderUnreadable, unreadable},
          {siFolderLoop, s->standardIcon(QStyle::SP_DirLinkIcon)},
          {siDesktop, s->standardIcon(QStyle::SP_DesktopIcon)},
          {siHome, s->standardIcon(QStyle::SP_DirHomeIcon)},
          {siComputer, s->standardIcon(QStyle::SP_ComputerIcon)},
          {siFileSystem, s->standardIcon(QStyle::SP_DriveHDIcon)},
          {siNetwork, s->standardIcon(QStyle::SP_DriveNetIcon)},
          {siRecycleBin, s->standardIcon(QStyle::SP_TrashIcon)},
          {siControlPanel, s->standardIcon(QStyle::SP_FileDialogDetailedView)},
          {siPrinters, s->standardIcon(QStyle::SP_FileIcon)},
          {siRecent, s->standardIcon(QStyle::SP_FileDialogContentsView)},
          {siSendTo, s->standardIcon(QStyle::SP_ArrowForward)},
      };
    }();
    auto it = icons.find(image);
    return it == icons.end() ? QIcon() : it->second;
  }

  void Forget(TreeItem& item) {
    if (auto it = FByNode.find(item.Node); it != FByNode.end() && it->second == &item) FByNode.erase(it);
    for (auto& c : item.Children) Forget(*c);
  }

  void SyncLevel(TTreeView& tree, TreeItem& parent, const QModelIndex& pidx,
                 const std::function<void(const QModelIndex&, bool)>& expand) {
    TTreeNode* const pnode = parent.Node;
    const int n = pnode ? pnode->Count() : tree.TopCount();
    auto live = [&](int i) { return pnode ? pnode->Item(i) : tree.TopItem(i); };
    auto& rows = parent.Children;
    const int m = static_cast<int>(rows.size());
    // Nodes come and go in runs (a listing appended, a hidden folder put in its place, a clear):
    // what lies between the common head and the common tail is replaced.
    int head = 0, tail = 0;
    while (head < m && head < n && rows[static_cast<size_t>(head)]->Node == live(head)) ++head;
    while (tail < m - head && tail < n - head && rows[static_cast<size_t>(m - 1 - tail)]->Node == live(n - 1 - tail))
      ++tail;
    const bool changed = head + tail < m || head + tail < n;
    if (head + tail < m) {
      beginRemoveRows(pidx, head, m - tail - 1);
      for (int i = head; i < m - tail; ++i) Forget(*rows[static_cast<size_t>(i)]);
      rows.erase(rows.begin() + head, rows.begin() + (m - tail));
      endRemoveRows();
    }
    if (head + tail < n) {
      beginInsertRows(pidx, head, n - tail - 1);
      std::vector<std::unique_ptr<TreeItem>> made;
      made.reserve(static_cast<size_t>(n - tail - head));
      for (int i = head; i < n - tail; ++i) {
        auto item = std::make_unique<TreeItem>();
        item->Node = live(i);
        item->Parent = &parent;
        item->Text = ToQ(item->Node->Text());
        item->Image = item->Node->ImageIndex();
        item->HasChildren = item->Node->HasChildren();
        FByNode[item->Node] = item.get();
        made.push_back(std::move(item));
      }
      rows.insert(rows.begin() + head, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
      for (int i = head; i < n; ++i) rows[static_cast<size_t>(i)]->Row = i;
      endInsertRows();
    } else if (changed) {
      for (int i = head; i < n; ++i) rows[static_cast<size_t>(i)]->Row = i;
    }
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i) {
      TreeItem& item = *rows[static_cast<size_t>(i)];
      TTreeNode* node = item.Node;
      const QString text = ToQ(node->Text());
      if (text != item.Text || node->ImageIndex() != item.Image || node->HasChildren() != item.HasChildren) {
        FFlipped |= node->HasChildren() != item.HasChildren;
        item.Text = text, item.Image = node->ImageIndex(), item.HasChildren = node->HasChildren();
        if (first < 0) first = i;
        last = i;
      }
    }
    if (first >= 0) emit dataChanged(index(first, 0, pidx), index(last, 0, pidx));
    for (int i = 0; i < n; ++i) {
      TreeItem& item = *rows[static_cast<size_t>(i)];
      const bool deeper = item.Node->Count() > 0 || !item.Children.empty();
      const bool open = item.Node->Expanded();
      if (!deeper && open == item.ViewExpanded) continue;
      const QModelIndex idx = index(i, 0, pidx);
      if (deeper) SyncLevel(tree, item, idx, expand);
      if (open != item.ViewExpanded) expand(idx, open);
    }
  }

  std::unordered_map<const TTreeNode*, TreeItem*> FByNode;
  bool FFlipped = false;
};

class TreeWidget : public Linked<QTreeView> {
 public:
  TreeWidget() {
    FModel = new TreeModel;
    FModel->setParent(this);
    setModel(FModel);
    setHeaderHidden(true);
    setUniformRowHeights(true);  // rows are laid out without asking each one: large folders stay quick
    setAnimated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { ExpandedInView(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { ExpandedInView(i, false); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectedInView(); });
  }

  TTreeView* Tree() const { return dynamic_cast<TTreeView*>(Control); }

  void Attached() {
    FModel->Folders = dynamic_cast<TFolderTreeView*>(Control) != nullptr;
    FSelectionPending = true;
    SyncNow();
  }

  // Taken in later too: the model tells of a selection lost while it is freeing nodes.
  void ModelSelectionChanged() {
    FSelectionPending = true;
    ScheduleSync();
  }

  // Node changes are taken in on the next turn of the event loop, many in one go.
  void ScheduleSync() {
    if (FSyncPending) return;
    FSyncPending = true;
    QTimer::singleShot(0, this, [this] {
      if (FSyncPending) SyncNow();
    });
  }

  void SyncNow() {
    FSyncPending = false;
    TTreeView* tree = Tree();
    if (!tree) return;
    const bool old = std::exchange(FApplying, true);
    FModel->Sync(*tree, [this](const QModelIndex& i, bool open) {
      setExpanded(i, open);
      FModel->ItemOf(i)->ViewExpanded = open;
    });
    FApplying = old;
    if (std::exchange(FSelectionPending, false)) ShowModelSelection(*tree);
  }

  QModelIndex IndexOf(TTreeNode* node) {
    SyncNow();
    return FModel->IndexOf(FModel->Find(node));
  }

  std::string PathOf(const QModelIndex& i) const {
    std::string out;
    for (QModelIndex at = i; at.isValid(); at = at.parent())
      out = FromQ(FModel->ItemOf(at)->Text) + (out.empty() ? "" : "/" + out);
    return out;
  }

 protected:
  // Rows map back to nodes only once the shadow is in step.
  void mousePressEvent(QMouseEvent* e) override {
    SyncNow();
    QTreeView::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    SyncNow();
    QTreeView::mouseReleaseEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    SyncNow();
    QTreeView::mouseDoubleClickEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    SyncNow();
    // Moving through the rows and opening them is the tree's own; the rest goes to the form.
    switch (e->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (!(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return QTreeView::keyPressEvent(e);
        break;
      default:
        break;
    }
    Linked<QTreeView>::keyPressEvent(e);
  }

 private:
  // The model's selection moves the view's, and the view scrolls to it.
  void ShowModelSelection(TTreeView& tree) {
    const QModelIndex want = tree.Selected() ? FModel->IndexOf(FModel->Find(tree.Selected())) : QModelIndex();
    const bool old = std::exchange(FApplying, true);
    if (!want.isValid()) {
      selectionModel()->clear();
    } else if (selectionModel()->selectedIndexes() != QModelIndexList{want} || currentIndex() != want) {
      selectionModel()->setCurrentIndex(want, QItemSelectionModel::ClearAndSelect);
    }
    if (want.isValid()) scrollTo(want);
    FApplying = old;
  }

  void ExpandedInView(const QModelIndex& i, bool open) {
    TreeItem* item = FModel->ItemOf(i);
    item->ViewExpanded = open;
    TTreeView* tree = Tree();
    if (FApplying || !tree) return;
    TTreeNode* node = item->Node;
    // The model lists the children now (its OnExpanding), or refuses.
    Guarded([&] { open ? (void)node->Expand() : node->Collapse(); });
    SyncNow();
    if (!Tree()) return;
    if (TreeItem* still = FModel->Find(node); still && still->Node->Expanded() != still->ViewExpanded) {
      const bool old = std::exchange(FApplying, true);
      const QModelIndex idx = FModel->IndexOf(still);
      setExpanded(idx, still->Node->Expanded());
      still->ViewExpanded = still->Node->Expanded();
      FApplying = old;
    }
  }

  void SelectedInView() {
    TTreeView* tree = Tree();
    if (FApplying || !tree) return;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (rows.isEmpty()) return;  // a row went away; the model drops its selection itself
    TTreeNode* node = FModel->ItemOf(rows.front())->Node;
    if (node != tree->Selected()) Guarded([&] { tree->SetSelected(node); });
  }

  TreeModel* FModel;
  bool FSyncPending = false, FApplying = false, FSelectionPending = false;
};

class TreePeer : public QtPeer {
 public:
  explicit TreePeer(TTreeView& t) : QtPeer(t) {
    Attach(new TreeWidget);
    View()->Attached();
  }
  TreeWidget* View() const { return static_cast<TreeWidget*>(FWidget.data()); }
  void CatchUp() override { View()->SyncNow(); }
  std::string ShownText() const override {
    const QModelIndexList rows = View()->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? std::string() : View()->PathOf(rows.front());
  }

 protected:
  void Update(TAspect a) override {
    if (a == TAspect::Items) View()->ScheduleSync();
    if (a == TAspect::Selection) View()->ModelSelectionChanged();
  }
};

TreeWidget* TreeWidgetOf(const TControl& control) {
  auto* peer = dynamic_cast<TreePeer*>(PeerOf(control));
  return peer && peer->Widget() ? peer->View() : nullptr;
}

void SendClick(QWidget* w, QPoint at) {
  const QPointF pos(at), global(w->mapToGlobal(pos));
  QPointer<QWidget> target = w;
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  RethrowPending();
  if (!target) return;  // the press may have closed the window
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  RethrowPending();
}

}  // namespace

std::unique_ptr<TControlPeer> CreateTreePeer(TControl& c) {
  if (auto* t = dynamic_cast<TTreeView*>(&c)) return std::make_unique<TreePeer>(*t);
  return nullptr;
}

bool UserSelectInTree(TControl& control, const std::string& path) {
  auto* tree = dynamic_cast<TTreeView*>(&control);
  if (!tree || !TreeWidgetOf(control)) return false;
  auto fail = [&] { throw EScriptError(control.Name() + " has no item \"" + path + "\" to select"); };
  auto view = [&] {
    TreeWidget* w = TreeWidgetOf(control);
    if (!w) throw EScriptError(control.Name() + " went away while an item was being selected");
    return w;
  };
  // A person clicks into the tree first: it takes the focus as with any click.
  if (TreeWidget* w = view(); (w->focusPolicy() & Qt::ClickFocus) && !w->hasFocus()) {
    w->setFocus(Qt::MouseFocusReason);
    RethrowPending();
    if (auto* t = dynamic_cast<TWinControl*>(&control); t && TreeWidgetOf(control) && !t->Focused() && t->CanFocus())
      t->SetFocus();
  }
  auto rowRect = [&](TTreeNode* node) {
    TreeWidget* w = view();
    const QModelIndex i = w->IndexOf(node);
    if (!i.isValid()) return QRect();
    w->scrollTo(i);  // a person scrolls to a row before clicking it
    return w->visualRect(i);
  };
  // Opens a node by a click on its expand button; whether it opened is the model's answer.
  auto open = [&](TTreeNode* node) {
    const QRect r = rowRect(node);
    if (r.isEmpty()) return node->Expand();  // no row to click: the model opens it
    TreeWidget* w = view();
    SendClick(w->viewport(), QPoint(r.left() - w->indentation() / 2, r.center().y()));
    return node->Expanded();
  };
  auto openAncestors = [&](TTreeNode* node) {
    std::vector<TTreeNode*> chain;
    for (TTreeNode* p = node->Parent(); p; p = p->Parent()) chain.insert(chain.begin(), p);
    for (TTreeNode* p : chain)
      if (!p->Expanded() && !open(p)) return false;
    return true;
  };
  for (;;) {
    TTreeNode* next = nullptr;
    TTreeNode* target = tree->FindMade(path, next);
    if (!target && !next) {
      // Not reachable by opening nodes (a hidden folder asked for by its path): the model
      // finds or makes it, and the person clicks it where it shows.
      target = tree->FindItem(path);
      if (!target) fail();
    }
    TTreeNode* reach = target ? target : next;
    if (!openAncestors(reach)) {
      // A parent that would not open hides the row from a person: only the model can select it.
      if (!tree->SelectItem(path)) fail();
      return true;
    }
    if (target) {
      const QRect r = rowRect(target);
      if (r.isEmpty()) {
        if (!tree->SelectItem(path)) fail();
        return true;
      }
      SendClick(view()->viewport(), QPoint(r.left() + std::min(r.width() / 2, 24), r.center().y()));
      view()->SyncNow();
      return true;
    }
    if (!open(next)) {
      if (next->Count() == 0) fail();
      if (!tree->SelectItem(path)) fail();
      return true;
    }
  }
}

}  // namespace kel::qt

namespace kel {

TQtTreeInfo InspectQtTree(const TControl& control) {
  using namespace kel::qt;
  TQtTreeInfo info;
  ShowPendingWindows();
  TreeWidget* w = TreeWidgetOf(control);
  if (!w) return info;
  w->SyncNow();
  info.Exists = true;
  const QModelIndexList rows = w->selectionModel()->selectedIndexes();
  if (!rows.isEmpty()) {
    info.Selected = w->PathOf(rows.front());
    info.SelectedInView = w->viewport()->rect().contains(w->visualRect(rows.front()));
  }
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int i = 0; i < w->model()->rowCount(parent); ++i) {
      const QModelIndex at = w->model()->index(i, 0, parent);
      info.Rows.push_back(w->PathOf(at));
      if (at.data(Qt::ForegroundRole).value<QColor>() == ToQColor(clGrayText)) info.Greyed.push_back(info.Rows.back());
      if (w->isExpanded(at)) walk(at);
    }
  };
  walk(QModelIndex());
  return info;
}

}  // namespace kel
