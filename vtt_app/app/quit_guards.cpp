#include "vtt_app/app/quit_guards.h"

#include <algorithm>
#include <utility>

namespace app {

std::shared_ptr<void> QuitGuards::add(Guard guard) {
  const int id = _next++;
  _guards.push_back({id, std::make_shared<Guard>(std::move(guard))});
  // The handle only removes the entry, and nothing once the registry is gone.
  return std::shared_ptr<void>(nullptr, [registry = weak_from_this(), id](void*) {
    if (const std::shared_ptr<QuitGuards> guards = registry.lock())
      std::erase_if(guards->_guards, [id](const Entry& entry) { return entry.id == id; });
  });
}

QCoro::Task<bool> QuitGuards::mayLeave() {
  // A copy: a guard may remove itself (or another) while it is asked.
  std::vector<std::shared_ptr<Guard>> asked;
  for (auto entry = _guards.rbegin(); entry != _guards.rend(); ++entry) asked.push_back(entry->guard);
  for (const std::shared_ptr<Guard>& guard : asked) {
    bool agreed = true;
    try {
      agreed = co_await (*guard)();
    } catch (...) {
    }
    if (!agreed) co_return false;
  }
  co_return true;
}

}  // namespace app
