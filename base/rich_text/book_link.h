#pragma once
// A link into the campaign's adventure book: a section anchor, or "area:" followed by an area key. In the
// editor's document it is a link whose address is "book:" followed by the target.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class BookLink {
 public:
  explicit BookLink(std::string target) : _target(std::move(target)) {}

  // The link of an address that starts with "book:" (the rest, possibly empty, is the target); none for
  // any other address.
  static std::optional<BookLink> parse(std::string_view address);

  const std::string& target() const { return _target; }
  std::string href() const { return "book:" + _target; }
  std::optional<std::string> areaKey() const;
  std::optional<std::string> anchor() const;
  // What the link shows when no label was written: the area key, else the target.
  std::string label() const;

  friend bool operator==(const BookLink&, const BookLink&) = default;

 private:
  std::string _target;
};

}  // namespace base

template <>
struct std::hash<base::BookLink> {
  std::size_t operator()(const base::BookLink& link) const noexcept { return std::hash<std::string>{}(link.target()); }
};
