/*
 * Groups the chat feed into the blocks the log shows: runs of talk, rolls, shared cards and
 * notices. Grouping walks from the oldest entry to the newest and compares each with the block
 * before it, so a run of talk or a damage roll joins up only when nothing stands between. Blocks
 * hold pointers to the feed's messages and rolls, which must outlive them. The key, revision and
 * comparison functions then let a caller tell which blocks are the same and which have changed.
 */
#include "vtt_app/chat/chat_log_blocks.h"

#include <algorithm>

#include "vtt_protocol/book_reveal.h"
#include "vtt_protocol/handout_messages.h"

namespace app {

namespace {

// 300 seconds, or five minutes, in microseconds.
constexpr std::int64_t runWindowMicros = 300LL * 1'000'000LL;

std::vector<std::string> recipientSet(const std::vector<std::string>& ids) {
  std::vector<std::string> set = ids;
  std::ranges::sort(set);
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

// Whether the card reads as `Card`: a card of its kind whose fields do not read counts as no card.
template <class Card>
bool readsAs(const base::Json& card) {
  try {
    return Card::fromJson(card).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TalkBlock::continuedBy(const protocol::ChatMessage& message) const {
  const protocol::ChatMessage& last = *messages.back();
  if (last.authorId() != message.authorId()) return false;
  // The plain comparison avoids building the sorted copies when the lists are already equal;
  // otherwise order and repeats don't matter.
  if (last.whisperTo() != message.whisperTo() && recipientSet(last.whisperTo()) != recipientSet(message.whisperTo())) {
    return false;
  }
  // Measured from the run's latest message, not its first: messages at minutes 0, 4 and 8 form one
  // run. A gap of exactly five minutes starts a new block.
  return message.createdAt().micros() - last.createdAt().micros() < runWindowMicros;
}

bool RollBlock::damagedBy(const protocol::DiceRoll& next) const {
  const std::optional<protocol::RollLabel>& prev = roll->label();
  const std::optional<protocol::RollLabel>& label = next.label();
  if (!prev || !label || label->kind() != protocol::RollKind::damage) return false;
  const bool same = roll->authorId() == next.authorId() && prev->title() == label->title();
  if (prev->kind() == protocol::RollKind::attack) {
    // A damage roll that names its attack is decided by that id alone; author and title count only
    // when it names none.
    return label->attackRollId() ? *label->attackRollId() == roll->id() : same;
  }
  // Further damage can follow damage, but only if that roll is itself attached, so a chain has to
  // begin at an attack.
  if (prev->kind() == protocol::RollKind::damage && attached) {
    if (prev->attackRollId() && label->attackRollId()) return *prev->attackRollId() == *label->attackRollId();
    return same;
  }
  return false;
}

bool ChatLogBlock::isShared(const protocol::ChatMessage& message) {
  if (message.contentId()) return true;
  const std::optional<base::Json>& card = message.card();
  if (!card) return false;
  return readsAs<protocol::BookCard>(*card) || readsAs<protocol::HandoutCard>(*card) ||
         readsAs<protocol::TextCard>(*card);
}

std::vector<ChatLogBlock> ChatLogBlock::group(const ChatFeedList& feed) {
  std::vector<ChatLogBlock> blocks;
  blocks.reserve(feed.size());
  // The feed is newest first, so counting down visits the oldest entry first; the test before the
  // decrement keeps the unsigned index from wrapping.
  for (std::size_t i = feed.size(); i-- > 0;) {
    const protocol::ChatFeedEntry& entry = feed[i];
    ChatLogBlock* last = blocks.empty() ? nullptr : &blocks.back();
    if (const protocol::ChatMessage* message = entry.message()) {
      // Notices are tested first, then shared cards, so neither can be absorbed into a run of
      // talk.
      if (message->notice()) {
        blocks.emplace_back(NoticeBlock{message});
      } else if (isShared(*message)) {
        blocks.emplace_back(SharedBlock{message});
      } else if (TalkBlock* talk = last ? std::get_if<TalkBlock>(&last->_kind) : nullptr; talk && talk->continuedBy(*message)) {
        talk->messages.push_back(message);
      } else {
        blocks.emplace_back(TalkBlock{{message}});
      }
    } else if (const protocol::DiceRoll* roll = entry.roll()) {
      const RollBlock* previous = last ? last->roll() : nullptr;
      blocks.emplace_back(RollBlock{roll, previous && previous->damagedBy(*roll)});
    }
  }
  // Returns the blocks newest first, like the feed, while the messages inside a talk block stay
  // oldest first.
  std::ranges::reverse(blocks);
  return blocks;
}

QString ChatLogBlock::key() const {
  // Named after the run's first message, so the key holds while newer ones join.
  if (const TalkBlock* t = talk()) return QStringLiteral("talk-") + QString::fromStdString(t->messages.front()->id());
  if (const RollBlock* r = roll()) return QStringLiteral("roll-") + QString::fromStdString(r->roll->id());
  if (const SharedBlock* s = shared()) return QStringLiteral("shared-") + QString::fromStdString(s->message->id());
  return QStringLiteral("notice-") + QString::fromStdString(notice()->message->id());
}

QString ChatLogBlock::revision() const {
  // The count makes the revision change as a run grows, for example from "talk-m1/2" to
  // "talk-m1/3" under the same key.
  if (const TalkBlock* t = talk()) return key() + QLatin1Char('/') + QString::number(t->messages.size());
  if (const RollBlock* r = roll()) return key() + (r->attached ? QStringLiteral("/a") : QStringLiteral("/s"));
  return key();
}

bool ChatLogBlock::sameAs(const ChatLogBlock& other) const {
  // Equal kinds guarantee that the other block's accessors below don't give null. The comparisons
  // are of pointers, so equal copies at other addresses count as different.
  if (_kind.index() != other._kind.index()) return false;
  if (const TalkBlock* t = talk()) return t->messages == other.talk()->messages;
  if (const RollBlock* r = roll()) return r->roll == other.roll()->roll && r->attached == other.roll()->attached;
  if (const SharedBlock* s = shared()) return s->message == other.shared()->message;
  return notice()->message == other.notice()->message;
}

const std::string& ChatLogBlock::newestId() const {
  if (const TalkBlock* t = talk()) return t->messages.back()->id();
  if (const RollBlock* r = roll()) return r->roll->id();
  if (const SharedBlock* s = shared()) return s->message->id();
  return notice()->message->id();
}

}  // namespace app
