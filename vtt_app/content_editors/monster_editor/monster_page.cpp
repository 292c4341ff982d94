/*
 * Builds the monster's stat block as a page of widgets that can be pressed to edit them.
 * MonsterPage creates its tiles, lines and sections once, in its constructor; refresh() then fills
 * them from the monster and the draft and marks the picked one. Presses leave through the open,
 * add and move callbacks, and the page shows a change when refresh() is called again. Sections
 * reuse their entry rows by index. A row's grip reports a drag to the page, which keeps the drag
 * state and finds the drop target. Entry paragraphs cache their heights, because shaping text is
 * the costly step.
 */
#include "vtt_app/content_editors/monster_editor/monster_page.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_proficiency_dot.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::content_editors {

namespace {

QString pageText(const std::string& text) { return QString::fromStdString(text); }
QString pageSigned(int n) { return pageText(rules::signedText(n)); }

// Shown text is plain: content others write may hold Markdown bold marks, which are left out.
QString withoutBoldMarks(QString text) { return text.remove(QStringLiteral("**")); }

// Tiles side by side, equally wide with a gap between them and equally tall.
class MonsterTileRow final : public QWidget {
 public:
  // The tiles are made without a parent; taking them in here gives them an owner and puts them in
  // this widget's coordinates.
  MonsterTileRow(std::vector<MonsterTile*> tiles, int gap, QWidget* parent) : QWidget(parent), _tiles(std::move(tiles)), _gap(gap) {
    for (MonsterTile* tile : _tiles) tile->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // Sums the tiles' minimum widths with the gaps between them, and takes the tallest tile's
  // height. The minimum size is the same, so a layout does not squeeze the row below this.
  QSize sizeHint() const override {
    int width = 0, height = 0;
    for (const MonsterTile* tile : _tiles) {
      width += tile->minimumSizeHint().width();
      height = std::max(height, tile->sizeHint().height());
    }
    return {width + _gap * static_cast<int>(_tiles.size() - 1), height};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // There is no QLayout here, so a tile whose size hint changes posts its layout request to this
  // widget. The outer layout is told first that the height may differ; placing again covers the
  // case where no resize follows.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }

 private:
  void place() {
    const int count = static_cast<int>(_tiles.size());
    // Edges are rounded from exact positions, so rounding errors do not add up. Width 100 with
    // three tiles and gap 10 gives 26.67 each: edges 0-27, 37-63 and 73-100, so the widths are 27,
    // 26 and 27, the gaps stay 10 and the last tile ends exactly at the edge.
    const double each = (width() - _gap * (count - 1)) / static_cast<double>(count);
    const int height = sizeHint().height();
    for (int i = 0; i < count; ++i) {
      const int left = static_cast<int>(std::round(i * (each + _gap)));
      const int right = static_cast<int>(std::round(i * (each + _gap) + each));
      _tiles[static_cast<std::size_t>(i)]->setGeometry(left, 0, right - left, height);
    }
  }

  std::vector<MonsterTile*> _tiles;
  int _gap;
};

// What follows the pointer while an entry is dragged: a card with the entry's shown name.
class MonsterDragCard final : public QWidget {
 public:
  MonsterDragCard(QString name, const MonsterPageStyle& style, QWidget* parent)
      : QWidget(parent), _name(std::move(name)), _style(style) {
    // The card lies right under the pointer, so mouse events have to pass through it to the
    // widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = _style.entry.font();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setFixedSize(_style.dragCardWidth, static_cast<int>(std::ceil(QFontMetricsF(font).height())) + 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the one-pixel outline on whole pixels; without it the line
    // would blur and be cut at the edges.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _style.radius, _style.radius);
    painter.fillPath(card, palette::canvas);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.drawPath(card);
    painter.setPen(_style.text);
    const QRectF text = QRectF(rect()).adjusted(12, 0, -12, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(_name, Qt::ElideRight, text.width()));
  }

 private:
  QString _name;
  // Held by reference, so the style must outlive the card.
  const MonsterPageStyle& _style;
};

}  // namespace


MonsterEntryText::MonsterEntryText(const MonsterPageStyle& style, QWidget* parent)
    : QWidget(parent), _style(style), _flash(new MonsterFlash(*this, style)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Tells the flash about the new state before the early return, because the selection can change
// while the text does not. New text invalidates both layouts: the drawn one (_layout, _laidWidth)
// and the one for measuring (_measure).
void MonsterEntryText::setEntry(const QString& name, bool unnamed, const QString& description, bool selected) {
  _flash->follow(description, selected);
  if (name == _name && unnamed == _unnamed && description == _description) return;
  _name = name;
  _unnamed = unnamed;
  _description = description;
  _laidWidth = -1;
  _prepared = false;
  _measurePrepared = false;
  // Out of view, the paragraph keeps the heights it had until it is drawn: a change of Strength rewrites every
  // attack line, and shaping every long description again on each key costs more than a frame.
  _stale = !_heights.empty() && visibleRegion().isEmpty();
  // An entry that is in view, or was never measured, has no heights worth keeping and is measured
  // afresh.
  if (!_stale) _heights.clear();
  updateGeometry();
  update();
}

namespace {

// Gives the layout the entry's paragraph, the name bold and italic (the colours come at drawing). Each break
// into lines shapes the whole text again, so a layout is broken once per text and width.
void prepareEntry(QTextLayout& layout, const QString& name, const QString& description, const MonsterPageStyle& style) {
  QString text = name;
  if (!description.isEmpty()) text += QLatin1Char(' ') + description;
  // A line separator breaks the line inside a single paragraph. It replaces one character with
  // one, so the bold range, counted from the name's length, still fits.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(text);
  layout.setFont(style.entry.font());
  QTextOption option;
  // A word longer than the line is broken inside instead of running out of the widget.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontItalic(true);
  layout.setFormats({{0, static_cast<int>(name.size()), bold}});
}

// Breaks the prepared paragraph into lines at `width`; its height.
double breakEntry(QTextLayout& layout, double width) {
  double y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A width of at least 1 keeps the line breaking meaningful while the widget has no real width
    // yet.
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

}  // namespace

// Prepares the drawn layout at most once per text and breaks it once per width; setEntry() sets
// _laidWidth to -1 to force both. The height also goes into _heights, so heightForWidth() can
// answer without shaping again.
void MonsterEntryText::layOut(int width) const {
  if (width == _laidWidth) return;
  if (!_prepared) {
    prepareEntry(_layout, _name, _description, _style);
    _prepared = true;
  }
  _laidHeight = breakEntry(_layout, width);
  _laidWidth = width;
  _heights[width] = _laidHeight;
}

int MonsterEntryText::heightForWidth(int width) const {
  // The layout asks at several widths on every pass; each is broken once per text.
  const auto known = _heights.find(width);
  // A stale paragraph still answers from its kept heights here. If 400 is known and 300 is asked
  // for, the code below ends the stale state, clears the map and measures 300 with the new text;
  // 400 is then measured anew as well. Heights of old and new text thus never mix.
  if (known != _heights.end()) return static_cast<int>(std::ceil(known->second));
  if (_stale) {
    _stale = false;
    _heights.clear();
  }
  if (width == this->width()) {
    layOut(width);
    // Rounded up, so a fractional height does not cut the last line.
    return static_cast<int>(std::ceil(_laidHeight));
  }
  // Another width than the drawn one is measured apart, so the paragraph drawn next keeps its lines: breaking
  // a layout again shapes its whole text again.
  if (!_measurePrepared) {
    prepareEntry(_measure, _name, _description, _style);
    _measurePrepared = true;
  }
  const double height = breakEntry(_measure, width);
  _heights[width] = height;
  return static_cast<int>(std::ceil(height));
}

// Before the widget has a width, 400 stands in so that some height can be given. The minimum width
// is 0, which lets the layout make the paragraph as narrow as it needs.
QSize MonsterEntryText::sizeHint() const { return {400, heightForWidth(width() > 0 ? width() : 400)}; }
QSize MonsterEntryText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MonsterEntryText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The flash paints first, behind the text, and returns the colour the text is drawn in.
  const QColor color = _flash->paint(painter, rect(), _style.entry.color);
  if (_stale) {
    // Drawn at last: the real heights replace the kept ones, and the page lays out again if this one moved.
    const auto kept = _heights.find(width());
    // The old height has to be read before the map is cleared, as clearing invalidates the
    // iterator. With none kept for this width, -1 differs from any real height and so asks for a
    // new layout pass.
    const int before = kept != _heights.end() ? static_cast<int>(std::ceil(kept->second)) : -1;
    _stale = false;
    _heights.clear();
    layOut(width());
    if (static_cast<int>(std::ceil(_laidHeight)) != before) updateGeometry();
  }
  layOut(width());
  painter.setPen(color);
  // The muted colour is passed at drawing and not stored in the layout's formats, so changing it
  // needs no new shaping.
  QList<QTextLayout::FormatRange> muted;
  if (_unnamed) {
    QTextCharFormat name;
    name.setForeground(_style.muted);
    muted.append({0, static_cast<int>(_name.size()), name});
  }
  _layout.draw(&painter, QPointF(0, 0), muted);
}

// The grip of an entry row: it drags the row along the page while the button is held.
class MonsterEntryGrip final : public QWidget {
 public:
  MonsterEntryGrip(MonsterPage& page, MonsterEntryTarget& row, const MonsterPageStyle& style)
      : QWidget(&row), _page(page), _row(row), _style(style) {
    setFixedSize(style.gripSize, style.gripSize);
    setToolTip(QStringLiteral("Drag to reorder"));
    setCursor(Qt::OpenHandCursor);
    QSizePolicy policy = sizePolicy();
    // The hidden grip keeps its room. Otherwise the text would change width whenever the pointer
    // entered the row, and the paragraph would be broken again.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
  }

  bool dragging() const { return _dragging; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::dragHandle, QRectF(rect()), _style.muted);
  }
  // Accepting the press keeps it from reaching the row, which would treat it as a tap and open the
  // entry. Other buttons go on to the base class.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _held = true;
    _start = event->position().toPoint();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!_held) return QWidget::mouseMoveEvent(event);
    const QPoint at = mapTo(&_page, event->position().toPoint());
    if (!_dragging) {
      // The drag begins once the pointer has gone far enough, counting both axes: with a start
      // distance of 10, a move of 4 across and 6 down begins it. Smaller moves are treated as a
      // plain press.
      if ((event->position().toPoint() - _start).manhattanLength() < QApplication::startDragDistance()) return;
      _dragging = true;
      setCursor(Qt::ClosedHandCursor);
      // Passes the point of the press, not the present one, so the card keeps the spot that was
      // grabbed under the pointer. The dragMove() after it catches up with the movement since.
      _page.dragStart(_row, mapTo(&_page, _start));
    }
    _page.dragMove(at);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !_held) return QWidget::mouseReleaseEvent(event);
    // The state is reset before the page is told, since nothing in this object may be touched
    // after dragEnd(). A release without a drag ends here and does nothing.
    _held = false;
    if (!_dragging) return;
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    // Last: a drop moves the entry, and the page may rebuild this row.
    _page.dragEnd(mapTo(&_page, event->position().toPoint()));
  }

 private:
  MonsterPage& _page;
  MonsterEntryTarget& _row;
  const MonsterPageStyle& _style;
  bool _held = false;
  bool _dragging = false;
  QPoint _start;
};

// The reference, meaning index and section, is fixed for the row's life. When entries move, the
// section gives the rows new content through setEntry() and leaves the rows themselves in place.
MonsterEntryTarget::MonsterEntryTarget(MonsterPage& page, MonsterEntryRef reference, const MonsterPageStyle& style,
                                       QWidget* parent)
    : MonsterTarget(std::nullopt, std::nullopt, QMargins(4, 4, 8, 4), style, parent),
      _reference(reference),
      _style(style) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  _grip = new MonsterEntryGrip(page, *this, style);
  _grip->hide();
  row->addWidget(_grip, 0, Qt::AlignTop);
  _text = new MonsterEntryText(style, this);
  row->addWidget(_text, 1);
  body()->addLayout(row);
  connect(this, &BrindlePress::pressStateChanged, this, [this] { showGrip(); });
}

QWidget* MonsterEntryTarget::grip() const { return _grip; }
// Asks for the grip's own hidden flag, not isVisible(), so the answer is right even while the page
// is not on screen.
bool MonsterEntryTarget::gripShown() const { return !_grip->isHidden(); }

// Removes bold marks and outer spaces, names an empty entry after its section's noun, and ends
// with exactly one added full stop if there was none. "**Bite**" becomes "Bite.", while "Bite."
// stays as it is.
QString MonsterEntryTarget::shownName(const rules::StatBlockEntry& entry, rules::MonsterSection section) {
  QString name = withoutBoldMarks(pageText(entry.name())).trimmed();
  if (name.isEmpty()) name = QStringLiteral("Unnamed ") + QString::fromUtf8(rules::sectionWords(section).noun);
  if (!name.endsWith(QLatin1Char('.'))) name += QLatin1Char('.');
  return name;
}

QString MonsterEntryTarget::shownDescription(const rules::StatBlockEntry& entry) {
  return withoutBoldMarks(pageText(entry.description()));
}

void MonsterEntryTarget::setEntry(const rules::StatBlockEntry& entry, bool selected) {
  const QString name = shownName(entry, _reference.section);
  const bool unnamed = QString::fromStdString(entry.name()).trimmed().isEmpty();
  _text->setEntry(name, unnamed, shownDescription(entry), selected);
  // The shown name ends with a full stop in every case, so chopping one character removes just
  // that.
  setAnnounced(QStringLiteral("Edit ") + name.chopped(1));
  setSelected(selected);
  showGrip();
}

void MonsterEntryTarget::showGrip() {
  // A grip that is dragging keeps the pointer, so it stays while the pointer leaves the row.
  _grip->setVisible(hovered() || selected() || _grip->dragging());
}

// Without a width there is nothing to wrap to, and the base class answers. After that the height
// is the one needed at the present width, so a layout that goes by the hint gives the wrapped text
// enough room.
QSize MonsterEntryTarget::sizeHint() const {
  if (width() <= 0) return MonsterTarget::sizeHint();
  const QMargins own = contentsMargins();
  return {layout()->sizeHint().width() + own.left() + own.right(), heightForWidth(width())};
}

void MonsterEntryTarget::setDropLine(bool shown) {
  // During a drag the page sets this on every row at each move, so an unchanged value must not
  // cause a repaint.
  if (shown == _dropLine) return;
  _dropLine = shown;
  update();
}

void MonsterEntryTarget::paintPress(QPainter& painter, const BrindlePressState& state) {
  MonsterTarget::paintPress(painter, state);
  // Painted after the base class, so the line lies over the row's own background, along its top
  // edge.
  if (_dropLine) painter.fillRect(QRectF(0, 0, width(), _style.borderWidth), _style.gold);
}

// Builds the heading, the rows' column and the add button. The rows themselves come with
// setEntries(), which the page calls from refresh().
MonsterSectionView::MonsterSectionView(MonsterPage& page, rules::MonsterSection section, const MonsterPageStyle& style,
                                       QWidget* parent)
    : QWidget(parent), _page(page), _section(section), _style(style) {
  const rules::MonsterSectionWords& words = rules::sectionWords(section);
  auto* column = new QVBoxLayout(this);
  // The room below goes with a hidden section.
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 0, 8, 4);
  header->setSpacing(8);
  QLabel* title = styledLabel(QString::fromUtf8(words.title), style.sectionTitle, this);
  header->addWidget(title, 0, Qt::AlignBaseline);
  _count = styledLabel({}, style.count, this);
  _count->hide();
  header->addWidget(_count, 0, Qt::AlignBaseline);
  header->addStretch();
  column->addLayout(header);
  column->addWidget(brindleDivider(this));
  column->addSpacing(4);
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(2);
  column->addLayout(_rowsColumn);
  auto* add = new BrindleButton(QStringLiteral("Add ") + QString::fromUtf8(words.noun), BrindleButtonKind::text, this);
  add->setObjectName(QStringLiteral("monster-add-") + QString::fromUtf8(words.key));
  add->setIcon(icons::add);
  add->setMinimumButtonHeight(28);
  add->setOnPressed([this] { _page.add(_section); });
  column->addWidget(add, 0, Qt::AlignLeft);
}

// Fits the number of rows to the entries, then refills them all. Going from 5 entries to 3 removes
// the last two rows, whichever entries were deleted, so index and row always agree and the tap
// handlers stay right.
void MonsterSectionView::setEntries(const std::vector<rules::StatBlockEntry>& entries,
                                    const std::optional<MonsterPick>& picked) {
  _count->setText(QString::number(entries.size()));
  _count->setVisible(!entries.empty());
  while (_rows.size() > entries.size()) {
    MonsterEntryTarget* gone = _rows.back();
    _rows.pop_back();
    // The page holds a bare pointer to the dragged row, so the drag must end before that row goes.
    if (_page._dragged == gone) _page.dragCancel();
    // The deletion waits for the event loop, because the row may be inside its own mouse handler
    // when this runs. Until then it is hidden so it takes no room.
    gone->hide();
    gone->deleteLater();
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MonsterEntryRef reference{static_cast<int>(i), _section};
    if (i == _rows.size()) {
      auto* row = new MonsterEntryTarget(_page, reference, _style, this);
      row->setObjectName(monsterPartKey(reference));
      // The reference is captured by value; it is a local of this loop pass and would be gone when
      // the tap comes.
      row->setOnTap([this, reference] { _page.open(reference); });
      _rowsColumn->addWidget(row);
      _rows.push_back(row);
    }
    _rows[i]->setEntry(entries[i], picked && *picked == MonsterPick(reference));
  }
}

MonsterPage::MonsterPage(const QString& name, const rules::MonsterData& monster, rules::MonsterDraft& draft,
                         std::optional<MonsterPick> picked, OnOpen onOpen, OnAdd onAdd, OnMove onMove, QWidget* parent,
                         const MonsterPageStyle& style)
    : QWidget(parent), _style(style), _onOpen(std::move(onOpen)), _onAdd(std::move(onAdd)), _onMove(std::move(onMove)) {
  setObjectName(QStringLiteral("monster-page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Gives a view its object name and opens its part on a tap. The name, kind, tiles and lines all
  // pass through here, so they react alike.
  const auto target = [this](MonsterPart part, MonsterTarget* view) {
    view->setObjectName(monsterPartKey(part));
    view->setOnTap([this, part] { open(part); });
    return view;
  };

  _name = target(MonsterPart::name, new MonsterTarget(MonsterPart::name, std::nullopt, QMargins(8, 4, 8, 4), style, this));
  _nameText = new MonsterFollows(style.name, MonsterFollows::Fit::wrap, false, style, _name);
  _name->body()->addWidget(_nameText);
  column->addWidget(_name);
  auto* rule = new BrindleNameRule(this);
  column->addSpacing(2);
  column->addWidget(rule, 0, Qt::AlignLeft);
  column->addSpacing(4);
  _kind = target(MonsterPart::kind, new MonsterTarget(MonsterPart::kind, std::nullopt, QMargins(8, 2, 8, 2), style, this));
  _kindText = new MonsterFollows(style.kind, MonsterFollows::Fit::wrap, false, style, _kind);
  _kindText->setStyle(style.kind, true);
  _kind->body()->addWidget(_kindText);
  column->addWidget(_kind);
  column->addSpacing(12);

  using Fit = MonsterFollows::Fit;
  const auto tile = [&](MonsterPart part, bool centred, bool valueFollows, bool belowFollows, Fit belowFit) {
    auto* view = new MonsterTile(part, centred, valueFollows, belowFollows, belowFit, style);
    target(part, view);
    return view;
  };
  // refresh() fills these tiles by position, 0 to 3, so a change of order here has to be made
  // there too.
  _tiles = {tile(MonsterPart::armorClass, false, true, false, Fit::line),
            tile(MonsterPart::hitPoints, false, true, true, Fit::line),
            tile(MonsterPart::speed, false, false, false, Fit::elide),
            tile(MonsterPart::initiative, false, true, false, Fit::line)};
  column->addWidget(new MonsterTileRow(_tiles, style.tileGap, this));
  column->addSpacing(style.tileGap);
  // One tile per ability word, in the order of that table, which refresh() follows as well. They
  // share one part, so a tap on any of them opens the abilities, and they are marked as picked
  // together.
  for (std::size_t i = 0; i < rules::kAbilityWords.size(); ++i) {
    _abilities.push_back(tile(MonsterPart::abilities, true, false, true, Fit::line));
  }
  column->addWidget(new MonsterTileRow(_abilities, style.tileGap, this));
  column->addSpacing(12);

  // The order must match the lineValues and lineParts arrays in refresh(), which pair with these
  // lines by index.
  const std::pair<MonsterPart, const char*> lines[] = {
      {MonsterPart::savingThrows, "Saving throws"}, {MonsterPart::skills, "Skills"},
      {MonsterPart::defences, "Defences"},          {MonsterPart::senses, "Senses"},
      {MonsterPart::languages, "Languages"},        {MonsterPart::challenge, "Challenge"}};
  for (const auto& [part, label] : lines) {
    auto* line = new MonsterLine(part, QString::fromUtf8(label), style, this);
    target(part, line);
    _lines.push_back(line);
    column->addWidget(line);
    column->addWidget(brindleDivider(this));
  }
  column->addSpacing(16);

  for (const rules::MonsterSectionWords& words : rules::kMonsterSections) {
    auto* section = new MonsterSectionView(*this, words.section, style, this);
    _sections.push_back(section);
    column->addWidget(section);
  }
  // The legendary section hides while it is empty, and its own add button with it. This button
  // offers the first legendary action in that case.
  _addLegendary = new BrindleButton(QStringLiteral("Add legendary actions"), BrindleButtonKind::text, this);
  _addLegendary->setObjectName(QStringLiteral("monster-add-legendaryActions"));
  _addLegendary->setIcon(icons::add);
  _addLegendary->setMinimumButtonHeight(28);
  _addLegendary->setOnPressed([this] { add(rules::MonsterSection::legendaryActions); });
  column->addWidget(_addLegendary, 0, Qt::AlignLeft);
  column->addStretch();
  // Comes last, as it writes into the widgets made above.
  refresh(name, monster, draft, std::move(picked));
}

MonsterPage::~MonsterPage() = default;

// Rewrites the content of the whole page from the monster. It makes no widgets itself apart from
// entry rows that setEntries() finds lacking. Numbers come from the monster; the draft says which
// of them were typed over.
void MonsterPage::refresh(const QString& name, const rules::MonsterData& monster, rules::MonsterDraft& draft,
                          std::optional<MonsterPick> picked) {
  // Stored before anything is marked, since isPicked() is asked for each part below.
  _picked = std::move(picked);
  const auto partPicked = [this](MonsterPart part) { return isPicked(part); };

  const QString shownName = name.trimmed();
  _nameText->setStyle(shownName.isEmpty() ? _style.name.withColor(_style.muted) : _style.name);
  _nameText->setText(shownName.isEmpty() ? QStringLiteral("Unnamed monster") : shownName);
  _name->setSelected(partPicked(MonsterPart::name));
  QString kind = pageText(monster.description()).trimmed();
  if (monster.npc()) kind += QStringLiteral(" · NPC");
  _kindText->setText(kind);
  _kind->setSelected(partPicked(MonsterPart::kind));

  _tiles[0]->setContent(QStringLiteral("Armor Class"), QString::number(monster.armorClass()), {}, false,
                        partPicked(MonsterPart::armorClass));
  const QString hitDice = monster.hitDice().empty() ? QString() : pageText(rules::diceText(monster.hitDice()));
  _tiles[1]->setContent(QStringLiteral("Hit Points"), QString::number(monster.hitPoints()), hitDice,
                        draft.hitPointsTyped(), partPicked(MonsterPart::hitPoints));
  int walk = 0;
  QStringList others;
  // Walking is the tile's large value, and 0 ft. if the monster lists none. The rest are joined
  // below it, e.g. a fly speed of 60 with hover adds "60 ft. (hover)" after its label. Hover
  // without a fly speed is not shown.
  for (const auto& [movement, feet] : monster.speeds()) {
    if (movement == rules::Movement::walk) {
      walk = feet;
      continue;
    }
    QString speed = QStringLiteral("%1 %2 ft.").arg(QString::fromUtf8(rules::label(movement))).arg(feet);
    if (movement == rules::Movement::fly && monster.hover()) speed += QStringLiteral(" (hover)");
    others << speed;
  }
  _tiles[2]->setContent(QStringLiteral("Speed"), QStringLiteral("%1 ft.").arg(walk), others.join(QStringLiteral(", ")),
                        false, partPicked(MonsterPart::speed));
  _tiles[3]->setContent(QStringLiteral("Initiative"), pageSigned(monster.initiative()),
                        QStringLiteral("Passive %1").arg(monster.passivePerception()),
                        !draft.initiativeProficiency().has_value(), partPicked(MonsterPart::initiative));
  for (std::size_t i = 0; i < rules::kAbilityWords.size(); ++i) {
    const rules::Ability ability = rules::kAbilityWords[i].value;
    // An ability the monster does not list shows the usual score of 10.
    int score = 10;
    for (const auto& [listed, value] : monster.abilities()) {
      if (listed == ability) score = value;
    }
    _abilities[i]->setContent(QString::fromUtf8(rules::jsonText(ability)), QString::number(score),
                              pageSigned(monster.modifier(ability)), false, partPicked(MonsterPart::abilities));
  }

  std::vector<MonsterValue> saves;
  // The outer loop goes over the ability table, so saves appear in its order whatever order the
  // monster lists them in. Skills below keep the monster's own order.
  for (const auto& word : rules::kAbilityWords) {
    for (const auto& [ability, bonus] : monster.savingThrows()) {
      if (ability != word.value) continue;
      saves.push_back({.text = QString::fromUtf8(word.label) + QLatin1Char(' ') + pageSigned(bonus),
                       .typed = draft.typedSaves().contains(ability),
                       .proficiency = rules::Proficiency::proficient});
    }
  }
  std::vector<MonsterValue> skills;
  for (const auto& [skill, bonus] : monster.skills()) {
    skills.push_back({.text = QString::fromUtf8(rules::label(skill)) + QLatin1Char(' ') + pageSigned(bonus),
                      .typed = draft.typedSkills().contains(skill),
                      .proficiency = draft.skillProficiency(skill)});
  }
  std::vector<MonsterValue> defences;
  // Points at the monster's own strings, so nothing is copied until a text turns out not to be
  // empty. Empty ones get no label on the line.
  const std::pair<const char*, const std::string*> defenceTexts[] = {
      {"Resistances", &monster.resistances()},
      {"Immunities", &monster.immunities()},
      {"Vulnerabilities", &monster.vulnerabilities()},
      {"Can't be", &monster.conditionImmunities()}};
  for (const auto& [label, text] : defenceTexts) {
    if (!text->empty()) defences.push_back({.text = pageText(*text), .label = QString::fromUtf8(label)});
  }
  std::vector<MonsterValue> languages;
  if (!monster.languages().empty()) languages.push_back({.text = pageText(monster.languages())});
  // With challenge 5, 1800 experience and a bonus of 3 this reads "5 · 1800 XP · proficiency +3".
  const QString challenge = QStringLiteral("%1 · %2 XP · proficiency %3")
                                .arg(pageText(monster.challengeRating()))
                                .arg(monster.experience())
                                .arg(pageSigned(monster.proficiencyBonus()));
  // One list per line, in the constructor's order. An empty list means the line has no values, as
  // with a monster without languages; senses and challenge have one value in every case. The lists
  // are moved out below and must not be read after that.
  std::vector<MonsterValue> lineValues[] = {saves,
                                            skills,
                                            defences,
                                            {{.text = pageText(monster.sensesText())}},
                                            languages,
                                            {{.text = challenge, .typed = draft.experienceTyped()}}};
  const MonsterPart lineParts[] = {MonsterPart::savingThrows, MonsterPart::skills,    MonsterPart::defences,
                                   MonsterPart::senses,       MonsterPart::languages, MonsterPart::challenge};
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    _lines[i]->setValues(std::move(lineValues[i]), partPicked(lineParts[i]));
  }

  for (MonsterSectionView* section : _sections) {
    const std::vector<rules::StatBlockEntry>& entries = monster.entries(section->section());
    section->setEntries(entries, _picked);
    if (section->section() == rules::MonsterSection::legendaryActions) section->setVisible(!entries.empty());
  }
  // The reverse of the section's visibility above, so there is one way at a time to add a
  // legendary action.
  _addLegendary->setVisible(monster.legendaryActions().empty());
}

void MonsterPage::open(const MonsterPick& pick) {
  // Last: the editor page refreshes this page while it takes the pick.
  const auto onOpen = _onOpen;
  if (onOpen) onOpen(pick);
}

void MonsterPage::add(rules::MonsterSection section) {
  const auto onAdd = _onAdd;
  if (onAdd) onAdd(section);
}

void MonsterPage::dragStart(MonsterEntryTarget& row, QPoint at) {
  _dragged = &row;
  // How far below the row's top the grip was pressed. With the row at 200 and the press at 212 it
  // is 12, so a pointer at 260 puts the card's top at 248.
  _dragOffset = at.y() - row.mapTo(this, QPoint(0, 0)).y();
  delete _dragCard;
  auto* card = new MonsterDragCard(row.text().shownName(), _style, this);
  card->setObjectName(QStringLiteral("monster-drag-card"));
  _dragCard = card;
  card->show();
  card->raise();
  dragMove(at);
}

// Moves the card and redraws the drop marks. With no target, over is null and matches no row, so
// every line is cleared.
void MonsterPage::dragMove(QPoint at) {
  if (!_dragged) return;
  // Along the vertical axis only: the card keeps the row's left edge.
  const int left = _dragged->mapTo(this, QPoint(0, 0)).x();
  if (_dragCard) _dragCard->move(left, at.y() - _dragOffset);
  MonsterEntryTarget* over = dropTarget(at);
  for (MonsterSectionView* section : _sections) {
    for (MonsterEntryTarget* row : section->rows()) row->setDropLine(row == over);
  }
}

void MonsterPage::dragEnd(QPoint at) {
  // The target and the dragged entry's reference are read first, because dragCancel() forgets the
  // dragged row. The drag is fully over before the callback runs, as that may refresh the page and
  // remove rows.
  MonsterEntryTarget* over = dropTarget(at);
  const std::optional<MonsterEntryRef> dragged =
      _dragged ? std::optional<MonsterEntryRef>(_dragged->reference()) : std::nullopt;
  dragCancel();
  if (!over || !dragged) return;
  // Passes the index of the row dropped on: dragging entry 0 onto entry 2 calls back with entry 0
  // and index 2.
  const int index = over->reference().index;
  const auto onMove = _onMove;
  if (onMove) onMove(*dragged, index);
}

// Clears the drop lines, the dragged row and the card. Calling it with no drag under way changes
// nothing, so dragEnd() need not check first.
void MonsterPage::dragCancel() {
  for (MonsterSectionView* section : _sections) {
    for (MonsterEntryTarget* row : section->rows()) row->setDropLine(false);
  }
  _dragged = nullptr;
  delete _dragCard;
  _dragCard = nullptr;
}

// An entry can be dropped only within its own section and not on itself. Rows are compared in page
// coordinates, the same ones the grip reports. A point in the gap between two rows finds no
// target, and releasing there moves nothing.
MonsterEntryTarget* MonsterPage::dropTarget(QPoint at) const {
  if (!_dragged) return nullptr;
  const MonsterEntryRef from = _dragged->reference();
  for (const MonsterSectionView* section : _sections) {
    if (section->section() != from.section || !section->isVisible()) continue;
    for (MonsterEntryTarget* row : section->rows()) {
      if (row->isHidden() || row->reference().index == from.index) continue;
      if (QRect(row->mapTo(this, QPoint(0, 0)), row->size()).contains(at)) return row;
    }
  }
  return nullptr;
}

}  // namespace app::content_editors
