#pragma once
// What the book editor shows in place of a chapter or section page: a handout's page or a roll table's,
// chosen by id. The editor holds at most one.
//
//   std::optional<ExtraSelection> extra = HandoutSelected{id};
//   if (const auto* handout = std::get_if<HandoutSelected>(&*extra)) ...
#include <QString>
#include <variant>

namespace app {

struct HandoutSelected {
  QString id;
  friend bool operator==(const HandoutSelected&, const HandoutSelected&) = default;
};

struct TableSelected {
  QString id;
  friend bool operator==(const TableSelected&, const TableSelected&) = default;
};

using ExtraSelection = std::variant<HandoutSelected, TableSelected>;

inline const QString& extraIdOf(const ExtraSelection& selection) {
  return std::visit([](const auto& chosen) -> const QString& { return chosen.id; }, selection);
}

}  // namespace app
