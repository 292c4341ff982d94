/*
 * Drives the table's HUD strip through real selections, button presses and store updates, and
 * checks which view shows, what it says and what reaches the scene. Each test builds a HudTable,
 * which puts a scene of tokens and drawings and a faked campaign link under a live HUD. The tests
 * select by id, read the view through its object names, press controls and compare the store's
 * scene or its count of changes. Changes made directly to the store or the link are followed by a
 * short wait, so that pending events run before the view is read again.
 */
#include "vtt_app/tabletop/tokens/token_hud.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "platform/state/change_notice.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_hud_testing.h"
#include "vtt_app/tabletop/tokens/token_hud_views.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/tabletop/walls/door_row.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/setting_fields.h"

namespace app {
namespace {

using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;
using tabletop::SceneLayer;
using tabletop::TokenModel;
using tabletop::TokenVisibility;

// A text drawing gets one point and the text "Trap"; other kinds get two points and no text. An
// author of none leaves the drawing without an author.
Drawing hudDrawing(const std::string& id, std::optional<std::string> author,
                   DrawingVisibility visibility = DrawingVisibility::everyone, DrawingKind kind = DrawingKind::line) {
  if (kind == DrawingKind::text)
    return Drawing(id, kind, {{100, 100}}, 0xFFD32F2F, 4, std::move(author), visibility, {.text = "Trap"});
  return Drawing(id, kind, {{100, 100}, {300, 300}}, 0xFFD32F2F, 4, std::move(author), visibility);
}

// Goblins, a cart (a prop), the player's hero and a given monster, with a note and two drawings.
tabletop::SceneModel hudScene() {
  // Of the three goblins only g1 is visible to players, so g1 with g2 is a mixed selection. The
  // cart is a prop because it is on the map layer. Nothing on the hero names u1: that tie comes
  // only from the link, while the pet names u1 as an owner itself.
  tabletop::SceneModel scene = testing_panels::panelScene(
      {.tokens = {TokenModel("g1", "Goblin", {105, 105}),
                  TokenModel("g2", "Goblin", {175, 105}, {.visibility = TokenVisibility::gmOnly}),
                  TokenModel("g3", "Goblin", {245, 105}, {.visibility = TokenVisibility::gmOnly}),
                  TokenModel("cart", "Cart", {400, 400}, {.layer = SceneLayer::map}),
                  TokenModel("hero", "Hero", {500, 500}, {.characterId = "c-hero"}),
                  TokenModel("draftee", "Draftee", {560, 500}, {.characterId = "c-draft"}),
                  TokenModel("pet", "Wolf", {600, 500}, {.ownerIds = {"u1"}})}});
  // The order counts: tests read d-gm as the first drawing and d-gms as index 2. The note by gm2
  // has an author who is not among the link's members.
  return scene.copyWith({.drawings = tabletop::DrawingList(std::vector<Drawing>{
                             hudDrawing("d-gm", "gm"), hudDrawing("d-u1", "u1"),
                             hudDrawing("d-gms", std::nullopt, DrawingVisibility::gms),
                             hudDrawing("n-u2", "u2", DrawingVisibility::everyone, DrawingKind::text),
                             hudDrawing("n-gm2", "gm2", DrawingVisibility::everyone, DrawingKind::text)})});
}

// A campaign as the link tells it: u1 plays the hero; the draft character is not among the characters.
struct FakeHudLink {
  // The hooks not set here stay empty, and calling an empty std::function throws, so a view must
  // test such a hook before it calls it. The lambdas that capture this tie the hooks to this one
  // object, so it must not be copied or moved.
  FakeHudLink() {
    link.listen = [this](std::function<void()> heard) { return changes.add(std::move(heard)); };
    link.plays = [](const std::string& id) { return id == "c-hero"; };
    link.characters = [] { return std::map<std::string, std::string>{{"c-hero", "Hero"}}; };
    link.members = [this] { return members; };
    link.conditions = [] { return rules::ConditionLibrary(); };
  }
  // The second name contains markup on purpose, to prove that a title shows it letter for letter.
  std::map<std::string, std::string> members{{"u1", "Ash"}, {"u2", "<b>Mira</b>"}};
  platform::ChangeNotice changes;
  TokenHudLink link;
};

// The order of the bases matters: the link and its hooks are ready before the page hands the
// link's address to the HUD, and the page goes first at destruction, so the link outlives the HUD.
struct HudTable : FakeHudLink, TokenHudTestPage {
  explicit HudTable(bool gm = true, bool withLink = true, TokenHudQuickBar quickBar = {})
      : TokenHudTestPage(hudScene(), withLink ? &link : nullptr, gm, std::move(quickBar)) {}
  FakeHudLink& fake = *this;
};

// One selection and what it should show. An empty detail means that no text is compared.
struct HudViewCase {
  const char* what;
  std::vector<std::string> selected;
  const char* view;  // "" for nothing
  const char* detail = "";
};

// With two ids the selection HUD shows even when one token is gone, and the count then covers only
// the tokens found: g1 and "gone" read "1 token".
TEST(TokenHudTest, TheGmGetsTheViewThatFitsTheSelection) {
  HudTable table;
  const HudViewCase cases[] = {
      {"nothing selected, no door: the empty door row", {}, "door-row"},
      {"two goblins", {"g1", "g2"}, "selection-hud", "2 tokens"},
      {"two ids, one no longer a token", {"g1", "gone"}, "selection-hud", "1 token"},
      {"a token and a drawing", {"g1", "d-gm"}, "drawing-hud", "1 token, 1 drawing"},
      {"one prop", {"cart"}, "prop-hud"},
      {"one token", {"g1"}, "one-token-hud"},
      {"a token linked to a draft character", {"draftee"}, "one-token-hud"},
      {"a wall", {"w1"}, ""},
  };
  for (const HudViewCase& c : cases) {
    table.select(c.selected);
    // With no view the key is a null QString, which equals an empty one, so "" in a case stands
    // for no view.
    EXPECT_EQ(table.viewKey(), QString::fromLatin1(c.view)) << c.what;
    if (*c.detail) {
      // A view has one of these two labels at most and text() gives an empty string for the other,
      // so the sum is the label that is there.
      const QString shown = table.text(QStringLiteral("selection-hud-count")) + table.text(QStringLiteral("drawing-hud-title"));
      EXPECT_EQ(shown, QString::fromLatin1(c.detail)) << c.what;
    }
  }
  table.select({});
  EXPECT_EQ(table.hud->sizeHint(), QSize(0, 0)) << "no door chosen: nothing shows";
  // The token does name a character, c-draft, but the link's characters hold only c-hero, so it
  // counts as unlinked.
  EXPECT_FALSE(tokenHudLinked(table.token("draftee"), &table.fake.link));
  EXPECT_EQ(tokenHudLinked(table.token("hero"), &table.fake.link), std::optional<std::string>("c-hero"));

  // A chosen door with nothing selected: the door row shows.
  table.store->update([](const tabletop::SceneModel& s) {
    return s.copyWith({.walls = tabletop::WallAdd({tabletop::Wall("gate", {700, 800}, {770, 800},
                                                                  {.door = tabletop::DoorType::door})})
                                    .applyTo(s.walls())});
  });
  // The door exists before it is chosen, and the selection stays empty, which is what lets the
  // door row show.
  table.game.selectedDoorId.set("gate");
  QTest::qWait(1);
  auto* door = dynamic_cast<DoorRow*>(table.hud->view());
  ASSERT_TRUE(door);
  EXPECT_TRUE(door->showsDoor());
  EXPECT_EQ(table.hud->sizeHint(), door->sizeHint());
}

// The flag belongs to the HUD and not to a view, so it must survive both an update in place and a
// change to another token's view.
TEST(TokenHudTest, TheExtraSettingsStayOpenAcrossTokensAndAGoneTokenLeavesNothing) {
  HudTable table;
  table.select({"g1"});
  QWidget* first = table.hud->view();
  table.hud->toggleMoreSettings();
  EXPECT_TRUE(table.hud->moreSettings().value());
  // Comparing pointers proves that the view was updated and not rebuilt with the same content.
  EXPECT_EQ(table.hud->view(), first) << "the same token keeps its view";
  table.select({"hero"});
  EXPECT_TRUE(table.hud->moreSettings().value());
  ASSERT_EQ(table.viewKey(), QStringLiteral("one-token-hud"));
  EXPECT_EQ(table.hud->view()->property("tokenId").toString(), QStringLiteral("hero")) << "keyed by the token id";

  // Another user deletes the selected token.
  table.store->update([](const tabletop::SceneModel& s) { return s.withoutToken("hero"); });
  QTest::qWait(1);
  // An empty size also fits a GM's door row with no door chosen, so the test only rules out the
  // token's view and does not insist on no view at all.
  EXPECT_NE(table.viewKey(), QStringLiteral("one-token-hud"));
  EXPECT_EQ(table.hud->sizeHint(), QSize(0, 0)) << "nothing shows";
}

// The counters are declared before the table because the quick-bar builder holds references to
// them and the HUD may call it as long as the table lives.
TEST(TokenHudTest, APlayerGetsTheHudOnlyForTokensTheyPlayOrMayMoveAndTheirQuickBarWithNothingSelected) {
  int built = 0;
  std::vector<bool> standalone;
  HudTable table(false, true, [&](QWidget*, const std::optional<TokenModel>& token, bool alone) -> QWidget* {
    ++built;
    // Records true only when the standalone flag is set and no token came with it, so one check
    // covers both arguments.
    standalone.push_back(alone && !token);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("quick-bar"));
    bar->setFixedSize(120, 40);
    return bar;
  });
  EXPECT_EQ(table.viewKey(), QStringLiteral("quick-bar"));
  // Checked before anything is selected, while the one bar built so far is the one for an empty
  // selection.
  EXPECT_EQ(standalone, std::vector<bool>{true});
  // The notice reaches the HUD through the link's listen hook. The count goes from 1 to 2, so the
  // bar is built anew rather than kept.
  table.fake.changes.notify();
  QTest::qWait(1);
  EXPECT_EQ(built, 2) << "the link's news rebuilds the quick bar";

  // In the last case the title names a single drawing, which the drawings HUD does only when it is
  // given no tokens: for a player the pet is left out, where a GM would read "1 token, 1 drawing".
  const HudViewCase cases[] = {
      {"the character they play", {"hero"}, "one-token-hud"},
      {"a monster given to them", {"pet"}, "one-token-hud"},
      {"a monster neither given nor played", {"g1"}, ""},
      {"two of their tokens", {"hero", "pet"}, ""},
      {"a prop", {"cart"}, ""},
      {"their own drawing and a token", {"pet", "d-u1"}, "drawing-hud", "Drawing by you"},
  };
  for (const HudViewCase& c : cases) {
    table.select(c.selected);
    EXPECT_EQ(table.viewKey(), QString::fromLatin1(c.view)) << c.what;
    if (*c.detail) {
      EXPECT_EQ(table.text(QStringLiteral("drawing-hud-title")), QString::fromLatin1(c.detail)) << c.what;
    }
  }

  // The pet still lists u1 as an owner here, so the missing link alone is what keeps the HUD away.
  HudTable unlinked(false, false);
  EXPECT_EQ(unlinked.viewKey(), QString()) << "no quick-bar builder: nothing";
  unlinked.select({"pet"});
  EXPECT_EQ(unlinked.viewKey(), QString()) << "without a campaign a player gets no token HUD";
}

// The icon tells the present state and the tooltip the action: an open eye goes with "Hide from
// players". Each press hands over the opposite of the current flag, so the two buttons ask for
// true and then false.
TEST(HideButtonTest, ShowsWhatPressingItWillDoAndKeepsNoStateOfItsOwn) {
  std::vector<bool> asked;
  HideButton shown(false, [&](bool hide) { asked.push_back(hide); });
  EXPECT_EQ(shown.objectName(), QStringLiteral("hide-from-players"));
  EXPECT_EQ(shown.toolTip(), QStringLiteral("Hide from players"));
  EXPECT_EQ(shown.shownIcon(), icons::eye);
  shown.press();
  EXPECT_FALSE(shown.hiddenFromPlayers()) << "the owner passes the new state back";
  HideButton hidden(true, [&](bool hide) { asked.push_back(hide); });
  EXPECT_EQ(hidden.toolTip(), QStringLiteral("Show to players"));
  EXPECT_EQ(hidden.shownIcon(), icons::eyeOff);
  EXPECT_EQ(hidden.iconColor(), QColor::fromRgba(0xFF8FB3D9));
  hidden.press();
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

// One visible goblin among hidden ones makes the whole selection count as not hidden, so the first
// press hides and leaves g2 and g3 as they were.
TEST(SelectionHudTest, HidesAMixedSelectionAsAWholeInOneCommitAndOffersInitiativeOnlyWithTheHook) {
  HudTable table;
  table.select({"g1", "g2", "g3"});
  auto* hide = table.find<HideButton>(QStringLiteral("hide-from-players"));
  ASSERT_TRUE(hide);
  EXPECT_EQ(hide->toolTip(), QStringLiteral("Hide from players"));
  EXPECT_FALSE(table.find(QStringLiteral("selection-add-initiative")));
  const int before = table.storeChanges;
  hide->press();
  QTest::qWait(1);
  // A single store change for three tokens shows that they are committed together and not one by
  // one.
  EXPECT_EQ(table.storeChanges, before + 1);
  for (const char* id : {"g1", "g2", "g3"}) EXPECT_EQ(table.token(id).visibility(), TokenVisibility::gmOnly) << id;
  // Looked up again, since the refresh may have put another button in its place.
  hide = table.find<HideButton>(QStringLiteral("hide-from-players"));
  EXPECT_EQ(hide->toolTip(), QStringLiteral("Show to players"));
  testing_support::saveSnapshot(*table.hud, QStringLiteral("hud-selection"));

  int added = 0;
  // The selection HUD decides on this button in its constructor, so the hook is installed before a
  // new selection brings a new view.
  table.game.onAddToInitiative = [&] { ++added; };
  table.select({"g1", "g2"});
  auto* add = table.find<BrindleButton>(QStringLiteral("selection-add-initiative"));
  ASSERT_TRUE(add);
  add->press();
  EXPECT_EQ(added, 1);
}

// Being a player's own drawing is what allows editing here. The visibility choice and the hide
// button are for the GM and stay away even so.
TEST(DrawingsHudTest, APlayersOwnDrawingGetsStyleAndDeleteAndAnotherUsersDrawingTakesThemAway) {
  HudTable table(false);
  table.select({"pet", "d-u1"});
  EXPECT_TRUE(table.hud->view()->findChild<DrawingStyleControls*>());
  EXPECT_FALSE(table.find(QStringLiteral("drawing-hud-visibility")));
  EXPECT_FALSE(table.find(QStringLiteral("hide-from-players")));
  auto* remove = table.find<BrindleIconButton>(QStringLiteral("drawing-delete"));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete (Del)"));
  remove->press();
  QTest::qWait(1);
  const auto& drawings = *table.store->value()->drawings();
  EXPECT_TRUE(std::none_of(drawings.begin(), drawings.end(), [](const Drawing& d) { return d.id() == "d-u1"; }));
  EXPECT_TRUE(table.store->value()->tokens().contains("pet")) << "a player's delete leaves the token";

  // Neither drawing is u1's, and the style and delete controls need every selected drawing to be
  // editable.
  table.select({"d-gm", "d-gms"});
  EXPECT_EQ(table.text(QStringLiteral("drawing-hud-title")), QStringLiteral("2 drawings"));
  EXPECT_FALSE(table.hud->view()->findChild<DrawingStyleControls*>());
  EXPECT_FALSE(table.find(QStringLiteral("drawing-delete")));
  EXPECT_FALSE(table.find(QStringLiteral("drawing-hud-visibility")));
}

// The selection mixes a drawing for everyone with one for GMs, so no segment is chosen and a press
// on either one is a real change.
TEST(DrawingsHudTest, TheGmSetsWhoSeesMixedDrawingsAndReadsWhoWroteANote) {
  HudTable table;
  table.select({"d-gm", "d-gms"});
  auto* visibility = table.find<BrindleSegmented>(QStringLiteral("drawing-hud-visibility"));
  ASSERT_TRUE(visibility);
  EXPECT_FALSE(visibility->selected().isValid()) << "mixed: neither segment";
  testing_support::saveSnapshot(*table.hud, QStringLiteral("hud-drawings-mixed"));
  // A copy, because the commit replaces the scene's drawings and the old values are needed for the
  // comparison.
  const std::vector<Drawing> before = *table.store->value()->drawings();
  testing_panels::segmentNamed(*visibility, QStringLiteral("GMs"))->press();
  QTest::qWait(1);
  const std::vector<Drawing>& after = *table.store->value()->drawings();
  EXPECT_EQ(after[0].visibility(), DrawingVisibility::gms);
  EXPECT_EQ(after[2], before[2]) << "only the first changed";
  // The old control's handler still holds the mixed state it was built with and would commit
  // again, so the test needs the one built after the change.
  visibility = table.find<BrindleSegmented>(QStringLiteral("drawing-hud-visibility"));
  const int commits = table.storeChanges;
  testing_panels::segmentNamed(*visibility, QStringLiteral("GMs"))->press();
  EXPECT_EQ(table.storeChanges, commits) << "the chosen segment again does nothing";

  // A member's name is shown as they wrote it, never read as markup.
  table.select({"n-u2"});
  EXPECT_EQ(table.text(QStringLiteral("drawing-hud-title")), QStringLiteral("Note by <b>Mira</b>"));
  EXPECT_EQ(table.find<QLabel>(QStringLiteral("drawing-hud-title"))->textFormat(), Qt::PlainText);
  ASSERT_TRUE(table.find(QStringLiteral("drawing-edit-text")));
  table.select({"n-gm2"});
  EXPECT_EQ(table.text(QStringLiteral("drawing-hud-title")), QStringLiteral("Note")) << "another GM's note";
}

// Drawings and tokens are stored and committed apart, hence two changes for one press. The button
// reads as hidden afterwards only because both kinds now are.
TEST(DrawingsHudTest, HidingDrawingsAndTokensTogetherMakesOneCommitForEach) {
  HudTable table;
  table.select({"g1", "d-gm"});
  EXPECT_FALSE(table.find(QStringLiteral("drawing-hud-visibility")));
  auto* hide = table.find<HideButton>(QStringLiteral("hide-from-players"));
  ASSERT_TRUE(hide);
  EXPECT_FALSE(hide->hiddenFromPlayers());
  const int before = table.storeChanges;
  hide->press();
  QTest::qWait(1);
  EXPECT_EQ(table.storeChanges, before + 2);
  EXPECT_EQ(table.token("g1").visibility(), TokenVisibility::gmOnly);
  EXPECT_EQ(table.store->value()->drawings()->front().visibility(), DrawingVisibility::gms);
  EXPECT_TRUE(table.find<HideButton>(QStringLiteral("hide-from-players"))->hiddenFromPlayers());
}

TEST(PropHudTest, RenamesMovesAndHidesThePropAndKeepsATypedNameWhenAnotherUserMovesIt) {
  HudTable table;
  table.select({"cart"});
  auto* name = table.find<SettingField>(QStringLiteral("prop-name"));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text(), QStringLiteral("Cart"));
  name->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 1000));
  name->setText(QStringLiteral("Wagon"));
  // The change is to g1, not to the cart. It makes the HUD look at the scene again while "Wagon"
  // is typed but not applied and the scene still says "Cart".
  table.store->update([](const tabletop::SceneModel& s) {
    return s.withToken(s.tokens().find("g1")->copyWith({.position = tabletop::WorldPoint{140, 140}}));
  });
  QTest::qWait(1);
  ASSERT_EQ(table.find<SettingField>(QStringLiteral("prop-name")), name) << "updated in place";
  EXPECT_EQ(name->text(), QStringLiteral("Wagon"));
  EXPECT_TRUE(name->hasFocus());
  // Applying is what writes the name; until here the scene kept the old one.
  name->apply();
  EXPECT_EQ(table.token("cart").name(), "Wagon");
  name->setText(QString());
  name->apply();
  EXPECT_EQ(table.token("cart").name(), "") << "an empty name is allowed";

  auto* layer = table.find<BrindleSegmented>(QStringLiteral("prop-layer"));
  testing_panels::segmentNamed(*layer, QStringLiteral("Overhead"))->press();
  QTest::qWait(1);
  EXPECT_EQ(table.token("cart").layer(), SceneLayer::overhead);
  // The overhead layer counts as a prop's layer too, so the move does not turn the cart into a
  // token with the one-token HUD.
  EXPECT_EQ(table.viewKey(), QStringLiteral("prop-hud"));
  table.find<HideButton>(QStringLiteral("hide-from-players"))->press();
  QTest::qWait(1);
  EXPECT_EQ(table.token("cart").visibility(), TokenVisibility::gmOnly);
  testing_support::saveSnapshot(*table.hud, QStringLiteral("hud-prop"));
}

}  // namespace
}  // namespace app
