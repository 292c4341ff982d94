#include "vtt_app/book_pages/widget_unit_measurer.h"

#include <qcoro/qcorotimer.h>

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/ui/overlay.h"

namespace app {

namespace {

// One batch's views in a column of the text width, as tall as they want together and never taller, each
// stretched to the width. It is laid out but never painted, and takes no pointer, focus or accessibility.
class OffStageColumn final : public QWidget {
 public:
  explicit OffStageColumn(int width) : _width(width) {
    setObjectName(QStringLiteral("book-reader-off-stage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // Disabled widgets are left out of the focus chain; nothing here is painted, so the look does not matter.
    setEnabled(false);
    setUpdatesEnabled(false);
    markAsOffStage(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    setFixedWidth(_width);
  }

  void add(QWidget* view) { _column->addWidget(view); }
  void fit() { resize(_width, std::max(0, _column->hasHeightForWidth() ? _column->totalHeightForWidth(_width)
                                                                         : _column->totalSizeHint().height())); }

 protected:
  bool event(QEvent* event) override {
    // The column's own layout has already placed the views in the old height; growing or shrinking to
    // what they now want places them again.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) fit();
    return handled;
  }

 private:
  int _width;
  QVBoxLayout* _column = nullptr;
};

}  // namespace

WidgetUnitMeasurer::WidgetUnitMeasurer(OverlayOf overlay, Builder builder, Frame frame, std::size_t batch)
    : _overlay(std::move(overlay)),
      _builder(std::move(builder)),
      _frame(frame ? std::move(frame) : Frame(&nextTurn)),
      _batch(std::max<std::size_t>(1, batch)) {}

QCoro::Task<> WidgetUnitMeasurer::nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

QCoro::Task<std::vector<double>> WidgetUnitMeasurer::measure(std::vector<FlowUnitPtr> units, BookPageMetrics metrics,
                                                             std::function<bool()> stopped) {
  std::vector<double> heights;
  heights.reserve(units.size());
  for (std::size_t start = 0; start < units.size(); start += _batch) {
    if (stopped && stopped()) {
      heights.resize(units.size(), 0);
      co_return heights;
    }
    const std::size_t end = std::min(units.size(), start + _batch);
    std::vector<FlowUnitPtr> batch(units.begin() + static_cast<std::ptrdiff_t>(start),
                                   units.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<double> measured = co_await measureBatch(std::move(batch), metrics);
    heights.insert(heights.end(), measured.begin(), measured.end());
  }
  co_return heights;
}

QCoro::Task<std::vector<double>> WidgetUnitMeasurer::measureBatch(std::vector<FlowUnitPtr> batch, BookPageMetrics metrics) {
  QPointer<Overlay> overlay = _overlay ? _overlay() : nullptr;
  if (!overlay) throw std::runtime_error("Measuring the book's pages needs the reader's overlay.");
  const int width = readerTextWidth(metrics);
  QPointer<OffStageColumn> column = new OffStageColumn(width);
  std::vector<QPointer<QWidget>> keys;
  keys.reserve(batch.size());
  const auto removeColumn = [&overlay, &column] {
    if (overlay && column) {
      overlay->remove(column);
    } else if (column) {
      column->deleteLater();
    }
  };
  try {
    for (const FlowUnitPtr& unit : batch) {
      QWidget* view = _builder(unit, metrics);
      keys.emplace_back(view);
      if (view) column->add(view);
    }
    // Sized before it is shown, so showing it does not size it from its hint first.
    column->move(0, 0);
    column->fit();
    overlay->insert(column, {.offStage = true});
    column->show();
    for (int frame = 0; frame < kFramesPerBatch; ++frame) co_await _frame();
    if (!column) throw std::runtime_error("The reader's overlay went while its pages were measured.");
  } catch (...) {
    removeColumn();
    throw;
  }
  std::vector<double> heights;
  heights.reserve(keys.size());
  for (const QPointer<QWidget>& key : keys) {
    heights.push_back(key && key->parentWidget() == column ? std::max(0, key->height()) : 0);
  }
  removeColumn();
  co_return heights;
}

}  // namespace app
