#pragma once
// The chat log's blocks: the feed (newest first) cut into what the log draws one item each. Consecutive
// messages of one author to the same recipients within five minutes form one talk run; a damage roll
// that belongs to the attack roll just before it is attached under it; a notice, a shared entry or card
// and a roll each stand alone and end a run. (`ChatLogBlock` rather than a bare "log block": the ui kit's
// `LogBlock` is the report box.)
//
//   const ChatFeedList& feed = state.entries();
//   std::vector<ChatLogBlock> blocks = ChatLogBlock::group(feed);   // newest block first
//   if (const TalkBlock* talk = blocks[0].talk()) talk->messages.size();
//
// Blocks point into the feed's entries, which its storage keeps: hold the list as long as the blocks.
#include <QString>
#include <variant>
#include <vector>

#include "vtt_app/chat/chat_log_state.h"
#include "vtt_protocol/chat_message.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

struct TalkBlock {
  std::vector<const protocol::ChatMessage*> messages;  // oldest first, at least one

  // Same author, the same set of recipients (order and repeats aside), less than 300 s after the last.
  bool continuedBy(const protocol::ChatMessage& message) const;
};

struct RollBlock {
  const protocol::DiceRoll* roll = nullptr;
  bool attached = false;  // a damage roll belonging to the roll block just before it

  // Whether `next` is a damage roll of this one: by the attack's id when the label carries it, else by the
  // same author and title; under an attack, or under a damage roll that is itself attached.
  bool damagedBy(const protocol::DiceRoll& next) const;
};

struct SharedBlock {
  const protocol::ChatMessage* message = nullptr;
};

struct NoticeBlock {
  const protocol::ChatMessage* message = nullptr;
};

class ChatLogBlock {
 public:
  using Kind = std::variant<TalkBlock, RollBlock, SharedBlock, NoticeBlock>;
  explicit ChatLogBlock(Kind kind) : _kind(std::move(kind)) {}

  // The blocks of `feed` (newest first), newest block first.
  static std::vector<ChatLogBlock> group(const ChatFeedList& feed);
  // Whether a message is drawn as shared content: a content id, or a book, handout or text card (a card of
  // another kind is plain talk).
  static bool isShared(const protocol::ChatMessage& message);

  const TalkBlock* talk() const { return std::get_if<TalkBlock>(&_kind); }
  const RollBlock* roll() const { return std::get_if<RollBlock>(&_kind); }
  const SharedBlock* shared() const { return std::get_if<SharedBlock>(&_kind); }
  const NoticeBlock* notice() const { return std::get_if<NoticeBlock>(&_kind); }

  // Stable while the block is in the feed: its kind and its first entry's id ("talk-m1", "roll-r1"). A talk
  // run that an older page continues at its start gets a new key.
  QString key() const;
  // Changes whenever what the block draws changes (a message joins a run, a roll gets attached).
  QString revision() const;
  // The id of the block's newest entry.
  const std::string& newestId() const;
  // The same entries grouped the same way, by the entries' identity: what holds for two groupings of lists
  // that share their entries, and then key and revision are the same too.
  bool sameAs(const ChatLogBlock& other) const;

 private:
  Kind _kind;
};

}  // namespace app
