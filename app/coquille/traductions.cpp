/*
 * Builds a list of candidate folders and installs the first French catalogue that loads, the
 * application's data coming before Qt's own folder.
 */
#include "coquille/traductions.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool chargerTraductionsQt(const QString& dossierData)
{
  QCoreApplication* application = QCoreApplication::instance();
  if (!application)
    return false;
  QStringList dossiers;
  if (!dossierData.isEmpty())
    dossiers << QDir(dossierData).filePath(QStringLiteral("translations")) << dossierData;
  dossiers << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Parented to the application because installTranslator() takes no ownership: the translator
  // must outlive this call.
  auto* traducteur = new QTranslator(application);
  for (const QString& dossier : dossiers) {
    if (traducteur->load(QStringLiteral("qtbase_fr"), dossier) &&
        QCoreApplication::installTranslator(traducteur))
      return true;
  }
  delete traducteur;
  return false;
}
