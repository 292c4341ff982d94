/*
 * Checks the Pack import page from its wording up to whole imports, and the export dialog that
 * makes the Packs it reads. The first tests call PackImportPlan directly on small JSON fixtures
 * and compare sentences, shown parts and the request body. The page tests then open the real page
 * in a kit window over fixed provider answers, moving it by its methods, the pointer and the
 * keyboard. The last group runs against a local service whose job time each test can stretch or
 * shorten, so a running job can be caught half way. Pages hold a reference to the provider
 * container, so both fixtures close their routes before the members a page needs are destroyed.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_entry_rows.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Keys in `record` replace the defaults, so a test names just what matters to it; left alone, the
// Pack is "p1", ready and at version 3.
PackSummary importFixturePack(base::Json record) {
  base::Json object = {{"id", "p1"}, {"name", "Sunken Keep"}, {"bytes", 3145728}, {"state", "READY"}, {"version", 3}};
  for (auto& [key, value] : record.items()) object[key] = value;
  return PackSummary::fromJson(object);
}

// Two scenes; the first brings the goblin (which clashes) and uses a picture the campaign has; a handout and
// a lone ogre (which clashes too) come on their own.
base::Json importFixtureInto() {
  // The goblin carries `usedBy` both as an extra and as a clash, which ties it to the gate in both
  // lists; the ogre has none, so just its own tick brings it. "a-gate" is left out of
  // `existingAssets`, so the gate's two pictures count as one present.
  return {{"scenes",
           {{{"id", "s1"}, {"name", "Gate"}, {"assets", {"a-gate", "a-goblin"}}},
            {{"id", "s2"}, {"name", "Crypt"}, {"assets", {"a-crypt"}}}}},
          {"extras",
           {{{"id", "e1"}, {"type", "content"}, {"kind", "MONSTER"}, {"name", "Goblin"}, {"usedBy", {"s1"}},
             {"assets", {"a-goblin"}}},
            {{"id", "e2"}, {"type", "content"}, {"kind", "MONSTER"}, {"name", "Ogre"}, {"assets", {"a-ogre"}}},
            {{"id", "h1"}, {"type", "handout"}, {"name", "Map of the vale"}, {"assets", {"a-vale"}}}}},
          {"conflicts",
           {{{"id", "e1"}, {"name", "Goblin"}, {"existing", "Goblin"}, {"existingFrom", "SRD"}, {"usedBy", {"s1"}}},
            {{"id", "e2"}, {"name", "Ogre"}, {"existing", "Ogre"}, {"existingFrom", "HOMEBREW"}}}},
          {"existingAssets", {"a-goblin", "a-ogre", "a-vale", "a-crypt"}}};
}

PackInto importFixtureView() { return PackInto::fromJson(importFixtureInto()); }

// Version 2 against the fixture Pack's version 3 makes a plain update; a record with "downgrade"
// or "same" turns it into one of the other two modes.
PackEdition importFixtureEdition(base::Json record) {
  base::Json object = {{"importId", "i1"}, {"version", 2}};
  for (auto& [key, value] : record.items()) object[key] = value;
  return PackEdition::fromJson(object);
}

TEST(PackImportPlanText, WordsSummariesEditionsModesAndFailures) {
  struct SummaryCase {
    base::Json edition;
    const char* line;
  };
  // The zero parts drop out of the sentence, each count picks its own singular or plural, and an
  // edition with no counts at all gets the "Nothing changes" line.
  const SummaryCase summaries[] = {
      {{{"updated", 1}, {"added", 3}}, "1 thing you haven't changed takes the Pack's copy; 3 new things come in."},
      {base::Json::object(), "Nothing changes: this edition is the same as yours."},
      {{{"updated", 4}, {"added", 1}}, "4 things you haven't changed take the Pack's copy; 1 new thing comes in."},
      {{{"edited", {{{"id", "x"}, {"type", "MONSTER"}, {"name", "Hobb"}}}}},
       "1 thing you changed stays as you left it unless you say."},
  };
  for (const SummaryCase& each : summaries) {
    EXPECT_EQ(PackImportPlan::updateSummary(importFixtureEdition(each.edition)), QString::fromUtf8(each.line))
        << each.edition.dump();
  }

  // A fixed zone at offset zero puts midnight at 00:00Z, so the day words below don't depend on
  // the machine the test runs on.
  const LocalZone utc = LocalZone::fixed(0s, "UTC");
  const base::Timestamp now = base::Timestamp::parse("2026-03-12T15:00:00Z");
  struct EditionCase {
    base::Json edition;
    const char* line;
  };
  // The words go by calendar day, not by hours passed: 23:00 on the 11th is only 16 hours before
  // `now` yet reads "yesterday", and the 9th at noon reads "3 days ago". An import stamped ten
  // hours after `now`, as from a clock that runs ahead, still reads "today", and one without a
  // time says just "imported".
  const EditionCase editions[] = {
      {base::Json::object(), "This campaign has version 2 of this Pack, imported."},
      {{{"importedAt", "2026-03-12T01:00:00Z"}}, "This campaign has version 2 of this Pack, imported today."},
      {{{"importedAt", "2026-03-13T01:00:00Z"}}, "This campaign has version 2 of this Pack, imported today."},
      {{{"importedAt", "2026-03-11T23:00:00Z"}}, "This campaign has version 2 of this Pack, imported yesterday."},
      {{{"importedAt", "2026-03-09T12:00:00Z"}}, "This campaign has version 2 of this Pack, imported 3 days ago."},
      {{{"version", 5}, {"downgrade", true}},
       "This campaign has version 5 of this Pack, imported. Version 3 is older: updating goes back to it."},
  };
  for (const EditionCase& each : editions) {
    // The 3 is the Pack's own version: the downgrade sentence names it as the older one, while the
    // first sentence names the edition's.
    EXPECT_EQ(PackImportPlan::editionLine(importFixtureEdition(each.edition), 3, now, utc), QString::fromUtf8(each.line))
        << each.edition.dump();
  }

  // The edition's flags choose the label: "downgrade" goes back from 5 to 3, "same" imports 3
  // again, and neither of them gives the update from 2 to 3.
  EXPECT_EQ(PackImportPlan::modeLabel(importFixtureEdition({{"version", 5}, {"downgrade", true}}), 3),
            "Go back from version 5 to 3");
  EXPECT_EQ(PackImportPlan::modeLabel(importFixtureEdition({{"version", 3}, {"same", true}}), 3), "Import version 3 again");
  EXPECT_EQ(PackImportPlan::modeLabel(importFixtureEdition(base::Json::object()), 3), "Update version 2 to 3");

  // Each problem gets the same status, 409, so the different sentences below can come only from
  // its code and detail.
  const auto described = [](const char* code, const char* detail) {
    return PackImportPlan::describe(std::make_exception_ptr(ApiProblem(409, code, detail)));
  };
  // A busy answer shows the service's detail when there is one and falls back to fixed words when
  // it is empty. The share block and the format code below keep their fixed words whatever the
  // detail says.
  EXPECT_EQ(described("PACK_BUSY", ""), "Wait for your other Pack to finish, then try again.");
  EXPECT_EQ(described("PACK_BUSY", "Your export of Keep is still running."), "Your export of Keep is still running.");
  EXPECT_EQ(described("PACK_SHARE_BLOCKED", "No."),
            "This Pack has entries that aren't from the SRD, so only the account that exported it can use it.");
  EXPECT_EQ(described("PACK_FORMAT", "x"), "This file isn't an Adventure Pack.");
  // A job that failed without saying why still ends in words the GM can act on.
  EXPECT_EQ(PackImportPlan::jobFailure(PackJob::fromJson({{"id", "j"}, {"state", "FAILED"}})),
            "Something went wrong. Try again.");
  // A job's own problem is worded as a refused request is: the same code with an empty detail
  // gives the same sentence as above.
  EXPECT_EQ(PackImportPlan::jobFailure(PackJob::fromJson(
                {{"id", "j"}, {"state", "FAILED"}, {"error", {{"code", "PACK_BUSY"}, {"detail", ""}}}})),
            "Wait for your other Pack to finish, then try again.");
}

// The summary starts with what was done, then names each refused entry with its reason, then what
// the Pack no longer has; the edition passed in decides between "Went back", "Updated" and
// "Imported".
TEST(PackImportPlanText, HandsBackOneSummaryOfAFinishedImport) {
  const PackSummary pack = importFixturePack({{"name", "Keep"}});
  const PackJob job = PackJob::fromJson(
      {{"id", "j"},
       {"state", "SUCCEEDED"},
       {"result",
        {{"refused", {{{"name", "Lich"}, {"detail", "Too strong."}}}},
         {"dropped", {{{"kind", "handout"}, {"name", "Map"}}, {{"kind", "MONSTER"}, {"name", "Rat"}}}}}}});
  // The edition says 5 and the fixture Pack 3: the message must name version 3, the one the
  // campaign has after going back.
  const PackEdition back = importFixtureEdition({{"version", 5}, {"downgrade", true}});
  // The last line is taken from packDroppedLine rather than spelled out, so this holds its place
  // and the version it is given, not its wording.
  EXPECT_EQ(PackImportPlan::importedMessage(pack, &back, job),
            "Went back to version 3 of Keep. Lich couldn't come in: Too strong. " +
                packDroppedLine(job.dropped, 3));
  const PackEdition up = importFixtureEdition(base::Json::object());
  // A job without a result has nothing refused or dropped, and the summary is then the first
  // sentence alone, with no trailing space.
  EXPECT_EQ(PackImportPlan::importedMessage(pack, &up, PackJob::fromJson({{"id", "j"}, {"state", "SUCCEEDED"}})),
            "Updated Keep to version 3.");
  // A null edition stands for a new copy, which is the case that tells the GM the new things are
  // hidden.
  EXPECT_EQ(PackImportPlan::importedMessage(pack, nullptr, PackJob::fromJson({{"id", "j"}, {"state", "SUCCEEDED"}})),
            "Imported from Keep. Everything new starts hidden from players.");
}

TEST(PackImportPlanText, TickedScenesHideTheirExtrasAndBringTheirClashes) {
  // Kept in a local for the whole test, as the functions below hand back pointers to parts and
  // clashes rather than copies.
  const PackInto into = importFixtureView();
  // Generic so that one helper reads both parts and clashes; it keeps their order, which the
  // comparisons below rely on.
  const auto ids = [](const auto& shown) {
    QStringList list;
    for (const auto* each : shown) list << each->id;
    return list;
  };
  std::set<QString> scenes;
  std::set<QString> extras = {"e1"};  // ticked before its scene
  // With no scene ticked nothing brings the goblin, so all three extras are on offer. Only the
  // goblin is ticked, so its clash shows and the ogre's does not.
  EXPECT_EQ(ids(PackImportPlan::extrasShown(into, scenes)), QStringList({"e1", "e2", "h1"}));
  EXPECT_EQ(ids(PackImportPlan::conflictsShown(into, scenes, PackImportPlan::extrasShown(into, scenes), extras)),
            QStringList({"e1"}));

  // Ticking the gate moves the goblin from the extras to what the scene brings. Its clash stays,
  // now through the scene, and appears once although "e1" is still in the tick set.
  scenes = {"s1"};
  const auto shown = PackImportPlan::extrasShown(into, scenes);
  EXPECT_EQ(ids(shown), QStringList({"e2", "h1"}));
  EXPECT_EQ(ids(PackImportPlan::conflictsShown(into, scenes, shown, extras)), QStringList({"e1"}));
  // The goblin's picture comes with the gate: one picture, counted once.
  EXPECT_EQ(PackImportPlan::picturesPresent(into, scenes, shown, extras), 1);
  EXPECT_EQ(PackImportPlan::pictureLine(1), "One picture is already in this campaign, so it isn't copied again.");
  EXPECT_EQ(PackImportPlan::pictureLine(3), "3 pictures are already in this campaign, so they aren't copied again.");
  EXPECT_FALSE(PackImportPlan::pictureLine(0));

  // A ticked extra the gate brings is not sent; an untouched clash keeps the campaign's; a choice of a clash
  // no longer shown is not sent.
  extras = {"e1", "h1"};
  // The ticks are e1 and h1 and the shown extras e2 and h1, so only h1 is in both. The choice made
  // for e2 belongs to a clash that neither the gate nor a ticked extra brings.
  PackImportChoices body = PackImportPlan::newCopy(into, scenes, extras, {{"e2", ConflictChoice::importNew}});
  EXPECT_EQ(body.scenes, QStringList({"s1"}));
  EXPECT_EQ(body.extras, QStringList({"h1"}));
  // Stops the test here if the clash is missing, since the lookup on the next line needs the key
  // to be there.
  ASSERT_EQ(body.conflicts.size(), 1u);
  EXPECT_EQ(body.conflicts.at("e1"), ConflictChoice::keepCampaign);
  EXPECT_FALSE(body.again);
  // The whole body is compared, so a stray key fails too: a new copy sends no key for an earlier
  // import, but it does send "take" as an empty list.
  EXPECT_EQ(PackRepository::importBody("p1", body),
            base::Json({{"packId", "p1"}, {"scenes", {"s1"}}, {"extras", {"h1"}}, {"conflicts", {{"e1", "KEEP_CAMPAIGN"}}},
                        {"take", base::Json::array()}}));

  // Three pictures present among the ticked parts: the crypt's, the ogre's and the vale's; unticked ones don't count.
  scenes = {"s2"};
  // The crypt does not bring the goblin, so "e1" is on offer but unticked, and "a-goblin" stays
  // out of the count although the campaign has it.
  extras = {"e2", "h1"};
  EXPECT_EQ(PackImportPlan::picturesPresent(into, scenes, PackImportPlan::extrasShown(into, scenes), extras), 3);
}

// Scrolls the page to its end, as a reader would, once more at each call while its layout grows.
bool importScrolledToEnd(PackImportScreen* page) {
  // The maximum is read afresh at each call because the page gets taller as rows and wrapped text
  // are laid out. The result is always true, so that the call can stand first in a wait's
  // condition and scroll before each look at the button.
  QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  return true;
}

// Both answers take their value as a parameter, which a coroutine copies into its own frame; as
// coroutine lambdas with captures they would depend on the closure still being alive when they
// run.
QCoro::Task<std::vector<PackSummary>> importFixtureList(std::vector<PackSummary> list) { co_return list; }
QCoro::Task<PackSummary> importFixtureRead(PackSummary pack) { co_return pack; }

// The import page over fixed pack answers, in the kit window.
class PackImportPageTest : public ::testing::Test {
 protected:
  // Reduced motion keeps transitions from being caught half way by a check or a picture. The route
  // owns `home`; the fixture keeps a plain pointer as the context that pages are opened from.
  PackImportPageTest() : kit({1280, 800}, ReduceMotion::on) {
    home = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home), RouteSettings{"home", {}}));
    kit.window().show();
  }
  // The container is declared after the kit and so is destroyed before it, while an open page
  // still refers to that container. Closing the pages here, before any member goes, keeps that
  // order sound.
  ~PackImportPageTest() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // `shown` answers for whatever Pack and campaign the page asks about, so after a pick of another
  // Pack the view that arrives is still this one. The call replaces the container, so a page
  // opened earlier must be closed first.
  PackImportScreen* openOn(std::vector<PackSummary> list, PackSummary shown) {
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(packsProvider, [list](platform::Ref&) { return importFixtureList(list); }),
        platform::override(packIntoProvider,
                           [shown](platform::Ref&, const std::pair<QString, QString>&) { return importFixtureRead(shown); })});
    Route* route = PackImportScreen::open(home, *container, "c1", "Ash",
                                          [this](QString message) { imported = std::move(message); });
    EXPECT_EQ(route->settings().name, "pack-import");
    auto* page = qobject_cast<PackImportScreen*>(route->page());
    // Lets the event loop run so the answers can reach the page; it is only a head start, and the
    // tests still wait for the state they need.
    QTest::qWait(50);
    return page;
  }
  // Reads the labels that are shown within the page, scrolled into view or not. The extras and
  // clashes are painted rather than made of labels, so their words are not in here and are asked
  // of the lists instead.
  QString pageTexts(QWidget* page) {
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) {
      if (label->isVisibleTo(page) && !label->text().isEmpty()) texts << label->text();
    }
    return texts.join("\n");
  }
  // The pause gives layout and painting time to settle before the window is saved.
  void snapshot(const QString& name) {
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }

  // Members are destroyed in reverse order, so the drain, declared first, outlives the container
  // and the window.
  testing_support::EventDrain drain;
  KitTestWindow kit;
  QWidget* home = nullptr;
  std::unique_ptr<platform::ProviderContainer> container;
  std::optional<QString> imported;
};

TEST_F(PackImportPageTest, WithoutAReadyPackSaysSoAndOffersNoSelect) {
  // The list is not empty: it holds one Pack in each of three states that can't be imported, and
  // the page must treat that as having none.
  const std::vector<PackSummary> list = {importFixturePack({{"id", "u"}, {"state", "UPLOADING"}}),
                                         importFixturePack({{"id", "c"}, {"state", "CHECKING"}}),
                                         importFixturePack({{"id", "f"}, {"state", "FAILED"}})};
  PackImportScreen* page = openOn(list, importFixturePack(base::Json::object()));
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel*>("pack-import-empty") != nullptr; }));
  const QString texts = pageTexts(page);
  EXPECT_TRUE(texts.contains("No Packs yet."));
  EXPECT_TRUE(texts.contains(
      "Export one from another campaign (Export Pack, in its ⋯ menu), or upload one in Adventure Packs."));
  // Without a ready Pack the page makes neither control, so both pointers are null rather than
  // pointing at something disabled.
  EXPECT_FALSE(page->packSelect());
  EXPECT_FALSE(page->importButton());
  snapshot("pack-import-no-packs");
}

TEST_F(PackImportPageTest, ANewCopyWaitsForATickAndShowsWhatTheTicksBring) {
  // An empty "nonSrd" list leaves nothing to read first, so the tick is the only thing the import
  // button waits for in this test.
  base::Json preview = {{"nonSrd", base::Json::array()}, {"into", importFixtureInto()}};
  const PackSummary keep = importFixturePack({{"preview", preview}});
  // The Pack still uploading comes first on purpose: the page has to pass over it and settle on
  // "p1".
  const std::vector<PackSummary> list = {importFixturePack({{"id", "u"}, {"name", "Half up"}, {"state", "UPLOADING"}}),
                                         keep, importFixturePack({{"id", "p2"}, {"name", "Other"}})};
  PackImportScreen* page = openOn(list, keep);
  ASSERT_TRUE(waitUntil([&] { return page->importButton() != nullptr; }));
  EXPECT_EQ(page->packId(), "p1");  // the first ready pack, on arrival
  EXPECT_EQ(page->packSelect()->shownText(), "Sunken Keep");
  EXPECT_FALSE(page->modeSelect());  // never imported here
  EXPECT_EQ(page->importButton()->label(), "Import");
  // The button is there from the start but can't be pressed, and its tooltip says what is missing.
  EXPECT_FALSE(page->importButton()->isEnabledPress());
  EXPECT_EQ(page->importButton()->toolTip(), "Pick at least one scene or entry");
  EXPECT_TRUE(page->extrasList()->isShown("e1"));

  page->tickScene("s1", true);
  EXPECT_TRUE(page->importButton()->isEnabledPress());
  EXPECT_FALSE(page->extrasList()->isShown("e1"));  // comes with the gate
  // The ogre and the map are left once the goblin comes with its scene.
  EXPECT_EQ(page->extrasList()->shownCount(), 2);
  EXPECT_TRUE(page->conflictList()->isVisibleTo(page));
  EXPECT_TRUE(page->conflictList()->isShown("e1"));
  EXPECT_FALSE(page->conflictList()->isShown("e2"));  // the ogre is not ticked
  EXPECT_EQ(page->conflictList()->choiceOf("e1"), ConflictChoice::keepCampaign);
  EXPECT_TRUE(pageTexts(page).contains("One picture is already in this campaign, so it isn't copied again."));
  // A press on the ogre's row ticks it.
  QWidget* extras = page->extrasList();
  // The goblin's row is hidden, so the ogre is the first row painted, and half a row's height from
  // the top is its middle.
  QTest::mouseClick(extras, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(20, page->extrasList()->rowHeight() / 2));
  EXPECT_TRUE(page->extrasList()->isTicked("e2"));
  // The list has no child widgets for its rows, so a screen reader depends on this interface. Its
  // children count shown rows only, which makes child 0 the ogre and not the hidden goblin.
  QAccessibleInterface* also = QAccessible::queryAccessibleInterface(page->extrasList());
  ASSERT_TRUE(also && also->child(0));
  EXPECT_EQ(also->child(0)->role(), QAccessible::CheckBox);
  EXPECT_EQ(also->child(0)->text(QAccessible::Name), "Ogre");
  EXPECT_TRUE(also->child(0)->state().checked);
  EXPECT_TRUE(page->conflictList()->isShown("e2"));
  page->choose("e2", ConflictChoice::importNew);
  EXPECT_EQ(page->conflictList()->choiceOf("e2"), ConflictChoice::importNew);
  // The gate brings "a-goblin" and the tick just made brings "a-ogre"; both are in the campaign,
  // so the line turns to the plural.
  EXPECT_TRUE(pageTexts(page).contains("2 pictures are already in this campaign, so they aren't copied again."));
  snapshot("pack-import-new-copy");

  // From the keyboard: down to the handout, Space ticks it and Enter unticks it.
  extras->setFocus();
  // The press above left the ogre, row 0, as the current row, so one step down reaches the map.
  QTest::keyClick(extras, Qt::Key_Down);
  QTest::keyClick(extras, Qt::Key_Space);
  EXPECT_TRUE(page->extrasList()->isTicked("h1"));
  QTest::keyClick(extras, Qt::Key_Return);
  EXPECT_FALSE(page->extrasList()->isTicked("h1"));
  // The two keys changed only the current row; the tick made with the pointer is untouched.
  EXPECT_TRUE(page->extrasList()->isTicked("e2"));

  // Picking another pack starts it afresh.
  page->pick("p2");
  // The event loop has not run since the pick, so these read what the pick itself set and not the
  // answer that follows.
  EXPECT_EQ(page->packId(), "p2");
  EXPECT_FALSE(page->seen());
}

// Waits for the open menu to hold the focus, then picks the item with that label from the keyboard.
void importPickInMenu(BrindleMenuAnchor& menu, const QString& label) {
  // Keys go to whichever widget has the focus, so sending them before the menu has taken it would
  // move the list underneath. A failed ASSERT here leaves only this helper; the calling test goes
  // on and fails at its own checks.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QWidget* list = menu.list();
    const QWidget* focus = QApplication::focusWidget();
    return list != nullptr && focus != nullptr && (focus == list || list->isAncestorOf(focus));
  }));
  // At most four steps, enough to pass over the three choices; a label the menu doesn't have then
  // ends in the check below instead of an endless loop.
  for (int i = 0; i < 4 && menu.list()->highlightedLabel() != label; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  }
  // Checked before Return, which would otherwise pick whatever item happens to be highlighted.
  ASSERT_EQ(menu.list()->highlightedLabel(), label);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The menu's list is null again once it has closed, and later keys need it gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.list(); }, 1000));
}

TEST_F(PackImportPageTest, AClashIsChosenOnItsRowByPointerOrKeyboardAndKeepsItsChoiceWhileHidden) {
  base::Json preview = {{"nonSrd", base::Json::array()}, {"into", importFixtureInto()}};
  const PackSummary keep = importFixturePack({{"preview", preview}});
  PackImportScreen* page = openOn({keep}, keep);
  ASSERT_TRUE(waitUntil([&] { return page->importButton() != nullptr; }));
  PackConflictList* clashes = page->conflictList();
  EXPECT_FALSE(clashes->isVisibleTo(page));  // nothing ticked brings a clash
  // The gate brings the goblin's clash and the ogre's own tick brings the second, so the list now
  // shows both kinds.
  page->tickScene("s1", true);
  page->tickExtra("e2", true);
  ASSERT_EQ(clashes->shownCount(), 2);
  // Captions wrap, so the rows' places depend on the list's width. The presses below aim at
  // rectangles the list works out, which hold only once it has been given its full height.
  ASSERT_TRUE(waitUntil([&] { return clashes->isVisible() && clashes->height() >= clashes->heightForWidth(clashes->width()); }));

  // A press beside the ogre's choice opens nothing; on it, the three choices open over it.
  const int ogre = clashes->shownIndexOf("e2");
  // Clashes keep the Pack's order, the goblin at 0 and the ogre at 1; the pointer and `openRow`
  // both work with this shown index.
  ASSERT_EQ(ogre, 1);
  // Same height as the choice but near the left edge, so only the horizontal place differs between
  // this press and the next.
  QTest::mouseClick(clashes, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(10, clashes->choiceRect(ogre).center().y()));
  EXPECT_FALSE(clashes->choices().isOpen());
  QTest::mouseClick(clashes, Qt::LeftButton, Qt::KeyboardModifiers(), clashes->choiceRect(ogre).center());
  EXPECT_EQ(clashes->openRow(), ogre);
  importPickInMenu(clashes->choices(), "Leave it out");
  EXPECT_EQ(clashes->choiceOf("e2"), ConflictChoice::skip);
  // The caption follows the choice and spells out its effect, here that the tokens using the entry
  // stay out as well.
  EXPECT_EQ(clashes->captionOf("e2"), "Leave it out: it doesn't come in, nor the tokens that use it");
  // The page holds the choice: another tick redraws the rows from it.
  page->tickExtra("h1", true);
  EXPECT_EQ(clashes->choiceOf("e2"), ConflictChoice::skip);

  // From the keyboard: up to the goblin, Space opens its choices.
  clashes->setFocus();
  // The press made the ogre's row current, so one step up is the goblin at 0.
  QTest::keyClick(clashes, Qt::Key_Up);
  EXPECT_EQ(clashes->current(), 0);
  QTest::keyClick(clashes, Qt::Key_Space);
  importPickInMenu(clashes->choices(), "Bring the Pack's too");
  EXPECT_EQ(clashes->choiceOf("e1"), ConflictChoice::importNew);
  // Choosing on one row must leave the other row's choice as it was.
  EXPECT_EQ(clashes->choiceOf("e2"), ConflictChoice::skip);

  // What a screen reader reads: one combo box per shown clash, its name, choice and caption.
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(clashes);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->childCount(), 2);
  EXPECT_EQ(reader->child(0)->role(), QAccessible::ComboBox);
  EXPECT_EQ(reader->child(0)->text(QAccessible::Name), "Goblin");
  EXPECT_EQ(reader->child(0)->text(QAccessible::Value), "Bring the Pack's too");
  EXPECT_EQ(reader->child(1)->text(QAccessible::Description), clashes->captionOf("e2"));

  // Unticking the gate hides the goblin's clash; ticking it again shows it with the choice made before.
  page->tickScene("s1", false);
  EXPECT_FALSE(clashes->isShown("e1"));
  // Two clashes were shown and the goblin's is gone, so the reader sees only the ogre's.
  EXPECT_EQ(reader->childCount(), 1);
  page->tickScene("s1", true);
  EXPECT_TRUE(clashes->isShown("e1"));
  EXPECT_EQ(clashes->choiceOf("e1"), ConflictChoice::importNew);
  snapshot("pack-import-clashes");
}

// For a Pack imported here before, the page starts in update mode, which needs no ticks because
// the request names the earlier import instead of choosing parts.
TEST_F(PackImportPageTest, AnEarlierImportOpensOnUpdatingItWithoutATick) {
  base::Json into = importFixtureInto();
  // The first edition has one of each thing the page lists: unchanged, new, edited and dropped.
  // The second comes from a newer Pack version, 5 against 3, so choosing it means going back.
  into["editions"] = {{{"importId", "i1"},
                       {"version", 2},
                       {"updated", 1},
                       {"added", 3},
                       {"edited", {{{"id", "e1"}, {"type", "MONSTER"}, {"name", "Goblin"}, {"scene", "Gate"}}}},
                       {"dropped", {{{"kind", "handout"}, {"name", "Old map"}}}}},
                      {{"importId", "i0"}, {"version", 5}, {"downgrade", true}}};
  const PackSummary keep = importFixturePack({{"preview", {{"nonSrd", base::Json::array()}, {"into", into}}}});
  PackImportScreen* page = openOn({keep}, keep);
  ASSERT_TRUE(waitUntil([&] { return page->importButton() != nullptr; }));
  // Of the two editions the page takes the first in the list, not the one with the higher version.
  EXPECT_EQ(page->again(), "i1");
  ASSERT_TRUE(page->modeSelect());
  EXPECT_EQ(page->modeSelect()->shownText(), "Update version 2 to 3");
  EXPECT_EQ(page->importButton()->label(), "Update to version 3");
  EXPECT_TRUE(page->importButton()->isEnabledPress());
  QString texts = pageTexts(page);
  EXPECT_TRUE(texts.contains("You've imported this Pack before"));
  EXPECT_TRUE(texts.contains("This campaign has version 2 of this Pack, imported."));
  EXPECT_TRUE(texts.contains("You changed these"));
  EXPECT_TRUE(texts.contains("Not in version 3"));
  // The row's object name ends in the edited entry's id, which is how a test finds one row among
  // several.
  EXPECT_TRUE(page->findChild<PackEditedRow*>("pack-import-edited-e1"));
  snapshot("pack-import-update");

  // The second edition goes back; the edition line still describes the first.
  page->setMode("i0");
  EXPECT_EQ(page->importButton()->label(), "Go back to version 3");
  EXPECT_TRUE(pageTexts(page).contains("This campaign has version 2 of this Pack, imported."));
  // No import id means a new copy. Nothing has been ticked yet, so the button that was ready for
  // the update can't be pressed here.
  page->setMode(std::nullopt);
  EXPECT_EQ(page->modeSelect()->shownText(), "Bring parts in as a new copy");
  EXPECT_EQ(page->importButton()->label(), "Import");
  EXPECT_FALSE(page->importButton()->isEnabledPress());
}

TEST_F(PackImportPageTest, ALongNonSrdListMustBeReadAndAShareBlockedPackOffersNoImport) {
  // Forty entries are taller than the 800 pixel window but fit in one step of 48 rows, so what
  // holds the import back is the scrolling and not rows still to come.
  base::Json nonSrd = base::Json::array();
  for (int index = 0; index < 40; ++index) nonSrd.push_back({{"kind", "MONSTER"}, {"name", "Beast " + std::to_string(index)}});
  const PackSummary keep = importFixturePack({{"preview", {{"nonSrd", nonSrd}, {"into", importFixtureInto()}}}});
  PackImportScreen* page = openOn({keep}, keep);
  ASSERT_TRUE(waitUntil([&] { return page->importButton() != nullptr; }));
  // With a scene ticked, the unread list is the only reason left for the button to wait.
  page->tickScene("s2", true);
  // Gives the page time to mark the block as seen by mistake, so the checks below mean something.
  QTest::qWait(100);
  EXPECT_FALSE(page->seen());
  EXPECT_FALSE(page->importButton()->isEnabledPress());
  EXPECT_EQ(page->importButton()->toolTip(), "Scroll down to read what isn't from the SRD first");
  QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  // Reading is noticed after the scroll, so both the mark and the button are waited for rather
  // than checked at once.
  ASSERT_TRUE(waitUntil([&] { return page->seen() && page->importButton()->isEnabledPress(); }));

  // The first page goes before `openOn` replaces the container it refers to.
  kit.stack().removeRoute(*kit.stack().current());
  const PackSummary blocked =
      importFixturePack({{"shareBlocked", true}, {"preview", {{"nonSrd", nonSrd}, {"into", importFixtureInto()}}}});
  page = openOn({blocked}, blocked);
  ASSERT_TRUE(waitUntil([&] { return page->findChild<PanelProblem*>("pack-import-share-blocked") != nullptr; }));
  EXPECT_FALSE(page->importButton());
  auto* names = page->findChild<QLabel*>("pack-import-share-blocked-names");
  ASSERT_TRUE(names);
  // A blocked Pack lists its entries by name in the Pack's order, joined by commas, so the user
  // can see which ones hold it back.
  EXPECT_TRUE(names->text().startsWith("Beast 0, Beast 1, "));
  QScrollBar* end = page->findChild<QScrollArea*>()->verticalScrollBar();
  end->setValue(end->maximum());
  snapshot("pack-import-share-blocked");
}

TEST_F(PackImportPageTest, AManyScenedPacksRowsComeInStepsAndEndWholeInOrder) {
  // More scenes and non-SRD entries than a step makes, so the rows come over several passes.
  const int sceneCount = PackImportScreen::rowsPerStep * 2 + 7;
  const int entryCount = PackImportScreen::rowsPerStep + 5;
  base::Json scenes = base::Json::array();
  for (int index = 0; index < sceneCount; ++index) {
    scenes.push_back({{"id", "s" + std::to_string(index)}, {"name", "Scene " + std::to_string(index)}});
  }
  base::Json nonSrd = base::Json::array();
  for (int index = 0; index < entryCount; ++index) {
    nonSrd.push_back({{"kind", "MONSTER"}, {"name", "Beast " + std::to_string(index)}});
  }
  const base::Json into = {{"scenes", scenes}, {"extras", base::Json::array()}, {"conflicts", base::Json::array()}};
  const PackSummary big = importFixturePack({{"preview", {{"nonSrd", nonSrd}, {"into", into}}}});
  // Built here and not through `openOn`, whose 50 ms wait would let further steps run before the
  // first one could be looked at.
  container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
      platform::override(packsProvider, [big](platform::Ref&) { return importFixtureList({big}); }),
      platform::override(packIntoProvider,
                         [big](platform::Ref&, const std::pair<QString, QString>&) { return importFixtureRead(big); })});
  // The empty callback is enough, as this test never starts an import.
  auto* page = qobject_cast<PackImportScreen*>(PackImportScreen::open(home, *container, "c1", "Ash", {})->page());
  ASSERT_TRUE(waitUntil([&] { return page->sceneRow("s0") != nullptr; }));
  // The first step shows a screenful; the next waits for a pass of the event loop, never for the events
  // this pass posted (its repaint among them). "All" ticked before the rest has come ticks them too.
  int made = 0;
  while (page->sceneRow(QString("s%1").arg(made))) ++made;
  // Hands out posted events without a pass of the event loop. If the next step were asked for with
  // a posted event, it would run here and the row checked below would exist.
  for (int again = 0; again < 3; ++again) QCoreApplication::sendPostedEvents();
  // `made` is the index of the first missing row, counted rather than assumed because the wait
  // above may have run more than one step.
  EXPECT_EQ(page->sceneRow(QString("s%1").arg(made)), nullptr) << made;
  EXPECT_FALSE(page->rowsWhole());
  EXPECT_EQ(page->sceneRow(QString("s%1").arg(sceneCount - 1)), nullptr);
  // The page is as tall while its rows come in as it ends: a step changes no height.
  QWidget* scrolled = page->findChild<QScrollArea*>()->widget();
  // Delivers only layout requests, so the height can be settled without letting another step of
  // rows in.
  const auto laidOutHeight = [&] {
    // Each nested layout that changes asks its parent's anew.
    for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return scrolled->height();
  };
  // Row 48 is the first that one step can't reach, so a later step has run by now while others are
  // still to come.
  ASSERT_TRUE(waitUntil([&] { return page->sceneRow(QString("s%1").arg(PackImportScreen::rowsPerStep)) != nullptr; }));
  const int whileComing = laidOutHeight();
  EXPECT_FALSE(page->rowsWhole());
  // Ticked while some rows don't exist yet: those made later have to take their tick from the
  // page's state, which the loop below checks on each of the 103.
  page->tickAllScenes(true);
  ASSERT_TRUE(waitUntil([&] { return page->rowsWhole(); }));
  // The room for the missing rows is held from the start. Were it not, the scroll bar's end would
  // move away from a reader while the rows arrive.
  EXPECT_EQ(laidOutHeight(), whileComing);
  // Starts below zero so that a first row at the very top passes; from there each row has to lie
  // strictly lower than the one before.
  int lastTop = -1;
  for (int index = 0; index < sceneCount; ++index) {
    BrindleToggleRow* row = page->sceneRow(QString("s%1").arg(index));
    ASSERT_TRUE(row) << index;
    EXPECT_EQ(row->title(), QString("Scene %1").arg(index));
    EXPECT_TRUE(row->value()) << index;
    EXPECT_TRUE(row->isVisibleTo(page)) << index;
    const int top = row->mapTo(page, QPoint(0, 0)).y();
    EXPECT_GT(top, lastTop) << index;
    lastTop = top;
  }
  // findChildren follows the order of the object tree, not the screen, so the entries are sorted
  // by their height on the page before their names are compared.
  std::vector<std::pair<int, QString>> entries;
  for (PackEntryRow* row : page->nonSrdBlock()->findChildren<PackEntryRow*>()) {
    if (row->isVisibleTo(page)) entries.emplace_back(row->mapTo(page, QPoint(0, 0)).y(), row->nameText());
  }
  std::sort(entries.begin(), entries.end());
  // An ASSERT, because the loop below indexes up to `entryCount` and a shorter list would be read
  // past its end.
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(entryCount));
  for (int index = 0; index < entryCount; ++index) EXPECT_EQ(entries[index].second, QString("Beast %1").arg(index));
  // Only the whole block's end counts as read.
  EXPECT_FALSE(page->seen());
  QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(waitUntil([&] { return page->seen() && page->importButton()->isEnabledPress(); }));
}

// The dialog and the page against the local service, as the sample's GM.
class PackImportOnLocalService : public PackImportPageTest {
 protected:
  // EXPECT, since an ASSERT returns from the function and can't be used in a constructor. The 600
  // ms leave a job running long enough to be looked at; tests that need more or less set their own
  // time.
  PackImportOnLocalService() {
    EXPECT_TRUE(local.start());
    local.addSample();
    local.setPackWorkTime(600ms);
  }
  // Closes the pages before the local service and the folder go: these are members of this class
  // and are destroyed before the base destructor's own loop would run.
  ~PackImportOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }
  // Builds and signs in on the first call and returns the same container afterwards, so a test and
  // its helpers share one session.
  platform::ProviderContainer& signedIn() {
    if (!container) {
      // Points the app at the local service, keeps the refresh token in memory only and replaces
      // the save dialog, which a test could not answer.
      container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
          platform::override(serverUrlProvider, local.url()),
          platform::override(refreshTokenStoreProvider,
                             std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
          platform::override(packSaveLocationProvider, [this](platform::Ref&) -> PackSaveLocationPicker {
            // Acts as a user who accepts the suggested name: it notes the name for the test to
            // check and answers with that file in the temporary folder.
            return [this](QWidget*, QString suggested) -> QCoro::Task<std::optional<QString>> {
              suggestedName = suggested;
              const std::optional<QString> path = folder.filePath(suggested);
              co_return path;
            };
          })});
      await(container->read(authProvider.future()));
      await(container->read(authProvider.notifier()).signInDev("Game Master"));
    }
    return *container;
  }
  Campaign sampleCampaign() {
    for (const Campaign& each : await(signedIn().read(campaignsProvider.future()))) {
      if (each.name() == "Sample campaign") return each;
    }
    // A throw because the function has to return a campaign, and ASSERT only works in functions
    // that return nothing.
    throw std::runtime_error("no sample campaign");
  }
  // The import page over the sample campaign as a new copy of its Pack, its second scene ticked and the
  // page read to its end, ready to import; none when it did not get there.
  PackImportScreen* sampleNewCopy() {
    const Campaign sample = sampleCampaign();
    Route* route = PackImportScreen::open(home, signedIn(), sample.id(), sample.name(), [](QString) {});
    auto* page = qobject_cast<PackImportScreen*>(route->page());
    // The mode select appears once the Pack's view has arrived and shows an earlier import, so
    // waiting for it means the page is ready to be switched to a new copy.
    if (!waitUntil([&] { return page->modeSelect() != nullptr; }, 5000ms)) return nullptr;
    page->setMode(std::nullopt);
    page->tickScene("scene-2", true);
    // Scrolls again at each try, because the end of the page moves down while its rows come in.
    if (!waitUntil([&] { return importScrolledToEnd(page) && page->importButton()->isEnabledPress(); })) return nullptr;
    return page;
  }
  ExportPackDialog* shownExport() {
    return kit.window().findChild<ExportPackDialog*>();
  }

  testing_support::LocalService local;
  QTemporaryDir folder;
  std::optional<QString> suggestedName;
};

TEST_F(PackImportOnLocalService, ExportsTheSampleCampaignAsAPackAndSavesACopy) {
  platform::ProviderContainer& gm = signedIn();
  const Campaign sample = sampleCampaign();
  std::vector<SceneInfo> scenes = await(gm.read(scenesProvider(sample.id()).future()));
  ASSERT_EQ(scenes.size(), 1u);
  // The GM may have Packs already, so the test compares against this count and not a fixed number.
  const std::size_t packsBefore = local.packCountOf("dev-game-master");
  bool closed = false;
  // The lambda is a coroutine that uses its captures after being suspended, so it is kept in a
  // named local; the test waits for `closed` at its end, while the closure is still alive.
  auto shown = [&]() -> QCoro::Task<> {
    co_await showExportPackDialog(home, gm, sample.id(), sample.name(), scenes);
    closed = true;
  };
  platform::detach(shown(), "export", {});
  ASSERT_TRUE(waitUntil([&] { return shownExport() != nullptr; }));
  ExportPackDialog* dialog = shownExport();
  EXPECT_EQ(dialog->nameField()->text(), "Sample campaign");
  EXPECT_EQ(dialog->nameField()->maxLength(), 200);
  // The only scene starts ticked: an export takes the whole campaign unless the user says
  // otherwise.
  EXPECT_TRUE(dialog->sceneRow(scenes[0].id())->value());
  snapshot("export-pack-choosing");

  // The spaces around the name are dropped on the way: the finished Pack is called "Village run".
  dialog->nameField()->setText("  Village run  ");
  dialog->exportButton()->press();
  ASSERT_TRUE(waitUntil([&] { return dialog->running(); }));
  EXPECT_FALSE(dialog->cancelButton()->isEnabledPress());
  EXPECT_EQ(dialog->exportButton()->label(), "Exporting…");
  QTest::keyClick(dialog, Qt::Key_Escape);
  // Time for a wrong close to happen before its absence is checked.
  QTest::qWait(50);
  EXPECT_FALSE(closed);  // Esc does not close a running export
  // The space after the dots matters: the line goes on with the job's step, unlike the button's
  // label.
  ASSERT_TRUE(waitUntil([&] { return dialog->jobLine()->text().startsWith("Exporting… "); }));
  snapshot("export-pack-exporting");

  ASSERT_TRUE(waitUntil([&] { return dialog->finished().has_value(); }, 8000ms));
  EXPECT_EQ(local.packCountOf("dev-game-master"), packsBefore + 1);
  EXPECT_EQ(dialog->finished()->name, "Village run");
  EXPECT_EQ(dialog->window()->focusWidget(), dialog->doneButton());
  snapshot("export-pack-finished");

  dialog->saveButton()->press();
  // Read right after the press, before the event loop runs, so the label must change in the press
  // itself and not when the download begins.
  EXPECT_EQ(dialog->saveButton()->label(), "Saving…");
  snapshot("export-pack-saving");
  ASSERT_TRUE(waitUntil([&] { return !dialog->saving(); }));
  // The suggestion is the trimmed name with the Pack suffix, and the file is then written to the
  // path the picker answered.
  EXPECT_EQ(suggestedName, "Village run.brindlemoor-pack.zip");
  EXPECT_TRUE(QFile::exists(folder.filePath("Village run.brindlemoor-pack.zip")));
  dialog->doneButton()->press();
  // Set only after the awaited dialog returns, so this shows that Done ends the whole call and not
  // just the window.
  ASSERT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(PackImportOnLocalService, ExportChoosesScenesInListOrderAndKeepsChoicesAfterAFailure) {
  platform::ProviderContainer& gm = signedIn();
  const Campaign sample = sampleCampaign();
  ScenesController& controller = gm.read(scenesProvider(sample.id()).notifier());
  // Held to the end of the test, so the scene list stays listened to while `controller`, a
  // reference taken from it, is in use.
  auto holding = gm.listen(scenesProvider(sample.id()), [](const auto&) {});
  // A scene made while the list still loads is not added to it: the list is shown first.
  ASSERT_TRUE(waitUntil([&] { return gm.read(scenesProvider(sample.id())).value().has_value(); }));
  await(controller.create("Crypt"));
  await(controller.create("Tower"));
  const std::vector<SceneInfo> scenes = await(gm.read(scenesProvider(sample.id()).future()));
  ASSERT_EQ(scenes.size(), 3u);
  auto* dialog = new ExportPackDialog(gm, sample.id(), sample.name(), scenes);
  // The dialog is made without a parent, so nothing else would delete it.
  std::unique_ptr<ExportPackDialog> owner(dialog);
  dialog->chooseAll(false);
  EXPECT_FALSE(dialog->exportButton()->isEnabledPress());
  EXPECT_TRUE(dialog->findChild<QLabel*>("export-pick")->isVisibleTo(dialog));
  // Chosen last scene first, yet `chosenIds` answers in list order, 0 then 2, so the order of
  // ticking does not reach the Pack.
  dialog->choose(scenes[2].id(), true);
  dialog->choose(scenes[0].id(), true);
  EXPECT_TRUE(dialog->exportButton()->isEnabledPress());
  EXPECT_EQ(dialog->chosenIds(), QStringList({scenes[0].id(), scenes[2].id()}));
  // A name of spaces alone counts as empty, although two scenes are still chosen.
  dialog->nameField()->setText("   ");
  EXPECT_FALSE(dialog->exportButton()->isEnabledPress());

  // Another Pack job of the user runs: the request is refused and the dialog keeps every choice.
  dialog->nameField()->setText("Keep");
  // Five seconds, set before the other job starts, so that it is still running when the dialog
  // asks for its own.
  local.setPackWorkTime(5000ms);
  const PackJob other = await(gm.read(packRepositoryProvider)->exportPack(sample.id(), "First", {scenes[1].id()}));
  EXPECT_FALSE(other.ended());
  dialog->startExport();
  // The refusal ends the attempt: the scenes and the name stay, and the button can be pressed
  // again without choosing anew.
  ASSERT_TRUE(waitUntil([&] { return dialog->error().has_value(); }));
  EXPECT_EQ(*dialog->error(), "Another Pack job is still running.");
  EXPECT_EQ(dialog->chosenIds(), QStringList({scenes[0].id(), scenes[2].id()}));
  EXPECT_EQ(dialog->nameField()->text(), "Keep");
  EXPECT_TRUE(dialog->exportButton()->isEnabledPress());

  // With no scenes at all the dialog looks as it does with none chosen: no rows, the hint shown
  // and the export held back.
  auto* none = new ExportPackDialog(gm, sample.id(), sample.name(), {});
  std::unique_ptr<ExportPackDialog> noneOwner(none);
  EXPECT_TRUE(none->findChildren<BrindleToggleRow*>().empty());
  EXPECT_TRUE(none->findChild<QLabel*>("export-pick")->isVisibleTo(none));
  EXPECT_FALSE(none->exportButton()->isEnabledPress());
  // 3145728 bytes are 3 * 1024 * 1024, which the line shows as 3 MB.
  EXPECT_EQ(ExportPackDialog::finishedLine(PackSummary::fromJson({{"id", "k"}, {"name", "Keep"}, {"bytes", 3145728}})),
            "Exported Keep (3 MB). It's in your Adventure Packs; save a copy anywhere with Save to file.");
  // Its action buttons are never windows of their own and go with it.
  owner.reset();
  noneOwner.reset();
  // A button made without a parent would be listed here as a window of its own, and would still be
  // there after both dialogs are gone.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(top->objectName().startsWith("export-")) << top->objectName().toStdString();
  }
}

TEST_F(PackImportOnLocalService, TheSampleCampaignOpensOnUpdatingItsEarlierImport) {
  platform::ProviderContainer& gm = signedIn();
  const Campaign sample = sampleCampaign();
  Route* route = PackImportScreen::open(home, gm, sample.id(), sample.name(), [](QString) {});
  auto* page = qobject_cast<PackImportScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return page->modeSelect() != nullptr; }, 5000ms));
  EXPECT_EQ(page->packSelect()->shownText(), "The Old Mill");  // the failed upload is not offered
  EXPECT_EQ(page->modeSelect()->shownText(), "Update version 1 to 2");
  const QString texts = pageTexts(page);
  EXPECT_TRUE(texts.contains("You changed these"));
  EXPECT_TRUE(texts.contains("Not in version 2"));
  EXPECT_TRUE(page->findChild<PackEditedRow*>("pack-import-edited-entry-4"));

  // As a new copy: the clashes with the campaign's own, the GM's homebrew and the SRD.
  page->setMode(std::nullopt);
  page->tickAllScenes(true);
  ASSERT_TRUE(page->conflictList()->isVisibleTo(page));
  // One clash for each place an existing entry can come from, so all three kinds must show
  // together once the scenes are ticked.
  for (const char* id : {"entry-1", "entry-2", "entry-3"}) {
    EXPECT_TRUE(page->conflictList()->isShown(id)) << id;
  }
  EXPECT_TRUE(pageTexts(page).contains("One picture is already in this campaign, so it isn't copied again."));
}

TEST_F(PackImportOnLocalService, ImportsAnExportIntoAnotherCampaignThenUpdatesItHiddenFromPlayers) {
  local.setPackWorkTime(300ms);
  // Brings its own GM and player, each with a container, so what one side changes can be checked
  // from the other; the fixture's own container stays unused here.
  testing_support::TwoTables tables(local.url());
  await(tables.prepare("Crossroads"));
  platform::ProviderContainer& gm = tables.gm;
  const Campaign target = *tables.campaign;
  // A Pack of the sample campaign, exported by its GM (the same developer user).
  const QString sampleId = [&] {
    for (const Campaign& each : await(gm.read(campaignsProvider.future())))
      if (each.name() == "Sample campaign") return each.id();
    return QString();
  }();
  ASSERT_FALSE(sampleId.isEmpty());
  // The temporary string lives to the end of this statement, by which time the QString has copied
  // its characters.
  const QString sampleScene = local.scenes(sampleId).front()["id"].get<std::string>().c_str();
  PackJob exported = await(gm.read(packRepositoryProvider)->exportPack(sampleId, "Village", {sampleScene}));
  // Each try asks the service for the job again and keeps the answer, so after the wait `exported`
  // is the ended job with its Pack id.
  ASSERT_TRUE(waitUntil([&] {
    exported = await(gm.read(packRepositoryProvider)->job(exported.id));
    return exported.ended();
  }, 5000ms));
  ASSERT_EQ(exported.state, PackJobState::succeeded);
  // The export went past the page's providers, so the pack list is dropped to make the page read
  // one that includes the new Pack.
  gm.invalidate(packsProvider);

  tables.gmWindow.window().show();
  QWidget* gmHome = tables.gmWindow.stack().current()->page();
  std::optional<QString> message;
  Route* route = PackImportScreen::open(gmHome, gm, target.id(), target.name(), [&](QString text) { message = text; });
  auto* page = qobject_cast<PackImportScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return page->packSelect() != nullptr; }, 5000ms));
  // Picked by id, because the page opens on the first ready Pack, which need not be the new one.
  page->pick(*exported.packId);
  ASSERT_TRUE(waitUntil([&] { return page->importButton() != nullptr && page->sceneRow("scene-1"); }, 5000ms));
  // This Pack has never been imported into this campaign, so there is no mode to choose.
  EXPECT_FALSE(page->modeSelect());
  page->tickAllScenes(true);
  ASSERT_TRUE(waitUntil([&] { return importScrolledToEnd(page) && page->importButton()->isEnabledPress(); }));
  page->startImport();
  ASSERT_TRUE(waitUntil([&] { return page->jobBar() != nullptr; }));
  EXPECT_EQ(page->importButton()->label(), "Importing…");
  EXPECT_FALSE(page->packSelect()->isEnabled());
  // The page closes itself once the import succeeds, which a loaded machine may reach before its job label
  // was seen: the picture is taken only of a page still open.
  const QPointer<PackImportScreen> importing = page;
  // The wait ends either when the job's line is there or when the page has gone, and the second
  // check keeps a deleted page from being used.
  if (waitUntil([&] { return !importing || importing->findChild<QLabel*>("pack-import-job-label") != nullptr; }) &&
      importing) {
    importScrolledToEnd(page);
    QTest::qWait(50);
    testing_support::saveSnapshot(tables.gmWindow.window(), "pack-import-importing");
  }
  ASSERT_TRUE(waitUntil([&] { return message.has_value(); }, 8000ms));
  EXPECT_EQ(*message, "Imported from Village. Everything new starts hidden from players.");
  // The campaign's own scene and the imported one.
  EXPECT_EQ(local.scenes(target.id()).size(), 2u);
  EXPECT_EQ(local.packImportCountOf(target.id()), 1u);

  // The player sees nothing of it: the players stay where they were, the new tokens are the GM's, no handout is shown.
  const std::string imported = local.scenes(target.id()).back()["id"].get<std::string>();
  // Not const, because looking up a missing key with brackets adds a null. A null counts as empty,
  // so the check below passes both for no entry and for an empty one.
  base::Json players = local.tableSnapshotOf(target.id(), "dev-player");
  EXPECT_TRUE(players["tokens"][imported].empty());
  EXPECT_FALSE(local.tableSnapshotOf(target.id(), "dev-game-master")["tokens"][imported].empty());
  EXPECT_TRUE(players.value("handouts", base::Json::array()).empty());
  // Either no scene or another one will do; what must not happen is the import moving the players.
  std::optional<SceneInfo> playersScene = await(playersSceneOf(tables.player, *tables.playerCampaign));
  EXPECT_TRUE(!playersScene || playersScene->id().toStdString() != imported);
  // Until the GM moves them there.
  await(gm.read(campaignsProvider.notifier()).setActiveScene(target, QString::fromStdString(imported)));
  // The player's container keeps its own campaign list, which has to be read again to see the
  // scene the GM just set.
  tables.player.invalidate(campaignsProvider);
  const std::vector<Campaign> seen = await(tables.player.read(campaignsProvider.future()));
  // The fresh campaign is looked up by id, as the one held by `tables` was read before the move
  // and still has the old scene.
  const auto mine = std::find_if(seen.begin(), seen.end(), [&](const Campaign& c) { return c.id() == target.id(); });
  ASSERT_NE(mine, seen.end());
  playersScene = await(playersSceneOf(tables.player, *mine));
  ASSERT_TRUE(playersScene);
  EXPECT_EQ(playersScene->id().toStdString(), imported);

  // Again, as an update of that import.
  message.reset();
  route = PackImportScreen::open(gmHome, gm, target.id(), target.name(), [&](QString text) { message = text; });
  page = qobject_cast<PackImportScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return page->packSelect() != nullptr; }, 5000ms));
  page->pick(*exported.packId);
  ASSERT_TRUE(waitUntil([&] { return page->modeSelect() != nullptr; }, 5000ms));
  // The Pack's version is the one already imported, so the select says "again", while the button
  // still speaks of an update to version 1.
  EXPECT_EQ(page->modeSelect()->shownText(), "Import version 1 again");
  ASSERT_TRUE(waitUntil([&] { return importScrolledToEnd(page) && page->importButton()->isEnabledPress(); }));
  EXPECT_EQ(page->importButton()->label(), "Update to version 1");
  page->startImport();
  ASSERT_TRUE(waitUntil([&] { return message.has_value(); }, 8000ms));
  EXPECT_EQ(*message, "Updated Village to version 1.");
  EXPECT_EQ(local.scenes(target.id()).size(), 2u);  // the update brought no second copy
}

TEST_F(PackImportOnLocalService, ARunningJobsReportsMoveItsBarAndStepInPlace) {
  // Opened before the work time is raised below, which is then in force when the import starts.
  PackImportScreen* page = sampleNewCopy();
  ASSERT_TRUE(page);
  // A step a second, as the job is asked once a second.
  local.setPackWorkTime(4000ms);
  page->startImport();
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel*>("pack-import-job-label") != nullptr; }, 5000ms));
  // Both pointers turn null if their widget is deleted, which tells a bar moved in place from a
  // new one that looks the same.
  const QPointer<QProgressBar> bar = page->jobBar();
  const QPointer<QLabel> step = page->findChild<QLabel*>("pack-import-job-label");
  const QString first = step->text();
  const int done = bar->value();
  // The next report moves the same bar and line on: the page's actions are not made anew.
  ASSERT_TRUE(waitUntil([&] { return !step || step->text() != first; }, 5000ms));
  ASSERT_TRUE(step);
  ASSERT_TRUE(bar);
  EXPECT_EQ(page->jobBar(), bar.data());
  // The same bar has gone forward, so the report was applied and not merely skipped.
  EXPECT_GT(bar->value(), done);
}

TEST_F(PackImportOnLocalService, AFailedImportKeepsEveryChoiceAndOffersTryAgain) {
  platform::ProviderContainer& gm = signedIn();
  PackImportScreen* page = sampleNewCopy();
  ASSERT_TRUE(page);
  // Long enough for the Pack to be deleted below while its import is still running.
  local.setPackWorkTime(1500ms);
  page->startImport();
  ASSERT_TRUE(waitUntil([&] { return page->jobBar() != nullptr; }));
  EXPECT_FALSE(page->conflictList()->isEnabledList());  // no choice changes under a running import
  EXPECT_FALSE(page->extrasList()->isEnabledList());
  // The Pack goes while its import runs: the job fails with the service's words.
  await(gm.read(packRepositoryProvider)->remove(*page->packId()));
  ASSERT_TRUE(waitUntil([&] { return page->error().has_value(); }, 8000ms));
  EXPECT_EQ(*page->error(), "The Pack was deleted.");
  // The failed job is let go as well as the request, so the controls open again.
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(page->sceneRow("scene-2")->value());
  EXPECT_TRUE(page->conflictList()->isEnabledList());
  // After a failure the page offers its retry as a separate button, ready at once because the
  // ticks and choices are still in place.
  auto* again = page->findChild<BrindleButton*>("pack-import-again");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->isEnabledPress());
  QTest::qWait(100);
  importScrolledToEnd(page);
  testing_support::saveSnapshot(kit.window(), "pack-import-error");
}

}  // namespace
}  // namespace app
