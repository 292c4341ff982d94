/*
 * Builds a column of widgets that mirrors the table's spawn areas and turns typing, hovering and
 * clicking into changes on them. Listeners on the areas, the selection and the scene all end in
 * one rebuild, which reuses the row of an area that is still listed, so its field keeps focus and
 * text. Enter and Esc only move the focus away; saving or reverting happens in the focus loss that
 * follows. The spawns can end before these widgets do, so a weak flag is checked before rows and
 * panel rely on them.
 */
#include "vtt_app/tabletop/spawn/spawn_panel.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/plain_tooltip.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"

namespace app {

using tabletop::SpawnArea;

namespace {

constexpr double spawnPanelCell = 70;  // without a scene
constexpr int spawnRowHeight = 36;

// The comparison is exact: 140 / 70 is whole and gives "2", while 105 / 70 gives "1.5". A count
// that is not whole is rounded to one decimal.
QString spawnCells(double cells) {
  if (cells == std::round(cells)) return QString::number(static_cast<long long>(std::round(cells)));
  return QString::number(cells, 'f', 1);
}

// An edit whose text, trimmed, is longer than a name may be is refused whole, so a long paste leaves the
// field as it was.
class SpawnNameLimit final : public QValidator {
 public:
  explicit SpawnNameLimit(QObject* parent) : QValidator(parent) {}
  State validate(QString& input, int&) const override {
    // Invalid, unlike Intermediate, makes the line edit drop the change. Only the trimmed size
    // counts, so a name at the limit can still take a trailing space.
    return input.trimmed().size() > TableSpawns::maxNameLength ? Invalid : Acceptable;
  }
};

// The app's style without a line edit's panel: the name field is bare text with an underline it paints.
class SpawnBareFieldStyle final : public BrindleStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) return;
    BrindleStyle::drawPrimitive(element, option, painter, widget);
  }
};

QStyle* spawnBareFieldStyle() {
  // One instance is shared by the name fields, because QWidget::setStyle does not take ownership.
  // It is made on first use, when the application object must already exist.
  static QStyle* const style = [] {
    auto* made = new SpawnBareFieldStyle;
    made->setParent(qApp);  // ends with the application
    return made;
  }();
  return style;
}

}  // namespace

// ---- The name field

class SpawnPanel::NameField final : public QLineEdit {
 public:
  std::function<void()> onEnter;
  std::function<void()> onEscape;
  std::function<void(bool)> onFocus;

  explicit NameField(const QString& key) {
    setObjectName(key);
    setStyle(spawnBareFieldStyle());
    setFrame(false);
    setFont(appTheme().text.bodyMedium.font());
    setValidator(new SpawnNameLimit(this));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The call palette() is QWidget's, while palette:: names the app's colours. Lookup of a name
    // before :: ignores functions, so the two do not clash.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, palette::onSurface);
    setPalette(colours);
    showHint();
  }

  // The row passes its own hover state in, so the underline shows with the pointer anywhere on the
  // row and not just over the field.
  void setRowHovered(bool hovered) {
    if (_rowHovered == hovered) return;
    _rowHovered = hovered;
    update();
  }

 protected:
  // Enter and Esc are taken here before QLineEdit sees them, so it reports neither as an edit
  // being finished. What they mean is left to the callbacks.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      if (onEnter) onEnter();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      if (onEscape) onEscape();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    showHint();
    if (onFocus) onFocus(true);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    showHint();
    // The field's own context menu and a switch to another window leave it focused for the user.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    // Every save or revert of a field that is left passes through this call, whether the focus
    // went by key or by a click elsewhere.
    if (onFocus) onFocus(false);
  }
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!hasFocus() && !_rowHovered) return;
    QPainter painter(this);
    const bool focused = hasFocus();
    const double line = focused ? 1.5 : 1;
    painter.setPen(QPen(focused ? palette::primary : palette::outline, line));
    // A pen is centred on its path, so the line is raised by half its width. In a field 30 high,
    // the 1.5 pen runs at y 29.25 and covers 28.5 to 30, inside the widget.
    painter.drawLine(QPointF(0, height() - line / 2), QPointF(width(), height() - line / 2));
  }

 private:
  // The hint (the row's label) is muted while the field has the focus, in text colour otherwise.
  void showHint() {
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, hasFocus() ? palette::secondary : palette::onSurface);
    setPalette(colours);
  }

  bool _rowHovered = false;
};

// ---- One row

class SpawnPanel::Row final : public QWidget {
 public:
  // Leaves the label, the size text and the selection unset, so showArea has to follow, as it does
  // in rebuild.
  Row(TabletopGame& game, const SpawnArea& area) : _game(game), _spawns(game.spawns()), _area(area) {
    _alive = _spawns.alive();
    setObjectName(QString::fromStdString("spawn-row-" + area.id()));
    setFixedHeight(spawnRowHeight);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(8);
    _name = new NameField(QString::fromStdString("spawn-name-" + area.id()));
    _name->setText(storedName());
    _name->onEnter = [this] { backToMap(); };
    _name->onEscape = [this] {
      // Must be set before the focus moves, because focusChanged reads it during that move to tell
      // a revert from a save.
      _reverting = true;
      backToMap();
    };
    _name->onFocus = [this](bool gained) { focusChanged(gained); };
    layout->addWidget(_name, 1);
    _size = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary));
    layout->addWidget(_size);
    _delete = new BrindleIconButton(icons::trash);
    _delete->setObjectName(QString::fromStdString("delete-spawn-" + area.id()));
    _delete->setBoxSize(28);
    _delete->setIconSize(16);
    _delete->setOnPressed([this] { _spawns.commit(tabletop::SpawnAreaRemove({_area.id()})); });
    // A press on the button leaves the focus where it is, so it does not end typing in another
    // row.
    _delete->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_delete);
  }

  // The field may still report losing the focus while Qt takes the row apart.
  ~Row() override {
    // These callbacks capture the row, but the field is a child that QWidget's destructor deletes
    // later, when the row's own members are already gone.
    _name->onFocus = nullptr;
    _name->onEnter = nullptr;
    _name->onEscape = nullptr;
  }

  // Saves what is being typed (after the row has gone, and only while the spawns still take edits) and
  // lets go of the highlight; the row then ignores its field.
  void dispose() {
    if (_disposed) return;
    _disposed = true;
    if (!isAlive()) return;
    if (_name->hasFocus() && !_reverting) {
      const std::string id = _area.id();
      const QString typed = _name->text();
      TableSpawns* spawns = &_spawns;
      // Renaming at once would fire the areas' listener inside the rebuild or destructor that
      // called dispose. The lambda holds copies because the row may be deleted before it runs, and
      // it follows the raw pointer only after the flag shows the spawns are alive.
      QTimer::singleShot(0, qApp, [spawns, alive = _alive, id, typed] {
        const std::shared_ptr<const bool> live = alive.lock();
        if (!live || !*live) return;
        // Looked up again by id, so the name of an area deleted in the meantime is dropped.
        if (const std::optional<SpawnArea> area = spawns->byId(id)) spawns->rename(*area, typed);
      });
    }
    // The highlight is shared by the rows, so it is cleared only while it still names this one.
    if (_spawns.highlightId().value() == _area.id()) _spawns.highlightId().set(std::nullopt);
  }

  const std::string& id() const { return _area.id(); }

  void showArea(const SpawnArea& area, const QString& label, const QString& size, bool selected) {
    // Comes first because storedName reads it, and later clicks and hovers use its rectangle.
    _area = area;
    _selected = selected;
    _name->setPlaceholderText(label);
    // Typing is never overwritten; a name changed elsewhere shows once the field is left.
    if (!_name->hasFocus()) _name->setText(storedName());
    _size->setText(size);
    // A label can be a name from another GM, so plainTooltip escapes it and angle brackets show as
    // text.
    _delete->setTooltip(plainTooltip(QStringLiteral("Delete ") + label));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_selected && !_hovered) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // A row that is both selected and hovered gets the selected fill.
    painter.fillPath(shape, _selected ? palette::focus : palette::hover);
  }
  void enterEvent(QEnterEvent* event) override {
    QWidget::enterEvent(event);
    hover(true);
  }
  void leaveEvent(QEvent* event) override {
    QWidget::leaveEvent(event);
    hover(false);
  }
  // Accepting the press keeps it from the panel behind and makes Qt send the matching release to
  // this row.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // Letting go outside the row cancels the click.
    if (rect().contains(event->position().toPoint())) select();
  }

 private:
  // An expired pointer and a flag that reads false both mean the spawns have ended.
  bool isAlive() const {
    const std::shared_ptr<const bool> live = _alive.lock();
    return live && *live;
  }

  // A name from another GM may be longer than this table lets anyone type: it is shown cut to whole
  // characters, so the field can still be edited.
  QString storedName() const {
    return _area.name() ? TableSpawns::fitName(QString::fromStdString(*_area.name())) : QString();
  }

  // Runs for a click on the row and also when its name field gains the focus, so starting to type
  // can switch the tool and move the camera.
  void select() {
    if (_disposed || !isAlive()) return;
    ToolController& tools = _game.tools();
    if (tools.activeId() != "spawn") tools.activate("spawn");
    _spawns.selectedId().set(_area.id());
    const TabletopCamera& camera = _game.tabletopCamera();
    const tabletop::WorldRect seen = camera.state().visibleWorldBoundsIn(camera.insets());
    const tabletop::WorldRect& rect = _area.rect();
    // The whole rectangle has to be in view. With (0, 0) to (800, 600) visible, an area from 70 to
    // 140 on both axes leaves the camera alone, while one from 700 to 900 across sticks out on the
    // right and is centred.
    const bool inside = rect.left() >= seen.left() && rect.right() <= seen.right() && rect.top() >= seen.top() &&
                        rect.bottom() <= seen.bottom();
    if (!inside) _game.lookAt(rect.center());
  }

  // The row's own look is updated before the check, so it follows the pointer even when the spawns
  // have ended.
  void hover(bool on) {
    _hovered = on;
    _name->setRowHovered(on);
    update();
    if (_disposed || !isAlive()) return;
    if (on) {
      _spawns.highlightId().set(_area.id());
    } else if (_spawns.highlightId().value() == _area.id()) {
      _spawns.highlightId().set(std::nullopt);
    }
  }

  // Gives the keyboard to the table if it is visible, in this window and willing to take focus.
  // Otherwise clearFocus still produces the focus loss that saving and reverting depend on.
  void backToMap() {
    QWidget* table = TabletopFocus::maybeOf(this);
    if (table && table->isVisible() && table->window() == window() && table->focusPolicy() != Qt::NoFocus) {
      table->setFocus(Qt::OtherFocusReason);
    }
    if (_name->hasFocus()) _name->clearFocus();
  }

  void focusChanged(bool gained) {
    update();
    if (_disposed || !isAlive()) return;
    if (gained) {
      select();
      return;
    }
    if (_reverting) {
      // Cleared at once, so Esc covers a single focus loss and the next one saves again.
      _reverting = false;
      _name->setText(storedName());
      return;
    }
    // Leaving a field untouched keeps the stored name, even one longer than it shows.
    if (_name->text() == storedName()) return;
    // The list may have changed during typing, so the current area is fetched by id; if it has
    // gone, the text is discarded.
    if (const std::optional<SpawnArea> area = _spawns.byId(_area.id())) _spawns.rename(*area, _name->text());
  }

  TabletopGame& _game;
  TableSpawns& _spawns;
  std::weak_ptr<const bool> _alive;
  // A copy, so it stays valid when the list it came from is replaced.
  SpawnArea _area;
  NameField* _name = nullptr;
  QLabel* _size = nullptr;
  BrindleIconButton* _delete = nullptr;
  bool _selected = false;
  bool _hovered = false;
  bool _reverting = false;
  bool _disposed = false;
};

// ---- The panel

SpawnPanel::SpawnPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game) {
  _spawnsAlive = game.spawns().alive();
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  column->addWidget(styledLabel(QStringLiteral("Spawn areas"), text.titleMedium.withColor(palette::onSurface)));
  auto* snap = new SnapToGridRow(game.toolContext(), std::nullopt);
  // Using the switch then leaves the focus in a name field. The search is recursive but does not
  // cover the snap row itself.
  for (QWidget* child : snap->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  column->addWidget(snap);
  _hint = styledLabel(QString(), text.bodySmall.withColor(palette::secondary));
  _hint->setObjectName(QStringLiteral("spawn-hint"));
  _hint->setWordWrap(true);
  column->addWidget(_hint);
  _rowsLayout = new QVBoxLayout;
  _rowsLayout->setContentsMargins(0, 0, 0, 0);
  _rowsLayout->setSpacing(2);
  column->addLayout(_rowsLayout);
  column->addStretch(1);

  TableSpawns& spawns = game.spawns();
  _areasListening = spawns.areas().listen([this](const tabletop::SpawnAreaList&) { rebuild(); });
  _selectionListening = spawns.selectedId().listen([this](const std::optional<std::string>&) { rebuild(); });
  _sceneListening = game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { rebuild(); });
  // Fills the panel with whatever areas the table already has when it opens.
  rebuild();
}

SpawnPanel::~SpawnPanel() {
  // Has to run here, while the rows and their focused field still exist; QWidget's destructor
  // deletes them afterwards.
  for (Row* row : _rows) row->dispose();
}

// With 70 units to a cell, a 140 by 105 rectangle gives "2 × 1.5 cells". Both sides are divided by
// cellSize, so it must not be zero.
QString SpawnPanel::sizeText(const tabletop::WorldRect& rect, double cellSize) {
  return spawnCells(rect.width() / cellSize) + QStringLiteral(" \u00D7 ") + spawnCells(rect.height() / cellSize) +
         QStringLiteral(" cells");
}

void SpawnPanel::rebuild() {
  const std::shared_ptr<const bool> live = _spawnsAlive.lock();
  if (!live || !*live) return;
  TableSpawns& spawns = _game.spawns();
  // Refers into the current list, so nothing below may replace the areas. Disposing a row respects
  // this by only queuing its rename.
  const std::vector<SpawnArea>& areas = *spawns.areas().value();
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  // Having areas outranks the vision mode, which matters only for an empty list.
  if (!areas.empty()) {
    _hint->setText(QStringLiteral("Players place their tokens in these."));
  } else if (scene && scene->vision().mode() == tabletop::VisionMode::dynamic) {
    _hint->setText(QStringLiteral("With vision on, players can only place their tokens in a spawn area."));
  } else {
    _hint->setText(QStringLiteral("None: players place their tokens anywhere not under fog. Draw one to keep them to it."));
  }
  const double cell = scene ? scene->grid().cellSize() : spawnPanelCell;
  const std::optional<std::string>& selected = spawns.selectedId().value();

  // Each reused row is set to null in _rows, so what remains there belongs to areas that have
  // gone. With rows a, b and c and a deleted, b and c move to kept and a is left over.
  std::vector<Row*> kept;
  kept.reserve(areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const SpawnArea& area = areas[i];
    Row* row = nullptr;
    for (Row*& existing : _rows) {
      if (existing != nullptr && existing->id() == area.id()) {
        row = existing;
        existing = nullptr;
        break;
      }
    }
    // Has no parent yet; adding it to the layout below makes it a child of the panel.
    if (row == nullptr) row = new Row(_game, area);
    // Kept rows are refreshed too, because the label depends on the position: once the first of
    // three areas goes, an unnamed "Area 3" becomes "Area 2".
    row->showArea(area, TableSpawns::fitName(QString::fromStdString(area.label(i))), sizeText(area.rect(), cell), area.id() == selected);
    kept.push_back(row);
  }
  // A row may be running its own delete button: it goes once that has returned.
  for (Row* gone : _rows) {
    if (gone == nullptr) continue;
    // Must come before hide, since hiding a focused field makes it lose the focus, and only a
    // disposed row ignores that.
    gone->dispose();
    _rowsLayout->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
  }
  _rows = std::move(kept);
  // All rows leave the layout before any is added back, so they end in list order. They stay
  // children of the panel throughout, which lets a focused field keep its focus.
  for (Row* row : _rows) _rowsLayout->removeWidget(row);
  for (Row* row : _rows) {
    _rowsLayout->addWidget(row);
    row->setVisible(true);
  }
}

}  // namespace app
