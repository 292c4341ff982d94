/*
 * Rebuilds a run of layout rows in two phases over two lists. Between `begin` and `end`, reusable
 * widgets move from `_rows` to `_next`; `end` then drops what is left in `_rows`, swaps the lists
 * and corrects the layout.
 */
#include "vtt_app/ui/keyed_rows.h"

#include <QBoxLayout>
#include <algorithm>

namespace app {

namespace {

void dropKeyedRow(QBoxLayout& column, QWidget* widget) {
  if (!widget) return;
  column.removeWidget(widget);
  // Deletion waits for the event loop, so until then the widget would still be painted at its old
  // place.
  widget->hide();
  widget->deleteLater();
}

}  // namespace

KeyedRows::KeyedRows(QBoxLayout& column, int at) : _column(column), _at(at) {}

void KeyedRows::begin() {
  _next.clear();
  _made = 0;
}

void KeyedRows::addErased(const QString& key, std::any shows, Same same, const std::function<QWidget*()>& make) {
  const auto old = std::ranges::find_if(_rows, [&](const Row& row) { return row.key == key; });
  // The pointer is null when the widget was deleted elsewhere or already taken, so a repeated key
  // makes a second widget.
  if (old != _rows.end() && old->widget && same(old->shows, shows)) {
    _next.push_back({key, std::move(shows), old->widget});
    old->widget = nullptr;  // taken
    return;
  }
  QWidget* made = make();
  ++_made;
  _next.push_back({key, std::move(shows), made});
}

void KeyedRows::end() {
  // What was not taken goes; the rest stand in the order given, moved only where they are out of place.
  for (Row& row : _rows) dropKeyedRow(_column, row.widget);
  _rows = std::move(_next);
  _next.clear();
  int index = _at;
  for (const Row& row : _rows) {
    QWidget* widget = row.widget;
    if (!widget) continue;
    QLayoutItem* item = index < _column.count() ? _column.itemAt(index) : nullptr;
    // From a, c to c, a only c is moved; a then already stands at its index.
    if (!item || item->widget() != widget) {
      if (_column.indexOf(widget) >= 0) _column.removeWidget(widget);
      _column.insertWidget(index, widget);
    }
    ++index;
  }
}

void KeyedRows::clear() {
  begin();
  end();
}

QWidget* KeyedRows::row(const QString& key) const {
  const auto found = std::ranges::find_if(_rows, [&](const Row& row) { return row.key == key; });
  return found == _rows.end() ? nullptr : found->widget.data();
}

}  // namespace app
