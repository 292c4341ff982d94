/*
 * Announces a cast spell in the campaign chat and supplies the wording for it. postCast checks
 * that a live session and a sender exist, turns the character's roll visibility into a list of
 * recipients, and sends the spell as a content card. If the server refuses that card, or the spell
 * has no library entry, it sends a text card built from the spell's own data instead. Other
 * failures end in a toast, and a stored message is added to the local chat log.
 */
#include "vtt_app/characters/sheet/cast_posts.h"

#include <exception>
#include <optional>
#include <vector>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/dice/clip_text.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_toast.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/spell_data.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString ordinalText(int level) { return QString::fromStdString(rules::ordinal(level)); }

// The GMs a "gm" cast goes to, without the user: none to post when the user is the only GM. Throws the
// "NOT_READY" problem while the members are not known.
std::vector<QString> gmRecipients(platform::ProviderContainer& container, const QString& campaignId) {
  const auto& members = container.read(membersProvider(campaignId));
  // postCast catches this and shows it as a toast, so an unloaded member list is not mistaken for
  // a campaign without GMs.
  if (!members.value()) throw protocol::Problem("NOT_READY", "Who the GMs are isn't known yet");
  const std::optional<QString> me = signedInUserId(container);
  std::vector<QString> gms;
  for (const CampaignMember& member : *members.value()) {
    // While the user's id is unknown no GM is left out.
    if (member.role() == CampaignRole::gm && (!me || member.userId() != *me)) gms.push_back(member.userId());
  }
  return gms;
}

bool sessionLive(platform::ProviderContainer& container, const QString& campaignId) {
  const std::shared_ptr<CampaignSession> session = container.read(campaignSessionProvider(campaignId));
  return session && session->status()->value() == RealtimeStatus::live;
}

}  // namespace

QString castLine(const QString& name, const QString& spell, const rules::CastSlot& slot) {
  const QString cast = name + QStringLiteral(" cast ") + spell;
  // Level 0 is tested first, so a cantrip ignores both flags, and `free` wins over `pact`.
  // castSource() tests in the same order; keep the two in step, as one text card can carry both
  // wordings.
  if (slot.level == 0) return cast;
  if (slot.free) return cast + QStringLiteral(" without a slot");
  if (slot.pact) return cast + QStringLiteral(" with a %1-level pact slot").arg(ordinalText(slot.level));
  return cast + QStringLiteral(" at %1 level").arg(ordinalText(slot.level));
}

QString castSource(const rules::CastSlot& slot) {
  if (slot.level == 0) return QStringLiteral("Cantrip");
  if (slot.free) return QStringLiteral("Without a slot");
  if (slot.pact) return QStringLiteral("%1-level pact slot").arg(ordinalText(slot.level));
  return QStringLiteral("%1-level slot").arg(ordinalText(slot.level));
}

bool isCardRefusal(const protocol::Problem& problem) {
  // The code alone is too broad, so the wording of the detail decides as well. If that wording
  // changes, the fallback to a text card no longer starts.
  return problem.code() == "INVALID" && problem.detail().find("spells or items") != std::string::npos;
}

QCoro::Task<> CharacterRolls::postCast(rules::SheetSpell spell, rules::CastSlot slot) const {
  const CharacterRolls rolls = *this;  // the post outlives the click that made it
  if (!rolls.campaignId || !rolls.context || !rolls.container) co_return;
  platform::ProviderContainer& ref = *rolls.container;
  const QString campaignId = *rolls.campaignId;
  const QString spellName = QString::fromStdString(spell.name);
  // Captures locals by reference, which is sound because they live in the coroutine's frame across
  // each co_await. The context is tested again since it may be gone by the time a send fails.
  const auto failed = [&rolls, &spellName](const std::exception_ptr& error) {
    if (!rolls.context) return;
    const QString detail = rolls.describeError ? rolls.describeError(error) : QStringLiteral("Something went wrong. Try again.");
    BrindleToast::show(rolls.context, QStringLiteral("Couldn\u2019t post %1 to the chat: %2").arg(spellName, detail));
  };
  // Without a live session or a sender the cast is silently not posted; no toast is shown.
  if (!sessionLive(ref, campaignId)) co_return;
  const ChatSender send = ref.read(chatSenderProvider);
  if (!send) co_return;
  std::vector<QString> whisperTo;
  switch (ref.read(rollSettingsProvider(rolls.character.id())).visibility()) {
    case protocol::RollVisibility::self:
      co_return;
    case protocol::RollVisibility::gm:
      try {
        whisperTo = gmRecipients(ref, campaignId);
      } catch (...) {
        failed(std::current_exception());
        co_return;
      }
      // Must stop here: a public cast is sent with an empty whisperTo too, so going on would post
      // a GM-only cast like a public one.
      if (whisperTo.empty()) co_return;
      break;
    case protocol::RollVisibility::public_:
      break;
  }
  const QString name = rolls.character.name();
  const QString body = clipText(castLine(name, spellName, slot), 2000);
  std::optional<protocol::ChatMessage> stored;
  bool asText = !spell.entry.has_value();
  if (!asText) {
    // Named, not a temporary inside the co_await: GCC 12 destroys such aggregate temporaries twice.
    ChatSendOptions options{.card = std::nullopt, .contentId = QString::fromStdString(spell.entry->id()), .whisperTo = whisperTo};
    try {
      QCoro::Task<protocol::ChatMessage> sending = send(campaignId, body, std::move(options));
      stored = co_await std::move(sending);
    } catch (const protocol::Problem& problem) {
      // Only a refusal of the card itself leads to the second attempt. Other problems are reported
      // at once and nothing more is sent.
      if (!isCardRefusal(problem)) {
        failed(std::current_exception());
        co_return;
      }
      asText = true;
    } catch (...) {
      failed(std::current_exception());
      co_return;
    }
  }
  if (asText) {
    QString text;
    if (const rules::SpellData* data = spell.data()) text = QString::fromStdString(data->description()).trimmed();
    // A spell without data, or with a blank description, uses its name as the card's text.
    if (text.isEmpty()) text = spellName;
    protocol::TextCard card(clipText(spellName, 120).toStdString(),
                            clipText(name + QStringLiteral(" \u00B7 ") + castSource(slot), 160).toStdString(),
                            clipText(text, 8000).toStdString());
    ChatSendOptions options{.card = std::move(card), .contentId = std::nullopt, .whisperTo = whisperTo};
    try {
      QCoro::Task<protocol::ChatMessage> sending = send(campaignId, body, std::move(options));
      stored = co_await std::move(sending);
    } catch (...) {
      failed(std::current_exception());
      co_return;
    }
  }
  // Reached with a message only after a send succeeded. The context is tested again because the
  // wait may have outlasted it; then the post stands and just the local log entry is skipped.
  if (stored && rolls.context) ref.read(chatLogProvider(campaignId).notifier()).add(protocol::ChatFeedEntry(std::move(*stored)));
}

}  // namespace app::characters
