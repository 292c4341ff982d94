#pragma once
// For tests of the GM's Book tab at a live table: the table's book views with the Book tab in them, the tab
// on the table's sidebar and the book as the GM's app holds it.
//
//   TwoTables tables(url, size, bookTabViewsOverride(), bookTabViewsOverride());
//   BookTab* tab = bookTabOf(*tables.gmTable);
//   const Book* book = heldBook(tables.gm, campaignId);
#include <QString>
#include <vector>

#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book_views.h"
#include "vtt_app/scenes/table_sidebar.h"

namespace app {

inline std::vector<platform::Override> bookTabViewsOverride() {
  std::vector<platform::Override> overrides;
  overrides.push_back(platform::override(tableBookViewsProvider, [](platform::Ref&) { return withBookTabs(tableBookViews()); }));
  return overrides;
}

// The table's Book tab, once the sidebar has made it.
inline BookTab* bookTabOf(const SceneTableScreen& table) {
  QWidget* panel = table.sidebar().panelOf(QStringLiteral("Book"));
  return panel ? qobject_cast<BookTab*>(panel) : nullptr;
}

// The campaign's book as loaded, or none before it is.
inline const Book* heldBook(platform::ProviderContainer& container, const QString& campaignId) {
  const platform::AsyncValue<Book>& value = container.read(bookProvider(campaignId));
  return value.value() ? &*value.value() : nullptr;
}

}  // namespace app
