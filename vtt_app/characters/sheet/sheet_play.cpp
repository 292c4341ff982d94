/*
 * Carries out what the user does to a character on its sheet, as coroutines that may wait on a
 * dialog, a dice roll or the service. An action that asks a question tests the sheet again after
 * the answer, because it can be closed meanwhile. Changed play state is built as a new Character
 * with copyWith and goes through save, which hit point changes and both rests share. Deleting and
 * clearing rolls run the controller in a guarded action of their own, initiative stores nothing on
 * the character, and moving is left to the registered mover.
 */
#include "vtt_app/characters/sheet/sheet_play.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <vector>

#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_header.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/rests.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// Dereferences the sheet without a test, so callers check the pointer first. The home's campaign
// id picks which controller is read.
CharactersController& controllerOf(const SheetPlay::Sheet& sheet) {
  return sheet->container().read(charactersProvider(sheet->home().campaignId()).notifier());
}

QString namedOr(const Character& character, const QString& fallback) {
  return character.name().isEmpty() ? fallback : character.name();
}

// "Clear <whose> rolled scores?": true only on "Clear rolls".
QCoro::Task<bool> askClearRolls(QWidget* context, ClearRollsTexts texts) {
  auto* body = new QLabel(texts.text);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  body->setObjectName(QStringLiteral("clear-rolls-text"));
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("clear-rolls-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, false); });
  auto* clear = new BrindleButton(QStringLiteral("Clear rolls"), BrindleButtonKind::outlined);
  clear->setObjectName(QStringLiteral("clear-rolls-confirm"));
  clear->setOnPressed([clear] { closeBrindleDialog(clear, true); });
  auto* dialog = new BrindleDialog(texts.title, body, {cancel, clear});
  dialog->setObjectName(QStringLiteral("clear-rolls-dialog"));
  // The dialog's ownership passes to showBrindleDialog. A dialog that closes without either button
  // yields no value, which counts as "no" below.
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
  co_return answer.value_or(false);
}

}  // namespace

Character withStoredHitPoints(const Character& character, const rules::HitPoints& hitPoints) {
  // Full is stored as none: 40 of 40 gives none, 28 of 40 gives 28.
  const std::optional<int> current =
      hitPoints.current() >= hitPoints.max() ? std::nullopt : std::optional<int>(hitPoints.current());
  // The current hit points are passed as a function returning an optional, so that "set to none"
  // differs from leaving the field out, which keeps the old value.
  return character.copyWith({.currentHp = [current] { return current; }, .tempHp = hitPoints.temp()});
}

rules::HitPoints changedHitPoints(const rules::HitPoints& hitPoints, HpChange change, int amount) {
  switch (change) {
    case HpChange::damage:
      return hitPoints.damage(amount);
    case HpChange::heal:
      return hitPoints.heal(amount);
    case HpChange::temp:
      return hitPoints.withTemp(amount);
  }
  // Reached only by a value outside the three cases; the hit points then stay as they are.
  return hitPoints;
}

// The QPointer turns null when the sheet is destroyed, so this also answers for a sheet closed
// during a wait.
bool SheetPlay::stillShown(const Sheet& sheet) { return sheet && !sheet->showsPlaceholder(); }

// The arguments are taken by value, so they live in the coroutine's frame while it is suspended
// and do not depend on the caller.
QCoro::Task<> SheetPlay::save(Sheet sheet, Character character, bool endForm) {
  if (!sheet) co_return;
  CharactersController& controller = controllerOf(sheet);
  // The action is named: a temporary of a co_await expression holding the character would be destroyed twice.
  std::function<QCoro::Task<>()> action = [&controller, character, endForm]() -> QCoro::Task<> {
    co_await controller.saveState(character, endForm);
  };
  co_await guarded(sheet.data(), std::move(action));
}

QCoro::Task<> SheetPlay::changeHitPoints(Sheet sheet, Character character, rules::HitPoints hitPoints, HpChange change,
                                         int amount) {
  // Named, not a temporary of the co_await expression.
  Character changed = withStoredHitPoints(character, changedHitPoints(hitPoints, change, amount));
  co_await save(sheet, std::move(changed));
}

// `derived` is the sheet as it was when the user pressed the button; the restored uses are
// computed from it and the character's uses after the answer.
QCoro::Task<> SheetPlay::longRest(Sheet sheet, Character character, rules::CharacterSheet derived) {
  if (!sheet) co_return;
  QString message =
      QStringLiteral("%1 regains all hit points, hit dice, spell slots and resources, and loses temporary hit points.")
          .arg(namedOr(character, QStringLiteral("The character")));
  const bool rest = co_await confirm(sheet.data(), std::move(message), QStringLiteral("Long rest?"), QStringLiteral("Rest"),
                                     QStringLiteral("Cancel"));
  if (!rest || !stillShown(sheet)) co_return;
  const rules::CharacterUses uses = rules::afterLongRest(derived, character.uses());
  // No current hit points means full, so the maximum is not needed here. The true passed to save
  // ends the form as well.
  Character rested = character.copyWith({.currentHp = [] { return std::optional<int>(); }, .tempHp = 0, .uses = uses});
  co_await save(sheet, std::move(rested), true);
}

QCoro::Task<> SheetPlay::shortRest(Sheet sheet, Character character, rules::CharacterSheet derived,
                                   rules::HitPoints hitPoints) {
  if (!sheet) co_return;
  rules::HitDiceCounts left = rules::hitDiceLeft(derived, character.uses());
  // No value means the dialog was cancelled and nothing is saved. An empty choice is still a rest:
  // it goes on without a roll.
  const std::optional<rules::HitDiceCounts> spent = co_await ShortRestDialog::ask(sheet.data(), std::move(left));
  if (!spent || !stillShown(sheet)) co_return;
  std::vector<std::pair<int, int>> dice;
  std::map<int, int> spentBySize;
  for (const auto& [size, count] : *spent) {
    // Sizes with no die chosen are dropped, so with nothing chosen both lists stay empty and no
    // roll is sent. `dice` feeds the roll's expression, `spentBySize` the uses that are saved.
    if (count <= 0) continue;
    dice.emplace_back(size, count);
    spentBySize[size] = count;
  }
  if (const std::optional<std::string> expression = rules::hitDiceRoll(derived, dice)) {
    protocol::RollLabel label(protocol::RollKind::healing, "Short rest: Hit Dice", character.id().toStdString(),
                              character.name().toStdString());
    // These values are named and moved into the call, as in save, to keep such temporaries out of
    // the co_await expression.
    std::optional<QString> campaignId = sheet->home().campaignId();
    std::string dice = *expression;
    SheetErrorWording wording = sheet->configuration().describeError;
    const std::optional<protocol::DiceRoll> roll =
        co_await sendRoll(sheet.data(), sheet->container(), std::move(campaignId), std::move(dice), std::move(label),
                          protocol::RollVisibility::public_, std::move(wording));
    // No roll, no rest: no hit die is spent and nothing comes back.
    if (!roll || !stillShown(sheet)) co_return;
    // A negative total becomes 0, so the rest cannot take hit points away: a total of -2 heals 0,
    // one of 9 heals 9. The upper bound makes the cast to int lossless.
    const std::int64_t total = std::clamp<std::int64_t>(roll->result().total(), 0, std::numeric_limits<int>::max());
    hitPoints = hitPoints.heal(static_cast<int>(total));
  }
  // The rest is applied to the uses first and the dice are marked spent on its result, so the dice
  // just rolled are in what is saved.
  const rules::CharacterUses uses = rules::withHitDiceSpent(rules::afterShortRest(derived, character.uses()), spentBySize);
  Character rested = withStoredHitPoints(character, hitPoints).copyWith({.uses = uses});
  co_await save(sheet, std::move(rested));
}

QCoro::Task<> SheetPlay::rollInitiative(Sheet sheet, Character character, rules::CharacterSheet derived) {
  if (!sheet || sheet->rollingInitiative()) co_return;
  // Set before the first wait, so that a second start while the roll is under way returns at the
  // check above.
  sheet->setRollingInitiative(true);
  // Read now, because `derived` is moved into the rolls below.
  const int bonus = derived.fields().initiative;
  // A copy of the hook, so the total can still be handed over when the sheet is closed during the
  // roll.
  const std::optional<SheetInitiative> hook = sheet->configuration().initiative;
  std::optional<protocol::DiceRoll> roll;
  std::exception_ptr failure;
  try {
    const CharacterRolls rolls{.context = sheet.data(),
                               .container = &sheet->container(),
                               .campaignId = sheet->home().campaignId(),
                               .character = character,
                               .sheet = std::move(derived),
                               .effects = sheet->conditionEffects(),
                               .describeError = sheet->configuration().describeError};
    QString title = QStringLiteral("Initiative");
    roll = co_await rolls.d20(bonus, protocol::RollKind::initiative, std::move(title), rules::Ability::dexterity);
    if (roll && hook && hook->rolled) hook->rolled(character.id(), static_cast<int>(roll->result().total()), bonus);
  } catch (...) {
    // The exception is kept rather than handled here, so that the flag is cleared first; it is
    // thrown on to the caller at the end.
    failure = std::current_exception();
  }
  if (sheet) sheet->setRollingInitiative(false);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> SheetPlay::deleteCharacter(Sheet sheet, Character character) {
  if (!sheet) co_return;
  QString title = QStringLiteral("Delete %1?").arg(namedOr(character, QStringLiteral("this character")));
  const bool yes = co_await confirm(sheet.data(), QStringLiteral("This can't be undone."), std::move(title),
                                    QStringLiteral("Delete"), QStringLiteral("Cancel"));
  if (!yes || !stillShown(sheet)) co_return;
  CharactersController& controller = controllerOf(sheet);
  // Becomes true only after remove has returned. If remove throws, it stays false and the sheet
  // stays open. Capturing it by reference works because this frame is suspended, not gone, while
  // the action runs.
  bool deleted = false;
  std::function<QCoro::Task<>()> action = [&controller, &deleted, character]() -> QCoro::Task<> {
    co_await controller.remove(character);
    deleted = true;
  };
  co_await guarded(sheet.data(), std::move(action));
  // The pointer alone is tested: a sheet that no longer shows a character is closed too.
  if (deleted && sheet) sheet->closeSheet();
}

QCoro::Task<> SheetPlay::clearRolls(Sheet sheet, Character character, std::optional<QString> playerName) {
  if (!sheet) co_return;
  ClearRollsTexts texts = clearRollsTexts(character.name(), playerName);
  const bool yes = co_await askClearRolls(sheet.data(), std::move(texts));
  if (!yes || !stillShown(sheet)) co_return;
  CharactersController& controller = controllerOf(sheet);
  const std::shared_ptr<CharacterRepository> repository = sheet->container().read(characterRepositoryProvider);
  // The action holds the repository by shared pointer, so it lives until the request is answered.
  std::function<QCoro::Task<>()> action = [&controller, repository, id = character.id()]() -> QCoro::Task<> {
    const Character cleared = co_await repository->clearAbilityRolls(id);
    // Unlike a hit point change, nothing shows early: the controller gets the character only as
    // the service returned it.
    controller.put(cleared);
  };
  co_await guarded(sheet.data(), std::move(action));
}

QCoro::Task<> SheetPlay::move(Sheet sheet, Character character, bool toRoster) {
  const SheetMover mover = sheetMover();
  // Without a registered mover the call ends quietly and the sheet stays as it is.
  if (!sheet || !mover) co_return;
  std::optional<QString> from = character.campaignId();
  QString id = character.id();
  QString name = character.name();
  const bool moved = co_await mover(sheet.data(), std::move(from), std::move(id), std::move(name), toRoster);
  // The character no longer belongs to this home.
  if (moved && sheet) sheet->closeSheet();
}

}  // namespace app::characters
