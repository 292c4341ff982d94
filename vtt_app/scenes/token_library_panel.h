#pragma once
// The GM's "Images" section of the Library: the campaign's token pictures as a wrap of tiles with an upload
// button. A picture dragged onto the map, or clicked, becomes a token or a prop there ("library.placeAs",
// a setting of this device: "token", "map" or "overhead"); a Shift-click gives it to the selected tokens.
//
//   auto* images = new TokenLibraryPanel({.game = game, .uploads = uploads, .container = container});
//
// The card is laid out again only when what it shows changed (the list, the layer, the selection's count
// and shared picture), not on every token move; it loads the list afresh each time it comes back into view.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/scene_layer.h"
#include "tabletop_core/world_point.h"
#include "vtt_app/assets/asset_repository.h"

namespace app {

class SceneUploads;
class TabletopGame;
class TokenImageTile;

struct TokenLibraryHost {
  TabletopGame& game;
  std::shared_ptr<SceneUploads> uploads;
  platform::ProviderContainer& container;
  // The file to upload; none: the system's chooser.
  std::function<QCoro::Task<std::optional<QString>>()> chooseFile = {};
  // Asks before deleting; none: the app's confirmation dialog.
  std::function<QCoro::Task<bool>(QWidget* context, QString title)> confirmDelete = {};
};

class TokenLibraryPanel final : public QWidget {
 public:
  static constexpr int cardWidth = 280;
  static constexpr int tileSize = 56;

  explicit TokenLibraryPanel(TokenLibraryHost host, QWidget* parent = nullptr);
  ~TokenLibraryPanel() override;

  // The layer "library.placeAs" names; anything else is the token layer.
  static tabletop::SceneLayer placeAs(const std::optional<QString>& setting);
  // The one picture every selected thing shows; none when they differ or one shows none.
  static std::optional<std::string> sharedImage(TabletopGame& game);

  // Creates the token or prop of the picture at the point.
  void place(const AssetSummary& picture, tabletop::WorldPoint point);
  // A click on a tile: with Shift and a selection, the selected tokens get the picture; else it is placed in
  // the middle of the view.
  void pick(const AssetSummary& picture, bool shift);
  void refresh();
  QCoro::Task<> upload();
  QCoro::Task<> remove(AssetSummary picture);
  bool uploading() const { return _uploading; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Shown {
    bool loaded = false;
    std::optional<QString> failure;
    std::vector<AssetSummary> pictures;
    tabletop::SceneLayer layer = tabletop::SceneLayer::token;
    std::size_t selected = 0;
    std::optional<std::string> shared;
    bool uploading = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  Shown now() const;
  void rebuild();
  void build();
  QWidget* tileOf(const AssetSummary& picture, bool selected, QWidget* parent);
  void bytesOf(const QString& assetId, TokenImageTile* tile);

  TokenLibraryHost _host;
  std::optional<Shown> _shown;
  bool _uploading = false;
  bool _visible = false;
  QWidget* _card = nullptr;
  std::map<QString, std::shared_ptr<std::optional<QByteArray>>> _bytes;
  std::map<QString, std::vector<QPointer<TokenImageTile>>> _waiting;
  platform::Subscription _list;
  platform::Subscription _selection;
  platform::Subscription _scene;
  platform::Subscription _settings;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
