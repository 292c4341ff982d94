#include "tabletop_core/selection.h"

#include <algorithm>
#include <ostream>

namespace tabletop {

const Selection Selection::empty;

Selection Selection::only(std::string id) { return Selection(std::vector<std::string>{std::move(id)}); }

Selection Selection::add(std::string_view id) const {
  const std::ptrdiff_t at = recency(id);
  if (at == static_cast<std::ptrdiff_t>(_ids->size()) - 1 && at >= 0) return *this;
  std::vector<std::string> ids;
  ids.reserve(_ids->size() + 1);
  for (const std::string& held : *_ids) {
    if (held != id) ids.push_back(held);
  }
  ids.emplace_back(id);
  return Selection(std::move(ids));
}

Selection Selection::remove(std::string_view id) const {
  return where([&](const std::string& held) { return held != id; });
}

Selection Selection::toggle(std::string_view id) const { return contains(id) ? remove(id) : add(id); }

Selection Selection::where(const std::function<bool(const std::string&)>& test) const {
  std::vector<std::string> kept;
  kept.reserve(_ids->size());
  for (const std::string& id : *_ids) {
    if (test(id)) kept.push_back(id);
  }
  if (kept.size() == _ids->size()) return *this;
  return Selection(std::move(kept));
}

std::optional<std::string> Selection::primary() const {
  if (_ids->empty()) return std::nullopt;
  return _ids->back();
}

std::ptrdiff_t Selection::recency(std::string_view id) const {
  const auto found = std::ranges::find(*_ids, id);
  return found == _ids->end() ? -1 : found - _ids->begin();
}

std::string Selection::toString() const {
  std::string text = "Selection([";
  for (std::size_t i = 0; i < _ids->size(); ++i) {
    if (i > 0) text += ", ";
    text += (*_ids)[i];
  }
  return text + "])";
}

std::ostream& operator<<(std::ostream& out, const Selection& selection) { return out << selection.toString(); }

}  // namespace tabletop
