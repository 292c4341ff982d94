#pragma once
// The card a cast opens: it rolls what the spell does, worked out for the chosen slot. An attack (with a
// mode picker, one roll per target), the damage or healing, temporary hit points, the die that picks one of
// several effects and each effect. A rider spell is marked active on the character first. Every roll goes
// to `sendRoll`; a failed roll leaves the card open and does not count.
//
//   co_await showSpellRoll(page, container, campaignId, character, roll, sheet, spell, {.mode = mode});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"
#include "vtt_protocol/dice_roll.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/sheet/attack_extra.h"
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

// What the card's buttons do; each shows its own failures.
struct SpellRollOperations {
  std::function<QCoro::Task<bool>(rules::RollMode)> attack = {};
  // The roll's own damage parts, or one effect's: the total, none when a part gave no roll.
  std::function<QCoro::Task<std::optional<int>>()> main = {};
  std::function<QCoro::Task<std::optional<int>>(std::size_t)> effect = {};
  std::function<QCoro::Task<std::optional<int>>()> effectDie = {};
  std::function<int()> tempHpNow = {};
  std::function<QCoro::Task<bool>(int)> takeTempHp = {};
};

struct SpellRollCardSpec {
  QString spell;
  rules::SheetSpellRoll roll;
  rules::RollMode mode = rules::RollMode::normal;
  // The spell's range starts with "self".
  bool self = false;
  // A rider was marked active by this opening.
  bool marked = false;
  SpellRollOperations operations = {};
};

class SpellRollCard : public QWidget {
  Q_OBJECT

 public:
  enum class Layout { effects, tempHp, plain };

  explicit SpellRollCard(SpellRollCardSpec spec, QWidget* parent = nullptr);

  Layout layout() const;
  rules::RollMode mode() const { return _mode; }
  int rolled() const { return _rolled; }
  bool busy() const { return _busy; }

  // "Cast at 3rd level", "Cantrip".
  static QString levelLine(int slotLevel);
  // The roll title of every label: "<spell>", "<spell> (×3)", "<spell> · <roll name>".
  static QString rollTitle(const QString& spell, const rules::SheetSpellRoll& roll);
  // One effect's summary line for the effects layout.
  static QString effectSummary(const rules::SheetSpellRoll& roll, const rules::SheetSpellEffect& effect);

 private:
  void rebuild();
  QWidget* effectsBody(std::vector<QWidget*>& actions);
  QWidget* tempHpBody(std::vector<QWidget*>& actions);
  QWidget* plainBody(std::vector<QWidget*>& actions);
  QWidget* modePicker(QWidget* parent);
  QCoro::Task<> go(std::function<QCoro::Task<bool>()> operation, bool attack);
  QCoro::Task<> rollTemp();
  QCoro::Task<> takeTemp();
  QCoro::Task<> rollEffectDie();
  void finish();
  bool isAttack() const;
  int targets() const;

  SpellRollCardSpec _spec;
  rules::RollMode _mode;
  bool _busy = false;
  int _rolled = 0;
  std::optional<int> _rolledTemp;
  std::optional<int> _picked;
  QVBoxLayout* _column;
  QWidget* _dialog = nullptr;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

 public:
  ~SpellRollCard() override { *_alive = false; }
};

struct SpellRollOptions {
  // The conditions' roll of an attack with the sheet's edges.
  rules::ConditionRoll conditions = rules::ConditionRoll{};
  std::vector<rules::AttackExtra> damageBonuses = {};
  rules::RollMode mode = rules::RollMode::normal;
  protocol::RollVisibility visibility = protocol::RollVisibility::public_;
  SheetErrorWording describeError = {};
};

// Marks a rider spell active (at most 10 riders), then shows the card until it closes.
QCoro::Task<> showSpellRoll(QPointer<QWidget> context, platform::ProviderContainer& container,
                            std::optional<QString> campaignId, Character character, rules::SheetSpellRoll roll,
                            std::optional<rules::CharacterSheet> sheet, rules::SheetSpell spell,
                            SpellRollOptions options = {});

}  // namespace app::characters
