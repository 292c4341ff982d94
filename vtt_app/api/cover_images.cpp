#include "vtt_app/api/cover_images.h"

#include <QUrl>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/web_picture.h"

namespace app {

void CoverDownload::finish(QByteArray bytes) {
  if (_done->isSettled()) return;
  _bytes = bytes;
  _done->settle(std::move(bytes));
}

CoverImages::~CoverImages() {
  for (const auto& entry : _entries) {
    entry.second->stopper()->stop(std::make_exception_ptr(WebPictureError("Cover: the cache closed")));
  }
}

std::shared_ptr<const CoverDownload> CoverImages::read(const QString& assetId, const QString& url) {
  const auto known = std::find_if(_entries.begin(), _entries.end(),
                                  [&assetId](const auto& entry) { return entry.first == assetId; });
  if (known != _entries.end()) {
    std::shared_ptr<CoverDownload> download = known->second;
    std::rotate(known, known + 1, _entries.end());
    return download;
  }
  if (static_cast<int>(_entries.size()) >= maxEntries) _entries.erase(_entries.begin());
  auto download = std::make_shared<CoverDownload>();
  _entries.emplace_back(assetId, download);
  // Runs to its end on the event loop and settles the download either way.
  platform::detach(this->download(download, assetId, url), "Downloading a cover", {});
  return download;
}

std::vector<QString> CoverImages::assetIds() const {
  std::vector<QString> ids;
  ids.reserve(_entries.size());
  for (const auto& entry : _entries) ids.push_back(entry.first);
  return ids;
}

QCoro::Task<> CoverImages::download(std::shared_ptr<CoverDownload> into, QString assetId, QString url) {
  std::weak_ptr<CoverImages> self = weak_from_this();
  try {
    WebPictureRequest request{.what = QStringLiteral("Cover"), .maxBytes = maxPictureBytes, .stop = into->stopper()};
    QByteArray bytes = co_await fetchWebPicture(_http, QUrl(url, QUrl::StrictMode), std::move(request));
    into->finish(std::move(bytes));
  } catch (...) {
    // Forgotten before the readers hear of it, so a read after the failure tries again.
    if (auto held = self.lock()) held->forget(assetId, into.get());
    into->fail(std::current_exception());
  }
}

void CoverImages::forget(const QString& assetId, const CoverDownload* download) {
  // Only this download: the asset may have been dropped and read again since it started.
  std::erase_if(_entries, [&](const auto& entry) { return entry.first == assetId && entry.second.get() == download; });
}

const platform::Provider<std::shared_ptr<CoverImages>> coverImagesProvider{
    [](platform::Ref& ref) { return std::make_shared<CoverImages>(ref.watch(httpClientProvider)); }};

}  // namespace app
