/*
 * Shows a closable hint and keeps its visibility in step with the guide notes store. The
 * constructor builds the labels and the button, then listens to the store's provider; each
 * notification asks whether this note still shows and applies the answer. The button only asks for
 * the dismissal, and the hiding comes back through the listener, so notes with the same area and
 * name go away together.
 */
#include "vtt_app/ui/guide_note.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QLabel* guideNoteWrappedLabel(const QString& text, const TextStyle& style) {
  QLabel* label = styledLabel(text, style);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Built on the first call and kept, so it holds the theme's text styles as they were then.
const GuideNoteStyle& GuideNoteStyle::standard() {
  static const GuideNoteStyle style{.line = palette::outline,
                                    .title = appTheme().text.titleSmall.withColor(palette::onSurface),
                                    .body = appTheme().text.bodySmall.withColor(palette::onSurface)};
  return style;
}

GuideNote::GuideNote(platform::ProviderContainer& container, GuideNoteText text, QWidget* parent,
                     const GuideNoteStyle& style)
    : QWidget(parent), _container(container), _text(std::move(text)), _style(style) {
  const QString key = QStringLiteral("guide-note-") + _text.area + QLatin1Char('-') + _text.note;
  setObjectName(key);
  setAccessibleName(_text.title);
  // Maximum makes the size hint the upper limit, so spare height in a layout does not stretch the
  // note.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(_text.padding);
  _box = new QWidget;
  outer->addWidget(_box);
  auto* column = new QVBoxLayout(_box);
  // The line's width is added on the left, where paintEvent() draws it: by default 10 + 2 = 12 px
  // before the text.
  column->setContentsMargins(_style.inner + QMargins(_style.lineWidth, 0, 0, 0));
  column->setSpacing(0);
  column->addWidget(guideNoteWrappedLabel(_text.title, _style.title));
  column->addSpacing(_style.gap);
  column->addWidget(guideNoteWrappedLabel(_text.body, _style.body));
  _dismiss = new BrindleButton(QStringLiteral("Got it"), BrindleButtonKind::text);
  _dismiss->setObjectName(key + QStringLiteral("-dismiss"));
  _dismiss->setMinimumButtonHeight(_style.buttonHeight);
  _dismiss->setFixedHeight(_style.buttonHeight);
  _dismiss->setOnPressed([this] {
    platform::detach(_container.read(guideNotesProvider.notifier()).dismiss(_text.area, _text.note),
                     "Closing a guide note", platform::defaultFailureSink());
  });
  auto* end = new QHBoxLayout;
  end->setContentsMargins(0, 0, 0, 0);
  end->addStretch(1);
  end->addWidget(_dismiss);
  column->addLayout(end);

  // Comes last because fireImmediately runs refresh() at once, which may show the note and so
  // needs it fully built.
  _notes = _container.listen(guideNotesProvider, [this](const platform::AsyncValue<GuideNoteKeys>&) { refresh(); },
                             {.fireImmediately = true});
}

void GuideNote::refresh() {
  _shows = _container.read(guideNotesProvider.notifier()).shows(_text.area, _text.note);
  applyVisibility();
}

void GuideNote::applyVisibility() {
  if (!_shows) {
    hide();
  } else if (parentWidget()) {
    show();  // never on its own as a window
  }
}

bool GuideNote::event(QEvent* event) {
  // Changing the parent hides a widget, and a note made without one was not shown at all, so the
  // last answer is applied again.
  if (event->type() == QEvent::ParentChange) applyVisibility();
  return QWidget::event(event);
}

void GuideNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The box's geometry leaves out the padding, so the line spans the note's content only.
  const QRect box = _box->geometry();
  painter.fillRect(QRect(box.left(), box.top(), _style.lineWidth, box.height()), _style.line);
}

}  // namespace app
