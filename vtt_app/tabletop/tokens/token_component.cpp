/*
 * Keeps a pose, a few timed effects and two texture references for one token, and draws from them.
 * The pose is computed from the shown token whenever the token, cell size or preview changes, and
 * rendering and hit testing read that stored pose. Each frame's update advances the shake and the
 * roof fade, then binds textures again if the wanted image changed or a load finished. Image and
 * art are held by key, and each acquire is matched by a release when its key changes or the
 * component is removed.
 */
#include "vtt_app/tabletop/tokens/token_component.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/saturated_int.h"
#include "vtt_app/tabletop/assets/asset_textures.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/form_badge.h"
#include "vtt_app/tabletop/tokens/token_art.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/tabletop/tokens/token_images.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

namespace {

bool tokenIsDecorated(const tabletop::TokenModel& token) {
  return token.layer() != tabletop::SceneLayer::map && token.layer() != tabletop::SceneLayer::overhead;
}

}  // namespace

TokenComponent::TokenComponent(AssetTextures& textures, const TokenImages& images, tabletop::TokenModel token,
                               double cellSize, TokenLook look)
    : _textures(textures), _images(images), _token(std::move(token)), _cellSize(cellSize), _look(std::move(look)) {
  // A ghost's look is replaced whole, which drops the callbacks and the health source it was
  // given.
  if (_look.ghost) _look = TokenLook{.ghost = true};
  showPose();
}

void TokenComponent::apply(tabletop::TokenModel token, double cellSize) {
  // Most changes move the token: its picture, chosen by these alone, stays.
  const bool samePicture = token.imageAssetId() == _token.imageAssetId() &&
                           token.characterId() == _token.characterId() && token.name() == _token.name();
  _token = std::move(token);
  _cellSize = cellSize;
  showPose();
  if (isMounted() && !samePicture) syncTexture();
  requestRender();
}

void TokenComponent::showPose() {
  // The preview is computed from the stored token on each call, so a change applied during a drag
  // carries into it.
  if (previewPose) {
    _preview = previewPose(_token);
  } else {
    _preview.reset();
  }
  const tabletop::TokenModel& s = shown();
  _position = QPointF(s.position().x(), s.position().y());
  _size = QSizeF(s.width() * _cellSize, s.height() * _cellSize);
  _angle = s.rotation();
  setPriority(base::saturatedInt(s.z()));
  _baseOpacity = _look.ghost || s.visibility() == tabletop::TokenVisibility::gmOnly ? hiddenOpacity : 1.0;
  requestRender();
}

void TokenComponent::startShake() {
  _shake = shakeSeconds;
  requestRender();
}

double TokenComponent::shakeOffset() const {
  if (!(_shake > 0)) return 0;
  const double f = _shake / shakeSeconds;
  // The sine makes two full swings while f falls from 1 to 0 and shrinks them linearly. With a
  // 70-unit cell and 0.07 s left, f is 0.875, the sine is 1 and the shift is 4.9.
  return std::sin((1 - f) * 4 * std::numbers::pi) * f * 0.08 * _cellSize;
}

std::optional<QImage> TokenComponent::image() const {
  if (_loaded) return _loaded;
  if (_art.isNull()) return std::nullopt;
  return _art;
}

QRectF TokenComponent::fitted(QSizeF picture, QSizeF box) {
  if (picture.isEmpty() || box.isEmpty()) return {};
  // The smaller ratio lets the whole picture fit. A 100 × 50 picture in a 70 × 70 box scales by
  // 0.7 to 70 × 35 and starts at (0, 17.5).
  const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
  const QSizeF drawn = picture * scale;
  return {(box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(), drawn.height()};
}

void TokenComponent::paintPicture(QPainter& painter, const QImage& picture, QSizeF box) {
  const QRectF at = fitted(picture.deviceIndependentSize(), box);
  if (at.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Scaled and turned, the raster engine samples every device pixel of a picture through its slowest
  // path: some 30 µs a token at the whole map's zoom and several times that at zoom 1, most of a busy frame.
  // One stamp per picture, size and phase serves them all.
  if (const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter)) {
    const double width = TokenStampCache::quantised(at.width() * frame->scale);
    const double height = TokenStampCache::quantised(at.height() * frame->scale);
    // The rounded size goes into both the drawn extent and the key, so sizes that round alike can
    // share one stamp without differing from it.
    const QRectF extent(-width / 2, -height / 2, width, height);
    const std::string what = StampKey('p')
                                 .add(picture.cacheKey())
                                 .add(TokenStampCache::steps(width))
                                 .add(TokenStampCache::steps(height))
                                 .take();
    if (width > 0 && height > 0 &&
        TokenStampCache::shared().draw(painter, *frame, what, TokenStampCache::deviceCentre(painter, at.center()),
                                       extent, [&](QPainter& stamp) { stamp.drawImage(extent, picture); },
                                       TokenStampCache::maxPictureSide)) {
      return;
    }
  }
  // Reached when the painter yields no stamp frame, a side rounds to zero or the stamp cache
  // declines to draw.
  painter.drawImage(at, picture);
}

void TokenComponent::onMount() {
  // Must be set first, because syncTexture does nothing while unbound.
  _bound = true;
  syncTexture();
}

void TokenComponent::onRemove() {
  releaseTextures();
  _bound = false;
}

// Clearing each key after its release makes a second call release nothing. The pictures go too, so
// image() has none until the next mount.
void TokenComponent::releaseTextures() {
  if (_imageKey) _textures.release(*_imageKey);
  _imageKey.reset();
  _imageLoad = {};
  _loaded.reset();
  _imageSettled = false;
  if (_artKey) _textures.cache().release(*_artKey);
  _artKey.reset();
  _art = {};
}

// Brings the held textures in line with the token: first the image reference, then the art, which
// depends on whether the image is loaded. It can be called at any time, since unchanged keys are
// neither released nor acquired again.
void TokenComponent::syncTexture() {
  if (!_bound) return;
  const std::optional<std::string> imageId = _images.of(_token);
  std::optional<tabletop::AssetKey> wanted;
  if (imageId) wanted = tabletop::AssetKey(*imageId, "image");
  if (wanted != _imageKey) {
    if (_imageKey) _textures.release(*_imageKey);
    _imageKey = std::move(wanted);
    _loaded.reset();
    _imageSettled = false;
    _imageLoad = _imageKey ? _textures.acquire(*_imageKey) : QFuture<QImage>();
  }
  // Asked at once after acquiring, so an image already in the cache shows without any art being
  // made.
  if (_imageKey && !_loaded) {
    _loaded = _textures.imageFor(*_imageKey);
    // A failure also counts as settled; otherwise update would call this again on each frame once
    // the load had finished.
    _imageSettled = _loaded.has_value() || _textures.failed(*_imageKey);
  }
  std::optional<QString> wantedArt;
  if (!_loaded) wantedArt = TokenArt::keyFor(_token.id(), _token.name());
  // A rename that keeps the initials and colour gives the same key, so the art stays.
  if (wantedArt != _artKey) {
    if (_artKey) _textures.cache().release(*_artKey);
    _artKey = std::move(wantedArt);
    _art = {};
    if (_artKey) {
      const std::string id = _token.id();
      const std::string name = _token.name();
      _art = _textures.cache().acquire(*_artKey, [id, name] { return TokenArt::render(id, name); });
    }
  }
  requestRender();
}

// Runs each frame, so the image lookup is asked only when the token has a character and no image
// id of its own. That lookup's answer may change without the token changing, which is why it is
// asked again.
bool TokenComponent::wantsOtherImage() const {
  if (_token.imageAssetId()) return !_imageKey || _imageKey->source() != *_token.imageAssetId();
  if (!_token.characterId() || !_images.characterImage) return _imageKey.has_value();
  const std::optional<std::string> wanted = _images.of(_token);
  return wanted ? !_imageKey || _imageKey->source() != *wanted : _imageKey.has_value();
}

void TokenComponent::ease(double dt) {
  double target = 1;
  if (!_look.ghost && _look.fade && shown().layer() == tabletop::SceneLayer::overhead) target = _look.fade(shown());
  // A NaN target would never equal the fade below and would ask for a repaint on every frame.
  if (!std::isfinite(target)) target = 1;
  if (_roofFade == target) return;
  if (_look.fadeInstantly && _look.fadeInstantly()) {
    _roofFade = target;
  } else {
    // fadeSeconds is the time for the full range from 0 to 1, so a 0.05 s frame moves by 0.25. The
    // min and max land exactly on the target, which lets the equality test above end the fade.
    const double step = dt / fadeSeconds;
    _roofFade = _roofFade < target ? std::min(target, _roofFade + step) : std::max(target, _roofFade - step);
  }
  requestRender();
}

void TokenComponent::update(double dt) {
  if (_shake > 0) {
    _shake = std::max(0.0, _shake - dt);
    requestRender();
  }
  ease(dt);
  // The shake and the fade advance even while unmounted; only texture work needs the binding.
  if (!_bound) return;
  // The image has just arrived (or failed): the art goes, or stays.
  const bool arrived = _imageKey && !_imageSettled && _imageLoad.isFinished();
  if (arrived || wantsOtherImage()) syncTexture();
}

void TokenComponent::render(QPainter& painter) {
  if (!_look.ghost && _look.hidden && _look.hidden(shown().id())) return;
  const QImage& picture = _loaded ? *_loaded : _art;
  if (picture.isNull() || _size.isEmpty()) return;
  const tabletop::TokenModel& s = shown();

  painter.save();
  // Dimmed tokens stand on the map layer, which carries no decorations, so one opacity over the picture
  // draws what a layer at that opacity would.
  if (!_look.ghost && _look.dimmed && _look.dimmed(s)) painter.setOpacity(painter.opacity() * dimmedOpacity);
  // The shake is added before the rotation, so a turned token still shakes sideways in the world.
  // The last shift puts the origin at the box's corner, where the picture and badges expect it.
  painter.translate(_position.x() + shakeOffset(), _position.y());
  painter.rotate(_angle);
  painter.translate(-_size.width() / 2, -_size.height() / 2);

  const double pictureOpacity = _baseOpacity * _roofFade;
  if (pictureOpacity > 0) {
    const double outer = painter.opacity();
    painter.setOpacity(outer * pictureOpacity);
    paintPicture(painter, picture, _size);
    // Restored so that the GM-only and roof opacities affect the picture alone and the decorations
    // keep the outer opacity.
    painter.setOpacity(outer);
  }
  if (!_look.ghost && tokenIsDecorated(s)) {
    ConditionBadges::paint(painter, _size, s.conditions());
    bool healthDrawn = false;
    if (_look.health != nullptr) {
      if (const std::optional<HealthBar> bar = _look.health->of(s)) {
        TokenHealth::paint(painter, _size, *bar);
        healthDrawn = true;
      }
    }
    // Painted after the health bar because it needs to know whether one was drawn.
    if (s.formMonsterId()) FormBadge::paint(painter, _size, healthDrawn);
  }
  painter.restore();
}

bool TokenComponent::containsPoint(const platform::PointerPosition& at) const {
  // The point turned back into the token's unturned frame.
  const QPointF d = QTransform().rotate(-_angle).map(at.world - _position);
  return std::abs(d.x()) <= _size.width() / 2 && std::abs(d.y()) <= _size.height() / 2;
}

}  // namespace app
