#include "vtt_app/book_pages/journal_column.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace app {

namespace {

int measureJournalRow(QWidget& row, int width) {
  int height = row.hasHeightForWidth() ? row.heightForWidth(width) : -1;
  if (height < 0) height = row.sizeHint().height();
  return std::clamp(height, row.minimumHeight(), row.maximumHeight());
}

// A row's layouts asked to be laid out while it was put together and shown. Done before the column
// listens to it, so that those requests do not come back as a change of the row's size.
void settleJournalRow(QWidget& row) {
  const QList<QWidget*> inside = row.findChildren<QWidget*>();
  for (auto at = inside.crbegin(); at != inside.crend(); ++at) QCoreApplication::sendPostedEvents(*at, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(&row, QEvent::LayoutRequest);
}

bool journalRowTakesTab(const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) != 0; }

// The widgets of `row` that Tab reaches, in the focus chain's order. A row's own widgets stand together in
// the chain: it joined the window's chain as one subtree.
std::vector<QWidget*> journalRowFocusables(QWidget& row) {
  std::vector<QWidget*> found;
  QWidget* at = &row;
  do {
    if (journalRowTakesTab(*at) && at->isEnabled()) found.push_back(at);
    at = at->nextInFocusChain();
  } while (at && at != &row && row.isAncestorOf(at));
  return found;
}

}  // namespace

JournalColumn::JournalColumn(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

JournalColumn::~JournalColumn() = default;

void JournalColumn::begin() {
  _next.clear();
  _made = 0;
  _keptFrom = 0;
  _reordered = false;
}

void JournalColumn::addErased(const QString& key, std::any shows, Same same, const std::function<QWidget*()>& make) {
  const auto old = _index.constFind(key);
  if (old != _index.constEnd()) {
    Row& kept = _rows[*old];
    if (kept.widget && same(kept.shows, shows)) {
      if (*old < _keptFrom) _reordered = true;
      _keptFrom = *old + 1;
      _next.push_back({key, std::move(shows), kept.widget, false, kept.width, kept.height});
      kept.widget = nullptr;  // taken
      return;
    }
  }
  QWidget* made = make();
  ++_made;
  _next.push_back({key, std::move(shows), made, true});
}

void JournalColumn::end() {
  for (Row& row : _rows) {
    if (!row.widget) continue;
    row.widget->removeEventFilter(this);
    row.widget->hide();
    row.widget->deleteLater();
  }
  _rows = std::move(_next);
  _next.clear();
  _index.clear();
  _index.reserve(static_cast<qsizetype>(_rows.size()));
  for (std::size_t i = 0; i < _rows.size(); ++i) _index.insert(_rows[i].key, i);
  // A made row is shown (and so polished) at the column's width before it is measured; the requests its
  // layouts posted meanwhile are settled first, so that the column hears only of later changes.
  bool madeAny = false;
  for (Row& row : _rows) {
    if (!row.fresh || !row.widget) continue;
    madeAny = true;
    row.widget->setParent(this);
    // Only the width: a label squashed below its contents margins loses them at its next style change.
    row.widget->resize(width(), row.widget->height());
    row.widget->show();
    settleJournalRow(*row.widget);
    row.widget->installEventFilter(this);
  }
  if (madeAny || _reordered) keepOrder(_reordered);
  place();
  for (std::size_t i = 0; i < _rows.size(); ++i) {
    Row& row = _rows[i];
    if (!row.fresh) continue;
    row.fresh = false;
    if (row.widget) keepFocusOrder(i);
  }
}

QWidget* JournalColumn::row(const QString& key) const {
  const auto found = _index.constFind(key);
  return found == _index.constEnd() ? nullptr : _rows[*found].widget.data();
}

void JournalColumn::keepOrder(bool reordered) {
  // A made row joins the end of the child list; each goes under the row shown below it, from the bottom up,
  // so the child order is the order shown.
  QWidget* below = nullptr;
  for (auto row = _rows.rbegin(); row != _rows.rend(); ++row) {
    if (!row->widget) continue;
    if (row->fresh) {
      if (below) {
        row->widget->stackUnder(below);
      } else {
        row->widget->raise();
      }
    }
    below = row->widget;
  }
  // Kept rows given in another order than before: stack them all again.
  if (!reordered) return;
  for (Row& row : _rows) {
    if (row.widget) row.widget->raise();
  }
}

void JournalColumn::keepFocusOrder(std::size_t index) {
  // A made row's controls joined the end of the window's focus chain; Tab should reach them after those of
  // the rows above and before those of the rows below.
  const std::vector<QWidget*> own = journalRowFocusables(*_rows[index].widget);
  if (own.empty()) return;
  QWidget* before = nullptr;
  for (std::size_t i = index; i-- > 0 && !before;) {
    if (!_rows[i].widget) continue;
    const std::vector<QWidget*> above = journalRowFocusables(*_rows[i].widget);
    if (!above.empty()) before = above.back();
  }
  if (!before) {
    for (std::size_t i = index + 1; i < _rows.size(); ++i) {
      if (!_rows[i].widget) continue;
      const std::vector<QWidget*> below = journalRowFocusables(*_rows[i].widget);
      if (below.empty()) continue;
      // Put the row's controls just before the first one below: after whatever precedes that one.
      before = below.front()->previousInFocusChain();
      break;
    }
  }
  if (!before) return;
  for (QWidget* widget : own) {
    QWidget::setTabOrder(before, widget);
    before = widget;
  }
}

void JournalColumn::place() {
  // Until shown the column's width is not yet the one it will have: measuring then would be done again.
  if (!isVisible()) return;
  const int width = this->width();
  int top = 0;
  for (Row& row : _rows) {
    QWidget* widget = row.widget;
    if (!widget) continue;
    if (row.width != width) {
      row.height = measureJournalRow(*widget, width);
      row.width = width;
      ++_measuredInAll;
    }
    const QRect wanted(0, top, width, row.height);
    if (widget->geometry() != wanted) widget->setGeometry(wanted);
    top += row.height;
  }
  if (top != _total) {
    _total = top;
    updateGeometry();
  }
}

QSize JournalColumn::sizeHint() const { return {0, _total}; }

QSize JournalColumn::minimumSizeHint() const { return sizeHint(); }

bool JournalColumn::event(QEvent* event) {
  // A row that asked for a new size was marked by the filter; the rest keep their heights.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

bool JournalColumn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    for (Row& row : _rows) {
      if (row.widget != watched) continue;
      row.width = -1;
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void JournalColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void JournalColumn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
}

}  // namespace app
