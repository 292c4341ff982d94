#pragma once
// The live table's part of what is on the table: the cover over a player's map (and over the GM's while
// the GM previews), the GM's on-table chip in the top bar, and the covered table's keys. It follows the
// on-table record of the campaign's state; the GM's preview ends when the record goes, on a scene switch
// and on Esc.
//
//   _picture = std::make_unique<TablePictureHost>(*this);   // before the table view, which takes its cover
#include <QPointer>

#include "vtt_app/book/table_cover.h"
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_protocol/table_show.h"

class QWidget;

namespace app {

class OnTableChip;
class SceneTableScreen;

class TablePictureHost {
 public:
  explicit TablePictureHost(SceneTableScreen& table);
  ~TablePictureHost();

  // Follows the campaign's state from now on; called once the table view holds the cover.
  void start();
  // The cover, handed to the table view, which places it over the map.
  TableCover* cover() const { return _cover.data(); }
  // The top bar's place for the chip (the GM's; empty for a player).
  QWidget* chipSlot();
  // The chip while it shows, else none.
  OnTableChip* chip() const { return _chip; }
  TablePictureController& controller() { return _controller; }

  // Whether the table is covered now: a player's while something is on the table, the GM's while previewing.
  bool covered() const { return _covered; }
  bool previewing() const { return _previewing; }
  void setPreviewing(bool previewing);
  // The GM showed another scene: the preview ends.
  void sceneSwitched();

 private:
  void follow();
  void refreshChip(const std::optional<protocol::OnTableDto>& record);
  void takeDown();

  SceneTableScreen& _table;
  TablePictureController _controller;
  QPointer<TableCover> _cover;  // owned by the table view once placed; goes with the host
  QPointer<QWidget> _slot;
  OnTableChip* _chip = nullptr;
  bool _previewing = false;
  bool _covered = false;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace app
