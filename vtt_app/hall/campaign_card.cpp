/*
 * Draws a campaign's card in the hall and lays out its parts: a cover, a tag for players who are
 * online, a menu button, and a foot with faces and the next session. The card paints its own name,
 * subline, tint and border, while the other parts are child widgets. setCampaign compares the new
 * campaign with the old, discards the tag and foot when their data changed, and rebuild() makes
 * what is missing, then places everything. Painting, hovering and layout share the same name box,
 * so their measures have to change together.
 */
#include "vtt_app/hall/campaign_card.h"

#include <QFontMetricsF>
#include <QCursor>
#include <QHoverEvent>
#include <QTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "vtt_app/hall/cover.h"
#include "vtt_app/hall/person_avatar.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr double cardRadius = 10;
constexpr int cardInset = 2;  // room for the focused border; the cover starts inside it
constexpr int cardPadding = 14;
constexpr int titleRowHeight = 28;
constexpr int sublineHeight = 18;
constexpr int menuBox = 28;
constexpr int tagIconSize = 14;
constexpr int tagGap = 4;
constexpr int pillGap = 6;

TextStyle cardSmallText(const QColor& color) { return appTheme().text.bodySmall.withColor(color); }

// Rounded up, so a size built from it is never a fraction too narrow for its text.
int textWidth(const TextStyle& style, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(text)));
}

// The half pixel of slack keeps text that just fits its box from being shortened over a rounding
// difference.
void drawElided(QPainter& painter, const TextStyle& style, const QRectF& box, const QString& text,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(box, align, QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, box.width() + 0.5));
}

}  // namespace

QString campaignRoleLabel(CampaignRole role) {
  return role == CampaignRole::gm ? QStringLiteral("Game Master") : QStringLiteral("Player");
}

// ---- the next session ----

NextSessionTag::NextSessionTag(base::Timestamp time, const HallServices& services, QWidget* parent)
    : QWidget(parent) {
  // A single reading of the time serves the colour, the label and the tooltip, so they agree. They
  // are worked out here once; a different session time takes a new tag.
  const base::Timestamp now = services.now();
  _soon = nextSessionSoon(time, now);
  _text = nextSessionLabel(time, now, services.zone);
  setToolTip(QStringLiteral("Next session ") + nextSessionRelative(time, now, services.zone));
  setAccessibleName(_text);
}

QSize NextSessionTag::sizeHint() const {
  return {tagIconSize + tagGap + textWidth(cardSmallText(palette::onSurface), _text), CampaignCardFoot::height};
}

// May shrink down to the icon alone; the label is shortened as the width goes.
QSize NextSessionTag::minimumSizeHint() const { return {tagIconSize, CampaignCardFoot::height}; }

void NextSessionTag::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = _soon ? palette::onSurface : palette::secondary;
  const double middle = height() / 2.0;
  paintIcon(painter, icons::exhaustion, QRectF(0, middle - tagIconSize / 2.0, tagIconSize, tagIconSize), colour);
  const double left = tagIconSize + tagGap;
  drawElided(painter, cardSmallText(colour), QRectF(left, 0, width() - left, height()), _text);
}

// ---- the players tag ----

CampaignPlayersTag::CampaignPlayersTag(std::optional<QString> sceneName, QWidget* parent)
    : QWidget(parent),
      _text(sceneName ? QStringLiteral("Players in ") + *sceneName : QStringLiteral("Players here")) {
  setAccessibleName(_text);
  // The card moves this tag but doesn't size it, so it takes its own size here.
  resize(sizeHint());
}

QSize CampaignPlayersTag::sizeHint() const {
  // Left margin, icon, gap, text and right margin. A long scene name stops at maxWidth and is
  // shortened when painted with the same margins.
  const int natural = 8 + tagIconSize + tagGap + textWidth(cardSmallText(palette::onSurface), _text) + 10;
  return {std::min(maxWidth, natural), 22};
}

void CampaignPlayersTag::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor chip = palette::scrim;
  chip.setAlphaF(0.72);
  painter.setPen(Qt::NoPen);
  painter.setBrush(chip);
  // A radius of 11 is half the height of 22, which gives fully round ends.
  painter.drawRoundedRect(QRectF(rect()), 11, 11);
  paintIcon(painter, icons::players, QRectF(8, (height() - tagIconSize) / 2.0, tagIconSize, tagIconSize),
            palette::onSurface);
  const double left = 8 + tagIconSize + tagGap;
  drawElided(painter, cardSmallText(palette::onSurface), QRectF(left, 0, width() - left - 10, height()), _text);
}

// ---- the foot ----

CampaignCardFoot::CampaignCardFoot(const HallServices& services, const Campaign& campaign, QColor ring,
                                   QWidget* parent)
    : QWidget(parent) {
  const auto& summary = campaign.summary();
  // Without a summary the foot stays empty: no note, no faces, and no next session either.
  if (!summary) return;
  if (summary->playerCount() == 0) {
    _note = QStringLiteral("No players yet");
  } else {
    const auto& members = summary->members();
    // Bounded by the members listed as well as by shownFaces, so a short list is not read past its
    // end.
    const int shown = std::min<int>(shownFaces, static_cast<int>(members.size()));
    // Later faces lie over earlier ones: children made later are drawn later.
    for (int i = 0; i < shown; ++i) {
      auto* face = new PersonAvatar(services.http, members[i].displayName(), members[i].avatarUrl(), 19, ring, this);
      face->setToolTip(members[i].displayName());
      face->move(faceStep * i, 0);
      _faces.push_back(face);
    }
    // Counted from the member total, not the length of the list: 9 members with 5 faces shown give
    // "+4".
    if (summary->memberCount() > shown) _pill = QStringLiteral("+%1").arg(summary->memberCount() - shown);
  }
  if (const auto& next = campaign.nextSessionAt()) _next = new NextSessionTag(next->instant(), services, this);
}

int CampaignCardFoot::facesWidth() const {
  // Each further face adds one step because the faces overlap. The empty case is separate, since
  // the formula would otherwise give 22 minus a step.
  return _faces.empty() ? 0 : 22 + faceStep * (static_cast<int>(_faces.size()) - 1);
}

// Shared by the layout and the painting, so the tag starts clear of the pill as drawn. The 12
// added to the text leaves 6 on either side.
QRectF CampaignCardFoot::pillBox() const {
  const TextStyle style = appTheme().text.labelSmall;
  return {static_cast<double>(facesWidth() + pillGap), 2, textWidth(style, _pill) + 12.0, height - 4.0};
}

void CampaignCardFoot::resizeEvent(QResizeEvent*) {
  if (!_next) return;
  // Where the space for the tag begins, 8 past what stands on the left. The constructor sets
  // either the note or the faces and pill, so one branch is enough.
  double start = 0;
  if (!_note.isEmpty()) {
    start = textWidth(cardSmallText(palette::secondary), _note) + 8;
  } else if (!_pill.isEmpty()) {
    start = pillBox().right() + 8;
  } else {
    start = facesWidth() + 8;
  }
  const int free = std::max(0, width() - static_cast<int>(start));
  // With a width of 200 and a start of 120, a tag wanting 100 gets 80 and sits at 120; one wanting
  // 50 keeps it and, without a note, sits at 150.
  const int tagWidth = std::min(_next->sizeHint().width(), free);
  // The note keeps its place; the tag follows it. Otherwise the tag sits at the end of the row.
  const int left = _note.isEmpty() ? width() - tagWidth : static_cast<int>(start);
  _next->setGeometry(left, 0, tagWidth, height);
}

void CampaignCardFoot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!_note.isEmpty()) {
    // Takes off the gap of 8 that the layout put before the tag, which leaves the note its own
    // text width.
    const double end = _next ? _next->x() - 8 : width();
    drawElided(painter, cardSmallText(palette::secondary), QRectF(0, 0, std::max(0.0, end), height), _note);
  }
  if (!_pill.isEmpty()) {
    const QRectF pill = pillBox();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::surfaceContainerHighest);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const TextStyle style = appTheme().text.labelSmall.withColor(palette::onSurface);
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(pill, Qt::AlignCenter, _pill);
  }
}

// ---- the card ----

QString CampaignCard::subline(const Campaign& campaign) {
  // A Game Master reads how many scenes there are, a player which scene the players are in.
  // Without a summary the role stands alone.
  const QString role = campaignRoleLabel(campaign.role());
  const auto& summary = campaign.summary();
  if (!summary) return role;
  const QString dot = QStringLiteral(" · ");
  if (campaign.role() == CampaignRole::gm) {
    const int scenes = summary->sceneCount();
    if (scenes == 0) return role + dot + QStringLiteral("no scenes yet");
    if (scenes == 1) return role + dot + QStringLiteral("1 scene");
    return role + dot + QStringLiteral("%1 scenes").arg(scenes);
  }
  if (!summary->playersSceneName()) return role + dot + QStringLiteral("no scene yet");
  return role + dot + QStringLiteral("in ") + *summary->playersSceneName();
}

QString CampaignCard::semanticLabel(const Campaign& campaign, base::Timestamp now, const LocalZone& zone) {
  // Parts that don't apply are left out, so a campaign with nobody online and no session set reads
  // as its name and role.
  QStringList parts{campaign.name(), campaignRoleLabel(campaign.role())};
  if (const auto& summary = campaign.summary(); summary && summary->playersOnline()) {
    parts << (summary->playersSceneName() ? QStringLiteral("players in ") + *summary->playersSceneName()
                                          : QStringLiteral("players here"));
  }
  if (const auto& next = campaign.nextSessionAt()) {
    parts << QStringLiteral("next session ") + nextSessionLabel(next->instant(), now, zone);
  }
  return parts.join(QStringLiteral(", "));
}

std::vector<BrindleMenuEntry> CampaignCard::menuEntries(CampaignRole role) {
  // The action travels as an integer in the item's value, and the card's selection handler casts
  // it back to a CampaignAction.
  const auto item = [](CampaignAction action, const char* label) -> BrindleMenuEntry {
    return BrindleMenuItem{.value = static_cast<int>(action), .label = QString::fromUtf8(label)};
  };
  if (role == CampaignRole::gm) {
    return {item(CampaignAction::nextSession, "Set next session…"), item(CampaignAction::cover, "Change cover…"),
            item(CampaignAction::rename, "Rename"), item(CampaignAction::remove, "Delete")};
  }
  return {item(CampaignAction::members, "Members"), item(CampaignAction::leave, "Leave campaign")};
}

// The cover and the menu have to exist before rebuild(), because placing the parts uses both
// without a null check. The foot and the players tag are left to rebuild().
CampaignCard::CampaignCard(HallServices services, Campaign campaign, QWidget* parent)
    : HallMenuPress(parent), _services(std::move(services)), _campaign(campaign) {
  setObjectName(QStringLiteral("hall.card.") + campaign.id());
  _cover = new CampaignCover(_services.covers, campaign, letterSize, this);
  // The cover sits 2 inside the card, so a radius of 10 − 2 = 8 keeps its corners parallel to the
  // card's.
  _cover->setTopCornerRadius(cardRadius - cardInset);
  _cover->setMapPreviews(_services.previews);
  _menu = new BrindleMenuButton(icons::more, menuEntries(campaign.role()), this);
  _menu->setObjectName(QStringLiteral("hall.card.") + campaign.id() + QStringLiteral(".menu"));
  _menu->setIconSize(20);
  _menu->setTooltip(QStringLiteral("Campaign actions"));
  setMenuButton(_menu);
  // The handler looks up _onAction when an entry is chosen, so it may be set or replaced later;
  // while unset, a choice does nothing.
  _menu->setOnSelected([this](const QVariant& value) {
    if (_onAction) _onAction(static_cast<CampaignAction>(value.toInt()));
  });
  _nameTip = new QTimer(this);
  _nameTip->setSingleShot(true);
  _nameTip->setInterval(nameTooltipDelay);
  connect(_nameTip, &QTimer::timeout, this, [this] {
    // Passing the name box lets Qt hide the tip once the pointer leaves that area. The name is
    // read when the timer fires, so it is the current one.
    QToolTip::showText(QCursor::pos(), _campaign.name(), this, nameBox().toRect());
  });
  rebuild();
}

void CampaignCard::setOnOpen(std::function<void()> onOpen) {
  // The focus policy is read before setOnTap and put back after it, but just for a card that was
  // enabled and still is. When the handler's arrival or removal changes that, the policy setOnTap
  // leaves stands.
  const Qt::FocusPolicy policy = focusPolicy();
  const bool wasEnabled = isEnabledPress();
  setOnTap(std::move(onOpen));
  // The grid decides which card is the Tab stop; a card that stays enabled keeps its say.
  if (wasEnabled && isEnabledPress()) setFocusPolicy(policy);
}

void CampaignCard::setCampaign(Campaign campaign) {
  if (campaign == _campaign) return;
  // Both comparisons need the old campaign, so they come before it is overwritten.
  const bool footChanged = campaign.summary() != _campaign.summary() ||
                           campaign.nextSessionAt() != _campaign.nextSessionAt();
  const bool roleChanged = campaign.role() != _campaign.role();
  _campaign = std::move(campaign);
  // The parameter has been moved from by now, so everything below reads the member.
  _cover->setCampaign(_campaign);
  if (roleChanged) _menu->menu().setEntries(menuEntries(_campaign.role()));
  if (footChanged) {
    // The foot and the players tag take their data when constructed, so they are replaced, not
    // updated. Clearing the pointers matters: rebuild() makes a part when its pointer is null.
    delete _foot;
    _foot = nullptr;
    delete _playersTag;
    _playersTag = nullptr;
  }
  rebuild();
}

// Safe to repeat: it makes the foot or the tag when absent and leaves existing ones in place. The
// label is worked out afresh each time, since it depends on the current time.
void CampaignCard::rebuild() {
  setSemantics(BrindleSemantics{.label = semanticLabel(_campaign, _services.now(), _services.zone)});
  const auto& summary = _campaign.summary();
  if (!_playersTag && summary && summary->playersOnline()) {
    _playersTag = new CampaignPlayersTag(summary->playersSceneName(), this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    _playersTag->show();
  }
  if (!_foot) {
    _foot = new CampaignCardFoot(_services, _campaign, palette::canvas, this);
    _foot->show();
  }
  place();
  update();
}

QSize CampaignCard::sizeHint() const { return {300, cardHeight}; }

void CampaignCard::place() {
  const int inner = width() - 2 * cardInset;
  _cover->setGeometry(cardInset, cardInset, inner, coverHeight);
  if (_playersTag) {
    _playersTag->move(cardInset + 10, cardInset + 10);
    _playersTag->raise();
  }
  // Inset, cover, the 1-pixel divider and a margin of 12. nameBox() repeats this sum, so the two
  // must change together.
  const int top = cardInset + coverHeight + 1 + 12;
  _menu->setGeometry(width() - cardInset - 8 - menuBox, top, menuBox, menuBox);
  // Leaves room for the painted name and subline: 28 + 2 + 18 + 8 puts the foot 56 below the
  // name's top.
  _foot->setGeometry(cardPadding, top + titleRowHeight + 2 + sublineHeight + 8,
                     std::max(0, width() - 2 * cardPadding), CampaignCardFoot::height);
}

// Ends 6 before the menu button and so depends on place() having set that button. At a width of
// 300 the button is at 262 and the name gets 262 − 6 − 14 = 242.
QRectF CampaignCard::nameBox() const {
  const double top = cardInset + coverHeight + 1 + 12;
  return {static_cast<double>(cardPadding), top, std::max(0.0, _menu->x() - 6.0 - cardPadding),
          static_cast<double>(titleRowHeight)};
}

void CampaignCard::resizeEvent(QResizeEvent* event) {
  HallMenuPress::resizeEvent(event);
  place();
}

void CampaignCard::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::canvas);
  painter.drawRoundedRect(box, cardRadius, cardRadius);
  // The text area's tint: gold while focused, light while hovered.
  const QColor tint = state.focused ? palette::focus : state.hovered ? palette::hover : QColor(Qt::transparent);
  const double textTop = cardInset + coverHeight;
  if (tint.alpha() > 0) {
    // The rounded shape starts one radius above the text area, and the intersection cuts that part
    // off. The tint gets a straight top edge against the cover and rounded corners at the bottom.
    QPainterPath area;
    area.addRoundedRect(QRectF(cardInset, textTop - cardRadius, width() - 2.0 * cardInset,
                               height() - textTop - cardInset + cardRadius),
                        cardRadius - cardInset, cardRadius - cardInset);
    QPainterPath below;
    below.addRect(QRectF(0, textTop, width(), height()));
    painter.fillPath(area.intersected(below), tint);
  }
  painter.fillRect(QRectF(cardInset, textTop, width() - 2.0 * cardInset, 1), palette::outlineVariant);
  // A pen is centred on its path, so the outline is moved in by half its width: 1 for the focused
  // border, 0.5 otherwise. Without that its outer half would be clipped.
  const double border = state.focused ? 2 : 1;
  painter.setPen(QPen(state.focused ? palette::primary : palette::outlineVariant, border));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), cardRadius,
                          cardRadius);
  drawElided(painter, AppFonts::title(17), nameBox(), _campaign.name());
  const QRectF name = nameBox();
  drawElided(painter, cardSmallText(palette::secondary),
             QRectF(cardPadding, name.bottom() + 2, width() - 2.0 * cardPadding, sublineHeight), subline(_campaign));
}

bool CampaignCard::event(QEvent* event) {
  // The whole name shows as a tooltip over the name only, once the pointer has rested on it.
  switch (event->type()) {
    case QEvent::ToolTip:
      // Swallows Qt's own tooltip request, which would come for any point of the card; the timer
      // is what shows the name.
      return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      if (nameBox().contains(static_cast<QHoverEvent*>(event)->position())) {
        // Moves within the name don't restart a running timer, so the delay counts from entering
        // it. Nothing starts while a tip is already up.
        if (!_nameTip->isActive() && !QToolTip::isVisible()) _nameTip->start();
      } else {
        _nameTip->stop();
        // The text is compared so that a tip put up by another widget is left alone.
        if (QToolTip::isVisible() && QToolTip::text() == _campaign.name()) QToolTip::hideText();
      }
      break;
    case QEvent::HoverLeave:
      _nameTip->stop();
      break;
    default:
      break;
  }
  // Hover events go on to the base class as well, so handling the tip here doesn't keep them from
  // it.
  return HallMenuPress::event(event);
}

}  // namespace app
