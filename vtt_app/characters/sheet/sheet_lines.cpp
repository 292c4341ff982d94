/*
 * Keeps a vertical column of widgets in step with a list of keyed lines. setLines() compares the
 * new list with the stored one and either rewrites label texts or rebuilds the column, while
 * line() looks a widget up by key. Both rely on _lines and _views having the same length and
 * order.
 */
#include "vtt_app/characters/sheet/sheet_lines.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

// Headings must match in full, since the update in place reaches only QLabels and could not
// retitle a SheetHeading.
bool sameShape(const std::vector<SheetLine>& a, const std::vector<SheetLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || (a[i].kind == SheetLine::Kind::heading && a[i] != b[i]))
      return false;
  }
  return true;
}

QWidget* sheetLineView(const SheetLine& line, QWidget* parent) {
  if (line.kind == SheetLine::Kind::heading) {
    auto* heading = new SheetHeading({.title = line.text, .first = line.first}, parent);
    heading->setObjectName(line.key);
    return heading;
  }
  const TextTheme& text = appTheme().text;
  QLabel* label = titleText(line.text, line.kind == SheetLine::Kind::muted ? text.bodyMedium.withColor(palette::secondary)
                                                                           : text.bodyMedium,
                            parent, false);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(line.key);
  return label;
}

}  // namespace

SheetLine SheetLine::heading(const QString& title, bool first) {
  // For example, "Other Notes" gets the key "heading-other-notes".
  return {Kind::heading, QStringLiteral("heading-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), title,
          first};
}

SheetLineList::SheetLineList(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(6);
}

void SheetLineList::setLines(std::vector<SheetLine> lines) {
  if (lines == _lines) return;
  if (sameShape(lines, _lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (auto* label = qobject_cast<QLabel*>(_views[i]); label && lines[i].text != _lines[i].text)
        label->setText(lines[i].text);
    }
  } else {
    // Deleting a widget at once also takes it out of the layout and off this parent.
    for (QWidget* view : _views) delete view;
    _views.clear();
    for (const SheetLine& line : lines) {
      QWidget* view = sheetLineView(line, this);
      _column->addWidget(view);
      _views.push_back(view);
    }
  }
  // Stored last, because the text comparison above still needs the old lines.
  _lines = std::move(lines);
}

QWidget* SheetLineList::line(const QString& key) const {
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    if (_lines[i].key == key) return _views[i];
  }
  return nullptr;
}

}  // namespace app::characters
