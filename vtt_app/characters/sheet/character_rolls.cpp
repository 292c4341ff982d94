#include "vtt_app/characters/sheet/character_rolls.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/dice_notation.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/d20_test.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString rollsText(const std::string& text) { return QString::fromStdString(text); }

void rollError(const QPointer<QWidget>& context, const std::exception_ptr& error, const SheetErrorWording& describe) {
  if (!context) return;
  BrindleToast::show(context, describe ? describe(error) : QStringLiteral("Couldn’t roll: something went wrong."));
}

rules::D20Test d20TestOf(protocol::RollKind kind) {
  if (kind == protocol::RollKind::attack) return rules::D20Test::attack;
  if (kind == protocol::RollKind::save) return rules::D20Test::save;
  return rules::D20Test::check;
}

}  // namespace

QCoro::Task<std::optional<protocol::DiceRoll>> sendRoll(QPointer<QWidget> context, platform::ProviderContainer& container,
                                                        std::optional<QString> campaignId, std::string expression,
                                                        protocol::RollLabel label, protocol::RollVisibility visibility,
                                                        SheetErrorWording describeError) {
  try {
    if (!campaignId) {
      const std::shared_ptr<CharacterRepository> repository = container.read(characterRepositoryProvider);
      protocol::RollResult result = co_await repository->rollPrivately(rollsText(expression));
      if (context) {
        BrindleToast::show(context, QStringLiteral("%1: %2%3").arg(rollsText(label.title())).arg(result.total()).arg(rollBreakdown(result)));
      }
      co_return protocol::DiceRoll({}, {}, {}, {}, std::move(expression), std::move(result), protocol::RollVisibility::self,
                                   std::move(label), std::nullopt, base::Timestamp::now());
    }
    const DiceRoller roller = container.read(diceRollerProvider);
    if (!roller) {
      if (context) BrindleToast::show(context, QStringLiteral("Rolling needs the realtime channel."));
      co_return std::nullopt;
    }
    protocol::DiceRoll made = co_await roller(*campaignId, rollsText(expression), visibility, std::move(label));
    container.read(rollHistoryProvider(*campaignId).notifier()).add(made);
    co_return made;
  } catch (...) {
    rollError(context, std::current_exception(), describeError);
  }
  co_return std::nullopt;
}

QCoro::Task<bool> rollFailedSaveAnyway(QPointer<QWidget> context, QString title, std::vector<std::string> conditions) {
  if (!context) co_return false;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QStringList names;
  for (const std::string& condition : conditions) names << rollsText(condition);
  QLabel* fails = titleText(QStringLiteral("Fails: ") + names.join(QStringLiteral(", ")), appTheme().text.bodyMedium, body, false);
  fails->setObjectName(QStringLiteral("save-fails"));
  column->addWidget(fails);
  column->addWidget(titleText(QStringLiteral("It fails without a roll while it has the condition."),
                              appTheme().text.bodySmall.withColor(palette::secondary), body, false));
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("save-close"));
  close->setOnPressed([close] { closeBrindleDialog(close, false); });
  auto* anyway = new BrindleButton(QStringLiteral("Roll anyway"), BrindleButtonKind::tonal);
  anyway->setObjectName(QStringLiteral("roll-anyway"));
  anyway->setOnPressed([anyway] { closeBrindleDialog(anyway, true); });
  auto* dialog = new BrindleDialog(title, body, {close, anyway});
  dialog->setObjectName(QStringLiteral("failed-save"));
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
  co_return answer.value_or(false);
}

QCoro::Task<std::optional<protocol::DiceRoll>> CharacterRolls::d20(int bonus, protocol::RollKind kind, QString title,
                                                                   std::optional<rules::Ability> ability,
                                                                   std::vector<protocol::DamageOption> damage,
                                                                   bool disadvantaged) const {
  // Copies: the sheet may rebuild, or go, while the question is open.
  const QPointer<QWidget> page = context;
  platform::ProviderContainer& ref = *container;
  const QString characterId = character.id();
  auto& settings = ref.read(rollSettingsProvider(characterId).notifier());
  // The keys are read at the click, before any question.
  rules::RollMode mode = rollModeNow(ref.read(rollSettingsProvider(characterId)).mode(), heldModifiers());
  const rules::D20Test test = d20TestOf(kind);
  const rules::SheetEdges edges = sheet.edgesFor(test, ability);
  const rules::ConditionRoll roll = effects.roll(test, ability).withEdges({edges.advantages, edges.disadvantages});
  const std::optional<QString> campaign = campaignId;
  const QString name = character.name();
  const SheetErrorWording describe = describeError;
  if (!roll.failSaveSources().empty()) {
    const QString asked = (ability ? QString::fromUtf8(rules::label(*ability).data(), static_cast<qsizetype>(rules::label(*ability).size())) : title) + QStringLiteral(" saving throw");
    if (!co_await rollFailedSaveAnyway(page, asked, roll.failSaveSources())) co_return std::nullopt;
  }
  if (!page) co_return std::nullopt;
  mode = conditionedMode(mode, roll, disadvantaged);
  std::string expression;
  try {
    expression = d20Roll(bonus - roll.penalty(), roll, mode);
  } catch (const protocol::DiceNotationException& error) {
    BrindleToast::show(page, QStringLiteral("A condition's bonus to d20 rolls: ") + QString::fromStdString(error.message()));
    co_return std::nullopt;
  }
  settings.rolled();
  protocol::RollLabel label(kind, titleWithPenalty(title.toStdString(), roll), characterId.toStdString(), name.toStdString(),
                            std::move(damage));
  co_return co_await sendRoll(page, ref, campaign, std::move(expression), std::move(label),
                              ref.read(rollSettingsProvider(characterId)).visibility(), describe);
}

QCoro::Task<> CharacterRolls::castSpell(rules::SheetSpell spell, rules::SheetSpellRoll roll) const {
  const QPointer<QWidget> page = context;
  if (!page) co_return;
  platform::ProviderContainer& ref = *container;
  const QString characterId = character.id();
  const RollSettings& settings = ref.read(rollSettingsProvider(characterId));
  const rules::RollMode mode = rollModeNow(settings.mode(), heldModifiers());
  const rules::SheetEdges edges = sheet.edgesFor(rules::D20Test::attack);
  co_await showSpellRoll(page, ref, campaignId, character, std::move(roll), sheet, std::move(spell),
                         {.conditions = effects.roll(rules::D20Test::attack, std::nullopt).withEdges({edges.advantages, edges.disadvantages}),
                          .damageBonuses = effects.damageBonuses(false),
                          .mode = mode,
                          .visibility = settings.visibility(),
                          .describeError = describeError});
  if (page) ref.read(rollSettingsProvider(characterId).notifier()).rolled();
}

}  // namespace app::characters
