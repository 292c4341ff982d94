#pragma once
// The reader's measurer: lays the units' own views out off screen, in the overlay of the reader's screen, so
// that pagination gets the heights the page will draw them at to the pixel. Units go in batches (24 unless
// told), each batch one column at the text width that is laid out over two turns of the event loop, read and removed;
// the column takes no pointer, focus or accessibility and is never painted.
//
//   auto measurer = std::make_shared<WidgetUnitMeasurer>([this] { return Overlay::of(this); },
//       [&](const FlowUnitPtr& unit, const BookPageMetrics& metrics) {
//         return new ReaderUnitView(container, {.unit = unit, .metrics = metrics, .layout = &layout});
//       });
#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <vector>

#include "vtt_app/book/reader/book_layout_controller.h"

namespace app {

class Overlay;

class WidgetUnitMeasurer final : public UnitMeasurer {
 public:
  static constexpr std::size_t kBatch = 24;
  static constexpr int kFramesPerBatch = 2;

  using OverlayOf = std::function<Overlay*()>;
  // The view of one unit exactly as a page draws it; the measurer takes it.
  using Builder = std::function<QWidget*(const FlowUnitPtr&, const BookPageMetrics&)>;
  // Completes after one frame; by default one turn of the event loop.
  using Frame = std::function<QCoro::Task<>()>;

  // `batch` units at most go in one column.
  WidgetUnitMeasurer(OverlayOf overlay, Builder builder, Frame frame = {}, std::size_t batch = kBatch);

  // One height per unit. `stopped` is asked before every batch; once it answers true, every unit not
  // measured yet gets 0. A batch's column is removed from the overlay whether it was read or failed.
  // Without an overlay, or when it goes while a batch waits, the call fails.
  QCoro::Task<std::vector<double>> measure(std::vector<FlowUnitPtr> units, BookPageMetrics metrics,
                                           std::function<bool()> stopped) override;

  // One turn of the event loop, in which posted layouts and view updates run.
  static QCoro::Task<> nextTurn();

 private:
  QCoro::Task<std::vector<double>> measureBatch(std::vector<FlowUnitPtr> batch, BookPageMetrics metrics);

  OverlayOf _overlay;
  Builder _builder;
  Frame _frame;
  std::size_t _batch;
};

}  // namespace app
