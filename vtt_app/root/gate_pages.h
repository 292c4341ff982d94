#pragma once
// The pages the sign-in gate shows, each made by a factory so that the real screens plug in without
// changing the gate. The defaults (`defaultGatePages`): the sign-in screen, the update-required page, and
// the hall.
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state.h"
#include "vtt_app/api/api_problem.h"

namespace app {

struct GatePages {
  std::function<std::unique_ptr<QWidget>(platform::ProviderContainer&)> signIn;
  // Shown while the auth state holds a session.
  std::function<std::unique_ptr<QWidget>(platform::ProviderContainer&)> home;
  // Shown once the service refused this client's version.
  std::function<std::unique_ptr<QWidget>(platform::ProviderContainer&, const ApiProblem&)> updateRequired;
};

GatePages defaultGatePages();

}  // namespace app
