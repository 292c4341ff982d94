#pragma once
// One token picture in a picker: a square with a rounded dark box holding the picture (whole, within the
// box), a gold border when selected, and, when it can be deleted, a small "Delete image" button in its
// corner. While the picture loads an icon stands in, and another when it cannot be read.
//
//   auto* tile = new TokenImageTile({.selected = true, .onTap = pick, .onDelete = remove, .size = 72});
//   tile->setPicture(bytes);   // decoded at the tile's size, under the picture allocation limit
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_press.h"

namespace app {

class BrindleIconButton;

struct TokenImageTileOptions {
  bool selected = false;
  std::function<void()> onTap = nullptr;
  std::function<void()> onDelete = nullptr;
  std::optional<QString> tooltip = std::nullopt;
  int size = 72;
  // A text in place of a picture ("None").
  std::optional<QString> text = std::nullopt;
};

class TokenImageTile : public BrindlePress {
  Q_OBJECT

 public:
  enum class Picture { loading, shown, failed };

  explicit TokenImageTile(TokenImageTileOptions options, QWidget* parent = nullptr);

  // Decodes the bytes at the tile's size; bytes that do not decode show the error icon.
  void setPicture(const QByteArray& bytes);
  void setFailed();
  Picture picture() const { return _picture; }
  bool isSelected() const { return _options.selected; }
  BrindleIconButton* deleteButton() const { return _delete; }

  QSize sizeHint() const override { return {_options.size, _options.size}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  TokenImageTileOptions _options;
  Picture _picture = Picture::loading;
  QImage _image;
  BrindleIconButton* _delete = nullptr;
};

}  // namespace app
