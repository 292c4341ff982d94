#pragma once
// A free panel beside an anchor widget, in the overlay above the page: the menus' frame, motion, position
// rule and closing on outside presses, window changes and scrolls, with its own rule for the side and no
// height cap but the room there. The panel takes the focus when it opens and closes on Esc; when it closes
// with the focus inside, the focus goes back to the anchor.
//
//   auto* popover = new BrindlePopover(button, new HitPointEditor(...));
//   button->setOnTap([popover] { popover->toggle(); });
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "vtt_app/ui/brindle_menu.h"

namespace app {

class BrindlePopover : public BrindleAnchoredSurface {
  Q_OBJECT

 public:
  // Takes ownership of `content`; the anchor is the parent.
  BrindlePopover(QWidget* anchor, QWidget* content, const BrindleMenuStyle& style = BrindleMenuStyle::standard());
  ~BrindlePopover() override;

  // The content scrolls vertically inside the panel.
  void setScrollable(bool scrollable) { _scrollable = scrollable; }
  // The panel would rather open above; with `heightNeeded`, whenever that much room is there.
  void setPreferAbove(bool preferAbove, std::optional<int> heightNeeded = std::nullopt);
  // Called when the panel starts to close, once per closing.
  void setOnClosing(std::function<void()> onClosing) { _onClosing = std::move(onClosing); }

  QWidget* content() const { return _content.get(); }

  // The side the panel takes beside `anchor` in an overlay of `overlaySize`, and the room there.
  static BrindleMenuPlacement place(const QRect& anchor, const QSize& overlaySize, bool preferAbove,
                                    std::optional<int> heightNeeded,
                                    const BrindleMenuStyle& style = BrindleMenuStyle::standard());

 protected:
  BrindleMenuSurface* buildSurface(Overlay& overlay) override;
  void shown() override;
  void closing() override;
  void hidden(BrindleMenuSurface& surface) override;

 private:
  void focusPanel();

  std::unique_ptr<QWidget> _content;
  bool _scrollable = false;
  bool _preferAbove = false;
  std::optional<int> _heightNeeded;
  std::function<void()> _onClosing;
  QPointer<QWidget> _lastFocus;
};

}  // namespace app
