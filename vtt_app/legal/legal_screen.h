#pragma once
// The legal page: where the game content comes from and under which licence, what deleting an account
// does, and the licences of the software the app is built on (every entry of the licence registry).
//
//   LegalScreen::open(this);
#include <QString>
#include <QWidget>

#include "vtt_app/app/product_addresses.h"
#include "vtt_app/ui/brindle_screen.h"

namespace app {

class LicenceRegistry;
class Route;

class LegalScreen : public BrindleScreen {
  Q_OBJECT

 public:
  explicit LegalScreen(LicenceRegistry& licences, QWidget* parent = nullptr);

  // Pushes the page with the default transition and no route name.
  static Route* open(QWidget* context, LicenceRegistry& licences);
  // Pushes the page listing every licence of `licences`.
  static Route* openLicences(QWidget* context, LicenceRegistry& licences);

 private:
  LicenceRegistry& _licences;
};

// Every licence of the registry, one after the other: its packages as a heading and its text.
class LicencesScreen : public BrindleScreen {
  Q_OBJECT

 public:
  explicit LicencesScreen(LicenceRegistry& licences, QWidget* parent = nullptr);
};

}  // namespace app
