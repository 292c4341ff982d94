#pragma once
// The component that draws one token: its own image, its character's, or its initials art, fitted inside
// its box (its size in cells times the cell size), centred on its position, turned by its rotation and
// drawn at priority z; with its condition badges, health bar or mark and wild-shape badge on the token
// layer. GM-only tokens and other users' drag ghosts draw their picture at 0.55, dimmed tokens draw at
// 0.55 altogether, hidden ones not at all; overhead tokens ease toward their roof opacity and a refused
// step shakes the token. While a gesture drags it, the token shown is the gesture's preview.
//
//   auto* piece = layer.insert(std::make_unique<TokenComponent>(textures, images, token, 70, look));
//   piece->apply(moved, 70);
//
// Textures are held by reference in the table's cache while mounted: the image once it has loaded, else
// the art, which tokens with the same initials and colour share. Per frame it does only arithmetic unless
// its image id changed or its image arrived.
#include <QFuture>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/maps/asset_key.h"
#include "tabletop_core/token_model.h"

namespace app {

class AssetTextures;
class TokenHealth;
struct TokenImages;

// What the game tells a token as it draws; an empty callback is not asked. Ghosts take none of them.
struct TokenLook {
  const TokenHealth* health = nullptr;
  std::function<bool(const std::string& id)> hidden = {};
  std::function<bool(const tabletop::TokenModel&)> dimmed = {};
  // Overhead tokens only: the opacity they fade toward now.
  std::function<double(const tabletop::TokenModel&)> fade = {};
  std::function<bool()> fadeInstantly = {};
  // Another user's drag: its picture at 0.55, never hidden, dimmed, faded or decorated.
  bool ghost = false;
};

class TokenComponent final : public platform::Component {
 public:
  static constexpr double hiddenOpacity = 0.55;  // ghosts and GM-only tokens
  static constexpr double dimmedOpacity = 0.55;
  static constexpr double shakeSeconds = 0.08;
  static constexpr double fadeSeconds = 0.2;

  TokenComponent(AssetTextures& textures, const TokenImages& images, tabletop::TokenModel token, double cellSize,
                 TokenLook look = {});

  const tabletop::TokenModel& token() const { return _token; }
  double cellSize() const { return _cellSize; }
  // Stores both, poses the token again and, while mounted, binds its textures again.
  void apply(tabletop::TokenModel token, double cellSize);

  // The token to show in place of the stored one, set and cleared by the gesture controller, which calls
  // `showPose` after; none: the stored one.
  std::function<tabletop::TokenModel(const tabletop::TokenModel&)> previewPose;
  // The preview as last posed.
  const std::optional<tabletop::TokenModel>& preview() const { return _preview; }
  // The preview, else the stored token: everything drawn and hit is of this one.
  const tabletop::TokenModel& shown() const { return _preview ? *_preview : _token; }
  // Poses it again from the shown token.
  void showPose();

  // A refused step: shakes for `shakeSeconds`, from the start again when already shaking.
  void startShake();
  // The seconds of shake left.
  double shake() const { return _shake; }
  double roofFade() const { return _roofFade; }
  double baseOpacity() const { return _baseOpacity; }
  // The horizontal shift of the shake now, in world units.
  double shakeOffset() const;

  const std::optional<tabletop::AssetKey>& imageKey() const { return _imageKey; }
  const std::optional<QString>& artKey() const { return _artKey; }
  // The loaded image, else the art; none before the first mount.
  std::optional<QImage> image() const;
  // Where the picture lies inside the box, keeping its aspect ratio, in the token's local box.
  static QRectF fitted(QSizeF picture, QSizeF box);
  // The picture fitted in a token box of `box` painter units, smoothly scaled.
  static void paintPicture(QPainter& painter, const QImage& picture, QSizeF box);

  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(QPainter& painter) override;
  bool containsPoint(const platform::PointerPosition& at) const override;

 private:
  void syncTexture();
  void releaseTextures();
  bool wantsOtherImage() const;
  void ease(double dt);

  AssetTextures& _textures;
  const TokenImages& _images;
  tabletop::TokenModel _token;
  double _cellSize;
  TokenLook _look;
  std::optional<tabletop::TokenModel> _preview;
  // The pose of the shown token.
  QPointF _position;
  QSizeF _size;
  double _angle = 0;
  double _baseOpacity = 1;
  double _roofFade = 1;
  double _shake = 0;
  bool _bound = false;
  std::optional<tabletop::AssetKey> _imageKey;
  QFuture<QImage> _imageLoad;
  std::optional<QImage> _loaded;
  bool _imageSettled = false;  // the load finished, with a picture or without
  std::optional<QString> _artKey;
  QImage _art;
};

}  // namespace app
