// The base of the dialogs that work on a data source (the image and memo viewers, the database
// login): it owns their data link and wires the source in one place. Setting a source asks to
// hear of its end, and its end unsets it, so no dialog reaches a freed source.
#pragma once
#include <memory>

#include "core/KELDialogClass.h"
#include "host/data/DB.h"

namespace kel {

template <class Link>
class TKELDataAwareDialog : public TKELAdvDialogComponent {
 public:
  TDataSource* DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }
  void SetDataSource(TDataSource* v) {
    FDataLink->SetDataSource(v);
    if (v) v->FreeNotification(this);
  }

 protected:
  explicit TKELDataAwareDialog(TComponent* AOwner)
      : TKELAdvDialogComponent(AOwner), FDataLink(std::make_unique<Link>()) {}
  // The link detaches from the source before the component's own end tells anyone of it.
  ~TKELDataAwareDialog() override { FDataLink.reset(); }

  void Notification(TComponent* AComponent, TOperation Operation) override {
    TKELAdvDialogComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
  }

  std::unique_ptr<Link> FDataLink;
};

}  // namespace kel
