/*
 * Keeps the cover and the chip in step with the campaign's on-table record. A state change and a
 * preview change both end in follow(), which works out from the record, the role and the preview
 * flag whether the table is covered, then updates the cover, the chip and the view's key handler.
 * The constructor makes the cover, so it can be handed out before start() subscribes. The chip has
 * to wait until chipSlot() has built a slot for it.
 */
#include "vtt_app/scenes/table_picture_host.h"

#include <QHBoxLayout>
#include <QWidget>

#include "platform/state/detached_task.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/book/table_cover.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"

namespace app {

TablePictureHost::TablePictureHost(SceneTableScreen& table) : _table(table) {
  const std::optional<protocol::OnTableDto>& record = table.session().state().value().onTable();
  // A player's table opens covered when something is on it already.
  const bool covered = record.has_value() && !table.isGm();
  _cover = new TableCover(&table.container(), table.campaign().id(), _controller,
                          covered ? record : std::nullopt);
}

void TablePictureHost::start() {
  // A second call does nothing, so the state gets one listener.
  if (!_subscriptions.empty()) return;
  _subscriptions.push_back(
      _table.session().state().listen([this](const table_state::CampaignState&) { follow(); }));
  // Applies the record as it stands now, without waiting for the next change.
  follow();
}

TablePictureHost::~TablePictureHost() {
  // The cover's pictures hold the controller, which goes with the host.
  delete _cover.data();
  if (_chip) delete _chip;
}

QWidget* TablePictureHost::chipSlot() {
  if (!_slot) {
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("table-on-table-slot"));
    auto* row = new QHBoxLayout(slot);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _slot = slot;
    // A slot is built when the guarded pointer is null, so a chip from an earlier slot is
    // forgotten here and follow() makes one for the new slot if a record is up.
    _chip = nullptr;
    follow();
  }
  return _slot;
}

void TablePictureHost::setPreviewing(bool previewing) {
  if (previewing == _previewing) return;
  _previewing = previewing;
  follow();
}

void TablePictureHost::sceneSwitched() { setPreviewing(false); }

void TablePictureHost::follow() {
  const bool gm = _table.isGm();
  const std::optional<protocol::OnTableDto>& record = _table.session().state().value().onTable();
  // With no record there is nothing to preview, and the flag must not carry over to the next
  // picture.
  if (!record) _previewing = false;
  const bool covered = record.has_value() && (!gm || _previewing);
  _cover->setRecord(covered ? record : std::nullopt);
  if (gm) refreshChip(record);
  // A new record on a table already covered updates the cover and the chip above; the key handler
  // changes when covered flips.
  if (covered == _covered) return;
  _covered = covered;
  if (!_table.mounted()) return;
  TabletopScreen* view = &_table.tableView();
  if (!covered) {
    view->setCoveredKeys({});
    return;
  }
  // Every key goes to the picture; the GM's Esc ends the preview.
  view->setCoveredKeys([this, gm](const platform::KeyEvent& event) {
    if (gm && event.down && event.key == Qt::Key_Escape) {
      setPreviewing(false);
      return KeyResult::handled;
    }
    return _controller.handleKey(event) ? KeyResult::handled : KeyResult::ignored;
  });
}

void TablePictureHost::refreshChip(const std::optional<protocol::OnTableDto>& record) {
  // Nothing is lost by returning here: chipSlot() calls follow() again once the slot exists.
  if (!_slot) return;
  if (!record) {
    if (_chip) {
      _chip->hide();
      // The chip's own preview callback leads to follow(), so the chip is hidden now and freed
      // later from the event loop.
      _chip->deleteLater();
      _chip = nullptr;
    }
    return;
  }
  if (_chip) {
    _chip->setRecord(*record);
    _chip->setPreviewing(_previewing);
    return;
  }
  _chip = new OnTableChip(
      &_table.container(), _table.campaign().id(), *record, _previewing, [this] { setPreviewing(!_previewing); },
      [this] { takeDown(); }, _slot);
  // The top bar's controls leave the keyboard on the table.
  for (QWidget* child : _chip->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  _slot->layout()->addWidget(_chip);
  _chip->show();
}

void TablePictureHost::takeDown() {
  // Nobody waits for the result here; the cover and the chip go when the record leaves the state
  // and follow() runs.
  platform::detach(_table.book().tableShower().takeDown(&_table), "Taking the picture down", {});
}

}  // namespace app
