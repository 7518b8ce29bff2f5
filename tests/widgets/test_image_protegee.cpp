// Protected pictures against the local server's store files: the process-wide cache (first in,
// first out, emptied when the user changes), downloads with the token, the placeholders, the
// latest address winning, the decoding width, and the full-screen page.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/images_test.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"
#include "widgets/image_protegee.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The addresses come in two forms: relative to the API root here, and with the /api/v1/ prefix for
// vitrine. telechargementAvecJeton relies on that difference to check that both lead to the same
// folder, so keep one of each.
const QString facade = QStringLiteral("medias/magasins/3001/facade.jpg");
const QString vitrine = QStringLiteral("/api/v1/medias/magasins/3001/vitrine.png");
const QString tg = QStringLiteral("medias/magasins/3001/tg.jpg");
const QString disparue = QStringLiteral("medias/magasins/3001/disparue.jpg");
// Unlike disparue, this address must download with success and yield bytes that do not decode: the
// tests tell the two kinds of failure apart by erreur().
const QString corrompue = QStringLiteral("medias/magasins/3001/corrompue.jpg");

// Encodes a plain picture in memory, so a test can choose its exact size without a file. JPEG
// loses detail: compare the bytes or the size of the result, not its exact pixels.
QByteArray jpeg(int largeur, int hauteur, QColor couleur = Qt::darkCyan)
{
  QImage image(largeur, hauteur, QImage::Format_RGB32);
  image.fill(couleur);
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG", 82);
  return octets;
}

// Reads the expected bytes from the source tree. A file that can't be opened gives an empty array
// and no error here, so a wrong path shows up only in the comparison made by the caller.
QByteArray fixture(const QString& chemin)
{
  QFile f(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/fichiers/") + chemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window holding a navigator with a first page, as in the application.
struct Banc {
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  // Set by the builder passed to pousser, and used by image() as the parent of the views.
  QWidget* page = nullptr;

  Banc()
  {
    fenetre.poser(navigateur);
    // The builder captures this and writes page through it, so a Banc must stay where it was
    // built: neither copied nor moved.
    navigateur->pousser(new PageTenzal([this](QWidget* parent) {
      page = new QWidget(parent);
      return page;
    }));
  }
  // The pages above the first are closed and the posted events delivered in the body, while the
  // window still exists: fenetre is a member and is destroyed only once the body has ended.
  ~Banc()
  {
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // The view is a fixed square of 96 by 96, and that box decides the decoded sizes expected by the
  // tests. It needs its own show(): a child added to a window already visible stays hidden
  // otherwise. The page is its parent, so callers don't delete it.
  ImageProtegee* image(const QString& url, Ajustement ajustement = Ajustement::couvrir)
  {
    auto* v = new ImageProtegee(url, ajustement, QStringLiteral("photo"), page);
    v->setFixedSize(96, 96);
    v->show();
    return v;
  }
};

} // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so a row
// starts with a new client, a new session and an empty cache. Only the server lives through the
// whole run.
class TestImageProtegee : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // A failed check in initTestCase makes Qt Test skip the test functions, so a missing font
    // gives this one message instead of many failed comparisons.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    dureeNomAppareil() = 50;
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // The cache belongs to the process and would otherwise carry pictures from one test to the next.
  // The client comes first because the session and Tenzal are built on a reference to it. The
  // login comes last, so each test starts with a user signed in.
  void init()
  {
    ImageProtegee::viderCache();
    serveur_->reinitialiser();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // services() receives plain pointers; the unique_ptr members keep the ownership, which is why
    // cleanup() clears it before destroying them.
    services() = Services{session_.get(), tenzal_.get(), nullptr};
    attendre(
        session_->connecter(QStringLiteral("demo"), QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
  }
  // Order matters: the widgets go first, while the services they may use still exist, then the
  // global pointers are cleared, then the session and Tenzal are destroyed before the client they
  // refer to.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    services() = Services{};
    session_.reset();
    tenzal_.reset();
    client_.reset();
    ImageProtegee::viderCache();
  }

  void cachePremierEntrePremierSorti();
  void cacheRemettreNeDeplaceRien();
  void telechargementAvecJeton();
  void deuxVuesTelechargentDeuxFois();
  void remplacements_data();
  void remplacements();
  void ancienneImageGardee();
  void reponseTardiveIgnoree();
  void decodageTardifIgnore();
  void changementUtilisateur_data();
  void changementUtilisateur();
  void telechargementDuPrecedentNonGarde();
  void largeurDecodage_data();
  void largeurDecodage();
  void deuxCouleurs();
  void vueQuiGrandit();
  void appuiLong();
  void pleinEcran();
  void sourcePhoto();

private:
  // Counts the GET requests received whose path ends with fin, answered or not. Tests use it both
  // to check how many downloads took place and to wait until a delayed one has reached the server.
  // A leading slash in fin makes the whole file name match.
  int telechargementsDe(const QString& fin)
  {
    int n = 0;
    for (const RequeteRecue& r : serveur_->requetes())
      if (r.methode == QLatin1String("GET") && r.chemin.endsWith(fin))
        ++n;
    return n;
  }
  std::unique_ptr<ServeurTest> serveur_;
  // Declared before the session and Tenzal, which hold on to it: members are destroyed in reverse
  // order, so the client outlives them even without cleanup().
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

void TestImageProtegee::cachePremierEntrePremierSorti()
{
  // Fills the cache exactly to its limit, so the next new address has to push one out.
  for (int i = 1; i <= ImageProtegee::tailleCache; ++i)
    ImageProtegee::memoriser(QStringLiteral("medias/%1.jpg").arg(i), jpeg(40, 30));
  QCOMPARE(ImageProtegee::adressesEnCache().size(), 40);

  // The first one shown a moment ago, from the cache, without a request.
  Banc banc;
  // Reading entry 1 just before the overflow tells first in, first out from least recently used: a
  // cache that refreshed an entry on reading would drop 2 instead of 1.
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(QStringLiteral("medias/1.jpg"));
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::image);
  QCOMPARE(vue->telechargements(), 0);

  // The 41st address pushes out medias/1.jpg: the list still has 40 entries and now runs from 2 to
  // 41.
  ImageProtegee::memoriser(QStringLiteral("medias/41.jpg"), jpeg(40, 30));
  const QStringList adresses = ImageProtegee::adressesEnCache();
  QCOMPARE(adresses.size(), 40);
  QCOMPARE(adresses.first(), QStringLiteral("medias/2.jpg"));
  QCOMPARE(adresses.last(), QStringLiteral("medias/41.jpg"));
  QVERIFY(!ImageProtegee::enCache(QStringLiteral("medias/1.jpg")));
  // The picture already shown stays shown.
  QCOMPARE(vue->etat(), ImageProtegee::Etat::image);
}

void TestImageProtegee::cacheRemettreNeDeplaceRien()
{
  // The bytes are just "1", "2" and "3": the cache stores what it is given without decoding it.
  for (int i = 1; i <= 3; ++i)
    ImageProtegee::memoriser(QStringLiteral("medias/%1.jpg").arg(i), QByteArray::number(i));
  // The bytes are replaced but the place in the queue is kept: 1 stays first, so it is still the
  // next to leave.
  ImageProtegee::memoriser(QStringLiteral("medias/1.jpg"), QByteArrayLiteral("nouveau"));
  QCOMPARE(ImageProtegee::adressesEnCache(),
           (QStringList{QStringLiteral("medias/1.jpg"), QStringLiteral("medias/2.jpg"),
                        QStringLiteral("medias/3.jpg")}));
  QCOMPARE(ImageProtegee::enCache(QStringLiteral("medias/1.jpg")),
           std::optional(QByteArrayLiteral("nouveau")));
  // Full: putting a known address again evicts nothing.
  for (int i = 4; i <= 40; ++i)
    ImageProtegee::memoriser(QStringLiteral("medias/%1.jpg").arg(i), QByteArray::number(i));
  // With 40 entries, writing 2 again must not count as an arrival. If it did, 1 would be pushed
  // out and the first address would no longer be medias/1.jpg.
  ImageProtegee::memoriser(QStringLiteral("medias/2.jpg"), QByteArrayLiteral("encore"));
  QCOMPARE(ImageProtegee::adressesEnCache().size(), 40);
  QCOMPARE(ImageProtegee::adressesEnCache().first(), QStringLiteral("medias/1.jpg"));
}

void TestImageProtegee::telechargementAvecJeton()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* a = banc.image(facade);
  ImageProtegee* b = banc.image(vitrine);
  // Checked before the event loop runs again, so no answer can have been handled yet.
  QCOMPARE(a->etat(), ImageProtegee::Etat::chargement);
  QTRY_COMPARE(a->etat(), ImageProtegee::Etat::image);
  QTRY_COMPARE(b->etat(), ImageProtegee::Etat::image);
  // The view keeps the bytes as downloaded, not a new encoding of the decoded picture, so they can
  // be compared with the file itself.
  QCOMPARE(a->octets(), fixture(QStringLiteral("magasins/3001/facade.jpg")));
  // The cache key is the address as the view received it, here with its prefix.
  QCOMPARE(ImageProtegee::enCache(vitrine),
           std::optional(fixture(QStringLiteral("magasins/3001/vitrine.png"))));
  for (const RequeteRecue& r : serveur_->requetes())
    if (r.chemin.contains(QLatin1String("medias/")))
      QVERIFY2(r.entete(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer ")),
               qPrintable(r.chemin));
  // Both forms of address reach the same folder of the server.
  QCOMPARE(telechargementsDe(QStringLiteral("/api/v1/medias/magasins/3001/facade.jpg")), 1);
  QCOMPARE(telechargementsDe(QStringLiteral("/api/v1/medias/magasins/3001/vitrine.png")), 1);

  // Cached now: a new view shows it at once.
  ImageProtegee* c = banc.image(facade);
  QTRY_COMPARE(c->etat(), ImageProtegee::Etat::image);
  // The view's own counter and the server's log are both checked: the first shows that this view
  // asked for nothing, the second that nobody else asked on its behalf.
  QCOMPARE(c->telechargements(), 0);
  QCOMPARE(telechargementsDe(QStringLiteral("facade.jpg")), 1);
}

void TestImageProtegee::deuxVuesTelechargentDeuxFois()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  // Both views are created before any answer, so neither finds the picture in the cache. Downloads
  // under way are not shared: the server sees two requests, and the second answer is stored under
  // the same key, which leaves one entry.
  ImageProtegee* a = banc.image(tg);
  ImageProtegee* b = banc.image(tg);
  QTRY_COMPARE(a->etat(), ImageProtegee::Etat::image);
  QTRY_COMPARE(b->etat(), ImageProtegee::Etat::image);
  QCOMPARE(telechargementsDe(QStringLiteral("/tg.jpg")), 2);
  QCOMPARE(ImageProtegee::adressesEnCache(), QStringList{tg});
}

void TestImageProtegee::remplacements_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("erreur"); // the download failed (else: the bytes are not a picture)
  QTest::newRow("404") << disparue << true;
  QTest::newRow("pas une image") << corrompue << false;
  QTest::newRow("adresse vide") << QString() << true;
}

void TestImageProtegee::remplacements()
{
  QFETCH(QString, url);
  QFETCH(bool, erreur);
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(url);
  // Both kinds of failure end in the state erreur; only erreur() separates a failed download,
  // true, from bytes that don't decode, false. An empty address counts as a failed download.
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::erreur);
  QCOMPARE(vue->erreur(), erreur);
  QVERIFY(vue->image().isNull());
  // Lets pending events run first, so that a message bar opened by one of them would be found by
  // the next check. A picture that fails must show its placeholder without a message.
  QCoreApplication::processEvents();
  QVERIFY(banc.fenetre.findChildren<BarreMessage*>().isEmpty());
  capturer(vue, QStringLiteral("image_protegee_") +
                    QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
}

void TestImageProtegee::ancienneImageGardee()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(facade);
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::image);
  const QByteArray avant = vue->octets();

  // The delay keeps the new picture away long enough to see what the view shows in the meantime.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet(
      {{"chemin", "/api/v1/medias/magasins/3001/tg.jpg"},
       {"delai", 400},
       {"corps_b64", QString::fromLatin1(fixture(QStringLiteral("magasins/3001/tg.jpg")).toBase64())},
       {"type", "image/jpeg"}})}));
  vue->definirUrl(tg);
  // Changing the address doesn't bring back the state chargement when a picture is already shown:
  // the old one stays, with its bytes, until the new one is ready.
  QCOMPARE(vue->etat(), ImageProtegee::Etat::image);
  QCOMPARE(vue->octets(), avant);
  QTRY_COMPARE(vue->octets(), fixture(QStringLiteral("magasins/3001/tg.jpg")));

  // A failed address keeps the picture shown too.
  vue->definirUrl(disparue);
  // Waits on erreur() because the state doesn't change here: it was image before the failure and
  // still is after it.
  QTRY_VERIFY(vue->erreur());
  QCOMPARE(vue->etat(), ImageProtegee::Etat::image);
  QCOMPARE(vue->octets(), fixture(QStringLiteral("magasins/3001/tg.jpg")));
  // Bytes that are not a picture show the broken-image placeholder.
  vue->definirUrl(corrompue);
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::erreur);
}

void TestImageProtegee::reponseTardiveIgnoree()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  // A picture different from the server's own facade.jpg, so that finding these bytes in the cache
  // proves they came from the delayed answer.
  const QByteArray lent = jpeg(64, 48, Qt::red);
  serveur_->scripter(
      json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/medias/magasins/3001/facade.jpg"},
                                              {"delai", 500},
                                              {"corps_b64", QString::fromLatin1(lent.toBase64())},
                                              {"type", "image/jpeg"}})}));
  ImageProtegee* vue = banc.image(facade);
  // The address must change while the first download is under way, so wait until the server has
  // received the request.
  QTRY_COMPARE(telechargementsDe(QStringLiteral("facade.jpg")), 1);
  vue->definirUrl(tg);
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::image);
  QCOMPARE(vue->octets(), fixture(QStringLiteral("magasins/3001/tg.jpg")));
  // The older answer arrives later: it fills the cache, not the view.
  QTRY_VERIFY(ImageProtegee::enCache(facade).has_value());
  QCOMPARE(*ImageProtegee::enCache(facade), lent);
  // Gives a late update of the view the chance to happen before checking that there was none.
  QCoreApplication::processEvents();
  QCOMPARE(vue->octets(), fixture(QStringLiteral("magasins/3001/tg.jpg")));
  QCOMPARE(vue->url(), tg);
}

void TestImageProtegee::decodageTardifIgnore()
{
  // A large picture decoded off the UI thread, then at once a small one: the large one ends last.
  ImageProtegee::memoriser(QStringLiteral("medias/grande.jpg"), jpeg(2400, 1800));
  // 80 by 60 fits in the 96 by 96 box and pictures are never enlarged, so the final size alone
  // tells which of the two was kept.
  ImageProtegee::memoriser(QStringLiteral("medias/petite.jpg"), jpeg(80, 60));
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(QStringLiteral("medias/grande.jpg"), Ajustement::contenir);
  // Called without returning to the event loop, so the result of the first decoding can't have
  // been delivered before the address changes.
  vue->definirUrl(QStringLiteral("medias/petite.jpg"));
  // Waiting for the pool ends the work of the threads, but their results still reach the view
  // through the event loop. Hence the two steps that follow, without which a late large picture
  // could go unnoticed.
  QThreadPool::globalInstance()->waitForDone();
  QTRY_VERIFY(!vue->decodageEnCours());
  QCoreApplication::processEvents();
  QCOMPARE(vue->image().size(), QSize(80, 60));
  QCOMPARE(vue->url(), QStringLiteral("medias/petite.jpg"));
}

void TestImageProtegee::changementUtilisateur_data()
{
  QTest::addColumn<QString>("comment");
  QTest::newRow("déconnexion") << QStringLiteral("deconnexion");
  QTest::newRow("expiration") << QStringLiteral("expiration");
  QTest::newRow("autre utilisateur") << QStringLiteral("autre");
  QTest::newRow("même utilisateur rafraîchi") << QStringLiteral("rafraichir");
}

void TestImageProtegee::changementUtilisateur()
{
  QFETCH(QString, comment);
  // Stored after the login made by init(), so the entry belongs to the user signed in when the
  // change happens.
  ImageProtegee::memoriser(facade, fixture(QStringLiteral("magasins/3001/facade.jpg")));
  QVERIFY(ImageProtegee::enCache(facade));
  bool garde = false;
  if (comment == QLatin1String("deconnexion")) {
    attendre(session_->deconnecter());
  } else if (comment == QLatin1String("expiration")) {
    // The 401 on the user's own address makes rafraichir() throw and leaves the session without a
    // user, which must empty the cache just as a logout does.
    serveur_->scripter(json::Ecrit::liste(
        {json::Ecrit::objet({{"chemin", "/api/v1/moi/"},
                             {"statut", 401},
                             {"json", json::Ecrit::objet({{"detail", "Jeton expiré."}})}})}));
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(session_->rafraichir()));
    QVERIFY(!session_->moi());
  } else if (comment == QLatin1String("autre")) {
    // Signs in over the current session, without a logout in between: the change of user alone
    // must empty the cache.
    attendre(session_->connecter(QStringLiteral("imprimeur"),
                                 QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    QCOMPARE(session_->moi()->username, QStringLiteral("imprimeur"));
  } else {
    // The same user comes back, so this is the one case where the cache has to survive.
    attendre(session_->rafraichir());
    garde = true;
  }
  QCOMPARE(ImageProtegee::enCache(facade).has_value(), garde);
  QCOMPARE(ImageProtegee::adressesEnCache().isEmpty(), !garde);
}

void TestImageProtegee::telechargementDuPrecedentNonGarde()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet(
      {{"chemin", "/api/v1/medias/magasins/3001/facade.jpg"},
       {"delai", 500},
       {"corps_b64", QString::fromLatin1(fixture(QStringLiteral("magasins/3001/facade.jpg")).toBase64())},
       {"type", "image/jpeg"}})}));
  ImageProtegee* vue = banc.image(facade);
  // The logout must fall between the request and its answer; leaving earlier or later would test
  // something else.
  QTRY_COMPARE(telechargementsDe(QStringLiteral("facade.jpg")), 1);
  attendre(session_->deconnecter());
  // The answer fetched under the previous user's token arrives after the logout.
  QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::image);
  // Checked only once the picture is shown. Before that, an empty cache would merely mean that the
  // answer had not arrived. The view may show the picture, but it must not be kept for the next
  // user.
  QVERIFY(ImageProtegee::adressesEnCache().isEmpty());
}

void TestImageProtegee::deuxCouleurs()
{
  // A thumbnail of a two-colour picture keeps its colours (Qt's own scaled read dots it in black
  // and white).
  const QImage image = ImageProtegee::decoder(deuxCouleursPng({800, 600}), ImageProtegee::largeurDecodage,
                                              QSize(96, 96), Ajustement::couvrir);
  QCOMPARE(image.size(), QSize(128, 96));
  for (const QPoint point : {QPoint(64, 48), QPoint(100, 10), QPoint(127, 95)})
    QVERIFY2(proches(image.pixelColor(point), QColor(135, 206, 235)),
             qPrintable(image.pixelColor(point).name()));
  QVERIFY2(proches(image.pixelColor(4, 48), QColor(20, 30, 80)), qPrintable(image.pixelColor(4, 48).name()));
}

void TestImageProtegee::largeurDecodage_data()
{
  QTest::addColumn<QByteArray>("format");
  QTest::addColumn<QSize>("source");
  QTest::addColumn<QSize>("boite");
  // Carried as an int and turned back into an Ajustement by the test.
  QTest::addColumn<int>("ajustement");
  QTest::addColumn<QSize>("attendu");
  const int couvrir = int(Ajustement::couvrir);
  const int contenir = int(Ajustement::contenir);
  const QByteArray jpg("JPG");
  const QByteArray png("PNG");
  // Without a box only the width limit applies: 2400 comes down to 1200, and the height follows.
  QTest::newRow("photo du sélecteur, sans boîte")
      << jpg << QSize(2400, 1800) << QSize() << contenir << QSize(1200, 900);
  // The limit is on the width alone, so a portrait may be taller than 1200: 1800 by 2400 becomes
  // 1200 by 1600.
  QTest::newRow("portrait, sans boîte")
      << jpg << QSize(1800, 2400) << QSize() << contenir << QSize(1200, 1600);
  QTest::newRow("petite, jamais agrandie")
      << jpg << QSize(800, 600) << QSize(1920, 1080) << contenir << QSize(800, 600);
  // JPEG: the next eighth up of its own size.
  QTest::newRow("vignette jpeg") << jpg << QSize(2400, 1800) << QSize(96, 96) << couvrir << QSize(300, 225);
  QTest::newRow("vignette jpeg portrait")
      << jpg << QSize(1800, 2400) << QSize(96, 96) << couvrir << QSize(225, 300);
  // Fitting 1280 by 700 needs about 933 by 700. Three eighths give 900 by 675, too small, so four
  // eighths are taken: 1200 by 900.
  QTest::newRow("plein écran jpeg") << jpg << QSize(2400, 1800) << QSize(1280, 700) << contenir
                                    << QSize(1200, 900);
  // The box needs a ratio of 0.3, so three eighths: 1500 by 1125. That is over the width limit,
  // which brings it down to 1200 by 900.
  QTest::newRow("jpeg plus large, plafonné")
      << jpg << QSize(4000, 3000) << QSize(1280, 900) << contenir << QSize(1200, 900);
  // Other formats: exactly what the box needs.
  QTest::newRow("vignette png") << png << QSize(2400, 1800) << QSize(96, 96) << couvrir << QSize(128, 96);
  // The exact width is 933.3, rounded up to 934 so the picture is never short of the box; the
  // height follows as 700.5, rounded to 701.
  QTest::newRow("plein écran png") << png << QSize(2400, 1800) << QSize(1280, 700) << contenir
                                   << QSize(934, 701);
  // The box is larger than the source, which would allow its full 2400, but the width limit still
  // applies.
  QTest::newRow("png large, plafonné")
      << png << QSize(2400, 1800) << QSize(2560, 1900) << contenir << QSize(1200, 900);
}

void TestImageProtegee::largeurDecodage()
{
  QFETCH(QByteArray, format);
  QFETCH(QSize, source);
  QFETCH(QSize, boite);
  QFETCH(int, ajustement);
  QFETCH(QSize, attendu);
  QImage dessin(source, QImage::Format_RGB32);
  dessin.fill(Qt::darkCyan);
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QVERIFY(dessin.save(&tampon, format.constData()));
  const QImage image =
      ImageProtegee::decoder(octets, ImageProtegee::largeurDecodage, boite, Ajustement(ajustement));
  QCOMPARE(image.size(), attendu);
  // Unreadable or empty bytes give a null image, and this is what leads a view to the broken-image
  // placeholder.
  QVERIFY(ImageProtegee::decoder(QByteArrayLiteral("pas une image")).isNull());
  QVERIFY(ImageProtegee::decoder({}).isNull());
}

void TestImageProtegee::vueQuiGrandit()
{
  ImageProtegee::memoriser(QStringLiteral("medias/grande.jpg"), jpeg(2400, 1800));
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(QStringLiteral("medias/grande.jpg"));
  // The sizes below assume one picture pixel per widget unit; on a denser screen the same box
  // would call for a larger decoding.
  QCOMPARE(vue->devicePixelRatioF(), 1.0);
  QTRY_COMPARE(vue->image().size(), QSize(300, 225));
  // While the larger one is decoded, the smaller one stays.
  vue->setFixedSize(500, 375);
  QCOMPARE(vue->image().size(), QSize(300, 225));
  QTRY_COMPARE(vue->image().size(), QSize(600, 450));
  // Larger than the source itself, so the width limit decides.
  vue->setFixedSize(3000, 2250);
  QTRY_COMPARE(vue->image().width(), ImageProtegee::largeurDecodage);
  // Smaller again: nothing decoded.
  vue->setFixedSize(96, 96);
  // Checked directly, without waiting: shrinking must not even start a decoding, and the larger
  // picture already in memory is kept.
  QVERIFY(!vue->decodageEnCours());
  QCOMPARE(vue->image().width(), ImageProtegee::largeurDecodage);
}

void TestImageProtegee::appuiLong()
{
  ImageProtegee::memoriser(tg, fixture(QStringLiteral("magasins/3001/tg.jpg")));
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ImageProtegee* vue = banc.image(tg);
  int touches = 0;
  int longs = 0;
  connect(vue, &ImageProtegee::touche, vue, [&] { ++touches; });
  QTest::mouseClick(vue, Qt::LeftButton);
  QCOMPARE(touches, 1);
  // No long press before one is connected: the context menu goes to the parent.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
  QApplication::sendEvent(vue, &menu);
  QVERIFY(!menu.isAccepted());
  // From this connection on, the view handles long presses and accepts the context menu.
  connect(vue, &ImageProtegee::appuiLong, vue, [&] { ++longs; });
  QTest::mousePress(vue, Qt::LeftButton);
  // The button is still down: the wait runs the event loop until the press has lasted long enough,
  // so the signal comes before the release.
  QTRY_COMPARE(longs, 1);
  QTest::mouseRelease(vue, Qt::LeftButton);
  // Still 1: a release that ends a long press must not count as a touch as well.
  QCOMPARE(touches, 1);
  // A new event rather than the first one reused, whose accepted flag was already changed. The
  // context menu counts as a long press at once, without any delay.
  QContextMenuEvent menu2(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
  QApplication::sendEvent(vue, &menu2);
  QCOMPARE(longs, 2);
}

void TestImageProtegee::pleinEcran()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  ouvrirPhotoPleinEcran(banc.page, facade, QStringLiteral("Façade"));
  auto* page = qobject_cast<PageTenzal*>(banc.navigateur->sommet());
  QVERIFY(page);
  QVERIFY(page->pleineLargeur());
  auto* photo = banc.fenetre.findChild<PhotoPleinEcran*>();
  QVERIFY(photo);
  QCOMPARE(photo->titre(), QStringLiteral("Façade"));
  QCOMPARE(photo->image()->ajustement(), Ajustement::contenir);
  QTRY_COMPARE(photo->image()->etat(), ImageProtegee::Etat::image);
  // The wheel and mouse events go to this inner widget, found by its object name, and not to the
  // page.
  QWidget* vue = photo->findChild<QWidget*>(QStringLiteral("visionneuse"));
  QVERIFY(vue);
  // The positions and the expected width below are computed from its size, so the layout must have
  // been done.
  QTRY_VERIFY(vue->width() > 0);
  capturer(photo, QStringLiteral("photo_plein_ecran"));

  // Zoom by the wheel, never beyond five times nor under one.
  for (int i = 0; i < 20; ++i) {
    QWheelEvent molette(QPointF(vue->width() / 2.0, vue->height() / 2.0), vue->mapToGlobal(QPointF(0, 0)), {},
                        QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vue, &molette);
  }
  QCOMPARE(photo->zoom(), PhotoPleinEcran::zoomMaximal);
  // Zooming enlarges the widget to five times the viewer's width, while the decoded picture stays
  // within the width limit.
  QCOMPARE(photo->image()->width(), qRound(vue->width() * 5.0));
  QVERIFY(photo->image()->image().width() <= ImageProtegee::largeurDecodage);
  // Dragging pans within the picture.
  const QPointF avant = photo->decalage();
  QTest::mousePress(vue, Qt::LeftButton, {}, QPoint(200, 200));
  // Built by hand to carry the left button as held during the move. From (200, 200) to (260, 230)
  // the offset must change by exactly (60, 30).
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(260, 230), vue->mapToGlobal(QPointF(260, 230)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vue, &deplacement);
  QTest::mouseRelease(vue, Qt::LeftButton, {}, QPoint(260, 230));
  QCOMPARE(photo->decalage(), avant + QPointF(60, 30));
  capturer(photo, QStringLiteral("photo_plein_ecran_zoom"));
  // Below one the zoom is brought back to 1, and the offset returns to zero: the picture fits
  // again and there is nothing left to pan.
  photo->definirZoom(0.2);
  QCOMPARE(photo->zoom(), 1.0);
  QCOMPARE(photo->decalage(), QPointF(0, 0));

  // The back button closes the page; Escape too.
  photo->findChild<QToolButton*>(QStringLiteral("retour"))->click();
  QTRY_COMPARE(banc.navigateur->profondeur(), 1);
  ouvrirPhotoPleinEcran(banc.page, facade, QStringLiteral("Façade"));
  QCOMPARE(banc.navigateur->profondeur(), 2);
  // Looked up again from the top page: the earlier pointer belongs to the page that was just
  // closed.
  photo = banc.navigateur->sommet()->findChild<PhotoPleinEcran*>();
  QVERIFY(photo);
  QTest::keyClick(photo, Qt::Key_Escape);
  QTRY_COMPARE(banc.navigateur->profondeur(), 1);
}

void TestImageProtegee::sourcePhoto()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  std::optional<SourcePhoto> source;
  bool finie = false;
  // The continuation writes to locals by reference, which works here because the answer is already
  // there and it runs before then() returns.
  choisirSourcePhoto(banc.page).then([&](std::optional<SourcePhoto> s) {
    source = s;
    finie = true;
  });
  // Answered at once, without a question.
  QVERIFY(finie);
  QCOMPARE(source, std::optional(SourcePhoto::fichier));
  // No page was pushed to ask the question: only the first one is there.
  QCOMPARE(banc.navigateur->profondeur(), 1);
}

// Supplies main() with a QApplication, which widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestImageProtegee)
#include "test_image_protegee.moc"
