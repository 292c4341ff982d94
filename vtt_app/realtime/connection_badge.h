#pragma once
// The small coloured label of a realtime connection that the live table and the character sheet show: the
// status dot (icon 0xE065 at 10), a gap of 6 and the label, with the explanation as the tooltip. It follows
// a session's status and last error.
//
//   auto* badge = new app::ConnectionBadge(session->status(), session->lastError(), parent);
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace badge_colors {
inline constexpr QColor live = argb(0xFF5BB974);     // green
inline constexpr QColor pending = argb(0xFFE0A63A);  // amber: syncing, reconnecting
inline constexpr QColor down = argb(0xFFE5635A);     // red: refused, offline
}  // namespace badge_colors

class ConnectionBadge final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int glyphSize = 10;
  static constexpr int gap = 6;

  ConnectionBadge(std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status,
                  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError,
                  QWidget* parent = nullptr);

  // "Live", "Syncing…", "Reconnecting…", "Disconnected", "Offline".
  static QString labelOf(RealtimeStatus status);
  static QColor colorOf(RealtimeStatus status);
  // For a refusal, the detail of the service's problem when the last error is one.
  static QString tooltipOf(RealtimeStatus status, const std::exception_ptr& lastError);

  QString label() const { return labelOf(_status); }
  QColor color() const { return colorOf(_status); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> _statusSource;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> _errorSource;
  platform::Subscription _statusListening;
  platform::Subscription _errorListening;
  RealtimeStatus _status = RealtimeStatus::offline;
};

}  // namespace app
