/*
 * Builds three of the HUD's cards: one for several tokens, one for drawings with or without
 * tokens, and one for a single prop. Each lays its controls in one row on a shared painted card
 * and sends presses to the game or its token interaction, never to the scene itself. The selection
 * and prop cards are refreshed in place from a new scene and act on what the last refresh stored.
 * The drawings card is fixed at construction, and its owner compares it with the current selection
 * to see whether it still fits.
 */
#include "vtt_app/tabletop/tokens/token_hud_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::DrawingVisibility;
using tabletop::SceneLayer;
using tabletop::TokenVisibility;

constexpr double hudCardRadius = 8;

// The layout is made on the card, so the card owns it and becomes the parent of each widget added
// to the row.
QHBoxLayout* hudRow(QWidget* card) {
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 4, 4, 4);
  row->setSpacing(4);
  return row;
}

QLabel* hudText(const QString& text, const QString& key) {
  // Plain text: names chosen by other users must never read as markup.
  QLabel* label = toolPanelText(text, appTheme().text.bodyMedium);
  // One line only, so that a long title does not make the strip taller.
  label->setWordWrap(false);
  label->setObjectName(key);
  return label;
}

// Deletes whatever is selected when pressed, not what the card was built for. It holds the game by
// reference, so the game must outlive the button.
BrindleIconButton* hudDeleteButton(const QString& key, TabletopGame& game) {
  auto* button = new BrindleIconButton(icons::trash);
  button->setObjectName(key);
  button->setTooltip(QStringLiteral("Delete (Del)"));
  button->setOnPressed([&game] { game.tokenInteraction().deleteSelection(); });
  return button;
}

// True for an empty list as well. The drawings card relies on this: with no tokens selected, the
// drawings alone decide.
bool allTokensHidden(const std::vector<tabletop::TokenModel>& tokens) {
  return std::all_of(tokens.begin(), tokens.end(),
                     [](const tabletop::TokenModel& token) { return token.visibility() == TokenVisibility::gmOnly; });
}

// Copies the ids, so handlers can keep them after the models they came from are gone.
std::vector<std::string> idsOf(const auto& things) {
  std::vector<std::string> ids;
  for (const auto& thing : things) ids.push_back(thing.id());
  return ids;
}

}  // namespace

void paintHudCard(QWidget& card) {
  QPainter painter(&card);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(palette::surfaceContainer);
  // A pen one unit wide is drawn half on each side of its path. Moving the path in by 0.5 keeps
  // the outline inside the card, where it would otherwise be cut off at the edges.
  painter.drawRoundedRect(QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5), hudCardRadius, hudCardRadius);
}

// Gives "1 token", "2 tokens" and also "0 tokens". It only adds an s, so the word must form its
// plural that way.
QString hudPlural(std::size_t count, const QString& word) {
  return count == 1 ? QStringLiteral("1 ") + word : QString::number(count) + QLatin1Char(' ') + word + QLatin1Char('s');
}

// The translucent background leaves the corners outside the rounded outline clear instead of
// filling them as a square.
HudCard::HudCard(const QString& key, QWidget* parent) : QWidget(parent) {
  setObjectName(key);
  setAttribute(Qt::WA_TranslucentBackground);
}

void HudCard::paintEvent(QPaintEvent*) { paintHudCard(*this); }

// The card starts with an empty count and no ids; it is of use only after refresh() has filled
// them in.
SelectionHud::SelectionHud(TabletopGame& game, QWidget* parent)
    : HudCard(QStringLiteral("selection-hud"), parent), _game(game) {
  QHBoxLayout* row = hudRow(this);
  _count = hudText(QString(), QStringLiteral("selection-hud-count"));
  row->addWidget(_count);
  row->addSpacing(4);
  // Reads the ids at the moment of the press, so it acts on the tokens of the latest refresh.
  _hide = new HideButton(false, [this](bool hide) {
    _game.tokenInteraction().setVisibility(_tokenIds, hide ? TokenVisibility::gmOnly : TokenVisibility::visible);
  });
  row->addWidget(_hide);
  // Whether the button exists is settled here once, while the press tests the hook again, since it
  // may have been taken away in between.
  if (_game.onAddToInitiative) {
    auto* add = new BrindleButton(QStringLiteral("Add to initiative"), BrindleButtonKind::text);
    add->setObjectName(QStringLiteral("selection-add-initiative"));
    add->setIcon(icons::join);
    add->setOnPressed([this] {
      if (_game.onAddToInitiative) _game.onAddToInitiative();
    });
    row->addWidget(add);
  }
  keepOutOfFocus(this);
}

// Ids without a token in the scene are skipped, so drawings or deleted tokens do not count. False
// tells the caller that no token is left to act on.
bool SelectionHud::refresh(const tabletop::SceneModel& scene, const std::vector<std::string>& ids) {
  std::vector<tabletop::TokenModel> tokens;
  for (const std::string& id : ids)
    if (const tabletop::TokenModel* token = scene.tokens().find(id)) tokens.push_back(*token);
  _tokenIds = idsOf(tokens);
  _count->setText(hudPlural(tokens.size(), QStringLiteral("token")));
  // A mixed selection counts as not hidden, so the first press hides all of it and the next one
  // shows all of it.
  _hide->setHiddenFromPlayers(allTokensHidden(tokens));
  return !tokens.empty();
}

// Expects at least one drawing, because the tests over all drawings below are true for an empty
// list. The handlers keep copies of the ids, since the lists passed in need not outlive the
// constructor.
DrawingsHud::DrawingsHud(TabletopGame& game, const std::vector<tabletop::Drawing>& drawings,
                         const std::vector<tabletop::TokenModel>& tokens, const TokenHudLink* link, QWidget* parent)
    : HudCard(QStringLiteral("drawing-hud"), parent), _drawings(drawings), _tokens(tokens) {
  const bool gm = game.gm();
  // Only a drawing selected entirely on its own gets a title with its author and, if it is a note,
  // the text button.
  const tabletop::Drawing* single = drawings.size() == 1 && tokens.empty() ? &drawings.front() : nullptr;
  QString title;
  if (single) {
    title = (single->kind() == tabletop::DrawingKind::text ? QStringLiteral("Note") : QStringLiteral("Drawing")) +
            byWhom(single->authorId(), game.userId(), link);
  } else {
    if (!tokens.empty()) title = hudPlural(tokens.size(), QStringLiteral("token")) + QStringLiteral(", ");
    title += hudPlural(drawings.size(), QStringLiteral("drawing"));
  }
  const auto everyDrawing = [&](auto test) { return std::all_of(drawings.begin(), drawings.end(), test); };
  const bool allGms = everyDrawing([](const tabletop::Drawing& d) { return d.visibility() == DrawingVisibility::gms; });
  const bool allEveryone =
      everyDrawing([](const tabletop::Drawing& d) { return d.visibility() == DrawingVisibility::everyone; });
  const bool editable = everyDrawing([&game](const tabletop::Drawing& d) { return game.canEditDrawing(d); });
  const bool hidden = allGms && allTokensHidden(tokens);
  const std::vector<std::string> drawingIds = idsOf(drawings);
  const std::vector<std::string> tokenIds = idsOf(tokens);

  QHBoxLayout* row = hudRow(this);
  row->addWidget(hudText(title, QStringLiteral("drawing-hud-title")));
  row->addSpacing(4);
  if (editable && tokens.empty()) row->addWidget(new DrawingStyleControls(game, drawings));
  if (gm && tokens.empty()) {
    auto* visibility = new BrindleSegmented(
        {{.value = static_cast<int>(DrawingVisibility::everyone), .label = QStringLiteral("Everyone")},
         {.value = static_cast<int>(DrawingVisibility::gms), .label = QStringLiteral("GMs")}});
    visibility->setObjectName(QStringLiteral("drawing-hud-visibility"));
    visibility->setDense(true);
    // None means a mix: one drawing for GMs and one for everyone leave both segments unchosen.
    const std::optional<DrawingVisibility> shown =
        allGms ? std::optional(DrawingVisibility::gms)
               : (allEveryone ? std::optional(DrawingVisibility::everyone) : std::nullopt);
    visibility->setSelected(shown ? QVariant(static_cast<int>(*shown)) : QVariant());
    visibility->setOnChanged([&game, drawingIds, shown](const std::optional<QVariant>& value) {
      if (!value) return;
      const auto chosen = static_cast<DrawingVisibility>(value->toInt());
      // An optional without a value differs from every value, so in a mixed selection either
      // segment commits, while the segment already chosen does not.
      if (chosen != shown) game.setDrawingVisibility(drawingIds, chosen);
    });
    row->addWidget(visibility);
  }
  // With tokens in the selection this one button replaces the two segments, as drawings and tokens
  // have different visibility values and both must be set.
  if (gm && !tokens.empty()) {
    // Two commits, one per domain: the drawings, then the tokens.
    row->addWidget(new HideButton(hidden, [&game, drawingIds, tokenIds](bool hide) {
      game.setDrawingVisibility(drawingIds, hide ? DrawingVisibility::gms : DrawingVisibility::everyone);
      game.tokenInteraction().setVisibility(tokenIds, hide ? TokenVisibility::gmOnly : TokenVisibility::visible);
    }));
  }
  if (single && single->kind() == tabletop::DrawingKind::text && editable) {
    auto* edit = new BrindleButton(QStringLiteral("Edit text"), BrindleButtonKind::text);
    edit->setObjectName(QStringLiteral("drawing-edit-text"));
    // The note is captured as a copy, because the pointer leads into the caller's list.
    edit->setOnPressed([&game, note = *single] { game.editNote(note); });
    row->addWidget(edit);
  }
  if (editable) row->addWidget(hudDeleteButton(QStringLiteral("drawing-delete"), game));
  keepOutOfFocus(this);
}

// Compares whole models and their order, so any edit to a selected drawing or token, not only a
// new selection, makes the card out of date.
bool DrawingsHud::sameAs(const std::vector<tabletop::Drawing>& drawings,
                         const std::vector<tabletop::TokenModel>& tokens) const {
  return drawings == _drawings && tokens == _tokens;
}

// The user's own id is tested before the members, so their own drawing says "by you" and not their
// name. An author who is not a member gives no addition at all, which leaves the plain "Note" or
// "Drawing".
QString DrawingsHud::byWhom(const std::optional<std::string>& author, const std::optional<std::string>& userId,
                            const TokenHudLink* link) {
  if (!author) return {};
  if (author == userId) return QStringLiteral(" by you");
  if (link && link->members) {
    // Kept in a local because the hook returns a new map on each call, and find and end must come
    // from the same one.
    const auto members = link->members();
    if (const auto found = members.find(*author); found != members.end())
      return QStringLiteral(" by ") + QString::fromStdString(found->second);
  }
  return {};
}

// The controls are built first and then filled by the same refresh() that serves later scene
// changes, so both paths show the same state.
PropHud::PropHud(TabletopGame& game, const tabletop::TokenModel& prop, QWidget* parent)
    : HudCard(QStringLiteral("prop-hud"), parent), _game(game), _prop(prop) {
  QHBoxLayout* row = hudRow(this);
  _name = SettingField::text(
      QStringLiteral("prop-name"), 100,
      [this](const QString& name) { edit(_prop.copyWith({.name = name.toStdString()})); },
      QString::fromStdString(prop.name()), {.allowEmpty = true, .width = 140});
  row->addWidget(_name);
  _layer = new BrindleSegmented(
      {{.value = static_cast<int>(SceneLayer::map),
        .label = QStringLiteral("Background"),
        .tooltip = QStringLiteral("Under the tokens")},
       {.value = static_cast<int>(SceneLayer::overhead),
        .label = QStringLiteral("Overhead"),
        .tooltip = QStringLiteral("Over the tokens: a roof fades for a player under it")}});
  _layer->setObjectName(QStringLiteral("prop-layer"));
  _layer->setDense(true);
  _layer->setOnChanged([this](const std::optional<QVariant>& value) {
    if (!value) return;
    const auto layer = static_cast<SceneLayer>(value->toInt());
    // Pressing the segment of the current layer makes no commit.
    if (layer != _prop.layer()) edit(_prop.copyWith({.layer = layer}));
  });
  row->addWidget(_layer);
  _hide = new HideButton(false, [this](bool hide) {
    _game.tokenInteraction().setVisibility({_prop.id()}, hide ? TokenVisibility::gmOnly : TokenVisibility::visible);
  });
  row->addWidget(_hide);
  row->addWidget(hudDeleteButton(QStringLiteral("prop-delete"), game));
  // Comes before the name's own focus policy is set, so that the policy below has the last word
  // for that field.
  keepOutOfFocus(this);
  // The name is the one control that takes the keyboard.
  _name->setFocusPolicy(Qt::StrongFocus);
  refresh(prop);
}

// Keeps the widgets, so a name being typed is not lost when the scene changes. The stored prop is
// replaced too, because later edits are built from it.
void PropHud::refresh(const tabletop::TokenModel& prop) {
  _prop = prop;
  _name->setValue(QString::fromStdString(prop.name()));
  _layer->setSelected(static_cast<int>(prop.layer()));
  _hide->setHiddenFromPlayers(prop.visibility() == TokenVisibility::gmOnly);
}

void PropHud::edit(const tabletop::TokenModel& changed) { _game.tokenInteraction().edit(changed); }

}  // namespace app
