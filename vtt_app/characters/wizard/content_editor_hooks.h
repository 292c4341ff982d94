#pragma once
// What the builder opens that the content editors provide: the guided editor of one kind of entry, the
// custom spell flow, and the new data a custom feat or item starts from. Each hook is empty until the editors
// fill it; the builder offers no create row or entry whose hook is empty, nor one of a kind that has no editor
// yet (`offers`).
//
//   const ContentEditorHooks& hooks = container.read(contentEditorHooksProvider);
//   if (hooks.offers(container, rules::ContentKind::species))
//     entry = co_await hooks.openEditor(this, container, scope, rules::ContentKind::species, {}, {});
#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/decision.h"

namespace app::characters {

struct ContentEditorHooks {
  // Opens the guided editor of `kind` in `scope`; completes with the stored entry, none when left unsaved.
  std::function<QCoro::Task<std::optional<rules::ContentEntry>>(
      QWidget* context, platform::ProviderContainer& container, ContentScope scope, rules::ContentKind kind,
      std::optional<std::string> parentId, std::optional<base::Json> newData)>
      openEditor = nullptr;
  // Creates a custom spell for a class (or none) and completes with its entry from the fresh library.
  std::function<QCoro::Task<std::optional<rules::ContentEntry>>(QWidget* context, platform::ProviderContainer& container,
                                                               ContentScope scope, std::optional<std::string> classKey)>
      createCustomSpell = nullptr;
  // A new feat's data for a feat decision at a character level.
  std::function<base::Json(const rules::Decision& decision, int level)> newFeatFor = nullptr;
  // A new item's data of a category.
  std::function<base::Json(rules::ItemCategory category)> newItemData = nullptr;
  // Whether `openEditor` has an editor of the kind; kinds gain theirs one by one.
  std::function<bool(platform::ProviderContainer& container, rules::ContentKind kind)> hasEditor = nullptr;

  bool offers(platform::ProviderContainer& container, rules::ContentKind kind) const {
    return openEditor && hasEditor && hasEditor(container, kind);
  }
};

inline const platform::Provider<ContentEditorHooks> contentEditorHooksProvider{
    [](platform::Ref&) { return ContentEditorHooks{}; }};

}  // namespace app::characters
