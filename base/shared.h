#pragma once
// Shared immutable storage: records keep their collections behind one `Shared<T>` so copying a record is
// O(1) and unchanged parts stay shared. Equality first compares the storage pointers, then the values;
// `isSameAs` tells whether two holders share storage ("the same object"), which edits that change nothing
// preserve and caches key on.
#include <memory>
#include <utility>

namespace base {

template <class T>
class Shared {
 public:
  Shared() : _ptr(std::make_shared<const T>()) {}
  explicit Shared(T value) : _ptr(std::make_shared<const T>(std::move(value))) {}

  const T& get() const { return *_ptr; }
  const T& operator*() const { return *_ptr; }
  const T* operator->() const { return _ptr.get(); }

  bool isSameAs(const Shared& other) const { return _ptr == other._ptr; }
  // The storage identity, for caches keyed by "this very list"; pair it with `weak()` to detect reuse.
  const void* identity() const { return _ptr.get(); }
  std::weak_ptr<const T> weak() const { return _ptr; }

  friend bool operator==(const Shared& a, const Shared& b) { return a._ptr == b._ptr || *a._ptr == *b._ptr; }

 private:
  std::shared_ptr<const T> _ptr;
};

}  // namespace base
