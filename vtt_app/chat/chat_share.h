#pragma once
// Sharing into a campaign's chat: a library entry (sent by its id; every reader shows it from its own
// library) or a text card (a title, a source line and a longer text). Both go to the recipients chosen in
// the chat's "to" menu, so a share while a whisper is chosen is whispered, and both add the stored message
// to the campaign's chat log.
//
//   co_await app::shareInChat(container, campaignId, entry);        // a feat goes as a text card
//   co_await app::shareTextInChat(container, campaignId, protocol::TextCard(title, "Spell", text));
//
// Failures: protocol::Problem "NOT_CONNECTED" without a send function, "NOT_READY" while the GMs are chosen
// and unknown, or the send's own failure; nothing is added then.
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_protocol/chat_message.h"
#include "vtt_rules/content_entry.h"

namespace app {

// The card a feat is shared as: its name (at most 120 units), "Feat", and its description with each
// benefit's name and text (at most 8000 units), or the name when it has no text at all. None for another
// kind of entry.
std::optional<protocol::TextCard> featTextCard(const rules::ContentEntry& entry);

// The body a text card is sent with: "<title> (<source>)", or the title alone without a source.
QString textCardBody(const protocol::TextCard& card);

QCoro::Task<> shareInChat(platform::ProviderContainer& container, QString campaignId, rules::ContentEntry entry);
QCoro::Task<> shareTextInChat(platform::ProviderContainer& container, QString campaignId, protocol::TextCard card);

}  // namespace app
