#pragma once
// The right page's tab strip: the labels 20 apart in a 40-high row that scrolls sideways when it does not
// fit, a 1 px rule under it; the current tab bold in the light colour over a 2 px gold underline, the
// others muted. Each tab is keyed "<prefix>-<label in lower case>" and is a selectable item for assistive
// technology. It keeps no choice: `setSelected` shows one, a click calls `onSelect`.
//
//   auto* tabs = new SheetTabs({"Actions", "Features", "Gear", "About"}, 0, [this](int i) { choose(i); });
//   tabs->setSelected(2);
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;

namespace app {
class BrindlePress;
}  // namespace app

namespace app::characters {

class SheetTabs : public QWidget {
  Q_OBJECT

 public:
  SheetTabs(std::vector<QString> labels, int selected, std::function<void(int)> onSelect,
            QString keyPrefix = QStringLiteral("sheet-tab"), QWidget* parent = nullptr);

  // New labels rebuild the tabs; the same ones keep them (and the keyboard focus).
  void setLabels(std::vector<QString> labels);
  const std::vector<QString>& labels() const { return _labels; }
  void setSelected(int selected);
  int selected() const { return _selected; }
  // The tab views, left to right.
  const std::vector<BrindlePress*>& tabWidgets() const { return _tabs; }

  static constexpr int kHeight = 40;
  static constexpr int kGap = 20;
  static constexpr int kSidePadding = 24;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void refresh();

  std::vector<QString> _labels;
  int _selected;
  std::function<void(int)> _onSelect;
  QString _keyPrefix;
  QScrollArea* _scroll = nullptr;
  QWidget* _row = nullptr;
  std::vector<BrindlePress*> _tabs;
};

}  // namespace app::characters
