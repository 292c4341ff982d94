// The live table's side of the book: what a player's table draws of it (the revealed pins of the scene on
// show, each marked revealed), the GM's book shown full over the table, the chat's book and handout cards,
// and the names of other users.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "vtt_app/book/book.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/book_pages/table_full_book.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/scenes/table_commands.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/pin_overlay.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

table_state::RevealedBook revealedPinsBook() {
  base::Json book = base::Json::parse(R"({
    "revealed": ["p1", "p2", "p3"],
    "blocks": [],
    "pins": [
      {"id": "p1", "sceneId": "s1", "x": 100, "y": 200, "areaKey": "B3", "title": "The crypt"},
      {"id": "p2", "sceneId": "s2", "x": 5, "y": 6, "areaKey": "C1", "title": "The tower"},
      {"id": "p3", "sceneId": "s1", "x": 7.5, "y": 8, "areaKey": "", "title": ""}
    ]})");
  return table_state::RevealedBook::fromSnapshot(book);
}

TEST(TableBookTest, APlayerSeesOnlyTheRevealedPinsOfTheSceneOnShowEachMarkedRevealed) {
  const table_state::RevealedBook book = revealedPinsBook();
  ASSERT_EQ(book.pins().size(), 3u) << "the snapshot's shape";
  const std::vector<tabletop::MapPin> first = revealedPinsOn(book, "s1");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], tabletop::MapPin("p1", tabletop::WorldPoint(100, 200), "B3", "The crypt", true));
  EXPECT_EQ(first[1], tabletop::MapPin("p3", tabletop::WorldPoint(7.5, 8), "", "Untitled section", true))
      << "an untitled section's pin is named as the GM's table names it";
  const std::vector<tabletop::MapPin> second = revealedPinsOn(book, "s2");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].id(), "p2");
  EXPECT_TRUE(revealedPinsOn(book, "s3").empty());
  EXPECT_TRUE(revealedPinsOn(table_state::RevealedBook(), "s1").empty());
}

class TableBookOnScriptedTable : public ScriptedTableTest {
 protected:
  void click(SceneTableScreen& page, const char* label) {
    QTest::mouseClick(page.sidebar().stripTab(QString::fromUtf8(label)), Qt::LeftButton);
  }

  const Book* loaded(SceneTableScreen& gm) const {
    const platform::AsyncValue<Book>& book = container->read(bookProvider(gm.campaign().id()));
    return book.value() ? &*book.value() : nullptr;
  }
  BookController& bookOf(SceneTableScreen& gm) const {
    return container->read(bookProvider(gm.campaign().id()).notifier());
  }
  // An area section keyed "A1" in a new chapter of the GM's book.
  BookNode areaIn(SceneTableScreen& gm) {
    BookController& book = bookOf(gm);
    EXPECT_TRUE(testing_support::waitUntil([&] { return loaded(gm) != nullptr; }));
    const BookNode chapter = testing_support::await(book.addChapter(QStringLiteral("One")));
    const BookNode area = testing_support::await(book.addSection(chapter.id(), SectionKind::area));
    return testing_support::await(book.setAreaKey(area, QStringLiteral("A1")));
  }

  // A fresh container whose tables open the given book views; the GM signs in again to a new campaign.
  void useViews(TableBookViews views) {
    holding.clear();
    container.reset();
    container = std::make_unique<platform::ProviderContainer>(tableTestOverrides(
        local.url(), {platform::override(tableHooksProvider, [this](platform::Ref&) { return hooks; }),
                      platform::override(tableBookViewsProvider, [views](platform::Ref&) { return views; })}));
    GmTableCampaign made = signInTheGmWithScenes(*container, holding);
    gmCampaign = made.campaign;
    scene = std::move(made.scenes);
  }
};

// The revealed pins come with the snapshot; a player's table draws those of the scene on show and, after a
// switch, those of the next scene.
TEST_F(TableBookOnScriptedTable, APlayersTableDrawsTheRevealedPinsOfTheSceneOnShow) {
  const std::string a = scene[0].id().toStdString();
  const std::string b = scene[1].id().toStdString();
  snapshotPayload = {{"book",
                      {{"revealed", {"p1", "p2"}},
                       {"blocks", base::Json::array()},
                       {"pins",
                        {{{"id", "p1"}, {"sceneId", a}, {"x", 10}, {"y", 20}, {"areaKey", "A1"}, {"title", "Gate"}},
                         {{"id", "p2"}, {"sceneId", b}, {"x", 30}, {"y", 40}, {"areaKey", "B2"}, {"title", "Well"}}}}}}};
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.game().pins().pins.value().size() == 1; }));
  EXPECT_EQ(player.game().pins().pins.value()[0], tabletop::MapPin("p1", tabletop::WorldPoint(10, 20), "A1", "Gate", true));
  EXPECT_EQ(player.revealed().value().pins().size(), 2u);

  testing_support::await(player.switchTo(scene[1]));
  ASSERT_EQ(player.game().pins().pins.value().size(), 1u);
  EXPECT_EQ(player.game().pins().pins.value()[0].id(), "p2");
}

// Other users at the table are named and coloured from the members; anyone unknown is "Someone".
TEST_F(TableBookOnScriptedTable, OtherUsersAreNamedFromTheMembersAndAStrangerIsSomeone) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  ASSERT_TRUE(gm.userId().has_value());
  const std::string self = *gm.userId();
  ASSERT_TRUE(testing_support::waitUntil([&] { return gm.nameOf(self) != "Someone"; }));
  EXPECT_EQ(gm.nameOf(self), "Game Master");
  EXPECT_EQ(gm.game().activity().nameOf(self), "Game Master") << "the activity asks the table";
  EXPECT_EQ(gm.nameOf("left-long-ago"), "Someone");
  EXPECT_EQ(gm.colorOf("left-long-ago"), ActivityColors::of("left-long-ago"));
}

// While the GM's book covers the table the strip marks "Book"; a press on another tab closes the book and
// shows that tab, a press on "Book" (or Ctrl+\\) only closes the book. A player's table never covers itself.
TEST_F(TableBookOnScriptedTable, AStripPressOverTheFullBookClosesItAndShowsThePressedTabUnlessItIsBook) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  SidebarController& sidebar = gm.sidebarController();
  gm.showTab(QStringLiteral("Chat"), false);

  gm.book().openBookFull();
  EXPECT_TRUE(gm.book().bookFull());
  EXPECT_FALSE(sidebar.open()) << "the book takes the panel's place";
  EXPECT_TRUE(gm.sidebar().stripTab(QStringLiteral("Book"))->selected());
  click(gm, "Journal");
  EXPECT_FALSE(gm.book().bookFull());
  EXPECT_TRUE(sidebar.open());
  EXPECT_EQ(gm.shownTab(), QStringLiteral("Journal"));

  gm.book().openBookFull();
  click(gm, "Book");
  EXPECT_FALSE(gm.book().bookFull());
  EXPECT_FALSE(sidebar.open()) << "only the book closed";

  gm.book().openBookFull();
  gm.togglePanel();
  EXPECT_FALSE(gm.book().bookFull());
  EXPECT_FALSE(sidebar.open());
  // The sidebar opening by itself also takes the book away.
  gm.book().openBookFull();
  EXPECT_TRUE(gm.book().reveal());
  EXPECT_FALSE(gm.book().bookFull());
  EXPECT_EQ(gm.shownTab(), QStringLiteral("Chat"));

  close();
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  player.book().openBookFull();
  EXPECT_FALSE(player.book().bookFull());
}

// A handout card opens the handout's dialog only while the GM shows it; a book card opens the Journal only
// for a revealed block.
TEST_F(TableBookOnScriptedTable, ChatCardsOpenOnlyWhatThePlayersAreShown) {
  std::vector<std::string> dialogs;
  useViews({.handoutDialog = [&dialogs](QWidget*, platform::ProviderContainer&, const QString&,
                                            const protocol::ShownHandoutDto& handout) {
    dialogs.push_back(handout.id());
  }});
  snapshotPayload = {{"handouts", {{{"id", "h1"}, {"title", "The letter"}, {"body", "Meet me"}}}},
                     {"book",
                      {{"revealed", {"b1"}},
                       {"blocks",
                        {{{"id", "b1"}, {"nodeId", "n1"}, {"type", "READ_ALOUD"}, {"body", base::Json::object()},
                          {"chapterTitle", "One"}, {"sectionTitle", "Gate"}, {"path", {0, 0}}}}},
                       {"pins", base::Json::array()}}}};
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.shownHandouts().value().size() == 1; }));
  player.book().openHandout(QStringLiteral("h1"));
  player.book().openHandout(QStringLiteral("h2"));
  EXPECT_EQ(dialogs, std::vector<std::string>{"h1"});

  player.book().openInJournal(QStringLiteral("b9"));
  EXPECT_NE(player.shownTab(), QStringLiteral("Journal"));
  player.book().openInJournal(QStringLiteral("b1"));
  EXPECT_EQ(player.shownTab(), QStringLiteral("Journal"));

  realtime.send(Realtime::event(2, "HANDOUT_HIDDEN", {{"id", "h1"}}));
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.shownHandouts().value().empty(); }));
  player.book().openHandout(QStringLiteral("h1"));
  EXPECT_EQ(dialogs, std::vector<std::string>{"h1"}) << "the GM hid it since";
}


// The GM's pins on the local service's book: a drag says nothing; placing a pin from the book announces
// it, and once the players see it, says so.
TEST_F(TableBookOnScriptedTable, PlacingAPinAnnouncesWhatThePlayersSeeAndMovingItSaysNothing) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const BookNode area = areaIn(gm);
  const std::string id = area.id().toStdString();

  testing_support::await(gm.book().placePin(id, {10, 20}, false));
  EXPECT_EQ(toastText(), QString()) << "a drag says nothing";
  ASSERT_EQ(gm.game().pins().pins.value().size(), 1u);
  EXPECT_EQ(gm.game().pins().pins.value()[0],
            tabletop::MapPin(id, tabletop::WorldPoint(10, 20), "A1", "Untitled section", false));

  testing_support::await(gm.book().placePin(id, {30, 40}, true));
  BrindleToast* toast = BrindleToast::current(&gm);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("Pinned A1 on ") + scene[0].name() +
                                  QStringLiteral(". Your players can't see it until you reveal it."));
  EXPECT_EQ(toast->objectName(), QStringLiteral("pin-placed"));

  // A pin the service refuses: the pins are drawn again from the book and the error shows.
  const BookNode plain = testing_support::await(bookOf(gm).addSection(loaded(gm)->chapters()[0].id(), SectionKind::area));
  local.service().on("PUT", "/api/campaigns/" + gm.campaign().id() + "/book/nodes/" + plain.id() + "/pin",
                     testing_support::Reply::problem(409, "CONFLICT", "The scene is gone."));
  testing_support::await(gm.book().placePin(plain.id().toStdString(), {1, 2}, true));
  EXPECT_EQ(gm.game().pins().pins.value().size(), 1u);
  EXPECT_FALSE(toastText().startsWith(QStringLiteral("Pinned"))) << toastText().toStdString();
}

// The pin menu against the local service: open shows the Book tab, remove takes the pin away.
TEST_F(TableBookOnScriptedTable, ThePinMenuOpensTheBookAndRemovesThePin) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const BookNode area = areaIn(gm);
  testing_support::await(gm.book().placePin(area.id().toStdString(), {10, 20}, false));
  ASSERT_EQ(gm.game().pins().pins.value().size(), 1u);
  const tabletop::MapPin pin = gm.game().pins().pins.value()[0];

  gm.showTab(QStringLiteral("Chat"), false);
  testing_support::await(gm.book().pinAction(pin, PinAction::open));
  EXPECT_EQ(gm.sidebarController().tab(), QStringLiteral("Book"));
  testing_support::await(gm.book().pinAction(pin, PinAction::remove));
  EXPECT_FALSE(loaded(gm)->pinOf(area.id()).has_value());
  EXPECT_TRUE(gm.game().pins().pins.value().empty());
}

// "Show me" of the pin step on a book without chapters makes "Chapter 1" with an area section and arms
// its pin; a second one finds that section.
TEST_F(TableBookOnScriptedTable, ShowMeOnABookWithoutChaptersMakesAnAreaAndArmsItsPin) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  ASSERT_TRUE(testing_support::waitUntil([&] { return loaded(gm) != nullptr; }));
  testing_support::await(gm.book().showMePin());
  const Book* book = loaded(gm);
  ASSERT_EQ(book->chapters().size(), 1u);
  EXPECT_EQ(book->chapters()[0].title(), QStringLiteral("Chapter 1"));
  ASSERT_EQ(book->sections().size(), 1u);
  const BookNode area = book->sections()[0];
  EXPECT_EQ(area.sectionKind(), SectionKind::area);
  EXPECT_EQ(gm.game().pins().armed.value(), (ArmedPin{"", area.id().toStdString()}));
  EXPECT_EQ(gm.book().bookTab().shown(), area.id()) << "the Book tab shows the section";

  gm.game().pins().disarm();
  testing_support::await(gm.book().showMePin());
  EXPECT_EQ(loaded(gm)->sections().size(), 1u);
  EXPECT_EQ(gm.game().pins().armed.value(), (ArmedPin{"", area.id().toStdString()}));
}

// Another GM's change to the book brings it again, with the handouts and the roll tables; the table's own
// does not need to.
TEST_F(TableBookOnScriptedTable, AnotherUsersBookChangeReloadsTheBook) {
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const QString campaignId = gm.campaign().id();
  holding.push_back(container->listen(handoutsProvider(campaignId), [](const auto&) {}));
  holding.push_back(container->listen(rollTablesProvider(campaignId), [](const auto&) {}));
  const auto listed = [&](const auto& provider) -> std::size_t {
    const auto& list = container->read(provider).value();
    return list ? list->size() : 0;
  };
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return loaded(gm) != nullptr && container->read(handoutsProvider(campaignId)).value() &&
           container->read(rollTablesProvider(campaignId)).value();
  }));
  // A chapter, a handout and a table the table has not heard of.
  testing_support::await(container->read(bookRepositoryProvider)->addChapter(campaignId, QStringLiteral("Two")));
  local.addHandout(campaignId, QStringLiteral("Letter"));
  local.addRollTable(campaignId, QStringLiteral("Omens"));
  EXPECT_TRUE(loaded(gm)->chapters().empty());
  realtime.send(Realtime::direct("BOOK_CHANGED", {{"userId", "another-gm"}}));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return loaded(gm) && loaded(gm)->chapters().size() == 1 && listed(handoutsProvider(campaignId)) == 1 &&
           listed(rollTablesProvider(campaignId)) == 1;
  }));
}


// The reveal step's "Show me" on a book without read-aloud blocks runs the write step: the editor opens.
TEST_F(TableBookOnScriptedTable, ShowMeRevealWithoutReadAloudOpensTheEditor) {
  std::vector<QString> edited;
  useViews({.editor = [&edited](SceneTableScreen&, QString nodeId) -> QCoro::Task<std::optional<QString>> {
    edited.push_back(nodeId);
    co_return std::nullopt;
  }});
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const BookNode area = areaIn(gm);
  testing_support::await(bookOf(gm).addBlock(area.id(), BlockType::text));
  gm.book().runGuideActions().reveal();
  EXPECT_EQ(edited.size(), 1u);

  const BookBlock aloud = testing_support::await(bookOf(gm).addBlock(area.id(), BlockType::readAloud));
  gm.book().runGuideActions().reveal();
  EXPECT_EQ(edited.size(), 1u) << "a read-aloud block is marked instead";
  EXPECT_EQ(gm.book().bookTab().highlight(), aloud.id());
  EXPECT_EQ(gm.book().bookTab().shown(), area.id());
}

// The GM's full book is the reader at the Book tab's section, with the table's header: the side-panel switch
// and the close button, no back link; "Show as side panel" goes back to the Book tab, Esc closes it.
TEST_F(TableBookOnScriptedTable, TheFullBookReadsAtTheBookTabsSectionAndGoesBackToThePanel) {
  useViews({.fullBook = [](SceneTableScreen& table) { return makeTableFullBook(table); }});
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  const BookNode area = areaIn(gm);
  gm.book().bookTab().show(area.id());
  gm.book().openBookFull();
  ASSERT_TRUE(gm.book().fullBook());
  auto* reader = gm.book().fullBook()->findChild<BookReader*>();
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->findChild<QWidget*>(QStringLiteral("book-reader-close")));
  EXPECT_FALSE(reader->findChild<QWidget*>(QStringLiteral("book-reader-back-link")));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return reader->layout().pages() && reader->layout().pages()->complete() && reader->placeId() == area.id();
  }, std::chrono::seconds(20)));
  EXPECT_EQ(reader->position(), BookReader::positionOfLeaf(*reader->layout().pages()->leafOf(area.id()), reader->spread()));
  QTest::qWait(600);
  testing_support::saveSnapshot(gm, QStringLiteral("table-full-book"));

  auto* panel = reader->findChild<BrindleIconButton*>(QStringLiteral("book-reader-show-as-panel"));
  ASSERT_TRUE(panel);
  panel->press();
  EXPECT_FALSE(gm.book().bookFull());
  EXPECT_EQ(gm.shownTab(), QStringLiteral("Book"));

  gm.book().openBookFull();
  ASSERT_TRUE(gm.book().fullBook());
  auto* again = gm.book().fullBook()->findChild<BookReader*>();
  ASSERT_TRUE(again);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(again, &escape);
  EXPECT_FALSE(gm.book().bookFull());
}

// "book.next" steps the Book tab only while it shows, and never past the last section.
TEST_F(TableBookOnScriptedTable, BookNextStepsOnlyInTheBookTabAndNotPastTheLastSection) {
  hooks.stepBook = [](SceneTableScreen& table, int step) { table.stepBook(step); };  // as the app fills it
  sessionOnConnect = sessionOf("GM", std::nullopt);
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  BookController& book = bookOf(gm);
  ASSERT_TRUE(testing_support::waitUntil([&] { return loaded(gm) != nullptr; }));
  const BookNode chapter = testing_support::await(book.addChapter(QStringLiteral("One")));
  const BookNode first = testing_support::await(book.addSection(chapter.id()));
  const BookNode last = testing_support::await(book.addSection(chapter.id()));
  const auto next = [&] {
    for (const TableCommand& command : tableCommands(gm)) {
      if (command.id == "book.next" && command.run) command.run();
    }
  };
  gm.book().bookTab().show(first.id());
  gm.showTab(QStringLiteral("Chat"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] { return gm.shownTab() == QStringLiteral("Chat"); }));
  next();
  EXPECT_EQ(gm.book().bookTab().shown(), first.id()) << "another tab shows";
  gm.showTab(QStringLiteral("Book"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] { return gm.shownTab() == QStringLiteral("Book"); }));
  next();
  EXPECT_EQ(gm.book().bookTab().shown(), last.id());
  next();
  EXPECT_EQ(gm.book().bookTab().shown(), last.id()) << "nothing past the last section";
}

// The Journal takes its baseline from the first state the session gives; a later reveal is new while the
// Journal is hidden, and a book card opens the Journal on its entry.
TEST_F(TableBookOnScriptedTable, TheJournalTakesItsBaselineFromTheFirstStateAndMarksLaterReveals) {
  const auto block = [](const char* id) {
    return base::Json{{"id", id}, {"type", "READ_ALOUD"}, {"body", base::Json::object()}, {"chapterTitle", "One"},
                      {"sectionTitle", "Gate"}, {"path", {0, 0}}};
  };
  snapshotPayload = {{"book", {{"revealed", {"b1"}}, {"blocks", {block("b1")}}, {"pins", base::Json::array()}}}};
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  player.showTab(QStringLiteral("Chat"), false);
  JournalController& journal = player.book().journal();
  ASSERT_TRUE(testing_support::waitUntil([&] { return journal.knownIds().has_value(); }));
  EXPECT_EQ(*journal.knownIds(), JournalController::Ids{QStringLiteral("b1")});
  EXPECT_FALSE(journal.hasNew().value()) << "what was revealed before is no news";

  realtime.send(Realtime::event(2, "BOOK_REVEALED", {{"target", "BLOCK"}, {"id", "b2"}, {"block", block("b2")}}));
  ASSERT_TRUE(testing_support::waitUntil([&] { return journal.hasNew().value(); }));
  player.book().openInJournal(QStringLiteral("b2"));
  EXPECT_EQ(player.shownTab(), QStringLiteral("Journal"));
  EXPECT_EQ(journal.focusId(), QStringLiteral("b2"));
}


// Two clients on the local service: the GM's pin menu reveals a pin, which the player's table then draws
// (only on the scene it is on), and hides it again; removing it takes it from the GM's book.
TEST(TableBookOnLocalService, ThePinMenuRevealsHidesAndRemovesAPinForThePlayersTable) {
  using namespace std::chrono_literals;
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url());
  testing_support::await(tables.open(QStringLiteral("Crossroads")));
  SceneTableScreen& gm = *tables.gmTable;
  testing_support::await(gm.movePlayersTo(*tables.scene));
  SceneTableScreen& player = *tables.playerTable;
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.shownScene().has_value(); }, 10s));

  BookController& book = tables.gm.read(bookProvider(gm.campaign().id()).notifier());
  const auto loaded = [&]() -> const Book* {
    const platform::AsyncValue<Book>& value = tables.gm.read(bookProvider(gm.campaign().id()));
    return value.value() ? &*value.value() : nullptr;
  };
  ASSERT_TRUE(testing_support::waitUntil([&] { return loaded() != nullptr; }, 10s));
  const BookNode chapter = testing_support::await(book.addChapter(QStringLiteral("One")));
  BookNode area = testing_support::await(book.addSection(chapter.id(), SectionKind::area));
  area = testing_support::await(book.setAreaKey(area, QStringLiteral("B3")));
  area = testing_support::await(book.rename(area, QStringLiteral("The crypt")));
  testing_support::await(gm.book().placePin(area.id().toStdString(), {100, 200}, false));
  ASSERT_EQ(gm.game().pins().pins.value().size(), 1u);
  EXPECT_TRUE(player.game().pins().pins.value().empty()) << "not revealed yet";
  testing_support::await(gm.book().pinAction(gm.game().pins().pins.value()[0], PinAction::reveal));
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.game().pins().pins.value().size() == 1; }, 10s))
      << (BrindleToast::current(&gm) ? BrindleToast::current(&gm)->message().toStdString() : "no toast")
      << " / revealed on the GM's side: " << gm.revealed().value().revealed().size();
  const tabletop::MapPin seen = player.game().pins().pins.value()[0];
  EXPECT_EQ(seen.position(), tabletop::WorldPoint(100, 200));
  EXPECT_EQ(seen.title(), "The crypt");
  EXPECT_TRUE(seen.revealed());
  ASSERT_TRUE(testing_support::waitUntil([&] { return gm.game().pins().pins.value()[0].revealed(); }, 10s));
  // Placed again while the players see it: the toast says so.
  testing_support::await(gm.book().placePin(area.id().toStdString(), {100, 200}, true));
  const BrindleToast* toast = BrindleToast::current(&gm);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("Pinned B3 on Crossroads. Your players see this pin."));
  EXPECT_EQ(toast->objectName(), QStringLiteral("pin-placed"));

  testing_support::await(gm.book().pinAction(gm.game().pins().pins.value()[0], PinAction::reveal));
  ASSERT_TRUE(testing_support::waitUntil([&] { return player.game().pins().pins.value().empty(); }, 10s));

  testing_support::await(gm.book().pinAction(gm.game().pins().pins.value()[0], PinAction::remove));
  EXPECT_FALSE(loaded()->pinOf(area.id()).has_value());
  EXPECT_TRUE(gm.game().pins().pins.value().empty());
}

}  // namespace
}  // namespace app
