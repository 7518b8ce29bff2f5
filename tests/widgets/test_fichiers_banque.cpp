// The file bank section over a store of the local server: rows and thumbnails, the accepted
// formats, the upload, the management form with its confirmation, opening documents and
// pictures, and the read-only section.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/lanceur_test.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/image_protegee.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The parsed document is a temporary that ends with this statement, so the returned object must
// not refer back to it.
FichierVehicule fichier(const QByteArray& texte)
{
  return FichierVehicule::json(json::Document::analyser(texte).racine());
}

// Gives the text of the first visible bar, or an empty string when there is none. The flag is
// written only when a bar is found, so callers set it beforehand.
QString dernierMessage(QWidget* fenetre, bool* erreur = nullptr)
{
  const QList<BarreMessage*> barres = fenetre->findChildren<BarreMessage*>();
  for (BarreMessage* b : barres)
    if (b->isVisible()) {
      if (erreur)
        *erreur = b->erreur();
      return b->texte();
    }
  return {};
}

// The store screen's part: a navigator, a page, the section of store 3001 rebuilt from each
// answered store.
struct Banc {
  // Declared first and therefore destroyed last, after the list and the pointer below.
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  QWidget* page = nullptr;
  // The section belongs to the page, so this turns null when the page is destroyed.
  QPointer<SectionFichiersBanque> section;
  // One entry for each store handed back after a successful change. Tests read its size to tell
  // one change from none.
  QList<Magasin> recus;

  Banc(Tenzal& tenzal, const Magasin& magasin, bool editable, QSize taille = {1280, 800}) : fenetre(taille)
  {
    fenetre.poser(navigateur);
    // The builder captures the caller's store and Tenzal by reference, so both must still exist
    // when the page is built.
    navigateur->pousser(new PageTenzal([&](QWidget* parent) {
      auto* defilement = new QScrollArea(parent);
      defilement->setWidgetResizable(true);
      defilement->setFrameShape(QFrame::NoFrame);
      page = new QWidget;
      auto* colonne = new QVBoxLayout(page);
      colonne->setContentsMargins(0, 16, 0, 16);
      section = new SectionFichiersBanque(magasin.fichiers, editable, magasin.titre(),
                                          QStringLiteral("Photo, gabarit ou document du magasin"),
                                          operationsMagasin(tenzal, magasin.id,
                                                            [this](const Magasin& m) {
                                                              // Recorded before the section is rebuilt, then fed
                                                              // back to it as the store screen would do. The row
                                                              // counts checked after an upload or a deletion thus
                                                              // come from the server's answer.
                                                              recus << m;
                                                              section->definirFichiers(m.fichiers);
                                                            }),
                                          page);
      colonne->addWidget(section);
      colonne->addStretch(1);
      defilement->setWidget(page);
      return defilement;
    }));
  }
  ~Banc()
  {
    // Closes what was opened above the first page, such as a full-screen picture, then delivers
    // the events this posted while the window and the members still exist.
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // Looks through the whole window and not just the page, because the form may open in a layer
  // outside it. Null means that no form is open.
  _FormulaireFichier* formulaire() const { return fenetre.findChild<_FormulaireFichier*>(); }
  // Finds the manage button through the row named after the file's id, for example
  // "document_3101". Null when the row is missing or has no such button; pictures have no row and
  // are managed by a long press.
  QToolButton* gerer(qint64 id) const
  {
    QWidget* ligne = section->findChild<QWidget*>(QStringLiteral("document_%1").arg(id));
    return ligne ? ligne->findChild<QToolButton*>(QStringLiteral("gererFichier")) : nullptr;
  }
};

} // namespace

// One local server serves the whole class, while client, session and store are made anew for each
// test. A test usually puts the store in a Banc, acts on the section, then checks three sides: the
// widgets, the requests the server received and the stores handed back.
class TestFichiersBanque : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    QVERIFY(maison_.isValid());
    // Points the home and configuration folders at a temporary directory, so that saved documents
    // never land in the real Downloads folder. Must come before anything asks for these paths.
    qputenv("HOME", maison_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", maison_.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(maison_.filePath(QStringLiteral(".config")));
    QFile dossiers(maison_.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dossiers.open(QIODevice::WriteOnly));
    // On Linux, QStandardPaths reads this file to find Downloads and replaces $HOME itself. The
    // result is the Telechargements folder that ouvrirDocument() inspects.
    dossiers.write("XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    // Closing flushes the line to disk, where it will be read by path.
    dossiers.close();
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  void init()
  {
    // Without this, a picture loaded by an earlier test could be shown without a request, and the
    // thumbnails would not go through their loading again.
    ImageProtegee::viderCache();
    serveur_->reinitialiser();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    // A real login on the local server. The password comes from the environment, so the variable
    // has to be set for the tests to get a session.
    const json::Document connexion = attendre(client_->post(
        QStringLiteral("auth/connexion/"),
        json::Ecrit::objet({{"identifiant", "demo"},
                            {"mot_de_passe", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))}})));
    // Set before the first call made through Tenzal, which uses this client.
    client_->jeton = connexion["jeton"].texte();
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // services() is shared by the whole process. Only the Tenzal entry is filled; the other two
    // stay null during these tests.
    services() = Services{nullptr, tenzal_.get(), nullptr};
    // Read again for each test, after the server's reset, because some tests add, change or delete
    // files of this store.
    magasin_ = attendre(tenzal_->magasin(3001));
  }
  // Ends what the test started: its requests in flight, then the screens (which may ask again as
  // they close), so that no coroutine outlives the test.
  void cleanup()
  {
    terminerRequetes();
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    terminerRequetes();
    // Clears the shared pointer before the object it refers to is destroyed.
    services() = Services{};
    // Tenzal was built on the client, so it goes first.
    tenzal_.reset();
    client_.reset();
  }

  void typePourNom_data();
  void typePourNom();
  void libelles_data();
  void libelles();
  void vueEditable();
  void lectureSeule();
  void vide();
  void ajout_data();
  void ajout();
  void ajoutEchoue();
  void formulaireEnregistre_data();
  void formulaireEnregistre();
  void formulaireEchec();
  void suppressionAnnulee();
  void suppressionConfirmee();
  void appuiLongSurVignette();
  void ouvrirPhoto();
  void ouvrirDocument_data();
  void ouvrirDocument();
  void captures();

private:
  // Filters the server's record of received requests by method and by the start of the path. A
  // short start such as "/api/v1/" therefore shows that no request of that method was sent
  // anywhere under it.
  QList<RequeteRecue> requetes(const QString& methode, const QString& debut)
  {
    QList<RequeteRecue> r;
    for (const RequeteRecue& q : serveur_->requetes())
      if (q.methode == methode && q.chemin.startsWith(debut))
        r << q;
    return r;
  }
  // Members are destroyed in reverse order: Tenzal, the client, the server, and the temporary home
  // last, once nothing can write to it.
  QTemporaryDir maison_;
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Tenzal> tenzal_;
  Magasin magasin_;
};

void TestFichiersBanque::typePourNom_data()
{
  QTest::addColumn<QString>("nom");
  QTest::addColumn<QString>("type"); // empty: refused
  // The extension is compared without regard to case. TIFF counts as a template although it is an
  // image format; JPEG, PNG and WebP are photos.
  QTest::newRow("plan.PDF") << QStringLiteral("plan.PDF") << QStringLiteral("gabarit");
  QTest::newRow("photo.TIFF") << QStringLiteral("photo.TIFF") << QStringLiteral("gabarit");
  QTest::newRow("photo.tif") << QStringLiteral("photo.tif") << QStringLiteral("gabarit");
  QTest::newRow("vue.JPG") << QStringLiteral("vue.JPG") << QStringLiteral("photo");
  QTest::newRow("vue.jpeg") << QStringLiteral("vue.jpeg") << QStringLiteral("photo");
  QTest::newRow("vue.webp") << QStringLiteral("vue.webp") << QStringLiteral("photo");
  QTest::newRow("fronton.png") << QStringLiteral("fronton.png") << QStringLiteral("photo");
  // Only what follows the last dot counts: "cotes.v2.dxf" is a dxf, and "photo.jpg.exe" further
  // down is refused as an exe.
  QTest::newRow("cotes.v2.dxf") << QStringLiteral("cotes.v2.dxf") << QStringLiteral("gabarit");
  QTest::newRow("lot.zip") << QStringLiteral("lot.zip") << QStringLiteral("gabarit");
  QTest::newRow("photo.heic") << QStringLiteral("photo.heic") << QString();
  // The name ends in "pdf" but has no dot, so it has no extension.
  QTest::newRow("sans point") << QStringLiteral("gabaritpdf") << QString();
  QTest::newRow("point final") << QStringLiteral("plan.") << QString();
  QTest::newRow("jpg.exe") << QStringLiteral("photo.jpg.exe") << QString();
}

void TestFichiersBanque::typePourNom()
{
  QFETCH(QString, nom);
  QFETCH(QString, type);
  // The function returns no value for a refused name; value_or turns that into the empty string
  // used in the rows.
  QCOMPARE(banque::typePourNom(nom).value_or(QString()), type);
}

void TestFichiersBanque::libelles_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("titre");
  QTest::addColumn<QString>("sousTitre");
  // An empty name gives way to the file name as title. The subtitle then leaves the file name out,
  // so that it is not shown twice.
  QTest::newRow("nom vide") << QByteArray(
                                   R"({"id": 1, "type": "gabarit", "nom": "", "nom_fichier": "plan.pdf"})")
                            << QStringLiteral("plan.pdf") << QStringLiteral("Gabarit");
  // The label sent by the server wins over the built-in one, and the file name joins the subtitle
  // because the title is the display name.
  QTest::newRow("avec nom") << QByteArray(
                                   R"({"id": 1, "type": "gabarit", "type_libelle": "Gabarit de découpe",)"
                                   R"( "nom": "Fronton", "nom_fichier": "f.pdf"})")
                            << QStringLiteral("Fronton") << QStringLiteral("Gabarit de découpe · f.pdf");
  // An empty label counts as missing, so the built-in text for the code is used.
  QTest::newRow("autre sans libellé")
      << QByteArray(R"({"id": 1, "type": "autre", "type_libelle": "", "nom_fichier": "a.zip"})")
      << QStringLiteral("a.zip") << QStringLiteral("Autre document");
  // A code without a built-in label is shown as it stands, so a kind added on the server still
  // displays.
  QTest::newRow("code inconnu") << QByteArray(
                                       R"({"id": 1, "type": "schema", "nom": "X", "nom_fichier": "x.dxf"})")
                                << QStringLiteral("X") << QStringLiteral("schema · x.dxf");
  // A missing type is treated as "gabarit".
  QTest::newRow("type absent") << QByteArray(R"({"id": 1, "nom_fichier": "y.ai"})") << QStringLiteral("y.ai")
                               << QStringLiteral("Gabarit");
}

void TestFichiersBanque::libelles()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, titre);
  QFETCH(QString, sousTitre);
  const FichierVehicule f = fichier(json);
  QCOMPARE(banque::titre(f), titre);
  QCOMPARE(banque::sousTitre(f), sousTitre);
}

void TestFichiersBanque::vueEditable()
{
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  SectionFichiersBanque* s = banc.section;
  QCOMPARE(s->titre()->text(), QStringLiteral("gabarits et photos"));
  // The section splits the store's eight files: the three documents become rows and the five
  // pictures become thumbnails.
  QCOMPARE(s->lignes().size(), 3);
  QCOMPARE(s->vignettes().size(), 5);
  QVERIFY(!s->findChild<QLabel*>(QStringLiteral("aucunFichier"))->isVisible());
  QVERIFY(s->findChild<QLabel*>(QStringLiteral("aideAppuiLong"))->isVisible());
  QVERIFY(s->boutonAjouter() && s->boutonAjouter()->isVisible() && s->boutonAjouter()->isEnabled());
  QVERIFY(!s->findChild<QProgressBar*>()->isVisible());
  // Three buttons for eight files: only the rows carry one.
  QCOMPARE(s->findChildren<QToolButton*>(QStringLiteral("gererFichier")).size(), 3);
  QCOMPARE(banc.gerer(3101)->toolTip(), QStringLiteral("Renommer ou supprimer"));
  // Rows in the order received, with their kinds.
  QStringList titres;
  for (QWidget* l : s->lignes())
    titres << l->findChild<QLabel*>(QStringLiteral("titreFichier"))->text() + u'|' +
                  l->findChild<QLabel*>(QStringLiteral("typeFichier"))->text();
  // Each entry is title, bar, subtitle. The three rows cover a named file, a file without a name
  // and a kind without a built-in label.
  QCOMPARE(titres, (QStringList{QStringLiteral("Plan du fronton|Gabarit · plan.pdf"),
                                QStringLiteral("gabarits.zip|Autre document"),
                                QStringLiteral("Cotes caisse|schema · cotes.dxf")}));
  // The thumbnails: 96 × 96, cropped, labelled with the title; the 404 and the broken bytes
  // show their placeholder.
  ImageProtegee* facade = s->findChild<ImageProtegee*>(QStringLiteral("vignette_3111"));
  QCOMPARE(facade->size(), QSize(96, 96));
  QCOMPARE(facade->ajustement(), Ajustement::couvrir);
  QCOMPARE(facade->libelle(), QStringLiteral("Façade"));
  // This picture has no display name, so its file name serves as label.
  QCOMPARE(s->findChild<ImageProtegee*>(QStringLiteral("vignette_3112"))->libelle(),
           QStringLiteral("vitrine.png"));
  // Pictures are fetched in the background, so their final state has to be waited for.
  QTRY_COMPARE(facade->etat(), ImageProtegee::Etat::image);
  QTRY_COMPARE(s->findChild<ImageProtegee*>(QStringLiteral("vignette_3114"))->etat(),
               ImageProtegee::Etat::erreur);
  QTRY_COMPARE(s->findChild<ImageProtegee*>(QStringLiteral("vignette_3115"))->etat(),
               ImageProtegee::Etat::erreur);
  // Two thumbnails have just failed; that shows in their placeholders only and must not raise a
  // snack bar.
  QVERIFY(dernierMessage(&banc.fenetre).isEmpty());
}

void TestFichiersBanque::lectureSeule()
{
  // Replaces the system dialogs for the test and records what was asked, so that an opened file
  // dialog can be detected.
  DialoguesTest dialogues;
  Banc banc(*tenzal_, magasin_, false);
  QVERIFY(banc.fenetre.montrer());
  SectionFichiersBanque* s = banc.section;
  QCOMPARE(s->lignes().size(), 3);
  QCOMPARE(s->vignettes().size(), 5);
  QVERIFY(!s->boutonAjouter());
  QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("ajouterFichier")));
  QVERIFY(s->findChildren<QToolButton*>(QStringLiteral("gererFichier")).isEmpty());
  QVERIFY(!s->findChild<QLabel*>(QStringLiteral("aideAppuiLong"))->isVisible());
  // A long press does nothing; a click still opens the picture.
  ImageProtegee* facade = s->findChild<ImageProtegee*>(QStringLiteral("vignette_3111"));
  // Qt sends this event for a right click; the section treats it as a long press when it is
  // editable, as appuiLongSurVignette() shows.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
  QApplication::sendEvent(facade, &menu);
  QTest::mousePress(facade, Qt::LeftButton);
  // The button stays down past the long-press time, so a form would have had time to open.
  QTest::qWait(ImageProtegee::dureeAppuiLong + 100);
  QVERIFY(!banc.formulaire());
  QCOMPARE(banc.navigateur->profondeur(), 1);
  // With no long press to use up the gesture, the release still counts as a click, however long
  // the button was held.
  QTest::mouseRelease(facade, Qt::LeftButton);
  QTRY_VERIFY(banc.fenetre.findChild<PhotoPleinEcran*>());
  // Direct calls change nothing either.
  attendre(s->_ajouter());
  // Even when called past the missing button, the upload must end before it opens a file dialog.
  QVERIFY(dialogues.titresFichier.isEmpty());
}

void TestFichiersBanque::vide()
{
  Magasin vide = attendre(tenzal_->magasin(3002));
  Banc banc(*tenzal_, vide, true);
  QVERIFY(banc.fenetre.montrer());
  QVERIFY(banc.section->findChild<QLabel*>(QStringLiteral("aucunFichier"))->isVisible());
  QCOMPARE(banc.section->findChild<QLabel*>(QStringLiteral("aucunFichier"))->text(),
           QStringLiteral("Aucun gabarit ni photo."));
  // The hint explains the long press on pictures, so it stays hidden without any, even though the
  // section is editable.
  QVERIFY(!banc.section->findChild<QLabel*>(QStringLiteral("aideAppuiLong"))->isVisible());
  QVERIFY(banc.section->boutonAjouter()->isVisible());
}

void TestFichiersBanque::ajout_data()
{
  QTest::addColumn<QString>("nom");
  QTest::addColumn<QString>("type"); // empty: refused
  QTest::addColumn<QString>("message");
  QTest::newRow("plan.PDF") << QStringLiteral("plan.PDF") << QStringLiteral("gabarit")
                            << QStringLiteral("Fichier ajouté.");
  QTest::newRow("photo.TIFF") << QStringLiteral("photo.TIFF") << QStringLiteral("gabarit")
                              << QStringLiteral("Fichier ajouté.");
  QTest::newRow("vue.jpeg") << QStringLiteral("vue.jpeg") << QStringLiteral("photo")
                            << QStringLiteral("Photo ajoutée.");
  QTest::newRow("photo.heic") << QStringLiteral("photo.heic") << QString() << banque::formatRefuse;
  QTest::newRow("sans point") << QStringLiteral("gabarit") << QString() << banque::formatRefuse;
}

void TestFichiersBanque::ajout()
{
  QFETCH(QString, nom);
  QFETCH(QString, type);
  QFETCH(QString, message);
  DialoguesTest dialogues;
  // The same JPEG bytes are sent under every name. The expected kind follows the name alone, so
  // "plan.PDF" is filed as a template whatever it contains.
  QFile source(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/fichiers/magasins/3001/tg.jpg"));
  QVERIFY(source.open(QIODevice::ReadOnly));
  const QByteArray octets = source.readAll();
  // Queues the file that the next file dialog will return.
  dialogues.fichiers.push_back(FichierChoisi{nom, octets});
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  const int avant = banc.section->fichiers().size();

  banc.section->boutonAjouter()->click();
  // Checked right after the click, so the dialog has to be asked for without a detour through the
  // event loop.
  QCOMPARE(dialogues.titresFichier, QStringList{QStringLiteral("Photo, gabarit ou document du magasin")});
  QCOMPARE(dialogues.extensionsDemandees.value(0), QStringList()); // any file: checked after
  bool erreur = false;
  // Each try calls the helper again, so the flag always belongs to the message being compared.
  QTRY_COMPARE(dernierMessage(&banc.fenetre, &erreur), message);
  const QList<RequeteRecue> envois =
      requetes(QStringLiteral("POST"), QStringLiteral("/api/v1/magasins/3001/fichiers/"));
  // A refused format must be caught before sending: the error is shown, the server receives
  // nothing and no store comes back.
  if (type.isEmpty()) {
    QVERIFY(erreur);
    QVERIFY(envois.isEmpty());
    QVERIFY(banc.recus.isEmpty());
    return;
  }
  QVERIFY(!erreur);
  QCOMPARE(envois.size(), 1);
  const QByteArray corps = envois[0].corps;
  // In a multipart body an empty line separates a part's headers from its value. For "vue.jpeg"
  // the text looked for is name="type", two line ends, photo, one line end.
  QVERIFY(corps.contains("name=\"type\"\r\n\r\n" + type.toUtf8() + "\r\n"));
  QVERIFY(corps.contains("filename=\"" + nom.toUtf8() + "\""));
  QVERIFY(corps.contains(octets));
  QCOMPARE(banc.recus.size(), 1);
  QCOMPARE(banc.section->fichiers().size(), avant + 1);
  QCOMPARE(banc.section->fichiers().last().nom_fichier, nom);
  // The new file lands among the thumbnails or the rows depending on its kind, so only the sum is
  // compared: 8 before, 9 after.
  QCOMPARE(banc.section->vignettes().size() + banc.section->lignes().size(), avant + 1);
  QVERIFY(banc.section->boutonAjouter()->isEnabled());
  QVERIFY(!banc.section->findChild<QProgressBar*>()->isVisible());
}

void TestFichiersBanque::ajoutEchoue()
{
  DialoguesTest dialogues;
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("plan.pdf"), QByteArrayLiteral("%PDF-1.4")});
  // Makes the server refuse this one upload, after a delay long enough for the busy state below to
  // be observed.
  serveur_->scripter(json::Ecrit::liste(
      {json::Ecrit::objet({{"chemin", "/api/v1/magasins/3001/fichiers/"},
                           {"delai", 300},
                           {"statut", 400},
                           {"json", json::Ecrit::objet({{"detail", "Fichier trop volumineux."}})}})}));
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  banc.section->boutonAjouter()->click();
  // While it is sent: the button disabled, the progress bar shown, the rows still usable.
  QTRY_VERIFY(banc.section->occupe());
  QVERIFY(!banc.section->boutonAjouter()->isEnabled());
  QVERIFY(banc.section->findChild<QProgressBar*>()->isVisible());
  // Only adding is blocked during an upload; managing an existing file stays possible.
  QVERIFY(banc.gerer(3101)->isEnabled());
  capturer(banc.section, QStringLiteral("fichiers_banque_envoi"));
  bool erreur = false;
  // The text is the server's own "detail", not a general sentence.
  QTRY_COMPARE(dernierMessage(&banc.fenetre, &erreur), QStringLiteral("Fichier trop volumineux."));
  QVERIFY(erreur);
  QVERIFY(!banc.section->occupe());
  QVERIFY(banc.section->boutonAjouter()->isEnabled());
  QVERIFY(banc.recus.isEmpty());
  // A failed upload leaves the list as it was, with no provisional row.
  QCOMPARE(banc.section->fichiers().size(), magasin_.fichiers.size());
}

void TestFichiersBanque::formulaireEnregistre_data()
{
  QTest::addColumn<QString>("saisie");
  QTest::addColumn<int>("puce"); // index of the kind chosen, -1: unchanged
  QTest::addColumn<QByteArray>("corps");
  // An emptied name is sent as "" and not left out, which is how a display name is removed. The
  // type goes along even when it has not changed.
  QTest::newRow("nom vidé") << QString() << -1 << QByteArray(R"({"nom":"","type":"gabarit"})");
  // Spaces at both ends are trimmed but the inner one is kept. Choice 2 is "autre", and choice 1
  // in the next row is "photo".
  QTest::newRow("espaces retirés, autre type") << QStringLiteral("  Fronton gauche  ") << 2
                                               << QByteArray(R"({"nom":"Fronton gauche","type":"autre"})");
  QTest::newRow("en photo") << QStringLiteral("Plan") << 1 << QByteArray(R"({"nom":"Plan","type":"photo"})");
}

void TestFichiersBanque::formulaireEnregistre()
{
  QFETCH(QString, saisie);
  QFETCH(int, puce);
  QFETCH(QByteArray, corps);
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  // The button only starts the opening, so the form is waited for before its prefilled values are
  // read.
  banc.gerer(3101)->click();
  QTRY_VERIFY(banc.formulaire());
  _FormulaireFichier* f = banc.formulaire();
  QCOMPARE(f->champNom()->texte(), QStringLiteral("Plan du fronton"));
  QCOMPARE(f->typeChoisi(), QStringLiteral("gabarit"));
  QCOMPARE(f->findChild<QLineEdit*>()->placeholderText(), QStringLiteral("Gabarit 1:20, profil gauche…"));
  f->champNom()->definirTexte(saisie);
  if (puce >= 0)
    f->findChild<BoutonsChoixBase*>()->puce(puce)->click();
  f->boutonSoumettre()->click();
  // A successful save closes the form, so f must not be used from here on.
  QTRY_VERIFY(!banc.formulaire());
  const QList<RequeteRecue> envois =
      requetes(QStringLiteral("PATCH"), QStringLiteral("/api/v1/fichiers-magasins/3101/"));
  QCOMPARE(envois.size(), 1);
  // Compared byte for byte, so the order of the keys and the absence of spaces matter too.
  QCOMPARE(envois[0].corps, corps);
  QCOMPARE(banc.recus.size(), 1);
  QCOMPARE(banc.recus[0].id, 3001);
}

void TestFichiersBanque::formulaireEchec()
{
  // Refuses the change of file 3111, the one opened below.
  serveur_->scripter(json::Ecrit::liste(
      {json::Ecrit::objet({{"chemin", "/api/v1/fichiers-magasins/3111/"},
                           {"statut", 400},
                           {"json", json::Ecrit::objet({{"detail", "Nom trop long."}})}})}));
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  // Index 3 is the first picture after the three documents, file 3111. The returned task is
  // dropped on purpose: it finishes only when the form closes, so waiting for it here would block
  // the test.
  static_cast<void>(banc.section->_gerer(magasin_.fichiers[3]));
  QTRY_VERIFY(banc.formulaire());
  _FormulaireFichier* f = banc.formulaire();
  f->champNom()->definirTexte(QStringLiteral("Façade côté parking"));
  f->boutonSoumettre()->click();
  QTRY_COMPARE(dernierMessage(&banc.fenetre), QStringLiteral("Nom trop long."));
  // A refused save keeps the form open with the typed text and working buttons, so that the user
  // can correct and retry.
  QVERIFY(banc.formulaire());
  QCOMPARE(f->champNom()->texte(), QStringLiteral("Façade côté parking"));
  QVERIFY(f->boutonSoumettre()->isEnabled());
  QVERIFY(f->boutonSupprimer()->isEnabled());
  QVERIFY(banc.recus.isEmpty());
}

void TestFichiersBanque::suppressionAnnulee()
{
  DialoguesTest dialogues;
  // Queues the answer to the confirmation question: false declines.
  dialogues.confirmations.push_back(false);
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  banc.gerer(3102)->click();
  QTRY_VERIFY(banc.formulaire());
  _FormulaireFichier* f = banc.formulaire();
  // Both fields are changed first, so that the checks below can show that declining loses no edit.
  f->champNom()->definirTexte(QStringLiteral("Archive"));
  f->findChild<BoutonsChoixBase*>()->puce(1)->click();
  f->boutonSupprimer()->click();
  QTRY_COMPARE(dialogues.questions.size(), 1);
  // Named by its file when it has no display name.
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Supprimer « gabarits.zip » ?"));
  QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Supprimer"));
  QCOMPARE(dialogues.questions[0].non, QStringLiteral("Annuler"));
  // Gives a wrongly started deletion or closing the chance to run before checking that nothing
  // happened.
  QCoreApplication::processEvents();
  // Compares the pointer, so a form closed and opened again would not pass.
  QVERIFY(banc.formulaire() == f);
  QCOMPARE(f->champNom()->texte(), QStringLiteral("Archive"));
  QCOMPARE(f->typeChoisi(), QStringLiteral("photo"));
  QVERIFY(f->boutonSupprimer()->isEnabled());
  QVERIFY(f->boutonSoumettre()->isEnabled());
  QVERIFY(requetes(QStringLiteral("DELETE"), QStringLiteral("/api/v1/")).isEmpty());
  QVERIFY(banc.recus.isEmpty());
}

void TestFichiersBanque::suppressionConfirmee()
{
  DialoguesTest dialogues;
  dialogues.confirmations.push_back(true);
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  banc.gerer(3101)->click();
  QTRY_VERIFY(banc.formulaire());
  banc.formulaire()->boutonSupprimer()->click();
  // The form closes by itself after a confirmed deletion; the request and the store handed back
  // are then checked.
  QTRY_VERIFY(!banc.formulaire());
  QCOMPARE(dialogues.questions.value(0).titre, QStringLiteral("Supprimer « Plan du fronton » ?"));
  QCOMPARE(requetes(QStringLiteral("DELETE"), QStringLiteral("/api/v1/fichiers-magasins/3101/")).size(), 1);
  QCOMPARE(banc.recus.size(), 1);
  // Three rows become two because the store in the server's answer was fed back to the section.
  QCOMPARE(banc.section->lignes().size(), 2);
  QVERIFY(!banc.section->findChild<QWidget*>(QStringLiteral("document_3101")));
}

void TestFichiersBanque::appuiLongSurVignette()
{
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* facade = banc.section->findChild<ImageProtegee*>(QStringLiteral("vignette_3111"));
  // Press without release: the form has to open while the button is still held down.
  QTest::mousePress(facade, Qt::LeftButton);
  QTRY_VERIFY(banc.formulaire());
  // The release that ends a long press must not also count as a click. The depth of 1 checked
  // further down shows that no picture page was opened.
  QTest::mouseRelease(facade, Qt::LeftButton);
  _FormulaireFichier* f = banc.formulaire();
  QCOMPARE(f->champNom()->texte(), QStringLiteral("Façade"));
  QCOMPARE(f->typeChoisi(), QStringLiteral("photo"));
  // Captures the whole panel when the form sits in a layer, and otherwise the form itself.
  capturer(Couche::de(f) ? Couche::de(f)->panneau() : static_cast<QWidget*>(f),
           QStringLiteral("fichiers_banque_formulaire"));
  // The form's own "Annuler" closes it with nothing.
  f->boutonAnnuler()->click();
  QTRY_VERIFY(!banc.formulaire());
  QCOMPARE(banc.navigateur->profondeur(), 1);
  QVERIFY(banc.recus.isEmpty());
  // The context menu is a long press too.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
  QApplication::sendEvent(facade, &menu);
  QTRY_VERIFY(banc.formulaire());
}

void TestFichiersBanque::ouvrirPhoto()
{
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  // Press and release follow at once, so this stays below the long-press time and opens the
  // picture.
  QTest::mouseClick(banc.section->findChild<ImageProtegee*>(QStringLiteral("vignette_3112")), Qt::LeftButton);
  QTRY_VERIFY(banc.fenetre.findChild<PhotoPleinEcran*>());
  PhotoPleinEcran* photo = banc.fenetre.findChild<PhotoPleinEcran*>();
  QCOMPARE(photo->titre(), QStringLiteral("vitrine.png"));
  QCOMPARE(photo->image()->url(), QStringLiteral("/api/v1/medias/magasins/3001/vitrine.png"));
  // The picture's page asks for the full width, unlike a page held to a reading column.
  QVERIFY(qobject_cast<PageTenzal*>(banc.navigateur->sommet())->pleineLargeur());
  QVERIFY(!banc.formulaire());
}

void TestFichiersBanque::ouvrirDocument_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("systemeOuvre");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("enregistre"); // the copy in Downloads, if any
  // The system accepts the file, so no copy is kept in Downloads and nothing is announced.
  QTest::newRow("pdf ouvert") << qint64(3101) << true << QString() << QString();
  // When no application takes the file, the user is told and a copy is kept in Downloads.
  QTest::newRow("pdf sans application")
      << qint64(3101) << false << QStringLiteral("Aucune application pour ouvrir plan.pdf : il est partagé.")
      << QStringLiteral("plan.pdf");
  // A type the system is never handed: saved to Downloads, no message.
  QTest::newRow("zip") << qint64(3102) << true << QString() << QStringLiteral("gabarits.zip");
  QTest::newRow("téléchargement échoué")
      << qint64(3103) << true << QStringLiteral("Introuvable.") << QString();
}

void TestFichiersBanque::ouvrirDocument()
{
  QFETCH(qint64, id);
  QFETCH(bool, systemeOuvre);
  QFETCH(QString, message);
  QFETCH(QString, enregistre);
  const QString telechargements = maison_.filePath(QStringLiteral("Telechargements"));
  // The temporary home lasts for the whole class, so a copy left by an earlier row would make this
  // one pass or fail wrongly.
  QDir(telechargements).removeRecursively();
  LanceurEnregistreur lanceur;
  lanceur.reponse = systemeOuvre;
  Banc banc(*tenzal_, magasin_, true);
  QVERIFY(banc.fenetre.montrer());
  QWidget* ligne = banc.section->findChild<QWidget*>(QStringLiteral("document_%1").arg(id));
  QTest::mouseClick(ligne, Qt::LeftButton, {}, QPoint(20, 10));
  // Without an expected message, the launcher's record is the sign that the work is done. That
  // includes the zip row, where the address given is not checked.
  if (!message.isEmpty())
    QTRY_COMPARE(dernierMessage(&banc.fenetre), message);
  else
    QTRY_VERIFY(!lanceur.ouverts.isEmpty());
  if (!enregistre.isEmpty()) {
    QTRY_VERIFY(QFile::exists(telechargements + u'/' + enregistre));
  } else {
    // entryList() is also empty when the folder does not exist, which is the case here after the
    // removal above unless something was saved.
    QCOMPARE(QDir(telechargements).entryList(QDir::Files), QStringList());
  }
  // True for the "pdf ouvert" row only.
  if (systemeOuvre && message.isEmpty() && enregistre.isEmpty()) {
    QCOMPARE(lanceur.ouverts.size(), 1);
    // The system receives the downloaded copy and not the server's address, and the copy keeps the
    // original file name.
    QVERIFY(lanceur.ouverts[0].isLocalFile());
    QCOMPARE(lanceur.ouverts[0].fileName(), QStringLiteral("plan.pdf"));
    QVERIFY(dernierMessage(&banc.fenetre).isEmpty());
  }
}

void TestFichiersBanque::captures()
{
  for (const QSize taille : {QSize(1280, 800), QSize(390, 780)}) {
    // Each size gets a new window, and the previous one is destroyed at the end of its turn.
    Banc banc(*tenzal_, magasin_, true, taille);
    QVERIFY(banc.fenetre.montrer());
    // Waits until no thumbnail is loading, so that the captures do not depend on timing. A failed
    // picture counts as settled, as two of them are meant to fail.
    for (ImageProtegee* v : banc.section->vignettes())
      QTRY_VERIFY(v->etat() != ImageProtegee::Etat::chargement);
    capturer(&banc.fenetre, taille.width() > 1000 ? QStringLiteral("fichiers_banque_bureau")
                                                  : QStringLiteral("fichiers_banque_etroit"));
  }
  // The read-only section is captured at the narrow size alone.
  Banc banc(*tenzal_, magasin_, false, {390, 780});
  QVERIFY(banc.fenetre.montrer());
  for (ImageProtegee* v : banc.section->vignettes())
    QTRY_VERIFY(v->etat() != ImageProtegee::Etat::chargement);
  capturer(&banc.fenetre, QStringLiteral("fichiers_banque_lecture_seule"));
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFichiersBanque)
#include "test_fichiers_banque.moc"
