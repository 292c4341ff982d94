/*
 * Wraps a StatBlockView in a scroll area: docked, inside a fixed-width frame that slides in;
 * floating, with nothing around it. The constructor lays out this shell once and passes its fields
 * to setFields, which makes the header, the buttons and the block anew and swaps them into the
 * same scroll area through replaceContent. `_view` points at the current block and is null while
 * the entry has no monster data. The static functions `selected` and `changes` need no dock: the
 * second says when to look again, the first then reads the game's selection and scene for the
 * answer.
 */
#include "vtt_app/combat/stat_block_dock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "vtt_app/combat/monster_panels.h"
#include "vtt_app/combat/stat_block.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#pragma pop_macro("slots")

namespace app {

namespace {

QString dockText(const std::string& text) { return QString::fromStdString(text); }

// The docked panel: the dock background with a border on its right edge.
class StatBlockDockFrame final : public QWidget {
 public:
  explicit StatBlockDockFrame(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("stat-block-dock"));
    // The frame fills itself in paintEvent, so the style's own background stays off.
    setAttribute(Qt::WA_StyledBackground, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surfaceContainerLow);
    // The border is the last pixel column: at a width of 340 it covers x = 339, which the frame
    // layout's right margin of 1 leaves free.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette::outlineVariant);
  }
};

// `key` becomes the object name, the handle by which the button is looked up. The callback is
// moved into the button.
BrindleIconButton* dockButton(char32_t icon, const QString& key, const QString& tooltip, std::function<void()> press,
                              QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(key);
  button->setTooltip(tooltip);
  // Without a focus policy a click leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setOnPressed(std::move(press));
  return button;
}

// Several subscriptions ended together.
struct StatBlockChangeSlot final : platform::detail::SubscriptionSlot {
  std::vector<platform::Subscription> parts;
  bool active = true;
  // The flag falls before the parts go, so isActive already answers false while they are ended.
  void end() override {
    active = false;
    parts.clear();
  }
  bool isActive() const override { return active; }
};

}  // namespace

// `_floating` is read in the initializer list, before `fields` is moved on in the last line. It
// decides the shell here and the buttons in setFields, so it can't change later.
StatBlockDock::StatBlockDock(platform::ProviderContainer& container, StatBlockDockFields fields, QWidget* parent)
    : QWidget(parent), _container(&container), _floating(fields.floating) {
  setObjectName(QStringLiteral("stat-block-dock-view"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _scroll = new QScrollArea;
  _scroll->setObjectName(QStringLiteral("stat-block-scroll"));
  makeScrollClear(*_scroll);
  if (_floating) {
    outer->addWidget(_scroll);
  } else {
    auto* frame = new StatBlockDockFrame;
    auto* frameLayout = new QVBoxLayout(frame);
    // The right margin keeps the scroll area off the border column.
    frameLayout->setContentsMargins(0, 0, 1, 0);
    frameLayout->addWidget(_scroll);
    // The fixed width holds for the docked form; floating, the surrounding panel sets the size.
    setFixedWidth(dockWidth);
    outer->addWidget(new DockSlideIn(dockWidth, frame, this));
  }
  // Last, because replaceContent needs the scroll area to exist.
  setFields(std::move(fields));
}

void StatBlockDock::setFields(StatBlockDockFields fields) {
  auto* padded = new QWidget;
  auto* paddedColumn = new QVBoxLayout(padded);
  paddedColumn->setContentsMargins(16, 12, 12, 16);
  // Cleared before the early return, so that view() gives null for an entry without monster data
  // and not a block that is about to be deleted.
  _view = nullptr;
  const auto* monster = fields.entry.parsedAs<rules::MonsterData>();
  if (monster == nullptr) {
    paddedColumn->addStretch(1);
    replaceContent(padded);
    return;
  }

  QWidget* header = nullptr;
  // The header is made when it has something to show; otherwise it stays null and the block gets
  // no empty row.
  if (fields.subtitle || fields.hitPoints) {
    header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (fields.subtitle) {
      QLabel* subtitle = styledLabel(*fields.subtitle, appTheme().text.bodySmall.withColor(palette::secondary), header);
      subtitle->setObjectName(QStringLiteral("stat-block-subtitle"));
      column->addWidget(subtitle);
    }
    if (fields.hitPoints) {
      column->addWidget(new StatBlockHitPoints(fields.allowTempHp, *fields.hitPoints, fields.onHitPoints, header));
    }
  }

  QWidget* trailing = nullptr;
  // Floating, `trailing` stays null even if onEdit or onPopOut is given.
  if (!_floating) {
    trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    if (fields.onEdit) {
      buttons->addWidget(dockButton(icons::edit, QStringLiteral("stat-block-edit"), QStringLiteral("Edit\u2026"),
                                    fields.onEdit, trailing));
    }
    if (fields.onPopOut) {
      buttons->addWidget(dockButton(icons::externalLink, QStringLiteral("stat-block-pop-out"),
                                    QStringLiteral("Pop out (float over the map)"), fields.onPopOut, trailing));
    }
    buttons->addWidget(
        dockButton(icons::close, QStringLiteral("stat-block-close"), QStringLiteral("Close"), fields.onClose, trailing));
  }

  // With token "t1" the key is "t1". A given rollsKey such as "player:t1" replaces it for the roll
  // settings, but the view's object name stays "t1".
  const QString ownKey = dockText(fields.token ? fields.token->id() : fields.entry.id());
  // The title is the entry's name ("Goblin") while rolls go out under the token's name ("Snik");
  // without a token the title serves for both. The monster is copied, so the block doesn't depend
  // on `fields` after this call.
  StatBlockFields block{.rollsKey = fields.rollsKey.value_or(ownKey),
                        .aiGenerated = fields.entry.aiGenerated(),
                        .effects = fields.effects,
                        .dead = fields.dead,
                        .title = dockText(fields.entry.name()),
                        .monster = *monster,
                        .campaignId = fields.campaignId,
                        .rollerName = fields.token ? std::optional<QString>(dockText(fields.token->name())) : std::nullopt,
                        .compactAbilities = true,
                        .trailing = trailing,
                        .header = header,
                        .onInitiative = fields.onInitiative};
  _view = new StatBlockView(*_container, std::move(block), padded);
  _view->setObjectName(ownKey);
  paddedColumn->addWidget(_view);
  // Keeps a block shorter than the scroll area at its top.
  paddedColumn->addStretch(1);
  replaceContent(padded);
}

void StatBlockDock::replaceContent(QWidget* content) {
  // Later: a change reported from inside the old block (its hit point panel) may still be running.
  if (QWidget* old = _scroll->takeWidget()) {
    // takeWidget gives up ownership, so the old content has to be deleted here; it is hidden at
    // once because the deletion waits for the event loop.
    old->hide();
    old->deleteLater();
  }
  // Its background fill stays off: the content is see-through, and a fill marked opaque would keep the frame
  // under it from painting its surface.
  setClearScrollWidget(*_scroll, content);
}

std::optional<StatBlockPick> StatBlockDock::selected(TabletopGame& game, const MonsterEntryLookup& monsterOf) {
  const std::vector<std::string>& ids = game.toolContext().selection.value().ids();
  const std::optional<tabletop::SceneModel>& scene = game.scene().value();
  // Two selected tokens, or none, give no pick.
  if (ids.size() != 1 || !scene) return std::nullopt;
  const tabletop::TokenModel* token = scene->tokens().find(ids.front());
  if (token == nullptr || !token->monsterId() || !monsterOf) return std::nullopt;
  const rules::ContentEntry* entry = monsterOf(*token->monsterId());
  if (entry == nullptr || entry->parsedAs<rules::MonsterData>() == nullptr) return std::nullopt;
  // The pick holds copies, so it stays valid when the scene or the library changes afterwards.
  return StatBlockPick{*token, *entry};
}

platform::Subscription StatBlockDock::changes(
    TabletopGame& game, const std::function<platform::Subscription(std::function<void()>)>& linkChanges,
    std::function<void()> onChange) {
  auto slot = std::make_shared<StatBlockChangeSlot>();
  // The listeners share one callback, held until the last of them is gone.
  auto shared = std::make_shared<std::function<void()>>(std::move(onChange));
  // The new selection isn't passed on: the callback takes no value, and the caller asks `selected`
  // for the current state.
  slot->parts.push_back(game.toolContext().selection.listen([shared](const tabletop::Selection&) { (*shared)(); }));
  slot->parts.push_back(game.scene().listen([shared](const std::optional<tabletop::SceneModel>&) { (*shared)(); }));
  // `linkChanges` may be empty; then the selection and the scene alone are followed.
  if (linkChanges) slot->parts.push_back(linkChanges([shared] { (*shared)(); }));
  return platform::Subscription(slot);
}

}  // namespace app
