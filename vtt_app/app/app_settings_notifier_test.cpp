#include "vtt_app/app/app_settings_notifier.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using platform::ProviderContainer;

AppSettingsNotifier& notifierIn(ProviderContainer& container) { return container.read(appSettingsProvider.notifier()); }

TEST(AppSettingsNotifier, StartsFromTheDefaultsAndSavesNothingByItself) {
  ProviderContainer container;
  EXPECT_EQ(container.read(appSettingsProvider), AppSettings::defaults());
  notifierIn(container).update([](const AppSettings& s) { return s.withScale(1.3); });
  EXPECT_EQ(container.read(appSettingsProvider).scale(), 1.3);
}

TEST(AppSettingsNotifier, WritesEachEffectiveChangeOneAfterAnother) {
  std::atomic<int> running = 0;
  std::atomic<int> mostAtOnce = 0;
  std::vector<AppSettings> written;  // touched by the one worker only
  const AppSettings stored = AppSettings::defaults().withStartFullScreen(false);
  ProviderContainer container({platform::override(appSettingsProvider, [&] {
    return std::make_shared<AppSettingsNotifier>(stored, [&](const AppSettings& settings) -> std::optional<QString> {
      mostAtOnce = std::max(mostAtOnce.load(), ++running);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      written.push_back(settings);
      --running;
      return std::nullopt;
    });
  })});
  EXPECT_EQ(container.read(appSettingsProvider), stored);

  std::vector<AppSettings> seen;
  platform::Subscription subscription =
      container.listen(appSettingsProvider, [&](const AppSettings& s) { seen.push_back(s); });
  AppSettingsNotifier& notifier = notifierIn(container);
  notifier.update([](const AppSettings& s) { return s; });  // no change: no notice, no write
  notifier.update([](const AppSettings& s) { return s.withScale(0.9); });
  notifier.update([](const AppSettings& s) { return s.withReduceMotion(ReduceMotion::on); });
  notifier.update([](const AppSettings& s) { return s.withLastSettingsSection("display"); });
  notifier.waitForWrites();

  const AppSettings third = stored.withScale(0.9).withReduceMotion(ReduceMotion::on).withLastSettingsSection("display");
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), third);
  ASSERT_GE(written.size(), 1u);
  EXPECT_LE(written.size(), 3u);  // a later step may already have written the newest settings
  EXPECT_EQ(written.back(), third);
  EXPECT_EQ(mostAtOnce, 1);
}

TEST(AppSettingsNotifier, SavesToTheFileAndSwallowsAFailedWrite) {
  QTemporaryDir dir;
  const AppSettingsFile file(dir.filePath("app_settings.json"));
  {
    ProviderContainer container({platform::override(
        appSettingsProvider, [&] { return std::make_shared<AppSettingsNotifier>(file.read(), file); })});
    notifierIn(container).update([](const AppSettings& s) { return s.withAnimatedFog(false); });
  }  // the notifier waits for its writes as it goes
  EXPECT_FALSE(file.read().animatedFog());

  ProviderContainer failing({platform::override(appSettingsProvider, [] {
    return std::make_shared<AppSettingsNotifier>(
        AppSettings::defaults(),
        [](const AppSettings&) -> std::optional<QString> { throw std::runtime_error("disk full"); });
  })});
  AppSettingsNotifier& notifier = notifierIn(failing);
  notifier.update([](const AppSettings& s) { return s.withNotifyTurn(false); });
  notifier.waitForWrites();
  EXPECT_FALSE(failing.read(appSettingsProvider).notifyTurn());  // kept in memory
  EXPECT_TRUE(AppLog::shared().tail().filter("Could not save the settings: disk full").size() >= 1);
}

}  // namespace
}  // namespace app
