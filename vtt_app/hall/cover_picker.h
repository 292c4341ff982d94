#pragma once
// The "Cover" dialog of a campaign: shows the cover, uploads a chosen picture and saves it as the cover, or
// removes it. It keeps no copy of the campaign: it follows the shared campaign list and empties when the
// campaign leaves it. Every failure ends as the dialog's own line; nothing is thrown out of it.
//
//   co_await showCoverPicker(this, container, campaign);
//
// The file comes from `pickCoverImageProvider` and goes up through `coverUploadProvider`, both providers so
// that tests can stand in for them. An unset upload leaves the dialog offering only to remove the cover.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/state/state.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/campaigns/campaign.h"

class QLabel;
class QProgressBar;

namespace app {

class BrindleButton;
class CampaignCover;

// Picks one picture file: its path, or none when the user cancels.
using PickCoverImage = std::function<QCoro::Task<std::optional<QString>>()>;
// The system's chooser with the one type group "Images" (png, jpg, jpeg, webp).
extern const platform::Provider<PickCoverImage> pickCoverImageProvider;

// Uploads a cover picture of the campaign and gives the new asset's id; reports the fraction sent (0 to 1).
using CoverUpload = std::function<QCoro::Task<QString>(QString path, std::function<void(double)> progress)>;
// One per campaign id: the campaign's cover upload (the 16:9 JPEG, through the campaign's asset cache).
extern const platform::Family<CoverUpload, QString> coverUploadProvider;

class CoverPicker : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t maxBytes = std::int64_t{20} * 1048576;

  CoverPicker(platform::ProviderContainer& container, QString campaignId, QWidget* parent = nullptr);
  ~CoverPicker() override;

  // The dialog's actions, in order; the dialog box lays them out.
  BrindleButton* removeButton() const { return _remove; }
  BrindleButton* chooseButton() const { return _choose; }
  BrindleButton* doneButton() const { return _done; }
  QProgressBar* progressBar() const { return _bar; }
  QLabel* errorLine() const { return _errorLine; }
  CampaignCover* cover() const { return _cover; }

  const std::optional<double>& progress() const { return _progress; }
  bool isRemoving() const { return _removing; }
  bool isBusy() const { return _progress.has_value() || _removing; }
  const std::optional<QString>& error() const { return _error; }

  // The dialog's two actions, as its buttons run them.
  QCoro::Task<> choose();
  QCoro::Task<> remove();

  // The line for a failed upload or save.
  static QString problemText(const std::exception_ptr& error);

 private:
  std::optional<Campaign> listed() const;
  void refresh();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::optional<double> _progress;
  bool _removing = false;
  std::optional<QString> _error;
  bool _canUpload = false;

  QWidget* _frame = nullptr;
  CampaignCover* _cover = nullptr;
  QProgressBar* _bar = nullptr;
  QLabel* _errorLine = nullptr;
  BrindleButton* _remove = nullptr;
  BrindleButton* _choose = nullptr;
  BrindleButton* _done = nullptr;
  platform::Subscription _campaigns;
  platform::Subscription _upload;
};

// Shows the dialog for the campaign's id; completes when it closes.
QCoro::Task<> showCoverPicker(QWidget* context, platform::ProviderContainer& container, Campaign campaign);

}  // namespace app
