#pragma once
// What is "on" for a character, as the active band and the quick bar list it: its riders, its wild-shape
// form, its states and the conditions marked on its token, each an item with a kind, a stable id and the
// chip's full text; the actions that end or switch them; and the fitting of their chips into two rows,
// measured from the texts alone through one process-wide width cache.
//
//   const auto items = activeItems(effects, formName, activeRiders(sheet, uses), activeStates(sheet, uses));
//   const std::size_t shown = fitInTwoRows(widths, 420, moreWidth, addWidth);
#include <QFont>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/sheet/riders.h"
#pragma pop_macro("slots")

namespace app::characters {

enum class ActiveKind { rider, form, state, condition };

struct ActiveItem {
  ActiveKind kind = ActiveKind::rider;
  std::optional<rules::ActiveRider> rider = std::nullopt;
  QString formName = {};
  std::optional<rules::ActiveState> state = std::nullopt;
  std::optional<rules::AppliedCondition> condition = std::nullopt;
  // The condition's own reminder texts, in reminder order.
  std::vector<QString> reminders = {};
  // A condition whose damage bonuses still fit a hit's damage parts.
  bool fits = true;

  // "rider", "form", "state", "condition".
  QString kindName() const;
  // The rider's, state's or condition's key; "wild-shape" for the form.
  QString id() const;
  // The chip's full label.
  QString text() const;
  // The compact chip's label: the condition's label, the rider's or state's name, "<name> form".
  QString shortText() const;
  // Whatever names the item in end labels ("End <name>"): the rider's, state's or form's name, the condition's label.
  QString name() const;
  // A rider with a roll or a state the sheet still knows; the form and conditions count as live.
  bool live() const;
  // A live rider or a condition: the chip has a leading mark of its own measure.
  bool hasMark() const;
};

// The damage parts a hit may take beyond the attack's own.
inline constexpr int kActiveDamageBudget = 5;

// Riders, then the form, then states, then the marked conditions (those only included by another left out);
// each condition's fit is counted against the damage budget the riders leave.
std::vector<ActiveItem> activeItems(const rules::ConditionEffects& effects, const std::optional<QString>& formName,
                                    const std::vector<rules::ActiveRider>& riders,
                                    const std::vector<rules::ActiveState>& states);

QString riderChipLabel(const rules::ActiveRider& rider);
QString riderTooltip(const rules::ActiveRider& rider, bool canSwitch);
// The chip's tooltip (`canSwitch`: riders may be switched); the compact chip of anything but a condition
// starts with the full text.
QString activeTooltip(const ActiveItem& item, bool canSwitch, bool compact = false);
// "End <name>", "Revert from the <name>", "Clear <label>".
QString activeEndLabel(const ActiveItem& item);

// Each optional; a read-only viewer gets none of them.
struct ActiveActions {
  std::function<void()> endForm = {};
  std::function<void(const QString& key, bool on)> switchRider = {};
  std::function<void(const QString& key)> endRider = {};
  std::function<void(const QString& key)> endState = {};
  std::function<void(const QString& key)> clearCondition = {};
};

// A live rider's switch to the other side of its target; none for anything else.
std::function<void()> activePressOf(const ActiveItem& item, const ActiveActions& actions);
// What ends the item; none when the bundle cannot.
std::function<void()> activeEndOf(const ActiveItem& item, const ActiveActions& actions);

// The cached one-line width of `text` in `font`; the cache is emptied once it holds more than 500 entries.
double activeTextWidth(const QString& text, const QFont& font);
std::size_t activeWidthCacheSize();
// A chip's width measured from its label alone (capped at 220).
double activeChipWidth(const ActiveItem& item, const QFont& font, bool compact = false);
// The wrap rows the widths take within `maxWidth`, 6 apart.
int activeRows(const std::vector<double>& widths, double maxWidth);
// How many leading chips show when at most two rows may: all when they (and `after`) fit, else as many as
// leave room on the second row for the overflow chip and the trailing button.
std::size_t fitInTwoRows(const std::vector<double>& widths, double maxWidth, double moreWidth,
                         std::optional<double> after = std::nullopt);

}  // namespace app::characters
