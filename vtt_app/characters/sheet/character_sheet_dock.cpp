/*
 * Hosts a character sheet at the table's side or inside a floating panel and keeps it in step with
 * the table. The fields are turned into a sheet configuration by `configFor`, and `feed` hands a
 * fresh one to the sheet whenever a watched value, the fields or the docked width changes. A
 * missing panel width means docked; then the sheet sits in a box with a fixed width, which `place`
 * rebuilds when the window crosses the size limit. New fields are stored first, then the sheet is
 * swapped if needed, then the listeners are renewed and the sheet is fed.
 */
#include "vtt_app/characters/sheet/character_sheet_dock.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/ui/palette.h"

namespace app::characters {

namespace {

// The docked sheet's box: the panel colour with a one-pixel border on its right edge.
class SheetDockBox final : public QWidget {
 public:
  explicit SheetDockBox(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surfaceContainer);
    // The last pixel column stays visible because the box's layout keeps a right margin of 1.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette::outline);
  }
};

}  // namespace

CharacterSheetDock::CharacterSheetDock(platform::ProviderContainer& container, SheetDockFields fields, QWidget* parent)
    : QWidget(parent), _container(container), _fields(std::move(fields)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Created without a parent; `place` or the layout below takes it in.
  _sheet = new CharacterSheetSpread(_container, configFor(_fields, dockWidth()));
  if (isDocked()) {
    _box = new SheetDockBox(this);
    _box->setObjectName(QStringLiteral("sheet-dock"));
    auto* inside = new QVBoxLayout(_box);
    inside->setContentsMargins(0, 0, 1, 0);
    layout->addWidget(_box);
    place();
  } else {
    _sheet->setObjectName(QStringLiteral("floating-sheet-body-") + _fields.characterId);
    layout->addWidget(_sheet);
  }
  listen();
}

void CharacterSheetDock::place() {
  const int width = dockWidth();
  // Deleting a widget deletes its children, so the sheet is taken out of the old slide first.
  // Without this, a mere change of width would destroy the sheet along with its state.
  _sheet->setParent(nullptr);
  delete _slide;
  _slide = new DockSlideIn(width, _sheet, _box);
  _box->layout()->addWidget(_slide);
  _box->setFixedWidth(width);
  setFixedWidth(width);
  // `feed` and the resize filter compare against this, so the slide is rebuilt only when the width
  // really changes.
  _placedWidth = width;
}

int CharacterSheetDock::widthIn(const QWidget* context) {
  const QWidget* window = context ? context->window() : nullptr;
  return window && window->width() >= 1500 ? 900 : 480;
}

// Reads each source's value once, as it is now. Later changes reach the sheet only through another
// call, which is why the dock listens and feeds.
CharacterSheetConfig CharacterSheetDock::configFor(const SheetDockFields& fields, int width) {
  const bool docked = !fields.width;
  std::optional<SheetInitiative> initiative;
  if (fields.initiative) {
    initiative = SheetInitiative{.rolled = fields.initiative->rolled,
                                 .awaited = fields.initiative->awaited ? fields.initiative->awaited->value()
                                                                       : std::set<QString>()};
  }
  std::function<void()> placeToken;
  // Copies the action and the id, so the callback stays bound to this character whatever fields
  // come later.
  if (fields.onPlaceToken) placeToken = [place = fields.onPlaceToken, id = fields.characterId] { place(id); };
  // Docked, 480 is narrow and 900 is not; floating, 899 is narrow and 900 is not. Pop-out and the
  // close button belong to the docked form, expand and compact to the floating one.
  return {.home = CharacterHome::inCampaign(fields.campaign),
          .characterId = fields.characterId,
          .onClose = fields.onClose,
          .onPopOut = docked ? fields.onPopOut : std::function<void()>(),
          .onExpand = docked ? std::function<void()>() : fields.onExpand,
          .showClose = docked,
          .narrow = docked ? width == 480 : width < 900,
          .compact = !docked && fields.compact,
          .onPlaceToken = std::move(placeToken),
          .titlePage = false,
          .onTurn = fields.turn && fields.turn->value() == fields.characterId,
          .marked = fields.markedSource ? fields.markedSource->value() : std::vector<tabletop::TokenCondition>(),
          .isDead = fields.deadSource && fields.deadSource->value(),
          .initiative = std::move(initiative),
          .placedCompanions = fields.placedCompanions,
          .onToggleCompanion = fields.onToggleCompanion,
          .conditionMarks = fields.conditionMarks,
          .describeError = fields.describeError};
}

int CharacterSheetDock::dockWidth() const { return _fields.width.value_or(widthIn(this)); }

void CharacterSheetDock::setFields(SheetDockFields fields) {
  // Compared before the old fields are overwritten on the next line.
  const bool other = fields.characterId != _fields.characterId || fields.campaign.id() != _fields.campaign.id();
  _fields = std::move(fields);
  if (other) {
    // Keyed by the character: a new sheet, whose tab, flash and extra damage start afresh.
    auto* fresh = new CharacterSheetSpread(_container, configFor(_fields, dockWidth()));
    if (isDocked()) {
      delete _sheet;
      // Must be set before `place`, which puts whatever `_sheet` points to into the new slide.
      _sheet = fresh;
      place();
    } else {
      fresh->setObjectName(QStringLiteral("floating-sheet-body-") + _fields.characterId);
      // `replaceWidget` hands back the old layout item, which the caller owns. Deleting it does
      // not delete the widget, so the old sheet goes separately.
      delete layout()->replaceWidget(_sheet, fresh);
      delete _sheet;
      _sheet = fresh;
    }
  }
  listen();
  feed();
}

void CharacterSheetDock::listen() {
  // Drops the previous subscriptions first, or a source replaced by `setFields` would go on
  // feeding the sheet.
  _listening.clear();
  const auto fed = [this](const auto&) { feed(); };
  if (_fields.turn) _listening.push_back(_fields.turn->listen(fed));
  if (_fields.markedSource) _listening.push_back(_fields.markedSource->listen(fed));
  if (_fields.deadSource) _listening.push_back(_fields.deadSource->listen(fed));
  if (_fields.initiative && _fields.initiative->awaited) _listening.push_back(_fields.initiative->awaited->listen(fed));
}

void CharacterSheetDock::feed() {
  // Placed before configuring, so the narrow flag and the real width agree. A floating sheet has
  // no box and skips this.
  if (_box && dockWidth() != _placedWidth) place();
  _sheet->setConfiguration(configFor(_fields, dockWidth()));
}

void CharacterSheetDock::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window is settled only once the dock is shown, so the filter is installed here and moves
  // along if the dock turns up in another window.
  if (!_box || _window == window()) return;
  if (_window) _window->removeEventFilter(this);
  _window = window();
  _window->installEventFilter(this);
  feed();
}

bool CharacterSheetDock::eventFilter(QObject* watched, QEvent* event) {
  // The docked width follows the window's.
  if (watched == _window && event->type() == QEvent::Resize && dockWidth() != _placedWidth) feed();
  return QWidget::eventFilter(watched, event);
}

}  // namespace app::characters
