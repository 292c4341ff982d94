#pragma once
// Read-only views of a creature's combined condition effects: the reminder lines of the conditions in force
// ("Can't take reactions · Incapacitated, from Stunned"; view key "condition-reminders") and the notes that
// apply to rolls (view key "condition-roll-notes"). Either takes no space when it has nothing to show.
#include <QMargins>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "vtt_rules/condition_effects.h"

class QVBoxLayout;

namespace app {

class ConditionReminders final : public QWidget {
 public:
  ConditionReminders(const rules::ConditionEffects& effects, QMargins padding, QWidget* parent = nullptr);
  // One line per reminder: the text, then the condition's label and what brought it.
  static std::vector<std::pair<QString, QString>> linesOf(const rules::ConditionEffects& effects);

  // Shows the reminders of other effects in place: a line whose words change is set again, the others stay.
  void refresh(const rules::ConditionEffects& effects);

 private:
  QVBoxLayout* _column;
  std::vector<QWidget*> _lines;
  std::vector<std::pair<QString, QString>> _shown;
  bool _built = false;
};

class ConditionRollNotes final : public QWidget {
 public:
  explicit ConditionRollNotes(const rules::ConditionEffects& effects, QWidget* parent = nullptr);
};

}  // namespace app
