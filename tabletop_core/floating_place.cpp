#include "tabletop_core/floating_place.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "base/json_read.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

constexpr double compactWidth = 340;

double fraction(double offset, double free) { return free > 0 ? offset / free : 0; }

std::optional<double> finiteNumber(const base::Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::string optionalText(const std::optional<double>& value) { return value ? base::formatNumber(*value) : "null"; }

}  // namespace

FloatingPlace::FloatingPlace(bool docked, std::optional<double> x, std::optional<double> y, std::optional<double> w,
                             std::optional<double> h, bool compact, std::optional<double> expandedWidth)
    : _docked(docked),
      _x(x),
      _y(y),
      _w(w),
      _h(h),
      _compact(compact),
      _expandedWidth(compact ? expandedWidth : std::nullopt) {}

FloatingPlace FloatingPlace::of(const FloatingRect& rect, const ScreenSize& view, bool docked, bool compact,
                                std::optional<double> expandedWidth) {
  return FloatingPlace(docked, fraction(rect.left(), view.width() - rect.width()),
                       fraction(rect.top(), view.height() - rect.height()), rect.width(), rect.height(), compact,
                       expandedWidth);
}

FloatingRect FloatingPlace::rectIn(const ScreenSize& view, const FloatingRect& fallback,
                                   const ScreenSize& minimum) const {
  // A stored negative size (a damaged settings file) counts as no placement rather than failing.
  if (!isComplete() || *_w < 0 || *_h < 0) return fallback.clampTo(view, minimum);
  const FloatingRect size = FloatingRect(0, 0, *_w, *_h).clampTo(view, minimum);
  // A huge stored fraction can overflow to infinity; the largest finite value clamps to the same place.
  const auto place = [](double fraction, double free) {
    constexpr double largest = std::numeric_limits<double>::max();
    return std::clamp(fraction * free, -largest, largest);
  };
  return FloatingRect(place(*_x, view.width() - size.width()), place(*_y, view.height() - size.height()), size.width(),
                      size.height())
      .clampTo(view, minimum);
}

FloatingPlace FloatingPlace::movedTo(const FloatingRect& rect, const ScreenSize& view) const {
  return of(rect, view, _docked, _compact, _expandedWidth);
}

FloatingPlace FloatingPlace::withDocked(bool docked) const {
  FloatingPlace copy = *this;
  copy._docked = docked;
  return copy;
}

FloatingPlace FloatingPlace::compactIn(const ScreenSize& view, const FloatingRect& fallback,
                                       const ScreenSize& minimum) const {
  if (_compact) return *this;
  const FloatingRect r = rectIn(view, fallback, minimum);
  const FloatingRect narrow = r.resizedFromTopRight(view, minimum, compactWidth, r.height());
  return of(narrow, view, _docked, true, r.width());
}

FloatingPlace FloatingPlace::expandIn(const ScreenSize& view, const FloatingRect& fallback,
                                      const ScreenSize& minimum) const {
  if (!_compact) return *this;
  const FloatingRect r = rectIn(view, fallback, minimum);
  const double width = std::max(_expandedWidth.value_or(fallback.width()), r.width());
  const FloatingRect wide = r.resizedFromTopRight(view, minimum, width, r.height());
  return of(wide, view, _docked, false);
}

base::Json FloatingPlace::toJson() const {
  base::Json json = base::Json::object();
  json["docked"] = _docked;
  if (_x) json["x"] = base::jsonNumber(*_x, "x");
  if (_y) json["y"] = base::jsonNumber(*_y, "y");
  if (_w) json["w"] = base::jsonNumber(*_w, "w");
  if (_h) json["h"] = base::jsonNumber(*_h, "h");
  if (_compact) {
    json["compact"] = true;
    if (_expandedWidth) json["ew"] = base::jsonNumber(*_expandedWidth, "expandedWidth");
  }
  return json;
}

FloatingPlace FloatingPlace::fromJson(const base::Json& json) {
  if (!json.is_object()) return FloatingPlace();
  const auto docked = json.find("docked");
  const bool isDocked = !(docked != json.end() && docked->is_boolean() && !docked->get<bool>());
  FloatingPlace place(isDocked, finiteNumber(json, "x"), finiteNumber(json, "y"), finiteNumber(json, "w"),
                      finiteNumber(json, "h"));
  const auto compact = json.find("compact");
  if (place.isComplete() && compact != json.end() && compact->is_boolean() && compact->get<bool>()) {
    place._compact = true;
    place._expandedWidth = finiteNumber(json, "ew");
  }
  return place;
}

std::string FloatingPlace::toString() const {
  std::string text = "FloatingPlace(docked: " + std::string(_docked ? "true" : "false") + ", x: " + optionalText(_x) +
                     ", y: " + optionalText(_y) + ", " + optionalText(_w) + " × " + optionalText(_h);
  if (_compact) text += ", compact from " + optionalText(_expandedWidth) + " wide";
  return text + ")";
}

std::ostream& operator<<(std::ostream& out, const FloatingPlace& place) { return out << place.toString(); }

}  // namespace tabletop
