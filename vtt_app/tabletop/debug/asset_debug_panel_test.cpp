/*
 * Tests the asset panel over a real local library in a temporary folder, with the file dialog
 * replaced by a script. Presses start real import jobs, and the tests spin the event loop until
 * the panel is no longer busy, then look at the result line, the scene and the library's folder.
 * Holding the scripted dialog keeps a job waiting, so that the busy state can be inspected before
 * it is let go. Map loading also needs frames, which the tests run by hand.
 */
#include "vtt_app/tabletop/debug/asset_debug_panel.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/completion.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

// The file dialog as a script: each ask takes the next answer (a path, or none for a cancel); while
// `held` is set the ask waits for it.
struct ScriptedDialog {
  std::vector<std::optional<QString>> answers;
  std::shared_ptr<platform::Completion<>> held;
  int asked = 0;

  // The returned picker captures this, so the script must outlive the panel that holds it.
  OpenPicture open() {
    return [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
      // Taken before the wait, so `asked` counts an ask even while it is held. An ask beyond the
      // script makes at() throw, which ends the job as a failure.
      const std::optional<QString> answer = answers.at(static_cast<std::size_t>(asked++));
      if (held) co_await held->wait();
      co_return answer;
    };
  }
};

struct AssetPanelTable {
  AssetPanelTable()
      : library(std::make_shared<LocalAssetLibrary>(
            [path = root.path()]() -> QCoro::Task<QString> { co_return path; })),
        game({.assets = library}),
        panel(game, {.describeError = [](const std::exception_ptr& error) { return describeError(error); },
                     .openPicture = dialog.open()}) {
    game.resize(QSizeF(1280, 720));
    panel.show();
  }
  QString picture(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = QDir(files.path()).filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // Hidden entries count too, so a dot-named leftover of a failed import would be noticed.
  QStringList libraryEntries() const {
    return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // Spins the event loop, which the jobs need in order to go on; false after 20 seconds.
  bool waitForJob() { return QTest::qWaitFor([&] { return !panel.busy(); }, 20000); }

  // The order of these members matters: each is built from ones above it, and the panel, which
  // refers to the game and the script, is destroyed first.
  QTemporaryDir root;
  QTemporaryDir files;
  ScriptedDialog dialog;
  std::shared_ptr<LocalAssetLibrary> library;
  TabletopGame game;
  AssetDebugPanel panel;
};

TEST(AssetDebugPanelTest, AnImportedMapIsTiledAndShownAsAMapScene) {
  AssetPanelTable table;
  EXPECT_EQ(table.panel.mapLine()->text(), QString()) << "the world has not loaded";
  table.game.frame(0.3, [] {});
  EXPECT_EQ(table.panel.mapLine()->text(), QStringLiteral("Placeholder map")) << "after the stats of a frame";
  table.dialog.answers = {table.picture(QStringLiteral("cave.png"), {300, 200})};
  // Held at the dialog, so that a small picture tiled at once cannot end the job before it is looked at.
  table.dialog.held = std::make_shared<platform::Completion<>>();
  table.panel.button(QStringLiteral("Import map…"))->press();
  EXPECT_EQ(table.panel.busyText(), QStringLiteral("Tiling map…"));
  // Another button is looked at, as a running job must block all of them and not just its own.
  EXPECT_FALSE(table.panel.button(QStringLiteral("8K test map"))->isEnabledPress());
  table.dialog.held->settle();
  // Clearing it after the settle lets later asks answer without waiting.
  table.dialog.held.reset();
  ASSERT_TRUE(table.waitForJob());
  ASSERT_TRUE(table.panel.result());
  // Only the time varies. At 300×200 the whole pyramid is a single tile.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tiled 300×200 into 1 tiles in \\d+\\.\\d s$"))
                  .match(*table.panel.result())
                  .hasMatch())
      << table.panel.result()->toStdString();
  const tabletop::SceneModel& scene = *table.game.scene().value();
  EXPECT_EQ(scene.name(), "cave.png");
  ASSERT_TRUE(scene.mapAssetId());
  EXPECT_EQ(scene.id(), "map-scene-" + *scene.mapAssetId());
  EXPECT_TRUE(table.panel.button(QStringLiteral("8K test map"))->isEnabledPress());
  // The map loads in the background and the line is refreshed by a frame's stats, so frames must
  // run until it appears.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        table.game.frame(0.016, [] {});
        return table.panel.mapLine()->text().startsWith(QStringLiteral("300×200 · level 0 · "));
      },
      5000))
      << table.panel.mapLine()->text().toStdString();
}

// A PNG whose header claims 20000 × 20000 pixels: its IHDR size and checksum rewritten, no pixels.
QByteArray hugePngHeader() {
  // Starts from a real 1 × 1 PNG, so that the signature and the chunk layout are valid and only
  // the claimed size is wrong.
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(Qt::black);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  one.save(&buffer, "PNG");
  const auto putBigEndian = [&](qsizetype at, quint32 value) {
    // Highest byte first, as PNG stores its numbers: 20000 becomes 00 00 4E 20.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i) & 0xFF);
  };
  // The 8-byte signature, the 4-byte length and the 4-byte chunk type come first, which puts the
  // width at 16 and the height at 20.
  putBigEndian(16, 20000);
  putBigEndian(20, 20000);
  // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, so it sits at 29.
  // It must be computed after both sizes are written, or the file would be refused for a bad
  // checksum instead of its size.
  putBigEndian(29, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
  return bytes;
}

TEST(AssetDebugPanelTest, AnUnreadableOrTooLargePictureFailsWithTheAppsWordingAndLeavesNothingInTheLibrary) {
  struct BadPicture {
    const char* name;
    QByteArray bytes;
    QString result;
  };
  const BadPicture cases[] = {
      {"fake.png", "not a picture", QStringLiteral("Failed: Not a PNG, JPEG or WebP image")},
      {"huge.png", hugePngHeader(),
       QStringLiteral("Failed: Could not read the image: The map is too large: 20000 x 20000 pixels; a map may have "
                      "at most 16384 pixels on a side and 100 million in all")},
  };
  for (const BadPicture& bad : cases) {
    SCOPED_TRACE(bad.name);
    AssetPanelTable table;
    const QString path = QDir(table.files.path()).filePath(QString::fromLatin1(bad.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bad.bytes);
    file.close();
    // The second answer is the cancel of the second import below.
    table.dialog.answers = {path, std::nullopt};
    table.panel.importMap();
    ASSERT_TRUE(table.waitForJob());
    EXPECT_EQ(table.panel.result(), bad.result);
    EXPECT_EQ(table.panel.resultLine()->text(), *table.panel.result());
    EXPECT_TRUE(table.libraryEntries().isEmpty()) << table.libraryEntries().join(", ").toStdString();
    EXPECT_EQ(table.game.scene().value()->id(), "demo-village");

    // Begins with the failure still on show, so an empty result afterwards proves that starting a
    // job clears the old one.
    table.panel.importMap();
    ASSERT_TRUE(table.waitForJob());
    EXPECT_FALSE(table.panel.result()) << "a cancelled dialog leaves the result empty";
    EXPECT_TRUE(table.panel.resultLine()->isHidden());
  }
}

TEST(AssetDebugPanelTest, ATokenImageGoesOnTheSelectionElseOnANewTokenAndASecondPressWaits) {
  AssetPanelTable table;
  // Two dots in the name, to tell a name cut at the first dot from one that merely loses its
  // suffix.
  const QString wolf = table.picture(QStringLiteral("dire.wolf.png"), {64, 64});
  table.dialog.answers = {wolf, wolf};
  table.dialog.held = std::make_shared<platform::Completion<>>();
  table.panel.importTokenImage();
  EXPECT_EQ(table.panel.busyText(), QStringLiteral("Importing token…"));
  table.panel.loadTestMap(4);
  EXPECT_EQ(table.panel.busyText(), QStringLiteral("Importing token…")) << "ignored while a job runs";
  EXPECT_EQ(table.dialog.asked, 1);
  table.dialog.held->settle();
  table.dialog.held.reset();
  ASSERT_TRUE(table.waitForJob());
  EXPECT_TRUE(table.panel.result()->startsWith(QStringLiteral("Imported dire.wolf.png in ")));
  // Copies: the game replaces its scene on the next import, which would leave a reference dangling.
  const tabletop::SceneModel withNew = *table.game.scene().value();
  // The demo scene's eight tokens and the new one.
  ASSERT_EQ(withNew.tokens().size(), 9u);
  const tabletop::TokenModel& added = withNew.tokens().values().back();
  EXPECT_EQ(added.name(), "dire") << "named up to the first dot";
  ASSERT_TRUE(added.imageAssetId());
  EXPECT_TRUE(table.libraryEntries().contains(QString::fromStdString(*added.imageAssetId())));

  table.game.toolContext().selection.set(tabletop::Selection::only("ogre").add("cart"));
  table.panel.importTokenImage();
  ASSERT_TRUE(table.waitForJob());
  const tabletop::SceneModel dressed = *table.game.scene().value();
  EXPECT_EQ(dressed.tokens().size(), 9u);
  const std::optional<std::string> second = dressed.tokens().find("ogre")->imageAssetId();
  ASSERT_TRUE(second);
  // The same file was imported twice, and each import gets an id of its own.
  EXPECT_NE(second, added.imageAssetId());
  EXPECT_EQ(dressed.tokens().find("cart")->imageAssetId(), second);
  // Both selected tokens change in a single commit.
  EXPECT_EQ(table.game.lastCommit.value()->kind(), tabletop::TokenCommitKind::edit);
  EXPECT_EQ(table.game.lastCommit.value()->changes().size(), 2u);
}

TEST(AssetDebugPanelTest, ATestMapSceneCarriesTheTestTokenImages) {
  AssetPanelTable table;
  // A stored map is only planned again, so the test skips painting one.
  ASSERT_TRUE(QDir(table.root.path()).mkdir(QStringLiteral("test-map-4096")));
  table.panel.button(QStringLiteral("4K test map"))->press();
  EXPECT_EQ(table.panel.busyText(), QStringLiteral("Generating 4K map…"));
  ASSERT_TRUE(table.waitForJob());
  EXPECT_TRUE(table.panel.result()->startsWith(QStringLiteral("Loaded the 4K test map in ")));
  const tabletop::SceneModel& scene = *table.game.scene().value();
  EXPECT_EQ(scene.name(), "Test map 4K");
  EXPECT_EQ(scene.mapAssetId(), "test-map-4096");
  EXPECT_EQ(scene.tokens().find("wizard")->imageAssetId(), "test-token-1");
}

TEST(AssetDebugPanelTest, WithoutTheLocalLibraryThePanelTakesNoRoom) {
  // An asset source of another type, so the panel's cast finds no library. The folder need not
  // exist, as no asset is read.
  TabletopGame game({.assets = std::make_shared<DirectoryAssetSource>(
                         []() -> QCoro::Task<QString> { co_return QStringLiteral("/nowhere"); })});
  AssetDebugPanel panel(game);
  EXPECT_TRUE(panel.isHidden());
  EXPECT_FALSE(panel.button(QStringLiteral("Import map…")));
}

}  // namespace
}  // namespace app
