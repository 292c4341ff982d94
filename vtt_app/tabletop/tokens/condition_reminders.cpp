/*
 * Turns combined condition effects into read-only text views. linesOf makes text and source pairs,
 * and refresh compares them with the pairs shown last, then rewrites, adds or deletes line widgets
 * so that _lines and _shown end up matching index for index. Each reminder line uses the same
 * layout routine to measure and to paint, so its reported height fits what it draws. The roll
 * notes are built once in their constructor and are not refreshed. Either view shrinks to a
 * hidden, zero-sized widget when it has nothing to show.
 */
#include "vtt_app/tabletop/tokens/condition_reminders.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr QRgb reminderTextColour = 0xFFE6DCC8;
constexpr QRgb reminderSourceColour = 0xFFB3A893;

// One reminder as one wrapped run of plain text in two colours: the rule, then " · " and where it comes
// from. A laid-out text with formats, since other people's words are never read as markup.
class ConditionReminderLine final : public QWidget {
 public:
  ConditionReminderLine(const QString& text, const QString& source, const TextStyle& style, QWidget* parent = nullptr)
      : QWidget(parent), _font(style.font()) {
    setContentsMargins(0, 1, 0, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text, source);
  }

  void setText(const QString& text, const QString& source) {
    _whole = text + QStringLiteral(" · ") + source;
    QTextCharFormat said;
    said.setForeground(QColor::fromRgba(reminderTextColour));
    QTextCharFormat from;
    from.setForeground(QColor::fromRgba(reminderSourceColour));
    // The two ranges must meet and cover the whole string. With a text of 5 characters and a
    // source of 4, the separator adds 3, so _whole has 12 and the ranges are {0, 5} and {5, 7}:
    // the separator takes the source colour.
    const auto cut = static_cast<int>(text.size());
    _formats = {{0, cut, said}, {cut, static_cast<int>(_whole.size()) - cut, from}};
    setAccessibleName(_whole);
    updateGeometry();
    update();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QTextLayout layout;
    // The extra 2 pixels are the space above and below the text; paintEvent draws at y = 1 to
    // match. The width is kept at 1 or more for a layout that asks with 0.
    return static_cast<int>(std::ceil(layOut(layout, std::max(1, width)))) + 2;
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(_font);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_whole))), heightForWidth(10000)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 1));
  }

 private:
  double layOut(QTextLayout& layout, int width) const {
    layout.setText(_whole);
    layout.setFont(_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(_formats);
    layout.beginLayout();
    double y = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop. The heights
    // added on the way become the total that heightForWidth returns.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    return y;
  }

  QString _whole;
  QFont _font;
  QList<QTextLayout::FormatRange> _formats;
};

// A view with nothing to show is hidden, so a layout gives it no room.
void hideEmptyConditionView(QWidget& view, bool empty) {
  if (empty) {
    view.setFixedSize(0, 0);
    view.hide();
  }
}

// An emptied view that has something to show again.
void showConditionViewAgain(QWidget& view) {
  // setFixedSize(0, 0) pinned both the minimum and the maximum, so both have to be released or the
  // view would be shown with no size.
  view.setMinimumSize(0, 0);
  view.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  view.show();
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
    : QWidget(parent), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("condition-reminders"));
  _column->setContentsMargins(padding);
  _column->setSpacing(0);
  refresh(effects);
  _built = true;
}

void ConditionReminders::refresh(const rules::ConditionEffects& effects) {
  std::vector<std::pair<QString, QString>> lines = linesOf(effects);
  // The first call comes from the constructor, when _shown is still empty. Without the _built test
  // an empty first list would count as unchanged and the view would never be hidden.
  if (_built && lines == _shown) return;
  const bool wasEmpty = _shown.empty();
  while (_lines.size() > lines.size()) {
    // Deleting the widget also takes it out of _column, so only _lines needs its entry dropped.
    delete _lines.back();
    _lines.pop_back();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [text, source] = lines[i];
    if (i < _lines.size()) {
      // _shown still holds the previous pairs here, so it may only be replaced after this loop.
      if (i >= _shown.size() || _shown[i] != lines[i]) static_cast<ConditionReminderLine*>(_lines[i])->setText(text, source);
      continue;
    }
    auto* line = new ConditionReminderLine(text, source, appTheme().text.bodySmall, this);
    _column->addWidget(line);
    if (_built) line->show();
    _lines.push_back(line);
  }
  _shown = std::move(lines);
  hideEmptyConditionView(*this, _shown.empty());
  if (_built && wasEmpty && !_shown.empty()) showConditionViewAgain(*this);
}

ConditionRollNotes::ConditionRollNotes(const rules::ConditionEffects& effects, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("condition-roll-notes"));
  const std::vector<std::string>& notes = effects.rollNotes();
  hideEmptyConditionView(*this, notes.empty());
  if (notes.empty()) return;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const TextStyle style = appTheme().text.bodySmall.withColor(QColor::fromRgba(reminderSourceColour));
  for (const std::string& note : notes) {
    QLabel* line = styledLabel(QString::fromStdString(note), style);
    line->setWordWrap(true);
    column->addWidget(line);
  }
}

}  // namespace app
