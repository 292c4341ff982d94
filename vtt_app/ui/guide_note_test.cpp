#include "vtt_app/ui/guide_note.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "platform/state/completion.h"
#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// The file store of a folder of the test's own, whose first read completes only once the test releases it,
// so the notes stay loading for as long as the test looks at them.
class HeldGuideNotesStore final : public GuideNotesStore {
 public:
  explicit HeldGuideNotesStore(QString folder)
      : _file(std::make_shared<FileGuideNotesStore>([folder = std::move(folder)] { return folder; })) {}

  void release() { _released->settle(); }

  QCoro::Task<GuideNoteKeys> read() override {
    const auto released = _released;
    const auto file = _file;
    co_await released->wait();
    co_return co_await file->read();
  }
  QCoro::Task<> write(GuideNoteKeys keys) override { return _file->write(std::move(keys)); }

 private:
  std::shared_ptr<FileGuideNotesStore> _file;
  std::shared_ptr<platform::Completion<>> _released = std::make_shared<platform::Completion<>>();
};

// Guide notes on a page, their store held loading until `loaded`.
struct GuideNotePage {
  GuideNotePage() : kit({520, 400}) {
    page = new QWidget;
    column = new QVBoxLayout(page);
  }
  GuideNote* add(const QString& area, const QString& note) {
    auto* view = new GuideNote(container, {.area = area,
                                           .note = note,
                                           .title = QStringLiteral("What a pack is"),
                                           .body = QStringLiteral("A pack bundles maps, tokens and handouts so you "
                                                                  "can bring them into any campaign."),
                                           .padding = QMargins(0, 0, 0, 12)});
    column->addWidget(view);
    return view;
  }
  void show() {
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  void loaded() {
    store->release();
    testing_support::await(container.read(guideNotesProvider.future()));
  }

  QTemporaryDir folder;
  std::shared_ptr<HeldGuideNotesStore> store = std::make_shared<HeldGuideNotesStore>(folder.path());
  platform::ProviderContainer container{
      {platform::override(guideNotesStoreProvider, std::shared_ptr<GuideNotesStore>(store))}};
  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

TEST(GuideNote, ShowsOnceLoadedAndGotItHidesItEverywhereItIsShown) {
  GuideNotePage page;
  GuideNote* first = page.add("packs", "what-a-pack-is");
  GuideNote* again = page.add("packs", "what-a-pack-is");
  GuideNote* other = page.add("book-tab", "revealing");
  page.show();
  EXPECT_FALSE(first->isVisible());  // the store is still loading: nothing flashes up
  EXPECT_FALSE(other->isVisible());

  page.loaded();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); }));
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(first->objectName(), "guide-note-packs-what-a-pack-is");
  EXPECT_EQ(first->dismissButton()->objectName(), "guide-note-packs-what-a-pack-is-dismiss");
  EXPECT_EQ(first->dismissButton()->label(), "Got it");
  EXPECT_EQ(first->dismissButton()->height(), 28);
  testing_support::saveSnapshot(page.kit.window(), "guide-notes");

  QTest::mouseClick(first->dismissButton(), Qt::LeftButton, {}, first->dismissButton()->rect().center());
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(again->isVisible());
  EXPECT_TRUE(other->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QFile file(page.folder.filePath(FileGuideNotesStore::fileName));
    return file.open(QIODevice::ReadOnly) && file.readAll() == R"({"dismissed":["packs/what-a-pack-is"]})";
  }));
}

}  // namespace
}  // namespace app
