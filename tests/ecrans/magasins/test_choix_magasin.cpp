// The store chooser against the local server's store fixtures, pushed on a navigator and awaited as
// the work-order form does; the store vocabulary and the list rows.
#include "api/client.h"
#include "api/tenzal.h"
#include "ecrans/magasins/choix_magasin.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/magasins/reprise_mobilier.h"
#include "ecrans/vehicules/vehicules.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/serveur_test.h"
#include "widgets/communs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Reads a store summary from a JSON literal through the same reader the screens' data goes
// through. The parsed document is a temporary that lasts until the end of this expression, so the
// record is built while its root is still valid.
MagasinResume resume(const QByteArray& texte)
{
  return MagasinResume::json(json::Document::analyser(texte).racine());
}

// Same route as resume() for one piece of furniture. Keys left out of the literal stand for
// dimensions not measured, which the tests of cotes() rely on.
MobilierMagasin piece(const QByteArray& texte)
{
  return MobilierMagasin::json(json::Document::analyser(texte).racine());
}

// Gives the ids in the order of lignes(). During a search lignes() holds just the rows that match,
// so this list is what the user sees, without the brand headings.
QList<qint64> ids(ListeMagasins* liste)
{
  QList<qint64> r;
  for (LigneMagasin* l : liste->lignes())
    r << l->magasin().id;
  return r;
}

// A window holding a navigator with a first page, the way the form sits in the application.
struct Banc {
  // Declared first, so it is built before the constructor body uses it and destroyed last, after
  // the destructor body has closed the pages.
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;

  Banc()
  {
    fenetre.poser(navigateur);
    // This page takes depth 1. The chooser is then pushed at depth 2, and a return to depth 1
    // shows that it has closed.
    navigateur->pousser(new PageTenzal([](QWidget* parent) { return new QWidget(parent); }));
  }
  // A page left open is closed, so that whoever awaits it resumes before the window goes.
  ~Banc()
  {
    // Closing the chooser is what ends a pending choisirMagasin(). Tests that stop while it is
    // still open count on this line.
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents(); // the awaiting side resumes from a queued call
  }
  // Looked up on each call rather than stored: the result is null before the page is pushed and
  // again once it has gone.
  EcranChoixMagasin* ecran() const { return fenetre.findChild<EcranChoixMagasin*>(); }
  // True once the screen exists, its list is built and no load is running. The tests run in this
  // order so that a null screen stops the expression before it is dereferenced, which lets
  // QTRY_VERIFY poll it from the start.
  bool charge() const { return ecran() && ecran()->liste() && !ecran()->chargeur()->etat().chargement; }
};

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)

class TestChoixMagasin : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this once. If a check fails here, no test is run. The server started here serves
  // the whole class, and init() puts it back to its first state.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Runs before each test and before each data row, so a row never sees the data, scripted answers
  // or session of the one before.
  void init()
  {
    serveur_->reinitialiser();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    // Logs in as the demo account. The password comes from the environment; qgetenv() gives an
    // empty array when the variable is not set, and the login is then sent with an empty password.
    const json::Document connexion = attendre(client_->post(
        QStringLiteral("auth/connexion/"),
        json::Ecrit::objet({{"identifiant", "demo"},
                            {"mot_de_passe", QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))}})));
    // The token goes on the client before Tenzal is built on that same client, so both the tests
    // and the screens work in the logged-in session.
    client_->jeton = connexion["jeton"].texte();
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // choisirMagasin() receives just a navigator and a client id, so the API object is made
    // available through this global. It has to be set before a screen is pushed.
    services() = Services{nullptr, tenzal_.get(), nullptr};
  }
  void cleanup()
  {
    // Remaining windows go first, while the services they may still use exist. The loop walks the
    // list returned by the call, not the live set of windows, so deleting inside it does not
    // disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    // The global holds a bare pointer to tenzal_, so it is emptied before the object behind it is
    // freed.
    services() = Services{};
    // Tenzal was built on the client and is therefore released before it.
    tenzal_.reset();
    client_.reset();
  }

  // Qt Test runs these slots in the order of declaration. A slot whose name ends in _data supplies
  // the rows of the test with the same stem, and that test runs once per row.
  void vocabulaire();
  void recherche_data();
  void recherche();
  void lignes_data();
  void lignes();
  void carteDuMagasin();
  void champDeRecherche();

  void listeSansReseau_data();
  void listeSansReseau();
  void reseauDuClient();
  void choix_data();
  void choix();
  void sortieSansChoix_data();
  void sortieSansChoix();
  void premierChargementEchoue();
  void rechargementGardeRechercheEtReseau();
  void lignesGardeesPendantLaRecherche();
  void choixPuisReprise();

private:
  // Members are destroyed in reverse order, so the API object goes before its client and the
  // client before the server, even when cleanup() has not run.
  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Tenzal> tenzal_;
};

// Known codes give their French label or short form. A code the vocabulary does not know, such as
// "kiosque" or "borne", comes back unchanged, so a new server value still shows something.
void TestChoixMagasin::vocabulaire()
{
  QCOMPARE(libelleFormat(QStringLiteral("proximite")), QStringLiteral("Magasin de proximité"));
  QCOMPARE(libelleFormat(QStringLiteral("agence")), QStringLiteral("Agence d’un client"));
  QCOMPARE(libelleFormat(QStringLiteral("kiosque")), QStringLiteral("kiosque"));
  QCOMPARE(sigleMobilier(QStringLiteral("ac")), QStringLiteral("AC"));
  QCOMPARE(sigleMobilier(QStringLiteral("mur")), QStringLiteral("Mur"));
  QCOMPARE(sigleMobilier(QStringLiteral("borne")), QStringLiteral("borne"));
  const MobilierMagasin tg =
      piece(R"({"id": 1, "type": "tg", "fronton_largeur_cm": 120, "fronton_hauteur_cm": 40.5})");
  const QStringList cles{QStringLiteral("fronton_largeur_cm"), QStringLiteral("fronton_hauteur_cm"),
                         QStringLiteral("fronton_profondeur_cm")};
  // One figure for each key, in the order of the keys: 120 stays whole, 40.5 takes a decimal
  // comma, and the depth, absent from the literal, becomes "?".
  QCOMPARE(cotes(tg, cles), std::optional<QString>(QStringLiteral("120 × 40,5 × ? cm")));
  // With none of the keys measured there is no text at all, not "? × ? cm". Callers can then
  // choose their own wording.
  QCOMPARE(cotes(tg, {QStringLiteral("bas_largeur_cm"), QStringLiteral("bas_hauteur_cm")}), std::nullopt);
  // Normalising lowers the case and strips accents, but not everywhere: the next case shows that Œ
  // becomes œ without being split into two letters, and that ÿ keeps its diaeresis.
  QCOMPARE(vehicules::normaliser(QStringLiteral("Fourgon TÔLÉ")), QStringLiteral("fourgon tole"));
  QCOMPARE(vehicules::normaliser(QStringLiteral("Çà ñ Œuvre ÿ")), QStringLiteral("ca n œuvre ÿ"));
}

void TestChoixMagasin::recherche_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<bool>("attendu");
  // Alpha Nord: enseigne Alpha, Hypermarché, Tunis.
  QTest::newRow("blank") << "   " << true;
  // Part of a word is enough: "hyper" is found at the start of the hypermarket format.
  QTest::newRow("format label") << "hyper" << true;
  // The text is cut at blanks, and the double space here adds no word that could fail. Upper case
  // and the stray ô disappear in the comparison.
  QTest::newRow("two words, any case and accents") << "ALPHA  nÔrd" << true;
  QTest::newRow("governorate") << "tunis" << true;
  // All the words must be found. "alpha" matches the brand, "sfax" matches nothing, so the store
  // is left out.
  QTest::newRow("one word missing") << "alpha sfax" << false;
  // The record does hold "Banque Gamma" as its client, but that field takes no part in the search.
  QTest::newRow("owner client not searched") << "gamma" << false;
}

void TestChoixMagasin::recherche()
{
  QFETCH(QString, texte);
  QFETCH(bool, attendu);
  const MagasinResume m =
      resume(R"({"id": 1, "enseigne": "Alpha", "nom": "Alpha Nord", "format": "hypermarche",
                                     "gouvernorat": "Tunis", "client_nom": "Banque Gamma"})");
  QCOMPARE(magasinCorrespond(m, texte), attendu);
  // Covers the other direction: the accent is in the stored brand "Bêta" and not in the typed
  // text, so both sides have to be normalised. The record also has no governorate, which must not
  // upset the search.
  const MagasinResume proximite =
      resume(R"({"id": 2, "enseigne": "Bêta", "nom": "Rue", "format": "proximite"})");
  QVERIFY(magasinCorrespond(proximite, QStringLiteral("proximite")));
  QVERIFY(magasinCorrespond(proximite, QStringLiteral("beta")));
}

// Besides the two texts, "mesure" tells whether the row carries the measured badge and "carte"
// whether it carries the map button.
void TestChoixMagasin::lignes_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("titre");
  QTest::addColumn<QString>("detail");
  QTest::addColumn<bool>("mesure");
  QTest::addColumn<bool>("carte");
  // The server's label "Hyper" wins over the one derived from the format code. Counts follow in a
  // fixed order, and "vitrines" is plural for 3.
  QTest::newRow("counts") << QByteArray(R"({"id": 1, "enseigne": "A", "nom": "Nord", "format": "hypermarche",
      "format_libelle": "Hyper", "gouvernorat": "Tunis", "nb_tg": 2, "nb_cp": 1, "nb_vitrines": 3})")
                          << "Nord"
                          << "Hyper · Tunis · 2 TG · 1 CP · 3 vitrines" << true << true;
  // Without a server label the format code gives "Supermarché". Without any count the detail says
  // "à mesurer" and the badge is absent.
  QTest::newRow("nothing measured, label from the format")
      << QByteArray(R"({"id": 2, "enseigne": "A", "nom": "Sud", "format": "supermarche"})") << "Sud"
      << "Supermarché · à mesurer" << false << true;
  // The owner's name takes the place of the format label, so "Agence" does not appear. Singular
  // and plural are both covered: 1 vitrine, 2 murs, 1 fichier.
  QTest::newRow("owner client first")
      << QByteArray(
             R"({"id": 3, "enseigne": "B", "nom": "Lac", "format": "agence", "format_libelle": "Agence",
          "client_nom": "Banque B", "nb_vitrines": 1, "nb_murs": 2, "nb_fichiers": 1})")
      << "Lac"
      << "Banque B · 1 vitrine · 2 murs · 1 fichier" << true << true;
  // An empty name marks the entry shared by the whole brand. It is not a place, hence no map
  // button; with no format given, the label falls back to "Autre".
  QTest::newRow("brand-wide entry") << QByteArray(R"({"id": 4, "enseigne": "A", "nom": "", "nb_ac": 1})")
                                    << "Toute l’enseigne"
                                    << "Autre · 1 AC" << true << false;
}

void TestChoixMagasin::lignes()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, titre);
  QFETCH(QString, detail);
  QFETCH(bool, mesure);
  QFETCH(bool, carte);
  LigneMagasin ligne(resume(json));
  QCOMPARE(ligne.findChild<QLabel*>(QStringLiteral("titreMagasin"))->text(), titre);
  QCOMPARE(ligne.findChild<QLabel*>(QStringLiteral("detailMagasin"))->text(), detail);
  QCOMPARE(ligne.findChild<Etiquette*>(QStringLiteral("mesure")) != nullptr, mesure);
  auto* bouton = ligne.findChild<QToolButton*>(QStringLiteral("ouvrirCarte"));
  QCOMPARE(bouton != nullptr, carte);
  if (bouton)
    QCOMPARE(bouton->toolTip(), QStringLiteral("Ouvrir dans Google Maps"));
  QVERIFY(ligne.sizeHint().height() >= 60);
}

// The map button opens the store's link and does not choose the row.
void TestChoixMagasin::carteDuMagasin()
{
  // Has to exist before the click: the links opened during the test are read from its list.
  LanceurEnregistreur lanceur;
  FenetreTest fenetre({600, 200});
  QList<qint64> ouverts;
  auto* liste = new ListeMagasins([&ouverts](qint64 id) { ouverts << id; });
  fenetre.poser(liste);
  liste->definir(
      {resume(R"({"id": 7, "enseigne": "A", "nom": "Nord", "latitude": 36.8, "longitude": 10.2})")},
      QString());
  QVERIFY(fenetre.montrer());
  QTest::mouseClick(liste->findChild<QToolButton*>(QStringLiteral("ouvrirCarte")), Qt::LeftButton);
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  // Coordinates are written with six decimals and an encoded comma, so 36.8 and 10.2 become
  // 36.800000%2C10.200000.
  QCOMPARE(lanceur.ouverts[0].toString(),
           QStringLiteral("https://www.google.com/maps/search/?api=1&query=36.800000%2C10.200000"));
  // Checked before the row itself is clicked. After that click the list would hold 7 and could no
  // longer show that the button kept its click to itself.
  QVERIFY(ouverts.isEmpty());
  QTest::mouseClick(liste->lignes().first(), Qt::LeftButton);
  QCOMPARE(ouverts, QList<qint64>{7});
}

void TestChoixMagasin::champDeRecherche()
{
  ChampRechercheMagasins champ;
  QCOMPARE(champ.placeholderText(), QStringLiteral("Enseigne, magasin, ville, gouvernorat…"));
  QSignalSpy changes(&champ, &ChampRechercheMagasins::change);
  // effacer() is an action with a visibility flag of its own, so it can be checked although the
  // field is never shown in a window.
  QVERIFY(!champ.effacer()->isVisible());
  QTest::keyClicks(&champ, QStringLiteral("ab"));
  // One signal for each character typed: "ab" gives 2.
  QCOMPARE(changes.size(), 2);
  QVERIFY(champ.effacer()->isVisible());
  QCOMPARE(champ.effacer()->toolTip(), QStringLiteral("Effacer"));
  champ.effacer()->trigger();
  QCOMPARE(champ.text(), QString());
  QCOMPARE(changes.size(), 3); // told once for the clearing
  QVERIFY(!champ.effacer()->isVisible());
}

// Both rows expect the same screen: a client who owns no store is treated as if no client had been
// given.
void TestChoixMagasin::listeSansReseau_data()
{
  QTest::addColumn<std::optional<qint64>>("client");
  QTest::newRow("no client") << std::optional<qint64>();
  QTest::newRow("a client without stores") << std::optional<qint64>(99);
}

void TestChoixMagasin::listeSansReseau()
{
  QFETCH(std::optional<qint64>, client);
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  // The result has two layers. The outer optional fills when the chooser ends; the inner one holds
  // the store, or nothing if the user left without choosing.
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, client));
  QTRY_VERIFY(banc.charge());
  EcranChoixMagasin* ecran = banc.ecran();
  // The chips are built but hidden, so findChild() returns a widget here and visibility is what
  // has to be tested.
  QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("pucesReseau"))->isVisible());
  // Brand-wide entries are never offered, nor counted.
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{501, 505, 509, 506, 507}));
  QCOMPARE(
      ecran->findChild<QLabel*>(QStringLiteral("compteMagasins"))->text(),
      QStringLiteral("5 magasins dans la banque : le point de vente reprend ses mesures et sa position pour "
                     "l’itinéraire des poseurs."));
  // A heading each time the brand changes, in the server's order.
  QCOMPARE(ecran->liste()->entetes(), (QStringList{QStringLiteral("alpha"), QStringLiteral("bêta market"),
                                                   QStringLiteral("alpha"), QStringLiteral("banque gamma")}));
  QVERIFY(!ecran->findChild<QPushButton*>(QStringLiteral("ajouterMagasin")));
  // Desktop mode: the search has the keyboard.
  QTRY_VERIFY(ecran->recherche()->hasFocus());
  // The chooser must still be waiting: loading the list is not a choice.
  QVERIFY(!suivi->has_value());
  // Both rows show the same screen, so one picture is enough.
  if (!client)
    capturer(&banc.fenetre, QStringLiteral("choix-magasin"));
}

// Client 31 owns 506 and 507. The chooser opens on that network, and the two chips switch between
// it and the full list while the search stays in force.
void TestChoixMagasin::reseauDuClient()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, 31));
  QTRY_VERIFY(banc.charge());
  EcranChoixMagasin* ecran = banc.ecran();
  auto* reseau = ecran->findChild<OngletEnTete*>(QStringLiteral("puceReseau"));
  auto* tous = ecran->findChild<OngletEnTete*>(QStringLiteral("puceTous"));
  QVERIFY(reseau->isVisible());
  // Each chip counts its own set before any search: 2 stores in the network, 5 in all.
  QCOMPARE(reseau->text(), QStringLiteral("réseau Banque Gamma SA · 2"));
  QCOMPARE(tous->text(), QStringLiteral("tous les magasins · 5"));
  QVERIFY(reseau->actif() && !tous->actif());
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{506, 507}));
  capturer(&banc.fenetre, QStringLiteral("choix-magasin-reseau"));

  QTest::keyClicks(ecran->recherche(), QStringLiteral("sfax"));
  QCOMPARE(ids(ecran->liste()), QList<qint64>{507});
  QTest::mouseClick(tous, Qt::LeftButton);
  QVERIFY(!reseau->actif() && tous->actif());
  QCOMPARE(ids(ecran->liste()), QList<qint64>{507}); // the search applies to the wider list too
  ecran->recherche()->clear();
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{501, 505, 509, 506, 507}));
  QTest::keyClicks(ecran->recherche(), QStringLiteral("zzz"));
  QVERIFY(ids(ecran->liste()).isEmpty());
  QCOMPARE(ecran->liste()->texteVide(), QStringLiteral("Aucun magasin ne correspond à « zzz »."));
  // Lets pending layout and paint events run before the picture is taken.
  QTest::qWait(20);
  capturer(&banc.fenetre, QStringLiteral("choix-magasin-vide"));
  // The chip is switched while "zzz" is still typed and the text is cleared afterwards, which
  // shows that the two filters act independently of each other.
  QTest::mouseClick(reseau, Qt::LeftButton);
  ecran->recherche()->clear();
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{506, 507}));
  // Nothing was reloaded.
  int chargements = 0;
  // The comparison adds 1 for each request on the list's path. A total of 1 proves that chips and
  // search filter the data already loaded.
  for (const RequeteRecue& r : serveur_->requetes())
    chargements += r.chemin == u"/api/v1/magasins/";
  QCOMPARE(chargements, 1);
  QVERIFY(!suivi->has_value());
}

// "enseigne" is the id of the brand-wide entry handed back with the store, empty when there is
// none to offer.
void TestChoixMagasin::choix_data()
{
  QTest::addColumn<qint64>("magasin");
  QTest::addColumn<std::optional<qint64>>("enseigne");
  // Alpha: 502 has no furniture, 508 is "alpha" (the case counts), 503 and 504 both have some.
  QTest::newRow("first brand-wide entry with furniture") << qint64(501) << std::optional<qint64>(503);
  QTest::newRow("brand without such entry") << qint64(505) << std::optional<qint64>();
  QTest::newRow("client's agency") << qint64(506) << std::optional<qint64>();
}

void TestChoixMagasin::choix()
{
  QFETCH(qint64, magasin);
  QFETCH(std::optional<qint64>, enseigne);
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, std::nullopt));
  QTRY_VERIFY(banc.charge());
  QCOMPARE(banc.navigateur->profondeur(), 2);
  // Rows are named after their store id, for example magasin_501, so a test can pick one without
  // relying on its position.
  LigneMagasin* ligne = banc.ecran()->findChild<LigneMagasin*>(QStringLiteral("magasin_%1").arg(magasin));
  QVERIFY(ligne);
  QTest::mouseClick(ligne, Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // The first star reaches the outer optional, the second its content. What is bound here is the
  // inner optional, which says whether a store was chosen.
  const std::optional<MagasinChoisi>& r = **suivi;
  QVERIFY(r.has_value());
  QCOMPARE(r->magasin.id, magasin);
  // The brand entry is reduced to its id so that "none" and "some id" can be compared with the
  // expected column in one check.
  QCOMPARE(r->enseigne ? std::optional<qint64>(r->enseigne->id) : std::nullopt, enseigne);
  // The chooser has closed itself after the choice, leaving just the first page.
  QCOMPARE(banc.navigateur->profondeur(), 1);
}

void TestChoixMagasin::sortieSansChoix_data()
{
  QTest::addColumn<bool>("echap");
  QTest::newRow("close button") << false;
  QTest::newRow("back key") << true;
}

void TestChoixMagasin::sortieSansChoix()
{
  QFETCH(bool, echap);
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, 31));
  QTRY_VERIFY(banc.charge());
  EcranChoixMagasin* ecran = banc.ecran();
  auto* fermer = ecran->findChild<QToolButton*>(QStringLiteral("fermer"));
  QCOMPARE(fermer->toolTip(), QStringLiteral("Fermer"));
  if (echap) {
    // Waits for the focus so that Escape starts from the search field, where it would be pressed
    // in use, and has to reach the navigator from there.
    QTRY_VERIFY(ecran->recherche()->hasFocus());
    QTest::keyClick(ecran->recherche(), Qt::Key_Escape);
  } else {
    QTest::mouseClick(fermer, Qt::LeftButton);
  }
  QTRY_VERIFY(suivi->has_value());
  // The call has ended, but with an empty inner optional: leaving is an answer of its own, not an
  // error.
  QVERIFY(!suivi->value().has_value());
  QCOMPARE(banc.navigateur->profondeur(), 1);
}

void TestChoixMagasin::premierChargementEchoue()
{
  // Scripted before the chooser is pushed, because the screen starts loading as soon as it opens.
  // The scripted 503 serves one request, so the retry below gets the normal fixtures.
  serveur_->scripter(
      QByteArray(R"([{"chemin": "/api/v1/magasins/", "statut": 503, "json": {"detail": "Maintenance."}}])"));
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, std::nullopt));
  QTRY_VERIFY(banc.ecran() && banc.ecran()->findChild<ErreurChargement*>());
  EcranChoixMagasin* ecran = banc.ecran();
  auto* erreur = ecran->findChild<ErreurChargement*>();
  QTRY_VERIFY(erreur->isVisible());
  QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("compteMagasins"))->isVisible());
  QVERIFY(ecran->findChild<QToolButton*>(QStringLiteral("fermer"))->isVisible()); // the way out stays
  capturer(&banc.fenetre, QStringLiteral("choix-magasin-erreur"));
  // The button is found by its caption. The check after the loop stops the test if no button
  // carries it, before the pointer is used.
  QPushButton* reessayer = nullptr;
  for (QPushButton* b : erreur->findChildren<QPushButton*>())
    if (b->text() == u"Réessayer")
      reessayer = b;
  QVERIFY(reessayer);
  QTest::mouseClick(reessayer, Qt::LeftButton);
  QTRY_VERIFY(banc.charge() && ecran->liste());
  QCOMPARE(ids(ecran->liste()).size(), 5);
  // Neither the failure nor the retry ends the wait of the caller.
  QVERIFY(!suivi->has_value());
}

// F5 must bring new data while keeping what the user set: the typed words and the chosen chip.
void TestChoixMagasin::rechargementGardeRechercheEtReseau()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, 31));
  QTRY_VERIFY(banc.charge());
  EcranChoixMagasin* ecran = banc.ecran();
  QTest::mouseClick(ecran->findChild<OngletEnTete*>(QStringLiteral("puceTous")), Qt::LeftButton);
  QTest::keyClicks(ecran->recherche(), QStringLiteral("alpha"));
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{501, 509}));
  // The new data separates the cases: 601 matches "alpha" but belongs to no client, 602 belongs to
  // client 31 but does not match. A lost search or a return to the network would each show 602.
  serveur_->donnees(json::Ecrit::objet(
      {{"magasins/",
        json::Ecrit::liste({json::Ecrit::objet({{"id", 601}, {"enseigne", "Alpha"}, {"nom", "Alpha Cap"}}),
                            json::Ecrit::objet({{"id", 602},
                                                {"enseigne", "Banque Gamma"},
                                                {"nom", "Agence Bizerte"},
                                                {"client", 31},
                                                {"client_nom", "Banque Gamma SA"}})})}}));
  QTest::keyClick(ecran->recherche(), Qt::Key_F5);
  QTRY_COMPARE(ids(ecran->liste()), QList<qint64>{601});
  QCOMPARE(ecran->recherche()->text(), QStringLiteral("alpha"));
  QVERIFY(!ecran->reseau());
  // The chip counts the whole new list, 2, although the search leaves one row on screen.
  QCOMPARE(ecran->findChild<OngletEnTete*>(QStringLiteral("puceTous"))->text(),
           QStringLiteral("tous les magasins · 2"));
  QVERIFY(!suivi->has_value());
}

// Typing shows and hides the rows built at the load; new data builds them again.
void TestChoixMagasin::lignesGardeesPendantLaRecherche()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, std::nullopt));
  QTRY_VERIFY(banc.charge());
  EcranChoixMagasin* ecran = banc.ecran();
  // A QPointer turns null when the row is deleted, so the comparisons below really test that the
  // same object survives the search.
  QPointer<LigneMagasin> ligne = ecran->findChild<LigneMagasin*>(QStringLiteral("magasin_507"));
  QVERIFY(ligne);
  QTest::keyClicks(ecran->recherche(), QStringLiteral("sfax"));
  QCOMPARE(ecran->liste()->lignes(), QList<LigneMagasin*>{ligne.data()});
  ecran->recherche()->clear();
  QCOMPARE(ids(ecran->liste()), (QList<qint64>{501, 505, 509, 506, 507}));
  QVERIFY(ecran->liste()->lignes().contains(ligne.data()));
  // Filtering also has to cope with a row that holds the focus. "s" still matches this row, so it
  // must stay visible.
  ligne->setFocus();
  QTest::keyClicks(ecran->recherche(), QStringLiteral("s"));
  QVERIFY(ligne->isVisible());

  // Same id, new name: a row reused because of its id would still show the old title.
  serveur_->donnees(json::Ecrit::objet(
      {{"magasins/", json::Ecrit::liste({json::Ecrit::objet(
                         {{"id", 507}, {"enseigne", "Banque Gamma"}, {"nom", "Agence Sfax Nord"}})})}}));
  ecran->recherche()->clear();
  QTest::keyClick(ecran->recherche(), Qt::Key_F5);
  QTRY_COMPARE(ecran->liste()->lignes().size(), 1);
  LigneMagasin* nouvelle = ecran->liste()->lignes().first();
  // The old row may be gone, in which case the QPointer is null and the check still holds. A plain
  // pointer could equal the new row if its memory had been reused.
  QVERIFY(nouvelle != ligne.data());
  QCOMPARE(nouvelle->findChild<QLabel*>(QStringLiteral("titreMagasin"))->text(),
           QStringLiteral("Agence Sfax Nord"));
  QVERIFY(!suivi->has_value());
}

// The road of the work-order form: the chooser, the two entries read in full, the take-over.
void TestChoixMagasin::choixPuisReprise()
{
  Banc banc;
  QVERIFY(banc.fenetre.montrer());
  const Suivi<MagasinChoisi> suivi = suivre(choisirMagasin(banc.navigateur, std::nullopt));
  QTRY_VERIFY(banc.charge());
  QTest::mouseClick(banc.ecran()->findChild<LigneMagasin*>(QStringLiteral("magasin_501")), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // Three stars: the handle, the finished call, the store chosen. A copy is taken so the rest of
  // the test no longer depends on the handle.
  const MagasinChoisi choisi = ***suivi;
  QVERIFY(choisi.enseigne);
  // The ids from the choice are read again as complete records, the store first and the brand's
  // shared entry second.
  const QList<Magasin> magasins{attendre(tenzal_->magasin(choisi.magasin.id)),
                                attendre(tenzal_->magasin(choisi.enseigne->id))};
  const Suivi<QList<ElementRepris>> reprise = suivre(choisirMobilierAReprendre(banc.navigateur, magasins));
  Formulaire* f = nullptr;
  // The extra parentheses let the assignment pass through the macro. The lookup is repeated at
  // each try until the form has appeared.
  QTRY_VERIFY((f = banc.fenetre.findChild<Formulaire*>(QStringLiteral("repriseMobilier"))));
  // All 7 pieces are selected from the start, so submitting at once must return 7 elements.
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter 7 éléments"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(reprise->has_value());
  QCOMPARE(reprise->value()->size(), 7);
  QCOMPARE(reprise->value()->last().notes,
           QStringLiteral("Repris de la banque des magasins (Alpha) : 100 × 60 × 120 cm."));
}

// Creates the application object and runs the slots. The moc output is included below because the
// class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestChoixMagasin)
#include "test_choix_magasin.moc"
