/*
 * Shows a searchable list of commands over the table and runs the one that is picked. The query
 * goes through `paletteSearch` into `_lines`, a flat list of headers, items and "Show more" lines,
 * from which `rebuildView` makes the widgets; `build` therefore has to run before it. The query
 * field keeps the focus, and an event filter turns its keys into moves of `_selected` or picks. A
 * pick leaves through `onPicked` as an index in the route's result, and `showCommandPalette`,
 * waiting for that result, stores the id and runs the action after the route is popped.
 */
#include "vtt_app/tabletop/commands/command_palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/json.h"
#include "vtt_app/settings/key_cap.h"
#include "vtt_app/tabletop/commands/elided_text.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Counts the newest pick too, so at most four older ones stay beside it.
constexpr std::size_t paletteRecentKept = 5;
constexpr int paletteLineMargin = 4;
constexpr int paletteLinePadding = 12;
constexpr int paletteIconSlot = 20;
constexpr int paletteCapGap = 4;
constexpr double paletteRadius = 10;
// The palette's top edge lies at this share of the page's height: 180 on a page 1000 high.
constexpr double paletteTopShare = 0.18;
constexpr int paletteMinWidth = 280;
constexpr int paletteMaxWidth = 560;
constexpr int paletteSideRoom = 32;

const TextStyle& paletteLabelStyle() {
  static const TextStyle style = appTheme().text.bodyMedium.withColor(palette::onSurface);
  return style;
}

const TextStyle& paletteDimStyle() {
  static const TextStyle style = appTheme().text.bodyMedium.withColor(palette::secondary);
  return style;
}

QWidget* paletteDivider(QWidget* parent) { return brindleDivider(parent); }

// The search glyph before the query.
class PaletteSearchMark final : public QWidget {
 public:
  explicit PaletteSearchMark(QWidget* parent) : QWidget(parent) { setFixedSize(paletteIconSlot, paletteIconSlot); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::search, QRectF(rect()), palette::secondary);
  }
};

// Lays the row out from both ends: the icon slot on the left, the key caps against the right edge,
// then the label in what is left and the detail in what the label leaves. On a narrow row the
// detail goes first, then the label is elided; the caps keep their width.
void paintPaletteItem(QPainter& painter, const QRectF& box, const PaletteItem& item, bool selected,
                      const BrindlePressState& state) {
  const QRectF wash = box.adjusted(paletteLineMargin, 0, -paletteLineMargin, 0);
  if (item.enabled && (selected || state.hovered)) {
    QPainterPath path;
    path.addRoundedRect(wash, 6, 6);
    // The selection's colour wins over the hover's when the pointer rests on the selected row.
    painter.fillPath(path, selected ? palette::focus : palette::hover);
  }
  const QColor text = item.enabled ? paletteLabelStyle().color : palette::disabledContent;
  const QColor iconColour = item.enabled ? palette::secondary : palette::disabledContent;
  double x = wash.left() + paletteLinePadding;
  const double right = wash.right() - paletteLinePadding;
  if (item.icon)
    paintIcon(painter, *item.icon, QRectF(x, box.center().y() - paletteIconSlot / 2.0, paletteIconSlot, paletteIconSlot),
              iconColour);
  // Advances without an icon too, so the labels of all rows start at the same x.
  x += paletteIconSlot + paletteLinePadding;

  double capsWidth = 0;
  for (const QString& cap : item.caps) capsWidth += KeyCap::widthOf(cap, KeyCapSize::small) + paletteCapGap;
  // The loop adds a gap after every cap, and the last one is taken off: caps 20 and 30 wide give
  // 20 + 4 + 30 + 4 = 58, less 4 is 54.
  if (capsWidth > 0) capsWidth -= paletteCapGap;
  const double capsLeft = right - capsWidth;
  double room = std::max(0.0, capsLeft - x - (capsWidth > 0 ? paletteLinePadding : 0));

  painter.setFont(paletteLabelStyle().font());
  const QFontMetricsF labelMetrics(painter.font());
  const QString label = labelMetrics.elidedText(item.label, Qt::ElideRight, room);
  painter.setPen(text);
  painter.drawText(QRectF(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  if (item.detail) {
    // Measured on the elided label plus a gap of 8. A label that fills the room leaves nothing,
    // and the detail is then not drawn.
    const double used = labelMetrics.horizontalAdvance(label) + 8;
    room -= used;
    if (room > 0) {
      painter.setFont(paletteDimStyle().font());
      const QString detail = QFontMetricsF(painter.font()).elidedText(*item.detail, Qt::ElideRight, room);
      painter.setPen(item.enabled ? palette::secondary : palette::disabledContent);
      painter.drawText(QRectF(x + used, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter, detail);
    }
  }
  double capX = capsLeft;
  const double capTop = box.center().y() - KeyCapStyle::of(KeyCapSize::small).height / 2.0;
  for (const QString& cap : item.caps) capX += KeyCap::paint(painter, {capX, capTop}, cap, KeyCapSize::small) + paletteCapGap;
}

// The route's page: the palette at the top of the screen over its shadow, the rest of it the barrier.
class PalettePage final : public QWidget {
 public:
  // Taking the palette as a child also makes the page its owner, so it is deleted together with
  // the page.
  explicit PalettePage(CommandPalette* palette) : _palette(palette) {
    _palette->setParent(this);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* event) override {
    // The page has no layout of its own, so Qt posts this event to it when the palette calls
    // `updateGeometry`. Without it the palette would keep its old height after the number of lines
    // changes.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Painted by the page because a widget cannot draw outside its own rectangle, and the shadow
    // lies around the palette.
    RaisedShadow{.color = palette::raisedShadow}.paint(painter, QRectF(_palette->geometry()), paletteRadius);
  }

 private:
  // Centres the palette horizontally and limits its height to the space below its top edge. A page
  // of 1000 × 1000 gives width 560 at x = 220, top 180 and at most 820 of height. A page 400 wide
  // gives 368; at 300 the remaining 268 is raised to the minimum of 280.
  void place() {
    const int width = std::clamp(this->width() - paletteSideRoom, paletteMinWidth, paletteMaxWidth);
    const int top = static_cast<int>(std::lround(height() * paletteTopShare));
    const int tall = std::max(0, std::min(_palette->sizeHint().height(), height() - top));
    _palette->setGeometry((this->width() - width) / 2, top, width, tall);
    // The shadow belongs to the page and follows the palette's geometry, so the page is repainted
    // as well.
    update();
  }

  CommandPalette* _palette;
};

}  // namespace

// `paletteRun`, where a command has one, takes the place of `run`. The key caps and whether the
// command can run are asked for once, here, so an open palette does not follow later changes.
PaletteItem paletteItemOf(const TableCommand& command) {
  return {.id = command.id,
          .label = command.label,
          .group = PaletteGroup::actions,
          .action = command.paletteRun ? command.paletteRun : command.run,
          .keywords = command.keywords,
          .icon = command.icon,
          .caps = command.caps(),
          .enabled = command.canRun()};
}

// Reads the stored ids, newest first, and forgives whatever the setting holds: a missing value
// counts as an empty array, text that does not parse or is no array gives an empty list, and
// elements that are not strings are skipped.
std::vector<std::string> recentCommands(const TableSettings& settings) {
  const std::string text = settings[table_keys::paletteRecent].value_or(QStringLiteral("[]")).toStdString();
  // With `false` as the last argument a parse error gives a discarded value instead of an
  // exception, and the `is_array` check below turns that away.
  const base::Json stored = base::Json::parse(text, nullptr, false);
  std::vector<std::string> ids;
  if (!stored.is_array()) return ids;
  for (const base::Json& element : stored)
    if (element.is_string()) ids.push_back(element.get<std::string>());
  return ids;
}

// Puts the id in front and drops its earlier entry, so an id is stored once. With a, b, c, d, e
// stored, picking c gives c, a, b, d, e, and picking f gives f, a, b, c, d.
void rememberPick(TableSettings& settings, const std::string& id) {
  base::Json ids = base::Json::array({id});
  for (const std::string& old : recentCommands(settings)) {
    if (ids.size() == paletteRecentKept) break;
    if (old != id) ids.push_back(old);
  }
  settings.set(table_keys::paletteRecent, QString::fromStdString(ids.dump()));
}

CommandPalette::CommandPalette(std::shared_ptr<const std::vector<PaletteItem>> items, std::vector<std::string> recents,
                               std::vector<std::string> suggested, const QString& hint, QWidget* parent)
    : QFrame(parent), _items(std::move(items)), _recents(std::move(recents)), _suggested(std::move(suggested)) {
  setObjectName(QStringLiteral("command-palette"));
  auto* column = new QVBoxLayout(this);
  // One pixel on each side stays free for the outline that `paintEvent` draws.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* fieldRow = new QWidget(this);
  fieldRow->setFixedHeight(fieldHeight);
  auto* fieldLine = new QHBoxLayout(fieldRow);
  fieldLine->setContentsMargins(paletteLinePadding + paletteLineMargin, 0, paletteLinePadding, 0);
  fieldLine->setSpacing(paletteLinePadding);
  fieldLine->addWidget(new PaletteSearchMark(fieldRow));
  _field = new QLineEdit(fieldRow);
  _field->setObjectName(QStringLiteral("palette-field"));
  _field->setPlaceholderText(hint);
  _field->setFrame(false);
  _field->setFont(paletteLabelStyle().font());
  QPalette fieldColours = _field->palette();
  fieldColours.setColor(QPalette::Base, Qt::transparent);
  _field->setPalette(fieldColours);
  // The filter sees the keys before the line edit does, so the arrows and Enter can work the list
  // while typing goes on in the field.
  _field->installEventFilter(this);
  fieldLine->addWidget(_field, 1);
  column->addWidget(fieldRow);
  column->addWidget(paletteDivider(this));

  _list = new QScrollArea(this);
  _list->setObjectName(QStringLiteral("palette-list"));
  _list->setFrameShape(QFrame::NoFrame);
  _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _list->setWidgetResizable(true);
  _list->setFocusPolicy(Qt::NoFocus);
  _list->viewport()->setAutoFillBackground(false);
  _listContent = new QWidget(_list);
  _listLayout = new QVBoxLayout(_listContent);
  _listLayout->setContentsMargins(0, listPadding, 0, listPadding);
  _listLayout->setSpacing(0);
  _list->setWidget(_listContent);
  column->addWidget(_list);

  _empty = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->setContentsMargins(paletteLinePadding + paletteLineMargin, paletteLinePadding, paletteLinePadding,
                                  paletteLinePadding);
  emptyColumn->setSpacing(4);
  auto* seeAll = new BrindleButton(QStringLiteral("See all shortcuts"), BrindleButtonKind::text, _empty);
  seeAll->setObjectName(QStringLiteral("palette-see-all"));
  seeAll->setOnPressed([this] { showShortcuts(); });
  // `rebuildView` inserts the "Nothing matches" text at index 0 of this column, above the button.
  emptyColumn->addStretch(0);
  emptyColumn->addWidget(seeAll, 0, Qt::AlignLeft);
  column->addWidget(_empty);
  _listDivider = paletteDivider(this);
  column->addWidget(_listDivider);

  auto* footer = new QWidget(this);
  footer->setFixedHeight(footerHeight);
  auto* footerLine = new QHBoxLayout(footer);
  footerLine->setContentsMargins(paletteLinePadding + paletteLineMargin, 0, paletteLineMargin, 0);
  footerLine->setSpacing(paletteLinePadding);
  const QString keys = QStringLiteral("\u21B5 Run \u00B7 ") +
                       AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("Enter")}, false) +
                       QStringLiteral(" second action \u00B7 Esc close");
  footerLine->addWidget(new ElidedText(keys, appTheme().text.bodySmall.withColor(palette::secondary), footer), 1);
  auto* all = new BrindleButton(QStringLiteral("? All shortcuts"), BrindleButtonKind::text, footer);
  all->setObjectName(QStringLiteral("palette-shortcuts"));
  all->setOnPressed([this] { showShortcuts(); });
  footerLine->addWidget(all);
  column->addWidget(footer);

  // Connected last, because `queryChanged` rebuilds the list and touches the widgets made above.
  // The two calls below fill the palette for the empty query.
  connect(_field, &QLineEdit::textChanged, this, [this] { queryChanged(); });
  build();
  rebuildView();
}

// Indices into `_lines` of the lines that can be selected, which leaves out the headers.
// `_selected` counts within this list and not within `_lines`: for header, A, B, header, C the
// result is 1, 2, 4, and `_selected` 2 means C.
std::vector<std::size_t> CommandPalette::pickable() const {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < _lines.size(); ++i)
    if (_lines[i].item != nullptr || _lines[i].more > 0) indices.push_back(i);
  return indices;
}

std::optional<CommandPalette::Line> CommandPalette::selectedLine() const {
  const std::vector<std::size_t> lines = pickable();
  if (lines.empty()) return std::nullopt;
  // The clamp covers a list that has become shorter than `_selected`.
  const int at = std::clamp(_selected, 0, static_cast<int>(lines.size()) - 1);
  return _lines[lines[static_cast<std::size_t>(at)]];
}

int CommandPalette::scrollOffset() const { return _list->verticalScrollBar()->value(); }

// Flattens the search result into `_lines`. A header has neither item nor `more`, a row has an
// item, and a "Show more" line has only `more`. With a query, a group not yet expanded shows its
// first `foldedCount` items: three matches beyond that give one last line with `more` = 3. A query
// of blanks alone counts as none, and the groups are then shown whole.
void CommandPalette::build() {
  const QString query = _field->text();
  const bool queried = !query.trimmed().isEmpty();
  _lines.clear();
  for (const PaletteBlock& block : paletteSearch(query, *_items, _recents, _suggested)) {
    _lines.push_back({block.group, nullptr, 0});
    const bool whole = !queried || _expanded.contains(block.group);
    const std::size_t shown = whole ? block.items.size() : std::min<std::size_t>(block.items.size(), foldedCount);
    for (std::size_t i = 0; i < shown; ++i) _lines.push_back({block.group, block.items[i], 0});
    if (shown < block.items.size()) _lines.push_back({block.group, nullptr, static_cast<int>(block.items.size() - shown)});
  }
}

// Throws the old line widgets away and makes new ones from `_lines`, then decides between the
// list, the "Nothing matches" part and neither of them. It neither searches nor changes
// `_selected`.
void CommandPalette::rebuildView() {
  _pickableViews.clear();
  while (QLayoutItem* old = _listLayout->takeAt(0)) {
    // `takeAt` hands over only the layout item; the widget inside it would otherwise stay behind
    // as a child of the list's content.
    delete old->widget();
    delete old;
  }
  // Added up from the fixed heights of the lines, so the list's height is known before Qt has laid
  // out the new widgets.
  int contentHeight = 2 * listPadding;
  for (const Line& line : _lines) {
    if (line.item == nullptr && line.more == 0) {
      auto* header = new QWidget(_listContent);
      header->setFixedHeight(headerHeight);
      auto* row = new QHBoxLayout(header);
      row->setContentsMargins(paletteLinePadding + paletteLineMargin, 0, paletteLinePadding, 2);
      row->addWidget(new ElidedText(paletteGroupLabel(line.group), appTheme().text.titleSmall, header), 1,
                     Qt::AlignBottom);
      _listLayout->addWidget(header);
      header->show();
      contentHeight += headerHeight;
      continue;
    }
    // The place this view gets in `_pickableViews`. It matches the order of `pickable()`, which is
    // why the painters can compare it with `_selected`.
    const int pickIndex = static_cast<int>(_pickableViews.size());
    auto* view = new BrindlePress(_listContent);
    view->setFixedHeight(lineHeight);
    if (line.item != nullptr) {
      const PaletteItem* item = line.item;
      view->setObjectName(QStringLiteral("palette-row-") + QString::fromStdString(item->id));
      QString spoken = item->label;
      if (!item->caps.isEmpty()) spoken += QStringLiteral(", ") + item->caps.join(QLatin1Char(' '));
      view->setSemantics(BrindleSemantics{.label = spoken});
      // `_selected` is read at each paint, so a moved selection needs a repaint and no new
      // widgets. `item` is a bare pointer that relies on the palette's shared hold on the items.
      view->setBuilder([this, item, pickIndex](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
        paintPaletteItem(painter, box, *item, _selected == pickIndex, state);
      });
      // A disabled row gets no tap handler, yet it still counts as a line for the arrow keys;
      // `pick` turns it down there.
      if (item->enabled) view->setOnTap([this, line] { pick(line); });
    } else {
      view->setObjectName(QStringLiteral("palette-more-") + QString::fromLatin1(paletteGroupName(line.group).data()));
      const QString text = QStringLiteral("Show ") + QString::number(line.more) + QStringLiteral(" more");
      view->setBuilder([this, text, pickIndex](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
        const QRectF wash = box.adjusted(paletteLineMargin, 0, -paletteLineMargin, 0);
        if (_selected == pickIndex || state.hovered) {
          QPainterPath path;
          path.addRoundedRect(wash, 6, 6);
          painter.fillPath(path, _selected == pickIndex ? palette::focus : palette::hover);
        }
        painter.setFont(paletteDimStyle().font());
        painter.setPen(palette::secondary);
        painter.drawText(wash.adjusted(paletteLinePadding, 0, -paletteLinePadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
      });
      view->setOnTap([this, line] { pick(line); });
    }
    // The query field keeps the focus; the lines are picked by the pointer or the field's keys.
    view->setFocusPolicy(Qt::NoFocus);
    _pickableViews.push_back(view);
    _listLayout->addWidget(view);
    view->show();
    contentHeight += lineHeight;
  }
  const bool anyLines = !_lines.empty();
  const QString trimmed = _field->text().trimmed();
  _list->setVisible(anyLines);
  _list->setFixedHeight(std::min(contentHeight, listMaxHeight));
  // Made anew each time because the text quotes the query.
  delete _emptyText;
  _emptyText = nullptr;
  // With no lines and a blank query there is nothing to report, so the list, this text and the
  // divider below them are all hidden.
  if (!anyLines && !trimmed.isEmpty()) {
    _emptyText = new ElidedText(QStringLiteral("Nothing matches \u201C") + trimmed + QStringLiteral("\u201D."),
                                paletteDimStyle(), _empty);
    _emptyText->setObjectName(QStringLiteral("palette-nothing"));
    static_cast<QVBoxLayout*>(_empty->layout())->insertWidget(0, _emptyText);
    _emptyText->show();
  }
  _empty->setVisible(!anyLines && !trimmed.isEmpty());
  _listDivider->setVisible(anyLines || !trimmed.isEmpty());
  // Tells the page that the size hint has changed, which makes it place the palette again.
  updateGeometry();
}

void CommandPalette::updateSelectionLook() {
  for (QWidget* view : _pickableViews) view->update();
}

void CommandPalette::move(int step) {
  const int count = static_cast<int>(pickable().size());
  if (count == 0) return;
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
  // `count`: with 5 lines, going up from 0 gives (-1 + 5) % 5 = 4, and going down from 4 gives 0.
  _selected = ((_selected + step) % count + count) % count;
  updateSelectionLook();
  keepInView();
}

void CommandPalette::keepInView() {
  const std::vector<std::size_t> lines = pickable();
  if (lines.empty()) return;
  const std::size_t target = lines[static_cast<std::size_t>(std::clamp(_selected, 0, static_cast<int>(lines.size()) - 1))];
  int top = 0;
  // The heights have to be the ones `rebuildView` gives to headers and other lines, or the
  // scrolling drifts from what is shown.
  for (std::size_t i = 0; i < target; ++i)
    top += _lines[i].item == nullptr && _lines[i].more == 0 ? headerHeight : lineHeight;
  QScrollBar* bar = _list->verticalScrollBar();
  const int viewport = _list->viewport()->height();
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (top + lineHeight > bar->value() + viewport) {
    bar->setValue(top + lineHeight - viewport);
  }
}

void CommandPalette::run(bool second) {
  // `selectedLine` returns a copy, so the reference `pick` receives does not point into `_lines`,
  // which `build` clears when a group is expanded.
  if (std::optional<Line> line = selectedLine()) pick(*line, second);
}

// Both the pointer and the keys end here. A "Show more" line unfolds its group and leaves the
// palette open, whichever action was asked for. For an item without a second action, Ctrl+Enter
// does nothing and does not fall back to the first one.
void CommandPalette::pick(const Line& line, bool second) {
  if (line.item == nullptr) {
    if (line.more == 0) return;
    // The selection stays, so it rests on the first line that was hidden.
    _expanded.insert(line.group);
    build();
    rebuildView();
    return;
  }
  const PaletteItem& item = *line.item;
  if (!item.enabled || (second && !item.secondAction)) return;
  if (onPicked) onPicked(item, second);
}

// A new query starts afresh: groups folded, the first line selected, the list scrolled to its top.
void CommandPalette::queryChanged() {
  const QString query = _field->text();
  if (query == _lastQuery) return;
  _lastQuery = query;
  _expanded.clear();
  build();
  _selected = 0;
  rebuildView();
  _list->verticalScrollBar()->setValue(0);
}

// Both shortcut buttons report the item with the id "shortcuts" as if it had been picked, so it
// closes the palette and runs like any other. Without such an item they do nothing.
void CommandPalette::showShortcuts() {
  const auto found =
      std::ranges::find_if(*_items, [](const PaletteItem& item) { return item.id == "shortcuts"; });
  if (found != _items->end() && onPicked) onPicked(*found, false);
}

// The page uses only the height and works out the width itself.
QSize CommandPalette::sizeHint() const { return {paletteMaxWidth, layout()->sizeHint().height()}; }

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _field || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Only these four count, so the keypad flag that Qt sets on the numeric Enter does not stop it
  // from running a command.
  const Qt::KeyboardModifiers held =
      key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && held == Qt::NoModifier) {
    move(key->key() == Qt::Key_Down ? 1 : -1);
    // Returning true keeps the key from the line edit. Keys not handled here, and these ones with
    // other modifiers, go on to it.
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (held == Qt::NoModifier) {
      run(false);
      return true;
    }
    if (held == Qt::ControlModifier) {
      // The repeats of a held Ctrl+Enter are swallowed, so the second action is asked for once per
      // press.
      if (key->isAutoRepeat()) return true;
      run(true);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outline, 1));
  painter.setBrush(palette::canvas);
  // The half pixel puts the 1-pixel pen on pixel centres, which keeps the straight edges sharp
  // under antialiasing.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), paletteRadius, paletteRadius);
}

// Finishes only after the palette has closed and the picked action has been called. `settings` is
// a reference used after that wait, so it must outlive the task; `context` is used only before it.
QCoro::Task<void> showCommandPalette(QWidget* context, std::vector<PaletteItem> items, QString hint,
                                     TableSettings& settings, std::vector<std::string> suggested) {
  PageStack* stack = PageStack::of(context);
  if (!stack) co_return;
  // Shared by the palette, its callback and this coroutine, because the items are needed again
  // after the palette has gone.
  const auto shared = std::make_shared<const std::vector<PaletteItem>>(std::move(items));
  auto* palette = new CommandPalette(shared, recentCommands(settings), std::move(suggested), hint);
  palette->onPicked = [palette, shared](const PaletteItem& item, bool second) {
    // Works only for an item inside the shared vector, as the difference of two pointers into it.
    // The route's result carries this index in place of the item itself.
    const auto index = static_cast<int>(&item - shared->data());
    // Once popped the route is no longer current, so a second pick closes nothing.
    if (Route* route = Route::of(palette); route && route->isCurrent())
      route->stack()->pop(QVariantList{index, second});
  };
  DialogRouteOptions options{.barrierColor = Qt::transparent,
                             .barrierLabel = QStringLiteral("Close"),
                             .barrierDismissible = true,
                             .duration = 0,
                             .transition = [](const TransitionState&) { return TransitionFrame{}; }};
  // The page must exist before the push, and the page takes the palette over; from here on the
  // route holds both.
  auto route = std::make_unique<DialogRoute>(std::make_unique<PalettePage>(palette), std::move(options));
  route->setAutofocus(&palette->field());
  QPointer<Route> pushed = stack->push(std::move(route));
  if (!pushed) co_return;
  const QVariantList result = (co_await pushed->result()).toList();
  // A pick returns two values, for example 3 and true for the fourth item with Ctrl+Enter. Any
  // other result, such as an empty one, means nothing was picked, and neither the settings nor an
  // action is touched.
  if (result.size() != 2) co_return;
  const int index = result[0].toInt();
  if (index < 0 || index >= static_cast<int>(shared->size())) co_return;
  const PaletteItem& item = (*shared)[static_cast<std::size_t>(index)];
  const bool second = result[1].toBool();
  // The pick is remembered before its action runs.
  rememberPick(settings, item.id);
  if (second && item.secondAction) {
    item.secondAction();
  } else if (item.action) {
    item.action();
  }
}

}  // namespace app
