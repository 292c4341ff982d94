/*
 * Shows the AI assistants the user has connected, with switches for what each may do and where, a
 * button to disconnect it, and the terminal command that connects another. The constructor builds
 * the fixed frame and listens to the connections and the server address. A change to either queues
 * a rebuild, which replaces everything below the intro with widgets made from the providers'
 * current values. Switches and the disconnect button start detached tasks on the connections
 * controller, whose changes come back through the same listener. These tasks can outlive the
 * screen, so they hold it by QPointer.
 */
#include "vtt_app/settings_page/connected_apps_screen.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/connections/connection.h"
#include "vtt_app/connections/connections_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/plain_tooltip.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// An hour is 3,600,000,000 microseconds, more than a signed 32-bit number holds, so these are
// 64-bit throughout.
constexpr std::int64_t kMicrosPerMinute = 60LL * 1000 * 1000;
constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;

// `unit` is the singular: 1 and "hour" give "1 hour ago", 3 and "hour" give "3 hours ago". Only
// units that take a plain "s" fit.
QString countAgo(std::int64_t n, const char* unit) {
  return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

// The date is taken after the change to local time, because the day can differ: 23:30 UTC is
// already the next day one hour further east.
QDate localDateOf(base::Timestamp time) { return QDateTime::fromMSecsSinceEpoch(time.millis()).toLocalTime().date(); }

// The first grapheme of `text` in upper case, or "?" for an empty text.
QString initialOfName(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // Cutting at a grapheme boundary keeps surrogate pairs and letters with combining marks whole,
  // where taking one QChar could split them. Should no boundary be found, the result is -1 and one
  // code unit is taken.
  const qsizetype end = graphemes.toNextBoundary();
  return text.left(end > 0 ? end : 1).toUpper();
}

// The assistant's tile: its initial on a rounded square, hidden from assistive technology.
class AssistantTile : public QWidget {
 public:
  AssistantTile(QString initial, QWidget* parent) : QWidget(parent), _initial(std::move(initial)) {
    setFixedSize(40, 40);
    setAccessibleName(QString());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(box, palette::primaryContainer);
    const TextStyle style = AppFonts::title(20, palette::onPrimaryContainer);
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(rect(), Qt::AlignCenter, _initial);
  }

 private:
  QString _initial;
};

// The command's dark box: the text, selectable, in a monospace face.
class CommandPlate : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Paints only the background and its outline. The text is a child label added by commandBox,
  // which is what makes it selectable.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(box, palette::dark);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.drawPath(box);
  }
};

// "Consolas" where the system has it, else the system's fixed-width face, at the small body size.
QFont commandFont() {
  QFont font = appTheme().text.bodySmall.font();
  font.setFamily(QStringLiteral("Consolas"));
  // QFont keeps the family it was asked for even when the system lacks it. QFontInfo tells which
  // family was really matched, so only it can show whether the fallback is needed.
  if (QFontInfo(font).family().compare(QStringLiteral("Consolas"), Qt::CaseInsensitive) == 0) return font;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont body = appTheme().text.bodySmall.font();
  // A QFont carries its size in pixels or in points and reports -1 for the other, so the one that
  // is set is copied.
  if (body.pixelSize() > 0) {
    fixed.setPixelSize(body.pixelSize());
  } else if (body.pointSizeF() > 0) {
    fixed.setPointSizeF(body.pointSizeF());
  }
  return fixed;
}

}  // namespace

// Each unit is a whole-number division that drops the rest: 90 minutes give "1 hour ago", 47 hours
// "1 day ago", and 6 days 23 hours "6 days ago". From 7 full days on the date is shown. A time
// later than `now`, as clocks that disagree can produce, gives a count below 1 and so "just now".
QString ago(base::Timestamp time, base::Timestamp now) {
  const std::int64_t d = now.micros() - time.micros();
  const std::int64_t minutes = d / kMicrosPerMinute;
  if (minutes < 1) return QStringLiteral("just now");
  const std::int64_t hours = d / kMicrosPerHour;
  if (hours == 0) return countAgo(minutes, "minute");
  const std::int64_t days = d / kMicrosPerDay;
  if (days == 0) return countAgo(hours, "hour");
  if (days > 6) return shortDate(localDateOf(time));
  return countAgo(days, "day");
}

// Resolving a relative address replaces whatever follows the last slash of the path: /app/ becomes
// /app/mcp, but /app becomes /mcp. A server address with a path of its own must therefore end in a
// slash.
QString ConnectedAppsScreen::command(const QUrl& serverUrl) {
  return QStringLiteral("claude mcp add --transport http brindlemoor ") +
         serverUrl.resolved(QUrl(QStringLiteral("mcp"))).toString();
}

Route* ConnectedAppsScreen::open(QWidget* context, platform::ProviderContainer& container) {
  return openTitlePage(context, std::make_unique<ConnectedAppsScreen>(container));
}

// The container is kept by reference and used by later rebuilds and button presses, so it has to
// outlive the screen.
ConnectedAppsScreen::ConnectedAppsScreen(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("connectedApps"));
  setAccessibleName(QStringLiteral("connected apps"));
  // Lets the screen itself hold the focus, so that it receives Escape even when none of its
  // controls is focused.
  setFocusPolicy(Qt::StrongFocus);
  auto* back = new TitleBackLink(QStringLiteral("Settings"));
  back->setObjectName(QStringLiteral("connectedApps.back"));
  auto* heading = new TitleHeading(QStringLiteral("Connected apps"), 30, palette::onSurface);
  auto* rule = new GiltRule;
  auto* intro = titleText(QStringLiteral("AI assistants you've let work in Brindlemoor."),
                          appTheme().text.bodyMedium.withColor(palette::secondary));
  auto* body = new QWidget;
  _body = titleColumn(body);
  auto* page = new TitleScreen({back, heading, rule, intro, body}, 600);
  TitlePanel* panel = page->panel();
  panel->column()->setAlignment(back, Qt::AlignLeft);
  panel->column()->setSpacing(0);
  // The layout's own spacing is zero and the gaps are put in one by one. Each inserted gap moves
  // the items after it, so the index is looked up afresh every time.
  panel->column()->insertSpacing(panel->column()->indexOf(heading), 20);
  panel->column()->insertSpacing(panel->column()->indexOf(intro), 4);
  panel->column()->insertSpacing(panel->column()->indexOf(body), 20);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(page);

  const auto later = [this](const auto&) { rebuildLater(); };
  // Listening starts before the first rebuild reads the providers, so a change that follows that
  // read isn't missed.
  _grants = container.listen(connectionsProvider, later);
  _server = container.listen(serverUrlProvider, later);
  rebuild();
}

void ConnectedAppsScreen::rebuildLater() {
  // The grants change inside the callbacks of the very switches a rebuild replaces.
  if (_rebuildQueued) return;
  _rebuildQueued = true;
  // Changes that arrive before the timer fires share one rebuild. The flag is cleared before
  // rebuilding, so a change set off by the rebuild itself queues another one. With `this` as its
  // context, the timer does nothing once the screen is gone.
  QTimer::singleShot(0, this, [this] {
    _rebuildQueued = false;
    rebuild();
  });
}

// Builds the new content completely, then removes the old and puts the new in its place. It must
// not be called straight from a switch's callback, because the switch is among the widgets it
// removes; rebuildLater is the way in from there.
void ConnectedAppsScreen::rebuild() {
  QWidget* focused = QApplication::focusWidget();
  // The focused control is about to be replaced, so its object name is remembered, which for
  // switches contains the grant's id and finds the same one in the new content. The name stays
  // empty when the focus is elsewhere, such as on the back link, so that focus isn't taken away.
  const QString focusName = focused && _built && _built->isAncestorOf(focused) ? focused->objectName() : QString();

  auto* built = new QWidget;
  auto* column = titleColumn(built);
  const TextTheme& text = appTheme().text;
  const auto& grants = _container.read(connectionsProvider);
  // An error wins over a value: if a refresh fails while older connections are still held, the
  // problem and its retry button show instead of a list that may be out of date. A value without
  // an error shows the list even if a reload is under way.
  if (grants.hasValue() && !grants.hasError()) {
    const Connections& all = *grants.value();
    if (all.grants().empty()) {
      column->addWidget(titleText(QStringLiteral("Let Claude Code build scenes, homebrew and characters for you."),
                                  text.bodyMedium, built, false));
      column->addSpacing(4);
      column->addWidget(titleText(QStringLiteral("Run this in a terminal, then sign in when your browser opens."),
                                  text.bodyMedium.withColor(palette::secondary), built, false));
      column->addSpacing(12);
      column->addWidget(commandBox(built));
      column->addSpacing(12);
      column->addWidget(titleText(QStringLiteral("Claude Code asks what it may do when you sign in."),
                                  text.bodySmall.withColor(palette::secondary), built, false));
    } else {
      bool first = true;
      for (const Connection& grant : all.grants()) {
        if (!first) {
          column->addSpacing(12);
          column->addWidget(brindleDivider(built));
          column->addSpacing(12);
        }
        first = false;
        column->addWidget(grantBlock(grant, all.campaigns()));
      }
      column->addSpacing(24);
      column->addWidget(styledLabel(QStringLiteral("Connect another"), text.titleSmall, built));
      column->addSpacing(8);
      column->addWidget(commandBox(built));
    }
  } else if (grants.hasError()) {
    column->addWidget(new PanelProblem(
        QStringLiteral("Couldn't gather your connections. ") + describeError(grants.exception()), true, built));
    column->addSpacing(12);
    auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, built);
    again->setObjectName(QStringLiteral("connected apps retry"));
    // Invalidating makes the provider fetch again, and the listener then rebuilds the page, so the
    // button needs no state of its own.
    again->setOnPressed([this] { _container.invalidate(connectionsProvider); });
    column->addWidget(again, 0, Qt::AlignHCenter);
  } else {
    column->addWidget(titleProgressLine(QStringLiteral("Gathering your connections…"), built));
  }

  // Null on the first call, from the constructor. Old and new content use the same object names,
  // so the old must be out of the tree before the new one is added.
  if (_built) {
    // Out of the tree at once, so nothing finds it while it waits to go.
    _built->hide();
    _built->setParent(nullptr);
    _built->deleteLater();
  }
  _built = built;
  _body->addWidget(built);
  built->show();
  if (!focusName.isEmpty()) {
    // Finds nothing when the control has gone, for example after its assistant was disconnected.
    if (auto* again = built->findChild<QWidget*>(focusName)) again->setFocus(Qt::OtherFocusReason);
  }
  std::vector<QPointer<QWidget>> fields;
  // The retry button exists only in the error state, so in the other states the list handed on is
  // empty.
  if (auto* retry = built->findChild<QWidget*>(QStringLiteral("connected apps retry"))) fields.emplace_back(retry);
  settleTitleFocus(this, fields);
}

// Builds one assistant's block: its name and dates, a switch for each scope, then a switch for
// each campaign. Object names contain the grant's id, which keeps the blocks apart and lets
// rebuild find the focused control again.
QWidget* ConnectedAppsScreen::grantBlock(const Connection& grant, const std::vector<ConnectionCampaign>& campaigns) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id());
  auto* column = titleColumn(block);
  const TextTheme& text = appTheme().text;

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(12);
  header->addWidget(new AssistantTile(initialOfName(grant.clientName()), block), 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setContentsMargins(0, 0, 0, 0);
  names->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(0, 0, 0, 0);
  nameRow->setSpacing(8);
  auto* name = styledLabel(grant.clientName(), text.titleMedium, block);
  name->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".name"));
  // Cut short: the assistant chose its own name.
  const QString full = grant.clientName();
  // The name is held to 240 pixels so that a long one can't push the chip and the button out of
  // the row. The tooltip carries it in full, through plainTooltip because Qt shows tooltips that
  // look like markup as rich text.
  name->setText(QFontMetrics(name->font()).elidedText(full, Qt::ElideRight, 240));
  name->setToolTip(plainTooltip(full));
  nameRow->addWidget(name);
  // Added to every grant; only the tooltip depends on whether a client host is known.
  auto* chip = new BrindleChip(QStringLiteral("Not verified"), block);
  chip->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".unverified"));
  chip->setToolTip(grant.clientHost() ? plainTooltip(QStringLiteral("It describes itself at ") + *grant.clientHost())
                                      : QStringLiteral("It named itself when it registered"));
  nameRow->addWidget(chip, 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  names->addLayout(nameRow);
  // The age is worked out when the block is built and stays as it is until the next rebuild, as no
  // timer moves it on.
  const QString lastUse = grant.lastUsedAt()
                              ? QStringLiteral("last used ") + ago(*grant.lastUsedAt(), base::Timestamp::now())
                              : QStringLiteral("never used");
  auto* facts = styledLabel(QStringLiteral("Connected ") + shortDate(localDateOf(grant.createdAt())) +
                                QStringLiteral(" · ") + lastUse,
                            text.bodySmall.withColor(palette::secondary), block);
  facts->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".facts"));
  names->addWidget(facts);
  header->addLayout(names, 1);
  auto* disconnect = new BrindleButton(QStringLiteral("Disconnect"), BrindleButtonKind::tonal, block);
  disconnect->setObjectName(QStringLiteral("connectedApps.disconnect.") + grant.id());
  disconnect->setAccessibleName(QStringLiteral("Disconnect ") + grant.clientName());
  // The lambda keeps its own copy of the grant. The reference points into the provider's value,
  // which may have been replaced by the time the button is pressed.
  disconnect->setOnPressed([this, grant] { disconnectGrant(grant); });
  header->addWidget(disconnect, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addSpacing(8);

  const bool hasCampaigns = !campaigns.empty();
  for (const AssistantScope& scope : assistantScopes()) {
    const QString id = QString::fromLatin1(scope.scope);
    const bool on = grant.hasScope(id);
    // Without campaigns only the library scope is offered. A scope that is already on is listed
    // all the same, so that the user can see it and turn it off.
    if (!hasCampaigns && id != QLatin1String("library") && !on) continue;
    // A grant keeps at least one scope.
    const bool locked = on && grant.scopes().size() == 1;
    // A locked switch gets an empty callback. With two scopes on, both can be switched; once one
    // is off, the rebuild finds a single scope left and locks its switch.
    std::function<void(bool)> changed;
    if (!locked) changed = [this, grant, id](bool value) { toggle(grant, id, true, value); };
    auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, QString::fromLatin1(scope.label), on,
                                     std::move(changed), block);
    row->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".scope.") + id);
    row->setAccessibleDescription(grant.clientName() + QStringLiteral(" may ") + QString::fromLatin1(scope.phrase));
    row->setDense(true);
    column->addWidget(row);
  }
  if (!grant.unknownScopes().empty()) {
    QStringList unknown;
    for (const QString& scope : grant.unknownScopes()) unknown.push_back(scope);
    auto* line = styledLabel(QStringLiteral("Unknown scopes, not granted: ") + unknown.join(QStringLiteral(", ")),
                             text.bodySmall.withColor(palette::secondary), block);
    // The scope names come from outside the app. Without this a QLabel guesses the format and
    // could show a name that looks like markup as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".unknownScopes"));
    column->addWidget(line);
  }
  if (hasCampaigns) {
    column->addSpacing(6);
    column->addWidget(brindleDivider(block));
    column->addSpacing(6);
    for (const ConnectionCampaign& campaign : campaigns) {
      // Copied for the lambda, which outlives this loop and the list it walks. Unlike the scopes,
      // campaigns have no lock, so the last one can be switched off too.
      const QString id = campaign.id;
      auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, campaign.name, grant.coversCampaign(id),
                                       [this, grant, id](bool value) { toggle(grant, id, false, value); }, block);
      row->setObjectName(QStringLiteral("connectedApps.grant.") + grant.id() + QStringLiteral(".campaign.") + id);
      row->setAccessibleDescription(grant.clientName() + QStringLiteral(" may build in ") + campaign.name);
      row->setDense(true);
      column->addWidget(row);
    }
  }
  return block;
}

QWidget* ConnectedAppsScreen::commandBox(QWidget* parent) {
  auto* plate = new CommandPlate(parent);
  plate->setObjectName(QStringLiteral("connectedApps.command"));
  auto* row = new QHBoxLayout(plate);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(12);
  // The same string is shown and captured by the copy button, so what is copied matches what is
  // read, without the line breaks that word wrap adds on screen. A new server address leads to a
  // rebuild and so to a new box.
  const QString text = command(_container.read(serverUrlProvider));
  auto* label = new QLabel(text, plate);
  label->setObjectName(QStringLiteral("connectedApps.commandText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFont(commandFont());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, palette::onSurface);
  label->setPalette(colours);
  row->addWidget(label, 1);
  auto* copy = new BrindleButton(QStringLiteral("Copy"), BrindleButtonKind::tonal, plate);
  copy->setObjectName(QStringLiteral("connectedApps.copyCommand"));
  // A rebuild can delete the box, so the message is shown only if it is still there.
  QPointer<QWidget> box = plate;
  copy->setOnPressed([this, box, text] {
    // Writing to the clipboard may throw. The error then takes the place of the "Copied." message.
    try {
      _container.read(clipboardWriterProvider)(text);
    } catch (...) {
      if (box) showError(box, std::current_exception());
      return;
    }
    if (box) BrindleToast::show(box, QStringLiteral("Copied."), std::nullopt, -1, QStringLiteral("connectedApps.copied"));
  });
  row->addWidget(copy, 0, Qt::AlignVCenter);
  return plate;
}

// `scope` tells what `value` is: a scope's name when true, a campaign's id when false. Success
// shows no message, since the provider's change redraws the switches.
void ConnectedAppsScreen::toggle(const Connection& grant, const QString& value, bool scope, bool on) {
  auto& controller = _container.read(connectionsProvider.notifier());
  QPointer<ConnectedAppsScreen> self = this;
  // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
  // would live in the lambda object, and that is gone when this method returns, possibly before
  // the request has finished.
  auto task = [](ConnectionsController& grants, Connection grant, QString value, bool scope, bool on,
                 QPointer<ConnectedAppsScreen> self) -> QCoro::Task<> {
    try {
      if (scope) {
        co_await grants.toggleScope(std::move(grant), std::move(value), on);
      } else {
        co_await grants.toggleCampaign(std::move(grant), std::move(value), on);
      }
    } catch (...) {
      if (self) showError(self, std::current_exception());
    }
  };
  platform::detach(task(controller, grant, value, scope, on, self), "Changing a grant", AppLog::shared().failureSink("app"));
}

void ConnectedAppsScreen::disconnectGrant(const Connection& grant) {
  QPointer<ConnectedAppsScreen> self = this;
  auto task = [](platform::ProviderContainer& container, Connection grant,
                 QPointer<ConnectedAppsScreen> self) -> QCoro::Task<> {
    const bool yes = co_await confirm(self, QStringLiteral("It won't be able to work in Brindlemoor. What it made stays."),
                                      QStringLiteral("Disconnect ") + grant.clientName() + QStringLiteral("?"),
                                      QStringLiteral("Disconnect"), QStringLiteral("Cancel"));
    // The screen may have been closed while the question was open. In that case nothing is
    // disconnected, even if the answer was yes.
    if (!yes || !self) co_return;
    try {
      // The grant is passed on without being moved, because its name is still needed for the
      // message below.
      co_await container.read(connectionsProvider.notifier()).disconnect(grant);
    } catch (...) {
      if (self) showError(self, std::current_exception());
      // Ends here after a failure, so that the "Disconnected" message doesn't follow an error.
      co_return;
    }
    if (self) {
      BrindleToast::show(self, QStringLiteral("Disconnected ") + grant.clientName() + QStringLiteral("."), std::nullopt, -1,
                         QStringLiteral("connectedApps.disconnected"));
    }
  };
  platform::detach(task(_container, grant, self), "Disconnecting an assistant", AppLog::shared().failureSink("app"));
}

void ConnectedAppsScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Controls that don't use Escape pass it up to this screen, which asks the stack to close the
    // page. The key counts as handled even when there is nothing to go back to, so it doesn't
    // travel on to the parents.
    if (PageStack* stack = PageStack::of(this); stack && stack->canPop()) stack->maybePop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app
