#include "login/KELTQueryAccess.h"

#include "core/KELDialogConst.h"
#include "host/base/ScopeGuard.h"
#include "host/base/SysUtils.h"
#include "host/dialogs/Dialogs.h"
#include "login/KELTPasswordDlg.h"

namespace kel {

using Q = TKELQueryAccess;
KEL_DEFINE_CLASS(TKELQueryAccess, TKELDialogComponent,
                 Property("AccessCode", &Q::AccessCode, &Q::SetAccessCode).Secret(),
                 Property("OnWrongCode", &Q::OnWrongCode, &Q::SetOnWrongCode),
                 Property("OnRightCode", &Q::OnRightCode, &Q::SetOnRightCode),
                 Property("Query", &Q::Query, &Q::SetQuery), Property("Caption", &Q::Caption, &Q::SetCaption))

TKELQueryAccess::TKELQueryAccess(TComponent* AOwner)
    : TKELDialogComponent(AOwner),
      FCaption(LoadResString(SAccessCodeRequired)),
      FQuery(LoadResString(SEnterAccessCode)) {}

TKELQueryAccess::~TKELQueryAccess() { WipeSecret(FAccessCode); }

void TKELQueryAccess::SetAccessCode(const std::string& v) {
  std::string code = v;  // v may be our own field
  WipeSecret(FAccessCode);
  FAccessCode = std::move(code);
}

bool TKELQueryAccess::Execute() {
  TKELDialogComponent::Execute();
  // The answer and its upper-case forms are secrets too: wiped however we leave.
  std::string answer, upperAnswer, upperCode;
  TScopeGuard wipe([&] {
    WipeSecret(answer);
    WipeSecret(upperAnswer);
    WipeSecret(upperCode);
  });
  // Confirmed or cancelled makes no difference: a cancelled box leaves the answer empty.
  InputQuery(FCaption, FQuery, answer, true);
  upperAnswer = UpperCase(answer);
  upperCode = UpperCase(FAccessCode);
  if (SecretEquals(upperAnswer, upperCode)) {
    if (FOnRightCode) FOnRightCode(this);
    return true;
  }
  if (FOnWrongCode) FOnWrongCode(this);
  return false;
}

}  // namespace kel
