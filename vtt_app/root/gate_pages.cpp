/*
 * Supplies the default page factories for the sign-in gate: each call builds a new widget around
 * the container it is given and hands ownership to the caller, so no page exists until its factory
 * runs.
 */
#include "vtt_app/root/gate_pages.h"

#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/signin/sign_in_screen.h"
#include "vtt_app/updates/update_required_page.h"

namespace app {


GatePages defaultGatePages() {
  return GatePages{
      .signIn = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<SignInScreen>(container);
      },
      .home = [](platform::ProviderContainer& container) -> std::unique_ptr<QWidget> {
        return std::make_unique<HallScreen>(container);
      },
      .updateRequired = [](platform::ProviderContainer& container, const ApiProblem& problem)
          -> std::unique_ptr<QWidget> { return std::make_unique<UpdateRequiredPage>(container, problem); },
  };
}

}  // namespace app
