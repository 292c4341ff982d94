#pragma once
// A handout of a campaign: something the GM gives the players to keep (a letter, a notice, a map), as a
// title, a rich-text body in the app's markdown subset and an optional picture. The service keeps the
// records and the app never sorts them: `sortOrder` is read, kept and compared, never sent.
//
//   Handout handout = Handout::fromJson(answer);
//   protocol::ShownHandoutDto copy = handout.asShown();   // what the players' journal holds
#include <QString>
#include <cstdint>
#include <optional>

#include "base/json.h"
#include "vtt_protocol/handout_messages.h"

namespace app {

struct HandoutFields {
  QString id{};
  QString title{};
  QString body{};
  std::optional<QString> imageAssetId = std::nullopt;  // none: no picture
  bool shown = false;                                  // in the players' journal
  std::int64_t sortOrder = 0;

  friend bool operator==(const HandoutFields&, const HandoutFields&) = default;
};

// The optional values of `Handout::copyWith`; each given one replaces its field.
struct HandoutChanges {
  std::optional<QString> title = std::nullopt;
  std::optional<QString> body = std::nullopt;
  std::optional<QString> imageAssetId = std::nullopt;
  bool clearImage = false;  // no picture, whatever `imageAssetId` says
  std::optional<bool> shown = std::nullopt;
};

class Handout {
 public:
  explicit Handout(HandoutFields fields) : _f(std::move(fields)) {}

  // "id" is a required text; "title", "body" and "imageAssetId" are texts or null, "shown" a boolean or
  // null, "sortOrder" an integer or null (absent and null give the defaults). Anything else is a
  // base::TypeError naming the field.
  static Handout fromJson(const base::Json& object);

  const QString& id() const { return _f.id; }
  const QString& title() const { return _f.title; }
  const QString& body() const { return _f.body; }
  const std::optional<QString>& imageAssetId() const { return _f.imageAssetId; }
  bool shown() const { return _f.shown; }
  std::int64_t sortOrder() const { return _f.sortOrder; }

  // A copy with the given values; `id` and `sortOrder` always stay.
  Handout copyWith(const HandoutChanges& changes) const;
  Handout withShown(bool shown) const;
  // The players' copy: id, title, body and picture.
  protocol::ShownHandoutDto asShown() const;

  friend bool operator==(const Handout& a, const Handout& b) { return a._f == b._f; }

 private:
  HandoutFields _f;
};

}  // namespace app
