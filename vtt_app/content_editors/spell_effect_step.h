#pragma once
// The spell wizard's effect step over the controller's live data map: the description, the choice of what
// the app rolls (seven pick cards), the roll's attack kind, save, rider scope, dice, targets, scaling grid
// and other effects, and the higher-levels text. Every control writes at once and calls the change callback;
// the host then calls `refresh`, which updates the controls in place (only the dice block is made again,
// when the roll kind changes its set-up), so a field being typed in keeps its caret.
//
//   auto* effect = new SpellEffectStep({.data = &data, .onChanged = touched});
//   effect->refresh();   // after every change
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_rules/spell_roll.h"

namespace app {
class BrindleSegmented;
}

namespace app::content_editors {

class DamageParts;
class HigherLevels;
class OtherEffects;
class PickCard;
class RiderScope;
class SaveFields;
class SpellField;
class SpellTextBox;

struct SpellEffectOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void()> onChanged = nullptr;
};

class SpellEffectStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellEffectStep(SpellEffectOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  // A pick card's tap: none is "Nothing".
  void picked(std::optional<rules::SpellRollKind> kind);
  void buildParts(rules::SpellRollKind kind);
  void changed();

  SpellEffectOptions _options;
  SpellTextBox* _description;
  std::vector<PickCard*> _cards;
  QWidget* _rollSection;
  BrindleSegmented* _attack;
  SaveFields* _save;
  RiderScope* _rider;
  QWidget* _partsBox;
  DamageParts* _parts = nullptr;
  // The kind the dice block is set up for; the two attacks share one.
  std::optional<rules::SpellRollKind> _partsKind;
  QWidget* _riderNote;
  QWidget* _tempHpNote;
  QWidget* _targetsBox;
  SpellField* _targets;
  HigherLevels* _scaling;
  OtherEffects* _effects;
  QWidget* _cantripHeading;
  QWidget* _levelledHeading;
  SpellTextBox* _higherLevels;
};

}  // namespace app::content_editors
