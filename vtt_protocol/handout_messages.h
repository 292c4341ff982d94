#pragma once
// Handouts shown to the players: the shown list of the campaign snapshot ("handouts") and of the
// "HANDOUT_SHOWN" events, the "HANDOUT_SHOW" and "HANDOUT_HIDE" payloads, and the chat card of kind
// "HANDOUT" that showing one posts. Unlike the table show, these are read strictly.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace protocol {

// A handout currently shown to the players.
class ShownHandoutDto {
 public:
  ShownHandoutDto(std::string id, std::string title, std::string body,
                  std::optional<std::string> imageAssetId = std::nullopt);

  static ShownHandoutDto fromJson(const base::Json& json);
  base::Json toJson() const;  // {"id", "title", "body", "imageAssetId" only when set}

  const std::string& id() const { return _id; }
  const std::string& title() const { return _title; }
  const std::string& body() const { return _body; }
  // The handout's picture asset.
  const std::optional<std::string>& imageAssetId() const { return _imageAssetId; }

  friend bool operator==(const ShownHandoutDto&, const ShownHandoutDto&) = default;

 private:
  std::string _id;
  std::string _title;
  std::string _body;
  std::optional<std::string> _imageAssetId;
};

// The chat card of a shown handout: {"kind": "HANDOUT", "handout": {"id", "title", "imageAssetId"?}}.
class HandoutCard {
 public:
  HandoutCard(std::string id, std::string title, std::optional<std::string> imageAssetId = std::nullopt);

  // None when the card's "kind" is not exactly "HANDOUT"; otherwise a TypeError for a missing or mistyped key.
  static std::optional<HandoutCard> fromJson(const base::Json& card);
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  const std::string& title() const { return _title; }
  const std::optional<std::string>& imageAssetId() const { return _imageAssetId; }

 private:
  std::string _id;
  std::string _title;
  std::optional<std::string> _imageAssetId;
};

class HandoutMessages final {
 public:
  HandoutMessages() = delete;

  // {"id": id}, the payload of both "HANDOUT_SHOW" and "HANDOUT_HIDE".
  static base::Json payload(const std::string& id);
  // The snapshot's "handouts": null is an empty list; anything else must be a list of shown-handout objects.
  static std::vector<ShownHandoutDto> snapshot(const base::Json& value);
};

}  // namespace protocol
