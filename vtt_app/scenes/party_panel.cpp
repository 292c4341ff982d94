/*
 * Lists the party with controls for putting its tokens on the table. `factsOf` condenses the
 * characters, the scene and the spawn areas into PartyFacts; `refresh` runs on a change in any of
 * them and lets `build` remake the rows only when the facts differ from the last ones. A GM sees
 * all characters, a player their own plus the creatures given to them. Row callbacks hold ids and
 * go back to the host when used, because the scene may have changed since the row was made.
 */
#include "vtt_app/scenes/party_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <set>

#include "platform/state/detached_task.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/token_placement.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QString partyText(const std::string& text) { return QString::fromStdString(text); }

// One line of text, cut with an ellipsis where the row is too narrow.
class PartyLine final : public QWidget {
 public:
  PartyLine(QString text, TextStyle style, QWidget* parent) : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
    // Lets presses on the text reach the row, which handles taps and drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(_style.font()).height())));
    // Ignoring the text's width keeps a long name from widening the panel; the line takes the
    // width it is given and is cut to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    // Cut anew on each paint, so it follows the current width while `_text` keeps the whole
    // string.
    const QString shown = QFontMetricsF(_style.font()).elidedText(_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

 private:
  QString _text;
  TextStyle _style;
};

// The leading glyph of a character row.
class PartyGlyph final : public QWidget {
 public:
  PartyGlyph(char32_t glyph, QWidget* parent) : QWidget(parent), _glyph(glyph) {
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, _glyph, QRectF(rect()), palette::secondary);
  }

 private:
  char32_t _glyph;
};

// A party row: leading picture, name over status, a trailing button; pressable only with a tap.
class PartyRow final : public BrindlePress {
 public:
  PartyRow(int height, int indent, QWidget* parent) : BrindlePress(parent) {
    setFixedHeight(height);
    _line = new QHBoxLayout(this);
    // The indent adds to the left margin: a character's row starts at 8, a companion's at 8 + 28 =
    // 36.
    _line->setContentsMargins(8 + indent, 0, 4, 0);
    _line->setSpacing(8);
  }
  QHBoxLayout& line() { return *_line; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    fillRounded(painter, QRectF(rect()), 6, state.wash());
  }

 private:
  QHBoxLayout* _line;
};

// The stretches above and below centre the two lines in the row, and the expanding width pushes
// the button that follows to the right edge.
QWidget* texts(const QString& title, const QString& status, const QColor& statusColor, QWidget* parent) {
  const TextTheme& text = appTheme().text;
  auto* column = new QWidget(parent);
  column->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  layout->addWidget(new PartyLine(title, text.bodyMedium, column));
  layout->addWidget(new PartyLine(status, text.bodySmall.withColor(statusColor), column));
  layout->addStretch(1);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return column;
}

BrindleIconButton* rowButton(char32_t icon, const QString& tooltip, const QString& key, std::function<void()> press,
                             QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(key);
  button->setIconSize(24);
  button->setBoxSize(40);
  button->setTooltip(tooltip);
  // Pressing the button leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setOnPressed(std::move(press));
  return button;
}

QString placeTip(bool onTable) {
  return onTable ? QStringLiteral("Move it to the middle of the view") : QStringLiteral("Place it in the middle of the view");
}

// An empty `sent` means there is nothing to wait for, and the call does nothing.
void sendPlacement(PendingOutcome sent) {
  // A refusal reaches the user through the table's notices; the rows follow the scene.
  if (sent) platform::detach(std::move(*sent), "Placing a token", {});
}

// The placement's drop sends nothing where the token may not go.
TokenDrop tokenDropOf(PlacementDrop drop) {
  // The lambda holds its own copy of `place`, so the result can outlive `drop`.
  return {.allowedAt = drop.allows, .place = [place = drop.place](tabletop::WorldPoint point) { sendPlacement(place(point)); }};
}

}  // namespace

PartyPanel::PartyPanel(PartyPanelHost host, QWidget* parent) : QWidget(parent), _host(std::move(host)) {
  setObjectName(QStringLiteral("party-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("party-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width. With the horizontal bar off, this is what makes long
  // lines shorten instead of running out of sight.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  makeScrollClear(*scroll);
  layout->addWidget(scroll);
  _content = new QWidget;
  scroll->setWidget(_content);
  // Installs itself on `_content`, where `build` looks it up, so it must exist before the first
  // `refresh`.
  new QVBoxLayout(_content);
  // These three sources feed `factsOf`. A fact drawn from anything else needs its own listener
  // here, or the rows will go stale.
  _following.push_back(_host.link.listen([this] { refresh(); }));
  _following.push_back(_host.game.scene().listen([this](const auto&) { refresh(); }));
  _following.push_back(_host.game.spawns().areas().listen([this](const auto&) { refresh(); }));
  refresh();
}

// Without a scene nothing counts as on the table and no creature is given, but the characters are
// still listed. Each character needs a non-null `build`.
PartyFacts PartyPanel::factsOf(const PartyPanelHost& host) {
  PartyFacts facts;
  const std::optional<tabletop::SceneModel>& scene = host.game.scene().value();
  facts.scene = scene.has_value();
  facts.spawnAreas = !host.game.spawns().areas().value()->empty();
  // Collected in one pass over the tokens, so each character and companion below needs just a
  // lookup by id.
  std::set<std::string> placed;
  std::set<std::string> placedCompanions;
  if (scene) {
    for (const tabletop::TokenModel& token : scene->tokens()) {
      if (token.characterId()) placed.insert(*token.characterId());
      if (token.companion()) placedCompanions.insert(token.companion()->companionId());
      // The GM gets no given list, even for tokens that are given to someone.
      if (!host.gm && host.link.givenTo(token)) {
        const rules::ContentEntry* entry = token.monsterId() ? host.link.monsterEntry(*token.monsterId()) : nullptr;
        const rules::MonsterData* monster = token.monsterId() ? host.link.monster(*token.monsterId()) : nullptr;
        PartyFacts::Given given{.tokenId = token.id(), .name = token.name(), .image = token.imageAssetId()};
        // The token's own name comes first, then the monster entry's, then "Creature". The picture
        // likewise falls back from the token to the monster.
        if (given.name.empty()) given.name = entry ? entry->name() : "Creature";
        if (!given.image && monster) given.image = monster->imageId();
        facts.given.push_back(std::move(given));
      }
    }
  }
  // A player without a user id owns no characters, though the given creatures found above are
  // kept. The ownership check below relies on this return when it dereferences `userId`.
  if (!host.gm && !host.userId) return facts;
  for (const Character& character : host.link.all()) {
    if (!host.gm && character.ownerId != *host.userId) continue;
    PartyFacts::Member member{.id = character.id, .name = character.name, .onTable = placed.contains(character.id), .companions = {}};
    for (const rules::Companion& companion : character.build->companions()) {
      // The two lookups can fail separately: no entry leaves the name empty, which the row shows
      // as a missing stat block, and no monster leaves the picture empty.
      const rules::ContentEntry* entry = host.link.monsterEntry(companion.monsterId());
      const rules::MonsterData* monster = host.link.monster(companion.monsterId());
      member.companions.push_back({.id = companion.id(),
                                   .monsterId = companion.monsterId(),
                                   .name = entry ? std::optional<std::string>(entry->name()) : std::nullopt,
                                   .image = monster ? monster->imageId() : std::nullopt,
                                   .onTable = placedCompanions.contains(companion.id())});
    }
    facts.characters.push_back(std::move(member));
  }
  return facts;
}

// The order decides: a missing scene comes first, for the GM too, and spawn areas matter only to a
// player. A GM on a scene with areas is still told to drag onto the table.
QString PartyPanel::hintOf(const PartyFacts& facts, bool gm) {
  if (!facts.scene) return QStringLiteral("Tokens go on the scene the GM puts you on.");
  if (gm) return QStringLiteral("Drag a character onto the table to put its token there.");
  if (!facts.spawnAreas) {
    return QStringLiteral("Drag your character onto the table to put your token there, anywhere you can see.");
  }
  return QStringLiteral("Drag your character into a green spawn area to put your token there.");
}

void PartyPanel::refresh() {
  PartyFacts facts = factsOf(_host);
  // No facts are stored before the first call, so that one always builds. Later, a change that
  // leaves the facts equal, such as a token moving across the scene, keeps the rows as they are.
  if (_facts == facts) return;
  // Stored before `build`, which reads the facts from the member, as do the row makers.
  _facts = std::move(facts);
  build();
}

void PartyPanel::build() {
  ++_builds;
  // The old rows go later: a drag from one of them may still be running.
  QLayout* layout = _content->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // Deletion waits for the event loop, so without hiding them the old rows would stay visible
      // among the new ones.
      old->hide();
      old->deleteLater();
    }
    // Frees the layout's item only. Spacings and stretches have no widget and end here too, so
    // they do not pile up from build to build.
    delete item;
  }
  // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
  auto* column = static_cast<QVBoxLayout*>(layout);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  const TextTheme& text = appTheme().text;
  const PartyFacts& facts = *_facts;
  QLabel* heading = styledLabel(QStringLiteral("Party"), text.titleSmall, _content);
  heading->setObjectName(QStringLiteral("party-heading"));
  column->addWidget(heading);
  column->addSpacing(4);
  QLabel* hint = styledLabel(hintOf(facts, _host.gm), text.bodySmall.withColor(palette::secondary), _content);
  hint->setObjectName(QStringLiteral("party-hint"));
  hint->setWordWrap(true);
  column->addWidget(hint);
  column->addSpacing(8);
  if (facts.characters.empty()) {
    QLabel* none = styledLabel(_host.gm ? QStringLiteral("No characters yet.")
                                        : QStringLiteral("Make a character first (Characters, top right)."),
                               text.bodyMedium.withColor(palette::secondary), _content);
    none->setObjectName(QStringLiteral("party-empty"));
    none->setWordWrap(true);
    column->addWidget(none);
  }
  for (const PartyFacts::Member& member : facts.characters) {
    column->addWidget(characterRow(member, _content));
    // Companions come straight after their character; their indent is all that shows whose they
    // are on screen.
    for (const PartyFacts::Companion& companion : member.companions) column->addWidget(companionRow(member, companion, _content));
  }
  if (!facts.given.empty()) {
    column->addSpacing(8);
    QLabel* label = styledLabel(QStringLiteral("Given to you"), text.labelSmall.withColor(palette::secondary), _content);
    label->setObjectName(QStringLiteral("party-given-label"));
    column->addWidget(label);
    column->addSpacing(2);
    for (const PartyFacts::Given& given : facts.given) column->addWidget(givenRow(given, _content));
  }
  // Takes the spare height, so a short list stays at the top.
  column->addStretch(1);
}

// Returns the row itself when there is no scene, and otherwise the PlaceDrag that wraps it.
// Callers add whichever they get to the layout.
QWidget* PartyPanel::characterRow(const PartyFacts::Member& member, QWidget* parent) {
  const bool scene = _facts->scene;
  const QString id = partyText(member.id);
  auto* row = new PartyRow(52, 0, parent);
  row->setObjectName(QStringLiteral("party-character-") + id);
  row->line().addWidget(new PartyGlyph(icons::person, row));
  row->line().addWidget(texts(partyText(member.name), member.onTable ? QStringLiteral("On the table") : QStringLiteral("Not placed yet"),
                              palette::secondary, row));
  // The callbacks refer to the panel's host but copy the id, since `member` belongs to facts that
  // the next refresh replaces.
  PartyPanelHost& host = _host;
  std::function<void()> place;
  // Without a scene `place` stays empty: the button is still there but has no action.
  if (scene) {
    place = [&host, characterId = member.id] { sendPlacement(host.placement().placeInView(characterId)); };
  }
  row->line().addWidget(rowButton(icons::placeInView, placeTip(member.onTable), QStringLiteral("place-") + id, std::move(place), row));
  // Marked as not a button because the row has no tap of its own; the action belongs to the button
  // inside it.
  row->setSemantics(BrindleSemantics{.label = partyText(member.name) + (member.onTable ? QStringLiteral(", on the table") : QStringLiteral(", not placed")),
                                     .button = false});
  if (!scene) return row;
  // Asks for the placement when a drag starts, not when the row is built, so it works from the
  // host's state at that moment.
  auto* drag = new PlaceDrag(row, {.spawns = &_host.game.spawns(), .label = partyText(member.name), .drop = [&host, characterId = member.id] {
                                     return tokenDropOf(host.placement().drop(characterId));
                                   }}, parent);
  drag->setObjectName(QStringLiteral("drag-") + id);
  return drag;
}

QWidget* PartyPanel::creaturePortrait(const std::optional<std::string>& image, QWidget* row) const {
  auto* portrait = new Portrait({.campaignId = _host.campaignId,
                                 .imageAssetId = image ? std::optional<QString>(partyText(*image)) : std::nullopt,
                                 .size = 20,
                                 .fallbackIcon = icons::wildShape},
                                row);
  // The picture must not swallow presses that start a drag or tap the row.
  portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
  portrait->setSource(_host.container);
  return portrait;
}

// Three cases: a missing stat block gives neither button nor drag, a known companion without a
// scene gives a button with no action, and with a scene both work.
QWidget* PartyPanel::companionRow(const PartyFacts::Member& member, const PartyFacts::Companion& companion, QWidget* parent) {
  const bool missing = !companion.name;
  const bool placeable = _facts->scene && !missing;
  const QString id = partyText(companion.id);
  const QString name = missing ? QStringLiteral("Companion") : partyText(*companion.name);
  auto* row = new PartyRow(36, 28, parent);
  row->setObjectName(QStringLiteral("party-companion-") + id);
  row->line().addWidget(creaturePortrait(companion.image, row));
  // Missing wins over being on the table, so a placed companion whose entry cannot be found still
  // shows the error.
  const QString status = missing            ? QStringLiteral("Stat block missing")
                         : companion.onTable ? QStringLiteral("On the table")
                                             : QStringLiteral("Not placed yet");
  row->line().addWidget(texts(name, status, missing ? palette::error : palette::secondary, row));
  PartyPanelHost& host = _host;
  // Built from the two ids and copied into both callbacks, so they do not depend on `companion`,
  // which goes with the old facts.
  const rules::Companion record(companion.id, companion.monsterId);
  if (!missing) {
    std::function<void()> place;
    if (placeable) {
      place = [&host, characterId = member.id, record] { sendPlacement(host.placement().placeCompanionInView(characterId, record)); };
    }
    row->line().addWidget(rowButton(icons::placeInView, placeTip(companion.onTable), QStringLiteral("place-companion-") + id,
                                    std::move(place), row));
  }
  // Reads, for example, "Wolf, Mira's companion, on the table", which names the owner that the
  // indent shows on screen.
  row->setSemantics(BrindleSemantics{.label = name + QStringLiteral(", ") + partyText(member.name) + QStringLiteral("'s companion, ") +
                                              (companion.onTable ? QStringLiteral("on the table") : QStringLiteral("not placed")),
                                     .button = false});
  if (!placeable) return row;
  auto* drag = new PlaceDrag(row, {.spawns = &_host.game.spawns(), .label = name, .drop = [&host, characterId = member.id, record] {
                                     return tokenDropOf(host.placement().dropCompanion(characterId, record));
                                   }}, parent);
  drag->setObjectName(QStringLiteral("drag-companion-") + id);
  return drag;
}

// There is no drag here, as this token is already in the scene. The row can be tapped instead, and
// its button finds the token on the map.
QWidget* PartyPanel::givenRow(const PartyFacts::Given& given, QWidget* parent) {
  const QString id = partyText(given.tokenId);
  const QString name = partyText(given.name);
  auto* row = new PartyRow(52, 0, parent);
  row->setObjectName(QStringLiteral("party-given-") + id);
  row->line().addWidget(creaturePortrait(given.image, row));
  row->line().addWidget(texts(name, QStringLiteral("From the GM"), palette::secondary, row));
  PartyPanelHost& host = _host;
  // The token as the scene holds it now.
  const auto withToken = [&host, tokenId = given.tokenId](const std::function<void(const tabletop::TokenModel&)>& run) {
    // The host may leave `showToken` or `toggleGiven` unset; the press then does nothing.
    if (!run) return;
    const std::optional<tabletop::SceneModel>& scene = host.game.scene().value();
    const tabletop::TokenModel* token = scene ? scene->tokens().find(tokenId) : nullptr;
    // The token can leave the scene between the build and the press, so a failed lookup is
    // ignored.
    if (token) run(*token);
  };
  row->line().addWidget(rowButton(icons::findOnMap, QStringLiteral("Find it on the map"), QStringLiteral("find-given-") + id,
                                  [withToken, &host] { withToken(host.showToken); }, row));
  // Each callback has its own copy of `withToken`, and with it the token's id, so neither relies
  // on `given` once this method returns.
  row->setOnTap([withToken, &host] { withToken(host.toggleGiven); });
  row->setSemantics(BrindleSemantics{.label = name + QStringLiteral(", given to you by the GM")});
  return row;
}

}  // namespace app
