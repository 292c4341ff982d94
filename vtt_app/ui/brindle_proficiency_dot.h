#pragma once
// The kit's proficiency mark: a 14-wide slot holding nothing, one gold dot (proficient) or two (expertise).
// It takes no pointer, so the row or chip under it keeps its presses.
//
//   auto* dot = new BrindleProficiencyDot(rules::Proficiency::none, row);
//   dot->setProficiency(skill.proficiency);
#include <QSize>
#include <QWidget>

#include "vtt_rules/proficiency.h"

namespace app {

class BrindleProficiencyDot : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleProficiencyDot(rules::Proficiency proficiency = rules::Proficiency::none, QWidget* parent = nullptr);
  void setProficiency(rules::Proficiency proficiency);
  rules::Proficiency proficiency() const { return _proficiency; }
  QSize sizeHint() const override { return {14, 14}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  rules::Proficiency _proficiency;
};

}  // namespace app
