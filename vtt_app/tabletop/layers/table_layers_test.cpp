/*
 * Checks TableLayers, which keeps the layer view (shown and locked rows, the working row, the
 * overhead and fog looks) in step with text keys in a TableSettings. Calls on the view are checked
 * by the keys they leave behind, and saved keys by the view read from them, so both directions
 * meet in the same strings. The last tests change the settings under a living view, by hand or by
 * a late restore from storage. A count of listener calls runs alongside, as a change has to be
 * told once and a call that changes nothing not at all.
 */
#include "vtt_app/tabletop/layers/table_layers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <map>

#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace app {
namespace {

using tabletop::PickKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A settings file holding the text once the restore has run.
class LayersFileStorage final : public TableSettingsStorage {
 public:
  // A read waits for `gate`, so a test can hold the restore back until it listens.
  explicit LayersFileStorage(std::string text, std::shared_future<void> gate = readyGate())
      : _text(std::move(text)), _gate(std::move(gate)) {}
  std::optional<std::string> read() override {
    _gate.wait();
    return _text;
  }
  // Drops what is saved, so the storage keeps the text it was built with.
  void write(const std::string&) override {}

 private:
  // A gate already open, so read() returns at once. The shared future keeps the result alive after
  // the local promise is gone.
  static std::shared_future<void> readyGate() {
    std::promise<void> ready;
    ready.set_value();
    return ready.get_future().share();
  }

  std::string _text;
  std::shared_future<void> _gate;
};

// Collects just the keys that are set, so a missing key differs from one saved as empty text. The
// two older select keys are looked up too, which makes a leftover one fail a whole-map comparison.
std::map<QString, QString> layerKeys(const TableSettings& settings) {
  std::map<QString, QString> keys;
  for (QLatin1StringView key :
       {table_keys::layersEyes, table_keys::layersLocks, table_keys::layersFocus, table_keys::layersOverhead,
        table_keys::layersFog, table_keys::selectPicks, table_keys::selectOverhead}) {
    if (const std::optional<QString> value = settings[key]) keys[key] = *value;
  }
  return keys;
}

// The saved values go in before the view is built, so its constructor reads them, and listening
// starts after that, so `notified` counts later changes alone. The members are destroyed in
// reverse order: the subscription, then the view, then the settings it refers to.
struct LayersFixture {
  explicit LayersFixture(std::map<QString, QString> saved = {}) {
    for (const auto& [key, value] : saved) settings.set(key, value);
    layers = std::make_unique<TableLayers>(settings);
    listening = layers->listen([this] { ++notified; });
  }
  TableSettings settings;
  std::unique_ptr<TableLayers> layers;
  platform::Subscription listening;
  int notified = 0;
};

TEST(TableLayersTest, EveryChangeSavesTheWholeViewAtOnceAndTellsTheListenersOnce) {
  LayersFixture f;
  EXPECT_FALSE(f.layers->changed());
  EXPECT_THAT(layerKeys(f.settings), IsEmpty()) << "the defaults are not written until something changes";

  // One added row writes the whole view: the five default rows with walls added, and the locks as
  // empty text. The focus key stays out because there is no working row.
  f.layers->setShown(LayerRow::walls, true);
  EXPECT_EQ(f.notified, 1);
  EXPECT_EQ(layerKeys(f.settings), (std::map<QString, QString>{{"layers.eyes", "tokens,props,drawings,map,grid,walls"},
                                                               {"layers.locks", ""},
                                                               {"layers.overhead", "dimmed"},
                                                               {"layers.fog", "dimmed"}}));

  // Five real changes after the first one, hence 6 notices.
  f.layers->setLocked(LayerRow::props, true);
  f.layers->setFocus(LayerRow::drawings);
  f.layers->setOverhead(OverheadView::hidden);
  f.layers->setFog(FogShow::players);
  f.layers->setShown(LayerRow::grid, false);
  EXPECT_EQ(f.notified, 6);
  EXPECT_EQ(layerKeys(f.settings), (std::map<QString, QString>{{"layers.eyes", "tokens,props,drawings,map,walls"},
                                                               {"layers.locks", "props"},
                                                               {"layers.focus", "drawings"},
                                                               {"layers.overhead", "hidden"},
                                                               {"layers.fog", "players"}}));

  // Toggling the row that is already the working row clears it, which is the seventh notice.
  // Showing walls again changes nothing, so the count stays at 7.
  f.layers->toggleFocus(LayerRow::drawings);
  EXPECT_FALSE(f.layers->focus());
  EXPECT_FALSE(f.settings[table_keys::layersFocus]) << "no working row removes the key";
  f.layers->setShown(LayerRow::walls, true);  // shown already
  EXPECT_EQ(f.notified, 7);
}

TEST(TableLayersTest, RowsThatCannotBeLockedOrWorkedOnAreIgnoredSilently) {
  LayersFixture f;
  // None of these rows can take the role asked of it, so nothing is written, not even the
  // defaults.
  f.layers->setFocus(LayerRow::grid);
  f.layers->setLocked(LayerRow::map, true);
  f.layers->toggleFocus(LayerRow::fog);
  EXPECT_EQ(f.notified, 0);
  EXPECT_THAT(layerKeys(f.settings), IsEmpty());
  EXPECT_EQ(f.layers->view(), LayerView{});
}

TEST(TableLayersTest, FogFollowsTheFogViewAndTogglesBetweenDimmedAndOff) {
  LayersFixture f;
  f.layers->setFog(FogShow::players);
  EXPECT_TRUE(f.layers->shows(LayerRow::fog));
  // The toggle goes from players to off and then to dimmed: the earlier players look is not
  // brought back.
  f.layers->toggle(LayerRow::fog);
  EXPECT_EQ(f.layers->fog(), FogShow::off);
  EXPECT_FALSE(f.layers->shows(LayerRow::fog));
  f.layers->toggle(LayerRow::fog);
  EXPECT_EQ(f.layers->fog(), FogShow::dimmed);
  EXPECT_FALSE(f.layers->shownRows().contains(LayerRow::fog)) << "the fog row is never kept among the shown rows";
}

TEST(TableLayersTest, ShowAllIsThePlainViewWithTheGuideRowsShown) {
  LayersFixture f;
  f.layers->setLocked(LayerRow::tokens, true);
  f.layers->setFocus(LayerRow::props);
  f.layers->setFog(FogShow::off);
  f.layers->setOverhead(OverheadView::solid);
  f.layers->setShown(LayerRow::map, false);
  EXPECT_TRUE(f.layers->changed());
  f.layers->showAll();
  // changed() is false although walls, lights and spawns now show, which the default view leaves
  // hidden. Showing the guide rows therefore does not count as a change.
  EXPECT_FALSE(f.layers->changed());
  for (LayerRow row : {LayerRow::walls, LayerRow::lights, LayerRow::spawns, LayerRow::fog, LayerRow::map}) {
    EXPECT_TRUE(f.layers->shows(row)) << layerRowName(row);
  }
  EXPECT_THAT(f.layers->lockedRows(), IsEmpty());
  EXPECT_FALSE(f.layers->focus());
}

TEST(TableLayersTest, AWorkingRowDimsTheOtherPlacedRowsAndAloneIsPicked) {
  LayersFixture f;
  EXPECT_EQ(f.layers->picks(), (std::set<PickKind>{PickKind::tokens, PickKind::props, PickKind::drawings}));
  // With no working row, a placed kind is picked as long as its row is unlocked and shown.
  f.layers->setLocked(LayerRow::drawings, true);
  EXPECT_EQ(f.layers->picks(), (std::set<PickKind>{PickKind::tokens, PickKind::props}));
  f.layers->setLocked(LayerRow::props, true);
  f.layers->setFocus(LayerRow::props);
  EXPECT_TRUE(f.layers->dimmed(LayerRow::tokens));
  EXPECT_TRUE(f.layers->dimmed(LayerRow::drawings));
  EXPECT_FALSE(f.layers->dimmed(LayerRow::props));
  EXPECT_FALSE(f.layers->dimmed(LayerRow::map)) << "only placed-thing rows dim";
  EXPECT_EQ(f.layers->picks(), std::set<PickKind>{PickKind::props}) << "the working row is picked though locked";
  // A hidden working row leaves nothing to pick. The choice does not fall back to the unlocked
  // tokens.
  f.layers->setShown(LayerRow::props, false);
  EXPECT_THAT(f.layers->picks(), IsEmpty());
}

// `view` is the whole expected view: members a case leaves out are compared at their defaults.
struct SavedViewCase {
  const char* name;
  std::map<QString, QString> saved;
  LayerView view;
};

TEST(TableLayersTest, SavedValuesOfAnyShapeReadBackAndFallBackWhereTheyNameNothing) {
  // The list is split at commas and each piece has to match exactly. "Tokens, walls" gives
  // "Tokens" and " walls", where the capital and the leading space make both unknown, so no row is
  // shown. That differs from a missing key, which gives the default rows.
  const std::vector<SavedViewCase> cases = {
      {"nothing saved", {}, LayerView{}},
      {"an empty list shows no row", {{"layers.eyes", ""}}, LayerView{.shown = {}}},
      {"unknown words and stray commas are skipped",
       {{"layers.eyes", ",tokens,,bogus,walls,"}},
       LayerView{.shown = {LayerRow::tokens, LayerRow::walls}}},
      {"names are exact", {{"layers.eyes", "Tokens, walls"}}, LayerView{.shown = {}}},
      {"only placed rows lock", {{"layers.locks", "map,props,fog"}}, LayerView{.locked = {LayerRow::props}}},
      {"a map working row is none", {{"layers.focus", "map"}}, LayerView{}},
      {"an unknown working row is none", {{"layers.focus", ""}}, LayerView{}},
      {"a working row", {{"layers.focus", "drawings"}}, LayerView{.focus = LayerRow::drawings}},
      {"unknown enum names give the defaults",
       {{"layers.overhead", "HIDDEN"}, {"layers.fog", "sometimes"}},
       LayerView{}},
      {"enum names",
       {{"layers.overhead", "solid"}, {"layers.fog", "players"}},
       LayerView{.overhead = OverheadView::solid, .fog = FogShow::players}},
  };
  for (const SavedViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayersFixture f(c.saved);
    EXPECT_EQ(f.layers->view(), c.view);
  }
  // A list saved as empty is a choice of its own, so the view counts as changed.
  LayersFixture noRows(std::map<QString, QString>{{"layers.eyes", ""}});
  EXPECT_TRUE(noRows.layers->shows(LayerRow::fog)) << "fog follows the fog view, not the list";
  EXPECT_TRUE(noRows.layers->changed());
}

// `after` holds all the layer and select keys left once the view is built, so an older key that
// stays behind fails the case.
struct MigrationCase {
  const char* name;
  std::map<QString, QString> saved;
  std::map<QString, QString> after;
};

TEST(TableLayersTest, TheOlderSelectKeysMoveIntoTheLayerKeysAndAreRemoved) {
  // The old key named what could be picked, the new one names what is locked, so the migration
  // takes the rest of tokens, props and drawings: "tokens" becomes locks on "props,drawings". A
  // list with no kind name in it would lock all three that way, so it is dropped without writing
  // locks.
  const std::vector<MigrationCase> cases = {
      {"what could not be picked is now locked", {{"select.picks", "tokens"}}, {{"layers.locks", "props,drawings"}}},
      {"an empty pick list migrates no locks", {{"select.picks", ""}}, {}},
      {"only kind names count", {{"select.picks", "grid,bogus"}}, {}},
      {"saved locks win", {{"select.picks", "tokens"}, {"layers.locks", "tokens"}}, {{"layers.locks", "tokens"}}},
      {"the overhead look moves", {{"select.overhead", "solid"}}, {{"layers.overhead", "solid"}}},
      {"a saved overhead look wins",
       {{"select.overhead", "solid"}, {"layers.overhead", "hidden"}},
       {{"layers.overhead", "hidden"}}},
  };
  for (const MigrationCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayersFixture f(c.saved);
    EXPECT_EQ(layerKeys(f.settings), c.after);
  }
  // Both older keys at once, read through the view: tokens and drawings could be picked, which
  // leaves props locked.
  LayersFixture f(std::map<QString, QString>{{"select.picks", "tokens,drawings"}, {"select.overhead", "hidden"}});
  EXPECT_EQ(f.layers->lockedRows(), std::set<LayerRow>{LayerRow::props});
  EXPECT_EQ(f.layers->overhead(), OverheadView::hidden);
}

TEST(TableLayersTest, TheViewReadsItselfAgainWhenItsKeysChangeUnderIt) {
  LayersFixture f;
  f.settings.set(table_keys::layersFog, QStringLiteral("off"));
  EXPECT_EQ(f.layers->fog(), FogShow::off);
  EXPECT_EQ(f.notified, 1);
  f.settings.set(table_keys::wallsShape, QStringLiteral("room"));  // another key: the view is unchanged
  EXPECT_EQ(f.notified, 1);
  // An older key written while the view is alive migrates as well: drawings alone can be picked,
  // so tokens and props get locked. Saving the locks and removing the old key still make one
  // notice, from 1 to 2.
  f.settings.set(table_keys::selectPicks, QStringLiteral("drawings"));
  EXPECT_EQ(f.layers->lockedRows(), (std::set<LayerRow>{LayerRow::tokens, LayerRow::props}));
  EXPECT_FALSE(f.settings[table_keys::selectPicks]);
  EXPECT_EQ(f.notified, 2);

  // After dispose the view keeps its last value, off, and the listener hears nothing more.
  f.layers->dispose();
  f.settings.set(table_keys::layersFog, QStringLiteral("players"));
  EXPECT_EQ(f.layers->fog(), FogShow::off) << "a disposed view no longer follows the settings";
  EXPECT_EQ(f.notified, 2);
}

TEST(TableLayersTest, ARestoredSettingsFileBringsTheViewInLine) {
  // The gate holds the storage read back until the view is built and listened to. Opened earlier,
  // the restore could finish first, and the view might read the restored values at once with no
  // change to tell.
  std::promise<void> gate;
  TableSettings settings({.remember = true,
                          .storage = std::make_shared<LayersFileStorage>(
                              R"({"layers.eyes":"tokens,lights","layers.focus":"tokens","select.overhead":"solid"})",
                              gate.get_future().share())});
  TableLayers layers(settings);
  int notified = 0;
  platform::Subscription listening = layers.listen([&] { ++notified; });
  gate.set_value();  // the restore lands after the view read the defaults, as a slow disk's would
  settings.waitForDisk();
  // Delivers the restore's queued notice: one pass of the event loop may serve another source first.
  QCoreApplication::sendPostedEvents();
  // Three restored keys, one of them an older key that has to migrate, arrive as a single notice.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(layers.view(), (LayerView{.shown = {LayerRow::tokens, LayerRow::lights},
                                      .focus = LayerRow::tokens,
                                      .overhead = OverheadView::solid}));
  EXPECT_FALSE(settings[table_keys::selectOverhead]);
}

}  // namespace
}  // namespace app
