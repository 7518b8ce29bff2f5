// File helpers in a temporary home whose Downloads and Documents folders are set through the XDG
// user folders, with a recording launcher: cleaned names, free names, the types opened, the
// private temporary folder.
#include "outils/fichiers.h"

#include "support/attente.h"
#include "support/lanceur_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>

namespace {

// Checks the file helpers against real files in a temporary home, and through a recording launcher
// that shows which addresses would have been opened. The environment is redirected once, before
// the first test, and init then empties the user folders before every test and every data row; the
// private folder is not emptied and lasts from one test to the next. Two tests need a separate
// process, for its umask or its exit, and start this same program with an option that main handles
// before Qt Test sees the arguments.
QByteArray contenu(const QString& chemin)
{
  QFile fichier(chemin);
  // A file that cannot be opened gives a marker rather than an empty array, so it cannot be
  // mistaken for an empty file in a comparison.
  return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<illisible>");
}

// QVERIFY returns from the function it stands in, so this helper must return void. On a failed
// open the test is marked as failed, but the caller goes on after the call. The data is flushed
// when the QFile goes out of scope.
void ecrire(const QString& chemin, const QByteArray& octets)
{
  QFile fichier(chemin);
  QVERIFY(fichier.open(QIODevice::WriteOnly));
  fichier.write(octets);
}

} // namespace

// Slots run in the order they are declared, and ouvrir relies on it for the content of the private
// folder. The temporary home is deleted with this object.
class TestFichiers : public QObject {
  Q_OBJECT

  QTemporaryDir maison_;

  // This path and the one below must match the values that init writes to the XDG file, with $HOME
  // standing for the temporary home.
  QString telechargements() const { return maison_.filePath(QStringLiteral("Téléchargements")); }
  QString documents() const { return maison_.filePath(QStringLiteral("Documents")); }

  // The XDG user folders; "$HOME/" means the desktop has none of that kind.
  void dossiersUtilisateur(const QString& telechargement, const QString& document)
  {
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    // Opening the file for writing truncates it, so each call replaces both entries. Tests call
    // this again in the middle of a run, so they count on the file being read anew for each save.
    ecrire(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")),
           (QStringLiteral("XDG_DOWNLOAD_DIR=\"") + telechargement +
            QStringLiteral("\"\nXDG_DOCUMENTS_DIR=\"") + document + QStringLiteral("\"\n"))
               .toUtf8());
  }

  QStringList noms(const QString& dossier) const
  {
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up
    // in the comparisons.
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

private Q_SLOTS:
  // Runs once, before the first init. The variables must be set before any helper looks up a user
  // folder or creates the private one, and child processes inherit them, so they work in the same
  // temporary home.
  void initTestCase()
  {
    QVERIFY(maison_.isValid());
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    // The folder has to exist before TMPDIR points to it, since a temporary folder can only be
    // created inside an existing one.
    QDir().mkpath(maison_.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", maison_.filePath(QStringLiteral("tmp")).toUtf8());
  }

  void init()
  {
    // The folders are removed and not created again, so a test that saves without creating one
    // also checks that the save creates it.
    QDir(telechargements()).removeRecursively();
    QDir(documents()).removeRecursively();
    dossiersUtilisateur(QStringLiteral("$HOME/Téléchargements"), QStringLiteral("$HOME/Documents"));
  }

  void nomNettoye_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("exemple") << QStringLiteral("Bon 12/03: client?.pdf")
                             << QStringLiteral("Bon 12_03_ client_.pdf");
    // The nine characters that Windows forbids in file names, each replaced by one underscore.
    QTest::newRow("les neuf") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j.txt")
                              << QStringLiteral("a_b_c_d_e_f_g_h_i_j.txt");
    // Only the slashes are replaced. The dots stay, but without a separator the result is a single
    // name and no longer a path.
    QTest::newRow("chemin") << QStringLiteral("../../etc/passwd") << QStringLiteral(".._.._etc_passwd");
    // A newline, a tab and a DEL each give their own underscore; runs are not merged.
    QTest::newRow("contrôle") << QStringLiteral("ligne\nsuite\t\x7f.pdf")
                              << QStringLiteral("ligne_suite__.pdf");
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b.pdf"))
                         << QStringLiteral("a_b.pdf");
    // U+202E makes the text after it display from right to left, so this name would be shown as
    // "factureexe.pdf" although it ends in .exe.
    QTest::newRow("sens de lecture") << QString(QStringLiteral("facture") + QChar(0x202E) +
                                                QStringLiteral("fdp.exe"))
                                     << QStringLiteral("facture_fdp.exe");
    QTest::newRow("points et espaces finaux")
        << QStringLiteral("rapport.pdf. . ") << QStringLiteral("rapport.pdf");
    // Windows reserves device names such as CON whatever the extension, so the name gets an
    // underscore in front. The rows below show that case is ignored.
    QTest::newRow("CON") << QStringLiteral("CON.pdf") << QStringLiteral("_CON.pdf");
    QTest::newRow("nul minuscule") << QStringLiteral("nul") << QStringLiteral("_nul");
    // The part before the first dot is what is compared with the reserved names, not the part
    // before the last one.
    QTest::newRow("com1 double extension") << QStringLiteral("com1.tar.gz") << QStringLiteral("_com1.tar.gz");
    // The space before the dot is ignored for the comparison but kept in the result.
    QTest::newRow("LPT9 espace") << QStringLiteral("LPT9 .txt") << QStringLiteral("_LPT9 .txt");
    // Windows also treats the superscript digits as port numbers, so COM followed by U+00B9 is
    // reserved like COM1.
    QTest::newRow("COM exposant") << QString(QStringLiteral("COM") + QChar(0x00B9) + QStringLiteral(".log"))
                                  << QString(QStringLiteral("_COM") + QChar(0x00B9) + QStringLiteral(".log"));
    // The whole stem must match, so a name that only starts with CON is left alone.
    QTest::newRow("CONSOLE n’est pas réservé")
        << QStringLiteral("CONSOLE.pdf") << QStringLiteral("CONSOLE.pdf");
    QTest::newRow("icon.png") << QStringLiteral("icon.png") << QStringLiteral("icon.png");
    QTest::newRow("vide") << QString() << QStringLiteral("fichier");
    // Removing the trailing dots leaves nothing, so the default name is used, as for an empty
    // name.
    QTest::newRow("points seuls") << QStringLiteral("...") << QStringLiteral("fichier");
    QTest::newRow("accents gardés") << QStringLiteral("Reçu été.pdf") << QStringLiteral("Reçu été.pdf");
    // The stem is shortened and the extension kept: 196 letters and the 4 bytes of ".pdf" make 200
    // bytes.
    QTest::newRow("long") << QString(QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"))
                          << QString(QString(196, QLatin1Char('x')) + QStringLiteral(".pdf"));
    // The limit counts UTF-8 bytes, not characters: é takes two, so 98 of them make 196 bytes,
    // plus 4 for the extension.
    QTest::newRow("long accentué") << QString(QString(150, QChar(0x00E9)) + QStringLiteral(".pdf"))
                                   << QString(QString(98, QChar(0x00E9)) + QStringLiteral(".pdf"));
    // Each one takes four bytes in UTF-8, so 49 of them make 196. A cut must fall between whole
    // characters and never between the two units of a pair.
    const QString rire = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the BMP: two UTF-16 units
    QTest::newRow("long hors BMP") << QString(rire.repeated(60) + QStringLiteral(".pdf"))
                                   << QString(rire.repeated(49) + QStringLiteral(".pdf"));
  }
  void nomNettoye()
  {
    QFETCH(QString, nom);
    QFETCH(QString, attendu);
    const QString propre = fichiers::nomNettoye(nom);
    QCOMPARE(propre, attendu);
    QVERIFY(propre.toUtf8().size() <= 201);
    // Cleaning a clean name changes nothing. This would fail if, for example, "_CON.pdf" were
    // given a second underscore.
    QCOMPARE(fichiers::nomNettoye(propre), propre);
  }

  void typeMime_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("type");
    QTest::newRow("pdf") << QStringLiteral("bon.pdf") << QStringLiteral("application/pdf");
    QTest::newRow("PDF") << QStringLiteral("BON.PDF") << QStringLiteral("application/pdf");
    QTest::newRow("csv") << QStringLiteral("marges.csv") << QStringLiteral("text/csv");
    QTest::newRow("xlsx") << QStringLiteral("export.xlsx")
                          << QStringLiteral(
                                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    QTest::newRow("png") << QStringLiteral("a.png") << QStringLiteral("image/png");
    QTest::newRow("webp") << QStringLiteral("a.webp") << QStringLiteral("image/webp");
    QTest::newRow("JPG") << QStringLiteral("PHOTO.JPG") << QStringLiteral("image/jpeg");
    QTest::newRow("jpeg") << QStringLiteral("a.jpeg") << QStringLiteral("image/jpeg");
    QTest::newRow("m4a") << QStringLiteral("voix.m4a") << QStringLiteral("audio/mp4");
    QTest::newRow("aac") << QStringLiteral("voix.aac") << QStringLiteral("audio/mp4");
    QTest::newRow("wav") << QStringLiteral("voix.wav") << QStringLiteral("audio/wav");
    // The name is the same as a known extension, but without a dot it has none.
    QTest::newRow("sans point") << QStringLiteral("pdf") << QStringLiteral("application/octet-stream");
    // Only the last extension counts, and gz is not among the known ones.
    QTest::newRow("inconnu") << QStringLiteral("archive.tar.gz")
                             << QStringLiteral("application/octet-stream");
    QTest::newRow("vide") << QString() << QStringLiteral("application/octet-stream");
    // In many regular expressions, $ also matches just before a final newline. The extension must
    // end the name exactly, so this one is unknown.
    QTest::newRow("saut de ligne final") << QStringLiteral("a.png\n") << QStringLiteral("application/octet-stream");
  }
  void typeMime()
  {
    QFETCH(QString, nom);
    QFETCH(QString, type);
    QCOMPARE(fichiers::typeMime(nom), type);
  }

  void estOuvrable_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("ouvrable");
    // The file name serves both as the row's label and as its data, so a failure names the file
    // concerned.
    for (const char* nom :
         {"bon.pdf", "PHOTO.JPG", "plan.png", "scan.tiff", "devis.docx", "devis.doc", "export.xlsx",
          "tarifs.ods", "marges.csv", "voix.m4a", "voix.aac", "son.wav", "son.mp3"})
      QTest::newRow(nom) << QString::fromUtf8(nom) << true;
    // The last extension decides, so "facture.pdf.exe" is refused. Formats that can carry macros
    // or scripts are refused as well, and so is ".pdf", which has nothing before its dot.
    for (const char* nom :
         {"setup.exe", "facture.pdf.exe", "script.bat", "raccourci.lnk", "page.html", "dessin.svg",
          "macro.docm", "macro.xlsm", "archive.zip", "notes", ".pdf", "pdf", "lanceur.desktop", "script.sh"})
      QTest::newRow(nom) << QString::fromUtf8(nom) << false;
    // A direction override must not make an executable look like a document.
    QTest::newRow("exe déguisé") << QString(QStringLiteral("facture") + QChar(0x202E) +
                                            QStringLiteral("fdp.exe"))
                                 << false;
    // The trailing dot is ignored, in line with nomNettoye, which would save this file as
    // "bon.pdf".
    QTest::newRow("pdf. final") << QStringLiteral("bon.pdf.") << true;
    QTest::newRow("saut de ligne final") << QStringLiteral("bon.pdf\n") << false;
    // The last line looks like a document name, so a pattern matched line by line would accept it.
    // The name must be judged as a whole.
    QTest::newRow("exe puis ligne pdf") << QStringLiteral("setup.exe\nbon.pdf\n") << false;
  }
  void estOuvrable()
  {
    QFETCH(QString, nom);
    QFETCH(bool, ouvrable);
    QCOMPARE(fichiers::estOuvrable(nom), ouvrable);
  }

  // The counter starts at 2 before the extension; an existing file is never touched.
  void nomsLibres_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QStringList>("attendus");
    QTest::newRow("csv") << QStringLiteral("rapport.csv")
                         << QStringList{QStringLiteral("rapport.csv"), QStringLiteral("rapport (2).csv"),
                                        QStringLiteral("rapport (3).csv")};
    QTest::newRow("sans extension") << QStringLiteral("notes")
                                    << QStringList{QStringLiteral("notes"), QStringLiteral("notes (2)")};
    // The counter goes before the last extension only, which gives "archive.tar (2).gz".
    QTest::newRow("double extension")
        << QStringLiteral("archive.tar.gz")
        << QStringList{QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar (2).gz")};
    // A leading dot does not start an extension, so the counter goes at the end.
    QTest::newRow("point initial") << QStringLiteral(".profil")
                                   << QStringList{QStringLiteral(".profil"), QStringLiteral(".profil (2)")};
    QTest::newRow("nettoyé") << QStringLiteral("Bon 12/03: client?.pdf")
                             << QStringList{QStringLiteral("Bon 12_03_ client_.pdf"),
                                            QStringLiteral("Bon 12_03_ client_ (2).pdf")};
  }
  void nomsLibres()
  {
    QFETCH(QString, nom);
    QFETCH(QStringList, attendus);
    // The same name is saved once per expected result. The bytes differ each time, so the returned
    // path must hold this save and not an earlier one.
    for (int i = 0; i < attendus.size(); ++i) {
      const QByteArray octets = "contenu " + QByteArray::number(i);
      const QString chemin = attendre(fichiers::enregistrerDansTelechargements(octets, nom));
      QCOMPARE(chemin, QDir(telechargements()).filePath(attendus.at(i)));
      QCOMPARE(contenu(chemin), octets);
    }
    QStringList tries = attendus;
    // The listing is sorted by name, while the expected names are in order of saving: "rapport
    // (2).csv" sorts before "rapport.csv" because a space comes before a dot.
    tries.sort();
    QCOMPARE(noms(telechargements()), tries);
  }

  void jamaisEcrase()
  {
    QDir().mkpath(telechargements());
    ecrire(QDir(telechargements()).filePath(QStringLiteral("Marges.csv")), "ancien");
    // A link left in Downloads is not followed: its target is not created.
    const QString cible = maison_.filePath(QStringLiteral("ailleurs.csv"));
    // The target does not exist, so QFileInfo::exists would report this name as free, and a plain
    // open for writing would create the target through the link. The name must count as taken,
    // which leads to "(3)".
    QVERIFY(QFile::link(cible, QDir(telechargements()).filePath(QStringLiteral("Marges (2).csv"))));

    const QString chemin =
        attendre(fichiers::enregistrerDansTelechargements("nouveau", QStringLiteral("Marges.csv")));
    QCOMPARE(QFileInfo(chemin).fileName(), QStringLiteral("Marges (3).csv"));
    QCOMPARE(contenu(QDir(telechargements()).filePath(QStringLiteral("Marges.csv"))), QByteArray("ancien"));
    QVERIFY(!QFileInfo::exists(cible));
    QCOMPARE(contenu(chemin), QByteArray("nouveau"));
  }

  // The write goes through a temporary file of the same folder, which takes the free name: the
  // second save gets " (2)", the first stays whole, and no temporary file is left, hidden or not.
  void ecritureAtomique()
  {
    const QString premier = attendre(fichiers::enregistrerDansTelechargements("premier", QStringLiteral("Export.xlsx")));
    const QString second = attendre(fichiers::enregistrerDansTelechargements("second", QStringLiteral("Export.xlsx")));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Export (2).xlsx"));
    QCOMPARE(contenu(premier), QByteArray("premier"));
    QCOMPARE(contenu(second), QByteArray("second"));
    // The exact list, hidden files included, shows that nothing else was left behind by the two
    // saves.
    QCOMPARE(QDir(telechargements()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("Export (2).xlsx"), QStringLiteral("Export.xlsx")}));
  }

  // A saved file has the permissions of any program's new file under the user's umask, as a
  // file the same process creates plainly; never those of a private temporary file.
  void permissionsDuFichierEnregistre_data()
  {
    QTest::addColumn<QString>("umask");
    QTest::addColumn<int>("attendu");
    // A plain new file asks for 0666 and the umask removes bits from it: 0666 without 022 gives
    // 0644.
    QTest::newRow("022") << "022" << 0644;
    QTest::newRow("002") << "002" << 0664;
    QTest::newRow("027") << "027" << 0640;
    QTest::newRow("077") << "077" << 0600;
  }
  // The umask belongs to the whole process, so it is set in a child shell rather than here. The
  // child prints two paths, that of the saved file and that of a plainly created one, and their
  // modes are compared.
  void permissionsDuFichierEnregistre()
  {
    QFETCH(QString, umask);
    QFETCH(int, attendu);
    QProcess enfant;
    // The argument after the -c script becomes $0, which passes the program's path without quoting
    // it into the script. exec replaces the shell, so the exit code and the output are those of
    // the test program.
    enfant.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("umask ") + umask + QStringLiteral("; exec \"$0\" --enregistrer"),
                  QCoreApplication::applicationFilePath()});
    QVERIFY(enfant.waitForFinished(30000));
    QCOMPARE(enfant.exitCode(), 0);
    const QStringList chemins =
        QString::fromUtf8(enfant.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // A failed comparison leaves the test here, so both indexes used below exist.
    QCOMPARE(chemins.size(), 2);
    // Builds an octal mode from Qt's separate flags: owner read and write, group read and other
    // read give 0400 + 0200 + 040 + 04 = 0644. Execute bits are not looked at.
    const auto mode = [](const QString& chemin) {
      const QFileDevice::Permissions p = QFileInfo(chemin).permissions();
      int m = 0;
      for (const auto& [drapeau, bit] : {std::pair{QFileDevice::ReadOwner, 0400},
                                         {QFileDevice::WriteOwner, 0200},
                                         {QFileDevice::ReadGroup, 040},
                                         {QFileDevice::WriteGroup, 020},
                                         {QFileDevice::ReadOther, 04},
                                         {QFileDevice::WriteOther, 02}})
        if (p & drapeau)
          m |= bit;
      return m;
    };
    QCOMPARE(QFileInfo(chemins[0]).fileName(), QStringLiteral("Facturation.xlsx"));
    QCOMPARE(mode(chemins[0]), attendu);
    // The plain file was created by the same child under the same umask, so this holds the saved
    // file to what the system really gives, not only to the table.
    QCOMPARE(mode(chemins[0]), mode(chemins[1]));
    QFile::remove(chemins[0]);
    QFile::remove(chemins[1]);
  }

  // Without a Downloads folder the save falls back to Documents, which init has removed and the
  // save must create.
  void documentsSansTelechargements()
  {
    dossiersUtilisateur(QStringLiteral("$HOME/"), QStringLiteral("$HOME/Documents"));
    const QString chemin = attendre(fichiers::enregistrerDansTelechargements("x", QStringLiteral("bon.pdf")));
    QCOMPARE(chemin, QDir(documents()).filePath(QStringLiteral("bon.pdf")));
  }

  void aucunDossier()
  {
    dossiersUtilisateur(QStringLiteral("$HOME/"), QStringLiteral("$HOME/"));
    // Caught by hand rather than with the Qt Test macro because the message is compared too. QFAIL
    // returns from the test, so the handler does not see it.
    try {
      attendre(fichiers::enregistrerDansTelechargements("x", QStringLiteral("bon.pdf")));
      QFAIL("enregistré sans dossier");
    } catch (const fichiers::ErreurFichier& erreur) {
      QCOMPARE(erreur.message,
               QStringLiteral("Aucun dossier Téléchargements ni Documents pour enregistrer « bon.pdf »."));
    }
  }

  void dossierNonInscriptible()
  {
    QDir().mkpath(telechargements());
    QFile::setPermissions(telechargements(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Tries a real write, because the permission bits alone do not tell whether this process is
    // bound by them.
    QFile essai(QDir(telechargements()).filePath(QStringLiteral("essai")));
    if (essai.open(QIODevice::WriteOnly)) {
      // The rights do not bind an administrator: /proc is a folder that no one can add a file to.
      essai.remove();
      QFile::setPermissions(telechargements(),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      // Probed in the same way. If there is no /proc, or a file can be created in it, no read-only
      // folder is at hand and the test is skipped.
      QFile proc(QStringLiteral("/proc/tenzal-essai"));
      if (!QFileInfo(QStringLiteral("/proc")).isDir() || proc.open(QIODevice::WriteOnly))
        QSKIP("aucun dossier en lecture seule ici");
      dossiersUtilisateur(QStringLiteral("/proc"), QStringLiteral("$HOME/Documents"));
    }
    // Documents is still configured in both cases, so the exception also shows that a Downloads
    // folder that refuses the file does not lead to a save elsewhere.
    QVERIFY_THROWS_EXCEPTION(fichiers::ErreurFichier, attendre(fichiers::enregistrerDansTelechargements(
                                                          "x", QStringLiteral("bon.pdf"))));
    QFile::setPermissions(telechargements(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // A document type opened with the system: a copy in the private folder, opened as a file link;
  // the same name again replaces the copy.
  void ouvrir()
  {
    LanceurEnregistreur lanceur;
    QVERIFY(attendre(fichiers::ouvrirFichier("%PDF-1", QStringLiteral("Bon 12/03.pdf"))));
    QCOMPARE(lanceur.ouverts.size(), 1);
    const QUrl adresse = lanceur.ouverts.first();
    QVERIFY(adresse.isLocalFile());
    const QString chemin = adresse.toLocalFile();
    QCOMPARE(QFileInfo(chemin).fileName(), QStringLiteral("Bon 12_03.pdf"));
    QCOMPARE(QFileInfo(chemin).absolutePath(), fichiers::dossierPrive());
    QVERIFY(fichiers::dossierPrive().startsWith(maison_.filePath(QStringLiteral("tmp/Tenzal-"))));
    // Qt's permission flags use one hexadecimal digit per class of user, so 0x0077 covers the
    // group and the others. None of those bits may be set.
    QCOMPARE(QFileInfo(fichiers::dossierPrive()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(contenu(chemin), QByteArray("%PDF-1"));

    QVERIFY(attendre(fichiers::ouvrirFichier("%PDF-2", QStringLiteral("Bon 12/03.pdf"))));
    // The same address with new bytes: the private copy is replaced, unlike a save to Downloads,
    // which would take the name with " (2)".
    QCOMPARE(lanceur.ouverts.last(), adresse);
    QCOMPARE(contenu(chemin), QByteArray("%PDF-2"));
    // init does not empty the private folder, so this list holds only as long as no earlier test
    // opens a document.
    QCOMPARE(noms(fichiers::dossierPrive()), QStringList{QStringLiteral("Bon 12_03.pdf")});
    QCOMPARE(noms(telechargements()), QStringList{});

    // The launcher's refusal is passed on to the caller as false.
    lanceur.reponse = false;
    QVERIFY(!attendre(fichiers::ouvrirFichier("%PDF-3", QStringLiteral("autre.pdf"))));
  }

  // Any other type is saved to Downloads and its folder shown: never opened with the system.
  void ouvrirTypeInconnu()
  {
    LanceurEnregistreur lanceur;
    // The result is true although the script itself was not opened: showing the folder is what
    // succeeded.
    QVERIFY(attendre(fichiers::ouvrirFichier("#!/bin/sh", QStringLiteral("installer.sh"))));
    QCOMPARE(lanceur.ouverts, QList<QUrl>{QUrl::fromLocalFile(telechargements())});
    QCOMPARE(noms(telechargements()), QStringList{QStringLiteral("installer.sh")});
    QVERIFY(!QFileInfo::exists(QDir(fichiers::dossierPrive()).filePath(QStringLiteral("installer.sh"))));
  }

  void exporter()
  {
    LanceurEnregistreur lanceur;
    const QString chemin =
        attendre(fichiers::exporterFichier("PK", QStringLiteral("Export.xlsx"), QStringLiteral("s")));
    QCOMPARE(chemin, QDir(telechargements()).filePath(QStringLiteral("Export.xlsx")));
    // The exported file is opened where it was saved, not from a copy in the private folder.
    QCOMPARE(lanceur.ouverts, QList<QUrl>{QUrl::fromLocalFile(chemin)});
    // Emptied so that the next comparison covers the second export alone. Its type is not one that
    // may be opened, so the folder is shown instead.
    lanceur.ouverts.clear();
    const QString macro = attendre(fichiers::exporterFichier("PK", QStringLiteral("Export.xlsm"), QString()));
    QCOMPARE(lanceur.ouverts, QList<QUrl>{QUrl::fromLocalFile(telechargements())});
    QVERIFY(QFileInfo::exists(macro));
  }

  void partager()
  {
    LanceurEnregistreur lanceur;
    // False does not mean that the file was lost: the lines below check that it was saved to
    // Downloads and its folder shown.
    QVERIFY(!attendre(fichiers::partagerFichier("a;b", QStringLiteral("Marges.csv"))));
    QCOMPARE(lanceur.ouverts, QList<QUrl>{QUrl::fromLocalFile(telechargements())});
    QCOMPARE(contenu(QDir(telechargements()).filePath(QStringLiteral("Marges.csv"))), QByteArray("a;b"));
  }

  // The private folder goes away with the application.
  void dossierPriveSupprime()
  {
    // The folder lasts as long as the application that owns it, so its removal can only be seen
    // from outside, once a child process has ended.
    QProcess enfant;
    enfant.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--dossier-prive")});
    QVERIFY(enfant.waitForFinished(30000));
    QCOMPARE(enfant.exitCode(), 0);
    const QString dossier = QString::fromUtf8(enfant.readAllStandardOutput()).trimmed();
    // Checked first because an empty path would also pass the check below, as it does not exist
    // either.
    QVERIFY2(dossier.startsWith(maison_.filePath(QStringLiteral("tmp/Tenzal-"))), qPrintable(dossier));
    QVERIFY(!QFileInfo::exists(dossier));
  }
};

// A main of its own is needed because the two child modes must run without the test runner, which
// would not know their options.
int main(int argc, char** argv)
{
  if (argc == 2 && QByteArray(argv[1]) == "--dossier-prive") {
    QCoreApplication application(argc, argv);
    LanceurEnregistreur lanceur;
    if (!attendre(fichiers::ouvrirFichier("%PDF", QStringLiteral("a.pdf"))))
      return 1;
    // The path must be printed while the application is alive; the folder is expected to be gone
    // once it has been destroyed on return.
    std::printf("%s\n", fichiers::dossierPrive().toUtf8().constData());
    return 0;
  }
  if (argc == 2 && QByteArray(argv[1]) == "--enregistrer") {
    QCoreApplication application(argc, argv);
    const QString chemin =
        attendre(fichiers::enregistrerDansTelechargements("PK", QStringLiteral("Facturation.xlsx")));
    // Created by a plain open in the same folder and under the same umask, as the reference for
    // the saved file's permissions.
    QFile ordinaire(QFileInfo(chemin).dir().filePath(QStringLiteral("ordinaire.txt")));
    if (!ordinaire.open(QIODevice::WriteOnly))
      return 1;
    // One path per line, the saved file first: the parent test splits on the newline and relies on
    // this order.
    std::printf("%s\n%s\n", chemin.toUtf8().constData(), ordinaire.fileName().toUtf8().constData());
    return 0;
  }
  QCoreApplication application(argc, argv);
  TestFichiers test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_fichiers.moc"
