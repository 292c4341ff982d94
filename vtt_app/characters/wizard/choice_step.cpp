/*
 * Shows a list of options beside an overview of the chosen one, or above it when the step is
 * narrow. `buildRows` fills the list and `buildPane` the overview, and `arrange` places both
 * widgets in scroll areas. The list and the pane outlive an arrangement: they are taken out before
 * the old one goes and put into the next. A tap only reports the id; the highlight and the
 * overview change when the owner calls `rebuild` with new options.
 */
#include "vtt_app/characters/wizard/choice_step.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int choiceRowHeight = 40;
constexpr int choiceMarkSize = 20;
constexpr int choiceFadeMs = 200;

// What a row shows, fixed when the row is made; a changed selection means a new row.
struct ChoiceRowLook {
  QString label;
  bool selected = false;
  bool create = false;
  QString trailing = {};  // "Custom", or a class row's note
  // Takes the place of the selection mark when set, as the plus does on the create row.
  std::optional<char32_t> icon = std::nullopt;
};

// One row of the option list (and a class row): a selection mark, the label on one line, a muted text at
// the end; the selected row's highlight fades in.
class ChoiceOptionRow final : public BrindlePress {
 public:
  ChoiceOptionRow(ChoiceRowLook look, std::function<void()> onTap, QWidget* parent)
      : BrindlePress(parent), _look(std::move(look)) {
    setFixedHeight(choiceRowHeight);
    setMinimumWidth(120);
    _fade = new QVariantAnimation(this);
    _fade->setDuration(choiceFadeMs);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _highlight = value.toDouble();
      update();
    });
    // Rows that are not selected keep a highlight of 0, and `paint` then skips the fill.
    if (_look.selected) _fade->start();
    setSemantics(BrindleSemantics{.label = _look.label, .selected = _look.selected, .button = true});
    setOnTap(std::move(onTap));
    setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) { paint(painter, box, state); });
  }

  double highlight() const { return _highlight; }

 private:
  // Draws from back to front: highlight, the wash for the press state, mark, trailing text, label.
  // The label comes last because its width is what the others leave over.
  void paint(QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    const TextTheme& text = appTheme().text;
    painter.setRenderHint(QPainter::Antialiasing);
    if (_highlight > 0) {
      QColor fill = palette::primaryContainer;
      // Scales the colour's own alpha, so a translucent palette colour ends at its intended
      // strength and not at full opacity.
      fill.setAlphaF(fill.alphaF() * _highlight);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawRoundedRect(box, 6, 6);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash());
    painter.drawRoundedRect(box, 6, 6);
    const QRectF mark(box.left() + 8, box.center().y() - choiceMarkSize / 2.0, choiceMarkSize, choiceMarkSize);
    const char32_t glyph = _look.icon ? *_look.icon : (_look.selected ? icons::chosen : icons::notChosen);
    paintIcon(painter, glyph, mark, _look.selected ? palette::primary : palette::secondary);
    // The right edge for the label. In a box 300 wide the mark spans 8 to 28 and the label starts
    // at 38; a trailing text of 40 moves the edge from 292 to 244, which leaves the label 206
    // before it is elided.
    double right = box.right() - 8;
    if (!_look.trailing.isEmpty()) {
      const QFont small = text.bodySmall.font();
      const double width = QFontMetricsF(small).horizontalAdvance(_look.trailing);
      painter.setFont(small);
      painter.setPen(palette::secondary);
      painter.drawText(QRectF(right - width, box.top(), width, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                       _look.trailing);
      right -= width + 8;
    }
    const QFont font = _look.selected ? text.bodyMedium.withWeight(600).font() : text.bodyMedium.font();
    const QRectF line(mark.right() + 10, box.top(), right - mark.right() - 10, box.height());
    painter.setFont(font);
    painter.setPen(_look.create ? palette::secondary : text.bodyMedium.color);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(_look.label, Qt::ElideRight, line.width()));
  }

  ChoiceRowLook _look;
  QVariantAnimation* _fade;
  double _highlight = 0;
};

QWidget* choiceVerticalDivider(QWidget* parent) { return brindleDivider(parent, Qt::Vertical); }

QScrollArea* choiceScroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  makeScrollClear(*scroll);
  setClearScrollWidget(*scroll, content);
  return scroll;
}

}  // namespace

// The list and the pane must both exist before `arrange`, which reparents them. The width used
// here is provisional, and `resizeEvent` corrects the arrangement once the real size is known.
ChoiceStep::ChoiceStep(ChoiceStepOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _list(new QWidget) {
  _list->setObjectName(QStringLiteral("choice-list"));
  auto* rows = new QVBoxLayout(_list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  buildRows();
  buildPane();
  arrange(width() < narrowBelow);
}

// Replaces the rows in full; the layout itself stays, so the list widget can remain where it is
// arranged.
void ChoiceStep::buildRows() {
  auto* rows = static_cast<QVBoxLayout*>(_list->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    // Deleted later because the rebuild may come from the tap of one of these rows, whose handler
    // is still running.
    if (QWidget* row = item->widget()) row->deleteLater();
    delete item;
  }
  for (const rules::ContentEntry& entry : _options.options) {
    const bool custom = entry.source() == rules::ContentSource::custom;
    auto* row = new ChoiceOptionRow({.label = QString::fromStdString(entry.name()),
                                     .selected = _options.chosenId == entry.id(),
                                     .trailing = custom ? QStringLiteral("Custom") : QString()},
                                    [this, id = entry.id()] {
                                      // Called through a copy, since the owner may answer with
                                      // `rebuild`, which overwrites `_options` and with it the
                                      // function being run.
                                      const auto onChoose = _options.onChoose;
                                      if (onChoose) onChoose(id);
                                    },
                                    _list);
    row->setObjectName(QStringLiteral("option-") + QString::fromStdString(entry.key()));
    rows->addWidget(row);
  }
  if (_options.onCreate) {
    auto* row = new ChoiceOptionRow({.label = _options.createLabel.value_or(QString()), .create = true,
                                     .icon = icons::add},
                                    [this] {
                                      const auto onCreate = _options.onCreate;
                                      if (onCreate) onCreate();
                                    },
                                    _list);
    row->setObjectName(QStringLiteral("option-custom"));
    rows->addWidget(row);
  }
  // Keeps the rows at the top. The stretch has no widget, so the loop above removes it as a bare
  // layout item on the next call.
  rows->addStretch(1);
}

// Fills the pane with the overview, or with the placeholder text when none was given. It makes the
// pane itself only when `_pane` is null, which `rebuild` uses to ask for a new one.
void ChoiceStep::buildPane() {
  const QString key = QStringLiteral("overview-") +
                      (_options.chosenId ? QString::fromStdString(*_options.chosenId) : QStringLiteral("null"));
  if (!_pane) {
    _pane = new QWidget;
    auto* column = new QVBoxLayout(_pane);
    column->setContentsMargins(0, 0, 0, 0);
  }
  _pane->setObjectName(key);
  // Hidden at once, as the old content stays in the layout until its deferred delete and would
  // otherwise show beside the new one.
  if (_paneContent) {
    _paneContent->hide();
    _paneContent->deleteLater();
  }
  if (_options.overview) {
    _paneContent = _options.overview;
    // The overview now belongs to the pane; clearing the option keeps the same widget from being
    // placed twice.
    _options.overview = nullptr;
  } else {
    QLabel* placeholder = styledLabel(_options.placeholder, appTheme().text.bodyMedium.withColor(palette::secondary));
    placeholder->setObjectName(QStringLiteral("choice-placeholder"));
    placeholder->setWordWrap(true);
    _paneContent = placeholder;
  }
  static_cast<QVBoxLayout*>(_pane->layout())->addWidget(_paneContent);
  static_cast<QVBoxLayout*>(_pane->layout())->addStretch(0);
}

void ChoiceStep::rebuild(ChoiceStepOptions options) {
  // Compared before the new options overwrite the old id.
  const bool freshPane = options.chosenId != _options.chosenId;
  _options = std::move(options);
  buildRows();
  if (freshPane) {
    // A new pane: the old one (scroll position, open rows and tables) goes with its arrangement.
    QWidget* old = _pane;
    // Both pointers are cleared so that `buildPane` starts a new pane and leaves the old content
    // to go with its parent.
    _pane = nullptr;
    _paneContent = nullptr;
    buildPane();
    if (old) {
      old->hide();
      old->deleteLater();
    }
    // The width has not changed, so without this `arrange` would return early and the new pane
    // would never be placed.
    _arranged = false;
    arrange(_narrow);
    return;
  }
  // The same choice: the new overview in the old place, at the old scroll position.
  QScrollArea* scroll = _paneScroll;
  // Read before the content is swapped. The loop below leaves the old content at index 0 for
  // `buildPane` to retire and removes what follows it, so stretches do not pile up.
  const int at = scroll ? scroll->verticalScrollBar()->value() : 0;
  while (QLayoutItem* item = _pane->layout()->takeAt(1)) delete item;
  buildPane();
  if (scroll) scroll->verticalScrollBar()->setValue(at);
}

void ChoiceStep::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width() < narrowBelow);
}

// Returns at once when the mode is unchanged, so an ordinary resize costs nothing and leaves the
// scroll positions alone.
void ChoiceStep::arrange(bool narrow) {
  if (_arranged && narrow == _narrow) return;
  _arranged = true;
  _narrow = narrow;
  QWidget* old = _arrangement;
  // Free the list and the pane from the old arrangement before it goes.
  std::vector<QWidget*> taken;
  if (old) {
    for (QScrollArea* scroll : old->findChildren<QScrollArea*>()) {
      if (QWidget* content = scroll->takeWidget()) taken.push_back(content);
    }
  }
  // Both are detached before the wrappers are deleted, because deleting a parent deletes its
  // children too.
  _list->setParent(nullptr);
  _pane->setParent(nullptr);
  for (QWidget* content : taken) {
    // In the wide arrangement the list is itself the content of a scroll area, so it turns up
    // among the taken widgets and has to be spared.
    if (content != _list) delete content;  // the narrow column or the padded pane, now empty of ours
  }
  _arrangement = new QWidget(this);
  _paneScroll = nullptr;
  if (narrow) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_list);
    column->addWidget(brindleDivider(content));
    column->addWidget(_pane);
    column->addStretch(1);
    auto* only = new QVBoxLayout(_arrangement);
    only->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = choiceScroll(content, _arrangement);
    scroll->setObjectName(QStringLiteral("choice-scroll"));
    only->addWidget(scroll);
    // One scroll area holds both parts here, so the position that `rebuild` restores covers the
    // list as well.
    _paneScroll = scroll;
  } else {
    auto* row = new QHBoxLayout(_arrangement);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QScrollArea* list = choiceScroll(_list, _arrangement);
    list->setObjectName(QStringLiteral("choice-list-scroll"));
    // The list keeps its width and the overview, added with stretch 1, takes the rest.
    list->setFixedWidth(listWidth);
    row->addWidget(list);
    row->addWidget(choiceVerticalDivider(_arrangement));
    auto* padded = new QWidget;
    auto* inset = new QVBoxLayout(padded);
    inset->setContentsMargins(24, 0, 24, 24);
    inset->addWidget(_pane);
    inset->addStretch(1);
    QScrollArea* pane = choiceScroll(padded, _arrangement);
    pane->setObjectName(QStringLiteral("overview-scroll"));
    row->addWidget(pane, 1);
    _paneScroll = pane;
  }
  layout()->addWidget(_arrangement);
  // A widget created under a visible parent starts out invisible, so it is shown explicitly.
  _arrangement->show();
  if (old) {
    old->hide();
    old->deleteLater();
  }
}

// Lends the option row's look to class rows. A missing note becomes an empty text, for which no
// space is reserved.
QWidget* classRow(ClassRowOptions options, QWidget* parent) {
  return new ChoiceOptionRow({.label = std::move(options.label),
                              .selected = options.selected,
                              .trailing = options.note.value_or(QString())},
                             std::move(options.onTap), parent);
}

}  // namespace app::characters
