/*
 * Copies a table stat block into the dock's fields and builds the dock from them, translating the
 * sheet's kind of hit point change into the table's on the way back.
 */
#include "vtt_app/scenes/table_stat_block.h"

namespace app {

namespace {

HpChange tableHpChange(characters::HpChange change) {
  switch (change) {
    case characters::HpChange::damage:
      return HpChange::damage;
    case characters::HpChange::heal:
      return HpChange::heal;
    case characters::HpChange::temp:
      return HpChange::temp;
  }
  // Reached only by a value outside the three enumerators, which then counts as damage.
  return HpChange::damage;
}

}  // namespace

StatBlockDockFields statBlockDockFieldsOf(const TableStatBlock& block) {
  // A floating block gets an empty pop-out callback, being popped out already.
  StatBlockDockFields fields{.allowTempHp = block.tempAllowed,
                             .subtitle = block.subtitle,
                             .hitPoints = block.hitPoints,
                             .onHitPoints = {},
                             .onEdit = block.onEdit,
                             .rollsKey = block.rollsKey,
                             .onPopOut = block.floating ? std::function<void()>() : block.onPopOut,
                             .floating = block.floating,
                             .token = block.token,
                             .entry = block.entry,
                             .campaignId = block.campaignId,
                             .onClose = block.onClose,
                             .effects = block.effects,
                             .dead = block.dead,
                             .onInitiative = block.onInitiative};
  // Without a callback the field stays empty; a wrapper around nothing would look to the dock like
  // a working one.
  if (block.onHpChange) {
    // Holds its own copy of the callback, so it does not depend on `block` living on.
    fields.onHitPoints = [apply = block.onHpChange](characters::HpChange change, int amount) {
      apply(tableHpChange(change), amount);
    };
  }
  return fields;
}

QWidget* tableStatBlockDock(const TableStatBlock& block) {
  if (block.container == nullptr) return nullptr;
  return new StatBlockDock(*block.container, statBlockDockFieldsOf(block));
}

}  // namespace app
