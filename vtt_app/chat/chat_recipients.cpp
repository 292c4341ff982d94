/*
 * Turns a campaign's stored choice into the whisper list of one message. pickedRecipients reads
 * the choice, the members and the signed-in user from the container; chatRecipients takes the
 * local user out of the members and has validTo check the choice against the rest. An empty list
 * stands for everyone, so a choice of GMs that can't be resolved yet has to throw instead of
 * returning one.
 */
#include "vtt_app/chat/chat_recipients.h"

#include <algorithm>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_protocol/envelope.h"

namespace app {

const platform::NotifierFamily<ChatToChoice, QString> chatToProvider{
    [](const QString&) { return std::make_shared<ChatToChoice>(); }};

QString validTo(const QString& to, const std::vector<CampaignMember>& members, const std::vector<CampaignMember>& others) {
  // An empty member list can't show that someone is gone, so the choice is kept.
  if (members.empty() || to.isEmpty()) return to;
  if (to == chatToGms) {
    const bool anyGm = std::ranges::any_of(others, [](const CampaignMember& m) { return m.role() == CampaignRole::gm; });
    return anyGm ? to : QString();
  }
  const bool present = std::ranges::any_of(others, [&](const CampaignMember& m) { return m.userId() == to; });
  return present ? to : QString();
}

std::vector<QString> chatRecipients(const QString& to, const std::vector<CampaignMember>& members,
                                    const std::optional<QString>& me) {
  if (to == chatToGms && members.empty()) {
    throw protocol::Problem("NOT_READY", "Who the GMs are isn't known yet: try again in a moment");
  }
  std::vector<CampaignMember> others;
  for (const CampaignMember& member : members) {
    if (!me || member.userId() != *me) others.push_back(member);
  }
  const QString valid = validTo(to, members, others);
  if (valid.isEmpty()) return {};
  // For the GMs, validTo has found at least one among the others, so the list built below is not
  // empty and can't be mistaken for everyone.
  if (valid != chatToGms) return {valid};
  std::vector<QString> gms;
  for (const CampaignMember& member : others) {
    if (member.role() == CampaignRole::gm) gms.push_back(member.userId());
  }
  return gms;
}

std::vector<QString> pickedRecipients(platform::ProviderContainer& container, const QString& campaignId) {
  const QString to = container.read(chatToProvider(campaignId));
  const auto& members = container.read(membersProvider(campaignId));
  static const std::vector<CampaignMember> none;
  // An error discards the list even when a value is still held, so a choice of the GMs then
  // throws.
  const std::vector<CampaignMember>& held = members.value() && !members.hasError() ? *members.value() : none;
  return chatRecipients(to, held, signedInUserId(container));
}

}  // namespace app
