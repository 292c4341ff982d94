#include "vtt_app/updates/whats_new_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/updates/decorative_text.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

TEST(ReleaseDateLabelTest, NamesTheDayAsWrittenOrKeepsTheText) {
  struct Case {
    std::optional<QString> date;
    std::optional<QString> label;
  };
  for (const Case& c : {
           Case{"2026-03-04", "Released 4 March 2026"},
           Case{"2026-12-31T23:30:00-05:00", "Released 31 December 2026"},  // its own zone, not UTC's
           Case{"2026-01-01T00:30:00+09:00", "Released 1 January 2026"},
           Case{"2026-07-09T08:00:00.250Z", "Released 9 July 2026"},
           Case{"spring", "Released spring"},
           Case{"2026-02-30", "Released 2026-02-30"},
           Case{"", std::nullopt},
           Case{std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.date.value_or("(none)").toStdString());
    EXPECT_EQ(releaseDateLabel(c.date), c.label);
  }
}

class WhatsNewDialogTest : public ::testing::Test {
 protected:
  WhatsNewDialog& open(const ReleaseInfo& release) {
    EXPECT_TRUE(waitUntil([&] {  // a closed dialog goes once its exit has played
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return !kit.window().findChild<WhatsNewDialog*>("whats-new-dialog");
    }));
    done = false;
    auto page = std::make_unique<QWidget>();
    QWidget* context = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    auto run = [](QWidget* at, platform::ProviderContainer& owner, ReleaseInfo shownRelease,
                  bool* closed) -> QCoro::Task<> {
      co_await showWhatsNew(at, owner, std::move(shownRelease));
      *closed = true;
    };
    run(context, *container, release, &done);
    EXPECT_TRUE(waitUntil([&] { return kit.window().findChild<WhatsNewDialog*>("whats-new-dialog"); }));
    return *kit.window().findChild<WhatsNewDialog*>("whats-new-dialog");
  }
  const ReleaseInfo& offered() {
    EXPECT_TRUE(UpdateTestRig::check(*container));
    return *releaseOf(container->read(updateStateProvider));
  }
  static QStringList notes(WhatsNewDialog& dialog) {
    QStringList texts;
    for (auto* label : dialog.findChild<QWidget*>("whats-new-notes")->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  static bool downloadShown(WhatsNewDialog& dialog) { return dialog.downloadButton()->isVisibleTo(&dialog); }

  // A dialog left open would end its wait only once this fixture is gone, and write `done` after it.
  void TearDown() override {
    if (auto* dialog = kit.window().findChild<WhatsNewDialog*>("whats-new-dialog"); dialog && !done) {
      QTest::mouseClick(dialog->findChild<BrindleButton*>("whats-new-close"), Qt::LeftButton);
      EXPECT_TRUE(waitUntil([&] { return done; }));
    }
  }

  UpdateTestRig rig;
  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  std::unique_ptr<platform::ProviderContainer> container = rig.container();
  bool done = false;
  testing_support::EventDrain drain;
};

TEST_F(WhatsNewDialogTest, ListsTheNotesAndTheReleaseDate) {
  rig.publish("0.19.0", UpdateTestRig::installer(100), true, {"Faster fog", "New dice", "Quieter chat"});
  WhatsNewDialog& dialog = open(offered());
  EXPECT_EQ(dialog.titleLabel()->text(), "What\u2019s new in 0.19.0");
  EXPECT_EQ(notes(dialog), (QStringList{"Faster fog", "New dice", "Quieter chat"}));
  EXPECT_EQ(dialog.findChildren<DecorativeText*>().size(), 3);  // the bullets, which screen readers skip
  EXPECT_FALSE(dialog.findChild<QLabel*>("whats-new-date"));    // no date
  QTest::qWait(300);                                            // past the dialog's entrance, for the picture
  testing_support::saveSnapshot(kit.window(), "whats-new");

  QTest::mouseClick(dialog.findChild<BrindleButton*>("whats-new-close"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return done; }));

  WhatsNewDialog& dated =
      open(ReleaseInfo(AppVersion(0, 19, 0), QStringLiteral("spring"), {QStringLiteral("One")}, true));
  ASSERT_TRUE(dated.findChild<QLabel*>("whats-new-date"));
  EXPECT_EQ(dated.findChild<QLabel*>("whats-new-date")->text(), "Released spring");
}

TEST_F(WhatsNewDialogTest, OffersTheDownloadOnlyForTheOfferedSignedRelease) {
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  const ReleaseInfo release = offered();
  WhatsNewDialog& dialog = open(release);
  EXPECT_TRUE(downloadShown(dialog));
  container->read(updateStateProvider.notifier()).later();
  EXPECT_TRUE(downloadShown(dialog));  // put off still offers it

  // Another version's notes, or an unsigned release of the same version: no download.
  WhatsNewDialog older(*container, ReleaseInfo(AppVersion(0, 18, 5), {}, {}, true));
  EXPECT_FALSE(downloadShown(older));
  WhatsNewDialog unsignedRelease(*container, ReleaseInfo(AppVersion(0, 19, 0), {}, {}, false));
  EXPECT_FALSE(downloadShown(unsignedRelease));

  // "Download" closes the dialog, then downloads; while that runs and once ready, there is none.
  rig.service.on(
      "GET", rig.installerPath("0.19.0"),
      std::vector<Reply>{Reply::silent(), Reply::text(200, UpdateTestRig::installer(100), "application/octet-stream")});
  QTest::mouseClick(dialog.downloadButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(
      waitUntil([&] { return std::holds_alternative<UpdateDownloading>(container->read(updateStateProvider)); }));
  EXPECT_FALSE(downloadShown(open(release)));
  container->read(updateStateProvider.notifier()).cancel();
  WhatsNewDialog& again = *kit.window().findChild<WhatsNewDialog*>("whats-new-dialog");
  ASSERT_TRUE(waitUntil([&] { return downloadShown(again); }));  // offered again, while open
  testing_support::await(container->read(updateStateProvider.notifier()).download());
  ASSERT_TRUE(std::holds_alternative<UpdateReady>(container->read(updateStateProvider)));
  EXPECT_FALSE(downloadShown(again));
}

}  // namespace
}  // namespace app
