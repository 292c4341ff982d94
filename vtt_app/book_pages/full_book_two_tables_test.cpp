// The GM's full book over the table at two live tables on the local service's sample: a block revealed from a
// page reaches the player's chat and Journal, and a pin placed from a heading's pin menu shows on the map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book_pages/book_page_marks.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/book_pages/table_full_book.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

std::vector<platform::Override> fullBookViewsOverride() {
  std::vector<platform::Override> overrides;
  overrides.push_back(platform::override(tableBookViewsProvider, [](platform::Ref&) {
    TableBookViews views = withBookTabs(tableBookViews());
    views.fullBook = [](SceneTableScreen& table) { return makeTableFullBook(table); };
    return views;
  }));
  return overrides;
}

class FullBookAtTwoTables : public ::testing::Test {
 protected:
  FullBookAtTwoTables() {
    EXPECT_TRUE(local.start());
    local.addSample();
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 800), fullBookViewsOverride(),
                                                          fullBookViewsOverride());
  }
  void SetUp() override {
    await(tables->openSample(), 20s);
    ASSERT_TRUE(tables->gmTable && tables->playerTable);
    for (SceneTableScreen* table : {tables->gmTable.data(), tables->playerTable.data()}) {
      ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, 30s));
    }
    holding.push_back(tables->gm.listen(bookProvider(id()), [](const auto&) {}));
    book = await(tables->gm.read(bookProvider(id()).future()));
  }
  QString id() const { return tables->campaign->id(); }
  // The control of that key on a page the full book shows now.
  template <class W = QWidget>
  W* onShownPage(const QString& key) const {
    QWidget* full = tables->gmTable->book().fullBook();
    if (!full || !full->isVisible()) return nullptr;
    for (BookPageView* page : full->findChildren<BookPageView*>()) {
      if (!page->isVisible()) continue;
      if (auto* found = page->findChild<W*>(key)) return found;
    }
    return nullptr;
  }
  // Opens the full book on the section.
  void readAt(const QString& nodeId) {
    tables->gmTable->book().bookTab().show(nodeId);
    tables->gmTable->book().openBookFull();
    ASSERT_TRUE(waitUntil([&] { return onShownPage(QStringLiteral("book-reader-edit-section-") + nodeId) != nullptr; }, 30s));
  }

  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::vector<platform::Subscription> holding;
  Book book;
};

TEST_F(FullBookAtTwoTables, ARevealFromAPageReachesThePlayersChatAndJournal) {
  std::optional<BookBlock> text;
  for (const BookBlock& block : book.blocks()) {
    if (block.type() == BlockType::text && !tables->gmTable->revealed().value().isRevealed(block.id().toStdString())) {
      text = block;
      break;
    }
  }
  ASSERT_TRUE(text);
  tables->playerTable->showTab(QStringLiteral("Chat"), false);
  readAt(text->nodeId());
  const QString eyeKey = QStringLiteral("book-reader-reveal-") + text->id();
  ASSERT_TRUE(waitUntil([&] { return onShownPage<BrindleIconButton>(eyeKey) != nullptr; }, 10s));
  ASSERT_TRUE(onShownPage<BrindleIconButton>(eyeKey)->isEnabledPress()) << "live: the eye can be pressed";

  // The connection drops: the pages offer no reveal until it is live again.
  std::vector<bool> offlineEyes;
  const platform::Subscription watching = tables->gmTable->session().status()->listen([&](RealtimeStatus now) {
    if (now == RealtimeStatus::live) return;
    // The book heard it first; its pages stand anew by now.
    for (BrindleIconButton* each : tables->gmTable->book().fullBook()->findChildren<BrindleIconButton*>(eyeKey)) {
      offlineEyes.push_back(each->isEnabledPress());
    }
  });
  local.dropTablesOf(QStringLiteral("dev-game-master"));
  ASSERT_TRUE(waitUntil([&] { return !offlineEyes.empty(); }, 10s));
  EXPECT_EQ(std::ranges::count(offlineEyes, true), 0) << "an eye stayed pressable offline";
  ASSERT_TRUE(waitUntil([&] {
    auto* now = onShownPage<BrindleIconButton>(eyeKey);
    return tables->gmTable->session().status()->value() == RealtimeStatus::live && now && now->isEnabledPress();
  }, 30s));
  ASSERT_TRUE(waitUntil([&] { return tables->playerTable->session().status()->value() == RealtimeStatus::live; }, 30s));
  QTest::mouseClick(onShownPage<BrindleIconButton>(eyeKey), Qt::LeftButton);

  // The page marks it at once: a bar beside the block on its page.
  EXPECT_TRUE(waitUntil([&] {
    auto* now = onShownPage<BrindleIconButton>(eyeKey);
    auto* page = now ? qobject_cast<BookPageView*>(now->parentWidget()->parentWidget()) : nullptr;
    return page && !page->revealedBars().empty() && now->icon() == icons::eye;
  }, 5s));
  QWidget* chat = tables->playerTable->sidebar().panelOf(QStringLiteral("Chat"));
  ASSERT_TRUE(chat);
  EXPECT_TRUE(waitUntil([&] { return chat->findChild<BookChatCard*>(QStringLiteral("book-card-") + text->id()) != nullptr; }, 20s))
      << "the card in the player's chat";
  tables->playerTable->showTab(QStringLiteral("Journal"), false);
  EXPECT_TRUE(waitUntil([&] {
    QWidget* journal = tables->playerTable->sidebar().panelOf(QStringLiteral("Journal"));
    if (!journal) return false;
    for (QWidget* found : journal->findChildren<QWidget*>(QStringLiteral("journal-revealed-") + text->id())) {
      if (found->isVisibleTo(journal)) return true;
    }
    return false;
  }, 20s)) << "the entry in the player's Journal";

  // The picture the start-up keeps: the book over the table, the revealed block's bar, the hovered block's buttons.
  if (BookPageView* page = qobject_cast<BookPageView*>(onShownPage<QWidget>(eyeKey)->parentWidget()->parentWidget())) {
    page->hover(text->id());
    QTest::qWait(250);
  }
  testing_support::saveSnapshot(*tables->gmTable, QStringLiteral("full-book-two-tables-revealed"));
}

TEST_F(FullBookAtTwoTables, APinPlacedFromAHeadingsMenuShowsOnTheMap) {
  const std::optional<BookNode> area =
      await(tables->gm.read(bookProvider(id()).notifier()).addSection(book.chapters().front().id(), SectionKind::area), 10s);
  ASSERT_TRUE(area);
  readAt(area->id());
  const QString pinKey = QStringLiteral("book-reader-pin-") + area->id();
  ASSERT_TRUE(waitUntil([&] { return onShownPage<BrindleMenuButton>(pinKey) != nullptr; }, 10s));
  auto* menu = onShownPage<BrindleMenuButton>(pinKey);
  EXPECT_EQ(menu->toolTip(), QStringLiteral("No pin yet"));

  // Picked from the menu, as a user would.
  menu->open();
  ASSERT_TRUE(waitUntil([&] { return menu->menu().list() != nullptr && menu->menu().list()->isVisible(); }, 5s));
  BrindleMenuList* list = menu->menu().list();
  ASSERT_EQ(list->shownCount(), 1u);
  list->pickShown(0);

  // Arming leads to the map: the book closes and the next click places the pin.
  ASSERT_TRUE(waitUntil([&] { return tables->gmTable->game().pins().armed.value().has_value(); }, 5s));
  EXPECT_TRUE(waitUntil([&] { return !tables->gmTable->book().readsFull(); }, 5s));
  EXPECT_TRUE(tables->gmTable->game().pins().drop(tabletop::WorldPoint(321, 123)));
  std::optional<AreaPin> pin;
  ASSERT_TRUE(waitUntil([&] {
    const platform::AsyncValue<Book>& now = tables->gm.read(bookProvider(id()));
    pin = now.value() ? now.value()->pinOf(area->id()) : std::nullopt;
    return pin.has_value();
  }, 10s));
  EXPECT_TRUE(waitUntil([&] {
    for (const tabletop::MapPin& shown : tables->gmTable->game().pins().shown()) {
      if (shown.id() == area->id().toStdString()) return shown.position() == tabletop::WorldPoint(321, 123);
    }
    return false;
  }, 10s)) << "the pin on the GM's map";

  // Back in the book the glyph says where it is and offers to find it.
  readAt(area->id());
  ASSERT_TRUE(waitUntil([&] {
    auto* now = onShownPage<BrindleMenuButton>(pinKey);
    return now && now->toolTip().startsWith(QStringLiteral("Pinned on "));
  }, 10s));
  const auto& entries = onShownPage<BrindleMenuButton>(pinKey)->menu().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(brindleMenuItemOf(entries.front())->label, QStringLiteral("Go to pin")) << "on the scene shown";
  auto* pinned = onShownPage<BrindleMenuButton>(pinKey);
  // The heading's row as the pointer over the heading shows it: the pin glyph, then Edit this section.
  if (auto* page = qobject_cast<BookPageView*>(pinned->parentWidget()->parentWidget()->parentWidget())) {
    page->hover(area->id());
    QTest::qWait(250);
    testing_support::saveSnapshot(*page, QStringLiteral("full-book-heading-actions"));
    // Drawn, not only shown: the pencil's strokes stand out of the dark page.
    auto* edit = page->findChild<QWidget*>(QStringLiteral("book-reader-edit-section-") + area->id());
    ASSERT_TRUE(edit);
    const QImage drawn = page->grab().toImage();
    const QRect box(edit->mapTo(page, QPoint(0, 0)) * drawn.devicePixelRatio(), edit->size() * drawn.devicePixelRatio());
    int light = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) light += QColor(drawn.pixel(x, y)).lightness() > 110 ? 1 : 0;
    }
    EXPECT_GT(light, 5) << "the heading's Edit is not drawn";
  }
  pinned->open();
  ASSERT_TRUE(waitUntil([&] { return pinned->menu().list() != nullptr && pinned->menu().list()->isVisible(); }, 5s));
  QTest::qWait(300);
  testing_support::saveSnapshot(*pinned->menu().list()->parentWidget(), QStringLiteral("full-book-pin-menu"));
  testing_support::saveSnapshot(*tables->gmTable, QStringLiteral("full-book-pin-menu-over-page"));
}

}  // namespace
}  // namespace app
