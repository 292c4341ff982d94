/*
 * Turns the attacks, saves and spells of a sheet into dice expressions, has them rolled and shows
 * failures as toasts. The plain functions prepare the input: `conditionedMode` settles the mode
 * that `d20Roll` writes out, while `damageOptions` and `spellDamageOptions` build the choices
 * handed to `rollDamage`. The rolling coroutines meet in `sendRoll`, which uses the campaign's
 * roller, or `rollPrivately` when there is no campaign. They give an empty optional when there is
 * no roll to return. Their context is a QPointer, since the widget may be gone after any wait.
 */
#include "vtt_app/dice/sheet_rolls.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/api/api_problem.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/dice/clip_text.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/dice_notation.h"
#include "vtt_protocol/envelope.h"

namespace app {

namespace {

QString rollText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Holds an empty function until `setHeldModifiersSource` fills it. The reference lets that setter
// replace the one stored value, which `heldModifiers` then asks first.
std::function<Qt::KeyboardModifiers()>& modifiersSource() {
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}

// A widget that is gone leaves nowhere to show the message, so it is dropped.
void toast(const QPointer<QWidget>& context, const QString& message) {
  if (context) BrindleToast::show(context, message);
}

// Prefers the detail carried by the two known problem types. A problem with an empty detail falls
// out of its catch block and ends, like every other exception, at the general sentence.
QString plainRollError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (!problem.detail().isEmpty()) return problem.detail();
  } catch (const protocol::Problem& problem) {
    if (!problem.detail().empty()) return QString::fromStdString(problem.detail());
  } catch (...) {
  }
  return QStringLiteral("Something went wrong. Try again.");
}

void showRollError(const QPointer<QWidget>& context, const std::exception_ptr& error, const RollErrorWording& wording) {
  // Checked before the wording is asked for, so a caller's `wording` does not run for a widget
  // that is gone.
  if (!context) return;
  toast(context, wording ? wording(error) : plainRollError(error));
}

// The name of a damage type in upper case ("FIRE"), as labels carry it.
std::string typeName(rules::DamageType type) { return std::string(rules::jsonText(type)); }

// Whether the campaign's critical hits maximise the first set of dice. Throws what reading the list throws.
QCoro::Task<bool> maximisesFirst(platform::ProviderContainer& ref, QString campaignId) {
  // These default rules stay in force when the awaited list does not hold the campaign.
  rules::TableRules tableRules;
  // With the list already loaded the rules are read at once; otherwise the coroutine waits for it,
  // as the answer decides how the critical dice are written.
  if (ref.read(campaignsProvider).hasValue()) {
    tableRules = ref.read(campaignTableRulesProvider(campaignId));
  } else {
    const std::vector<Campaign> campaigns = co_await ref.read(campaignsProvider.future());
    for (const Campaign& campaign : campaigns) {
      if (campaign.id() == campaignId) {
        tableRules = campaign.tableRules();
        break;
      }
    }
  }
  co_return tableRules.criticalHits() == rules::CriticalHitRule::maxFirst;
}

}  // namespace

Qt::KeyboardModifiers heldModifiers() {
  if (modifiersSource()) return modifiersSource()();
  // Asks the window system for the keys held at this moment; `keyboardModifiers` would give the
  // state as of the last event received.
  return QGuiApplication::queryKeyboardModifiers();
}

void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> source) { modifiersSource() = std::move(source); }

// A held key overrides the stored mode for this call and does not change it. Shift is tested
// first, so Shift and Alt together give advantage.
rules::RollMode rollModeNow(rules::RollMode stored, Qt::KeyboardModifiers held) {
  if (held.testFlag(Qt::ShiftModifier)) return rules::RollMode::advantage;
  if (held.testFlag(Qt::AltModifier)) return rules::RollMode::disadvantage;
  return stored;
}

rules::RollMode rollModeNow(rules::RollMode stored) { return rollModeNow(stored, heldModifiers()); }

// Sources do not add up: one on a side is as good as three. With the mode at advantage and two
// disadvantage sources both flags are true, so the result is normal, just as when neither is.
rules::RollMode conditionedMode(rules::RollMode mode, const rules::ConditionRoll& roll, bool disadvantaged) {
  const bool advantage = mode == rules::RollMode::advantage || !roll.advantageSources().empty();
  const bool disadvantage = disadvantaged || mode == rules::RollMode::disadvantage || !roll.disadvantageSources().empty();
  if (advantage == disadvantage) return rules::RollMode::normal;
  return advantage ? rules::RollMode::advantage : rules::RollMode::disadvantage;
}

// Joins an extra term to an expression, adding "+" only when the term brings no sign. "1d20+5"
// with " 1d4 " becomes "1d20+5+1d4", and with "-2" it becomes "1d20+5-2". Blank text changes
// nothing. The notation is not checked here; callers pass the result to `DiceNotation::canonical`.
std::string withExtra(std::string expression, std::string_view extra) {
  const QString trimmed = rollText(extra).trimmed();
  if (trimmed.isEmpty()) return expression;
  if (!trimmed.startsWith(QLatin1Char('+')) && !trimmed.startsWith(QLatin1Char('-'))) expression += '+';
  return expression + trimmed.toStdString();
}

// Reads only the bonuses of `roll`; its advantage and disadvantage sources must already be settled
// in `mode`, as `conditionedMode` does. A bonus of -1 at disadvantage with a condition bonus of
// "1d4" gives "2d20kl1-1+1d4" before it is made canonical. A bonus that is not dice notation
// throws to the caller.
std::string d20Roll(int bonus, const rules::ConditionRoll& roll, rules::RollMode mode) {
  std::string expression = mode == rules::RollMode::advantage      ? "2d20kh1"
                           : mode == rules::RollMode::disadvantage ? "2d20kl1"
                                                                   : "1d20";
  if (bonus > 0) expression += "+" + std::to_string(bonus);
  // The number brings its own minus sign, and zero adds nothing.
  if (bonus < 0) expression += std::to_string(bonus);
  for (const rules::ConditionBonus& extra : roll.bonuses()) expression = withExtra(std::move(expression), extra.amount);
  return protocol::DiceNotation::canonical(expression);
}

std::string titleWithPenalty(const std::string& title, const rules::ConditionRoll& roll) {
  const std::optional<std::string> note = roll.titleNote();
  if (!note) return title;
  // The limit of 100 applies to the title and note together; a title without a note is returned at
  // its full length.
  return clipText(std::string_view(title + " (" + *note + ")"), 100);
}

// Shows how a total came about, with a leading space so that it can follow the number directly.
// Terms of 14 and 5 give " (14 + 5)", and a negative second term of 2 gives " (14 - 2)". With
// fewer than two terms the total already says it all, so the text is empty.
QString breakdown(const protocol::RollResult& result) {
  if (result.terms().size() < 2) return {};
  QStringList pieces;
  for (std::size_t i = 0; i < result.terms().size(); ++i) {
    const protocol::RollTerm& term = result.terms()[i];
    const QString value = QString::number(term.value());
    // The first term has no operator before it, so its minus sign sticks to the number instead of
    // becoming a piece of its own.
    if (i == 0) {
      pieces << (term.negative() ? QStringLiteral("-") + value : value);
    } else {
      pieces << (term.negative() ? QStringLiteral("-") : QStringLiteral("+")) << value;
    }
  }
  return QStringLiteral(" (") + pieces.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// For callers that skip a bad expression; elsewhere `DiceNotation::canonical` is called directly
// and its exception goes on to the caller.
std::optional<std::string> canonical(std::string_view expression) {
  try {
    return protocol::DiceNotation::canonical(expression);
  } catch (const protocol::DiceNotationException&) {
    return std::nullopt;
  }
}

// Lists the parts of the extras that have a damage type of their own, to be rolled beside the main
// damage. An extra with two typed parts gives two entries of the same name. Parts without a type,
// or whose notation cannot be read, are left out silently.
std::vector<protocol::ExtraDamage> typedExtras(const std::vector<rules::AttackExtra>& extras) {
  std::vector<protocol::ExtraDamage> typed;
  for (const rules::AttackExtra& extra : extras) {
    for (const rules::DamagePart& part : extra.parts()) {
      if (!part.damageType()) continue;
      std::optional<std::string> dice = canonical(part.expression());
      if (!dice) continue;
      // At most 50 units, never half a character: the label goes out as UTF-8.
      const QString name = rollText(extra.name());
      // A name over 50 units is at least 52 with the added mark, so `clipText` has to cut it to
      // 51; `chopped(1)` then takes off the last unit.
      std::string cut = name.size() <= 50 ? extra.name() : clipText(name + QStringLiteral("…"), 51).chopped(1).toStdString();
      typed.emplace_back(std::move(cut), std::move(*dice), typeName(*part.damageType()));
      // Leaves both loops at the limit, so the earlier extras win.
      if (typed.size() == maxTypedExtras) return typed;
    }
  }
  return typed;
}

// Gives one option per damage line of the attack. The untyped dice and flat damage of the extras
// join each line's own expression, while the typed parts go along separately. A line of "1d8" with
// bonus 3 and an extra of "1d6" and 2 becomes "1d8+1d6+5". Text in `extraDamage` that is not dice
// notation makes `canonical` throw to the caller.
std::vector<protocol::DamageOption> damageOptions(const rules::SheetAttack& attack, std::string_view extraDamage,
                                                  const std::vector<rules::AttackExtra>& extras) {
  std::vector<protocol::DamageOption> options;
  const std::vector<protocol::ExtraDamage> typed = typedExtras(extras);
  for (const rules::SheetDamage& line : attack.damage) {
    std::string expression = line.dice;
    // Flat amounts are summed first so that the expression ends in one number, or none when they
    // cancel out.
    int flat = line.bonus;
    for (const rules::AttackExtra& extra : extras) {
      if (extra.dice() && !extra.dice()->empty()) expression += "+" + *extra.dice();
      flat += extra.damage();
    }
    if (flat > 0) expression += "+" + std::to_string(flat);
    if (flat < 0) expression += std::to_string(flat);
    expression = withExtra(std::move(expression), extraDamage);
    options.emplace_back(line.label, protocol::DiceNotation::canonical(expression), typeName(line.damageType), typed);
  }
  return options;
}

// Rolls all parts of a spell's damage as one expression. Parts of one type give an option with
// that type and no name; parts of two types give no type but a name made of both labels, since one
// total cannot carry two types. Of the extras only the typed parts are used here, unlike in
// `damageOptions`.
std::vector<protocol::DamageOption> spellDamageOptions(const rules::SheetSpellRoll& roll,
                                                       const std::vector<rules::AttackExtra>& extras) {
  if (roll.damage.empty()) return {};
  std::vector<std::optional<rules::DamageType>> types;
  std::vector<std::string> expressions;
  for (const rules::DamagePart& part : roll.damage) {
    // A missing type counts as a kind of its own, so one typed and one untyped part make two
    // kinds, and the option gets a name instead of a type.
    if (std::find(types.begin(), types.end(), part.damageType()) == types.end()) types.push_back(part.damageType());
    expressions.push_back(part.expression());
  }
  std::string joined;
  for (const std::string& expression : expressions) joined += (joined.empty() ? "" : "+") + expression;
  std::string expression = protocol::DiceNotation::canonical(joined);
  std::optional<std::string> name;
  std::optional<std::string> damageType;
  if (types.size() == 1) {
    if (types[0]) damageType = typeName(*types[0]);
  } else {
    std::string labels;
    for (const std::optional<rules::DamageType>& type : types) {
      if (!type) continue;
      labels += (labels.empty() ? "" : " + ") + std::string(rules::label(*type));
    }
    if (!labels.empty()) name = std::move(labels);
  }
  return {protocol::DamageOption(std::move(name), std::move(expression), std::move(damageType), typedExtras(extras))};
}

// Asks whether to roll a save that a condition already fails. True comes only from the "Roll
// anyway" button; a dialog that ends without an answer counts as no.
QCoro::Task<bool> rollFailedSaveAnyway(QPointer<QWidget> context, QString title, rules::ConditionRoll roll) {
  if (!context) co_return false;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QStringList names;
  for (const std::string& condition : roll.failSaveSources()) names << rollText(condition);
  QLabel* fails = styledLabel(QStringLiteral("Fails: ") + names.join(QStringLiteral(", ")),
                              appTheme().text.bodyMedium.withColor(palette::onSurface), body);
  fails->setObjectName(QStringLiteral("save-fails"));
  fails->setWordWrap(true);
  column->addWidget(fails);
  QLabel* note = styledLabel(QStringLiteral("It fails without a roll while it has the condition."),
                             appTheme().text.bodySmall.withColor(palette::secondary), body);
  note->setWordWrap(true);
  column->addWidget(note);
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("save-close"));
  close->setOnPressed([close] { closeBrindleDialog(close, false); });
  auto* anyway = new BrindleButton(QStringLiteral("Roll anyway"), BrindleButtonKind::tonal);
  anyway->setObjectName(QStringLiteral("roll-anyway"));
  anyway->setOnPressed([anyway] { closeBrindleDialog(anyway, true); });
  auto* dialog = new BrindleDialog(title, body, {close, anyway});
  dialog->setObjectName(QStringLiteral("failed-save"));
  // The unique_ptr hands the dialog over to `showBrindleDialog`, so no raw pointer to it may be
  // used after this.
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
  co_return answer.value_or(false);
}

// Sends a roll to the campaign, or makes it privately without one; `visibility` then plays no
// part. `ref` is held by reference and must outlive the coroutine, while the other arguments are
// its own copies.
QCoro::Task<std::optional<protocol::DiceRoll>> sendRoll(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                        std::optional<QString> campaignId, std::string expression,
                                                        protocol::RollLabel label, protocol::RollVisibility visibility,
                                                        RollErrorWording describeError) {
  if (!campaignId) {
    co_return co_await rollPrivately(context, ref, std::move(expression), std::move(label), std::move(describeError));
  }
  try {
    const DiceRoller roller = ref.read(diceRollerProvider);
    if (!roller) {
      toast(context, QStringLiteral("Rolling needs the realtime channel."));
      co_return std::nullopt;
    }
    const QString campaign = *campaignId;
    protocol::DiceRoll made = co_await roller(campaign, rollText(expression), visibility, std::move(label));
    // Puts the answered roll into the campaign's history directly, without waiting for an
    // announcement.
    ref.read(rollHistoryProvider(campaign).notifier()).add(made);
    co_return made;
  } catch (...) {
    showRollError(context, std::current_exception(), describeError);
  }
  co_return std::nullopt;
}

// Makes a roll that belongs to no campaign. The toast is where the user sees the result, as
// nothing is added to a history here. The returned roll has empty ids, visibility `self` and the
// local time.
QCoro::Task<std::optional<protocol::DiceRoll>> rollPrivately(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                             std::string expression, protocol::RollLabel label,
                                                             RollErrorWording describeError) {
  try {
    const std::shared_ptr<DiceRepository> repository = ref.read(diceRepositoryProvider);
    protocol::RollResult result = co_await repository->rollPrivately(rollText(expression));
    // Has to come before the return value is built, which moves `label` and `result` away.
    toast(context, RollTile::describe(label) + QStringLiteral(": ") + QString::number(result.total()) + breakdown(result));
    co_return protocol::DiceRoll({}, {}, {}, {}, std::move(expression), std::move(result), protocol::RollVisibility::self,
                                 std::move(label), std::nullopt, base::Timestamp::now());
  } catch (...) {
    showRollError(context, std::current_exception(), describeError);
  }
  co_return std::nullopt;
}

// Rolls one damage option with its typed extras in a single roll. The order matters: parts are
// collected, then rewritten for a critical, and only then measured, because the critical form is
// what gets sent.
QCoro::Task<std::optional<protocol::DiceRoll>> rollDamage(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                          std::optional<QString> campaignId,
                                                          std::optional<std::string> characterId,
                                                          std::optional<std::string> characterName, bool critical,
                                                          protocol::DamageOption option, std::string title,
                                                          protocol::RollVisibility visibility,
                                                          std::optional<std::string> attackRollId,
                                                          RollErrorWording describeError) {
  bool maxFirst = false;
  // The table rule is looked up only for a critical in a campaign; a private critical uses the
  // ordinary critical form.
  if (critical && campaignId) {
    try {
      maxFirst = co_await maximisesFirst(ref, *campaignId);
    } catch (...) {
      showRollError(context, std::current_exception(), describeError);
      co_return std::nullopt;
    }
    // The widget may have closed during the wait, and nothing has been rolled yet, so the roll is
    // given up.
    if (!context) co_return std::nullopt;
  }
  // The option's own damage comes first and has no source name; the limit below counts it too.
  std::vector<protocol::RollPart> parts{protocol::RollPart(option.expression(), option.damageType())};
  for (const protocol::ExtraDamage& extra : option.extra()) {
    if (parts.size() == maxDamageParts) break;
    parts.emplace_back(extra.expression(), extra.damageType(), extra.name());
  }
  if (critical) {
    try {
      for (protocol::RollPart& part : parts) {
        part = protocol::RollPart(maxFirst ? protocol::DiceNotation::criticalMaxed(part.expression())
                                           : protocol::DiceNotation::critical(part.expression()),
                                  part.damageType(), part.source());
      }
    } catch (const protocol::DiceNotationException& error) {
      toast(context, QStringLiteral("The critical damage: ") + rollText(error.message()));
      co_return std::nullopt;
    }
  }
  const auto expressionsOf = [](const std::vector<protocol::RollPart>& kept) {
    std::vector<std::string> expressions;
    for (const protocol::RollPart& part : kept) expressions.push_back(part.expression());
    return expressions;
  };
  QStringList left;
  // Drops parts from the end until the joined expression passes the check. The first part is never
  // dropped, so a lone expression goes on even if the check objects to it.
  while (parts.size() > 1 && protocol::DiceNotation::check(protocol::DiceNotation::join(expressionsOf(parts)))) {
    // Parts leave from last to first, so prepending restores their order: dropping C and then B
    // reads "B, C".
    left.prepend(parts.back().source() ? rollText(*parts.back().source()) : QStringLiteral("a part"));
    parts.pop_back();
  }
  if (!left.isEmpty()) {
    toast(context, QStringLiteral("Left out of the damage, too long to roll in one: ") + left.join(QStringLiteral(", ")));
  }
  // Joined again from what is left, so the expression matches the parts in the label.
  std::string expression = protocol::DiceNotation::join(expressionsOf(parts));
  // A single part would only repeat the expression and the damage type that the roll and its label
  // already carry.
  if (parts.size() < 2) parts.clear();
  protocol::RollLabel label(protocol::RollKind::damage, std::move(title), std::move(characterId), std::move(characterName),
                            {}, std::move(attackRollId), option.damageType(), critical, std::move(parts));
  co_return co_await sendRoll(context, ref, std::move(campaignId), std::move(expression), std::move(label), visibility,
                              std::move(describeError));
}

// Rolls the damage that follows an attack roll, taking the character, title and visibility from it
// and passing its id on to tie the two together. An attack roll without a label gives no roll and
// no message.
QCoro::Task<std::optional<protocol::DiceRoll>> rollDamage(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                          std::optional<QString> campaignId,
                                                          protocol::DiceRoll attackRoll, protocol::DamageOption option,
                                                          RollErrorWording describeError) {
  if (!attackRoll.label()) co_return std::nullopt;
  // Refers into `attackRoll`, which the coroutine holds by value, so it stays valid across the
  // wait.
  const protocol::RollLabel& attack = *attackRoll.label();
  // A result marked both critical and fumble is rolled as ordinary damage.
  const bool critical = attackRoll.result().critical() && !attackRoll.result().fumble();
  co_return co_await rollDamage(context, ref, std::move(campaignId), attack.characterId(), attack.characterName(), critical,
                                std::move(option), attack.title(), attackRoll.visibility(), attackRoll.id(),
                                std::move(describeError));
}

}  // namespace app
