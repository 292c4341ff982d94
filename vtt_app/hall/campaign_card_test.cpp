/*
 * Checks the hall's campaign cards, from plain label text up to pictures fetched over HTTP. Small
 * builders make campaigns relative to one fixed noon. The text and foot tests hand these straight
 * to the code, while the menu, look and grid tests put the widgets on a page in a kit window,
 * because focus, hover and menus need a shown one. The grid fixture builds on the card fixture and
 * feeds each selection back into the grid, which moves its one tab stop. The cover tests run a
 * local server and share one image cache between covers, so the server's request log shows what
 * was really fetched.
 */
#include "vtt_app/hall/campaign_card.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolTip>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/hall/campaign_grid.h"
#include "vtt_app/hall/cover.h"
#include "vtt_app/hall/person_avatar.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::Reply;
using testing_support::waitUntil;

// Monday 2 March 2026, 12:00 UTC: the cards' "now".
constexpr base::Timestamp cardNow = base::Timestamp::fromMillis(1'772'452'800'000);

// Negative hours give a moment before "now", which stands for a session that has begun: -1 becomes
// -3,600,000,000 microseconds. Fractions of an hour work too, cut to whole microseconds.
base::Timestamp hoursFromCardNow(double hours) {
  return cardNow.plusMicros(static_cast<std::int64_t>(hours * 3'600'000'000.0));
}

// Both pointers stay null unless a test passes them; only the cover tests need real ones, and they
// build their covers directly. The fixed clock and a zone without offset keep labels the same on
// every machine: seven hours after noon is 19:00, hence "Tonight 7 pm".
HallServices cardServices(std::shared_ptr<QNetworkAccessManager> http = nullptr,
                          std::shared_ptr<CoverImages> covers = nullptr) {
  return HallServices{.http = std::move(http),
                      .covers = std::move(covers),
                      .clock = std::make_shared<platform::FakeClock>(cardNow),
                      .zone = LocalZone::fixed(0s, QStringLiteral("UTC"))};
}

// Made for designated initializers, which C++ accepts only in the order of declaration. A new
// field therefore has to go where the calls below can still name their fields in order.
struct CardCampaign {
  QString id = QStringLiteral("c1");
  QString name = QStringLiteral("Moonfall");
  CampaignRole role = CampaignRole::gm;
  std::optional<CampaignSummaryFields> summary = std::nullopt;
  std::optional<double> nextSessionInHours = std::nullopt;
  std::optional<QString> coverAssetId = std::nullopt;
};

// An unset summary stays unset, which is not the same as an empty one: without a summary the
// subline is just "Game Master", with an empty one it is "Game Master · no scenes yet".
Campaign cardCampaign(CardCampaign c) {
  CampaignFields fields{.id = c.id, .name = c.name, .ownerId = "u1", .role = c.role};
  if (c.summary) fields.summary = CampaignSummary(*c.summary);
  if (c.nextSessionInHours) fields.nextSessionAt = RecordTime::utc(hoursFromCardNow(*c.nextSessionInHours));
  fields.coverAssetId = c.coverAssetId;
  return Campaign(std::move(fields));
}

// The ids stay distinct for any count, while the names start again after the eighth: face 8 is
// "u8" but "Ada" once more.
std::vector<CampaignFace> cardFaces(int count) {
  static const char* names[] = {"Ada", "Bo", "Cy", "Dee", "Eli", "Fen", "Gil", "Hal"};
  std::vector<CampaignFace> faces;
  for (int i = 0; i < count; ++i) faces.emplace_back(QString("u%1").arg(i), names[i % 8]);
  return faces;
}

TEST(CampaignCardText, SublineAndAccessibleLabelFollowRoleSummaryAndNextSession) {
  struct Row {
    CardCampaign campaign;
    const char* subline;
    const char* label;
  };
  // The scene count shows up only in the Game Master's subline and the players' scene only in the
  // player's. The accessible label leaves out the scene count but adds the players and the next
  // session; online players without a scene name read as "players here".
  const std::vector<Row> rows = {
      {{.role = CampaignRole::gm}, "Game Master", "Moonfall, Game Master"},
      {{.role = CampaignRole::player}, "Player", "Moonfall, Player"},
      {{.summary = CampaignSummaryFields{.sceneCount = 0}}, "Game Master · no scenes yet", "Moonfall, Game Master"},
      {{.summary = CampaignSummaryFields{.sceneCount = 1}}, "Game Master · 1 scene", "Moonfall, Game Master"},
      {{.summary = CampaignSummaryFields{.sceneCount = 3}}, "Game Master · 3 scenes", "Moonfall, Game Master"},
      {{.role = CampaignRole::player, .summary = CampaignSummaryFields{}}, "Player · no scene yet", "Moonfall, Player"},
      {{.role = CampaignRole::player,
        .summary = CampaignSummaryFields{.playersSceneName = QString("Crypt"), .playersOnline = true}},
       "Player · in Crypt",
       "Moonfall, Player, players in Crypt"},
      {{.summary = CampaignSummaryFields{.sceneCount = 2, .playersOnline = true}, .nextSessionInHours = 7},
       "Game Master · 2 scenes",
       "Moonfall, Game Master, players here, next session Tonight 7 pm"},
  };
  const LocalZone zone = LocalZone::fixed(0s, "UTC");
  for (const Row& row : rows) {
    const Campaign campaign = cardCampaign(row.campaign);
    EXPECT_EQ(CampaignCard::subline(campaign), QString::fromUtf8(row.subline));
    EXPECT_EQ(CampaignCard::semanticLabel(campaign, cardNow, zone), QString::fromUtf8(row.label));
  }
}

TEST(CampaignCardText, NextSessionIsSoonWithinTwoDaysOrOnceBegun) {
  const HallServices services = cardServices();
  // The limit is 48 hours: 30 lies inside it, 49 just outside. A session that began an hour ago
  // still counts as soon.
  for (const auto& [hours, soon] : std::vector<std::pair<double, bool>>{{30, true}, {49, false}, {-1, true}}) {
    NextSessionTag tag(hoursFromCardNow(hours), services);
    EXPECT_EQ(tag.isSoon(), soon) << hours;
    EXPECT_TRUE(tag.toolTip().startsWith("Next session ")) << tag.toolTip().toStdString();
  }
}

TEST(CampaignCardFoot, ShowsFacesAPillOrNoPlayersAndTheNextSession) {
  const HallServices services = cardServices();
  // Without a summary the number of players is unknown, so the foot must not claim "No players
  // yet"; the note needs a summary that says zero, as in the next case.
  CampaignCardFoot bare(services, cardCampaign({}), Qt::black);
  EXPECT_TRUE(bare.faces().empty());
  EXPECT_TRUE(bare.note().isEmpty());
  EXPECT_EQ(bare.nextSession(), nullptr);

  CampaignCardFoot alone(services,
                         cardCampaign({.summary = CampaignSummaryFields{.memberCount = 1, .playerCount = 0},
                                       .nextSessionInHours = 30}),
                         Qt::black);
  // Qt holds back the resize event of a hidden widget until it is shown, so the foot gets its size
  // and is shown before any child's position is read.
  alone.resize(260, CampaignCardFoot::height);
  alone.show();
  EXPECT_EQ(alone.note(), "No players yet");
  ASSERT_NE(alone.nextSession(), nullptr);
  EXPECT_GT(alone.nextSession()->x(), 0);  // after the text

  CampaignCardFoot crowd(
      services, cardCampaign({.summary = CampaignSummaryFields{.memberCount = 8, .playerCount = 7, .members = cardFaces(5)}}),
      Qt::black);
  crowd.resize(260, CampaignCardFoot::height);
  crowd.show();
  ASSERT_EQ(crowd.faces().size(), 5u);
  // Five faces take 22 + 16 × 4 = 86. The pill counts from all members, 8 - 5 = 3, not from the 7
  // players, and the face at index 3 starts at 3 × 16 = 48.
  EXPECT_EQ(crowd.facesWidth(), 86);
  EXPECT_EQ(crowd.pill(), "+3");
  EXPECT_EQ(crowd.faces()[3]->x(), 48);
  EXPECT_EQ(crowd.faces()[0]->toolTip(), "Ada");
  EXPECT_EQ(crowd.faces()[0]->width(), 22);  // 19 and the ring
}

// A window with cards on a page, for the menu's overlay and the keyboard.
class CampaignCards : public ::testing::Test {
 protected:
  // The route takes ownership of the page, and the page owns the cards added to it, so the raw
  // pointers here are only for looking and must not be deleted. Reduced motion keeps animations
  // from delaying the checks.
  CampaignCards() : kit({1280, 720}, ReduceMotion::on) {
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  CampaignCard* addCard(const Campaign& campaign, QPoint at, HallServices services = cardServices()) {
    auto* card = new CampaignCard(std::move(services), campaign, page);
    card->setGeometry(QRect(at, QSize(300, CampaignCard::cardHeight)));
    // The id is read from the card when it is pressed, not copied here, so it would follow a later
    // setCampaign.
    card->setOnOpen([this, card] { opened << card->campaign().id(); });
    card->setOnAction([this](CampaignAction action) { actions.push_back(action); });
    card->show();
    return card;
  }

  KitTestWindow kit;
  QWidget* page;
  QStringList opened;
  std::vector<CampaignAction> actions;
};

TEST_F(CampaignCards, TheMenuOpensFromItsButtonARightClickAndTheMenuKeysWithoutOpeningTheCampaign) {
  CampaignCard* gm = addCard(cardCampaign({}), {20, 20});
  CampaignCard* player = addCard(cardCampaign({.id = "c2", .role = CampaignRole::player}), {340, 20});
  EXPECT_EQ(gm->objectName(), "hall.card.c1");
  ASSERT_NE(page->findChild<BrindleMenuButton*>("hall.card.c1.menu"), nullptr);
  EXPECT_EQ(gm->menuButton()->toolTip(), "Campaign actions");
  // The button takes no focus, so the card remains the only keyboard stop; the keys below reach
  // the menu through the card itself.
  EXPECT_EQ(gm->menuButton()->focusPolicy(), Qt::NoFocus);

  // Dereferences the item of every entry, so it works only while these menus hold nothing but
  // items, without separators or the like.
  const auto labels = [](const CampaignCard* card) {
    QStringList shown;
    for (const BrindleMenuEntry& entry : card->menuButton()->menu().entries()) shown << brindleMenuItemOf(entry)->label;
    return shown;
  };
  EXPECT_EQ(labels(gm), (QStringList{"Set next session…", "Change cover…", "Rename", "Delete"}));
  EXPECT_EQ(labels(player), (QStringList{"Members", "Leave campaign"}));

  // Closing may take some turns of the event loop. The next step checks that the menu is open, and
  // a menu still closing would make that pass for the wrong reason.
  const auto closeMenu = [](CampaignCard* card) {
    card->menuButton()->menu().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->menuButton()->menu().isOpen(); }, 1000));
  };
  QTest::mouseClick(gm, Qt::RightButton, {}, QPoint(150, 60));
  ASSERT_TRUE(gm->menuButton()->menu().isOpen());
  closeMenu(gm);
  // The open menu had the focus, so the card has to get it back before a key can reach it.
  gm->setFocus();
  QTest::keyClick(gm, Qt::Key_Menu);
  ASSERT_TRUE(gm->menuButton()->menu().isOpen());
  closeMenu(gm);
  gm->setFocus();
  QTest::keyClick(gm, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(gm->menuButton()->menu().isOpen());
  QTest::qWait(10);  // the menu takes the focus
  // The focus widget is looked up anew for each key because the menu may move the focus between
  // its items. Two steps down reach "Change cover…", the second entry, so Return reports
  // CampaignAction::cover.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // the first item
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(actions, std::vector<CampaignAction>{CampaignAction::cover});
  // Neither the right click on the card nor the Return inside the menu may count as a press of the
  // card.
  EXPECT_TRUE(opened.isEmpty());

  // One click and one Return each open the campaign once, which gives "c2" twice.
  QTest::mouseClick(player, Qt::LeftButton, {}, QPoint(150, 60));
  player->setFocus();
  QTest::keyClick(player, Qt::Key_Return);
  EXPECT_EQ(opened, (QStringList{"c2", "c2"}));
}

TEST_F(CampaignCards, CardsForReview) {
  const auto faces = cardFaces(5);
  CampaignCard* gm = addCard(cardCampaign({.name = "Moonfall"}), {20, 20});
  addCard(cardCampaign({.id = "c2", .name = "Ashen Road", .role = CampaignRole::player}), {340, 20});
  CampaignCard* crowded = addCard(
      cardCampaign({.id = "c3",
                    .name = "The Sunken Library of the Drowned Kings",
                    .summary = CampaignSummaryFields{.sceneCount = 4, .playersSceneName = QString("Crypt"),
                                                     .playersOnline = true, .memberCount = 8, .playerCount = 7,
                                                     .members = faces},
                    .nextSessionInHours = 7}),
      {660, 20});
  CampaignCard* later = addCard(
      cardCampaign({.id = "c4",
                    .name = "Emberfall",
                    .role = CampaignRole::player,
                    .summary = CampaignSummaryFields{.sceneCount = 1, .playersOnline = true, .memberCount = 3,
                                                     .playerCount = 2, .members = cardFaces(3)},
                    .nextSessionInHours = 100}),
      {20, 280});
  // A name of a single blank and a member count without players, the two near-empty cases, share
  // this card.
  addCard(cardCampaign({.id = "c5",
                        .name = " ",
                        .summary = CampaignSummaryFields{.memberCount = 1, .playerCount = 0},
                        .nextSessionInHours = 30}),
          {340, 280});
  ASSERT_NE(crowded->playersTag(), nullptr);
  EXPECT_EQ(crowded->playersTag()->text(), "Players in Crypt");
  // The scene's name comes from the user and can be of any length, so the chip must keep to its
  // limit.
  EXPECT_LE(crowded->playersTag()->width(), CampaignPlayersTag::maxWidth);
  ASSERT_NE(later->playersTag(), nullptr);
  EXPECT_EQ(later->playersTag()->text(), "Players here");
  EXPECT_EQ(gm->playersTag(), nullptr);
  // Seven hours ahead is within the 48 that count as soon, a hundred is not; the picture thus
  // holds both looks of the tag.
  EXPECT_TRUE(crowded->foot()->nextSession()->isSoon());
  EXPECT_FALSE(later->foot()->nextSession()->isSoon());
  // Focus and hover go to different cards so that one picture shows both highlights. The point at
  // y 200 lies below the cover, which ends at 128.
  later->setFocus();
  QTest::mouseMove(crowded, QPoint(150, 200));
  QTest::qWait(20);
  EXPECT_TRUE(later->pressState().focused);
  EXPECT_TRUE(crowded->pressState().hovered);
  testing_support::saveSnapshot(kit.window(), "hall-cards");

  // The whole name, once the pointer rests on the cut one.
  QTest::mouseMove(crowded, QPoint(60, CampaignCard::coverHeight + 28));
  // The wait has to be longer than the 600 ms the pointer must rest on the name before the tooltip
  // comes.
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), "The Sunken Library of the Drowned Kings");
}

// The function only does the sum, one step sideways or a whole row of three up and down: 4 + 3 =
// 7, 1 - 3 = -2. Whoever calls it must check the result against the list. A key that is no arrow
// gives no target at all.
TEST(CampaignGridKeys, ArrowTargetsMayLieOutsideTheList) {
  struct Row {
    int index;
    Qt::Key key;
    std::optional<int> target;
  };
  for (const Row& row : std::vector<Row>{{4, Qt::Key_Down, 7},
                                          {0, Qt::Key_Down, 3},
                                          {2, Qt::Key_Right, 3},
                                          {1, Qt::Key_Up, -2},
                                          {3, Qt::Key_Left, 2},
                                          {3, Qt::Key_A, std::nullopt}}) {
    EXPECT_EQ(CampaignGrid::arrowTarget(row.index, row.key, 3), row.target) << row.index << " " << row.key;
  }
  EXPECT_EQ(CampaignGrid::columnsFor(899), 2);
  EXPECT_EQ(CampaignGrid::columnsFor(900), 3);
  // The second argument is the width the grid really has. Three cards and two gaps of 16 in 752
  // leave (752 - 32) / 3 = 240 a card; in 736 they would leave less than 235, so a column is
  // dropped although the window is wide.
  EXPECT_EQ(CampaignGrid::columnsFor(1920, 752), 3) << "cards of 240";
  EXPECT_EQ(CampaignGrid::columnsFor(1920, 736), 2) << "the wide hall's grid: cards of 235 would cut names";
}

class CampaignGridWindow : public CampaignCards {
 protected:
  CampaignGridWindow() {
    grid = new CampaignGrid(cardServices(), page);
    // The grid reports a selection but relies on its owner to set it, so the handler hands the id
    // back. Without this the tab stop would not follow the arrows.
    grid->setOnSelect([this](const QString& id) {
      selections << id;
      grid->setSelectedId(id);
    });
    // Seven cards in three columns make rows of 3, 3 and 1, so the last row has gaps for an arrow
    // key to run into.
    for (int i = 0; i < 7; ++i) {
      campaigns.push_back(cardCampaign({.id = QString("c%1").arg(i), .name = QString("Campaign %1").arg(i)}));
    }
    grid->setCampaigns(campaigns);
    grid->setSelectedId(QStringLiteral("c0"));
    // No layout manages the grid here, so its height has to be asked for with the same width it is
    // given.
    grid->setGeometry(20, 20, 1200, grid->heightForWidth(1200));
    grid->show();
  }
  // Sends a key press to the focused card; true when something took it.
  bool pressOnFocused(Qt::Key key) {
    // QApplication offers an ignored key press to the parent widgets in turn, so the accepted flag
    // afterwards covers the card, the grid and whatever lies above.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    return press.isAccepted();
  }
  QString focusedId() const {
    auto* card = qobject_cast<CampaignCard*>(QApplication::focusWidget());
    return card ? card->campaign().id() : QString();
  }

  CampaignGrid* grid;
  std::vector<Campaign> campaigns;
  QStringList selections;
};

TEST_F(CampaignGridWindow, ArrowsMoveTheOneTabStopAmongTheCards) {
  EXPECT_EQ(grid->columns(), 3);
  // Integer division makes each card (1200 - 32) / 3 = 389 wide, so the second one starts at 389 +
  // 16 = 405.
  EXPECT_EQ(grid->cards()[1]->x() - grid->cards()[0]->x(), (1200 - 32) / 3 + 16);
  EXPECT_EQ(grid->cards()[3]->y(), CampaignCard::cardHeight + 16);
  const auto tabStops = [this] {
    QStringList ids;
    for (CampaignCard* card : grid->cards()) {
      if (card->focusPolicy() & Qt::TabFocus) ids << card->campaign().id();
    }
    return ids;
  };
  EXPECT_EQ(tabStops(), QStringList{"c0"});

  grid->cards()[0]->setFocus();
  EXPECT_TRUE(pressOnFocused(Qt::Key_Down));
  EXPECT_EQ(focusedId(), "c3");
  EXPECT_EQ(tabStops(), QStringList{"c3"});
  EXPECT_TRUE(pressOnFocused(Qt::Key_Right));
  EXPECT_EQ(focusedId(), "c4");
  // Index 7 is past the last card, 6. The key is still accepted, so that nothing above the grid
  // acts on it.
  EXPECT_TRUE(pressOnFocused(Qt::Key_Down));  // index 7: nothing there, but the key is taken
  EXPECT_EQ(focusedId(), "c4");
  grid->cards()[2]->setFocus();
  EXPECT_TRUE(pressOnFocused(Qt::Key_Right));  // on to the next row
  EXPECT_EQ(focusedId(), "c3");
  grid->cards()[1]->setFocus();
  EXPECT_TRUE(pressOnFocused(Qt::Key_Up));
  EXPECT_EQ(focusedId(), "c1");
  // Only arrows that reached a card were reported. The direct setFocus calls and the two arrows
  // that led nowhere, down from c4 and up from c1, add no entry.
  EXPECT_EQ(selections, (QStringList{"c3", "c4", "c3"}));

  // Keys on anything but a card are not the grid's.
  auto* other = new BrindleButton("Elsewhere", BrindleButtonKind::text, page);
  other->setOnPressed([] {});
  other->show();
  other->setFocus();
  EXPECT_FALSE(pressOnFocused(Qt::Key_Down));
}

TEST_F(CampaignGridWindow, CardsKeepTheirStateAcrossReordersAndFollowTheWindowWidth) {
  // Kept to compare widget addresses: cards are matched by id, so c6 moves from last to first as
  // the same widget, even though its campaign has a new name.
  std::vector<CampaignCard*> before = grid->cards();
  std::vector<Campaign> reordered(campaigns.rbegin(), campaigns.rend());
  reordered[0] = cardCampaign({.id = "c6", .name = "Renamed"});
  grid->setCampaigns(reordered);
  EXPECT_EQ(grid->cards().front(), before.back());
  EXPECT_EQ(grid->cards().front()->campaign().name(), "Renamed");
  EXPECT_EQ(grid->cards().back(), before.front());
  testing_support::saveSnapshot(kit.window(), "hall-grid-3-columns");

  kit.window().resize(880, 720);
  QTest::qWait(20);
  // Checked before the grid gets its new geometry: the window's 880, below the limit of 900, is
  // enough to change the columns.
  EXPECT_EQ(grid->columns(), 2);
  grid->setGeometry(20, 20, 840, grid->heightForWidth(840));
  EXPECT_EQ(grid->cards()[2]->x(), 0);
  testing_support::saveSnapshot(kit.window(), "hall-grid-2-columns");

  grid->setCampaigns({campaigns[2]});
  EXPECT_EQ(grid->cards().size(), 1u);
  // One card makes one row, so the height is that of the card alone, with no gap added.
  EXPECT_EQ(grid->heightForWidth(840), CampaignCard::cardHeight);
}

// Covers from a local server, through the shared cache.
class CampaignCoverOnService : public ::testing::Test {
 protected:
  CampaignCoverOnService() {
    EXPECT_TRUE(service.start());
    covers = std::make_shared<CoverImages>(http);
    // The 50 ms delay leaves time to see the cover while its picture is still on the way. The junk
    // reply below claims to be a PNG with status 200, so only decoding can turn it down.
    service.on("GET", "/covers/a.png",
               Reply::text(200, testing_support::encodedImage(testing_support::filledImage(64, 36, QColor(0x2E, 0x7D, 0x5B)), "PNG"),
                           "image/png")
                   .after(50ms));
    service.on("GET", "/covers/junk.png", Reply::text(200, "not a picture", "image/png"));
  }
  // The path is appended to the server's address as it stands, so callers leave out the leading
  // slash that the routes have.
  Campaign covered(const char* asset, const char* path, bool withAssetId = true) {
    return cardCampaign({.summary = CampaignSummaryFields{.coverUrl = service.url().toString() + path},
                         .coverAssetId = withAssetId ? std::optional<QString>(asset) : std::nullopt});
  }

  testing_support::TestService service;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<CoverImages> covers;
};

TEST_F(CampaignCoverOnService, APictureFadesInOnceAndACachedOneShowsAtOnce) {
  KitTestWindow kit({400, 300}, ReduceMotion::off);
  auto* page = new QWidget;
  auto* first = new CampaignCover(covers, covered("a1", "covers/a.png"), 40, page);
  first->setGeometry(0, 0, 300, 128);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  EXPECT_EQ(first->pictureKey(), "a1");
  EXPECT_FALSE(first->hasPicture());
  ASSERT_TRUE(waitUntil([&] { return first->hasPicture(); }));
  // Either sign will do, because the check may run just before the fade starts or in the middle of
  // it.
  EXPECT_TRUE(first->isFading() || first->pictureOpacity() < 1);
  ASSERT_TRUE(waitUntil([&] { return !first->isFading(); }));
  EXPECT_EQ(first->pictureOpacity(), 1);

  // The cache goes by asset id, so "a1" under a new address is found in the constructor, shows
  // without a fade and sends no request.
  CampaignCover again(covers, covered("a1", "covers/other.png"), 40);  // the asset id decides, not the address
  EXPECT_TRUE(again.hasPicture());
  EXPECT_FALSE(again.isFading());
  EXPECT_EQ(service.requests("GET", "/covers/a.png").size(), 1u);
  EXPECT_TRUE(service.requests("GET", "/covers/other.png").empty());

  // No asset id with the address, no summary, or bytes that are no picture: the letter cover.
  CampaignCover noAsset(covers, covered("a2", "covers/a.png", false), 40);
  EXPECT_FALSE(noAsset.pictureKey());
  CampaignCover bare(covers, cardCampaign({}), 40);
  EXPECT_FALSE(bare.pictureKey());
  CampaignCover junk(covers, covered("j1", "covers/junk.png"), 40);
  // A picture that must not appear cannot be waited for. The test waits for the request instead
  // and then allows 50 ms for the reply to be handled.
  ASSERT_TRUE(waitUntil([&] { return service.requests("GET", "/covers/junk.png").size() == 1; }));
  QTest::qWait(50);
  EXPECT_FALSE(junk.hasPicture());

  // Another cover asset starts afresh.
  first->setCampaign(covered("j1", "covers/junk.png"));
  EXPECT_FALSE(first->hasPicture());
  first->setCampaign(covered("a1", "covers/a.png"));
  EXPECT_TRUE(first->hasPicture());
}

}  // namespace
}  // namespace app
