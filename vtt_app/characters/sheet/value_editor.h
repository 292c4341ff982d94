#pragma once
// The small editor, in a popover beside a sheet number, in which an owner or a GM changes one value by hand:
// a bonus on top of what the rules work out or a total, a proficiency, an attack's ability, dice or damage
// type, a resource's recharge, or resistances. It shows the breakdown, the result and who changed it last,
// and reports only through its actions: its owner stores, resets and closes.
//
//   auto* editor = new ValueEditor({.spec = *spec, .kept = kept, .baseSpec = baseSpec, .save = save, ...});
//
// `ValueEditDraft` is what the editor's inputs make, without the views: the adjustment Save would send,
// whether it differs from the stored one, the problem, the breakdown and the result texts.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "vtt_app/characters/sheet/value_edit_spec.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class BrindleSelect;
}  // namespace app

namespace app::characters {

enum class ValueChangeMode { bonus, set };

struct ValueEditDraft {
  ValueEditSpec spec;
  std::optional<rules::Adjustment> kept = {};
  std::optional<ValueEditSpec> baseSpec = {};
  ValueChangeMode mode = ValueChangeMode::set;
  QString number = {};
  std::optional<rules::Proficiency> proficiency = {};
  std::optional<rules::Ability> ability = {};  // none: Auto
  QString dice = {};
  std::optional<rules::DamageType> damageType = {};
  std::optional<rules::AdjustedRecharge> recharge = {};
  std::set<rules::DamageType> resistances = {};
  std::optional<QString> error = {};

  // The inputs as the editor opens on them.
  static ValueEditDraft start(ValueEditSpec spec, std::optional<rules::Adjustment> kept,
                              std::optional<ValueEditSpec> baseSpec);

  // "+3" in bonus mode for a positive number, else the plain number.
  QString fieldText(int n) const;
  std::optional<int> typed() const;
  int worked() const;
  std::optional<int> result() const;
  std::optional<rules::IntRange> range() const;
  // What Save would send; none when the number is not a whole number.
  std::optional<rules::Adjustment> toSend() const;
  bool differs() const;
  std::optional<QString> problem() const;
  // The breakdown lines, " · "-joined, then " = " and the formatted value.
  QString breakdown() const;
  // "= +7", "= 1 (can't go lower)", "= 1d10+3 slashing", "= —".
  QString resultText() const;
  // The number moved by `by`, kept in the range.
  void step(int by);
  void switchMode(ValueChangeMode mode);
};

// The adjustment with only what a request carries (no author or time), its lists in damage type order.
rules::Adjustment bareAdjustment(const rules::Adjustment& adjustment);
// The adjustment sets anything a request carries.
bool hasRequestField(const rules::Adjustment& adjustment);

struct ValueEditorInput {
  ValueEditSpec spec;
  std::optional<rules::Adjustment> kept = std::nullopt;
  std::optional<ValueEditSpec> baseSpec = std::nullopt;
  std::function<QCoro::Task<>(rules::Adjustment)> save = {};
  std::function<void()> reset = {};
  std::function<void()> cancel = {};
  std::optional<QString> me = std::nullopt;
};

class ValueEditor : public QWidget {
  Q_OBJECT

 public:
  explicit ValueEditor(ValueEditorInput input, QWidget* parent = nullptr);

  const ValueEditDraft& draft() const { return _draft; }
  QLineEdit* field() const { return _field; }
  // As Save or Enter: nothing unless the change may be saved.
  void trySave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildNumberKinds(QVBoxLayout& column);
  void buildResistances(QVBoxLayout& column);
  static QCoro::Task<> runSave(QPointer<ValueEditor> editor, rules::Adjustment adjustment);
  void buildFoot(QVBoxLayout& column);
  void changed();
  void refresh();

  ValueEditorInput _input;
  ValueEditDraft _draft;
  bool _saving = false;
  QLineEdit* _field = nullptr;
  QLineEdit* _dice = nullptr;
  QLabel* _breakdown = nullptr;
  QLabel* _problem = nullptr;
  QLabel* _result = nullptr;
  BrindleSegmented* _mode = nullptr;
  BrindleSegmented* _proficiency = nullptr;
  BrindleSegmented* _ability = nullptr;
  BrindleSegmented* _recharge = nullptr;
  BrindleSelect* _type = nullptr;
  BrindleButton* _save = nullptr;
  BrindleButton* _resetButton = nullptr;
  std::vector<BrindleChip*> _chips;
  QLabel* _who = nullptr;
};

}  // namespace app::characters
