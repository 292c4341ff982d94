/*
 * Turns a sheet row's description into one chat send. sharedEntry is asked first: when it finds a
 * spell or an item in the library, that entry goes, and neither the length limit nor the source
 * label comes into play. Otherwise the plain text is measured and a card is built with the line
 * from sharedSourceLabel. Both paths suspend at a co_await, so the widget is held through a
 * QPointer and tested before each toast, and an exception from either path ends in the same catch.
 */
#include "vtt_app/characters/sheet/share_description.h"

#include <exception>

#include "vtt_app/chat/chat_share.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/clip_text.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app::characters {

namespace {

// The library entry a spell or an item row comes from, when the campaign's library holds it.
std::optional<rules::ContentEntry> sharedEntry(platform::ProviderContainer& ref, const QString& campaignId,
                                               const SheetDescription& description) {
  if (!description.entryId) return std::nullopt;
  const auto& library = ref.read(contentLibraryProvider(campaignId));
  if (!library.value()) return std::nullopt;
  // The id may be missing from this library, so null is an expected answer. The entry is returned
  // as a copy, which does not depend on the library staying loaded while the send is awaited.
  const rules::ContentEntry* entry = library.value()->byId(*description.entryId);
  if (!entry || (entry->kind() != rules::ContentKind::spell && entry->kind() != rules::ContentKind::item)) {
    return std::nullopt;
  }
  return *entry;
}

}  // namespace

QString sharedSourceLabel(const SheetDescription& description, const rules::CharacterSheet* sheet) {
  if (sheet && !description.kind.isEmpty()) {
    // The names must match exactly, case included; the first class that matches gives the level.
    for (const rules::SheetClass& held : sheet->fields().classes) {
      if (QString::fromStdString(held.entry.name()) == description.kind) {
        return description.kind + QLatin1Char(' ') + QString::number(held.level);
      }
    }
  }
  return description.kind;
}

QCoro::Task<> shareDescription(QPointer<QWidget> context, platform::ProviderContainer& ref, QString campaignId,
                               SheetDescription description, QString characterName,
                               std::optional<rules::CharacterSheet> sheet) {
  const QString title = description.title;
  try {
    if (std::optional<rules::ContentEntry> entry = sharedEntry(ref, campaignId, description)) {
      QCoro::Task<> sharing = shareInChat(ref, campaignId, std::move(*entry));
      co_await std::move(sharing);
    } else {
      const QString text = description.plain();
      // Counted in UTF-16 units of the QString: 8000 passes, 8001 is refused. Title and source are
      // clipped further down, the text never is.
      if (text.size() > sharedTextLimit) {
        if (context) BrindleToast::show(context, QStringLiteral("That's too long to share (8,000 characters at most)"), std::nullopt, 4000);
        co_return;
      }
      const QString source = characterName + QStringLiteral(" \u00B7 ") + sharedSourceLabel(description, sheet ? &*sheet : nullptr);
      protocol::TextCard card(clipText(title, 120).toStdString(), clipText(source, 160).toStdString(), text.toStdString());
      QCoro::Task<> sharing = shareTextInChat(ref, campaignId, std::move(card));
      co_await std::move(sharing);
    }
  } catch (...) {
    if (context) {
      BrindleToast::show(context, QStringLiteral("Couldn\u2019t share %1: %2").arg(title, describeError(std::current_exception())),
                         std::nullopt, 4000);
    }
    co_return;
  }
  if (context) BrindleToast::show(context, QStringLiteral("Shared %1 in the chat").arg(title), std::nullopt, 2000);
}

}  // namespace app::characters
