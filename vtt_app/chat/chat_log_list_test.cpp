/*
 * Runs the chat list in a real window and checks the widgets it makes, where they sit and how they
 * react. The fixture builds a narrow themed window and hands feeds over oldest first; widgets are
 * then found by object name and compared by text or geometry. The first tests look at what each
 * sort of block shows, and snapshots are saved along the way. The later ones use feeds of hundreds
 * of messages to check that widgets exist just near the view, that the view holds its place as
 * entries join, and that a block outlives its own layout request.
 */
#include "vtt_app/chat/chat_log_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <algorithm>

#include "testing/widget_snapshot.h"
#include "vtt_app/chat/text_card.h"
#include "vtt_app/content/content_card.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

base::Timestamp listTime(int seconds) { return base::Timestamp::parse("2024-05-01T18:00:00Z").plusMicros(seconds * 1'000'000LL); }

protocol::ChatFeedEntry said(std::string id, const char* author, const char* name, const char* body, int seconds,
                             std::vector<std::string> to = {}) {
  return protocol::ChatFeedEntry(protocol::ChatMessage(std::move(id), "c1", author, name, body, std::move(to), listTime(seconds)));
}

// The total doubles as the face of the single d20, and the author is `me`, so consecutive rolls
// can attach by author and title.
protocol::ChatFeedEntry rolled(const char* id, int seconds, protocol::RollKind kind, const char* title, int total,
                               std::vector<protocol::DamageOption> damage = {}) {
  const protocol::DiceTerm d20(false, total, 1, 20, std::nullopt, {protocol::Die(total, false)}, false, false);
  return protocol::ChatFeedEntry(protocol::DiceRoll(id, "c1", "me", "Ada", "1d20", protocol::RollResult({d20}, total),
                                                    protocol::RollVisibility::public_,
                                                    protocol::RollLabel(kind, title, std::nullopt, std::nullopt, std::move(damage)),
                                                    std::nullopt, listTime(seconds)));
}

// A list 280 wide in a themed window, fed entries given oldest first.
class ChatLogListTest : public ::testing::Test {
 protected:
  ChatLogListTest() {
    // A function-local static is set up once, so the theme is applied for the first test and not
    // again for each fixture.
    static const bool themed = [] {
      applyAppTheme(*qApp);
      return true;
    }();
    (void)themed;
    window.resize(280, 600);
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(0xFF1C1917));
    window.setPalette(colours);
    // The window owns the list as its child, so the fixture does not delete it. At 280 wide, the
    // list leaves 256 for blocks after the bar and the padding.
    list = new ChatLogList(&window);
    list->resize(280, 600);
    context.campaignId = QStringLiteral("c1");
    context.me = QStringLiteral("me");
    // `ghost`, used as a recipient further down, is left out of the names on purpose.
    context.names = {{QStringLiteral("bo"), QStringLiteral("Bo")}, {QStringLiteral("me"), QStringLiteral("Ada")}};
    list->setContext(context);
    window.show();
  }
  // Entries come in reading order and are reversed for the feed. Processing events afterwards lets
  // posted layout requests reach the list before a test looks at geometry.
  void feed(std::vector<protocol::ChatFeedEntry> oldestFirst, bool reachedStart = true, bool loadingOlder = false) {
    std::ranges::reverse(oldestFirst);
    list->setFeed(ChatFeedList(std::move(oldestFirst)), reachedStart, loadingOlder);
    QApplication::processEvents();
  }
  template <class W = QWidget>
  W* find(const QString& key) const {
    // Searches the whole tree below the list, so parts inside a block are found as well; the
    // result is null when nothing has that name and type.
    return list->findChild<W*>(key);
  }
  void snapshot(const char* name) { testing_support::saveSnapshot(window, QString::fromUtf8(name)); }

  QWidget window;
  ChatLogList* list;
  ChatLogContext context;
};

TEST_F(ChatLogListTest, ARunHasOneSenderLineAndTheTopSaysWhereTheChatStands) {
  feed({said("m1", "bo", "Bo", "Evening, all.", 0), said("m2", "bo", "Bo", "Is the ferry still running?", 60),
        said("m3", "bo", "Bo", "I'll bring the lantern.", 180)});
  // The messages are 60 and 120 seconds apart, so they form one block with a single sender line
  // and three bodies.
  EXPECT_EQ(list->blocks().size(), 1u);
  EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("sender-line")).size(), 1);
  EXPECT_EQ(list->findChildren<QLabel*>(QStringLiteral("message-body")).size(), 3);
  ASSERT_NE(find(QStringLiteral("chat-log-start")), nullptr);
  snapshot("chat-log-run-of-three");

  feed({said("m1", "bo", "Bo", "Evening, all.", 0)}, false, false);
  ASSERT_NE(find(QStringLiteral("chat-log-load-older")), nullptr);
  snapshot("chat-log-load-older");
  // The same feed with an older page on its way: the spinner takes the place of the button, not a
  // place beside it.
  feed({said("m1", "bo", "Bo", "Evening, all.", 0)}, false, true);
  ASSERT_NE(find(QStringLiteral("chat-log-spinner")), nullptr);
  EXPECT_EQ(find(QStringLiteral("chat-log-load-older")), nullptr);
  snapshot("chat-log-spinner");
}

TEST_F(ChatLogListTest, WhispersSitInTheBandAndNameTheirRecipients) {
  // The authors differ between `w1` and `w2`, and `p1` goes to everyone much later, so there are
  // three blocks and two of them are whispers.
  feed({said("w1", "me", "Ada", "Meet me by the well.", 0, {"bo"}), said("w2", "bo", "Bo", "Only if you bring the map.", 30, {"me", "ghost"}),
        said("p1", "me", "Ada", "Good night!", 400)});
  EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("whisper-band")).size(), 2);
  const QList<QWidget*> to = list->findChildren<QWidget*>(QStringLiteral("whisper-to"));
  QStringList recipients;
  for (QWidget* line : to) recipients << line->accessibleName();
  // The order in which the widgets are found is not what is tested, so both lists are sorted.
  recipients.sort();
  // The user's own id reads as "you", and an id without a known name as "someone".
  EXPECT_EQ(recipients, (QStringList{"to Bo", "to you, someone"}));
  QStringList authors;
  for (QLabel* name : list->findChildren<QLabel*>(QStringLiteral("sender-name"))) authors << name->text();
  authors.sort();
  // The same user appears twice: as "You" on the whisper `w1` and as "Ada" on the public `p1`.
  EXPECT_EQ(authors, (QStringList{"Ada", "Bo", "You"})) << "the user's own public message shows the user's name";
  snapshot("chat-log-whisper-bands");
}

TEST_F(ChatLogListTest, DamageSitsFourPixelsUnderItsAttack) {
  feed({rolled("a1", 0, protocol::RollKind::attack, "Longsword", 17, {protocol::DamageOption("Slashing", "1d8+3", "SLASHING")}),
        rolled("d1", 5, protocol::RollKind::damage, "Longsword", 9), rolled("d2", 8, protocol::RollKind::damage, "Longsword", 4),
        rolled("c1", 30, protocol::RollKind::check, "Stealth", 12)});
  QWidget* attack = find(QStringLiteral("chat-roll-a1"));
  QWidget* first = find(QStringLiteral("chat-roll-d1"));
  QWidget* second = find(QStringLiteral("chat-roll-d2"));
  QWidget* check = find(QStringLiteral("chat-roll-c1"));
  ASSERT_TRUE(attack && first && second && check);
  // In Qt, `bottom()` is `y + height - 1`, hence the extra 1: an attack at y 100 with height 50
  // has bottom 149, and damage at y 154 leaves 154 - 149 - 1 = 4.
  EXPECT_EQ(first->y() - attack->geometry().bottom() - 1, 4);
  EXPECT_EQ(second->y() - first->geometry().bottom() - 1, 4);
  EXPECT_EQ(check->y() - second->geometry().bottom() - 1, 6) << "between two roll blocks";
  snapshot("chat-log-attack-with-damage");
}

TEST_F(ChatLogListTest, NoticesEmphasiseTheNameAndTextCardsFold) {
  EXPECT_EQ(NoticeLine::nameLength(QStringLiteral("Mara joined the table")), 4);
  EXPECT_EQ(NoticeLine::nameLength(QStringLiteral("Old Bo left")), 6);
  // "rejoined" and "leftover" merely contain the words looked for, so no name is found and the
  // length is 0.
  EXPECT_EQ(NoticeLine::nameLength(QStringLiteral("Mara rejoined, leftover")), 0);
  QString twenty;
  // Twenty lines are enough for the card to fold; the three lines of the short card are not.
  for (int i = 1; i <= 20; ++i) twenty += QStringLiteral("Line %1 of the ward's long inscription\n").arg(i);
  const base::Json shortCard = protocol::TextCard("Ember Ward", "Spell", "Warmth.\nLight.\nA faint hum.").toJson();
  const base::Json longCard = protocol::TextCard("The Ferryman's Oath", "", twenty.trimmed().toStdString()).toJson();
  feed({protocol::ChatFeedEntry(protocol::ChatMessage("n1", "c1", "bo", "Bo", "Mara joined the table", {}, listTime(0),
                                                      std::nullopt, std::nullopt, true)),
        protocol::ChatFeedEntry(protocol::ChatMessage("t1", "c1", "bo", "Bo", "Ember Ward (Spell)", {}, listTime(10), std::nullopt, shortCard)),
        protocol::ChatFeedEntry(protocol::ChatMessage("t2", "c1", "bo", "Bo", "The Ferryman's Oath", {}, listTime(20), std::nullopt, longCard))});
  ASSERT_NE(find(QStringLiteral("chat-notice-n1")), nullptr);
  auto* whole = find<TextChatCard>(QStringLiteral("text-card-t1"));
  auto* folded = find<TextChatCard>(QStringLiteral("text-card-t2"));
  ASSERT_TRUE(whole && folded);
  EXPECT_NE(whole->findChild<QWidget*>(QStringLiteral("text-card-text")), nullptr);
  EXPECT_EQ(whole->findChild<QWidget*>(QStringLiteral("text-card-fold")), nullptr) << "nothing to press";
  auto* press = folded->findChild<BrindlePress*>(QStringLiteral("text-card-fold"));
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->semantics()->label, QStringLiteral("Show more"));
  // Taken before the press, because the same widget grows in place.
  const int foldedHeight = folded->height();
  snapshot("chat-log-notice-and-text-card-folded");
  press->press();
  QApplication::processEvents();
  // A second round handles what the first one posted, so the list has measured the opened card
  // before its height is read.
  QApplication::processEvents();
  EXPECT_TRUE(folded->expanded());
  EXPECT_EQ(press->semantics()->label, QStringLiteral("Show less"));
  EXPECT_EQ(press->semantics()->expanded, std::optional<bool>(true));
  // Goes through the list's event filter: the card asks for a new layout, and the list stores the
  // new height and places its blocks again.
  EXPECT_GT(folded->height(), foldedHeight) << "the log measured the opened card again";
  snapshot("chat-log-text-card-open");
}

TEST_F(ChatLogListTest, ASharedSpellShowsRollOnlyWithARollAction) {
  const base::Json spell = base::Json::parse(R"({"level": 3, "school": "EVOCATION", "castingTime": "Action",
      "range": "150 feet", "verbal": true, "somatic": true, "duration": "Instantaneous",
      "description": "A bright streak flashes to a point you choose and blossoms into an explosion of flame.",
      "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF", "damage": [{"expression": "8d6", "damageType": "FIRE"}]}})");
  const rules::ContentEntry fireball({.id = "fireball", .kind = rules::ContentKind::spell, .key = "fireball", .name = "Fireball"}, spell);
  context.library = rules::ContentLibrary({fireball}, {});
  int rolls = 0;
  // The roller only counts its calls, which shows that the press reached it exactly once.
  context.rollerFor = [&rolls](const rules::ContentEntry&) -> std::function<void()> { return [&rolls] { ++rolls; }; };
  list->setContext(context);
  // The second message names an entry the library does not hold, so the log also has to build a
  // block for content it cannot look up.
  feed({protocol::ChatFeedEntry(protocol::ChatMessage("s1", "c1", "bo", "Bo", "Bo casts Fireball at 3rd level", {}, listTime(0),
                                                      std::string("fireball"))),
        protocol::ChatFeedEntry(protocol::ChatMessage("s2", "c1", "bo", "Bo", "", {}, listTime(10), std::string("unknown-entry")))});
  auto* card = find<ContentCard>(QStringLiteral("content-card-fireball"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(find(QStringLiteral("message-cast-line")), nullptr);
  auto* roll = card->findChild<BrindlePress*>(QStringLiteral("content-card-roll-button"));
  ASSERT_NE(roll, nullptr);
  roll->press();
  EXPECT_EQ(rolls, 1);
  EXPECT_FALSE(card->isOpen()) << "the button does not fold the card";
  // Clicks near the card's top left corner, away from the roll button, and this time the card
  // opens.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(card->isOpen());
  snapshot("chat-log-shared-spell-with-roll");

  context.rollerFor = {};
  list->setContext(context);
  QApplication::processEvents();
  // Setting a context drops the block widgets, so `card` and `roll` are dangling by now and the
  // card must be looked up again.
  card = find<ContentCard>(QStringLiteral("content-card-fireball"));
  ASSERT_NE(card, nullptr);
  // The roll part is still shown without a roller, but there is nothing to press.
  EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("content-card-roll")), nullptr);
  EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("content-card-roll-button")), nullptr);
}

// Ten screens of talk: only what is near the view has widgets; the view keeps its place when older entries
// join above or a new one arrives below while scrolled up, and follows the newest only from the bottom.
TEST_F(ChatLogListTest, MakesWidgetsNearTheViewAndKeepsItsPlace) {
  std::vector<protocol::ChatFeedEntry> entries;
  for (int i = 0; i < 400; ++i) {
    // Messages 400 s apart by alternating authors never share a run, so each of the 400 is a block
    // of its own.
    entries.push_back(said("m" + std::to_string(1000 + i), i % 2 ? "bo" : "me", i % 2 ? "Bo" : "Ada", "A line of talk", i * 400));
  }
  feed(entries, false);
  EXPECT_TRUE(list->atNewest());
  // The view and its two margins span 600 + 2 * 400 = 1400 pixels. At the estimated 42 per line of
  // talk plus a gap of 14, that is about 25 blocks, far from 400.
  EXPECT_LT(list->liveBlockWidgets(), 40);
  list->scrollBy(3000);
  QApplication::processEvents();
  // A block in the middle of the view.
  QString middle;
  QWidget* widget = nullptr;
  for (const ChatLogBlock& block : list->blocks()) {
    QWidget* candidate = list->blockWidget(block.key());
    // Well inside the view, so the block stays near it whatever joins at the ends.
    if (candidate && candidate->y() > 200 && candidate->y() < 400) {
      middle = block.key();
      widget = candidate;
      break;
    }
  }
  ASSERT_NE(widget, nullptr);
  const int before = widget->y();

  std::vector<protocol::ChatFeedEntry> more;
  // The older messages end at -80400 s, before the first entry at 0, and are again 400 s apart, so
  // none of them merges with another.
  for (int i = 0; i < 50; ++i) more.push_back(said("o" + std::to_string(100 + i), "bo", "Bo", "Older talk", -100000 + i * 400));
  more.insert(more.end(), entries.begin(), entries.end());
  more.push_back(said("new1", "bo", "Bo", "Newest talk", 400 * 400));
  feed(more, false);
  // Entries join at both ends at once here, so the block's index changes while its key does not.
  ASSERT_EQ(list->blockWidget(middle), widget) << "kept by its key";
  EXPECT_EQ(widget->y(), before);
  EXPECT_FALSE(list->atNewest());

  list->scrollToNewest();
  more.push_back(said("new2", "me", "Ada", "Even newer", 400 * 401));
  feed(more, false);
  EXPECT_TRUE(list->atNewest());
  // `new2` has another author than `new1`, so it is a block with its own key.
  EXPECT_NE(list->blockWidget(QStringLiteral("talk-new2")), nullptr);
}

// Merged lists share their entries: what joins at either end is placed, and the blocks already shown keep
// their widgets and their places on screen.
TEST_F(ChatLogListTest, AMergedPageOrMessageKeepsTheShownBlocksWhereTheyWere) {
  struct Case {
    const char* name;
    bool olderPage;
  };
  for (const Case& c : {Case{"an older page at the top", true}, Case{"a new message at the bottom", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<protocol::ChatFeedEntry> newestFirst;
    for (int i = 399; i >= 0; --i) {
      // With every seventh message long enough to wrap, measured heights differ from one another
      // and from the estimate, so an error in carrying heights over would show as a shift.
      newestFirst.push_back(said("m" + std::to_string(1000 + i), i % 2 ? "bo" : "me", i % 2 ? "Bo" : "Ada",
                                 i % 7 ? "A line of talk" : "A longer line of talk that wraps in a list this narrow", i * 400));
    }
    ChatFeedList entries(newestFirst);
    // Both cases share one list; this undoes the scrolling of the case before.
    list->scrollToNewest();
    list->setFeed(entries, false, false);
    QApplication::processEvents();
    list->scrollBy(list->maxScroll() - 100);  // near the top, where an older page is asked for
    QApplication::processEvents();
    std::vector<std::pair<QWidget*, int>> shown;
    std::vector<QString> keys;
    for (const ChatLogBlock& block : list->blocks()) {
      // Includes blocks in the margin around the view, since those are shown widgets too.
      if (QWidget* widget = list->blockWidget(block.key()); widget && widget->isVisible()) {
        shown.emplace_back(widget, widget->y());
        keys.push_back(block.key());
      }
    }
    // Guards against an empty comparison: with nothing collected, the loop at the end would pass
    // without checking anything.
    ASSERT_GT(shown.size(), 5u);

    std::vector<protocol::ChatFeedEntry> joining;
    if (c.olderPage) {
      // The times fall as `i` rises, because the joining entries are given newest first like the
      // feed itself.
      for (int i = 0; i < 50; ++i) joining.push_back(said("o" + std::to_string(100 + i), "bo", "Bo", "Older talk", -100000 - i * 400));
    } else {
      joining.push_back(said("new1", "bo", "Bo", "Newest talk", 400 * 400));
    }
    // As the app merges: a page asked for is taken whole, a pushed message only when newer.
    list->setFeed(ChatFeedList::merge(entries, joining, c.olderPage), false, false);
    QApplication::processEvents();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // The same pointer shows that the widget was kept and not made again, and the same y that
      // the view did not move under it.
      EXPECT_EQ(list->blockWidget(keys[i]), shown[i].first) << keys[i].toStdString();
      EXPECT_EQ(shown[i].first->y(), shown[i].second) << keys[i].toStdString();
    }
  }
}


// A block below the view at the edge of the near margin that shrinks goes out of reach while the list takes
// its own layout request: it may not be deleted while that event is still being delivered to it.
TEST_F(ChatLogListTest, ABlockThatShrinksOutOfReachLivesThroughItsOwnLayoutRequest) {
  std::vector<protocol::ChatFeedEntry> entries;
  for (int i = 0; i < 300; ++i) {
    const bool bo = (i / 3) % 2 != 0;  // runs of three, each one block
    // Three messages 20 s apart by one author make a run, so 300 messages give 100 blocks, each
    // with lines that can be hidden later.
    entries.push_back(said("m" + std::to_string(1000 + i), bo ? "bo" : "me", bo ? "Bo" : "Ada", "A line of talk", i * 20));
  }
  feed(entries, false);
  list->scrollBy(2000);
  QApplication::processEvents();
  // The lowest block that still has a widget, moved to the very edge of what is kept below the view.
  const int edge = list->height() + 400;
  QString key;
  QWidget* lowest = nullptr;
  for (const ChatLogBlock& block : list->blocks()) {
    QWidget* widget = list->blockWidget(block.key());
    // The greatest y lies furthest down, towards the newest entries and past the view's lower
    // edge.
    if (widget && widget->y() > list->height() && (!lowest || widget->y() > lowest->y())) {
      lowest = widget;
      key = block.key();
    }
  }
  ASSERT_NE(lowest, nullptr);
  for (int tries = 0; tries < 5 && lowest->y() != edge; ++tries) {
    // Scrolling up by n moves content down by n, so a block at y 900 needs 100 more to reach 1000.
    // It is tried again because newly measured blocks can shift things.
    list->scrollBy(edge - lowest->y());
    QApplication::processEvents();
    ASSERT_EQ(list->blockWidget(key), lowest);
  }
  // At this y the block's upper edge lies exactly on the margin, which `place()` still keeps; one
  // pixel less height puts it outside.
  ASSERT_EQ(lowest->y(), edge);

  const QList<QLabel*> lines = lowest->findChildren<QLabel*>(QStringLiteral("message-body"));
  ASSERT_EQ(lines.size(), 3);
  // Hiding two of the three lines lowers the height the block asks for and posts a layout request
  // to it.
  lines[1]->hide();
  lines[2]->hide();
  // Becomes null when the widget is deleted, so it can be tested where a plain pointer could not.
  QPointer<QWidget> shrunk = lowest;
  // Delivers just this widget's layout requests, so the checks below see the state right after the
  // delivery, before any deferred deletion.
  QCoreApplication::sendPostedEvents(lowest, QEvent::LayoutRequest);
  ASSERT_TRUE(shrunk) << "deleted while its own event was being delivered";
  EXPECT_EQ(list->blockWidget(key), nullptr) << "out of reach: the list keeps no widget for it";
  EXPECT_FALSE(shrunk->isVisible());
  // `deleteLater()` only posts an event; sending that kind by hand stands in for the return to the
  // event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(shrunk) << "gone once the event is through";
}

}  // namespace
}  // namespace app
