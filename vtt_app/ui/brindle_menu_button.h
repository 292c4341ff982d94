#pragma once
// An icon button (or a text) that opens a menu of its own.
#include <QColor>
#include <QMargins>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_pressable.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleMenuButtonStyle {
  QColor icon, text, disabled;
  TextStyle label;
  int iconSize = 20;
  int iconBox = 32;  // an icon up to 24 sits in a square this big
  int minIconPadding = 4;
  QMargins textPadding{6, 2, 6, 2};

  static const BrindleMenuButtonStyle& standard();
};

// An icon button (or a text) that opens a menu.
class BrindleMenuButton : public BrindlePressable {
  Q_OBJECT

 public:
  BrindleMenuButton(char32_t icon, std::vector<BrindleMenuEntry> entries, QWidget* parent = nullptr,
                    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard());
  BrindleMenuButton(QString text, std::vector<BrindleMenuEntry> entries, QWidget* parent = nullptr,
                    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard());

  BrindleMenuAnchor& menu() { return *_menu; }
  void setOnSelected(std::function<void(const QVariant&)> onSelected) { _menu->setOnSelected(std::move(onSelected)); }
  // The entry with this value is the checked one.
  void setValue(std::optional<QVariant> value);
  void setTooltip(const QString& tooltip);
  void setEnabledButton(bool enabled);
  void setIconSize(int size);
  // An icon button's glyph and its tint (none: the style's colour).
  void setIcon(char32_t icon);
  void setIconColor(std::optional<QColor> color);
  // Opens the menu, if the button is shown.
  void open();

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  BrindleMenuButtonStyle _style;
  std::optional<char32_t> _icon;
  std::optional<QColor> _iconColor;
  QString _text;
  int _iconSize;
  BrindleMenuAnchor* _menu = nullptr;
};

}  // namespace app
