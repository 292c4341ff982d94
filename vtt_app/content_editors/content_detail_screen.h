#pragma once
// The page of one content entry: everything it says in reading form, and what the signed-in user may do
// with it: "Copy to edit" (always), "Edit" (when they may edit it) and "More" (copy to a campaign, move a
// campaign entry of theirs into their homebrew while the campaign uses it, delete). A monster's picture and
// its GM's notes show only to a privileged viewer (one who may edit it, in the homebrew, or the GM).
//
//   ContentDetailScreen::open(this, container, scope, summary);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_summary.h"

class QScrollArea;
class QLabel;

namespace app {

class BrindleIconButton;
class BrindleMenuButton;
class BrindleTopBarTitle;
class Route;

// The body of a loaded entry.
class ContentEntryView : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    bool privileged = false;
    std::optional<QString> campaignId;
    std::optional<QString> parentName;
    std::optional<QString> ownerName;
  };
  ContentEntryView(platform::ProviderContainer& container, const rules::ContentEntry& entry, Options options,
                   QWidget* parent = nullptr);
};

class ContentDetailScreen : public BrindleScreen {
  Q_OBJECT

 public:
  static inline const QString routeName = QStringLiteral("contentEntry");
  static constexpr int maxWidth = 860;

  ContentDetailScreen(platform::ProviderContainer& container, ContentScope scope, rules::ContentSummary summary,
                      QWidget* parent = nullptr);
  ~ContentDetailScreen() override;

  static Route* open(QWidget* context, platform::ProviderContainer& container, ContentScope scope,
                     rules::ContentSummary summary);

  const ContentScope& scope() const { return _scope; }
  const rules::ContentSummary& summary() const { return _summary; }
  bool mayEdit() const;
  bool mayMove() const;
  BrindleIconButton* copyButton() const { return _copy; }
  BrindleIconButton* editButton() const { return _edit; }
  BrindleMenuButton* moreButton() const { return _more; }

 private:
  static QWidget* topBarOf(ContentDetailScreen* page, const rules::ContentSummary& summary);
  std::optional<QString> userId() const;
  // The scope the entry itself lives in: the user's homebrew for an owned entry.
  ContentScope homeScope() const;
  void rebuild();
  void refreshActions();
  void chosen(const QString& value);
  QCoro::Task<> edit();
  QCoro::Task<> copyToEdit();
  QCoro::Task<> copyElsewhere();
  QCoro::Task<> moveToHomebrew();
  QCoro::Task<> remove();
  // Replaces this page with the page of `entry` in `scope`.
  void replaceWith(const ContentScope& scope, const rules::ContentSummary& entry);

  platform::ProviderContainer& _container;
  ContentScope _scope;
  rules::ContentSummary _summary;
  std::optional<rules::ContentEntry> _entry;
  BrindleIconButton* _copy = nullptr;
  BrindleIconButton* _edit = nullptr;
  BrindleMenuButton* _more = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _shown = nullptr;

  platform::Subscription _entrySubscription;
  platform::Subscription _authSubscription;
  platform::Subscription _linksSubscription;
  platform::Subscription _listSubscription;
};

}  // namespace app
