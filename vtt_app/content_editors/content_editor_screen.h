#pragma once
// The one way into the editor of a content entry of any kind: it picks the kind's editor, gives it the data
// to start from (an existing entry's own data first, else the caller's, else the kind's default) and
// completes with what the editor stored, or none when it closed without saving. The editors store through
// the scope's `ContentController`; the launcher never talks to the service. A kind whose editor does not
// exist yet completes with none at once; the pages offer neither "New" nor "Edit" for it (`hasEditor`).
//
//   std::optional<rules::ContentEntry> made =
//       co_await ContentEditorScreen::open(this, container, scope, rules::ContentKind::spell);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"

namespace app {

// What one editor opens on.
struct ContentEditorRequest {
  ContentScope scope;
  rules::ContentKind kind = rules::ContentKind::spell;
  std::optional<rules::ContentEntry> entry = std::nullopt;  // none: a new entry
  // The data to start from; none lets the editor decide (a new monster asks where to start).
  std::optional<base::Json> data = std::nullopt;
  std::optional<QString> parentId = std::nullopt;  // a new subclass's class
};

using ContentEditorOpener = std::function<QCoro::Task<std::optional<rules::ContentEntry>>(
    QWidget* context, platform::ProviderContainer& container, ContentEditorRequest request)>;

// The editors by kind; each kind's editor joins as it is written.
struct ContentEditors {
  std::map<rules::ContentKind, ContentEditorOpener> byKind;
};
// The editors written so far: every kind's.
ContentEditors standardContentEditors();
inline const platform::Provider<ContentEditors> contentEditorsProvider{
    [](platform::Ref&) { return standardContentEditors(); }};

// A fresh data map of a new class, subclass, species, spell, item (a weapon) or monster (every call its own).
// Backgrounds, feats and conditions start from their own editors' routines: for those it fails with an
// ArgumentError.
base::Json newContentData(rules::ContentKind kind);

class ContentEditorScreen {
 public:
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope, rules::ContentKind kind,
                                                              std::optional<rules::ContentEntry> entry = std::nullopt,
                                                              std::optional<base::Json> newData = std::nullopt,
                                                              std::optional<QString> parentId = std::nullopt);
  static bool hasEditor(platform::ProviderContainer& container, rules::ContentKind kind);
  // What the kind's editor starts from.
  static std::optional<base::Json> startingData(rules::ContentKind kind, const std::optional<rules::ContentEntry>& entry,
                                                const std::optional<base::Json>& newData);
};

// The builder's and the level-up's own spell: the spell editor on a new spell of the class (or none) in the
// scope; completes with the stored spell as the scope's fresh library holds it (the character's home: the
// homebrew library, or the campaign's), or none when the editor closed unsaved. A failed reload after the
// store still completes with the stored entry; the failure is logged.
QCoro::Task<std::optional<rules::ContentEntry>> createCustomSpell(QWidget* context, platform::ProviderContainer& container,
                                                                  ContentScope scope, std::optional<std::string> classKey);

}  // namespace app
