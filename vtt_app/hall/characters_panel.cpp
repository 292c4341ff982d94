/*
 * Shows the user's characters as a list and rebuilds it from each state the provider reports. The
 * panel's constructor lays out the heading and the add button, then subscribes. From there
 * showRows replaces the old body with rows, an empty note, an error with a retry button or a busy
 * bar. A row paints its own portrait and text, while its menu button and AI mark are child widgets
 * placed in resizeEvent. Choices travel up through callbacks, from row to panel to the panel's
 * owner, and nothing here edits the characters themselves.
 */
#include "vtt_app/hall/characters_panel.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/campaigns/member_avatar.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_row_text.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

using characters::MyCharacter;

namespace {

// Painting, child placement and the text box share these numbers, so the painted parts and the
// child widgets line up. In the 60 px row the portrait starts at y = (60 - 40) / 2 = 10 and the
// menu button at (60 - 28) / 2 = 16.
constexpr int portraitSide = 40;
constexpr int rowPadding = 12;
constexpr int rowMenuBox = 28;
constexpr int rowChevron = 20;

QString shownName(const MyCharacter& character) {
  return character.name.isEmpty() ? QStringLiteral("Unnamed") : character.name;
}

// Dereferences className without a check, so callers must first make sure that the character has
// one, as subline and rowLabel do.
QString classAndLevel(const MyCharacter& character) {
  return *character.className + QStringLiteral(" %1").arg(character.level);
}

void paintPortrait(QPainter& painter, const QRectF& box, const QString& name) {
  QPainterPath outline;
  // The half-pixel inset puts the centre of the 1 px outline in the middle of a pixel, which keeps
  // the border sharp and inside the box.
  outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(outline, palette::surfaceContainerHighest);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.drawPath(outline);
  const TextStyle style = AppFonts::title(20);
  painter.setFont(style.font());
  painter.setPen(style.color);
  painter.drawText(box, Qt::AlignCenter, MemberAvatar::initialOf(name));
}

QLabel* panelText(const QString& text, QWidget* parent) {
  QLabel* label = titleText(text, appTheme().text.bodyMedium.withColor(palette::secondary), parent, false);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One line that shrinks its font to fit the width it gets, down to 10 px.
class CharactersHeading : public QLabel {
 public:
  CharactersHeading(const QString& text, TextStyle style) : QLabel(text), _style(std::move(style)) {
    setTextFormat(Qt::PlainText);
    setFont(_style.font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, _style.color.isValid() ? _style.color : palette::onSurface);
    setPalette(colours);
    // Ignored lets the layout make the label narrower than its text. With the usual policy the
    // text's own width would be a minimum, and resizeEvent would never see a width that calls for
    // shrinking.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Starts from the style's font, not the current one, so that a heading shrunk earlier grows
    // back when the panel widens.
    QFont fitted = _style.font();
    const double natural = QFontMetricsF(fitted).horizontalAdvance(text());
    if (natural > width() && natural > 0) {
      // Scales by the ratio of given to needed width and rounds down so the text doesn't
      // overshoot. A size of 22 whose text needs 160 px in a 110 px label gives 22 * 110 / 160 =
      // 15.1, so 15.
      fitted.setPixelSize(std::max(10, static_cast<int>(std::floor(_style.size * width() / natural))));
    }
    // Setting a font makes the label report new size hints to its layout, so an unchanged font is
    // left alone.
    if (fitted != font()) setFont(fitted);
  }

 private:
  TextStyle _style;
};

}  // namespace

// ---- a row ----

CharacterRow::CharacterRow(MyCharacter character, QWidget* parent)
    : HallMenuPress(parent), _character(std::move(character)) {
  setObjectName(QStringLiteral("hall.character.") + _character.id);
  setFixedHeight(rowHeight);
  setSemantics(BrindleSemantics{.label = CharactersPanel::rowLabel(_character)});
  _menu = new BrindleMenuButton(icons::more, CharactersPanel::menuEntries(_character), this);
  _menu->setObjectName(objectName() + QStringLiteral(".menu"));
  _menu->setIconSize(20);
  _menu->setTooltip(QStringLiteral("More for ") + shownName(_character));
  setMenuButton(_menu);
  // The menu hands back the integer that menuEntries stored, and the cast turns it into the action
  // again. _onAction is read at the moment of choice, so it may be set after construction; with
  // none set the choice is dropped.
  _menu->setOnSelected([this](const QVariant& value) {
    if (_onAction) _onAction(static_cast<CharacterAction>(value.toInt()));
  });
  // For other characters _aiMark stays null, which resizeEvent and paintPress test before they use
  // it.
  if (_character.aiGenerated) {
    _aiMark = new BrindleAiGlyph(false, std::nullopt, this);
    _aiMark->setObjectName(QStringLiteral("ai-mark"));
  }
}

// Lies between the portrait and the menu button. In a row 420 wide the menu starts at 420 - 12 -
// 20 - 4 - 28 = 356 and the text at 12 + 40 + 12 = 64, which leaves 356 - 8 - 64 = 284. A row too
// narrow for text gets width 0, not a negative one.
QRectF CharacterRow::textBox() const {
  const double left = rowPadding + portraitSide + 12;
  return {left, 10, std::max(0.0, _menu->x() - 8 - left), rowHeight - 20.0};
}

void CharacterRow::resizeEvent(QResizeEvent* event) {
  HallMenuPress::resizeEvent(event);
  // The menu button must be placed before the mark, because textBox measures from the button's x.
  _menu->setGeometry(width() - rowPadding - rowChevron - 4 - rowMenuBox, (rowHeight - rowMenuBox) / 2, rowMenuBox,
                     rowMenuBox);
  if (_aiMark) characters::placeCharacterRowMark(*_aiMark, textBox(), shownName(_character));
}

void CharacterRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  paintPortrait(painter, QRectF(rowPadding, (rowHeight - portraitSide) / 2.0, portraitSide, portraitSide),
                _character.name);
  // Uses the same box and shown name as the mark's placement in resizeEvent. The last argument is
  // the room for the mark, its width plus a 6 px gap, or 0 without one.
  characters::paintCharacterRowText(painter, textBox(), shownName(_character), CharactersPanel::subline(_character),
                                    _aiMark ? _aiMark->width() + 6 : 0);
  paintIcon(painter, icons::chevronRight,
            QRectF(width() - rowPadding - rowChevron, (rowHeight - rowChevron) / 2.0, rowChevron, rowChevron),
            palette::secondary);
}

// ---- the panel ----

QString CharactersPanel::subline(const MyCharacter& character) {
  // Draft wins over class and level: a draft Rogue of level 2 reads "Draft", not "Rogue 2".
  const QString first = character.draft       ? QStringLiteral("Draft")
                        : character.className ? classAndLevel(character)
                                              : QStringLiteral("No class yet");
  return first + QStringLiteral(" · ") + character.campaignName.value_or(QStringLiteral("In your roster"));
}

QString CharactersPanel::rowLabel(const MyCharacter& character) {
  QStringList parts{shownName(character)};
  if (!character.draft && character.className) parts << classAndLevel(character);
  parts << (character.campaignId ? QStringLiteral("at ") + character.campaignName.value_or(QString())
                                 : QStringLiteral("in your roster"));
  return parts.join(QStringLiteral(", "));
}

std::vector<BrindleMenuEntry> CharactersPanel::menuEntries(const MyCharacter& character) {
  // The action is stored as an int and CharacterRow casts it back, so both sides must keep using
  // CharacterAction.
  std::vector<BrindleMenuEntry> entries{
      BrindleMenuItem{.value = static_cast<int>(CharacterAction::move), .label = QStringLiteral("Move to campaign…")}};
  if (character.campaignId) {
    entries.push_back(
        BrindleMenuItem{.value = static_cast<int>(CharacterAction::backToRoster), .label = QStringLiteral("Back to roster")});
  } else {
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(CharacterAction::remove), .label = QStringLiteral("Delete…")});
  }
  return entries;
}

CharactersPanel::CharactersPanel(platform::ProviderContainer& container, CharactersPanelForm form, QWidget* parent)
    : QWidget(parent), _container(container), _form(form) {
  auto* content = new QWidget;
  _column = new QVBoxLayout(content);
  _column->setSpacing(0);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (form.compact) {
    _column->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
  } else {
    _column->setContentsMargins(12, 24, 12, 12);
    outer->addWidget(new TitlePanelSurface(content));
  }

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  const TextStyle headingStyle = form.compact ? appTheme().text.titleMedium : AppFonts::title(22);
  auto* heading = new CharactersHeading(QStringLiteral("Your characters"), headingStyle);
  markAsHeading(heading);
  header->addWidget(heading, 1);
  auto* add = new BrindleIconButton(icons::add);
  add->setObjectName(form.compact ? QStringLiteral("hall.empty.characters.new") : QStringLiteral("hall.characters.new"));
  add->setBoxSize(32);
  add->setIconSize(20);
  add->setTonal(true);
  add->setSelected(true);  // the tonal fill
  const QString tooltip =
      QStringLiteral("New character (") + AppShortcut::labelOf({"Ctrl", "Shift", "N"}, false) + QStringLiteral(")");
  add->setTooltip(tooltip);
  add->setSemantics(BrindleSemantics{.label = QStringLiteral("New character"), .tooltip = tooltip});
  add->setOnPressed([this] { newCharacter(); });
  header->addWidget(add, 0, Qt::AlignVCenter);
  _column->addLayout(header);
  _column->addSpacing(form.compact ? 8 : 18);

  // Asks for the current state at once, so showRows can run before this constructor ends. It needs
  // _column, with the header already in it, and must therefore stay the last step.
  _rows = container.listen(
      characters::yourCharactersProvider,
      [this](const platform::AsyncValue<std::vector<MyCharacter>>& rows) { showRows(rows); }, {.fireImmediately = true});
}

void CharactersPanel::newCharacter() {
  if (_onNew) _onNew();
}

// Searches only the current body, since a replaced one can linger as a child of the panel until Qt
// deletes it. Rows sit at different depths, so their tops are mapped to _body before sorting; the
// order is meaningful once the layout has placed them.
std::vector<CharacterRow*> CharactersPanel::rows() const {
  if (!_body) return {};
  std::vector<CharacterRow*> found;
  for (CharacterRow* row : _body->findChildren<CharacterRow*>()) found.push_back(row);
  std::sort(found.begin(), found.end(), [this](CharacterRow* a, CharacterRow* b) {
    return a->mapTo(_body, QPoint()).y() < b->mapTo(_body, QPoint()).y();
  });
  return found;
}

// Returns a widget without a parent, which the caller must hand to a layout or scroll area. A
// count above the number of rows is cut to it, and n rows get n - 1 dividers.
QWidget* CharactersPanel::rowList(const std::vector<MyCharacter>& rows, std::size_t count) {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < std::min(count, rows.size()); ++i) {
    if (i > 0) {
      QWidget* divider = brindleDivider();
      auto* inset = new QHBoxLayout;
      inset->setContentsMargins(12, 0, 12, 0);
      inset->addWidget(divider);
      column->addLayout(inset);
    }
    auto* row = new CharacterRow(rows[i]);
    // The handlers keep a copy, because a press can come long after the vector behind this
    // reference is gone.
    const MyCharacter character = rows[i];
    row->setOnTap([this, character] {
      if (_onOpen) _onOpen(character);
    });
    row->setOnAction([this, character](CharacterAction action) {
      if (_onAction) _onAction(character, action);
    });
    column->addWidget(row);
  }
  column->addStretch(1);  // rows keep their height in a taller scrolling list
  return list;
}

void CharactersPanel::showRows(const platform::AsyncValue<std::vector<MyCharacter>>& state) {
  if (_body) {
    _body->hide();
    // The call may come from a button inside this very body, such as "and 2 more", so deleting it
    // now would destroy the button while its handler runs. Hiding it frees its place in the layout
    // straight away.
    _body->deleteLater();
  }
  _body = new QWidget;
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);
  bool firstThree = false;
  // Rows are asked for first, so a state that carries them shows them, and the error or the busy
  // bar appears only without them.
  if (const auto& rows = state.value()) {
    if (rows->empty()) {
      body->addWidget(panelText(_form.compact ? QStringLiteral("Make one while you wait for an invite.")
                                              : QStringLiteral("Make a character here, then take it to any campaign."),
                                _body));
      if (!_form.compact) {
        auto* make = new BrindleButton(QStringLiteral("New character"), BrindleButtonKind::tonal);
        make->setIcon(icons::add);
        make->setOnPressed([this] { newCharacter(); });
        body->addWidget(make, 0, Qt::AlignLeft);
      }
    } else if (_form.compact && rows->size() > compactRows && !_expanded) {
      firstThree = true;
      body->setSpacing(4);
      body->addWidget(rowList(*rows, compactRows));
      auto* more = new BrindleButton(QStringLiteral("and %1 more").arg(rows->size() - compactRows), BrindleButtonKind::text);
      more->setObjectName(QStringLiteral("hall.characters.more"));
      const auto all = *rows;
      more->setOnPressed([this, all] {
        // The flag outlives later rebuilds until a list of three or fewer arrives. After going
        // from five rows to three, a fourth folds the list again.
        _expanded = true;
        showRows(platform::AsyncValue<std::vector<MyCharacter>>::data(all));
      });
      body->addWidget(more, 0, Qt::AlignHCenter);
    } else if (_form.fill) {
      auto* scroll = new QScrollArea;
      makeScrollClear(*scroll);
      setClearScrollWidget(*scroll, rowList(*rows, rows->size()));
      body->addWidget(scroll, 1);
    } else {
      body->addWidget(rowList(*rows, rows->size()));
    }
    // "and <n> more" once pressed stays pressed while the panel keeps showing rows in this form.
    if (!firstThree && rows->size() <= compactRows) _expanded = false;
  } else if (state.hasError()) {
    body->addWidget(new PanelProblem(describeError(state.exception())));
    auto* retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined);
    // Invalidating makes the provider load again; the outcome comes back through the subscription
    // made in the constructor.
    retry->setOnPressed([this] { _container.invalidate(characters::yourCharactersProvider); });
    body->addWidget(retry, 0, Qt::AlignLeft);
  } else {
    auto* progress = new QProgressBar;
    // A range of 0 to 0 turns the bar into Qt's busy indicator, as there is no progress to
    // measure.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    body->addWidget(progress);
    body->addWidget(panelText(QStringLiteral("Gathering your characters…"), _body));
  }
  // In the fill form the stretch gives the body the height left under the header, which the scroll
  // area inside then takes.
  _column->addWidget(_body, _form.fill ? 1 : 0);
}

}  // namespace app
