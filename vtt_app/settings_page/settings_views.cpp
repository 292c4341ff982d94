/*
 * Turns settings sections into names, labels and a visible list, and builds the small widgets a
 * section is laid out from. The choice of section runs from the fixed order in the header through
 * the signed-in filter to a match on the remembered name, so the name strings link a stored value
 * back to its section. The widgets share two helpers, one for a column without default gaps and
 * one for a wrapping label, and take their styles from the theme while they are constructed.
 */
#include "vtt_app/settings_page/settings_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

QString settingsSectionName(SettingsSection section) {
  switch (section) {
    case SettingsSection::display:
      return QStringLiteral("display");
    case SettingsSection::accessibility:
      return QStringLiteral("accessibility");
    case SettingsSection::notifications:
      return QStringLiteral("notifications");
    case SettingsSection::shortcuts:
      return QStringLiteral("shortcuts");
    case SettingsSection::account:
      return QStringLiteral("account");
    case SettingsSection::about:
      return QStringLiteral("about");
  }
  // Reached only by a value that is none of the enumerators. With no default case, compilers can
  // warn when a new section lacks a name.
  return {};
}

QString settingsSectionLabel(SettingsSection section) {
  switch (section) {
    case SettingsSection::display:
      return QStringLiteral("Display");
    case SettingsSection::accessibility:
      return QStringLiteral("Accessibility");
    case SettingsSection::notifications:
      return QStringLiteral("Notifications");
    case SettingsSection::shortcuts:
      return QStringLiteral("Keyboard shortcuts");
    case SettingsSection::account:
      return QStringLiteral("Account");
    case SettingsSection::about:
      return QStringLiteral("About");
  }
  return {};
}

std::vector<SettingsSection> visibleSettingsSections(bool signedIn) {
  std::vector<SettingsSection> sections;
  for (SettingsSection section : settingsSections) {
    if (section != SettingsSection::account || signedIn) sections.push_back(section);
  }
  return sections;
}

// With "account" remembered and nobody signed in, the filtered list has no such entry, so the loop
// ends and display is returned. An unknown or renamed name ends the same way.
SettingsSection currentSettingsSection(const std::optional<QString>& remembered, bool signedIn) {
  if (!remembered) return SettingsSection::display;
  for (SettingsSection section : visibleSettingsSections(signedIn)) {
    if (settingsSectionName(section) == *remembered) return section;
  }
  return SettingsSection::display;
}

namespace {

// Constructing the layout with the widget installs it there, so the widget must not have a layout
// yet. Zero spacing replaces the style's default, leaving the gaps to the callers.
QVBoxLayout* settingsColumn(QWidget* widget, int above, int below) {
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, above, 0, below);
  column->setSpacing(0);
  return column;
}

QLabel* wrappingLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

SettingsTitle::SettingsTitle(const QString& text, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = settingsColumn(this, 0, 8);
  _label = wrappingLabel(text, AppFonts::title(20), this);
  markAsHeading(_label);
  column->addWidget(_label);
  column->addSpacing(10);
  column->addWidget(brindleDivider(this));
}

SettingsHeading::SettingsHeading(const QString& text, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = settingsColumn(this, 20, 6);
  _label = wrappingLabel(text, appTheme().text.titleSmall, this);
  markAsHeading(_label);
  column->addWidget(_label);
}

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& subtitle, QWidget* trailing,
                         QWidget* parent)
    : QWidget(parent), _trailing(trailing) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(16);
  auto* texts = new QWidget(this);
  QVBoxLayout* column = settingsColumn(texts, 0, 0);
  // Overrides the helper's zero so that title and subtitle don't touch.
  column->setSpacing(2);
  // Equal stretches above and below keep the text vertically centred when the trailing control is
  // taller.
  column->addStretch(1);
  _title = wrappingLabel(title, appTheme().text.bodyMedium, texts);
  column->addWidget(_title);
  // Without a subtitle the member stays null, so callers of subtitleLabel() must check it. A
  // present but empty string still makes a label.
  if (subtitle) {
    _subtitle = wrappingLabel(*subtitle, appTheme().text.bodySmall.withColor(palette::secondary), texts);
    column->addWidget(_subtitle);
  }
  column->addStretch(1);
  // The margins lie outside this block, so the whole row is at least 6 + 44 + 6 = 56 high.
  texts->setMinimumHeight(44);
  row->addWidget(texts, 1);
  // Adding the control to the layout makes it a child of the row, which then deletes it. It may be
  // null, and the texts then fill the row.
  if (_trailing) row->addWidget(_trailing, 0, Qt::AlignVCenter);
}

SettingsNote::SettingsNote(const QString& text, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = settingsColumn(this, 6, 6);
  _label = wrappingLabel(text, appTheme().text.bodyMedium.withColor(palette::secondary), this);
  column->addWidget(_label);
}

}  // namespace app
