/*
 * Turns a character's riders, form, states and conditions into one ordered list of items, and
 * derives from an item its texts, its callbacks and its chip's width. activeItems also shares out
 * the damage parts of a hit, so an item's `fits` depends on what came before it in the list. The
 * widths feed fitInTwoRows, which decides how many chips show before any widget is laid out. Text
 * widths go through one cache for the whole process; apart from that the functions work on their
 * arguments alone.
 */
#include "vtt_app/characters/sheet/active_items.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_texts.h"
#include "vtt_rules/spell_roll.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString activeText(const std::string& text) { return QString::fromStdString(text); }

// Keeps one long name from taking a row to itself in the measurement.
constexpr double kActiveLabelCap = 220;

}  // namespace

QString ActiveItem::kindName() const {
  switch (kind) {
    case ActiveKind::rider:
      return QStringLiteral("rider");
    case ActiveKind::form:
      return QStringLiteral("form");
    case ActiveKind::state:
      return QStringLiteral("state");
    case ActiveKind::condition:
      return QStringLiteral("condition");
  }
  return {};
}

// Reads the optional that belongs to the kind without a check, as do the texts below, so an item
// must be built with the field its kind calls for. The form has a fixed id because a character has
// at most one.
QString ActiveItem::id() const {
  switch (kind) {
    case ActiveKind::rider:
      return activeText(rider->key);
    case ActiveKind::form:
      return QStringLiteral("wild-shape");
    case ActiveKind::state:
      return activeText(state->key);
    case ActiveKind::condition:
      return activeText(condition->key());
  }
  return {};
}

QString ActiveItem::text() const {
  switch (kind) {
    case ActiveKind::rider:
      return riderChipLabel(*rider);
    case ActiveKind::form:
      return formName + QStringLiteral(" form");
    case ActiveKind::state: {
      const QString stateName = activeText(state->name);
      // The character's uses can still hold a state that its features no longer give; the name is
      // then all there is to show.
      if (!state->state) return stateName + QStringLiteral(" (gone)");
      if (!state->state->summary.empty()) return stateName + QStringLiteral(" · ") + activeText(state->state->summary);
      return stateName;
    }
    case ActiveKind::condition: {
      const QString label = activeText(condition->label());
      // The summary is added only when the condition has one, so the separator does not dangle
      // after a bare label.
      const std::string summary = rules::conditionRollSummary(*condition);
      return summary.empty() ? label : label + QStringLiteral(" · ") + activeText(summary);
    }
  }
  return {};
}

QString ActiveItem::shortText() const {
  switch (kind) {
    case ActiveKind::rider:
      return activeText(rider->name);
    case ActiveKind::form:
      return formName + QStringLiteral(" form");
    case ActiveKind::state:
      return activeText(state->name);
    case ActiveKind::condition:
      return activeText(condition->label());
  }
  return {};
}

QString ActiveItem::name() const {
  switch (kind) {
    case ActiveKind::rider:
      return activeText(rider->name);
    case ActiveKind::form:
      return formName;
    case ActiveKind::state:
      return activeText(state->name);
    case ActiveKind::condition:
      return activeText(condition->label());
  }
  return {};
}

bool ActiveItem::live() const {
  // A missing roll marks a rider that is gone, even when its `on` flag is still set.
  if (kind == ActiveKind::rider) return rider->roll.has_value();
  if (kind == ActiveKind::state) return state->state.has_value();
  return true;
}

bool ActiveItem::hasMark() const { return (kind == ActiveKind::rider && live()) || kind == ActiveKind::condition; }

std::vector<ActiveItem> activeItems(const rules::ConditionEffects& effects, const std::optional<QString>& formName,
                                    const std::vector<rules::ActiveRider>& riders,
                                    const std::vector<rules::ActiveState>& states) {
  std::vector<ActiveItem> items;
  // Example: two riders on target with 2 parts each leave 5 - 4 = 1. A condition with two bonuses
  // still fits and leaves 0; a later one with a single bonus does not fit.
  int budget = kActiveDamageBudget;
  for (const rules::ActiveRider& rider : riders) {
    // A rider that is off, not applied or gone takes nothing from the budget, but it is listed
    // below all the same.
    if (rider.on && rider.applies && rider.roll) budget -= static_cast<int>(rider.roll->damage.size());
    items.push_back({.kind = ActiveKind::rider, .rider = rider});
  }
  if (formName) items.push_back({.kind = ActiveKind::form, .formName = *formName});
  for (const rules::ActiveState& state : states) items.push_back({.kind = ActiveKind::state, .state = state});
  const std::vector<rules::ConditionReminderText> reminders = effects.reminders();
  for (const rules::AppliedCondition& condition : effects.applied()) {
    // A condition that is there only through another would otherwise get a chip whose clearing has
    // no mark of its own to remove.
    if (condition.includedBy()) continue;
    int bonuses = 0;
    for (const rules::ConditionEffect& effect : condition.data().effects()) {
      if (effect.as<rules::ConditionDamageBonus>()) ++bonuses;
    }
    // One free part is enough for a condition with several bonuses to count as fitting, and one
    // without bonuses fits even when nothing is left.
    const bool fits = bonuses == 0 || budget >= 1;
    // Takes no more than what is left. The inner max matters when the riders alone have pushed the
    // budget below 0: without it the subtraction would raise the budget.
    budget -= std::min(bonuses, std::max(budget, 0));
    ActiveItem item{.kind = ActiveKind::condition, .condition = condition, .fits = fits};
    for (const rules::ConditionReminderText& reminder : reminders) {
      // Reminders come as one list for all conditions, so they are matched back to their own by
      // key.
      if (reminder.condition.key() == condition.key()) item.reminders.push_back(activeText(reminder.text));
    }
    items.push_back(std::move(item));
  }
  return items;
}

QString riderChipLabel(const rules::ActiveRider& rider) {
  const QString name = activeText(rider.name);
  // Tested before `on`, so a rider that is gone but was left on does not claim to be on target.
  if (!rider.roll) return name + QStringLiteral(" (gone)");
  if (!rider.on) return name + QStringLiteral(" · off target");
  return name + QStringLiteral(" · on target · ") + activeText(rider.summary());
}

QString riderTooltip(const rules::ActiveRider& rider, bool canSwitch) {
  const QString name = activeText(rider.name);
  if (!rider.roll) return name + QStringLiteral(" is no longer prepared: it adds nothing. End it with ✕.");
  QStringList lines;
  if (canSwitch) lines << QStringLiteral("Click to switch targets");
  // Comes before the test of `on`: a rider over the limit adds nothing, whichever side of the
  // target it is on.
  if (!rider.applies) {
    lines << QStringLiteral("Not added: a hit takes at most 6 damage parts");
  } else if (rider.on) {
    const bool weapon = rider.roll->appliesTo == rules::RiderScope::weaponAttacks;
    lines << activeText(rider.summary()) + QStringLiteral(" on your ") + (weapon ? QStringLiteral("weapon ") : QString()) +
                 QStringLiteral("attacks that hit, while it is on the target.");
  } else {
    lines << QStringLiteral("Off this target: its dice go on nothing.");
  }
  return lines.join(QLatin1Char('\n'));
}

QString activeTooltip(const ActiveItem& item, bool canSwitch, bool compact) {
  QString tip;
  switch (item.kind) {
    case ActiveKind::condition: {
      QStringList lines{item.text()};
      for (const QString& reminder : item.reminders) lines << reminder;
      if (!item.fits) lines << QStringLiteral("Its damage is not added: a hit takes at most 6 damage parts");
      // Returns here because the first line is already the full text; going on to the compact case
      // would show it twice.
      return lines.join(QLatin1Char('\n'));
    }
    case ActiveKind::form:
      tip = QStringLiteral("In the %1's shape: its AC, speed, Strength, Dexterity, Constitution and attacks. No spells.")
                .arg(item.formName);
      break;
    case ActiveKind::state:
      if (!item.live()) {
        tip = QStringLiteral("No feature has %1 any more: it does nothing. End it with ✕.").arg(item.name());
      } else {
        QStringList lines{item.name()};
        for (const std::string& sentence : item.state->state->effects) lines << activeText(sentence);
        tip = lines.join(QLatin1Char('\n'));
      }
      break;
    case ActiveKind::rider:
      tip = riderTooltip(*item.rider, canSwitch);
      break;
  }
  // The compact chip shows just the short text, so the full one is put in front of the
  // explanation.
  return compact ? item.text() + QLatin1Char('\n') + tip : tip;
}

QString activeEndLabel(const ActiveItem& item) {
  switch (item.kind) {
    case ActiveKind::form:
      return QStringLiteral("Revert from the ") + item.name();
    case ActiveKind::condition:
      return QStringLiteral("Clear ") + item.name();
    default:
      return QStringLiteral("End ") + item.name();
  }
}

std::function<void()> activePressOf(const ActiveItem& item, const ActiveActions& actions) {
  if (item.kind != ActiveKind::rider || !item.live() || !actions.switchRider) return {};
  // The new side is fixed here: a rider that is on yields a callback that asks for off, however
  // often it is pressed. It has to be made again once the rider has changed. The values are
  // copied, so the item need not outlive it.
  return [action = actions.switchRider, key = item.id(), on = !item.rider->on] { action(key, on); };
}

std::function<void()> activeEndOf(const ActiveItem& item, const ActiveActions& actions) {
  // An empty action gives an empty function, not a callback that does nothing, so the caller can
  // tell whether to offer an end mark. `item` is held by reference only within this call; the
  // returned function keeps its own key.
  const auto bound = [&item](const std::function<void(const QString&)>& action) -> std::function<void()> {
    if (!action) return {};
    return [action, key = item.id()] { action(key); };
  };
  switch (item.kind) {
    case ActiveKind::rider:
      return bound(actions.endRider);
    case ActiveKind::state:
      return bound(actions.endState);
    case ActiveKind::condition:
      return bound(actions.clearCondition);
    case ActiveKind::form:
      return actions.endForm;
  }
  return {};
}

namespace {

QHash<QString, double>& activeWidths() {
  // Created on first use and kept until the process ends, shared by the lookup and the size
  // function below.
  static QHash<QString, double> widths;
  return widths;
}

}  // namespace

double activeTextWidth(const QString& text, const QFont& font) {
  // The font's description carries its family, size, weight and the scale applied to it.
  const QString key = font.key() + QChar(0x1F) + text;
  QHash<QString, double>& widths = activeWidths();
  if (const auto found = widths.constFind(key); found != widths.constEnd()) return *found;
  const double width = QFontMetricsF(font).horizontalAdvance(text);
  // Emptied before the insert, so the cache peaks at 501 entries: the 501st goes in while the size
  // is 500, and the next new text clears it first. Dropping everything needs no record of age, and
  // texts still in use are simply measured again.
  if (widths.size() > 500) widths.clear();
  widths.insert(key, width);
  return width;
}

std::size_t activeWidthCacheSize() { return static_cast<std::size_t>(activeWidths().size()); }

double activeChipWidth(const ActiveItem& item, const QFont& font, bool compact) {
  const double label = std::min(activeTextWidth(compact ? item.shortText() : item.text(), font), kActiveLabelCap);
  // A chip with a mark adds 28 + 28 to its label, a plain one 28 + 10, a compact plain one 28 + 8.
  // A capped state chip is thus 220 + 38 = 258 wide. These numbers have to follow the chip's real
  // paddings, or the fit will be off.
  return label + 28 + (item.hasMark() ? 22 + 6 : (compact ? 8 : 10));
}

int activeRows(const std::vector<double>& widths, double maxWidth) {
  if (widths.empty()) return 0;
  int rows = 1;
  double row = 0;
  for (const double width : widths) {
    // The test of `row > 0` keeps a chip wider than the limit on the row it opens, so no empty row
    // is counted before it.
    if (row > 0 && row + 6 + width > maxWidth) {
      ++rows;
      row = width;
    } else {
      row = row > 0 ? row + 6 + width : width;
    }
  }
  return rows;
}

std::size_t fitInTwoRows(const std::vector<double>& widths, double maxWidth, double moreWidth,
                         std::optional<double> after) {
  std::vector<double> all = widths;
  // The trailing button wraps like one more chip, so it is counted as one; it alone can push two
  // full rows to a third.
  if (after) all.push_back(*after);
  if (activeRows(all, maxWidth) <= 2) return widths.size();
  // Room for the overflow chip, and for the button with its gap. With 100 to fill, an overflow
  // chip of 20 and a button of 20, the reserve is 46 and the second row's chips may reach 100 - 46
  // - 6 = 48.
  const double reserve = moreWidth + (after ? *after + 6 : 0);
  const double secondLimit = maxWidth - reserve - 6;
  bool second = false;
  double row = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const double width = widths[i];
    if (!second) {
      // The first chip is taken whatever its width. The first row may use the full width, since
      // the overflow chip and the button stand on the second.
      if (row == 0 || row + 6 + width <= maxWidth) {
        row = row == 0 ? width : row + 6 + width;
        continue;
      }
      second = true;
      // A chip too wide to share the second row with the overflow chip is hidden, and the overflow
      // chip then opens that row itself.
      if (width > secondLimit) return i;
      row = width;
      continue;
    }
    // Stops at the first chip that does not fit, even if a later one is narrower, so the shown
    // chips stay a leading run of the list.
    if (row + 6 + width > secondLimit) return i;
    row += 6 + width;
  }
  return widths.size();
}

}  // namespace app::characters
