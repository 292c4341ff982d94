#include "vtt_app/tabletop/tokens/condition_reminders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr QRgb reminderText = 0xFFE6DCC8;
constexpr QRgb reminderSource = 0xFFB3A893;

// A view with nothing to show is hidden, so a layout gives it no room.
void hideWhenEmpty(QWidget& view, bool empty) {
  if (empty) {
    view.setFixedSize(0, 0);
    view.hide();
  }
}

}  // namespace

std::vector<std::pair<QString, QString>> ConditionReminders::linesOf(const rules::ConditionEffects& effects) {
  std::vector<std::pair<QString, QString>> lines;
  for (const rules::ConditionReminderText& reminder : effects.reminders()) {
    std::string source = reminder.condition.label();
    if (reminder.condition.includedBy()) source += ", from " + *reminder.condition.includedBy();
    lines.emplace_back(QString::fromStdString(reminder.text), QString::fromStdString(source));
  }
  return lines;
}

ConditionReminders::ConditionReminders(const rules::ConditionEffects& effects, QMargins padding, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("condition-reminders"));
  const std::vector<std::pair<QString, QString>> lines = linesOf(effects);
  hideWhenEmpty(*this, lines.empty());
  if (lines.empty()) return;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding);
  column->setSpacing(0);
  const TextStyle& small = appTheme().text.bodySmall;
  for (const auto& [text, source] : lines) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    QLabel* said = styledLabel(text, small.withColor(QColor::fromRgba(reminderText)));
    said->setWordWrap(true);
    row->addWidget(said, 1, Qt::AlignTop);
    row->addWidget(styledLabel(QStringLiteral(" · ") + source, small.withColor(QColor::fromRgba(reminderSource))), 0,
                   Qt::AlignTop);
    column->addLayout(row);
  }
}

ConditionRollNotes::ConditionRollNotes(const rules::ConditionEffects& effects, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("condition-roll-notes"));
  const std::vector<std::string>& notes = effects.rollNotes();
  hideWhenEmpty(*this, notes.empty());
  if (notes.empty()) return;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const TextStyle style = appTheme().text.bodySmall.withColor(QColor::fromRgba(reminderSource));
  for (const std::string& note : notes) {
    QLabel* line = styledLabel(QString::fromStdString(note), style);
    line->setWordWrap(true);
    column->addWidget(line);
  }
}

}  // namespace app
