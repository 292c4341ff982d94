/*
 * Checks how single book blocks draw and what their buttons do, with the campaign, scene and roll
 * tables stored in a local service. The fixture builds one kit page whose column takes rows
 * through row(), and blockOf() makes the blocks from JSON bodies. The link and table tests build
 * their rows first, wait until the data a row names has loaded, and only then read its lines,
 * buttons and tooltips. Presses land in vectors or a counter held by the test, so a callback is
 * checked by what it recorded.
 */
#include "vtt_app/book_pages/book_block_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The GM's campaign "Ash" with the scene "Hall", the roll tables "Loot" (two rows) and "Empty", and a goblin
// in its content; blocks are drawn on a kit page as the Book tab draws them.
class BookBlockViewOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The campaign comes first because the scene, the tables and the goblin are filed under its id.
  // The tests put the ids kept here into block bodies, so all of it has to be stored before a test
  // body starts.
  BookBlockViewOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    loot = local.addRollTable(campaign, QStringLiteral("Loot"), {{1, QStringLiteral("A coin")}, {2, QStringLiteral("A key")}});
    empty = local.addRollTable(campaign, QStringLiteral(""));
    base::Json goblin = testing_support::sampleContentEntry("MONSTER", "goblin-ash", "Goblin",
                                                             {{"type", "Humanoid"}, {"sizes", {"SMALL"}}, {"challengeRating", "1/4"},
                                                              {"hitPoints", 7}, {"armorClass", 15}, {"speeds", {{"WALK", 30}}}});
    // The last test's stat block names the goblin by this key, so a different key here would leave
    // that test waiting for a heading that never comes.
    goblin["key"] = "goblin";
    goblin["source"] = "CUSTOM";
    goblin["campaignId"] = campaign.toStdString();
    local.addCampaignEntry(campaign, std::move(goblin));
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The stretch takes the spare height below the rows. It has to stay the column's last item,
    // since row() counts back from it.
    column->addStretch(1);
    // The route takes ownership of the page here. The page and column members only borrow from
    // then on, and must not be deleted by a test.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  BookBlock blockOf(const QString& id, BlockType type, base::Json body) {
    return BookBlock(id, QStringLiteral("n1"), type, std::move(body), 0);
  }
  template <class Row>
  Row* row(BookBlock block, BookBlockActions actions) {
    // The row gets the page as its parent, so Qt deletes it with the page and the caller only
    // borrows the pointer. Block and actions are taken by value, which lets a test pass the same
    // actions to several rows.
    auto* made = new Row(gm(), campaign, std::move(block), BrindleRichSize::medium, std::move(actions), page);
    // The index count() - 1 is that of the closing stretch: with only the stretch there the first
    // row goes in at 0, the next at 1, so rows stand in the order they were made.
    column->insertWidget(column->count() - 1, made);
    return made;
  }

  // As a member of the derived class the window is destroyed before the base fixture, whose
  // signed-in containers the widgets were built on.
  KitTestWindow kit{{520, 900}, ReduceMotion::on};
  QString campaign, hall, loot, empty;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

// Five rows stand side by side for five cases: a label of its own, no label, a scene id the
// campaign doesn't have, no scene id at all, and a good scene id with no openScene action.
TEST_F(BookBlockViewOnLocalService, ASceneLinkNamesItsSceneAndGoesThereOnlyWhenItCan) {
  std::vector<QString> opened;
  const BookBlockActions going{.source = QStringLiteral("book-reader"),
                               .openScene = [&](const SceneInfo& scene) { opened.push_back(scene.name()); }};
  SceneLinkRow* labelled = row<SceneLinkRow>(blockOf("l1", BlockType::sceneLink, {{"sceneId", hall.toStdString()}, {"label", "Down the stairs"}}), going);
  SceneLinkRow* named = row<SceneLinkRow>(blockOf("l2", BlockType::sceneLink, {{"sceneId", hall.toStdString()}}), going);
  SceneLinkRow* missing = row<SceneLinkRow>(blockOf("l3", BlockType::sceneLink, {{"sceneId", "deleted"}}), going);
  SceneLinkRow* unpicked = row<SceneLinkRow>(blockOf("l4", BlockType::sceneLink, base::Json::object()), going);
  SceneLinkRow* still = row<SceneLinkRow>(blockOf("l5", BlockType::sceneLink, {{"sceneId", hall.toStdString()}}), {});
  // Has to be read before the first wait. Until the scene list is in, a row can't tell a deleted
  // scene from one not loaded yet, so it shows an ellipsis and no verdict.
  EXPECT_EQ(missing->firstLine(), QStringLiteral("\u2026")) << "while the scenes load";
  // One row showing its scene's name proves that the scenes have arrived, which the checks on the
  // other rows rely on.
  ASSERT_TRUE(waitUntil([&] { return named->firstLine() == QStringLiteral("Hall"); }));

  EXPECT_EQ(labelled->objectName(), QStringLiteral("book-reader-scene-link-l1"));
  EXPECT_EQ(labelled->firstLine(), QStringLiteral("Down the stairs"));
  // A label takes the first line and moves the scene's name to the second. Without a label the
  // name itself goes first and the second line stays empty.
  EXPECT_EQ(labelled->secondLine(), QStringLiteral("Hall"));
  EXPECT_EQ(named->secondLine(), QString());
  EXPECT_EQ(missing->firstLine(), QStringLiteral("Missing scene"));
  EXPECT_EQ(missing->secondLine(), QStringLiteral("It's no longer one of this campaign's scenes."));
  EXPECT_EQ(missing->findChild<BrindleButton*>(), nullptr);
  EXPECT_EQ(unpicked->firstLine(), QStringLiteral("No scene picked yet"));
  EXPECT_EQ(still->findChild<BrindleButton*>(), nullptr) << "no Go to without the action";
  // The button's name is made of the actions' source and the block's id, here "book-reader" and
  // "l1".
  auto* goTo = labelled->findChild<BrindleButton*>(QStringLiteral("book-reader-go-to-scene-l1"));
  ASSERT_NE(goTo, nullptr);
  EXPECT_EQ(goTo->toolTip(), QStringLiteral("Look at Hall. Your players stay where they are."));
  goTo->press();
  // Comparing the whole vector also proves that one press calls the action once.
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("Hall")});
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-scene-link-rows"));
}

TEST_F(BookBlockViewOnLocalService, ATableRowCountsItsRowsAndRollsOnlyATableWithRows) {
  std::vector<QString> rolled;
  // No source is given here, so the object names below start with "book-table", without the
  // "book-reader" prefix of the scene link test.
  const BookBlockActions rolling{.rollTable = [&](const RollTable& table) { rolled.push_back(table.id()); }};
  TableBlockRow* full = row<TableBlockRow>(blockOf("t1", BlockType::table, {{"tableId", loot.toStdString()}}), rolling);
  TableBlockRow* bare = row<TableBlockRow>(blockOf("t2", BlockType::table, {{"tableId", empty.toStdString()}}), rolling);
  TableBlockRow* missing = row<TableBlockRow>(blockOf("t3", BlockType::table, {{"tableId", "deleted"}}), rolling);
  TableBlockRow* unpicked = row<TableBlockRow>(blockOf("t4", BlockType::table, base::Json::object()), rolling);
  ASSERT_TRUE(waitUntil([&] { return full->firstLine() == QStringLiteral("Loot"); }));

  EXPECT_EQ(full->objectName(), QStringLiteral("book-table-t1"));
  EXPECT_EQ(full->secondLine(), QStringLiteral("2 rows"));
  // This button is named after the table's id, not the block's, unlike the scene link's button.
  auto* roll = full->findChild<BrindleButton*>(QStringLiteral("book-table-roll-") + loot);
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->toolTip(), QStringLiteral("Roll Loot: the row goes to chat"));
  roll->press();
  EXPECT_EQ(rolled, std::vector<QString>{loot});

  EXPECT_EQ(bare->firstLine(), QStringLiteral("Untitled table"));
  EXPECT_EQ(bare->secondLine(), QStringLiteral("0 rows"));
  // A table without rows keeps its button, disabled and with a tooltip that says why. A table that
  // is missing has no button at all.
  auto* none = bare->findChild<BrindleButton*>(QStringLiteral("book-table-roll-") + empty);
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->isEnabledPress());
  EXPECT_EQ(none->toolTip(), QStringLiteral("Add rows to roll it"));
  EXPECT_EQ(missing->firstLine(), QStringLiteral("Missing table"));
  EXPECT_EQ(missing->secondLine(), QStringLiteral("It's no longer one of this campaign's tables."));
  EXPECT_EQ(missing->findChild<BrindleButton*>(), nullptr);
  EXPECT_EQ(unpicked->firstLine(), QStringLiteral("No table picked yet"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-table-rows"));
}

TEST_F(BookBlockViewOnLocalService, APictureBlockIsOpenableOnlyWithAPicture) {
  int opened = 0;
  const auto opener = [&](const BookBlock&) -> QCoro::Task<void> {
    ++opened;
    co_return;
  };
  // The body has no asset and no alt text, and its caption is only two spaces, so the open label
  // falls back to "the picture". The second view's alt text gives "View A map full size" instead.
  auto* without = new BookBlockView(gm(), {.block = blockOf("i1", BlockType::image, {{"caption", "  "}}),
                                           .campaignId = campaign,
                                           .openPicture = opener},
                                    page);
  column->insertWidget(0, without);
  auto* picture = static_cast<BookImageView*>(without->content());
  EXPECT_EQ(picture->shown(), BookImageView::Shown::none);
  EXPECT_FALSE(static_cast<bool>(picture->options().open)) << "no picture, nothing to open";
  EXPECT_EQ(picture->options().openLabel, QStringLiteral("View the picture full size"));
  EXPECT_EQ(picture->options().openKey, QStringLiteral("book-image-expand-i1"));

  // This view is not put in the column: only its options are read. Deleting it at the end also
  // takes it off its parent, so the page won't delete it a second time.
  auto* with = new BookBlockView(gm(), {.block = blockOf("i2", BlockType::image, {{"assetId", "a1"}, {"alt", "A map"}}),
                                        .campaignId = campaign,
                                        .openPicture = opener},
                                 page);
  auto* openable = static_cast<BookImageView*>(with->content());
  // Stops the test when there is no opener, because it is called a few lines further down.
  ASSERT_TRUE(static_cast<bool>(openable->options().open));
  EXPECT_EQ(openable->options().openLabel, QStringLiteral("View A map full size"));
  // The opener has no await of its own, so the counter is expected to stand at 1 right after the
  // call, with no waiting.
  platform::detach(openable->options().open(), "test", {});
  EXPECT_EQ(opened, 1);
  delete with;
}

// Every block type at the three sizes on both surfaces, as the reader, the Book tab and the Journal draw them.
TEST_F(BookBlockViewOnLocalService, DrawsEveryTypeAtEverySizeOnBothSurfaces) {
  // The order and the ids both matter below: views[1] must be the read-aloud and views[2] the
  // sidebar, as their contents are cast to those types, and "m" ends the name of the monster
  // button.
  const std::vector<BookBlock> blocks{
      blockOf("x", BlockType::text, {{"markdown", "The goblins in the loft hear anyone who crosses the **yard**."}}),
      blockOf("r", BlockType::readAloud, {{"markdown", "Weeds push up between the flagstones. The wheel creaks."}}),
      blockOf("s", BlockType::sidebar, {{"variant", "LORE"}, {"title", "The miller"}, {"markdown", "He left in the spring."}}),
      blockOf("i", BlockType::image, {{"caption", "The mill"}}),
      blockOf("m", BlockType::statBlock, {{"monsterKey", "goblin"}, {"count", 2}, {"note", "Behind the sacks."}}),
      blockOf("l", BlockType::sceneLink, {{"sceneId", hall.toStdString()}, {"label", "Down the stairs"}}),
      blockOf("t", BlockType::table, {{"tableId", loot.toStdString()}})};
  struct Look {
    BrindleRichSize size;
    BookSurface surface;
    const char* name;
  };
  for (const Look& look : {Look{BrindleRichSize::small, BookSurface::panel, "small-panel"},
                           Look{BrindleRichSize::medium, BookSurface::panel, "medium-panel"},
                           Look{BrindleRichSize::large, BookSurface::panel, "large-panel"},
                           Look{BrindleRichSize::small, BookSurface::page, "small-page"},
                           Look{BrindleRichSize::medium, BookSurface::page, "medium-page"},
                           Look{BrindleRichSize::large, BookSurface::page, "large-page"}}) {
    // Each look gets a page of its own, pushed on top of the earlier ones. The searches below
    // start from this page, so they can't find a row of an earlier look.
    auto* shown = new QWidget;
    auto* blocksColumn = new QVBoxLayout(shown);
    blocksColumn->setContentsMargins(16, 16, 16, 16);
    blocksColumn->setSpacing(12);
    std::vector<BookBlockView*> views;
    for (const BookBlock& block : blocks) {
      // The actions do nothing, but they have to be set: a scene link without its action, for one,
      // draws no button, and the snapshots would lack it.
      views.push_back(new BookBlockView(gm(), {.block = block, .campaignId = campaign, .size = look.size, .surface = look.surface,
                                               .actions = {.showStatBlock = [](const rules::ContentEntry&) {},
                                                           .openScene = [](const SceneInfo&) {},
                                                           .rollTable = [](const RollTable&) {}}},
                                        shown));
      blocksColumn->addWidget(views.back());
    }
    blocksColumn->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(shown)));
    // The scene link, the table and the stat block fill in once their data loads, so the snapshot
    // waits for all three. The stat block's heading joins the goblin's name with the block's count
    // of 2.
    ASSERT_TRUE(waitUntil([&] {
      return shown->findChild<SceneLinkRow*>()->firstLine() == QStringLiteral("Down the stairs") &&
             shown->findChild<TableBlockRow*>()->firstLine() == QStringLiteral("Loot") &&
             shown->findChild<QLabel*>(QStringLiteral("stat-block-row-heading"))->text() == QStringLiteral("Goblin \u00D72");
    }));
    EXPECT_NE(dynamic_cast<ReadAloudBox*>(views[1]->content()), nullptr);
    EXPECT_EQ(static_cast<ReadAloudBox*>(views[1]->content())->surface(), look.surface);
    // The header joins the title with the variant in readable form: "The miller" and LORE give
    // "The miller · Lore".
    EXPECT_EQ(static_cast<SidebarBox*>(views[2]->content())->headerText(), QStringLiteral("The miller \u00B7 Lore"));
    EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("book-open-monster-m")), nullptr);
    QTest::qWait(400);  // the page's entrance settles
    testing_support::saveSnapshot(kit.window(), QStringLiteral("book-blocks-") + QLatin1String(look.name));
  }
}

}  // namespace
}  // namespace app
