/*
 * Builds the title field and the problem line from plain Qt widgets in the app's fonts and
 * colours. The title passes the user's edits to a callback, while the problem line is driven from
 * outside through setProblem.
 */
#include "vtt_app/book_pages/extra_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

ExtraPageTitle::ExtraPageTitle(const QString& hint, const QString& text, std::function<void(const QString&)> onChanged,
                               QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  _field = new QLineEdit(this);
  _field->setFrame(false);
  _field->setMaxLength(maxLength);
  _field->setPlaceholderText(hint);
  // Cut to the same limit as typing: a title of 250 characters shows its first 200.
  _field->setText(text.left(maxLength));
  _field->setFont(AppFonts::title(30).font());
  QPalette colours = _field->palette();
  colours.setColor(QPalette::Text, palette::onSurface);
  colours.setColor(QPalette::PlaceholderText, palette::secondary);
  colours.setColor(QPalette::Base, Qt::transparent);
  _field->setPalette(colours);
  _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
  _field->setAccessibleName(hint);
  // textEdited fires for the user's edits only, so setText, here or by a caller, does not reach
  // onChanged.
  connect(_field, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& now) {
    if (onChanged) onChanged(now);
  });
  column->addWidget(_field);
  column->addWidget(new BrindleNameRule(this), 0, Qt::AlignLeft);
}

ExtraPageProblem::ExtraPageProblem(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new BrindleIconMark(icons::errorMark, palette::error, 18, this), 0, Qt::AlignTop);
  _text = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::onErrorContainer), this);
  _text->setWordWrap(true);
  row->addWidget(_text, 1, Qt::AlignTop);
  // Takes no room in the page until setProblem is given a text.
  hide();
}

void ExtraPageProblem::setProblem(const std::optional<QString>& text) {
  _text->setText(text.value_or(QString()));
  // Having a value decides, not its length: an empty string would still show the error mark.
  setVisible(text.has_value());
}

// isVisible is false while a parent is hidden, so the label's text counts too and a set problem
// can be read before the page is shown.
QString ExtraPageProblem::text() const { return isVisible() || !_text->text().isEmpty() ? _text->text() : QString(); }

}  // namespace app
