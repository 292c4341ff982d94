#pragma once
// A page's watch over one pack job: the page's `onJob` runs a turn after each change of the job and once
// after `follow`, on the page (never after the page is gone), until the watch stops.
//
//   _jobWatch.follow(_container, jobId, this, [this] { onJob(); });
//   if (const std::optional<QString> failure = _jobWatch.failed(job)) { ... }   // in onJob
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/packs/pack_records.h"

namespace app {

class PackJobWatch {
 public:
  void follow(platform::ProviderContainer& container, const QString& jobId, QObject* page,
              std::function<void()> onJob);
  void stop();
  bool following() const { return _following; }
  // The words for a job that could not be read (loading no more); the watch then stops.
  std::optional<QString> failed(const platform::AsyncValue<PackJob>& job);

 private:
  platform::Subscription _job;
  bool _following = false;
};

}  // namespace app
