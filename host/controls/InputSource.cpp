/*
 * Finds a form's control by name for input steps, refusing with EStepRefused when it is missing
 * or, for UsableControl, hidden or disabled.
 */
#include "host/controls/InputSource.h"

#include "host/base/SysUtils.h"
#include "host/controls/Forms.h"

namespace kel {

TControl& NamedControl(TForm& form, const std::string& name) {
  TControl* c = FindControl(form, name);
  if (!c) throw EStepRefused("there is no control named " + Shortened(name));
  return *c;
}

TControl& UsableControl(TForm& form, const std::string& name) {
  TControl& c = NamedControl(form, name);
  // Visibility is checked first, so a control that is both hidden and disabled is refused as not
  // visible.
  if (!c.Showing()) throw EStepRefused(c.Name() + " is not visible");
  if (!c.EffectivelyEnabled()) throw EStepRefused(c.Name() + " is disabled");
  return c;
}

}  // namespace kel
