#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "platform/channel/method_channel.h"
#include "platform/state/detached_task.h"
#include "runner/main_window.h"
#include "runner/start_test_support.h"
#include "runner/text_fit_check.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/qt_warning_watch.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/show_to_table_dialog.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/hall/campaign_book_row.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_app/content_editors/item_controller.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/tabletop/commands/command_palette.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/scenes/table/token_placement.h"
#include "vtt_app/hall/campaign_card.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/packs/pack_library_screen.h"
#include "vtt_app/packs/pack_preview_screen.h"
#include "vtt_app/hall/campaign_grid.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/root/vtt_app.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/book/handout_chat_card.h"
#include "vtt_app/book/handout_reader.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/book/table_cover.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/scenes/tool_drawer.h"
#include "vtt_app/scenes/scene_repository.h"
#include "testing/uvtt_files.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/map_panel.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/scenes/test_player_table.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/startup/start_sequence.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tabletop_screen/note_field.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/combat/encounter.h"
#include "vtt_app/combat/initiative_panel.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/combat/stat_block_dock.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"

namespace runner {
namespace {

// The program's own start (as main.cpp runs it) against the local service: the sign-in gate comes up,
// the developer signs in on the sign-in screen and reaches the hall. With BRINDLE_SNAPSHOT_DIR set
// the window is saved as "sign-in.png", "hall-empty.png" and "hall.png" (under Xvfb: QT_QPA_PLATFORM=xcb xvfb-run
// build/runner/runner_tests). Under a real display server, what the server shows of the window (frame and all), next to
// the widget snapshots.
// From the hall with campaigns made over the local service: Continue opens the first one's table as its GM,
// kept as "new-campaign-table.png" and "window-new-campaign-table.png".
void openTheLiveTable(QWidget& root, QWidget& window) {
  app::BrindleButton* resume = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    resume = root.findChild<app::BrindleButton*>(QStringLiteral("hall.continue"));
    return resume != nullptr && resume->isVisible();
  }));
  QTest::mouseClick(resume, Qt::LeftButton);
  app::TableSidebar* sidebar = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    sidebar = root.findChild<app::TableSidebar*>();
    return sidebar && sidebar->isVisible() && sidebar->shown().has_value();
  }));
  // The GM's picker is on the top bar.
  EXPECT_TRUE(root.findChild<QWidget*>(QStringLiteral("table-scene-picker")));
  QTest::qWait(600);  // the descent settles and the game draws
  testing_support::saveSnapshot(window, QStringLiteral("new-campaign-table"));
  saveWindowScreenshot(window, QStringLiteral("window-new-campaign-table"));
}

// At the GM's table a test player is added and played: their table under the "Playing as" bar, kept as
// "window-test-player.png"; "Back to GM" leads back to the GM's table.
void playATestPlayer(QWidget& root, QWidget& window, platform::ProviderContainer& container) {
  // The table screen holds the sidebar (neither page has a meta-object of its own to find it by).
  app::SceneTableScreen* table = nullptr;
  for (QWidget* up = root.findChild<app::TableSidebar*>(); up && !table; up = up->parentWidget())
    table = dynamic_cast<app::SceneTableScreen*>(up);
  ASSERT_TRUE(table);
  // The players (the test player among them) on the GM's scene, so their table shows it.
  if (table->shownScene()) testing_support::await(table->movePlayersTo(*table->shownScene()));
  const app::CampaignMember ada =
      testing_support::await(container.read(app::membersProvider(table->campaign().id()).notifier()).addTestPlayer());
  table->playTestPlayer(ada);
  app::TestPlayerTable* shown = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    shown = dynamic_cast<app::TestPlayerTable*>(root.findChild<QWidget*>(QStringLiteral("test-player-table")));
    return shown && shown->isVisible() && shown->table() && shown->table()->session().role()->value();
  }));
  QTest::qWait(600);  // the descent settles and the game draws
  testing_support::saveSnapshot(window, QStringLiteral("test-player"));
  saveWindowScreenshot(window, QStringLiteral("window-test-player"));
  shown->findChild<app::BrindleButton*>(QStringLiteral("back-to-gm"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return app::PageStack::of(table)->current() == app::Route::of(table); }));
}

// At the GM's table the whole scene joins the order, the GM-only Ambusher hidden from the players; the NPCs
// roll and the turn moves on to the Ambusher. A test player's table then shows the player's initiative panel,
// kept as "window-live-table-player-initiative", with its texts whole and no hidden entry named anywhere on it.
void showThePlayersInitiative(QWidget& root, QWidget& window, app::SceneTableScreen& table, app::InitiativePanel& panel) {
  tabletop::Selection everyone;
  std::string ambusherId;
  for (const tabletop::TokenModel& token : table.game().scene().value()->tokens()) {
    everyone = everyone.add(token.id());
    if (token.name() == "Ambusher") ambusherId = token.id();
  }
  ASSERT_FALSE(ambusherId.empty());
  const std::string sceneId = table.game().scene().value()->id();
  const auto encounterOn = [sceneId](app::SceneTableScreen& screen) -> std::optional<app::Encounter> {
    const protocol::EncounterDto* dto = screen.session().state().value().encounterOn(sceneId);
    return dto ? std::optional(app::Encounter::fromDto(*dto)) : std::nullopt;
  };
  table.game().toolContext().selection.set(everyone);
  table.initiative().addSelectedToInitiative();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const auto now = encounterOn(table);
    return now && now->entryForToken(ambusherId);
  }));
  const app::Combatant hidden = *encounterOn(table)->entryForToken(ambusherId);
  EXPECT_TRUE(hidden.hidden);
  panel.rollNpcs();
  ASSERT_TRUE(testing_support::waitUntil([&] { return encounterOn(table)->entryById(hidden.id)->initiative.has_value(); }));
  for (int step = 0; step < 8 && encounterOn(table)->activeEntryId() != hidden.id; ++step) {
    const app::Encounter before = *encounterOn(table);
    panel.next();
    ASSERT_TRUE(testing_support::waitUntil([&] { return *encounterOn(table) != before; }));
  }
  ASSERT_EQ(encounterOn(table)->activeEntryId(), hidden.id);
  table.game().toolContext().selection.set(tabletop::Selection::empty);

  auto* started = qobject_cast<app::StartedApp*>(&root);
  ASSERT_TRUE(started);
  platform::ProviderContainer& container = started->container();
  if (table.shownScene()) testing_support::await(table.movePlayersTo(*table.shownScene()));
  const app::CampaignMember ada =
      testing_support::await(container.read(app::membersProvider(table.campaign().id()).notifier()).addTestPlayer());
  table.playTestPlayer(ada);
  app::TestPlayerTable* shown = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    shown = dynamic_cast<app::TestPlayerTable*>(root.findChild<QWidget*>(QStringLiteral("test-player-table")));
    return shown && shown->isVisible() && shown->table() && shown->table()->session().role()->value();
  }));
  app::SceneTableScreen& player = *shown->table();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const auto seen = encounterOn(player);
    return seen && seen->activeEntryId() == hidden.id;
  }));
  EXPECT_EQ(encounterOn(player)->entryById(hidden.id), nullptr);
  player.initiative().showInitiative();
  app::InitiativePanel* seen = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    seen = player.findChild<app::InitiativePanel*>(QStringLiteral("floating-initiative-body"));
    return seen && seen->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-player-initiative"));
  expectTextFits(window, QStringLiteral("the player's initiative panel"));
  for (QWidget* widget : shown->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    QStringList texts{widget->toolTip(), widget->accessibleName()};
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* button = qobject_cast<app::BrindleButton*>(widget)) texts << button->label();
    if (auto* chip = qobject_cast<app::BrindleChip*>(widget)) texts << chip->label();
    for (const QString& text : texts) EXPECT_FALSE(text.contains(QStringLiteral("Ambusher"))) << text.toStdString();
  }
  shown->findChild<app::BrindleButton*>(QStringLiteral("back-to-gm"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return app::PageStack::of(&table)->current() == app::Route::of(&table); }));
}

// From the campaign page: the book row opens the editor on the campaign's empty book
// ("window-book-editor-empty"); "Start from a sample chapter" writes the sample, and an area section's page with
// its read-aloud open is kept ("window-book-editor"); "Close (Esc)" leads back to the campaign page.
void openTheBookEditor(QWidget& root, QWidget& window, app::CampaignScreen& campaign) {
  ASSERT_TRUE(campaign.bookRow());
  ASSERT_TRUE(testing_support::waitUntil([&] { return campaign.bookRow()->subtitle().has_value(); }));
  EXPECT_EQ(*campaign.bookRow()->subtitle(), "Write your adventure: nothing reaches players until you reveal it");
  campaign.bookRow()->press();
  app::BookEditorPage* editor = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    editor = root.findChild<app::BookEditorPage*>();
    return editor && editor->isVisible() && editor->book() && editor->emptyPage()->isVisible();
  }));
  QTest::qWait(600);  // the panel settles
  saveWindowScreenshot(window, QStringLiteral("window-book-editor-empty"));
  expectTextFits(window, QStringLiteral("the empty book editor"));
  editor->startSampleButton()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return editor->nodePage() != nullptr; }));
  const app::Book book = *editor->book();
  for (const app::BookNode& section : book.sections()) {
    if (section.sectionKind() != app::SectionKind::area) continue;
    const std::vector<app::BookBlock> blocks = book.blocksOf(section.id());
    const auto readAloud = std::find_if(blocks.begin(), blocks.end(),
                                        [](const app::BookBlock& block) { return block.type() == app::BlockType::readAloud; });
    if (readAloud == blocks.end()) continue;
    editor->selectNode(section);
    editor->selectBlock(readAloud->id(), book);
    break;
  }
  EXPECT_TRUE(editor->editing().has_value());
  QTest::qWait(500);
  saveWindowScreenshot(window, QStringLiteral("window-book-editor"));
  expectTextFits(window, QStringLiteral("the book editor on an area"));
  // The open block with the keys: its text toolbar floats over the page and covers no button
  // ("window-book-editor-toolbar"). Under Xvfb without a window manager the window may never become active,
  // so the focus is given as the window system would.
  app::BrindleRichEditor* text = nullptr;
  for (app::BrindleRichEditor* each : editor->findChildren<app::BrindleRichEditor*>()) {
    if (each->isVisible()) text = each;
  }
  ASSERT_TRUE(text);
  text->setFocus(Qt::OtherFocusReason);
  QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(text, &focusIn);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* toolbar = text->window()->findChild<app::BrindleRichToolbar*>();
    return toolbar && toolbar->isVisible();
  }));
  const QSize before = window.size();
  for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
    window.resize(size);
    QTest::qWait(300);  // laid out again and settled
    expectNothingCovered(*text->window(), QStringLiteral("the book editor's text toolbar"));
  }
  window.resize(before);
  QTest::qWait(300);
  saveWindowScreenshot(window, QStringLiteral("window-book-editor-toolbar"));
  editor->closeButton()->press();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return app::PageStack::of(&campaign)->current() == app::Route::of(&campaign); }));
  QTest::qWait(400);
  EXPECT_EQ(*campaign.bookRow()->subtitle(), "1 chapter · 2 sections");
}

// From the hall: Moonfall's card opens its GM's campaign page, here with two scenes, kept as "campaign-page.png"
// and "window-campaign-page.png"; Esc leads back to the hall.
void openTheCampaignPage(QWidget& root, QWidget& window, platform::ProviderContainer& container, app::HallScreen& hall) {
  app::CampaignCard* card = nullptr;
  for (app::CampaignCard* each : hall.grid()->cards()) {
    if (each->campaign().name() == QStringLiteral("Moonfall")) card = each;
  }
  ASSERT_TRUE(card);
  auto scenes = container.read(app::sceneRepositoryProvider);
  testing_support::await(scenes->create(card->campaign().id(), QStringLiteral("Village green")));
  testing_support::await(scenes->create(card->campaign().id(), QStringLiteral("Crypt")));
  card->press();
  app::CampaignScreen* page = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    page = root.findChild<app::CampaignScreen*>();
    return page && page->isVisible() && page->rows().size() == 2;
  }));
  QTest::qWait(600);  // the panel settles
  testing_support::saveSnapshot(window, QStringLiteral("campaign-page"));
  saveWindowScreenshot(window, QStringLiteral("window-campaign-page"));
  expectTextFits(window, QStringLiteral("the campaign page"));
  ASSERT_NO_FATAL_FAILURE(openTheBookEditor(root, window, *page));
  // Under Xvfb without a window manager the window may never become active, and nothing holds the focus.
  QWidget* keys = QApplication::focusWidget();
  QTest::keyClick(keys && page->isAncestorOf(keys) ? keys : page, Qt::Key_Escape);
  app::PageStack* stack = app::PageStack::of(page);
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current()->settings().name != "campaign"; }));
  QTest::qWait(300);  // the hall comes back
}

// The program's start with the given arguments after "--server <local service>". ctest runs these tests in
// parallel processes (offscreen and under Xvfb): each gets a support folder of its own.
struct AppStartTest : ::testing::Test {
  ~AppStartTest() override { window.setContent(nullptr); }

  void start(std::vector<std::string> more = {}) {
    ASSERT_TRUE(local.start());
    std::vector<std::string> arguments{"--server", local.url().toString().toStdString()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    app::startApp({.arguments = arguments, .showRoot = [this](QWidget* content) {
                     root = content;
                     window.setContent(content);
                   }});
    window.showAfterFirstFrame();
    ASSERT_TRUE(testing_support::waitUntil([&] { return root != nullptr; }));
  }

  // Starts with "--table-demo" and waits for the stand-alone table, its route's entrance settled.
  void openTableDemo() {
    ASSERT_NO_FATAL_FAILURE(start({"--table-demo"}));
    ASSERT_TRUE(testing_support::waitUntil([&] {
      tableDemo = root->findChild<app::TabletopScreen*>();
      return tableDemo && tableDemo->isVisible();
    }));
    QTest::qWait(400);
  }

  StartSupportFolder folder{QStringLiteral("-")};
  testing_support::LocalService local;
  MainWindow window{platform::Messenger::shared()};
  QWidget* root = nullptr;
  app::TabletopScreen* tableDemo = nullptr;

  void showTheHall();
};

TEST_F(AppStartTest, TheDeveloperSignsInOnTheLocalService) {
  ASSERT_NO_FATAL_FAILURE(start());

  // The local service offers only the developer sign-in: its section shows at once.
  app::BrindleButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
    return signIn && signIn->isVisible() && signIn->isEnabledPress();
  }));
  auto* name = root->findChild<QLineEdit*>(QStringLiteral("dev-name"));
  ASSERT_TRUE(name);
  ASSERT_TRUE(name->isVisible());
  ASSERT_TRUE(testing_support::waitUntil([&] {  // the panel has settled in
    const auto settling = root->findChildren<app::TitleSettleIn*>();
    return !settling.empty() && std::all_of(settling.begin(), settling.end(),
                                            [](const app::TitleSettleIn* settle) { return settle->progress() == 1.0; });
  }));
  QTest::qWait(50);  // and is drawn
  testing_support::saveSnapshot(window, QStringLiteral("sign-in"));
  saveWindowScreenshot(window, QStringLiteral("window-sign-in"));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Developer"));
  QTest::keyClick(name, Qt::Key_Return);  // submitting the name signs in
  ASSERT_NO_FATAL_FAILURE(showTheHall());
  EXPECT_EQ(local.service().requests("POST", "/api/auth/dev-login").size(), 1u);
}

// The shown button labelled `label` on the top page (a dialog's while one is open).
app::BrindleButton* shownButtonLabelled(app::PageStack& stack, const QString& label) {
  for (app::BrindleButton* each : stack.current()->page()->findChildren<app::BrindleButton*>()) {
    if (each->isVisible() && each->label() == label) return each;
  }
  return nullptr;
}

// Waits for a dialog that offers `label`, then for its fade.
void waitForDialogOffering(app::PageStack& stack, const QString& label) {
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->isDialog() && shownButtonLabelled(stack, label); }));
  QTest::qWait(300);
}

// Shows the library's tab of `kind` and presses its "new-content" button once it reads `label`.
void pressNewContent(app::ContentLibraryScreen& library, rules::ContentKind kind, const QString& label) {
  library.showKind(kind);
  app::BrindleButton* add = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    add = library.findChild<app::BrindleButton*>(QStringLiteral("new-content"));
    return add && add->isVisible() && add->label() == label;
  })) << label.toStdString();
  add->press();
}

// What the walks through a new homebrew's editor do alike, over the window and its page stack.
struct ContentWalk {
  QWidget& window;
  app::PageStack& stack;

  // The top page as a `Page`; none while a dialog is up or while it is of another kind.
  template <class Page>
  Page* top() const {
    return stack.current()->isDialog() ? nullptr : qobject_cast<Page*>(stack.current()->page());
  }
  // Waits for a wizard with its frame on top, into `wizard`; whether it came.
  bool awaitWizard(app::content_editors::RulesWizardScreen*& wizard) const {
    return testing_support::waitUntil([&] {
      wizard = top<app::content_editors::RulesWizardScreen>();
      return wizard && wizard->frame();
    });
  }
  // Waits for the page a finished editor lands on, its Edit button shown (and taking presses when `pressable`),
  // into `page`; whether it came.
  bool awaitDetailPage(app::ContentDetailScreen*& page, bool pressable) const {
    return testing_support::waitUntil([&] {
      page = top<app::ContentDetailScreen>();
      return page && page->editButton() && page->editButton()->isVisible() &&
             (!pressable || page->editButton()->isEnabledPress());
    });
  }
  // The window's screenshot `name`, once the last step's motions have run out.
  void shoot(const char* name) const {
    QTest::qWait(400);
    saveWindowScreenshot(window, QString::fromUtf8(name));
  }
  // The shown widget named `key` on the top page.
  QWidget* shown(const char* key) const {
    for (QWidget* each : stack.current()->page()->findChildren<QWidget*>(QString::fromUtf8(key))) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  // The wizard's Next/Finish button: the shown one, else the page's only one.
  app::BrindleButton* primary() const {
    if (auto* button = qobject_cast<app::BrindleButton*>(shown("wizard-primary"))) return button;
    return stack.current()->page()->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"));
  }
  // "Next: …" to the last step, then its Finish.
  void finish() const {
    while (primary()->label().startsWith(QStringLiteral("Next: "))) primary()->press();
    primary()->press();
  }
  // From the page of what was stored: back to the library.
  void leaveFor(app::ContentLibraryScreen& library) const {
    stack.pop();
    ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == &library; }));
  }
  // From the page of what was stored: opened again with its Edit button (`shot` taken), closed, and back to the
  // library.
  void editAgainThenLeave(app::ContentDetailScreen& page, const char* shot, app::ContentLibraryScreen& library) const {
    page.editButton()->press();
    app::content_editors::RulesWizardScreen* wizard = nullptr;
    ASSERT_TRUE(awaitWizard(wizard));
    shoot(shot);
    wizard->frame()->options().onClose();
    ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == &page; }));
    ASSERT_NO_FATAL_FAILURE(leaveFor(library));
  }
};

// From the homebrew library's Spells tab, "New spell": each step of the spell wizard as it is written
// ("window-spell-basics", "-casting" with a cone, "-effect" with a save and two other effects, "-lists",
// "-review"), the gaps dialog open and blocked ("window-spell-gaps", "-gaps-blocked"), the discard question
// ("window-spell-discard"), Edit as JSON refusing a text ("window-spell-json-error"), and the stored spell
// opened again from its page ("window-spell-edit"); back on the library at the end.
void writeANewSpell(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  using app::content_editors::SpellRulesController;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::spell, QStringLiteral("New spell")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  auto& spell = static_cast<SpellRulesController&>(wizard->controller());
  const auto button = [&](const char* key) {
    return stack.current()->page()->findChild<app::BrindleButton*>(QString::fromUtf8(key));
  };
  const auto labelled = [&](const QString& label) { return shownButtonLabelled(stack, label); };
  const auto inDialog = [&](const QString& label) { ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, label)); };
  const auto closeDialog = [&](const QString& label) {
    labelled(label)->press();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));
  };
  auto* field = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("spell-name"));
  ASSERT_TRUE(field);
  QLineEdit* name = field->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("Frost Lance"));
  spell.data()["school"] = "EVOCATION";
  walk.shoot("window-spell-basics");
  expectTextFits(window, QStringLiteral("the spell editor's first page"));

  button("wizard-primary")->press();
  spell.data()["range"] = "Self (15-foot Cone)";
  spell.touched();
  walk.shoot("window-spell-casting");

  base::Json data = spell.data();
  data["description"] = "A cone of biting frost spreads from your hand.";
  data["roll"] = base::Json{
      {"kind", "SAVE"}, {"save", "CON"}, {"onSave", "HALF"}, {"name", "Frozen"},
      {"damage", base::Json::array({base::Json{{"expression", "3d8"}, {"damageType", "COLD"}}})},
      {"effects", base::Json::array({base::Json{{"name", "Slowed"}, {"kind", "TEXT"},
                                                {"text", "Its speed is halved until the end of your next turn."}},
                                     base::Json{{"name", "Frostbitten"}, {"kind", "DAMAGE"},
                                                {"damage", base::Json::array({base::Json{{"expression", "1d6"},
                                                                                         {"damageType", "COLD"}}})}}})}};
  spell.takeData(data);
  spell.touched();
  button("wizard-primary")->press();
  walk.shoot("window-spell-effect");

  button("wizard-primary")->press();
  spell.data()["classes"] = base::Json::array({"sorcerer", "wizard"});
  spell.touched();
  walk.shoot("window-spell-lists");
  button("wizard-primary")->press();
  walk.shoot("window-spell-review");

  spell.data()["classes"] = base::Json::array();
  spell.touched();
  button("wizard-primary")->press();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
  walk.shoot("window-spell-gaps");
  ASSERT_NO_FATAL_FAILURE(closeDialog(QStringLiteral("Go back")));
  spell.setName(QString());
  button("wizard-primary")->press();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
  walk.shoot("window-spell-gaps-blocked");
  ASSERT_NO_FATAL_FAILURE(closeDialog(QStringLiteral("Go back")));
  spell.setName(QStringLiteral("Frost Lance"));

  wizard->frame()->options().onClose();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Discard")));
  walk.shoot("window-spell-discard");
  ASSERT_NO_FATAL_FAILURE(closeDialog(QStringLiteral("Cancel")));

  auto* more = wizard->findChild<app::BrindleMenuButton*>(QStringLiteral("spell-more"));
  ASSERT_TRUE(more && app::pickMenuValue(*more, QStringLiteral("json")));
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Apply")));
  auto* text = stack.current()->page()->findChild<QPlainTextEdit*>(QStringLiteral("spell-json"));
  ASSERT_TRUE(text);
  QString typed = text->toPlainText();
  typed.chop(2);
  text->setPlainText(typed);
  labelled(QStringLiteral("Apply"))->press();
  walk.shoot("window-spell-json-error");
  ASSERT_NO_FATAL_FAILURE(closeDialog(QStringLiteral("Cancel")));

  spell.data()["classes"] = base::Json::array({"sorcerer", "wizard"});
  spell.touched();
  button("wizard-primary")->press();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(walk.awaitDetailPage(page, true));
  ASSERT_NO_FATAL_FAILURE(walk.editAgainThenLeave(*page, "window-spell-edit", library));
}

// From the Classes tab, "New class": the class wizard on its first step ("window-class-new"), the gaps dialog
// on "Finish" ("window-class-gaps"), the discard question ("window-class-discard"), and the stored class
// opened again from its page with "Save" ("window-class-edit"); back on the library at the end.
void writeANewClass(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::characterClass, QStringLiteral("New class")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  const auto labelled = [&](const QString& label) { return shownButtonLabelled(stack, label); };
  const auto inDialog = [&](const QString& label) { ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, label)); };
  auto* field = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("class-name"));
  ASSERT_TRUE(field);
  QLineEdit* name = field->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("Warden"));
  walk.shoot("window-class-new");

  wizard->frame()->options().onClose();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Discard")));
  walk.shoot("window-class-discard");
  labelled(QStringLiteral("Cancel"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));

  // Every step of a full caster relying on Intelligence, its saves still missing.
  const auto tap = [&](const char* key) {
    auto* press = stack.current()->page()->findChild<app::BrindlePress*>(QString::fromUtf8(key));
    ASSERT_TRUE(press) << key;
    press->press();
    QCoreApplication::processEvents();
  };
  ASSERT_NO_FATAL_FAILURE(tap("primary-INT"));
  for (const char* step : {"window-class-proficiencies", "window-class-spellcasting", "window-class-features",
                           "window-class-equipment", "window-class-review"}) {
    walk.primary()->press();
    if (std::string_view(step) == "window-class-spellcasting") ASSERT_NO_FATAL_FAILURE(tap("casting-yes"));
    walk.shoot(step);
  }
  walk.primary()->press();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
  walk.shoot("window-class-gaps");
  stack.current()->page()->findChild<app::BrindleButton*>(QStringLiteral("finish-anyway"))->press();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    page = walk.top<app::ContentDetailScreen>();
    return page && page->editButton() && page->editButton()->isVisible() && page->editButton()->isEnabledPress() &&
           page->findChild<QWidget*>(QStringLiteral("content-entry")) != nullptr;
  }));
  ASSERT_NO_FATAL_FAILURE(walk.editAgainThenLeave(*page, "window-class-edit", library));
}

// From the Items tab, "New item": each step of a new magic weapon ("window-item-kind", "-basics", "-weapon" with
// Versatile and Thrown, "-magic" with a rarity, attunement and charges and "-magic-modifiers" scrolled to its
// modifier, "-review" and "-review-attack" scrolled to its attack),
// medium armor's page ("window-item-armor"), a shield whose armor data says medium with its mismatch line
// ("window-item-shield") and the gaps dialog it blocks ("window-item-gaps"), and the stored weapon opened again
// with "Save" ("window-item-edit"); back on the library at the end.
void writeANewItem(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::item, QStringLiteral("New item")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  auto& item = static_cast<app::content_editors::ItemRulesController&>(wizard->controller());
  // Presses a control of the page once it shows (a page builds its controls afresh after a change).
  const auto tap = [&](const char* key) {
    app::BrindlePress* control = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
      control = nullptr;
      for (app::BrindlePress* each : stack.current()->page()->findChildren<app::BrindlePress*>(QString::fromUtf8(key))) {
        if (each->isVisible()) control = each;
      }
      return control != nullptr;
    })) << key;
    control->press();
  };
  const auto inDialog = [&](const QString& label) { ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, label)); };
  // Scrolls the step's page until the control shows.
  const auto scrollTo = [&](const char* key) {
    QWidget* target = stack.current()->page()->findChild<QWidget*>(QString::fromUtf8(key));
    ASSERT_TRUE(target) << key;
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
        scroll->ensureWidgetVisible(target, 0, 0);
        return;
      }
    }
  };
  walk.shoot("window-item-kind");
  expectTextFits(window, QStringLiteral("the item editor's first page"));

  walk.primary()->press();
  auto* field = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("item-name"));
  ASSERT_TRUE(field);
  QLineEdit* name = field->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("Frost Brand"));
  item.draft().data()["description"] = "A blade rimed with frost that never melts, cold to the touch even by a fire.";
  item.draft().data()["type"] = "Longsword";
  item.draft().data()["cost"] = "15 GP";
  item.draft().data()["weight"] = "3 lb.";
  item.restarted();
  walk.shoot("window-item-basics");

  walk.primary()->press();
  base::Json& weapon = item.draft().data()["weapon"];
  weapon["martial"] = true;
  weapon["damage"] = "1d8";
  weapon["damageType"] = "SLASHING";
  weapon["mastery"] = "SAP";
  item.touched();
  ASSERT_NO_FATAL_FAILURE(tap("property-VERSATILE"));
  ASSERT_NO_FATAL_FAILURE(tap("property-THROWN"));
  base::Json& thrown = item.draft().data()["weapon"];
  thrown["versatile"] = "1d10";
  thrown["range"] = base::Json{{"normal", 20}, {"long", 60}};
  item.restarted();
  walk.shoot("window-item-weapon");

  walk.primary()->press();
  ASSERT_NO_FATAL_FAILURE(tap("magic-yes"));
  ASSERT_NO_FATAL_FAILURE(tap("rarity-RARE"));
  ASSERT_NO_FATAL_FAILURE(tap("bonus-1"));
  ASSERT_NO_FATAL_FAILURE(tap("magic-attunement"));
  ASSERT_NO_FATAL_FAILURE(tap("magic-charges"));
  ASSERT_NO_FATAL_FAILURE(tap("add-modifier"));
  ASSERT_NO_FATAL_FAILURE(tap("modifier-resistance"));
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return !stack.current()->isDialog() && item.draft().data()["effects"].size() == 1; }));
  base::Json& magic = item.draft().data();
  magic["effects"][0]["damageTypes"] = base::Json::array({"FIRE"});
  magic["charges"]["max"] = 3;
  magic["charges"]["recharge"] = "1d3 daily at dawn";
  item.restarted();
  walk.shoot("window-item-magic");
  ASSERT_NO_FATAL_FAILURE(scrollTo("item-modifiers"));
  walk.shoot("window-item-magic-modifiers");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return stack.current()->page()->findChild<QWidget*>(QStringLiteral("review-attack")) != nullptr; }));
  walk.shoot("window-item-review");
  ASSERT_NO_FATAL_FAILURE(scrollTo("review-attack"));
  walk.shoot("window-item-review-attack");

  wizard->frame()->options().onStep(0);
  ASSERT_NO_FATAL_FAILURE(tap("kind-ARMOR"));
  wizard->frame()->options().onStep(2);
  ASSERT_NO_FATAL_FAILURE(tap("armor-MEDIUM"));
  base::Json& armor = item.draft().data()["armor"];
  armor["base"] = 14;
  armor["stealthDisadvantage"] = true;
  item.restarted();
  walk.shoot("window-item-armor");

  wizard->frame()->options().onStep(0);
  ASSERT_NO_FATAL_FAILURE(tap("kind-SHIELD"));
  // A shield keeps its own armor object: its data says medium armor as after an edit as JSON.
  item.draft().data()["armor"]["category"] = "MEDIUM";
  item.restarted();
  wizard->frame()->options().onStep(2);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return stack.current()->page()->findChild<QWidget*>(QStringLiteral("shield-armor-mismatch")) != nullptr;
  }));
  walk.shoot("window-item-shield");
  walk.finish();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
  walk.shoot("window-item-gaps");
  shownButtonLabelled(stack, QStringLiteral("Go back"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));

  wizard->frame()->options().onStep(0);
  ASSERT_NO_FATAL_FAILURE(tap("kind-WEAPON"));
  walk.finish();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return stack.current()->isDialog() || !stack.current()->page()->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"));
  }));
  if (stack.current()->isDialog()) {
    ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
    stack.current()->page()->findChild<app::BrindleButton*>(QStringLiteral("finish-anyway"))->press();
  }
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(walk.awaitDetailPage(page, true));
  ASSERT_NO_FATAL_FAILURE(walk.editAgainThenLeave(*page, "window-item-edit", library));
}

// From the Feats tab, "New feat": each step of a new general feat as it is written ("window-feat-basics",
// "-requirements", "-benefits" with the increase on two abilities and a benefit with a choice of two options,
// "-review" with its overview), the gaps dialog ("window-feat-gaps"), and the stored feat opened again from
// its page ("window-feat-edit"); back on the library at the end.
void writeANewFeat(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::FeatRulesController;
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::feat, QStringLiteral("New feat")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  auto& feat = static_cast<FeatRulesController&>(wizard->controller());
  const auto press = [&](const char* key) {
    app::BrindlePress* found = nullptr;
    for (app::BrindlePress* each : stack.current()->page()->findChildren<app::BrindlePress*>(QString::fromUtf8(key))) {
      if (each->isVisible()) found = each;
    }
    ASSERT_TRUE(found) << key;
    found->press();
  };
  const auto inDialog = [&](const QString& label) { ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, label)); };
  auto* field = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("feat-name"));
  ASSERT_TRUE(field);
  field->lineEdit()->setFocus();
  QTest::keyClicks(field->lineEdit(), QStringLiteral("Keen Study"));
  auto* description = wizard->findChild<app::content_editors::SpellTextBox*>(QStringLiteral("feat-description"));
  ASSERT_TRUE(description);
  description->box()->setPlainText(QStringLiteral("Long nights over old books have sharpened your mind."));
  walk.shoot("window-feat-basics");

  walk.primary()->press();
  auto* prerequisite = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("feat-prerequisite"));
  ASSERT_TRUE(prerequisite);
  prerequisite->lineEdit()->setFocus();
  QTest::keyClicks(prerequisite->lineEdit(), QStringLiteral("Intelligence 13+"));
  walk.shoot("window-feat-requirements");

  walk.primary()->press();
  QTest::qWait(200);
  ASSERT_NO_FATAL_FAILURE(press("feat-increase"));
  ASSERT_NO_FATAL_FAILURE(press("increase-INT"));
  ASSERT_NO_FATAL_FAILURE(press("increase-WIS"));
  base::Json benefit = base::Json::parse(R"({"key": "feature", "name": "Lore", "levels": [],
      "description": "You pick a field you know well.",
      "effects": [{"type": "initiative", "bonus": {"type": "proficiencyBonus"}}],
      "choice": {"count": {"type": "fixed", "value": 1}, "options": [
        {"key": "option", "name": "History", "description": "", "effects": []},
        {"key": "option", "name": "Arcana", "description": "", "effects": []}]}})");
  base::Json& benefits = feat.data()["benefits"];
  benefits.push_back(std::move(benefit));
  feat.added().add(benefits.back());
  feat.restarted();
  QTest::qWait(200);
  ASSERT_NO_FATAL_FAILURE(press("benefit-0"));
  walk.shoot("window-feat-benefits");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return stack.current()->page()->findChild<QWidget*>(QStringLiteral("feat-overview")) != nullptr; }));
  walk.shoot("window-feat-review");

  feat.data()["benefits"].push_back(rules::newFeature());
  feat.touched();
  walk.primary()->press();
  ASSERT_NO_FATAL_FAILURE(inDialog(QStringLiteral("Go back")));
  walk.shoot("window-feat-gaps");
  shownButtonLabelled(stack, QStringLiteral("Go back"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));
  feat.data()["benefits"].erase(feat.data()["benefits"].size() - 1);
  feat.touched();

  walk.primary()->press();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(walk.awaitDetailPage(page, true));
  ASSERT_NO_FATAL_FAILURE(walk.editAgainThenLeave(*page, "window-feat-edit", library));
}
// From the Backgrounds tab, "New background": each step of a background as it is written
// ("window-background-basics", "-abilities" with a fourth ability refused, "-feat" with the option cards of an
// Origin feat made on the spot, "-proficiencies", "-equipment", "-review"), the gaps dialog blocked by an emptied name
// ("window-background-gaps"); finished, it lands on its page, and the library shows again at the end.
void writeANewBackground(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::background, QStringLiteral("New background")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  const auto tap = [&](const char* key) {
    ASSERT_TRUE(testing_support::waitUntil([&] { return qobject_cast<app::BrindlePress*>(walk.shown(key)) != nullptr; }))
        << key;
    qobject_cast<app::BrindlePress*>(walk.shown(key))->press();
  };
  const auto nameEdit = [&]() -> QLineEdit* {
    QWidget* field = walk.shown("background-name");
    return field ? field->findChild<QLineEdit*>() : nullptr;
  };
  ASSERT_TRUE(testing_support::waitUntil([&] { return nameEdit() != nullptr; }));
  nameEdit()->setFocus();
  QTest::keyClicks(nameEdit(), QStringLiteral("Dockhand"));
  walk.shoot("window-background-basics");

  walk.primary()->press();
  for (const char* key : {"ability-STR", "ability-DEX", "ability-CON", "ability-WIS"}) ASSERT_NO_FATAL_FAILURE(tap(key));
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("abilities-refused") != nullptr; }));
  walk.shoot("window-background-abilities");

  // An Origin feat with a choice of two, made on the spot in the feat editor and granted on its return.
  walk.primary()->press();
  ASSERT_NO_FATAL_FAILURE(tap("option-custom"));
  RulesWizardScreen* featWizard = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    featWizard = walk.top<RulesWizardScreen>();
    return featWizard && featWizard != wizard && featWizard->frame() && walk.shown("feat-name");
  }));
  auto& feat = static_cast<app::content_editors::FeatRulesController&>(featWizard->controller());
  QLineEdit* featName = walk.shown("feat-name")->findChild<QLineEdit*>();
  featName->setFocus();
  QTest::keyClicks(featName, QStringLiteral("Harbour Lore"));
  base::Json benefit = base::Json::parse(R"({"key": "feature", "name": "Lore of the Tides", "levels": [],
      "description": "You know one stretch of water as well as your own hand.",
      "effects": [],
      "choice": {"count": {"type": "fixed", "value": 1}, "options": [
        {"key": "option", "name": "Rivers", "description": "Fords, weirs and locks.", "effects": []},
        {"key": "option", "name": "Open Sea", "description": "Currents, reefs and stars.", "effects": []}]}})");
  base::Json& benefits = feat.data()["benefits"];
  benefits.push_back(std::move(benefit));
  // As the editor's own "Add" does, the new benefit and its options are keyed from their names on storing.
  feat.added().add(benefits.back());
  for (base::Json& option : benefits.back()["choice"]["options"]) feat.added().add(option);
  feat.restarted();
  walk.finish();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return stack.current()->isDialog() || stack.current()->page() == wizard;
  }));
  if (stack.current()->isDialog()) {
    ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, QStringLiteral("Go back")));
    stack.current()->page()->findChild<app::BrindleButton*>(QStringLiteral("finish-anyway"))->press();
  }
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == wizard && walk.shown("fixed-none"); }));
  QWidget* sea = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (QWidget* each : stack.current()->page()->findChildren<QWidget*>()) {
      const QString key = each->objectName();
      if (each->isVisible() && key.startsWith(QStringLiteral("fixed-")) && key != QStringLiteral("fixed-none")) sea = each;
    }
    return sea != nullptr;
  }));
  qobject_cast<app::BrindlePress*>(sea)->press();
  walk.shoot("window-background-feat");

  walk.primary()->press();
  for (const char* key : {"skill-ATHLETICS", "skill-PERCEPTION"}) ASSERT_NO_FATAL_FAILURE(tap(key));
  walk.shoot("window-background-proficiencies");
  walk.primary()->press();
  walk.shoot("window-background-equipment");
  walk.primary()->press();
  walk.shoot("window-background-review");

  // An emptied name blocks the store.
  wizard->frame()->options().onStep(0);
  ASSERT_TRUE(testing_support::waitUntil([&] { return nameEdit() != nullptr; }));
  nameEdit()->setFocus();
  nameEdit()->selectAll();
  QTest::keyClick(nameEdit(), Qt::Key_Backspace);
  walk.finish();
  ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, QStringLiteral("Go back")));
  walk.shoot("window-background-gaps");
  shownButtonLabelled(stack, QStringLiteral("Go back"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));

  wizard->frame()->options().onStep(0);
  ASSERT_TRUE(testing_support::waitUntil([&] { return nameEdit() != nullptr; }));
  nameEdit()->setFocus();
  QTest::keyClicks(nameEdit(), QStringLiteral("Dockhand"));
  walk.finish();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(walk.awaitDetailPage(page, false));
  ASSERT_NO_FATAL_FAILURE(walk.leaveFor(library));
}


// From the Subclasses tab, "New subclass": a subclass of the cleric, a class that casts, on its basics
// ("window-subclass-basics"), on its features with the cleric's levels and its subclass spells
// ("window-subclass-features") and its review ("window-subclass-review"); then moved to the fighter, which
// casts nothing, on its spellcasting step turned on ("window-subclass-fighter-spellcasting"). Finished, it
// lands on its page, and the library shows again at the end.
void writeANewSubclass(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::subclass, QStringLiteral("New subclass")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  const auto pickClass = [&](const QString& label) {
    // The page made for the library as it arrives lists the classes.
    app::BrindleSelect* select = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
      select = qobject_cast<app::BrindleSelect*>(walk.shown("subclass-class"));
      return select && !select->menu().entries().empty();
    }));
    QTest::qWait(250);
    select = qobject_cast<app::BrindleSelect*>(walk.shown("subclass-class"));
    select->press();
    ASSERT_TRUE(testing_support::waitUntil([&] { return select->menu().list() != nullptr; }));
    app::BrindleMenuList* list = select->menu().list();
    QStringList labels;
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      const auto* item = std::get_if<app::BrindleMenuItem>(&list->shownEntry(i));
      if (item) labels << item->label;
      if (item && item->label == label) {
        list->pickShown(i);
        QTest::qWait(250);
        return;
      }
    }
    FAIL() << label.toStdString() << " is not among " << labels.join(", ").toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(pickClass(QStringLiteral("Cleric")));
  QLineEdit* name = walk.shown("subclass-name")->findChild<QLineEdit*>();
  ASSERT_TRUE(name);
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("Domain of Embers"));
  auto* description = walk.shown("subclass-description")->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(description);
  description->setFocus();
  QTest::keyClicks(description, QStringLiteral("Priests of the banked fire."));
  walk.shoot("window-subclass-basics");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("add-subclass-spells") != nullptr; }));
  qobject_cast<app::BrindleButton*>(walk.shown("add-subclass-spells"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("feature-name") != nullptr; }));
  walk.shoot("window-subclass-features");

  walk.primary()->press();
  walk.shoot("window-subclass-review");

  wizard->frame()->options().onStep(0);
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("subclass-class") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(pickClass(QStringLiteral("Fighter")));
  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("casting-yes") != nullptr; }));
  qobject_cast<app::content_editors::PickCard*>(walk.shown("casting-yes"))->options().onTap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("strip-Prepared Spells") != nullptr; }));
  walk.shoot("window-subclass-fighter-spellcasting");

  walk.finish();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    if (auto* anyway = qobject_cast<app::BrindleButton*>(walk.shown("finish-anyway"))) anyway->press();
    page = walk.top<app::ContentDetailScreen>();
    return page && page->editButton() && page->editButton()->isVisible();
  }));
  stack.pop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == &library; }));
}

// From the Species tab, "New species": each step of a species with lineages as it is written
// ("window-species-basics", "-traits" with one trait, "-lineages" with two named lineages, "-review"); finished,
// it lands on its page, and the library shows again at the end.
void writeANewSpecies(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::species, QStringLiteral("New species")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  const auto typeInto = [&](QWidget* field, const QString& text) {
    QLineEdit* edit = field ? field->findChild<QLineEdit*>() : nullptr;
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClicks(edit, text);
  };
  ASSERT_NO_FATAL_FAILURE(typeInto(walk.shown("species-name"), QStringLiteral("Tidefolk")));
  qobject_cast<app::BrindleChip*>(walk.shown("size-SMALL"))->press();
  ASSERT_NO_FATAL_FAILURE(typeInto(walk.shown("species-size-words"), QStringLiteral("Small or Medium, webbed and sleek")));
  walk.shoot("window-species-basics");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("add-trait") != nullptr; }));
  qobject_cast<app::BrindleButton*>(walk.shown("add-trait"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("feature-name") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(typeInto(walk.shown("feature-name"), QStringLiteral("Amphibious")));
  walk.shoot("window-species-traits");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("lineages-yes") != nullptr; }));
  qobject_cast<app::content_editors::PickCard*>(walk.shown("lineages-yes"))->options().onTap();
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("lineage-card") != nullptr; }));
  const QList<QWidget*> cards = stack.current()->page()->findChildren<QWidget*>(QStringLiteral("lineage-card"));
  ASSERT_EQ(cards.size(), 2);
  ASSERT_NO_FATAL_FAILURE(typeInto(cards[0]->findChild<QWidget*>(QStringLiteral("option-name")), QStringLiteral("Reef")));
  ASSERT_NO_FATAL_FAILURE(typeInto(cards[1]->findChild<QWidget*>(QStringLiteral("option-name")), QStringLiteral("Deep")));
  walk.shoot("window-species-lineages");

  walk.primary()->press();
  walk.shoot("window-species-review");
  walk.primary()->press();
  app::ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(walk.awaitDetailPage(page, false));
  ASSERT_NO_FATAL_FAILURE(walk.leaveFor(library));
}

// "New monster" from the library's Monsters tab: the start-from question and the picker
// ("window-monster-start-from", "-picker"), a monster started from the library's Goblin with the About panel
// ("window-monster-new"), the inspector on the ability scores, on an attack action and on the kind part
// ("window-monster-abilities", "-attack", "-kind"), a failed save's error line ("window-monster-error") and the
// discard question ("window-monster-discard"); discarded, the library shows again.
void writeANewMonster(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library,
                      testing_support::LocalService& local) {
  ContentWalk walk{window, stack};
  const auto tap = [&](const char* key) {
    ASSERT_TRUE(testing_support::waitUntil([&] { return qobject_cast<app::BrindlePress*>(walk.shown(key)) != nullptr; }))
        << key;
    qobject_cast<app::BrindlePress*>(walk.shown(key))->press();
  };
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::monster, QStringLiteral("New monster")));
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->isDialog() && walk.shown("start-from-nothing"); }));
  walk.shoot("window-monster-start-from");
  ASSERT_NO_FATAL_FAILURE(tap("start-from-monster"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return walk.shown("start-from-Goblin") != nullptr; }));
  walk.shoot("window-monster-picker");
  ASSERT_NO_FATAL_FAILURE(tap("start-from-Goblin"));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return !stack.current()->isDialog() &&
           qobject_cast<app::content_editors::MonsterEditorScreenState*>(stack.current()->page()) &&
           walk.shown("monster-about");
  }));
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  walk.shoot("window-monster-new");
  expectTextFits(window, QStringLiteral("the monster editor's first page"));
  ASSERT_NO_FATAL_FAILURE(tap("part-abilities"));
  walk.shoot("window-monster-abilities");
  ASSERT_NO_FATAL_FAILURE(tap("part-actions-0"));
  walk.shoot("window-monster-attack");
  ASSERT_NO_FATAL_FAILURE(tap("part-kind"));
  walk.shoot("window-monster-kind");
  ASSERT_NO_FATAL_FAILURE(tap("monster-done"));
  local.setContentFault(testing_support::LocalService::Fault::refused);
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* line = qobject_cast<QLabel*>(walk.shown("monster-error"));
    return line && !line->text().isEmpty();
  }));
  local.setContentFault(testing_support::LocalService::Fault::none);
  walk.shoot("window-monster-error");
  ASSERT_NO_FATAL_FAILURE(tap("monster-cancel"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->isDialog(); }));
  walk.shoot("window-monster-discard");
  app::BrindleButton* discard = nullptr;
  for (app::BrindleButton* each : stack.current()->page()->findChildren<app::BrindleButton*>()) {
    if (each->isVisible() && each->label() == QStringLiteral("Discard")) discard = each;
  }
  ASSERT_TRUE(discard);
  discard->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == &library; }));
}

// "New condition" from the library's Conditions tab: each step of a condition that builds up, the effects step
// with two cards open, and its review ("window-condition-basics", "-levels", "-effects", "-review").
void writeANewCondition(QWidget& window, app::PageStack& stack, app::ContentLibraryScreen& library) {
  using app::content_editors::RulesWizardScreen;
  ASSERT_NO_FATAL_FAILURE(pressNewContent(library, rules::ContentKind::condition, QStringLiteral("New condition")));
  ContentWalk walk{window, stack};
  RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(walk.awaitWizard(wizard));
  const auto press = [&](const QString& key) {
    app::BrindlePress* found = nullptr;
    for (app::BrindlePress* each : stack.current()->page()->findChildren<app::BrindlePress*>(key)) {
      if (each->isVisible()) found = each;
    }
    ASSERT_TRUE(found) << key.toStdString();
    found->press();
  };
  auto* field = wizard->findChild<app::content_editors::SpellField*>(QStringLiteral("condition-name"));
  ASSERT_TRUE(field);
  field->lineEdit()->setFocus();
  QTest::keyClicks(field->lineEdit(), QStringLiteral("Bog Rot"));
  auto* description = wizard->findChild<app::content_editors::SpellTextBox*>(QStringLiteral("condition-description"));
  ASSERT_TRUE(description);
  description->box()->setPlainText(QStringLiteral("The marsh gets into you. **Each level** is worse than the last."));
  ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("icon-skull")));
  walk.shoot("window-condition-basics");

  walk.primary()->press();
  ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("levels-many")));
  walk.shoot("window-condition-levels");

  walk.primary()->press();
  for (const char* id : {"d20Penalty", "speedReduce"}) {
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("add-effect")));
    ASSERT_TRUE(testing_support::waitUntil([&] {
      return stack.current()->isDialog() &&
             stack.current()->page()->findChild<app::BrindlePress*>(QStringLiteral("effect-") + id) != nullptr;
    }));
    stack.current()->page()->findChild<app::BrindlePress*>(QStringLiteral("effect-") + id)->press();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !stack.current()->isDialog(); }));
  }
  walk.shoot("window-condition-effects");

  walk.primary()->press();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return stack.current()->page()->findChild<QWidget*>(QStringLiteral("condition-sample")) != nullptr; }));
  walk.shoot("window-condition-review");
  wizard->frame()->options().onClose();
  ASSERT_NO_FATAL_FAILURE(waitForDialogOffering(stack, QStringLiteral("Discard")));
  shownButtonLabelled(stack, QStringLiteral("Discard"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack.current()->page() == &library; }));
}

// The hall the developer reaches: empty on a fresh service ("window-hall-empty"), then with two campaigns
// ("window-hall").
void AppStartTest::showTheHall() {
  app::HallScreen* hall = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    hall = root->findChild<app::HallScreen*>();
    return hall && hall->isVisible() && hall->isEmptyHall();
  }));
  auto* welcome = hall->findChild<QLabel*>(QStringLiteral("hall.welcome"));
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->text(), QStringLiteral("Welcome, Developer."));
  QTest::qWait(400);  // the page transition and the panel settle
  testing_support::saveSnapshot(window, QStringLiteral("hall-empty"));
  saveWindowScreenshot(window, QStringLiteral("window-hall-empty"));

  auto* started = qobject_cast<app::StartedApp*>(root);
  ASSERT_TRUE(started);
  platform::ProviderContainer& container = started->container();
  auto& campaigns = container.read(app::campaignsProvider.notifier());
  testing_support::await(campaigns.create(QStringLiteral("The Crimson Keep")));
  testing_support::await(campaigns.create(QStringLiteral("Moonfall")));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !hall->isEmptyHall() && hall->grid()->cards().size() == 2; }));
  QTest::qWait(400);
  testing_support::saveSnapshot(window, QStringLiteral("hall"));
  saveWindowScreenshot(window, QStringLiteral("window-hall"));
  expectTextFits(window, QStringLiteral("the hall's cards"));

  // The game menu over the hall ("window-game-menu"), from the hall bar's button; Esc closes it.
  auto* stack = app::PageStack::of(hall);
  hall->findChild<app::GameMenuButton*>(QStringLiteral("menu.button"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current()->isDialog(); }));
  QTest::qWait(400);
  testing_support::saveSnapshot(window, QStringLiteral("game-menu"));
  saveWindowScreenshot(window, QStringLiteral("window-game-menu"));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->current()->page(), Qt::Key_Escape);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack->current()->isDialog(); }));
  // The settings page from the hall with Ctrl+, on its display section ("window-settings") and on the keyboard
  // shortcuts ("window-settings-shortcuts"); Esc leaves it.
  app::SettingsScreen::pick(container, app::SettingsSection::display);
  app::Route* hallRoute = stack->current();
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : hall, Qt::Key_Comma, Qt::ControlModifier);
  app::SettingsScreen* settings = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    settings = qobject_cast<app::SettingsScreen*>(stack->current()->page());
    return settings != nullptr;
  })) << "on " << stack->current()->settings().name.toStdString();
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-settings"));
  QTest::keyClick(settings->list(), Qt::Key_4, Qt::ControlModifier);
  ASSERT_EQ(settings->current(), app::SettingsSection::shortcuts);
  QTest::qWait(200);
  saveWindowScreenshot(window, QStringLiteral("window-settings-shortcuts"));
  // Its account section once the storage figures are in ("window-settings-account"), and the profile page its
  // "Profile" opens ("window-profile"), whose back link returns to the settings.
  QTest::keyClick(settings->list(), Qt::Key_5, Qt::ControlModifier);
  ASSERT_EQ(settings->current(), app::SettingsSection::account);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* storage = settings->sectionView()->findChild<QWidget*>(QStringLiteral("settings.storage"));
    auto* remove = settings->sectionView()->findChild<app::BrindleButton*>(QStringLiteral("settings.delete"));
    return storage && remove && remove->isEnabledPress() && !storage->findChildren<QLabel*>().empty() &&
           storage->findChildren<QLabel*>().front()->text().startsWith(QStringLiteral("You"));
  }));
  QTest::qWait(300);
  saveWindowScreenshot(window, QStringLiteral("window-settings-account"));
  app::Route* settingsRoute = stack->current();
  settings->sectionView()->findChild<app::BrindleButton*>(QStringLiteral("settings.profile"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* name = stack->current()->page()->findChild<QLineEdit*>(QStringLiteral("profile.name"));
    return stack->current()->settings().name == QLatin1String("profile") && name && name->isVisible() &&
           !name->text().isEmpty();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-profile"));
  stack->current()->page()->findChild<app::TitleBackLink*>()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current() == settingsRoute; }));
  QTest::keyClick(settings->list(), Qt::Key_Escape);
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current() == hallRoute; }));
  // The members page of the first campaign ("window-members"), then back to the hall.
  const QString keepId = campaigns.held()->front().id();
  QPointer<app::Route> members = app::MembersScreen::open(hall, container, keepId, QStringLiteral("Your campaigns"));
  ASSERT_TRUE(members);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return !members->page()->findChildren<app::MemberRow*>().empty() &&
           members->page()->findChild<QWidget*>(QStringLiteral("members primary"));
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-members"));
  expectTextFits(window, QStringLiteral("the members page"));
  members->stack()->pop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !members || !members->isActive(); }));
  // The feedback dialog over the hall, then closed.
  QPointer<app::Route> feedback = app::openFeedbackDialog(hall, container, app::ReportPlace{.place = QStringLiteral("hall")});
  ASSERT_TRUE(feedback);
  QTest::qWait(400);
  expectTextFits(window, QStringLiteral("the feedback dialog"));
  feedback->stack()->pop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !feedback || !feedback->isActive(); }));
  // The hall bar's "Homebrew": the developer's homebrew library ("window-homebrew-library"), its items of one
  // category ("window-homebrew-items") and the page of a class ("window-content-entry"), then back.
  auto* homebrew = hall->findChild<app::BrindlePress*>(QStringLiteral("hall.homebrew"));
  ASSERT_TRUE(homebrew && homebrew->isVisible());
  homebrew->press();
  app::ContentLibraryScreen* library = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    library = qobject_cast<app::ContentLibraryScreen*>(stack->current()->page());
    return library && !library->shownEntries().empty();
  }));
  const QPointer<app::Route> libraryRoute = stack->current();
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-homebrew-library"));
  expectTextFits(window, QStringLiteral("the homebrew library"));
  library->showKind(rules::ContentKind::item);
  library->chooseCategory(rules::ItemCategory::weapon);
  ASSERT_TRUE(testing_support::waitUntil([&] { return library->shownEntries().size() == 2; }));
  QTest::qWait(200);
  saveWindowScreenshot(window, QStringLiteral("window-homebrew-items"));
  library->showKind(rules::ContentKind::characterClass);
  ASSERT_TRUE(app::ContentDetailScreen::open(library, container, library->scope(), library->shownEntries().front()));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return stack->current()->page()->findChild<QWidget*>(QStringLiteral("content-entry")) != nullptr;
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-content-entry"));
  stack->pop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current()->page() == library; }));
  ASSERT_NO_FATAL_FAILURE(writeANewSpell(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewClass(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewFeat(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewItem(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewCondition(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewSpecies(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewSubclass(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewBackground(window, *stack, *library));
  ASSERT_NO_FATAL_FAILURE(writeANewMonster(window, *stack, *library, local));
  stack->pop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !libraryRoute || !libraryRoute->isActive(); }));
  ASSERT_NO_FATAL_FAILURE(openTheCampaignPage(*root, window, container, *hall));
  ASSERT_NO_FATAL_FAILURE(openTheLiveTable(*root, window));
  playATestPlayer(*root, window, container);
}

// "--table-demo" pushes the stand-alone table view over the gate, signed in or not.
TEST_F(AppStartTest, TheTableDemoOpensOverTheGate) {
  ASSERT_NO_FATAL_FAILURE(start({"--table-demo"}));
  app::TabletopScreen* screen = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    screen = root->findChild<app::TabletopScreen*>();
    return screen && screen->isVisible();
  }));
  auto* started = qobject_cast<app::StartedApp*>(root);
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->root().routeStack().top());
  EXPECT_EQ(started->root().routeStack().top()->settings().name, QStringLiteral("table-demo"));
  EXPECT_TRUE(screen->standAlone());
  QTest::qWait(400);  // the route's entrance settles and the game draws
  testing_support::saveSnapshot(window, QStringLiteral("table-demo"));
  saveWindowScreenshot(window, QStringLiteral("window-table-demo"));

  // "?" opens the shortcut sheet over the table.
  QTest::keyClick(&screen->cameraControls(), Qt::Key_Question, Qt::ShiftModifier);
  QWidget* sheet = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    sheet = root->findChild<QWidget*>(QStringLiteral("shortcut-sheet"));
    return sheet && sheet->isVisible();
  }));
  QTest::qWait(400);  // the dialog's entrance settles
  testing_support::saveSnapshot(window, QStringLiteral("shortcut-sheet"));
  saveWindowScreenshot(window, QStringLiteral("window-shortcut-sheet"));
}

// On the stand-alone table the GM selects the fighter: the one-token HUD with its extras row open
// ("window-table-one-token-hud"), then the senses popover over it ("window-table-senses").
TEST_F(AppStartTest, TheTableDemosOneTokenHudOpensItsExtrasAndSenses) {
  ASSERT_NO_FATAL_FAILURE(openTableDemo());
  app::TabletopGame& game = tableDemo->game();
  const auto& scene = game.scene().value();
  ASSERT_TRUE(scene);
  for (const tabletop::TokenModel& token : scene->tokens())
    if (token.name() == "Fighter") game.toolContext().selection.set(tabletop::Selection::only(token.id()));
  app::TokenHud& hud = *tableDemo->tokenHud();
  ASSERT_NE(hud.view(), nullptr);
  EXPECT_EQ(hud.view()->objectName(), QStringLiteral("one-token-hud"));
  const auto shown = [&](const QString& key) -> QWidget* {
    for (QWidget* found : hud.view()->findChildren<QWidget*>(key))
      if (!found->isHidden()) return found;
    return nullptr;
  };
  ASSERT_NE(shown(QStringLiteral("token-more")), nullptr);
  QTest::mouseClick(shown(QStringLiteral("token-more")), Qt::LeftButton);
  QTest::qWait(50);
  ASSERT_NE(shown(QStringLiteral("token-vision")), nullptr);
  if (!shown(QStringLiteral("token-senses"))) QTest::mouseClick(shown(QStringLiteral("token-vision")), Qt::LeftButton);
  QTest::qWait(400);  // the HUD glides into its new place
  ASSERT_NE(shown(QStringLiteral("token-extras")), nullptr);
  saveWindowScreenshot(window, QStringLiteral("window-table-one-token-hud"));
  QWidget* senses = shown(QStringLiteral("token-senses"));
  ASSERT_NE(senses, nullptr);
  QTest::mouseClick(senses, Qt::LeftButton);
  QTest::qWait(400);  // the popover's entrance settles
  saveWindowScreenshot(window, QStringLiteral("window-table-senses"));
}

// On the stand-alone table the GM's S picks the spawn tool: two boxes dragged out become two areas, and a
// click selects one, which then shows its handles and its name chip.
TEST_F(AppStartTest, TheTableDemosSpawnToolDrawsAndSelectsAreas) {
  ASSERT_NO_FATAL_FAILURE(openTableDemo());
  app::TabletopScreen* screen = tableDemo;
  const app::testing_input::TableEventSender send{&screen->cameraControls()};
  EXPECT_TRUE(send.down(Qt::Key_S));
  ASSERT_EQ(screen->game().tools().activeId(), "spawn");
  const auto box = [&send](QPointF from, QPointF to) {
    send.press(from);
    send.drag((from + to) / 2);
    send.drag(to);
    send.release(to);
  };
  box({260, 220}, {480, 360});
  box({560, 260}, {700, 420});
  ASSERT_EQ(screen->game().spawns().areas().value()->size(), 2u);
  send.press({380, 300});
  send.release({380, 300});
  EXPECT_TRUE(screen->game().spawns().selectedArea().has_value());
  QTest::qWait(100);  // the game draws
  testing_support::saveSnapshot(window, QStringLiteral("table-demo-spawn-areas"));
  saveWindowScreenshot(window, QStringLiteral("window-table-demo-spawn-areas"));
}

// The colour `window` shows at `point` of `widget`.
QColor shownColourAt(QWidget& window, QWidget& widget, QPoint point) {
  return window.grab().toImage().pixelColor(widget.mapTo(&window, point) * window.devicePixelRatioF());
}

// "Game Master" (the sign-in's default name) signs in on the local service with its sample campaign and opens
// the table from the hall's Continue; `table` is the live table once its session is live.
void continueToTheSampleTable(QWidget& root, app::SceneTableScreen*& table) {
  app::BrindleButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root.findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
    return signIn && signIn->isVisible() && signIn->isEnabledPress();
  }));
  QTest::keyClick(root.findChild<QLineEdit*>(QStringLiteral("dev-name")), Qt::Key_Return);
  app::BrindleButton* resume = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    resume = root.findChild<app::BrindleButton*>(QStringLiteral("hall.continue"));
    return resume != nullptr && resume->isVisible();
  }));
  QTest::qWait(300);  // the page transition settles
  QTest::mouseClick(resume, Qt::LeftButton);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (QWidget* page : root.findChildren<QWidget*>()) {  // the page has no meta-object of its own
      if (auto* found = dynamic_cast<app::SceneTableScreen*>(page)) table = found;
    }
    return table && table->isVisible() && table->session().status()->value() == app::RealtimeStatus::live;
  }));
}

// The GM's Party tab with two characters of the campaign, one placed, and a companion ("window-party").
// The GM's Library on the monsters, with two of them used lately ("window-library").
// The sidebar as it was before a walk's step showed a tab of its own: that tab again, or closed.
void putTheTabBack(app::SceneTableScreen& table, const std::optional<QString>& before) {
  if (before) table.showTab(*before, false);
  else if (table.shownTab()) table.togglePanel();
  QTest::qWait(300);
}

// The campaign's book as the table reads it.
app::Book theTablesBook(app::SceneTableScreen& table) {
  const QString campaignId = table.campaign().id();
  platform::Subscription holding = table.container().listen(app::bookProvider(campaignId), [](const auto&) {});
  return testing_support::await(table.container().read(app::bookProvider(campaignId).future()));
}

void showTheGmsLibrary(QWidget& window, app::SceneTableScreen& table) {
  ASSERT_TRUE(testing_support::waitUntil([&] { return table.link().library().has_value(); }));
  const std::vector<const rules::ContentEntry*> monsters = table.link().library()->ofKind(rules::ContentKind::monster);
  ASSERT_GE(monsters.size(), 2u);
  auto& recent = table.container().read(app::recentEntriesProvider(table.campaign().id()).notifier());
  for (std::size_t i = 0; i < 2; ++i) testing_support::await(recent.use(monsters[i]->id()));
  const std::optional<QString> before = table.shownTab();
  table.showTab(QStringLiteral("Library"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* panel = table.findChild<app::LibraryPanel*>(QStringLiteral("library-panel"));
    if (!panel || !panel->isVisible()) return false;
    const std::vector<QString> lines = panel->lines();
    return std::find(lines.begin(), lines.end(), QStringLiteral("Recently used")) != lines.end();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-library"));
  expectTextFits(window, QStringLiteral("the GM's Library"));
  putTheTabBack(table, before);
}

void showTheGmsParty(QWidget& window, app::SceneTableScreen& table) {
  const std::optional<QString> campaignId = table.campaign().id();
  auto& roster = table.container().read(app::characters::charactersProvider(campaignId).notifier());
  const rules::CharacterBuild withWolf =
      rules::CharacterBuild::fromJson(base::Json::parse(R"({"companions":[{"id":"mira-wolf","monsterId":"wolf"}]})"));
  const std::string mira = testing_support::await(roster.create(QStringLiteral("Mira Thornwood"), withWolf)).id().toStdString();
  testing_support::await(roster.create(QStringLiteral("Tamsin"), rules::CharacterBuild()));
  ASSERT_TRUE(testing_support::waitUntil([&] { return table.link().character(mira) != nullptr; }));
  if (app::PendingOutcome sent = table.placement().placeInView(mira)) testing_support::await(std::move(*sent));
  const std::optional<QString> before = table.shownTab();
  table.showTab(QStringLiteral("Party"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* row = table.findChild<QWidget*>(QStringLiteral("party-character-") + QString::fromStdString(mira));
    auto* placed = table.findChild<QWidget*>(QStringLiteral("place-") + QString::fromStdString(mira));
    return row && row->isVisible() && placed && placed->toolTip().startsWith(QStringLiteral("Move"));
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-party"));
  expectTextFits(window, QStringLiteral("the GM's Party tab"));
  putTheTabBack(table, before);
}

// The sample table's Chat tab with the card of the read-aloud the sample starts with revealed
// ("window-chat-book-card").
void showTheChatsBookCard(QWidget& window, app::SceneTableScreen& table) {
  const std::optional<QString> before = table.shownTab();
  table.showTab(QStringLiteral("Chat"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (app::BookChatCard* card : table.findChildren<app::BookChatCard*>()) {
      if (card->isVisible()) return true;
    }
    return false;
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-chat-book-card"));
  expectTextFits(window, QStringLiteral("the chat's book card"));
  putTheTabBack(table, before);
}

// The GM's Book tab on the sample's section with its revealed read-aloud: the bar, the pin line and the run
// guide ("window-book-tab"); then the GM's Journal with its hint ("window-journal").
void showTheBookTabAndJournal(QWidget& window, app::SceneTableScreen& table) {
  const app::Book book = theTablesBook(table);
  std::optional<app::BookBlock> readAloud;
  for (const app::BookBlock& block : book.blocks()) {
    if (block.type() == app::BlockType::readAloud && !readAloud) readAloud = block;
  }
  ASSERT_TRUE(readAloud);
  const std::optional<QString> before = table.shownTab();
  table.book().bookTab().show(readAloud->nodeId());
  table.showTab(QStringLiteral("Book"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* eye = table.findChild<QWidget*>(QStringLiteral("book-reveal-") + readAloud->id());
    auto* guide = table.findChild<QWidget*>(QStringLiteral("run-guide"));
    return eye && eye->isVisible() && guide && guide->isVisible() &&
           table.findChild<QWidget*>(QStringLiteral("book-pin-line")) != nullptr;
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-book-tab"));
  expectTextFits(window, QStringLiteral("the GM's Book tab"));
  expectNothingCovered(window, QStringLiteral("the GM's Book tab"));
  // The guide opened from its "Ready to run." line, with its steps ("window-book-tab-guide"), then closed again.
  const auto pressReady = [&table] {
    auto* ready = table.findChild<app::BrindlePress*>(QStringLiteral("run-guide-ready"));
    ASSERT_TRUE(ready && ready->isVisible());
    ready->press();
  };
  ASSERT_NO_FATAL_FAILURE(pressReady());
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* step = table.findChild<QWidget*>(QStringLiteral("run-guide-step-1"));
    return step && step->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-book-tab-guide"));
  expectTextFits(window, QStringLiteral("the GM's Book tab with its guide open"));
  expectNothingCovered(window, QStringLiteral("the GM's Book tab with its guide open"));
  ASSERT_NO_FATAL_FAILURE(pressReady());
  table.showTab(QStringLiteral("Journal"), false);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* hint = table.findChild<QWidget*>(QStringLiteral("journal-hint"));
    auto* entry = table.findChild<QWidget*>(QStringLiteral("journal-revealed-") + readAloud->id());
    return hint && hint->isVisible() && entry && entry->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-journal"));
  expectTextFits(window, QStringLiteral("the GM's Journal"));
  putTheTabBack(table, before);
}

// The GM's full book over the table on the sample's section: the revealed read-aloud's bar and, with the pointer
// resting on the next block, that block's buttons ("window-full-book").
void showTheFullBook(QWidget& window, app::SceneTableScreen& table) {
  const app::Book book = theTablesBook(table);
  std::optional<app::BookBlock> readAloud, next;
  for (const app::BookBlock& block : book.blocks()) {
    if (readAloud && !next && block.nodeId() == readAloud->nodeId()) next = block;
    if (block.type() == app::BlockType::readAloud && !readAloud) readAloud = block;
  }
  ASSERT_TRUE(readAloud && next);
  const std::optional<QString> before = table.shownTab();
  table.book().bookTab().show(readAloud->nodeId());
  table.book().openBookFull();
  app::BookPageView* page = nullptr;
  QWidget* region = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    QWidget* full = table.book().fullBook();
    if (!full || !full->isVisible()) return false;
    for (app::BookPageView* shown : full->findChildren<app::BookPageView*>()) {
      if (!shown->isVisible()) continue;
      for (QWidget* view : shown->unitViews()) {
        QWidget* piece = view->parentWidget() == shown ? view : view->parentWidget();
        if (piece->objectName().contains(next->id()) || view->objectName().contains(next->id())) {
          page = shown;
          region = piece;
        }
      }
    }
    return page && !page->revealedBars().empty();
  }, std::chrono::seconds(20)));
  // The pointer rests on the block; its buttons fade in over 120 ms.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(region, &enter);
  QTest::qWait(500);
  saveWindowScreenshot(window, QStringLiteral("window-full-book"));
  expectTextFits(window, QStringLiteral("the GM's full book"));
  table.book().closeBookFull();
  putTheTabBack(table, before);
}

// With the local service's sample campaign, "Game Master" (the sign-in's default name) opens its table from
// the hall's Continue: live, on the players' scene, with its tokens ("live-table.png", "window-live-table.png").
// Then one goblin's stat block dock, solid and under the game menu's dimming ("window-live-table-stat-block",
// "-stat-block-menu"), and the floating initiative panel and stat block at their default size
// ("window-live-table-initiative", "-initiative-order", "-stat-block-floating"), each with its text whole at
// both window sizes; no Qt warning is logged on the way.
TEST_F(AppStartTest, TheGmOpensTheSampleCampaignsLiveTable) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  const testing_support::QtWarningWatch warnings;
  app::SceneTableScreen* table = nullptr;
  ASSERT_NO_FATAL_FAILURE(continueToTheSampleTable(*root, table));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const auto& scene = table->game().scene().value();
    return scene && scene->name() == "Village green" && scene->tokens().size() == 5;  // the hidden and the dead one too
  }));
  EXPECT_TRUE(table->isGm());
  // The sample book's two areas are pinned on the scene, hidden from the players until revealed.
  ASSERT_TRUE(testing_support::waitUntil([&] { return table->game().pins().pins.value().size() == 2; }));
  for (const tabletop::MapPin& pin : table->game().pins().pins.value()) EXPECT_FALSE(pin.revealed()) << pin.areaKey();
  EXPECT_EQ(table->game().pins().pins.value()[0].title(), "Mill yard");
  QTest::qWait(1500);  // the descending route's entrance settles and the game draws
  testing_support::saveSnapshot(window, QStringLiteral("live-table"));
  saveWindowScreenshot(window, QStringLiteral("window-live-table"));

  ASSERT_NO_FATAL_FAILURE(showTheGmsParty(window, *table));
  ASSERT_NO_FATAL_FAILURE(showTheGmsLibrary(window, *table));
  ASSERT_NO_FATAL_FAILURE(showTheChatsBookCard(window, *table));
  ASSERT_NO_FATAL_FAILURE(showTheBookTabAndJournal(window, *table));
  ASSERT_NO_FATAL_FAILURE(showTheFullBook(window, *table));

  // The token HUD at the bottom of the view: the two goblins' selection HUD, then Wren's one-token HUD.
  const auto select = [&](const std::vector<std::string>& names) {
    tabletop::Selection picked;
    for (const tabletop::TokenModel& token : table->game().scene().value()->tokens())
      if (std::ranges::find(names, token.name()) != names.end()) picked = picked.add(token.id());
    table->game().toolContext().selection.set(picked);
    QTest::qWait(400);  // the HUD glides into place
  };
  select({"Goblin"});
  ASSERT_NE(table->tableView().tokenHud()->view(), nullptr);
  EXPECT_EQ(table->tableView().tokenHud()->view()->objectName(), QStringLiteral("selection-hud"));
  saveWindowScreenshot(window, QStringLiteral("window-live-table-selection-hud"));
  select({"Wren"});
  ASSERT_NE(table->tableView().tokenHud()->view(), nullptr);
  EXPECT_EQ(table->tableView().tokenHud()->view()->objectName(), QStringLiteral("one-token-hud"));
  saveWindowScreenshot(window, QStringLiteral("window-live-table-token-hud"));
  expectTextFits(window, QStringLiteral("the live table with Wren's HUD"));

  // One goblin: the GM's stat block dock, on its own surface.
  for (const tabletop::TokenModel& token : table->game().scene().value()->tokens()) {
    if (token.name() != "Goblin") continue;
    table->game().toolContext().selection.set(tabletop::Selection().add(token.id()));
    break;
  }
  app::StatBlockDock* dock = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    dock = table->findChild<app::StatBlockDock*>();
    return dock && dock->isVisible();
  }));
  QTest::qWait(600);  // it slides in
  saveWindowScreenshot(window, QStringLiteral("window-live-table-stat-block"));
  const QPoint bare(dock->width() / 2, 4);  // above the block's title
  const QColor surface = shownColourAt(window, *dock, bare);
  EXPECT_EQ(surface, app::palette::surfaceContainerLow) << surface.name().toStdString();
  expectTextFits(window, QStringLiteral("the GM's stat block dock"));
  // Rolls land in the chat as roll tiles: the goblin's attack from the dock, then one typed in the chat.
  auto* scimitar = dock->findChild<app::BrindleButton*>(QStringLiteral("stat-attack-Scimitar"));
  ASSERT_TRUE(scimitar);
  scimitar->press();
  const auto tilesShown = [&] {
    int shown = 0;
    for (const QWidget* tile : table->findChildren<QWidget*>(QStringLiteral("roll-tile"))) shown += tile->isVisible() ? 1 : 0;
    return shown;
  };
  ASSERT_TRUE(testing_support::waitUntil([&] { return tilesShown() == 1; }));
  auto* message = table->findChild<QPlainTextEdit*>(QStringLiteral("chat-input"));
  ASSERT_TRUE(message);
  message->setPlainText(QStringLiteral("/r 1d20+5"));
  QTest::keyClick(message, Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return tilesShown() == 2; }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-rolls"));
  expectTextFits(window, QStringLiteral("the GM's rolls in the chat"));
  // The game menu dims the whole table, the dock too.
  app::PageStack* stack = app::PageStack::of(table);
  ASSERT_TRUE(app::openGameMenuFrom(table));
  ASSERT_TRUE(testing_support::waitUntil([&] { return stack->current()->isDialog(); }));
  QTest::qWait(500);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-stat-block-menu"));
  // Under the menu's layer the dock's surface no longer shows as it is (darker under Xvfb; offscreen the
  // layer draws the page otherwise).
  EXPECT_NE(shownColourAt(window, *dock, bare), surface);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->current()->page(), Qt::Key_Escape);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack->current()->isDialog(); }));

  // The floating panels at their default size: the stat block, then the initiative panel before and after an
  // encounter starts.
  table->floating().setFloats(tabletop::FloatingKind::statBlock, true);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* body = table->findChild<QWidget*>(QStringLiteral("floating-stat-block-body"));
    return body && body->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-stat-block-floating"));
  expectTextFits(window, QStringLiteral("the floating stat block"));
  table->initiative().showInitiative();
  app::InitiativePanel* initiative = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    initiative = table->findChild<app::InitiativePanel*>(QStringLiteral("floating-initiative-body"));
    return initiative && initiative->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-initiative"));
  expectTextFits(window, QStringLiteral("the GM's initiative panel"));
  initiative->findChild<app::BrindleButton*>(QStringLiteral("encounter-start"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* controls = initiative->findChild<QWidget*>(QStringLiteral("initiative-gm-controls"));
    return controls && controls->isVisible();
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-initiative-order"));
  expectTextFits(window, QStringLiteral("the GM's initiative order"));
  ASSERT_NO_FATAL_FAILURE(showThePlayersInitiative(*root, window, *table, *initiative));

  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(QLatin1Char('\n')).toStdString();
}

// The sample starts with a picture on the table: the GM's chip shows it and previews it, the shown letter's
// chat card opens its dialog, and the GM takes the picture down through the command palette (Ctrl+K,
// "Take down", Return), which is offered only while something is up ("window-palette-take-down" with the
// query typed, "window-taken-down-toast" after).
TEST_F(AppStartTest, TheGmTakesTheSamplesPictureDownFromThePalette) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::SceneTableScreen* table = nullptr;
  ASSERT_NO_FATAL_FAILURE(continueToTheSampleTable(*root, table));
  ASSERT_TRUE(testing_support::waitUntil([&] { return table->session().state().value().onTable().has_value(); }));
  EXPECT_EQ(table->session().state().value().onTable()->title(), "Village from the hill");
  QTest::qWait(1500);  // the descending route's entrance settles
  // The GM's chip names the picture ("window-live-table-chip"); its preview covers the GM's map as the
  // players' is ("window-live-table-preview") until the GM comes back.
  app::OnTableChip* chip = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] { return (chip = table->picture().chip()) && chip->isVisible(); }));
  saveWindowScreenshot(window, QStringLiteral("window-live-table-chip"));
  expectTextFits(window, QStringLiteral("the on-table chip"));
  chip->previewButton()->press();
  ASSERT_TRUE(testing_support::waitUntil([&] {
    app::TableCover* cover = table->picture().cover();
    return cover->value() == 1 && cover->picture() && cover->picture()->decodedWidth() > 0;
  }));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-live-table-preview"));
  expectTextFits(window, QStringLiteral("the GM's preview"));
  chip->previewButton()->press();
  EXPECT_FALSE(table->picture().covered());
  // The shown letter's card in the chat opens its dialog ("window-handout-dialog").
  table->showTab(QStringLiteral("Chat"), false);
  app::HandoutChatCard* card = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] { return (card = window.findChild<app::HandoutChatCard*>()) && card->isVisible(); }, std::chrono::seconds(10)));
  QTest::qWait(300);
  card->press();
  app::HandoutReader* reader = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] { return (reader = window.findChild<app::HandoutReader*>()) && reader->isVisible(); }));
  QTest::qWait(500);
  saveWindowScreenshot(window, QStringLiteral("window-handout-dialog"));
  expectTextFits(window, QStringLiteral("the handout dialog"));
  app::PageStack* stack = app::PageStack::of(table);
  stack->maybePop();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !stack->current()->isDialog(); }));
  QTest::qWait(300);
  table->openPalette();
  app::CommandPalette* palette = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] { return (palette = window.findChild<app::CommandPalette*>()) != nullptr; }));
  QTest::keyClicks(&palette->field(), QStringLiteral("Take down"));
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-palette-take-down"));
  expectTextFits(window, QStringLiteral("the palette's take-down"));
  QTest::keyClick(&palette->field(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const app::BrindleToast* toast = app::BrindleToast::current(table);
    return toast && toast->message() == QStringLiteral("Taken down from the table");
  }));
  EXPECT_FALSE(table->session().state().value().onTable().has_value());
  QTest::qWait(400);
  saveWindowScreenshot(window, QStringLiteral("window-taken-down-toast"));
  expectTextFits(window, QStringLiteral("the take-down toast"));
}

// On the sample campaign's live table the GM presses T: the show-to-table dialog opens on its tab last chosen,
// the sample's handouts with their subtitles ("window-show-to-table"), its texts whole.
TEST_F(AppStartTest, TheGmOpensShowToTableWithT) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::SceneTableScreen* table = nullptr;
  ASSERT_NO_FATAL_FAILURE(continueToTheSampleTable(*root, table));
  QTest::qWait(1500);  // the descending route's entrance settles
  // The table's keys go with the focus on its map.
  auto* map = table->findChild<app::CameraControls*>();
  ASSERT_NE(map, nullptr);
  window.activateWindow();
  map->setFocus(Qt::OtherFocusReason);
  QTest::qWait(50);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : map, Qt::Key_T, Qt::NoModifier);
  app::ShowToTableView* view = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] { return (view = window.findChild<app::ShowToTableView*>()) != nullptr; }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return view->tiles().size() >= 2; }));
  QTest::qWait(800);
  saveWindowScreenshot(window, QStringLiteral("window-show-to-table"));
  expectTextFits(window, QStringLiteral("the show-to-table dialog"));
}

// On the sample campaign's live table the GM opens the Scene tab and imports a Universal VTT file through the
// map card's loader (the file the test wrote, read as the card's file dialog would give it): the import dialog
// ("window-uvtt-import") and the table with the imported map, walls and lights and the card's outcome line
// ("window-scene-map"), each with its text whole.
// The hall bar's "Adventure Packs" with the sample packs ("window-packs"), then the sample pack's own page
// ("window-pack-preview"), as the developer Game Master reaches them.
TEST_F(AppStartTest, TheGmOpensTheSamplePack) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::BrindleButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
    return signIn && signIn->isVisible() && signIn->isEnabledPress();
  }));
  QTest::keyClick(root->findChild<QLineEdit*>(QStringLiteral("dev-name")), Qt::Key_Return);
  app::BrindlePress* link = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    link = root->findChild<app::BrindlePress*>(QStringLiteral("packs-link"));
    return link && link->isVisible();
  }));
  QTest::qWait(300);  // the page transition settles
  link->press();
  app::PackLibraryScreen* library = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    library = root->findChild<app::PackLibraryScreen*>();
    return library && library->isVisible() && library->rows().size() == 2;
  }));
  QTest::qWait(500);  // the panel settles
  saveWindowScreenshot(window, QStringLiteral("window-packs"));
  library->rows().front()->press();
  app::PackPreviewScreen* preview = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    preview = root->findChild<app::PackPreviewScreen*>();
    return preview && preview->isVisible() && preview->createButton();
  }));
  QTest::qWait(500);
  saveWindowScreenshot(window, QStringLiteral("window-pack-preview"));
}

// "Game Master" signs in with the offered name; the hall's card of the sample campaign.
void signInToTheSampleCampaignsCard(QWidget& root, app::CampaignCard*& card) {
  app::BrindleButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root.findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
    return signIn && signIn->isVisible() && signIn->isEnabledPress();
  }));
  QTest::keyClick(root.findChild<QLineEdit*>(QStringLiteral("dev-name")), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* hall = root.findChild<app::HallScreen*>();
    if (!hall || !hall->isVisible() || !hall->grid()) return false;
    for (app::CampaignCard* each : hall->grid()->cards()) {
      if (each->campaign().name() == QStringLiteral("Sample campaign")) card = each;
    }
    return card != nullptr;
  }));
}

// The sample campaign's page, its menu's "Import from a Pack…": the import page on the sample pack, which
// the campaign imported before, so it opens on updating that import ("window-pack-import").
TEST_F(AppStartTest, TheGmOpensThePackImportPage) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::CampaignCard* card = nullptr;
  ASSERT_NO_FATAL_FAILURE(signInToTheSampleCampaignsCard(*root, card));
  QTest::qWait(300);  // the page transition settles
  card->press();
  app::CampaignScreen* page = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    page = root->findChild<app::CampaignScreen*>();
    return page && page->isVisible() && page->rows().size() == 1;
  }));
  QTest::qWait(400);
  page->campaignMenu()->open();
  ASSERT_TRUE(testing_support::waitUntil([&] { return page->campaignMenu()->menu().list() != nullptr; }));
  app::BrindleMenuList* list = page->campaignMenu()->menu().list();
  bool picked = false;
  for (std::size_t i = 0; i < list->shownCount() && !picked; ++i) {
    const auto* item = std::get_if<app::BrindleMenuItem>(&list->shownEntry(i));
    if (item && item->key == QStringLiteral("export-pack")) EXPECT_EQ(item->label, QStringLiteral("Export Pack…"));
    if (item && item->key == QStringLiteral("campaign-import-pack")) {
      list->pickShown(i);
      picked = true;
    }
  }
  ASSERT_TRUE(picked);
  app::PackImportScreen* import = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    import = root->findChild<app::PackImportScreen*>();
    return import && import->isVisible() && import->modeSelect();
  }));
  QTest::qWait(600);  // the panel settles
  saveWindowScreenshot(window, QStringLiteral("window-pack-import"));
  expectTextFits(window, QStringLiteral("the Pack import page"));
}

// A book long enough for real spreads: two chapters of areas, each a read-aloud of several paragraphs and a
// page of notes, so that some read-aloud box runs on from a left page to the right one.
base::Json readerPictureBook() {
  const char* sentences[] = {
      "Cold water stands knee deep between the pillars, and every sound comes back twice from the vaulted roof. ",
      "Green light leaks through a grate far above, enough to show the carvings of drowned saints along the walls. ",
      "Somewhere ahead a bell rings once, slowly, though no one has climbed the tower in a hundred years. ",
  };
  const auto prose = [&](int count, int from) {
    std::string text;
    for (int i = 0; i < count; ++i) text += sentences[(from + i) % 3];
    return text;
  };
  base::Json nodes = base::Json::array();
  base::Json blocks = base::Json::array();
  const auto node = [&](const std::string& id, const char* parent, const std::string& title, int order) {
    base::Json made = {{"id", id}, {"kind", parent ? "SECTION" : "CHAPTER"}, {"anchor", id}, {"title", title}, {"sortOrder", order}};
    made["parentId"] = parent ? base::Json(parent) : base::Json(nullptr);
    nodes.push_back(made);
  };
  const char* chapters[] = {"The Tide Gate", "The Drowned Crypt"};
  const char* areas[] = {"Flooded Cloister", "Crypt Stair", "Bone Hall", "Bell Tower", "Chapter House", "Well of Saints"};
  for (int c = 0; c < 2; ++c) {
    const std::string chapterId = "c" + std::to_string(c + 1);
    node(chapterId, nullptr, chapters[c], c);
    for (int a = 0; a < 3; ++a) {
      const int n = 3 * c + a;
      const std::string id = "s" + std::to_string(n + 1);
      node(id, chapterId.c_str(), areas[n], a);
      nodes.back()["sectionKind"] = "AREA";
      nodes.back()["areaKey"] = std::string(1, static_cast<char>('A' + c)) + std::to_string(a + 1);
      std::string readAloud;
      for (int p = 0; p < 5; ++p) readAloud += prose(3, p + n) + "\n\n";
      blocks.push_back({{"id", id + "-read"}, {"nodeId", id}, {"type", "READ_ALOUD"}, {"sortOrder", 0},
                        {"body", {{"markdown", readAloud}}}});
      for (int t = 0; t < 3; ++t) {
        blocks.push_back({{"id", id + "-notes" + std::to_string(t)}, {"nodeId", id}, {"type", "TEXT"}, {"sortOrder", t + 1},
                          {"body", {{"markdown", prose(4 + n % 3, t)}}}});
      }
    }
  }
  return {{"exists", true}, {"nodes", nodes}, {"blocks", blocks}, {"pins", base::Json::array()}};
}

// The first spread position whose left page ends in a read-aloud box that goes on over the spine on the
// right page; none when the book has no such spread.
std::optional<int> spreadWithABoxOverTheSpine(const app::BookPages& pages) {
  const auto boxedBlocks = [&](std::size_t leaf) {
    std::set<QString> ids;
    const auto* chapter = std::get_if<app::ChapterLeaf>(&pages.leaves()[leaf]);
    if (!chapter) return ids;
    for (const app::PlacedUnit& placed : chapter->page.units()) {
      const auto* paragraph = app::unitAs<app::ParagraphUnit>(*placed.unit);
      if (paragraph && paragraph->inBox()) ids.insert(paragraph->block().id());
    }
    return ids;
  };
  for (std::size_t left = 1; left + 1 < pages.leaves().size(); left += 2) {
    const std::set<QString> before = boxedBlocks(left);
    const std::set<QString> after = boxedBlocks(left + 1);
    for (const QString& id : before) {
      if (after.count(id)) return static_cast<int>((left + 1) / 2);
    }
  }
  return std::nullopt;
}

// The sample campaign's page, its book row: the full-screen reader over the map backdrop, on the contents
// spread ("window-book-reader") and on a chapter spread with its running head and a read-aloud box broken
// over the spine ("window-book-reader-chapter"), each with its text whole; the back link leads to the campaign.
TEST_F(AppStartTest, TheGmReadsTheBookFullScreen) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::CampaignCard* card = nullptr;
  ASSERT_NO_FATAL_FAILURE(signInToTheSampleCampaignsCard(*root, card));
  local.setBook(card->campaign().id(), readerPictureBook());
  QTest::qWait(300);  // the page transition settles
  card->press();
  app::CampaignScreen* page = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    page = root->findChild<app::CampaignScreen*>();
    return page && page->isVisible() && page->bookRow() && page->bookRow()->subtitle().has_value();
  }));
  QTest::qWait(400);
  page->bookRow()->press();
  app::BookReader* reader = nullptr;
  // The pages once flowed whole for the reader's size: it flows the book again on every resize, and the text
  // fit walk shows the window at other sizes and then back at its own.
  const auto wholeAtItsSize = [&] {
    return reader->layout().pages() && reader->layout().pages()->complete() &&
           reader->layout().pages()->metrics() == app::BookPageMetrics::fit(reader->size());
  };
  ASSERT_TRUE(testing_support::waitUntil([&] {
    reader = root->findChild<app::BookReader*>();
    return reader && reader->isVisible() && wholeAtItsSize();
  }, std::chrono::seconds(30)));
  reader->choose(QStringLiteral("contents"));
  QTest::qWait(900);  // the turn and the route settle
  saveWindowScreenshot(window, QStringLiteral("window-book-reader"));
  expectTextFits(window, QStringLiteral("the full-screen reader on the contents"));

  // Spreads need a screen of some width: the offscreen one of 800 wide gives single pages.
  if (reader->spread()) {
    ASSERT_TRUE(testing_support::waitUntil(wholeAtItsSize, std::chrono::seconds(30)));
    const std::optional<int> spread = spreadWithABoxOverTheSpine(*reader->layout().pages());
    ASSERT_TRUE(spread) << "no read-aloud runs over the spine of a spread";
    reader->turnTo(*spread);
    // A side has its live view only once the turn is over, which a loaded machine may take long to draw.
    const app::BookPageView* right = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
      right = reader->pageTurn() && !reader->pageTurn()->turning()
                  ? dynamic_cast<app::BookPageView*>(reader->pageTurn()->pageAt(app::PageSide::right))
                  : nullptr;
      return right != nullptr;
    }, std::chrono::seconds(30))) << "the spread's right page at rest";
    EXPECT_TRUE(right->runningHead()) << "a running head on the page the box runs on to";
    saveWindowScreenshot(window, QStringLiteral("window-book-reader-chapter"));
    expectTextFits(window, QStringLiteral("the full-screen reader on a chapter spread"));
  }

  reader->findChild<app::BrindleButton*>(QStringLiteral("book-reader-back-link"))->press();
  ASSERT_TRUE(testing_support::waitUntil([&] { return app::PageStack::of(page)->current() == app::Route::of(page); }));
}

TEST_F(AppStartTest, TheGmImportsAUniversalVttMapIntoTheScene) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::SceneTableScreen* table = nullptr;
  ASSERT_NO_FATAL_FAILURE(continueToTheSampleTable(*root, table));
  ASSERT_TRUE(testing_support::waitUntil([&] { return table->game().scene().value().has_value(); }));
  ASSERT_TRUE(table->mapLoader());
  QTest::qWait(1200);
  auto* sceneTab = table->findChild<app::SidebarStripTab*>(QStringLiteral("sidebar-tab-Scene"));
  ASSERT_TRUE(sceneTab);
  QTest::mouseClick(sceneTab, Qt::LeftButton);
  app::MapPanel* card = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    card = table->findChild<app::MapPanel*>();
    return card && card->isVisible();
  }));

  testing_support::UvttFileSpec spec;
  spec.squaresX = 20;
  spec.squaresY = 12;
  spec.pixelsPerGrid = 100;
  spec.walls = {{{1, 1}, {19, 1}, {19, 11}, {1, 11}, {1, 1}}, {{8, 1}, {8, 5}}, {{8, 7}, {8, 11}}, {{8, 6}, {19, 6}}};
  spec.doors = {{{8, 5}, {8, 7}}};
  spec.lights = {{4, 6, 5, QStringLiteral("ffffb060")}, {13, 3.5, 4, QStringLiteral("ff9fb8ff")}, {13, 8.5, 4, QStringLiteral("ffffb060")}};
  spec.ambientLight = QStringLiteral("ff606060");
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("Old keep.uvtt"));
  ASSERT_TRUE(testing_support::writeTestFile(path, QByteArray::fromStdString(testing_support::uvttFileText(spec))));
  const app::MapLoader::Reader reader = [path]() -> QCoro::Task<std::string> {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    co_return file.readAll().toStdString();
  };
  platform::detach(table->mapLoader()->runImportFrom(card, QStringLiteral("Old keep.uvtt"), reader), "Importing", {});
  app::UvttImportDialog* dialog = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    dialog = root->findChild<app::UvttImportDialog*>();
    return dialog && dialog->isVisible() && !dialog->picture().isNull();
  }));
  QTest::qWait(600);  // the dialog settles in
  saveWindowScreenshot(window, QStringLiteral("window-uvtt-import"));
  expectTextFits(window, QStringLiteral("the Universal VTT import dialog"));
  dialog->importButton().press();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return table->mapLoader()->outcome().has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(table->mapLoader()->outcome()->startsWith(QStringLiteral("Imported Old keep.uvtt: ")))
      << table->mapLoader()->outcome()->toStdString();
  const tabletop::SceneModel& scene = *table->game().scene().value();
  EXPECT_TRUE(scene.mapAssetId());
  EXPECT_EQ(scene.lights()->size(), 3u);
  EXPECT_EQ(scene.grid().cellSize(), 100);
  // The uploaded picture is the table's map once its tiles are in.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const app::SceneBridge* bridge = table->game().tabletopWorld().bridge();
    const auto* map = bridge ? dynamic_cast<const app::TiledMap*>(bridge->mapComponent()) : nullptr;
    return map && map->image() && !map->wantedTiles().empty() && table->game().textureCache.loading() == 0;
  }));
  QTest::qWait(600);  // the game draws
  saveWindowScreenshot(window, QStringLiteral("window-scene-map"));
  expectTextFits(window, QStringLiteral("the table with its imported map"));
}

// The GM makes a scene on the sample campaign's page ("New scene"): the table opens on it with the Scene tab
// and its preparation guide, the map step open ("window-prep-guide"); after choosing Vision in the guide,
// "Show me" on the walls step opens the wall tool, whose drawer shows the step's line
// ("window-prep-guide-vision"); then a Universal VTT export imported from the map step, after which the
// guide's open steps still show their help whole ("window-prep-guide-imported"); each with its text whole.
TEST_F(AppStartTest, TheGmsNewSceneOpensOnItsPrepGuide) {
  local.addSample();
  ASSERT_NO_FATAL_FAILURE(start());
  app::CampaignCard* card = nullptr;
  ASSERT_NO_FATAL_FAILURE(signInToTheSampleCampaignsCard(*root, card));
  QTest::qWait(300);  // the page transition settles
  card->press();
  app::BrindleButton* add = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (const char* key : {"campaign.add-scene", "campaign.new-scene"}) {
      auto* each = root->findChild<app::BrindleButton*>(QString::fromLatin1(key));
      if (each && each->isVisible()) add = each;
    }
    return add != nullptr;
  }));
  QTest::qWait(300);
  add->press();
  QLineEdit* name = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (QLineEdit* each : root->findChildren<QLineEdit*>()) {
      if (each->isVisible() && each->placeholderText() == QStringLiteral("The Rusty Tankard")) name = each;
    }
    return name != nullptr;
  }));
  name->setText(QStringLiteral("Old mill"));
  QTest::keyClick(name, Qt::Key_Return);
  app::SceneTableScreen* table = nullptr;
  QWidget* section = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (QWidget* page : root->findChildren<QWidget*>()) {  // the page has no meta-object of its own
      if (auto* found = dynamic_cast<app::SceneTableScreen*>(page)) table = found;
    }
    if (!table || !table->isVisible() || table->session().status()->value() != app::RealtimeStatus::live) return false;
    section = table->findChild<QWidget*>(QStringLiteral("prep-guide"));
    return section && section->isVisible();
  }, std::chrono::seconds(20)));
  EXPECT_EQ(table->shownTab(), QStringLiteral("Scene"));
  QTest::qWait(800);  // the descent settles and the game draws
  saveWindowScreenshot(window, QStringLiteral("window-prep-guide"));
  expectTextFits(window, QStringLiteral("the new scene's prep guide"));

  const auto press = [&](const QString& key) {
    app::BrindlePress* found = nullptr;
    EXPECT_TRUE(testing_support::waitUntil([&] {
      found = table->findChild<app::BrindlePress*>(key);
      return found && found->isVisible();
    })) << key.toStdString();
    if (found) found->press();
  };
  press(QStringLiteral("prep-step-discovery"));
  press(QStringLiteral("prep-choose-vision"));
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return table->game().scene().value()->vision().mode() == tabletop::VisionMode::dynamic; }));
  // The open steps whose help runs over two lines and more.
  for (const char* step : {"start", "view"}) {
    press(QStringLiteral("prep-step-") + QLatin1String(step));
    ASSERT_TRUE(testing_support::waitUntil([&] {
      QWidget* block = table->findChild<QWidget*>(QStringLiteral("prep-block-") + QLatin1String(step));
      return block && block->isVisible();
    })) << step;
    expectTextFits(window, QStringLiteral("the prep guide's open step ") + QLatin1String(step));
  }
  press(QStringLiteral("prep-step-walls"));
  press(QStringLiteral("prep-show-me-walls"));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // The tool drawer's line: the Library holds another, hidden while its step is not under way.
    QWidget* line = table->toolDrawer() ? table->toolDrawer()->findChild<QWidget*>(QStringLiteral("prep-guide-line"))
                                        : nullptr;
    return table->game().tools().activeId() == "wall" && line && line->isVisible();
  }));
  QTest::qWait(600);  // the drawer slides in
  saveWindowScreenshot(window, QStringLiteral("window-prep-guide-vision"));
  expectTextFits(window, QStringLiteral("the wall tool's drawer with the guide's line"));

  // A real export of 2560 × 2560 pixels (10 × 10 squares of 256) with two doors and three lights, imported
  // from the map step: the guide then stands on the step after those the export did, and each open step's
  // text shows whole ("window-prep-guide-imported").
  app::MapPanel* map = table->findChild<app::MapPanel*>();
  ASSERT_TRUE(map);
  const testing_support::UvttFileSpec spec = testing_support::cryptEntranceSpec(256);
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("Crypt entrance.uvtt"));
  ASSERT_TRUE(testing_support::writeTestFile(path, QByteArray::fromStdString(testing_support::uvttFileText(spec))));
  const app::MapLoader::Reader reader = [path]() -> QCoro::Task<std::string> {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    co_return file.readAll().toStdString();
  };
  platform::detach(table->mapLoader()->runImportFrom(map, QStringLiteral("Crypt entrance.uvtt"), reader), "Importing",
                   {});
  app::UvttImportDialog* dialog = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    dialog = root->findChild<app::UvttImportDialog*>();
    return dialog && dialog->isVisible() && !dialog->picture().isNull();
  }));
  dialog->importButton().press();
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return table->mapLoader()->outcome().has_value(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(table->mapLoader()->outcome()->startsWith(QStringLiteral("Imported Crypt entrance.uvtt: ")))
      << table->mapLoader()->outcome()->toStdString();
  table->showTab(QStringLiteral("Scene"), true);
  QTest::qWait(800);  // the table draws its new map
  saveWindowScreenshot(window, QStringLiteral("window-prep-guide-imported"));
  expectTextFits(window, QStringLiteral("the prep guide after an import"));
  for (const char* step : {"start", "view"}) {
    press(QStringLiteral("prep-step-") + QLatin1String(step));
    ASSERT_TRUE(testing_support::waitUntil([&] {
      QWidget* block = table->findChild<QWidget*>(QStringLiteral("prep-block-") + QLatin1String(step));
      return block && block->isVisible();
    })) << step;
    expectTextFits(window, QStringLiteral("the imported scene's prep guide on its step ") + QLatin1String(step));
    expectNothingCovered(window, QStringLiteral("the imported scene's prep guide on its step ") + QLatin1String(step));
  }
}

// On the stand-alone table: a box round the four heroes and a drag of them (outlines, landing outlines and
// the move ruler), the GM's note editor open over the map, and the eraser with the draw button lit, its
// strip along the top and the drawing panel in the developer column. Saved as "table-group-drag",
// "table-note-editor" and "table-erasing", and under Xvfb as the "window-" pictures of each.
TEST_F(AppStartTest, TheTableDemoDragsAGroupOpensANoteAndErases) {
  ASSERT_NO_FATAL_FAILURE(openTableDemo());
  app::TabletopScreen* screen = tableDemo;
  app::TabletopGame& game = screen->game();
  const auto& scene = game.scene().value();
  ASSERT_TRUE(scene);
  const std::vector<std::string> heroes{"fighter", "wizard", "rogue", "cleric"};
  app::TabletopCamera& camera = game.tabletopCamera();
  camera.zoomTo(1);
  camera.centerOn(scene->tokens().find("fighter")->position());
  QTest::qWait(50);
  const auto at = [&](const std::string& id) {
    const tabletop::ScreenPoint point = camera.state().worldToScreen(scene->tokens().find(id)->position());
    return QPointF(point.x(), point.y());
  };
  QRectF round(at(heroes[0]), QSizeF());
  for (const std::string& id : heroes) round = round.united(QRectF(at(id), QSizeF(1, 1)));
  round.adjust(-60, -60, 60, 60);
  const app::testing_input::TableEventSender send{&screen->cameraControls()};
  send.press(round.topLeft());
  send.drag(round.center());
  send.drag(round.bottomRight());
  send.release(round.bottomRight());
  EXPECT_EQ(game.toolContext().selection.value().ids().size(), heroes.size());

  const QPointF from = at("fighter");
  send.press(from);
  const double cell = scene->grid().cellSize();
  for (int step = 1; step <= 6; ++step) send.drag(from + QPointF(step * cell / 2, step * cell / 4));
  ASSERT_TRUE(game.tokenInteraction().gesture() && game.tokenInteraction().gesture()->dragging);
  QTest::qWait(150);  // drawn
  testing_support::saveSnapshot(window, QStringLiteral("table-group-drag"));
  saveWindowScreenshot(window, QStringLiteral("window-table-group-drag"));
  send.release(from + QPointF(3 * cell, 1.5 * cell));
  QTest::qWait(50);

  // N and a click on open ground: the note editor.
  EXPECT_TRUE(send.key(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, false, QStringLiteral("n")));
  send.release({0, 0});
  const QPointF ground = round.topLeft() - QPointF(2 * cell, 0);
  send.press(ground);
  send.release(ground);
  app::NoteEditor* editor = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    editor = screen->findChild<app::NoteEditor*>(QStringLiteral("note-field"));
    return editor && editor->isVisible();
  }));
  QTest::keyClicks(editor, QStringLiteral("The heroes camp by the well"));
  QTest::qWait(150);  // drawn
  testing_support::saveSnapshot(window, QStringLiteral("table-note-editor"));
  saveWindowScreenshot(window, QStringLiteral("window-table-note-editor"));
  const QPointer<app::NoteEditor> typed = editor;
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !typed || !typed->isVisible(); }));

  // E: the eraser, its strip, and the drawing panel unfolded in the developer column.
  EXPECT_TRUE(send.key(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, false, QStringLiteral("e")));
  EXPECT_EQ(game.tools().activeId(), "erase");
  auto* strip = qobject_cast<app::DrawerStrip*>(screen->drawerStrip());
  ASSERT_TRUE(strip);
  strip->unfoldButton().press();
  QTest::qWait(300);  // the strip has faded in and the table is drawn
  testing_support::saveSnapshot(window, QStringLiteral("table-erasing"));
  saveWindowScreenshot(window, QStringLiteral("window-table-erasing"));
}

}  // namespace
}  // namespace runner
