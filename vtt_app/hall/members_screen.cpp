/*
 * Shows a campaign's member list and, to a GM, its open invites, and lets the user copy, make or
 * revoke invites, change roles, remove members or leave. The state lives in the container's
 * providers: a change there queues a rebuild, which reads the lists again and replaces the body
 * below the heading in one go. User actions run as detached coroutines that ask first where
 * needed, call a notifier or the repository, and turn a failure into a problem line through `why`.
 * Since the page can be closed while such a coroutine waits, each one holds a QPointer to the
 * page, or leaves that to `tried`, and checks it before touching members again. The large code
 * widget is the one part of the body that outlives a rebuild, so its flash is not cut off.
 */
#include "vtt_app/hall/members_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/member_avatar.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

// The writer reports failure by throwing, and reads the clipboard back because `setText` returns
// nothing that would tell whether the text arrived. `MembersScreen::copy` catches what is thrown
// here and shows it as the invite problem. Being a provider, the writer can be replaced in a
// container.
const platform::Provider<ClipboardWriter> clipboardWriterProvider{[](platform::Ref&) -> ClipboardWriter {
  return [](const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setText(text);
    if (clipboard->text() != text) throw std::runtime_error("the clipboard did not take the text");
  };
}};

namespace {

constexpr QColor kLeaveRed = palette::error;  // 0xFFE5635A

QString membersNewInviteTooltip() {
  return QStringLiteral("New invite (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("N")}, false) +
         QStringLiteral(")");
}

// Fills `block` for a list that failed to load (its problem line and "Try again", which drops the list) or
// is still loading; false, leaving `block` alone, once the list is there.
template <class T>
bool membersListPending(const platform::AsyncValue<T>& list, const QString& failed, const QString& gathering,
                        const QString& retryKey, std::function<void()> retry, QWidget* block) {
  // The value is tested before the error, so a list that holds both is shown rather than replaced
  // by the problem line.
  if (list.hasValue()) return false;
  // `block` must already have a QVBoxLayout, which both callers give it through `titleColumn`;
  // with another layout the cast gives null and the lines below would dereference it.
  QVBoxLayout* column = qobject_cast<QVBoxLayout*>(block->layout());
  if (!list.hasError()) {
    column->addWidget(titleProgressLine(gathering, block));
    return true;
  }
  column->addWidget(new PanelProblem(failed + describeError(list.exception()), true, block));
  column->addSpacing(12);
  auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, block);
  // The key doubles as the object name by which `rebuild` finds this button again when it settles
  // the focus.
  again->setObjectName(retryKey);
  again->setOnPressed(std::move(retry));
  column->addWidget(again, 0, Qt::AlignHCenter);
  return true;
}

// The text starts with a separator because it is appended to the campaign's name: three members of
// Moonfall read "Moonfall · 3 members".
QString membersCount(std::size_t n) {
  return QStringLiteral(" · %1 ").arg(n) + (n == 1 ? QStringLiteral("member") : QStringLiteral("members"));
}

}  // namespace

// Words the time left from whole minutes, rounding differently at each scale. Hours round up: 61
// minutes give (61 + 59) / 60 = 2 hours, and 1440 give 24 hours. Above 24 hours, days round to the
// nearest: 1441 minutes are 1 day, 2160 (one and a half days) are 2. Thus a 7-day invite looked at
// seconds after it was made, with 10079 whole minutes left, still reads 7 days. A time already
// past gives zero or a negative count and reads "Expires any moment".
QString expiryOf(std::optional<base::Timestamp> expiresAt, base::Timestamp now) {
  if (!expiresAt) return QStringLiteral("Never expires");
  const std::int64_t m = (expiresAt->micros() - now.micros()) / (60LL * 1000 * 1000);  // toward zero
  if (m < 1) return QStringLiteral("Expires any moment");
  if (m < 60) return m == 1 ? QStringLiteral("Expires in 1 minute") : QStringLiteral("Expires in %1 minutes").arg(m);
  const std::int64_t h = (m + 59) / 60;
  if (h <= 24) return h == 1 ? QStringLiteral("Expires in 1 hour") : QStringLiteral("Expires in %1 hours").arg(h);
  const auto d = static_cast<std::int64_t>(std::llround(static_cast<double>(m) / 1440.0));
  return d == 1 ? QStringLiteral("Expires in 1 day") : QStringLiteral("Expires in %1 days").arg(d);
}

// The new-invite dialog.

QCoro::Task<std::optional<NewInviteChoice>> askForNewInvite(QWidget* context) {
  // The answer travels as the dialog's result: Create closes it with a list of two numbers, hours
  // first and uses second, and Cancel closes it without a value. Whatever isn't such a list counts
  // as no choice.
  const TextTheme& text = appTheme().text;
  auto* body = new QWidget;
  body->setFixedWidth(360);
  auto* column = titleColumn(body);
  // A select that shows what is picked in it, starting at `start`.
  const auto select = [body](const char* key, const char* label, std::vector<BrindleMenuItem> items, int start) {
    auto* made = new BrindleSelect(std::move(items), body);
    made->setObjectName(QString::fromLatin1(key));
    made->setDecoration(BrindleFieldDecoration{QString::fromUtf8(label)});
    made->setValue(start);
    made->setOnChanged([made](const QVariant& value) { made->setValue(value); });
    return made;
  };
  BrindleSelect* expires = select("invite-expires", "Expires after",
                                  {{.value = 1, .label = QStringLiteral("1 hour")},
                                   {.value = 24, .label = QStringLiteral("1 day")},
                                   {.value = 168, .label = QStringLiteral("7 days")},
                                   {.value = 0, .label = QStringLiteral("Never")}},
                                  168);
  BrindleSelect* uses = select("invite-uses", "Who can use it",
                               {{.value = 1, .label = QStringLiteral("1 person")},
                                {.value = 5, .label = QStringLiteral("5 people")},
                                {.value = 10, .label = QStringLiteral("10 people")},
                                {.value = 0, .label = QStringLiteral("Anyone with the code")}},
                               0);
  column->addWidget(expires);
  column->addSpacing(16);
  column->addWidget(uses);
  column->addSpacing(16);
  column->addWidget(titleText(QStringLiteral("Create copies the code, ready to paste."),
                              text.bodySmall.withColor(palette::secondary), body, false));
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto* create = new BrindleButton(QStringLiteral("Create"), BrindleButtonKind::primary);
  create->setObjectName(QStringLiteral("invite-create"));
  // The selects are read when Create is pressed, while the dialog still exists; after the close
  // only the two numbers in the list are used.
  create->setOnPressed([create, expires, uses] {
    closeBrindleDialog(create, QVariantList{expires->value(), uses->value()});
  });
  auto* dialog = new BrindleDialog(QStringLiteral("New invite"), body, {cancel, create});
  dialog->setObjectName(QStringLiteral("new-invite"));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, create);
  // The route is held by a QPointer, so a push that yields no route, or one already gone, ends as
  // "no choice" here.
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  if (result.typeId() != QMetaType::QVariantList) co_return std::nullopt;
  const QVariantList picked = result.toList();
  NewInviteChoice choice;
  // Zero is the menus' value for "no limit", so it leaves the field unset instead of being passed
  // on as a lifetime of zero hours or zero uses. Picking "1 day" and "5 people" gives 24 hours and
  // 5 uses; "Never" and "Anyone with the code" leave both fields empty.
  if (const int hours = picked.value(0).toInt(); hours > 0) choice.lifetime = std::chrono::hours(hours);
  if (const int most = picked.value(1).toInt(); most > 0) choice.maxUses = most;
  co_return choice;
}

// A member row.

QString MemberRow::roleLine(const CampaignMember& member) {
  // The order matters: ownership is tested before the role, so an owner is named as such whatever
  // the role says, and the test flag only decides between the two player texts.
  if (member.owner()) return QStringLiteral("Game Master · owner");
  if (member.role() == CampaignRole::gm) return QStringLiteral("Game Master");
  if (member.test()) return QStringLiteral("Test player");
  return QStringLiteral("Player");
}

MemberRow::MemberRow(std::shared_ptr<QNetworkAccessManager> http, const CampaignMember& member, bool isYou,
                     bool manage, bool removable, std::function<void(CampaignRole)> changeRole,
                     std::function<void()> remove, QWidget* parent)
    : HallMenuPress(parent) {
  // The user's id in the name keeps the rows apart when a widget is looked up by object name.
  setObjectName(QStringLiteral("members.row.") + member.userId());
  setFixedHeight(56);
  const TextTheme& text = appTheme().text;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 4, 0);
  row->setSpacing(12);
  auto* avatar = new MemberAvatar(std::move(http), member, 20, AvatarShape::square, this);
  avatar->setAccessibleName(QString());
  row->addWidget(avatar);
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  QLabel* name = styledLabel(member.displayName(), text.bodyLarge, this);
  name->setMinimumWidth(0);
  // With an ignored width the name can't push the row wider than the page. The text itself is cut
  // with an ellipsis at 380 pixels.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setText(name->fontMetrics().elidedText(member.displayName(), Qt::ElideRight, 380));
  words->addWidget(name);
  _role = styledLabel(roleLine(member), text.bodySmall.withColor(palette::secondary), this);
  _role->setObjectName(QStringLiteral("members.role"));
  words->addWidget(_role);
  row->addLayout(words, 1);
  if (isYou) {
    QLabel* you = styledLabel(QStringLiteral("You"), text.labelMedium.withColor(palette::primary), this);
    you->setObjectName(QStringLiteral("members.you"));
    row->addWidget(you);
  }
  // The slot is added even when it stays empty, so that the words and the "You" mark end at the
  // same place in rows with and without a menu.
  auto* slot = new QWidget(this);
  slot->setFixedSize(40, 40);
  row->addWidget(slot);
  // Rows that can't be managed stop here: they get no menu and `setMenuButton` isn't called for
  // them.
  if (!manage) return;
  std::vector<BrindleMenuEntry> entries;
  // The menu offers just the role the member doesn't have. `remove` is listed only when the caller
  // allows it, which `memberList` does not for the user's own row.
  if (member.role() == CampaignRole::gm) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("player"), .label = QStringLiteral("Make player")});
  } else {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("gm"), .label = QStringLiteral("Make GM")});
  }
  if (removable) entries.push_back(BrindleMenuItem{.value = QStringLiteral("remove"), .label = QStringLiteral("Remove")});
  auto* menu = new BrindleMenuButton(icons::more, std::move(entries), slot);
  // `rebuild` restores the focus by object name, so the user's id in it leads back to the same
  // member's menu even if the rows have moved.
  menu->setObjectName(QStringLiteral("members.menu.") + member.userId());
  menu->setTooltip(QStringLiteral("Change ") + member.displayName());
  // The callbacks are copied into the handler because the constructor's parameters are gone by the
  // time something is picked. The last branch takes every value other than the two roles as a
  // removal, so a new menu entry needs its own branch before it.
  menu->setOnSelected([changeRole, remove](const QVariant& value) {
    const QString picked = value.toString();
    if (picked == QStringLiteral("gm")) {
      changeRole(CampaignRole::gm);
    } else if (picked == QStringLiteral("player")) {
      changeRole(CampaignRole::player);
    } else {
      remove();
    }
  });
  auto* inSlot = new QHBoxLayout(slot);
  inSlot->setContentsMargins(0, 0, 0, 0);
  inSlot->addWidget(menu);
  setMenuButton(menu);
}

// The code.

InviteCode::InviteCode(QWidget* parent) : QWidget(parent), _flash(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("members.code"));
  _flash->setDuration(flashMs);
  _flash->setStartValue(0.0);
  _flash->setEndValue(1.0);
  _flash->setEasingCurve(QEasingCurve::InCubic);
  connect(_flash, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(_flash, &QVariantAnimation::finished, this, [this] { update(); });
}

// The size hint is measured from the code, so the layout has to be told about a new one as well as
// the paint system.
void InviteCode::setCode(const QString& displayCode) {
  _code = displayCode;
  setAccessibleName(displayCode);
  updateGeometry();
  update();
}

// `flashes` is a running count, not a switch: a new number restarts the flash and the same number
// does nothing, so handing the count over again doesn't replay it. With reduced motion the count
// is taken over but nothing is animated. The final `update` is needed because stopping an
// animation by hand doesn't emit `finished`.
void InviteCode::setFlashes(int flashes) {
  if (flashes == _flashes) return;
  _flashes = flashes;
  _flash->stop();
  if (flashes != 0 && !BrindleMotion::reduced(this)) _flash->start();
  update();
}

// The font set up here must stay the same as the one in `paintEvent`, or the code would be cut off
// or leave a gap. The extra 16 pixels are the 8 on each side that `paintEvent` keeps free; the
// height comes to 32 * 1.25 + 4 = 44.
QSize InviteCode::sizeHint() const {
  QFont font = appTheme().text.displaySmall.font();
  font.setPixelSize(32);
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(_code) + 16, static_cast<int>(std::ceil(32 * 1.25)) + 4};
}

void InviteCode::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Without a flash `t` is 1, the end of every blend: no box behind the code and the plain text
  // colour. A flash starts at 0 with the filled box and moves towards that state.
  const double t = isFlashing() ? _flash->currentValue().toDouble() : 1.0;
  const auto mix = [t](QColor from, QColor to) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
  };
  // The end colour is the box's own colour with no alpha, so only the opacity changes; blending
  // towards a plain transparent black would darken the box on its way out.
  QColor clear = palette::primaryContainer;
  clear.setAlpha(0);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(box, mix(palette::primaryContainer, clear));
  QFont font = appTheme().text.displaySmall.font();
  font.setPixelSize(32);
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
  painter.setFont(font);
  painter.setPen(mix(palette::onPrimaryContainer, palette::onSurface));
  painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, _code);
}

// The page.

Route* MembersScreen::open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                           QString backLabel) {
  auto* page = new MembersScreen(container, std::move(campaignId), std::move(backLabel));
  return openTitlePage(context, std::unique_ptr<QWidget>(page));
}

MembersScreen::MembersScreen(platform::ProviderContainer& container, QString campaignId, QString backLabel,
                             QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _backLabel(std::move(backLabel)),
      _copiedTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("members"));
  // The page itself can take the focus, so its key handling and shortcut work even when no control
  // in it is focused.
  setFocusPolicy(Qt::StrongFocus);
  _copiedTimer->setSingleShot(true);
  _copiedTimer->setInterval(copiedMs);
  // The "copied" line is state that `rebuild` reads, so taking it down means clearing the text and
  // building again.
  connect(_copiedTimer, &QTimer::timeout, this, [this] {
    _copied.reset();
    rebuild();
  });
  _pages = new QStackedLayout(this);
  _elsewhere = new MissingCampaignPage(MissingCampaignPage::Place::members, _backLabel, true);
  _pages->addWidget(_elsewhere);

  auto* back = new TitleBackLink(_backLabel);
  back->setObjectName(QStringLiteral("members.back"));
  _heading = new TitleHeading(QString(), 30, palette::onSurface);
  _heading->setObjectName(QStringLiteral("members.heading"));
  auto* rule = new BrindleNameRule;
  _subtitle = titleText(QString(), appTheme().text.bodyMedium.withColor(palette::secondary));
  _subtitle->setObjectName(QStringLiteral("members.subtitle"));
  auto* body = new QWidget;
  // `_body` is the column that `rebuild` fills. The heading, rule and subtitle around it are made
  // once and merely get new texts.
  _body = titleColumn(body);
  _page = new TitleScreen({back, _heading, rule, _subtitle, body}, 600);
  TitlePanel* panel = _page->panel();
  panel->column()->setAlignment(back, Qt::AlignLeft);
  panel->column()->setSpacing(0);
  panel->column()->insertSpacing(panel->column()->indexOf(_heading), 20);
  panel->column()->insertSpacing(panel->column()->indexOf(rule), 10);
  panel->column()->insertSpacing(panel->column()->indexOf(_subtitle), 10);
  panel->column()->insertSpacing(panel->column()->indexOf(body), 24);
  _pages->addWidget(_page);
  // Made once and parked hidden on the screen itself. `rebuild` moves it into the new body when
  // there is a code to show, which keeps a running flash alive.
  _code = new InviteCode(this);
  _code->hide();

  auto* newKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  // The shortcut reacts only while the focus is on the page or inside it. It exists for players
  // too, so the handler asks for the GM role at the moment of the key press.
  newKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(newKey, &QShortcut::activated, this, [this] {
    if (isGm()) platform::detach(newInvite(), "Making an invite", AppLog::shared().failureSink("hall"));
  });

  // Every provider change goes through `rebuildLater`, never straight to `rebuild`, because a
  // change may be reported in the middle of a row's own callback.
  const auto later = [this](const auto&) { rebuildLater(); };
  _campaigns = container.listen(campaignsProvider, later);
  _auth = container.listen(authProvider, later);
  _members = container.listen(membersProvider(_campaignId), later);
  // Someone who joins or leaves while the page is open shows at once, not only when it is opened again.
  _session = container.listen(campaignSessionProvider(_campaignId), [](const auto&) {});
  const std::shared_ptr<CampaignSession> session = container.read(campaignSessionProvider(_campaignId));
  // The invites are reloaded only while they are being listened to, which `rebuild` arranges for a
  // GM alone; a player's page reloads just the members.
  const auto reload = [this] {
    _container.invalidate(membersProvider(_campaignId));
    if (_invites.isActive()) _container.invalidate(invitesProvider(_campaignId));
  };
  connect(session.get(), &CampaignSession::changes, this, [reload](CampaignChange change) {
    if (change == CampaignChange::members) reload();
  });
  // The first build is direct, so the page has its content as soon as the constructor returns.
  rebuild();
}

MembersScreen::~MembersScreen() { _copiedTimer->stop(); }

void MembersScreen::rebuildLater() {
  // Lists change inside the callbacks of the very rows a rebuild replaces: rebuild once the event loop turns.
  if (_rebuildQueued) return;
  // The flag merges changes that arrive in the same turn into one rebuild. It is cleared before
  // `rebuild` runs, so a change reported during the build can queue the next one. With `this` as
  // the timer's context the call is dropped if the page is destroyed first.
  _rebuildQueued = true;
  QTimer::singleShot(0, this, [this] {
    _rebuildQueued = false;
    rebuild();
  });
}

// Looked up in the shared list on each call and never stored, so a changed role or name is seen by
// the next rebuild or key press.
std::optional<Campaign> MembersScreen::campaign() const {
  return listedCampaign(_container.read(campaignsProvider), _campaignId);
}

std::optional<QString> MembersScreen::userId() const { return signedInUserId(_container); }

// False as well while the campaign isn't in the list, so nothing meant for a GM starts before the
// role is known.
bool MembersScreen::isGm() const {
  const std::optional<Campaign> found = campaign();
  return found && found->role() == CampaignRole::gm;
}

// Builds the whole body anew from the providers and the page's own fields, in a fixed order:
// choose the page, adjust the subscriptions, build the new part, rescue the code widget, retire
// the old part, then place the code and the focus. It may be called directly from a control of the
// old part.
void MembersScreen::rebuild() {
  const auto& list = _container.read(campaignsProvider);
  const std::optional<Campaign> found = campaign();
  if (!found) {
    // Without a campaign the role is unknown, so the GM's subscriptions are dropped; they come
    // back once the campaign is listed with that role.
    _invites.cancel();
    _characters.cancel();
    _elsewhere->setLoading(list.isLoading() || (!list.hasValue() && !list.hasError()));
    _pages->setCurrentWidget(_elsewhere);
    return;
  }
  _pages->setCurrentWidget(_page);
  const bool gm = found->role() == CampaignRole::gm;
  const auto later = [this](const auto&) { rebuildLater(); };
  // Subscribes once, on the first build as GM, and lets go when the role is lost while the page is
  // open. The check for an active subscription keeps later rebuilds from subscribing again.
  if (gm && !_invites.isActive()) {
    _invites = _container.listen(invitesProvider(_campaignId), later);
    // Kept loaded so that a removal can name the member's characters.
    _characters = _container.listen(characters::charactersProvider(characters::CampaignKey(_campaignId)), later);
  } else if (!gm) {
    _invites.cancel();
    _characters.cancel();
  }

  _heading->setText(gm ? QStringLiteral("Members & invites") : QStringLiteral("Members"));
  const auto& members = _container.read(membersProvider(_campaignId));
  // The count is left out until the members are loaded, so the subtitle never claims zero members
  // while they are on their way.
  _subtitle->setText(found->name() + (members.value() ? membersCount(members.value()->size()) : QString()));

  // Keep the focus on the control of the same name across the rebuild.
  QWidget* focused = QApplication::focusWidget();
  // The name is taken before anything is replaced, and only if the focus sits inside the old part;
  // a focus elsewhere, on the back link for instance, is left alone.
  const QString focusName = focused && _built && _built->isAncestorOf(focused) ? focused->objectName() : QString();

  auto* built = new QWidget;
  auto* column = titleColumn(built);
  if (gm) {
    column->addWidget(inviteBlock(*found));
    column->addSpacing(14);
  }
  column->addWidget(memberList(*found));
  if (_problem) {
    column->addSpacing(14);
    auto* line = new PanelProblem(*_problem, true, built);
    line->setObjectName(QStringLiteral("members.problem"));
    column->addWidget(line);
  }
  const std::optional<QString> you = userId();
  // The owner gets no leave button, and neither does anyone while no signed-in user is known.
  if (you && *you != found->ownerId()) {
    column->addSpacing(24);
    auto* leaveButton = new BrindleButton(QStringLiteral("Leave campaign"), BrindleButtonKind::outlined, built);
    leaveButton->setObjectName(QStringLiteral("members.leave"));
    leaveButton->setColor(kLeaveRed);
    leaveButton->setBorderColor(kLeaveRed);
    leaveButton->setOnPressed([this] { platform::detach(leave(), "Leaving a campaign", AppLog::shared().failureSink("hall")); });
    column->addWidget(leaveButton, 0, Qt::AlignHCenter);
  }
  // The code widget must leave the old part before that is deleted, as a child it would be
  // destroyed with it and `_code` would dangle.
  if (_built && _built->isAncestorOf(_code)) {
    _code->hide();
    _code->setParent(this);
  }
  if (_built) {
    _built->hide();
    // Deleted later, not at once: the button whose handler called this rebuild, such as the one
    // that unfolds the other invites, may still be running in the old part.
    _built->deleteLater();
  }
  _built = built;
  _body->addWidget(built);
  built->show();  // now, not when the layout's posted show arrives: the caller may read it at once
  // Rebuilt only now that the old part is gone, so the code may move into the new one.
  if (gm) {
    // `inviteBlock` makes the slot only when there is an open invite. Otherwise the code stays
    // hidden on the screen.
    if (QWidget* slot = built->findChild<QWidget*>(QStringLiteral("members.code.slot"))) {
      _code->setParent(slot);
      slot->layout()->addWidget(_code);
      _code->show();
    }
  }

  if (!focusName.isEmpty()) {
    // A control that no longer exists, such as the menu of a removed member, simply isn't found.
    if (auto* again = built->findChild<QWidget*>(focusName)) again->setFocus(Qt::OtherFocusReason);
  }
  // The places offered for the focus, in this order: the main invite button, then the two "Try
  // again" buttons. Just those present in the new part are passed on.
  std::vector<QPointer<QWidget>> fields;
  for (const char* name : {"members primary", "invites retry", "members retry"}) {
    if (auto* field = built->findChild<QWidget*>(QString::fromLatin1(name))) fields.emplace_back(field);
  }
  settleTitleFocus(this, fields);
}

QWidget* MembersScreen::inviteFacts(const CampaignInvite& invite) const {
  const std::optional<base::Timestamp> expires =
      invite.expiresAt() ? std::optional(invite.expiresAt()->instant()) : std::nullopt;
  QString facts = expiryOf(expires, base::Timestamp::now()) + QStringLiteral(" · ");
  // An invite for five people used twice reads "2 of 5 used"; one without a limit reads "2 used ·
  // no limit".
  facts += invite.maxUses() ? QStringLiteral("%1 of %2 used").arg(invite.uses()).arg(*invite.maxUses())
                            : QStringLiteral("%1 used · no limit").arg(invite.uses());
  QLabel* label = styledLabel(facts, appTheme().text.bodySmall.withColor(palette::secondary));
  label->setObjectName(QStringLiteral("members.facts"));
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The line gives the time left in rounded words, so the tooltip adds the exact end in the user's
  // own time zone and date format. An invite that never expires has no tooltip.
  if (expires) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(expires->millis()).toLocalTime();
    const QLocale locale;
    label->setToolTip(QStringLiteral("Until ") + locale.toString(local.date(), QLocale::ShortFormat) +
                      QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat));
  }
  return label;
}

// `copies` is false for the invite shown large, which has its own copy buttons beside the menu,
// and true for the older ones, whose menu is the one place to copy from.
QWidget* MembersScreen::inviteMenu(const CampaignInvite& invite, bool copies) {
  std::vector<BrindleMenuEntry> entries;
  if (copies) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("code"), .label = QStringLiteral("Copy code")});
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("link"), .label = QStringLiteral("Copy link")});
  }
  entries.push_back(BrindleMenuItem{.value = QStringLiteral("revoke"), .label = QStringLiteral("Revoke")});
  auto* menu = new BrindleMenuButton(icons::more, std::move(entries));
  menu->setObjectName(QStringLiteral("members.invite-menu.") + invite.id());
  menu->setTooltip(QStringLiteral("Actions for ") + invite.displayCode());
  menu->setFixedWidth(40);
  // The invite is captured by value: the list it came from can be reloaded while the menu is still
  // there. Everything other than the two copy entries is taken as a revoke, so a further entry
  // needs its own branch.
  menu->setOnSelected([this, invite](const QVariant& value) {
    const QString picked = value.toString();
    if (picked == QStringLiteral("code")) {
      copyCode(invite);
    } else if (picked == QStringLiteral("link")) {
      copyLink(invite);
    } else {
      platform::detach(revoke(invite), "Revoking an invite", AppLog::shared().failureSink("hall"));
    }
  });
  return menu;
}

namespace {

// An older invite: its code, its facts and its menu, which a right click on the row opens too.
class MembersInviteRow final : public HallMenuPress {
 public:
  // `facts` and `menu` arrive without a parent and belong to the row from here on.
  MembersInviteRow(const CampaignInvite& invite, QWidget* facts, BrindleMenuButton* menu) {
    setObjectName(QStringLiteral("members.invite.") + invite.id());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    TextStyle style = appTheme().text.titleMedium;
    style.letterSpacing = 1.0;
    QLabel* code = styledLabel(invite.displayCode(), style, this);
    QFont font = code->font();
      code->setFont(font);
    // One fixed width for the code lets the facts of all older invites start at the same place.
    code->setFixedWidth(128);
    row->addWidget(code);
    facts->setParent(this);
    row->addWidget(facts, 1);
    menu->setParent(this);
    row->addWidget(menu);
    setMenuButton(menu);
  }
};

}  // namespace

// Gives one of three blocks: the pending or failed list, the invitation to make a first invite, or
// the newest entry with its actions and, if unfolded, the others. It leaves an empty slot for the
// code widget, which at this point may still sit in the old body; `rebuild` moves it over.
QWidget* MembersScreen::inviteBlock(const Campaign&) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("members.invites"));
  auto* column = titleColumn(block);
  const TextTheme& text = appTheme().text;
  const auto& invites = _container.read(invitesProvider(_campaignId));
  const auto makeNew = [this] { platform::detach(newInvite(), "Making an invite", AppLog::shared().failureSink("hall")); };
  if (membersListPending(invites, QStringLiteral("Couldn't gather the invites. "), QStringLiteral("Gathering the invites…"),
                         QStringLiteral("invites retry"), [this] { _container.invalidate(invitesProvider(_campaignId)); },
                         block))
    return block;
  // The reference is good for this build alone. Handlers that outlive it capture copies of the
  // invites instead.
  const std::vector<CampaignInvite>& open = *invites.value();
  if (open.empty()) {
    column->addWidget(titleText(QStringLiteral("No open invites. Make one, then paste its code to your players."),
                                text.bodyMedium, block));
    column->addSpacing(16);
    auto* make = new TitlePrimaryButton(QStringLiteral("New invite"));
    make->setParent(block);
    // The main button has the same name here as "Copy code" has below. After a first invite is
    // made the focus therefore passes from this button to that one.
    make->setObjectName(QStringLiteral("members primary"));
    make->setToolTip(membersNewInviteTooltip());
    make->setOnPressed(makeNew);
    column->addWidget(make);
    if (_inviteProblem) {
      column->addSpacing(12);
      column->addWidget(new PanelProblem(*_inviteProblem, true, block));
    }
    return block;
  }

  // The last entry of the list is the one shown large. With A, B, C in the list, C gets the code
  // and the buttons, and the rows below go backwards: B, then A.
  const CampaignInvite& shown = open.back();
  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  auto* codeSlot = new QWidget(block);
  codeSlot->setObjectName(QStringLiteral("members.code.slot"));
  auto* slotLayout = new QHBoxLayout(codeSlot);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  _code->setCode(shown.displayCode());
  top->addWidget(codeSlot);
  top->addWidget(inviteFacts(shown), 1, Qt::AlignBottom);
  column->addLayout(top);
  column->addSpacing(12);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  auto* copyCodeButton = new BrindleButton(QStringLiteral("Copy code"), BrindleButtonKind::primary, block);
  copyCodeButton->setObjectName(QStringLiteral("members primary"));
  copyCodeButton->setOnPressed([this, shown] { copyCode(shown); });
  auto* copyLinkButton = new BrindleButton(QStringLiteral("Copy link"), BrindleButtonKind::tonal, block);
  copyLinkButton->setObjectName(QStringLiteral("members.copy-link"));
  copyLinkButton->setToolTip(QStringLiteral("Copy a link to a page that says how to join"));
  copyLinkButton->setOnPressed([this, shown] { copyLink(shown); });
  auto* newButton = new BrindleButton(QStringLiteral("New invite"), BrindleButtonKind::tonal, block);
  newButton->setObjectName(QStringLiteral("members.new-invite"));
  newButton->setToolTip(membersNewInviteTooltip());
  newButton->setOnPressed(makeNew);
  for (BrindleButton* button : {copyCodeButton, copyLinkButton, newButton}) actions->addWidget(button, 1);
  QWidget* menu = inviteMenu(shown, false);
  menu->setParent(block);
  actions->addWidget(menu);
  column->addLayout(actions);
  column->addSpacing(10);

  auto* hint = new QHBoxLayout;
  hint->setSpacing(6);
  // One line serves three purposes, in this order of weight: a problem hides the "copied" note,
  // and the note hides the standing hint.
  if (_inviteProblem) {
    auto* problemLine = new PanelProblem(*_inviteProblem, false, block);
    problemLine->setObjectName(QStringLiteral("members.invite-problem"));
    hint->addWidget(problemLine, 1);
  } else if (_copied) {
    auto* mark = new QLabel(block);
    mark->setPixmap(brindleIcon(icons::check, palette::primary).pixmap(18, 18));
    hint->addWidget(mark);
    QLabel* copiedLine = styledLabel(*_copied, text.bodySmall.withColor(palette::primary), block);
    copiedLine->setObjectName(QStringLiteral("members.copied"));
    copiedLine->setAccessibleDescription(QStringLiteral("live"));
    hint->addWidget(copiedLine, 1);
  } else {
    hint->addWidget(styledLabel(QStringLiteral("Players paste it under Join a campaign."),
                                text.bodySmall.withColor(palette::secondary), block), 1);
  }
  if (open.size() >= 2) {
    const QString more = open.size() == 2 ? QStringLiteral("1 more open invite")
                                          : QStringLiteral("%1 more open invites").arg(open.size() - 1);
    auto* toggle = new BrindleButton(more, BrindleButtonKind::text, block);
    toggle->setObjectName(QStringLiteral("members.more-invites"));
    toggle->setIcon(_showOtherInvites ? icons::chevronUp : icons::chevronDown, true);
    // The flag is kept on the page, not in the button, because the button itself is replaced by
    // the rebuild it asks for.
    toggle->setOnPressed([this] {
      _showOtherInvites = !_showOtherInvites;
      rebuild();
    });
    hint->addWidget(toggle);
  }
  column->addLayout(hint);
  if (open.size() >= 2 && _showOtherInvites) {
    // Starts one past the reverse begin to skip the invite already shown large.
    for (auto it = open.rbegin() + 1; it != open.rend(); ++it) {
      column->addWidget(brindleDivider(block));
      // The cast holds because `inviteMenu` makes a BrindleMenuButton and returns it as a plain
      // widget; it must change if that ever does.
      auto* menuButton = static_cast<BrindleMenuButton*>(inviteMenu(*it, true));
      column->addWidget(new MembersInviteRow(*it, inviteFacts(*it), menuButton));
    }
  }
  return block;
}

QWidget* MembersScreen::memberList(const Campaign& found) {
  auto* block = new QWidget;
  auto* column = titleColumn(block);
  const auto& members = _container.read(membersProvider(_campaignId));
  if (membersListPending(members, QStringLiteral("Couldn't gather the members. "), QStringLiteral("Gathering the members…"),
                         QStringLiteral("members retry"), [this] { _container.invalidate(membersProvider(_campaignId)); },
                         block))
    return block;
  const bool gm = found.role() == CampaignRole::gm;
  const std::optional<QString> you = userId();
  const auto http = _container.read(httpClientProvider);
  bool first = true;
  // Dividers are added before each member but the first, so the list neither starts nor ends with
  // one.
  for (const CampaignMember& member : *members.value()) {
    if (!first) {
      auto* inset = new QHBoxLayout;
      inset->setContentsMargins(12, 0, 12, 0);
      inset->addWidget(brindleDivider(block));
      column->addLayout(inset);
    }
    first = false;
    const bool isYou = you && *you == member.userId();
    // The owner and test players get no menu, even for a GM. On their own row a GM who isn't the
    // owner can change the role but not remove themselves; that goes through the leave button.
    const bool manage = gm && !member.owner() && !member.test();
    column->addWidget(new MemberRow(
        http, member, isYou, manage, !isYou,
        [this, member](CampaignRole role) {
          platform::detach(changeRole(member, role), "Changing a role", AppLog::shared().failureSink("hall"));
        },
        [this, member] { platform::detach(remove(member), "Removing a member", AppLog::shared().failureSink("hall")); },
        block));
  }
  return block;
}

// Words an error for the user and also reloads whatever the error proves outdated, so calling it
// has an effect beyond the text. `error` must hold an exception, as rethrowing a null pointer is
// undefined; the callers pass one they have just caught. Errors that match no case fall through to
// the general description.
QString MembersScreen::why(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.code() == QStringLiteral("NOT_FOUND")) {
      // Something acted on no longer exists, so both lists are fetched again and the page shows
      // the state the message speaks of.
      _container.invalidate(membersProvider(_campaignId));
      _container.invalidate(invitesProvider(_campaignId));
      return QStringLiteral("Someone else changed it meanwhile. This is how it is now.");
    }
    if (problem.code() == QStringLiteral("FORBIDDEN")) {
      // A refusal means that the role known here is outdated. Reloading the campaign list lets the
      // next rebuild drop the GM's controls.
      _container.invalidate(campaignsProvider);
      return QStringLiteral("You're no longer a GM here.");
    }
    if (problem.code() == QStringLiteral("INVALID")) {
      // The service's own words are shown, closed with a full stop unless they already end in one.
      return problem.detail().endsWith(QLatin1Char('.')) ? problem.detail() : problem.detail() + QLatin1Char('.');
    }
  } catch (...) {
  }
  return describeError(error);
}

// Runs an action and puts its failure into `_problem`; nothing is thrown on to the caller, so one
// that must know about success has to record it itself, as `leave` does. Both parameters are taken
// by value so that they live in this coroutine's frame: the action's captures have to last until
// it has finished.
QCoro::Task<> MembersScreen::tried(QString failure, std::function<QCoro::Task<>()> action) {
  QPointer<MembersScreen> self = this;
  _problem.reset();
  rebuild();
  std::exception_ptr error;
  try {
    co_await action();
  } catch (...) {
    error = std::current_exception();
  }
  // The page may have been closed during the action, so `self` is checked before any member is
  // used. A failure is then dropped, as there is no page left to show it.
  if (!error || !self) co_return;
  _problem = failure + QLatin1Char(' ') + why(error);
  rebuild();
}

QCoro::Task<> MembersScreen::changeRole(CampaignMember member, CampaignRole role) {
  // The action uses the container and copies of the ids instead of `this`, so a request that is
  // under way can finish after the page is closed.
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const bool own = userId() == member.userId();
  // Named, not built inside the co_await: GCC destroys such temporaries twice.
  QString failure = QStringLiteral("Couldn't change %1's role.").arg(member.displayName());
  std::function<QCoro::Task<>()> action = [&container, campaignId, member, role, own]() -> QCoro::Task<> {
    co_await container.read(membersProvider(campaignId).notifier()).changeRole(member, role);
    // The user's own role changed: the campaign list says so.
    if (own) container.invalidate(campaignsProvider);
  };
  co_await tried(std::move(failure), std::move(action));
}

QCoro::Task<> MembersScreen::remove(CampaignMember member) {
  // `member` is a copy, since the confirmation can stay open while the list it came from is
  // reloaded.
  QPointer<MembersScreen> self = this;
  std::vector<QString> owned;
  // If the characters aren't loaded, the question is asked without naming them; the removal
  // doesn't wait for them.
  if (const auto& list = _container.read(characters::charactersProvider(characters::CampaignKey(_campaignId))).value()) {
    for (const characters::Character& character : *list) {
      if (character.ownerId() == member.userId())
        owned.push_back(character.name().isEmpty() ? QStringLiteral("Unnamed") : character.name());
    }
  }
  QString message = QStringLiteral("They can only come back with a new invite.");
  if (!owned.empty()) {
    message += QStringLiteral("\n\n") +
               (owned.size() == 1 ? QStringLiteral("Their character ") : QStringLiteral("Their characters ")) +
               characters::names(owned) +
               (owned.size() == 1 ? QStringLiteral(" goes back to their roster.") : QStringLiteral(" go back to their roster."));
  }
  QString title = QStringLiteral("Remove %1?").arg(member.displayName());
  const bool sure = co_await confirm(this, message, title, QStringLiteral("Remove"));
  // The dialog suspends this coroutine, and the page may be gone when it answers. That is why
  // `self` is checked before `_container` and `_campaignId` are read.
  if (!sure || !self) co_return;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  QString failure = QStringLiteral("Couldn't remove %1.").arg(member.displayName());
  std::function<QCoro::Task<>()> action = [&container, campaignId, member]() -> QCoro::Task<> {
    co_await container.read(membersProvider(campaignId).notifier()).remove(member);
  };
  co_await tried(std::move(failure), std::move(action));
}

QCoro::Task<> MembersScreen::leave() {
  QPointer<MembersScreen> self = this;
  const std::optional<Campaign> found = campaign();
  const std::optional<QString> you = userId();
  // Both are looked up again here because the button may be older than the latest change to the
  // list or the sign-in.
  if (!found || !you) co_return;
  QString title = QStringLiteral("Leave %1?").arg(found->name());
  const bool sure = co_await confirm(this, QStringLiteral("You can only come back with a new invite."), title,
                                     QStringLiteral("Leave"));
  if (!sure || !self) co_return;
  platform::ProviderContainer& container = _container;
  const QString campaignId = found->id();
  const QString userIdNow = *you;
  // `tried` swallows a failure, so this flag is how the lines after it learn whether the user
  // really left. The action may hold a reference to it because this coroutine's frame waits until
  // `tried` is done.
  bool left = false;
  QString failure = QStringLiteral("Couldn't leave %1.").arg(found->name());
  std::function<QCoro::Task<>()> action = [&container, campaignId, userIdNow, &left]() -> QCoro::Task<> {
    co_await container.read(membershipRepositoryProvider)->remove(campaignId, userIdNow);
    // Reached only if the removal didn't throw, so a refused request leaves the campaign in the
    // list.
    container.read(campaignsProvider.notifier()).forget(campaignId);
    left = true;
  };
  co_await tried(std::move(failure), std::move(action));
  // The page may have been destroyed after the campaign was forgotten, hence the check before it
  // looks for its stack. On success the user lands on the first page, not on one that belongs to
  // the campaign just left.
  if (!self || !left) co_return;
  if (PageStack* stack = PageStack::of(this)) stack->popToFirst();
}

// Writes the text and shows either the note or the problem, never both. `code` says whether the
// large code should flash, which a copied link doesn't ask for.
void MembersScreen::copy(const QString& text, const QString& label, bool code) {
  try {
    _container.read(clipboardWriterProvider)(text);
  } catch (...) {
    _inviteProblem = describeError(std::current_exception());
    rebuild();
    return;
  }
  // Stopping and starting again gives each copy its full time on screen; a second copy would
  // otherwise lose its note when the first one's time ran out.
  _copiedTimer->stop();
  _inviteProblem.reset();
  _copied = label;
  if (code) {
    ++_codeFlashes;
  }
  _copiedTimer->start();
  rebuild();
  // Comes after the rebuild, when the code widget sits visible in the new body and the flash can
  // be seen.
  if (code) _code->setFlashes(_codeFlashes);
}

void MembersScreen::copyCode(const CampaignInvite& invite) { copy(invite.displayCode(), QStringLiteral("Code copied"), true); }

void MembersScreen::copyLink(const CampaignInvite& invite) {
  // The link is built from the server address read at this moment and the invite's own data.
  copy(invite.link(_container.read(serverUrlProvider)).toString(), QStringLiteral("Link copied"), false);
}

// Asks for the limits, creates the invite and copies its code at once, as the dialog promises.
QCoro::Task<> MembersScreen::newInvite() {
  QPointer<MembersScreen> self = this;
  const std::optional<NewInviteChoice> choice = co_await askForNewInvite(this);
  if (!choice || !self) co_return;
  // Old notes are cleared before the request, so neither a former problem nor "Code copied" can be
  // mistaken for its outcome.
  _inviteProblem.reset();
  _copied.reset();
  rebuild();
  std::optional<std::chrono::seconds> lifetime;
  // The dialog thinks in hours and the request in seconds: 24 hours become 86400. Without a
  // lifetime the value stays empty, which stands for an invite that never expires.
  if (choice->lifetime) lifetime = std::chrono::duration_cast<std::chrono::seconds>(*choice->lifetime);
  try {
    const CampaignInvite made = co_await _container.read(invitesProvider(_campaignId).notifier()).create(lifetime, choice->maxUses);
    if (!self) co_return;
    // `copy` handles a clipboard failure itself, so this isn't reported below as an invite that
    // couldn't be made.
    copyCode(made);
  } catch (...) {
    if (self) {
      _inviteProblem = QStringLiteral("Couldn't make an invite. ") + why(std::current_exception());
      rebuild();
    }
  }
}

// The invite is a copy, because the menu and row it came from can be replaced while the question
// is open or the request runs.
QCoro::Task<> MembersScreen::revoke(CampaignInvite invite) {
  QPointer<MembersScreen> self = this;
  QString title = QStringLiteral("Revoke %1?").arg(invite.displayCode());
  const bool sure = co_await confirm(this, QStringLiteral("Nobody else can join with it."), title, QStringLiteral("Revoke"));
  if (!sure || !self) co_return;
  _inviteProblem.reset();
  _copied.reset();
  rebuild();
  try {
    co_await _container.read(invitesProvider(_campaignId).notifier()).revoke(invite);
  } catch (...) {
    // The error is worded inside the handler, where the current exception is still available, and
    // only if the page still exists.
    if (self) {
      _inviteProblem = QStringLiteral("Couldn't revoke %1. ").arg(invite.displayCode()) + why(std::current_exception());
      rebuild();
    }
  }
}

// Escape alone goes back one page. It is accepted even when there is nothing to go back to, so it
// doesn't travel on to a parent widget; with a modifier held it is treated like all other keys.
void MembersScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (PageStack* stack = PageStack::of(this); stack && stack->canPop()) stack->maybePop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
