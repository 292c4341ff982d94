#pragma once
// The parts of the adventure book the game master has revealed to the players, in a self-contained form: a
// content block with the titles that head it, or an area's map pin. They arrive in the snapshot's "book", in
// "BOOK_REVEALED" and "BOOK_HIDDEN" events, and as the chat card of kind "BOOK" that revealing a block posts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace protocol {

enum class RevealTarget { block, pin };

std::string_view wireText(RevealTarget target);  // "BLOCK", "PIN"
// The value whose wire text is exactly `text`; any other text is a FormatError.
RevealTarget revealTargetFromWire(std::string_view text);
std::string toString(RevealTarget target);  // "RevealTarget.block"

// A revealed content block.
class RevealedBlockDto {
 public:
  RevealedBlockDto(std::string id, std::string type, base::Json body, std::string chapterTitle,
                   std::string sectionTitle, std::optional<std::string> areaKey, std::vector<std::int64_t> path);

  static RevealedBlockDto fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // The block's type as its wire text.
  const std::string& type() const { return _type; }
  // The block's content as the book stores it (its keys depend on the type), kept unparsed.
  const base::Json& body() const { return _body; }
  const std::string& chapterTitle() const { return _chapterTitle; }
  const std::string& sectionTitle() const { return _sectionTitle; }
  // The section's area key, such as a room label.
  const std::optional<std::string>& areaKey() const { return _areaKey; }
  // The block's place in the book's order.
  const std::vector<std::int64_t>& path() const { return _path; }
  // "<area key> · <section title>", or the section title alone; an empty title reads "Untitled section", so
  // the line that heads a card or a Journal run is never blank.
  std::string sectionLine() const;

  // Book order: paths compared element by element, a prefix before the longer path.
  static bool inBookOrder(const RevealedBlockDto& a, const RevealedBlockDto& b);

  friend bool operator==(const RevealedBlockDto&, const RevealedBlockDto&) = default;

 private:
  std::string _id;
  std::string _type;
  base::Json _body;
  std::string _chapterTitle;
  std::string _sectionTitle;
  std::optional<std::string> _areaKey;
  std::vector<std::int64_t> _path;
};

// A revealed area pin, at world coordinates on its scene's map.
class RevealedPinDto {
 public:
  RevealedPinDto(std::string id, std::string sceneId, double x, double y, std::string areaKey, std::string title);

  static RevealedPinDto fromJson(const base::Json& json);
  base::Json toJson() const;  // throws an ArgumentError for a coordinate that is not finite

  const std::string& id() const { return _id; }
  const std::string& sceneId() const { return _sceneId; }
  double x() const { return _x; }
  double y() const { return _y; }
  const std::string& areaKey() const { return _areaKey; }
  // The section's title.
  const std::string& title() const { return _title; }

  friend bool operator==(const RevealedPinDto&, const RevealedPinDto&) = default;

 private:
  std::string _id;
  std::string _sceneId;
  double _x;
  double _y;
  std::string _areaKey;
  std::string _title;
};

// The payload of "BOOK_REVEALED" and "BOOK_HIDDEN".
class BookRevealEvent {
 public:
  BookRevealEvent(RevealTarget target, std::string id, std::optional<RevealedBlockDto> block = std::nullopt,
                  std::optional<RevealedPinDto> pin = std::nullopt);

  // None (no event) when "target" is absent or null; otherwise the event reads in full or fails.
  static std::optional<BookRevealEvent> fromJson(const base::Json& json);
  base::Json toJson() const;  // {"target", "id", "block" and "pin" only when set}

  RevealTarget target() const { return _target; }
  const std::string& id() const { return _id; }
  const std::optional<RevealedBlockDto>& block() const { return _block; }
  const std::optional<RevealedPinDto>& pin() const { return _pin; }

 private:
  RevealTarget _target;
  std::string _id;
  std::optional<RevealedBlockDto> _block;
  std::optional<RevealedPinDto> _pin;
};

// The snapshot's "book" entry. A caller treats an entry that is no object as nothing revealed.
class BookSnapshot {
 public:
  BookSnapshot(std::vector<std::string> revealed, std::vector<RevealedBlockDto> blocks,
               std::vector<RevealedPinDto> pins);

  // Each of the three lists may be absent or null, meaning empty.
  static BookSnapshot fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::vector<std::string>& revealed() const { return _revealed; }
  const std::vector<RevealedBlockDto>& blocks() const { return _blocks; }
  const std::vector<RevealedPinDto>& pins() const { return _pins; }

 private:
  std::vector<std::string> _revealed;
  std::vector<RevealedBlockDto> _blocks;
  std::vector<RevealedPinDto> _pins;
};

// The chat card of a revealed block: {"kind": "BOOK", "block": block object}.
class BookCard {
 public:
  explicit BookCard(RevealedBlockDto block) : _block(std::move(block)) {}

  // None when the card's "kind" is not exactly "BOOK"; otherwise the block must read.
  static std::optional<BookCard> fromJson(const base::Json& card);
  base::Json toJson() const;

  const RevealedBlockDto& block() const { return _block; }

 private:
  RevealedBlockDto _block;
};

class BookMessages final {
 public:
  BookMessages() = delete;

  // {"target", "id"}, the payload of both "BOOK_REVEAL" and "BOOK_HIDE".
  static base::Json payload(RevealTarget target, const std::string& id);
};

}  // namespace protocol
