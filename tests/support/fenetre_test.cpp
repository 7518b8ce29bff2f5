/*
 * Gives widget tests a themed window to fill, show and capture. Building the window prepares the
 * theme first, so widgets placed in it are drawn with the application's fonts and style.
 */
#include "support/fenetre_test.h"

#include "socle/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QTest>
#include <QVBoxLayout>

bool preparerTheme()
{
  // The static's initialiser runs once; later calls get the first result again, even a false one.
  static const bool pret = [] {
    const QString assets = QStringLiteral(TZ_ASSETS);
    theme::definirDossierAssets(assets);
    const int polices = theme::chargerPolices(assets);
    theme::appliquer(*qApp);
    return polices > 0 && QFontDatabase::families().contains(theme::famille);
  }();
  return pret;
}

FenetreTest::FenetreTest(QSize taille)
{
  preparerTheme();
  setObjectName(QStringLiteral("fenetreTest"));
  setWindowTitle(QStringLiteral("Tenzal"));
  colonne_ = new QVBoxLayout(this);
  colonne_->setContentsMargins(0, 0, 0, 0);
  colonne_->setSpacing(0);
  resize(taille);
}

void FenetreTest::poser(QWidget* widget)
{
  widget->setParent(this);
  colonne_->addWidget(widget);
}

bool FenetreTest::montrer()
{
  show();
  activateWindow();
  // Waits for the window to be active as well as exposed, since keyboard focus depends on it.
  return QTest::qWaitForWindowExposed(this) && QTest::qWaitForWindowActive(this);
}

QString capturer(QWidget* widget, const QString& nom)
{
  const QDir dossier(QStringLiteral(TZ_CAPTURES));
  // Creates the captures folder, parents included, on first use.
  if (!dossier.exists() && !QDir().mkpath(dossier.path()))
    return {};
  const QString chemin = dossier.filePath(nom + QStringLiteral(".png"));
  return widget->grab().save(chemin) ? chemin : QString();
}
