#pragma once
// The view of one roll as the service made it: what it was for, who rolled it and who may see it, every die
// with the dice that did not count struck through, the total coloured for a critical or a fumble, the damage
// types, the outcome of a critical or fumbled attack and, given a damage action, one button per damage option.
// Titles and names come from other members' clients and are shown as plain text.
//
//   auto* tile = new RollTile(roll, [container](protocol::DamageOption option) { ... rollDamage(...) ... });
//   QString heading = RollTile::purpose(roll);            // "Longsword attack"
//   QString text = RollTile::breakdown(roll.result(), style);   // "2d20kh1 [17, <s>4</s>] + 5" as rich text
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/text_style.h"
#include "vtt_protocol/dice_roll.h"

class QLabel;

namespace app {

// Rolls one damage option of the tile's attack: the roll sent, or none.
using RollDamageAction = std::function<QCoro::Task<std::optional<protocol::DiceRoll>>(protocol::DamageOption)>;

// The visibility word with its icon; the compact tag shows the icon alone. Tooltip and spoken label stay.
class RollVisibilityTag : public QWidget {
  Q_OBJECT

 public:
  explicit RollVisibilityTag(protocol::RollVisibility visibility, bool compact = false, QWidget* parent = nullptr);

  // "Everyone", "GMs", "Only you".
  static QString word(protocol::RollVisibility visibility);
  // "Seen by everyone", ...
  static QString tooltip(protocol::RollVisibility visibility);

  void setCompact(bool compact);
  bool isCompact() const { return _compact; }
  protocol::RollVisibility visibility() const { return _visibility; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  protocol::RollVisibility _visibility;
  bool _compact;
  QLabel* _word;
};

class RollTile : public QWidget {
  Q_OBJECT

 public:
  // Narrower than this at the heading line, the visibility tag shows its icon alone.
  static constexpr int compactTagWidth = 180;
  static constexpr int totalMinWidth = 44;

  explicit RollTile(protocol::DiceRoll roll, RollDamageAction damageAction = {}, QWidget* parent = nullptr);

  const protocol::DiceRoll& roll() const { return _roll; }

  // "<title> check", "<title> damage (critical)", ...
  static QString describe(const protocol::RollLabel& label);
  // The table's name for a table roll ("Untitled table" when empty), else `describe`, else the expression.
  static QString purpose(const protocol::DiceRoll& roll);
  // `breakdownOf` of the result's terms.
  static QString breakdown(const protocol::RollResult& result, const TextStyle& base);
  // The terms as rich text in the base style: joiners " + " and " − " (U+2212, "−" alone first), dice as
  // "2d20kh1 [17, 4]" with a dropped die struck through at half opacity, constants as their value.
  static QString breakdownOf(const std::vector<protocol::RollTerm>& terms, const TextStyle& base);
  // The result's terms split by the label's parts, or none when the parts do not account for every term.
  static std::optional<std::vector<std::vector<protocol::RollTerm>>> partTerms(const protocol::DiceRoll& roll);
  // Green for a critical alone, red for a fumble alone, none (the plain text colour) otherwise.
  static std::optional<QColor> totalColor(const protocol::RollResult& result);
  // "fire", "cold iron" from "FIRE", "COLD_IRON".
  static QString damageTypeWord(const std::string& damageType);

 private:
  QWidget* buildBreakdown(const TextStyle& base, const std::optional<std::vector<std::vector<protocol::RollTerm>>>& split);
  QString damageTypeLine(const std::optional<std::vector<std::vector<protocol::RollTerm>>>& split) const;

  protocol::DiceRoll _roll;
  RollDamageAction _damageAction;
  QWidget* _headingLine = nullptr;
  RollVisibilityTag* _tag = nullptr;
};

}  // namespace app
