#include "tabletop_core/view_insets.h"

#include <algorithm>
#include <ostream>

#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

ViewInsets::ViewInsets(double left, double top, double right, double bottom)
    : _left(base::requireNonNegative("left", left)),
      _top(base::requireNonNegative("top", top)),
      _right(base::requireNonNegative("right", right)),
      _bottom(base::requireNonNegative("bottom", bottom)) {}

ScreenSize ViewInsets::uncovered(const ScreenSize& viewport) const {
  return ScreenSize(std::max(0.0, viewport.width() - _left - _right),
                    std::max(0.0, viewport.height() - _top - _bottom));
}

ScreenPoint ViewInsets::centerIn(const ScreenSize& viewport) const {
  const ScreenSize free = uncovered(viewport);
  return {std::min(_left, viewport.width()) + free.width() / 2, std::min(_top, viewport.height()) + free.height() / 2};
}

std::string ViewInsets::toString() const {
  return "ViewInsets(left: " + base::formatNumber(_left) + ", top: " + base::formatNumber(_top) +
         ", right: " + base::formatNumber(_right) + ", bottom: " + base::formatNumber(_bottom) + ")";
}

std::ostream& operator<<(std::ostream& out, const ViewInsets& insets) { return out << insets.toString(); }

}  // namespace tabletop
