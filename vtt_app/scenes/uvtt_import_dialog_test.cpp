/*
 * Exercises the import dialog from its fact texts up to the full open, decode and close path. File
 * specs are turned into text and parsed, so the tests run on real parser output. Most dialog tests
 * build the widget directly, with or without a box around it, and press its controls; the last one
 * goes through showUvttImportDialog and waits for the worker and the route. Snapshots are saved
 * along the way.
 */
#include "vtt_app/scenes/uvtt_import_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/uvtt_files.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"

namespace {

using testing_support::UvttFileSpec;

tabletop::UniversalVtt uvttOf(const UvttFileSpec& spec) {
  return tabletop::UniversalVtt::parse(testing_support::uvttFileText(spec));
}

// Twenty separate walls and nothing else.
UvttFileSpec twentyWalls() {
  UvttFileSpec spec;
  spec.squaresX = 25;
  spec.squaresY = 4;
  spec.pixelsPerGrid = 20;
  // A fresh spec comes with walls, a door and lights of its own, so each list is cleared to make
  // the counts exact.
  spec.walls.clear();
  // Parallel walls one square apart share no points, so simplifying can't join them and the count
  // stays 20.
  for (int i = 0; i < 20; ++i) spec.walls.push_back({QPointF(i + 0.5, 1), QPointF(i + 0.5, 3)});
  spec.doors.clear();
  spec.lights.clear();
  return spec;
}

app::UvttImportInputs inputsOf(const UvttFileSpec& spec, std::size_t walls, std::size_t lights) {
  return app::UvttImportInputs{.name = QStringLiteral("keep.uvtt"),
                               .file = uvttOf(spec),
                               .sceneHasWallsOrLights = walls + lights > 0,
                               .sceneWalls = walls,
                               .sceneLights = lights,
                               .feetPerCell = 5};
}

// The dialog in its kit box on a page, as the GM sees it.
struct ImportDialogPage {
  explicit ImportDialogPage(app::UvttImportInputs inputs) {
    auto* home = new QWidget;
    kit.stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(home)));
    dialog = new app::UvttImportDialog(std::move(inputs));
    box = new app::BrindleDialog(QStringLiteral("Import keep.uvtt"), dialog, {&dialog->cancelButton(), &dialog->importButton()},
                                 std::nullopt, home);
    // The page has no layout, so the box is sized and placed by hand.
    box->resize(box->sizeHint());
    box->move(20, 20);
    box->show();
  }
  void snapshot(const QString& name) {
    // Measured again, because showing the problem line changes the height the content wants.
    box->resize(box->sizeHint());
    testing_support::saveSnapshot(*box, name);
  }
  app::KitTestWindow kit{QSize(760, 760)};
  app::UvttImportDialog* dialog = nullptr;
  app::BrindleDialog* box = nullptr;
};

QString factOf(const app::UvttImportDialog& dialog, const char* name) {
  // The name has to match a label in the dialog; a wrong one gives a null pointer here.
  return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

TEST(UvttImportFacts, WriteSquaresPixelsAndCountsAsTheFileHasThem) {
  UvttFileSpec spec;
  spec.squaresX = 24.5;
  spec.squaresY = 30;
  spec.pixelsPerGrid = 100;
  // A picture 245 wide on a map of 2,450: the map fact below comes from squares times pixels per
  // square, 24.5 × 100, not from the picture.
  spec.pictureWidth = 245;
  const tabletop::UniversalVtt file = uvttOf(spec);
  EXPECT_EQ(app::uvttGridFact(file), QStringLiteral("24.5 × 30 squares, 100 px each"));
  EXPECT_EQ(app::uvttMapFact(file), QStringLiteral("2,450 × 3,000 px"));

  const tabletop::UvttScene none(10, 10, 1, {}, 0, 0, {}, std::nullopt);
  EXPECT_EQ(app::uvttLightsFact(none, false), QStringLiteral("None"));
  EXPECT_EQ(app::uvttDoorsFact(none), QStringLiteral("None"));
  const tabletop::UvttScene one(10, 10, 1, {}, 0, 0, {tabletop::PlacedLight("l", {1, 1}, 5, 5)}, std::nullopt);
  EXPECT_EQ(app::uvttLightsFact(one, false), QStringLiteral("1 light"));
  EXPECT_EQ(app::uvttLightsFact(one, true), QStringLiteral("1 light, off: the map already shows them"));
  EXPECT_EQ(app::uvttVisionSubtitle(std::nullopt), QStringLiteral("Walls and light decide what players see"));
  EXPECT_EQ(app::uvttVisionSubtitle(tabletop::SceneLight::dark), QStringLiteral("With no light, as the file suggests"));
}

TEST(UvttImportDialogTest, TooManyWallsDisableImportUntilReplaceIsOn) {
  // 4,990 walls plus the file's 20 make 5,010, just over the 5,000 allowed, while the 20 alone
  // fit. Replace starts on, so Import is open at first.
  ImportDialogPage page(inputsOf(twentyWalls(), 4990, 0));
  app::UvttImportDialog& dialog = *page.dialog;
  ASSERT_NE(dialog.replaceRow(), nullptr);
  EXPECT_EQ(dialog.replaceRow()->subtitle(), QStringLiteral("Off: add these to them"));
  EXPECT_EQ(factOf(dialog, "uvtt-walls"), QStringLiteral("20 (from 20 in the file)"));
  EXPECT_TRUE(dialog.importButton().isEnabledPress());

  dialog.replaceRow()->press();  // off: adding
  EXPECT_FALSE(dialog.importButton().isEnabledPress());
  EXPECT_EQ(static_cast<QLabel&>(dialog.problemLine()).text(),
            QStringLiteral("That's 5,010 walls after simplifying; a scene holds 5,000."));
  EXPECT_FALSE(dialog.choice().replace);
  page.snapshot(QStringLiteral("uvtt-import-problem"));

  dialog.replaceRow()->press();
  EXPECT_TRUE(dialog.importButton().isEnabledPress());
  // isHidden() asks about the line itself, whatever the state of its parents.
  EXPECT_TRUE(dialog.problemLine().isHidden());
}

TEST(UvttImportDialogTest, AnEmptySceneGetsNoReplaceSwitchAndReplaces) {
  UvttFileSpec spec;
  // Without a suggested light level the vision row falls back to its general subtitle.
  spec.ambientLight = std::nullopt;
  app::UvttImportDialog dialog(inputsOf(spec, 0, 0));
  EXPECT_EQ(dialog.replaceRow(), nullptr);
  EXPECT_EQ(dialog.outlines(), nullptr);  // the file has no object outlines
  EXPECT_EQ(dialog.visionRow().subtitle(), QStringLiteral("Walls and light decide what players see"));
  EXPECT_TRUE(dialog.choice().replace);
  EXPECT_TRUE(dialog.choice().setVision);
  dialog.visionRow().press();
  EXPECT_FALSE(dialog.choice().setVision);
  // One door and two lights are what an unchanged spec holds.
  EXPECT_EQ(factOf(dialog, "uvtt-doors"), QStringLiteral("1"));
  EXPECT_EQ(factOf(dialog, "uvtt-lights"), QStringLiteral("2 lights"));
}

TEST(UvttImportDialogTest, ObjectOutlinesCanBeTerrain) {
  UvttFileSpec spec;
  // One outline of three points is enough to bring up the outlines choice.
  spec.objects = {{QPointF(2, 1), QPointF(3, 1), QPointF(3, 2)}};
  ImportDialogPage page(inputsOf(spec, 3, 1));
  app::UvttImportDialog& dialog = *page.dialog;
  // Set by hand, since only showUvttImportDialog starts the worker that decodes it.
  page.dialog->setPicture(app::decodeUvttPreview(uvttOf(spec)));
  ASSERT_NE(dialog.outlines(), nullptr);
  // Reads the dialog's current scene on each call, so the same lambda serves before and after the
  // switch.
  const auto limited = [&dialog] {
    int n = 0;
    for (const tabletop::Wall& wall : dialog.scene().walls()) n += wall.sight() == tabletop::WallSight::limited;
    return n;
  };
  EXPECT_EQ(limited(), 0);
  // Pressing the segment itself runs the dialog's own callback, which rebuilds the scene and
  // writes the selection back.
  dialog.findChild<app::BrindlePress*>(QStringLiteral("uvtt-outlines-terrain"))->press();
  // Only their presence is checked, since the number of walls depends on how the outline is
  // simplified.
  EXPECT_GT(limited(), 0);
  EXPECT_EQ(dialog.outlines()->selected(), QVariant(true));
  page.snapshot(QStringLiteral("uvtt-import-terrain"));
}

TEST(UvttImportDialogTest, ShowsTheDecodedPictureAndClosesWithTheChoiceOrNone) {
  app::KitTestWindow kit(QSize(760, 720));
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(home)));
  // Cancel goes first, then Import on the same page, so the second round also shows that a closed
  // dialog leaves the stack usable.
  for (bool import : {false, true}) {
    SCOPED_TRACE(import);
    // The outer optional says the coroutine has finished, the inner one whether it gave a choice;
    // a single one couldn't tell cancelled from still open.
    auto result = std::make_shared<std::optional<std::optional<app::UvttImportChoice>>>();
    platform::detach(
        [](QWidget* context, app::UvttImportInputs inputs,
           std::shared_ptr<std::optional<std::optional<app::UvttImportChoice>>> out) -> QCoro::Task<> {
          *out = co_await app::showUvttImportDialog(context, std::move(inputs));
        }(home, inputsOf(UvttFileSpec{}, 0, 0), result),
        "The import dialog", {});
    QPointer<app::UvttImportDialog> dialog;
    // The picture comes from a worker and the route animates in, so both must be done before the
    // sizes are checked or a button is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      dialog = kit.stack().current()->page()->findChild<app::UvttImportDialog*>();
      return dialog && !dialog->picture().isNull() && !kit.stack().current()->animation();
    }, 5000));
    EXPECT_EQ(dialog->picture().width(), app::UvttImportDialog::previewWidth);
    // The spec's picture is twice as wide as high, so 720 wide gives 360.
    EXPECT_EQ(dialog->picture().height(), 360);
    EXPECT_EQ(kit.stack().current()->page()->findChild<app::BrindleDialog*>()->titleLabel()->text(),
              QStringLiteral("Import keep.uvtt"));
    if (import) testing_support::saveSnapshot(kit.window(), QStringLiteral("uvtt-import-dialog"));
    (import ? dialog->importButton() : dialog->cancelButton()).press();
    // Waits for the dialog to leave the stack as well as for the result, or the next round could
    // find the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value() && !kit.stack().current()->isDialog(); }, 5000));
    EXPECT_EQ(result->value().has_value(), import);
    // The constant id is fine here, as only the number of walls is compared.
    if (import) EXPECT_EQ(result->value()->scene.walls().size(), uvttOf(UvttFileSpec{}).toScene(false, 5, [] { return std::string("x"); }).walls().size());
  }
}

}  // namespace
