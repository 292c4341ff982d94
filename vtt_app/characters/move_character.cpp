/*
 * Carries one character from a campaign or the roster to another home, asking the user where
 * needed. `moveCharacter` loads the campaigns, settles the target, fetches a preview, confirms it
 * if it has content, and then has the repository do the move. Providers are invalidated only after
 * that call has succeeded. `bringCharacter` chooses the character first and then enters the same
 * flow with the target fixed. The page is held in a `QPointer` and looked at again between steps,
 * because it can close during any wait.
 */
#include "vtt_app/characters/move_character.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

QString movedName(const QString& name) { return name.isEmpty() ? QStringLiteral("Unnamed") : name; }

// The page that started the flow is still there and not popped.
bool moveContextShown(const QPointer<QWidget>& context) {
  if (!context) return false;
  const Route* route = Route::of(context);
  // A context outside any route counts as shown, so a plain widget can start the flow too.
  return !route || route->isActive();
}

// A choice of a move dialog: the name, then a muted addition (" · GM", " · here now", " · Dusk").
class MoveChoiceRow : public BrindleDialogOption {
 public:
  // The base class is initialised before the members, so the joined label is built while both
  // strings are still whole. The label holds the full text, such as "Ash · here now", and the two
  // halves are kept for painting in different colours.
  MoveChoiceRow(QString name, QString addition, QWidget* parent)
      : BrindleDialogOption(name + addition, {}, parent), _name(std::move(name)), _addition(std::move(addition)) {}

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const BrindleDialogOptionStyle& style = BrindleDialogOptionStyle::standard();
    painter.fillRect(rect(), background());
    const QFont font = style.label.font();
    const QFontMetricsF metrics(font);
    QRectF area = QRectF(rect()).adjusted(style.sidePadding, 0, -style.sidePadding, 0);
    // The addition may claim at most half the width, so a long campaign name can't push out the
    // character's name. With 200 to share, an addition of 60 leaves 140 for the name, while one of
    // 150 is capped at 100 and leaves 100.
    const double additionWidth = std::min(area.width() / 2, metrics.horizontalAdvance(_addition));
    const QString name = metrics.elidedText(_name, Qt::ElideRight, std::max(0.0, area.width() - additionWidth));
    painter.setFont(font);
    painter.setPen(state.enabled ? style.label.color : style.disabledLabel);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    // The addition starts where the elided name ends, not at a fixed column. A name 40 wide in an
    // area of 200 leaves 160, so an addition that was capped at 100 above may still be drawn
    // whole.
    area.setLeft(area.left() + metrics.horizontalAdvance(name));
    painter.setPen(state.enabled ? palette::secondary : style.disabledLabel);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(_addition, Qt::ElideRight, area.width()));
  }

 private:
  QString _name;
  QString _addition;
};

QLabel* moveDialogText(const QString& text, QWidget* parent, bool muted = true) {
  const TextStyle& body = appTheme().text.bodyMedium;
  QLabel* label = titleText(text, muted ? body.withColor(palette::secondary) : body, parent, false);
  // Names of campaigns and homebrew end up in these labels, so markup characters in them must show
  // as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The body has no parent yet; each caller puts it into a `BrindleDialog`. The layout belongs to
// the body, and `column` only lends it to the caller for filling.
QWidget* moveDialogBody(QVBoxLayout** column) {
  auto* body = new QWidget;
  *column = new QVBoxLayout(body);
  (*column)->setContentsMargins(0, 0, 0, 0);
  (*column)->setSpacing(0);
  return body;
}

// Options fill the dialog's width; their own padding lines them up with the title.
const QMargins moveOptionsPadding(0, 8, 0, 16);

}  // namespace

// Lines come in a fixed order: tokens, brought homebrew, copied homebrew. Each is left out when
// its part of the preview is empty, so 0 tokens give no line, 1 gives "Its token comes off" and 2
// give "Its 2 tokens come off".
MoveConfirmation moveConfirmation(const MovePreview& preview, const QString& name, const std::optional<Campaign>& to,
                                  const QString& from) {
  MoveConfirmation confirmation;
  if (preview.tokens == 1) {
    confirmation.lines.push_back(QStringLiteral("Its token comes off ") + from + QStringLiteral("'s scenes."));
  } else if (preview.tokens > 1) {
    confirmation.lines.push_back(QStringLiteral("Its ") + QString::number(preview.tokens) +
                                 QStringLiteral(" tokens come off ") + from + QStringLiteral("'s scenes."));
  }
  // Only a move into a campaign can bring homebrew or meet a table's rules, so both are dropped on
  // the way to the roster even if the preview has them. Copies are reported for either direction.
  if (to && !preview.brings.empty()) {
    confirmation.lines.push_back(QStringLiteral("Brings your homebrew: ") + names(preview.brings) + QLatin1Char('.'));
  }
  if (!preview.copies.empty()) {
    confirmation.lines.push_back(QStringLiteral("Copies into your homebrew: ") + names(preview.copies) +
                                 QLatin1Char('.'));
  }
  if (to) confirmation.ruleProblems = preview.ruleProblems;
  confirmation.title = to ? QStringLiteral("Move ") + name + QStringLiteral(" to ") + to->name() + QLatin1Char('?')
                          : QStringLiteral("Bring ") + name + QStringLiteral(" back to your roster?");
  confirmation.confirmLabel = to ? QStringLiteral("Move") : QStringLiteral("Bring back");
  return confirmation;
}

BringRows bringRows(const std::vector<MyCharacter>& mine, const QString& campaignId) {
  BringRows rows;
  // A row that matches neither branch is already in `campaignId` and is dropped. For "ash", rows
  // in ash, in no campaign and in dusk give one roster row and one other.
  for (const MyCharacter& row : mine) {
    if (!row.campaignId) {
      rows.roster.push_back(row);
    } else if (*row.campaignId != campaignId) {
      rows.others.push_back(row);
    }
  }
  return rows;
}

// The parameters are values because the coroutine outlives the call: `campaigns` must stay
// unchanged until the dialog closes, since the tapped option answers with an index into it.
QCoro::Task<std::optional<Campaign>> pickMoveTarget(QWidget* context, QString name, std::vector<Campaign> campaigns,
                                                    std::optional<QString> current) {
  QVBoxLayout* column = nullptr;
  QWidget* body = moveDialogBody(&column);
  std::optional<QMargins> padding;
  if (campaigns.empty()) {
    column->addWidget(moveDialogText(QStringLiteral("You're in no campaign yet."), body));
  } else {
    padding = moveOptionsPadding;
    for (std::size_t i = 0; i < campaigns.size(); ++i) {
      const Campaign& campaign = campaigns[i];
      // An empty `current` equals no id, so for a roster character no campaign is marked and each
      // one can be tapped.
      const bool here = current == campaign.id();
      const QString addition = here                                  ? QStringLiteral(" · here now")
                               : campaign.role() == CampaignRole::gm ? QStringLiteral(" · GM")
                                                                     : QStringLiteral(" · Player");
      auto* option = new MoveChoiceRow(campaign.name(), addition, body);
      option->setObjectName(QStringLiteral("move.to.") + campaign.id());
      // The current campaign gets no tap handler, which keeps a move to where the character
      // already is from being chosen.
      if (!here) option->setOnTap([option, i] { closeBrindleDialog(option, QVariant(static_cast<int>(i))); });
      column->addWidget(option);
    }
  }
  std::unique_ptr<QWidget> dialog =
      std::make_unique<BrindleDialog>(QStringLiteral("Move ") + name + QStringLiteral(" to…"), body,
                                      std::vector<QWidget*>{}, padding);
  const std::optional<int> picked = co_await showBrindleDialog<int>(context, std::move(dialog));
  // Dismissing the dialog gives no value. The range is checked before the index is cast to an
  // unsigned type, where a negative number would become a huge one.
  if (!picked || *picked < 0 || *picked >= static_cast<int>(campaigns.size())) co_return std::nullopt;
  co_return campaigns[static_cast<std::size_t>(*picked)];
}

QCoro::Task<bool> confirmMove(QWidget* context, MoveConfirmation confirmation) {
  QVBoxLayout* column = nullptr;
  QWidget* body = moveDialogBody(&column);
  column->setSpacing(6);
  for (const QString& line : confirmation.lines) column->addWidget(moveDialogText(line, body));
  if (!confirmation.ruleProblems.empty()) {
    // The extra gap only separates the heading from lines above it; with rule problems alone the
    // heading starts at the top.
    if (!confirmation.lines.empty()) column->addSpacing(10);
    QLabel* heading = moveDialogText(QStringLiteral("At this table"), body, false);
    heading->setFont(appTheme().text.titleSmall.font());
    heading->setObjectName(QStringLiteral("move.rule-problems"));
    column->addWidget(heading);
    for (const QString& problem : confirmation.ruleProblems) column->addWidget(moveDialogText(problem, body));
  }
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  auto* confirm = new BrindleButton(confirmation.confirmLabel, BrindleButtonKind::tonal);
  confirm->setObjectName(QStringLiteral("move.confirm"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, false); });
  confirm->setOnPressed([confirm] { closeBrindleDialog(confirm, true); });
  std::unique_ptr<QWidget> dialog = std::make_unique<BrindleDialog>(confirmation.title, body,
                                                                    std::vector<QWidget*>{cancel, confirm});
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::move(dialog));
  // Closing the dialog without pressing a button gives no answer, which counts as a no.
  co_return answer.value_or(false);
}

QCoro::Task<std::optional<MyCharacter>> pickCharacterToBring(QWidget* context, BringRows rows) {
  QVBoxLayout* column = nullptr;
  QWidget* body = moveDialogBody(&column);
  // Both groups are joined into one list so that a single index names the choice. With 2 roster
  // rows and 1 other, index 2 is the first row from a campaign.
  std::vector<MyCharacter> offered = rows.roster;
  offered.insert(offered.end(), rows.others.begin(), rows.others.end());
  std::vector<QWidget*> actions;
  std::optional<QMargins> padding;
  if (offered.empty()) {
    column->addWidget(
        moveDialogText(QStringLiteral("You have no other characters. Make one here, or in the hall."), body));
    auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
    close->setObjectName(QStringLiteral("bring.close"));
    close->setOnPressed([close] { closeBrindleDialog(close); });
    actions.push_back(close);
  } else {
    padding = moveOptionsPadding;
    for (std::size_t i = 0; i < offered.size(); ++i) {
      // This matches once at most, just before the first row from another campaign. With an empty
      // roster it would match at index 0, so the second test keeps a divider from opening the
      // list; without other rows the index never gets this far.
      if (i == rows.roster.size() && !rows.roster.empty()) {
        column->addSpacing(4);
        column->addWidget(brindleDivider(body));
        column->addSpacing(4);
      }
      const MyCharacter& row = offered[i];
      const QString addition = row.campaignName ? QStringLiteral(" · ") + *row.campaignName : QString();
      auto* option = new MoveChoiceRow(movedName(row.name), addition, body);
      option->setObjectName(QStringLiteral("bring.") + row.id);
      option->setOnTap([option, i] { closeBrindleDialog(option, QVariant(static_cast<int>(i))); });
      column->addWidget(option);
    }
  }
  std::unique_ptr<QWidget> dialog =
      std::make_unique<BrindleDialog>(QStringLiteral("Bring a character"), body, std::move(actions), padding);
  const std::optional<int> picked = co_await showBrindleDialog<int>(context, std::move(dialog));
  if (!picked || *picked < 0 || *picked >= static_cast<int>(offered.size())) co_return std::nullopt;
  co_return offered[static_cast<std::size_t>(*picked)];
}

// Answers false for a dismissed picker, a declined confirmation, a failure or a page that closed
// before the move. The container is held by reference across every wait, so it must outlive the
// flow.
QCoro::Task<bool> moveCharacter(QWidget* context, platform::ProviderContainer& container,
                                std::optional<QString> campaignId, QString characterId, QString name,
                                MoveOptions options) {
  const QPointer<QWidget> page = context;
  const QString shown = movedName(name);
  std::vector<Campaign> campaigns;
  {
    // Held while it is read, so that an unwatched list is not dropped meanwhile.
    platform::Subscription holding = container.listen(campaignsProvider, [](const auto&) {});
    std::exception_ptr failure;
    try {
      campaigns = co_await container.read(campaignsProvider.future());
    } catch (...) {
      failure = std::current_exception();
    }
    // The callers do not look at a failure: it is shown here.
    if (failure) {
      showError(page.data(), failure);
      co_return false;
    }
  }
  if (!moveContextShown(page)) co_return false;

  std::optional<Campaign> target;
  // `toRoster` wins over `to`: with it set, `target` stays empty, and an empty target means the
  // roster from here on.
  if (!options.toRoster) {
    if (options.to) {
      target = options.to;
    } else {
      // The picker gets its own copy because `campaigns` is searched again below for the name of
      // the campaign being left.
      std::vector<Campaign> offered = campaigns;
      std::optional<QString> current = campaignId;
      target = co_await pickMoveTarget(page.data(), shown, std::move(offered), std::move(current));
      if (!target) co_return false;
    }
  }
  const CampaignKey to = target ? CampaignKey(target->id()) : std::nullopt;
  // This wording stays when the character comes from the roster or its campaign isn't in the
  // user's list.
  QString from = QStringLiteral("the campaign");
  for (const Campaign& campaign : campaigns) {
    if (campaignId && campaign.id() == *campaignId) from = campaign.name();
  }

  const std::shared_ptr<CharacterRepository> repository = container.read(characterRepositoryProvider);
  // `guarded` gives this function no result to look at, so the action reports through these two
  // flags.
  bool moved = false;
  bool copiedHome = false;
  // The captures are references into this coroutine's frame. They hold because `guarded` is
  // awaited below, which keeps the frame's locals in place until the action has finished.
  std::function<QCoro::Task<>()> action = [&]() -> QCoro::Task<> {
    const MovePreview preview = co_await repository->movePreview(characterId, to);
    copiedHome = !preview.copies.empty();
    // Leaving here keeps `moved` false, so a page closed during the preview means that the move is
    // never requested.
    if (!moveContextShown(page)) co_return;
    if (!preview.isEmpty()) {
      MoveConfirmation confirmation = moveConfirmation(preview, shown, target, from);
      const bool yes = co_await confirmMove(page.data(), std::move(confirmation));
      if (!yes) co_return;
    }
    co_await repository->move(characterId, to);
    // Set only after the service call has returned; an exception from the preview or the move
    // skips it.
    moved = true;
  };
  co_await guarded(page.data(), std::move(action));
  if (!moved) co_return false;

  // Done whether or not the page is still shown, because the lists live in the container and other
  // pages may read them. An empty key stands for the roster, so these calls cover both homes in
  // either direction.
  container.invalidate(yourCharactersProvider);
  container.invalidate(charactersProvider(campaignId));
  container.invalidate(charactersProvider(to));
  // The service copies the homebrew the character brings into the target's content, and a campaign's
  // entries it leaves with into the user's homebrew: a library loaded before the move lacks them.
  if (to) container.invalidate(campaignEntriesProvider(*to));
  if (copiedHome) container.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  // Only the toast depends on the page. If the page has closed, the move still counts and the
  // answer is true.
  if (moveContextShown(page)) {
    if (!target) {
      BrindleToast::show(page.data(), shown + QStringLiteral(" is back in your roster."), std::nullopt, -1,
                         QStringLiteral("move.done"));
    } else {
      std::optional<BrindleToastAction> open;
      if (options.onOpen) {
        // The callback and the campaign are copied into the action, since the toast can be pressed
        // after this coroutine has ended.
        open = BrindleToastAction{QStringLiteral("Open"),
                                  [onOpen = options.onOpen, campaign = *target] { onOpen(campaign); }};
      }
      BrindleToast::show(page.data(), shown + QStringLiteral(" is in ") + target->name() + QLatin1Char('.'),
                         std::move(open), -1, QStringLiteral("move.done"));
    }
  }
  co_return true;
}

// `campaign` is a value because it is needed again after the list has loaded and the user has
// chosen.
QCoro::Task<> bringCharacter(QWidget* context, platform::ProviderContainer& container, Campaign campaign) {
  const QPointer<QWidget> page = context;
  std::vector<MyCharacter> mine;
  {
    platform::Subscription holding = container.listen(yourCharactersProvider, [](const auto&) {});
    std::exception_ptr failure;
    try {
      mine = co_await container.read(yourCharactersProvider.future());
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      if (moveContextShown(page)) showError(page.data(), failure);
      co_return;
    }
  }
  if (!moveContextShown(page)) co_return;
  BringRows rows = bringRows(mine, campaign.id());
  const std::optional<MyCharacter> chosen = co_await pickCharacterToBring(page.data(), std::move(rows));
  // The page may have closed while the dialog was open, so it is checked again before
  // `moveCharacter` starts.
  if (!chosen || !moveContextShown(page)) co_return;
  // With `to` given, `moveCharacter` skips its own picker. It still asks for confirmation if the
  // preview has something to say, and it shows its own toasts, so its answer isn't needed here.
  MoveOptions options{.to = campaign};
  std::optional<QString> from = chosen->campaignId;
  QString id = chosen->id;
  QString name = chosen->name;
  co_await moveCharacter(page.data(), container, std::move(from), std::move(id), std::move(name), std::move(options));
}

}  // namespace app::characters
