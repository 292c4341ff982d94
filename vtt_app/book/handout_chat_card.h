#pragma once
// The chat's card of a shown handout: "Handout" over its title, its picture's thumbnail on the right. With
// an open action the whole card is one press ("Open the handout"); without one it is a plain card.
//
//   auto* card = new HandoutChatCard(&container, campaignId, handoutCard, [=] { openHandout(id); });
#include <QString>
#include <functional>

#include "platform/state/state.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_protocol/handout_messages.h"

class QLabel;

namespace app {

class HandoutThumb;

class HandoutChatCard final : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int thumbSide = 56;

  // `container` may be none (the thumbnail shows its icon); it must outlive the card.
  HandoutChatCard(platform::ProviderContainer* container, QString campaignId, protocol::HandoutCard card,
                  std::function<void()> onOpen = {}, QWidget* parent = nullptr);

  const protocol::HandoutCard& card() const { return _card; }
  QLabel* titleLabel() const { return _title; }
  // The thumbnail, none when the handout has no picture.
  HandoutThumb* thumb() const { return _thumb; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  protocol::HandoutCard _card;
  QLabel* _title = nullptr;
  HandoutThumb* _thumb = nullptr;
};

}  // namespace app
