/*
 * Tests the run guide's step rules, its controller and its file store. The step rules are checked
 * with plain values. The controller tests use `HeldStore`, whose read stays pending until the test
 * answers it, so an action can be placed before the read ends. The file tests put a real
 * `FileRunGuideStore` on a temporary folder and check both what a new controller reads and the
 * exact text left on disk.
 */
#include "vtt_app/book/run_guide.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/state/completion.h"
#include "table_state/revealed_book.h"
#include "testing/await.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/run_guide_store.h"

namespace app {
namespace {

TEST(RunStep, EachStepTicksFromTheBookTheRevealsOrTheGmsLook) {
  const BookNode area(BookNodeFields{.id = "s1", .title = "Guard room", .areaKey = "B3"});
  const BookBlock block("b1", "s1", BlockType::readAloud, {{"markdown", "Hush."}}, 0);
  const AreaPin pin("p1", "s1", "scene-1", "B3", 10, 20);
  const Book written(true, BookHeader(), {area}, {block}, {});
  const Book pinned(true, BookHeader(), {area}, {}, {pin});
  // Paired with an empty book below: the reveal step counts the reveal itself, even when the book
  // holds no such pin.
  const auto pinRevealed = table_state::RevealedBook::fromSnapshot({{"revealed", {"p1"}}});
  const table_state::RevealedBook nothing;

  struct Case {
    const char* name;
    const Book& book;
    const table_state::RevealedBook& revealed;
    bool seen;
    std::vector<bool> done;  // write, pin, reveal, see
  };
  const std::vector<Case> cases = {
      {"an empty book", Book::empty(), nothing, false, {false, false, false, false}},
      {"a block written", written, nothing, false, {true, false, false, false}},
      {"a pin placed", pinned, nothing, false, {false, true, false, false}},
      {"a pin revealed alone", Book::empty(), pinRevealed, false, {false, false, true, false}},
      {"a look through a test player", Book::empty(), nothing, true, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    std::vector<bool> done;
    // Results are gathered in the order of `runSteps`, and the expected rows rely on that order: a
    // placed pin alone must give {false, true, false, false}.
    for (RunStep step : runSteps) done.push_back(runStepDone(step, c.book, c.revealed, c.seen));
    EXPECT_EQ(done, c.done) << c.name;
  }
  EXPECT_TRUE(runStepOptional(RunStep::see));
  EXPECT_FALSE(runStepOptional(RunStep::reveal));
}

// A store that answers the first read only when told to.
class HeldStore final : public RunGuideStore {
 public:
  QCoro::Task<bool> closed(QString) override {
    // The coroutine's own share of the completion keeps it alive while the read is suspended, even
    // if the store goes first.
    std::shared_ptr<platform::Completion<bool>> answer = _answer;
    co_return co_await answer->wait();
  }
  QCoro::Task<> setClosed(QString campaignId, bool closed) override {
    // A QCoro task starts running when called, so the write is recorded by the time the call
    // returns and a test can look at `writes` without waiting.
    writes.emplace_back(campaignId, closed);
    co_return;
  }
  void answer(bool closed) { _answer->settle(closed); }
  std::vector<std::pair<QString, bool>> writes;

 private:
  std::shared_ptr<platform::Completion<bool>> _answer = std::make_shared<platform::Completion<bool>>();
};

TEST(RunGuideController, OpenTogglesTheStepAndSeenIsNeverStored) {
  auto store = std::make_shared<HeldStore>();
  RunGuideController guide("c1", store);
  int heard = 0;
  platform::Subscription listening = guide.listen([&] { ++heard; });
  guide.open(RunStep::pin);
  EXPECT_EQ(guide.openStep(), RunStep::pin);
  guide.open(RunStep::pin);
  EXPECT_EQ(guide.openStep(), std::nullopt);
  guide.markSeen();
  EXPECT_TRUE(guide.seen());
  // One notification each for opening the step, closing it again and marking the guide seen.
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(store->writes.empty());
}

TEST(RunGuideController, AReopeningBeforeTheFirstReadKeepsTheGuideOpen) {
  auto store = std::make_shared<HeldStore>();
  // This second controller shows when the late answer has arrived: `guide` counts as loaded from
  // the reopening on, so waiting for it would prove nothing.
  auto untouchedStore = std::make_shared<HeldStore>();
  RunGuideController guide("c1", store);
  RunGuideController untouched("c1", untouchedStore);
  EXPECT_FALSE(guide.loaded());
  guide.reopen();
  EXPECT_TRUE(guide.loaded());
  store->answer(true);  // the late answer: closed
  untouchedStore->answer(true);  // woken after the first
  ASSERT_TRUE(testing_support::waitUntil([&] { return untouched.loaded(); }));
  EXPECT_TRUE(untouched.closed());
  EXPECT_FALSE(guide.closed());
  // The reopening stored its own false at once, and the late answer caused no further write.
  EXPECT_EQ(store->writes, (std::vector<std::pair<QString, bool>>{{"c1", false}}));
}

TEST(RunGuideController, AReadThatEndsAfterDisposalIsIgnored) {
  auto store = std::make_shared<HeldStore>();
  auto guide = std::make_unique<RunGuideController>("c1", store);
  int heard = 0;
  platform::Subscription listening = guide->listen([&] { ++heard; });
  auto controlStore = std::make_shared<HeldStore>();
  RunGuideController control("c1", controlStore);
  // Disposed while its read is still pending, but kept as an object so that its state can be asked
  // for below.
  guide->dispose();
  store->answer(true);
  controlStore->answer(true);  // woken after the first, so the first answer has arrived once this one has
  ASSERT_TRUE(testing_support::waitUntil([&] { return control.loaded(); }));
  EXPECT_FALSE(guide->loaded());
  EXPECT_EQ(heard, 0);
  guide.reset();
  store->answer(false);  // settled already: changes nothing
}

// Members are destroyed in reverse order, so the store, which waits for its queued jobs, goes
// before the folder those jobs write to.
struct RunGuideFileTest : ::testing::Test {
  QTemporaryDir folder;
  std::shared_ptr<FileRunGuideStore> store =
      std::make_shared<FileRunGuideStore>([path = folder.path()] { return path; });

  QString filePath() const { return folder.filePath(FileRunGuideStore::fileName); }
  // Opening for writing only truncates, so each text replaces the last one. The file closes as the
  // function returns, which puts the text on disk before the store reads it.
  void writeFile(const QByteArray& text) {
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray fileText() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A controller as a new opening of the table makes it, once it has read the file.
  std::unique_ptr<RunGuideController> opened(const QString& campaignId) {
    auto guide = std::make_unique<RunGuideController>(campaignId, store);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(testing_support::waitUntil([&] { return guide->loaded(); }));
    return guide;
  }
};

TEST_F(RunGuideFileTest, TheClosedFlagRoundTripsPerCampaign) {
  std::unique_ptr<RunGuideController> guide = opened("c1");  // no file yet
  EXPECT_FALSE(guide->closed());
  guide->close();
  EXPECT_TRUE(guide->closed());
  // This controller is a temporary that is gone when the statement ends; the file text below shows
  // that its write still lands.
  opened("c2")->close();
  EXPECT_TRUE(opened("c1")->closed());  // the read waits for both writes
  EXPECT_EQ(fileText(), R"({"c1":{"closed":true},"c2":{"closed":true}})");

  guide = opened("c1");
  guide->markSeen();
  guide->reopen();
  EXPECT_FALSE(opened("c1")->closed());
  EXPECT_FALSE(opened("c1")->seen());  // each opening starts unseen
  EXPECT_TRUE(opened("c2")->closed());
  EXPECT_EQ(fileText(), R"({"c1":{"closed":false},"c2":{"closed":true}})");
}

TEST_F(RunGuideFileTest, MissingAndBrokenFilesReadAsNotClosed) {
  EXPECT_FALSE(testing_support::await(store->closed("c1")));
  // The first three parse but hold no literal true inside an object entry, and the fourth has an
  // array at the top. The last three don't parse: a cut-off object, bytes that are not UTF-8, and
  // no text.
  const std::vector<QByteArray> broken = {
      R"({"c1":{"closed":"true"}})", R"({"c1":{"closed":1}})", R"({"c1":true})", R"([{"c1":{"closed":true}}])",
      R"({"c1":{"closed":true})",    "\xff\xfe",              "",
  };
  for (const QByteArray& text : broken) {
    writeFile(text);
    EXPECT_FALSE(testing_support::await(store->closed("c1"))) << text.toStdString();
  }
  // A write over a broken file starts afresh.
  writeFile(R"({"c2":{"closed":true})");
  // The cut-off text reads as none, so the edit begins from an empty object and the c2 entry is
  // gone afterwards.
  testing_support::await(store->setClosed("c1", true));
  EXPECT_EQ(fileText(), R"({"c1":{"closed":true}})");
  // A write keeps the other campaigns' entries as they were, whatever they hold.
  writeFile(R"({"c2":{"closed":true,"note":1},"c3":"odd"})");
  testing_support::await(store->setClosed("c1", false));
  // c1 comes last because the JSON object keeps the order in which keys were added instead of
  // sorting them.
  EXPECT_EQ(fileText(), R"({"c2":{"closed":true,"note":1},"c3":"odd","c1":{"closed":false}})");
}

}  // namespace
}  // namespace app
