#pragma once
// The uses of one limited thing as pips: the unspent ones first, then the spent ones, and "<left> / <max>".
// Up to 10 uses are pips ("<prefix>-pip-<i>"; pressing a left one spends one, a spent one gets one back);
// more are the count between "Use one" and "Get one back". Without `onChanged` it only shows.
//
//   row->addWidget(new UsePips(3, 1, "resource-rage", [this](int used) { spend(used); }));
#include <QString>
#include <QWidget>
#include <functional>

namespace app::characters {

class UsePips : public QWidget {
  Q_OBJECT

 public:
  UsePips(int maximum, int used, QString keyPrefix, std::function<void(int used)> onChanged = {},
          QWidget* parent = nullptr);

  int left() const;
  QString countText() const;

 private:
  int _maximum;
  int _used;
  std::function<void(int)> _onChanged;
};

}  // namespace app::characters
