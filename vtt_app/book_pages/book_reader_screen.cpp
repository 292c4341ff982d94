/*
 * Puts a `BookReader` on a route of its own and ties it to the stored reading place. `open` waits
 * for the preferences first, because the page's constructor takes its starting place from whatever
 * value they hold at that moment. From then on a move of the reader goes through
 * `SimpleBookPlace`, whose callback hands it to the preferences for keeping. The editor is opened
 * by a coroutine of the page, which tells the reader the node the editor closed on.
 */
#include "vtt_app/book_pages/book_reader_screen.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/state/detached_task.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app {

SimpleBookPlace::SimpleBookPlace(std::optional<QString> nodeId, std::function<void(const std::optional<QString>&)> onMove)
    : _nodeId(std::move(nodeId)), _onMove(std::move(onMove)) {}

void SimpleBookPlace::move(std::optional<QString> nodeId) {
  // This also ends an echo: a listener that moves the place to the node it has just been told of
  // causes no second notice.
  if (nodeId == _nodeId) return;
  _nodeId = std::move(nodeId);
  if (_onMove) _onMove(_nodeId);
  _changes.notify();
}

platform::Subscription SimpleBookPlace::listen(std::function<void()> onChange) const { return _changes.add(std::move(onChange)); }

namespace {

class BookReaderPage final : public QWidget {
 public:
  BookReaderPage(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                 BookReaderScreen::StatBlockOpener showStatBlock)
      : _container(container), _campaignId(std::move(campaignId)), _campaignName(std::move(campaignName)) {
    setObjectName(QStringLiteral("book-reader-screen"));
    const auto& prefs = container.read(bookReaderPrefsProvider);
    std::optional<QString> stored = prefs.value() ? prefs.value()->placeOf(_campaignId) : std::nullopt;
    platform::ProviderContainer* keeping = &container;
    const QString id = _campaignId;
    // The callback holds the container and its own copy of the id, not the page, so keeping a
    // place needs nothing that dies with the page.
    _place = std::make_unique<SimpleBookPlace>(std::move(stored), [keeping, id](const std::optional<QString>& nodeId) {
      platform::detach(keeping->read(bookReaderPrefsProvider.notifier()).setPlace(id, nodeId), "Keeping the reading place",
                       AppLog::shared().failureSink(QStringLiteral("book")));
    });
    const QPointer<BookReaderPage> self = this;
    BookReaderActions actions{
        .edit = [self](const std::optional<QString>& nodeId) {
          if (self) platform::detach(self->edit(nodeId), "Opening the book editor", AppLog::shared().failureSink(QStringLiteral("book")));
        },
        .close = [self] {
          if (PageStack* stack = self ? PageStack::of(self) : nullptr) stack->maybePop();
        },
        .showStatBlock = [self, showStatBlock](const rules::ContentEntry& entry) {
          if (self && showStatBlock) showStatBlock(self, entry);
        },
        .backLabel = _campaignName};
    _reader = new BookReader(container, {.campaignId = _campaignId,
                                         .title = _campaignName,
                                         .place = _place.get(),
                                         .actions = std::move(actions),
                                         .measurer = container.read(bookReaderMeasurerProvider)});
    auto* backdrop = new TitleBackdrop(new TitleSettleIn(_reader, 0), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);
  }

  // The members are destroyed before `QWidget` deletes its children. Left to that order, `_place`
  // would be gone while the reader, a child widget, still listened to it.
  ~BookReaderPage() override {
    // The reader listens to the place: it goes first.
    delete _reader;
  }

  BookReader* reader() const { return _reader; }

 private:
  QCoro::Task<> edit(std::optional<QString> nodeId) {
    // The page can be closed while the editor is open, so after the wait it is reached only
    // through this guarded pointer.
    const QPointer<BookReaderPage> self = this;
    platform::ProviderContainer& container = _container;
    const std::optional<QString> closedOn =
        co_await BookEditorScreen::open(this, container, _campaignId, _campaignName, std::move(nodeId));
    if (self && self->_reader) self->_reader->returnedTo(closedOn);
  }

  platform::ProviderContainer& _container;
  QString _campaignId;
  QString _campaignName;
  std::unique_ptr<SimpleBookPlace> _place;
  // Guarded, so that it reads null if the reader is deleted elsewhere; the destructor's `delete`
  // then does nothing.
  QPointer<BookReader> _reader;
};

}  // namespace

QCoro::Task<> BookReaderScreen::open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                     QString campaignName, StatBlockOpener showStatBlock) {
  // `context` may be destroyed while the preferences load. In that case nothing is opened.
  const QPointer<QWidget> from = context;
  // The stored place is read before the page is made; prefs that can't be read open on the cover.
  try {
    auto prefs = container.read(bookReaderPrefsProvider.future());
    co_await std::move(prefs);
  } catch (...) {
  }
  if (!from) co_return;
  auto page = std::make_unique<BookReaderPage>(container, std::move(campaignId), std::move(campaignName), std::move(showStatBlock));
  QPointer<Route> route = openTitlePage(from, std::move(page), QStringLiteral("book-reader"));
  if (!route) co_return;
  // Holds the caller's task until the route gives its result.
  co_await route->result();
}

}  // namespace app
