/*
 * Tests the settings page in a test window: choosing sections by key, tap and call, keeping the
 * choice over a restart, how much is drawn again on a change, and the contents of the display and
 * shortcuts sections. One fixture builds containers whose settings live in a file of a temporary
 * folder, so a second container on the same file plays the restarted app. The other signs users in
 * at a local service, for what depends on an account or on being an administrator. Most checks
 * read the page through its current section, its object names and its view, after polling where
 * work is left to the event loop.
 */
#include "vtt_app/settings_page/settings_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/settings/key_cap.h"
#include "vtt_app/settings_page/display_sections.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The settings of a container whose notifier keeps them in `file`.
std::vector<platform::Override> settingsKeptIn(const AppSettingsFile& file) {
  // The lambda keeps its own copy of the file object, as the provider may be built after this
  // function has returned. The file is read when the notifier is made, so each new container
  // starts from what is stored at that time.
  return {platform::override(appSettingsProvider,
                             [file] { return std::make_shared<AppSettingsNotifier>(file.read(), file); })};
}

// Null while the stack is empty or another kind of page is on top, so it can be polled while the
// page is still opening.
SettingsScreen* settingsPageOn(PageStack& stack) {
  return stack.current() ? qobject_cast<SettingsScreen*>(stack.current()->page()) : nullptr;
}

QString sectionOf(const SettingsScreen& page) { return settingsSectionName(page.current()); }

QStringList settingsRowKeys(const SettingsScreen& page) {
  QStringList keys;
  // Children are found in the order they were made, which for the rows is the order of the visible
  // sections.
  for (SettingsSectionRow* row : page.list()->findChildren<SettingsSectionRow*>()) keys << row->objectName();
  return keys;
}

void settingsKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(target, key, modifiers);
}

TEST(SettingsSections, TheCurrentSectionIsTheFirstVisibleOneOfTheRememberedNameElseDisplay) {
  struct Case {
    std::optional<QString> remembered;
    bool signedIn;
    SettingsSection current;
  };
  // The cases that fall back to display: nothing remembered, "account" while signed out, a name
  // that belongs to no section, and "Shortcuts", whose capital letter keeps it from matching.
  for (const Case& c : {Case{std::nullopt, false, SettingsSection::display},
                        Case{QStringLiteral("about"), false, SettingsSection::about},
                        Case{QStringLiteral("account"), false, SettingsSection::display},
                        Case{QStringLiteral("account"), true, SettingsSection::account},
                        Case{QStringLiteral("appearance"), true, SettingsSection::display},
                        Case{QStringLiteral("Shortcuts"), false, SettingsSection::display}}) {
    EXPECT_EQ(currentSettingsSection(c.remembered, c.signedIn), c.current) << c.remembered.value_or("none").toStdString();
  }
  QStringList labels;
  for (SettingsSection section : visibleSettingsSections(true)) labels << settingsSectionLabel(section);
  EXPECT_EQ(labels, (QStringList{"Display", "Accessibility", "Notifications", "Keyboard shortcuts", "Account", "About"}));
  EXPECT_EQ(visibleSettingsSections(false).size(), 5u);
}

class SettingsScreenTest : public ::testing::Test {
 protected:
  // A blank page lies at the bottom, so opening has a page on the stack as its context and Esc has
  // something to return to.
  SettingsScreenTest() { kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>())); }

  std::unique_ptr<platform::ProviderContainer> makeContainer() {
    return std::make_unique<platform::ProviderContainer>(settingsKeptIn(file));
  }
  SettingsScreen& openPage(platform::ProviderContainer& container, std::optional<SettingsSection> section = std::nullopt) {
    SettingsScreen::open(kit.stack().current()->page(), container, section);
    // Waits for the focus as well as for the page, since the tests send their keys to the list and
    // the page shows its list as focused only once the route has passed the focus on.
    EXPECT_TRUE(waitUntil([&] { return settingsPageOn(kit.stack()) && QApplication::focusWidget() == settingsPageOn(kit.stack())->list(); }));
    return *settingsPageOn(kit.stack());
  }

  QTemporaryDir dir;
  // Built from the path of dir, so dir has to be declared before it.
  AppSettingsFile file{dir.path() + QStringLiteral("/app_settings.json")};
  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
};

TEST_F(SettingsScreenTest, KeysPickTheSectionsAndTheChoiceOutlivesThePageAndARestart) {
  auto container = makeContainer();
  SettingsScreen& page = openPage(*container);
  EXPECT_EQ(kit.stack().current()->settings().name, QStringLiteral("settings"));
  EXPECT_EQ(settingsRowKeys(page), (QStringList{"settings.section.display", "settings.section.accessibility",
                                                "settings.section.notifications", "settings.section.shortcuts",
                                                "settings.section.about"}))
      << "no account while signed out";
  EXPECT_EQ(sectionOf(page), QStringLiteral("display"));
  EXPECT_NE(qobject_cast<DisplaySection*>(page.sectionView()), nullptr);
  QTest::qWait(400);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("settings-page-display"));

  QWidget* list = page.list();
  settingsKey(list, Qt::Key_Up);
  EXPECT_EQ(sectionOf(page), QStringLiteral("display")) << "no step before the first";
  settingsKey(list, Qt::Key_Down);
  settingsKey(list, Qt::Key_Down);
  EXPECT_EQ(sectionOf(page), QStringLiteral("notifications"));
  settingsKey(list, Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(sectionOf(page), QStringLiteral("shortcuts"));
  // Index 5 of five visible sections: the key picks nothing and the section stays.
  settingsKey(list, Qt::Key_6, Qt::ControlModifier);
  EXPECT_EQ(sectionOf(page), QStringLiteral("shortcuts")) << "five sections signed out: Ctrl+6 is no key";
  settingsKey(list, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(sectionOf(page), QStringLiteral("about"));
  settingsKey(list, Qt::Key_Down);
  EXPECT_EQ(sectionOf(page), QStringLiteral("about")) << "no step past the last";
  // Three presses without a release between them, the last one flagged as a repeat: from About,
  // the fifth section, they lead over shortcuts and notifications to accessibility.
  QTest::keyPress(list, Qt::Key_Up);
  QTest::keyPress(list, Qt::Key_Up, Qt::NoModifier, -1);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(list, &repeat);
  EXPECT_EQ(sectionOf(page), QStringLiteral("accessibility")) << "a held arrow repeats the step";
  page.findChild<SettingsSectionRow*>(QStringLiteral("settings.section.about"))->press();
  EXPECT_EQ(sectionOf(page), QStringLiteral("about"));
  EXPECT_TRUE(page.findChild<SettingsSectionRow*>(QStringLiteral("settings.section.about"))->isSelected());
  EXPECT_EQ(QApplication::focusWidget(), page.list()) << "a tapped row gives the focus back to the list";

  settingsKey(list, Qt::Key_Escape);
  // One route left means that the page is gone and the blank one is on top again.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1; }));
  // The file is written apart from the change in memory, so it may be read only after the pending
  // writes are done.
  container->read(appSettingsProvider.notifier()).waitForWrites();
  EXPECT_EQ(file.read().lastSettingsSection(), QStringLiteral("about"));

  // The first container goes before the second is made, so the choice can reach the new page only
  // through the file.
  container.reset();
  auto restarted = makeContainer();
  EXPECT_EQ(sectionOf(openPage(*restarted)), QStringLiteral("about"));
}

TEST_F(SettingsScreenTest, OpeningOnTheShortcutsSwitchesThePageAlreadyOpenBelow) {
  auto container = makeContainer();
  SettingsScreen& below = openPage(*container);
  ASSERT_EQ(below.current(), SettingsSection::display);
  // Another page lies between the two settings pages: the lower one follows although it is
  // covered.
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  SettingsScreen& above = openPage(*container, SettingsSection::shortcuts);
  EXPECT_EQ(above.current(), SettingsSection::shortcuts);
  EXPECT_EQ(below.current(), SettingsSection::shortcuts);
  SettingsScreen::pick(*container, SettingsSection::notifications);
  EXPECT_EQ(below.current(), SettingsSection::notifications) << "pick works from anywhere";
}

// What was drawn again of `page` and everything in it, in its coordinates.
class DrawnAgain : public QObject {
 public:
  // Installed on the application, not on the page, so that paints of child widgets are seen too,
  // those made after this point included.
  explicit DrawnAgain(QWidget& page) : _page(page) { qApp->installEventFilter(this); }
  ~DrawnAgain() override { qApp->removeEventFilter(this); }
  QRegion region;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget && (widget == &_page || _page.isAncestorOf(widget))) {
      // A paint event's region is in its own widget's coordinates; moved into the page's, the
      // regions of all widgets can be joined and compared.
      region += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(&_page, QPoint(0, 0)));
    }
    // Nothing is held back: the widgets still paint as usual.
    return false;
  }

 private:
  QWidget& _page;
};

// The window brought up to date, as the screen is.
void drawWindow(QWidget& window) {
  // The order matters: the first call delivers what is waiting, the second the layout requests
  // this brought up, and the last makes the window paint with the sizes settled.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// On a wide window a section is a column at the start: picking another draws that column again, and the
// scroll bar a long section brings, never the empty width beside them.
TEST_F(SettingsScreenTest, PickingASectionDrawsAgainOnlyItsColumnAlsoWhenTheScrollBarComesOrGoes) {
  auto container = makeContainer();
  SettingsScreen& page = openPage(*container, SettingsSection::notifications);
  // Its entrance over: the page is drawn by itself then, not through a picture of it.
  ASSERT_TRUE(waitUntil([&] {
    for (const QWidget* widget = &page; widget; widget = widget->parentWidget()) {
      if (widget->graphicsEffect()) return false;
    }
    return true;
  }));
  // The page's first drawing is finished here, before anything is recorded, so the region below
  // holds just what a pick causes.
  drawWindow(kit.window());
  auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("settings.scroll"));
  ASSERT_NE(scroll, nullptr);
  // From notifications to the long shortcuts the scroll bar comes, from there to accessibility it
  // goes, so both changes are covered.
  for (const SettingsSection section : {SettingsSection::shortcuts, SettingsSection::accessibility}) {
    // A new recorder for each pick, in place before it, so its region starts empty and misses no
    // paint.
    DrawnAgain drawn(page);
    SettingsScreen::pick(*container, section);
    ASSERT_TRUE(waitUntil([&] {
      drawWindow(kit.window());
      const auto* shortcuts = qobject_cast<ShortcutsSection*>(page.sectionView());
      // The shortcut table is made in steps from the event loop, and every step may paint; the
      // window is drawn on each poll until the last row is in.
      return !shortcuts || shortcuts->isBuilt();
    }));
    drawWindow(kit.window());
    const bool long_ = section == SettingsSection::shortcuts;
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), long_);
    // Runs from the page's left edge to the end of the section's content, over the page's whole
    // height: at most 220 for the list and 704 for the content, out of 1280.
    const QRect column(0, 0,
                       page.sectionView()->parentWidget()->mapTo(&page, QPoint(0, 0)).x() +
                           page.sectionView()->parentWidget()->width(),
                       page.height());
    EXPECT_LE(column.width(), 220 + 704);
    // The bar sits in a container widget of the scroll area; that widget's rectangle is what the
    // bar may draw in, so it is the one taken off.
    const QWidget* bar = scroll->verticalScrollBar()->parentWidget();
    const QRegion beside = drawn.region - column - QRect(bar->mapTo(&page, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(beside.isEmpty()) << settingsSectionName(section).toStdString() << ": drawn again beside it "
                                  << beside.boundingRect().x() << "," << beside.boundingRect().y() << " "
                                  << beside.boundingRect().width() << "x" << beside.boundingRect().height();
    // Without this the check above would also pass if nothing had been painted. The rectangle
    // starts at 220, where the list ends and the section begins.
    EXPECT_TRUE(drawn.region.intersects(QRect(220, 100, 400, 100))) << "the section itself is drawn";
  }
}

TEST_F(SettingsScreenTest, ARememberedNameOfNoSectionOpensOnDisplayAndStaysInTheFile) {
  // Written before the container is made, since the notifier reads the file when it is built.
  file.tryWrite(AppSettings().withLastSettingsSection(QStringLiteral("appearance")));
  auto container = makeContainer();
  SettingsScreen& page = openPage(*container);
  EXPECT_EQ(page.current(), SettingsSection::display);
  // Any write the opening had set off would be finished here, so the unchanged name shows that
  // falling back to display stores nothing.
  container->read(appSettingsProvider.notifier()).waitForWrites();
  EXPECT_EQ(file.read().lastSettingsSection(), QStringLiteral("appearance"));
}

// The scale's segments, its toast and its undo; the fog's subtitle under reduced motion.
TEST_F(SettingsScreenTest, TheScaleSegmentsToastWithUndoAndTheFogHoldsStillUnderReducedMotion) {
  EXPECT_EQ(scaleSegmentKey(1.15), QStringLiteral("settings.scale.115"));
  EXPECT_EQ(scalePercentText(1.15), QStringLiteral("115%"));
  EXPECT_EQ(scalePercentText(0.9), QStringLiteral("90%"));
  auto container = makeContainer();
  SettingsScreen& page = openPage(*container);
  auto* display = qobject_cast<DisplaySection*>(page.sectionView());
  ASSERT_NE(display, nullptr);
  for (const char* key : {"settings.scale.90", "settings.scale.100", "settings.scale.115", "settings.scale.130",
                          "settings.fullscreen", "settings.statusLine", "settings.animatedFog"}) {
    EXPECT_NE(display->findChild<QWidget*>(QString::fromUtf8(key)), nullptr) << key;
  }
  // Reads the container on each call, so every check sees the present settings and not those of
  // the test's start.
  const auto& settings = [&]() -> const AppSettings& { return container->read(appSettingsProvider); };
  const auto segment = [&](const char* key) { return display->findChild<BrindlePress*>(QString::fromUtf8(key)); };

  segment("settings.scale.100")->press();
  // The scale starts at 100%, so this press changes nothing and has nothing to announce or undo.
  EXPECT_EQ(BrindleToast::current(&page), nullptr) << "the scale already chosen: no toast";
  segment("settings.scale.115")->press();
  ASSERT_TRUE(waitUntil([&] { return settings().scale() == 1.15 && BrindleToast::current(kit.stack().current()->page()); }));
  segment("settings.scale.130")->press();
  // The toast for 115% may still be up, so waiting for just any toast would end too early; the
  // message tells the two apart.
  ASSERT_TRUE(waitUntil([&] {
    const BrindleToast* toast = BrindleToast::current(kit.stack().current()->page());
    return toast && toast->message() == QStringLiteral("Interface at 130%");
  }));
  BrindleToast* toast = BrindleToast::current(kit.stack().current()->page());
  ASSERT_NE(toast->actionButton(), nullptr);
  EXPECT_EQ(toast->actionButton()->label(), QStringLiteral("Undo"));
  EXPECT_EQ(settings().scale(), 1.3);
  toast->actionButton()->press();
  // The steps were 100, 115 and 130 percent: undo restores the value replaced by the last press.
  EXPECT_EQ(settings().scale(), 1.15) << "back to the scale before, not to 100%";
  container->read(appSettingsProvider.notifier()).update([](const AppSettings& s) { return s.withScale(1.0); });

  // The page keeps its view when a setting other than the section changes, so display stays valid
  // through all these updates.
  display->findChild<BrindleToggleRow*>(QStringLiteral("settings.animatedFog"))->press();
  EXPECT_FALSE(settings().animatedFog());
  // The test window has a motion setting of its own beside the stored one; both are changed so
  // that they agree when the subtitle is read.
  kit.scale().setSettings(1.0, ReduceMotion::off);
  container->read(appSettingsProvider.notifier()).update([](const AppSettings& s) { return s.withReduceMotion(ReduceMotion::off); });
  EXPECT_EQ(display->animatedFog()->subtitle(), QStringLiteral("Fog of war drifts like smoke. Turn off on a slower computer."));
  container->read(appSettingsProvider.notifier()).update([](const AppSettings& s) { return s.withReduceMotion(ReduceMotion::on); });
  kit.scale().setSettings(1.0, ReduceMotion::on);
  EXPECT_EQ(display->animatedFog()->subtitle(), QStringLiteral("Held still while Reduce motion is on."));
  // Still off from the press above: reduced motion changes the subtitle, while the stored value
  // and the switch's use are left alone.
  EXPECT_FALSE(display->animatedFog()->value()) << "the switch keeps its stored value";
  EXPECT_TRUE(display->animatedFog()->isEnabledPress());
  QTest::qWait(30);
  testing_support::saveSnapshot(*page.sectionView(), QStringLiteral("settings-display-reduced-motion"));

  // Index 1 is accessibility. The display section's view is replaced by this, so from here on the
  // widgets are looked up in the new view.
  settingsKey(page.list(), Qt::Key_2, Qt::ControlModifier);
  auto* motion = page.sectionView()->findChild<BrindlePress*>(QStringLiteral("settings.motion.system"));
  ASSERT_NE(motion, nullptr);
  EXPECT_NE(page.sectionView()->findChild<BrindlePress*>(QStringLiteral("settings.motion.off")), nullptr);
  motion->press();
  EXPECT_EQ(settings().reduceMotion(), ReduceMotion::system);
  QTest::qWait(30);
  testing_support::saveSnapshot(*page.sectionView(), QStringLiteral("settings-accessibility"));
}

class SettingsSignedInTest : public testing_support::LocalServiceUsers {
 protected:
  // Ada, an administrator, or Pat signed in, the feedback inbox's count watched.
  platform::ProviderContainer& watchingTheInbox(bool admin) {
    platform::ProviderContainer& container =
        admin ? signedIn(QStringLiteral("Ada"), QStringLiteral("admin")) : signedIn(QStringLiteral("Pat"));
    keepWatching(container, feedbackInboxCountProvider);
    return container;
  }

  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
};

QStringList shortcutHeadings(QWidget& section) {
  QStringList headings;
  // Looked up by object name as well as type, so a heading that does not stand for a place is left
  // out.
  for (SettingsHeading* heading : section.findChildren<SettingsHeading*>(QStringLiteral("settings.shortcutPlace"))) {
    headings << heading->label()->text();
  }
  return headings;
}

QStringList shortcutCapsOf(QWidget& section, const QString& description) {
  for (QWidget* row : section.findChildren<QWidget*>(QStringLiteral("settings.shortcut"))) {
    const auto* text = row->findChild<QLabel*>();
    // The accessible name is the plain description, with ", GM" after it for a row of the GM, so a
    // caller has to pass that ending too.
    if (!text || text->accessibleName() != description) continue;
    QStringList caps;
    for (KeyCap* cap : row->findChildren<KeyCap*>()) caps << cap->text();
    return caps;
  }
  // A value no row can have: a wrong description then fails with a readable text and is not
  // mistaken for a row without caps.
  return {QStringLiteral("no such row")};
}

TEST_F(SettingsSignedInTest, TheShortcutsListEveryPlaceAndTheInboxOnlyForAnAdministrator) {
  for (const bool admin : {false, true}) {
    platform::ProviderContainer& container = watchingTheInbox(admin);
    ShortcutsSection section(container);
    section.resize(640, 2400);
    // The administrator's seventh heading appears once the inbox count has arrived, so it is
    // waited for. A player's list has no such sign; there the count's answer is awaited, so that
    // the missing heading means more than a slow reply.
    if (admin) {
      ASSERT_TRUE(waitUntil([&] { return shortcutHeadings(section).size() == 7; }));
    } else {
      await(container.read(feedbackInboxCountProvider.future()));
    }
    QStringList expected{"Everywhere", "The table", "Your campaigns", "Campaign home", "The Adventure Book", "Text"};
    if (admin) expected << QStringLiteral("The Feedback inbox");
    EXPECT_EQ(shortcutHeadings(section), expected);
    EXPECT_EQ(shortcutCapsOf(section, QStringLiteral("Hide or show the sidebar’s panel")), (QStringList{"Ctrl", "\\"}));
    // The four arrows share one cap, so the list has a single entry.
    EXPECT_EQ(shortcutCapsOf(section, QStringLiteral("Move the selected tokens a square")), QStringList{"↑ ↓ ← →"});
    EXPECT_EQ(shortcutCapsOf(section, QStringLiteral("Fog, GM")), QStringList{"F"}) << "a GM row is marked";
    section.show();
    QTest::qWait(30);
    testing_support::saveSnapshot(section, admin ? QStringLiteral("settings-shortcuts-admin")
                                                 : QStringLiteral("settings-shortcuts-player"));
  }
}

// A shortcut's description as a rich-text label lays it out, the GM mark in its small secondary span.
std::unique_ptr<QLabel> richDescription(const AppShortcut& shortcut) {
  auto label = std::make_unique<QLabel>();
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  // Escaped, so that a character such as & or < in a description is shown and not read as markup.
  QString html = shortcut.description.toHtmlEscaped();
  if (shortcut.gmOnly) {
    // The two spaces before the mark do not break, so GM cannot be parted from the last word at a
    // line's end.
    html += QStringLiteral("<span style=\"font-size:%1px; color:%2;\">&nbsp;&nbsp;GM</span>")
                .arg(appTheme().text.bodySmall.size)
                .arg(palette::secondary.name());
  }
  label->setText(html);
  label->setFont(appTheme().text.bodyMedium.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, appTheme().text.bodyMedium.color);
  label->setPalette(colours);
  return label;
}

// What `widget` paints itself at `size`, without the background of the window it is in.
QImage drawnAt(QWidget& widget, QSize size) {
  // The size is set before rendering, as the text is laid out for the widget's width. Of the
  // widget's own drawing nothing else reaches the transparent image, so two results can be
  // compared pixel by pixel.
  widget.resize(size);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// A shortcut table as it reads: each heading and each row's description, in order.
QStringList shortcutTable(QWidget& section) {
  QStringList table;
  // The search goes down the widget tree in the order the children were made, so headings and rows
  // come out mixed as they were built; the mark before a heading keeps it apart from a row of the
  // same text.
  for (QWidget* widget : section.findChildren<QWidget*>()) {
    if (auto* heading = qobject_cast<SettingsHeading*>(widget))
      table << QStringLiteral("# ") + heading->label()->text();
    if (widget->objectName() == QStringLiteral("settings.shortcut"))
      table << widget->findChild<QLabel*>()->accessibleName();
  }
  return table;
}

TEST_F(SettingsSignedInTest, ThePagesShortcutTableComesAStepAtATimeToTheWholeTable) {
  for (const bool admin : {false, true}) {
    platform::ProviderContainer& container = watchingTheInbox(admin);
    // Made in one go, this section is the measure for the one made in steps.
    ShortcutsSection whole(container);
    ShortcutsSection steps(container, nullptr, ShortcutsSection::Build::inSteps);
    ASSERT_FALSE(steps.isBuilt());
    // The event loop has not run since the constructor, so what is there now is the first step
    // alone. Headings count as entries of the table here, just like rows.
    EXPECT_EQ(shortcutTable(steps), shortcutTable(whole).mid(0, ShortcutsSection::rowsPerStep))
        << "the first rows at once";
    // The administrator's inbox count may come while the table is still being made: made again with it.
    ASSERT_TRUE(waitUntil([&] {
      // For the administrator the seventh heading is asked for as well: before the count arrives
      // both tables could agree on six places, and the wait would end without having seen the
      // table made again.
      return steps.isBuilt() && (!admin || shortcutHeadings(whole).size() == 7) &&
             shortcutTable(steps) == shortcutTable(whole);
    })) << "admin "
        << admin << ": " << shortcutTable(steps).size() << " of " << shortcutTable(whole).size();
    EXPECT_EQ(shortcutCapsOf(steps, QStringLiteral("Hide or show the sidebar’s panel")), (QStringList{"Ctrl", "\\"}));
  }
}

TEST_F(SettingsSignedInTest, AShortcutsDescriptionWrapsAndDrawsAsItsRichTextDid) {
  platform::ProviderContainer& container = signedIn(QStringLiteral("Pat"));
  ShortcutsSection section(container);
  const std::vector<QLabel*> labels = [&] {
    std::vector<QLabel*> found;
    for (QWidget* row : section.findChildren<QWidget*>(QStringLiteral("settings.shortcut"))) {
      if (auto* text = row->findChild<QLabel*>()) found.push_back(text);
    }
    return found;
  }();
  ASSERT_FALSE(labels.empty());
  // The first text drawn in the process fills the glyph cache and may round its edges apart.
  drawnAt(*labels.front(), {600, 40});
  for (const AppShortcut& shortcut : AppShortcut::all()) {
    // Builds the same name the row's label carries as its accessible name, the GM ending included,
    // to find the label of this shortcut.
    const QString name = shortcut.description + (shortcut.gmOnly ? QStringLiteral(", GM") : QString());
    const auto at = std::ranges::find_if(labels, [&](QLabel* label) { return label->accessibleName() == name; });
    if (at == labels.end()) continue;  // the inbox's rows are an administrator's
    QLabel& text = **at;
    const std::unique_ptr<QLabel> rich = richDescription(shortcut);
    // The narrowest width is set by the longest piece that cannot break, so equal values show that
    // both labels allow the same breaks there.
    EXPECT_EQ(text.minimumSizeHint().width(), rich->minimumSizeHint().width()) << name.toStdString();
    // One line, a line broken, every word on its own line.
    for (const int width : {600, 180, 60}) {
      const int high = rich->heightForWidth(width);
      // Asserted before the pictures are compared: both are drawn at the rich label's height, and
      // with unequal heights a difference in the pixels would say little.
      ASSERT_EQ(text.heightForWidth(width), high) << name.toStdString() << " at " << width;
      EXPECT_EQ(drawnAt(text, {width, high}), drawnAt(*rich, {width, high})) << name.toStdString() << " at " << width;
    }
  }
}

TEST_F(SettingsSignedInTest, TheAccountShowsAsSoonAsAUserSignsInToTheRememberedSection) {
  // A container of its own, not one from signedIn(), so the test can start signed out; the token
  // store is in memory and begins empty.
  platform::ProviderContainer container(
      {platform::override(serverUrlProvider, local.url()),
       platform::override(refreshTokenStoreProvider,
                          std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
  // Waits until the signed-out state is settled, so that the page opens on a known answer and the
  // later change comes from the sign-in.
  await(container.read(authProvider.future()));
  container.read(appSettingsProvider.notifier()).update([](const AppSettings& s) {
    return s.withLastSettingsSection(QStringLiteral("account"));
  });
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  SettingsScreen::open(kit.stack().current()->page(), container);
  ASSERT_TRUE(waitUntil([&] { return settingsPageOn(kit.stack()) != nullptr; }));
  SettingsScreen& page = *settingsPageOn(kit.stack());
  // "account" is remembered but not visible yet, so the page shows display and leaves the stored
  // name as it is.
  EXPECT_EQ(page.current(), SettingsSection::display);
  await(container.read(authProvider.notifier()).signInDev(QStringLiteral("Ada")));
  // No section is picked here: the page hears the sign-in, works out the sections again and finds
  // the remembered one among them.
  ASSERT_TRUE(waitUntil([&] { return page.current() == SettingsSection::account; }));
  EXPECT_EQ(settingsRowKeys(page).size(), 6);
  EXPECT_EQ(page.sectionView()->findChild<SettingsTitle*>()->label()->text(), QStringLiteral("Account"));
  // Account takes the fifth place and moves About to index 5, which Ctrl+6 reaches.
  settingsKey(page.list(), Qt::Key_6, Qt::ControlModifier);
  EXPECT_EQ(page.current(), SettingsSection::about) << "signed in, Ctrl+6 is About";
}

}  // namespace
}  // namespace app
