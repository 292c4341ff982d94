/*
 * Turns a typed invite code or link into a campaign in two steps: look the invite up, then confirm
 * and accept it. JoinInviteFlow holds the state (busy flag, preview, error) and the two server
 * calls; the form and the dialog body supply the widgets through render() and the ending through
 * joined(). A present preview selects the confirming page, an absent one the entering page. Both
 * server steps pass through run(), which renders once before the call and once after it, so a view
 * never has to update itself in between.
 */
#include "vtt_app/hall/join_campaign_views.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/join_campaign.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Shown by both the form and the dialog.
const QString kJoinHelp = QStringLiteral("Your GM makes one under Members in their campaign.");

QLineEdit* inviteCodeField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QStringLiteral("join.code"));
  field->setPlaceholderText(QStringLiteral("ABCD-EFGH"));
  field->setAccessibleName(QStringLiteral("Invite code or link"));
  return field;
}

}  // namespace

// Does not call render(): a virtual call from here could not reach the subclass, whose widgets do
// not exist yet. Each view has to be rendered once it is built.
JoinInviteFlow::JoinInviteFlow(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _field(inviteCodeField(this)), _container(container) {
  connect(_field, &QLineEdit::returnPressed, this, [this] {
    // Enter obeys the same state as the Next button: ignored during a call, and once a preview is
    // up.
    if (!_busy && !_preview) lookUp();
  });
}

QString JoinInviteFlow::memberLine(const InvitePreview& preview) {
  return preview.member() ? QStringLiteral("You're already in this campaign.")
                          : QStringLiteral("You're invited to join as a player.");
}

// Text that does not parse is answered on the spot, without a server call or a busy phase.
// Otherwise the parsed code is copied into the step, so it no longer depends on the field.
void JoinInviteFlow::lookUp() {
  if (_busy) return;
  const std::optional<QString> code = parseInviteCode(_field->text());
  if (!code) {
    _error = notACode;
    render();
    return;
  }
  // The view can be destroyed while the server answers, so the step holds a QPointer and tests it
  // after the await, before touching any member.
  QPointer<JoinInviteFlow> self = this;
  platform::detach(run([self, code = *code]() -> QCoro::Task<> {
                     // The local shared_ptr keeps the repository alive across the await even if
                     // the view goes away.
                     std::shared_ptr<MembershipRepository> membership =
                         self->_container.read(membershipRepositoryProvider);
                     InvitePreview answer = co_await membership->preview(code);
                     if (!self) co_return;
                     self->_preview = std::move(answer);
                   }),
                   "Looking up an invite", AppLog::shared().failureSink("hall"));
}

// Accepts the code stored in the preview, not the field's text, so the campaign joined is the one
// that was shown. Someone who is already a member takes the same path; just the button's label
// differs.
void JoinInviteFlow::join() {
  if (_busy || !_preview) return;
  QPointer<JoinInviteFlow> self = this;
  platform::detach(run([self, code = _preview->code()]() -> QCoro::Task<> {
                     std::shared_ptr<MembershipRepository> membership =
                         self->_container.read(membershipRepositoryProvider);
                     Campaign campaign = co_await membership->accept(code);
                     if (!self) co_return;
                     // The campaign list hears of the campaign before the view does, so it is
                     // already informed when joined() closes the dialog or calls the form's
                     // callback.
                     self->_container.read(campaignsProvider.notifier()).joined(campaign);
                     // Last use of self in this step, because the hook may lead to the view's end.
                     // run() tests its own pointer before it renders again.
                     self->joined(campaign);
                   }),
                   "Joining a campaign", AppLog::shared().failureSink("hall"));
}

// Does nothing during a call, whose result would otherwise land on a page already left. The field
// keeps its text, so a mistyped code can be corrected.
void JoinInviteFlow::backToEntering() {
  if (_busy) return;
  _preview.reset();
  _error.reset();
  render();
}

// Runs one step with the busy state around it. The step is taken by value so that it lives in this
// coroutine's frame: its lambda is itself a coroutine, and its captures must outlast every
// suspension.
QCoro::Task<> JoinInviteFlow::run(std::function<QCoro::Task<>()> step) {
  QPointer<JoinInviteFlow> self = this;
  // A QCoro task starts running at once, so the flag is set before lookUp() or join() returns, and
  // a second press finds it set.
  _busy = true;
  _error.reset();
  render();
  // The exception is kept and handled after the catch, so that one test of self covers success and
  // failure alike.
  std::exception_ptr failure;
  try {
    co_await step();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A failure leaves the preview as it was: a failed lookup stays on the entering page, a failed
  // join stays on the confirming page, where it can be tried again.
  if (failure) self->_error = describeError(failure);
  // Cleared before the render, which gives the buttons their handlers back when it sees the view
  // idle.
  self->_busy = false;
  self->render();
}

// The form.

JoinCampaignForm::JoinCampaignForm(platform::ProviderContainer& container,
                                   std::function<void(const Campaign&)> onJoined, QString intro, QWidget* parent)
    : JoinInviteFlow(container, parent), _onJoined(std::move(onJoined)) {
  const TextTheme& text = appTheme().text;
  auto* column = titleColumn(this);

  // Both pages are built once and kept; render() shows one and hides the other.
  _entering = new QWidget(this);
  {
    auto* entering = titleColumn(_entering);
    entering->addWidget(titleText(intro, text.bodyMedium, _entering));
    entering->addSpacing(16);
    entering->addWidget(titleText(QStringLiteral("Invite code or link"), text.labelMedium, _entering, false));
    entering->addSpacing(6);
    _field->setParent(_entering);
    entering->addWidget(_field);
    entering->addSpacing(16);
    _next = new TitlePrimaryButton(QStringLiteral("Next"), false, _entering);
    _next->setObjectName(QStringLiteral("join.next"));
    entering->addWidget(_next);
    entering->addSpacing(12);
    _help = titleText(kJoinHelp, text.bodySmall.withColor(palette::secondary), _entering);
    entering->addWidget(_help);
  }
  column->addWidget(_entering);

  _confirming = new QWidget(this);
  {
    auto* confirming = titleColumn(_confirming);
    _name = titleText({}, AppFonts::title(22), _confirming);
    _name->setObjectName(QStringLiteral("join.name"));
    confirming->addWidget(_name);
    confirming->addSpacing(8);
    _member = titleText({}, text.bodyMedium.withColor(palette::secondary), _confirming);
    confirming->addWidget(_member);
    confirming->addSpacing(20);
    _confirm = new TitlePrimaryButton(QStringLiteral("Join"), false, _confirming);
    _confirm->setObjectName(QStringLiteral("join.confirm"));
    confirming->addWidget(_confirm);
    confirming->addSpacing(8);
    _different = new BrindleButton(QStringLiteral("Use a different invite"), BrindleButtonKind::text, _confirming);
    _different->setObjectName(QStringLiteral("join.back"));
    confirming->addWidget(_different, 0, Qt::AlignHCenter);
  }
  column->addWidget(_confirming);

  // Sits below both pages, so it serves lookup and join errors alike.
  _problem = new PanelProblem({}, true, this);
  _problem->setObjectName(QStringLiteral("join.problem"));
  column->addSpacing(12);
  column->addWidget(_problem);
  // Comes last because render() touches all the widgets made above.
  render();
}

// Derives the whole view from preview, error and busy flag, so it can run at any time and any
// number of times.
void JoinCampaignForm::render() {
  const bool confirming = preview().has_value();
  _entering->setVisible(!confirming);
  _confirming->setVisible(confirming);
  _field->setEnabled(!isBusy());
  _next->setLabel(isBusy() ? QStringLiteral("Looking it up…") : QStringLiteral("Next"));
  // An empty handler takes the action off the button while a call runs.
  _next->setOnPressed(isBusy() ? std::function<void()>() : [this] { lookUp(); });
  // The hint gives way to the error text.
  _help->setVisible(!error());
  if (confirming) {
    _name->setText(preview()->campaignName());
    _member->setText(memberLine(*preview()));
    _confirm->setLabel(preview()->member() ? QStringLiteral("Open") : QStringLiteral("Join"));
  }
  _confirm->setOnPressed(isBusy() ? std::function<void()>() : [this] { join(); });
  _different->setOnPressed(isBusy() ? std::function<void()>() : [this] { backToEntering(); });
  _problem->setText(error().value_or(QString()));
  _problem->setVisible(error().has_value());
  // The visibility test keeps the constructor's render from asking for focus before the form is on
  // screen.
  if (confirming && !isBusy() && isVisible()) _confirm->setFocus(Qt::OtherFocusReason);
}

void JoinCampaignForm::joined(const Campaign& campaign) {
  if (_onJoined) _onJoined(campaign);
}

// Focuses the field on the first show only, so showing the form again does not pull focus away.
// The zero timer waits until the show has been processed; with the form as its context, it is
// dropped if the form dies first.
void JoinCampaignForm::showEvent(QShowEvent* event) {
  JoinInviteFlow::showEvent(event);
  if (_focused) return;
  _focused = true;
  QPointer<QLineEdit> field = _field;
  QTimer::singleShot(0, this, [field] {
    if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
  });
}

// The dialog.

namespace {

// The dialog's version of the flow. Its outcome goes into a shared optional, which the waiting
// caller can still read after this widget is gone.
class JoinDialogBody : public JoinInviteFlow {
 public:
  static constexpr int contentWidth = 360;

  JoinDialogBody(platform::ProviderContainer& container, std::shared_ptr<std::optional<Campaign>> result)
      : JoinInviteFlow(container, nullptr), _result(std::move(result)) {
    const TextTheme& text = appTheme().text;
    setFixedWidth(contentWidth);
    auto* column = titleColumn(this);
    _entering = new QWidget(this);
    {
      auto* entering = titleColumn(_entering);
      entering->addWidget(titleText(QStringLiteral("Invite code or link"), text.labelMedium, _entering, false));
      entering->addSpacing(6);
      _field->setParent(_entering);
      entering->addWidget(_field);
      entering->addSpacing(6);
      _fieldError = titleText({}, text.bodySmall.withColor(palette::error), _entering, false);
      _fieldError->setObjectName(QStringLiteral("join.code-error"));
      // Caps the error at three lines: with a line spacing of 16 pixels that is 48, so a long
      // message cannot keep stretching the dialog.
      _fieldError->setMaximumHeight(_fieldError->fontMetrics().lineSpacing() * 3);
      entering->addWidget(_fieldError);
      entering->addWidget(titleText(kJoinHelp, text.bodySmall.withColor(palette::secondary), _entering, false));
    }
    column->addWidget(_entering);
    _confirming = new QWidget(this);
    {
      auto* confirming = titleColumn(_confirming);
      _name = titleText({}, AppFonts::title(20), _confirming, false);
      _name->setObjectName(QStringLiteral("join.name"));
      confirming->addWidget(_name);
      confirming->addSpacing(6);
      _member = titleText({}, text.bodyMedium.withColor(palette::secondary), _confirming, false);
      confirming->addWidget(_member);
      _problem = new PanelProblem({}, false, _confirming);
      _problem->setObjectName(QStringLiteral("join.problem"));
      confirming->addSpacing(10);
      confirming->addWidget(_problem);
    }
    column->addWidget(_confirming);

    // Made without a parent because they belong in the dialog's button row, not in this body. The
    // constructor therefore does not render: showing a parentless widget would open it as a window
    // of its own.
    cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
    cancel->setObjectName(QStringLiteral("join.cancel"));
    back = new BrindleButton(QStringLiteral("Back"), BrindleButtonKind::text);
    back->setObjectName(QStringLiteral("join.back"));
    next = new BrindleButton(QStringLiteral("Next"), BrindleButtonKind::primary);
    next->setObjectName(QStringLiteral("join.next"));
    confirm = new BrindleButton(QStringLiteral("Join"), BrindleButtonKind::primary);
    confirm->setObjectName(QStringLiteral("join.confirm"));
  }

  void render() override {
    const bool confirming = preview().has_value();
    const bool busy = isBusy();
    _entering->setVisible(!confirming);
    _confirming->setVisible(confirming);
    _field->setEnabled(!busy);
    // An error appears in one place at a time: under the field while entering, in the panel while
    // confirming.
    _fieldError->setText(confirming ? QString() : error().value_or(QString()));
    _fieldError->setVisible(!confirming && error().has_value());
    if (confirming) {
      _name->setText(preview()->campaignName());
      _member->setText(memberLine(*preview()));
      confirm->setLabel(preview()->member() ? QStringLiteral("Open") : QStringLiteral("Join"));
    }
    _problem->setText(error().value_or(QString()));
    _problem->setVisible(confirming && error().has_value());
    cancel->setVisible(!confirming);
    next->setVisible(!confirming);
    back->setVisible(confirming);
    confirm->setVisible(confirming);
    next->setLabel(busy ? QStringLiteral("Looking it up…") : QStringLiteral("Next"));
    cancel->setOnPressed(busy ? std::function<void()>() : [this] { closeBrindleDialog(this); });
    next->setOnPressed(busy ? std::function<void()>() : [this] { lookUp(); });
    back->setOnPressed(busy ? std::function<void()>() : [this] { backToEntering(); });
    confirm->setOnPressed(busy ? std::function<void()>() : [this] { join(); });
    if (confirming && !busy && isVisible()) confirm->setFocus(Qt::OtherFocusReason);
    // Disabling the field during the lookup costs it the focus, so a failed lookup, or Back,
    // returns it here.
    if (!confirming && !busy && isVisible()) _field->setFocus(Qt::OtherFocusReason);
  }

  // The result is stored before the close, since closing wakes the caller that reads it. run() has
  // not cleared the busy flag yet, so the pop guard still answers false here; unlike Cancel, this
  // close passes true.
  void joined(const Campaign& campaign) override {
    *_result = campaign;
    closeBrindleDialog(this, true);
  }

  // Public so that showJoinCampaignDialog can hand them to the dialog.
  BrindleButton* cancel;
  BrindleButton* back;
  BrindleButton* next;
  BrindleButton* confirm;

 private:
  std::shared_ptr<std::optional<Campaign>> _result;
  QWidget* _entering;
  QWidget* _confirming;
  QLabel* _fieldError;
  QLabel* _name;
  QLabel* _member;
  PanelProblem* _problem;
};

}  // namespace

// Gives the joined campaign, or nullopt when the dialog is cancelled or could not be pushed.
QCoro::Task<std::optional<Campaign>> showJoinCampaignDialog(QWidget* context, platform::ProviderContainer& container) {
  auto result = std::make_shared<std::optional<Campaign>>();
  auto* body = new JoinDialogBody(container, result);
  auto* dialog = new BrindleDialog(QStringLiteral("Join a campaign"), body,
                                   {body->cancel, body->back, body->next, body->confirm});
  // Waits until the dialog has been given the buttons, because render() shows some of them.
  body->render();
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, body->codeField());
  if (!route) co_return std::nullopt;
  QPointer<JoinDialogBody> guard = body;
  // Refuses a pop while a call is running, so an accepted invite is not lost to an early
  // dismissal. A body that no longer exists does not block.
  route->setPopGuard([guard] { return !guard || !guard->isBusy(); });
  // The route's own value is ignored; it just marks the end, and the answer comes from the shared
  // optional.
  co_await route->result();
  co_return *result;
}

}  // namespace app
