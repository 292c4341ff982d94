#pragma once
// A dot or a small count over another view's top end corner: unread chat, a pending request. The child is
// laid out as it is; the badge is drawn over it without clipping (a count reaches 4 px above the child and
// 6 px beyond its end edge), so it is a sibling above the badge in the same parent.
//
//   auto* badge = new BrindleBadge(chatButton, parent);
//   badge->setLabel(QStringLiteral("3"));
//   badge->setShow(unread > 0);
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleBadgeStyle {
  QColor color;  // the default fill
  int dot = 7;
  int pillHeight = 14;
  int pillMinWidth = 14;
  int pillPadding = 3;   // left and right of the label
  int pillRise = 4;      // above the child's top edge
  int pillOverhang = 6;  // beyond the child's end edge
  TextStyle label;
  QColor onDanger, onGold, onOther;  // the label's colour on a red fill, a gold fill and any other
  QColor danger, gold;

  static const BrindleBadgeStyle& standard();
};

class BrindleBadgeMark;

class BrindleBadge : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleBadge(QWidget* child, QWidget* parent = nullptr,
                        const BrindleBadgeStyle& style = BrindleBadgeStyle::standard());
  ~BrindleBadge() override;

  void setShow(bool show);
  bool isShown() const { return _show; }
  // A count or a short word in a pill; none for a dot.
  void setLabel(std::optional<QString> label);
  const std::optional<QString>& label() const { return _label; }
  void setColor(QColor color);
  const QColor& color() const { return _color; }
  QColor labelColor() const;

  QWidget* child() const { return _child; }
  // The mark drawn over the child, in the badge's parent; hidden while there is nothing to show.
  QWidget* mark() const;
  // Where the mark lies, in this badge's coordinates (it may reach outside them).
  QRect markGeometry() const;

 protected:
  bool event(QEvent* event) override;

 private:
  friend class BrindleBadgeMark;
  void place();

  BrindleBadgeStyle _style;
  QPointer<QWidget> _child;
  QPointer<BrindleBadgeMark> _mark;
  bool _show = false;
  std::optional<QString> _label;
  QColor _color;
};

}  // namespace app
