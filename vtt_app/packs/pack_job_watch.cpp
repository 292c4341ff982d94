/*
 * Subscribes a page to one pack job and hands each change on through a zero timer tied to the
 * page.
 */
#include "vtt_app/packs/pack_job_watch.h"

#include <QTimer>
#include <utility>

#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/packs/pack_providers.h"

namespace app {

void PackJobWatch::follow(platform::ProviderContainer& container, const QString& jobId, QObject* page,
                          std::function<void()> onJob) {
  _following = true;
  // The zero timer lets `onJob` stop or replace this subscription without doing so inside its own
  // notification.
  _job = container.listen(packJobProvider(jobId), [page, onJob](const auto&) { QTimer::singleShot(0, page, onJob); });
  QTimer::singleShot(0, page, std::move(onJob));
}

void PackJobWatch::stop() {
  _job = {};
  _following = false;
}

std::optional<QString> PackJobWatch::failed(const platform::AsyncValue<PackJob>& job) {
  if (!job.hasError() || job.isLoading()) return std::nullopt;
  const QString text = describeError(job.exception());
  stop();
  return text;
}

}  // namespace app
