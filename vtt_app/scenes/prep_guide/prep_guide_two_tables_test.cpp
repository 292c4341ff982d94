#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/new_scenes.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/scenes/tool_drawer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The GM's support folder and the map file the file dialog gives.
struct PrepFiles {
  PrepFiles() {
    QImage picture(700, 490, QImage::Format_RGB32);
    picture.fill(QColor(90, 110, 80));
    picture.save(mapPath(), "PNG");
  }
  QString mapPath() const { return folder.filePath(QStringLiteral("crossroads.png")); }
  // The record the file holds for the scene; empty while it holds none.
  QJsonObject record(const QString& campaignId, const QString& sceneId) const {
    return QJsonDocument::fromJson(text()).object().value(campaignId).toObject().value(sceneId).toObject();
  }
  // The record file as it stands; empty while there is none.
  QByteArray text() const {
    QFile file(folder.filePath(FilePrepGuideStore::fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir folder;
};

// The scene ids of the campaign's list as the container holds it.
std::set<QString> knownScenes(platform::ProviderContainer& container, const QString& campaignId) {
  std::set<QString> ids;
  const auto& scenes = container.read(scenesProvider(campaignId));
  if (scenes.value()) {
    for (const SceneInfo& scene : *scenes.value()) ids.insert(scene.id());
  }
  return ids;
}

// A scene made in this run opens the GM's table on its guide; the GM prepares it with the guide's buttons,
// and the record file follows each step; the player's table follows the move.
TEST(PrepGuideAtTwoTables, TheGmPreparesANewSceneThroughTheGuide) {
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  PrepFiles files;
  const QString folder = files.folder.path();
  const QString mapPath = files.mapPath();
  std::vector<platform::Override> gmOverrides;
  gmOverrides.push_back(platform::override(
      prepGuideStoreProvider,
      std::shared_ptr<PrepGuideStore>(std::make_shared<FilePrepGuideStore>([folder] { return folder; }))));
  gmOverrides.push_back(platform::override(
      mapFileChooserProvider, MapFileChooser([mapPath](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
        co_return mapPath;
      })));
  testing_support::TwoTables tables(local.url(), {1280, 720}, {}, std::move(gmOverrides));
  await(tables.prepare(QStringLiteral("Crossroads")), 20s);
  // As the campaign page does with the scene it makes.
  tables.gm.read(newScenesProvider)->insert(tables.scene->id());
  await(tables.openTables(), 20s);
  SceneTableScreen& gm = *tables.gmTable;
  const QString campaignId = tables.campaign->id();
  const QString sceneId = tables.scene->id();
  const std::shared_ptr<PrepGuideController> guide = gm.prepGuide();
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(waitUntil([&] { return gm.session().status()->value() == RealtimeStatus::live; }, 10s));
  // The first shown widget of `key`: the Library holds a guide line of its own, hidden outside its step.
  const auto find = [&gm](const QString& key) -> QWidget* {
    for (QWidget* found : gm.findChildren<QWidget*>(key)) {
      if (found->isVisible()) return found;
    }
    return nullptr;
  };
  const auto press = [&](const QString& key) {
    QWidget* found = nullptr;
    const bool there = waitUntil([&] { return (found = find(key)) != nullptr; }, 5s);
    EXPECT_TRUE(there) << key.toStdString();
    if (auto* button = dynamic_cast<BrindlePress*>(found)) button->press();
  };

  // The Scene tab opens on the guide, its map step open, and the record is written.
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("prep-guide")) != nullptr; }, 10s));
  EXPECT_EQ(gm.shownTab(), QStringLiteral("Scene"));
  EXPECT_TRUE(dynamic_cast<PrepStepRow*>(find(QStringLiteral("prep-step-map")))->expanded());
  ASSERT_TRUE(waitUntil([&] { return !files.record(campaignId, sceneId).isEmpty(); }, 20s))
      << "the file holds: " << files.text().toStdString() << "; the GM's scene list "
      << (knownScenes(tables.gm, campaignId).contains(sceneId) ? "holds" : "lacks") << " the scene";
  EXPECT_EQ(files.record(campaignId, sceneId).value(QStringLiteral("done")), QJsonValue(false));
  QTest::qWait(300);
  // The section is as tall as its wrapped steps and buttons, in the sidebar's column too.
  QWidget* section = find(QStringLiteral("prep-guide"));
  EXPECT_GE(section->height(), section->sizeHint().height());
  testing_support::saveSnapshot(gm.sidebar(), QStringLiteral("scene-tab-prep-guide"));

  // "Show me" on the grid step: the align tool, whose drawer shows the step's line; "Back to guide" there.
  press(QStringLiteral("prep-step-grid"));
  press(QStringLiteral("prep-show-me-grid"));
  EXPECT_EQ(gm.game().tools().activeId(), "align");
  ASSERT_TRUE(waitUntil([&] { return gm.toolDrawer() && find(QStringLiteral("prep-guide-line")); }, 5s));
  auto* line = dynamic_cast<PrepGuideLine*>(gm.toolDrawer()->findChild<QWidget*>(QStringLiteral("prep-guide-line")));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text().text(), QStringLiteral("Step 2 · Drag a box over one square printed on the map. A bigger "
                                                "box over several squares is more exact."));
  gm.showTab(QStringLiteral("Party"), false);
  press(QStringLiteral("prep-back-to-guide"));
  EXPECT_EQ(gm.game().tools().activeId(), "select");
  ASSERT_TRUE(waitUntil([&] { return gm.shownTab() == QStringLiteral("Scene"); }, 5s));

  // Upload a map, then import the sample over it.
  press(QStringLiteral("prep-step-map"));
  press(QStringLiteral("prep-upload-map"));
  ASSERT_TRUE(waitUntil([&] { return gm.game().scene().value()->mapAssetId().has_value() && !gm.mapLoader()->busy(); },
                        20s));
  ASSERT_FALSE(gm.mapLoader()->error()) << gm.mapLoader()->error()->toStdString();
  EXPECT_TRUE(guide->guide()->step(PrepStepId::map)->done);
  press(QStringLiteral("prep-step-map"));
  press(QStringLiteral("prep-sample-map"));
  UvttImportDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialog = gm.window()->findChild<UvttImportDialog*>();
    return dialog && dialog->isVisible();
  }, 10s));
  dialog->importButton().press();
  ASSERT_TRUE(waitUntil([&] { return guide->imported() && !gm.mapLoader()->busy(); }, 20s));
  ASSERT_TRUE(waitUntil([&] {
    for (QLabel* label : gm.findChildren<QLabel*>()) {
      if (label->isVisible() && label->text() == QStringLiteral("Your export brought its walls and lights.")) return true;
    }
    return false;
  }, 5s));
  ASSERT_TRUE(waitUntil([&] { return files.record(campaignId, sceneId).value(QStringLiteral("gridConfirmed")).toBool(); }, 5s));

  // Vision: walls, light and start join the steps.
  press(QStringLiteral("prep-step-discovery"));
  press(QStringLiteral("prep-choose-vision"));
  ASSERT_TRUE(waitUntil([&] { return files.record(campaignId, sceneId).value(QStringLiteral("discovery")) == QStringLiteral("vision"); }, 5s));
  EXPECT_EQ(gm.game().scene().value()->vision().mode(), tabletop::VisionMode::dynamic);
  for (PrepStepId id : {PrepStepId::walls, PrepStepId::light, PrepStepId::start}) {
    EXPECT_NE(guide->guide()->step(id), nullptr) << prepStepName(id).toStdString();
  }

  // "View as" the player, and back.
  ASSERT_TRUE(waitUntil([&] { return !guide->players().empty(); }, 10s));
  const QString playerId = guide->players().front().id;
  press(QStringLiteral("prep-step-view"));
  press(QStringLiteral("prep-view-as-") + playerId);
  EXPECT_EQ(gm.game().vision().viewingAs.value(), std::optional<std::string>(playerId.toStdString()));
  ASSERT_TRUE(waitUntil([&] { return files.record(campaignId, sceneId).value(QStringLiteral("viewedAsPlayer")).toBool(); }, 5s));
  guide->setViewingAs(std::nullopt);

  // "Move players here": the player's table follows and the step ticks.
  press(QStringLiteral("prep-step-move"));
  press(QStringLiteral("prep-move-players"));
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<SceneInfo>& shown = tables.playerTable->shownScene();
    return shown && shown->id() == sceneId;
  }, 10s));
  ASSERT_TRUE(waitUntil([&] { return guide->guide()->step(PrepStepId::move)->done; }, 5s));

  // Closed, the guide leaves the tab to its cards and the "Prep guide" button.
  press(QStringLiteral("prep-guide-close"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("prep-guide")) == nullptr; }, 5s));
  EXPECT_NE(find(QStringLiteral("discovery-panel")), nullptr);
  EXPECT_NE(find(QStringLiteral("grid-for-players-panel")), nullptr);
  EXPECT_NE(find(QStringLiteral("prep-guide-reopen")), nullptr);
  ASSERT_TRUE(waitUntil([&] { return files.record(campaignId, sceneId).value(QStringLiteral("closed")).toBool(); }, 5s));
  QTest::qWait(300);
  testing_support::saveSnapshot(gm.sidebar(), QStringLiteral("scene-tab-prep-guide-closed"));
}

}  // namespace
}  // namespace app
