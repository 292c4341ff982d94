#pragma once
// The content the app reads: a campaign's library (with its table rules) for the sheets, builders and the
// table, either scope's through `scopeLibraryProvider` (the homebrew one is the roster's library), one
// entry, and the homebrew a campaign links. Whatever holds homebrew follows `homebrewRevisionProvider`,
// which every homebrew change bumps; the links do not.
//
//   const auto& library = container.read(app::contentLibraryProvider(campaignId));   // AsyncValue<ContentLibrary>
//   const auto& mine = container.read(app::scopeLibraryProvider(app::ContentScope::homebrew()));
//   const auto& wolf = container.read(app::contentEntryProvider({scope, wolfId}));
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

// Counts the changes of the user's homebrew; its value means nothing else.
class HomebrewRevision final : public platform::Notifier<int> {
 public:
  void bump() { setState(state() + 1); }

 private:
  int build(platform::Ref&) override { return 0; }
};

inline const platform::NotifierProvider<HomebrewRevision> homebrewRevisionProvider;

// One entry of a scope.
struct ContentEntryId {
  ContentScope scope;
  QString id;
  friend bool operator==(const ContentEntryId&, const ContentEntryId&) = default;
};

}  // namespace app

template <>
struct std::hash<app::ContentEntryId> {
  std::size_t operator()(const app::ContentEntryId& entry) const noexcept {
    return std::hash<app::ContentScope>()(entry.scope) ^ (std::hash<QString>()(entry.id) << 1);
  }
};

namespace app {

extern const platform::AsyncFamily<rules::ContentEntry, ContentEntryId> contentEntryProvider;

// The homebrew linked into the campaign (by campaign id), in the service's order.
extern const platform::AsyncFamily<std::vector<HomebrewLink>, QString> homebrewLinksProvider;

// The campaign's entries as the service sends them: the default table rules and the campaign's id.
extern const platform::AsyncFamily<rules::ContentLibrary, QString> campaignEntriesProvider;

// The campaign's entries with its table rules, whose critical-hit rule always rolls twice: damage rolls
// read that rule from the campaign, so a change of it alone rebuilds no library (nor any sheet). While the
// campaign list is not loaded yet it waits for it; a campaign the list does not hold has the default rules.
// Fails when the entries or the list fail.
extern const platform::AsyncFamily<rules::ContentLibrary, QString> contentLibraryProvider;

// A campaign scope gives `contentLibraryProvider` of its campaign; the homebrew scope the user's homebrew.
extern const platform::AsyncFamily<rules::ContentLibrary, ContentScope> scopeLibraryProvider;

}  // namespace app
