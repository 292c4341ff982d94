#pragma once
// A small square picture of a token or creature: its picture filling the square when there is one, else the
// first character of its name on a plain tile.
//
//   auto* face = new Portrait(image, QStringLiteral("Goblin"), 24, row);   // image: a loaded QImage or none
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace app {

class Portrait final : public QWidget {
 public:
  Portrait(std::optional<QImage> picture, QString name, int size, QWidget* parent = nullptr);

  void setPicture(std::optional<QImage> picture);
  void setName(QString name);
  bool hasPicture() const { return _picture.has_value() && !_picture->isNull(); }
  // The trimmed name's first character, upper-cased; "?" for a blank name.
  static QString initialOf(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QImage> _picture;
  QString _name;
};

}  // namespace app
