#pragma once
// Whether the GM closed the run guide of a campaign, remembered on this computer in "run_guide.json" in the
// application support folder: one JSON object from campaign id to {"closed": true or false}.
//
//   auto store = container.read(runGuideStoreProvider);
//   bool closed = co_await store->closed(campaignId);
//   platform::detach(store->setClosed(campaignId, true), "Closing the run guide", {});
//
// The file is read whole and rewritten whole in place; writes run one after another in the order asked and
// a read waits for the writes asked for before it. Nothing fails: a missing, unreadable or broken file reads
// as no campaign closed (and a write over a broken one starts afresh), and a failed write leaves the file
// as it was.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "platform/state/state.h"
#include "vtt_app/book/support_file.h"

namespace app {

class RunGuideStore {
 public:
  virtual ~RunGuideStore() = default;
  // True only when the campaign's entry is an object whose "closed" is the literal true.
  virtual QCoro::Task<bool> closed(QString campaignId) = 0;
  // Sets the campaign's entry to {"closed": closed}, keeping the others.
  virtual QCoro::Task<> setClosed(QString campaignId, bool closed) = 0;
};

class FileRunGuideStore final : public RunGuideStore {
 public:
  static inline const QString fileName = QStringLiteral("run_guide.json");

  explicit FileRunGuideStore(SupportJsonFile::Folder folder = &SupportJsonFile::supportFolder);

  QCoro::Task<bool> closed(QString campaignId) override;
  QCoro::Task<> setClosed(QString campaignId, bool closed) override;

 private:
  SupportJsonFile _file;
};

// One store for the whole app.
inline const platform::Provider<std::shared_ptr<RunGuideStore>> runGuideStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<RunGuideStore> { return std::make_shared<FileRunGuideStore>(); }};

}  // namespace app
