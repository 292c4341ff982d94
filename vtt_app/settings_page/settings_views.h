#pragma once
// The sections of the settings page and the small views every section is made of: `SettingsTitle` (the
// section's heading over a divider), `SettingsHeading` (a sub-heading), `SettingsRow` (a title, an optional
// subtitle and a control at the end) and `SettingsNote` (a muted line). Each is a plain view; a section is
// a column of them and of kit controls.
//
//   column->addWidget(new SettingsTitle(QStringLiteral("Display")));
//   column->addWidget(new SettingsRow(QStringLiteral("Interface scale"), subtitle, segmented));
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QLabel;

namespace app {

enum class SettingsSection { display, accessibility, notifications, shortcuts, account, about };

inline constexpr std::array<SettingsSection, 6> settingsSections{
    SettingsSection::display,   SettingsSection::accessibility, SettingsSection::notifications,
    SettingsSection::shortcuts, SettingsSection::account,       SettingsSection::about};

// The name kept in the settings and used in keys: "display", "accessibility", ...
QString settingsSectionName(SettingsSection section);
// The label of its row in the section list: "Display", "Keyboard shortcuts", ...
QString settingsSectionLabel(SettingsSection section);
// Every section in order; the account only while a user is signed in.
std::vector<SettingsSection> visibleSettingsSections(bool signedIn);
// The first visible section named `remembered`, else the display section.
SettingsSection currentSettingsSection(const std::optional<QString>& remembered, bool signedIn);

class SettingsTitle : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsTitle(const QString& text, QWidget* parent = nullptr);
  QLabel* label() const { return _label; }

 private:
  QLabel* _label;
};

class SettingsHeading : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsHeading(const QString& text, QWidget* parent = nullptr);
  QLabel* label() const { return _label; }

 private:
  QLabel* _label;
};

// At least 44 high with 6 above and below: the title (and the subtitle under it) taking the free width,
// 16 px, then `trailing`, which the row takes.
class SettingsRow : public QWidget {
  Q_OBJECT

 public:
  SettingsRow(const QString& title, const std::optional<QString>& subtitle, QWidget* trailing,
              QWidget* parent = nullptr);
  QLabel* titleLabel() const { return _title; }
  QLabel* subtitleLabel() const { return _subtitle; }
  QWidget* trailing() const { return _trailing; }

 private:
  QLabel* _title;
  QLabel* _subtitle = nullptr;
  QWidget* _trailing;
};

class SettingsNote : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsNote(const QString& text, QWidget* parent = nullptr);
  QLabel* label() const { return _label; }

 private:
  QLabel* _label;
};

}  // namespace app
