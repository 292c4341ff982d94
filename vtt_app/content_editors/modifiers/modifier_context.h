#pragma once
// What the modifiers of an entry being edited may refer to: the counters of its class table, the resources
// and states it defines, the library's spells and the wording of levels. Every host editor builds one and
// hands it to the modifier list and fields; its states come from `rules::libraryStates`.
//
//   const ModifierContext context{.counters = names, .states = rules::libraryStates(library, own),
//                                 .levelLabel = "Your level in this class", .fromLevelLabel = "From level"};
#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/library_states.h"

namespace app::content_editors {

struct ModifierContext {
  // The counters (class table columns) the effects may use; empty without a class table.
  std::vector<std::string> counters = {};
  // The resource effects of the entry, in the order found.
  std::vector<rules::KeyedName> resources = {};
  // The entry's own states, then the library's.
  std::vector<rules::KeyedName> states = {};
  // The library's spells, by name.
  std::vector<rules::KeyedName> spells = {};
  // A per-level amount's wording ("Your level in this class", "Your character level").
  QString levelLabel = {};
  // A from-which-level number's wording ("From level", "From character level").
  QString fromLevelLabel = {};
  // The entry is an item: types that make no sense on one are not offered.
  bool forItem = false;
  // Opens the spell editor for a new custom spell in the host's scope; the new spell, or none when the
  // author cancels. None when the host offers no such thing.
  std::function<QCoro::Task<std::optional<rules::KeyedName>>()> createSpell = nullptr;
};

}  // namespace app::content_editors
