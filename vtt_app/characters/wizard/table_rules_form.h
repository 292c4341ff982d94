#pragma once
// The forms over one `rules::TableRules`: `TableRulesForm` for making characters (score methods, point
// buy, rolled scores, background increases, hit points at level up) and `PlayRulesForm` for play
// (critical hits, party hit points). They keep no rules of their own: every change goes to `onChanged` as
// a whole new value, and the owner passes the value back with `setOptions`, which updates the rows in
// place (so a stepper keeps its buttons and their focus). Without `onChanged` nothing can be changed; a
// read-only form shows value texts in place of controls. The campaign settings page shows both; the
// builder's ability step shows `TableRulesForm` in its house-rules wording, dense, without hit points.
//
//   auto* form = new TableRulesForm({.rules = rules, .onChanged = [this](rules::TableRules r) { edit(r); }});
//   form->setOptions({.rules = draft, .onChanged = ...});
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "vtt_rules/table_rules.h"

class QLabel;
class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class BrindleToggle;
}  // namespace app

namespace app::characters {

class NumberStepper;

using TableRulesChanged = std::function<void(rules::TableRules)>;

// One rule: its title with the "House rule" chip, muted lines, the reset button, and at the side the value
// text (read-only) or a control, with an optional control below.
class RuleRow : public QWidget {
  Q_OBJECT

 public:
  struct State {
    QString title;
    QString value;
    bool houseRule = false;
    std::vector<QString> lines;
    bool readOnly = false;
    bool enabled = false;
    bool dense = false;
    bool dimmed = false;
  };

  // Takes `side` and `below` (either may be none); `resetKey` names the reset button.
  RuleRow(QWidget* side, QWidget* below, const QString& resetKey, std::function<void()> reset,
          QWidget* parent = nullptr);

  void setState(State state);
  const State& state() const { return _state; }

  BrindleButton* resetButton() const { return _reset; }
  BrindleChip* houseRuleChip() const { return _chip; }
  QLabel* valueLabel() const { return _value; }
  // The description lines shown now.
  QStringList shownLines() const;

 private:
  State _state;
  QWidget* _side;
  QWidget* _below;
  QLabel* _title;
  BrindleChip* _chip;
  QVBoxLayout* _lines;
  std::vector<QLabel*> _lineLabels;
  BrindleButton* _reset;
  std::function<void()> _onReset;
  QLabel* _value;
  QWidget* _belowGap;
  QGraphicsOpacityEffect* _dim;
};

// A score method's checkbox and label; the only allowed method is locked ("Keep at least one.").
class MethodBox : public QWidget {
  Q_OBJECT

 public:
  MethodBox(rules::AbilityMethod method, QWidget* parent = nullptr);

  void setState(bool ticked, bool locked, std::function<void(bool)> onChanged);
  BrindleToggle* checkbox() const { return _box; }
  QLabel* label() const { return _label; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  BrindleToggle* _box;
  QLabel* _label;
  std::function<void(bool)> _onChanged;
};

struct TableRulesFormOptions {
  rules::TableRules rules = {};
  // The builder's wording for a character outside any campaign: "isn't in your house rules".
  bool houseRulesWording = false;
  TableRulesChanged onChanged = nullptr;
  bool readOnly = false;
  bool dense = false;
  bool showHitPoints = true;
};

class TableRulesForm : public QWidget {
  Q_OBJECT

 public:
  explicit TableRulesForm(TableRulesFormOptions options, QWidget* parent = nullptr);

  void setOptions(TableRulesFormOptions options);
  const TableRulesFormOptions& options() const { return _options; }

  // "27 points, 8 to 15".
  static QString pointBuyValue(const rules::PointBuyRules& pointBuy);
  // Every score from the lowest to the highest with its cost: "8 · 0   9 · 1 …" (no-break spaces around
  // the dot, three spaces between entries, "−5" for a score that gives points back).
  static QString costs(const rules::PointBuyRules& pointBuy);
  // The allowed methods' labels in their fixed order, joined by ", ".
  static QString methodsValue(const rules::TableRules::Methods& methods);
  static bool sameMethods(const rules::TableRules::Methods& methods);

  RuleRow* methodsRow() const { return _rows[0]; }
  RuleRow* pointBuyRow() const { return _rows[1]; }
  RuleRow* rollingRow() const { return _rows[2]; }
  RuleRow* backgroundRow() const { return _rows[3]; }
  RuleRow* hitPointsRow() const { return _rows[4]; }
  const std::vector<MethodBox*>& methodBoxes() const { return _methodBoxes; }
  NumberStepper* budgetStepper() const { return _budget; }
  NumberStepper* lowestStepper() const { return _lowest; }
  NumberStepper* highestStepper() const { return _highest; }

 private:
  bool enabled() const { return _options.onChanged && !_options.readOnly; }
  void change(const rules::TableRules& rules) const;
  void refresh();

  TableRulesFormOptions _options;
  std::vector<RuleRow*> _rows;
  std::vector<MethodBox*> _methodBoxes;
  QWidget* _steppers;
  NumberStepper* _budget;
  NumberStepper* _lowest;
  NumberStepper* _highest;
  BrindleSegmented* _rolling;
  BrindleSegmented* _background;
  BrindleSegmented* _hitPoints;
  QWidget* _hitPointsDivider = nullptr;
};

struct PlayRulesFormOptions {
  rules::TableRules rules = {};
  TableRulesChanged onChanged = nullptr;
  bool readOnly = false;
};

class PlayRulesForm : public QWidget {
  Q_OBJECT

 public:
  explicit PlayRulesForm(PlayRulesFormOptions options, QWidget* parent = nullptr);

  void setOptions(PlayRulesFormOptions options);

  RuleRow* criticalHitsRow() const { return _critical; }
  RuleRow* partyHitPointsRow() const { return _party; }

 private:
  void refresh();

  PlayRulesFormOptions _options;
  RuleRow* _critical;
  RuleRow* _party;
  BrindleSegmented* _criticalControl;
  BrindleSegmented* _partyControl;
};

}  // namespace app::characters
