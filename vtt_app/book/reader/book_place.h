#pragma once
// A reading place that others watch: the chapter or section being read, which a reader moves as its pages
// turn and follows when its host moves it. The full-screen reader keeps it in the reader preferences; the
// table's place is the Book tab's current section.
//
//   platform::Subscription following = place.listen([&] { landOn(place.nodeId()); });
//   place.move(section.id());
#include <QString>
#include <functional>
#include <optional>

#include "platform/state/subscription.h"

namespace app {

class BookPlace {
 public:
  virtual ~BookPlace() = default;

  // The node being read; none when there is none yet.
  virtual std::optional<QString> nodeId() const = 0;
  // Stores a new place (none forgets it); listeners hear of a change.
  virtual void move(std::optional<QString> nodeId) = 0;
  [[nodiscard]] virtual platform::Subscription listen(std::function<void()> onChange) const = 0;
};

}  // namespace app
