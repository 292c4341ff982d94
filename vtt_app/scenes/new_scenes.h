#pragma once
// The scenes made in this run of the app, by id: the campaign page adds each scene it creates, and the
// table's preparation guide reads the set to greet a fresh scene. One set for the whole run, empty at start.
//
//   container.read(app::newScenesProvider)->insert(created.id());
#include <QString>
#include <memory>
#include <set>

#include "platform/state/state.h"

namespace app {

inline const platform::Provider<std::shared_ptr<std::set<QString>>> newScenesProvider{
    [](platform::Ref&) { return std::make_shared<std::set<QString>>(); }};

}  // namespace app
