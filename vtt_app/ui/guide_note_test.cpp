/*
 * Tests guide notes against a file store in a temporary folder whose reads wait at a gate. The
 * fixture puts the notes on a page in a window. The test checks that nothing shows while the read
 * waits, opens the gate, then clicks one note's button and checks both the screen and the saved
 * file.
 */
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

// The file store in a folder of the test's own, whose reads wait until the test lets them through, so the
// loading state lasts as long as the test needs it.
struct HeldGuideNotesStore final : GuideNotesStore {
  explicit HeldGuideNotesStore(const QString& folder) : file([folder] { return folder; }) {}
  QCoro::Task<GuideNoteKeys> read() override {
    // The local copy keeps the gate alive for as long as this read waits on it.
    std::shared_ptr<platform::Completion<>> gate = held;
    QCoro::Task<> waiting = gate->wait();
    co_await std::move(waiting);
    QCoro::Task<GuideNoteKeys> reading = file.read();
    co_return co_await std::move(reading);
  }
  // Writes are not held back; they go straight to the file store.
  QCoro::Task<> write(GuideNoteKeys keys) override {
    QCoro::Task<> writing = file.write(std::move(keys));
    co_await std::move(writing);
  }

  FileGuideNotesStore file;
  std::shared_ptr<platform::Completion<>> held = std::make_shared<platform::Completion<>>();
};

// Guide notes on a page, their store in a folder of this test's own.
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
  // Call once, after adding the notes: the stretch goes below them, and the route takes ownership
  // of the page.
  void show() {
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  void loaded() {
    // The gate has to open before the await, since the provider's read is waiting on it.
    store->held->settle();
    testing_support::await(container.read(guideNotesProvider.future()));
  }

  // The order matters, as members are destroyed in reverse: the kit showing the notes goes before
  // the container, which must outlive them, and the folder goes last.
  QTemporaryDir folder;
  std::shared_ptr<HeldGuideNotesStore> store = std::make_shared<HeldGuideNotesStore>(folder.path());
  // The container sees the store by its base type; `store` keeps the full type so that loaded()
  // can reach the gate.
  platform::ProviderContainer container{
      {platform::override(guideNotesStoreProvider, std::shared_ptr<GuideNotesStore>(store))}};
  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

TEST(GuideNote, ShowsOnceLoadedAndGotItHidesItEverywhereItIsShown) {
  GuideNotePage page;
  GuideNote* first = page.add("packs", "what-a-pack-is");
  // The same area and note a second time, to show that closing one closes both.
  GuideNote* again = page.add("packs", "what-a-pack-is");
  GuideNote* other = page.add("book-tab", "revealing");
  page.show();
  EXPECT_FALSE(first->isVisible());  // the store is still loading: nothing flashes up
  EXPECT_FALSE(other->isVisible());

  page.loaded();
  QTest::qWait(10);
  ASSERT_TRUE(first->isVisible());
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(first->objectName(), "guide-note-packs-what-a-pack-is");
  EXPECT_EQ(first->dismissButton()->objectName(), "guide-note-packs-what-a-pack-is-dismiss");
  EXPECT_EQ(first->dismissButton()->label(), "Got it");
  // The standard style's button height.
  EXPECT_EQ(first->dismissButton()->height(), 28);
  testing_support::saveSnapshot(page.kit.window(), "guide-notes");

  QTest::mouseClick(first->dismissButton(), Qt::LeftButton, {}, first->dismissButton()->rect().center());
  // Checked with no wait in between: the notes must be gone when the click returns, without
  // waiting for the file.
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(again->isVisible());
  EXPECT_TRUE(other->isVisible());
  // The write finishes on its own time, so the file is polled. The key appears once although two
  // notes share it, and the whole text must match exactly.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QFile file(page.folder.filePath(FileGuideNotesStore::fileName));
    return file.open(QIODevice::ReadOnly) && file.readAll() == R"({"dismissed":["packs/what-a-pack-is"]})";
  }));
}

}  // namespace
}  // namespace app
