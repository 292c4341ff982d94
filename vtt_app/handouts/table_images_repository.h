#pragma once
// The GM's uploaded table pictures of a campaign under "api/campaigns/<campaign id>/table/images", the list
// every page reads of them, and the show-to-table dialog's last tab.
//
//   auto images = container.read(app::tableImagesRepositoryProvider);
//   TableImage added = co_await images->add(campaignId, assetId, TableImage::nameOf(path));
//   container.invalidate(app::tableImagesProvider(campaignId));   // the list is fetched again
//
// Ids go into paths as one percent-encoded segment. Failures of the REST client pass unchanged; an answer
// of the wrong shape fails the whole call with a base::TypeError.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/handouts/table_image.h"

namespace app {

class TableImagesRepository {
 public:
  explicit TableImagesRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // GET: the pictures in the service's order.
  QCoro::Task<std::vector<TableImage>> images(QString campaignId) const;
  // POST {"assetId", "name"}: the new picture.
  QCoro::Task<TableImage> add(QString campaignId, QString assetId, QString name) const;
  // PATCH .../<id> {"name"}: the renamed picture.
  QCoro::Task<TableImage> rename(QString campaignId, QString imageId, QString name) const;
  // DELETE .../<id>; the answer is not read.
  QCoro::Task<> remove(QString campaignId, QString imageId) const;

 private:
  std::shared_ptr<const ApiClient> _api;
};

// The dialog's tab last chosen (0 "Handouts", 1 "Book images", 2 "Shown images"), for the app's whole run.
class ShowToTableTabNotifier final : public platform::Notifier<int> {
 public:
  void choose(int tab) { setState(tab); }

 private:
  int build(platform::Ref&) override { return 0; }
};

// One repository over the app's REST client; a new client gives a new repository.
extern const platform::Provider<std::shared_ptr<TableImagesRepository>> tableImagesRepositoryProvider;
// A campaign's table pictures while a page watches them; fetched again when invalidated (after an upload,
// a rename or a delete, and when the session says "TABLE_IMAGES_CHANGED").
extern const platform::AsyncFamily<std::vector<TableImage>, QString> tableImagesProvider;
inline const platform::NotifierProvider<ShowToTableTabNotifier> showToTableTabProvider;

}  // namespace app
