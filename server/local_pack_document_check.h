#pragma once
// The fields of a pack document that the local service copies into a campaign, checked before a Pack is
// ready, so that a Pack that would make a campaign with missing pictures or unreadable names is refused
// with the reason instead:
// - names (of scenes, entries, handouts, tables, table pictures and pictures) are texts of at most
//   `localPackNameLimit` characters (UTF-16 code units) without control characters; a scene's is not empty;
// - the other fields the service reads with a type (a summary, an entry's kind, a table row's weight, ...)
//   have that type, so a Pack never fails halfway through making a campaign;
// - every picture the document names (scene maps and scene pictures, entries' pictures, handout and table
//   pictures, book pictures) is one of its "assets", and every file of those is in the archive.
// Names are shown as plain text and never make a path, so "../x" is a name like any other.
//
//   if (std::optional<LocalPackProblem> problem = localPackDocumentProblem(contents)) refuse(*problem);
#include <QtGlobal>
#include <optional>

#include "server/local_pack_archive.h"

namespace server {

inline constexpr qsizetype localPackNameLimit = 200;

// Calls `visit` with every picture id the document names (none that is null): scene maps, scenes' and
// entries' picture lists, tokens', handouts' and table pictures, book pictures. `J` is `base::Json` or
// `const base::Json`; through the first, `visit` may change an id or make it null.
template <class J, class F>
void forEachNamedPicture(J& document, F&& visit) {
  const auto field = [](J& object, const char* key) -> J* {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  };
  const auto items = [&field](J& object, const char* key, const auto& onItem) {
    J* list = field(object, key);
    if (list && list->is_array())
      for (J& item : *list) onItem(item);
  };
  const auto id = [&visit](J* value) {
    if (value && !value->is_null()) visit(*value);
  };
  items(document, "sceneData", [&](J& data) {
    if (J* scene = field(data, "scene")) id(field(*scene, "mapAssetId"));
    items(data, "assets", [&](J& each) { id(&each); });
    items(data, "tokens", [&](J& token) { id(field(token, "imageAssetId")); });
  });
  items(document, "entries", [&](J& entry) { items(entry, "assets", [&](J& each) { id(&each); }); });
  items(document, "handouts", [&](J& handout) { id(field(handout, "imageAssetId")); });
  items(document, "tableImages", [&](J& image) { id(field(image, "assetId")); });
  if (J* book = field(document, "bookData")) {
    items(*book, "blocks", [&](J& block) {
      if (J* body = field(block, "body")) id(field(*body, "assetId"));
    });
  }
}

// None when the document's fields hold; else "PACK_FORMAT" and what is wrong. Pictures are checked only in
// an archive (`LocalPackContents::archive`): the first form carries none, and its scenes get a sample map.
std::optional<LocalPackProblem> localPackDocumentProblem(const LocalPackContents& contents);

}  // namespace server
