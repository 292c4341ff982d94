/*
 * Builds the two side panels of the monster editor: one about the monster as a whole, and one that
 * frames the editor of a picked part. Neither panel changes the monster itself: input leaves
 * through callbacks, and the owner sends the current values back in with `refresh` or `setHeader`.
 * Both constructors leave texts empty, so those calls have to follow before the panels show
 * anything useful. The row helpers at the top clear old rows in a way that allows a rebuild from
 * inside a row's own press.
 */
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStringList>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/wizard/token_image_picker.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/edit_json_dialog.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_page.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/entry_uses.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::content_editors {

QLabel* monsterMutedLabel(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(kMonsterMuted), parent);
  label->setWordWrap(true);
  return label;
}

// Takes a widget off the screen and out of its parent at once but deletes it only when control is
// back in the event loop. A press on a row can lead to the refresh that clears that row, and
// deleting it directly would destroy the widget whose handler is still running. Null is accepted
// because a layout item may hold no widget.
void retireMonsterView(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearMonsterRows(QVBoxLayout* rows) {
  // `takeAt` hands over the item, which has to be deleted here; deleting it does not delete its
  // widget, so that is retired separately. Taking index 0 until null empties the layout without
  // any index shifting underfoot.
  while (QLayoutItem* item = rows->takeAt(0)) {
    retireMonsterView(item->widget());
    delete item;
  }
}

namespace {

QLabel* smallHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.labelLarge.withColor(palette::onSurface), parent);
  label->setContentsMargins(0, 8, 0, 0);
  return label;
}

// A row of the About panel that opens what fixes it: an optional attention dot, the text and an arrow.
class MonsterAboutRow final : public BrindlePress {
 public:
  // `dot` decides both ends of the row: gap rows get the attention dot and the arrow, while
  // typed-number rows get neither, as a Reset button follows them.
  MonsterAboutRow(const QString& text, bool dot, std::function<void()> onTap, QWidget* parent)
      : BrindlePress(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    if (dot) row->addWidget(new characters::AttentionDot(this), 0, Qt::AlignVCenter);
    _text = styledLabel(text, appTheme().text.bodyMedium.withColor(palette::onSurface), this);
    _text->setWordWrap(true);
    // The label covers most of the row, so it lets the mouse through and hover and presses over
    // the words reach the row itself.
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_text, 1);
    if (dot) row->addWidget(new BrindleIconMark(icons::chevronRight, kMonsterMuted, 16, this), 0, Qt::AlignVCenter);
    setOnTap(std::move(onTap));
    // The visible text is a child label, so the row is given the same words as its own accessible
    // name.
    setSemantics(BrindleSemantics{.label = text, .button = true});
  }
  QLabel* text() const { return _text; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    // At rest nothing is painted and the panel shows through. Pressed wins over the other states,
    // and keyboard focus alone looks like hover.
    if (!state.hovered && !state.pressed && !state.focused) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.pressed ? palette::pressed : palette::hover);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  QLabel* _text;
};


}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The About panel.

MonsterAboutPanel::MonsterAboutPanel(platform::ProviderContainer& container, std::optional<QString> portraitCampaign,
                                     MonsterAboutCallbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("monster-about"));
  makeScrollClear(*scroll);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(8);

  QLabel* title = styledLabel(QStringLiteral("About this monster"), appTheme().text.titleMedium, content);
  markAsHeading(title);
  column->addWidget(title);
  column->addWidget(monsterMutedLabel(QStringLiteral("Click any part of the stat block to change it."), content));

  // The heading and its rows share one wrapper, so hiding it when there are no gaps leaves no lone
  // heading.
  _gapsBlock = new QWidget(content);
  auto* gaps = new QVBoxLayout(_gapsBlock);
  gaps->setContentsMargins(0, 0, 0, 0);
  gaps->setSpacing(2);
  gaps->addWidget(smallHeading(QStringLiteral("Needs a look"), _gapsBlock));
  _gapRows = new QVBoxLayout;
  _gapRows->setSpacing(0);
  gaps->addLayout(_gapRows);
  column->addWidget(_gapsBlock);

  _npc = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("A named NPC"), false,
                              [this](bool on) {
                                // Calling an empty std::function throws, so each callback in these
                                // panels is tested first and the owner may leave out those it
                                // doesn't need.
                                if (_callbacks.setNpc) _callbacks.setNpc(on);
                              },
                              content);
  _npc->setObjectName(QStringLiteral("monster-npc"));
  _npc->setSubtitle(QStringLiteral("Listed apart from the monsters"));
  _npc->setPadding(QMargins(0, 6, 0, 6));
  column->addWidget(_npc);

  column->addWidget(smallHeading(QStringLiteral("Portrait"), content));
  // The help text is chosen before `portraitCampaign` is moved into the picker's options below;
  // afterwards the optional's content would no longer be reliable.
  const QString help = portraitCampaign
                           ? QStringLiteral("From the campaign's token images. Its tokens show it unless they have an "
                                            "image of their own.")
                           : QStringLiteral("From your homebrew images. Its tokens show it unless they have an image "
                                            "of their own.");
  _portrait = new characters::TokenImagePicker(container,
                                               {.campaignId = std::move(portraitCampaign),
                                                .label = std::nullopt,
                                                .help = help,
                                                .imageId = std::nullopt,
                                                .onPicked =
                                                    [this](std::optional<QString> id) {
                                                      if (_callbacks.setImage) _callbacks.setImage(std::move(id));
                                                    }},
                                               content);
  _portrait->setObjectName(QStringLiteral("monster-portrait"));
  column->addWidget(_portrait);

  column->addWidget(smallHeading(QStringLiteral("GM's notes"), content));
  _notes = new MonsterTextField({.text = QString(),
                                 .onChanged =
                                     [this](const QString& text) {
                                       if (_callbacks.setNotes) _callbacks.setNotes(text);
                                     },
                                 .hint = QStringLiteral("Markdown. Players never get these."),
                                 .multiline = true},
                                content);
  _notes->setObjectName(QStringLiteral("monster-notes"));
  column->addWidget(_notes);

  column->addWidget(smallHeading(QStringLiteral("What's worked out"), content));
  _proficiency = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::onSurface), content);
  _proficiency->setObjectName(QStringLiteral("monster-proficiency"));
  column->addWidget(_proficiency);
  _typedIntro = monsterMutedLabel(QString(), content);
  _typedIntro->setObjectName(QStringLiteral("monster-typed-intro"));
  column->addWidget(_typedIntro);
  // Rows have a layout of their own, so clearing them leaves the intro and the other sections in
  // place.
  _typedRows = new QVBoxLayout;
  _typedRows->setSpacing(0);
  column->addLayout(_typedRows);
  column->addStretch(1);
  setClearScrollWidget(*scroll, content);
}

// Brings the panel up to date with `state`. The gap and typed rows are rebuilt only when their
// lists differ from those shown, so an edit elsewhere, such as a keystroke in the notes, keeps the
// existing rows with their hover and focus.
void MonsterAboutPanel::refresh(const MonsterAboutState& state) {
  // The comparison has to come before `_state` is overwritten. `_filled` forces the first fill: a
  // monster with no gaps and no typed numbers may equal the initial state, and then the gaps
  // heading would stay visible and the intro blank.
  const bool gapsChanged = !_filled || state.gaps != _state.gaps;
  const bool typedChanged = !_filled || state.typed != _state.typed;
  _state = state;
  if (gapsChanged) fillGaps();
  if (typedChanged) fillTyped();
  _npc->setValue(_state.npc);
  // Compared with the id the picker itself holds, not with the previous state, so the picker is
  // set again only when it shows something else.
  if (!_filled || _portrait->options().imageId != _state.imageId) _portrait->setImageId(_state.imageId);
  _notes->setText(_state.notes);
  _proficiency->setText(_state.proficiency);
  // Set last, because the portrait check above still needs to know whether this is the first fill.
  _filled = true;
}

void MonsterAboutPanel::fillGaps() {
  clearMonsterRows(_gapRows);
  _gapsBlock->setVisible(!_state.gaps.empty());
  for (const MonsterAboutLine& gap : _state.gaps) {
    // Copied for the press handler. `gap` refers into `_state`, which each refresh assigns anew
    // even when the rows are kept, so a captured reference could dangle.
    const std::optional<MonsterPick> opens = gap.opens;
    auto* row = new MonsterAboutRow(gap.text, true, [this, opens] {
      if (_callbacks.open) _callbacks.open(opens);
    }, _gapsBlock);
    row->setObjectName(QStringLiteral("monster-gap-") + gap.text);
    _gapRows->addWidget(row);
  }
}

void MonsterAboutPanel::fillTyped() {
  clearMonsterRows(_typedRows);
  // An empty list still gets a sentence here, whereas the gaps block disappears when it is empty.
  _typedIntro->setText(_state.typed.empty() ? QStringLiteral("Every number follows its scores and challenge rating.")
                                            : QStringLiteral("Typed over, so they stay put as the rest changes:"));
  // The intro's parent is the scrolled content widget, which thus owns the new rows too.
  QWidget* owner = _typedIntro->parentWidget();
  for (const MonsterAboutState::Typed& typed : _state.typed) {
    auto* row = new QWidget(owner);
    row->setObjectName(QStringLiteral("monster-typed-") + typed.label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const std::optional<MonsterPick> opens = typed.line.opens;
    auto* text = new MonsterAboutRow(typed.line.text, false, [this, opens] {
      if (_callbacks.open) _callbacks.open(opens);
    }, row);
    line->addWidget(text, 1);
    auto* reset = new BrindleButton(QStringLiteral("Reset"), BrindleButtonKind::text, row);
    reset->setObjectName(QStringLiteral("monster-reset-") + typed.label);
    // Copied for the same reason as `opens`: the button can outlive the list element it was made
    // from.
    const rules::MonsterNumber number = typed.number;
    reset->setOnPressed([this, number] {
      if (_callbacks.reset) _callbacks.reset(number);
    });
    line->addWidget(reset, 0, Qt::AlignVCenter);
    _typedRows->addWidget(row);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The inspector.

MonsterInspector::MonsterInspector(const MonsterPick& pick, QWidget* editor, MonsterInspectorCallbacks callbacks,
                                   QWidget* parent)
    : QWidget(parent), _pick(pick), _callbacks(std::move(callbacks)), _editor(editor) {
  setObjectName(QStringLiteral("monster-inspector"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 14, 12, 12);
  headerRow->setSpacing(2);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  _title = styledLabel(QString(), appTheme().text.titleMedium, header);
  _title->setObjectName(QStringLiteral("monster-inspector-title"));
  // Ignoring the title's own width keeps a long name from widening the panel. The text is fitted
  // to the panel by `elideTitle` instead.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  markAsHeading(_title);
  titles->addWidget(_title);
  _context = monsterMutedLabel(QString(), header);
  _context->setObjectName(QStringLiteral("monster-inspector-context"));
  titles->addWidget(_context);
  headerRow->addLayout(titles, 1);
  // Only an entry has neighbours to move among, so other picks get no buttons. `_up` and `_down`
  // are set only here, and `setHeader` tests for the same kind of pick before it uses them.
  if (std::holds_alternative<MonsterEntryRef>(pick)) {
    const auto button = [&](char32_t icon, const QString& tooltip, const QString& key) {
      auto* made = new BrindleIconButton(icon, header);
      made->setTooltip(tooltip);
      made->setObjectName(key);
      headerRow->addWidget(made, 0, Qt::AlignTop);
      return made;
    };
    // No handlers yet: whether a move is possible depends on the number of entries, which arrives
    // with `setHeader`. Duplicate and Remove don't depend on it and are connected at once.
    _up = button(icons::arrowUp, QStringLiteral("Move up"), QStringLiteral("monster-entry-up"));
    _down = button(icons::arrowDown, QStringLiteral("Move down"), QStringLiteral("monster-entry-down"));
    BrindleIconButton* duplicate = button(icons::duplicate, QStringLiteral("Duplicate"), QStringLiteral("monster-entry-duplicate"));
    duplicate->setOnPressed([this] {
      if (_callbacks.duplicate) _callbacks.duplicate();
    });
    BrindleIconButton* remove = button(icons::trash, QStringLiteral("Remove"), QStringLiteral("monster-entry-remove"));
    remove->setOnPressed([this] {
      if (_callbacks.remove) _callbacks.remove();
    });
  }
  column->addWidget(header);
  column->addWidget(brindleDivider(this));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("monster-inspector-body"));
  makeScrollClear(*scroll);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(20, 16, 20, 16);
  // The layout makes `holder` the editor's parent, so the inspector's widget tree owns the editor
  // from here on and deletes it with the panel.
  holderColumn->addWidget(_editor);
  // The stretch takes up spare height, so a short editor stays at the top.
  holderColumn->addStretch(1);
  setClearScrollWidget(*scroll, holder);
  column->addWidget(scroll, 1);
  column->addWidget(brindleDivider(this));

  auto* foot = new QWidget(this);
  auto* footRow = new QHBoxLayout(foot);
  footRow->setContentsMargins(20, 8, 12, 8);
  footRow->addWidget(monsterMutedLabel(QStringLiteral("Esc puts it back"), foot), 1);
  auto* done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text, foot);
  done->setObjectName(QStringLiteral("monster-done"));
  done->setOnPressed([this] {
    if (_callbacks.done) _callbacks.done();
  });
  footRow->addWidget(done);
  column->addWidget(foot);
}

// `count` is the number of entries the picked one can move among, and matters only for an entry.
// It has to be called again when that number changes, since the move handlers are decided here.
void MonsterInspector::setHeader(const QString& title, const QString& context, int count) {
  // Fitting the title means laying out its text, so it is skipped when the full title is the same.
  // The comparison uses `_titleText` because the label may hold a broken or shortened form.
  if (title != _titleText) {
    _titleText = title;
    elideTitle();
  }
  _context->setText(context);
  if (const auto* entry = std::get_if<MonsterEntryRef>(&_pick)) {
    const int index = entry->index;
    // At an end of the list the button gets an empty handler, which also replaces one set earlier.
    // With `count` 3 and `index` 0, Up gets none and Down asks for a move to 1; with `count` 1
    // neither has one. `move` receives the target index, not a step.
    _up->setOnPressed(index > 0 ? std::function<void()>([this, index] {
      if (_callbacks.move) _callbacks.move(index - 1);
    })
                                : std::function<void()>());
    _down->setOnPressed(index < count - 1 ? std::function<void()>([this, index] {
      if (_callbacks.move) _callbacks.move(index + 1);
    })
                                          : std::function<void()>());
  }
}

QString MonsterInspector::contextLine() const { return _context->text(); }

void MonsterInspector::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The title's line breaks are fixed text made for one width, so they have to be worked out again
  // when the width changes.
  elideTitle();
}

void MonsterInspector::elideTitle() {
  // At most two lines, the second cut with an ellipsis; broken here, at the width the header leaves it.
  int buttons = 0;
  for (BrindleIconButton* each : findChildren<BrindleIconButton*>()) {
    // Counts only buttons that share the title's parent, the header; icon buttons inside the
    // editor are descendants too but take no room from the title. The 2 is the header row's
    // spacing.
    if (each->parentWidget() == _title->parentWidget()) buttons += each->sizeHint().width() + 2;
  }
  // 32 is the header's side margins, 20 + 12. In a 360 wide panel with four buttons of 32, the
  // buttons take 4 × 34 = 136 and the title gets 360 - 32 - 136 = 192. The floor of 40 keeps the
  // width positive in a very narrow panel.
  const int width = std::max(40, this->width() - 32 - buttons);
  const QFontMetrics metrics(_title->font());
  QTextLayout layout(_titleText, _title->font());
  layout.beginLayout();
  QStringList lines;
  for (int line = 0; line < 2; ++line) {
    QTextLine next = layout.createLine();
    // The text ran out before the second line, so a short title stays on one.
    if (!next.isValid()) break;
    next.setLineWidth(width);
    // True only when the second line leaves text over. If the lines cover characters 0 to 23 and
    // 24 to 45 of a 60 character title, then 24 + 22 = 46 is less than 60.
    const bool last = line == 1 && next.textStart() + next.textLength() < _titleText.size();
    // The cut line is elided from its start to the end of the whole title, not just its own
    // stretch; that stretch already fits and would get no ellipsis. Other lines are trimmed
    // because a wrapped line keeps the space it broke at.
    lines << (last ? metrics.elidedText(_titleText.mid(next.textStart()), Qt::ElideRight, width)
                   : _titleText.mid(next.textStart(), next.textLength()).trimmed());
  }
  layout.endLayout();
  const QString shown = lines.join(QLatin1Char('\n'));
  _title->setText(shown);
  // The full title goes in the tooltip when the second line ends in an ellipsis (U+2026).
  // Otherwise the tooltip is cleared, which also removes one left from a narrower width.
  _title->setToolTip(lines.size() > 1 && lines.back().endsWith(QChar(0x2026)) ? _titleText : QString());
}


}  // namespace app::content_editors
