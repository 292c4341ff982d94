#include "vtt_app/settings_page/display_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/settings/key_cap.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/next_pass.h"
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

// A shortcut's description, plain, wrapped at word ends, with the GM mark after its last word in the small
// secondary style. Laid out once per width by a text layout of its own: the table's many rows are asked
// their heights for several widths on every layout pass, and a rich-text label lays out a whole document
// for each.
class ShortcutDescription : public QLabel {
 public:
  ShortcutDescription(const QString& description, bool gmOnly, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(description);
    const TextStyle& body = appTheme().text.bodyMedium;
    setFont(body.font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, body.color);
    setPalette(colours);
    _layout.setFont(font());
    if (gmOnly) {
      const QString mark = QStringLiteral("\u00a0\u00a0GM");
      _layout.setText(description + mark);
      QTextCharFormat small;
      QFont markFont = font();
      markFont.setPixelSize(appTheme().text.bodySmall.size);
      small.setFont(markFont);
      small.setForeground(palette::secondary);
      _layout.setFormats({{.start = static_cast<int>(description.size()), .length = static_cast<int>(mark.size()), .format = small}});
    } else {
      _layout.setText(description);
    }
    QTextOption wrap(Qt::AlignLeft);
    wrap.setWrapMode(QTextOption::WordWrap);
    _layout.setTextOption(wrap);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return extentAt(width).height; }
  // One line, as far as eighty characters go, as a wrapped label asks.
  QSize sizeHint() const override {
    const int width = std::min(oneLine().widest, 80 * fontMetrics().averageCharWidth());
    return {width, heightForWidth(width)};
  }
  // As narrow as the widest word, as high as one line.
  QSize minimumSizeHint() const override { return {wordPerLine().widest, oneLine().height}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QRect box = contentsRect();
    if (_laidOutAt != box.width()) layOut(box.width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const qreal high = extentAt(box.width()).height;
    _layout.draw(&painter, QPointF(box.left(), box.top() + std::max<qreal>(0, (box.height() - high) / 2)));
  }

 private:
  struct Extent {
    int width = 0;   // asked
    int height = 0;
    int widest = 0;  // the widest line's text
  };
  // The text laid out at `width`; its extent.
  Extent layOut(int width) const {
    _laidOutAt = width;
    qreal height = 0;
    qreal widest = 0;
    _layout.beginLayout();
    while (true) {
      QTextLine line = _layout.createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height));
      height += line.height();
      widest = std::max(widest, line.naturalTextWidth());
    }
    _layout.endLayout();
    return {.width = width, .height = static_cast<int>(std::ceil(height)), .widest = static_cast<int>(std::ceil(widest))};
  }
  // The text on one line, measured once: it answers for every width it fits in; and each word on a line
  // of its own, the least width.
  const Extent& oneLine() const {
    if (!_oneLine) _oneLine = layOut(QWIDGETSIZE_MAX / 4);
    return *_oneLine;
  }
  const Extent& wordPerLine() const {
    if (!_wordPerLine) _wordPerLine = layOut(0);
    return *_wordPerLine;
  }
  // The extent at `width`, the few other widths a layout pass asks for kept.
  Extent extentAt(int width) const {
    if (width >= oneLine().widest) return {.width = width, .height = oneLine().height, .widest = oneLine().widest};
    if (width <= 0) return wordPerLine();
    for (const Extent& known : _extents) {
      if (known.width == width) return known;
    }
    if (_extents.size() == 8) _extents.erase(_extents.begin());
    _extents.push_back(layOut(width));
    return _extents.back();
  }

  mutable QTextLayout _layout;
  mutable int _laidOutAt = -1;
  mutable std::optional<Extent> _oneLine;
  mutable std::optional<Extent> _wordPerLine;
  mutable std::vector<Extent> _extents;
};

// One row of the shortcut table: the description (with the GM mark) and its key caps.
QWidget* shortcutSectionRow(const AppShortcut& shortcut, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("settings.shortcut"));
  row->setMinimumHeight(32);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(16);
  auto* text = new ShortcutDescription(shortcut.description, shortcut.gmOnly, row);
  text->setAccessibleName(shortcut.description + (shortcut.gmOnly ? QStringLiteral(", GM") : QString()));
  line->addWidget(text, 1);
  auto* caps = new QHBoxLayout;
  caps->setSpacing(4);
  for (const QString& key : shortcut.keys()) caps->addWidget(new KeyCap(key, KeyCapSize::normal, row));
  line->addLayout(caps);
  return row;
}

}  // namespace

ShortcutsSection::ShortcutsSection(platform::ProviderContainer& container, QWidget* parent, Build how)
    : QWidget(parent), _build(how) {
  setObjectName(QStringLiteral("settings.shortcuts"));
  // Rows made later come at the end: what is drawn already stays.
  setAttribute(Qt::WA_StaticContents);
  QVBoxLayout* column = sectionColumn(this);
  // Made in steps, it holds its rows' height: a page laid out before it has grown to a step's rows would
  // squeeze those above for a moment, each drawn again.
  if (_build == Build::inSteps) column->setSizeConstraint(QLayout::SetMinimumSize);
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
  _pending.clear();
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  column->addWidget(new SettingsTitle(QStringLiteral("Keyboard shortcuts"), this));
  column->addStretch(1);
  for (ShortcutPlace place : shortcutPlaces) {
    if (place == ShortcutPlace::feedbackInbox && !inbox) continue;
    _pending.push_back([place] {
      auto* heading = new SettingsHeading(shortcutPlaceLabel(place));
      heading->setObjectName(QStringLiteral("settings.shortcutPlace"));
      return heading;
    });
    for (const AppShortcut& shortcut : AppShortcut::all()) {
      if (shortcut.place == place) _pending.push_back([&shortcut] { return shortcutSectionRow(shortcut, nullptr); });
    }
  }
  if (_build == Build::whole) {
    while (!_pending.empty()) buildStep();
  } else {
    buildStep();
  }
}

void ShortcutsSection::buildStep() {
  // A step's rows come in a block of their own, shown once: a row shown by itself in the shown section
  // would lay out the whole section again, each.
  auto* block = new QWidget(this);
  QVBoxLayout* rows = sectionColumn(block);
  const std::size_t count = std::min<std::size_t>(_pending.size(), rowsPerStep);
  for (std::size_t at = 0; at < count; ++at) rows->addWidget(_pending[at]());
  _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(count));
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Before the stretch at the end.
  column->insertWidget(column->count() - 1, block);
  if (isVisible()) {
    // Grown by the block first: the rows above keep their places while the section is laid out with it,
    // instead of being squeezed into the old height for a moment, each drawn again.
    resize(width(), height() + std::max(0, block->heightForWidth(width())));
    block->show();
  }
  if (_pending.empty() || _stepQueued) return;
  _stepQueued = true;
  onNextPass(this, [this] {
    _stepQueued = false;
    if (!_pending.empty()) buildStep();
  });
}

}  // namespace app
