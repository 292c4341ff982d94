/*
 * Shows the campaign as one test player sees it: a page with a bar on top and, below it, a nested
 * page stack whose first page is the scene table, reading that player's own provider container.
 * The page itself sits on an outer stack, where switching players replaces its route and going
 * back pops it. The nested stack must be deleted before the container it reads, so the destructor
 * and the take-down callback both cancel the sign-in listener and then delete the stack. Work that
 * could destroy the page from inside its own callbacks is posted to the event loop.
 */
#include "vtt_app/scenes/test_player_table.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/test_player_tables.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The bar is blue, unlike the rest of the app, so the GM never mistakes the test player's table for theirs.
struct PlayingAsBarStyle {
  QColor background = QColor::fromRgba(0xFF22303F);
  QColor line = QColor::fromRgba(0xFF8FB3D9);
  QColor content = QColor::fromRgba(0xFFCFE0F2);
};

const PlayingAsBarStyle& playingAsBarStyle() {
  static const PlayingAsBarStyle style;
  return style;
}

// A glyph of the icon font in the bar's colour.
class PlayingAsIcon final : public QWidget {
 public:
  explicit PlayingAsIcon(char32_t glyph, QWidget* parent = nullptr) : QWidget(parent), _glyph(glyph) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, _glyph, QRectF(rect()), playingAsBarStyle().content);
  }

 private:
  char32_t _glyph;
};

// Builds the page together with its switch callback, which calls this function again with the same
// picks, so each replacement page can switch in turn.
std::unique_ptr<Route> testPlayerRoute(TestPlayerTables& tables, const CampaignMember& member,
                                       TestPlayerTable::ScenePick playersScene,
                                       TestPlayerTable::TestPlayersPick testPlayers, TestPlayerMenu menu) {
  // The callback is needed before the page exists, so it shares this holder, which is filled once
  // the page is built. The weak pointer inside becomes null when the page is destroyed.
  auto self = std::make_shared<QPointer<TestPlayerTable>>();
  std::function<void(const CampaignMember&)> onSwitch =
      [self, &tables, playersScene, testPlayers, menu](const CampaignMember& other) {
        // From the event loop: the menu that chose is still running inside the table that goes.
        QTimer::singleShot(0, [self, &tables, playersScene, testPlayers, menu, other] {
          // The page may have gone, or left its stack, between the choice and this call; then the
          // switch is dropped.
          TestPlayerTable* shown = self->data();
          Route* route = shown ? Route::of(shown) : nullptr;
          PageStack* stack = shown ? PageStack::of(shown) : nullptr;
          if (!route || !stack) return;
          stack->replace(*route, testPlayerRoute(tables, other, playersScene, testPlayers, menu));
        });
      };
  // The picks run at each build, so a switch uses the scene and the list of that moment. Moving
  // menu is fine here, as onSwitch already holds its own copy.
  auto page = std::make_unique<TestPlayerTable>(tables, member, testPlayers ? testPlayers() : std::vector<CampaignMember>(),
                                                playersScene ? playersScene() : std::nullopt, std::move(onSwitch),
                                                std::move(menu));
  *self = page.get();
  return std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("test-player"), {}},
                                        BrindleTransition::descend);
}

}  // namespace

// ---- PlayingAsBar

PlayingAsBar::PlayingAsBar(CampaignMember member, std::vector<CampaignMember> testPlayers,
                           std::function<void(const CampaignMember&)> onSwitch, std::function<void()> onBack,
                           QWidget* parent)
    : QWidget(parent), _onSwitch(std::move(onSwitch)) {
  setObjectName(QStringLiteral("playing-as-bar"));
  setFixedHeight(barHeight);
  const PlayingAsBarStyle& style = playingAsBarStyle();
  // Drops the current player by id. Given A and B while playing A, only B remains and a menu is
  // shown; given A alone, the list is empty and the name is a plain label.
  for (const CampaignMember& other : testPlayers) {
    if (other.userId() != member.userId()) _others.push_back(other);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 8, 1);
  row->setSpacing(6);
  row->addWidget(new PlayingAsIcon(icons::players, this));
  row->addWidget(styledLabel(QStringLiteral("Playing as "), appTheme().text.bodyMedium.withColor(style.content), this));
  TextStyle name = appTheme().text.bodyMedium.withColor(style.content);
  name.weight = 600;
  if (_others.empty()) {
    QLabel* shown = styledLabel(member.displayName(), name, this);
    shown->setObjectName(QStringLiteral("playing-as"));
    row->addWidget(shown);
  } else {
    std::vector<BrindleMenuEntry> entries;
    // The entry carries the user id as its value, which choose() turns back into a member.
    for (const CampaignMember& other : _others) {
      entries.emplace_back(BrindleMenuItem{.value = other.userId(), .label = other.displayName()});
    }
    BrindleMenuButtonStyle look = BrindleMenuButtonStyle::standard();
    look.text = style.content;
    look.label = name;
    auto* menu = new BrindleMenuButton(member.displayName() + QStringLiteral(" \u25BE"), std::move(entries), this, look);
    menu->setObjectName(QStringLiteral("playing-as"));
    menu->setTooltip(QStringLiteral("Play another test player"));
    menu->setFocusPolicy(Qt::NoFocus);
    menu->setOnSelected([this](const QVariant& value) { choose(value.toString()); });
    row->addWidget(menu);
  }
  row->addStretch(1);
  auto* back = new BrindleButton(QStringLiteral("Back to GM"), BrindleButtonKind::text, this);
  back->setObjectName(QStringLiteral("back-to-gm"));
  back->setIcon(icons::back);
  back->setColor(style.content);
  back->setFocusPolicy(Qt::NoFocus);
  back->setOnPressed(std::move(onBack));
  row->addWidget(back);
}

// An id that isn't among the others does nothing.
void PlayingAsBar::choose(const QString& userId) {
  for (const CampaignMember& other : _others) {
    if (other.userId() == userId) {
      if (_onSwitch) _onSwitch(other);
      return;
    }
  }
}

void PlayingAsBar::paintEvent(QPaintEvent*) {
  const PlayingAsBarStyle& style = playingAsBarStyle();
  QPainter painter(this);
  painter.fillRect(rect(), style.background);
  // Drawn in the one-pixel row that the layout's bottom margin keeps free of children.
  painter.fillRect(QRect(0, height() - 1, width(), 1), style.line);
}

// ---- TestPlayerTable

TestPlayerTable::TestPlayerTable(TestPlayerTables& tables, CampaignMember member,
                                 std::vector<CampaignMember> testPlayers, std::optional<SceneInfo> scene,
                                 std::function<void(const CampaignMember&)> onSwitch, TestPlayerMenu menu,
                                 QWidget* parent)
    : QWidget(parent), _tables(tables), _member(std::move(member)), _menu(std::move(menu)) {
  setObjectName(QStringLiteral("test-player-table"));
  // Reads _member because the parameter has already been moved from.
  platform::ProviderContainer& container = tables.containerFor(_member);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _bar = new PlayingAsBar(_member, std::move(testPlayers), std::move(onSwitch), [this] { back(); }, this);
  column->addWidget(_bar);
  _stack = new PageStack(this);
  _stack->setObjectName(QStringLiteral("test-player-stack"));
  column->addWidget(_stack, 1);
  // The campaign is passed with the player role, so the nested table doesn't get the role the GM
  // holds.
  _stack->push(std::make_unique<BrindleRoute>(
      std::make_unique<SceneTableScreen>(container, tables.campaign().withRole(CampaignRole::player), std::move(scene)),
      RouteSettings{QStringLiteral("table"), {}}, BrindleTransition::descend));
  tables.shownBy(this, [this] { takeDown(); });
  // Only a settled value with no session counts as signed out; a reload that still carries an old
  // value, or a state with no value, is ignored.
  _signedIn = container.listen(authProvider, [this](const platform::AsyncValue<std::optional<AuthSession>>& now) {
    if (now.hasValue() && !now.isLoading() && !now.value()->has_value()) signedOut();
  });
}

TestPlayerTable::~TestPlayerTable() {
  // Cancelled first, so no sign-in change reaches a page that is half destroyed.
  _signedIn.cancel();
  // The nested app goes before the container it reads (which the set of containers keeps).
  delete _stack;
  _stack = nullptr;
}

// Returns null and opens nothing when the context is not inside a page stack.
Route* TestPlayerTable::open(QWidget* context, const CampaignMember& member, ScenePick playersScene,
                             TestPlayerTables& tables, TestPlayersPick testPlayers, TestPlayerMenu menu) {
  PageStack* stack = PageStack::of(context);
  if (stack == nullptr) return nullptr;
  return stack->push(testPlayerRoute(tables, member, std::move(playersScene), std::move(testPlayers), std::move(menu)));
}

// The table was pushed first, so it is the front route whatever lies above it. The result is null
// once the nested stack is gone.
SceneTableScreen* TestPlayerTable::table() const {
  if (!_stack || _stack->routes().empty()) return nullptr;
  return dynamic_cast<SceneTableScreen*>(_stack->routes().front()->page());
}

void TestPlayerTable::openGameMenu(QWidget* context, const GameMenuPlace& place) {
  if (_down || !_menu) return;
  _menu(context, _tables.containerFor(_member), place);
}

void TestPlayerTable::keyPressEvent(QKeyEvent* event) {
  // Esc that the table left alone opens the test player's own game menu, never the GM's.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() && _stack) {
    Route* top = _stack->current();
    // A dialog on top gets no menu over it, yet the key is still accepted below, so it doesn't
    // travel on to the parent widgets.
    if (top && !top->isDialog() && top->page()) {
      const GameMenuPlace* place = gameMenuPlaceOf(*top);
      openGameMenu(top->page(), place ? *place : GameMenuPlace::page());
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TestPlayerTable::back() {
  Route* route = Route::of(this);
  PageStack* stack = route ? PageStack::of(this) : nullptr;
  // Pops only while this page is the outer stack's current one; with another route above it, the
  // call has no effect, so it can't close the wrong page.
  if (!stack || stack->current() != route) return;
  stack->pop();
}

void TestPlayerTable::signedOut() {
  // Signing out here ends this test player's session only: its container goes, the GM's table comes back.
  QPointer<TestPlayerTable> self = this;
  // Posted because the container's own notification is still running, and forgetting the player
  // from inside it would pull the container away beneath it.
  QTimer::singleShot(0, [self] {
    if (!self || self->_down) return;
    // Copied before back(), which may destroy the page; self is checked again afterwards for the
    // same reason.
    const QString id = self->_member.userId();
    self->back();
    if (self && !self->_down) self->_tables.forget(id);
  });
}

// Removes the nested pages but leaves the page and its bar in place. The flag is set first, so a
// sign-out already posted, or a request for the game menu, finds it and stops. Clearing the
// pointer lets the destructor run later without deleting the stack twice.
void TestPlayerTable::takeDown() {
  _down = true;
  _signedIn.cancel();
  delete _stack;
  _stack = nullptr;
}

}  // namespace app
