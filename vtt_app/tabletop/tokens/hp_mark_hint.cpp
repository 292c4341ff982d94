/*
 * Keeps a small tip in step with the hovered token, the pointer position, the scene and an
 * optional link. A change to one of them runs the same rebuild, which works out the mark from
 * scratch and then hides the tip, or sizes, moves and shows it. The tip is a child widget that
 * paints itself from the last mark it was given.
 */
#include "vtt_app/tabletop/tokens/hp_mark_hint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr QRgb hpTipFill = 0xFF211D1A;
constexpr double hpTipFillOpacity = 0.94;
constexpr QRgb hpTipBorder = 0xFF3B342E;
constexpr QRgb hpTipText = 0xFFE6DCC8;
constexpr int hpTipPadX = 8;
constexpr int hpTipPadY = 4;
constexpr int hpTipGlyph = 16;
constexpr int hpTipGap = 4;

// showMark sizes the box and paintEvent fills it from the same padding, glyph and gap constants;
// changing the layout in only one of them would clip or misplace the word.
class HpMarkTip final : public QWidget {
 public:
  explicit HpMarkTip(QWidget* parent) : QWidget(parent), _style(appTheme().text.labelLarge.withColor(QColor::fromRgba(hpTipText))) {
    setObjectName(QStringLiteral("hp-mark-word"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  void showMark(tabletop::HpMark mark) {
    _mark = mark;
    _label = QString::fromStdString(tabletop::label(mark));
    setAccessibleName(_label);
    const QFontMetricsF metrics(_style.font());
    const double text = metrics.horizontalAdvance(_label);
    const double line = std::max<double>(hpTipGlyph, _style.lineHeight());
    // Rounded up so the word is not clipped: a word 50.2 wide needs 16 + 16 + 4 + 50.2 = 86.2, so
    // 87 pixels.
    resize(static_cast<int>(std::ceil(2 * hpTipPadX + hpTipGlyph + hpTipGap + text)),
           static_cast<int>(std::ceil(2 * hpTipPadY + line)));
    // Needed as well as the resize, which repaints nothing when two marks give the same size.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so the one-pixel border falls on whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgba(hpTipFill);
    fill.setAlphaF(static_cast<float>(hpTipFillOpacity));
    painter.setPen(QPen(QColor::fromRgba(hpTipBorder), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    const double middle = height() / 2.0;
    paintIcon(painter, TokenHealth::markGlyph(_mark),
              QRectF(hpTipPadX, middle - hpTipGlyph / 2.0, hpTipGlyph, hpTipGlyph),
              QColor::fromRgba(TokenHealth::markColor(_mark)));
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    const double left = hpTipPadX + hpTipGlyph + hpTipGap;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
  }

 private:
  TextStyle _style;
  tabletop::HpMark _mark = tabletop::HpMark::nicked;
  QString _label;
};

}  // namespace

HpMarkHint::HpMarkHint(TabletopGame& game, LinkChanges linkChanges, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("health-mark-hint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  _tip = new HpMarkTip(this);
  _tip->hide();
  _hoverListening = _game.toolContext().hovered.listen([this](const auto&) { rebuild(); });
  _pointerListening = _game.tools().pointerPosition.listen([this](const auto&) { rebuild(); });
  _sceneListening = _game.scene().listen([this](const auto&) { rebuild(); });
  if (linkChanges) _linkListening = linkChanges([this] { rebuild(); });
  rebuild();
}

void HpMarkHint::rebuild() {
  // Cleared first, so a missing piece of state, an unknown token id or health of another kind than
  // MarkedHealth ends with no mark.
  _mark.reset();
  const std::optional<std::string>& hovered = _game.toolContext().hovered.value();
  const std::optional<tabletop::ScreenPoint>& pointer = _game.tools().pointerPosition.value();
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (hovered && pointer && scene) {
    if (const tabletop::TokenModel* token = scene->tokens().find(*hovered)) {
      if (const std::optional<HealthBar> bar = _game.tokenHealth.of(*token)) {
        if (const auto* marked = std::get_if<MarkedHealth>(&*bar)) _mark = marked->mark;
      }
    }
  }
  if (!_mark) {
    _tip->hide();
    return;
  }
  // The constructor made _tip as an HpMarkTip, which this cast relies on. A set mark also means
  // that pointer holds a value, as it was checked on the way.
  static_cast<HpMarkTip*>(_tip)->showMark(*_mark);
  _tip->move(static_cast<int>(std::lround(pointer->x())) + pointerGap,
             static_cast<int>(std::lround(pointer->y())) + pointerGap);
  _tip->show();
}

}  // namespace app
