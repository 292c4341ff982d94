#pragma once
// The picture of one campaign member: the initial of its name on a round or square tile, with the member's
// picture laid over it once loaded. Pictures come from other users' addresses: only http and https are
// loaded, through the app's HTTP client, at most `maxPictureBytes`, decoded under an allocation limit; any
// failure leaves the initial.
//
//   auto* avatar = new MemberAvatar(container.read(httpClientProvider), member, 13, AvatarShape::round, row);
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "vtt_app/api/http_transfer.h"
#include "vtt_app/campaigns/membership.h"

class QNetworkAccessManager;

namespace app {

enum class AvatarShape { round, square };

class MemberAvatar final : public QWidget {
 public:
  static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;

  // `radius` is the circle's radius or half the square's side. Without an HTTP client no picture is loaded.
  MemberAvatar(std::shared_ptr<QNetworkAccessManager> http, CampaignMember member, int radius, AvatarShape shape,
               QWidget* parent = nullptr);
  ~MemberAvatar() override;

  const CampaignMember& member() const { return _member; }
  bool hasPicture() const { return !_picture.isNull(); }

  // The first grapheme of the trimmed name, upper-cased; "?" for a blank name.
  static QString initialOf(const QString& displayName);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static QCoro::Task<> load(QPointer<MemberAvatar> self, std::shared_ptr<QNetworkAccessManager> http, QString url,
                            std::shared_ptr<HttpTransferStop> stop);

  std::shared_ptr<QNetworkAccessManager> _http;
  CampaignMember _member;
  int _radius;
  AvatarShape _shape;
  QImage _picture;
  std::shared_ptr<HttpTransferStop> _loading = std::make_shared<HttpTransferStop>();
};

}  // namespace app
