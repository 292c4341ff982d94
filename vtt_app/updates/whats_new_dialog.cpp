#include "vtt_app/updates/whats_new_dialog.h"

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>

#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/updates/decorative_text.h"
#include "vtt_app/updates/update_flow.h"
#include "vtt_app/updates/update_text.h"

namespace app {

namespace {

constexpr int whatsNewWidth = 420;
constexpr int whatsNewListHeight = 320;

// The notes, one bulleted row each, scrolling past 320.
QWidget* whatsNewContent(const ReleaseInfo& release) {
  const TextStyle body = appTheme().text.bodyMedium;
  auto* content = new QWidget;
  content->setFixedWidth(whatsNewWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  for (const QString& note : release.notes()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* bullet = new DecorativeText(QStringLiteral("\u2022  "), body.withColor(palette::secondary), Qt::AlignLeft);
    bullet->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(bullet, 0, Qt::AlignTop);
    row->addWidget(updateText(note, body.withColor(palette::onSurface), Qt::AlignLeft), 1);
    rows->addLayout(row);
  }
  list->setFixedWidth(whatsNewWidth);
  const int listHeight = std::max(
      0, list->heightForWidth(whatsNewWidth) >= 0 ? list->heightForWidth(whatsNewWidth) : list->sizeHint().height());
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("whats-new-notes"));
  makeScrollClear(*scroll);
  setClearScrollWidget(*scroll, list);
  scroll->setFixedHeight(std::min(listHeight, whatsNewListHeight));
  if (listHeight > whatsNewListHeight) list->setFixedWidth(whatsNewWidth - 12);  // room for the scroll bar
  column->addWidget(scroll);

  if (const std::optional<QString> date = releaseDateLabel(release.date())) {
    QLabel* line = updateText(*date, body.withColor(palette::secondary), Qt::AlignLeft);
    line->setObjectName(QStringLiteral("whats-new-date"));
    column->addWidget(line);
  }
  return content;
}

// The actions as one right-aligned group that keeps room for "Download", so it can come and go while the
// dialog is open.
class WhatsNewActions : public QWidget {
 public:
  WhatsNewActions() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(BrindleDialogStyle::standard().actionGap);
    row->addStretch(1);
    close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
    close->setObjectName(QStringLiteral("whats-new-close"));
    download = new BrindleButton(QStringLiteral("Download"), BrindleButtonKind::tonal);
    download->setObjectName(QStringLiteral("whats-new-download"));
    row->addWidget(close);
    row->addWidget(download);
  }

  QSize sizeHint() const override {
    const QSize a = close->sizeHint();
    const QSize b = download->sizeHint();
    return {a.width() + layout()->spacing() + b.width(), std::max(a.height(), b.height())};
  }

  BrindleButton* close;
  BrindleButton* download;
};

}  // namespace

std::optional<QString> releaseDateLabel(const std::optional<QString>& date) {
  if (!date || date->isEmpty()) return std::nullopt;
  static const std::array<const char*, 12> months{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
  QDate day;
  if (date->size() == 10) day = QDate::fromString(*date, Qt::ISODate);
  if (!day.isValid()) {
    // A date-time keeps its own offset, so the day is the one written.
    const QDateTime at = QDateTime::fromString(*date, Qt::ISODateWithMs);
    if (at.isValid()) day = at.date();
  }
  if (!day.isValid()) return QStringLiteral("Released ") + *date;
  return QStringLiteral("Released %1 %2 %3")
      .arg(day.day())
      .arg(QString::fromLatin1(months[static_cast<std::size_t>(day.month() - 1)]))
      .arg(day.year());
}

WhatsNewDialog::WhatsNewDialog(platform::ProviderContainer& container, ReleaseInfo release, QWidget* parent)
    : BrindleDialog(QStringLiteral("What\u2019s new in ") + release.version().toString(), whatsNewContent(release),
                    {new WhatsNewActions}, std::nullopt, parent),
      _container(container),
      _release(std::move(release)) {
  setObjectName(QStringLiteral("whats-new-dialog"));
  auto* close = findChild<BrindleButton*>(QStringLiteral("whats-new-close"));
  _download = findChild<BrindleButton*>(QStringLiteral("whats-new-download"));
  close->setOnPressed([this] { closeBrindleDialog(this); });
  _download->setOnPressed([this] {
    platform::ProviderContainer& owner = _container;
    closeBrindleDialog(this);
    platform::detach(owner.read(updateStateProvider.notifier()).download(), "Downloading an update",
                     AppLog::shared().failureSink(QStringLiteral("update")));
  });
  _state = container.listen(updateStateProvider, [this](const UpdateState& state) { follow(state); });
  follow(container.read(updateStateProvider));
}

void WhatsNewDialog::follow(const UpdateState& state) {
  const ReleaseInfo* offered =
      std::holds_alternative<UpdateOffered>(state) || std::holds_alternative<UpdatePutOff>(state) ? releaseOf(state)
                                                                                                  : nullptr;
  _download->setVisible(offered && offered->version() == _release.version() && _release.isSigned());
}

QCoro::Task<void> showWhatsNew(QWidget* context, platform::ProviderContainer& container, ReleaseInfo release) {
  co_await showBrindleDialog<bool>(context, std::make_unique<WhatsNewDialog>(container, std::move(release)));
}

}  // namespace app
