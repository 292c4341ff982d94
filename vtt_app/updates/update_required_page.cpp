#include "vtt_app/updates/update_required_page.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/updates/decorative_text.h"
#include "vtt_app/updates/latest_update.h"
#include "vtt_app/updates/restart_to_update.h"
#include "vtt_app/updates/update_downloader.h"
#include "vtt_app/updates/update_flow.h"
#include "vtt_app/updates/update_text.h"

namespace app {

namespace {

constexpr double runningBarShare = 0.3;  // of the track, for the running bar's moving part

platform::FailureSink updatePageSink() { return AppLog::shared().failureSink(QStringLiteral("update")); }

}  // namespace

const UpdateProgressStyle& UpdateProgressStyle::standard() {
  static const UpdateProgressStyle style = [] {
    UpdateProgressStyle s;
    s.track = palette::secondaryContainer;
    s.fill = palette::secondary;
    s.label = appTheme().text.bodyMedium.withColor(palette::secondary);
    return s;
  }();
  return style;
}

UpdateRequiredProgress::UpdateRequiredProgress(QWidget* parent, const UpdateProgressStyle& style)
    : QWidget(parent), _style(style), _label(new DecorativeText({}, style.label, Qt::AlignHCenter, this)) {
  setMinimumHeight(_style.minHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _sweep = new QVariantAnimation(this);
  _sweep->setStartValue(0.0);
  _sweep->setEndValue(1.0);
  _sweep->setDuration(_style.cycle);
  _sweep->setLoopCount(-1);
  connect(_sweep, &QVariantAnimation::valueChanged, this, [this] { update(barRect()); });
}

void UpdateRequiredProgress::setProgress(const QString& label, std::optional<double> value) {
  if (value) value = std::clamp(*value, 0.0, 1.0);
  const bool renamed = label != _label->text();
  _label->setText(label);
  _value = value;
  if (renamed) {
    setAccessibleName(label);
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  const int labelHeight = _label->heightForWidth(std::max(1, width()));
  setFixedHeight(std::max(_style.minHeight, labelHeight + _style.gap + _style.barHeight));
  follow();
  resizeEvent(nullptr);
  update();
}

QString UpdateRequiredProgress::label() const { return _label->text(); }

bool UpdateRequiredProgress::running() const { return _sweep->state() == QAbstractAnimation::Running; }

void UpdateRequiredProgress::follow() {
  const bool run = !_value && isVisible() && !BrindleMotion::reduced(this);
  if (run && _sweep->state() != QAbstractAnimation::Running) _sweep->start();
  if (!run && _sweep->state() == QAbstractAnimation::Running) _sweep->stop();
}

QRect UpdateRequiredProgress::barRect() const {
  const int labelHeight = _label->heightForWidth(std::max(1, width()));
  const int content = labelHeight + _style.gap + _style.barHeight;
  const int top = std::max(0, (height() - content) / 2) + labelHeight + _style.gap;
  return {0, top, width(), _style.barHeight};
}

void UpdateRequiredProgress::resizeEvent(QResizeEvent*) {
  const int labelHeight = _label->heightForWidth(std::max(1, width()));
  const QRect bar = barRect();
  _label->setGeometry(0, bar.top() - _style.gap - labelHeight, width(), labelHeight);
}

void UpdateRequiredProgress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  follow();
}

void UpdateRequiredProgress::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _sweep->stop();
}

void UpdateRequiredProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF bar = barRect();
  QPainterPath track;
  track.addRoundedRect(bar, _style.radius, _style.radius);
  painter.fillPath(track, _style.track);
  QRectF filled;
  if (_value) {
    filled = QRectF(bar.left(), bar.top(), bar.width() * *_value, bar.height());
  } else if (running()) {
    const double share = bar.width() * runningBarShare;
    const double at = _sweep->currentValue().toDouble() * (bar.width() + share) - share;
    filled = QRectF(bar.left() + at, bar.top(), share, bar.height()).intersected(bar);
  }
  if (filled.width() <= 0) return;
  painter.setClipPath(track);
  QPainterPath fill;
  fill.addRoundedRect(filled, _style.radius, _style.radius);
  painter.fillPath(fill, _style.fill);
}

UpdateRequiredPage::UpdateRequiredPage(platform::ProviderContainer& container, ApiProblem problem, QWidget* parent)
    : TitleScreen({}, 440, parent), _container(container), _problem(std::move(problem)) {
  setObjectName(QStringLiteral("update-required"));
  build();
  _state = container.listen(updateStateProvider, [this](const UpdateState& state) { refresh(state); });
  refresh(container.read(updateStateProvider));
  // Right away rather than at the first scheduled check, while nothing is known yet.
  QTimer::singleShot(0, this, [this] {
    if (!std::holds_alternative<NoUpdate>(_container.read(updateStateProvider))) return;
    platform::detach(_container.read(latestUpdateProvider.notifier()).check(), "Checking for updates",
                     updatePageSink());
  });
}

void UpdateRequiredPage::build() {
  const TextTheme& text = appTheme().text;
  const TextStyle muted = text.bodyLarge.withColor(palette::secondary);
  TitlePanel* box = panel();
  box->addWidget(new DecorativeText(QStringLiteral("Brindlemoor"), AppFonts::title(22, palette::primary)));
  box->addSpace(8);
  box->addWidget(new TitleHeading(QStringLiteral("Update required"), 30, palette::onSurface));
  box->addWidget(new GiltRule);
  QLabel* detail = updateText(_problem.detail(), muted);
  detail->setObjectName(QStringLiteral("update-required-detail"));
  box->addWidget(detail);
  const QString running = _container.read(currentVersionProvider);
  if (AppVersion::tryParse(running)) {
    box->addSpace(8);
    QLabel* version = updateText(QStringLiteral("You have Brindlemoor %1.").arg(running), muted);
    version->setObjectName(QStringLiteral("update-required-version"));
    box->addWidget(version);
  }
  box->addSpace(28);

  auto* actions = new QWidget(box);
  auto* column = new QVBoxLayout(actions);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  _progress = new UpdateRequiredProgress(actions);
  column->addWidget(_progress);

  const auto primary = [&](const QString& label, const QString& key, std::function<void()> action) {
    auto* button = new TitlePrimaryButton(label, false, actions);
    button->setObjectName(key);
    button->setOnPressed(std::move(action));
    column->addWidget(button);
    return button;
  };
  const auto openDownloadPage = [this] {
    platform::detach(_container.read(updateStateProvider.notifier()).openDownloadPage(), "Opening the download page",
                     updatePageSink());
  };
  _install = primary(QStringLiteral("Download and install"), QStringLiteral("update-required-install"), [this] {
    platform::detach(_container.read(updateStateProvider.notifier()).download(), "Downloading an update",
                     updatePageSink());
  });
  _restart = primary(QStringLiteral("Restart now"), QStringLiteral("update-required-restart"), [this] {
    platform::detach(restartToUpdate(this, _container), "Restarting to update", updatePageSink());
  });
  _onlyDownloadPage =
      primary(QStringLiteral("Download page"), QStringLiteral("update-required-download-page"), openDownloadPage);

  _failure = updateText({}, text.bodyMedium.withColor(palette::secondary));
  _failure->setObjectName(QStringLiteral("update-required-failure"));
  column->addWidget(_failure);
  _downloadPage = new BrindleButton(QStringLiteral("Download page"), BrindleButtonKind::text, actions);
  _downloadPage->setObjectName(QStringLiteral("update-required-download-page"));
  _downloadPage->setOnPressed(openDownloadPage);
  column->addWidget(_downloadPage, 0, Qt::AlignHCenter);
  box->addWidget(actions);
}

void UpdateRequiredPage::refresh(const UpdateState& state) {
  const ReleaseInfo* release = releaseOf(state);
  const bool installable = release && _container.read(updateStateProvider.notifier()).canInstall(*release);
  const auto* downloading = std::get_if<UpdateDownloading>(&state);
  const bool checking = std::holds_alternative<UpdateChecking>(state);
  const bool ready = std::holds_alternative<UpdateReady>(state);
  const auto* failed = std::get_if<UpdateFailedState>(&state);

  _progress->setVisible(installable && (downloading || checking));
  if (installable && downloading) {
    const std::optional<double> value =
        downloading->total > 0 ? std::optional(static_cast<double>(downloading->received) / downloading->total)
                               : std::nullopt;
    _progress->setProgress(QStringLiteral("Downloading Brindlemoor %1\u2026 ").arg(release->version().toString()) +
                               downloadProgressText(downloading->received, downloading->total),
                           value);
  } else if (installable && checking) {
    _progress->setProgress(QStringLiteral("Checking the download\u2026"), std::nullopt);
  }
  _restart->setVisible(installable && ready);
  _install->setVisible(installable && !downloading && !checking && !ready);
  _onlyDownloadPage->setVisible(!installable);
  _failure->setVisible(installable && failed);
  if (installable && failed) _failure->setText(updateFailureSentence(failed->reason));
  _downloadPage->setVisible(installable);
  fitFailureLine();

  QWidget* primary = !installable                  ? _onlyDownloadPage
                     : ready                       ? _restart
                     : _install->isVisibleTo(this) ? _install
                                                   : nullptr;
  if (primary != _shownPrimary) {
    _shownPrimary = primary;
    _focusPending = true;
  }
  focusPrimary();
}

void UpdateRequiredPage::resizeEvent(QResizeEvent* event) {
  TitleScreen::resizeEvent(event);
  fitFailureLine();
}

// The panel is only as tall as its content's natural size, which takes a wrapping line for one line; the
// line asks for the height it needs at the panel's inner width.
void UpdateRequiredPage::fitFailureLine() {
  const QMargins padding = panel()->column()->contentsMargins();
  const int inner = panel()->width() - padding.left() - padding.right();
  _failure->setMinimumHeight(inner > 0 ? _failure->heightForWidth(inner) : 0);
}

void UpdateRequiredPage::showEvent(QShowEvent* event) {
  TitleScreen::showEvent(event);
  // After the route has placed its own focus.
  QTimer::singleShot(0, this, [this] { focusPrimary(); });
}

void UpdateRequiredPage::focusPrimary() {
  if (!_focusPending || !_shownPrimary || !isVisible()) return;
  _focusPending = false;
  _shownPrimary->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
