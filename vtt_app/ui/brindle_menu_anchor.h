#pragma once
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "vtt_app/ui/brindle_anchored_surface.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_menu_list.h"

namespace app {

// The state of an anchor's menu. An opening while one of Enter, numpad Enter, Space and the up and down
// arrows is held on the anchor is a keyboard one.
class BrindleMenuAnchor : public BrindleAnchoredSurface {
  Q_OBJECT

 public:
  BrindleMenuAnchor(QWidget* anchor, std::vector<BrindleMenuEntry> entries,
                    const BrindleMenuStyle& style = BrindleMenuStyle::standard());

  void setEntries(std::vector<BrindleMenuEntry> entries) { _entries = std::move(entries); }
  const std::vector<BrindleMenuEntry>& entries() const { return _entries; }
  // Called with a picked item's value, after the menu started closing and the anchor has the focus back.
  void setOnSelected(std::function<void(const QVariant&)> onSelected) { _onSelected = std::move(onSelected); }
  // Items it holds for show the lozenge and are the first highlight.
  void setIsChecked(std::function<bool(const QVariant&)> isChecked) { _isChecked = std::move(isChecked); }
  void setItemHeight(int height) { _itemHeight = height; }
  int itemHeight() const { return _itemHeight; }
  // The menu is at least as wide as the anchor (else at least 140).
  void setMatchAnchorWidth(bool match) { _matchAnchorWidth = match; }

  BrindleMenuList* list() const { return _list; }

 protected:
  BrindleMenuSurface* buildSurface(Overlay& overlay) override;
  void shown() override;
  void hidden(BrindleMenuSurface& surface) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pick(const QVariant& value);
  void dismiss();

  std::vector<BrindleMenuEntry> _entries;
  std::function<void(const QVariant&)> _onSelected;
  std::function<bool(const QVariant&)> _isChecked;
  int _itemHeight = 32;
  bool _matchAnchorWidth = false;
  QPointer<BrindleMenuList> _list;
  bool _openKeyHeld = false;
};

}  // namespace app
