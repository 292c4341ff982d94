#pragma once
// The book reader as a page of its own, over the map backdrop: a campaign's book read full screen, at the
// place last read in that campaign (kept in "book_reader.json"), with a jump into the book editor that comes
// back on the section the editor closed on.
//
//   co_await BookReaderScreen::open(this, container, campaign.id(), campaign.name(), showStatBlock);
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/change_notice.h"
#include "platform/state/state.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book/reader/book_place.h"

class QWidget;

namespace rules {
class ContentEntry;
}

namespace app {

// A reading place of its own: a node id that tells `onMove` of every change.
class SimpleBookPlace final : public BookPlace {
 public:
  SimpleBookPlace(std::optional<QString> nodeId, std::function<void(const std::optional<QString>&)> onMove);

  std::optional<QString> nodeId() const override { return _nodeId; }
  // A new node is stored, told to `onMove` and then to the listeners; the same node does nothing.
  void move(std::optional<QString> nodeId) override;
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const override;

 private:
  std::optional<QString> _nodeId;
  std::function<void(const std::optional<QString>&)> _onMove;
  mutable platform::ChangeNotice _changes;
};

// The measurer every reader uses; none (the default): each reader measures with its own views.
inline const platform::Provider<std::shared_ptr<UnitMeasurer>> bookReaderMeasurerProvider{
    [](platform::Ref&) { return std::shared_ptr<UnitMeasurer>(); }};

class BookReaderScreen {
 public:
  // Opens a creature's page from a stat-block row.
  using StatBlockOpener = std::function<void(QWidget* context, const rules::ContentEntry& entry)>;

  // Pushes the route "book-reader" over the page of `context`; completes when it is closed.
  static QCoro::Task<> open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                            QString campaignName, StatBlockOpener showStatBlock = {});
};

}  // namespace app
