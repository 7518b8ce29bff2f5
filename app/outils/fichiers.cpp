/*
 * Writes documents held in memory to disk and hands them, or their folder, to the system. Names
 * are cleaned by nomNettoye before a document is opened or saved, and a written file is marked as
 * coming from the Internet before Lanceur sees it. Opening uses a copy in a private temporary
 * folder, whereas the export, show and share functions all go through
 * enregistrerDansTelechargements. The only lasting state is that private folder, created on demand
 * and shared by the whole process.
 */
#include "outils/fichiers.h"

#include "plateforme/dossiers.h"
#include "plateforme/lanceur.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>
#include <utility>

namespace fichiers {

namespace {

constexpr qsizetype _longueurMaximale = 200; // bytes of UTF-8, below every file system's limit
// In bytes too. A longer ending is not treated as an extension when a name is shortened, so it may
// be cut like the rest.
constexpr qsizetype _extensionMaximale = 32;

bool _refuse(QChar c)
{
  switch (c.unicode()) {
  case u'\\':
  case u'/':
  case u':':
  case u'*':
  case u'?':
  case u'"':
  case u'<':
  case u'>':
  case u'|':
  // Direction marks and overrides, which can disguise an extension.
  case 0x061C:
  case 0x200E:
  case 0x200F:
  case 0x202A:
  case 0x202B:
  case 0x202C:
  case 0x202D:
  case 0x202E:
  case 0x2066:
  case 0x2067:
  case 0x2068:
  case 0x2069:
    return true;
  default:
    // Covers tabs, line breaks and the other control characters.
    return c.category() == QChar::Other_Control;
  }
}

// Handles any mix of the two: "a. ." becomes "a". Windows drops such endings itself, so the file
// would otherwise bear another name than the one kept here.
QString _sansPointsNiEspacesFinaux(QString texte)
{
  while (!texte.isEmpty() && (texte.endsWith(QLatin1Char('.')) || texte.endsWith(QLatin1Char(' '))))
    texte.chop(1);
  return texte;
}

// The base and the extension (point included) at the last point after the first character.
std::pair<QString, QString> _decouper(const QString& nom)
{
  // "archive.tar.gz" gives "archive.tar" and ".gz"; ".profil" has its only point at 0 and so has
  // no extension.
  const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
  if (point <= 0)
    return {nom, QString()};
  return {nom.left(point), nom.mid(point)};
}

// Recognises a device name whatever its case or extension: "con.txt" and "NUL .tar.gz" both match.
bool _reserve(const QString& nom)
{
  static const QSet<QString> noms = [] {
    QSet<QString> s{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                    QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    for (const QString& racine : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
      for (int i = 0; i <= 9; ++i)
        s.insert(racine + QString::number(i));
      // Windows also accepts the superscript digits 1, 2 and 3 as port numbers.
      for (const QChar exposant : {QChar(0x00B9), QChar(0x00B2), QChar(0x00B3)})
        s.insert(racine + exposant);
    }
    return s;
  }();
  // Windows ignores what follows the first point, and spaces before it.
  QString tronc = nom.left(nom.indexOf(QLatin1Char('.')) < 0 ? nom.size() : nom.indexOf(QLatin1Char('.')));
  while (tronc.endsWith(QLatin1Char(' ')))
    tronc.chop(1);
  return noms.contains(tronc.toUpper());
}

// Removes both halves of a surrogate pair together; a lone half would not be valid text once
// converted to UTF-8.
void _retirerDernierCaractere(QString& texte)
{
  if (texte.size() >= 2 && texte.back().isLowSurrogate() && texte.at(texte.size() - 2).isHighSurrogate())
    texte.chop(2);
  else
    texte.chop(1);
}

QString _nomLimite(const QString& nom)
{
  if (nom.toUtf8().size() <= _longueurMaximale)
    return nom;
  auto [base, extension] = _decouper(nom);
  if (extension.toUtf8().size() > _extensionMaximale) {
    base = nom;
    extension.clear();
  }
  // The size is measured again after each removal because one character takes from one to four
  // bytes. The extension is at most 32 bytes here, so at least 168 remain for the base.
  while (!base.isEmpty() && (base + extension).toUtf8().size() > _longueurMaximale)
    _retirerDernierCaractere(base);
  // The cut may have left a dot or a space at the end of the base.
  base = _sansPointsNiEspacesFinaux(base);
  if (base.isEmpty())
    base = QStringLiteral("fichier");
  return base + extension;
}

// The pointer is null until the first use and again after the cleanup, so callers must test it.
std::unique_ptr<QTemporaryDir>& _dossierPrive()
{
  static std::unique_ptr<QTemporaryDir> dossier;
  return dossier;
}

// Destroying the QTemporaryDir deletes the folder and its contents.
void _supprimerDossierPrive()
{
  _dossierPrive().reset();
}

// A new file under the first free name; an existing file is never opened nor replaced. The bytes
// go first to a temporary file of the same folder, flushed to disk, which then takes the free name
// (a rename that never replaces): a failed write leaves no partial file under the final name.
QString _ecrireNouveau(const QString& dossier, const QString& nom, const QByteArray& octets)
{
  // If an exception leaves this function, the destructor removes the temporary file. Being in the
  // target folder, it can take its final name without a copy between file systems.
  QTemporaryFile temporaire(QDir(dossier).filePath(QStringLiteral(".tenzal-XXXXXX.part")));
  if (!temporaire.open())
    throw ErreurFichier(QStringLiteral("Impossible de créer « ") + nom + QStringLiteral(" » dans ") +
                        QDir::toNativeSeparators(dossier) + QStringLiteral(" : ") + temporaire.errorString());
  const bool ecrit = temporaire.write(octets) == octets.size() && dossiers::versDisque(temporaire);
  dossiers::permissionsOrdinaires(temporaire); // the user's file, not a private one
  const QString erreurEcriture = temporaire.errorString();
  if (!ecrit)
    throw ErreurFichier(QStringLiteral("Impossible d’écrire « ") + nom + QStringLiteral(" » : ") +
                        erreurEcriture);
  const auto [base, extension] = _decouper(nom);
  // The first turn tries the plain name. Later suffixes add at most 7 bytes, " (9999)", so a name
  // of 200 bytes grows to 207, still below the usual limit of 255.
  for (int compteur = 1; compteur <= 9999; ++compteur) {
    const QString candidat = compteur == 1 ? nom
                                           : base + QStringLiteral(" (") + QString::number(compteur) +
                                                 QStringLiteral(")") + extension;
    const QString chemin = QDir(dossier).filePath(candidat);
    const QFileInfo existant(chemin);
    // exists() follows links and answers false for a broken one, hence the second test: such a
    // link also occupies the name.
    if (existant.exists() || existant.isSymLink())
      continue;
    // The temporary file's own rename closes its handle first: on Windows that handle forbids
    // moving or removing the file while it is open.
    if (temporaire.rename(chemin)) {
      // The object now designates the final file; with automatic removal left on, its destructor
      // would delete the document just saved.
      temporaire.setAutoRemove(false);
      return chemin;
    }
    // A new QFileInfo is needed because the earlier one may answer from its cache. If the name has
    // been taken since the first test, the loop goes on to the next number.
    const QFileInfo apres(chemin);
    if (!apres.exists() && !apres.isSymLink()) // not taken meanwhile: a real failure
      throw ErreurFichier(QStringLiteral("Impossible de créer « ") + candidat + QStringLiteral(" » dans ") +
                          QDir::toNativeSeparators(dossier) + QStringLiteral("."));
  }
  throw ErreurFichier(QStringLiteral("Aucun nom libre pour « ") + nom + QStringLiteral(" » dans ") +
                      QDir::toNativeSeparators(dossier) + QStringLiteral("."));
}

QUrl _lienDossier(const QString& chemin)
{
  return QUrl::fromLocalFile(QFileInfo(chemin).absolutePath());
}

} // namespace

QString nomNettoye(const QString& nom)
{
  QString propre = nom;
  // Each refused character is replaced one for one, path separators included, so the result is a
  // single file name: "../a:b.pdf" becomes ".._a_b.pdf".
  for (QChar& c : propre) {
    if (_refuse(c))
      c = QLatin1Char('_');
  }
  propre = _sansPointsNiEspacesFinaux(propre);
  if (propre.isEmpty())
    propre = QStringLiteral("fichier");
  propre = _nomLimite(propre);
  // Tested after the replacements and the shortening, on the name that would reach the disk:
  // "con.txt" becomes "_con.txt".
  if (_reserve(propre))
    propre.prepend(QLatin1Char('_'));
  return propre;
}

QString typeMime(const QString& nom)
{
  // Every ending starts with its point, so none is the ending of another and the order of the rows
  // does not matter.
  static const std::pair<const char*, const char*> table[] = {
      {".pdf", "application/pdf"},
      {".csv", "text/csv"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".m4a", "audio/mp4"},
      {".aac", "audio/mp4"},
      {".wav", "audio/wav"},
  };
  const QString minuscules = nom.toLower();
  for (const auto& [fin, type] : table) {
    if (minuscules.endsWith(QLatin1String(fin)))
      return QString::fromLatin1(type);
  }
  return QStringLiteral("application/octet-stream");
}

bool estOuvrable(const QString& nom)
{
  static const QSet<QString> extensions{
      // documents
      QStringLiteral(".pdf"), QStringLiteral(".csv"),
      // images
      QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".gif"),
      QStringLiteral(".bmp"), QStringLiteral(".webp"), QStringLiteral(".tif"), QStringLiteral(".tiff"),
      QStringLiteral(".heic"),
      // office files: they may carry macros, and every file written here is marked as coming
      // from the Internet, so that the system opens them in its protected view
      QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".xls"), QStringLiteral(".xlsx"),
      QStringLiteral(".ppt"), QStringLiteral(".pptx"), QStringLiteral(".odt"), QStringLiteral(".ods"),
      QStringLiteral(".odp"),
      // audio
      QStringLiteral(".m4a"), QStringLiteral(".aac"), QStringLiteral(".wav"), QStringLiteral(".mp3"),
      QStringLiteral(".ogg")};
  // The name is judged as it would be written: "plan.PDF. " is cleaned to "plan.PDF", whose
  // extension in lower case is in the set.
  return extensions.contains(_decouper(nomNettoye(nom)).second.toLower());
}

QString dossierPrive()
{
  std::unique_ptr<QTemporaryDir>& dossier = _dossierPrive();
  // The folder may have been deleted from outside while the application runs; it is then created
  // again.
  if (dossier && dossier->isValid() && QFileInfo(dossier->path()).isDir())
    return dossier->path();
  static bool nettoyageInscrit = false;
  // Registered once only, since the folder itself may be created several times. The routine runs
  // when the application object is destroyed and removes whichever folder is then current.
  if (!nettoyageInscrit) {
    qAddPostRoutine(&_supprimerDossierPrive);
    nettoyageInscrit = true;
  }
  // The assignment destroys the previous object. If creation fails, the invalid object stays in
  // place and the isValid test above makes the next call try again.
  dossier = std::make_unique<QTemporaryDir>(dossiers::temporaire() + QStringLiteral("/Tenzal-XXXXXX"));
  if (!dossier->isValid())
    throw ErreurFichier(QStringLiteral("Impossible de créer le dossier temporaire : ") +
                        dossier->errorString());
  return dossier->path();
}

QString copieTemporaire(const QByteArray& octets, const QString& nom, const QString& dossier)
{
  // The name is joined as given, so the caller must have cleaned it already, as ouvrirFichier
  // does.
  const QString chemin = QDir(dossier).filePath(nom);
  // QSaveFile puts the new content in place only at commit, so a failed write leaves an earlier
  // copy intact.
  QSaveFile fichier(chemin);
  if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit())
    throw ErreurFichier(QStringLiteral("Impossible d’écrire la copie temporaire de « ") + nom +
                        QStringLiteral(" » : ") + fichier.errorString());
  // Marked after the commit, because only then is the new file at its final path.
  dossiers::marquerVenuDInternet(chemin);
  return chemin;
}

// The bytes and the name are taken by value, as in the other coroutines here: a reference could
// dangle once the coroutine is suspended.
QCoro::Task<bool> ouvrirFichier(QByteArray octets, QString nom)
{
  const QString propre = nomNettoye(nom);
  if (!estOuvrable(propre)) {
    const QString chemin = co_await enregistrerDansTelechargements(octets, propre);
    // The launcher's answer is ignored: the document is already saved, so the caller has no need
    // to save it again.
    Lanceur::courant().ouvrir(_lienDossier(chemin));
    co_return true;
  }
  const QString chemin = copieTemporaire(octets, propre);
  co_return Lanceur::courant().ouvrir(QUrl::fromLocalFile(chemin));
}

QCoro::Task<QString> enregistrerDansTelechargements(QByteArray octets, QString nom)
{
  std::optional<QString> dossier = dossiers::telechargements();
  if (!dossier)
    dossier = dossiers::documents();
  if (!dossier)
    throw ErreurFichier(QStringLiteral("Aucun dossier Téléchargements ni Documents pour enregistrer « ") +
                        nom + QStringLiteral(" »."));
  const QString chemin = _ecrireNouveau(*dossier, nomNettoye(nom), octets);
  // Marked before the path is returned, hence before exporterFichier can open the file.
  dossiers::marquerVenuDInternet(chemin);
  co_return chemin;
}

QCoro::Task<QString> exporterFichier(QByteArray octets, QString nom, QString sujet)
{
  Q_UNUSED(sujet);
  const QString chemin = co_await enregistrerDansTelechargements(octets, nom);
  // The type is judged on the name actually written, which may have been cleaned or numbered. A
  // failed opening is not reported, as the returned path still leads to the saved file.
  Lanceur::courant().ouvrir(estOuvrable(QFileInfo(chemin).fileName()) ? QUrl::fromLocalFile(chemin)
                                                                      : _lienDossier(chemin));
  co_return chemin;
}

QCoro::Task<QString> montrerDansTelechargements(QByteArray octets, QString nom)
{
  const QString chemin = co_await enregistrerDansTelechargements(octets, nom);
  Lanceur::courant().ouvrir(_lienDossier(chemin));
  co_return chemin;
}

QCoro::Task<bool> partagerFichier(QByteArray octets, QString nom, std::optional<QString> sujet,
                                  std::optional<QString> texte)
{
  Q_UNUSED(sujet);
  Q_UNUSED(texte);
  // A failure to write still reaches the caller as an exception; the false below does not stand
  // for it.
  co_await montrerDansTelechargements(octets, nom);
  co_return false;
}

} // namespace fichiers
