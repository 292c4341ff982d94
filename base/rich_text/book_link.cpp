#include "base/rich_text/book_link.h"

namespace base {

namespace {

constexpr std::string_view kBookScheme = "book:";
constexpr std::string_view kAreaPrefix = "area:";

}  // namespace

std::optional<BookLink> BookLink::parse(std::string_view address) {
  if (!address.starts_with(kBookScheme)) return std::nullopt;
  return BookLink(std::string(address.substr(kBookScheme.size())));
}

std::optional<std::string> BookLink::areaKey() const {
  if (!_target.starts_with(kAreaPrefix)) return std::nullopt;
  return _target.substr(kAreaPrefix.size());
}

std::optional<std::string> BookLink::anchor() const {
  if (_target.starts_with(kAreaPrefix)) return std::nullopt;
  return _target;
}

std::string BookLink::label() const { return areaKey().value_or(_target); }

}  // namespace base
