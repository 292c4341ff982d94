#pragma once
// The campaign opened last on this computer and when, kept in "last_campaign" in the application support
// folder: the id, a line feed and the UTC time with milliseconds and "Z" (no final line feed). The holder
// lives as long as the container and never fails: a missing, empty, damaged or unreadable file means none,
// and a failed write or delete changes only what it holds.
//
//   auto& last = container.read(app::lastCampaignProvider.notifier());
//   last.remember(campaign.id());      // at once, then written
//   last.forget();
//   container.read(app::lastCampaignProvider);   // AsyncValue<std::optional<LastPlayed>>
#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/last_played.h"

namespace app {

class LastCampaign final : public platform::AsyncNotifier<std::optional<LastPlayed>> {
 public:
  static inline const QString fileName = QStringLiteral("last_campaign");
  // Larger files are not ours and read as none.
  static constexpr qint64 maxFileBytes = 64 * 1024;

  void remember(const QString& campaignId);
  void forget();

  // What a file's bytes say; none for anything but the form above (blank id, not UTF-8).
  static std::optional<LastPlayed> decode(const QByteArray& bytes);

 private:
  QCoro::Task<std::optional<LastPlayed>> build(platform::Ref& ref) override;
  QString path() const;

  QString _folder;
  std::shared_ptr<platform::Clock> _clock;
};

// The folder that holds the file: the application support folder, empty when there is none.
QString lastCampaignSupportFolder();
inline const platform::Provider<QString> lastCampaignFolderProvider{
    [](platform::Ref&) { return lastCampaignSupportFolder(); }};

inline const platform::NotifierProvider<LastCampaign> lastCampaignProvider;

}  // namespace app
