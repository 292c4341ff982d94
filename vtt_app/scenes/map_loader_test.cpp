#include "vtt_app/scenes/map_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <deque>

#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/uvtt_files.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/scenes/map_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

using tabletop::SceneModel;
using tabletop::WorldRect;
using ::testing::MatchesRegex;

// The starting scene has bounds of 2800 by 2100 and no map. Two calls with the same id give equal
// scenes, which tests use to prove that an operation left the scene untouched.
SceneModel loaderScene(std::string id) {
  return SceneModel(std::move(id), "Crypt", WorldRect::fromLTRB(0, 0, 2800, 2100), tabletop::GridConfiguration());
}

// The campaign's uploads as the loader sees them, each held until the test settles it.
struct HeldUploads {
  // One upload call: what it was asked to send, the callbacks it was given and the completion its
  // coroutine waits on. The queue and the coroutine share ownership, so either may let go first.
  struct Held {
    QString what;
    app::MapUploadWork::OnProgress onProgress;
    app::MapUploadWork::OnStage onStage;
    // Each entry gets a completion of its own, so settling one upload leaves the others waiting.
    std::shared_ptr<platform::Completion<app::MapUpload>> done = std::make_shared<platform::Completion<app::MapUpload>>();
  };
  // In call order and not emptied when an upload ends: the size counts the uploads begun so far,
  // and held[1] is the second one even after the first is done.
  std::deque<std::shared_ptr<Held>> held;

  // The functions capture this object's address, so it must stay where it is and outlive the
  // loader that calls them.
  app::MapUploadWork work() {
    app::MapUploadWork uploads;
    uploads.uploadMap = [this](QString path, app::MapUploadWork::OnProgress p,
                               app::MapUploadWork::OnStage s) -> QCoro::Task<app::MapUpload> {
      auto one = std::make_shared<Held>();
      one->what = path;
      one->onProgress = std::move(p);
      one->onStage = std::move(s);
      // Queued before the coroutine suspends, so the callbacks and the completion are in reach of
      // the test while the upload waits.
      held.push_back(one);
      // Suspends until the test settles the completion. A failure given to it comes out here as an
      // exception and so reaches the loader as a failed upload.
      co_return co_await one->done->wait();
    };
    uploads.uploadMapBytes = [this](QByteArray bytes, app::MapUploadWork::OnProgress p,
                                    app::MapUploadWork::OnStage s) -> QCoro::Task<app::MapUpload> {
      auto one = std::make_shared<Held>();
      // Bytes have no path to record, so their count identifies the call: ten bytes read "10
      // bytes".
      one->what = QStringLiteral("%1 bytes").arg(bytes.size());
      one->onProgress = std::move(p);
      one->onStage = std::move(s);
      held.push_back(one);
      co_return co_await one->done->wait();
    };
    return uploads;
  }
};

// Only the id and the pixel size matter to these tests. The loader takes the scene's bounds from
// the size, so 3000 by 2000 ends as a scene of 0, 0, 3000, 2000.
app::MapUpload uploadedMap(QString id, int width, int height) {
  return app::MapUpload{.assetId = std::move(id), .map = tabletop::MapImage::plan("jpg", width, height)};
}

struct LoaderTable {
  LoaderTable() : game({.scene = std::make_shared<app::SceneStore>(loaderScene("s1"))}) {
    app::MapLoaderOptions options;
    options.uploads = uploads.work();
    // Reads the file at the time of the call, so a test can change it after construction. No value
    // plays a cancelled dialog.
    options.chooseFile = [this](app::FileTypeGroup types) -> QCoro::Task<std::optional<QString>> {
      chosenTypes.push_back(types.label);
      co_return nextFile;
    };
    // The name is recorded before the answer is looked at, so a cancelled dialog counts as shown
    // too.
    options.importDialog = [this](QWidget*, app::UvttImportInputs inputs) -> QCoro::Task<std::optional<app::UvttImportChoice>> {
      dialogs.push_back(inputs.name);
      if (!answer) co_return std::nullopt;
      // Every generated id is the same "id", so tests on this table can check that walls exist but
      // can't tell them apart by id.
      co_return app::UvttImportChoice{.replace = true, .scene = inputs.file.toScene(false, 5, [] { return std::string("id"); }),
                                      .setVision = true};
    };
    // Rethrowing is how the text is got out of an exception_ptr. Only std::exception is caught
    // here, so failures used in these tests have to derive from it.
    options.describeError = [](const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
      }
    };
    loader = std::make_shared<app::MapLoader>(game, std::move(options));
    // The subscription is kept in a member because listening lasts only as long as it does.
    watch = loader->listen([this] { ++told; });
  }
  // Ends the loader while the members its functions point to still exist. Tests that dispose it
  // themselves reach this as a second call, so disposing twice has to be harmless.
  ~LoaderTable() { loader->dispose(); }
  // Needs a loaded scene, as it dereferences the store's value. Don't call it after the scene is
  // unloaded.
  const SceneModel& scene() const { return *game.scene().value(); }

  HeldUploads uploads;
  app::TabletopGame game;
  std::shared_ptr<app::MapLoader> loader;
  // The file need not exist: the held upload records the path and doesn't open it.
  std::optional<QString> nextFile = QStringLiteral("/maps/cave.png");
  std::vector<QString> chosenTypes;
  std::vector<QString> dialogs;
  bool answer = true;
  int told = 0;
  platform::Subscription watch;
  QWidget context;
};

TEST(MapLoader, UploadShowsItsStagesRefusesOthersAndSetsTheMap) {
  LoaderTable t;
  t.loader->uploadMap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  // The loader shows this line on its own, before the upload has reported a stage.
  EXPECT_EQ(t.loader->progress(), QStringLiteral("Tiling cave.png…"));
  EXPECT_EQ(t.uploads.held[0]->what, QStringLiteral("/maps/cave.png"));
  t.uploads.held[0]->onStage(app::UploadStage::uploading);
  EXPECT_EQ(t.loader->progress(), QStringLiteral("Uploading…"));
  // With 1048576 bytes to a megabyte, 1572864 of 3 * 1048576 bytes must read "1.5 of 3.0 MB".
  t.uploads.held[0]->onProgress({.files = 5, .filesDone = 2, .bytes = 3 * 1048576, .bytesDone = 1572864});
  EXPECT_EQ(t.loader->progress(), QStringLiteral("Uploading 2/5 files, 1.5 of 3.0 MB"));

  // Busy: every other operation is dropped before it asks for a file.
  t.loader->uploadMap();
  t.loader->importVtt(&t.context);
  t.loader->useSample(&t.context);
  // Gives a wrongly started operation the chance to show itself before the counts are checked.
  QCoreApplication::processEvents();
  // Both counts still stand at the one from the first upload.
  EXPECT_EQ(t.chosenTypes.size(), 1u);
  EXPECT_EQ(t.uploads.held.size(), 1u);

  t.uploads.held[0]->done->settle(uploadedMap(QStringLiteral("map-1"), 3000, 2000));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  // The pattern must match the whole text. It leaves open the tile count and the time taken, which
  // differs from run to run.
  EXPECT_THAT(t.loader->outcome()->toStdString(), MatchesRegex("Uploaded 3000×2000 \\([0-9]+ tiles\\) in [0-9]+\\.[0-9] s"));
  EXPECT_EQ(t.scene().mapAssetId(), "map-1");
  EXPECT_EQ(t.scene().bounds(), WorldRect::fromLTRB(0, 0, 3000, 2000));
  EXPECT_FALSE(t.loader->error());
  // At least one call for each state seen above: tiling, uploading, the counted progress and the
  // outcome. It is a lower bound, so extra notifications don't break the test.
  EXPECT_GE(t.told, 4);
}

TEST(MapLoader, APictureReplacingAMapTakesTheGridAlongAtItsScale) {
  LoaderTable t;
  // The first picture: the grid stays as the GM set it.
  t.game.scene().update([](const SceneModel& scene) {
    // Sets the grid straight in the store, as if the GM had adjusted it before there was a
    // picture.
    return scene.copyWith({.grid = scene.grid().copyWith({.cellSize = 256.0, .origin = tabletop::WorldPoint(64, 0)})});
  });
  t.loader->uploadMap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  t.uploads.held[0]->done->settle(uploadedMap(QStringLiteral("map-1"), 2560, 2560));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  // The bounds changed from 2800 by 2100 to 2560 by 2560, yet the grid isn't scaled, because there
  // was no earlier picture to compare with.
  EXPECT_EQ(t.scene().grid().cellSize(), 256.0);

  // The same squares in a picture half as wide: the grid follows, so it still lines up.
  t.loader->uploadMap();
  // Waits for two entries, since the first upload's entry stays in the queue and a check for "not
  // empty" would pass at once.
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.uploads.held.size() == 2; }));
  t.uploads.held[1]->done->settle(uploadedMap(QStringLiteral("map-2"), 1280, 1280));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  EXPECT_EQ(t.scene().mapAssetId(), "map-2");
  // The scale is the new width over the old, 1280 / 2560 = 0.5. It takes the cell from 256 to 128
  // and the origin's x from 64 to 32.
  EXPECT_EQ(t.scene().grid().cellSize(), 128.0) << "not the old map's 256";
  EXPECT_EQ(t.scene().grid().origin(), tabletop::WorldPoint(32, 0));
}

TEST(MapLoader, FailureOffersARetryOfTheSameFileAndASuccessClearsTheError) {
  LoaderTable t;
  t.loader->uploadMap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  // Ends the upload with the exception instead of a map, so the loader goes through its failure
  // path.
  t.uploads.held[0]->done->fail(std::make_exception_ptr(app::FileTooBig(50)));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  // The outcome is the described error with a "Failed: " prefix, while the error itself is the
  // bare text.
  EXPECT_EQ(t.loader->outcome(), QStringLiteral("Failed: The file is bigger than 50 MB"));
  EXPECT_EQ(t.loader->error(), QStringLiteral("The file is bigger than 50 MB"));
  EXPECT_FALSE(t.scene().mapAssetId());
  ASSERT_TRUE(t.loader->canRetry());

  // Retry takes the remembered file, so the second upload must name the same path without the
  // chooser being asked again.
  t.loader->retry();
  ASSERT_TRUE(testing_support::waitUntil([&] { return t.uploads.held.size() == 2; }));
  EXPECT_EQ(t.uploads.held[1]->what, QStringLiteral("/maps/cave.png"));
  EXPECT_EQ(t.chosenTypes.size(), 1u);  // no second file dialog
  t.uploads.held[1]->done->settle(uploadedMap(QStringLiteral("map-2"), 1000, 500));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  EXPECT_FALSE(t.loader->error());
  EXPECT_EQ(t.scene().mapAssetId(), "map-2");
}

TEST(MapLoader, AnUploadEndingOnAnotherSceneFailsAndAppliesNothing) {
  LoaderTable t;
  t.loader->uploadMap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  // Swaps the scene while the upload is still held, so the result arrives for a scene that is no
  // longer open.
  t.game.scene().set(loaderScene("s2"));
  t.uploads.held[0]->done->settle(uploadedMap(QStringLiteral("map-1"), 3000, 2000));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  EXPECT_EQ(t.scene().id(), "s2");
  EXPECT_FALSE(t.scene().mapAssetId());
  EXPECT_EQ(t.scene().bounds(), WorldRect::fromLTRB(0, 0, 2800, 2100));
  // Compared with the exception's own text, so rewording the message doesn't break the test.
  EXPECT_EQ(t.loader->outcome(), QStringLiteral("Failed: ") + app::MapSceneChanged().what());
}

TEST(MapLoader, DisposedDuringAnUploadTellsNobodyAndLeavesTheSceneAlone) {
  LoaderTable t;
  t.loader->uploadMap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  // Taken once the upload is under way, so that only notifications after the dispose can raise the
  // count.
  const int told = t.told;
  t.loader->dispose();
  // Settled after the dispose, so the result arrives at a loader that has already ended.
  t.uploads.held[0]->done->settle(uploadedMap(QStringLiteral("map-1"), 3000, 2000));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  EXPECT_EQ(t.told, told);
  EXPECT_FALSE(t.scene().mapAssetId());
}

TEST(MapLoader, CancelledFileDialogAndRemovingTheMap) {
  LoaderTable t;
  t.nextFile = std::nullopt;
  // Can be awaited directly because a cancelled chooser starts no upload. With a held upload this
  // would wait for a settle that can't come.
  testing_support::await(t.loader->runUploadMap());
  // Cancelling is no failure and no success, so there is no outcome line at all.
  EXPECT_FALSE(t.loader->outcome());
  EXPECT_TRUE(t.uploads.held.empty());

  t.game.scene().update([](const SceneModel& s) { return s.copyWith({.mapAssetId = std::string("map-1")}); });
  // Removing clears the asset id but keeps the bounds, so things placed on the scene stay within
  // the same area.
  t.loader->removeMap();
  EXPECT_FALSE(t.scene().mapAssetId());
  EXPECT_EQ(t.scene().bounds(), WorldRect::fromLTRB(0, 0, 2800, 2100));
}

TEST(MapLoader, SampleLookupTakesTheFirstKnownExtension) {
  // Stands in for the file system: a path exists if it is in the set, which the returned function
  // holds as a copy.
  const auto among = [](std::set<QString> files) {
    return [files](const QString& path) { return files.contains(path); };
  };
  // The .uvtt file wins over the .png, and below the .jpg does. The order is the lookup's own: a
  // sorted set would put the .jpg and the .png before the .uvtt.
  EXPECT_EQ(app::findSampleMap("s", among({"s/sample_map.png", "s/sample_map.uvtt"})),
            (app::SampleMap{.asset = "s/sample_map.uvtt", .name = "sample_map.uvtt", .vtt = true}));
  EXPECT_EQ(app::findSampleMap("s", among({"s/sample_map.png", "s/sample_map.jpg"})),
            (app::SampleMap{.asset = "s/sample_map.jpg", .name = "sample_map.jpg", .vtt = false}));
  EXPECT_EQ(app::findSampleMap("s", among({"s/other.png"})), std::nullopt);

  LoaderTable t;  // the app's own resources
  ASSERT_TRUE(t.loader->sampleMap());
  EXPECT_EQ(t.loader->sampleMap()->asset, QStringLiteral(":/assets/samples/sample_map.uvtt"));
  EXPECT_TRUE(t.loader->sampleMap()->vtt);
}

TEST(MapLoader, ImportReadsParsesAsksUploadsAndApplies) {
  LoaderTable t;
  QTemporaryDir folder;
  const QString path = folder.filePath("keep.uvtt");
  testing_support::UvttFileSpec spec;
  ASSERT_TRUE(testing_support::writeTestFile(path, QByteArray::fromStdString(testing_support::uvttFileText(spec))));
  t.nextFile = path;
  std::vector<bool> imported;
  // Collects the choice's vision flag at each call, so the check at the end proves both the value
  // and that it was called once.
  t.loader->onImported = [&imported](const app::UvttImportChoice& choice) { imported.push_back(choice.setVision); };
  // Each line as it is set: under load the reading can end between two looks at the loader.
  std::vector<QString> lines;
  // A second listener beside the table's. It is declared after the lines it fills, so it ends
  // before they are destroyed.
  const platform::Subscription watch = t.loader->listen([&] {
    // The listener can run for changes that leave the progress alone, so a line equal to the last
    // one is skipped.
    if (t.loader->progress() && (lines.empty() || lines.back() != *t.loader->progress()))
      lines.push_back(*t.loader->progress());
  });
  t.loader->importVtt(&t.context);
  // The upload comes after reading, parsing and the dialog, so once it is held those steps are
  // over and their records can be checked.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.uploads.held.empty(); }));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), QStringLiteral("Reading keep.uvtt…"));
  EXPECT_EQ(t.chosenTypes.back(), QStringLiteral("Universal VTT maps"));
  EXPECT_EQ(t.dialogs, std::vector<QString>{QStringLiteral("keep.uvtt")});
  EXPECT_EQ(t.loader->progress(), QStringLiteral("Tiling keep.uvtt…"));
  t.uploads.held[0]->done->settle(uploadedMap(QStringLiteral("map-9"), 500, 250));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !t.loader->busy(); }));
  EXPECT_THAT(t.loader->outcome()->toStdString(),
              MatchesRegex("Imported keep.uvtt: [0-9]+ walls, 1 doors, 2 lights in [0-9]+\\.[0-9] s"));
  EXPECT_EQ(t.scene().mapAssetId(), "map-9");
  EXPECT_EQ(t.scene().grid().cellSize(), 50);
  EXPECT_FALSE(t.scene().walls()->empty());
  EXPECT_EQ(t.scene().vision().mode(), tabletop::VisionMode::dynamic);
  // A single true: the callback ran once and got the dialog's choice.
  EXPECT_EQ(imported, std::vector<bool>{true});
}

TEST(MapLoader, CancellingTheImportDialogChangesNothing) {
  LoaderTable t;
  t.answer = false;
  // Supplies the text directly, so the import runs without a file on disk.
  const app::MapLoader::Reader reader = []() -> QCoro::Task<std::string> {
    co_return testing_support::uvttFileText(testing_support::UvttFileSpec{});
  };
  // Ends by itself, as a cancelled dialog stops the import before an upload could be held.
  testing_support::await(t.loader->runImportFrom(&t.context, QStringLiteral("keep.uvtt"), reader));
  EXPECT_EQ(t.dialogs.size(), 1u);
  EXPECT_FALSE(t.loader->outcome());
  EXPECT_FALSE(t.loader->busy());
  EXPECT_TRUE(t.uploads.held.empty());
  // Compares the whole scene, not just the map id, so a stray change to the grid, walls or vision
  // would show too.
  EXPECT_EQ(t.scene(), loaderScene("s1"));
}

TEST(MapLoader, ImportFailuresReadForTheUser) {
  QTemporaryDir folder;
  const QString huge = folder.filePath("huge.uvtt");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    ASSERT_TRUE(file.resize(app::maxUvttFileBytes + 1));  // sparse: nothing is written
  }
  const QString notMap = folder.filePath("list.uvtt");
  // Valid JSON but an array, so it gets past the JSON syntax and fails as a map.
  ASSERT_TRUE(testing_support::writeTestFile(notMap, QByteArray("[1, 2, 3]")));
  struct Case {
    QString path;
    QString outcome;
  };
  for (const Case& c : {Case{huge, QStringLiteral("Failed: The file is bigger than 100 MB")},
                        Case{notMap, QStringLiteral("Failed: This isn't a Universal VTT map.")}}) {
    SCOPED_TRACE(c.path.toStdString());
    // A fresh table for each case, so no outcome or retry is left over from the one before.
    LoaderTable t;
    t.nextFile = c.path;
    testing_support::await(t.loader->runImportVtt(&t.context));
    EXPECT_EQ(t.loader->outcome(), c.outcome);
    EXPECT_TRUE(t.loader->canRetry());
    // Both files are refused before the dialog, so the user isn't asked about a map that can't be
    // imported.
    EXPECT_TRUE(t.dialogs.empty());
    EXPECT_EQ(t.scene(), loaderScene("s1"));
  }
}

TEST(MapLoader, ClosingWhileReadingStopsTheParse) {
  LoaderTable t;
  auto text = std::make_shared<platform::Completion<std::string>>();
  const app::MapLoader::Reader reader = [text]() -> QCoro::Task<std::string> { co_return co_await text->wait(); };
  // Detached, not awaited: the import waits for text that this test settles further down, so
  // awaiting it here would never return.
  platform::detach(t.loader->runImportFrom(&t.context, QStringLiteral("keep.uvtt"), reader), "Importing", {});
  QCoreApplication::processEvents();
  EXPECT_EQ(t.loader->progress(), QStringLiteral("Reading keep.uvtt…"));
  const int told = t.told;
  t.loader->dispose();
  text->settle(testing_support::uvttFileText(testing_support::UvttFileSpec{}));
  // No waiters left means the reader has been resumed, so the text is on its way to the disposed
  // loader.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !text->hasWaiters(); }));
  // A dialog that must not appear can't be waited for. Twenty rounds of up to 5 ms each give a
  // wrongly continued import time to show itself.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(t.dialogs.empty());
  EXPECT_EQ(t.told, told);
}

// The map card on a page of a kit window, over a loader whose uploads the test holds.
struct MapCardPage {
  // The route owns the home widget and the card is its child, so the raw pointers hold while the
  // route is on the stack. The table is declared before the window, so the card goes before the
  // table does.
  MapCardPage() {
    auto* home = new QWidget;
    kit.stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(home)));
    card = new app::MapPanel(table.loader, table.game.sceneStore(), home);
    card->move(20, 20);
    card->show();
    card->adjustSize();
  }
  void snapshot(const QString& name) {
    // Lines that appear or vanish change the card's height, so it is fitted again before the
    // picture is taken.
    card->adjustSize();
    testing_support::saveSnapshot(*card, name);
  }
  LoaderTable table;
  app::KitTestWindow kit{QSize(360, 420)};
  app::MapPanel* card = nullptr;
};

TEST(MapPanel, ShowsTheMapAndRemovingItKeepsTheBounds) {
  MapCardPage page;
  EXPECT_EQ(page.card->width(), app::MapPanel::panelWidth);
  EXPECT_EQ(page.card->sizeLine().text(), QStringLiteral("No map yet"));
  EXPECT_EQ(page.card->hintLine().text(), QStringLiteral("Ctrl+K finds any action."));
  EXPECT_TRUE(page.card->hintLine().isVisible());
  EXPECT_EQ(page.card->uploadButton().label(), QStringLiteral("Upload map…"));
  EXPECT_FALSE(page.card->removeButton().isVisible());

  // The checks follow without running the event loop, so the card has to update within the store's
  // notification.
  page.table.game.scene().update([](const SceneModel& s) { return s.copyWith({.mapAssetId = std::string("map-1")}); });
  // The size comes from the scene's bounds, so it shows although no picture was uploaded.
  EXPECT_EQ(page.card->sizeLine().text(), QStringLiteral("2800 × 2100"));
  EXPECT_FALSE(page.card->hintLine().isVisible());
  EXPECT_EQ(page.card->uploadButton().label(), QStringLiteral("Replace map…"));
  EXPECT_TRUE(page.card->removeButton().isVisible());
  EXPECT_EQ(page.card->importButton().toolTip(),
            QStringLiteral("A Universal VTT map (.dd2vtt, .df2vtt, .uvtt) from Dungeondraft, DungeonFog and others: its "
                           "image, grid, walls, doors and lights"));
  page.snapshot(QStringLiteral("map-card-idle"));

  page.card->removeButton().press();
  EXPECT_FALSE(page.table.scene().mapAssetId());
  EXPECT_EQ(page.table.scene().bounds(), WorldRect::fromLTRB(0, 0, 2800, 2100));
  EXPECT_EQ(page.card->sizeLine().text(), QStringLiteral("No map yet"));
  EXPECT_TRUE(page.card->hintLine().isVisible());
}

TEST(MapPanel, BusyDisablesEveryButtonAndAFailureShowsItsLine) {
  MapCardPage page;
  // A map is set first so that the remove button is visible and its disabled state means
  // something.
  page.table.game.scene().update([](const SceneModel& s) { return s.copyWith({.mapAssetId = std::string("map-1")}); });
  page.card->uploadButton().press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !page.table.uploads.held.empty(); }));
  page.table.uploads.held[0]->onProgress({.files = 12, .filesDone = 3, .bytes = 8 * 1048576, .bytesDone = 2 * 1048576});
  EXPECT_EQ(page.card->progressLine().text(), QStringLiteral("Uploading 3/12 files, 2.0 of 8.0 MB"));
  EXPECT_TRUE(page.card->progressLine().isVisible());
  // The actions are taken away while the upload is held, and the upload button must get its own
  // back after the failure below.
  for (app::BrindleButton* button : {&page.card->uploadButton(), &page.card->importButton(), &page.card->removeButton()}) {
    EXPECT_FALSE(button->isEnabledPress()) << button->label().toStdString();
  }
  page.snapshot(QStringLiteral("map-card-busy"));

  page.table.uploads.held[0]->done->fail(std::make_exception_ptr(app::FileTooBig(50)));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !page.table.loader->busy(); }));
  EXPECT_FALSE(page.card->progressLine().isVisible());
  EXPECT_EQ(page.card->outcomeLine().text(), QStringLiteral("Failed: The file is bigger than 50 MB"));
  EXPECT_TRUE(page.card->uploadButton().isEnabledPress());
  page.snapshot(QStringLiteral("map-card-failed"));
}

TEST(MapPanel, WithoutASceneShowsNoSizeOrHint) {
  MapCardPage page;
  page.table.game.scene().unload();
  EXPECT_FALSE(page.card->sizeLine().isVisible());
  EXPECT_FALSE(page.card->hintLine().isVisible());
  // A missing scene counts as having no map, so the label falls back to uploading and not
  // replacing.
  EXPECT_EQ(page.card->uploadButton().label(), QStringLiteral("Upload map…"));
  page.snapshot(QStringLiteral("map-card-no-scene"));
}

}  // namespace
