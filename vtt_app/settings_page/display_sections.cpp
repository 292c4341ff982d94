#include "vtt_app/settings_page/display_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/settings/key_cap.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int sectionSegmentedWidth = 280;

QVBoxLayout* sectionColumn(QWidget* section) {
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

void updateSettings(platform::ProviderContainer& container, const std::function<AppSettings(const AppSettings&)>& change) {
  container.read(appSettingsProvider.notifier()).update(change);
}

BrindleToggleRow* settingsSwitch(QWidget* parent, const QString& key, const QString& title, const QString& subtitle,
                                 std::function<void(bool)> onChanged) {
  auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, title, false, std::move(onChanged), parent);
  row->setObjectName(key);
  if (!subtitle.isEmpty()) row->setSubtitle(subtitle);
  row->setPadding(QMargins(0, 6, 0, 6));
  return row;
}

// Reduced motion as the app applies it: the layer around the section, else the setting itself.
bool motionHeldStill(const QWidget* section, const AppSettings& settings) {
  if (UiScale::above(section)) return BrindleMotion::reduced(section);
  switch (settings.reduceMotion()) {
    case ReduceMotion::on:
      return true;
    case ReduceMotion::off:
      return false;
    case ReduceMotion::system:
      return systemReducesMotion();
  }
  return false;
}

const QString fogDrifts = QStringLiteral("Fog of war drifts like smoke. Turn off on a slower computer.");
const QString fogHeldStill = QStringLiteral("Held still while Reduce motion is on.");

}  // namespace

QString scalePercentText(double scale) { return QString::number(std::lround(scale * 100)) + QLatin1Char('%'); }

QString scaleSegmentKey(double scale) {
  return QStringLiteral("settings.scale.") + QString::number(std::lround(scale * 100));
}

DisplaySection::DisplaySection(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("settings.display"));
  QVBoxLayout* column = sectionColumn(this);
  column->addWidget(new SettingsTitle(QStringLiteral("Display"), this));
  std::vector<BrindleSegment> segments;
  for (double scale : AppSettings::scales) {
    segments.push_back({.value = scale, .label = scalePercentText(scale), .key = scaleSegmentKey(scale)});
  }
  _scales = new BrindleSegmented(std::move(segments));
  _scales->setFixedWidth(std::max(sectionSegmentedWidth, _scales->sizeHint().width()));
  _scales->setOnChanged([this](std::optional<QVariant> value) {
    if (value) setScale(value->toDouble());
  });
  column->addWidget(new SettingsRow(QStringLiteral("Interface scale"),
                                    QStringLiteral("Makes everything larger or smaller. The map keeps its own zoom."),
                                    _scales, this));
  _fullScreen = settingsSwitch(this, QStringLiteral("settings.fullscreen"), QStringLiteral("Start in full screen"),
                               QStringLiteral("Toggle any time with ") + AppShortcut::labelOf({QStringLiteral("F11")}),
                               [this](bool on) {
                                 updateSettings(_container, [on](const AppSettings& s) { return s.withStartFullScreen(on); });
                               });
  column->addWidget(_fullScreen);
  _statusLine = settingsSwitch(this, QStringLiteral("settings.statusLine"), QStringLiteral("Status line"),
                               QStringLiteral("Along the map's foot: what the tool does now, and its keys"), [this](bool on) {
                                 updateSettings(_container, [on](const AppSettings& s) { return s.withStatusLine(on); });
                               });
  column->addWidget(_statusLine);
  _fog = settingsSwitch(this, QStringLiteral("settings.animatedFog"), QStringLiteral("Animated fog"), fogDrifts,
                        [this](bool on) {
                          updateSettings(_container, [on](const AppSettings& s) { return s.withAnimatedFog(on); });
                        });
  column->addWidget(_fog);
  column->addStretch(1);
  _settings = container.listen(appSettingsProvider, [this](const AppSettings&) { refresh(); });
  refresh();
}

void DisplaySection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The layer around the page says how motion is applied; it is known once the section is placed in it.
  if (const UiScale* layer = UiScale::above(this); layer && !_motion) {
    _motion = connect(layer, &UiScale::viewSettingsChanged, this, [this] { refresh(); });
  }
  refresh();
}

void DisplaySection::refresh() {
  const AppSettings& settings = _container.read(appSettingsProvider);
  _scales->setSelected(settings.scale());
  _fullScreen->setValue(settings.startFullScreen());
  _statusLine->setValue(settings.statusLine());
  _fog->setValue(settings.animatedFog());
  _fog->setSubtitle(motionHeldStill(this, settings) ? fogHeldStill : fogDrifts);
}

void DisplaySection::setScale(double scale) {
  const double before = _container.read(appSettingsProvider).scale();
  if (scale == before) return;
  updateSettings(_container, [scale](const AppSettings& s) { return s.withScale(scale); });
  platform::ProviderContainer* container = &_container;
  BrindleToast::show(this, QStringLiteral("Interface at ") + scalePercentText(scale),
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [container, before] {
                                          updateSettings(*container,
                                                         [before](const AppSettings& s) { return s.withScale(before); });
                                        }},
                     6000, QStringLiteral("settings.scaleToast"));
}

AccessibilitySection::AccessibilitySection(platform::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings.accessibility"));
  QVBoxLayout* column = sectionColumn(this);
  column->addWidget(new SettingsTitle(QStringLiteral("Accessibility"), this));
  _motion = new BrindleSegmented(
      {{.value = static_cast<int>(ReduceMotion::system), .label = QStringLiteral("Follow system"),
        .key = QStringLiteral("settings.motion.system")},
       {.value = static_cast<int>(ReduceMotion::on), .label = QStringLiteral("On"), .key = QStringLiteral("settings.motion.on")},
       {.value = static_cast<int>(ReduceMotion::off), .label = QStringLiteral("Off"),
        .key = QStringLiteral("settings.motion.off")}});
  // Wider than the others where a label would be cut: the segments are equally wide.
  _motion->setFixedWidth(std::max(sectionSegmentedWidth, _motion->sizeHint().width()));
  platform::ProviderContainer* shared = &container;
  _motion->setOnChanged([shared](std::optional<QVariant> value) {
    if (!value) return;
    const auto chosen = static_cast<ReduceMotion>(value->toInt());
    updateSettings(*shared, [chosen](const AppSettings& s) { return s.withReduceMotion(chosen); });
  });
  column->addWidget(new SettingsRow(QStringLiteral("Reduce motion"),
                                    QStringLiteral("Cuts screen transitions and the map’s glides to quick fades."),
                                    _motion, this));
  column->addStretch(1);
  _settings = container.listen(
      appSettingsProvider,
      [this](const AppSettings& settings) { _motion->setSelected(static_cast<int>(settings.reduceMotion())); },
      {.fireImmediately = true});
}

namespace {

// One row of the shortcut table: the description (with the GM mark) and its key caps.
QWidget* shortcutSectionRow(const AppShortcut& shortcut, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("settings.shortcut"));
  row->setMinimumHeight(32);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(16);
  auto* text = new QLabel(row);
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  QString html = shortcut.description.toHtmlEscaped();
  if (shortcut.gmOnly) {
    html += QStringLiteral("<span style=\"font-size:%1px; color:%2;\">&nbsp;&nbsp;GM</span>")
                .arg(appTheme().text.bodySmall.size)
                .arg(palette::secondary.name());
  }
  text->setText(html);
  text->setFont(appTheme().text.bodyMedium.font());
  QPalette colours = text->palette();
  colours.setColor(QPalette::WindowText, appTheme().text.bodyMedium.color);
  text->setPalette(colours);
  text->setAccessibleName(shortcut.description + (shortcut.gmOnly ? QStringLiteral(", GM") : QString()));
  line->addWidget(text, 1);
  auto* caps = new QHBoxLayout;
  caps->setSpacing(4);
  for (const QString& key : shortcut.keys()) caps->addWidget(new KeyCap(key, KeyCapSize::normal, row));
  line->addLayout(caps);
  return row;
}

}  // namespace

ShortcutsSection::ShortcutsSection(platform::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings.shortcuts"));
  sectionColumn(this);
  const auto hasInbox = [&container] {
    const auto& count = container.read(feedbackInboxCountProvider);
    return count.value() && count.value()->has_value();
  };
  _count = container.listen(feedbackInboxCountProvider, [this, hasInbox](const auto&) {
    if (hasInbox() != _inbox) build(hasInbox());
  });
  build(hasInbox());
}

void ShortcutsSection::build(bool inbox) {
  _inbox = inbox;
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  column->addWidget(new SettingsTitle(QStringLiteral("Keyboard shortcuts"), this));
  for (ShortcutPlace place : shortcutPlaces) {
    if (place == ShortcutPlace::feedbackInbox && !inbox) continue;
    auto* heading = new SettingsHeading(shortcutPlaceLabel(place), this);
    heading->setObjectName(QStringLiteral("settings.shortcutPlace"));
    column->addWidget(heading);
    for (const AppShortcut& shortcut : AppShortcut::all()) {
      if (shortcut.place == place) column->addWidget(shortcutSectionRow(shortcut, this));
    }
  }
  column->addStretch(1);
}

}  // namespace app
