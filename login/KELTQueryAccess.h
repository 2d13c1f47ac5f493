// The access-code query: one question in the standard input box, one attempt per Execute.
#pragma once
#include <string>

#include "core/KELDialogClass.h"
#include "host/graphics/Graphics.h"

namespace kel {

class TKELQueryAccess : public TKELDialogComponent {
  KEL_CLASS(TKELQueryAccess)
 public:
  explicit TKELQueryAccess(TComponent* AOwner);
  ~TKELQueryAccess() override;

  const std::string& AccessCode() const { return FAccessCode; }
  void SetAccessCode(const std::string& v);
  const TNotifyEvent& OnWrongCode() const { return FOnWrongCode; }
  void SetOnWrongCode(TNotifyEvent e) { FOnWrongCode = std::move(e); }
  const TNotifyEvent& OnRightCode() const { return FOnRightCode; }
  void SetOnRightCode(TNotifyEvent e) { FOnRightCode = std::move(e); }
  const std::string& Query() const { return FQuery; }
  void SetQuery(const std::string& v) { FQuery = v; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }

  // Asks once; True when the answer equals AccessCode but for the case of a..z. A cancelled
  // box answers with the empty text.
  bool Execute() override;

 private:
  std::string FAccessCode, FCaption;
  TNotifyEvent FOnWrongCode, FOnRightCode;
  std::string FQuery;
};

}  // namespace kel
