#pragma once
// Chooses the picture a character's or a monster's tokens show: none, or one of the token pictures uploaded
// to the user's homebrew (no campaign id) or to a campaign. It also uploads a picture from a file and picks
// it at once, and deletes an uploaded one after asking. It only reports the choice; the caller stores it.
//
//   auto* picker = new TokenImagePicker(container, {.label = QStringLiteral("Token image"),
//                                                   .help = QStringLiteral("Shown on your tokens on the table."),
//                                                   .imageId = current, .onPicked = [this](auto id) { keep(id); }});
//
// Each picture is read once for the life of the picker, through the scope's shared asset source.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/assets/asset_repository.h"

namespace app {
class BrindleButton;
class RemoteAssetSource;
class SceneUploads;
class TokenImageTile;
}  // namespace app

namespace app::characters {

// Picks one picture file: its path, or none when the user cancels.
using PickTokenImage = std::function<QCoro::Task<std::optional<QString>>()>;
// The system's chooser with the one type group "Images" (png, jpg, jpeg, webp).
extern const platform::Provider<PickTokenImage> pickTokenImageProvider;

struct TokenImagePickerOptions {
  std::optional<QString> campaignId = std::nullopt;
  std::optional<QString> label = std::nullopt;
  QString help = {};
  std::optional<QString> imageId = std::nullopt;
  std::function<void(std::optional<QString>)> onPicked = nullptr;
};

// The ids shown after "None": the current picture first when it is set and not listed, then the listed ones.
std::vector<QString> shownTokenImages(const std::optional<QString>& imageId, const std::vector<QString>& listed);

class TokenImagePicker : public QWidget {
  Q_OBJECT

 public:
  TokenImagePicker(platform::ProviderContainer& container, TokenImagePickerOptions options, QWidget* parent = nullptr);
  ~TokenImagePicker() override;

  // The caller's new choice; the picture loads stay.
  void setImageId(std::optional<QString> imageId);
  const TokenImagePickerOptions& options() const { return _options; }
  bool isUploading() const { return _uploading; }
  const std::vector<QString>& listed() const { return _listed; }

  QCoro::Task<> upload();
  QCoro::Task<> remove(QString assetId);

 private:
  bool homebrew() const { return !_options.campaignId; }
  QString campaignId() const { return _options.campaignId.value_or(QString()); }
  void listChanged(const platform::AsyncValue<std::vector<AssetSummary>>& value);
  void invalidate();
  void refresh();
  void load(const QString& assetId, TokenImageTile* tile);
  std::shared_ptr<RemoteAssetSource> cache();
  SceneUploads& uploads();

  platform::ProviderContainer& _container;
  TokenImagePickerOptions _options;
  std::vector<QString> _listed;
  bool _uploading = false;
  std::shared_ptr<SceneUploads> _uploads;
  // The bytes read of each picture, or none once a read failed; a read under way has an entry of its own.
  std::map<QString, std::optional<QByteArray>> _loaded;
  std::map<QString, bool> _loading;
  QWidget* _tiles;
  BrindleButton* _upload = nullptr;
  platform::Subscription _list;
  platform::Subscription _source;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app::characters
