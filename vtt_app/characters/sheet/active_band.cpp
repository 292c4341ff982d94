/*
 * Draws the items active on a character as chips, in a band for the sheet and in a compact row,
 * and folds those that do not fit into an overflow chip with a popover. In the band, setSpec
 * stores the new spec and calls rebuild when something visible changed; rebuild asks fitted how
 * many chips go in, creates them, then sets the height. Chips share one actions object with the
 * band through a pointer, so new callbacks reach them without a rebuild. A resize comes back to
 * rebuild when the number that fits differs, and a flag stops the two from nesting. The compact
 * row is laid out once, in its constructor.
 */
#include "vtt_app/characters/sheet/active_band.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

constexpr int kActiveMarkSize = 16;

// The 16 by 16 mark of a live rider: a filled dot when on its target, a ring when off.
class ActiveDot final : public QWidget {
 public:
  ActiveDot(bool on, QWidget* parent) : QWidget(parent), _on(on) {
    setObjectName(on ? QStringLiteral("active-dot-on") : QStringLiteral("active-dot-off"));
    setFixedSize(kActiveMarkSize, kActiveMarkSize);
    // Clicks fall through to the chip beneath, which owns the press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(4, 4, 8, 8);
    if (_on) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(argb(0xFFEED9AE));
      painter.drawEllipse(dot);
    } else {
      painter.setPen(QPen(argb(0xFFB3A893), 1.5));
      painter.setBrush(Qt::NoBrush);
      // The 1.5 pen straddles the outline, so the ring is inset by 0.75 on each side: a 6.5 path
      // plus the pen gives an outer size of 8, equal to the filled dot.
      painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
  }

 private:
  bool _on;
};

// Elides at 220 pixels, measured in the standard chip font. Only the visible label is cut; the
// chip's semantics take the full text.
QString cappedActiveLabel(const QString& label) {
  return QFontMetricsF(BrindleChipStyle::standard().label.font()).elidedText(label, Qt::ElideRight, 220);
}

// Decides whether a chip already shown can stay. The order of the tests matters: the kinds are
// known to be equal before `rider` or `state` is dereferenced, and liveness is known to be equal
// before the effects are read, so testing `a.live()` covers both sides. Effects of a state that is
// not live are not compared.
bool sameActiveItem(const ActiveItem& a, const ActiveItem& b) {
  return a.kind == b.kind && a.id() == b.id() && a.text() == b.text() && a.live() == b.live() && a.fits == b.fits &&
         a.reminders == b.reminders && (a.kind != ActiveKind::rider || a.rider->on == b.rider->on) &&
         (a.kind != ActiveKind::state || !a.live() || a.state->state->effects == b.state->state->effects);
}

// Which actions the bundle has: chips are built again only when that changes.
std::array<bool, 5> activeActionsPresent(const ActiveActions& actions) {
  // Callables cannot be compared with each other, so only their presence is.
  return {bool(actions.endForm), bool(actions.switchRider), bool(actions.endRider), bool(actions.endState),
          bool(actions.clearCondition)};
}

}  // namespace

// The base class is initialized first, so the label is read from `item` before it is moved into
// `_item`. From then on the body must use `_item`.
ActiveChip::ActiveChip(ActiveItem item, std::shared_ptr<const ActiveActions> actions, bool compact, QString prefix,
                       QWidget* parent)
    : BrindleChip(cappedActiveLabel(compact ? item.shortText() : item.text()), parent),
      _item(std::move(item)),
      _actions(std::move(actions)) {
  const QString kind = _item.kindName();
  const QString id = _item.id();
  setObjectName(prefix + QLatin1Char('-') + kind + QLatin1Char('-') + id);
  setDense(compact);
  const bool canSwitch = bool(_actions->switchRider);
  setTooltip(activeTooltip(_item, canSwitch, compact && _item.kind != ActiveKind::condition));
  if (!_item.live()) setForeground(palette::secondary);
  switch (_item.kind) {
    case ActiveKind::form:
      setLeadingIcon(icons::wildShape);
      break;
    case ActiveKind::rider:
      if (_item.live()) {
        // The blank glyph takes the leading slot, and resizeEvent lays the mark over it.
        setLeadingIcon(U' ');
        _mark = new ActiveDot(_item.rider->on, this);
        setSelected(_item.rider->on);
        // Whether a handler is installed is settled here, at construction, while the callable
        // itself is looked up at each press. That is why a callback that appears or vanishes needs
        // new chips, but a replaced one does not.
        if (activePressOf(_item, *_actions)) setOnSelected([this](bool) {
          if (const std::function<void()> press = activePressOf(_item, *_actions)) press();
        });
      }
      break;
    case ActiveKind::state:
      if (_item.live()) setSelected(true);
      break;
    case ActiveKind::condition: {
      setLeadingIcon(U' ');
      _mark = ConditionBadges::mark(_item.condition->key(), _item.condition->data().icon(), kActiveMarkSize, this);
      _mark->setAttribute(Qt::WA_TransparentForMouseEvents);
      break;
    }
  }
  if (activeEndOf(_item, *_actions)) {
    setOnDeleted([this] {
      if (const std::function<void()> end = endAction()) end();
    });
    setDeleteTooltip(activeEndLabel(_item));
    setDeleteKey(prefix + QLatin1Char('-') + kind + QStringLiteral("-end-") + id);
    // Delete and Backspace need the focus, also on a chip that has no click of its own.
    if (!hasAction()) setFocusPolicy(Qt::TabFocus);
  }
  QString semantic = _item.text();
  if (_item.kind == ActiveKind::rider && _item.live())
    semantic += _item.rider->on ? QStringLiteral(", on target") : QStringLiteral(", off target");
  // Comes last because it reads the selection and the press handler set above.
  setSemantics(BrindleSemantics{.label = semantic, .selected = isSelected(), .button = hasAction()});
}

std::function<void()> ActiveChip::endAction() const { return activeEndOf(_item, *_actions); }

// Only a bare Delete or Backspace ends the item; with a modifier, or with no end action, the key
// goes on to the base chip. Ending may rebuild the band, and this chip outlives the call because
// rebuild defers its deletion.
void ActiveChip::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier) {
    if (const std::function<void()> end = endAction()) {
      end();
      event->accept();
      return;
    }
  }
  BrindleChip::keyPressEvent(event);
}

// The mark is a plain child outside any layout, so it is placed again at each resize. In a chip 28
// high, a mark of 16 sits at y = (28 - 16) / 2 = 6.
void ActiveChip::resizeEvent(QResizeEvent* event) {
  BrindleChip::resizeEvent(event);
  if (_mark) _mark->move(BrindleChipStyle::standard().leadingStart, (height() - _mark->height()) / 2);
}

void ActiveChip::showEvent(QShowEvent* event) {
  BrindleChip::showEvent(event);
  if (_faded) return;
  // Set before the reduced motion test, so a chip first shown without the fade does not fade when
  // it is shown again.
  _faded = true;
  if (BrindleMotion::reduced(this)) return;
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0);
  setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", this);
  fade->setDuration(120);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // Clearing the effect also deletes it, and the chip paints directly again.
  connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

ActiveMoreChip::ActiveMoreChip(std::vector<ActiveItem> hidden, std::shared_ptr<const ActiveActions> actions,
                               bool compact, QString prefix, QWidget* parent)
    : BrindleChip(compact ? QStringLiteral("+%1").arg(hidden.size()) : QStringLiteral("+%1 more").arg(hidden.size()),
                  parent) {
  setObjectName(prefix + QStringLiteral("-more"));
  setDense(compact);
  QStringList texts;
  // The texts must be gathered before the loop below moves the items out of `hidden`.
  for (const ActiveItem& item : hidden) texts << item.text();
  setTooltip(texts.join(QLatin1Char('\n')));
  auto* content = new QWidget;
  content->setObjectName(prefix + QStringLiteral("-more-chips"));
  content->setMaximumWidth(320);
  auto* wrap = new WrapLayout(6, 6, content);
  wrap->setContentsMargins(12, 12, 12, 12);
  // Chips in the popover are full size even when this chip is compact, and the longer prefix keeps
  // their object names apart from those in the row.
  for (ActiveItem& item : hidden) wrap->addWidget(new ActiveChip(std::move(item), actions, false, prefix + QStringLiteral("-more")));
  // As wide as the chips need up to 320, and as tall as they wrap there.
  double widest = 0;
  double total = 0;
  for (int i = 0; i < wrap->count(); ++i) {
    const double chip = wrap->itemAt(i)->sizeHint().width();
    widest = std::max(widest, chip);
    total += chip + (i > 0 ? 6 : 0);
  }
  // 24 is the left and right margin of 12 each. Chips of 100 and 80 give a total of 186 and a
  // width of 210; three of 120 give 372 + 24 = 396, capped at 320. std::clamp needs its lower
  // bound at or below the upper one, so no chip may be wider than 296; the label cap of 220 leaves
  // 76 for the rest.
  const int width = static_cast<int>(std::clamp(total + 24, widest + 24, 320.0));
  content->setFixedWidth(width);
  content->setMinimumHeight(wrap->heightForWidth(width));
  _popover = new BrindlePopover(this, content);
  _popover->setScrollable(content->minimumHeight() > 320);
  _popover->setPreferAbove(compact);
  setOnPressed([this] { _popover->toggle(); });
}

ActiveBand::ActiveBand(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("active-band"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 8, 24, 8);
  row->setSpacing(0);
  auto* word = new QLabel(QStringLiteral("Active"), this);
  word->setObjectName(QStringLiteral("active-band-label"));
  const TextStyle& small = appTheme().text.bodySmall;
  word->setFont(small.font());
  word->setStyleSheet(QStringLiteral("color: %1;").arg(small.color.name(QColor::HexArgb)));
  // The row has no spacing, so the 10 on the right is the gap to the chips. It is part of the
  // label's size hint, which fitted() subtracts.
  word->setContentsMargins(0, 6, 10, 0);
  row->addWidget(word, 0, Qt::AlignTop);
  _chips = new QWidget(this);
  _wrap = new WrapLayout(6, 6, _chips);
  _wrap->setContentsMargins(0, 0, 0, 0);
  row->addWidget(_chips, 1);
  setVisible(false);
}

QFont ActiveBand::chipFont() { return appTheme().text.labelLarge.withWeight(500).font(); }

// Measured with a two-digit count whatever the real one is, so a smaller number just leaves some
// slack.
double ActiveBand::moreWidth(const QFont& font) { return activeTextWidth(QStringLiteral("+99 more"), font) + 20; }

double ActiveBand::addConditionWidth(const QFont& font) {
  return activeTextWidth(QStringLiteral("Condition"), font) + 16 + 8 + 24;
}

// The comparison needs the old `_spec`, so it runs before the move. The first call builds in any
// case, since `_built` is still false.
void ActiveBand::setSpec(ActiveBandSpec spec) {
  const bool sameChips = _built && spec.items.size() == _spec.items.size() &&
                         std::equal(spec.items.begin(), spec.items.end(), _spec.items.begin(), sameActiveItem) &&
                         activeActionsPresent(spec.actions) == activeActionsPresent(_spec.actions) &&
                         bool(spec.onAddCondition) == bool(_spec.onAddCondition) &&
                         spec.showWhenEmpty == _spec.showWhenEmpty && spec.twoRows == _spec.twoRows;
  // Both are stored even when the chips stay: they read the shared object, which is overwritten in
  // place, and the "Condition" button reads `_spec` when pressed.
  _spec = std::move(spec);
  *_actions = _spec.actions;
  if (sameChips) return;
  rebuild();
}

// Without the two-row limit each item is shown and the width plays no part. Otherwise the room is
// what the margins and the label leave: at a width of 400 with a label of 50, 400 - 24 - 24 - 50 =
// 302.
std::size_t ActiveBand::fitted(int width) const {
  if (!_spec.twoRows) return _spec.items.size();
  const QMargins margins = layout()->contentsMargins();
  const QWidget* word = findChild<QLabel*>(QStringLiteral("active-band-label"));
  const double room = width - margins.left() - margins.right() - (word ? word->sizeHint().width() : 0);
  const QFont font = chipFont();
  std::vector<double> widths;
  widths.reserve(_spec.items.size());
  for (const ActiveItem& item : _spec.items) widths.push_back(activeChipWidth(item, font));
  return fitInTwoRows(widths, room, moreWidth(font),
                      _spec.onAddCondition ? std::optional<double>(addConditionWidth(font)) : std::nullopt);
}

void ActiveBand::rebuild() {
  // Showing the band or fitting its height may resize it, which must not build it again meanwhile.
  if (_rebuilding) return;
  _rebuilding = true;
  _built = true;
  if (_more && _more->popover()->isOpen()) _more->popover()->close();
  // Later, not now: the press of a chip may be what rebuilds the band.
  while (QLayoutItem* item = _wrap->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden and detached at once, so the old chip is gone from the band although its deletion
      // waits for the event loop.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt hands over the layout item, which does not own its widget, so the two are freed
    // separately.
    delete item;
  }
  _more = nullptr;
  setVisible(_spec.shows());
  if (!_spec.shows()) {
    _shown = 0;
    _rebuilding = false;
    return;
  }
  // Before the band has a width, the size hint stands in for it.
  _shown = fitted(width() > 0 ? width() : sizeHint().width());
  if (_spec.items.empty()) {
    auto* nothing = new QLabel(QStringLiteral("Nothing active"), _chips);
    nothing->setObjectName(QStringLiteral("active-nothing"));
    nothing->setContentsMargins(0, 6, 0, 6);
    nothing->setStyleSheet(QStringLiteral("color: %1;").arg(palette::secondary.name(QColor::HexArgb)));
    _wrap->addWidget(nothing);
  }
  // Items are copied, as `_spec` must stay whole for the next comparison and for fitting at
  // another width.
  for (std::size_t i = 0; i < _shown; ++i)
    _wrap->addWidget(new ActiveChip(_spec.items[i], _actions, false, QStringLiteral("active"), _chips));
  if (_shown < _spec.items.size()) {
    std::vector<ActiveItem> hidden(_spec.items.begin() + static_cast<std::ptrdiff_t>(_shown), _spec.items.end());
    _more = new ActiveMoreChip(std::move(hidden), _actions, false, QStringLiteral("active"), _chips);
    _wrap->addWidget(_more);
  }
  if (_spec.onAddCondition) {
    auto* add = new BrindleButton(QStringLiteral("Condition"), BrindleButtonKind::text, _chips);
    add->setObjectName(QStringLiteral("active-add-condition"));
    add->setIcon(icons::add);
    add->setMinimumButtonHeight(28);
    add->setOnPressed([this] {
      if (_spec.onAddCondition) {
        // The copy keeps the callable alive while it runs, even if it leads to setSpec, which
        // replaces the one in `_spec`.
        const std::function<void()> open = _spec.onAddCondition;
        open();
      }
    });
    _wrap->addWidget(add);
  }
  fitHeight();
  _rebuilding = false;
  // A width that changed while building is fitted once more, after this turn.
  if (_spec.twoRows && width() > 0 && fitted(width()) != _shown) {
    QMetaObject::invokeMethod(this, [this] {
      // Checked again because the spec or the width may have changed before the queued call runs.
      // With `this` as context, the call is dropped if the band is destroyed first.
      if (_spec.twoRows && _spec.shows() && fitted(width()) != _shown) rebuild();
    }, Qt::QueuedConnection);
  }
}

void ActiveBand::fitHeight() {
  // The chips wrap: the band is as tall as they are at its width.
  if (width() > 0) setMinimumHeight(heightForWidth(width()));
  updateGeometry();
}

// A change of height alone does nothing here, so the minimum height set by fitHeight does not set
// off another round.
void ActiveBand::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_rebuilding) return;
  if (_spec.twoRows && _spec.shows() && fitted(width()) != _shown) {
    rebuild();
  } else if (event->size().width() != event->oldSize().width()) {
    fitHeight();
  }
}

int ActiveBand::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize ActiveBand::sizeHint() const { return layout()->totalSizeHint(); }

ActiveRow::ActiveRow(std::vector<ActiveItem> items, ActiveActions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("quick-active"));
  setFocusPolicy(Qt::NoFocus);
  setMaximumWidth(360);
  // Created before the early return, since heightForWidth and sizeHint use it on an empty row too.
  _wrap = new WrapLayout(6, 6, this);
  _wrap->setContentsMargins(0, 0, 0, 0);
  if (items.empty()) {
    setVisible(false);
    return;
  }
  const auto shared = std::make_shared<const ActiveActions>(std::move(actions));
  const QFont font = appTheme().text.labelMedium.withWeight(500).font();
  std::vector<double> widths;
  for (const ActiveItem& item : items) widths.push_back(activeChipWidth(item, font, true));
  // Fitted once against the maximum width of 360, not the actual width, and not repeated on
  // resize. No room is kept for an add button, as the row has none.
  _shown = fitInTwoRows(widths, 360, activeTextWidth(QStringLiteral("+99"), font) + 16);
  const QString prefix = QStringLiteral("quick-active");
  for (std::size_t i = 0; i < _shown; ++i) _wrap->addWidget(new ActiveChip(items[i], shared, true, prefix, this));
  if (_shown < items.size()) {
    std::vector<ActiveItem> hidden(items.begin() + static_cast<std::ptrdiff_t>(_shown), items.end());
    _wrap->addWidget(new ActiveMoreChip(std::move(hidden), shared, true, prefix, this));
  }
}

int ActiveRow::heightForWidth(int width) const { return _wrap->heightForWidth(width); }

QSize ActiveRow::sizeHint() const { return _wrap->sizeHint(); }

}  // namespace app::characters
