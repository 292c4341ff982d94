/*
 * Works out how the scene's encounter stands and shows it as a chip in the top bar.
 * InitiativeTitle listens to the campaign state and the scene, condenses the encounter into an
 * InitiativeState and notifies only when that value changes. InitiativeChip listens to the title
 * and to two flags: a change of the title or of the open flag rebuilds the chip, the turned flag
 * only places the dot again. The chip also filters its window's resize events, since the window's
 * width decides between icon and label.
 */
#include "vtt_app/combat/initiative_float.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include "vtt_app/combat/encounter.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// The chip's icon, in the chip's content colour (or the given one).
class ChipIcon final : public QWidget {
 public:
  ChipIcon(BrindleChip* chip, int size) : QWidget(chip), _chip(chip) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setColor(std::optional<QColor> color) {
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, icons::nextTurn, QRectF(rect()), _color.value_or(_chip->contentColor()));
  }

 private:
  BrindleChip* _chip;
  std::optional<QColor> _color;
};

// One line of text cut with an ellipsis at its width, in the chip's content colour.
class ChipLabel final : public QWidget {
 public:
  explicit ChipLabel(BrindleChip* chip) : QWidget(chip), _chip(chip) {
    setObjectName(QStringLiteral("initiative-chip-label"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(BrindleChipStyle::standard().label.font());
  }
  // The label is as wide as its text plus one pixel, up to the maximum: with a maximum of 160, a
  // text 90 wide gives 91, and one 200 wide gives 160 and is cut by shown(). The constructor sets
  // the font first because this measures with it.
  void setText(const QString& text, int maximum) {
    _text = text;
    const QFontMetrics metrics(font());
    setFixedSize(std::min(maximum, metrics.horizontalAdvance(text) + 1), metrics.height());
    update();
  }
  QString shown() const { return QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width()); }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(_chip->contentColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown());
  }

 private:
  BrindleChip* _chip;
  QString _text;
};

// A sibling of the chip rather than its child: it sticks out past the chip's corner, and Qt clips
// a child to its parent. Presses pass through it.
class ChipDot final : public QWidget {
 public:
  explicit ChipDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("initiative-chip-dot"));
    setFixedSize(InitiativeChip::dotSize, InitiativeChip::dotSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::primary);
    painter.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

InitiativeTitle::InitiativeTitle(TabletopGame& game, CampaignSession& session) : _game(&game), _session(&session) {
  _listening.push_back(session.state().listen([this](const table_state::CampaignState&) { refresh(); }));
  _listening.push_back(game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { refresh(); }));
  refresh();
}

InitiativeTitle::~InitiativeTitle() { dispose(); }

// May run twice, as the destructor calls it again. The subscriptions capture this, so they have to
// go before the object does.
void InitiativeTitle::dispose() {
  _disposed = true;
  _listening.clear();
}

void InitiativeTitle::refresh() {
  if (_disposed) return;
  std::optional<InitiativeState> next;
  if (const std::optional<tabletop::SceneModel>& scene = _game->scene().value()) {
    if (const protocol::EncounterDto* dto = _session->state().value().encounterOn(scene->id())) {
      next = InitiativeState{.activeName = std::nullopt, .round = dto->round(), .started = dto->started()};
      if (dto->started() && dto->activeEntryId()) {
        for (const protocol::EncounterEntryDto& entry : dto->entries()) {
          // An active id that matches no entry leaves the name empty.
          if (entry.id() == *dto->activeEntryId()) {
            next->activeName = entry.name();
            break;
          }
        }
      }
    }
  }
  if (next == _state) return;
  // Stored before the notice goes out, because listeners read state() back.
  _state = std::move(next);
  _changes.notify();
}

QString InitiativeTitle::value() const {
  if (!_state) return QStringLiteral("Initiative");
  if (!_state->started) return QStringLiteral("Initiative \u00b7 Not started");
  return QStringLiteral("Initiative \u00b7 Round ") + QString::number(_state->round);
}

QString initiativeChipLabel(const InitiativeState& state) {
  if (!state.started) return QStringLiteral("Not started");
  QString label = QStringLiteral("Round ") + QString::number(state.round);
  if (state.activeName) label += QStringLiteral(" \u00b7 ") + QString::fromStdString(*state.activeName);
  return label;
}

QString initiativeChipSpoken(const InitiativeState& state) {
  if (!state.started) return QStringLiteral("Initiative order, not started");
  QString spoken = QStringLiteral("Initiative order, round ") + QString::number(state.round);
  if (state.activeName) spoken += QStringLiteral(", ") + QString::fromStdString(*state.activeName) + QStringLiteral("'s turn");
  return spoken;
}

InitiativeChip::InitiativeChip(const InitiativeTitle& title, const platform::ObservableValue<bool>& open,
                               const platform::ObservableValue<bool>& turned, std::function<void()> toggle,
                               QWidget* parent)
    : QWidget(parent), _title(title), _open(open), _turned(turned) {
  setObjectName(QStringLiteral("initiative-chip-host"));
  _chip = new BrindleChip(QString(), this);
  _chip->setObjectName(QStringLiteral("initiative-chip"));
  _chip->setTooltip(QStringLiteral("Initiative order"));
  _chip->setOnPressed(std::move(toggle));
  _chip->setFocusPolicy(Qt::NoFocus);
  // The icon, label and dot must exist before the first rebuild(), which casts and places them.
  _icon = new ChipIcon(_chip, BrindleChipStyle::standard().iconSize);
  _label = new ChipLabel(_chip);
  _dot = new ChipDot(this);
  _listening.push_back(_title.listen([this] { rebuild(); }));
  _listening.push_back(_open.listen([this](bool) { rebuild(); }));
  _listening.push_back(_turned.listen([this](bool) { placeDot(); }));
  rebuild();
}

InitiativeChip::~InitiativeChip() {
  if (_window) _window->removeEventFilter(this);
}

bool InitiativeChip::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) watchWindow();
  return QWidget::event(event);
}

// Moves the resize filter to the window the chip now sits in. A chip without a parent is its own
// window and watches nothing. The new window may lie on the other side of wideWindow, hence the
// rebuild.
void InitiativeChip::watchWindow() {
  QWidget* now = window();
  if (now == _window || now == this) return;
  if (_window) _window->removeEventFilter(this);
  _window = now;
  _window->installEventFilter(this);
  rebuild();
}

bool InitiativeChip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) {
    // With an encounter shown, only crossing the limit rebuilds: from 1200 to 1099 does, from 1099
    // to 900 does not.
    const bool narrow = _window->width() < wideWindow;
    if (narrow != _iconOnly) rebuild();
  }
  return QWidget::eventFilter(watched, event);
}

void InitiativeChip::rebuild() {
  ++_rebuilds;
  const std::optional<InitiativeState>& state = _title.state();
  if (!state) {
    // No encounter: the chip takes no space.
    setFixedSize(0, 0);
    _chip->hide();
    _dot->hide();
    return;
  }
  const BrindleChipStyle& style = BrindleChipStyle::standard();
  const bool open = _open.value();
  _iconOnly = window() != this && window()->width() < wideWindow;
  _chip->setSelected(open);
  _chip->setAccessibleName(initiativeChipSpoken(*state));
  auto* icon = static_cast<ChipIcon*>(_icon);
  auto* label = static_cast<ChipLabel*>(_label);
  icon->setColor(_iconOnly && open ? std::optional<QColor>(style.selectedForeground) : std::nullopt);
  int width = 0;
  if (_iconOnly) {
    label->hide();
    icon->move(style.side - 2, (style.height - style.iconSize) / 2);
    width = style.side - 2 + style.iconSize + style.side - 2;
  } else {
    // Sized first: the label's own width and height place it and set the chip's width.
    label->setText(initiativeChipLabel(*state), labelWidth);
    label->show();
    icon->move(style.leadingStart, (style.height - style.iconSize) / 2);
    const int labelX = style.leadingStart + style.iconSize + style.iconGap;
    label->move(labelX, (style.height - label->height()) / 2);
    width = labelX + label->width() + style.side;
  }
  _chip->setFixedSize(width, style.height);
  _chip->move(0, dotOutside);
  _chip->show();
  // Room for the dot above and to the right: a chip 100 wide gives a host 103 wide, with the chip
  // itself 3 pixels down.
  setFixedSize(width + dotOutside, style.height + dotOutside);
  placeDot();
}

// Needs the chip's final geometry, so rebuild() calls it last. For a chip 100 wide at x 0 the dot
// starts at 100 + 3 - 7 = 96 and ends at 103, the host's right edge.
void InitiativeChip::placeDot() {
  const bool shown = _title.state() && _turned.value() && !_open.value();
  // Over the chip's top right corner, 3 pixels outside it.
  _dot->move(_chip->x() + _chip->width() + dotOutside - dotSize, 0);
  _dot->setVisible(shown);
  _dot->raise();
}

}  // namespace app
