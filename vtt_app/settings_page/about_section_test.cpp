#include "vtt_app/settings_page/about_section.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// What the section shows of the update: the update line (empty when hidden), its buttons and the message.
struct AboutShown {
  QString line;
  bool download = false;
  bool restart = false;
  QString message;
  friend bool operator==(const AboutShown&, const AboutShown&) = default;
};

std::ostream& operator<<(std::ostream& out, const AboutShown& shown) {
  return out << '"' << shown.line.toStdString() << "\" download " << shown.download << " restart " << shown.restart
             << " message \"" << shown.message.toStdString() << '"';
}

AboutShown aboutShown(AboutSection& section) {
  const auto visibleText = [&](const char* key) {
    auto* label = section.findChild<QLabel*>(QString::fromUtf8(key));
    return label && !label->isHidden() ? label->text() : QString();
  };
  return {.line = visibleText("about.updateLine"),
          .download = !section.findChild<QWidget*>(QStringLiteral("settings.downloadUpdate"))->isHidden(),
          .restart = !section.findChild<QWidget*>(QStringLiteral("settings.restartToUpdate"))->isHidden(),
          .message = visibleText("about.message")};
}

BrindleButton* aboutButton(AboutSection& section, const char* key) {
  return section.findChild<BrindleButton*>(QString::fromUtf8(key));
}

class AboutSectionTest : public ::testing::Test {
 protected:
  void open() {
    delete section.data();  // before the container it watches
    container = rig.container({platform::override(serverUrlProvider, QUrl(QStringLiteral("https://play.brindlemoor.example/")))});
    place();
  }
  // A new section on a page of its own, as the settings page shows it.
  void place() {
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(20, 20, 20, 20);
    section = new AboutSection(*container, page.get());
    column->addWidget(section);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    QTest::qWait(10);
  }
  void checkNow() {
    aboutButton(*section, "settings.checkUpdates")->press();
    ASSERT_TRUE(waitUntil([&] { return !section->checking(); }));
  }
  UpdateFlow& flow() { return container->read(updateStateProvider.notifier()); }
  void snapshot(const QString& name) {
    QTest::qWait(20);
    testing_support::saveSnapshot(kit.window(), name);
  }

  UpdateTestRig rig;
  std::unique_ptr<platform::ProviderContainer> container;
  KitTestWindow kit{{680, 380}, ReduceMotion::on};
  QPointer<AboutSection> section;
  testing_support::EventDrain drain;
};

TEST_F(AboutSectionTest, ACheckThatFindsNothingNewSaysSoAndSignedOutThereIsNoFeedbackRow) {
  rig.publish("0.18.0", UpdateTestRig::installer(100));
  open();
  EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("about.version"))->text(),
            QStringLiteral("Version 0.18.0 · play.brindlemoor.example"));
  EXPECT_EQ(aboutShown(*section), AboutShown{});
  EXPECT_TRUE(section->findChild<QWidget*>(QStringLiteral("about.feedbackRow"))->isHidden());
  EXPECT_TRUE(section->findChild<QWidget*>(QStringLiteral("about.feedbackDivider"))->isHidden());
  aboutButton(*section, "settings.checkUpdates")->press();
  EXPECT_EQ(aboutButton(*section, "settings.checkUpdates")->label(), QStringLiteral("Checking…"));
  EXPECT_FALSE(aboutButton(*section, "settings.checkUpdates")->isEnabledPress());
  ASSERT_TRUE(waitUntil([&] { return !section->checking(); }));
  EXPECT_EQ(aboutShown(*section), AboutShown{.message = QStringLiteral("You’re up to date.")});
  EXPECT_EQ(aboutButton(*section, "settings.checkUpdates")->label(), QStringLiteral("Check for updates"));
  snapshot(QStringLiteral("settings-about-up-to-date"));
}

TEST_F(AboutSectionTest, ANewerReleaseShowsItsLineThroughDownloadToRestart) {
  rig.publish("0.19.0", UpdateTestRig::installer(1000));
  open();
  checkNow();
  EXPECT_EQ(aboutShown(*section), (AboutShown{.line = QStringLiteral("Brindlemoor 0.19.0 is out."), .download = true}))
      << "no message: the line tells it";
  snapshot(QStringLiteral("settings-about-update-out"));
  aboutButton(*section, "settings.downloadUpdate")->press();
  EXPECT_TRUE(waitUntil([&] { return aboutShown(*section).line == QStringLiteral("Brindlemoor 0.19.0 is downloading."); }));
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<UpdateReady>(container->read(updateStateProvider)); }));
  EXPECT_EQ(aboutShown(*section),
            (AboutShown{.line = QStringLiteral("Brindlemoor 0.19.0 installs when you quit."), .restart = true}));
  snapshot(QStringLiteral("settings-about-ready"));
}

TEST_F(AboutSectionTest, ACheckOffersAPutOffReleaseAgainAndTellsWhatWentWrong) {
  rig.publish("0.19.0", UpdateTestRig::installer(1000));
  open();
  ASSERT_TRUE(UpdateTestRig::check(*container));
  flow().later();
  ASSERT_TRUE(std::holds_alternative<UpdatePutOff>(container->read(updateStateProvider)));
  checkNow();
  EXPECT_TRUE(std::holds_alternative<UpdateOffered>(container->read(updateStateProvider)));
  EXPECT_EQ(aboutShown(*section), (AboutShown{.line = QStringLiteral("Brindlemoor 0.19.0 is out."), .download = true}));

  // The service cannot be reached: the offer the app knew stays, and the message waits behind it.
  rig.service.stop();
  checkNow();
  EXPECT_EQ(section->message(), QStringLiteral("Couldn’t check for updates."));
  EXPECT_EQ(aboutButton(*section, "settings.checkUpdates")->label(), QStringLiteral("Check for updates"));
}

TEST_F(AboutSectionTest, UnreachableOrUncheckableBuildsSayWhy) {
  struct Case {
    const char* version;
    bool published;
    const char* message;
  };
  for (const Case& c : {Case{"0.18.0", false, "Couldn’t check for updates."},
                        Case{"dev", true, "This build doesn’t check for updates."}}) {
    rig.runningVersion = QString::fromUtf8(c.version);
    rig.service.on("GET", "/releases/update.json", testing_support::Reply::problem(503, "DOWN"));
    rig.service.on("GET", "/releases/latest.json", testing_support::Reply::problem(503, "DOWN"));
    if (c.published) rig.publish("0.19.0", UpdateTestRig::installer(100));
    open();
    checkNow();
    EXPECT_EQ(aboutShown(*section), AboutShown{.message = QString::fromUtf8(c.message)}) << c.version;
  }
}

TEST_F(AboutSectionTest, LeavingDuringACheckKeepsTheStateTheCheckSetAndANewSectionStartsAfresh) {
  rig.publish("0.19.0", UpdateTestRig::installer(1000));
  open();
  aboutButton(*section, "settings.checkUpdates")->press();
  delete section.data();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<UpdateOffered>(container->read(updateStateProvider)); }));
  place();
  EXPECT_FALSE(section->checking());
  EXPECT_EQ(aboutButton(*section, "settings.checkUpdates")->label(), QStringLiteral("Check for updates"));
  EXPECT_EQ(aboutShown(*section), (AboutShown{.line = QStringLiteral("Brindlemoor 0.19.0 is out."), .download = true}));
}

class AboutSignedInTest : public testing_support::LocalServiceUsers {};

TEST_F(AboutSignedInTest, SignedInTheFeedbackRowOpensTheDialogForTheSettingsPlace) {
  KitTestWindow kit({680, 380}, ReduceMotion::on);
  platform::ProviderContainer& container = signedIn(QStringLiteral("Ada"));
  auto host = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(host.get());
  column->setContentsMargins(20, 20, 20, 20);
  auto* page = new AboutSection(container, host.get());
  column->addWidget(page);
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(host)));
  QTest::qWait(30);
  ASSERT_FALSE(page->findChild<QWidget*>(QStringLiteral("about.feedbackRow"))->isHidden());
  testing_support::saveSnapshot(kit.window(), QStringLiteral("settings-about-signed-in"));
  aboutButton(*page, "about.feedback")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.window().findChild<FeedbackDialog*>() != nullptr; }));
  EXPECT_EQ(kit.window().findChild<FeedbackDialog*>()->place().place, QStringLiteral("settings"));
  EXPECT_FALSE(kit.window().findChild<FeedbackDialog*>()->place().campaignId.has_value());
}

}  // namespace
}  // namespace app
