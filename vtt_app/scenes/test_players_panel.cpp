/*
 * Turns a list of members into rows of buttons and passes each press on to the callbacks in the
 * options. The panel does not edit the list itself: after an add or a removal the owner hands the
 * new list to setTestPlayers(), which rebuilds the rows. add() and remove() are coroutines that
 * run detached from the press that started them, so they can outlive the panel. Both hold a copy
 * of the shared _alive flag and test it after a suspension, before they touch the panel again.
 */
#include "vtt_app/scenes/test_players_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Rethrowing is how the type behind an exception_ptr is reached. Anything not derived from
// std::exception carries no message to read and gets the general sentence.
QString testPlayersFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
    return QStringLiteral("Something went wrong.");
  }
}

// A one-line name that ends in an ellipsis when the row is too narrow for it.
class TestPlayerName final : public QLabel {
 public:
  explicit TestPlayerName(QString name) : _name(std::move(name)) {
    setTextFormat(Qt::PlainText);
    applyTextStyle(*this, appTheme().text.bodyMedium);
    // An ignored width lets the row squeeze the label below its text, so a long name cannot push
    // the buttons out. It also keeps the setText() in resizeEvent() from asking for another width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(_name);
    setText(_name);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Elides from the full _name, not from text(), so a label that grows again gets its letters
    // back.
    setText(fontMetrics().elidedText(_name, Qt::ElideRight, width()));
  }

 private:
  QString _name;
};

}  // namespace

TestPlayersPanel::TestPlayersPanel(TestPlayersPanelOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("test-players"));
  setFixedWidth(panelWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(4);
  QLabel* title = styledLabel(QStringLiteral("Test players"), appTheme().text.titleSmall, this);
  column->addWidget(title);
  QLabel* line = styledLabel(
      QStringLiteral("Stand-ins you play to see what a player sees. Give them tokens from the HUD. They go when you leave."),
      appTheme().text.bodySmall.withColor(palette::secondary), this);
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(6);
  _rows = new QWidget(this);
  auto* rows = new QVBoxLayout(_rows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  column->addWidget(_rows);
  _add = new BrindleButton(QString(), BrindleButtonKind::text, this);
  _add->setObjectName(QStringLiteral("add-test-player"));
  _add->setIcon(icons::add);
  _add->setFocusPolicy(Qt::NoFocus);
  column->addWidget(_add, 0, Qt::AlignLeft);
  rebuildRows();
}

// Coroutines still waiting hold their own reference to this flag, so it stays readable after the
// panel is gone.
TestPlayersPanel::~TestPlayersPanel() { *_alive = false; }

void TestPlayersPanel::setTestPlayers(std::vector<CampaignMember> testPlayers) {
  // An equal list leaves the rows as they are; any difference rebuilds all of them.
  if (testPlayers == _options.testPlayers) return;
  _options.testPlayers = std::move(testPlayers);
  rebuildRows();
}

void TestPlayersPanel::rebuildRows() {
  // A row that goes may hold the press that made it go: it leaves at the next turn of the event loop.
  for (QWidget* row : _rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    row->hide();
    // Unparenting takes the row out of the layout and out of findChild(), so an old row cannot be
    // found under the object name its successor gets.
    row->setParent(nullptr);
    row->deleteLater();
  }
  for (const CampaignMember& member : _options.testPlayers) {
    const QString id = member.userId();
    auto* row = new QWidget(_rows);
    row->setObjectName(QStringLiteral("test-player.") + id);
    row->setFixedHeight(rowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new TestPlayerName(member.displayName()), 1);
    auto* play = new BrindleButton(QStringLiteral("Play"), BrindleButtonKind::text, row);
    play->setObjectName(QStringLiteral("play-test-player.") + id);
    play->setFocusPolicy(Qt::NoFocus);
    // The member is captured by value, because the handler may lead to a new list while it is
    // still running.
    play->setOnPressed([this, member] {
      if (_options.onPlay) _options.onPlay(member);
    });
    line->addWidget(play, 0);
    auto* remove = new BrindleIconButton(icons::remove, row);
    remove->setObjectName(QStringLiteral("remove-test-player.") + id);
    remove->setTooltip(QStringLiteral("Remove ") + member.displayName());
    remove->setBoxSize(32);
    remove->setIconSize(18);
    remove->setFocusPolicy(Qt::NoFocus);
    // The local button named remove hides the method, hence this->.
    remove->setOnPressed([this, member] { platform::detach(this->remove(member), "Removing a test player", {}); });
    line->addWidget(remove, 0);
    _rows->layout()->addWidget(row);
  }
  // With 5 members the button still adds, with 6 or more it does not. The 6 in the label is
  // written out, so it has to change along with maxTestPlayers.
  const bool full = static_cast<int>(_options.testPlayers.size()) >= maxTestPlayers;
  _add->setLabel(full ? QStringLiteral("At most 6 test players") : QStringLiteral("Add test player"));
  if (full || !_options.onAdd) {
    // Without a handler the button cannot be pressed, which is also why add() calls onAdd without
    // testing it.
    _add->setOnPressed(nullptr);
  } else {
    _add->setOnPressed([this] { platform::detach(add(), "Adding a test player", {}); });
  }
  // The height depends on the number of rows, so a surrounding layout has to ask for the size hint
  // again.
  updateGeometry();
}

QCoro::Task<> TestPlayersPanel::add() {
  const std::shared_ptr<bool> alive = _alive;
  // The copy lives in the coroutine's frame. A lambda that is itself a coroutine reads its
  // captures through the function object, which must therefore last until the await ends, even if
  // the panel does not.
  std::function<QCoro::Task<>()> onAdd = _options.onAdd;
  try {
    co_await onAdd();
  } catch (...) {
    if (*alive) toast(std::current_exception());
  }
}

// Takes the member by value, since the row and the list it came from may be replaced while the
// question is open.
QCoro::Task<> TestPlayersPanel::remove(CampaignMember member) {
  const std::shared_ptr<bool> alive = _alive;
  const bool confirmed = co_await confirmBrindleDialog(
      this, QStringLiteral("Their tokens go with them. What they explored stays."),
      QStringLiteral("Remove ") + member.displayName() + QStringLiteral("?"), QStringLiteral("Remove"));
  // The order matters: _options belongs to the panel and may be read only once *alive has been
  // found true.
  if (!confirmed || !*alive || !_options.onRemove) co_return;
  std::function<QCoro::Task<>(const CampaignMember&)> onRemove = _options.onRemove;
  try {
    co_await onRemove(member);
  } catch (...) {
    if (*alive) toast(std::current_exception());
  }
}

void TestPlayersPanel::toast(const std::exception_ptr& error) {
  const QString text = _options.describeError ? _options.describeError(error) : testPlayersFailure(error);
  BrindleToast::show(this, text);
}

QSize TestPlayersPanel::sizeHint() const { return {panelWidth, QWidget::sizeHint().height()}; }

void TestPlayersPanel::paintEvent(QPaintEvent*) {
  const CardStyle card = cardStyleFor(this);
  QPainter painter(this);
  paintCard(painter, QRectF(rect()).adjusted(card.margin, card.margin, -card.margin, -card.margin), card);
}

}  // namespace app
