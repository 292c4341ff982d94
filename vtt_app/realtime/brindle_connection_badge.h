#pragma once
// The small coloured label of a realtime connection that the live table and the character sheet show: the
// status dot (icon 0xE065 at 10), a gap of 6 and the label, with the explanation as the tooltip. It follows
// a session's status and last error.
//
//   auto* badge = new app::BrindleConnectionBadge(session->status(), session->lastError(), parent);
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleConnectionBadgeStyle {
  QColor live, pending, down;  // the dot: live; syncing and reconnecting; refused and offline
  TextStyle label;
  int glyphSize = 10;
  int gap = 6;

  static const BrindleConnectionBadgeStyle& standard();
};

class BrindleConnectionBadge final : public QWidget {
  Q_OBJECT

 public:
  BrindleConnectionBadge(std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status,
                         std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError,
                         QWidget* parent = nullptr,
                         const BrindleConnectionBadgeStyle& style = BrindleConnectionBadgeStyle::standard());

  // "Live", "Syncing…", "Reconnecting…", "Disconnected", "Offline".
  static QString labelOf(RealtimeStatus status);
  static QColor colorOf(RealtimeStatus status,
                        const BrindleConnectionBadgeStyle& style = BrindleConnectionBadgeStyle::standard());
  // For a refusal, the detail of the service's problem when the last error is one.
  static QString tooltipOf(RealtimeStatus status, const std::exception_ptr& lastError);

  QString label() const { return labelOf(_status); }
  QColor color() const { return colorOf(_status, _style); }
  const BrindleConnectionBadgeStyle& style() const { return _style; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  BrindleConnectionBadgeStyle _style;

  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> _statusSource;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> _errorSource;
  platform::Subscription _statusListening;
  platform::Subscription _errorListening;
  RealtimeStatus _status = RealtimeStatus::offline;
};

// The detail text of a problem the service or the realtime side sent, when the error is one.
std::optional<QString> connectionProblemDetail(const std::exception_ptr& error);

}  // namespace app
