/*
 * Draws a status dot with a label and keeps both in step with a connection. Changes of either
 * source lead to refresh(), which stores the status and rebuilds the tooltip, while the size hint
 * and the painting work from that stored status. Label, colour and tooltip are static functions of
 * the status, so they can be used without a widget.
 */
#include "vtt_app/realtime/brindle_connection_badge.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "vtt_app/api/api_problem.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/envelope.h"

namespace app {

std::optional<QString> connectionProblemDetail(const std::exception_ptr& error) {
  // rethrow_exception() must not be given a null pointer. Rethrowing is how the type is found; any
  // type other than the two problems gives nullopt, and the caller picks its own text.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return problem.detail();
  } catch (const protocol::Problem& problem) {
    return QString::fromStdString(problem.detail());
  } catch (...) {
    return std::nullopt;
  }
}

const BrindleConnectionBadgeStyle& BrindleConnectionBadgeStyle::standard() {
  // Built on the first call and kept, so the label style is taken from the theme once. The glyph
  // size and gap keep their defaults.
  static const BrindleConnectionBadgeStyle style{.live = palette::success,
                                                 .pending = palette::warning,
                                                 .down = palette::error,
                                                 .label = appTheme().text.labelMedium};
  return style;
}

BrindleConnectionBadge::BrindleConnectionBadge(
    std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status,
    std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError, QWidget* parent,
    const BrindleConnectionBadgeStyle& style)
    : QWidget(parent), _style(style), _statusSource(std::move(status)), _errorSource(std::move(lastError)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (_statusSource) _statusListening = _statusSource->listen([this](const RealtimeStatus&) { refresh(); });
  if (_errorSource) _errorListening = _errorSource->listen([this](const std::exception_ptr&) { refresh(); });
  // Takes the current values once, so the badge is right even when neither source changes
  // afterwards.
  refresh();
}

QString BrindleConnectionBadge::labelOf(RealtimeStatus status) {
  switch (status) {
    case RealtimeStatus::live:
      return QStringLiteral("Live");
    case RealtimeStatus::syncing:
      return QStringLiteral("Syncing…");
    case RealtimeStatus::connecting:
      return QStringLiteral("Reconnecting…");
    case RealtimeStatus::refused:
      return QStringLiteral("Disconnected");
    case RealtimeStatus::offline:
      return QStringLiteral("Offline");
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // here when a status is added.
  return QStringLiteral("Offline");
}

QColor BrindleConnectionBadge::colorOf(RealtimeStatus status, const BrindleConnectionBadgeStyle& style) {
  switch (status) {
    case RealtimeStatus::live:
      return style.live;
    case RealtimeStatus::syncing:
    case RealtimeStatus::connecting:
      return style.pending;
    case RealtimeStatus::refused:
    case RealtimeStatus::offline:
      return style.down;
  }
  return style.down;
}

QString BrindleConnectionBadge::tooltipOf(RealtimeStatus status, const std::exception_ptr& lastError) {
  switch (status) {
    case RealtimeStatus::live:
      return QStringLiteral("Changes are saved as you make them");
    case RealtimeStatus::syncing:
      return QStringLiteral("Catching up with the server");
    case RealtimeStatus::connecting:
      return QStringLiteral("Changes are not saved until the server is back");
    case RealtimeStatus::refused:
      // The only status that looks at the error, so an old error doesn't show in the tooltip of
      // another one.
      return connectionProblemDetail(lastError).value_or(QStringLiteral("The server refused the connection"));
    case RealtimeStatus::offline:
      return QStringLiteral("Not connected to the server");
  }
  return QStringLiteral("Not connected to the server");
}

void BrindleConnectionBadge::refresh() {
  const RealtimeStatus next = _statusSource ? _statusSource->value() : RealtimeStatus::offline;
  // Compared before _status is overwritten. The label is the only part of the width that changes,
  // and the fixed size policy makes the layout depend on the new hint.
  const bool resized = labelOf(next) != labelOf(_status);
  _status = next;
  setToolTip(tooltipOf(_status, _errorSource ? _errorSource->value() : nullptr));
  if (resized) updateGeometry();
  update();
}

QSize BrindleConnectionBadge::sizeHint() const {
  const TextStyle& style = _style.label;
  const QFontMetricsF metrics(style.font());
  const double width = _style.glyphSize + _style.gap + metrics.horizontalAdvance(label());
  const double height = std::max<double>(_style.glyphSize, std::max(style.lineHeight(), metrics.height()));
  // Rounded up so that the text isn't cut: 10 + 6 + 24.3 gives 41, not 40.
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BrindleConnectionBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF area = rect();
  const QColor status = color();
  const double glyph = _style.glyphSize;
  // Centred vertically: in a height of 16 a glyph of 10 starts at 3.
  paintIcon(painter, icons::statusDot, QRectF(0, (area.height() - glyph) / 2.0, glyph, glyph), status);
  const TextStyle& style = _style.label;
  painter.setFont(style.font());
  painter.setPen(style.color);
  const double start = glyph + _style.gap;
  // A widget narrower than 16 gets an empty text area instead of a negative width.
  const QRectF text(start, 0, std::max(0.0, area.width() - start), area.height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label());
}

}  // namespace app
