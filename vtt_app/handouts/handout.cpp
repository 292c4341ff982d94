/*
 * Reads a handout record from JSON into a plain field struct and derives other values from it.
 * copyWith and withShown edit a copy of the fields and wrap it in a new Handout, so the original
 * stays unchanged, while asShown converts the texts for the protocol.
 */
#include "vtt_app/handouts/handout.h"

#include <utility>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

namespace fields = record_fields;

Handout Handout::fromJson(const base::Json& object) {
  fields::object(object, "A handout");
  HandoutFields f;
  f.id = fields::text(object, "id");
  f.title = fields::optionalText(object, "title").value_or(QString());
  f.body = fields::optionalText(object, "body").value_or(QString());
  f.imageAssetId = fields::optionalText(object, "imageAssetId");
  f.shown = fields::flag(object, "shown");
  f.sortOrder = base::readOptionalInt(object, "sortOrder").value_or(0);
  return Handout(std::move(f));
}

Handout Handout::copyWith(const HandoutChanges& changes) const {
  HandoutFields f = _f;
  if (changes.title) f.title = *changes.title;
  if (changes.body) f.body = *changes.body;
  // Tested first so that clearing wins over a given id. With neither set, the copied picture
  // stays: an empty imageAssetId in the changes means "keep", not "remove".
  if (changes.clearImage) {
    f.imageAssetId.reset();
  } else if (changes.imageAssetId) {
    f.imageAssetId = changes.imageAssetId;
  }
  if (changes.shown) f.shown = *changes.shown;
  return Handout(std::move(f));
}

Handout Handout::withShown(bool shown) const {
  HandoutFields f = _f;
  f.shown = shown;
  return Handout(std::move(f));
}

protocol::ShownHandoutDto Handout::asShown() const {
  std::optional<std::string> image;
  if (_f.imageAssetId) image = _f.imageAssetId->toStdString();
  return protocol::ShownHandoutDto(_f.id.toStdString(), _f.title.toStdString(), _f.body.toStdString(),
                                   std::move(image));
}

}  // namespace app
