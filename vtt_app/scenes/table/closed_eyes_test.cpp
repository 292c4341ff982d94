#include "vtt_app/scenes/table/closed_eyes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "base/json.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using Ids = ClosedEyes::Ids;

// A remembered table over a settings file in a temporary folder, restored before the test goes on.
class ClosedEyesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  std::unique_ptr<TableSettings> open(std::optional<std::string> text = std::nullopt) {
    if (text) {
      QFile file(path());
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text->data(), static_cast<qint64>(text->size()));
    }
    auto settings = std::make_unique<TableSettings>(
        TableSettingsOptions{.remember = true, .storage = std::make_shared<TableSettingsFile>(path())});
    settle(*settings);
    return settings;
  }

  static void settle(TableSettings& settings) {
    settings.waitForDisk();
    // Delivers the restore's queued notice: one pass of the event loop may serve another source first.
    QCoreApplication::sendPostedEvents();
  }

  // What the file holds under the key, none when the key is absent.
  std::optional<std::string> stored() const {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const base::Json json = base::Json::parse(file.readAll().toStdString());
    if (!json.contains(key)) return std::nullopt;
    return json[key].get<std::string>();
  }

  QString path() const { return dir.filePath(QStringLiteral("table_settings.json")); }

  QTemporaryDir dir;
  const std::string key = "vision.closedEyes.c1.u1";
};

TEST_F(ClosedEyesTest, KeyNamesCampaignAndUserWithEmptyForNoUser) {
  EXPECT_EQ(ClosedEyes::key(QStringLiteral("c1"), "u1"), QStringLiteral("vision.closedEyes.c1.u1"));
  EXPECT_EQ(ClosedEyes::key(QStringLiteral("c1"), std::nullopt), QStringLiteral("vision.closedEyes.c1."));
}

TEST_F(ClosedEyesTest, EveryShownEyeClosedCountsAsAllOpen) {
  auto settings = open(R"({"vision.closedEyes.c1.u1": "a"})");
  ClosedEyes eyes(QStringLiteral("c1"), *settings, "u1");
  const Ids shown{"a", "b"};
  EXPECT_EQ(eyes.closedAmong(shown), Ids{"a"});
  EXPECT_FALSE(eyes.canClose("b", shown)) << "b is the last open eye";
  EXPECT_FALSE(eyes.canClose("a", shown)) << "already closed";
  EXPECT_FALSE(eyes.canClose("z", shown)) << "not shown";

  settings->set(QString::fromStdString(key), QStringLiteral("a,b"));
  EXPECT_EQ(eyes.value().value(), (Ids{"a", "b"}));
  EXPECT_TRUE(eyes.closedAmong(shown).empty());
  EXPECT_TRUE(eyes.canClose("a", shown)) << "with every eye counting as open, one may close";
}

TEST_F(ClosedEyesTest, StoredValueWithEmptyPiecesReadsItsIds) {
  auto settings = open(R"({"vision.closedEyes.c1.u1": ",a,,b,"})");
  ClosedEyes eyes(QStringLiteral("c1"), *settings, "u1");
  EXPECT_EQ(eyes.value().value(), (Ids{"a", "b"}));
}

TEST_F(ClosedEyesTest, ClosedEyeOffTheSceneStaysClosedAndTheLastOpeningRemovesTheKey) {
  auto settings = open();
  ClosedEyes eyes(QStringLiteral("c1"), *settings, "u1");
  int told = 0;
  const platform::Subscription listening = eyes.value().listen([&](const Ids&) { ++told; });
  const Ids own{"hero", "wolf", "owl"};

  eyes.set("wolf", {"hero", "wolf"}, own, false);
  EXPECT_EQ(told, 1);
  settle(*settings);
  EXPECT_EQ(stored(), "wolf");

  // The wolf leaves the scene; closing the owl keeps it closed, and the ids are stored sorted.
  eyes.set("owl", {"hero", "owl"}, own, false);
  EXPECT_EQ(eyes.value().value(), (Ids{"owl", "wolf"}));
  settle(*settings);
  EXPECT_EQ(stored(), "owl,wolf");

  eyes.set("owl", {"hero", "owl"}, own, false);
  EXPECT_EQ(told, 2) << "an unchanged set tells nobody";

  eyes.set("owl", {"hero", "owl", "wolf"}, own, true);
  eyes.set("wolf", {"hero", "owl", "wolf"}, own, true);
  EXPECT_TRUE(eyes.value().value().empty());
  settle(*settings);
  EXPECT_EQ(stored(), std::nullopt) << "no closed eye leaves no key";

  // Another table over the same file reads what this one wrote.
  eyes.set("hero", {"hero", "wolf"}, own, false);
  settle(*settings);
  auto again = open();
  EXPECT_EQ(ClosedEyes(QStringLiteral("c1"), *again, "u1").value().value(), Ids{"hero"});
}

TEST_F(ClosedEyesTest, GameVisionReadsTheClosedEyesUntilDisposed) {
  auto settings = open(R"({"vision.closedEyes.c1.u1": "hero"})");
  ClosedEyes eyes(QStringLiteral("c1"), *settings, "u1");
  TabletopGame game(TabletopGameOptions{.gm = false, .userId = "u1"});
  game.setClosedEyes(&eyes.value());
  ASSERT_TRUE(game.vision().closedEyesOf);
  EXPECT_EQ(game.vision().closedEyesOf(), Ids{"hero"});

  eyes.dispose();
  settings->set(QString::fromStdString(key), std::nullopt);
  EXPECT_EQ(eyes.value().value(), Ids{"hero"}) << "a disposed set no longer follows the settings";
  game.setClosedEyes(nullptr);
}

}  // namespace
}  // namespace app
