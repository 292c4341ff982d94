#pragma once
// The builder's ability table: one row per ability with its name, the main-ability chip of the character's
// classes, a line on what the ability does for this character, the control that sets the base score (number
// cells for the standard array and for scores rolled in the app, a point-buy stepper with its cost, or a plain
// stepper for typed scores), the segments that place the background's increases, and the final score with
// its modifier. It keeps no character data: a pressed number cell goes to `onTake`, every other edit to
// `onChange` as a new build, and the owner passes the new build and sheet back with `rebuild`, which updates
// the rows in place (so cells and steppers keep their focus).
//
//   auto* table = new AbilityTable({.build = build, .sheet = sheet, .onChange = ..., .onTake = ...});
//   table->rebuild({...});   // after the owner derived the sheet again
#include <QColor>
#include <QLabel>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "vtt_app/ui/text_style.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/decision.h"
#include "vtt_rules/table_rules.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace app {
class BrindleChip;
class BrindlePress;
class BrindleSegmented;
}  // namespace app

namespace app::characters {

class NumberStepper;

inline constexpr std::array<rules::Ability, 6> kAbilityOrder{rules::Ability::strength,     rules::Ability::dexterity,
                                                             rules::Ability::constitution, rules::Ability::intelligence,
                                                             rules::Ability::wisdom,       rules::Ability::charisma};

// "strength": the ability's part of control keys.
QString abilityKey(rules::Ability ability);
// "Strength".
QString abilityName(rules::Ability ability);
// A base or final score, 10 when the map lacks the ability.
int scoreOf(const std::map<rules::Ability, int>& scores, rules::Ability ability);
// The point-buy cost of one score: s − 8 up to 13, 2s − 21 from 14.
int pointCost(int score);
// "—" outside lowest..highest, else "1 pt", "−1 pt", "<n> pts" or "−<n> pts" (U+2212).
QString pointCostText(int score, const rules::PointBuyRules& rules);
// "+2", "+0", "-1": the modifier of a final score.
QString modifierText(int score);
// "Fighter's main", "Fighter's and Paladin's main"; none when no class of the sheet leans on the ability.
std::optional<QString> mainAbilityLabel(const rules::CharacterSheet& sheet, rules::Ability ability);
// "Agility and reflexes · your AC and initiative".
QString abilityHelp(const rules::CharacterSheet& sheet, rules::Ability ability);

// The point-buy stepper of one ability under the rules, with every score of the build.
struct PointBuyControl {
  int min = 0;
  int max = 0;
  bool canRaise = false;
  // "1 point needed, none left".
  QString hint;
};
PointBuyControl pointBuyControl(const std::map<rules::Ability, int>& scores, rules::Ability ability,
                                const rules::PointBuyRules& rules);

// Whether a decision option stands for the ability: its stored code ("STR") or its key ("strength").
bool optionIsAbility(const std::string& option, rules::Ability ability);
// Why placing `i` points on an ability is not possible, or none: `elsewhere` picks lie on other abilities
// and `base` is the final score without this ability's current picks.
std::optional<QString> increaseBlocked(const rules::Decision& decision, int i, int current, int elsewhere, int base);

using BuildChanged = std::function<void(rules::CharacterBuild)>;
using ScoreTaken = std::function<void(rules::Ability, int)>;

struct AbilityTableOptions {
  rules::CharacterBuild build;
  rules::CharacterSheet sheet{rules::CharacterSheet::Fields{}};
  // The background's "background/abilities" decision.
  std::optional<rules::Decision> increase = std::nullopt;
  BuildChanged onChange = nullptr;
  ScoreTaken onTake = nullptr;
  rules::PointBuyRules pointBuy = {};
  // Present only when scores are rolled in the app: the rolled values, empty before the roll.
  std::optional<std::vector<int>> offered = std::nullopt;
  // The ability whose score the last swap changed.
  std::optional<rules::Ability> swapped = std::nullopt;
  int swapCount = 0;
};

struct AbilityTableStyle {
  int breakpoint = 640;
  int rowMinHeight = 56;
  int cellSize = 32;
  int cellGap = 4;
  int scoreWidth = 72;
  int flashDuration = 600;
  TextStyle header;
  TextStyle name;
  TextStyle help;
  TextStyle cell, selectedCell;
  TextStyle score, modifier;
  QColor cellFill, selectedFill, selectedOutline, cellOutline, flash;

  static const AbilityTableStyle& standard();
};

// The number cells of one ability: one cell per value in the values' order, one Tab stop at the held value,
// arrow keys, Home and End moving between the cells without choosing.
class ArrayCells : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    rules::Ability ability = rules::Ability::strength;
    std::map<rules::Ability, int> scores = {};
    std::function<void(int)> onTake = nullptr;
    std::vector<int> values = {};
  };

  explicit ArrayCells(Options options, QWidget* parent = nullptr,
                      const AbilityTableStyle& style = AbilityTableStyle::standard());

  // New values of the same count keep the cells (and their focus); another count makes new ones.
  void setOptions(Options options);
  const std::vector<BrindlePress*>& cells() const { return _cells; }
  // The cell in the Tab order: the first holding the score, else the first.
  int stop() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  AbilityTableStyle _style;
  Options _options;
  std::vector<BrindlePress*> _cells;
  QHBoxLayout* _row;
};

// The final score in tabular figures with its modifier; it flashes once per swap count.
class Score : public QWidget {
  Q_OBJECT

 public:
  explicit Score(rules::Ability ability, QWidget* parent = nullptr,
                 const AbilityTableStyle& style = AbilityTableStyle::standard());

  void setScore(int finalScore, bool flash, int swapCount);
  QString scoreText() const;
  bool isFlashing() const { return _animation.state() == QAbstractAnimation::Running; }
  QLabel* scoreLabel() const { return _score; }

 private:
  void paintScore(const QColor& colour);

  AbilityTableStyle _style;
  QLabel* _score;
  QLabel* _modifier;
  std::optional<int> _flashedAt;
  QVariantAnimation _animation;
};

// The segments that place the background's increases on one ability, or a dash when it may not take any.
class Increase : public QWidget {
  Q_OBJECT

 public:
  explicit Increase(rules::Ability ability, QWidget* parent = nullptr);

  // `onPicks` gets the decision's whole new pick list.
  void setIncrease(const rules::Decision& decision, int finalScore, std::function<void(std::vector<std::string>)> onPicks);
  BrindleSegmented* segments() const { return _segments; }

 private:
  rules::Ability _ability;
  QLabel* _dash;
  BrindleSegmented* _segments = nullptr;
  QString _built;
  QHBoxLayout* _row;
  std::function<void(std::vector<std::string>)> _onPicks;
};

class AbilityTable;

class AbilityRow : public QWidget {
  Q_OBJECT

 public:
  AbilityRow(rules::Ability ability, AbilityTable* table);

  void refresh();
  void arrange(bool narrow);
  rules::Ability ability() const { return _ability; }
  Score* score() const { return _score; }
  Increase* increase() const { return _increase; }
  QWidget* base() const { return _base; }
  QWidget* baseSlot() const { return _baseSlot; }

 private:
  enum class BaseKind { cells, pointBuy, dash, typed };
  void setScore(int value);
  void pointBuy();
  void placeBase(BaseKind kind);

  rules::Ability _ability;
  AbilityTable* _table;
  QWidget* _nameBlock;
  BrindleChip* _main;
  QLabel* _help;
  QWidget* _baseSlot;
  QHBoxLayout* _baseRow;
  std::optional<BaseKind> _kind;
  QWidget* _base = nullptr;
  QLabel* _cost = nullptr;
  Increase* _increase;
  Score* _score;
  QWidget* _controls;
  std::optional<bool> _narrow;
};

class AbilityTable : public QWidget {
  Q_OBJECT

 public:
  explicit AbilityTable(AbilityTableOptions options, QWidget* parent = nullptr,
                        const AbilityTableStyle& style = AbilityTableStyle::standard());

  void rebuild(AbilityTableOptions options);
  const AbilityTableOptions& options() const { return _options; }
  const AbilityTableStyle& style() const { return _style; }
  bool isNarrow() const { return _narrow; }
  AbilityRow* row(rules::Ability ability) const { return _rows[static_cast<std::size_t>(ability)]; }
  QWidget* header() const { return _header; }

  // Widths that line the wide rows' columns up under the header.
  int baseWidth() const;
  int increaseWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class AbilityRow;
  void refresh();
  void change(const rules::CharacterBuild& build) const;

  AbilityTableStyle _style;
  AbilityTableOptions _options;
  bool _narrow = false;
  QWidget* _header;
  QLabel* _increaseHeader;
  QLabel* _baseHeader;
  std::array<AbilityRow*, 6> _rows{};
  std::vector<QWidget*> _dividers;
};

}  // namespace app::characters
