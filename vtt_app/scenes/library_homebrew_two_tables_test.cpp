// What the GM has just written reaches the open tables' Library tabs: a monster saved in the campaign, one
// saved in the GM's linked homebrew (and an item of it at the player's table), and, while the GM's homebrew
// is not used in the campaign, the tab's offer to use it, which brings its entries in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "runner/text_fit_check.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

constexpr auto homebrewBound = 10s;

class LibraryHomebrewAtTheTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, homebrewBound));
    for (SceneTableScreen* table : {tables->gmTable.data(), tables->playerTable.data()}) {
      ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, homebrewBound));
      ASSERT_TRUE(waitUntil([&] { return table->link().library().has_value(); }, homebrewBound));
    }
    gmId = tables->campaign->ownerId();
  }

  static LibraryPanel* libraryOf(SceneTableScreen& table) {
    table.showTab(QStringLiteral("Library"), false);
    QTest::qWait(1);
    return table.findChild<LibraryPanel*>(QStringLiteral("library-panel"));
  }

  static bool lists(const LibraryPanel& panel, const std::string& id) {
    const std::vector<QString> lines = panel.lines();
    return std::find(lines.begin(), lines.end(), QStringLiteral("row:") + QString::fromStdString(id)) != lines.end();
  }

  // The GM's monster of the sample's Ogre, renamed, written where `scope` stores it, as the monster editor does.
  std::string cryptOgreIn(const ContentScope& scope) {
    const rules::ContentEntry* ogre = tables->gmTable->link().library()->byId("ogre");
    EXPECT_NE(ogre, nullptr) << "the reference content has the Ogre";
    if (!ogre) return {};
    holding.push_back(tables->gm.listen(contentProvider(scope), [](const auto&) {}));
    await(tables->gm.read(contentProvider(scope).future()));
    ContentController& list = tables->gm.read(contentProvider(scope).notifier());
    const rules::ContentEntry made =
        await(list.create(ogre->data(), rules::ContentKind::monster, QStringLiteral("Crypt Ogre"), std::nullopt));
    return made.id();
  }

  static QWidget* offerOf(LibraryPanel& panel) {
    for (QWidget* each : panel.findChildren<QWidget*>(QStringLiteral("library-homebrew-offer"))) {
      if (each->isVisibleTo(&panel)) return each;
    }
    return nullptr;
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  QString gmId;
  std::vector<platform::Subscription> holding;
};

TEST_F(LibraryHomebrewAtTheTable, AMonsterSavedInTheCampaignIsListedAtOnceUnderAllAndCampaign) {
  LibraryPanel* panel = libraryOf(*tables->gmTable);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->section(), LibrarySection::monsters);
  const std::string id = cryptOgreIn(ContentScope::ofCampaign(*tables->campaign));
  ASSERT_TRUE(waitUntil([&] { return lists(*panel, id); }, homebrewBound)) << "listed without reopening the table";
  panel->setSource(LibrarySource::campaign);
  EXPECT_TRUE(lists(*panel, id));
  panel->setSource(LibrarySource::homebrew);
  EXPECT_FALSE(lists(*panel, id));
}

TEST_F(LibraryHomebrewAtTheTable, HomebrewNotUsedHereIsOfferedAndUsingItListsItAtBothTables) {
  LibraryPanel* panel = libraryOf(*tables->gmTable);
  ASSERT_NE(panel, nullptr);
  // The GM's older homebrew: the service gives every user a Moss Sprite of their own.
  const std::string sprite = "moss-sprite-" + gmId.toStdString();
  ASSERT_TRUE(waitUntil([&] { return offerOf(*panel) != nullptr; }, homebrewBound)) << "the tab says why it is missing";
  EXPECT_FALSE(lists(*panel, sprite));
  // Written in the GM's own homebrew (the hall's editor) while the table is open: missing for the same reason.
  const std::string ogre = cryptOgreIn(ContentScope::homebrew());
  EXPECT_FALSE(lists(*panel, ogre));
  QWidget* offer = offerOf(*panel);
  ASSERT_NE(offer, nullptr);
  testing_support::saveSnapshot(*panel, QStringLiteral("library-homebrew-offer"));
  runner::expectShownTextFits(*panel, QStringLiteral("library tab"));
  auto* note = offer->findChild<QLabel*>(QStringLiteral("library-homebrew-note"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("Your homebrew isn't used in this campaign, so its monsters and NPCs aren't listed."));
  // Only where the GM has homebrew of the section: none of its items, no offer there.
  panel->showSection(LibrarySection::items);
  EXPECT_EQ(offerOf(*panel), nullptr);
  panel->showSection(LibrarySection::monsters);
  ASSERT_NE(offerOf(*panel), nullptr);

  auto* use = offerOf(*panel)->findChild<BrindleButton*>(QStringLiteral("library-homebrew-use"));
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->label(), QStringLiteral("Use your homebrew here"));
  use->press();
  ASSERT_TRUE(waitUntil([&] { return lists(*panel, ogre); }, homebrewBound));
  EXPECT_TRUE(lists(*panel, sprite));
  panel->setSource(LibrarySource::homebrew);
  EXPECT_TRUE(lists(*panel, ogre));
  EXPECT_TRUE(lists(*panel, sprite));
  EXPECT_TRUE(waitUntil([&] { return offerOf(*panel) == nullptr; }, homebrewBound)) << "used now, nothing to offer";

  // Now linked: what the GM adds to the homebrew reaches the player's open Library at once.
  await(tables->gm.read(contentProvider(ContentScope::homebrew()).future()));
  ContentController& homebrew = tables->gm.read(contentProvider(ContentScope::homebrew()).notifier());
  const rules::ContentEntry lantern =
      await(homebrew.create(base::Json{{"category", "GEAR"}}, rules::ContentKind::item, QStringLiteral("Crypt Lantern"), std::nullopt));
  LibraryPanel* players = libraryOf(*tables->playerTable);
  ASSERT_NE(players, nullptr);
  players->showSection(LibrarySection::items);
  EXPECT_TRUE(waitUntil([&] { return lists(*players, lantern.id()); }, homebrewBound));
  EXPECT_EQ(offerOf(*players), nullptr) << "a player is never offered the link";
  panel->setSource(LibrarySource::all);
  panel->showSection(LibrarySection::items);
  EXPECT_TRUE(waitUntil([&] { return lists(*panel, lantern.id()); }, homebrewBound));
}

}  // namespace
}  // namespace app
