#pragma once
// Opening a companion's monster for editing: a monster that is not the character owner's own homebrew is
// first copied into that homebrew and the companion pointed at the copy.
//
//   co_await editCompanion(this, container, hero, wolfCompanion, wolfSummary, home, describeError);
//
// The monster editor itself lives above this area; it fills `monsterEditorProvider` with its entry point.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_summary.h"

namespace app::characters {

// Opens the monster editor on an entry of a scope and completes when it closes.
using MonsterEditorOpen = std::function<QCoro::Task<>(QWidget* context, platform::ProviderContainer& container,
                                                      ContentScope scope, rules::ContentSummary entry)>;

// None until the monster editor is there; then editing a companion only makes the monster the user's own.
inline const platform::Provider<MonsterEditorOpen> monsterEditorProvider{[](platform::Ref&) { return MonsterEditorOpen(); }};

// `entry`: the companion's monster; `home`: where the character lives. Never throws: a failure is a toast
// with `describeError`'s sentence. A failed copy leaves the companion as it was; a failed repoint keeps the
// copy and opens no editor.
QCoro::Task<> editCompanion(QPointer<QWidget> context, platform::ProviderContainer& container, Character character,
                            rules::Companion companion, rules::ContentSummary entry, CharacterHome home,
                            SheetErrorWording describeError = {});

}  // namespace app::characters
