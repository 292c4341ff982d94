/*
 * Shows the encounter of the scene on the table as a list of rows and sends the changes made
 * there. A change of the campaign state, the scene, the selection or the linked data leads to
 * refresh(), which reads the encounter afresh, shows or hides the sections and matches the rows to
 * the entries by id. Buttons, rows and drag handles do not change the list themselves: they send
 * through EncounterCommands, and the list follows when the state changes. Actions that wait for a
 * dialog or a reply hold the panel in a QPointer, since it may close meanwhile. Running work is
 * marked in `_busy` and `_rolling`.
 */
#include "vtt_app/combat/initiative_panel.h"

#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "tabletop_core/token_geometry.h"
#include "vtt_app/combat/initiative_roll.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

QString panelText(const std::string& text) { return QString::fromStdString(text); }

bool onTokenLayer(const tabletop::TokenModel& token) { return token.layer() == tabletop::SceneLayer::token; }

// A living monster or NPC: on the token layer and tied to no character or companion. Unknown hit
// points count as alive, so a token without them passes, one at 7 passes and one at 0 does not.
bool isOther(const tabletop::TokenModel& token) {
  if (!onTokenLayer(token) || token.characterId() || token.companion() || token.dead()) return false;
  return !token.currentHp() || *token.currentHp() > 0;
}

QString sceneWording(const tabletop::SceneModel& scene) {
  return scene.name().empty() ? QStringLiteral("this scene") : panelText(scene.name());
}

// Sends a command whose outcome nobody here waits for; the wrapper drops it. The lambda captures
// nothing and gets the task as a parameter, because parameters live in the coroutine's frame,
// while captures would die with the temporary lambda at the end of the statement.
void fireAndForget(QCoro::Task<CommandOutcome> sending, const char* what) {
  platform::detach([](QCoro::Task<CommandOutcome> task) -> QCoro::Task<> { co_await std::move(task); }(std::move(sending)),
                   what, {});
}

// A row's drag handle: a press starts the drag, the release drops the entry where the pointer is.
class CombatantHandle final : public QWidget {
 public:
  CombatantHandle(std::function<void(int globalY)> dropped, QWidget* parent)
      : QWidget(parent), _dropped(std::move(dropped)) {
    setFixedSize(16, InitiativePanel::rowHeight);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to reorder"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::dragHandle, QRectF(0, (height() - 16) / 2.0, 16, 16), palette::onSurfaceVariant);
  }
  // Accepting keeps the press from the row underneath, where a press and release count as a tap.
  void mousePressEvent(QMouseEvent* event) override {
    setCursor(Qt::ClosedHandCursor);
    event->accept();
  }
  // Qt sends the release to the widget that took the press, wherever the pointer is by then, so
  // one handler serves the whole drag. A click without a move drops the entry on its own row,
  // which moveEntry() ignores.
  void mouseReleaseEvent(QMouseEvent* event) override {
    setCursor(Qt::OpenHandCursor);
    event->accept();
    if (_dropped) _dropped(static_cast<int>(event->globalPosition().y()));
  }

 private:
  std::function<void(int)> _dropped;
};

// A small icon with a tooltip.
QWidget* markIcon(char32_t icon, QColor color, const QString& tooltip, const QString& key, QWidget* parent) {
  struct Mark final : QWidget {
    char32_t icon;
    QColor color;
    Mark(char32_t glyph, QColor tint, QWidget* host) : QWidget(host), icon(glyph), color(tint) { setFixedSize(16, 16); }
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      paintIcon(painter, icon, QRectF(rect()), color);
    }
  };
  auto* mark = new Mark(icon, color, parent);
  mark->setToolTip(tooltip);
  mark->setAccessibleName(tooltip);
  mark->setObjectName(key);
  return mark;
}

// The entry dialog's result.
struct EntryFields {
  QString name;
  int modifier = 0;
  bool hidden = false;
};

// Shows the entry dialog and waits for it to close. The values being edited live in shared
// pointers, held by the field callbacks and the save handler. Gives nullopt when the dialog is
// cancelled, cannot be opened or closes without a result.
QCoro::Task<std::optional<EntryFields>> askEntry(QWidget* context, QString title, EntryFields start) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(styledLabel(QStringLiteral("Name"), appTheme().text.labelMedium, content));
  auto* name = new QLineEdit(start.name, content);
  name->setObjectName(QStringLiteral("combatant-name"));
  name->setMaxLength(100);
  column->addWidget(name);
  auto modifier = std::make_shared<std::optional<int>>(start.modifier);
  auto* modifierRow = new QHBoxLayout;
  modifierRow->addWidget(styledLabel(QStringLiteral("Initiative modifier"), appTheme().text.bodyMedium, content), 1);
  auto* modifierField = SettingField::optionalInt(
      QStringLiteral("combatant-modifier"), 30, -30, [modifier](const std::optional<int>& value) { *modifier = value; },
      start.modifier, {.hint = QStringLiteral("0")}, content);
  modifierRow->addWidget(modifierField, 0);
  column->addLayout(modifierRow);
  auto hidden = std::make_shared<bool>(start.hidden);
  auto* hiddenRow = new QHBoxLayout;
  hiddenRow->addWidget(styledLabel(QStringLiteral("Hidden from players"), appTheme().text.bodyMedium, content), 1);
  // The toggle's callback needs the toggle, which does not exist until its constructor returns;
  // the shared holder is empty at first and filled straight after.
  auto toggleHandle = std::make_shared<QPointer<BrindleToggle>>();
  auto* toggle = new BrindleToggle(
      BrindleToggleLook::switchTrack, start.hidden,
      [hidden, toggleHandle](bool on) {
        *hidden = on;
        if (*toggleHandle) (*toggleHandle)->setValue(on);
      },
      content);
  *toggleHandle = toggle;
  toggle->setObjectName(QStringLiteral("combatant-hidden"));
  toggle->setAccessibleName(QStringLiteral("Hidden from players"));
  hiddenRow->addWidget(toggle, 0);
  column->addLayout(hiddenRow);

  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  auto* save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary);
  save->setObjectName(QStringLiteral("combatant-save"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  // Shared by the Save button and Return in the name field. A name of blanks only leaves the
  // dialog open.
  const auto saving = [save, name, modifierField, modifier, hidden] {
    const QString trimmed = name->text().trimmed();
    if (trimmed.isEmpty()) return;
    // Must come before the number is read below: the field hands its value over through the
    // callback that writes `modifier`.
    modifierField->apply();
    // An emptied modifier saves as 0.
    const int chosen = modifierField->text().trimmed().isEmpty() ? 0 : modifier->value_or(0);
    // The order name, modifier, hidden is a contract with the end of this function, which reads
    // values 0, 1 and 2.
    closeBrindleDialog(save, QVariantList{trimmed, chosen, *hidden});
  };
  save->setOnPressed(saving);
  QObject::connect(name, &QLineEdit::returnPressed, save, saving);
  auto* dialog = new BrindleDialog(title, content, {cancel, save});
  dialog->setObjectName(QStringLiteral("combatant-dialog"));
  dialog->setFixedWidth(320);
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, name);
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  if (!result.isValid() || result.typeId() != QMetaType::QVariantList) co_return std::nullopt;
  const QVariantList values = result.toList();
  co_return EntryFields{.name = values.at(0).toString(), .modifier = values.at(1).toInt(), .hidden = values.at(2).toBool()};
}

}  // namespace

// Characters and companions on the token layer, whatever their visibility or hit points, so one at
// 0 is included.
std::vector<tabletop::TokenModel> playerTokens(const tabletop::SceneModel& scene) {
  std::vector<tabletop::TokenModel> found;
  for (const tabletop::TokenModel& token : scene.tokens()) {
    if (onTokenLayer(token) && (token.characterId() || token.companion())) found.push_back(token);
  }
  return found;
}

// Together with hiddenOthers() this splits the living monsters and NPCs by visibility: one marked
// gmOnly is left out here, so adding everyone does not put it in the order.
std::vector<tabletop::TokenModel> otherTokens(const tabletop::SceneModel& scene) {
  std::vector<tabletop::TokenModel> found;
  for (const tabletop::TokenModel& token : scene.tokens()) {
    if (isOther(token) && token.visibility() != tabletop::TokenVisibility::gmOnly) found.push_back(token);
  }
  return found;
}

std::vector<tabletop::TokenModel> hiddenOthers(const tabletop::SceneModel& scene) {
  std::vector<tabletop::TokenModel> found;
  for (const tabletop::TokenModel& token : scene.tokens()) {
    if (isOther(token) && token.visibility() == tabletop::TokenVisibility::gmOnly) found.push_back(token);
  }
  return found;
}

QString addPlayersTooltip(const tabletop::SceneModel& scene) {
  return playerTokens(scene).empty() ? QStringLiteral("No player tokens on ") + sceneWording(scene)
                                     : QStringLiteral("Add every character token on ") + sceneWording(scene);
}

// The first case that fits wins: some shown, then only hidden ones, then none. With 2 shown and 3
// hidden the first text applies, and it speaks of the shown ones only.
QString addOthersTooltip(const tabletop::SceneModel& scene) {
  if (!otherTokens(scene).empty()) return QStringLiteral("Add every monster and NPC token shown on ") + sceneWording(scene);
  if (!hiddenOthers(scene).empty())
    return QStringLiteral("Only hidden monsters on ") + sceneWording(scene) + QStringLiteral(": select them to add them");
  return QStringLiteral("No monster or NPC tokens on ") + sceneWording(scene);
}

QString addedToast(bool players, std::size_t count) {
  if (players) return count == 1 ? QStringLiteral("Added 1 player") : QStringLiteral("Added %1 players").arg(count);
  return count == 1 ? QStringLiteral("Added 1 monster or NPC") : QStringLiteral("Added %1 monsters & NPCs").arg(count);
}

// The widgets the panel reaches again after it is built. Plain pointers, since Qt's tree of
// parents and children owns them; the End turn button is not kept because nothing changes it
// later.
struct InitiativePanel::View {
  QVBoxLayout* root = nullptr;
  // The start controls (the GM, no encounter).
  QWidget* start = nullptr;
  BrindleButton* startButton = nullptr;
  // The add row, shown in the start controls or the GM's controls.
  QWidget* addRow = nullptr;
  BrindleButton* addPlayers = nullptr;
  BrindleButton* addOthers = nullptr;
  QScrollArea* scroll = nullptr;
  QWidget* body = nullptr;
  QVBoxLayout* bodyColumn = nullptr;
  QWidget* band = nullptr;
  QLabel* bandText = nullptr;
  QWidget* list = nullptr;
  QVBoxLayout* listColumn = nullptr;
  QLabel* empty = nullptr;
  QWidget* controls = nullptr;
  QVBoxLayout* controlsColumn = nullptr;
  BrindleChip* addSelected = nullptr;
  BrindleChip* addNamed = nullptr;
  BrindleChip* rollNpcs = nullptr;
  BrindleIconButton* previous = nullptr;
  BrindleButton* next = nullptr;
  BrindleIconButton* end = nullptr;
};

// Builds the sections once, whoever is looking; refresh() then shows, hides and fills them. It
// uses nearly all of these widgets, so the listeners and the first call come after the building.
InitiativePanel::InitiativePanel(InitiativePanelInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)), _view(std::make_unique<View>()) {
  setObjectName(QStringLiteral("initiative-panel"));
  if (!_inputs.sendRoll) _inputs.sendRoll = sendCombatRoll;
  View& v = *_view;
  v.root = new QVBoxLayout(this);
  v.root->setContentsMargins(12, 8, 12, 12);
  v.root->setSpacing(8);

  // The add row: both buttons at their own width, the second under the first where the panel is too narrow
  // for both.
  v.addRow = new QWidget(this);
  auto* addLayout = new WrapLayout(8, 8, v.addRow);
  addLayout->setContentsMargins(0, 0, 0, 0);
  v.addPlayers = new BrindleButton(QStringLiteral("Add players"), BrindleButtonKind::tonal, v.addRow);
  v.addPlayers->setObjectName(QStringLiteral("initiative-add-players"));
  v.addPlayers->setOnPressed([this] { fill(true); });
  v.addOthers = new BrindleButton(QStringLiteral("Add monsters & NPCs"), BrindleButtonKind::tonal, v.addRow);
  v.addOthers->setObjectName(QStringLiteral("initiative-add-others"));
  v.addOthers->setOnPressed([this] { fill(false); });
  addLayout->addWidget(v.addPlayers);
  addLayout->addWidget(v.addOthers);

  // Start controls.
  v.start = new QWidget(this);
  auto* startColumn = new QVBoxLayout(v.start);
  startColumn->setContentsMargins(0, 0, 0, 0);
  startColumn->setSpacing(8);
  QLabel* invite = styledLabel(QStringLiteral("Start one by adding the party, the monsters, or selected tokens."),
                               appTheme().text.bodyMedium.withColor(palette::onSurfaceVariant), v.start);
  invite->setWordWrap(true);
  startColumn->addWidget(invite);
  v.startButton = new BrindleButton(QStringLiteral("Start an encounter"), BrindleButtonKind::tonal, v.start);
  v.startButton->setObjectName(QStringLiteral("encounter-start"));
  v.startButton->setOnPressed([this] { startEncounter(); });
  startColumn->addWidget(v.startButton);
  v.root->addWidget(v.start);

  // The order.
  v.scroll = new QScrollArea(this);
  v.scroll->setWidgetResizable(true);
  v.scroll->setFrameShape(QFrame::NoFrame);
  v.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  v.body = new QWidget;
  v.body->setObjectName(QStringLiteral("initiative-body"));
  v.bodyColumn = new QVBoxLayout(v.body);
  v.bodyColumn->setContentsMargins(0, 0, 0, 0);
  v.bodyColumn->setSpacing(4);
  v.band = new QWidget(v.body);
  v.band->setObjectName(QStringLiteral("encounter-turn-band"));
  v.band->setAutoFillBackground(true);
  QPalette bandPalette = v.band->palette();
  bandPalette.setColor(QPalette::Window, palette::primaryContainer);
  v.band->setPalette(bandPalette);
  auto* bandRow = new QHBoxLayout(v.band);
  bandRow->setContentsMargins(8, 4, 4, 4);
  v.bandText = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::onPrimaryContainer), v.band);
  bandRow->addWidget(v.bandText, 1);
  auto* endTurn = new BrindleButton(QStringLiteral("End turn"), BrindleButtonKind::text, v.band);
  endTurn->setObjectName(QStringLiteral("encounter-end-turn"));
  endTurn->setOnPressed([this] { next(); });
  bandRow->addWidget(endTurn, 0);
  v.bodyColumn->addWidget(v.band);
  v.list = new QWidget(v.body);
  v.listColumn = new QVBoxLayout(v.list);
  v.listColumn->setContentsMargins(0, 0, 0, 0);
  v.listColumn->setSpacing(2);
  v.bodyColumn->addWidget(v.list);
  v.empty = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::onSurfaceVariant), v.body);
  v.empty->setObjectName(QStringLiteral("initiative-empty"));
  v.empty->setWordWrap(true);
  v.bodyColumn->addWidget(v.empty);
  // The stretch stays the last item; placeControls() counts on that when it puts the controls in
  // front of it.
  v.bodyColumn->addStretch(1);
  v.scroll->setWidget(v.body);
  v.root->addWidget(v.scroll, 1);

  // The GM's controls.
  v.controls = new QWidget(this);
  v.controls->setObjectName(QStringLiteral("initiative-gm-controls"));
  v.controlsColumn = new QVBoxLayout(v.controls);
  v.controlsColumn->setContentsMargins(0, 0, 0, 0);
  v.controlsColumn->setSpacing(8);
  // Item 0 of this column, so that refresh() can insert the add row right under it at index 1.
  v.controlsColumn->addWidget(brindleDivider(v.controls));
  auto* chips = new QWidget(v.controls);
  auto* wrap = new WrapLayout(8, 8, chips);
  v.addSelected = new BrindleChip(QStringLiteral("Add selected"), chips);
  v.addSelected->setObjectName(QStringLiteral("encounter-add-selected"));
  v.addSelected->setTooltip(QStringLiteral("Add the selected tokens"));
  v.addSelected->setOnPressed([this] { addSelected(); });
  v.addNamed = new BrindleChip(QStringLiteral("Add\u2026"), chips);
  v.addNamed->setObjectName(QStringLiteral("encounter-add-named"));
  v.addNamed->setTooltip(QStringLiteral("Add a combatant without a token (a lair action)"));
  v.addNamed->setOnPressed([this] { platform::detach(addNamed(), "Adding a combatant", {}); });
  v.rollNpcs = new BrindleChip(QStringLiteral("Roll NPCs"), chips);
  v.rollNpcs->setObjectName(QStringLiteral("encounter-roll-npcs"));
  v.rollNpcs->setTooltip(
      QStringLiteral("Roll initiative for those without it that no player controls: 1d20 + their modifier"));
  v.rollNpcs->setOnPressed([this] { rollNpcs(); });
  for (BrindleChip* chip : {v.addSelected, v.addNamed, v.rollNpcs}) {
    chip->setFocusPolicy(Qt::NoFocus);
    wrap->addWidget(chip);
  }
  v.controlsColumn->addWidget(chips);
  auto* turns = new QHBoxLayout;
  turns->setSpacing(8);
  v.previous = new BrindleIconButton(icons::backArrow, v.controls);
  v.previous->setObjectName(QStringLiteral("encounter-previous"));
  v.previous->setTooltip(QStringLiteral("Previous turn"));
  v.previous->setOnPressed([this] { previous(); });
  v.next = new BrindleButton(QStringLiteral("Start round 1"), BrindleButtonKind::primary, v.controls);
  v.next->setObjectName(QStringLiteral("encounter-next"));
  v.next->setOnPressed([this] { next(); });
  v.end = new BrindleIconButton(icons::ending, v.controls);
  v.end->setObjectName(QStringLiteral("encounter-end"));
  v.end->setTooltip(QStringLiteral("End the encounter"));
  v.end->setOnPressed([this] { platform::detach(endEncounter(), "Ending the encounter", {}); });
  turns->addWidget(v.previous, 0);
  turns->addWidget(v.next, 1);
  turns->addWidget(v.end, 0);
  v.controlsColumn->addLayout(turns);
  v.root->addWidget(v.controls);

  TabletopGame& game = *_inputs.game;
  const auto changed = [this] { refresh(); };
  _listening.push_back(_inputs.session->state().listen([changed](const table_state::CampaignState&) { changed(); }));
  _listening.push_back(game.scene().listen([changed](const std::optional<tabletop::SceneModel>&) { changed(); }));
  _listening.push_back(game.toolContext().selection.listen([changed](const tabletop::Selection&) { changed(); }));
  if (_inputs.links.listen) _listening.push_back(_inputs.links.listen(changed));
  refresh();
}

InitiativePanel::~InitiativePanel() { *_alive = false; }

// Points into the observable's value, so it holds only until the scene changes; do not keep it
// across a co_await.
const tabletop::SceneModel* InitiativePanel::scene() const {
  const std::optional<tabletop::SceneModel>& shown = _inputs.game->scene().value();
  return shown ? &*shown : nullptr;
}

// Bound to the id of the scene shown right now. addNamed(), edit() and endEncounter() ask again
// after their dialogs, because the table may show another scene, or none, by then.
std::optional<EncounterCommands> InitiativePanel::commands() const {
  const tabletop::SceneModel* current = scene();
  if (current == nullptr) return std::nullopt;
  return EncounterCommands(_inputs.session, current->id());
}

// Null both for an entry without a token and for one whose token is not on this scene; callers
// treat the two alike.
const tabletop::TokenModel* InitiativePanel::tokenOnScene(const std::optional<std::string>& tokenId) const {
  const tabletop::SceneModel* current = scene();
  if (current == nullptr || !tokenId) return nullptr;
  return current->tokens().find(*tokenId);
}

// The GM controls every entry, with or without a token. A player controls one only through a token
// on this scene that they may move, so a combatant without a token stays out of their hands.
bool InitiativePanel::controls(const Combatant& combatant) const {
  if (_inputs.game->gm()) return true;
  const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId);
  return token != nullptr && _inputs.game->canMove(*token);
}

// Selected ids that are not on the scene, or lie on another layer, are left out, so there may be
// fewer tokens than the selection has ids.
std::vector<tabletop::TokenModel> InitiativePanel::selectedTokens() const {
  std::vector<tabletop::TokenModel> tokens;
  const tabletop::SceneModel* current = scene();
  if (current == nullptr) return tokens;
  for (const std::string& id : _inputs.game->toolContext().selection.value().ids()) {
    const tabletop::TokenModel* token = current->tokens().find(id);
    if (token && onTokenLayer(*token)) tokens.push_back(*token);
  }
  return tokens;
}

void InitiativePanel::toast(const QString& text) { BrindleToast::show(this, text); }

// In the layout's order, which is the order on screen; `_rows` is keyed by id and cannot give
// that. A drop is measured against this list.
std::vector<CombatantRow*> InitiativePanel::rows() const {
  std::vector<CombatantRow*> shown;
  for (int i = 0; i < _view->listColumn->count(); ++i) {
    if (auto* row = dynamic_cast<CombatantRow*>(_view->listColumn->itemAt(i)->widget())) shown.push_back(row);
  }
  return shown;
}

CombatantRow* InitiativePanel::row(const std::string& entryId) const {
  const auto found = _rows.find(entryId);
  return found == _rows.end() ? nullptr : found->second;
}

// Brings the whole panel in line with the current scene and encounter. Calling it with nothing
// changed costs little, as a row skips a rebuild for equal facts. Without a scene there is no
// encounter either, so the sections hide and the rows go.
void InitiativePanel::refresh() {
  View& v = *_view;
  const tabletop::SceneModel* current = scene();
  const bool gm = _inputs.game->gm();
  const std::optional<EncounterCommands> sending = commands();
  const std::optional<Encounter> encounter = sending ? sending->encounter() : std::nullopt;
  v.start->setVisible(current && !encounter && gm);
  v.scroll->setVisible(current && encounter);
  v.controls->setVisible(current && encounter && gm);
  v.addRow->setVisible(current && gm);
  if (current && gm) {
    refreshAddRow(*current);
    // The add row sits in the start controls before the start, in the GM's controls after.
    QVBoxLayout* host = encounter ? v.controlsColumn : static_cast<QVBoxLayout*>(v.start->layout());
    // The row's first parent is the panel itself, so the first pass here moves it; after that only
    // a start or an end of the encounter does.
    if (v.addRow->parentWidget() != (encounter ? v.controls : v.start)) {
      v.addRow->setParent(encounter ? v.controls : v.start);
      // Index 1 fits both columns: under the invitation and above the start button, or under the
      // divider and above the chips.
      host->insertWidget(1, v.addRow);
    }
  }
  if (current && !encounter && gm) refreshStart(*current);
  if (encounter) {
    refreshOrder(*encounter);
    if (gm) refreshControls(*encounter);
  } else {
    // No encounter, so no row may stay. hide() takes a row off the screen at once, while
    // deleteLater() frees it only when control is back in the event loop.
    for (auto& [id, row] : _rows) {
      v.listColumn->removeWidget(row);
      row->hide();
      row->deleteLater();
    }
    _rows.clear();
  }
  // Last, since the place of the controls depends on whether they were just shown or hidden.
  placeControls();
}

// Enabled by what stands on the scene, not by who is already in: with everyone added the buttons
// stay on and fill() answers with a toast. The tooltip tells why a button is off.
void InitiativePanel::refreshAddRow(const tabletop::SceneModel& current) {
  _view->addPlayers->setEnabled(!playerTokens(current).empty());
  _view->addPlayers->setToolTip(addPlayersTooltip(current));
  _view->addOthers->setEnabled(!otherTokens(current).empty());
  _view->addOthers->setToolTip(addOthersTooltip(current));
}

void InitiativePanel::refreshStart(const tabletop::SceneModel&) {
  const std::size_t selected = selectedTokens().size();
  _view->startButton->setLabel(selected > 0 ? QStringLiteral("Start with %1 selected").arg(selected)
                                            : QStringLiteral("Start an encounter"));
}

// Matches the rows to the entries by id in one pass, then drops the rows no entry claimed. Rows
// are kept rather than made anew so that a field someone is typing in lives through the refresh.
void InitiativePanel::refreshOrder(const Encounter& encounter) {
  View& v = *_view;
  const bool gm = _inputs.game->gm();
  const Combatant* active = encounter.started() ? encounter.active() : nullptr;
  // A player's own turn.
  const bool ownTurn = !gm && active && controls(*active);
  v.band->setVisible(ownTurn);
  if (ownTurn) v.bandText->setText(panelText(active->name) + QStringLiteral("'s turn"));
  std::set<std::string> seen;
  int index = 0;
  for (const Combatant& combatant : encounter.entries()) {
    // A player never sees a hidden entry, whatever reached them.
    if (!gm && combatant.hidden) continue;
    // Only shown entries are noted, so an entry that becomes hidden loses its row on a player's
    // panel just as a removed one does.
    seen.insert(combatant.id);
    const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId);
    // Copies of what the row draws, because the encounter and the token they come from may be gone
    // by the next refresh. hasTurn stays false before the start, as `active` is null then.
    CombatantRow::Facts facts{.combatant = combatant,
                              .gm = gm,
                              .controlled = controls(combatant),
                              .hasTurn = active && active->id == combatant.id,
                              .rolling = _rolling.contains(combatant.id),
                              .conditions = token ? token->conditions().size() : 0,
                              .imageAssetId = token ? _inputs.game->tokenImages.of(*token) : std::nullopt};
    CombatantRow* shown = row(combatant.id);
    if (shown == nullptr) {
      shown = new CombatantRow(*this, std::move(facts), v.list);
      _rows[combatant.id] = shown;
    } else {
      shown->show(std::move(facts));
    }
    // A new row gives -1 and is inserted; one already in place is not touched. From a, b, c to c,
    // a, b only c moves: it goes from 2 to 0, after which a and b already sit at 1 and 2.
    if (v.listColumn->indexOf(shown) != index) {
      v.listColumn->removeWidget(shown);
      v.listColumn->insertWidget(index, shown);
    }
    ++index;
  }
  for (auto it = _rows.begin(); it != _rows.end();) {
    if (seen.contains(it->first)) {
      ++it;
      continue;
    }
    v.listColumn->removeWidget(it->second);
    it->second->hide();
    it->second->deleteLater();
    it = _rows.erase(it);
  }
  v.empty->setVisible(seen.empty());
  v.empty->setText(gm ? QStringLiteral("No one yet: select tokens and add them.") : QStringLiteral("No one you can see yet."));
}

// What is switched on here must match what the actions would do: the count uses the same filter as
// addSelected(), and the test for NPCs is the one in rollNpcs(). Change either together with its
// partner.
void InitiativePanel::refreshControls(const Encounter& encounter) {
  View& v = *_view;
  const std::size_t fresh = commands() ? commands()->newTokens(selectedTokens()).size() : 0;
  v.addSelected->setLabel(fresh > 0 ? QStringLiteral("Add %1").arg(fresh) : QStringLiteral("Add selected"));
  v.addSelected->setEnabledChip(fresh > 0);
  bool npcs = false;
  for (const Combatant& combatant : encounter.entries()) {
    if (combatant.initiative) continue;
    const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId);
    // No token here, or a token with neither owner nor character: the panel takes it that no
    // player rolls for this entry.
    if (token == nullptr || (token->ownerIds().empty() && !token->characterId())) npcs = true;
  }
  v.rollNpcs->setEnabledChip(npcs);
  v.previous->setEnabled(encounter.started());
  v.next->setLabel(encounter.started() ? QStringLiteral("Next turn") : QStringLiteral("Start round 1"));
  v.next->setEnabled(!encounter.entries().empty());
}

// Pins the controls under the list or, on a panel lower than pinnedControlsHeight, lets them
// scroll with it so that they leave the list some room. Runs after each refresh and resize, so it
// returns early when nothing has to move.
void InitiativePanel::placeControls() {
  View& v = *_view;
  // isVisibleTo() asks whether the controls would show if the panel did, so the answer holds even
  // before the panel is on screen. Hidden controls count as pinned.
  const bool inBody = v.controls->isVisibleTo(this) && height() < pinnedControlsHeight;
  if (inBody == _controlsInBody && v.controls->parentWidget() == (inBody ? v.body : this)) return;
  _controlsInBody = inBody;
  // Read before the move: setParent() hides a widget, and the last line restores what it was.
  const bool shown = v.controls->isVisibleTo(this);
  if (inBody) {
    v.root->removeWidget(v.controls);
    v.controls->setParent(v.body);
    // In front of the closing stretch: band, list, empty text and stretch make 4 items, so the
    // controls go in at 3.
    v.bodyColumn->insertWidget(v.bodyColumn->count() - 1, v.controls);
  } else {
    v.bodyColumn->removeWidget(v.controls);
    v.controls->setParent(this);
    v.root->addWidget(v.controls);
  }
  v.controls->setVisible(shown);
}

void InitiativePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

// Adds the player tokens, or the shown monsters and NPCs, that are not in yet. `_busy` blocks a
// second press until the first is answered; the encounter may not hold the new entries before
// that, and the same tokens could be sent twice.
void InitiativePanel::fill(bool players) {
  if (_busy) return;
  const tabletop::SceneModel* current = scene();
  std::optional<EncounterCommands> sending = commands();
  if (current == nullptr || !sending) return;
  const std::vector<tabletop::TokenModel> fresh = sending->newTokens(players ? playerTokens(*current) : otherTokens(*current));
  if (fresh.empty()) {
    toast(QStringLiteral("Everyone's already in"));
    return;
  }
  _busy = true;
  QPointer<InitiativePanel> self(this);
  // The coroutine gets all it needs as parameters, which live in its frame; the commands object
  // too has to last as long as its call. The panel comes as a QPointer, as it may close meanwhile.
  platform::detach(
      [](QPointer<InitiativePanel> self, EncounterCommands commands, std::vector<tabletop::TokenModel> tokens,
         CombatLinks links, bool players) -> QCoro::Task<> {
        const std::size_t count = tokens.size();
        try {
          QCoro::Task<std::optional<CommandOutcome>> adding = commands.addTokens(std::move(tokens), std::move(links));
          const std::optional<CommandOutcome> outcome = co_await std::move(adding);
          // Only an acknowledged command is announced; any other outcome, or none, shows no toast
          // here.
          if (self && outcome && std::holds_alternative<CommandAcked>(*outcome)) self->toast(addedToast(players, count));
        } catch (...) {
          // Both ways out clear the mark, or the add buttons would do nothing for the rest of the
          // panel's life.
          if (self) self->_busy = false;
          throw;
        }
        if (self) self->_busy = false;
      }(self, std::move(*sending), fresh, _inputs.links, players),
      "Adding to initiative", {});
}

// An empty selection is fine: it starts an encounter without entries, and combatants are added
// afterwards.
void InitiativePanel::startEncounter() {
  std::optional<EncounterCommands> sending = commands();
  if (!sending) return;
  std::vector<NewCombatant> entries;
  for (const tabletop::TokenModel& token : selectedTokens()) entries.push_back(newCombatantOf(token, _inputs.links));
  fireAndForget(sending->start(entries), "Starting an encounter");
}

void InitiativePanel::addSelected() {
  std::optional<EncounterCommands> sending = commands();
  if (!sending) return;
  std::vector<NewCombatant> entries;
  for (const tabletop::TokenModel& token : sending->newTokens(selectedTokens()))
    entries.push_back(newCombatantOf(token, _inputs.links));
  if (entries.empty()) return;
  fireAndForget(sending->add(entries), "Adding to initiative");
}

QCoro::Task<> InitiativePanel::addNamed() {
  QPointer<InitiativePanel> self(this);
  const QString title = QStringLiteral("Add a combatant");
  QCoro::Task<std::optional<EntryFields>> asking = askEntry(this, title, EntryFields{});
  const std::optional<EntryFields> fields = co_await std::move(asking);
  if (!self || !fields) co_return;
  std::optional<EncounterCommands> sending = self->commands();
  if (!sending) co_return;
  std::vector<NewCombatant> entries;
  // No token is named, so a tap on the entry's row does nothing, and Roll NPCs includes it for as
  // long as it has no initiative.
  entries.push_back(NewCombatant{.hidden = fields->hidden, .modifier = fields->modifier, .name = fields->name.toStdString()});
  co_await sending->add(entries);
}

// Names the entries and leaves the rolling to the command. Entries with an initiative are skipped,
// so a later press rolls only for those still without one.
void InitiativePanel::rollNpcs() {
  std::optional<EncounterCommands> sending = commands();
  if (!sending) return;
  const std::optional<Encounter> encounter = sending->encounter();
  if (!encounter) return;
  std::vector<std::string> ids;
  for (const Combatant& combatant : encounter->entries()) {
    if (combatant.initiative) continue;
    const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId);
    if (token == nullptr || (token->ownerIds().empty() && !token->characterId())) ids.push_back(combatant.id);
  }
  if (ids.empty()) return;
  fireAndForget(sending->roll(ids), "Rolling for the NPCs");
}

// Serves both the GM's button and a player's End turn. The encounter as it stands now goes along
// with the command; without one nothing is sent.
void InitiativePanel::next() {
  std::optional<EncounterCommands> sending = commands();
  if (!sending) return;
  if (const std::optional<Encounter> encounter = sending->encounter()) fireAndForget(sending->next(*encounter), "Next turn");
}

void InitiativePanel::previous() {
  std::optional<EncounterCommands> sending = commands();
  if (!sending) return;
  if (const std::optional<Encounter> encounter = sending->encounter())
    fireAndForget(sending->previous(*encounter), "Previous turn");
}

QCoro::Task<> InitiativePanel::endEncounter() {
  QPointer<InitiativePanel> self(this);
  const QString message = QStringLiteral("Its initiative order goes for everyone.");
  const QString title = QStringLiteral("End the encounter?");
  const QString action = QStringLiteral("End");
  const bool confirmed = co_await confirmBrindleDialog(this, message, title, action);
  if (!self || !confirmed) co_return;
  if (std::optional<EncounterCommands> sending = self->commands()) co_await sending->end();
}

// The id comes by value: the row and menu that asked may be gone while the dialog is open, and a
// reference would go with them. Save sends name, modifier and hidden together, changed or not; an
// entry without a modifier opens at 0 and is saved with that unless another is typed.
QCoro::Task<> InitiativePanel::edit(std::string entryId) {
  QPointer<InitiativePanel> self(this);
  const std::optional<EncounterCommands> sending = commands();
  const std::optional<Encounter> encounter = sending ? sending->encounter() : std::nullopt;
  const Combatant* combatant = encounter ? encounter->entryById(entryId) : nullptr;
  if (combatant == nullptr) co_return;
  const EntryFields start{.name = panelText(combatant->name),
                          .modifier = static_cast<int>(combatant->modifier.value_or(0)),
                          .hidden = combatant->hidden};
  const QString title = QStringLiteral("Edit ") + panelText(combatant->name);
  const std::optional<EntryFields> fields = co_await askEntry(this, title, start);
  if (!self || !fields) co_return;
  std::optional<EncounterCommands> now = self->commands();
  if (!now) co_return;
  const std::string name = fields->name.toStdString();
  QCoro::Task<CommandOutcome> updating = now->updateEntry(entryId, fields->hidden, fields->modifier, name);
  co_await std::move(updating);
}

void InitiativePanel::remove(const std::string& entryId) {
  if (std::optional<EncounterCommands> sending = commands()) fireAndForget(sending->remove({entryId}), "Removing a combatant");
}

void InitiativePanel::setInitiative(const std::string& entryId, std::optional<int> value) {
  std::optional<std::int64_t> initiative;
  if (value) initiative = *value;
  if (std::optional<EncounterCommands> sending = commands())
    fireAndForget(sending->setInitiative({{entryId, initiative}}), "Setting initiative");
}

// The index is a position in the final order. Moving a in a, b, c, d to 2 takes it out first,
// leaving b, c, d, and puts it back at 2: b, c, a, d. An index out of range is drawn to the
// nearest end, and a move to the entry's own place sends nothing.
void InitiativePanel::moveEntry(const std::string& entryId, int index) {
  std::optional<EncounterCommands> sending = commands();
  const std::optional<Encounter> encounter = sending ? sending->encounter() : std::nullopt;
  if (!encounter) return;
  std::vector<std::string> ids;
  for (const Combatant& combatant : encounter->entries()) ids.push_back(combatant.id);
  const auto found = std::find(ids.begin(), ids.end(), entryId);
  if (found == ids.end()) return;
  const int from = static_cast<int>(found - ids.begin());
  index = std::clamp(index, 0, static_cast<int>(ids.size()) - 1);
  if (from == index) return;
  ids.erase(found);
  ids.insert(ids.begin() + index, entryId);
  fireAndForget(sending->reorder(ids), "Reordering the initiative");
}

// Selects the entry's token alone and centres the camera on it. An entry whose token is not on
// this scene leaves both as they are.
void InitiativePanel::tap(const std::string& entryId) {
  const tabletop::SceneModel* current = scene();
  const CombatantRow* shown = row(entryId);
  if (current == nullptr || shown == nullptr) return;
  const tabletop::TokenModel* token = tokenOnScene(shown->facts().combatant.tokenId);
  if (token == nullptr) return;
  _inputs.game->toolContext().selection.set(tabletop::Selection::only(token->id()));
  _inputs.game->tabletopCamera().centerOn(tabletop::TokenGeometry(*token, current->grid().cellSize()).toWorld({0, 0}));
}

// Rolls for one entry. `_rolling` holds its id from here until finish(), which keeps the dice
// button off and makes a second call for the same entry return at once.
QCoro::Task<> InitiativePanel::roll(std::string entryId) {
  if (_rolling.contains(entryId)) co_return;
  const std::optional<EncounterCommands> sending = commands();
  const std::optional<Encounter> encounter = sending ? sending->encounter() : std::nullopt;
  const Combatant* found = encounter ? encounter->entryById(entryId) : nullptr;
  if (found == nullptr) co_return;
  const Combatant combatant = *found;
  _rolling.insert(entryId);
  // Rebuilds the row at once with its dice button off, while the press on that button is still
  // being handled.
  refresh();
  QPointer<InitiativePanel> self(this);
  const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId);
  const std::optional<std::string> characterId = token ? token->characterId() : std::nullopt;
  int modifier = 0;
  if (characterId && _inputs.links.initiative) modifier = _inputs.links.initiative(*characterId).value_or(0);
  const auto notify = [self](const QString& text) {
    if (self) self->toast(text);
  };
  // Runs after success and failure alike; otherwise the button would stay off. A panel that has
  // closed needs nothing.
  const auto finish = [self, entryId] {
    if (!self) return;
    self->_rolling.erase(entryId);
    self->refresh();
  };
  // Every argument a named local: temporaries inside a co_await expression are not safe with this compiler.
  InitiativeTarget target{.entryId = entryId};
  // QCoro starts a task when it is called, so the roll is under way from here, and
  // rollInitiativeFor() is handed the running task.
  QCoro::Task<std::optional<std::int64_t>> rolled = rollAsSheet(combatant, modifier, characterId);
  QCoro::Task<InitiativeResult> done = rollInitiativeFor(*sending, modifier, notify, std::move(rolled), std::move(target));
  try {
    co_await std::move(done);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Rolls with the token's conditions worked in and gives the total. nullopt stands for a roll that
// could not be written as dice or was not made. The panel is used only before the wait; afterwards
// just the local result is read, so the panel may close meanwhile.
QCoro::Task<std::optional<std::int64_t>> InitiativePanel::rollAsSheet(Combatant combatant, int modifier,
                                                                      std::optional<std::string> characterId) {
  std::vector<tabletop::TokenCondition> conditions;
  if (const tabletop::TokenModel* token = tokenOnScene(combatant.tokenId)) conditions = token->conditions();
  const rules::ConditionLibrary catalogue = _inputs.links.conditions ? _inputs.links.conditions() : rules::ConditionLibrary{};
  const rules::ConditionRoll conditioned =
      conditionEffectsOf(conditions, catalogue).roll(rules::D20Test::check, rules::Ability::dexterity);
  std::string expression;
  try {
    // The penalty comes off the modifier: 3 with a penalty of 2 rolls with 1.
    expression = d20Roll(modifier - conditioned.penalty(), conditioned,
                         conditionedMode(rules::RollMode::normal, conditioned, false));
  } catch (const protocol::DiceNotationException& failure) {
    toast(QStringLiteral("A condition's bonus: ") + QString::fromUtf8(failure.what()));
    co_return std::nullopt;
  }
  protocol::RollLabel label(protocol::RollKind::initiative, titleWithPenalty("Initiative", conditioned), characterId,
                            combatant.name);
  const QPointer<QWidget> context(this);
  QCoro::Task<std::optional<protocol::DiceRoll>> sending = _inputs.sendRoll(
      context, *_inputs.container, _inputs.campaignId, std::move(expression), std::move(label), protocol::RollVisibility::public_);
  const std::optional<protocol::DiceRoll> made = co_await std::move(sending);
  if (!made) co_return std::nullopt;
  co_return made->result().total();
}

// Rows.

CombatantRow::CombatantRow(InitiativePanel& panel, Facts facts, QWidget* parent)
    : QWidget(parent), _panel(panel), _facts(std::move(facts)) {
  setFixedHeight(InitiativePanel::rowHeight);
  setObjectName(QStringLiteral("combatant-") + panelText(_facts.combatant.id));
  rebuild();
}

// Takes new facts and has nothing to do with visibility; rebuild() decides whether anything must
// be made again.
void CombatantRow::show(Facts facts) {
  _facts = std::move(facts);
  rebuild();
}

void CombatantRow::paintEvent(QPaintEvent*) {
  if (!_facts.hasTurn) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primaryContainer);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void CombatantRow::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  event->accept();
}

// A tap needs a left press and a release inside the row; a press that slides off the row does
// nothing.
void CombatantRow::mouseReleaseEvent(QMouseEvent* event) {
  if (_pressed && rect().contains(event->position().toPoint())) _panel.tap(_facts.combatant.id);
  _pressed = false;
  event->accept();
}

void CombatantRow::rebuild() {
  const Combatant& c = _facts.combatant;
  // The initiative field keeps its text while it is being typed in; everything else is cheap to make again.
  auto* field = findChild<SettingFieldOf<std::optional<int>>*>(QStringLiteral("combatant-initiative-") + panelText(c.id));
  // A field is kept only while the viewer may edit it, before and after; a row just handed to them
  // or taken away gets a new widget.
  const bool keepField = field && _built && _built->controlled == _facts.controlled && _facts.controlled;
  // Compares the facts the row draws; a new one must be added here too, or its changes stay
  // unseen.
  if (_built && _built->combatant == _facts.combatant && _built->gm == _facts.gm &&
      _built->controlled == _facts.controlled && _built->hasTurn == _facts.hasTurn && _built->rolling == _facts.rolling &&
      _built->conditions == _facts.conditions && _built->imageAssetId == _facts.imageAssetId)
    return;
  _built = _facts;
  // A widget takes only one layout, so the old one goes first. Deleting it leaves the widgets
  // themselves.
  delete layout();
  // deleteLater(), because a rebuild can start in a child's own handler: the dice button leads to
  // roll(), whose refresh() ends up here. Direct children are enough, as deeper ones go with their
  // parents.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (keepField && child == field) continue;
    child->hide();
    child->deleteLater();
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(6);
  // The handlers capture this copy, as `c` refers to facts that the next show() replaces.
  const std::string id = c.id;
  if (_facts.gm) {
    row->addWidget(new CombatantHandle(
        [this, id](int globalY) {
          // The index whose row the pointer is over, among the shown rows.
          const std::vector<CombatantRow*> shown = _panel.rows();
          // A drop below the last row counts as the last. With row bottoms at 100, 130 and 160, a
          // drop at 90 gives 0, at 115 gives 1 and at 200 gives 2. Only the GM has handles, and
          // the GM sees hidden entries too, so a row's index is also the entry's index.
          int index = static_cast<int>(shown.size()) - 1;
          for (std::size_t i = 0; i < shown.size(); ++i) {
            const int bottom = shown[i]->mapToGlobal(QPoint(0, shown[i]->height())).y();
            if (globalY < bottom) {
              index = static_cast<int>(i);
              break;
            }
          }
          _panel.moveEntry(id, index);
        },
        this));
  }
  // An empty spacer as wide as the turn arrow keeps the portraits in line; the arrow, made 16 wide
  // by markIcon(), is narrowed to match.
  auto* marker = new QWidget(this);
  marker->setFixedWidth(12);
  if (_facts.hasTurn) {
    delete marker;
    marker = markIcon(icons::chevronRight, palette::primary, QStringLiteral("Their turn"), QStringLiteral("combatant-turn"), this);
    marker->setFixedWidth(12);
  }
  row->addWidget(marker);
  auto* portrait = new Portrait({.campaignId = _panel.campaignId(),
                                 .imageAssetId = _facts.imageAssetId ? std::optional<QString>(panelText(*_facts.imageAssetId)) : std::nullopt,
                                 .size = 24,
                                 .name = panelText(c.name)},
                                this);
  portrait->setSource(_panel.container());
  portrait->setObjectName(QStringLiteral("combatant-portrait-") + panelText(c.id));
  if (c.hidden) {
    auto* half = new QGraphicsOpacityEffect(portrait);
    half->setOpacity(0.5);
    portrait->setGraphicsEffect(half);
  }
  row->addWidget(portrait);
  TextStyle nameStyle = appTheme().text.bodyMedium;
  // Bold for the entry with the turn and, on a player's panel, for those they control. The GM
  // controls every entry, so there only the turn counts.
  if (_facts.hasTurn || (!_facts.gm && _facts.controlled)) nameStyle = nameStyle.withWeight(600);
  if (c.hidden) nameStyle = nameStyle.withColor(palette::outline);
  QLabel* name = styledLabel(QString(), nameStyle, this);
  name->setObjectName(QStringLiteral("combatant-name-") + panelText(c.id));
  name->setMinimumWidth(20);
  // The name takes the width that is left and asks for none of its own, so a long one does not
  // push the controls out; the tooltip has it whole.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setText(panelText(c.name));
  name->setToolTip(panelText(c.name));
  row->addWidget(name, 1);
  if (c.hidden) row->addWidget(markIcon(icons::eyeOff, palette::outline, QStringLiteral("Hidden from players"),
                                        QStringLiteral("combatant-hidden-") + panelText(c.id), this));
  if (_facts.conditions > 0) {
    const QString tooltip = _facts.conditions == 1 ? QStringLiteral("1 condition")
                                                   : QStringLiteral("%1 conditions").arg(_facts.conditions);
    row->addWidget(markIcon(icons::conditions, palette::error, tooltip, QStringLiteral("combatant-conditions-") + panelText(c.id), this));
  }
  // Gone once an initiative is set. The GM gets no dice button here and has the field and Roll
  // NPCs instead.
  if (!_facts.gm && _facts.controlled && !c.initiative) {
    auto* roll = new BrindleIconButton(icons::dice, this);
    roll->setObjectName(QStringLiteral("combatant-roll-") + panelText(c.id));
    roll->setTooltip(QStringLiteral("Roll initiative"));
    roll->setEnabled(!_facts.rolling);
    roll->setOnPressed([this, id] { platform::detach(_panel.roll(id), "Rolling initiative", {}); });
    row->addWidget(roll);
  }
  const std::optional<int> value = c.initiative ? std::optional<int>(static_cast<int>(*c.initiative)) : std::nullopt;
  if (_facts.controlled) {
    if (!keepField) {
      field = SettingField::optionalInt(
          QStringLiteral("combatant-initiative-") + panelText(c.id), 100, -100,
          [this, id](const std::optional<int>& typed) { _panel.setInitiative(id, typed); }, value,
          {.hint = QStringLiteral("\u2013"), .width = 40}, this);
    } else {
      field->setValue(value);
    }
    row->addWidget(field);
  } else {
    QLabel* shown = styledLabel(value ? QString::number(*value) : QStringLiteral("\u2013"), appTheme().text.bodyMedium, this);
    shown->setObjectName(QStringLiteral("combatant-initiative-") + panelText(c.id));
    shown->setFixedWidth(40);
    shown->setAlignment(Qt::AlignCenter);
    row->addWidget(shown);
  }
  if (_facts.gm) {
    auto* menu = new BrindleMenuButton(icons::more,
                                       {BrindleMenuItem{.value = QStringLiteral("edit"), .label = QStringLiteral("Edit\u2026")},
                                        BrindleMenuItem{.value = QStringLiteral("remove"), .label = QStringLiteral("Remove")}},
                                       this);
    menu->setObjectName(QStringLiteral("combatant-menu-") + panelText(c.id));
    menu->setTooltip(QStringLiteral("More"));
    // Anything but edit removes the entry, so a further menu item needs a branch of its own.
    menu->setOnSelected([this, id](const QVariant& choice) {
      if (choice.toString() == QStringLiteral("edit")) {
        platform::detach(_panel.edit(id), "Editing a combatant", {});
      } else {
        _panel.remove(id);
      }
    });
    row->addWidget(menu);
  }
  // The row paints the turn's background itself, so it needs a repaint besides its new children.
  update();
}

}  // namespace app
