#pragma once
// A person's round face in the hall (the card's faces, the profile chip): the initial of the name, with
// the person's picture laid over it once loaded, optionally in a ring. Addresses come from other users:
// they are fetched only as web pictures (`fetchWebPicture`), and any failure leaves the initial.
//
//   auto* face = new PersonAvatar(http, face.displayName(), face.avatarUrl(), 19, palette::canvas, foot);
#include <qcoro/qcorotask.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "vtt_app/api/http_transfer.h"

namespace app {

class PersonAvatar final : public QWidget {
 public:
  static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;
  static constexpr double ringWidth = 1.5;

  // `size` is the circle's diameter; a ring makes the avatar `size` + 3 across.
  PersonAvatar(std::shared_ptr<QNetworkAccessManager> http, QString displayName, std::optional<QString> pictureUrl,
               double size, std::optional<QColor> ring = std::nullopt, QWidget* parent = nullptr);
  ~PersonAvatar() override;

  const QString& displayName() const { return _name; }
  bool hasPicture() const { return !_picture.isNull(); }
  double outerSize() const { return _size + (_ring ? 2 * ringWidth : 0); }

  QSize sizeHint() const override;
  // The initial's face; none: the body face at 45 % of the circle.
  void setInitialFont(std::optional<QFont> font) {
    _initialFont = std::move(font);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<> load(QPointer<PersonAvatar> self, std::shared_ptr<QNetworkAccessManager> http, QString url,
                            std::shared_ptr<HttpTransferStop> stop);

  QString _name;
  double _size;
  std::optional<QColor> _ring;
  QImage _picture;
  std::optional<QFont> _initialFont;
  std::shared_ptr<HttpTransferStop> _loading = std::make_shared<HttpTransferStop>();
};

}  // namespace app
