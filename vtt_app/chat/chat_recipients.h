#pragma once
// Who a plain chat message goes to. Each campaign keeps one choice for the app's run (`chatToProvider`):
// "" for everyone, "#gms" for the campaign's GMs, or one member's user id. The choice is checked again at
// every send (`chatRecipients`), so a member who left or the user's own id falls back to everyone without
// the stored choice changing.
//
//   container.read(app::chatToProvider(campaignId).notifier()).pick(QStringLiteral("#gms"));
//   std::vector<QString> to = app::pickedRecipients(container, campaignId);   // may throw NOT_READY
#include <QString>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/membership.h"

namespace app {

// The choice value that stands for the campaign's GMs.
inline const QString chatToGms = QStringLiteral("#gms");

class ChatToChoice final : public platform::Notifier<QString> {
 public:
  void pick(QString value) { setState(std::move(value)); }

 private:
  QString build(platform::Ref&) override { return {}; }
};

// Per campaign id; kept for the container's life, so the choice survives closing the chat.
extern const platform::NotifierFamily<ChatToChoice, QString> chatToProvider;

// `to` while it still names someone among `others` (the members without the local user), else "" (everyone).
// While `members` is empty (not loaded) `to` stays as it is.
QString validTo(const QString& to, const std::vector<CampaignMember>& members, const std::vector<CampaignMember>& others);

// The user ids a plain message goes to: [] for everyone, [id], or the GMs among the others. Throws the
// protocol::Problem "NOT_READY" when the GMs are chosen before the members are known.
std::vector<QString> chatRecipients(const QString& to, const std::vector<CampaignMember>& members,
                                    const std::optional<QString>& me);

// `chatRecipients` of the campaign's current choice, its member list as held now (empty while it loads
// or failed) and the signed-in user; reads, never watches.
std::vector<QString> pickedRecipients(platform::ProviderContainer& container, const QString& campaignId);

}  // namespace app
