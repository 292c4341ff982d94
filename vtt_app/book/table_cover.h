#pragma once
// What covers the map while something is on the table: the `TablePicture` of the on-table record over
// the whole table, fading in while it slides up 8 pixels (250 ms), fading out when the record goes (200 ms),
// and cross-fading (200 ms) to a fresh view when another source is shown. While it fades out it lets every
// click through to the map. Shown and settled it is opaque, so the map under it is not drawn at all; a fade
// blends a picture of the view kept at the fade's start over the map, and the view draws itself again as
// soon as what it shows changes.
//
//   auto* cover = new TableCover(&container, campaignId, controller, table);
//   cover->setRecord(state.onTable());   // none: fade out
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_protocol/table_show.h"

class QVariantAnimation;

namespace app {

class TablePicture;
class TablePictureController;

class TableCover final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int fadeIn = 250;   // ms
  static constexpr int fadeOut = 200;  // ms
  static constexpr int crossFade = 200;
  static constexpr double slide = 8;

  // `container` and `controller` must outlive the cover; a cover made with a record shows it at once.
  TableCover(platform::ProviderContainer* container, QString campaignId, TablePictureController& controller,
             std::optional<protocol::OnTableDto> record = std::nullopt, QWidget* parent = nullptr);
  ~TableCover() override;

  void setRecord(std::optional<protocol::OnTableDto> record);
  const std::optional<protocol::OnTableDto>& record() const { return _record; }
  // The last record that was not none, shown while the cover fades out.
  const std::optional<protocol::OnTableDto>& remembered() const { return _remembered; }

  // The fade's value, 0 (gone) … 1 (shown), before its curve.
  double value() const { return _value; }
  // Whether the cover draws anything.
  bool covering() const { return _value > 0 && _remembered.has_value(); }
  // Whether it hides everything under it: shown, not fading or cross-fading.
  bool hidesMap() const;
  // Whether this step of a fade is drawn from the view's kept picture.
  bool drawsStill() const { return _stillOf != nullptr; }
  // The view of the remembered record (the incoming one during a cross-fade), none when there is none.
  TablePicture* picture() const { return _current; }
  // The view fading out during a cross-fade, else none.
  TablePicture* leaving() const { return _leaving; }

  // "<kind's wire name>:<source id>": a new key gets a new view.
  static QString keyOf(const protocol::OnTableDto& record);

 signals:
  // The fade in or out ended (tests and the table wait for it).
  void settled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void runTo(double target);
  void apply();
  void crossFadeTo(const protocol::OnTableDto& record);
  void endCrossFade();
  // The fade's value through its ease-out curve.
  double coverOpacity() const;
  double coverDrop() const;
  void keepStill();
  void dropStill();

  platform::ProviderContainer* _container;
  QString _campaignId;
  TablePictureController& _controller;
  std::optional<protocol::OnTableDto> _record;
  std::optional<protocol::OnTableDto> _remembered;
  double _value = 0;
  bool _forward = false;
  QVariantAnimation* _fade = nullptr;
  QVariantAnimation* _switch = nullptr;
  TablePicture* _current = nullptr;
  TablePicture* _leaving = nullptr;
  // The view as it looked when the fade began (drawn at full opacity, not dropped), and the view whose own
  // drawing it stands in for; none while the view draws itself.
  QPixmap _still;
  QPointer<TablePicture> _stillOf;
  // The view changed during this fade: it draws itself until the fade ends.
  bool _stillSpent = false;
};

}  // namespace app
