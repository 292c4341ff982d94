/*
 * Builds the dialog that casts a spell and carries out what the user picks in it. The castable
 * slots are worked out from the sheet and its uses, and each becomes a button that closes the
 * dialog with the slot packed into an int. openSpellToCast awaits that result, tells a slot from
 * "edit" by the type of the value, and unpacks the int to start the cast. No slot is spent and no
 * roll is made while the dialog is open.
 */
#include "vtt_app/characters/sheet/sheet_cast_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_attacks.h"
#include "vtt_app/characters/sheet/sheet_spells.h"
#include "vtt_app/content/spell_text.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/sheet/description_text.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/spell_roll.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString castText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The slot a dialog closes with, as one number: level, pact and free.
int encodedSlot(const rules::CastSlot& slot) { return slot.level * 4 + (slot.pact ? 1 : 0) + (slot.free ? 2 : 0); }
// Undoes encodedSlot. A pact slot of level 3 travels as 3 * 4 + 1 = 13 and comes back as level 3,
// pact and not free. The flags take the two low bits, so a change to one function must be matched
// in the other.
rules::CastSlot decodedSlot(int code) { return {.level = code / 4, .pact = (code & 1) != 0, .free = (code & 2) != 0}; }

}  // namespace

SpellCastChoices spellCastChoices(const SpellCastActions& actions, const rules::CharacterSheet& sheet,
                                  const rules::SheetSpell& spell, const rules::CharacterUses& uses) {
  SpellCastChoices choices;
  const rules::SpellData* data = spell.data();
  // A spell without data offers nothing, neither free nor by slot.
  if (!data) return choices;
  const std::vector<rules::CastSlot> castable = rules::castSlots(sheet, uses, spell);
  // Tested at the spell's own level, the one a free cast uses.
  const bool rolls = actions.onCast && spell.roll(sheet.fields().level, data->level()).has_value();
  // A free cast spends nothing, so it is offered only if it would at least post or roll. It still
  // needs onUses, although castWithSlot does not call that for a free slot.
  choices.free = actions.onUses && (spell.isCantrip() || rules::castsFree(sheet, spell, castable)) && (actions.onPost || rolls);
  // A slot needs no post or roll to be offered, since spending it is already an effect.
  if (actions.onUses && !spell.isCantrip()) choices.slotChoices = castable;
  return choices;
}

QString castButtonLabel(const rules::SheetSpell& spell, const rules::CastSlot& slot) {
  // Free is tested first because a free slot carries a level too.
  if (slot.free) return spell.isCantrip() ? QStringLiteral("Cast") : QStringLiteral("Cast without a slot");
  const QString nth = castText(rules::ordinal(slot.level));
  return slot.pact ? QStringLiteral("Cast (pact slot, %1)").arg(nth) : QStringLiteral("Cast at %1 level").arg(nth);
}

QString castButtonKey(const rules::CastSlot& slot) {
  if (slot.free) return QStringLiteral("cast-free");
  // The suffix keeps a pact slot apart from an ordinary one of the same level: "cast-3-pact" and
  // "cast-3".
  return QStringLiteral("cast-%1%2").arg(slot.level).arg(slot.pact ? QStringLiteral("-pact") : QString());
}

QWidget* spellCastDialog(const SpellCastActions& actions, const rules::CharacterSheet& sheet,
                         const rules::SheetSpell& spell, const rules::CharacterUses& uses) {
  // The spell must have data here; openSpellToCast turns away one that has none before it calls
  // this.
  const rules::SpellData& data = *spell.data();
  auto* content = new QScrollArea;
  content->setObjectName(QStringLiteral("cast-content"));
  content->setWidgetResizable(true);
  content->setFrameShape(QFrame::NoFrame);
  content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content->setFixedWidth(480);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  std::optional<QString> range;
  // An empty range is passed on as no range at all.
  if (spell.range() && !spell.range()->empty()) range = castText(*spell.range());
  auto* text = new SpellText(data, std::move(range), holder);
  text->setObjectName(QStringLiteral("spell-text"));
  column->addWidget(text);
  column->addWidget(new DescriptionNotes(spellBonusNotes(spell), 4, holder));
  column->addStretch(1);
  setClearScrollWidget(*content, holder);
  // Measured once the text and notes are in: content 200 high gives 204, content 600 high gives
  // 420 and scrolls.
  content->setMinimumHeight(std::min(420, holder->sizeHint().height() + 4));

  std::vector<QWidget*> buttons;
  const auto gap = [&buttons](int width) {
    auto* space = new QWidget;
    space->setFixedWidth(width);
    buttons.push_back(space);
  };
  if (actions.onEdit) {
    auto* edit = new BrindleButton(QStringLiteral("Edit"), BrindleButtonKind::text);
    edit->setIcon(icons::edit);
    edit->setObjectName(actions.editKey);
    // Edit closes with a string and the slot buttons with an int, which is how openSpellToCast
    // tells them apart.
    edit->setOnPressed([edit] { closeBrindleDialog(edit, QStringLiteral("edit")); });
    buttons.push_back(edit);
    // With a share button the gap comes after that one instead, so Edit and share stay together.
    if (!actions.share) gap(16);
  }
  if (actions.share) {
    auto* share = new ShareInChatButton(spellDescription(spell), *actions.share);
    share->setObjectName(QStringLiteral("share-spell-") + castText(spell.key));
    buttons.push_back(share);
    gap(16);
  }
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("cast-close"));
  close->setOnPressed([close] { closeBrindleDialog(close); });
  buttons.push_back(close);
  const SpellCastChoices choices = spellCastChoices(actions, sheet, spell, uses);
  std::vector<rules::CastSlot> offered;
  if (choices.free) offered.push_back({.level = data.level(), .pact = false, .free = true});
  offered.insert(offered.end(), choices.slotChoices.begin(), choices.slotChoices.end());
  for (const rules::CastSlot& slot : offered) {
    auto* cast = new BrindleButton(castButtonLabel(spell, slot), BrindleButtonKind::tonal);
    cast->setObjectName(castButtonKey(slot));
    // The code is captured by value because `offered` is gone by the time the button is pressed.
    cast->setOnPressed([cast, code = encodedSlot(slot)] { closeBrindleDialog(cast, code); });
    buttons.push_back(cast);
  }
  auto* dialog = new BrindleDialog(castText(spell.name), content, std::move(buttons));
  dialog->setObjectName(QStringLiteral("cast-spell-") + castText(spell.key));
  return dialog;
}

void castWithSlot(const SpellCastActions& actions, const rules::CharacterSheet& sheet, const rules::SheetSpell& spell,
                  const rules::CharacterUses& uses, const rules::CastSlot& slot) {
  if (!slot.free && actions.onUses) actions.onUses(rules::usesAfterCast(uses, slot));
  if (actions.onPost) actions.onPost(spell, slot);
  if (actions.onCast) {
    // Rolled at the level of the slot, not of the spell. A spell with no roll at that level ends
    // here without onCast.
    if (const std::optional<rules::SheetSpellRoll> roll = spell.roll(sheet.fields().level, slot.level)) actions.onCast(spell, *roll);
  }
}

// The arguments are taken by value because the coroutine still needs them after the wait, when the
// caller's own may be gone.
QCoro::Task<> openSpellToCast(QPointer<QWidget> context, SpellCastActions actions, rules::CharacterSheet sheet,
                              rules::SheetSpell spell, rules::CharacterUses uses) {
  if (!context || !spell.data()) co_return;
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(spellCastDialog(actions, sheet, spell, uses)));
  if (!route) co_return;
  const QVariant result = co_await route->result();
  if (result.typeId() == QMetaType::QString) {
    if (result.toString() == QStringLiteral("edit") && actions.onEdit) actions.onEdit();
    co_return;
  }
  // A dialog closed without a value casts nothing.
  if (!result.isValid() || result.typeId() != QMetaType::Int) co_return;
  castWithSlot(actions, sheet, spell, uses, decodedSlot(result.toInt()));
}

}  // namespace app::characters
