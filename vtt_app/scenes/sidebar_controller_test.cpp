#include "vtt_app/scenes/sidebar_controller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testing/await.h"

namespace app {
namespace {

using testing_support::await;

// A store held in memory whose first read waits until the test lets it end, and whose writes fail while
// `failing` holds.
class HeldSidebarStore final : public SidebarStore {
 public:
  QCoro::Task<std::optional<QByteArray>> read() override {
    const std::shared_ptr<platform::Completion<>> held = readHeld;
    if (held) co_await held->wait();
    // A copy: g++ 12 moves from a member named in co_return.
    std::optional<QByteArray> copy = bytes;
    co_return copy;
  }
  QCoro::Task<> write(QByteArray written) override {
    ++writes;
    if (failing) throw std::runtime_error("disk full");
    bytes = std::move(written);
    co_return;
  }

  std::optional<QByteArray> bytes;
  std::shared_ptr<platform::Completion<>> readHeld;
  bool failing = false;
  int writes = 0;
};

// A controller over a store that starts with `bytes`, once its first read has ended.
struct SidebarOverStore {
  explicit SidebarOverStore(std::optional<QByteArray> bytes = std::nullopt)
      : store(heldStoreWith(std::move(bytes))), controller(store) {
    await(settle());
  }
  static std::shared_ptr<HeldSidebarStore> heldStoreWith(std::optional<QByteArray> bytes) {
    auto held = std::make_shared<HeldSidebarStore>();
    held->bytes = std::move(bytes);
    return held;
  }
  QCoro::Task<> settle() {
    co_await controller.saved();
    // The read resumes from the event loop; one more turn lets it end.
    auto turn = std::make_shared<platform::Completion<>>();
    turn->settle();
    co_await turn->wait();
  }
  QByteArray stored() {
    await(controller.saved());
    return store->bytes.value_or(QByteArray("<none>"));
  }

  std::shared_ptr<HeldSidebarStore> store;
  SidebarController controller;
};

TEST(SidebarControllerFile, ReadsOnlyTwoLinesSeparatedByOneLineFeed) {
  struct Case {
    QByteArray bytes;
    bool open;
    std::optional<QString> tab;
  };
  const std::vector<Case> cases{
      {"open\nChat", true, QStringLiteral("Chat")},
      {"closed\nJournal", false, QStringLiteral("Journal")},
      {"closed\n", false, std::nullopt},
      {"open\n", true, std::nullopt},
      // Only exactly "closed" closes the panel.
      {"Closed\nChat", true, QStringLiteral("Chat")},
      {"shut\nParty", true, QStringLiteral("Party")},
      // Any other shape leaves the defaults: the panel open on the first tab.
      {"open\nChat\n", true, std::nullopt},
      {"closed", true, std::nullopt},
      {"closed\nChat\nParty", true, std::nullopt},
      // A carriage return belongs to the first line, which is then not "closed".
      {"closed\r\nChat", true, QStringLiteral("Chat")},
      {"", true, std::nullopt},
      {QByteArray("closed\n\xff\xfe", 9), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    SidebarOverStore sidebar(c.bytes);
    EXPECT_EQ(sidebar.controller.open(), c.open);
    EXPECT_EQ(sidebar.controller.tab(), c.tab);
  }
}

TEST(SidebarControllerFile, MissingLeavesTheDefaultsAndChangesWriteTheWholeState) {
  SidebarOverStore sidebar;
  EXPECT_TRUE(sidebar.controller.open());
  EXPECT_EQ(sidebar.controller.tab(), std::nullopt);
  EXPECT_EQ(sidebar.store->writes, 0);

  // With no tab stored the first press on the first tab only stores it; the second closes the panel.
  sidebar.controller.toggle(QStringLiteral("Chat"));
  EXPECT_EQ(sidebar.stored(), "open\nChat");
  sidebar.controller.toggle(QStringLiteral("Chat"));
  EXPECT_EQ(sidebar.stored(), "closed\nChat");
  sidebar.controller.toggle(QStringLiteral("Chat"));
  EXPECT_EQ(sidebar.stored(), "open\nChat");

  // Unremembered: shown, not written; the next saved change writes that label too.
  sidebar.controller.show(QStringLiteral("Scene"), false);
  EXPECT_EQ(sidebar.controller.tab(), QStringLiteral("Scene"));
  EXPECT_EQ(sidebar.stored(), "open\nChat");
  sidebar.controller.togglePanel();
  EXPECT_EQ(sidebar.stored(), "closed\nScene");

  sidebar.controller.hide();
  EXPECT_EQ(sidebar.stored(), "closed\nBook");
  EXPECT_TRUE(sidebar.controller.reveal());
  EXPECT_EQ(sidebar.stored(), "open\nChat");
  const int writes = sidebar.store->writes;
  EXPECT_FALSE(sidebar.controller.reveal());
  sidebar.controller.show(QStringLiteral("Chat"));  // no change: nothing is saved
  EXPECT_EQ(sidebar.stored(), "open\nChat");
  EXPECT_EQ(sidebar.store->writes, writes);
}

TEST(SidebarControllerFile, AReadThatEndsAfterTheFirstChangeIsIgnored) {
  auto store = std::make_shared<HeldSidebarStore>();
  store->bytes = QByteArray("closed\nJournal");
  store->readHeld = std::make_shared<platform::Completion<>>();
  SidebarController controller(store);
  int told = 0;
  platform::Subscription listening = controller.listen([&] { ++told; });
  controller.show(QStringLiteral("Party"));
  EXPECT_EQ(told, 1);
  store->readHeld->settle();
  await(controller.saved());
  QTest::qWait(30);
  EXPECT_TRUE(controller.open());
  EXPECT_EQ(controller.tab(), QStringLiteral("Party"));
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store->bytes, QByteArray("open\nParty"));

  // Untouched, a late read is taken and told once, and nothing is written.
  auto second = std::make_shared<HeldSidebarStore>();
  second->bytes = QByteArray("closed\nJournal");
  second->readHeld = std::make_shared<platform::Completion<>>();
  SidebarController untouched(second);
  int heard = 0;
  platform::Subscription hearing = untouched.listen([&] { ++heard; });
  second->readHeld->settle();
  EXPECT_TRUE(testing_support::waitUntil([&] { return heard == 1; }));
  EXPECT_FALSE(untouched.open());
  EXPECT_EQ(untouched.tab(), QStringLiteral("Journal"));
  EXPECT_EQ(second->writes, 0);
}

TEST(SidebarControllerFile, AFailedSaveIsDroppedLaterOnesStillSaveAndAChainedOneOutlivesTheController) {
  SidebarOverStore sidebar;
  sidebar.store->failing = true;
  sidebar.controller.show(QStringLiteral("Party"));
  EXPECT_EQ(sidebar.stored(), "<none>");
  sidebar.store->failing = false;
  sidebar.controller.show(QStringLiteral("Library"));
  EXPECT_EQ(sidebar.stored(), "open\nLibrary");

  // Saves run one after another, each writing the state as it is when it runs.
  auto store = std::make_shared<HeldSidebarStore>();
  std::shared_ptr<platform::Completion<>> tail;
  {
    SidebarController going(store);
    going.show(QStringLiteral("Party"));
    going.togglePanel();
    tail = std::make_shared<platform::Completion<>>();
    platform::detach(
        [](SidebarController& controller, std::shared_ptr<platform::Completion<>> done) -> QCoro::Task<> {
          co_await controller.saved();
          done->settle();
        }(going, tail),
        "Waiting for the saves", {});
    going.dispose();
    going.show(QStringLiteral("Chat"));  // disposed: changes nothing
  }
  EXPECT_TRUE(testing_support::waitUntil([&] { return store->writes == 2; }));
  EXPECT_EQ(store->bytes, QByteArray("closed\nParty"));
}

TEST(SidebarControllerFile, TheFileStoreReadsWhatItWroteAndFailsWithoutAFolder) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("support"));
  FileSidebarStore store(path);
  EXPECT_EQ(await(store.read()), std::nullopt);
  await(store.write(QByteArray("closed\n")));
  QFile written(QDir(path).filePath(FileSidebarStore::fileName));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("closed\n"));
  await(store.write(QByteArray("open\nChat")));
  EXPECT_EQ(await(store.read()), QByteArray("open\nChat"));

  // A folder in the file's place cannot be read or written; neither can a missing support folder.
  QDir(path).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(QDir(path).filePath(FileSidebarStore::fileName)));
  EXPECT_EQ(await(store.read()), std::nullopt);
  EXPECT_THROW(await(store.write(QByteArray("open\nChat"))), std::runtime_error);
  FileSidebarStore nowhere{QString()};
  EXPECT_EQ(await(nowhere.read()), std::nullopt);
  EXPECT_THROW(await(nowhere.write(QByteArray("open\nChat"))), std::runtime_error);
}

}  // namespace
}  // namespace app
