#pragma once
// Read-only views of a creature's combined condition effects: the reminder lines of the conditions in force
// ("Can't take reactions · Incapacitated, from Stunned"; view key "condition-reminders") and the notes that
// apply to rolls (view key "condition-roll-notes"). Either takes no space when it has nothing to show.
#include <QMargins>
#include <QWidget>

#include "vtt_rules/condition_effects.h"

namespace app {

class ConditionReminders final : public QWidget {
 public:
  ConditionReminders(const rules::ConditionEffects& effects, QMargins padding, QWidget* parent = nullptr);
  // One line per reminder: the text, then the condition's label and what brought it.
  static std::vector<std::pair<QString, QString>> linesOf(const rules::ConditionEffects& effects);
};

class ConditionRollNotes final : public QWidget {
 public:
  explicit ConditionRollNotes(const rules::ConditionEffects& effects, QWidget* parent = nullptr);
};

}  // namespace app
