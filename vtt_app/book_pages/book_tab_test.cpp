/*
 * Drives the book tab inside a test window against a local service, then rolls a book table with
 * that service gone. The fixture fills a campaign, pushes a page and builds the tab over
 * observable values, with callbacks that record each request or write it back into those values. A
 * test therefore sets a value or clicks, then looks widgets up by object name until the tab has
 * caught up. The book has to be written before the tab is opened, and the tab has to be open
 * before any lookup.
 */
#include "vtt_app/book_pages/book_tab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_table_roll.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A null parent makes a chapter, any other a section. The anchor is built from the id, so "s2"
// gets "s2-anchor", which is what links in the test book point to.
base::Json bookTabNode(const char* id, const char* parent, const char* title, std::optional<SectionKind> kind,
                       const char* areaKey = nullptr, int sort = 0) {
  // Every key the service sends, null where the node has none.
  base::Json node{{"id", id}, {"parentId", nullptr}, {"kind", parent ? "SECTION" : "CHAPTER"}, {"chapterKind", nullptr},
                  {"sectionKind", nullptr}, {"anchor", std::string(id) + "-anchor"}, {"title", title},
                  {"areaKey", nullptr}, {"levelUp", nullptr}, {"sortOrder", sort}};
  // Each optional key starts as null in the literal above and is replaced only when an argument
  // was given, so a chapter keeps a null parentId.
  if (parent) node["parentId"] = parent;
  if (kind) node["sectionKind"] = std::string(wireText(*kind));
  if (areaKey) node["areaKey"] = areaKey;
  return node;
}

// The body's shape depends on the type: the text kinds below carry a markdown string, while the
// image block is given an empty object.
base::Json bookTabBlock(const char* id, const char* node, BlockType type, base::Json body, int sort) {
  return {{"id", id}, {"nodeId", node}, {"type", std::string(wireText(type))}, {"body", std::move(body)}, {"sortOrder", sort}};
}

// The GM's campaign "Ash" with the scenes "Hall" and "Cellar", a handout and two roll tables; the tab stands
// in a 320-wide page as in the sidebar, over observable values the test sets as the table would.
class BookTabOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Default member initializers run before this body, so the window and the observables already
  // exist when the page is pushed.
  BookTabOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    cellar = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Cellar"))).id();
    letter = local.addHandout(campaign, QStringLiteral("Letter"));
    // No title but an asset, the reverse of the letter above. The pair covers both states of the
    // show on table button.
    untitled = local.addHandout(campaign, QString(), QString(), QStringLiteral("asset-1"));
    // Two rows make this table rollable; the one after it has neither rows nor a name, so its roll
    // button has to be disabled.
    loot = local.addRollTable(campaign, QStringLiteral("Loot"), {{1, QStringLiteral("A coin")}, {2, QStringLiteral("A key")}});
    emptyTable = local.addRollTable(campaign, QString());
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The route takes ownership of the page. The fixture's page pointer is only borrowed and must
    // not be deleted here.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  // Chapter c1 holds sections s1 and s2, and chapter c2 holds none. Of the sections only s1 has an
  // area key, blocks and a pin. Call this before open(), which loads the book; a test that skips
  // it gets a book without nodes.
  void writeBook() {
    base::Json nodes = base::Json::array();
    nodes.push_back(bookTabNode("c1", nullptr, "The mill", std::nullopt));
    nodes.push_back(bookTabNode("s1", "c1", "Flooded Chapel", SectionKind::area, "B3", 0));
    nodes.push_back(bookTabNode("s2", "c1", "", SectionKind::event, nullptr, 1));
    nodes.push_back(bookTabNode("c2", nullptr, "Appendix", std::nullopt));
    base::Json blocks = base::Json::array();
    blocks.push_back(bookTabBlock("b1", "s1", BlockType::readAloud, {{"markdown", "Black water covers the floor."}}, 0));
    blocks.push_back(bookTabBlock("b2", "s1", BlockType::text, {{"markdown", "See [the event](book:s2-anchor)."}}, 1));
    blocks.push_back(bookTabBlock("b3", "s1", BlockType::image, base::Json::object(), 2));
    base::Json pins = base::Json::array();
    // The pin puts B3 on Cellar, so s1 is pinned elsewhere while Hall is the current scene and
    // pinned here once Cellar is.
    pins.push_back({{"id", "p1"}, {"nodeId", "s1"}, {"sceneId", cellar.toStdString()}, {"areaKey", "B3"}, {"x", 100}, {"y", 200}});
    local.setBook(campaign, {{"exists", true}, {"nodes", nodes}, {"blocks", blocks}, {"pins", pins}});
  }

  // Waits for the book to load before the tab is built, so a test starts from a loaded book. The
  // tab is a child of the page, which deletes it.
  BookTab* open() {
    keepWatching(gm(), bookProvider(campaign));
    await(gm().read(bookProvider(campaign).future()));
    BookTabActions actions{.shownHandouts = shown,
                           .revealed = revealed,
                           .reveal = [this](const Book&, const BookBlock& block, bool reveal) {
                             // Records the request, then writes it into the observable the tab
                             // watches, as the table would. Both happen during the click, so a
                             // test can check the record straight after it.
                             reveals.emplace_back(block.id(), reveal);
                             revealed->set(revealed->value().mark(block.id().toStdString(), reveal));
                           },
                           .armedPin = &armed,
                           .sceneId = sceneId,
                           .armPin = [this](const BookNode& node) {
                             // A node without an area key would arm an empty string. For s1 the
                             // armed pin is area B3 with node s1.
                             armed.set(ArmedPin{node.areaKey().value_or(QString()).toStdString(), node.id().toStdString()});
                           },
                           .disarmPin = [this] { armed.set(std::nullopt); },
                           .openScene = [this](const SceneInfo& scene) { opened.push_back(scene.name()); }};
    tab = new BookTab(gm(), {.campaignId = campaign,
                             .campaignName = QStringLiteral("Ash"),
                             .controller = &controller,
                             .actions = std::move(actions),
                             .edit = [this](std::optional<QString> node) { edits.push_back(node.value_or(QStringLiteral("none"))); }},
                      page);
    tab->setFixedWidth(320);
    column->addWidget(tab, 1, Qt::AlignLeft);
    tab->show();
    return tab;
  }

  // Dereferences the loaded value, so it may be called only after open() has waited for the book.
  Book bookNow() { return *gm().read(bookProvider(campaign)).value(); }

  // The shown one: a row made again leaves the old one hidden until it is deleted.
  template <class T = QWidget>
  T* find(const QString& key) const {
    // Visibility is judged relative to the tab, so the result doesn't depend on whether the window
    // itself is on screen. Null means that no visible widget has the key, which tests also use to
    // prove that something went away.
    for (T* found : tab->findChildren<T*>(key)) {
      if (found->isVisibleTo(tab)) return found;
    }
    return nullptr;
  }
  // A missing label gives an empty string instead of a crash, so this can be polled inside
  // waitUntil while the label is still to come. An empty result doesn't tell a missing label from
  // a blank one.
  QString textOf(const QString& key) const {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QString();
  }

  KitTestWindow kit{{360, 900}, ReduceMotion::on};
  QString campaign, hall, cellar, letter, untitled, loot, emptyTable;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  BookTab* tab = nullptr;
  BookTabController controller;
  // Shared with the tab's actions: the fixture keeps its own pointer so that a test can set a new
  // value after the tab is built.
  std::shared_ptr<platform::ObservableValue<table_state::RevealedBook>> revealed =
      std::make_shared<platform::ObservableValue<table_state::RevealedBook>>(table_state::RevealedBook());
  std::shared_ptr<platform::ObservableValue<table_state::ShownHandouts>> shown =
      std::make_shared<platform::ObservableValue<table_state::ShownHandouts>>(table_state::ShownHandouts());
  std::shared_ptr<platform::ObservableValue<std::optional<QString>>> sceneId =
      std::make_shared<platform::ObservableValue<std::optional<QString>>>(std::nullopt);
  // Handed to the tab by address, unlike the shared values above. Empty means that no pin is
  // waiting to be placed.
  platform::ObservableValue<std::optional<ArmedPin>> armed{std::nullopt};
  std::vector<std::pair<QString, bool>> reveals;
  std::vector<QString> opened;
  std::vector<QString> edits;
};

TEST_F(BookTabOnLocalService, ABookWithoutNodesStillSwitchesToItsHandoutsAndTables) {
  open();
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-empty")) != nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-empty")), QStringLiteral("No book yet."));
  auto* openBook = find<BrindleButton>(QStringLiteral("book-tab-open-book"));
  ASSERT_TRUE(openBook);
  EXPECT_EQ(openBook->label(), QStringLiteral("Open the book"));
  QTest::mouseClick(openBook, Qt::LeftButton);
  // The empty book has no node to open at, so the button asks for the editor without one.
  EXPECT_EQ(edits, std::vector<QString>{QStringLiteral("none")});
  ASSERT_TRUE(find(QStringLiteral("how-this-works")));
  EXPECT_FALSE(find(QStringLiteral("run-guide-reopen"))) << "no guide, no way back to one";
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-empty-book"));

  // The list is switched through the controller, not the select, so the later check on the
  // select's text shows that it follows the controller.
  controller.showList(BookTabList::handouts);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-handout-") + letter) != nullptr; }));
  EXPECT_FALSE(find(QStringLiteral("book-tab-empty")));
  EXPECT_EQ(find<BrindleSelect>(QStringLiteral("book-tab-list-select"))->shownText(), QStringLiteral("Handouts"));
  auto* letterOnTable = find<BrindlePress>(QStringLiteral("handout-show-on-table-") + letter);
  auto* pictureOnTable = find<BrindlePress>(QStringLiteral("handout-show-on-table-") + untitled);
  ASSERT_TRUE(letterOnTable && pictureOnTable);
  EXPECT_FALSE(letterOnTable->isEnabledPress()) << "no picture";
  EXPECT_TRUE(pictureOnTable->isEnabledPress());
  EXPECT_EQ(find(QStringLiteral("handout-eye-") + letter)->toolTip(),
            QStringLiteral("Show to players: they'll see it in chat and their Journal"));
  // Shown to players: the eye opens and the row takes the bar.
  shown->set(table_state::ShownHandouts({protocol::ShownHandoutDto(letter.toStdString(), "Letter", "", std::nullopt)}));
  ASSERT_TRUE(waitUntil([&] {
    // The eye is looked up again on every poll, since a change can replace the row and leave an
    // earlier pointer on the old button.
    auto* eye = find<BrindleIconButton>(QStringLiteral("handout-eye-") + letter);
    return eye && eye->icon() == icons::eye;
  }));
  EXPECT_TRUE(find<ShowableRow>(QStringLiteral("book-tab-handout-") + letter)->shown());
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-handouts"));

  controller.showList(BookTabList::tables);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-table-") + loot) != nullptr; }));
  auto* roll = find<BrindleButton>(QStringLiteral("table-roll-") + loot);
  ASSERT_TRUE(roll);
  EXPECT_TRUE(roll->isEnabledPress());
  EXPECT_EQ(roll->toolTip(), QStringLiteral("Roll Loot: the row goes to chat"));
  auto* cannot = find<BrindleButton>(QStringLiteral("table-roll-") + emptyTable);
  EXPECT_FALSE(cannot->isEnabledPress());
  EXPECT_EQ(cannot->toolTip(), QStringLiteral("Add rows to roll it"));
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-tables"));
}

TEST_F(BookTabOnLocalService, AnAreaSectionShowsItsPinLineInEachState) {
  writeBook();
  open();
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-title")) != nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-title")), QStringLiteral("B3 · Flooded Chapel")) << "the first section";
  EXPECT_EQ(textOf(QStringLiteral("book-tab-kind")), QStringLiteral("Area"));
  // Hall is current while the pin is on Cellar, so the line names the other scene and offers both
  // ways out: go there, or move the pin here.
  sceneId->set(hall);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("book-pin-text")) == QStringLiteral("B3's pin is on Cellar."); }));
  auto* goTo = find<BrindleButton>(QStringLiteral("book-go-to-pin-s1"));
  ASSERT_TRUE(goTo);
  EXPECT_EQ(goTo->label(), QStringLiteral("Go to Cellar"));
  auto* move = find<BrindleButton>(QStringLiteral("book-place-pin-s1"));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->label(), QStringLiteral("Move it here"));
  // The callback leaves the current scene on Hall, so the pin line stays in this state and the
  // move button found above can still be clicked.
  QTest::mouseClick(goTo, Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("Cellar")});

  // The click runs armPin, which sets the armed value; the tab reacts to that value by showing the
  // prompt. Cancel goes the same way back through disarmPin.
  QTest::mouseClick(move, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-pin-armed")) != nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-pin-armed")), QStringLiteral("Click the map where B3 is. Esc to cancel."));
  auto* cancel = find<BrindleButton>(QStringLiteral("book-pin-cancel"));
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->label(), QStringLiteral("Cancel"));
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-pin-armed"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("book-pin-armed")) == nullptr; }));

  // Now the current scene is the one with the pin, so the line turns from directions into a plain
  // statement with a button to show the pin.
  sceneId->set(cellar);
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("book-pin-text")) == QStringLiteral("Pinned on Cellar"); }));
  EXPECT_TRUE(find(QStringLiteral("book-show-pin-s1")));

  // A section of another kind has no pin line; the event's own title is empty, so its heading is muted.
  controller.show(QStringLiteral("s2"));
  EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("book-pin-line")) == nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-title")), QStringLiteral("Untitled section"));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-kind")), QStringLiteral("Event"));
}

TEST_F(BookTabOnLocalService, ARevealMakesOnlyTheRowThatChanged) {
  writeBook();
  open();
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-reveal-b1")) != nullptr; }));
  // Taken before the click, since only the difference matters: a reveal must not build the
  // navigator again.
  const int navigatorBuilds = tab->navigatorBuilds();
  // The name joins the section's heading with the block's place counted from one, so b2, with sort
  // order 1, is block 2.
  EXPECT_EQ(tab->findChild<RevealableBlock*>(QStringLiteral("book-revealable-b2"))->accessibleName(),
            QStringLiteral("Reveal to players: B3 · Flooded Chapel, block 2"));
  QTest::mouseClick(find(QStringLiteral("book-reveal-b1")), Qt::LeftButton);
  EXPECT_EQ(reveals, (std::vector<std::pair<QString, bool>>{{QStringLiteral("b1"), true}}));
  // One row out of the section's three blocks: b1 is made again, while b2 and b3 keep their
  // widgets.
  EXPECT_EQ(tab->rowsMade(), 1);
  EXPECT_EQ(tab->navigatorBuilds(), navigatorBuilds);
  EXPECT_TRUE(waitUntil([&] {
    auto* row = find<RevealableBlock>(QStringLiteral("book-revealable-b1"));
    return row && row->revealed();
  }));
  QTest::qWait(50);
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-section"));

  // A link in a block's text turns the tab to its target; the previous and next buttons step over sections.
  EXPECT_EQ(BookTab::linkTarget(bookNow(), *base::BookLink::parse("book:s2-anchor")), QStringLiteral("s2"));
  EXPECT_EQ(BookTab::linkTarget(bookNow(), *base::BookLink::parse("book:area:B3")), QStringLiteral("s1"));
  EXPECT_EQ(BookTab::linkTarget(bookNow(), *base::BookLink::parse("book:nowhere")), std::nullopt);
  // Previous is off on s1 although chapter c1 comes before it, and next is off on s2 although c2
  // follows, so chapters don't count as steps.
  EXPECT_FALSE(find<BrindlePress>(QStringLiteral("book-tab-previous"))->isEnabledPress());
  QTest::mouseClick(find(QStringLiteral("book-tab-next")), Qt::LeftButton);
  EXPECT_EQ(controller.shown(), QStringLiteral("s2"));
  // The controller changes at once, but the buttons are read only after the event loop has run, so
  // the tab has had time to follow.
  QTest::qWait(20);
  EXPECT_TRUE(find<BrindlePress>(QStringLiteral("book-tab-previous"))->isEnabledPress());
  EXPECT_FALSE(find<BrindlePress>(QStringLiteral("book-tab-next"))->isEnabledPress());
}

TEST_F(BookTabOnLocalService, AChapterListsItsSectionsAsRows) {
  writeBook();
  open();
  controller.show(QStringLiteral("c1"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-node-s1")) != nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-kind")), QStringLiteral("Chapter"));
  ASSERT_TRUE(find(QStringLiteral("book-tab-node-s2")));
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-chapter"));
  QTest::qWait(20);
  QTest::mouseClick(find(QStringLiteral("book-tab-node-s2")), Qt::LeftButton);
  EXPECT_EQ(controller.shown(), QStringLiteral("s2"));
  controller.show(QStringLiteral("c2"));
  // The kind label reads "Chapter" for c1 and c2 alike, so the wait is on c1's row going away.
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("book-tab-node-s1")) == nullptr; }));
  EXPECT_EQ(textOf(QStringLiteral("book-tab-kind")), QStringLiteral("Chapter"));
  EXPECT_TRUE(waitUntil([&] {
    const QList<QLabel*> labels = tab->findChildren<QLabel*>();
    // The label is found by its text among the visible ones, so one left over in a hidden row
    // can't satisfy the check.
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
      return l->isVisibleTo(tab) && l->text() == QStringLiteral("No sections yet.");
    });
  }));
}

// Public and GM rolls pass through unchanged; a roll for oneself is widened to the GM.
TEST(BookTableRollVisibility, ATableRollIsNeverTheRollersAlone) {
  EXPECT_EQ(bookTableRollVisibility(protocol::RollVisibility::public_), protocol::RollVisibility::public_);
  EXPECT_EQ(bookTableRollVisibility(protocol::RollVisibility::gm), protocol::RollVisibility::gm);
  EXPECT_EQ(bookTableRollVisibility(protocol::RollVisibility::self), protocol::RollVisibility::gm);
}

TEST(BookTableRollOffline, AFailedRollNamesAnUntitledTableAndTheReason) {
  // Signed in to a service that then goes away.
  auto gone = std::make_unique<testing_support::LocalService>();
  ASSERT_TRUE(gone->start());
  // The container keeps this address after the service has ended, so later requests go to a server
  // that no longer answers. The refresh token is kept in memory only.
  platform::ProviderContainer container(
      {platform::override(serverUrlProvider, gone->url()),
       platform::override(refreshTokenStoreProvider,
                          std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
  // The first auth state has to settle before the sign-in, so that the two don't overlap.
  await(container.read(authProvider.future()));
  await(container.read(authProvider.notifier()).signInDev(QStringLiteral("Game Master"), std::nullopt));
  // The order matters: the sign-in above needs the service, and the roll below needs it gone.
  gone.reset();
  KitTestWindow kit({400, 300});
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // The table has a row, so lack of rows is not what stops the roll. Its empty name has to come
  // out as "Untitled table" in the message.
  await(rollBookTable(page, container, QStringLiteral("c1"), RollTable(QStringLiteral("t1"), QString(), {{1, QStringLiteral("A")}})));
  BrindleToast* toast = BrindleToast::current(page);
  ASSERT_TRUE(toast);
  // The message has two parts: which table couldn't be rolled, then the reason from the failed
  // connection with what to do next.
  EXPECT_EQ(toast->message(),
            QStringLiteral("Couldn't roll Untitled table. Can't reach the server. Check your connection, then try again."));
  EXPECT_EQ(toast->objectName(), QStringLiteral("table-roll-failed"));
}

}  // namespace
}  // namespace app
