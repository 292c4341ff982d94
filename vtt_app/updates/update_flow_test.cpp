#include "vtt_app/updates/update_flow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "testing/test_images.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

const QStringList kQuietInstall{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"};

bool writeFile(const QString& path, const QByteArray& bytes) { return testing_support::writeTestFile(path, bytes); }

class UpdateFlowTest : public ::testing::Test {
 protected:
  void open(std::vector<platform::Override> more = {}) {
    watching = {};
    container = rig.container(std::move(more));
    states.clear();
    states.push_back(container->read(updateStateProvider));
    watching = container->listen(updateStateProvider, [this](const UpdateState& state) { states.push_back(state); });
  }
  UpdateFlow& flow() { return container->read(updateStateProvider.notifier()); }
  const UpdateState& state() { return container->read(updateStateProvider); }
  template <class Kind>
  bool is() {
    return std::holds_alternative<Kind>(state());
  }
  template <class Kind>
  bool reaches() {
    return waitUntil([this] { return is<Kind>(); });
  }
  // Publishes 0.19.0 and has the flow offer it.
  void offer(const QByteArray& bytes) {
    rig.publish("0.19.0", bytes);
    ASSERT_TRUE(UpdateTestRig::check(*container));
    ASSERT_TRUE(is<UpdateOffered>());
  }
  // Offers 0.19.0 and downloads it to the ready state.
  void ready(const QByteArray& bytes = UpdateTestRig::installer(1000)) {
    offer(bytes);
    testing_support::await(flow().download());
    ASSERT_TRUE(is<UpdateReady>());
  }
  bool logged(const QString& line) const { return rig.console.contains(line); }

  UpdateTestRig rig;
  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<UpdateState> states;
  platform::Subscription watching;
  testing_support::EventDrain drain;
};

TEST(UpdateProgressStepsTest, PublishesAboutEveryPercentAndAlwaysTheLastByte) {
  struct Case {
    qint64 total;
    qint64 chunk;
    int published;
    qint64 secondPublished;
  };
  // 1,000 bytes one at a time: 10, 20, … 1,000 after the state at 0, so 101 states in all.
  for (const Case& c : {Case{1000, 1, 100, 20}, Case{50, 1, 50, 2}, Case{1000, 7, 72, 28}, Case{1005, 1, 101, 20}}) {
    SCOPED_TRACE(c.total);
    UpdateProgressSteps steps(c.total);
    std::vector<qint64> taken;
    for (qint64 received = c.chunk; received < c.total + c.chunk; received += c.chunk) {
      const qint64 at = std::min(received, c.total);
      if (steps.take(at)) taken.push_back(at);
    }
    ASSERT_EQ(static_cast<int>(taken.size()), c.published);
    EXPECT_EQ(taken[1], c.secondPublished);
    EXPECT_EQ(taken.back(), c.total);
  }
}

TEST_F(UpdateFlowTest, OffersDownloadsAndGetsReady) {
  open();
  EXPECT_TRUE(is<NoUpdate>());
  const QByteArray bytes = UpdateTestRig::installer(3 * 1024 * 1024);
  offer(bytes);
  testing_support::await(flow().download());

  ASSERT_TRUE(is<UpdateReady>());
  const auto& ready = std::get<UpdateReady>(state());
  EXPECT_EQ(ready.installer, rig.installedFile("0.19.0"));
  EXPECT_FALSE(ready.putOff);
  EXPECT_TRUE(QFileInfo(ready.installer).isFile());
  EXPECT_EQ(rig.service.requests("GET", rig.installerPath("0.19.0")).size(), 1u);
  // The states on the way: offered, downloading from 0 with rising counts up to the whole size, checking.
  std::vector<UpdateDownloading> downloading;
  for (const UpdateState& seen : states) {
    if (const auto* step = std::get_if<UpdateDownloading>(&seen)) downloading.push_back(*step);
  }
  ASSERT_GE(downloading.size(), 2u);
  EXPECT_EQ(downloading.front().received, 0);
  EXPECT_EQ(downloading.back().received, bytes.size());
  EXPECT_LE(downloading.size(), 102u);
  EXPECT_TRUE(std::holds_alternative<UpdateChecking>(states[states.size() - 2]));
  EXPECT_TRUE(logged("Update download: 0.19.0 started"));
  EXPECT_TRUE(logged("Update download: 0.19.0 ready"));
  EXPECT_TRUE(rig.log.tail().filter("Update download").isEmpty());  // technical lines stay out of the app log
}

TEST_F(UpdateFlowTest, PutsOffAndBringsBack) {
  open();
  offer(UpdateTestRig::installer(100));
  flow().later();
  EXPECT_TRUE(is<UpdatePutOff>());
  // A periodic check publishing the same release keeps it put off.
  ASSERT_TRUE(UpdateTestRig::check(*container));
  EXPECT_TRUE(is<UpdatePutOff>());
  flow().bringBack();
  EXPECT_TRUE(is<UpdateOffered>());

  testing_support::await(flow().download());
  ASSERT_TRUE(is<UpdateReady>());
  flow().later();
  ASSERT_TRUE(is<UpdateReady>());
  EXPECT_TRUE(std::get<UpdateReady>(state()).putOff);
  flow().bringBack();
  EXPECT_FALSE(std::get<UpdateReady>(state()).putOff);

  // A new run (a new container) offers it again.
  open();
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(waitUntil([&] { return is<UpdateReady>(); }));  // picked up from before, not put off
  EXPECT_FALSE(std::get<UpdateReady>(state()).putOff);
}

TEST_F(UpdateFlowTest, AReleaseThisAppCannotInstallOpensTheDownloadPage) {
  open();
  rig.publish("0.19.0", UpdateTestRig::installer(100), /*isSigned*/ false);
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(is<UpdateOffered>());
  EXPECT_FALSE(flow().canInstall(std::get<UpdateOffered>(state()).release));
  testing_support::await(flow().download());
  EXPECT_TRUE(is<UpdateOffered>());
  ASSERT_EQ(rig.opened.size(), 1u);
  EXPECT_EQ(rig.opened[0], QUrl("https://brindlemoor.app/download"));

  // Signed, but in-app updates are off.
  rig.opened.clear();
  open({platform::override(inAppUpdatesProvider, false)});
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  ASSERT_TRUE(UpdateTestRig::check(*container));
  testing_support::await(flow().download());
  EXPECT_TRUE(is<UpdateOffered>());
  EXPECT_EQ(rig.opened.size(), 1u);
  EXPECT_TRUE(rig.service.requests("GET", rig.installerPath("0.19.0")).empty());
}

TEST_F(UpdateFlowTest, AFailedDownloadShowsItsReasonAndTriesAgainFromTheStart) {
  open();
  const QByteArray bytes = UpdateTestRig::installer(500);
  offer(bytes);
  QByteArray changed = bytes;
  changed[7] = 'x';
  rig.service.on("GET", rig.installerPath("0.19.0"),
                 std::vector<Reply>{Reply::text(200, changed, "application/octet-stream"),
                                    Reply::text(200, bytes, "application/octet-stream")});
  testing_support::await(flow().download());
  ASSERT_TRUE(is<UpdateFailedState>());
  EXPECT_EQ(std::get<UpdateFailedState>(state()).reason, UpdateFailure::mismatch);
  EXPECT_FALSE(QFileInfo::exists(rig.versionFolder("0.19.0")));
  EXPECT_TRUE(logged("Update download failed: UpdateFailed: mismatch (sha256)"));

  // "Try again": a fresh download from byte 0.
  states.clear();
  testing_support::await(flow().download());
  ASSERT_TRUE(is<UpdateReady>());
  ASSERT_TRUE(std::holds_alternative<UpdateDownloading>(states.front()));
  EXPECT_EQ(std::get<UpdateDownloading>(states.front()).received, 0);
  EXPECT_EQ(rig.service.requests("GET", rig.installerPath("0.19.0")).size(), 2u);

  // later() on a failure forgets it and puts the version off.
  open();
  rig.service.on("GET", rig.installerPath("0.19.0"), Reply::problem(404, "NOT_FOUND"));
  QDir(rig.versionFolder("0.19.0")).removeRecursively();
  ASSERT_TRUE(UpdateTestRig::check(*container));
  testing_support::await(flow().download());
  ASSERT_TRUE(is<UpdateFailedState>());
  EXPECT_EQ(std::get<UpdateFailedState>(state()).reason, UpdateFailure::interrupted);
  flow().later();
  EXPECT_TRUE(is<UpdatePutOff>());
}

TEST_F(UpdateFlowTest, CancellingEndsTheDownloadAndLeavesNothingBehind) {
  open();
  offer(UpdateTestRig::installer(100));
  rig.service.on("GET", rig.installerPath("0.19.0"), Reply::silent());
  flow().cancel();  // nothing under way: nothing happens
  bool done = false;
  auto run = [&]() -> QCoro::Task<> {
    co_await flow().download();
    done = true;
  };
  run();
  ASSERT_TRUE(reaches<UpdateDownloading>());
  ASSERT_TRUE(waitUntil([&] { return !rig.service.requests("GET", rig.installerPath("0.19.0")).empty(); }));
  flow().cancel();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_TRUE(is<UpdateOffered>());
  EXPECT_FALSE(QFileInfo::exists(rig.versionFolder("0.19.0")));
  EXPECT_TRUE(logged("Update download: cancelled"));
}

TEST_F(UpdateFlowTest, ANewerReleaseCancelsTheDownloadOfTheOlderOne) {
  open();
  offer(UpdateTestRig::installer(100));
  rig.service.on("GET", rig.installerPath("0.19.0"), Reply::silent());
  bool done = false;
  auto run = [&]() -> QCoro::Task<> {
    co_await flow().download();
    done = true;
  };
  run();
  ASSERT_TRUE(waitUntil([&] { return !rig.service.requests("GET", rig.installerPath("0.19.0")).empty(); }));
  // A folder of 0.19.0 that outlives its download goes with the next pick-up.
  const QString leftover = rig.versionFolder("0.19.0") + "/notes.txt";
  rig.publish("0.20.0", UpdateTestRig::installer(200));
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(is<UpdateOffered>());
  EXPECT_EQ(std::get<UpdateOffered>(state()).release.version(), AppVersion(0, 20, 0));
  EXPECT_FALSE(QFileInfo::exists(rig.versionFolder("0.19.0")));

  ASSERT_TRUE(writeFile(leftover, "x"));
  ASSERT_TRUE(writeFile(rig.versionFolder("0.18.0") + "/old.txt", "x"));  // the start-up tidy-up's
  rig.publish("0.21.0", UpdateTestRig::installer(200));
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(rig.versionFolder("0.19.0")); }));
  EXPECT_TRUE(QFileInfo::exists(rig.versionFolder("0.18.0")));
  EXPECT_TRUE(is<UpdateOffered>());
}

TEST_F(UpdateFlowTest, PicksUpAnInstallerFromAnEarlierRun) {
  const QByteArray bytes = UpdateTestRig::installer(1000);
  ASSERT_TRUE(writeFile(rig.installedFile("0.19.0"), bytes));
  open();
  rig.publish("0.19.0", bytes);
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(reaches<UpdateReady>());
  EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                          [](const UpdateState& seen) { return std::holds_alternative<UpdateChecking>(seen); }));
  EXPECT_EQ(std::get<UpdateReady>(state()).installer, rig.installedFile("0.19.0"));
  EXPECT_TRUE(rig.service.requests("GET", rig.installerPath("0.19.0")).empty());
  EXPECT_TRUE(logged("Update download: 0.19.0 ready from before"));
}

TEST_F(UpdateFlowTest, AnEarlierInstallerThatDoesNotMatchIsDeletedAndTheOfferShows) {
  QByteArray bytes = UpdateTestRig::installer(1000);
  QByteArray changed = bytes;
  changed[999] = '!';
  ASSERT_TRUE(writeFile(rig.installedFile("0.19.0"), changed));
  ASSERT_TRUE(writeFile(rig.versionFolder("0.19.1") + "/setup.exe.part", "partial"));  // newer, not offered
  open();
  rig.publish("0.19.0", bytes);
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(rig.versionFolder("0.19.0")); }));
  EXPECT_TRUE(is<UpdateOffered>());
  EXPECT_FALSE(QFileInfo::exists(rig.versionFolder("0.19.1")));
  EXPECT_TRUE(logged("Update download from before failed: UpdateFailed: mismatch (sha256)"));

  // A leftover part file alone is never picked up.
  open();
  ASSERT_TRUE(writeFile(rig.installedFile("0.19.0") + ".part", bytes));
  ASSERT_TRUE(UpdateTestRig::check(*container));
  for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
  EXPECT_TRUE(is<UpdateOffered>());
}

TEST_F(UpdateFlowTest, RestartStartsTheInstallerOnceWithRelaunchAndEndsTheApp) {
  open();
  ready();
  const QString installer = std::get<UpdateReady>(state()).installer;
  testing_support::await(flow().restart(AppVersion(0, 19, 1)));  // not the ready version
  EXPECT_TRUE(rig.started.empty());

  testing_support::await(flow().restart(AppVersion(0, 19, 0)));
  testing_support::await(flow().restart(AppVersion(0, 19, 0)));
  testing_support::await(flow().onQuit());
  ASSERT_EQ(rig.started.size(), 1u);
  EXPECT_EQ(rig.started[0].program, installer);
  EXPECT_EQ(rig.started[0].arguments, kQuietInstall + QStringList{"/RELAUNCH"});
  EXPECT_EQ(rig.exits, 2);  // each restart that got a started installer ends the app
  EXPECT_TRUE(logged("Update install: 0.19.0 started, reopening after"));
}

TEST_F(UpdateFlowTest, QuittingStartsAReadyInstallerWithoutRelaunch) {
  open();
  testing_support::await(flow().onQuit());  // nothing ready: nothing starts
  ready();
  flow().later();
  ASSERT_TRUE(std::get<UpdateReady>(state()).putOff);
  testing_support::await(flow().onQuit());
  testing_support::await(flow().onQuit());
  ASSERT_EQ(rig.started.size(), 1u);
  EXPECT_EQ(rig.started[0].arguments, kQuietInstall);
  EXPECT_EQ(rig.exits, 0);  // quitting ends the app its own way
  EXPECT_TRUE(logged("Update install: 0.19.0 started"));
}

TEST_F(UpdateFlowTest, AnInstallerThatCannotStartOrNoLongerMatchesIsNotInstalled) {
  struct Case {
    const char* name;
    std::function<void(UpdateTestRig&)> spoil;
  };
  for (const Case& c : {
           Case{"deleted by hand", [](UpdateTestRig& rig) { QFile::remove(rig.installedFile("0.19.0")); }},
           Case{"changed after its check",
                [](UpdateTestRig& rig) {
                  QByteArray bytes = UpdateTestRig::installer(1000);
                  bytes[0] = '#';
                  ASSERT_TRUE(writeFile(rig.installedFile("0.19.0"), bytes));
                }},
           Case{"refused by the system", [](UpdateTestRig& rig) { rig.refuseStart = true; }},
       }) {
    SCOPED_TRACE(c.name);
    QDir(rig.updatesFolder()).removeRecursively();
    rig.refuseStart = false;
    rig.console.clear();
    rig.exits = 0;
    open();
    ready();
    c.spoil(rig);
    testing_support::await(flow().restart(AppVersion(0, 19, 0)));
    EXPECT_TRUE(rig.started.empty());
    EXPECT_EQ(rig.exits, 0);  // the app stays open
    ASSERT_TRUE(is<UpdateFailedState>());
    EXPECT_EQ(std::get<UpdateFailedState>(state()).reason, UpdateFailure::notInstalled);
    EXPECT_FALSE(QFileInfo::exists(rig.versionFolder("0.19.0")));
    EXPECT_EQ(rig.console.filter("Update install failed to start: ").size(), 1);
    testing_support::await(flow().onQuit());  // a quit after the failure still ends, with nothing started
    EXPECT_TRUE(rig.started.empty());
  }
}

TEST(DetachedProcessTest, StartsTheProgramItselfWithEachArgumentAsItIs) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  // No shell: the spaces, the semicolon and the dollar reach the program as one argument.
  const QString name = temp.path() + "/a b;c $HOME";
  startDetachedProcess("/usr/bin/touch", {name});
  EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(name); }));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 1);

  EXPECT_THROW(startDetachedProcess(temp.path() + "/missing.exe", {}), ProcessNotStarted);
  EXPECT_THROW(startDetachedProcess("touch", {temp.path() + "/x"}), ProcessNotStarted);  // never the search path
}

TEST(WindowsInstallerTest, StartsTheFileWithTheFixedCommandLine) {
  std::vector<StartedProcess> started;
  WindowsInstaller installer([&](const QString& program, const QStringList& arguments) {
    started.push_back({program, arguments});
  });
  EXPECT_EQ(testing_support::await(installer.prepare("/tmp/u/0.19.0/setup.exe")), "/tmp/u/0.19.0/setup.exe");
  testing_support::await(installer.launch("/tmp/u/0.19.0/setup.exe", false));
  testing_support::await(installer.launch("/tmp/u/0.19.0/setup.exe", true));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].program, "/tmp/u/0.19.0/setup.exe");
  EXPECT_EQ(started[0].arguments, kQuietInstall);
  EXPECT_EQ(started[1].arguments, kQuietInstall + QStringList{"/RELAUNCH"});
}

}  // namespace
}  // namespace app
