/*
 * Lets a campaign's cover be chosen, uploaded and removed in a dialog. What the picker shows
 * follows from its progress, error and removing state and from the shared campaign list; refresh
 * turns these into widget state and is called after every change to them. choose and remove are
 * coroutines that outlast the picker if it is destroyed while they wait, so they check a QPointer
 * before touching members again. Saving goes through the campaign list's notifier, and a listener
 * on that list brings the new cover back into the picker.
 */
#include "vtt_app/hall/cover_picker.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/cover.h"
#include "vtt_app/hall/hall_services.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int coverPickerWidth = 360;

// The 16:9 frame around the cover: a thin border drawn over whatever the cover paints.
class CoverPickerFrame : public QWidget {
 public:
  explicit CoverPickerFrame(QWidget* parent) : QWidget(parent) {
    // Whole-number arithmetic: 360 * 9 / 16 is 202.5 and becomes 202.
    setFixedSize(coverPickerWidth, coverPickerWidth * 9 / 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half a pixel keeps the 1 px pen wholly inside the widget, where it would
    // otherwise be clipped to half its width.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
};

// The uploaded asset is no one's cover once its save failed; the service is asked to drop it and its
// answer does not matter.
QCoro::Task<> dropUnusedCoverAsset(std::shared_ptr<ApiClient> api, QString campaignId, QString assetId) {
  // Runs detached after the choice has already failed. Swallowing the exception keeps a second
  // failure out of the log and away from the user.
  try {
    const QString path =
        QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/assets/") + pathSegment(assetId);
    co_await api->remove(path);
  } catch (...) {
  }
}

QCoro::Task<QString> uploadCampaignCover(std::shared_ptr<SceneUploads> uploads, QString path,
                                         std::function<void(double)> progress) {
  // Turns byte counts into a fraction from 0 to 1: 256 of 1024 bytes give 0.25. An upload of 0
  // bytes counts as complete, which avoids a division by zero.
  SceneUploads::OnProgress report = [progress](const UploadProgress& sent) {
    if (progress) progress(sent.bytes == 0 ? 1.0 : static_cast<double>(sent.bytesDone) / static_cast<double>(sent.bytes));
  };
  co_return co_await uploads->uploadCoverImage(std::move(path), std::move(report));
}

}  // namespace

const platform::Provider<PickCoverImage> pickCoverImageProvider{[](platform::Ref&) {
  // The provider's value is a function, so reading it opens nothing; the chooser appears when
  // choose calls it. An empty result means no file was picked.
  return PickCoverImage([]() -> QCoro::Task<std::optional<QString>> {
    FileTypeGroup images{.label = QStringLiteral("Images"),
                         .extensions = QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                   QStringLiteral("webp")}};
    co_return co_await chooseOneFile(nullptr, std::move(images));
  });
}};

const platform::Family<CoverUpload, QString> coverUploadProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) {
      // Shared between the returned function and every upload it starts, so an upload under way
      // keeps the uploader alive after the provider has been disposed.
      auto uploads = std::make_shared<SceneUploads>(campaignId, ref.watch(assetRepositoryProvider),
                                                    ref.watch(httpClientProvider),
                                                    ref.watch(campaignAssetsProvider(campaignId)));
      return CoverUpload([uploads](QString path, std::function<void(double)> progress) {
        return uploadCampaignCover(uploads, std::move(path), std::move(progress));
      });
    }};

// Rethrows the stored exception to sort it by type; anything but the two image errors gets the
// general description. The pointer must not be null, as rethrowing a null one is undefined.
QString CoverPicker::problemText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileTooBig& tooBig) {
    return QStringLiteral("That image is over ") + QString::number(tooBig.limitMb()) + QStringLiteral(" MB.");
  } catch (const UnsupportedImageException&) {
    return QStringLiteral("That file isn\u2019t an image Brindlemoor reads.");
  } catch (...) {
    return describeError(error);
  }
}

CoverPicker::CoverPicker(platform::ProviderContainer& container, QString campaignId, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)) {
  const TextTheme& text = appTheme().text;
  setFixedWidth(coverPickerWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(titleText(
      QStringLiteral("Shown on the campaign\u2019s card. Without one, the card shows the map your players are on."),
      text.bodyMedium.withColor(palette::secondary), this, false));
  _frame = new CoverPickerFrame(this);
  column->addWidget(_frame);
  _bar = new QProgressBar(this);
  _bar->setObjectName(QStringLiteral("cover.progress"));
  _bar->setTextVisible(false);
  _bar->setFixedHeight(4);
  column->addWidget(_bar);
  _errorLine = titleText({}, text.bodySmall.withColor(palette::error), this, false);
  _errorLine->setObjectName(QStringLiteral("cover.error"));
  // At most three lines of error text, so a long message cannot stretch the dialog.
  _errorLine->setMaximumHeight(3 * QFontMetrics(_errorLine->font()).lineSpacing());
  column->addWidget(_errorLine);

  // The three buttons get no parent and no place in this column; showCoverPicker hands them to the
  // dialog as its actions.
  _remove = new BrindleButton(QStringLiteral("Remove cover"), BrindleButtonKind::text);
  _remove->setObjectName(QStringLiteral("cover.remove"));
  _choose = new BrindleButton(QStringLiteral("Choose image…"), BrindleButtonKind::tonal);
  _choose->setObjectName(QStringLiteral("cover.choose"));
  _done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text);

  // Held for the dialog's life, so the campaign's upload is not made again for every choice.
  _upload = container.listen(coverUploadProvider(_campaignId), [](const CoverUpload&) {});
  // An empty function means this campaign has no upload to offer. It is read once, so the choose
  // button stays hidden for the picker's life in that case.
  _canUpload = static_cast<bool>(container.read(coverUploadProvider(_campaignId)));
  _campaigns = container.listen(campaignsProvider, [this](const auto&) { refresh(); });
  // Comes last because refresh uses the frame, the bar, the error line and all three buttons.
  refresh();
}

CoverPicker::~CoverPicker() = default;

// Gives nothing both when the list has no value and when the campaign is not in it. The result is
// a copy, so callers may keep it across a co_await while the list changes.
std::optional<Campaign> CoverPicker::listed() const {
  const auto& campaigns = _container.read(campaignsProvider).value();
  if (!campaigns) return std::nullopt;
  for (const Campaign& campaign : *campaigns) {
    if (campaign.id() == _campaignId) return campaign;
  }
  return std::nullopt;
}

// Sets every widget afresh from the current state, so it can be called at any time and any number
// of times.
void CoverPicker::refresh() {
  const std::optional<Campaign> campaign = listed();
  // The cover needs a campaign, so it is made at the first refresh that finds one. If the campaign
  // later leaves the list, the cover is hidden but kept.
  if (campaign && !_cover) {
    _cover = new CampaignCover(_container.read(coverImagesProvider), *campaign, 56, _frame);
    // As a child the cover paints after the frame; the inset of 1 px leaves the border visible, a
    // cover of 358 by 200 in a frame of 360 by 202.
    _cover->setGeometry(_frame->rect().adjusted(1, 1, -1, -1));
  } else if (campaign) {
    _cover->setCampaign(*campaign);
  }
  if (_cover) _cover->setVisible(campaign.has_value());
  _bar->setVisible(_progress.has_value());
  if (_progress) {
    // Exactly 0 is an upload that has not reported yet.
    _bar->setRange(0, *_progress == 0 ? 0 : 1000);
    // A fraction of 0.25 sets 250 of 1000. With the range 0 to 0 set above, Qt shows a moving busy
    // bar instead of a share.
    _bar->setValue(static_cast<int>(*_progress * 1000));
  }
  _errorLine->setText(_error.value_or(QString()));
  _errorLine->setVisible(_error.has_value());

  _remove->setVisible(campaign && campaign->coverAssetId());
  _remove->setLabel(_removing ? QStringLiteral("Removing…") : QStringLiteral("Remove cover"));
  // An empty handler while busy keeps a second change from starting on top of the first. The same
  // holds for the other two buttons, and choosing also needs a listed campaign.
  _remove->setOnPressed(isBusy() ? std::function<void()>() : [this] {
    platform::detach(remove(), "Removing a cover", AppLog::shared().failureSink("hall"));
  });
  _choose->setVisible(_canUpload);
  _choose->setLabel(_progress ? QStringLiteral("Uploading…") : QStringLiteral("Choose image…"));
  _choose->setOnPressed(isBusy() || !campaign ? std::function<void()>() : [this] {
    platform::detach(choose(), "Choosing a cover", AppLog::shared().failureSink("hall"));
  });
  _done->setOnPressed(isBusy() ? std::function<void()>() : [this] { closeBrindleDialog(this); });
}

QCoro::Task<> CoverPicker::choose() {
  const std::optional<Campaign> campaign = listed();
  if (isBusy() || !campaign || !_canUpload) co_return;
  // Whatever is needed after a wait is copied into locals first, since the picker may be destroyed
  // while the chooser is open or the upload runs.
  QPointer<CoverPicker> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const std::optional<QString> path = co_await container.read(pickCoverImageProvider)();
  if (!self || !path) co_return;
  // The picker's own subscription ends with the picker. This second one keeps the auto-disposed
  // provider alive until the upload and the save are over.
  platform::Subscription holding = container.listen(coverUploadProvider(campaignId), [](const CoverUpload&) {});
  const CoverUpload upload = container.read(coverUploadProvider(campaignId));
  _progress = 0.0;
  _error.reset();
  refresh();
  // Declared outside the try so the code after it can tell the failures apart: no id means the
  // upload failed, an id means the upload worked and the save did not.
  std::optional<QString> assetId;
  std::exception_ptr failure;
  try {
    // Checked before anything is read, whatever the upload does with the file.
    if (QFileInfo(*path).size() > maxBytes) throw FileTooBig(static_cast<int>(maxBytes / 1048576));
    // Named, not a temporary of the co_await: GCC 12 may destroy those twice.
    std::function<void(double)> progress = [self](double fraction) {
      // A report that comes after the picker is gone or after _progress was reset is ignored;
      // otherwise it would bring the bar back.
      if (!self || !self->_progress) return;
      self->_progress = fraction;
      self->refresh();
    };
    assetId = co_await upload(*path, std::move(progress));
    // Saved only once the upload has given an id, and even if the picker has been destroyed
    // meanwhile, as nothing here reads its members.
    co_await container.read(campaignsProvider.notifier()).setCover(*campaign, assetId);
  } catch (...) {
    failure = std::current_exception();
  }
  // Stands before the check of self, so an asset whose save failed is dropped even when the picker
  // no longer exists.
  if (failure && assetId) {
    platform::detach(dropUnusedCoverAsset(container.read(apiClientProvider), campaignId, *assetId),
                     "Dropping an unused cover", AppLog::shared().failureSink("hall"));
  }
  holding.cancel();
  if (!self) co_return;
  if (failure) _error = problemText(failure);
  // Cleared on success and failure alike, before refresh, so the bar disappears and the choose
  // button gets its normal label back.
  _progress.reset();
  refresh();
}

// Removing is a save without an asset id. The picture is not cleared here; refresh takes the cover
// from the campaign list.
QCoro::Task<> CoverPicker::remove() {
  const std::optional<Campaign> campaign = listed();
  if (isBusy() || !campaign) co_return;
  QPointer<CoverPicker> self = this;
  platform::ProviderContainer& container = _container;
  _removing = true;
  _error.reset();
  refresh();
  std::exception_ptr failure;
  try {
    co_await container.read(campaignsProvider.notifier()).setCover(*campaign, std::nullopt);
  } catch (...) {
    failure = std::current_exception();
  }
  // From here on members are used, so a picker destroyed during the save ends the coroutine here
  // and its failure goes unreported.
  if (!self) co_return;
  if (failure) _error = describeError(failure);
  _removing = false;
  refresh();
}

QCoro::Task<> showCoverPicker(QWidget* context, platform::ProviderContainer& container, Campaign campaign) {
  auto* picker = new CoverPicker(container, campaign.id());
  auto* dialog = new BrindleDialog(QStringLiteral("Cover"), picker,
                                   {picker->removeButton(), picker->chooseButton(), picker->doneButton()});
  // The unique_ptr passes the dialog's ownership on with the call. If no route comes back there is
  // nothing to wait for, and the picker is not touched again.
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog));
  if (!route) co_return;
  QPointer<CoverPicker> guard = picker;
  // Refuses to close the route while a change is running, matching the Done button. Once the
  // picker is gone the guard gives way, so the route cannot get stuck.
  route->setPopGuard([guard] { return !guard || !guard->isBusy(); });
  // The caller's co_await ends only when the route delivers its result, not as soon as the dialog
  // appears.
  co_await route->result();
}

}  // namespace app
