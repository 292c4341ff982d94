/*
 * Gets a campaign's cover in two steps: an API call names the picture, then the shared cover cache
 * delivers its bytes. An answer without a full address ends the work before the cache is asked,
 * and errors pass through to the provider's value.
 */
#include "vtt_app/book/reader/book_cover.h"

#include <memory>

#include "base/errors.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/cover_images.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

// A missing key and a null both give none, while a number, list or object throws.
std::optional<QString> coverText(const base::Json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw base::FormatError(std::string("The cover's \"") + key + "\" is not a text");
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

std::optional<CoverAddress> coverAddressOf(const base::Json& answer) {
  if (!answer.is_object()) throw base::FormatError("The cover answer is not an object");
  std::optional<QString> assetId = coverText(answer, "assetId");
  // Read before either value is judged, so a url of the wrong type throws even when assetId is
  // missing.
  std::optional<QString> url = coverText(answer, "url");
  if (!assetId || !url) return std::nullopt;
  return CoverAddress{std::move(*assetId), std::move(*url)};
}

const platform::AsyncFamily<std::optional<QByteArray>, QString> bookCoverProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) -> QCoro::Task<std::optional<QByteArray>> {
      // Both read before the first wait; the address is fetched by the cache, http and https only, with no
      // token, a size cap and no redirect off those schemes.
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      std::shared_ptr<CoverImages> covers = ref.watch(coverImagesProvider);
      const QString path = QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/cover");
      // The values go in as parameters, not captures: a coroutine keeps its parameters in its own
      // frame, while captures would die with this temporary lambda.
      return [](std::shared_ptr<ApiClient> api, std::shared_ptr<CoverImages> covers,
                QString path) -> QCoro::Task<std::optional<QByteArray>> {
        const std::optional<CoverAddress> cover = coverAddressOf(co_await api->get(path));
        if (!cover) co_return std::nullopt;
        std::shared_ptr<const CoverDownload> download = covers->read(cover->assetId, cover->url);
        co_return co_await download->wait();
      }(std::move(api), std::move(covers), path);
    }};

}  // namespace app
