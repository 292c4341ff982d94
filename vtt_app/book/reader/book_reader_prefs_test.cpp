/*
 * Runs the prefs notifier against a real file in a temporary folder. The fixture overrides the
 * store provider with a store that counts writes and passes them on, so the tests can check the
 * published state, the file's exact text and the number of writes. loaded() waits for the first
 * read; the test of a change while loading does without it, as it needs that read unfinished.
 */
#include "vtt_app/book/reader/book_reader_prefs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "testing/await.h"

namespace app {
namespace {

// A store over the real file that counts the writes that reach it.
class CountingStore final : public BookReaderStore {
 public:
  // The folder is captured by value, since the function is kept by the file store and outlives
  // this parameter.
  explicit CountingStore(QString folder) : _file([folder] { return folder; }) {}
  QCoro::Task<BookReaderPrefs> read() override { return _file.read(); }
  QCoro::Task<> write(BookReaderPrefs prefs) override {
    ++writes;
    return _file.write(std::move(prefs));
  }
  int writes = 0;

 private:
  FileBookReaderStore _file;
};

// The order of the members matters: the store needs the folder's path, and the container needs the
// store. They are destroyed in reverse, so the folder is removed last.
struct BookReaderPrefsTest : ::testing::Test {
  QTemporaryDir folder;
  std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>(folder.path());
  std::unique_ptr<platform::ProviderContainer> container = makeContainer();

  std::unique_ptr<platform::ProviderContainer> makeContainer() {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(bookReaderStoreProvider, std::shared_ptr<BookReaderStore>(store))});
  }
  QString filePath() const { return folder.filePath(FileBookReaderStore::fileName); }
  void writeFile(const QByteArray& text) {
    QFile file(filePath());
    // On failure this returns from the helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray fileText() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  BookReaderPrefsNotifier& prefs() { return container->read(bookReaderPrefsProvider.notifier()); }
  BookReaderPrefs loaded() { return testing_support::await(container->read(bookReaderPrefsProvider.future())); }
};

TEST_F(BookReaderPrefsTest, AMissingFileGivesThePanelAndNoPlacesAndWritesNothing) {
  const BookReaderPrefs first = loaded();
  EXPECT_EQ(first.view(), BookView::panel);
  EXPECT_TRUE(first.place().empty());
  // Both calls ask for what already holds: the view is the panel, and placeOf("c1") is none.
  testing_support::await(prefs().setView(BookView::panel));
  testing_support::await(prefs().setPlace("c1", std::nullopt));
  EXPECT_EQ(store->writes, 0);
  EXPECT_FALSE(QFileInfo::exists(filePath()));
}

TEST_F(BookReaderPrefsTest, ChangesRoundTripThroughTheFileAndRepeatsWriteOnce) {
  loaded();
  testing_support::await(prefs().setView(BookView::book));
  testing_support::await(prefs().setView(BookView::book));
  testing_support::await(prefs().setPlace("c1", QString("n1")));
  testing_support::await(prefs().setPlace("c2", QString("n2")));
  testing_support::await(prefs().setPlace("c2", QString("n2")));
  // One write each for the view, c1 and c2; the two repeats left before publish().
  EXPECT_EQ(store->writes, 3);
  // A campaign set again moves to the end.
  testing_support::await(prefs().setPlace("c1", QString("n3")));
  EXPECT_EQ(fileText(), R"({"view":"book","place":{"c2":"n2","c1":"n3"}})");

  container = makeContainer();  // the next start
  // The new container shares the store, so the write count goes on, but it has no state yet and
  // must read the prefs again.
  const BookReaderPrefs reread = loaded();
  EXPECT_EQ(reread.view(), BookView::book);
  EXPECT_EQ(reread.place(), (BookReaderPrefs::Places{{"c2", "n2"}, {"c1", "n3"}}));

  // Clearing a place removes the campaign's key.
  testing_support::await(prefs().setPlace("c2", std::nullopt));
  EXPECT_EQ(fileText(), R"({"view":"book","place":{"c1":"n3"}})");
  // The three from above, then c1 set again and c2 cleared; rereading added none.
  EXPECT_EQ(store->writes, 5);
}

TEST_F(BookReaderPrefsTest, AChangeIsPublishedBeforeItIsWritten) {
  loaded();
  int heard = 0;
  platform::Subscription listening = container->listen(bookReaderPrefsProvider, [&](const auto&) { ++heard; });
  // A task runs up to its first suspension as soon as it is called. With the prefs loaded, now()
  // has its answer without waiting, so setData() has run by the time the task is returned, before
  // anything is awaited here.
  QCoro::Task<> writing = prefs().setPlace("c1", QString("n1"));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(container->read(bookReaderPrefsProvider).value()->placeOf("c1"), QString("n1"));
  testing_support::await(std::move(writing));
}

TEST_F(BookReaderPrefsTest, AChangeWhileLoadingKeepsWhatTheFileHeld) {
  // The file must be there before prefs() is called, as that starts the first read.
  writeFile(R"({"view":"book","place":{"c1":"n1"}})");
  QCoro::Task<> placing = prefs().setPlace("c2", QString("n2"));  // the read is still running
  testing_support::await(std::move(placing));
  EXPECT_EQ(fileText(), R"({"view":"book","place":{"c1":"n1","c2":"n2"}})");
}

TEST_F(BookReaderPrefsTest, FilesOfOtherShapesReadAsFarAsTheyCan) {
  struct Case {
    QByteArray text;
    BookView view;
    BookReaderPrefs::Places place;
  };
  // In the case with four campaigns only c2 has a string as its place; the other three are skipped
  // without spoiling the view or c2.
  const std::vector<Case> cases = {
      {R"({"place":{"c1":"n1"}})", BookView::panel, {{"c1", "n1"}}},
      {R"({"view":"BOOK"})", BookView::panel, {}},
      {R"({"view":true,"place":{}})", BookView::panel, {}},
      {R"({"view":"book","place":{"c1":3,"c2":"n2","c3":{"id":"n3"},"c4":null}})", BookView::book, {{"c2", "n2"}}},
      // A list of places, or no object at all, is no file of ours.
      {R"({"view":"book","place":["c1","n1"]})", BookView::panel, {}},
      {R"(["book"])", BookView::panel, {}},
      {R"({"view":"book")", BookView::panel, {}},
      {"", BookView::panel, {}},
  };
  for (const Case& c : cases) {
    writeFile(c.text);
    // Read from the store itself, so no notifier state carries over from one case to the next.
    const BookReaderPrefs read = testing_support::await(store->read());
    EXPECT_EQ(read.view(), c.view) << c.text.toStdString();
    EXPECT_EQ(read.place(), c.place) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace app
