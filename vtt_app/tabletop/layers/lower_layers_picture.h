#pragma once
// The layers below the lighting (map, grid, drawings, walls, tokens, props, effects) kept as one picture of
// the view while nothing they draw changes. The darkness is laid over the whole 4K frame every frame its
// smoke drifts or a torch flickers; with the picture the frame is written once, the picture and the
// darkness together, instead of the map copied in, the walls' tiles blended, the grid laid and then the
// darkness read back and written again.
//
//   LowerLayersKey key = ...;                     // what the layers draw from, this frame
//   if (!picture.holds(key)) { QImage& image = picture.begin(pixels, ratio); ...draw...; picture.made(key, settled); }
//   LowerLayersPicture::HandOff handOff{&picture.image(), frame};   // the lighting lays it with its darkness
//
// The key counts every change the layers' components tell (`platform::Component::drawnChanges`) and what they
// read from the game (`TabletopGame::drawnInputChanges`), with the view's transform and size.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace app {

struct LowerLayersKey {
  // Each lower layer's drawn changes, bottom to top.
  std::array<std::uint64_t, 7> layers{};
  std::uint64_t inputs = 0;
  std::uint64_t icons = 0;
  QTransform toDevice;
  QSize pixels;
  int hints = 0;
  // What the fog leaves showing and the map covers, which the layers are kept to.
  std::optional<QRect> shown;
  QRect covered;
  friend bool operator==(const LowerLayersKey&, const LowerLayersKey&) = default;
};

class LowerLayersPicture {
 public:
  // The picture handed to the layer that lays it onto the frame: `laid` once it is there, `merged` when it
  // was laid in the same pass as that layer's own pixels.
  struct HandOff {
    const QImage* picture = nullptr;
    QImage* frame = nullptr;
    bool laid = false;
    bool merged = false;
    // Copies the picture onto the frame unless it is laid already.
    void lay();
  };

  // Whether the picture shows the layers as `key` draws them.
  bool holds(const LowerLayersKey& key) const { return _key && *_key == key; }
  // The picture to draw the layers into, of `pixels` at `ratio`; its old pixels stay until drawn over.
  QImage& begin(QSize pixels, qreal ratio);
  // The layers were drawn for `key`. Only a picture drawn while the view and the layers stood still since the
  // frame before (`settled`) stands in for them later: layers that keep tiles draw those only once the view
  // held, and their first frame after a change may differ from later ones by rounding.
  void made(const LowerLayersKey& key, bool settled);
  void forget();
  const QImage& image() const { return _image; }
  // Pictures drawn so far.
  std::size_t drawn() const { return _drawn; }

 private:
  QImage _image;
  std::optional<LowerLayersKey> _key;
  std::size_t _drawn = 0;
};

}  // namespace app
