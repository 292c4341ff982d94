#pragma once
// Work the app must not drop when it ends or signs out: an open editor's unsaved text. A page with such work
// registers a guard for as long as it is shown; every way out of the app (the window's close, the game menu's
// "Quit", a restart to update, signing out) asks the guards first and goes on only when all of them agree.
//
//   _quitGuard = container.read(quitGuardsProvider)->add([this]() -> QCoro::Task<bool> { co_return co_await settle(); });
//   if (!co_await container.read(quitGuardsProvider)->mayLeave()) co_return;   // a guard kept the app open
//
// A guard saves what it can and asks the user about what it could not; it completes with false to stay.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state.h"

namespace app {

class QuitGuards : public std::enable_shared_from_this<QuitGuards> {
 public:
  using Guard = std::function<QCoro::Task<bool>()>;

  // Registers `guard` until the returned handle is dropped (made through the provider's shared pointer).
  [[nodiscard]] std::shared_ptr<void> add(Guard guard);
  // Asks each registered guard in turn, the newest first; false as soon as one keeps the app open. A guard
  // that fails counts as agreeing: a broken guard must never trap the user in the app.
  QCoro::Task<bool> mayLeave();
  bool empty() const { return _guards.empty(); }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Guard> guard;
  };
  std::vector<Entry> _guards;
  int _next = 0;
};

inline const platform::Provider<std::shared_ptr<QuitGuards>> quitGuardsProvider{
    [](platform::Ref&) { return std::make_shared<QuitGuards>(); }};

}  // namespace app
