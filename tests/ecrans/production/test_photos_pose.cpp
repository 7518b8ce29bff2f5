// The installation photos against the local server: what an upload sends and how its photo shows,
// the strips by point of sale, a failed upload and its retry, uploads blocking the finish, files
// refused, and the question asked before leaving with photos not sent.
#include "socle/navigation.h"
#include "ecrans/production/pose_commun.h"
#include "plateforme/photos.h"
#include "support/dialogues_test.h"
#include "support/multipart.h"
#include "widgets/image_protegee.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// For each part name the helper yields a pair: `first` is the file name sent and `second` the
// bytes. The checks read `second` for plain fields and both for the "fichier" part.
const auto parties = partiesMultipart;

// Counts requests as the server received them, so an upload shows here while its answer is still
// pending, and a failed try and its retry make two entries. Tests wait on this list for "sent" and
// on `envois()` for "answered and handled".
std::vector<RequeteRecue> envoisPhotos(ServeurTest& s, qint64 travail)
{
  return requetes(s, QStringLiteral("POST"), QStringLiteral("travaux/%1/photos/").arg(travail));
}

// The pick is answered by the files queued in DialoguesTest, so a test pushes them before calling
// this. A QVERIFY that fails here leaves this helper and not its caller, whose next check still
// runs.
void cliquerAjouter(EcranPose* e, const QString& bande)
{
  QWidget* b = trouver(e, bande);
  QVERIFY(b);
  QWidget* plus = trouver(b, QStringLiteral("ajouterPhoto"));
  QVERIFY(plus);
  QTest::mouseClick(plus, Qt::LeftButton);
}

QPushButton* boutonTerminer(EcranPose* e)
{
  return trouver<QPushButton>(e, QStringLiteral("terminerPose"));
}

// The tiles of queued uploads in a strip.
QList<QWidget*> tuilesEnvoi(EcranPose* e, const QString& bande)
{
  // A strip that is not found gives an empty list rather than a failed check, so callers compare
  // the size before or while using the tiles.
  QList<QWidget*> r;
  QWidget* b = trouver(e, bande);
  if (!b)
    return r;
  // Visibility is judged relative to the strip, which leaves hidden tiles out whatever the state
  // of the widgets above it.
  for (QWidget* w : b->findChildren<QWidget*>(QStringLiteral("envoi")))
    if (w->isVisibleTo(b))
      r << w;
  return r;
}

} // namespace

// One server serves the whole run and `init()` resets it before each test and each data row.
// Within a test the order matters: the files to pick and the scripted answers are set first, then
// the screen is opened, then a click starts the uploads.
class TestPhotosPose : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // A failure in `initTestCase()` makes Qt Test skip the test functions, so a missing font gives
    // this message instead of a series of layout failures.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  void init()
  {
    serveur_->reinitialiser();
    // The image cache is reached through static methods and outlives a screen. Without this, bytes
    // left by an earlier test could satisfy or spoil the cache checks below.
    ImageProtegee::viderCache();
  }

  void envoiEtMiseEnCache_data();
  void envoiEtMiseEnCache();
  void plusieursFichiersUnParUn();
  void envoiFiniApresUnChangementDUtilisateur();
  void echecPuisReessai();
  void envoiPourUnAutrePointBloqueLaFin();
  void fichierIllisible();
  void questionAvantDeQuitter_data();
  void questionAvantDeQuitter();
  void quitterSansFileNeDemandeRien();
  void bandesEtTuiles();
  void captureEnvoiEchoue();

private:
  std::unique_ptr<ServeurTest> serveur_;
};

// Each row gives the file picked, the whole name expected in the request and the first bytes
// expected. A JPEG starts with FF D8 FF and a PNG with 89 followed by "PNG".
void TestPhotosPose::envoiEtMiseEnCache_data()
{
  QTest::addColumn<QString>("fichier");
  QTest::addColumn<QString>("motifNom"); // the name sent, as a pattern
  QTest::addColumn<QByteArray>("signature");
  // The folder and the picked name are both dropped: the name sent is the moment, an underscore,
  // 13 digits and ".jpg".
  QTest::newRow("jpeg") << "C:\\Photos\\IMG_0001.JPG" << "apres_\\d{13}\\.jpg" << QByteArray("\xFF\xD8\xFF");
  // A PNG keeps its own name, capitals in the extension included, so its content has to be PNG
  // too.
  QTest::newRow("png gardé sous son nom") << "Vitrine.PNG" << "Vitrine\\.PNG" << QByteArray("\x89PNG");
  QTest::newRow("webp en jpeg") << "vitrine.webp" << "apres_\\d{13}\\.jpg" << QByteArray("\xFF\xD8\xFF");
}

void TestPhotosPose::envoiEtMiseEnCache()
{
  QFETCH(QString, fichier);
  QFETCH(QString, motifNom);
  QFETCH(QByteArray, signature);
  DialoguesTest dialogues;
  // The comparison is case-sensitive, so it is true for "Vitrine.PNG" and false for the two other
  // rows.
  const bool png = fichier.endsWith(QLatin1String(".PNG"));
  // The content is deliberately of the other format: "Vitrine.PNG" holds JPEG bytes, while
  // "IMG_0001.JPG" and "vitrine.webp" hold PNG bytes. The signature check further down can
  // therefore pass only if the bytes were converted to fit the name sent, not if they were passed
  // through.
  dialogues.images.push_back({FichierChoisi{fichier, imageDe({640, 480}, png ? "jpeg" : "png")}});
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  // Starting state: one of the two points has its photo and 12312 has none, which is what keeps
  // the finish disabled. The same three facts are checked again, reversed, at the end.
  QVERIFY(!e->aDesPhotosApres(12312));
  QVERIFY(!boutonTerminer(e)->isEnabled());
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("photosManquantes"))->text(),
           QStringLiteral("Ajoutez au moins une photo après pose pour : Yasmine Sousse."));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("legendePoints"))->text(), QStringLiteral("points de vente · 1 / 2 photographiés"));
  // The upload goes to the point selected at the time, so it is chosen before the click; the
  // "point_de_vente" part checked below must then be 12312.
  e->_choisirPoint(12312);
  cliquerAjouter(e, QStringLiteral("photosApres"));
  QTRY_COMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(1));
  // The request reaching the server is not enough: the queue empties once the answer has been
  // handled, and the checks on the stored photo need that.
  QTRY_VERIFY(e->envois().empty());
  QCOMPARE(dialogues.imagesPlusieurs, QList<bool>{true});
  const auto p = parties(envoisPhotos(*serveur_, 12301).front());
  QCOMPARE(p.at(QStringLiteral("moment")).second, QByteArray("apres"));
  QCOMPARE(p.at(QStringLiteral("point_de_vente")).second, QByteArray("12312"));
  const QString nom = p.at(QStringLiteral("fichier")).first;
  // The anchors make the pattern cover the whole name. `match()` accepts a match anywhere in the
  // text, so without them a name with a folder still in front would pass.
  QVERIFY2(QRegularExpression(QStringLiteral("^") + motifNom + QStringLiteral("$")).match(nom).hasMatch(), qPrintable(nom));
  const QByteArray octets = p.at(QStringLiteral("fichier")).second;
  QVERIFY(octets.startsWith(signature)); // the bytes match the name
  // The stored photo shows from the bytes sent, without a download.
  QTRY_VERIFY(e->aDesPhotosApres(12312));
  const QList<Photo> stockees = e->travailAffiche()->photosDuPoint(12312, u"apres");
  QCOMPARE(stockees.size(), 1);
  // The cache is keyed by the url the server gave to the stored photo. A missing entry becomes an
  // empty array, which cannot equal `octets`, already known to start with a signature.
  QCOMPARE(ImageProtegee::enCache(stockees.first().url).value_or(QByteArray()), octets);
  QTRY_COMPARE(trouver<_Photos>(e, QStringLiteral("photosApres"))->nombrePhotos(), 1);
  // Looks for a GET on the last segment of the url, the file's name: a download would have left
  // one.
  QVERIFY(requetes(*serveur_, QStringLiteral("GET"), stockees.first().url.section(u'/', -1)).empty());
  QVERIFY(boutonTerminer(e)->isEnabled());
  QVERIFY(!present(e, QStringLiteral("photosManquantes")));
  QCOMPARE(trouver<QLabel>(e, QStringLiteral("legendePoints"))->text(), QStringLiteral("points de vente · 2 / 2 photographiés"));
}

// An upload that ends after a logout and another user's login leaves nothing in that user's cache.
void TestPhotosPose::envoiFiniApresUnChangementDUtilisateur()
{
  DialoguesTest dialogues;
  dialogues.images.push_back({FichierChoisi{QStringLiteral("a.jpg"), imageDe({320, 240}, "jpeg")}});
  // The answer is held for 1200 ms so that the logout and the new login can take place while the
  // upload is open. Its url, "medias/pose/12399.jpg", is the key looked for in the cache
  // afterwards.
  serveur_->scripter(
      QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"delai\": 1200, \"statut\": 201, "
                 "\"json\": {\"id\": 12399, \"moment\": \"avant\", \"url\": \"medias/pose/12399.jpg\", "
                 "\"point_de_vente\": 12311}}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  e->_choisirPoint(12311);
  cliquerAjouter(e, QStringLiteral("photosAvant"));
  // The request must have left under the first user before the logout, or there would be no late
  // answer to test.
  QTRY_COMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(1));
  attendre(b.session->deconnecter());
  // Marks the place in the server's log where the new session starts. Requests before this index
  // belong to the first user and cannot justify an entry in the new user's cache.
  const std::size_t avantConnexion = serveur_->requetes().size();
  attendre(b.session->connecter(QStringLiteral("pose_bureau"),
                                QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  // The answer has come: the upload left the queue.
  QTRY_VERIFY_WITH_TIMEOUT(e->envois().empty(), 5000);
  QVERIFY(!ImageProtegee::enCache(QStringLiteral("medias/pose/12399.jpg")));
  // What the cache holds, the new user downloaded (the open page shows the job's photos again).
  const std::vector<RequeteRecue> recues = serveur_->requetes();
  // Checking the one url is not sufficient, since the bytes could have been kept under another
  // key. Each cached address must match a GET received after the mark; `recues` is a copy, so both
  // iterators stay on the same unchanging list.
  for (const QString& adresse : ImageProtegee::adressesEnCache()) {
    const bool telechargee = std::any_of(recues.begin() + std::ptrdiff_t(avantConnexion), recues.end(),
                                         [&](const RequeteRecue& r) {
                                           return r.methode == QLatin1String("GET") && r.chemin.endsWith(adresse);
                                         });
    QVERIFY2(telechargee, qPrintable(adresse));
  }
}

void TestPhotosPose::plusieursFichiersUnParUn()
{
  DialoguesTest dialogues;
  // One pick with two files, a JPEG and a PNG, so the two requests can be told apart by name: the
  // first is renamed "avant_…" and the second stays "b.png".
  dialogues.images.push_back({FichierChoisi{QStringLiteral("a.jpg"), imageDe({320, 240}, "jpeg")},
                              FichierChoisi{QStringLiteral("b.png"), imageDe({320, 240}, "png")}});
  // The first upload answers slowly: the second file waits for it.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"delai\": 600, \"statut\": 201, "
                                "\"json\": {\"id\": 12398, \"moment\": \"avant\", \"url\": \"medias/pose/12331.png\", "
                                "\"point_de_vente\": 12311}}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  cliquerAjouter(e, QStringLiteral("photosAvant"));
  // Two files were picked but one is in `envois()`: a file enters that list when its turn comes,
  // so the strip shows a single tile, marked as being sent.
  QTRY_COMPARE(e->envois().size(), std::size_t(1));
  QCOMPARE(e->enAttente(), 1);
  QCOMPARE(tuilesEnvoi(e, QStringLiteral("photosAvant")).size(), 1);
  QVERIFY(trouver(tuilesEnvoi(e, QStringLiteral("photosAvant")).first(), QStringLiteral("envoiEnCours")));
  QTRY_COMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(1));
  // The first answer is still on its way, and only its request is open: the second has not left.
  QCOMPARE(serveur_->etatScript().enCours, 1);
  QCOMPARE(reponsesOuvertes(QStringLiteral("/photos/")), 1);
  QCOMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(1)); // the second waits
  // The second request follows the first answer. The script has one entry, so this upload gets the
  // server's ordinary answer.
  QTRY_COMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(2));
  QTRY_VERIFY(e->envois().empty());
  QCOMPARE(e->enAttente(), 0);
  const auto envois = envoisPhotos(*serveur_, 12301);
  QVERIFY(parties(envois[0]).at(QStringLiteral("fichier")).first.startsWith(QStringLiteral("avant_")));
  QCOMPARE(parties(envois[1]).at(QStringLiteral("fichier")).first, QStringLiteral("b.png"));
  // The strip held one photo at opening, as `bandesEtTuiles` checks, and 2 are expected after the
  // two uploads, not 3; the first upload had only a scripted answer.
  QTRY_COMPARE(trouver<_Photos>(e, QStringLiteral("photosAvant"))->nombrePhotos(), 2);
}

void TestPhotosPose::echecPuisReessai()
{
  DialoguesTest dialogues;
  dialogues.images.push_back({FichierChoisi{QStringLiteral("sousse.jpg"), imageDe({320, 240}, "jpeg")}});
  // A single 413 is scripted: the first try fails and the retry is answered normally.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"statut\": 413, \"corps\": \"\"}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  e->_choisirPoint(12312);
  cliquerAjouter(e, QStringLiteral("photosApres"));
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Fichier trop volumineux."));
  // A failed upload stays in the queue with `echoue` set, keeping its bytes and name for the
  // retry.
  QTRY_VERIFY(e->envois().size() == 1 && e->envois().front().echoue);
  // A failed photo does not count, and the finish is refused while it waits.
  QVERIFY(!e->aDesPhotosApres(12312));
  QVERIFY(!boutonTerminer(e)->isEnabled());
  // Copied now because the entry leaves the queue once the retry succeeds.
  const QByteArray octets = e->envois().front().octets;
  const QString nom = e->envois().front().nom;
  // The disabled button cannot be clicked, so the method is called directly: it has to refuse by
  // itself, with a message and without any POST, whatever the button shows.
  attendre(e->_terminer());
  QCOMPARE(message(&b.fenetre), QStringLiteral("Attendez la fin de l’envoi des photos."));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("transitions/terminer_pose/")).empty());
  // Retry: the same bytes under the same name.
  const QList<QWidget*> tuiles = tuilesEnvoi(e, QStringLiteral("photosApres"));
  QCOMPARE(tuiles.size(), 1);
  auto* reessayer = trouver<QToolButton>(tuiles.first(), QStringLiteral("reessayerEnvoi"));
  QVERIFY(reessayer);
  QCOMPARE(reessayer->toolTip(), QStringLiteral("Réessayer l’envoi"));
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(e->envois().empty());
  const auto envois = envoisPhotos(*serveur_, 12301);
  // The failed try and its retry. A name built again for the retry would change its digits, which
  // the next check would catch.
  QCOMPARE(envois.size(), std::size_t(2));
  QCOMPARE(parties(envois[1]).at(QStringLiteral("fichier")).first, nom);
  QCOMPARE(parties(envois[1]).at(QStringLiteral("fichier")).second, octets);
  QTRY_VERIFY(boutonTerminer(e)->isEnabled());
  QTest::mouseClick(boutonTerminer(e), Qt::LeftButton);
  QTRY_COMPARE(e->panneau(), EcranPose::Panneau::termine);
}

void TestPhotosPose::envoiPourUnAutrePointBloqueLaFin()
{
  DialoguesTest dialogues;
  dialogues.images.push_back({FichierChoisi{QStringLiteral("sousse.jpg"), imageDe({320, 240}, "jpeg")}});
  // The answer takes 1500 ms, leaving time to change point and try to finish while the photo is on
  // its way.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"delai\": 1500, \"statut\": 201, "
                                "\"json\": {\"id\": 12399, \"moment\": \"apres\", \"url\": \"medias/pose/12334.png\", "
                                "\"point_de_vente\": 12312}}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  e->_choisirPoint(12312);
  cliquerAjouter(e, QStringLiteral("photosApres"));
  // The upload must be in the queue under 12312 before the selection moves back to 12311.
  QTRY_COMPARE(e->envois().size(), std::size_t(1));
  // Back on the first point: the upload is not in its strip, yet it is under way.
  e->_choisirPoint(12311);
  QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosApres"))->nombreEnvois(), 0);
  QVERIFY(e->aDesPhotosApres(12312)); // a photo being sent counts
  // Two rules meet here. A photo being sent counts for its point, unlike a failed one, so the
  // button is enabled; the click is still refused while the queue is not empty. Once the answer
  // has come, the same click finishes the installation.
  QVERIFY(boutonTerminer(e)->isEnabled());
  QTest::mouseClick(boutonTerminer(e), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Attendez la fin de l’envoi des photos."));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("transitions/terminer_pose/")).empty());
  QTRY_VERIFY(e->envois().empty());
  QTest::mouseClick(boutonTerminer(e), Qt::LeftButton);
  QTRY_COMPARE(e->panneau(), EcranPose::Panneau::termine);
}

void TestPhotosPose::fichierIllisible()
{
  DialoguesTest dialogues;
  // The name ends in ".jpg" but the content is plain text, so the refusal depends on the bytes.
  // The bad file comes first to show that it does not stop the one after it.
  dialogues.images.push_back({FichierChoisi{QStringLiteral("devis.jpg"), QByteArray("pas une image")},
                              FichierChoisi{QStringLiteral("ok.jpg"), imageDe({200, 100}, "jpeg")}});
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  cliquerAjouter(e, QStringLiteral("photosAvant"));
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("« devis.jpg » n’est pas une image lisible : ce fichier n’est pas envoyé."));
  // The readable file of the same pick still goes.
  QTRY_COMPARE(envoisPhotos(*serveur_, 12301).size(), std::size_t(1));
  // Both counts must reach zero: the refused file may not stay behind in the queue or among the
  // files still waiting, where it would hold up the finish or the exit.
  QTRY_VERIFY(e->envois().empty() && e->enAttente() == 0);
}

void TestPhotosPose::questionAvantDeQuitter_data()
{
  QTest::addColumn<QString>("par"); // "echap", "retour", "souris"
  QTest::addColumn<bool>("oui");
  QTest::newRow("Échap, rester") << "echap" << false;
  QTest::newRow("Échap, quitter") << "echap" << true;
  QTest::newRow("flèche retour, rester") << "retour" << false;
  QTest::newRow("flèche retour, quitter") << "retour" << true;
  QTest::newRow("bouton retour de la souris, quitter") << "souris" << true;
}

// Three ways out (Escape, the screen's back button, the mouse's back button) must ask the same
// question once, and the answer decides whether the screen closes.
void TestPhotosPose::questionAvantDeQuitter()
{
  QFETCH(QString, par);
  QFETCH(bool, oui);
  DialoguesTest dialogues;
  dialogues.images.push_back({FichierChoisi{QStringLiteral("a.jpg"), imageDe({320, 240}, "jpeg")},
                              FichierChoisi{QStringLiteral("b.jpg"), imageDe({320, 240}, "jpeg")}});
  // The answer is queued before the question is asked; `oui` means leave and lose the photos.
  dialogues.confirmations.push_back(oui);
  // The first upload fails; the second waits long enough to be asked about.
  serveur_->scripter(QByteArray("[{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}},"
                                "{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"delai\": 3000, \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}}]"));
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  // `e` dangles once the screen is destroyed, whereas the guarded pointer becomes null, which is
  // how the test sees that it closed.
  QPointer<EcranPose> garde(e);
  cliquerAjouter(e, QStringLiteral("photosApres"));
  // The second file joins the list after the first has failed, so a size of 2 means one failed
  // upload and one still open for up to 3000 ms. Both count as not sent, hence "2 photos" in the
  // question.
  QTRY_COMPARE(e->envois().size(), std::size_t(2));
  QVERIFY(e->envois().front().echoue);
  // Escape and the mouse's back button are sent to the route that holds the screen, not to the
  // screen itself.
  Route* route = routeDe(e);
  QVERIFY(route);
  if (par == QLatin1String("echap"))
    QTest::keyClick(route, Qt::Key_Escape);
  else if (par == QLatin1String("souris"))
    QTest::mouseClick(route, Qt::BackButton);
  else
    QTest::mouseClick(trouver(e, QStringLiteral("retourPose")), Qt::LeftButton);
  QTRY_COMPARE(dialogues.questions.size(), 1);
  QCOMPARE(dialogues.questions.first().texte,
           QStringLiteral("2 photos ne sont pas encore envoyées : elles seront perdues si vous quittez cette page."));
  if (oui) {
    QTRY_VERIFY(!garde);
    // The depth is 2 with the installation screen open, as the other branch checks, and 1 once it
    // has been removed.
    QCOMPARE(b.navigateur->profondeur(), 1);
  } else {
    // Lets pending events run first, so that a closing already under way would show before the
    // checks that the screen and its two uploads are still there.
    traiterEvenements();
    QVERIFY(garde);
    QCOMPARE(b.navigateur->profondeur(), 2);
    QCOMPARE(e->envois().size(), std::size_t(2));
  }
}

// With nothing in the queue the screen closes at once. No confirmation is queued, and the list of
// questions must stay empty.
void TestPhotosPose::quitterSansFileNeDemandeRien()
{
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  QPointer<EcranPose> garde(e);
  QTest::keyClick(routeDe(e), Qt::Key_Escape);
  QTRY_VERIFY(!garde);
  QVERIFY(dialogues.questions.isEmpty());
  // The singular wording is checked directly through the static method; `questionAvantDeQuitter`
  // covers the plural with 2.
  QCOMPARE(EcranPose::texteQuitter(1),
           QStringLiteral("1 photo n’est pas encore envoyée : elle sera perdue si vous quittez cette page."));
}

void TestPhotosPose::bandesEtTuiles()
{
  BancStock b(*serveur_, QStringLiteral("pose_poseur"));
  EcranPose* e = ouvrirPose(b, 12301);
  QVERIFY(e);
  auto* avant = trouver<_Photos>(e, QStringLiteral("photosAvant"));
  QCOMPARE(avant->titre(), QStringLiteral("1 · photos avant pose · Yasmine Lac"));
  QCOMPARE(avant->nombrePhotos(), 1);
  auto* image = trouver<ImageProtegee>(avant, QStringLiteral("photoStockee"));
  QCOMPARE(image->libelle(), QStringLiteral("Photo 1"));
  QCOMPARE(trouver(avant, QStringLiteral("ajouterPhoto"))->accessibleName(), QStringLiteral("Ajouter une photo"));
  QCOMPARE(trouver(avant, QStringLiteral("ajouterPhoto"))->size(), QSize(76, 76));
  QCOMPARE(trouver<_Photos>(e, QStringLiteral("photosApres"))->titre(), QStringLiteral("2 · photos après pose · Yasmine Lac"));
  // The point photographed carries the check, the other the empty circle.
  QVERIFY(trouver(trouver(e, QStringLiteral("point12311")), QStringLiteral("photographie")));
  QVERIFY(trouver(trouver(e, QStringLiteral("point12312")), QStringLiteral("aPhotographier")));
  // The first point is the one selected at opening, which is why the strips' titles above name
  // Yasmine Lac and why tests that pick no point send their photos to 12311.
  QCOMPARE(trouver(e, QStringLiteral("point12311"))->property("courant").toBool(), true);
  // A user who cannot add photos, on a strip without any: "Aucune photo."
  BancStock b2(*serveur_, QStringLiteral("pose_bureau"));
  EcranPose* lecteur = ouvrirPose(b2, 12301);
  QVERIFY(lecteur);
  // Point 12312 has no photo after installation at the start, so its strip is the one where the
  // empty text can show. The add tile must be absent from the whole screen.
  lecteur->_choisirPoint(12312);
  QVERIFY(present(trouver(lecteur, QStringLiteral("photosApres")), QStringLiteral("aucunePhoto")));
  QVERIFY(!present(lecteur, QStringLiteral("ajouterPhoto")));
  // The place is optional; a missing one becomes an empty text and fails the comparison.
  QCOMPARE(_ChoixPointDeVente::_lieu(lecteur->pointsDeVente().at(1)).value_or(QString()), QStringLiteral("Avenue Habib Bourguiba"));
}

void TestPhotosPose::captureEnvoiEchoue()
{
  DialoguesTest dialogues;
  // Two answers for one pass: an immediate failure, then one held for 3000 ms. The picture can
  // thus show a failed tile beside one being sent.
  const QByteArray echecs = "{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}},"
                            "{\"chemin\": \"/api/v1/travaux/12301/photos/\", \"delai\": 3000, \"statut\": 500, \"json\": {\"detail\": \"Panne.\"}}";
  // The pair is written twice, once for each width, because each upload uses up one scripted
  // answer: 2 files × 2 widths = 4.
  serveur_->scripter("[" + echecs + "," + echecs + "]");
  for (const int largeur : {1280, 900}) {
    // Each pass opens a new screen and picks again, so it needs its own pair of files in the
    // dialogs.
    dialogues.images.push_back({FichierChoisi{QStringLiteral("a.jpg"), imageDe({640, 480}, "jpeg")},
                                FichierChoisi{QStringLiteral("b.jpg"), imageDe({640, 480}, "jpeg")}});
    BancStock b(*serveur_, QStringLiteral("pose_poseur"), QSize(largeur, 1100));
    EcranPose* e = ouvrirPose(b, 12301);
    QVERIFY(e);
    e->_choisirPoint(12312);
    cliquerAjouter(e, QStringLiteral("photosApres"));
    QTRY_COMPARE(e->envois().size(), std::size_t(2));
    // A short pause before the picture, well within the 3000 ms during which the second upload
    // stays open.
    QTest::qWait(200);
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("pose_envois_%1").arg(largeur)).isEmpty());
  }
}

// The class carries Q_OBJECT and is defined in a .cpp file, so the output of moc has to be
// included after it; without that line its meta-object code would be missing at link time.
QTEST_MAIN(TestPhotosPose)
#include "test_photos_pose.moc"
