// Runs a dialog (its Execute, a form's ShowModal) with a scripted user; steps left over fail.
#pragma once
#include <utility>

#include "host/scripting/ScriptedUser.h"

template <class Run>
auto RunScripted(kel::TScript script, Run&& run) {
  kel::TScriptedUser user(std::move(script));
  auto result = run();
  user.Finish();
  return result;
}
