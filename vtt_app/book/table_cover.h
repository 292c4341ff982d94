#pragma once
// What covers the map while something is on the table: the `TablePicture` of the on-table record over
// the whole table, fading in while it slides up 8 pixels (250 ms), fading out when the record goes (200 ms),
// and cross-fading (200 ms) to a fresh view when another source is shown. While it fades out it lets every
// click through to the map.
//
//   auto* cover = new TableCover(&container, campaignId, controller, table);
//   cover->setRecord(state.onTable());   // none: fade out
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_protocol/table_show.h"

class QVariantAnimation;
class QGraphicsOpacityEffect;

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
  void resizeEvent(QResizeEvent* event) override;

 private:
  void runTo(double target);
  void apply();
  void crossFadeTo(const protocol::OnTableDto& record);
  void endCrossFade();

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
  QGraphicsOpacityEffect* _coverEffect = nullptr;
  QGraphicsOpacityEffect* _currentEffect = nullptr;
  QGraphicsOpacityEffect* _leavingEffect = nullptr;
};

}  // namespace app
