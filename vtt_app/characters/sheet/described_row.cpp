/*
 * Builds a sheet row that opens to show its description, along with the notes, the buttons and the
 * body it uses. The row and its open body each watch the row action and share scopes and rebuild
 * their own widgets from stored data when the watch fires. A tap on the pressable area flips the
 * open state, which replaces only the body, while a rebuild replaces the menu and everything in it
 * except the caller's row widget. That widget is moved out before the old tree is deleted and
 * placed in the new one afterwards, so the order of steps in the rebuild matters.
 */
#include "vtt_app/characters/sheet/described_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_row_menu.h"
#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/sheet/description_text.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int kRowChevron = 16;

// Taking the item out first means the layout no longer holds it when its widget is deleted. A
// layout item does not own its widget, so both need deleting. Nested layouts are not descended
// into: their widgets would stay.
void clearRowLayout(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// The glyph in a 16 square beside the row, turned half a turn while open.
class RowChevron : public QWidget {
 public:
  // Takes the address of the owner's pointer and reads it at each paint, so the owner must outlive
  // this widget. A null pointer there draws the chevron unturned.
  RowChevron(BrindleChevronTurn** turn, QWidget* parent) : QWidget(parent), _turn(turn) {
    setFixedSize(kRowChevron, kRowChevron);
    // Clicks on the chevron fall through to the pressable area it sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the glyph turns in place: its box runs from -8 to 8 on both
    // axes, and a turn value of 0.5 draws it at 90 degrees.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(180 * (*_turn ? (*_turn)->value() : 0));
    paintIcon(painter, icons::chevronDown, QRectF(-kRowChevron / 2.0, -kRowChevron / 2.0, kRowChevron, kRowChevron),
              SheetRowStyle::standard().muted);
  }

 private:
  BrindleChevronTurn** _turn;
};

}  // namespace

DescriptionNotes::DescriptionNotes(const std::vector<SheetDescriptionNote>& notes, int gapAbove, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  // Without notes the gap goes too, so an empty list adds no blank space.
  column->setContentsMargins(0, notes.empty() ? 0 : gapAbove, 0, 0);
  column->setSpacing(0);
  for (const SheetDescriptionNote& note : notes) {
    QLabel* line = styledLabel(note.text, SheetRowStyle::standard().note, this);
    line->setWordWrap(true);
    line->setObjectName(note.key);
    column->addWidget(line);
  }
}

SheetRowEditButton::SheetRowEditButton(const SheetRowRef& ref, std::function<void(const SheetRowRef&)> edit,
                                       QWidget* parent)
    : BrindleButton(QStringLiteral("Edit"), BrindleButtonKind::text, parent) {
  setIcon(icons::edit);
  setObjectName(QStringLiteral("sheet-row-edit-") + ref.id());
  setSemantics(BrindleSemantics{.label = QStringLiteral("Edit ") + ref.name});
  // The reference is captured by copy, so the button does not depend on the caller's object. An
  // empty callback leaves the button without a press handler.
  if (edit) setOnPressed([ref, edit = std::move(edit)] { edit(ref); });
}

ShareInChatButton::ShareInChatButton(const SheetDescription& description, const SheetShareScope& scope, QWidget* parent)
    : BrindleButton(QStringLiteral("Share in chat"), BrindleButtonKind::text, parent) {
  setIcon(icons::share);
  const SheetShare& share = scope.share();
  BrindleSemantics semantics{.label = QStringLiteral("Share ") + description.title + QStringLiteral(" in chat")};
  // The description and callback are copied into the handler, so a press does not go back to the
  // scope. With no callback, the reason, if there is one, goes to both the tooltip and the
  // semantics.
  if (share.share) {
    setOnPressed([description, run = share.share] { run(description); });
  } else if (share.reason) {
    setToolTip(*share.reason);
    semantics.tooltip = *share.reason;
  }
  setSemantics(semantics);
}

DescriptionBody::DescriptionBody(const QString& id, const SheetDescription& description,
                                 const std::optional<SheetRowRef>& ref, QWidget* parent)
    : QWidget(parent), _id(id), _description(description), _ref(ref) {
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  new SheetScopeWatch(
      this, [this] { return std::vector<SheetScope*>{SheetRowActions::of(this), SheetShareScope::of(this)}; },
      [this] { rebuild(); });
  rebuild();
}

void DescriptionBody::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  clearRowLayout(*column);
  const SheetRowStyle& style = SheetRowStyle::standard();
  auto* text = new QWidget(this);
  auto* texts = new QVBoxLayout(text);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(4);
  // 64 half-sizes of the small body font: a comfortable reading measure.
  const int small = style.note.size > 0 ? style.note.size : 12;
  // A note size of 12 gives 64 * 12 / 2 = 384 pixels.
  text->setMaximumWidth(64 * small / 2);
  for (const SheetDescriptionPart& part : _description.shown()) {
    if (part.name) texts->addWidget(styledLabel(*part.name, appTheme().text.labelLarge.withColor(style.light), text));
    texts->addWidget(new DescriptionText(part.text, text));
  }
  texts->addWidget(new DescriptionNotes(_description.notes, 0, text));
  column->addWidget(text, 0, Qt::AlignLeft);

  const SheetRowActions* actions = SheetRowActions::of(this);
  const SheetShareScope* share = SheetShareScope::of(this);
  // Only an edit that leads somewhere is offered.
  const bool edit = _ref && actions && actions->callbacks().edits(*_ref);
  // A description with notes alone can open the row, but gets no share button unless it also
  // counts as not empty.
  const bool shareButton = share && !_description.isEmpty();
  if (!edit && !shareButton) return;
  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  if (edit) row->addWidget(new SheetRowEditButton(*_ref, actions->callbacks().edit, buttons));
  if (shareButton) {
    auto* button = new ShareInChatButton(_description, *share, buttons);
    button->setObjectName(QStringLiteral("share-") + _id);
    row->addWidget(button);
  }
  column->addWidget(buttons);
}

DescribedRow::DescribedRow(DescribedRowSpec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The row widget must not be null; from here it is a child of this widget.
  _spec.row->setParent(this);
  new SheetScopeWatch(
      this, [this] { return std::vector<SheetScope*>{SheetRowActions::of(this), SheetShareScope::of(this)}; },
      [this] { rebuild(); });
  rebuild();
}

bool DescribedRow::canExpand() const {
  return !_spec.description.isEmpty() || !_spec.description.notes.empty() ||
         (_spec.ref && SheetRowActions::of(this) && SheetRowActions::of(this)->callbacks().edits(*_spec.ref));
}

void DescribedRow::setExpanded(bool expanded) {
  // Without a pressable area the row cannot open, so the request is dropped.
  if (expanded == _expanded || !_press) return;
  _expanded = expanded;
  showBody();
}

// Needs the pressable area, the chevron turn and the column in place, so a rebuild calls it last
// in the branch that can open.
void DescribedRow::showBody() {
  // Only the body comes and goes, so the pressable area keeps the focus.
  _press->setSemantics(
      BrindleSemantics{.label = QStringLiteral("Read ") + _spec.description.title, .expanded = _expanded});
  _turn->turnTo(_expanded);
  delete _body;
  _body = nullptr;
  if (_expanded) {
    _body = new DescriptionBody(_spec.id, _spec.description, _spec.ref, _column->parentWidget());
    _body->setContentsMargins(0, 8, 0, 10);
    _column->addWidget(_body);
  }
}

void DescribedRow::rebuild() {
  // The row view outlives every rebuild: it is the caller's.
  _spec.row->setParent(this);
  // Deletes the old menu and what it contains, which is why the row widget has to be moved out
  // beforehand.
  clearRowLayout(*layout());
  _menu = nullptr;
  _press = nullptr;
  // These pointed into the deleted tree; a stale body pointer would be deleted a second time when
  // the body is next shown.
  _body = nullptr;
  // A row that loses its last reason to open is closed, and stays closed if it can open again
  // later. Otherwise the open state survives the rebuild.
  if (!canExpand()) _expanded = false;

  const SheetShareScope* scope = SheetShareScope::of(this);
  std::function<void()> share;
  if (scope && scope->share().share && !_spec.description.isEmpty()) {
    share = [description = _spec.description, run = scope->share().share] { run(description); };
  }

  // The menu goes into place first, so that what is built inside it finds the scopes at once.
  auto* content = new QWidget;
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _menu = new SheetRowMenu(_spec.ref, std::move(share), content, this);
  layout()->addWidget(_menu);
  if (!canExpand()) {
    auto* line = new QHBoxLayout;
    // The 24 matches the 16 chevron plus the 8 spacing of a row that can open, so the row contents
    // end at the same place.
    line->setContentsMargins(0, 0, _spec.endSpace ? 24 : 0, 0);
    line->addWidget(_spec.row);
    _column->addLayout(line);
  } else {
    _press = new BrindlePress(content);
    _press->setObjectName(QStringLiteral("sheet-row-") + _spec.id);
    _press->setOnTap([this] { setExpanded(!_expanded); });
    _press->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      const QColor wash = state.wash();
      if (wash.alpha() == 0) return;
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(box, 6, 6);
      painter.fillPath(path, wash);
    });
    auto* line = new QHBoxLayout(_press);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(_spec.row, 1);
    // Made once as a child of this widget and outside the layout, so clearing the layout leaves it
    // alone and its state carries over to the new chevron.
    if (!_turn) _turn = new BrindleChevronTurn(this, 140);
    line->addWidget(new RowChevron(&_turn, _press), 0, Qt::AlignVCenter);
    _column->addWidget(_press);
    showBody();
  }
  // Qt hides a widget when its parent changes, so the moved row has to be shown again.
  _spec.row->show();
}

}  // namespace app::characters
