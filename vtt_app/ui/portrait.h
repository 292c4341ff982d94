#pragma once
// The small picture of a creature or character: its token picture covering the box, else the upper-cased
// first letter (a whole grapheme) of its name, "?" for a blank name, else the broken-picture glyph when the
// picture could not be read, else an icon. A rounded square with a dark fill and a thin border, or a circle
// (the character rail's).
//
//   auto* face = new Portrait({.campaignId = id, .imageAssetId = asset, .size = 20, .name = name,
//                              .fallbackIcon = icons::creature}, row);
//   face->setSource(&container);   // reads the picture through `portraitBytesProvider`
//
// The picture is decoded at the drawn size (the device pixel ratio × `size`), again only when that changes;
// a new asset id keeps the old picture on screen until the new one has loaded.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"

namespace app {

// What a portrait hears while its picture's bytes are read.
struct PortraitBytes {
  enum class State { loading, loaded, failed };
  State state = State::loading;
  QByteArray bytes = {};
  friend bool operator==(const PortraitBytes&, const PortraitBytes&) = default;
};

// Watches the bytes of a picture asset (asset id; campaign id, none for the user's homebrew assets), telling
// the callback now and on every change. The asset area fills it at start-up; none reads no pictures.
using PortraitBytesSource = std::function<platform::Subscription(
    platform::ProviderContainer&, const QString& assetId, const std::optional<QString>& campaignId,
    std::function<void(const PortraitBytes&)>)>;
inline const platform::Provider<PortraitBytesSource> portraitBytesProvider{
    [](platform::Ref&) { return PortraitBytesSource{}; }};

struct PortraitSpec {
  std::optional<QString> campaignId = std::nullopt;
  std::optional<QString> imageAssetId = std::nullopt;
  int size = 24;
  std::optional<QString> name = std::nullopt;
  std::optional<char32_t> fallbackIcon = std::nullopt;
  // A circle with this border colour in place of the rounded square.
  std::optional<QColor> ring = std::nullopt;
  friend bool operator==(const PortraitSpec&, const PortraitSpec&) = default;
};

class Portrait final : public QWidget {
 public:
  enum class Shows { picture, letter, broken, icon };

  explicit Portrait(PortraitSpec spec, QWidget* parent = nullptr);
  // A picture the caller already holds (none: the letter).
  Portrait(std::optional<QImage> picture, QString name, int size, QWidget* parent = nullptr);

  // Where pictures by asset id are read; none reads none.
  void setSource(platform::ProviderContainer* container);
  // Changes what it shows in place; the same spec changes nothing.
  void setSpec(PortraitSpec spec);
  const PortraitSpec& spec() const { return _spec; }
  void setPicture(std::optional<QImage> picture);
  void setName(QString name);

  Shows shows() const;
  bool hasPicture() const { return shows() == Shows::picture; }
  // The trimmed name's first grapheme, upper-cased; "?" for a blank name; none without a name.
  static std::optional<QString> letterOf(const std::optional<QString>& name);
  static QString initialOf(const QString& name) { return *letterOf(name); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void watch();
  void heard(const PortraitBytes& bytes);
  const QImage& pictureAt(int width);

  PortraitSpec _spec;
  platform::ProviderContainer* _container = nullptr;
  platform::Subscription _watching;
  QByteArray _bytes;
  QImage _decoded;
  std::optional<QImage> _given;
  bool _failed = false;
};

}  // namespace app
