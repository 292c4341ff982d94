#pragma once
// The three edits of a scene list of records keyed by a text `id()` (walls, placed lights): small immutable
// command objects that apply themselves to a list in shared storage and return the new list, or the very
// same list when they change nothing, so the scene store, the optimistic campaign state and table undo
// detect a no-op by identity. A record type names its edits through ListEditNames:
//
//   template <> struct ListEditNames<Wall> { static constexpr const char* add = "WallAdd"; ... };
//   using WallAdd = ListAdd<Wall>;
//   WallList after = WallAdd({wall}).applyTo(before);
#include <string>
#include <utility>
#include <vector>

#include "base/id_list.h"
#include "base/shared.h"

namespace tabletop {

template <class T>
struct ListEditNames;

template <class T>
class ListEdit {
 public:
  using List = base::Shared<std::vector<T>>;

  virtual ~ListEdit() = default;

  // The list after the edit; `list` itself when the edit changes nothing.
  virtual List applyTo(const List& list) const = 0;
  // The edit's type name and the number of records or ids it holds: "WallAdd(3)".
  virtual std::string toString() const = 0;

 protected:
  ListEdit() = default;
  ListEdit(const ListEdit&) = default;
  ListEdit& operator=(const ListEdit&) = default;

  static std::string describe(const char* type, std::size_t count) {
    return std::string(type) + "(" + std::to_string(count) + ")";
  }
};

// Adds records whose ids the list lacks, after the list's own, in the given order. Records of the edit
// that share an id keep only the first, so a list never gains a duplicate id.
template <class T>
class ListAdd final : public ListEdit<T> {
 public:
  using List = typename ListEdit<T>::List;

  explicit ListAdd(std::vector<T> records) : _records(base::firstOfEachId(std::move(records))) {}

  const std::vector<T>& records() const { return *_records; }

  List applyTo(const List& list) const override { return base::appendNewIds(list, *_records); }
  std::string toString() const override { return ListEdit<T>::describe(ListEditNames<T>::add, _records->size()); }

 private:
  base::Shared<std::vector<T>> _records;
};

// Replaces the records of the list whose ids it holds, in place; it never adds. Given records that share an
// id keep the later one, at the place of the first.
template <class T>
class ListUpdate final : public ListEdit<T> {
 public:
  using List = typename ListEdit<T>::List;

  explicit ListUpdate(std::vector<T> records) : _records(base::lastOfEachId(std::move(records))) {}

  // The replacements, each id once, in the order the ids first came.
  const std::vector<T>& records() const { return *_records; }

  List applyTo(const List& list) const override { return base::replaceById(list, *_records); }
  std::string toString() const override { return ListEdit<T>::describe(ListEditNames<T>::update, _records->size()); }

 private:
  base::Shared<std::vector<T>> _records;
};

// Removes the records with the given ids, keeping the order of the rest.
template <class T>
class ListRemove final : public ListEdit<T> {
 public:
  using List = typename ListEdit<T>::List;

  explicit ListRemove(const std::vector<std::string>& ids) : _ids(base::uniqueIds(ids)) {}

  // The ids, each once, in the order first given.
  const std::vector<std::string>& ids() const { return *_ids; }

  List applyTo(const List& list) const override { return base::removeIds(list, *_ids); }
  std::string toString() const override { return ListEdit<T>::describe(ListEditNames<T>::remove, _ids->size()); }

 private:
  base::Shared<std::vector<std::string>> _ids;
};

}  // namespace tabletop
