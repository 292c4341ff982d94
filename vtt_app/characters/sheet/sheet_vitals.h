#pragma once
// The vitals band of the sheet, under its header: "AC", the hit-point area (numbers, bar and hit dice, or
// the withheld status word), the initiative chip, speed, proficiency and passive Perception, and for
// editors "Short rest" and "Long rest". One row when wide; folded, AC, hit points and the rests over the
// other four. The band writes nothing: every change goes out through its callbacks, and a missing callback
// only removes what would call it. Also here, for other places too: the hit-point panel `HpPanel`, the
// status word `HpStatusWord` and the short rest dialog `ShortRestDialog`.
//
//   vitals->update({.sheet = &sheet, .hitPoints = hp, .hitDiceLeft = left, .speed = effects.speed(30)});
//   std::optional<rules::HitDiceCounts> spend = co_await ShortRestDialog::ask(context, left);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tabletop_core/token_types.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/hit_points.h"
#include "vtt_rules/sheet/rests.h"
#pragma pop_macro("slots")

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleFieldError;
class BrindleIconButton;
class BrindlePopover;
class RollChip;
}  // namespace app

namespace app::characters {

class SheetAdjustedMark;

enum class HpChange { damage, heal, temp };
// "Damage", "Heal", "Temp HP".
QString hpChangeLabel(HpChange change);

// The amount the panel's field gives: its digits read as a number, at most 999 however many there are;
// none when the field holds no digits.
std::optional<int> hpPanelAmount(const QString& text);

// The bar's status from the numbers; none when the maximum is 0 or less.
std::optional<tabletop::HpStatus> hpBarStatus(const rules::HitPoints& hitPoints);

// "2d10 + 1d8": one "<count>d<size>" per die size in the map's order (largest first).
QString hitDiceText(const rules::HitDiceCounts& dice);

// The number field and one button per change.
class HpPanel : public QWidget {
  Q_OBJECT

 public:
  HpPanel(std::function<void(HpChange, int)> onChange, bool allowTemp, QWidget* parent = nullptr);
  QLineEdit* field() const { return _field; }
  // As a press of that change's button: nothing while the field holds no number.
  void apply(HpChange change);
  // Why the typed amount was changed, while that is shown; empty otherwise.
  QString refusal() const;

 private:
  void edited(const QString& text);

  std::function<void(HpChange, int)> _onChange;
  QLineEdit* _field;
  BrindleFieldError* _error;
};

// A status glyph and word: "Nicked", "Bloodied", "Down", or "Unhurt" without a mark.
class HpStatusWord : public QWidget {
  Q_OBJECT

 public:
  explicit HpStatusWord(std::optional<tabletop::HpStatus> status, int iconSize = 20, QWidget* parent = nullptr);
  QString word() const;

 private:
  QWidget* _glyph;
  QLabel* _word;
};

struct SheetVitalsInput {
  const rules::CharacterSheet* sheet = nullptr;
  rules::HitPoints hitPoints{0, 0, 0};
  // The explanation and the coarse status, when the exact hit points are withheld from the viewer.
  std::optional<std::pair<QString, tabletop::HpStatus>> withheld = std::nullopt;
  rules::HitDiceCounts hitDiceLeft{};
  std::function<void()> onInitiative{};
  bool initiativeAwaited = false;
  rules::ConditionSpeedResult speed{};
  std::function<void(HpChange, int)> onHitPoints{};
  std::function<void()> onShortRest{};
  std::function<void()> onLongRest{};
  bool folded = false;
};

class SheetVitals : public QWidget {
  Q_OBJECT

 public:
  explicit SheetVitals(QWidget* parent = nullptr);
  ~SheetVitals() override;
  void update(SheetVitalsInput input);
  // The hit-point popover, while the hit-point callback is given.
  BrindlePopover* hitPointPopover() const { return _popover; }

 private:
  struct Stat {
    QWidget* box;
    QLabel* label;
    QWidget* markSlot;
    SheetAdjustedMark* mark = nullptr;
    QWidget* formMark = nullptr;
  };
  Stat stat(const QString& key, const QString& label, QWidget* value);
  void updateStat(Stat& stat, rules::Vital vital, bool formMarked);
  void updateHitPoints();
  void arrange();

  SheetVitalsInput _input;
  Stat _armorClass{};
  Stat _initiative{};
  Stat _speed{};
  Stat _proficiency{};
  Stat _perception{};
  QLabel* _armorValue = nullptr;
  RollChip* _initiativeChip = nullptr;
  QLabel* _speedValue = nullptr;
  QLabel* _speedBefore = nullptr;
  QLabel* _proficiencyValue = nullptr;
  QLabel* _perceptionValue = nullptr;
  QWidget* _hp = nullptr;  // the area now shown, made again when it turns withheld or back
  bool _hpWithheld = false;
  BrindlePopover* _popover = nullptr;
  QWidget* _rests = nullptr;
  QVBoxLayout* _column = nullptr;
  std::optional<std::pair<bool, bool>> _arranged;  // folded, rests
  QWidget* _arrangedHp = nullptr;
};

// "Short rest": one row per die size to pick how many hit dice to spend.
class ShortRestDialog : public QWidget {
  Q_OBJECT

 public:
  explicit ShortRestDialog(rules::HitDiceCounts left, QWidget* parent = nullptr);
  // The sizes chosen at least once.
  rules::HitDiceCounts chosen() const;
  void more(int size);
  void fewer(int size);
  // None on "Cancel" or a dismissal; else the dice to spend (empty when none).
  static QCoro::Task<std::optional<rules::HitDiceCounts>> ask(QWidget* context, rules::HitDiceCounts left);

 private:
  void refresh();

  rules::HitDiceCounts _left;
  std::map<int, int, std::greater<>> _spent;
  struct Row {
    int size;
    QLabel* count;
    BrindleIconButton* fewer;
    BrindleIconButton* more;
  };
  std::vector<Row> _rows;
};

}  // namespace app::characters
