/*
 * Draws and measures a column of wrapped text lines from one cached table of line tops. The
 * layout's height questions, the rectangle of a line and painting go through `tops()`, so they
 * agree on where a line lies. The table holds one width at a time and is filled on demand. A font
 * or style change discards it and asks the layout to measure again.
 */
#include "vtt_app/packs/pack_line_list.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "vtt_app/ui/styled_label.h"

namespace app {

namespace {

// As a word-wrapped plain label aligns and wraps its text.
constexpr int lineFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

}  // namespace

PackLineList::PackLineList(std::vector<QString> lines, const TextStyle& style, QWidget* parent)
    : QWidget(parent), _lines(std::move(lines)) {
  applyTextStyle(*this, style);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  QStringList read;
  read.reserve(static_cast<qsizetype>(_lines.size()));
  for (const QString& line : _lines) read << line;
  setAccessibleDescription(read.join(QLatin1Char('\n')));
}

// Has one entry more than there are lines: heights 20, 40 and 20 give 0, 20, 60, 80. The reference
// is to the one cache, so a call with another width overwrites what it shows.
const std::vector<int>& PackLineList::tops(int width) const {
  if (width == _topsWidth) return _tops;
  _topsWidth = width;
  _tops.clear();
  _tops.reserve(_lines.size() + 1);
  const QFontMetrics metrics = fontMetrics();
  int top = 0;
  for (const QString& line : _lines) {
    _tops.push_back(top);
    top += metrics.boundingRect(0, 0, std::max(width, 1), 2000, lineFlags, line).height();
  }
  // The end of the last line; it also keeps `back()` valid for an empty list, whose height is then
  // 0.
  _tops.push_back(top);
  return _tops;
}

QRect PackLineList::lineRect(int index) const {
  const std::vector<int>& at = tops(width());
  if (index < 0 || index + 1 >= static_cast<int>(at.size())) return {};
  return QRect(0, at[index], width(), at[index + 1] - at[index]);
}

int PackLineList::heightForWidth(int width) const { return tops(width).back(); }

QSize PackLineList::sizeHint() const {
  int widest = 0;
  const QFontMetrics metrics = fontMetrics();
  for (const QString& line : _lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // As wide as the widest line, at most as wide as the page's column usually is.
  const int wide = std::min(widest, 600);
  return {wide, heightForWidth(wide)};
}

QSize PackLineList::minimumSizeHint() const { return {0, 0}; }

void PackLineList::paintEvent(QPaintEvent* event) {
  const std::vector<int>& at = tops(width());
  if (at.size() < 2) return;
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect dirty = event->rect();
  // The first line ending below the dirty area's top, then on until one starts below its bottom.
  auto first = std::upper_bound(at.begin(), at.end() - 1, dirty.top());
  // Steps back to the line holding the dirty top: with tops 0, 20, 60, 80 and a dirty top of 30,
  // the search stops at 60 and index becomes 1.
  int index = static_cast<int>(std::max<std::ptrdiff_t>(0, (first - at.begin()) - 1));
  for (; index + 1 < static_cast<int>(at.size()) && at[index] <= dirty.bottom(); ++index) {
    const QRect line(0, at[index], width(), at[index + 1] - at[index]);
    painter.drawText(line, lineFlags, _lines[index]);
  }
}

void PackLineList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // The cached heights belong to the old font.
    _topsWidth = -1;
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

}  // namespace app
