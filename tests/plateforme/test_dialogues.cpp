// The system's file dialog as the screens use it, driven offscreen through its file-name field:
// from each picker (the signed proof, a store's file bank, the installation photos, the supplier
// document) the chosen file reaches the local server under its name with its bytes, and a cancel
// sends nothing. Also: what a chosen file cannot be sent for (too big, unreadable, wrong type)
// gives its French message and no request, and the dialog speaks French.
#include "coquille/traductions.h"
#include "ecrans/magasins/magasin.h"
#include "ecrans/production/pose_commun.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_pieces.h"
#include "widgets/bat.h"
#include "ecrans/travaux/ecran_travail.h"
#include "plateforme/dialogues.h"
#include "plateforme/photos.h"
#include "support/dialogues_test.h"
#include "support/multipart.h"
#include "widgets/fichiers_banque.h"
#include "widgets/image_protegee.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The kinds of picker, by what they send to.
enum class Sorte { bat, banque, photos, piece };

// Path each kind of picker posts to, handed to requetes() to pick out the uploads. The ids have to
// agree with the screens opened by ouvrirSelecteur(): 8001 for bat, 3001 for banque, 12301 for
// photos.
QString fin(Sorte sorte)
{
  switch (sorte) {
  case Sorte::bat:
    return QStringLiteral("/travaux/8001/bats/");
  case Sorte::banque:
    return QStringLiteral("/magasins/3001/fichiers/");
  case Sorte::photos:
    return QStringLiteral("/travaux/12301/photos/");
  case Sorte::piece:
    return QStringLiteral("/stock/pieces/");
  }
  // Reached only for a value outside the enumerators; the switch has no default, so a compiler can
  // point out a new Sorte left without a path.
  return {};
}

// Account each bench is opened with. bat and banque share "demo" through the default, so a new
// Sorte also lands there unless it is given its own case.
QString compte(Sorte sorte)
{
  switch (sorte) {
  case Sorte::photos:
    return QStringLiteral("pose_poseur");
  case Sorte::piece:
    return QStringLiteral("magasinier");
  default:
    return QStringLiteral("demo");
  }
}

QByteArray image(const char* format)
{
  QImage i(48, 32, QImage::Format_RGB32);
  i.fill(QColor(200, 40, 40));
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  // The format has to be named: a buffer has no file extension for Qt to deduce it from.
  i.save(&tampon, format);
  return octets;
}

// The open file dialog, once shown.
QFileDialog* dialogueOuvert()
{
  // Stays null when no dialog is visible within 5 seconds; the callers check it with QVERIFY
  // before using it.
  QFileDialog* trouve = nullptr;
  // The result of the wait is dropped on purpose, since `trouve` already tells success from
  // timeout.
  static_cast<void>(QTest::qWaitFor(
      [&trouve] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            trouve = d;
        return trouve != nullptr;
      },
      5000));
  return trouve;
}

// Counts hidden dialogs as well as visible ones, so 0 means that they have been destroyed and not
// merely closed.
int dialoguesRestants()
{
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    n += qobject_cast<QFileDialog*>(w) != nullptr;
  return n;
}

// Types into the dialog's file-name field, then Enter. The text goes in as one edit, as a paste
// does: typed a key at a time, each "/" makes the dialog select the folder typed so far.
void choisir(QFileDialog* dialogue, const QString& texte)
{
  // "fileNameEdit" is the object name inside Qt's own dialog. It can be found only because
  // initTestCase() turns native dialogs off.
  auto* nom = dialogue->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(nom);
  QVERIFY(nom->isVisible());
  nom->insert(texte);
  QTest::keyClick(nom, Qt::Key_Return);
}

// Cancels through the button itself, found by its role rather than its translated text.
void annuler(QFileDialog* dialogue)
{
  auto* boutons = dialogue->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(boutons && boutons->button(QDialogButtonBox::Cancel));
  QTest::mouseClick(boutons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

} // namespace

// Lets a Sorte travel through addColumn() and QFETCH, which store values by metatype. The macro
// specialises a Qt template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(Sorte)

class TestDialogues : public QObject {
  Q_OBJECT
  QTemporaryDir maison_;
  // Absolute path of the fixtures' folder. initTestCase() fills it, and Qt Test runs that before
  // the _data functions that build their rows from it.
  QString documents_;

private Q_SLOTS:
  // The order matters: the environment and user-dirs.dirs come first, then the check that Qt
  // resolves Documents there, then the fixtures, and the server last.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    // Every test that opens the dialog drives Qt's widgets by object name; a native dialog would
    // offer none of them.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); // as the application does
    QVERIFY(chargerTraductionsQt(QString()));
    // The dialog opens in Documents: a folder with spaces and accents holding the fixtures.
    QVERIFY(maison_.isValid());
    // user-dirs.dirs below refers to $HOME, so this both keeps the real home out of the test and
    // decides where Documents ends up.
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    QFile dirs(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Mes documents é\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    // Closed before the check below, so that the text is on disk when QStandardPaths reads it.
    dirs.close();
    documents_ = maison_.filePath(QStringLiteral("Mes documents é"));
    QDir().mkpath(documents_);
    // Stops here if the redirection did not take, since dialogueReel() later expects the dialog to
    // open in this very folder.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents_);
    QFile jpeg(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/fichiers/magasins/3001/tg.jpg"));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    ecrire(QStringLiteral("vitrine avant.jpg"), jpeg.readAll());
    ecrire(QStringLiteral("vitrine après.png"), image("png"));
    // The uploads of this file are compared byte for byte, so a short text under a PDF header is
    // enough; the accents make the content more than plain ASCII.
    ecrire(QStringLiteral("BAT signé.pdf"), QByteArray("%PDF-1.4 bon à tirer signé\n%%EOF\n"));
    ecrire(QStringLiteral("plan du magasin.pdf"), QByteArray("%PDF-1.4 plan\n%%EOF\n"));
    ecrire(QStringLiteral("facture mars.pdf"), QByteArray("%PDF-1.4 facture\n%%EOF\n"));
    // One byte over the limit, without writing it: a sparse file.
    QFile enorme(QDir(documents_).filePath(QStringLiteral("énorme.pdf")));
    QVERIFY(enorme.open(QIODevice::WriteOnly));
    // tailleMaximale + 1 is the smallest size that must be refused; a fixture of exactly the limit
    // would not exercise the refusal.
    QVERIFY(enorme.resize(Dialogues::tailleMaximale + 1));
    enorme.close();
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Runs before every test and every data row. The one server serves them all, and the tests
  // compare exact numbers of POSTs, so leftovers from an earlier row would falsify them.
  void init() { serveur_->reinitialiser(); }
  // Carries out the pending deleteLater() calls of all objects, so that a dialog closed by one row
  // is not still counted by dialoguesRestants() in the next.
  void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  void dialogueReel_data();
  void dialogueReel();
  void tropVolumineuxParLeDialogue();
  void fermeAvecSaFenetre();
  void lecture_data();
  void lecture();
  void refus_data();
  void refus();
  void captureDialogue();

private:
  void ecrire(const QString& nom, const QByteArray& octets)
  {
    QFile f(QDir(documents_).filePath(nom));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // write() returns the number of bytes taken, so a short write fails here instead of leaving a
    // cut fixture.
    QCOMPARE(f.write(octets), octets.size());
  }
  // Gives an empty array when the file cannot be opened, which then differs from any fixture's
  // bytes in the comparisons.
  QByteArray octetsDe(const QString& nom)
  {
    QFile f(QDir(documents_).filePath(nom));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Opens the screen of the picker and presses the button that opens it.
  void ouvrirSelecteur(BancStock& b, Sorte sorte);

  std::unique_ptr<ServeurTest> serveur_;
};

// Each case waits for its screen to be ready before pressing the button. A failed check returns
// from this method only, so a caller that goes on to use the dialog should look at
// currentTestFailed() or check the dialog itself.
void TestDialogues::ouvrirSelecteur(BancStock& b, Sorte sorte)
{
  switch (sorte) {
  case Sorte::bat: {
    auto* e = b.pousser<EcranTravail>([](QWidget* p) { return new EcranTravail(8001, p); });
    QTRY_VERIFY(e->travailAffiche().has_value());
    auto* depot = e->findChild<DepotBat*>(QStringLiteral("depotBat"));
    QVERIFY(depot);
    QTest::mouseClick(depot->bouton(), Qt::LeftButton);
    break;
  }
  case Sorte::banque: {
    auto* e = b.pousser<EcranMagasin>([](QWidget* p) { return new EcranMagasin(3001, p); });
    // Both conditions are needed: a view must exist and no loading may still be running when the
    // section is looked up.
    QTRY_VERIFY(e->chargeur()->vue() && !e->chargeur()->etat().chargement);
    auto* section = e->findChild<SectionFichiersBanque*>(QStringLiteral("fichiersMagasin"));
    QVERIFY(section && section->boutonAjouter());
    QTest::mouseClick(section->boutonAjouter(), Qt::LeftButton);
    break;
  }
  case Sorte::photos: {
    EcranPose* e = ouvrirPose(b, 12301);
    QVERIFY(e);
    // Photos are added to this strip, which is why dialogueReel() expects names starting with
    // "avant_". The button is then searched inside the strip, not in the whole screen.
    QWidget* bande = trouver(e, QStringLiteral("photosAvant"));
    QVERIFY(bande);
    QTest::mouseClick(trouver(bande, QStringLiteral("ajouterPhoto")), Qt::LeftButton);
    break;
  }
  case Sorte::piece: {
    auto* s = b.pousser<EcranStock>([](QWidget* p) { return new EcranStock(std::nullopt, false, p); });
    QTRY_VERIFY(s->vueCourante());
    QTest::mouseClick(trouver<QPushButton>(s, QStringLiteral("factureBl")), Qt::LeftButton);
    break;
  }
  }
}

void TestDialogues::dialogueReel_data()
{
  QTest::addColumn<Sorte>("sorte");
  QTest::addColumn<QString>("tape");     // typed into the file-name field; empty: cancelled
  QTest::addColumn<QStringList>("noms"); // the files chosen, in order
  // The two-argument arg() replaces both marks in one pass, so a "%1" or "%2" occurring in the
  // folder's path would not be substituted again.
  const QString chemin = QStringLiteral("%1/%2");
  QTest::newRow("BAT signé") << Sorte::bat << chemin.arg(documents_, "BAT signé.pdf")
                             << QStringList{"BAT signé.pdf"};
  QTest::newRow("BAT annulé") << Sorte::bat << QString() << QStringList();
  QTest::newRow("banque du magasin") << Sorte::banque << chemin.arg(documents_, "plan du magasin.pdf")
                                     << QStringList{"plan du magasin.pdf"};
  QTest::newRow("photo dans la banque")
      << Sorte::banque << chemin.arg(documents_, "vitrine avant.jpg") << QStringList{"vitrine avant.jpg"};
  QTest::newRow("banque annulée") << Sorte::banque << QString() << QStringList();
  // Several files are typed as quoted names separated by a space. They are bare names, resolved
  // against the dialog's current folder, which the test first checks to be Documents.
  QTest::newRow("deux photos de pose") << Sorte::photos << "\"vitrine avant.jpg\" \"vitrine après.png\""
                                       << QStringList{"vitrine avant.jpg", "vitrine après.png"};
  QTest::newRow("photos annulées") << Sorte::photos << QString() << QStringList();
  QTest::newRow("pièce fournisseur") << Sorte::piece << chemin.arg(documents_, "facture mars.pdf")
                                     << QStringList{"facture mars.pdf"};
  QTest::newRow("pièce annulée") << Sorte::piece << QString() << QStringList();
}

void TestDialogues::dialogueReel()
{
  QFETCH(Sorte, sorte);
  QFETCH(QString, tape);
  QFETCH(QStringList, noms);
  BancStock b(*serveur_, compte(sorte));
  ouvrirSelecteur(b, sorte);
  // The checks in ouvrirSelecteur() return only from that method; without this the row would go on
  // and wait 5 seconds for a dialog that was never asked for.
  if (QTest::currentTestFailed())
    return;
  QFileDialog* dialogue = dialogueOuvert();
  QVERIFY(dialogue);
  QCOMPARE(dialogue->directory().absolutePath(), documents_);
  if (tape.isEmpty())
    annuler(dialogue);
  else
    choisir(dialogue, tape);
  // The dialog goes once read.
  QTRY_COMPARE(dialoguesRestants(), 0);
  if (noms.isEmpty()) {
    // An absence proves something only once the client is at rest: checked at once, a request
    // about to leave would be missed.
    QVERIFY(attendreRepos(b.client));
    QVERIFY(requetes(*serveur_, QStringLiteral("POST"), fin(sorte)).empty());
    return;
  }
  // Waits for the exact number of uploads, for example 2 for the row with two photos, before their
  // contents are read below.
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("POST"), fin(sorte)).size(), std::size_t(noms.size()));
  const auto envois = requetes(*serveur_, QStringLiteral("POST"), fin(sorte));
  // Pairs the uploads with the chosen files by position, so the test also requires them to be sent
  // in the order of choice.
  for (qsizetype i = 0; i < noms.size(); ++i) {
    const auto p = partiesMultipart(envois[std::size_t(i)]);
    QVERIFY(p.count(QStringLiteral("fichier")));
    const auto& [nom, octets] = p.at(QStringLiteral("fichier"));
    if (sorte != Sorte::photos) {
      QCOMPARE(nom, noms[i]);
      QCOMPARE(octets, octetsDe(noms[i]));
      continue;
    }
    // Photos go re-encoded: a JPEG under a name of its moment, a PNG under its own name.
    const QImage envoyee = QImage::fromData(octets);
    // Re-encoding changes the bytes, so only the dimensions are compared: 48 by 32 pixels for the
    // PNG made by image().
    QCOMPARE(envoyee.size(), QImage::fromData(octetsDe(noms[i])).size());
    if (noms[i].endsWith(QLatin1String(".png"))) {
      QCOMPARE(nom, noms[i]);
    } else {
      QVERIFY2(QRegularExpression(QStringLiteral("^avant_\\d{13}\\.jpg$")).match(nom).hasMatch(),
               qPrintable(nom));
      // These are the opening bytes of a JPEG stream, so the content is checked as well as the
      // extension.
      QVERIFY(octets.startsWith("\xFF\xD8\xFF"));
    }
  }
  if (sorte == Sorte::bat)
    QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Photo du BAT signé déposée (v3)"));
  if (sorte == Sorte::banque) {
    // Shown from the answer with its thumbnail (its name holds a space).
    const auto etatNouvelle = [&b]() -> std::optional<ImageProtegee::Etat> {
      // The section or the new thumbnail may not exist yet; both cases give nullopt, which lets
      // QTRY_COMPARE below keep trying instead of dereferencing null.
      auto* s = b.fenetre.findChild<SectionFichiersBanque*>(QStringLiteral("fichiersMagasin"));
      for (ImageProtegee* v : s ? s->vignettes() : QList<ImageProtegee*>())
        if (v->url().contains(QLatin1String("televerses/")))
          return v->etat();
      return std::nullopt;
    };
    // Only the image row waits for a decoded thumbnail; the PDF row stops at the upload checks
    // above.
    if (noms.first().endsWith(QLatin1String(".jpg")))
      QTRY_COMPARE(etatNouvelle(), std::optional(ImageProtegee::Etat::image));
  }
  // The expression is evaluated again at each try, so the null check comes first each time until
  // the document's screen exists.
  if (sorte == Sorte::piece)
    QTRY_VERIFY(b.fenetre.findChild<EcranPiece*>() && b.fenetre.findChild<EcranPiece*>()->charge());
}

void TestDialogues::tropVolumineuxParLeDialogue()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  ouvrirSelecteur(b, Sorte::bat);
  QFileDialog* dialogue = dialogueOuvert();
  QVERIFY(dialogue);
  // The dialog itself accepts the file; the refusal comes after the choice, as a message in the
  // window.
  choisir(dialogue, QDir(documents_).filePath(QStringLiteral("énorme.pdf")));
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Fichier trop volumineux."));
  QVERIFY(attendreRepos(b.client));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), fin(Sorte::bat)).empty());
}

void TestDialogues::fermeAvecSaFenetre()
{
  // The window goes while its dialog is open (a logout closing everything): the wait ends, empty.
  auto* fenetre = new FenetreTest;
  auto* contexte = new QWidget;
  fenetre->poser(contexte);
  QVERIFY(fenetre->montrer());
  // The tracked result has two levels: the outer optional is filled when the wait ends, the inner
  // one holds a file if one was chosen.
  auto suivi = suivre(Dialogues::courant().ouvrirFichier(contexte, QStringLiteral("Un fichier"), {}));
  QVERIFY(dialogueOuvert());
  delete fenetre;
  QTRY_VERIFY(suivi->has_value());
  // Ended without a file, the same answer as a cancel, and not an exception.
  QVERIFY(!suivi->value().has_value());
  QCOMPARE(dialoguesRestants(), 0);
}

void TestDialogues::lecture_data()
{
  QTest::addColumn<QString>("nom");
  QTest::addColumn<QString>("message"); // a pattern; empty: read
  QTest::newRow("lisible") << "BAT signé.pdf"
                           << "";
  QTest::newRow("trop volumineux") << "énorme.pdf"
                                   << "^Fichier trop volumineux\\.$";
  // initTestCase() never creates this file. The end of the pattern is left open because the reason
  // after the colon comes from the system.
  QTest::newRow("disparu") << "effacé.pdf"
                           << "^Impossible de lire « effacé\\.pdf » : .+";
  QTest::newRow("un dossier") << "" // the folder itself
                              << "^Impossible de lire « Mes documents é » : .+";
}

void TestDialogues::lecture()
{
  QFETCH(QString, nom);
  QFETCH(QString, message);
  // An empty name stands for the Documents folder itself, which exists but cannot be read as a
  // file.
  const QString chemin = nom.isEmpty() ? documents_ : QDir(documents_).filePath(nom);
  try {
    const FichierChoisi f = lireFichierChoisi(chemin);
    // Each branch checks the expectation, so a file read when a refusal was expected fails here,
    // and an unexpected refusal fails in the catch.
    QVERIFY2(message.isEmpty(), "read");
    QCOMPARE(f.nom, QFileInfo(chemin).fileName());
    QCOMPARE(f.octets, octetsDe(nom));
  } catch (const ErreurFichierChoisi& e) {
    QVERIFY2(!message.isEmpty(), qPrintable(e.message));
    QVERIFY2(QRegularExpression(message).match(e.message).hasMatch(), qPrintable(e.message));
  }
}

void TestDialogues::refus_data()
{
  QTest::addColumn<Sorte>("sorte");
  QTest::addColumn<QString>("echec"); // the dialog's failure; empty: it answers `nom`
  QTest::addColumn<QString>("nom");
  QTest::addColumn<QString>("message");
  const QString gros = QStringLiteral("Fichier trop volumineux.");
  const QString illisible = QStringLiteral("Impossible de lire « scan.pdf » : Permission non accordée");
  const QString type = QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP).");
  // Four kinds with two failures each give 8 rows, named like "BAT trop volumineux"; the rows for
  // a wrong type below bring the total to 12. The failure text is also the expected message, so
  // the screen must show it unchanged.
  for (const auto& [sorte, libelle] :
       {std::pair{Sorte::bat, "BAT"}, std::pair{Sorte::banque, "banque"}, std::pair{Sorte::photos, "photos"},
        std::pair{Sorte::piece, "pièce"}}) {
    QTest::addRow("%s trop volumineux", libelle) << sorte << gros << QString() << gros;
    QTest::addRow("%s illisible", libelle) << sorte << illisible << QString() << illisible;
  }
  QTest::newRow("BAT d’un autre type") << Sorte::bat << QString() << "notes.txt" << type;
  QTest::newRow("pièce d’un autre type") << Sorte::piece << QString() << "scan.gif" << type;
  QTest::newRow("banque d’un autre type")
      << Sorte::banque << QString() << "programme.exe" << banque::formatRefuse;
  QTest::newRow("photo d’un autre type")
      << Sorte::photos << QString() << "notes.txt" << photos::messageRefus({QStringLiteral("notes.txt")});
}

void TestDialogues::refus()
{
  QFETCH(Sorte, sorte);
  QFETCH(QString, echec);
  QFETCH(QString, nom);
  QFETCH(QString, message);
  // Declared before the bench, so it is there when the screen asks for a file and is destroyed
  // only after the bench.
  DialoguesTest dialogues;
  // One answer is queued per row: a failure, or else a choice. Photos take a list, since several
  // can be chosen at once; the other kinds take a single file.
  if (!echec.isEmpty())
    dialogues.echecs.push_back(echec);
  else if (sorte == Sorte::photos)
    dialogues.images.push_back({FichierChoisi{nom, QByteArray("pas une image")}});
  else
    dialogues.fichiers.push_back(FichierChoisi{nom, QByteArray("octets")});
  BancStock b(*serveur_, compte(sorte));
  ouvrirSelecteur(b, sorte);
  // The leading :: is needed because the fetched column `message` hides the function of that name.
  QTRY_COMPARE(::message(&b.fenetre), message);
  QVERIFY(attendreRepos(b.client));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), fin(sorte)).empty());
}

void TestDialogues::captureDialogue()
{
  BancStock b(*serveur_, QStringLiteral("demo"));
  ouvrirSelecteur(b, Sorte::bat);
  QFileDialog* dialogue = dialogueOuvert();
  QVERIFY(dialogue);
  dialogue->resize(1280, 720);
  // Qt's own texts in French.
  auto* boutons = dialogue->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(boutons);
  // The "&" that marks the keyboard shortcut is part of the button's text and is removed before
  // comparing.
  QCOMPARE(boutons->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Annuler"));
  QCOMPARE(dialogue->labelText(QFileDialog::LookIn), QStringLiteral("Voir dans :"));
  QCOMPARE(dialogue->labelText(QFileDialog::FileName).remove(u'&'), QStringLiteral("Nom de fichier :"));
  QTRY_VERIFY(!dialogue->findChildren<QWidget*>().isEmpty());
  // The folder's listing fills in.
  auto* liste = dialogue->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  QVERIFY(liste && liste->model());
  // The file system model lists the folder in the background, so the row count under the shown
  // root is retried; a capture taken earlier could show an empty list.
  QTRY_VERIFY(liste->model()->rowCount(liste->rootIndex()) > 0);
  capturer(dialogue, QStringLiteral("dialogue_fichier_1280"));
  // Closes the dialog and waits for it to be destroyed, so that the screen's wait for a file ends
  // while the bench still exists.
  annuler(dialogue);
  QTRY_COMPARE(dialoguesRestants(), 0);
}

// QTEST_MAIN creates a QApplication, which the widgets here need; the guiless variant would not
// do.
QTEST_MAIN(TestDialogues)
#include "test_dialogues.moc"
