#pragma once
// A record that is one of several kinds, kept in shared storage: copies share the record, `as<Kind>()` asks
// for one kind and `visit` dispatches over all of them. Content's effect records derive from it.
//
//   class Effect : public base::SharedVariant<ResourceEffect, SenseEffect, ...> {
//    public:
//     using SharedVariant::SharedVariant;
//   };
//   if (const auto* sense = effect.as<SenseEffect>()) ...
#include <type_traits>
#include <utility>
#include <variant>

#include "base/shared.h"

namespace base {

template <class... Kinds>
class SharedVariant {
 public:
  using Variant = std::variant<Kinds...>;

  template <class Record>
  requires std::is_constructible_v<Variant, Record> SharedVariant(Record record)  // NOLINT: each record is one
      : _value(Variant(std::move(record))) {}

  template <class Record>
  const Record* as() const {
    return std::get_if<Record>(&*_value);
  }
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return std::visit(std::forward<Visitor>(visitor), *_value);
  }
  const Variant& variant() const { return *_value; }

  bool isSameAs(const SharedVariant& other) const { return _value.isSameAs(other._value); }
  friend bool operator==(const SharedVariant& a, const SharedVariant& b) { return a._value == b._value; }

 private:
  Shared<Variant> _value;
};

}  // namespace base
