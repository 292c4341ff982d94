/*
 * Puts together the hall's resume panel from small widgets that paint themselves and places the
 * text partly over the cover. The line saying where the players are is composed once in the
 * constructor, from the campaign and the time read there. Later changes come in through
 * setOnContinue and setBusy, which store their value and leave it to applyButton to bring the
 * button in line with both. ContinueBody sets its children's geometry by hand on each resize,
 * because a plain layout would not let them overlap.
 */
#include "vtt_app/hall/continue_panel.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "vtt_app/hall/campaign_card.h"
#include "vtt_app/hall/cover.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int continueLetterSize = 56;
constexpr int ruleWidth = 260;

// One line of text in a style, cut with an ellipsis to the width it gets.
class ContinueLine : public QWidget {
 public:
  ContinueLine(QString text, TextStyle style, std::optional<char32_t> icon = std::nullopt, QWidget* parent = nullptr)
      : QWidget(parent), _text(std::move(text)), _style(std::move(style)), _icon(icon) {
    // The font height is rounded up and given 2 px more, so descenders are not cut off at
    // fractional font sizes.
    setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(_style.font()).height())) + 2);
    // With an ignored width policy a long campaign name cannot widen the panel; the layout decides
    // the width and paintEvent cuts the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double left = 0;
    if (_icon) {
      // The icon square is 2 px larger than the text size and 8 px of space follow it: at size 16
      // the icon is 18 px wide and the text starts at 26.
      const double side = _style.size + 2;
      paintIcon(painter, *_icon, QRectF(0, (height() - side) / 2, side, side), palette::primary);
      left = side + 8;
    }
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    const QRectF box(left, 0, width() - left, height());
    // The extra half pixel keeps rounding in the font metrics from cutting a text that just fits.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(_style.font()).elidedText(_text, Qt::ElideRight, box.width() + 0.5));
  }

 private:
  QString _text;
  TextStyle _style;
  std::optional<char32_t> _icon;
};

// The short gold rule under the name, fading out to the right.
class ContinueRule : public QWidget {
 public:
  explicit ContinueRule(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(ruleWidth, 17); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gold(0, 0, ruleWidth, 0);
    gold.setColorAt(0, palette::primary);
    QColor clear = palette::primary;
    clear.setAlpha(0);
    gold.setColorAt(1, clear);
    // The rule is 1 px high at y 8 of a widget 17 high, which leaves 8 px free above and below it.
    painter.fillRect(QRectF(0, 8, ruleWidth, 1), gold);
  }
};

// The inside of the panel: the cover over its left part, and the text and button from 36 % of the width.
class ContinueBody : public QWidget {
 public:
  ContinueBody(CampaignCover* cover, QWidget* text, QWidget* parent) : QWidget(parent), _cover(cover), _text(text) {
    // The cover is adopted before the text, so the text is stacked above it where the two overlap.
    cover->setParent(this);
    text->setParent(this);
    _mask = new QGraphicsOpacityEffect(this);
    cover->setGraphicsEffect(_mask);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = width();
    const int coverWidth = static_cast<int>(0.55 * w);
    // At a width of 1000 the cover covers 0 to 550 and the text runs from 360 to 964, so they
    // share the strip from 360 to 550.
    _cover->setGeometry(0, 0, coverWidth, height());
    // 60 % over the first 30 %, then fading to nothing at the cover's right edge.
    QLinearGradient fade(0, 0, coverWidth, 0);
    QColor shown(255, 255, 255, 153);
    fade.setColorAt(0, shown);
    fade.setColorAt(0.3, shown);
    fade.setColorAt(1, QColor(255, 255, 255, 0));
    // The gradient is given in pixels of the cover's width, so the mask has to be rebuilt whenever
    // that width changes.
    _mask->setOpacityMask(fade);
    const int left = static_cast<int>(0.36 * w);
    // The text stops 36 px before the right edge. In a very narrow panel the remainder goes
    // negative, at a width of 50 it is 50 - 36 - 18 = -4, and is held at 0.
    _text->setGeometry(left, 0, std::max(0, w - 36 - left), height());
  }

 private:
  CampaignCover* _cover;
  QWidget* _text;
  QGraphicsOpacityEffect* _mask;
};

}  // namespace

// The cases go from least to most known: without a summary only the role can be told. The count of
// players matters to a game master alone; in any other role a count of 0 falls through to the
// scene checks.
QString ContinuePanel::where(const Campaign& campaign) {
  const auto& summary = campaign.summary();
  if (!summary) return campaignRoleLabel(campaign.role());
  if (campaign.role() == CampaignRole::gm && summary->playerCount() == 0) return QStringLiteral("No players yet");
  if (!summary->playersSceneName()) return campaignRoleLabel(campaign.role()) + QStringLiteral(" · no scene yet");
  return QStringLiteral("Players in ") + *summary->playersSceneName();
}

QString ContinuePanel::whereLine(const Campaign& campaign, base::Timestamp now, const LocalZone& zone) {
  QString line = where(campaign);
  if (const auto& next = campaign.nextSessionAt()) {
    line += QStringLiteral(" · Next session ") + nextSessionLabel(next->instant(), now, zone);
  }
  return line;
}

ContinuePanel::ContinuePanel(HallServices services, Campaign campaign, QString label, QWidget* parent)
    : QWidget(parent), _campaign(std::move(campaign)) {
  // Reads the _campaign member, since the parameter has already been moved from. The time is taken
  // only here, so the session label does not move on while the panel stays open.
  _where = whereLine(_campaign, services.now(), services.zone);
  _cover = new CampaignCover(services.covers, _campaign, continueLetterSize);
  _cover->setMapPreviews(services.previews);

  // Made without a parent; ContinueBody adopts it below, along with the cover.
  auto* text = new QWidget;
  auto* row = new QHBoxLayout(text);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // This stretch and the one after the last line share the spare height, which centres the four
  // rows vertically.
  column->addStretch(1);
  column->addWidget(new ContinueLine(std::move(label), appTheme().text.bodySmall.withColor(palette::secondary)));
  column->addWidget(new ContinueLine(_campaign.name(), AppFonts::title(30)));
  column->addWidget(new ContinueRule);
  column->addWidget(new ContinueLine(_where, appTheme().text.bodyLarge.withColor(palette::secondary), icons::players));
  column->addStretch(1);
  row->addLayout(column, 1);
  _button = new BrindleButton(QStringLiteral("Continue"), BrindleButtonKind::title);
  _button->setObjectName(QStringLiteral("hall.continue"));
  _button->setAutofocus(true);
  _button->setToolTip(QStringLiteral("Continue (Enter)"));
  row->addWidget(_button, 0, Qt::AlignVCenter);

  auto* surface = new TitlePanelSurface(new ContinueBody(_cover, text, nullptr), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(surface);
  setFixedHeight(panelHeight);
  applyButton();
}

void ContinuePanel::setOnContinue(std::function<void()> onContinue) {
  _onContinue = std::move(onContinue);
  applyButton();
}

void ContinuePanel::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  applyButton();
}

// Derives label, press handler and semantics from _busy and _onContinue together, so the setters
// can be called in any order. Until a callback is set the button has no press handler, even when
// the panel is not busy.
void ContinuePanel::applyButton() {
  _button->setLabel(_busy ? QStringLiteral("Opening…") : QStringLiteral("Continue"));
  // Busy, presses are ignored until the hall has opened the table.
  if (_busy || !_onContinue) {
    _button->setOnPressed({});
  } else {
    _button->setOnPressed([this] {
      if (_onContinue) _onContinue();
    });
  }
  // The semantics label adds the campaign's name, which the visible label leaves out, and is the
  // same whether busy or not.
  _button->setSemantics(BrindleSemantics{.label = QStringLiteral("Continue ") + _campaign.name(),
                                         .tooltip = QStringLiteral("Continue (Enter)")});
}

QSize ContinuePanel::sizeHint() const { return {720, panelHeight}; }

}  // namespace app
