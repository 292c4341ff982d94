/*
 * Shows text tabs in a sideways scroll area and reports clicks by index. A click leaves the
 * selection alone: the owner hears it through onSelect and answers with setSelected. New labels
 * recreate the tabs, a new selection restyles the existing ones, and both end in refresh, which
 * marks the current tab from _selected and scrolls it into view.
 */
#include "vtt_app/characters/sheet/sheet_tabs.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int kUnderline = 2;

const TextStyle& tabStyle(bool current) {
  const TabBarStyle& bar = appTheme().tabBar;
  return current ? bar.selectedLabel : bar.label;
}

// One tab: its label, and the gold underline while current.
class SheetTabPress : public BrindlePress {
 public:
  SheetTabPress(QString label, QWidget* parent) : BrindlePress(parent), _label(std::move(label)) {
    setFixedHeight(SheetTabs::kHeight);
    setCurrent(false);
  }

  void setCurrent(bool current) {
    _current = current;
    // The width of the bold form, so the strip does not shift as the choice moves.
    const QFontMetricsF bold(tabStyle(true).font());
    // Rounded up, since a width cut from 41.3 to 41 could clip the last letter.
    setFixedWidth(static_cast<int>(std::ceil(bold.horizontalAdvance(_label))));
    setSemantics(BrindleSemantics{.label = _label, .selected = current});
    update();
  }
  bool isCurrent() const { return _current; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TabBarStyle& bar = appTheme().tabBar;
    const QColor wash = pressState().wash({.focus = palette::focus, .pressed = bar.overlay, .hover = bar.overlay});
    if (wash.alpha() > 0) painter.fillRect(rect(), wash);
    const TextStyle& style = tabStyle(_current);
    painter.setFont(style.font());
    painter.setPen(style.color);
    // The text is centred in the 38 px above the underline, in current and other tabs alike, so it
    // does not move up or down with the choice.
    painter.drawText(QRectF(0, 0, width(), height() - kUnderline), Qt::AlignCenter, _label);
    if (_current) painter.fillRect(QRectF(0, height() - kUnderline, width(), kUnderline), bar.indicator);
  }

 private:
  QString _label;
  bool _current = false;
};

}  // namespace

SheetTabs::SheetTabs(std::vector<QString> labels, int selected, std::function<void(int)> onSelect, QString keyPrefix,
                     QWidget* parent)
    : QWidget(parent), _labels(std::move(labels)), _selected(selected), _onSelect(std::move(onSelect)),
      _keyPrefix(std::move(keyPrefix)) {
  setObjectName(_keyPrefix);
  // The extra pixel is for the rule drawn by paintEvent; the bottom margin of 1 keeps the scroll
  // area from covering it.
  setFixedHeight(kHeight + 1);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 1);
  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // It scrolls sideways by wheel and by the focus moving along; a bar would cover the labels.
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setFixedHeight(kHeight);
  outer->addWidget(_scroll);
  build();
}

void SheetTabs::setLabels(std::vector<QString> labels) {
  if (labels == _labels) return;
  _labels = std::move(labels);
  build();
}

void SheetTabs::setSelected(int selected) {
  if (selected == _selected) return;
  _selected = selected;
  refresh();
}

void SheetTabs::build() {
  // These are plain pointers to tabs of the old row, so they are dropped before a new row takes
  // its place.
  _tabs.clear();
  _row = new QWidget;
  auto* row = new QHBoxLayout(_row);
  row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
  row->setSpacing(kGap);
  for (std::size_t i = 0; i < _labels.size(); ++i) {
    auto* tab = new SheetTabPress(_labels[i], _row);
    tab->setObjectName(_keyPrefix + QLatin1Char('-') + _labels[i].toLower());
    // The index is copied for each tab, while _onSelect is read at the time of the click and may
    // be empty.
    tab->setOnTap([this, index = static_cast<int>(i)] {
      if (_onSelect) _onSelect(index);
    });
    row->addWidget(tab);
    _tabs.push_back(tab);
  }
  // Takes up the spare width, so the tabs stay together on the left.
  row->addStretch(1);
  setClearScrollWidget(*_scroll, _row);
  refresh();
}

void SheetTabs::refresh() {
  for (std::size_t i = 0; i < _tabs.size(); ++i) {
    // The cast holds because build puts nothing but SheetTabPress into _tabs.
    static_cast<SheetTabPress*>(_tabs[i])->setCurrent(static_cast<int>(i) == _selected);
  }
  // A selection outside the labels, such as -1 or one left over from a longer list, marks no tab
  // and scrolls nowhere.
  if (_selected >= 0 && _selected < static_cast<int>(_tabs.size())) _scroll->ensureWidgetVisible(_tabs[_selected], kSidePadding, 0);
}

void SheetTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRectF(0, height() - 1, width(), 1), appTheme().tabBar.divider);
}

}  // namespace app::characters
