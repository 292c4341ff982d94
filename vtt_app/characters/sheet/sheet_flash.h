#pragma once
// Naming one sheet row once so that it scrolls into view (200 ms) and flashes (600 ms). Each `SheetFlash` is
// a new object and is compared by identity: two flashes of one row both flash, and a rebuild without a new
// flash never does. A flash whose row is not built yet waits for it.
//
//   SheetFlashScope::provide(*page, std::make_shared<const SheetFlash>(SheetFlash{given.entryId}),
//                            [this] { clearFlash(); });
//   layout->addWidget(new SheetRowFlash(item.id, itemRow));
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "vtt_app/ui/sheet/sheet_scope.h"

class QVariantAnimation;

namespace app::characters {

struct SheetFlash {
  QString rowId;
};

class SheetFlashScope : public SheetScope {
  Q_OBJECT

 public:
  // Places the scope (or updates it) over the rows inside `scope`; rows hear of it only when `flash` is another
  // object than before. `onShown` is what a row calls once it has taken the flash.
  static void provide(QWidget& scope, std::shared_ptr<const SheetFlash> flash, std::function<void()> onShown);
  static SheetFlashScope* of(const QWidget* widget);

  const std::shared_ptr<const SheetFlash>& flash() const { return _flash; }
  void shown() const {
    if (_onShown) _onShown();
  }
  // The flash taken: rows hear it is gone, and nothing is rebuilt.
  void clear();

 private:
  friend class SheetScope;
  explicit SheetFlashScope(QWidget* scope) : SheetScope(scope) {}

  std::shared_ptr<const SheetFlash> _flash;
  std::function<void()> _onShown;
};

class SheetRowFlash : public QWidget {
  Q_OBJECT

 public:
  // The child is taken.
  SheetRowFlash(QString rowId, QWidget* child, QWidget* parent = nullptr);

  // 1 when the flash starts, easing out to 0 over 600 ms.
  double fade() const { return _fade; }
  // The wash drawn under the row while it flashes, or null.
  QWidget* wash() const { return _wash; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void check();
  void take();
  void scrollIntoView(bool reduced);
  void setFade(double fade);

  QString _rowId;
  std::shared_ptr<const SheetFlash> _last;
  double _fade = 0;
  bool _waitsForShow = false;
  QWidget* _wash = nullptr;
  QVariantAnimation* _fading = nullptr;
};

}  // namespace app::characters
