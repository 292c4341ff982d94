/*
 * Connects the sheet's clickable parts to dice rolls, casts and changes of uses. `checkRolls`,
 * `attackRolls` and `usesAction` hand out callbacks, which stay empty unless a character is shown
 * that the user may edit. At a click most of them call `rollsNow` for a snapshot of the current
 * character, sheet and effects, and run it as a detached task whose failures go to the app log. A
 * host's own hooks take precedence for casts and spell damage. `watchRollSettings` closes the loop
 * by rebuilding the sheet when roll settings that affect it change.
 */
#include "vtt_app/characters/sheet/character_sheet_spread.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/active_band.h"
#include "vtt_app/characters/sheet/active_band_wiring.h"
#include "vtt_app/characters/sheet/companions_tab.h"
#include "vtt_app/characters/sheet/companions_wiring.h"
#include "vtt_app/characters/sheet/sheet_about.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_checks.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_features.h"
#include "vtt_app/characters/sheet/sheet_gear.h"
#include "vtt_app/characters/sheet/sheet_header.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/characters/sheet/sheet_resources.h"
#include "vtt_app/characters/sheet/sheet_row_play.h"
#include "vtt_app/characters/sheet/sheet_roll_bar.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_spells.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/characters/sheet/share_description.h"
#include "vtt_app/characters/sheet/sheet_derivation.h"
#include "vtt_app/characters/sheet/sheet_changes_line.h"
#include "vtt_app/characters/sheet/sheet_value_edits.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/sheet_value_writes.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/feature_copies.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// A string view need not end in a zero byte, so its length is passed along.
QString rollText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<CharacterRolls> CharacterSheetSpread::rollsNow() {
  // Callers must handle no value: a callback can still fire when no character or derived sheet is
  // there.
  if (!_shown || !_sheet) return std::nullopt;
  // The character, sheet and effects are copied, so a rebuild during a roll cannot change them.
  // The widget is held by a pointer that turns null when it is destroyed, and the container by a
  // plain pointer.
  return CharacterRolls{.context = this,
                        .container = &_container,
                        .campaignId = _config.home.campaignId(),
                        .character = _shown->character,
                        .sheet = *_sheet,
                        .effects = _effects,
                        .describeError = _config.describeError};
}

SheetCheckRolls CharacterSheetSpread::checkRolls() {
  // An empty set of callbacks leaves the checks without a roll for a viewer who may not edit.
  if (!_shown || !_shown->canEdit) return {};
  // Each click makes fresh rolls from the sheet as it is then.
  const auto d20 = [self = QPointer<CharacterSheetSpread>(this)](int bonus, protocol::RollKind kind, QString title,
                                                                  rules::Ability ability, bool disadvantaged) {
    // The callback can outlive this widget, so the guarded pointer is tested before anything is
    // read from it.
    if (!self) return;
    std::optional<CharacterRolls> rolls = self->rollsNow();
    if (!rolls) return;
    // The inner lambda captures nothing and takes everything as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would vanish with the temporary lambda at the
    // first suspension. `made` therefore lives until the roll is finished.
    platform::detach(
        [](CharacterRolls made, int bonus, protocol::RollKind kind, QString title, rules::Ability ability,
           bool disadvantaged) -> QCoro::Task<> {
          co_await made.d20(bonus, kind, std::move(title), ability, {}, disadvantaged);
        }(std::move(*rolls), bonus, kind, std::move(title), ability, disadvantaged),
        "Rolling from the sheet", AppLog::shared().failureSink("characters"));
  };
  const auto abilityName = [](rules::Ability ability) { return rollText(rules::label(ability)); };
  return {
      .check =
          [this, d20, abilityName](rules::Ability ability) {
            // The modifier is looked up at the click, so a score changed since the callbacks were
            // built is already counted.
            if (_sheet) d20(_sheet->abilityModifier(ability), protocol::RollKind::check, abilityName(ability), ability, false);
          },
      .save =
          [this, d20, abilityName](rules::Ability ability) {
            // Uses the saving throw's own bonus, which can differ from the plain ability modifier,
            // and the save kind, which lets conditions that fail the save ask first.
            if (_sheet) d20(_sheet->savingThrow(ability), protocol::RollKind::save, abilityName(ability), ability, false);
          },
      .skill =
          [this, d20](rules::Skill skill) {
            if (!_sheet) return;
            // The flag touches stealth alone. With it set, stealth is rolled with disadvantage
            // while every other skill passes false.
            const bool armored = skill == rules::Skill::stealth && _sheet->fields().stealthDisadvantage;
            // The skill's governing ability goes along, so that edges and condition effects tied
            // to that ability apply to the skill as well.
            d20(_sheet->skill(skill), protocol::RollKind::skill, rollText(rules::label(skill)), rules::skillAbility(skill),
                armored);
          },
  };
}

SheetAttackRolls CharacterSheetSpread::attackRolls() {
  if (!_shown || !_shown->canEdit) return {};
  // Attacks, casts and damage go through a fresh `CharacterRolls` of the sheet as it is at the click, unless the
  // host gives its own hooks.
  const QPointer<CharacterSheetSpread> self = this;
  // Gives no value once the widget is gone or shows nothing, so each callback below needs only one
  // test before rolling.
  const auto rolls = [self]() -> std::optional<CharacterRolls> { return self ? self->rollsNow() : std::nullopt; };
  return {.onAttack = [rolls](const rules::SheetAttack& attack) {
            if (const std::optional<CharacterRolls> made = rolls()) {
              // `made` ends with this block while the task may still be running. That works
              // because `attack` copies the rolls into its own coroutine before its first await; a
              // method started this way must do the same.
              platform::detach(made->attack(attack), "Rolling an attack", AppLog::shared().failureSink("characters"));
            }
          },
          .onCast = [self](const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll) {
            // Goes through the member function, which checks the edit right again and prefers the
            // host's hook.
            if (self) self->castSpell(spell, roll);
          },
          .onDamage = [rolls](const rules::SheetAttack& attack, std::size_t option, bool critical) {
            if (const std::optional<CharacterRolls> made = rolls()) {
              // The option index refers to the list that `damage` builds anew; if that list has
              // become shorter, an index past its end rolls nothing.
              platform::detach(made->damage(attack, option, critical), "Rolling damage",
                               AppLog::shared().failureSink("characters"));
            }
          },
          .onSpellDamage = [self, rolls](const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll, bool critical) {
            if (!self) return;
            // The hook is looked up at the click, so one set after these callbacks were built
            // still takes over. It replaces the sheet's own roll entirely.
            if (self->_rollHooks.onSpellDamage) {
              self->_rollHooks.onSpellDamage(spell, roll, critical);
            } else if (const std::optional<CharacterRolls> made = rolls()) {
              platform::detach(made->spellDamage(spell, roll, critical), "Rolling spell damage",
                               AppLog::shared().failureSink("characters"));
            }
          }};
}

std::function<void(const rules::CharacterUses&)> CharacterSheetSpread::usesAction() {
  if (!_shown || !_shown->canEdit) return {};
  const QPointer<CharacterSheetSpread> self = this;
  // The uses hook saves the play state (or is the host's own).
  return [self](const rules::CharacterUses& uses) {
    // The hook is read when uses change, not when the callback is made, and the change is dropped
    // if no character is shown by then.
    if (self && self->_shown && self->_usesHook) self->_usesHook(uses);
  };
}

void CharacterSheetSpread::castSpell(const rules::SheetSpell& spell, const rules::SheetSpellRoll& roll) {
  // Checked again here because the edit right may have changed since the callback was handed out.
  if (!_shown || !_sheet || !_shown->canEdit) return;
  // With a host's hook no roll card is opened from here; the host receives the spell and roll as
  // they are.
  if (_rollHooks.onCast) {
    _rollHooks.onCast(spell, roll);
    return;
  }
  std::optional<CharacterRolls> rolls = rollsNow();
  if (!rolls) return;
  // Unlike `attack`, `CharacterRolls::castSpell` makes no copy of its own rolls, so this wrapping
  // coroutine holds them until the card closes. The spell and roll arrive as references and are
  // copied into its parameters for the same reason.
  platform::detach(
      [](CharacterRolls made, rules::SheetSpell cast, rules::SheetSpellRoll rolled) -> QCoro::Task<> {
        co_await made.castSpell(std::move(cast), std::move(rolled));
      }(std::move(*rolls), spell, roll),
      "Casting from the sheet", AppLog::shared().failureSink("characters"));
}

QString CharacterSheetSpread::extraDamage() const {
  // Takes the text as it stands in the field, with no check that it is dice notation; without a
  // roll bar it is empty.
  return _rollBar ? _rollBar->extraDamageField()->text() : QString();
}

void CharacterSheetSpread::watchRollSettings() {
  // The character's roll settings through the four values the rolls read; the extra damage text, which
  // changes with every key typed in the roll bar, rebuilds nothing.
  _rollValues = watchedRollValues(_container.read(rollSettingsProvider(_config.characterId)));
  // Bound to the character id as it is at this call, so showing another character needs a new
  // call. The starting values are stored just before, which gives the first change something to
  // compare with.
  _rollWatch = _container.listen(rollSettingsProvider(_config.characterId), [this](const RollSettings& settings) {
    WatchedRollValues now = watchedRollValues(settings);
    if (now == _rollValues) return;
    // Stored before the rebuild, so a settings change arriving during it is compared with the new
    // values and not the old ones.
    _rollValues = std::move(now);
    rebuild();
  });
}

}  // namespace app::characters
