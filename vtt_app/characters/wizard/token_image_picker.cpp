/*
 * Shows a wrapping row of picture tiles ("None", the pictures, an upload button) and keeps it in
 * step with the scope's picture list. Every change of state, be it a new list, a finished read, a
 * new choice or an upload, ends in `refresh`, which rebuilds the row from the fields. Picture
 * bytes are read in the background and kept by id, so a rebuilt tile is filled from memory.
 * Uploads, reads and deletions are coroutines that can outlast the widget, so after a wait they
 * check the shared `_alive` flag before touching it.
 */
#include "vtt_app/characters/wizard/token_image_picker.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/assets/token_image_tile.h"
#include "vtt_app/characters/wizard/step_pickers.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

constexpr int kTokenTileSize = 72;

// A failure nobody awaits is a toast over the picker.
platform::FailureSink tokenPickerFailure(QWidget* picker) {
  // The guard turns null when the picker is destroyed, so a failure that arrives later is dropped.
  QPointer<QWidget> guard(picker);
  return [guard](std::string_view, std::exception_ptr error) {
    if (guard) showError(guard, error);
  };
}

}  // namespace

const platform::Provider<PickTokenImage> pickTokenImageProvider{[](platform::Ref&) {
  return PickTokenImage([]() -> QCoro::Task<std::optional<QString>> {
    FileTypeGroup images{.label = QStringLiteral("Images"),
                         .extensions = QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                   QStringLiteral("webp")}};
    co_return co_await chooseOneFile(nullptr, std::move(images));
  });
}};

// With "x" chosen and "a", "b" listed, the result is x, a, b; with "b" chosen it is a, b, in the
// listed order and without a duplicate. The chosen picture thus stays visible while the list is
// still loading or has failed.
std::vector<QString> shownTokenImages(const std::optional<QString>& imageId, const std::vector<QString>& listed) {
  std::vector<QString> shown;
  if (imageId && std::find(listed.begin(), listed.end(), *imageId) == listed.end()) shown.push_back(*imageId);
  shown.insert(shown.end(), listed.begin(), listed.end());
  return shown;
}

TokenImagePicker::TokenImagePicker(platform::ProviderContainer& container, TokenImagePickerOptions options,
                                   QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)) {
  setObjectName(QStringLiteral("token-image-picker"));
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (_options.label) column->addWidget(styledLabel(*_options.label, text.titleSmall, this));
  if (!_options.help.isEmpty()) {
    QLabel* help = styledLabel(_options.help, text.bodySmall.withColor(palette::secondary), this);
    help->setWordWrap(true);
    column->addWidget(help);
  }
  _tiles = new QWidget(this);
  new WrapLayout(8, 8, _tiles);
  column->addWidget(_tiles);
  // Keeps the scope's shared source for the picker's life: its reads and uploads share one address list.
  if (homebrew()) {
    _source = container.listen(homebrewAssetsProvider, [](const std::shared_ptr<RemoteAssetSource>&) {});
  } else {
    _source = container.listen(campaignAssetsProvider(campaignId()), [](const std::shared_ptr<RemoteAssetSource>&) {});
  }
  const auto onList = [this](const platform::AsyncValue<std::vector<AssetSummary>>& value) { listChanged(value); };
  if (homebrew()) {
    _list = container.listen(homebrewImagesProvider, onList, {.fireImmediately = true});
  } else {
    // `fireImmediately` can call `listChanged` from inside this constructor, so `_tiles` and its
    // layout must exist before this point. The `refresh` below draws the row even when the list is
    // still loading.
    _list = container.listen(tokenImagesProvider(campaignId()), onList, {.fireImmediately = true});
  }
  refresh();
}

// Running coroutines hold their own copy of this pointer, so they can still read the flag after
// the picker is gone.
TokenImagePicker::~TokenImagePicker() { *_alive = false; }

void TokenImagePicker::setImageId(std::optional<QString> imageId) {
  _options.imageId = std::move(imageId);
  refresh();
}

// While loading, the old tiles stay. An error is shown and leaves an empty list, so only "None",
// the current picture and the upload button remain.
void TokenImagePicker::listChanged(const platform::AsyncValue<std::vector<AssetSummary>>& value) {
  if (value.isLoading()) return;
  std::vector<QString> listed;
  if (value.hasError()) {
    showError(this, value.exception());
  } else if (value.hasValue()) {
    for (const AssetSummary& summary : *value.value()) listed.push_back(summary.id);
  }
  _listed = std::move(listed);
  if (_tiles) refresh();
}

void TokenImagePicker::invalidate() {
  if (homebrew()) {
    _container.invalidate(homebrewImagesProvider);
  } else {
    _container.invalidate(tokenImagesProvider(campaignId()));
  }
}

std::shared_ptr<RemoteAssetSource> TokenImagePicker::cache() {
  return homebrew() ? _container.read(homebrewAssetsProvider) : _container.read(campaignAssetsProvider(campaignId()));
}

// Built on the first upload and then reused.
SceneUploads& TokenImagePicker::uploads() {
  if (!_uploads) {
    const std::shared_ptr<const AssetRepository> repository =
        homebrew() ? _container.read(homebrewAssetRepositoryProvider) : _container.read(assetRepositoryProvider);
    _uploads = std::make_shared<SceneUploads>(campaignId(), repository, _container.read(httpClientProvider), cache());
  }
  return *_uploads;
}

// A picture is either finished (bytes, or none after a failure), under way, or not yet asked for.
// The tile is only touched in this call and never kept for the read, since a rebuild may delete it
// meanwhile; a finished read calls `refresh`, and the new tile finds its bytes here.
void TokenImagePicker::load(const QString& assetId, TokenImageTile* tile) {
  if (const auto found = _loaded.find(assetId); found != _loaded.end()) {
    if (found->second) {
      tile->setPicture(*found->second);
    } else {
      tile->setFailed();
    }
    return;
  }
  if (_loading[assetId]) return;
  _loading[assetId] = true;
  const TokenImageKey key{.assetId = assetId, .campaignId = _options.campaignId};
  QCoro::Task<QByteArray> reading = _container.read(tokenImageBytesProvider(key).future());
  const std::shared_ptr<bool> alive = _alive;
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine. Captures would live in the temporary lambda and be gone once the coroutine resumes.
  platform::detach(
      [](TokenImagePicker* self, std::shared_ptr<bool> alive, QCoro::Task<QByteArray> reading,
         TokenImageKey key) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
          bytes = co_await std::move(reading);
        } catch (...) {
          bytes.reset();
        }
        if (!*alive) co_return;
        // A failed read is not kept for the next picker.
        if (!bytes) self->_container.invalidate(tokenImageBytesProvider(key));
        self->_loading[key.assetId] = false;
        // A failure is stored as none, so this picker shows the tile as failed and does not read
        // again on each rebuild.
        self->_loaded[key.assetId] = bytes;
        self->refresh();
      }(this, alive, std::move(reading), key),
      "Reading a token picture", {});
}

void TokenImagePicker::refresh() {
  clearLayoutWidgets(_tiles);
  QLayout* wrap = _tiles->layout();
  const std::optional<QString> current = _options.imageId;
  auto* none = new TokenImageTile({.selected = !current,
                                   .onTap =
                                       [this] {
                                         // The local copy keeps the callback alive while it runs,
                                         // even if the caller destroys the picker in it. The
                                         // selection itself moves only when the caller answers
                                         // with `setImageId`.
                                         const auto onPicked = _options.onPicked;
                                         if (onPicked) onPicked(std::nullopt);
                                       },
                                   .size = kTokenTileSize,
                                   .text = QStringLiteral("None")},
                                  _tiles);
  none->setObjectName(QStringLiteral("token-image-none"));
  wrap->addWidget(none);
  for (const QString& id : shownTokenImages(current, _listed)) {
    const bool listed = std::find(_listed.begin(), _listed.end(), id) != _listed.end();
    // The chosen picture can't be deleted here, nor can one that is missing from the list.
    const bool deletable = listed && id != current;
    auto* tile = new TokenImageTile(
        {.selected = id == current,
         .onTap =
             [this, id] {
               const auto onPicked = _options.onPicked;
               if (onPicked) onPicked(id);
             },
         .onDelete = deletable ? std::function<void()>([this, id] {
           platform::detach(remove(id), "Deleting a token picture", tokenPickerFailure(this));
         })
                               : std::function<void()>(),
         .size = kTokenTileSize},
        _tiles);
    tile->setObjectName(QStringLiteral("token-image-") + id);
    wrap->addWidget(tile);
    load(id, tile);
  }
  _upload = new BrindleButton(_uploading ? QString() : QStringLiteral("Upload"), BrindleButtonKind::outlined, _tiles);
  _upload->setObjectName(QStringLiteral("token-image-upload"));
  _upload->setFixedSize(kTokenTileSize, kTokenTileSize);
  _upload->setIcon(_uploading ? icons::loading : icons::imageUpload);
  if (!_uploading) {
    _upload->setOnPressed([this] { platform::detach(upload(), "Uploading a token picture", tokenPickerFailure(this)); });
  }
  wrap->addWidget(_upload);
}

QCoro::Task<> TokenImagePicker::upload() {
  if (_uploading) co_return;
  const std::shared_ptr<bool> alive = _alive;
  const PickTokenImage pick = _container.read(pickTokenImageProvider);
  const std::optional<QString> path = co_await pick();
  if (!path || !*alive) co_return;
  _uploading = true;
  refresh();
  // Called to fill `_uploads`. The local copy below keeps the uploader alive through the wait,
  // even if the picker goes.
  uploads();
  const std::shared_ptr<SceneUploads> uploader = _uploads;
  std::exception_ptr failure;
  std::optional<QString> uploaded;
  try {
    const QString file = *path;
    uploaded = co_await uploader->uploadTokenImage(file);
  } catch (...) {
    // Held until after the `_alive` check, because showing it needs the picker.
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) {
    showError(this, failure);
  } else if (uploaded) {
    // The new id is not in `_listed` until the list has been read again; if the caller chooses it
    // at once, `shownTokenImages` puts it first meanwhile.
    invalidate();
    const auto onPicked = _options.onPicked;
    if (onPicked) onPicked(*uploaded);
  }
  // Checked again because the callback may have destroyed the picker.
  if (!*alive) co_return;
  _uploading = false;
  refresh();
}

// Takes the id by value: the tile whose handler started this may be rebuilt during the waits, and
// a reference into it would dangle.
QCoro::Task<> TokenImagePicker::remove(QString assetId) {
  const std::shared_ptr<bool> alive = _alive;
  const QString message = homebrew() ? QStringLiteral("Monsters and tokens that show it will show none.")
                                     : QStringLiteral("It can't be deleted while a character or token uses it.");
  const bool confirmed = co_await confirm(this, message, QStringLiteral("Delete this image?"));
  if (!confirmed || !*alive) co_return;
  const std::shared_ptr<const AssetRepository> repository =
      homebrew() ? _container.read(homebrewAssetRepositoryProvider) : _container.read(assetRepositoryProvider);
  const QString scope = campaignId();
  // Holds its own repository, scope and id, so the deletion can finish without the picker. If it
  // throws, the list is not invalidated and the tile stays.
  std::function<QCoro::Task<>()> deletion = [this, alive, repository, scope, assetId]() -> QCoro::Task<> {
    co_await repository->remove(scope, assetId);
    if (*alive) invalidate();
  };
  co_await guarded(this, std::move(deletion));
}

}  // namespace app::characters
