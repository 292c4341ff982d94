/*
 * Lays out and paints the hall's top bar and switches its two links between text and icon buttons.
 * The row holds the widgets, while the background, the bottom line and the product name are
 * painted directly, with space reserved for the name in the row. The width of the window, not of
 * the bar, decides the form of the links, so the bar watches its window through an event filter.
 * Changing form destroys both link buttons and builds new ones; their actions live in the bar and
 * survive this.
 */
#include "vtt_app/hall/hall_bar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "vtt_app/hall/person_avatar.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

const QString brandName = QStringLiteral("Brindlemoor");
constexpr int profileFace = 28;
constexpr int profileGap = 10;
constexpr int profileNameWidth = 160;

// The signed-in user's chip: the face and the name, pressable.
BrindlePress* makeProfileChip(std::shared_ptr<QNetworkAccessManager> http, const UserProfile& user, QWidget* parent) {
  auto* chip = new BrindlePress(parent);
  chip->setObjectName(QStringLiteral("hall.profile"));
  chip->setToolTip(QStringLiteral("Your profile"));
  chip->setSemantics(BrindleSemantics{.label = QStringLiteral("Your profile, ") + user.displayName(),
                                      .tooltip = QStringLiteral("Your profile")});
  auto* face = new PersonAvatar(std::move(http), user.displayName(), user.avatarUrl(), profileFace, std::nullopt, chip);
  const TextStyle style = appTheme().text.bodyMedium.withColor(palette::onSurface);
  const QFontMetricsF metrics(style.font());
  const QString name = user.displayName();
  // Rounded up so that a short name is not cut, and capped at 160. A name 90.3 wide gets 91 and a
  // chip of 6 + 28 + 10 + 91 + 10 = 145; a very long name is elided in a chip of 214.
  const int nameWidth =
      std::min(profileNameWidth, static_cast<int>(std::ceil(metrics.horizontalAdvance(name))));
  chip->setFixedSize(6 + profileFace + profileGap + nameWidth + 10, 40);
  face->move(6, (40 - profileFace) / 2);
  // Everything is captured by value, since the builder paints long after this function has
  // returned. The text starts at 44, just past the face and its gap.
  chip->setBuilder([name, style, nameWidth](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash());
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(style.font());
    painter.setPen(style.color);
    const QRectF text(6 + profileFace + profileGap, 0, nameWidth, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(style.font()).elidedText(name, Qt::ElideRight, text.width() + 0.5));
  });
  return chip;
}

// Used both to measure the name in the constructor and to paint it, so the reserved space always
// fits the painted text.
TextStyle brandStyle() { return AppFonts::title(20, palette::primary); }

QWidget* verticalDivider(QWidget* parent) {
  QWidget* line = brindleDivider(parent, Qt::Vertical);
  line->setFixedHeight(24);
  return line;
}

}  // namespace

HallBar::HallBar(std::shared_ptr<QNetworkAccessManager> http, std::optional<UserProfile> user, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(barHeight);
  _row = new QHBoxLayout(this);
  // The bottom margin of 1 keeps the widgets off the line painted there; `paintEvent` reads the
  // left margin to place the product name.
  _row->setContentsMargins(24, 0, 16, 1);
  _row->setSpacing(8);
  // The product name is painted by the bar, so assistive technologies skip it.
  _row->addSpacing(static_cast<int>(std::ceil(QFontMetricsF(brandStyle().font()).horizontalAdvance(brandName))));
  _row->addStretch(1);
  // The links go here (index 2 and 3), made by `placeLinks` for the window's width.
  _row->addWidget(verticalDivider(this));
  if (user) {
    _profile = makeProfileChip(std::move(http), *user, this);
    _row->addWidget(_profile);
  }
  _settings = new BrindleIconButton(icons::settings, this);
  _settings->setObjectName(QStringLiteral("hall.settings"));
  _settings->setIconSize(24);
  _settings->setBoxSize(40);
  _settings->setTooltip(QStringLiteral("Settings"));
  _row->addWidget(_settings);
  // A first form, so that the links exist before the window is known; `followWindow` corrects it
  // on a resize.
  placeLinks(true);
}

void HallBar::setOnProfile(std::function<void()> onProfile) {
  _onProfile = std::move(onProfile);
  // The chip exists only for a signed-in user. Its tap looks up `_onProfile` when it happens, so
  // an empty action does nothing.
  if (_profile) _profile->setOnTap([this] {
      if (_onProfile) _onProfile();
    });
}

void HallBar::setOnSettings(std::function<void()> onSettings) { _settings->setOnPressed(std::move(onSettings)); }

void HallBar::setSettingsTooltip(const QString& tooltip) { _settings->setTooltip(tooltip); }

void HallBar::setMenuButton(QWidget* button) {
  // The bar owns the button: a replaced one is destroyed, which also takes it out of the row. Null
  // just removes it.
  delete _menuButton;
  _menuButton = button;
  if (button) _row->addWidget(button);
}

void HallBar::setOnHomebrew(std::function<void()> onHomebrew) {
  _onHomebrew = std::move(onHomebrew);
  if (_homebrew) _homebrew->setVisible(static_cast<bool>(_onHomebrew));
}

void HallBar::setOnPacks(std::function<void()> onPacks) {
  _onPacks = std::move(onPacks);
  if (_packs) _packs->setVisible(static_cast<bool>(_onPacks));
}

void HallBar::placeLinks(bool wide) {
  // `_placed` lets the very first call through although `_wide` already starts as true. After
  // that, resizing within the same form costs nothing and keeps the buttons.
  if (_placed && wide == _wide) return;
  _placed = true;
  _wide = wide;
  delete _homebrew;
  delete _packs;
  // The action is passed as a pointer to the member, so a press runs whatever is set at that
  // moment and a later `setOnHomebrew` or `setOnPacks` needs no rewiring.
  const auto link = [this, wide](char32_t icon, const char* label, const char* key, std::function<void()>* action) -> QWidget* {
    const auto press = [action] {
      if (*action) (*action)();
    };
    if (wide) {
      auto* button = new BrindleButton(QString::fromUtf8(label), BrindleButtonKind::text, this);
      button->setIcon(icon);
      button->setOnPressed(press);
      button->setObjectName(QString::fromUtf8(key));
      return button;
    }
    auto* button = new BrindleIconButton(icon, this);
    button->setIconSize(20);
    button->setBoxSize(40);
    button->setTooltip(QString::fromUtf8(label));
    button->setOnPressed(press);
    button->setObjectName(QString::fromUtf8(key));
    return button;
  };
  _homebrew = link(icons::homebrew, "Homebrew", "hall.homebrew", &_onHomebrew);
  _packs = link(icons::packs, "Adventure Packs", "packs-link", &_onPacks);
  // The reserved space is item 0 and the stretch item 1, so the links land before the divider.
  // This relies on the old links being deleted first, which removes their items from the row.
  _row->insertWidget(2, _homebrew);
  _row->insertWidget(3, _packs);
  // New buttons know nothing of the earlier visibility, so it is derived again from the actions.
  _homebrew->setVisible(static_cast<bool>(_onHomebrew));
  _packs->setVisible(static_cast<bool>(_onPacks));
}

QSize HallBar::sizeHint() const { return {QWidget::sizeHint().width(), barHeight}; }

// The bar can be moved into another window after construction, so the filter moves along. When the
// bar is its own window no filter is needed, because `resizeEvent` already reports the change.
void HallBar::followWindow() {
  if (window() != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = window();
    if (_watchedWindow != this) _watchedWindow->installEventFilter(this);
  }
  placeLinks(window()->width() >= wideWindow);
}

void HallBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  followWindow();
}

bool HallBar::eventFilter(QObject* watched, QEvent* event) {
  // Catches window resizes that leave the bar's own size unchanged. The event is only observed and
  // goes on to the window as usual.
  if (watched == _watchedWindow && event->type() == QEvent::Resize) placeLinks(window()->width() >= wideWindow);
  return QWidget::eventFilter(watched, event);
}

void HallBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette::bar);
  painter.fillRect(QRect(0, height() - 1, width(), 1), palette::outlineVariant);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const TextStyle style = brandStyle();
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(QRectF(_row->contentsMargins().left(), 0, width(), height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                   brandName);
}

}  // namespace app
