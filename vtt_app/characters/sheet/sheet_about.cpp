/*
 * Builds the About tab from a character build in two steps. sheetAboutSections first reduces the
 * build to plain titles, labels and values, dropping what is empty; setBuild then compares that
 * with what is on screen and recreates the widgets only when a text differs. The list last drawn
 * is kept in _shown, and _built tells a tab that was never drawn from one drawn with nothing in
 * it. isShortAboutValue picks the form of each field.
 */
#include "vtt_app/characters/sheet/sheet_about.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

QString aboutText(const std::string& text) { return QString::fromStdString(text); }

// Object name of a field's widget, made from its label: "Other notes" becomes "about-other-notes".
// Changing a label therefore changes the name its widget is found by.
QString aboutKey(const QString& label) { return QStringLiteral("about-") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')); }

}  // namespace

// Both limits count: 60 characters on one line are short, 61 are not, and "a\nb" is not short
// despite its 3 characters.
bool isShortAboutValue(const QString& value) {
  return value.size() <= 60 && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
}

std::vector<SheetAboutSection> sheetAboutSections(const rules::CharacterBuild& build) {
  const rules::CharacterAbout::Fields& f = build.about().fields();
  using Field = std::pair<const char*, const std::string*>;
  // The order here is the order on screen. The table holds pointers into `build`, so it must not
  // outlive this call; the sections returned hold copies.
  const std::vector<std::pair<const char*, std::vector<Field>>> table{
      {"Identity", {{"Alignment", &f.alignment}, {"Faith", &f.faith}}},
      {"Appearance",
       {{"Age", &f.age}, {"Gender", &f.gender}, {"Height", &f.height}, {"Weight", &f.weight}, {"Eyes", &f.eyes},
        {"Hair", &f.hair}, {"Skin", &f.skin}}},
      {"Personality", {{"Traits", &f.traits}, {"Ideals", &f.ideals}, {"Bonds", &f.bonds}, {"Flaws", &f.flaws}}},
      {"Story",
       {{"Backstory", &f.backstory}, {"Organizations", &f.organizations}, {"Allies", &f.allies},
        {"Enemies", &f.enemies}, {"Other notes", &build.notes()}}},
  };
  std::vector<SheetAboutSection> sections;
  for (const auto& [title, fields] : table) {
    SheetAboutSection section{.title = QString::fromLatin1(title), .fields = {}};
    // Only an empty text is unset: a field of spaces is shown.
    for (const auto& [label, value] : fields) {
      if (!value->empty()) section.fields.push_back({QString::fromLatin1(label), aboutText(*value)});
    }
    if (!section.fields.empty()) sections.push_back(std::move(section));
  }
  return sections;
}

SheetAbout::SheetAbout(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("sheet-about"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

void SheetAbout::setBuild(const rules::CharacterBuild& build) {
  std::vector<SheetAboutSection> sections = sheetAboutSections(build);
  // Compares titles, labels and values one by one, sizes first so that the indexes stay in range
  // on both sides.
  const auto same = [](const std::vector<SheetAboutSection>& a, const std::vector<SheetAboutSection>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].title != b[i].title || a[i].fields.size() != b[i].fields.size()) return false;
      for (std::size_t j = 0; j < a[i].fields.size(); ++j) {
        if (a[i].fields[j].label != b[i].fields[j].label || a[i].fields[j].value != b[i].fields[j].value) return false;
      }
    }
    return true;
  };
  // The same texts keep the views, and with them a selection being made.
  if (_built && same(sections, _shown)) return;
  // Without this flag a first build with no texts would equal the empty _shown, and the line for
  // an empty tab would never be added.
  _built = true;
  _shown = std::move(sections);
  // Taking an item out of the layout frees neither the item nor its widget, so both are deleted
  // here. The widget goes first because it is reached through the item.
  while (QLayoutItem* item = _column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (_shown.empty()) {
    _column->addWidget(sheetMutedLine(
        QStringLiteral("Nothing written yet. Who they are goes on the About step when editing the character."),
        QStringLiteral("about-empty"), this));
    return;
  }
  // Marks the first heading drawn, which need not be "Identity": with no alignment and no faith
  // set, "Appearance" is the first.
  bool first = true;
  for (const SheetAboutSection& section : _shown) {
    auto* heading = new SheetHeading({.title = section.title, .first = first}, this);
    heading->setObjectName(QStringLiteral("heading-") + section.title.toLower());
    _column->addWidget(heading);
    first = false;
    for (const SheetAboutField& field : section.fields) {
      const QString key = aboutKey(field.label);
      if (isShortAboutValue(field.value)) {
        _column->addWidget(new SheetLabelLine(field.label, field.value, key, this));
        continue;
      }
      auto* block = new QWidget(this);
      block->setObjectName(key);
      auto* lines = new QVBoxLayout(block);
      lines->setContentsMargins(0, 6, 0, 4);
      lines->setSpacing(2);
      QLabel* label = styledLabel(field.label, appTheme().text.bodySmall.withColor(palette::secondary), block);
      // Plain text keeps Qt from reading a value such as "<b>" as markup, so the player's text
      // appears as typed.
      label->setTextFormat(Qt::PlainText);
      lines->addWidget(label);
      QLabel* text = styledLabel(field.value, appTheme().text.bodyMedium.withColor(palette::onSurface), block);
      text->setObjectName(QStringLiteral("about-text"));
      text->setTextFormat(Qt::PlainText);
      text->setWordWrap(true);
      // Selectable, with the usual copy menu.
      text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      lines->addWidget(text);
      _column->addWidget(block);
    }
  }
}

}  // namespace app::characters
