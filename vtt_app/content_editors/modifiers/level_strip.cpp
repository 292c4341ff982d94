/*
 * Builds the strip's cells and works out the values that one edit leads to. An edit in a cell runs
 * through `typed` and `stripValuesAfter` to the host's callback, and the strip's own stored values
 * stay as they were until the host calls `setOptions`. `refresh` then brings text, enabled state
 * and digit filter of the cells in line with the options.
 */
#include "vtt_app/content_editors/modifiers/level_strip.h"

#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::content_editors {

namespace {

// Short lists read as empty text past their end; the index must not be negative.
QString stripValueAt(const QStringList& values, int index) { return index < values.size() ? values[index] : QString(); }

}  // namespace

QStringList stripValuesAfter(const QStringList& values, int level, const QString& typed) {
  QStringList next;
  for (int i = 0; i < kStripLevels; ++i) next.push_back(stripValueAt(values, i));
  const int index = level - 1;
  if (index < 0 || index >= kStripLevels) return next;
  const QString old = next[index];
  const QString value = typed.trimmed();
  next[index] = value;
  // The run is matched against the old value, not the new one: with 2, 2, 2, 3 and 4 typed at
  // level 1, indexes 1 and 2 still hold 2 and become 4, and the 3 ends the loop. Empty cells form
  // a run too.
  for (int i = index + 1; i < kStripLevels && next[i] == old; ++i) next[i] = value;
  return next;
}

LevelStrip::LevelStrip(LevelStripOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(styledLabel(_options.label, text.labelLarge, this));
  for (int row = 0; row < 2; ++row) {
    auto* cells = new WrapLayout(4, 4);
    for (int level = row * 10 + 1; level <= row * 10 + 10; ++level) {
      auto* cell = new QWidget(this);
      cell->setFixedWidth(cellWidth);
      auto* stack = new QVBoxLayout(cell);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(2);
      auto* number = styledLabel(QString::number(level), text.labelSmall.withColor(palette::secondary), cell);
      number->setAlignment(Qt::AlignHCenter);
      stack->addWidget(number);
      auto* field = new QLineEdit(stripValueAt(_options.values, level - 1), cell);
      field->setObjectName(QStringLiteral("%1-%2").arg(_options.label).arg(level));
      field->setAccessibleName(QStringLiteral("%1 at level %2").arg(_options.label).arg(level));
      field->setAlignment(Qt::AlignHCenter);
      field->setTextMargins(0, 0, 0, 0);
      applyTextStyle(*field, text.bodyMedium);
      // `textEdited` fires for the user's edits only, so the `setText` in `refresh` can't call
      // back into `typed`.
      connect(field, &QLineEdit::textEdited, this, [this, level](const QString& typedText) { typed(level, typedText); });
      stack->addWidget(field);
      cells->addWidget(cell);
      // Pushed in level order, which `cell` relies on when it looks up `level - 1`.
      _cells.push_back(field);
    }
    column->addLayout(cells);
  }
  refresh();
}

void LevelStrip::setOptions(LevelStripOptions options) {
  _options = std::move(options);
  refresh();
}

void LevelStrip::refresh() {
  for (int level = 1; level <= kStripLevels; ++level) {
    QLineEdit* field = cell(level);
    const QString value = stripValueAt(_options.values, level - 1);
    if (field->text() != value) field->setText(value);  // the caret goes to the end
    field->setEnabled(level >= _options.firstLevel);
    // Checking for a validator first keeps repeated refreshes from making a new one each time.
    if (_options.numbers && !field->validator()) {
      field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
      field->setInputMethodHints(Qt::ImhDigitsOnly);
    } else if (!_options.numbers && field->validator()) {
      delete field->validator();
      field->setValidator(nullptr);
      field->setInputMethodHints(Qt::ImhNone);
    }
  }
}

// The callback is copied because a `setOptions` call inside it replaces `_options`, and with it
// the function that would still be running.
void LevelStrip::typed(int level, const QString& text) {
  // Last: the host rebuilds the strip while it takes the values.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged(stripValuesAfter(_options.values, level, text));
}

}  // namespace app::content_editors
