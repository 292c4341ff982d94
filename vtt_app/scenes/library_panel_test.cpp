/*
 * Drives a whole LibraryPanel through its public calls and reads the list back as text with
 * lines(), so a check compares headings, notes and rows in their order. The fixture ties game,
 * token link, drops, request and provider container together: link.useLibrary brings in content,
 * remember fills the recent entries, and both can run before or after the first panel() call,
 * which makes the widget. The search and source filter are also tested on libraryEntries without a
 * widget, marking is tested directly on the drops, and the drag chip's colour change is stepped by
 * a test clock.
 */
#include "vtt_app/scenes/library_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "testing/animation_clock.h"
#include "testing/sample_content.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using Lines = std::vector<QString>;

// The owner is written only when given, and that decides the group of a CUSTOM entry: with an
// owner it counts as homebrew, without one as the campaign's own.
base::Json libraryEntryJson(const char* kind, const char* id, const char* name, base::Json data, const char* source = "SRD_5_2",
                            const char* owner = nullptr) {
  base::Json json = testing_support::sampleContentEntry(kind, id, name, std::move(data));
  json["source"] = source;
  if (owner) json["ownerId"] = owner;
  return json;
}

rules::ContentEntry libraryEntry(const base::Json& json) { return rules::ContentEntry::fromJson(json); }

// Parses the JSON anew on each call, so two calls with the same list give equal content in
// separate entry objects. The reload tests below depend on that.
rules::ContentLibrary libraryOf(const std::vector<base::Json>& entries) {
  std::vector<rules::ContentEntry> made;
  for (const base::Json& json : entries) made.push_back(libraryEntry(json));
  return rules::ContentLibrary(std::move(made));
}

// The type reaches the one-line summary, which lets a search find a monster by a word its name
// lacks. The npc flag puts the entry under the "NPCs" heading instead of "Monsters".
base::Json monsterData(bool npc, const char* type = "Humanoid") {
  return {{"sizes", {"SMALL"}}, {"type", type}, {"challengeRating", "1/4"}, {"hitPoints", 7}, {"armorClass", 15}, {"npc", npc}};
}

// The gm flag sets the role and the user id in both game and link ("gm" or "p1"), so the two agree
// on who is at the table.
struct LibraryPanelTest : ::testing::Test {
  explicit LibraryPanelTest(bool gm = true)
      : game(TabletopGameOptions{.gm = gm, .userId = std::string(gm ? "gm" : "p1")}),
        link({.isGm = gm, .ownUserId = gm ? "gm" : "p1"}),
        drops{.game = game, .link = link, .notice = [this](const QString& text) { notices.push_back(text); },
              .used = [this](const std::string& id) { used.push_back(id); }} {}

  // Makes the panel on the first call and returns the same one after that, so a test can load a
  // library first or watch the panel without one. The 1400 pixels of height would hold 29 rows of
  // 48, less the controls above the list; the longest list here has 14 lines, so its rows are all
  // made.
  LibraryPanel& panel() {
    if (!_panel) {
      _panel = std::make_unique<LibraryPanel>(
          LibraryPanelHost{.campaignId = QStringLiteral("c1"), .game = game, .request = request, .drops = drops, .container = container});
      // Rows exist only in view.
      _panel->resize(320, 1400);
      _panel->show();
    }
    return *_panel;
  }
  // Takes the ids in the order they should be shown, newest first, and so uses them back to front:
  // for {"rat", "wolf"} wolf is used first and rat last, which puts rat on top. The campaign id
  // must match the one in the panel's host, or the panel would follow another list.
  void remember(const std::vector<std::string>& ids) {
    RecentEntries& recent = container.read(recentEntriesProvider(QStringLiteral("c1")).notifier());
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) platform::detach(recent.use(*id), "test", {});
  }
  // QLineEdit::setText emits textChanged but not textEdited, so the panel sees this as typing only
  // through the former.
  void search(const QString& text) { panel().searchField()->setText(text); }

  platform::ProviderContainer container{{platform::override(
      recentEntriesFileProvider, std::make_shared<SupportJsonFile>(QStringLiteral("library_recent.json"), [] { return QString(); }))}};
  TabletopGame game;
  CampaignTokenLink link;
  std::vector<QString> notices;
  // Ids the drops report as used. The callback only records them and leaves the recent entries
  // alone; those change through remember.
  std::vector<std::string> used;
  LibraryDrops drops;
  LibraryRequest request;
  // Declared last so that it is destroyed first: its host holds references to game, request, drops
  // and container, which must outlive it.
  std::unique_ptr<LibraryPanel> _panel;
};

struct PlayerLibraryPanelTest : LibraryPanelTest {
  PlayerLibraryPanelTest() : LibraryPanelTest(false) {}
};

TEST_F(PlayerLibraryPanelTest, APlayerHasFourSectionsAndARequestForMonstersChangesNothing) {
  link.useLibrary(libraryOf({}));
  const std::vector<LibrarySection> four{LibrarySection::items, LibrarySection::spells, LibrarySection::feats,
                                         LibrarySection::conditions};
  EXPECT_EQ(panel().sections(), four);
  // Leaves the first section, so that a request which moved the panel at all would show in the
  // next check.
  panel().showSection(LibrarySection::conditions);
  request.show();
  EXPECT_EQ(panel().section(), LibrarySection::conditions);
  // An empty library still counts as loaded, hence this note and not "Loading…".
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("No conditions yet.")});
}

TEST_F(LibraryPanelTest, AnEmptySectionSaysSoUnlessAFilterHidesItsEntries) {
  EXPECT_EQ(panel().section(), LibrarySection::monsters);
  // No library has been handed over at this point, which is a different state from an empty one.
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("Loading\u2026")});
  link.useLibrary(libraryOf({libraryEntryJson("ITEM", "rope", "Rope", {{"category", "GEAR"}})}));
  panel().showSection(LibrarySection::spells);
  EXPECT_EQ(panel().searchField()->placeholderText(), QStringLiteral("Search spells"));
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("No spells yet.")});
  panel().setSource(LibrarySource::homebrew);
  // There are no spells at all here, yet the note changes: a source filter being set is enough for
  // "Nothing matches."
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("Nothing matches.")});
  panel().showSection(LibrarySection::items);
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("Nothing matches.")}) << "the source filter stays across sections";
  panel().setSource(LibrarySource::all);
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("row:rope")});
  // The rope is GEAR, so the weapon kind hides the section's only entry.
  panel().setKind(rules::ItemCategory::weapon);
  EXPECT_EQ(panel().lines(), Lines{QStringLiteral("Nothing matches.")});
}

TEST(LibraryEntries, EverySearchWordIsInTheNameOrSummaryAndSourcesSplitByOwnerAndOrigin) {
  const rules::ContentLibrary library = libraryOf({
      libraryEntryJson("MONSTER", "archer", "Goblin Archer", monsterData(false)),
      libraryEntryJson("MONSTER", "goblin", "Goblin", monsterData(false)),
      libraryEntryJson("MONSTER", "arch", "Goblin Boss", monsterData(false, "Monarch"), "CUSTOM"),
      libraryEntryJson("MONSTER", "brew", "Bog Imp", monsterData(false), "CUSTOM", "u1"),
  });
  // Copies the ids out at once, since libraryEntries returns pointers into the library and not
  // entries of its own.
  const auto ids = [&](const LibraryFilter& filter) {
    std::vector<std::string> found;
    for (const rules::ContentEntry* entry : libraryEntries(library, filter)) found.push_back(entry->id());
    return found;
  };
  using Ids = std::vector<std::string>;
  // The extra spaces drop out and leave "gob" and "arch". Goblin Archer has both in its name,
  // Goblin Boss has "arch" in its type Monarch, plain Goblin lacks "arch" and Bog Imp lacks "gob".
  EXPECT_EQ(ids({.search = QStringLiteral(" GOB  arch ")}), (Ids{"archer", "arch"})) << "Boss by its summary";
  // An empty search keeps all four, sorted by name and not in the order they were given: Bog Imp,
  // Goblin, Goblin Archer, Goblin Boss.
  EXPECT_EQ(ids({.search = QStringLiteral("")}), (Ids{"brew", "goblin", "archer", "arch"}));
  EXPECT_EQ(ids({.source = LibrarySource::srd}), (Ids{"goblin", "archer"}));
  EXPECT_EQ(ids({.source = LibrarySource::homebrew}), (Ids{"brew"}));
  EXPECT_EQ(ids({.source = LibrarySource::campaign}), (Ids{"arch"}));
}

TEST_F(LibraryPanelTest, RecentRowsComeFirstAndNpcsApartWhileNotSearchingAndRowsAreReused) {
  link.useLibrary(libraryOf({
      libraryEntryJson("MONSTER", "bandit", "Bandit", monsterData(true)),
      libraryEntryJson("MONSTER", "goblin", "Goblin", monsterData(false)),
      libraryEntryJson("MONSTER", "ogre", "Ogre", monsterData(false)),
      libraryEntryJson("MONSTER", "rat", "Rat", monsterData(false), "CUSTOM"),
      libraryEntryJson("MONSTER", "wolf", "Wolf", monsterData(false)),
      libraryEntryJson("MONSTER", "imp", "Imp", monsterData(false)),
  }));
  // Made before anything is remembered, so the panel has to pick up the recent entries while it is
  // already showing.
  panel();
  remember({"rat", "wolf", "gone", "ogre", "imp", "goblin"});
  // Five of the remembered ids exist and four are shown: "gone" is skipped without taking a place,
  // and goblin comes fifth. A recent entry keeps its row in the full list too, so wolf appears
  // twice.
  ASSERT_EQ(panel().lines(), (Lines{"row:blank", "Recently used", "row:rat", "row:wolf", "row:ogre", "row:imp", "NPCs",
                                    "row:bandit", "Monsters", "row:goblin", "row:imp", "row:ogre", "row:rat", "row:wolf"}));
  // Two rows carry this name and findChild returns one of them, so the later check asks whether
  // this widget is still among the two, not which one it is.
  QWidget* wolf = panel().findChild<PlaceDrag*>(QStringLiteral("library-drag-wolf"));
  search(QStringLiteral("wol"));
  EXPECT_EQ(panel().lines(), (Lines{"row:wolf"}))
      << "searching hides the blank token and the recent rows";
  search(QStringLiteral(""));
  EXPECT_EQ(panel().lines().front(), QStringLiteral("row:blank"));
  EXPECT_EQ(panel().findChildren<PlaceDrag*>(QStringLiteral("library-drag-wolf")).size(), 2) << "one recent, one listed";
  EXPECT_TRUE(panel().findChildren<PlaceDrag*>(QStringLiteral("library-drag-wolf")).contains(wolf)) << "kept by entry id";
  panel().setSource(LibrarySource::srd);
  // The source filter applies before the limit of four: rat is CUSTOM and drops out, so goblin
  // moves up into the free place. Unlike a search, a source filter keeps the blank token, the
  // recent rows and the headings.
  EXPECT_EQ(panel().lines(), (Lines{"row:blank", "Recently used", "row:wolf", "row:ogre", "row:imp", "row:goblin", "NPCs",
                                    "row:bandit", "Monsters", "row:goblin", "row:imp", "row:ogre", "row:wolf"}))
      << "a recent entry the source hides is not shown";
}

TEST_F(LibraryPanelTest, RowsMadeAfterANewLibraryWithTheSameEntriesShowTheNewOnes) {
  const rules::ContentLibrary before = libraryOf({libraryEntryJson("MONSTER", "goblin", "Goblin", monsterData(false)),
                                                  libraryEntryJson("MONSTER", "ogre", "Ogre", monsterData(false))});
  link.useLibrary(before);
  panel().hide();  // as a tab not shown: listed, its rows made when it shows again
  // The ids stay the same while ogre's name and source change, so a row reused by id alone would
  // still show the old entry.
  link.useLibrary(libraryOf({libraryEntryJson("MONSTER", "goblin", "Goblin", monsterData(false)),
                             libraryEntryJson("MONSTER", "ogre", "Ogre Chieftain", monsterData(false), "CUSTOM")}));
  EXPECT_EQ(panel().lines(), (Lines{"row:blank", "row:goblin", "row:ogre"}));
  panel().show();
  QWidget* row = nullptr;
  // The rows of the old library wait hidden to be deleted.
  for (QWidget* each : panel().findChildren<QWidget*>(QStringLiteral("library-row-ogre"))) {
    // Old and new row share an object name until the old one is deleted; only the new one is
    // visible.
    if (each->isVisible()) row = each;
  }
  ASSERT_NE(row, nullptr);
  QStringList texts;
  for (const QLabel* label : row->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Ogre Chieftain"))) << texts.join(QStringLiteral(" | ")).toStdString();
  // QStringList::contains compares whole strings, so "Ogre Chieftain" does not count as "Ogre"
  // here.
  EXPECT_FALSE(texts.contains(QStringLiteral("Ogre")));
}

TEST_F(LibraryPanelTest, ALibraryLoadedAgainWithTheSameEntriesStillShowsItsRows) {
  const std::vector<base::Json> entries{libraryEntryJson("MONSTER", "ogre", "Ogre", monsterData(false)),
                                        libraryEntryJson("MONSTER", "wolf", "Wolf", monsterData(false))};
  link.useLibrary(libraryOf(entries));
  // Counts drag rows that are really on screen. isVisible is false for a row whose parent is
  // hidden, and the blank token's row has the same name prefix, so it counts as well.
  const auto shownRows = [&] {
    int shown = 0;
    for (PlaceDrag* row : panel().findChildren<PlaceDrag*>()) {
      shown += row->isVisible() && row->objectName().startsWith(QStringLiteral("library-drag-")) ? 1 : 0;
    }
    return shown;
  };
  ASSERT_EQ(shownRows(), 3) << "the blank token, the ogre and the wolf";
  // A token placed reloads the campaign's library: a new copy of the same entries.
  link.useLibrary(libraryOf(entries));
  // Deferred deletions wait for an event loop, which the test does not run, so they are carried
  // out here. If the panel still relied on a row of the old library, that row would now be gone
  // and the count would fall short.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panel().lines(), (Lines{"row:blank", "row:ogre", "row:wolf"}));
  EXPECT_EQ(shownRows(), 3);
}

TEST_F(LibraryPanelTest, ItemsWithoutNpcsGetAnAllHeadingOnlyUnderRecentRows) {
  link.useLibrary(libraryOf({libraryEntryJson("ITEM", "rope", "Rope", {{"category", "GEAR"}}),
                             libraryEntryJson("ITEM", "torch", "Torch", {{"category", "GEAR"}})}));
  panel().showSection(LibrarySection::items);
  EXPECT_EQ(panel().lines(), (Lines{"row:rope", "row:torch"}));
  remember({"torch"});
  // The heading parts the full list from the recent rows; with no recent rows, as above, there is
  // nothing to part and the list stands bare.
  EXPECT_EQ(panel().lines(), (Lines{"Recently used", "row:torch", "All items", "row:rope", "row:torch"}));
}

TEST_F(LibraryPanelTest, MarkingAddsAConditionRaisesItsLevelToTheLimitAndRefusesTheRest) {
  const std::optional<tabletop::TokenModel> added = game.addToken();
  ASSERT_TRUE(added);
  // Looks the token up in the current scene on every call, because `added` is a copy from before
  // the marks and would not show them.
  const auto token = [&] { return *game.scene().value()->tokens().find(added->id()); };
  const auto conditions = [&] {
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> held;
    for (const tabletop::TokenCondition& condition : token().conditions()) held.emplace_back(condition.key(), condition.level());
    return held;
  };
  using Held = std::vector<std::pair<std::string, std::optional<std::int64_t>>>;
  // Exhaustion's data claims ten levels; a token never goes past six.
  const rules::ContentEntry exhaustion =
      libraryEntry(libraryEntryJson("CONDITION", "exhaustion", "Exhaustion", {{"description", "Tired."}, {"levels", 10}}));
  const rules::ContentEntry poisoned = libraryEntry(libraryEntryJson("CONDITION", "poisoned", "Poisoned", {{"description", "Ill."}}));
  drops.mark(token(), poisoned);
  for (int i = 0; i < 5; ++i) drops.mark(token(), exhaustion);
  // The first mark adds exhaustion at level 1 and the next four raise it to 5. Poisoned has no
  // levels in its data and so holds none.
  EXPECT_EQ(conditions(), (Held{{"poisoned", std::nullopt}, {"exhaustion", 5}}));
  drops.mark(token(), exhaustion);
  EXPECT_EQ(conditions(), (Held{{"poisoned", std::nullopt}, {"exhaustion", 6}}));
  // One use for poisoned and six for exhaustion.
  EXPECT_EQ(used.size(), 7u);
  drops.mark(token(), exhaustion);
  drops.mark(token(), poisoned);
  EXPECT_EQ(conditions(), (Held{{"poisoned", std::nullopt}, {"exhaustion", 6}}));
  const QString name = QString::fromStdString(token().name());
  EXPECT_EQ(notices, (std::vector<QString>{name + " already has Exhaustion", name + " already has Poisoned"}));
  EXPECT_EQ(used.size(), 7u) << "a refused mark is no use";

  // The condition row's button marks the one selected token.
  link.useLibrary(rules::ContentLibrary({poisoned}));
  panel().showSection(LibrarySection::conditions);
  auto* mark = panel().findChild<BrindleIconButton*>(QStringLiteral("library-mark-poisoned"));
  ASSERT_TRUE(mark);
  // Cleared first, so the check does not depend on what adding the token left selected. The same
  // button is read again after the next change, so its tooltip has to follow the selection without
  // the row being made anew.
  game.toolContext().selection.set(tabletop::Selection::empty);
  EXPECT_EQ(mark->toolTip(), QStringLiteral("Select a token to mark it"));
  game.toolContext().selection.set(tabletop::Selection::only(added->id()));
  EXPECT_EQ(mark->toolTip(), QStringLiteral("Mark ") + name + QStringLiteral(" Poisoned"));
}

TEST(PlaceDragChipMotion, TheFillMovesToTheStatesColourOver200MsAndAtOnceUnderReducedMotion) {
  {
    // The inner block destroys this window and the clock before the reduced-motion window is made.
    KitTestWindow kit({400, 300});
    auto* chip = new PlaceDragChip(QStringLiteral("Rope"), &kit.window());
    chip->show();
    EXPECT_EQ(chip->shownFill(), palette::canvas);
    testing_support::AnimationClock clock;
    chip->setHint(true);
    // fill() is the colour the chip is heading for, shownFill() the one it has reached.
    EXPECT_EQ(chip->fill(), palette::success) << "the state's colour is known at once";
    clock.advance(100);
    EXPECT_NE(chip->shownFill(), palette::canvas);
    EXPECT_NE(chip->shownFill(), palette::success) << "half way";
    // Brings the total to 250 ms, past the 200 ms the change takes.
    clock.advance(150);
    EXPECT_EQ(chip->shownFill(), palette::success);
    chip->setHint(false);
    clock.advance(250);
    EXPECT_EQ(chip->shownFill(), palette::danger);
  }
  // The chip sits on the window, above the layer holding the setting: it asks the widget the drag left.
  KitTestWindow reduced({400, 300}, ReduceMotion::on);
  auto* chip = new PlaceDragChip(QStringLiteral("Rope"), &reduced.window(), reduced.window().findChild<UiScale*>());
  chip->show();
  chip->setHint(false);
  // No clock is advanced in this part, so a fill that still moved gradually would not have reached
  // the colour yet.
  EXPECT_EQ(chip->shownFill(), palette::danger);
}

}  // namespace
}  // namespace app
