#pragma once
// What the start tests check on each screen they open: no text of a button, label or tab is cut short, at
// the two window sizes users meet most (1920 × 1080 and 1366 × 768). A text is cut when a widget paints a run
// with an ellipsis that none of its own texts (its text, label, accessible name or tooltip) holds, when a
// one-line label is narrower than its text, or when a wrapped label (or any widget that paints text and has a
// height for its width, such as a kit row) is lower than its lines. Names of users and tokens may give way: a
// widget (or one of its ancestors) whose object name is listed in `namesMayElide` is not looked at. A button
// is covered when a floating panel of the window (a shown child of the window stacked above the button's own
// branch, such as a text toolbar) lies over it.
//
//   expectTextFits(window, QStringLiteral("hall"));
//   expectNothingCovered(window, QStringLiteral("the book editor on an area"));
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"

namespace runner {

// The text runs a widget paints, and nothing else.
class TextRunEngine final : public QPaintEngine {
 public:
  TextRunEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { runs.push_back(item.text()); }
  Type type() const override { return QPaintEngine::User; }

  std::vector<QString> runs;
};

class TextRunDevice final : public QPaintDevice {
 public:
  explicit TextRunDevice(QSize size) : _size(size) {}
  QPaintEngine* paintEngine() const override { return &_engine; }
  const std::vector<QString>& runs() const { return _engine.runs; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return _size.width();
      case PdmHeight:
        return _size.height();
      case PdmWidthMM:
        return _size.width() * 254 / 960;
      case PdmHeightMM:
        return _size.height() * 254 / 960;
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  QSize _size;
  mutable TextRunEngine _engine;
};

// Object names of what may give way to the room it has: only names of users and tokens may (none of the
// walked screens cuts one today).
inline const QStringList& namesMayElide() {
  static const QStringList names;
  return names;
}

inline bool textMayElide(const QWidget* widget) {
  for (const QWidget* up = widget; up; up = up->parentWidget()) {
    if (!up->objectName().isEmpty() && namesMayElide().contains(up->objectName())) return true;
  }
  return false;
}

inline QString widgetPath(const QWidget* widget) {
  QStringList parts;
  for (const QWidget* up = widget; up && parts.size() < 4; up = up->parentWidget()) {
    parts.prepend(up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
  }
  return parts.join(QLatin1Char('/'));
}

// The texts a widget means to show in full.
inline QStringList ownTexts(const QWidget& widget) {
  QStringList texts{widget.accessibleName(), widget.toolTip()};
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) texts << label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) texts << button->text();
  if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  }
  // A text field's placeholder, which the field's viewport paints ("Message, /r 1d20, /w Name …").
  const QWidget* field = &widget;
  if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget()); area && area->viewport() == &widget) {
    field = area;
  }
  if (const auto* line = qobject_cast<const QLineEdit*>(field)) texts << line->placeholderText();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) texts << plain->placeholderText();
  if (const auto* rich = qobject_cast<const QTextEdit*>(field)) texts << rich->placeholderText();
  return texts;
}

// What of `widget` alone (without its children) is cut: "<path>: <text>" lines.
inline QStringList cutTextsOf(QWidget& widget) {
  QStringList cut;
  if (textMayElide(&widget)) return cut;
  TextRunDevice device(widget.size());
  widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  const QStringList own = ownTexts(widget);
  for (const QString& run : device.runs()) {
    if (!run.contains(QChar(0x2026))) continue;
    const bool whole = std::any_of(own.begin(), own.end(), [&](const QString& text) { return text.contains(run); });
    if (!whole) cut << widgetPath(&widget) + QStringLiteral(": \"") + run + QLatin1Char('"');
  }
  // A widget that wraps its own text (a kit row) and is given less height than its lines need; a kit row's
  // padding may give way in a crowded column, its lines may not.
  const auto* label = qobject_cast<const QLabel*>(&widget);
  if (!label && !device.runs().empty() && widget.hasHeightForWidth()) {
    const auto* row = dynamic_cast<const app::BrindleRow*>(&widget);
    const int needed = row ? row->linesHeight() : widget.heightForWidth(widget.width());
    if (widget.height() + 1 < needed) {
      cut << widgetPath(&widget) + QStringLiteral(": \"") + device.runs().front() +
                 QStringLiteral("\" is %1 high for %2").arg(widget.height()).arg(needed);
    }
  }
  if (label && !label->text().isEmpty() && label->pixmap().isNull()) {
    if (label->wordWrap()) {
      if (label->height() + 1 < label->heightForWidth(label->width()))
        cut << widgetPath(label) + QStringLiteral(": \"") + label->text() +
                   QStringLiteral("\" is %1 high for %2").arg(label->height()).arg(label->heightForWidth(label->width()));
    } else if (label->width() + 1 < label->sizeHint().width()) {
      cut << widgetPath(label) + QStringLiteral(": \"") + label->text() +
                 QStringLiteral("\" is %1 wide for %2").arg(label->width()).arg(label->sizeHint().width());
    }
  }
  return cut;
}

// Every shown widget of `root` whose text is cut.
inline QStringList cutTexts(QWidget& root) {
  QStringList cut;
  std::vector<QWidget*> widgets{&root};
  for (QWidget* child : root.findChildren<QWidget*>()) widgets.push_back(child);
  for (QWidget* widget : widgets) {
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) continue;
    if (widget != &root && widget->visibleRegion().isEmpty()) continue;
    cut << cutTextsOf(*widget);
  }
  return cut;
}

// The shown buttons of `window` that a floating panel lies over: "<button> under <panel>" lines. Layers as large
// as the window (a dialog's scrim, the toasts' layer) and panels the mouse passes through are not panels.
inline QStringList coveredButtons(QWidget& window) {
  QStringList covered;
  const QObjectList& stack = window.children();  // bottom to top
  std::vector<QWidget*> buttons;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<app::BrindlePress*>(widget)) buttons.push_back(widget);
  }
  for (QWidget* button : buttons) {
    if (!button->isVisible() || button->width() <= 0 || button->height() <= 0 || button->visibleRegion().isEmpty()) continue;
    QWidget* branch = button;
    while (branch->parentWidget() != nullptr && branch->parentWidget() != &window) branch = branch->parentWidget();
    if (branch->parentWidget() != &window) continue;
    const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
    for (qsizetype i = stack.indexOf(branch) + 1; i < stack.size(); ++i) {
      auto* panel = qobject_cast<QWidget*>(stack[i]);
      if (!panel || panel->isWindow() || !panel->isVisible() || panel->testAttribute(Qt::WA_TransparentForMouseEvents))
        continue;
      if (panel->width() >= window.width() && panel->height() >= window.height()) continue;
      if (panel->geometry().intersects(at)) covered << widgetPath(button) + QStringLiteral(" under ") + widgetPath(panel);
    }
  }
  return covered;
}

// Checks that no floating panel of `window` lies over a shown button, as it is shown now.
inline void expectNothingCovered(QWidget& window, const QString& screen) {
  for (const QString& line : coveredButtons(window)) {
    ADD_FAILURE() << screen.toStdString() << " at " << window.width() << " x " << window.height() << ": "
                  << line.toStdString();
  }
}

// Checks `window` as it is shown now, at its present size. A loaded machine may lay a page out again after
// its first paint (posted layout requests, timers), so only a cut that outlasts a few seconds counts.
inline void expectShownTextFits(QWidget& window, const QString& screen) {
  QStringList cut = cutTexts(window);
  for (int tries = 0; !cut.isEmpty() && tries < 30; ++tries) {
    QTest::qWait(100);
    cut = cutTexts(window);
  }
  for (const QString& line : cut) {
    ADD_FAILURE() << screen.toStdString() << " at " << window.width() << " x " << window.height() << ": "
                  << line.toStdString();
  }
}

// Checks `window` at both sizes, then gives it back its own.
inline void expectTextFits(QWidget& window, const QString& screen) {
  const QSize before = window.size();
  for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
    window.resize(size);
    QTest::qWait(300);  // laid out again and settled
    expectShownTextFits(window, screen);
  }
  window.resize(before);
  QTest::qWait(300);
}

}  // namespace runner
