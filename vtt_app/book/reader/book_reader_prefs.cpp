/*
 * Holds the reading prefs as a value, turns them to and from JSON, and publishes changes to them.
 * The notifier's build() reads the store and settles a completion with the result. setView() and
 * setPlace() get the current prefs from now(), which waits for that completion while loading; they
 * leave when nothing would change, and otherwise hand a changed copy to publish(), which sets the
 * state first and writes second.
 */
#include "vtt_app/book/reader/book_reader_prefs.h"

#include <algorithm>
#include <string>

namespace app {

namespace {

auto findPlace(BookReaderPrefs::Places& places, const QString& campaignId) {
  return std::find_if(places.begin(), places.end(), [&](const auto& entry) { return entry.first == campaignId; });
}

}  // namespace

QString bookViewName(BookView view) {
  return view == BookView::book ? QStringLiteral("book") : QStringLiteral("panel");
}

BookReaderPrefs::BookReaderPrefs(BookView view, Places place) : _view(view) {
  // c1:n1, c2:n2, c1:n3 ends as c1:n3, c2:n2. The list is this constructor's own copy, so its
  // strings can be moved out.
  for (auto& [campaignId, nodeId] : place) {
    auto found = findPlace(_place, campaignId);
    if (found != _place.end()) {
      found->second = std::move(nodeId);
    } else {
      _place.emplace_back(std::move(campaignId), std::move(nodeId));
    }
  }
}

std::optional<QString> BookReaderPrefs::placeOf(const QString& campaignId) const {
  for (const auto& [campaign, nodeId] : _place) {
    if (campaign == campaignId) return nodeId;
  }
  return std::nullopt;
}

BookReaderPrefs BookReaderPrefs::copyWith(std::optional<BookView> view, std::optional<Places> place) const {
  return BookReaderPrefs(view.value_or(_view), place ? std::move(*place) : _place);
}

BookReaderPrefs BookReaderPrefs::withPlace(const QString& campaignId, const std::optional<QString>& nodeId) const {
  Places place = _place;
  // Erasing before appending is what moves the campaign to the end: c1:n1, c2:n2 with n3 for c1
  // becomes c2:n2, c1:n3. Assigning to the entry found would keep the old order.
  std::erase_if(place, [&](const auto& entry) { return entry.first == campaignId; });
  if (nodeId) place.emplace_back(campaignId, *nodeId);
  return copyWith(std::nullopt, std::move(place));
}

base::Json BookReaderPrefs::toJson() const {
  base::Json place = base::Json::object();
  for (const auto& [campaignId, nodeId] : _place) place[campaignId.toStdString()] = nodeId.toStdString();
  base::Json json = base::Json::object();
  json["view"] = bookViewName(_view).toStdString();
  json["place"] = std::move(place);
  return json;
}

std::optional<BookReaderPrefs> BookReaderPrefs::fromJson(const base::Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto view = json.find("view");
  // The type is checked first because get_ref may only ask for a string where the value is one.
  const bool book = view != json.end() && view->is_string() && view->get_ref<const std::string&>() == "book";
  Places place;
  const auto stored = json.find("place");
  if (stored != json.end()) {
    if (!stored->is_object()) return std::nullopt;
    for (const auto& [campaignId, nodeId] : stored->items()) {
      if (!nodeId.is_string()) continue;
      place.emplace_back(QString::fromStdString(campaignId),
                         QString::fromStdString(nodeId.get_ref<const std::string&>()));
    }
  }
  return BookReaderPrefs(book ? BookView::book : BookView::panel, std::move(place));
}

FileBookReaderStore::FileBookReaderStore(SupportJsonFile::Folder folder) : _file(fileName, std::move(folder)) {}

QCoro::Task<BookReaderPrefs> FileBookReaderStore::read() {
  QCoro::Task<std::optional<base::Json>> reading = _file.read();
  const std::optional<base::Json> json = co_await std::move(reading);
  // No JSON from the file and JSON of the wrong shape both end as the defaults.
  std::optional<BookReaderPrefs> prefs = json ? BookReaderPrefs::fromJson(*json) : std::nullopt;
  co_return prefs.value_or(BookReaderPrefs());
}

QCoro::Task<> FileBookReaderStore::write(BookReaderPrefs prefs) {
  QCoro::Task<> writing = _file.write(prefs.toJson());
  co_await std::move(writing);
}

QCoro::Task<BookReaderPrefs> BookReaderPrefsNotifier::build(platform::Ref& ref) {
  std::shared_ptr<BookReaderStore> store = ref.watch(bookReaderStoreProvider);
  _store = store;
  auto firstRead = std::make_shared<platform::Completion<BookReaderPrefs>>();
  // Stored before the first co_await, so that a change asked for while the read runs finds
  // something to wait on.
  _firstRead = firstRead;
  BookReaderPrefs prefs;
  try {
    QCoro::Task<BookReaderPrefs> reading = store->read();
    prefs = co_await std::move(reading);
  } catch (...) {
    // A failed read counts as the defaults. The completion below has to settle in this case too,
    // or changes waiting in now() would never go on.
    prefs = BookReaderPrefs();
  }
  // Wakes changes asked for while loading from the event loop, once these prefs are the state.
  firstRead->settle(prefs);
  co_return prefs;
}

// None tells the caller that the notifier is no longer mounted and the change must be dropped.
// That is checked again after the wait, since it can happen while the read runs.
QCoro::Task<std::optional<BookReaderPrefs>> BookReaderPrefsNotifier::now() {
  auto alive = keepAlive();
  if (!mounted()) co_return std::nullopt;
  if (const std::optional<BookReaderPrefs>& held = state().value()) co_return *held;
  std::shared_ptr<platform::Completion<BookReaderPrefs>> firstRead = _firstRead;
  if (!firstRead) co_return BookReaderPrefs();
  BookReaderPrefs read = co_await firstRead->wait();
  if (!mounted()) co_return std::nullopt;
  // A change that came first while this one waited is the state by now.
  if (const std::optional<BookReaderPrefs>& held = state().value()) co_return *held;
  co_return read;
}

QCoro::Task<> BookReaderPrefsNotifier::setView(BookView view) {
  auto alive = keepAlive();
  QCoro::Task<std::optional<BookReaderPrefs>> current = now();
  const std::optional<BookReaderPrefs> prefs = co_await std::move(current);
  // From here to setData() in publish() nothing suspends, so no other change can come between the
  // prefs compared here and the ones published, and none is overwritten.
  if (!prefs || !mounted() || prefs->view() == view) co_return;
  QCoro::Task<> publishing = publish(prefs->copyWith(view));
  co_await std::move(publishing);
}

// The arguments are taken by value because the coroutine may suspend in now() and go on after the
// caller's strings are gone.
QCoro::Task<> BookReaderPrefsNotifier::setPlace(QString campaignId, std::optional<QString> nodeId) {
  auto alive = keepAlive();
  QCoro::Task<std::optional<BookReaderPrefs>> current = now();
  const std::optional<BookReaderPrefs> prefs = co_await std::move(current);
  if (!prefs || !mounted() || prefs->placeOf(campaignId) == nodeId) co_return;
  QCoro::Task<> publishing = publish(prefs->withPlace(campaignId, nodeId));
  co_await std::move(publishing);
}

QCoro::Task<> BookReaderPrefsNotifier::publish(BookReaderPrefs prefs) {
  std::shared_ptr<BookReaderStore> store = _store;
  // The state gets a copy before the prefs are moved into the write, and listeners need not wait
  // for the disk.
  setData(prefs);
  if (!store) co_return;
  QCoro::Task<> writing = store->write(std::move(prefs));
  co_await std::move(writing);
}

}  // namespace app
