#pragma once
// A spell opened to cast: a dialog with its full text and bonus notes, "Edit", "Share in chat", "Close", the
// free cast and one button per slot that can cast it. A picked slot is spent (`onUses`), reported to the
// chat (`onPost`) and rolled (`onCast`), in that order, once the dialog has closed.
//
//   co_await openSpellToCast(page, {.onPost = post, .onCast = cast, .onUses = save}, sheet, spell, uses);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/spell_data.h"
#pragma pop_macro("slots")

namespace app {
class SheetShareScope;
}  // namespace app

namespace app::characters {

// The least text block of a spell the cast dialog needs: casting time (" or ritual"), range (the given
// one, else the spell's), components, duration (with the concentration wording), the roll line and the
// description. The content library's spell text takes its place once it is there.
QWidget* castSpellTextStandIn(const rules::SpellData& spell, const std::optional<std::string>& range,
                              QWidget* parent = nullptr);

struct SpellCastActions {
  std::function<void(const rules::SheetSpell&, const rules::CastSlot&)> onPost = {};
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&)> onCast = {};
  std::function<void(const rules::CharacterUses&)> onUses = {};
  QPointer<SheetShareScope> share = {};
  std::function<void()> onEdit = {};
  // The key of "Edit": "sheet-row-edit-<entry id of the known-spell row>".
  QString editKey = {};
};

// What the dialog offers: the free cast, then the slots in the order of `castSlots`.
struct SpellCastChoices {
  bool free = false;
  std::vector<rules::CastSlot> slotChoices;
};
SpellCastChoices spellCastChoices(const SpellCastActions& actions, const rules::CharacterSheet& sheet,
                                  const rules::SheetSpell& spell, const rules::CharacterUses& uses);
// "Cast", "Cast without a slot", "Cast at 3rd level", "Cast (pact slot, 3rd)"; and their keys.
QString castButtonLabel(const rules::SheetSpell& spell, const rules::CastSlot& slot);
QString castButtonKey(const rules::CastSlot& slot);

// The dialog itself (what `openSpellToCast` shows), closing with the encoded slot.
QWidget* spellCastDialog(const SpellCastActions& actions, const rules::CharacterSheet& sheet,
                         const rules::SheetSpell& spell, const rules::CharacterUses& uses);
// What a picked slot starts, in order: the spend, the chat report, the roll card.
void castWithSlot(const SpellCastActions& actions, const rules::CharacterSheet& sheet, const rules::SheetSpell& spell,
                  const rules::CharacterUses& uses, const rules::CastSlot& slot);

// Completes when the dialog has closed and what it picked has been started. A spell without spell data is
// not opened.
QCoro::Task<> openSpellToCast(QPointer<QWidget> context, SpellCastActions actions, rules::CharacterSheet sheet,
                              rules::SheetSpell spell, rules::CharacterUses uses);

}  // namespace app::characters
