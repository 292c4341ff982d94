/*
 * Turns a typed line into a message, a roll or an error. Text without a leading slash goes to the
 * given recipients; otherwise the first word, in lower case, picks the command and the trimmed
 * remainder is its argument. Whispers resolve their target from the member list before the body is
 * cut off.
 */
#include "vtt_app/chat/chat_input.h"

#include <QStringList>
#include <QStringView>

#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

// The length of `name` when `rest` starts with it (any letter case, compared on the texts themselves so a
// letter whose lower case is longer cannot shift the cut) and ends or goes on with white space there.
bool nameMatches(const QString& rest, const QString& name) {
  // An empty name would otherwise match any text.
  if (name.isEmpty() || rest.size() < name.size()) return false;
  if (QStringView(rest).left(name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
  // The name must end at a word boundary, so "annabel hi" does not match "Anna".
  return rest.size() == name.size() || rest.at(name.size()).isSpace();
}

}  // namespace

ChatInput ChatInput::parse(const QString& text, const std::optional<QString>& me,
                           const std::vector<CampaignMember>& members, const std::vector<QString>& recipients) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return ChatInputError{QStringLiteral("Type a message")};
  if (!trimmed.startsWith(QLatin1Char('/'))) return SendMessage{trimmed, recipients};

  qsizetype split = 0;
  while (split < trimmed.size() && !trimmed.at(split).isSpace()) ++split;
  const QString command = trimmed.left(split).toLower();
  const QString rest = trimmed.mid(split).trimmed();

  if (command == u"/r" || command == u"/roll" || command == u"/gmr") {
    if (rest.isEmpty()) return ChatInputError{QStringLiteral("Roll what? /r 1d20+5")};
    // A bad expression is caught here and shown with the checker's own message, so no roll is
    // produced for it.
    if (const auto problem = protocol::DiceNotation::check(rest.toStdString())) {
      return ChatInputError{QString::fromStdString(problem->message())};
    }
    return SendRoll{rest, command == u"/gmr" ? protocol::RollVisibility::gm : protocol::RollVisibility::public_};
  }
  if (command == u"/w" || command == u"/whisper") return whisper(rest, me, members);
  return ChatInputError{QStringLiteral("Unknown command ") + command + QStringLiteral(": try /r, /gmr or /w")};
}

ChatInput ChatInput::whisper(const QString& rest, const std::optional<QString>& me,
                             const std::vector<CampaignMember>& members) {
  const auto isMe = [&](const CampaignMember& member) { return me && member.userId() == *me; };
  std::vector<QString> targets;
  qsizetype matched = 0;
  // Tested before the names, so "gm" means the role even if a member is called that.
  if (nameMatches(rest, QStringLiteral("gm"))) {
    for (const CampaignMember& member : members) {
      if (member.role() == CampaignRole::gm && !isMe(member)) targets.push_back(member.userId());
    }
    // An empty target list means everyone, so going on would make the whisper public.
    if (targets.empty()) return ChatInputError{QStringLiteral("There is no other GM")};
    matched = 2;
  } else {
    const CampaignMember* best = nullptr;
    for (const CampaignMember& member : members) {
      if (isMe(member) || !nameMatches(rest, member.displayName())) continue;
      // For "anna maria see you" both Anna (4) and Anna Maria (10) match and the longer wins;
      // between equal lengths the first listed stays.
      if (!best || member.displayName().size() > best->displayName().size()) best = &member;
    }
    if (!best) return ChatInputError{QStringLiteral("Whisper to whom? /w Name message")};
    targets.push_back(best->userId());
    matched = best->displayName().size();
  }
  // The match compared a slice as long as the name, so the name's length is the right cut in the
  // typed text too.
  const QString body = rest.mid(matched).trimmed();
  if (body.isEmpty()) return ChatInputError{QStringLiteral("Whisper what?")};
  return SendMessage{body, std::move(targets)};
}

QString ChatInput::toString() const {
  if (const SendMessage* m = message()) {
    QStringList ids(m->whisperTo.begin(), m->whisperTo.end());
    // Passing both values in one arg() call keeps a "%2" inside the body from being replaced.
    return QStringLiteral("SendMessage(%1, [%2])").arg(m->body, ids.join(QStringLiteral(", ")));
  }
  if (const SendRoll* r = roll()) {
    return QStringLiteral("SendRoll(%1, %2)").arg(r->expression, QString::fromStdString(protocol::toString(r->visibility)));
  }
  return QStringLiteral("ChatInputError(%1)").arg(error()->message);
}

}  // namespace app
