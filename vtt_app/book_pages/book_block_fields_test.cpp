/*
 * Drives the editing form of a book block through its widgets and checks what the user reads, the
 * block body the form reports and the preview it shows. All tests but one share a fixture that
 * seeds a campaign on a local service, pushes the form onto a window and collects the reported
 * bodies in order. Lists, pictures and uploads arrive asynchronously, so a test acts first and
 * then polls with waitUntil before it checks. Upload progress has its own test, whose upload stays
 * open until the test lets it end.
 */
#include "vtt_app/book_pages/book_block_fields.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The GM's campaign "Ash" with the scene "Hall" and a goblin; the file dialog answers with `chosen`.
class BookBlockFieldsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The campaign has to exist first, because the scene and the goblin are both stored under its
  // id. await blocks until each write is done, so a test body starts with everything in place.
  BookBlockFieldsOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    hall = await(gm().read(sceneRepositoryProvider)->create(campaign, QStringLiteral("Hall"))).id();
    base::Json goblin = testing_support::sampleContentEntry("MONSTER", "goblin-ash", "Goblin",
                                                             {{"type", "Humanoid"}, {"sizes", {"SMALL"}}, {"challengeRating", "1/4"},
                                                              {"hitPoints", 7}, {"armorClass", 15}, {"speeds", {{"WALK", 30}}}});
    // The stat-block tests name the creature as {"monsterKey", "goblin"}, so the entry's key is
    // set to match, in place of whatever the sample helper put there.
    goblin["key"] = "goblin";
    goblin["source"] = "CUSTOM";
    goblin["campaignId"] = campaign.toStdString();
    local.addCampaignEntry(campaign, std::move(goblin));
  }
  // The lambda reads `chosen` when the dialog is asked for, not when the provider is set up, so a
  // test can change the answer between two presses. It counts the pick before it answers.
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(pickHandoutImageProvider, PickHandoutImage([this]() -> QCoro::Task<std::optional<QString>> {
              ++picks;
              co_return chosen;
            }))};
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  // The route owns the page and the page owns the form, so the returned pointer is only borrowed.
  // Calling this twice in a test pushes a second page over the first, and both forms report into
  // the same list.
  BookBlockFields* form(BlockType type, base::Json body) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    auto* made = new BookBlockFields(gm(), BookBlock(QStringLiteral("b1"), QStringLiteral("n1"), type, std::move(body), 0),
                                     campaign, [this](const base::Json& body) { reported.push_back(body); }, page);
    column->addWidget(made);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    return made;
  }
  // A failed write marks the test as failed but still returns the path, so the caller runs on.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    EXPECT_TRUE(testing_support::writeTestFile(path, bytes));
    return path;
  }
  // Counts over the whole life of the service, so a test compares the number before and after a
  // step instead of expecting zero.
  std::size_t assetRequests() {
    std::size_t count = 0;
    for (const auto& request : local.service().requests())
      if (request.path.contains(QStringLiteral("/assets"))) ++count;
    return count;
  }
  BrindleButton* uploadButton(BookBlockFields* fields) {
    return fields->findChild<BrindleButton*>(QStringLiteral("book-image-upload"));
  }
  // Empty when the row is absent or hidden, so "no problem shown" is one case for callers.
  // isVisibleTo asks about the row relative to the form and doesn't depend on the window being on
  // screen. The message is the row's last label.
  QString problemOf(BookBlockFields* fields) {
    QWidget* row = fields->findChild<QWidget*>(QStringLiteral("book-image-problem"));
    return row && row->isVisibleTo(fields) ? row->findChildren<QLabel*>().back()->text() : QString();
  }

  KitTestWindow kit{{640, 720}, ReduceMotion::on};
  QTemporaryDir folder;
  QString campaign, hall;
  // No value stands for a dialog that was cancelled.
  std::optional<QString> chosen;
  // A cancelled pick leaves no other trace, so this is how a test knows that the dialog was asked.
  int picks = 0;
  // Oldest first; back() is the latest body, and an empty list means the form has reported no
  // change.
  std::vector<base::Json> reported;
};

// Follows one button through its states: "Upload image…" on an empty block, "Uploading… " with a
// share while disabled, then "Replace…" once the block has a picture.
TEST_F(BookBlockFieldsOnLocalService, APictureUploadsAsAHandoutPictureAndReplacesTheBlocksPicture) {
  BookBlockFields* fields = form(BlockType::image, base::Json::object());
  BrindleButton* upload = uploadButton(fields);
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->label(), QStringLiteral("Upload image\u2026"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-empty"));

  // Cancelled: nothing changes.
  upload->press();
  ASSERT_TRUE(waitUntil([&] { return picks == 1; }));
  // The pick is counted before the form gets its answer, so the event loop runs a little longer;
  // otherwise the checks that nothing happened could pass too early.
  QTest::qWait(20);
  EXPECT_FALSE(fields->uploadProgress());
  EXPECT_TRUE(reported.empty());

  // A real 64 by 32 PNG, since the form checks the content and the preview has to draw it at the
  // end.
  chosen = writeFile(QStringLiteral("mill.png"),
                     testing_support::encodedImage(testing_support::filledImage(64, 32, QColor(90, 120, 60)), "PNG"));
  upload->press();
  // Catches the upload while it is running; the disabled button and the progress label exist only
  // in that span.
  ASSERT_TRUE(waitUntil([&] { return fields->uploadProgress().has_value(); }));
  EXPECT_FALSE(upload->isEnabledPress()) << "disabled while it uploads";
  EXPECT_TRUE(upload->label().startsWith(QStringLiteral("Uploading\u2026 ")));
  ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }, std::chrono::seconds(10)));
  const std::string assetId = reported.back().value("assetId", std::string());
  EXPECT_FALSE(assetId.empty());
  EXPECT_EQ(upload->label(), QStringLiteral("Replace\u2026"));
  EXPECT_TRUE(upload->isEnabledPress());
  auto* preview = static_cast<BookImageView*>(fields->preview());
  EXPECT_EQ(preview->options().assetId, QString::fromStdString(assetId));
  // Calls preview() afresh on each poll, so the check follows the form even if it swaps the
  // preview widget in the meantime.
  ASSERT_TRUE(waitUntil([&] { return static_cast<BookImageView*>(fields->preview())->shown() == BookImageView::Shown::picture; }))
      << "served from the cache it was moved into";
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-uploaded"));
}

// Goes through three refusals on the same form: too big, not a picture, no connection. The block
// starts with the picture "kept", so a failure that cleared or replaced it would show. The service
// is stopped last because the earlier steps need it running.
TEST_F(BookBlockFieldsOnLocalService, AnUploadThatFailsSaysWhyAndKeepsThePicture) {
  BookBlockFields* fields = form(BlockType::image, {{"assetId", "kept"}});
  BrindleButton* upload = uploadButton(fields);
  EXPECT_EQ(upload->label(), QStringLiteral("Replace\u2026"));

  // Over 20 MB: refused before anything is read or sent.
  const QString big = folder.filePath(QStringLiteral("huge.png"));
  {
    // The inner scope closes the file before the form gets to look at it.
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 20 * 1048576 + 1 = 20971521 bytes, one more than the limit. resize sets the length without
    // the test having to build that much data.
    ASSERT_TRUE(file.resize(20LL * 1048576 + 1));
  }
  // Taken just before the press, so asset requests the form has already made for its current
  // picture don't count against the upload.
  const std::size_t before = assetRequests();
  chosen = big;
  upload->press();
  ASSERT_TRUE(waitUntil([&] { return !problemOf(fields).isEmpty(); }));
  EXPECT_EQ(problemOf(fields), QStringLiteral("That image is over 20 MB."));
  EXPECT_EQ(assetRequests(), before) << "no request";
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-too-big"));

  // Only the name says PNG; the bytes are plain text, so this refusal has to come from the
  // content.
  chosen = writeFile(QStringLiteral("notes.png"), "These are my notes, not a picture.");
  upload->press();
  // Waits for the exact message: the row may still show the previous problem, and a wait for any
  // text would end on that one.
  ASSERT_TRUE(waitUntil([&] { return problemOf(fields) == QStringLiteral("That isn't a PNG, JPEG or WebP image."); }));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-not-a-picture"));

  chosen = writeFile(QStringLiteral("mill.png"),
                     testing_support::encodedImage(testing_support::filledImage(64, 32, QColor(90, 120, 60)), "PNG"));
  // The picture is valid this time, so the stopped service is the one thing left that can fail.
  local.service().stop();
  upload->press();
  ASSERT_TRUE(waitUntil([&] { return problemOf(fields) == QStringLiteral("Couldn't upload it. Check your connection and try again."); },
                        std::chrono::seconds(10)));
  EXPECT_TRUE(reported.empty()) << "the block keeps its picture";
  // The form's own copy is checked as well as the reports, because it could lose the picture
  // without reporting it.
  EXPECT_EQ(fields->workingBody().value("assetId", std::string()), "kept");
  EXPECT_TRUE(upload->isEnabledPress());
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-offline"));
}

// Runs without the service: both the file dialog and the upload are overridden, so the test
// decides how far the upload gets and when it ends.
TEST(BookBlockFieldUploads, ShowTheirShareAndTheButtonWaits) {
  // The share is rounded to a whole percent: 0.404 gives 40 and 0.996 gives 100. A share wins over
  // the first argument; with no share and true, the label is "Replace…".
  EXPECT_EQ(BookBlockFields::uploadLabel(false, 0.0), QStringLiteral("Uploading\u2026 0%"));
  EXPECT_EQ(BookBlockFields::uploadLabel(true, 0.404), QStringLiteral("Uploading\u2026 40%"));
  EXPECT_EQ(BookBlockFields::uploadLabel(true, 0.996), QStringLiteral("Uploading\u2026 100%"));
  EXPECT_EQ(BookBlockFields::uploadLabel(true, std::nullopt), QStringLiteral("Replace\u2026"));
  // An upload that reports 40 % and waits until the test lets it end.
  bool finish = false;
  // The upload holds `finish` by reference, so the flag is declared ahead of the container and
  // outlives it.
  platform::ProviderContainer container{
      {platform::override(pickHandoutImageProvider, PickHandoutImage([]() -> QCoro::Task<std::optional<QString>> {
         co_return QStringLiteral("/pictures/mill.png");
       })),
       platform::override(handoutUploadProvider, [&finish](platform::Ref&, const QString&) {
         return HandoutUpload([&finish](QString, std::function<void(double)> progress) -> QCoro::Task<QString> {
           // Reported before the first wait, so the form shows 40 % for as long as the upload is
           // held open.
           progress(0.4);
           while (!finish) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
           co_return QStringLiteral("new-picture");
         });
       })}};
  // Declared after the container and so destroyed before it, because the form on the pushed page
  // refers to that container.
  KitTestWindow kit{{640, 480}, ReduceMotion::on};
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  std::vector<base::Json> reported;
  auto* fields = new BookBlockFields(container, BookBlock(QStringLiteral("b1"), QStringLiteral("n1"), BlockType::image,
                                                          base::Json::object(), 0),
                                     QStringLiteral("c1"), [&](const base::Json& body) { reported.push_back(body); }, page);
  column->addWidget(fields);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  auto* upload = fields->findChild<BrindleButton*>(QStringLiteral("book-image-upload"));
  upload->press();
  // Comparing with == is sound here, as the same literal 0.4 is passed through unchanged. An empty
  // optional compares unequal, so the poll also waits for the upload to start.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fields->uploadProgress() == 0.4; }));
  EXPECT_EQ(upload->label(), QStringLiteral("Uploading\u2026 40%"));
  EXPECT_FALSE(upload->isEnabledPress());
  QTest::qWait(30);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-image-uploading-40"));
  // Pressed again while the upload is still held open; a second upload would show as a second
  // reported body.
  upload->press();
  finish = true;
  ASSERT_TRUE(testing_support::waitUntil([&] { return !fields->uploadProgress().has_value(); }));
  ASSERT_EQ(reported.size(), 1U) << "one upload, however often the button is pressed";
  EXPECT_EQ(reported.back().value("assetId", std::string()), "new-picture");
}

TEST_F(BookBlockFieldsOnLocalService, TheCaptionLeavesThePreviewAndTheAltTextReachesIt) {
  BookBlockFields* fields = form(BlockType::image, {{"caption", "Old"}, {"alt", "A mill"}});
  // Kept to compare later: typing a caption must leave this very widget in place, not an equal new
  // one.
  QWidget* preview = fields->preview();
  auto* caption = fields->findChild<QLineEdit*>(QStringLiteral("book-image-caption"));
  auto* alt = fields->findChild<QLineEdit*>(QStringLiteral("book-image-alt"));
  EXPECT_EQ(caption->maxLength(), 500);
  EXPECT_EQ(static_cast<BookImageView*>(preview)->captionLabel(), nullptr) << "the preview has no caption";
  caption->setFocus();
  // The keys land after the existing text, so "Old" becomes "Old mill".
  QTest::keyClicks(caption, " mill");
  EXPECT_EQ(reported.back().value("caption", std::string()), "Old mill");
  EXPECT_EQ(fields->preview(), preview);
  EXPECT_EQ(static_cast<BookImageView*>(preview)->captionLabel(), nullptr);
  alt->setFocus();
  QTest::keyClicks(alt, " by a stream");
  EXPECT_EQ(reported.back().value("alt", std::string()), "A mill by a stream");
  // Asks for the preview again, since only a caption edit is expected to keep the same widget.
  EXPECT_EQ(static_cast<BookImageView*>(fields->preview())->options().alt, QStringLiteral("A mill by a stream"));
  EXPECT_EQ(reported.back().value("caption", std::string()), "Old mill") << "the whole body on every change";
}

// The body has no count, which the form shows as 1, with the lower button disabled from the start.
TEST_F(BookBlockFieldsOnLocalService, TheCreatureFormCountsFromOneToFifty) {
  BookBlockFields* fields = form(BlockType::statBlock, {{"monsterKey", "goblin"}});
  auto* count = fields->findChild<characters::NumberStepper*>(QStringLiteral("book-stat-block-count"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->shownValue(), QStringLiteral("1"));
  EXPECT_FALSE(count->lowerButton()->isEnabledPress()) << "not below 1";
  EXPECT_EQ(count->raiseButton()->toolTip(), QStringLiteral("Raise how many"));
  count->raiseButton()->press();
  EXPECT_EQ(reported.back()["count"], 2);
  EXPECT_EQ(count->shownValue(), QStringLiteral("2"));
  // The count stands at 2, so 48 presses reach 50 and the remaining passes find the button
  // disabled. Without an upper limit the 60 passes would end at 62.
  for (int step = 0; step < 60; ++step) {
    if (count->raiseButton()->isEnabledPress()) count->raiseButton()->press();
  }
  EXPECT_EQ(reported.back()["count"], 50) << "not above 50";
  auto* creature = fields->findChild<BrindleSelect*>(QStringLiteral("book-stat-block-creature"));
  // The creature can be shown as picked only after the campaign's creatures have loaded, hence the
  // wait.
  ASSERT_TRUE(waitUntil([&] { return creature->value().toString() == QStringLiteral("goblin"); }));
  EXPECT_EQ(creature->shownText(), QStringLiteral("Goblin"));
  auto* note = fields->findChild<QLineEdit*>(QStringLiteral("book-stat-block-note"));
  EXPECT_EQ(note->placeholderText(), QStringLiteral("Hidden in the chest until someone opens it"));
  // Looks the heading up on every poll, because the row may be rebuilt while the count and the
  // creature settle.
  ASSERT_TRUE(waitUntil([&] {
    auto* heading = fields->findChild<QLabel*>(QStringLiteral("stat-block-row-heading"));
    return heading && heading->text() == QStringLiteral("Goblin \u00D750");
  })) << "the preview follows the count";
  EXPECT_NE(fields->findChild<QWidget*>(QStringLiteral("book-open-monster-b1")), nullptr);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-stat-block"));
}

// The ids name nothing in the campaign. The select must then hold no value, while the preview says
// that the scene or table is missing.
TEST_F(BookBlockFieldsOnLocalService, AFormOnAMissingSceneOrTableShowsNothingPicked) {
  BookBlockFields* scene = form(BlockType::sceneLink, {{"sceneId", "deleted"}});
  auto* select = scene->findChild<BrindleSelect*>(QStringLiteral("book-scene-link-scene"));
  auto* label = scene->findChild<QLineEdit*>(QStringLiteral("book-scene-link-label"));
  // The preview reads "…" until the list has loaded, so this text also proves that the select is
  // judged against a loaded list.
  ASSERT_TRUE(waitUntil([&] { return static_cast<SceneLinkRow*>(scene->preview())->firstLine() == QStringLiteral("Missing scene"); }));
  EXPECT_FALSE(select->value().isValid()) << "nothing picked";
  EXPECT_EQ(label->placeholderText(), QStringLiteral("Down the stairs"));
  EXPECT_EQ(scene->findChild<BrindleButton*>(), nullptr) << "no Go to in the form";
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-missing-scene"));

  BookBlockFields* table = form(BlockType::table, {{"tableId", "deleted"}});
  auto* tables = table->findChild<BrindleSelect*>(QStringLiteral("book-table-table"));
  ASSERT_TRUE(waitUntil([&] { return static_cast<TableBlockRow*>(table->preview())->firstLine() == QStringLiteral("Missing table"); }));
  // The fixture adds no roll tables, so the select explains the empty list instead of offering a
  // pick.
  EXPECT_EQ(tables->shownText(), QStringLiteral("No tables yet: add one under Tables"));
  EXPECT_FALSE(tables->value().isValid());
  QTest::qWait(400);  // the second page's entrance settles
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-missing-table"));
}

TEST_F(BookBlockFieldsOnLocalService, PickingASceneWritesItAndNamesTheLabelsHint) {
  BookBlockFields* fields = form(BlockType::sceneLink, base::Json::object());
  auto* select = fields->findChild<BrindleSelect*>(QStringLiteral("book-scene-link-scene"));
  auto* label = fields->findChild<QLineEdit*>(QStringLiteral("book-scene-link-label"));
  // Has to be checked before the event loop runs again, as the list replaces this text once it
  // arrives.
  EXPECT_EQ(select->shownText(), QStringLiteral("Loading…"));
  ASSERT_TRUE(waitUntil([&] { return select->shownText() == QStringLiteral("Pick a scene"); }));
  EXPECT_EQ(static_cast<SceneLinkRow*>(fields->preview())->firstLine(), QStringLiteral("No scene picked yet"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-scene-link-empty"));
  ASSERT_TRUE(testing_panels::pickInSelect(*select, QStringLiteral("Hall")));
  EXPECT_EQ(reported.back().value("sceneId", std::string()), hall.toStdString());
  // With no label of its own, the link is read by its scene's name, so the hint shows that name.
  EXPECT_EQ(label->placeholderText(), QStringLiteral("Hall"));
  ASSERT_TRUE(waitUntil([&] { return static_cast<SceneLinkRow*>(fields->preview())->firstLine() == QStringLiteral("Hall"); }));
  label->setFocus();
  QTest::keyClicks(label, "Down");
  EXPECT_EQ(reported.back().value("label", std::string()), "Down");
  EXPECT_EQ(reported.back().value("sceneId", std::string()), hall.toStdString());
  // A typed label takes the preview's first line and moves the scene's name to the second.
  EXPECT_EQ(static_cast<SceneLinkRow*>(fields->preview())->secondLine(), QStringLiteral("Hall"));
}

TEST_F(BookBlockFieldsOnLocalService, PickingATableWritesIt) {
  const QString loot = local.addRollTable(campaign, QStringLiteral("Loot"), {{1, QStringLiteral("A coin")}});
  // A table with an empty name sits in the list too, so the pick below has to find "Loot" among
  // several.
  local.addRollTable(campaign, QString());
  BookBlockFields* fields = form(BlockType::table, base::Json::object());
  auto* select = fields->findChild<BrindleSelect*>(QStringLiteral("book-table-table"));
  ASSERT_TRUE(waitUntil([&] { return select->shownText() == QStringLiteral("Pick a table"); }));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-table-empty"));
  ASSERT_TRUE(testing_panels::pickInSelect(*select, QStringLiteral("Loot")));
  EXPECT_EQ(reported.back().value("tableId", std::string()), loot.toStdString());
  ASSERT_TRUE(waitUntil([&] { return static_cast<TableBlockRow*>(fields->preview())->secondLine() == QStringLiteral("1 row"); }));
  // This table exists and has a row, so a Roll button would appear if the form passed a roll
  // action to its preview.
  EXPECT_EQ(fields->findChild<BrindleButton*>(), nullptr) << "no Roll in the form";
}

// The button exists only after the creature has been found in the loaded content, so the test
// waits for it before pressing.
TEST_F(BookBlockFieldsOnLocalService, TheStatBlockDialogShowsTheCreatureReadOnly) {
  BookBlockFields* fields = form(BlockType::statBlock, {{"monsterKey", "goblin"}, {"count", 3}});
  BrindleButton* open = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (open = fields->findChild<BrindleButton*>(QStringLiteral("book-open-monster-b1"))) != nullptr; }));
  open->press();
  QWidget* dialog = nullptr;
  // Searched from the window, because the dialog opens outside the form's own widgets.
  ASSERT_TRUE(waitUntil([&] { return (dialog = kit.window().findChild<QWidget*>(QStringLiteral("stat-block-dialog"))) != nullptr; }));
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("stat-block-view")), nullptr);
  QTest::qWait(300);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-fields-stat-block-dialog"));
  dialog->findChild<BrindleButton*>(QStringLiteral("stat-block-dialog-close"))->press();
  // Closing isn't immediate, so this polls until the dialog has really left the window's children.
  EXPECT_TRUE(waitUntil([&] { return kit.window().findChild<QWidget*>(QStringLiteral("stat-block-dialog")) == nullptr; }));
}

}  // namespace
}  // namespace app
