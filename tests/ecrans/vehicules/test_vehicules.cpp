// The vehicle bank against the local server's vehicle fixtures: the search and its folding, the
// list with its chips and rows, the vehicle screen with its estimates, and both forms.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/vehicules/formulaires_vehicule.h"
#include "ecrans/vehicules/vehicule.h"
#include "ecrans/vehicules/vehicules.h"
#include "outils/format.h"
#include "support/attente.h"
#include "support/banc_banques.h"
#include "support/dialogues_test.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/champ_recherche.h"
#include "widgets/communs.h"
#include "widgets/rangee_puces.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Exercises the vehicle bank from its plain functions up to its screens. The function tests feed
// small JSON vehicles or bare text to the search, conversion and estimate code and need no login.
// The screen tests build a Monde on the shared server, log in, open the list or a vehicle, act on
// the widgets, then compare what is shown with the requests recorded. The server keeps its
// changes, so it is reset before each test, and read or write counts are taken before the action
// they measure. Results that depend on an answer are polled, while local filtering is compared at
// once.
VehiculeResume resume(const QByteArray& texte)
{
  return VehiculeResume::json(json::Document::analyser(texte).racine());
}

// The temporary document lives until the end of the return expression, so Vehicule::json reads its
// root while it still exists.
Vehicule vehicule(const QByteArray& texte)
{
  return Vehicule::json(json::Document::analyser(texte).racine());
}

// Ids in the order of the list's rows, so a comparison checks the sorting as well as the
// filtering.
QList<qint64> ids(_ListeVehicules* liste)
{
  QList<qint64> r;
  for (_LigneVehicule* l : liste->lignes())
    r << l->vehicule().id;
  return r;
}

// Chip labels include their counts, as in "fourgons · 5", so comparing them checks both the
// categories and the totals.
QStringList textes(const QList<OngletEnTete*>& puces)
{
  QStringList r;
  for (OngletEnTete* p : puces)
    r << p->text();
  return r;
}

json::Document corpsDe(const RequeteRecue& r)
{
  return json::Document::analyser(r.corps);
}

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)

class TestVehicules : public QObject, public BancBanques {
  Q_OBJECT

  std::vector<RequeteRecue> requetes(const QString& methode)
  {
    // Keeps the order in which the requests are listed; ficheModifiee relies on it to take the
    // last PATCH as the accepted one.
    std::vector<RequeteRecue> r;
    for (RequeteRecue& q : serveur->requetes())
      if (q.methode == methode)
        r.push_back(std::move(q));
    return r;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    // One server process serves the class; each screen test makes its own client against it
    // through Monde.
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Some tests delete vehicles 7001 or 7009 or add a new one, and others expect exactly twelve, so
  // the fixtures are restored before each test.
  void init() { serveur->reinitialiser(); }

  void codes();
  void recherche_data();
  void recherche();
  void millimetres_data();
  void millimetres();
  void estimation_data();
  void estimation();

  void listeEtPuces();
  void saisieDeRecherche();
  void categorieVideeParRechargement();
  void lecteurSansDroit();
  void banqueDesMagasins();

  void ecranDuFourgon();
  void mesuresEtSources();
  void tracabilite();
  void mesureSaisie_data();
  void mesureSaisie();
  void mesureModifieeEtSupprimee();
  void nouveauVehicule();
  void ficheModifiee();
  void vehiculeSupprime();
  void captures();
};

void TestVehicules::codes()
{
  QCOMPARE(libelleDe(piecesVehicule(), QStringLiteral("portes_arriere")), QStringLiteral("Portes arrière"));
  // A code missing from the table is shown as it is, so a value the application does not know
  // still gives readable text instead of an empty label.
  QCOMPARE(libelleDe(piecesVehicule(), QStringLiteral("becquet")), QStringLiteral("becquet"));
  QCOMPARE(libelleCategorie(QStringLiteral("chassis_cabine")), QStringLiteral("Châssis-cabine (caisse fabriquée)"));
  QCOMPARE(libelleCategorie(QStringLiteral("remorque")), QStringLiteral("remorque"));
  QCOMPARE(tonFiabilite(QStringLiteral("verifie")), TonEtiquette::succes);
  QCOMPARE(tonFiabilite(QStringLiteral("a_mesurer")), TonEtiquette::danger);
  QCOMPARE(tonFiabilite(QStringLiteral("ecart")), TonEtiquette::alerte);
  // An unknown reliability gets the warning tone, the same as "ecart", and not the success tone.
  QCOMPARE(tonFiabilite(QStringLiteral("inconnu")), TonEtiquette::alerte);
  // Fixes the table sizes: a panel added or removed also changes the rows that ecranDuFourgon and
  // mesuresEtSources expect.
  QCOMPARE(piecesVehicule().size(), std::size_t(9));
  QCOMPARE(categoriesVehicule().size(), std::size_t(7));
}

// Each row gives a search text, whether the twins are searched too, and the expected match. The
// text is cut into words; every word must be found, in any order and in any field, as part of a
// word, with case and accents ignored.
void TestVehicules::recherche_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<bool>("avecJumeaux");
  QTest::addColumn<bool>("trouve");
  // A van of make "Évasion", model "Cargo", body "Fourgon TÔLÉ", twins "Castel Jumbo".
  QTest::newRow("vide") << "" << true << true;
  // A search made only of blanks holds no word to look for, so it matches like an empty one.
  QTest::newRow("blancs") << "   " << true << true;
  QTest::newRow("capitales et accents") << "ÉVASION TÔLÉ" << true << true;
  QTest::newRow("sans accents") << "evasion tole" << true << true;
  // The folding applies to the typed text as well as to the fields: "cârgo" becomes "cargo" before
  // the comparison.
  QTest::newRow("mot accentué, champ sans") << "cârgo" << true << true;
  // "cargo" is found in the model but "plateau" nowhere, and one missing word is enough to refuse
  // the vehicle.
  QTest::newRow("deux mots, un absent") << "cargo plateau" << true << false;
  QTest::newRow("deux mots dans le désordre") << "tole cargo" << true << true;
  QTest::newRow("par les jumeaux") << "jumbo" << true << true;
  // Same word as the row above, but "jumbo" stands only among the twins, so leaving them out makes
  // the match fail.
  QTest::newRow("jumeaux laissés de côté") << "jumbo" << false << false;
  QTest::newRow("morceau de mot") << "vasi" << true << true;
  // Here the accent is a separate combining character after the "o". Only precomposed letters are
  // folded, so it stays in the word and "tole" is not recognised.
  QTest::newRow("accent combinant gardé") << QString::fromUtf16(u"to\u0301le") << true << false;
  QTest::newRow("œ non plié") << "œ" << true << false;
}

void TestVehicules::recherche()
{
  QFETCH(QString, texte);
  QFETCH(bool, avecJumeaux);
  QFETCH(bool, trouve);
  const VehiculeResume v = resume(R"({"id": 1, "marque": "Évasion", "modele": "Cargo", "carrosserie": "Fourgon TÔLÉ",
                                      "jumeaux": "Castel Jumbo", "annees": "2010–2022"})");
  QCOMPARE(vehiculeCorrespond(v, texte, avecJumeaux), trouve);
}

// Manufacturer sizes are free text in millimetres, so the conversion works on the digit runs
// inside the text and leaves the rest in place. The rows cover four digits and more, which are
// divided by ten, and shorter runs, which stay as they are.
void TestVehicules::millimetres_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<QString>("attendu");
  const QString e = Format::espaceGroupe;
  QTest::newRow("longueur") << "5413" << "541,3";
  // 2050 mm gives 205,0, and the useless decimal is dropped: "205".
  QTest::newRow("ronde") << "2050" << "205";
  // The two ends of a range are converted separately and the dash between them is kept.
  QTest::newRow("plage") << "1800–1880" << "180–188";
  // 12345 mm is 1234,5 cm; the whole part is then grouped by threes with Format::espaceGroupe.
  QTest::newRow("milliers") << "12345" << "1" + e + "234,5";
  // The single digits of a size code are not measurements: dividing them would spoil the name.
  QTest::newRow("code de taille") << "L2H2" << "L2H2";
  QTest::newRow("deux chiffres") << "95 env." << "95 env.";
  // The leading zero goes as well: 0450 is read as 450 mm, which gives 45.
  QTest::newRow("zéros de tête") << "0450" << "45";
  // Twenty-five digits exceed a 64-bit integer and the exact range of a double, so every digit
  // coming back intact shows that the conversion does not go through either.
  QTest::newRow("25 chiffres") << "1234567890123456789012345"
                               << "123" + e + "456" + e + "789" + e + "012" + e + "345" + e + "678" + e +
                                      "901" + e + "234,5";
  QTest::newRow("texte mêlé") << "env. 5413 (1800 à vide)" << "env. 541,3 (180 à vide)";
}

void TestVehicules::millimetres()
{
  QFETCH(QString, texte);
  QFETCH(QString, attendu);
  QCOMPARE(mmEnCm(texte), attendu);
}

// An estimate exists only where the outer sizes say something about the panel: length by height
// for the side, width by height for the rear. An empty expected text means no estimate.
void TestVehicules::estimation_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("piece");
  QTest::addColumn<QString>("attendu");
  const QByteArray fourgon = R"({"id": 1, "categorie": "fourgon", "longueur": "5413", "largeur": "2050", "hauteur": "2524"})";
  // 5413 mm long and 2524 mm high give 541,3 × 252,4 cm.
  QTest::newRow("côté") << fourgon << "cote" << "≈ 541,3 × 252,4 cm";
  QTest::newRow("arrière") << fourgon << "arriere" << "≈ 205 × 252,4 cm";
  // The three outer sizes are all known here, yet none describes a hood, so nothing is proposed.
  QTest::newRow("capot") << fourgon << "capot" << "";
  // A pick-up has both length and height, but its category alone rules the side estimate out.
  QTest::newRow("pick-up") << QByteArray(R"({"id": 1, "categorie": "pick_up", "longueur": "5413", "hauteur": "2524"})")
                           << "cote" << "";
  // One missing size cancels the whole estimate; half a size is never shown.
  QTest::newRow("sans hauteur") << QByteArray(R"({"id": 1, "categorie": "fourgon", "longueur": "5413"})") << "cote"
                                << "";
  // A range in the height goes through the same conversion, so the estimate carries a range too.
  QTest::newRow("fourgonnette, plage")
      << QByteArray(R"({"id": 1, "categorie": "fourgonnette", "longueur": "4380", "hauteur": "1800–1880"})") << "cote"
      << "≈ 438 × 180–188 cm";
}

void TestVehicules::estimation()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, piece);
  QFETCH(QString, attendu);
  // An absent estimate becomes an empty string, so both cases fit in the one text column.
  QCOMPARE(estimationConstructeur(vehicule(json), piece).value_or(QString()), attendu);
}

void TestVehicules::listeEtPuces()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  QCOMPARE(ids(e->liste()), (QList<qint64>{7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 7012}));
  // A heading per run of one make, in the server's order: Varenne comes back at the end.
  QCOMPARE(e->liste()->entetes(),
           (QStringList{"varenne", "castel", "oryx", "méridienne", "taurin", "élan", "varenne"}));
  // The counts of the seven categories add up to the twelve vehicles: 2 + 5 + 1 + 1 + 1 + 1 + 1.
  QCOMPARE(textes(e->puces()->puces()), (QStringList{"tous · 12", "fourgonnettes · 2", "fourgons · 5", "pick-up · 1",
                                            "plateaux · 1", "châssis-cabines · 1", "cabines · 1", "autres · 1"}));
  const auto lignes = e->liste()->lignes();
  _LigneVehicule* cargo = lignes.front();
  QCOMPARE(texteDe(cargo, "titreVehicule"), QStringLiteral("Cargo III (V62, FW)"));
  QCOMPARE(texteDe(cargo, "versionVehicule"), QStringLiteral("L2H2"));
  QCOMPARE(texteDe(cargo, "detailVehicule"), QStringLiteral("2010–2022 · Fourgon tôlé · 4 mesures · 1 fichier"));
  QVERIFY(trouver<Etiquette>(cargo, "mesure"));
  // Without a body, the category's label; nothing measured, no tag.
  _LigneVehicule* plateau = lignes[6];
  QCOMPARE(texteDe(plateau, "detailVehicule"), QStringLiteral("2019→ · Camion plateau"));
  QVERIFY(!trouver<Etiquette>(plateau, "mesure"));
  QCOMPARE(texteDe(lignes[10], "detailVehicule"), QStringLiteral("Minibus"));

  // A category chip filters; "tous" clears it.
  QTest::mouseClick(trouver<OngletEnTete>(e, "puce_fourgonnette"), Qt::LeftButton);
  // Compared without waiting: the chip filters the rows already loaded, with no new request.
  QCOMPARE(ids(e->liste()), (QList<qint64>{7004, 7010}));
  QVERIFY(trouver<OngletEnTete>(e, "puce_fourgonnette")->actif());
  QVERIFY(!trouver<OngletEnTete>(e, "puceTous")->actif());
  QTest::mouseClick(trouver<OngletEnTete>(e, "puceTous"), Qt::LeftButton);
  QCOMPARE(e->liste()->lignes().size(), 12);

  // A tap opens the vehicle; its closing reloads the list.
  const auto avant = lectures("/api/v1/vehicules/");
  QTest::mouseClick(e->liste()->lignes()[4], Qt::LeftButton);
  EcranVehicule* ecran = nullptr;
  // Finding the screen is not enough: it exists before its vehicle has arrived, so the loader's
  // data is awaited as well.
  QTRY_VERIFY((ecran = m.vue->findChild<EcranVehicule*>()) && ecran->chargeur()->vue());
  QCOMPARE(ecran->id(), 7005);
  QTest::mouseClick(trouver<QToolButton>(ecran, "retour"), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<EcranVehicule*>());
  // Exactly one more read of the list: a second one would mean that closing the vehicle reloads
  // twice.
  QTRY_COMPARE(lectures("/api/v1/vehicules/"), avant + 1);
}

void TestVehicules::saisieDeRecherche()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  // The chip labels before the search, kept to show below that typing leaves the counts alone.
  const QStringList puces = textes(e->puces()->puces());
  ChampRecherche* champ = e->recherche();
  champ->setFocus();
  QTest::keyClicks(champ, "jumbo");
  // Cargo III found through its twins; Jumbo itself through its own model.
  QCOMPARE(ids(e->liste()), (QList<qint64>{7001, 7003}));
  // The rows are fetched again after each search, since the earlier pointers belong to the
  // previous result.
  auto lignes = e->liste()->lignes();
  QVERIFY(lignes[0]->parJumeaux());
  QCOMPARE(texteDe(lignes[0], "jumeauxVehicule"), QStringLiteral("même carrosserie : Castel Jumbo, Oryx Atlas"));
  QVERIFY(!lignes[1]->parJumeaux());
  QCOMPARE(textes(e->puces()->puces()), puces); // the counts ignore the search

  champ->clear();
  taper(champ, QStringLiteral("CARGO TÔLÉ"));
  // Two words that may match in different places: a vehicle is kept when its own fields and its
  // twins together hold both "cargo" and "tole".
  QCOMPARE(ids(e->liste()), (QList<qint64>{7001, 7002, 7003, 7005, 7012}));
  lignes = e->liste()->lignes();
  QVERIFY(!lignes[0]->parJumeaux()); // its own fields match, its twins too
  QVERIFY(lignes[2]->parJumeaux());  // "cargo" only among its twins
  QVERIFY(lignes[3]->parJumeaux());

  champ->clear();
  taper(champ, QStringLiteral("  zèbre "));
  QVERIFY(e->liste()->lignes().isEmpty());
  // The message quotes the search without its outer blanks, although the field still holds "
  // zèbre ".
  QCOMPARE(e->liste()->texteVide(), QStringLiteral("Aucun véhicule ne correspond à « zèbre »."));
  QVERIFY(champ->effacer()->isVisible());
  // The clear action has to reset the filter along with the text: all twelve rows return and the
  // empty-list message goes.
  champ->effacer()->trigger();
  QCOMPARE(champ->text(), QString());
  QCOMPARE(e->liste()->lignes().size(), 12);
  QCOMPARE(e->liste()->texteVide(), QString());
}

void TestVehicules::categorieVideeParRechargement()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  QTest::mouseClick(trouver<OngletEnTete>(e, "puce_cabine"), Qt::LeftButton);
  QCOMPARE(ids(e->liste()), (QList<qint64>{7009}));
  // Deletes the only vehicle of the chosen category through the API, behind the screen's back, as
  // another user would; the notification then makes the list reload.
  attendre(m.tenzal.supprimerVehicule(7009));
  actualisation().notifier();
  QTRY_VERIFY(!trouver<OngletEnTete>(e, "puce_cabine"));
  // The filter stays on the category that vanished, so no row is left and no remaining chip is
  // active.
  QVERIFY(e->liste()->lignes().isEmpty());
  QCOMPARE(e->liste()->texteVide(), QStringLiteral("Aucun véhicule dans la banque."));
  for (OngletEnTete* p : e->puces()->puces())
    QVERIFY2(!p->actif(), qPrintable(p->text()));
  QTest::mouseClick(trouver<OngletEnTete>(e, "puceTous"), Qt::LeftButton);
  // Clicking "tous" drops the stale filter and shows the eleven vehicles left out of twelve.
  QCOMPARE(e->liste()->lignes().size(), 11);
}

void TestVehicules::lecteurSansDroit()
{
  Monde m(serveur->adresse());
  connecter(m, "imprimeur");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  // trouver also returns hidden widgets, as banqueDesMagasins shows, so a null result means the
  // button was not created at all for this user.
  QVERIFY(!trouver<QToolButton>(e, "nouveauVehicule"));
  QVERIFY(!trouver<QPushButton>(e, "ajouterVehicule"));
  QVERIFY(trouver<QToolButton>(e, "fermer"));

  EcranVehicule* v = ouvrirFiche<EcranVehicule>(m, 7001);
  QVERIFY(!v->peutModifier());
  for (const char* nom : {"modifierFiche", "ajouterMesure", "supprimerVehicule"})
    QVERIFY2(!trouver<QPushButton>(v, nom), nom);
  // Rows and panels to measure do nothing on a tap.
  auto* mesure = trouver<QAbstractButton>(v, "mesure_7101");
  // The row must exist for the click to prove anything: it is shown to a reader but opens no form.
  QVERIFY(mesure);
  QTest::mouseClick(mesure, Qt::LeftButton);
  QTest::mouseClick(trouver<QAbstractButton>(v, "aMesurer_capot"), Qt::LeftButton);
  // Waits until the client is idle, so that a form opened late would still be seen by the check
  // that follows.
  QVERIFY(attendreRepos(m.client));
  QVERIFY(!m.vue->findChild<FormulaireMesure*>());
}

void TestVehicules::banqueDesMagasins()
{
  // In desktop mode never; outside it, only when the user's tabs have no store tab.
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  QVERIFY(e);
  QToolButton* magasins = trouver<QToolButton>(e, "banqueMagasins");
  QVERIFY(magasins);
  // The button exists in desktop mode but is hidden; the same widget is shown after the resize, so
  // the pointer taken above stays usable.
  QVERIFY(magasins->isHidden());
  QVERIFY(!trouver<QLabel>(e, "explicationVehicules")->isHidden());
  // Narrowing the window to 700 pixels leaves desktop mode; the explanation then gives way to the
  // store button.
  m.vue->resize(700, 800);
  QTRY_VERIFY(!magasins->isHidden());
  QVERIFY(trouver<QLabel>(e, "explicationVehicules")->isHidden());
  QTest::mouseClick(magasins, Qt::LeftButton);
  QTRY_VERIFY(m.vue->findChild<EcranMagasins*>());
  // Opened from here, the store screen is a page of its own and not one embedded in a tab.
  QVERIFY(!m.vue->findChild<EcranMagasins*>()->integre());
}

void TestVehicules::ecranDuFourgon()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicule* e = ouvrirFiche<EcranVehicule>(m, 7005);
  const TableCodes& pieces = piecesVehicule();
  // Walks the panel table itself, so a panel added to it is checked here without touching the
  // test.
  for (const auto& [code, libelle] : pieces) {
    // "autre" stands for a panel named by the user, so there is no fixed row asking to measure it.
    if (code == u"autre")
      continue;
    auto* ligne = trouver<QWidget>(e, QStringLiteral("aMesurer_") + code);
    QVERIFY2(ligne, qPrintable(code));
    QCOMPARE(texteDe(ligne, "libellePiece"), libelle);
    // Only side and rear have an estimate, from 5413 × 2050 × 2524 mm; the other panels show the
    // dash. The explanatory note must appear exactly where an estimate does.
    const QString attendu = code == u"cote"      ? QStringLiteral("≈ 541,3 × 252,4 cm")
                            : code == u"arriere" ? QStringLiteral("≈ 205 × 252,4 cm")
                                                 : Format::tiret;
    QCOMPARE(texteDe(ligne, "estimation"), attendu);
    QCOMPARE(static_cast<bool>(trouver<QLabel>(ligne, "noteEstimation")), attendu != Format::tiret);
  }
  QCOMPARE(texteDe(e, "nomVehicule"), QStringLiteral("Oryx Atlas"));
  QCOMPARE(texteDe(e, "generationVehicule"), QStringLiteral("2011–2019"));
  QCOMPARE(trouver<Etiquette>(e, "fiabiliteVehicule")->text(), QStringLiteral("À mesurer"));
  QCOMPARE(trouver<Etiquette>(e, "fiabiliteVehicule")->ton(), TonEtiquette::danger);
  // The manufacturer's size stays in millimetres here, while the estimates drawn from it are in
  // centimetres.
  QCOMPARE(trouver<LigneValeur>(e, "dimension_longueur")->valeur()->text(), QStringLiteral("5413 mm"));
  QCOMPARE(trouver<LigneValeur>(e, "dimension_largeur")->libelle()->text(), QStringLiteral("Largeur sans rétros"));
  // Sections with nothing to show are left out entirely instead of standing empty.
  QVERIFY(!trouver<QWidget>(e, "sectionRemarques"));
  QVERIFY(!trouver<QWidget>(e, "sectionSources"));

  // A panel to measure opens the form on that panel; what it saves replaces the vehicle in place.
  QTest::mouseClick(trouver<QAbstractButton>(e, "aMesurer_arriere"), Qt::LeftButton);
  FormulaireMesure* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMesure*>()));
  QCOMPARE(f->piece(), QStringLiteral("arriere"));
  QTest::keyClicks(f->largeur()->editeur(), "205");
  QTest::keyClicks(f->hauteur()->editeur(), "180,5");
  // Counted after the form is filled and before it is sent, so only a read caused by the save
  // could raise it.
  const auto avant = lectures("/api/v1/vehicules/7005/");
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMesure*>());
  // The panel now has a measurement, so its "to measure" row goes once the screen takes in the
  // answer.
  QTRY_VERIFY(!trouver<QWidget>(e, "aMesurer_arriere"));
  QCOMPARE(lectures("/api/v1/vehicules/7005/"), avant); // no reload: the answer is shown
  const RequeteRecue post = derniere("POST");
  QCOMPARE(post.chemin, QStringLiteral("/api/v1/vehicules/7005/mesures/"));
  // What was typed as "205" and "180,5" goes out with a dot and one decimal, and empty fields are
  // sent as empty strings.
  QCOMPARE(post.corps, QByteArray(R"({"piece":"arriere","precision":"","largeur_cm":"205.0","hauteur_cm":"180.5","remarque":""})"));
  QVERIFY(trouver<QWidget>(e, "aMesurer_cote"));
}

void TestVehicules::mesuresEtSources()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  LanceurEnregistreur lanceur;
  EcranVehicule* e = ouvrirFiche<EcranVehicule>(m, 7001);
  // Two measurements of one panel both under it, then "autre" and the unknown code after every
  // standard panel.
  QWidget* section = trouver<QWidget>(e, "sectionMesures");
  QStringList ordre;
  // Looks at direct children only, so buttons nested inside a row are not counted. Qt lists
  // children in the order they were added, so the test needs the rows to be created in the order
  // they are shown.
  for (QWidget* w : section->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (w->objectName() != QLatin1String("ajouterMesure"))
      ordre << w->objectName();
  // Side has two measurements and therefore no "to measure" row; the seven other standard panels
  // have none and each keep theirs.
  QCOMPARE(ordre, (QStringList{"mesure_7101", "mesure_7102", "aMesurer_aile", "aMesurer_porte",
                               "aMesurer_cote_cabine", "aMesurer_porte_laterale", "aMesurer_arriere",
                               "aMesurer_portes_arriere", "aMesurer_capot", "mesure_7103", "mesure_7104"}));
  auto* gauche = trouver<QWidget>(e, "mesure_7101");
  QCOMPARE(texteDe(gauche, "titreMesure"), QStringLiteral("Côté total"));
  QCOMPARE(texteDe(gauche, "precisionMesure"), QStringLiteral("Gauche"));
  QCOMPARE(texteDe(gauche, "remarqueMesure"), QStringLiteral("Poignée à éviter"));
  QCOMPARE(texteDe(gauche, "auteurMesure"), QStringLiteral("mesuré par Nizar Trabelsi, 15/01/2026"));
  QCOMPARE(texteDe(gauche, "tailleMesure"), QStringLiteral("412,5 × 160 cm"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mesure_7102"), "auteurMesure"), QStringLiteral("mesuré par 15/01/2026"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mesure_7103"), "titreMesure"), QStringLiteral("Toit"));
  // The free panel's name already serves as the title, so it is not repeated as a precision.
  QVERIFY(!trouver<QLabel>(trouver<QWidget>(e, "mesure_7103"), "precisionMesure"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mesure_7104"), "titreMesure"), QStringLiteral("Becquet de toit"));
  QCOMPARE(texteDe(e, "remarques"), QStringLiteral("Porte latérale coulissante des deux côtés."));

  // Only the web address opens; a file: line and a custom scheme are text.
  QWidget* sources = trouver<QWidget>(e, "sectionSources");
  QVERIFY(sources);
  QStringList lues;
  for (int i = 0; i < 4; ++i) {
    auto* l = trouver<QLabel>(sources, QStringLiteral("source_%1").arg(i));
    QVERIFY(l);
    lues << l->text();
    // All four lines are clicked, including those that are plain text; the launcher's record then
    // shows which of them opened something.
    QTest::mouseClick(l, Qt::LeftButton);
  }
  QCOMPARE(lues, (QStringList{"https://constructeur.example.com/cargo/dimensions", "file:///etc/passwd",
                              "Catalogue papier 2021", "appli-interne:ouvrir?x=1"}));
  QCOMPARE(lanceur.ouverts, (QList<QUrl>{QUrl(QStringLiteral("https://constructeur.example.com/cargo/dimensions"))}));
  // The "lien" property marks the lines drawn as links, so appearance and behaviour are checked
  // separately.
  QVERIFY(trouver<QLabel>(sources, "source_0")->property("lien").toBool());
  QVERIFY(!trouver<QLabel>(sources, "source_1")->property("lien").toBool());
}

void TestVehicules::tracabilite()
{
  // With no date at all the line is empty, not a sentence with gaps.
  QCOMPARE(EcranVehicule::_tracabilite(vehicule(R"({"id": 1})")), QString());
  // A creation date is enough by itself; the author is added only when known.
  QCOMPARE(EcranVehicule::_tracabilite(vehicule(R"({"id": 1, "cree_le": "2025-03-12T09:30:00+01:00"})")),
           QStringLiteral("Ajouté le 12/03/2025"));
  QCOMPARE(EcranVehicule::_tracabilite(vehicule(
               R"({"id": 1, "cree_le": "2025-03-12T09:30:00+01:00", "cree_par": {"id": 1, "nom": "Salma Ben Ameur"},
                   "modifie_le": "2026-02-03T14:10:00+01:00", "modifie_par": {"id": 2, "nom": "Karim Jaziri"}})")),
           QStringLiteral("Ajouté le 12/03/2025 par Salma Ben Ameur · modifié le 03/02/2026 par Karim Jaziri"));
  // A modification time without its author is left out.
  QCOMPARE(EcranVehicule::_tracabilite(vehicule(R"({"id": 1, "modifie_le": "2026-02-03T14:10:00+01:00"})")),
           QString());
}

// Two columns describe three outcomes: a body alone is accepted, a message alone is refused in the
// form before anything is sent, and both together mean sent and then refused by the server.
void TestVehicules::mesureSaisie_data()
{
  QTest::addColumn<QString>("piece");
  QTest::addColumn<QString>("precision");
  QTest::addColumn<QString>("largeur");
  QTest::addColumn<QString>("hauteur");
  QTest::addColumn<QString>("message");  // refused: nothing sent
  QTest::addColumn<QByteArray>("corps"); // sent
  // 123,45 is rounded to one decimal, 123.5, and the blanks around " Gauche " are removed in the
  // body.
  QTest::newRow("une décimale")
      << "cote"
      << " Gauche "
      << "123,45"
      << "80"
      << ""
      << QByteArray(
             R"({"piece":"cote","precision":"Gauche","largeur_cm":"123.5","hauteur_cm":"80.0","remarque":""})");
  // The space in "1 360" is read as a thousands separator, so 1360.0 is sent and not a refusal.
  QTest::newRow("milliers")
      << "cote"
      << ""
      << "1 360"
      << "95"
      << ""
      << QByteArray(
             R"({"piece":"cote","precision":"","largeur_cm":"1360.0","hauteur_cm":"95.0","remarque":""})");
  QTest::newRow("autre nommée")
      << "autre"
      << "Toit"
      << "320"
      << "170"
      << ""
      << QByteArray(
             R"({"piece":"autre","precision":"Toit","largeur_cm":"320.0","hauteur_cm":"170.0","remarque":""})");
  // For "autre" the precision holds the name of the panel, so it becomes mandatory; two blanks
  // count as no name.
  QTest::newRow("autre sans nom") << "autre"
                                  << "  "
                                  << "320"
                                  << "170"
                                  << "Indiquez la pièce mesurée : toit, hayon…" << QByteArray();
  // A size must be above zero; being a readable number is not enough.
  QTest::newRow("zéro") << "cote"
                        << ""
                        << "0"
                        << "80"
                        << "Indiquez la largeur et la hauteur en cm." << QByteArray();
  QTest::newRow("négative") << "cote"
                            << ""
                            << "-4"
                            << "80"
                            << "Indiquez la largeur et la hauteur en cm." << QByteArray();
  // A second comma makes the text unreadable as a number. It is refused as a whole, not cut down
  // to 12,3.
  QTest::newRow("illisible") << "cote"
                             << ""
                             << "12,3,4"
                             << "80"
                             << "Indiquez la largeur et la hauteur en cm." << QByteArray();
  QTest::newRow("vide") << "capot"
                        << ""
                        << "120"
                        << ""
                        << "Indiquez la largeur et la hauteur en cm." << QByteArray();
  // Sent, and refused by the server (a "corps" with a "message"): the form stays as typed.
  QTest::newRow("refus du serveur")
      << "cote"
      << " Gauche "
      << "123,45"
      << "80"
      << "Mesure en double."
      << QByteArray(
             R"({"piece":"cote","precision":"Gauche","largeur_cm":"123.5","hauteur_cm":"80.0","remarque":""})");
}

void TestVehicules::mesureSaisie()
{
  QFETCH(QString, piece);
  QFETCH(QString, precision);
  QFETCH(QString, largeur);
  QFETCH(QString, hauteur);
  QFETCH(QString, message);
  QFETCH(QByteArray, corps);
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicule* e = ouvrirFiche<EcranVehicule>(m, 7005);
  QTest::mouseClick(trouver<QPushButton>(e, "ajouterMesure"), Qt::LeftButton);
  FormulaireMesure* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMesure*>()));
  QCOMPARE(f->piece(), QStringLiteral("cote")); // no panel given: the side
  // Chooses the panel through the form's own method, which spares the test the menu that would
  // normally call it.
  f->_choisirPiece(piece);
  QCOMPARE(trouver<QWidget>(f, "precision")->findChild<QLabel*>() != nullptr, true);
  f->precision()->definirTexte(precision);
  f->largeur()->definirTexte(largeur);
  f->hauteur()->definirTexte(hauteur);
  const auto avant = ecritures();
  const bool refusServeur = !message.isEmpty() && !corps.isEmpty();
  // The scripted refusal has to be in place before the click, since the form sends as soon as it
  // is submitted.
  if (refusServeur)
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/vehicules/7005/mesures/"},
                                                {"statut", 400},
                                                {"json", json::Ecrit::objet({{"detail", message}})}})}));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  if (refusServeur) {
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), message);
    QVERIFY(m.vue->findChild<BarreMessage*>()->erreur());
    QCOMPARE(derniere("POST").corps, corps);
    QCOMPARE(ecritures(), avant + 1);
    QVERIFY(m.vue->findChild<FormulaireMesure*>() == f);
    // The field keeps " Gauche " with its blanks although the body had none: cleaning happens on
    // the way out and does not rewrite what the user typed.
    QCOMPARE(f->precision()->texte(), precision);
    QCOMPARE(f->largeur()->texte(), largeur);
    QCOMPARE(f->hauteur()->texte(), hauteur);
    // The button is usable again, so the user can correct the form and resend it.
    QVERIFY(f->formulaire()->boutonSoumettre()->isEnabled());
    return;
  }
  if (!message.isEmpty()) {
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), message);
    QVERIFY(m.vue->findChild<FormulaireMesure*>());
    QCOMPARE(f->largeur()->texte(), largeur); // kept as typed
    // Waits for an idle client before counting the writes; otherwise a request just leaving could
    // be missed.
    QVERIFY(attendreRepos(m.client));
    QCOMPARE(ecritures(), avant);
    return;
  }
  // An accepted measurement closes the form, so its disappearance marks the moment when the body
  // can be read.
  QTRY_VERIFY(!m.vue->findChild<FormulaireMesure*>());
  QCOMPARE(derniere("POST").corps, corps);
}

void TestVehicules::mesureModifieeEtSupprimee()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  DialoguesTest dialogues;
  EcranVehicule* e = ouvrirFiche<EcranVehicule>(m, 7006);
  // The door is already measured in the fixture, so it has no "to measure" row; that row returns
  // after the deletion below.
  QVERIFY(!trouver<QWidget>(e, "aMesurer_porte"));
  QTest::mouseClick(trouver<QAbstractButton>(e, "mesure_7105"), Qt::LeftButton);
  FormulaireMesure* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMesure*>()));
  QCOMPARE(f->piece(), QStringLiteral("porte"));
  QCOMPARE(f->precision()->texte(), QStringLiteral("Avant gauche"));
  // The size comes back without a useless decimal, "110", ready to be edited.
  QCOMPARE(f->largeur()->texte(), QStringLiteral("110"));
  QCOMPARE(f->hauteur()->texte(), QStringLiteral("60"));
  // "autre" relabels the precision "Pièce" and keeps its text; back to a panel, "Précision".
  f->_choisirPiece(QStringLiteral("autre"));
  QCOMPARE(f->precision()->decoration().libelle, QStringLiteral("Pièce"));
  QVERIFY(f->precision()->decoration().obligatoire);
  // Changing the panel alters the meaning of the field but must not lose what it holds.
  QCOMPARE(f->precision()->texte(), QStringLiteral("Avant gauche"));
  f->_choisirPiece(QStringLiteral("porte"));
  QCOMPARE(f->precision()->decoration().libelle, QStringLiteral("Précision"));

  // Cancelling the confirmation sends nothing and leaves the form open.
  dialogues.confirmations = {false};
  auto* supprimer = trouver<QPushButton>(f, "supprimerMesure");
  QVERIFY(supprimer);
  const auto avant = ecritures();
  QTest::mouseClick(supprimer, Qt::LeftButton);
  // The question is asked asynchronously after the click, so the number of questions is polled.
  QTRY_COMPARE(dialogues.questions.size(), 1);
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Supprimer cette mesure ?"));
  QCOMPARE(dialogues.questions[0].oui, QStringLiteral("Supprimer"));
  QVERIFY(attendreRepos(m.client));
  QVERIFY(m.vue->findChild<FormulaireMesure*>());
  QCOMPARE(ecritures(), avant);

  // The form stayed open after the first answer, so the same button is clicked again, this time
  // with a yes.
  dialogues.confirmations = {true};
  QTest::mouseClick(supprimer, Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMesure*>());
  QCOMPARE(derniere("DELETE").chemin, QStringLiteral("/api/v1/mesures-vehicules/7105/"));
  // The panel is to measure again; a pick-up has no estimate.
  QTRY_VERIFY(trouver<QWidget>(e, "aMesurer_porte"));
  // The dash instead of an estimate follows from the pick-up category, as in estimation_data.
  QCOMPARE(texteDe(trouver<QWidget>(e, "aMesurer_porte"), "estimation"), Format::tiret);
}

void TestVehicules::nouveauVehicule()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
  QTest::mouseClick(trouver<QToolButton>(e, "nouveauVehicule"), Qt::LeftButton);
  FormulaireVehicule* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireVehicule*>()));
  // A new vehicle starts as a van still to be measured, so a form left untouched does not claim
  // any reliability.
  QCOMPARE(f->categorie(), QStringLiteral("fourgon"));
  QCOMPARE(f->fiabilite(), QStringLiteral("a_mesurer"));
  QCOMPARE(f->bouton()->text(), QStringLiteral("Ajouter le véhicule"));

  // A blank make refuses, sends nothing and keeps what was typed.
  f->champ("marque")->definirTexte("   ");
  // Gives the model a real value, so the refusal below can only come from the blank make.
  f->champ("modele")->definirTexte("Sprint");
  const auto avant = ecritures();
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
  QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Indiquez au moins la marque et le modèle."));
  QCOMPARE(ecritures(), avant);
  QCOMPARE(f->champ("modele")->texte(), QStringLiteral("Sprint"));

  f->champ("marque")->definirTexte(" Zéphyr ");
  // A range is accepted as a size: these fields are free text and go to the server unchanged.
  f->champ("longueur")->definirTexte("1800–1880");
  f->_choisirCategorie("pick_up");
  f->_choisirFiabilite("une_source");
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  EcranVehicule* ecran = nullptr;
  // Creating the vehicle leads straight to its screen; both the screen and its data are awaited
  // before reading it.
  QTRY_VERIFY((ecran = m.vue->findChild<EcranVehicule*>()) && ecran->chargeur()->vue());
  QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
  QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Zéphyr Sprint ajouté à la banque."));
  const RequeteRecue creation = derniere("POST");
  QCOMPARE(creation.chemin, QStringLiteral("/api/v1/vehicules/"));
  // Every field is sent on creation, the empty ones too, and the order of the keys is part of the
  // comparison.
  QCOMPARE(creation.corps,
           QByteArray(R"({"marque":"Zéphyr","modele":"Sprint","generation":"","annees":"","carrosserie":"",)"
                      R"("version":"","longueur":"1800–1880","largeur":"","hauteur":"","jumeaux":"","remarques":"",)"
                      R"("sources":"","categorie":"pick_up","fiabilite":"une_source"})"));
  QCOMPARE(texteDe(ecran, "nomVehicule"), QStringLiteral("Zéphyr Sprint"));
  // Closing the new vehicle's screen reloads the list, which then holds it.
  QTest::mouseClick(trouver<QToolButton>(ecran, "retour"), Qt::LeftButton);
  // The twelve vehicles of the fixture plus the new one.
  QTRY_COMPARE(e->liste()->lignes().size(), 13);
}

void TestVehicules::ficheModifiee()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranVehicule* e = ouvrirFiche<EcranVehicule>(m, 7001);
  QTest::mouseClick(trouver<QPushButton>(e, "modifierFiche"), Qt::LeftButton);
  FormulaireVehicule* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireVehicule*>()));
  QCOMPARE(f->champ("version")->texte(), QStringLiteral("L2H2"));
  QCOMPARE(f->categorie(), QStringLiteral("fourgon"));
  QCOMPARE(f->fiabilite(), QStringLiteral("officiel"));
  QCOMPARE(f->bouton()->text(), QStringLiteral("Enregistrer"));
  // Emptying a field that had a value checks that a user can remove it, which a form sending only
  // filled fields would not allow.
  f->champ("version")->definirTexte({});
  // A refused save keeps the form as typed.
  serveur->scripter(json::Ecrit::liste({json::Ecrit::objet(
      {{"chemin", "/api/v1/vehicules/7001/"}, {"statut", 400}, {"json", json::Ecrit::objet({{"detail", "Refusé."}})}})}));
  // The scripted answer names a path but no method, so it is set after the vehicle has loaded; set
  // earlier, the load itself could have used it up.
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(m.vue->findChild<BarreMessage*>() && m.vue->findChild<BarreMessage*>()->texte() == "Refusé.");
  QVERIFY(f->bouton()->isEnabled());
  QCOMPARE(f->champ("version")->texte(), QString());
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireVehicule*>());
  const std::vector<RequeteRecue> patches = requetes("PATCH");
  // One PATCH refused and one accepted: the second click really sent the form again.
  QCOMPARE(patches.size(), std::size_t(2));
  const json::Document corps = corpsDe(patches.back());
  QCOMPARE(corps["version"].texte(), QString());
  // The make was not touched and is sent all the same: the body carries the whole form, not only
  // what changed.
  QCOMPARE(corps["marque"].texte(), QStringLiteral("Varenne"));
  // Polled on the text, because the bar may still show the earlier refusal.
  QTRY_COMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Fiche enregistrée."));
  // With its version emptied, the vehicle no longer has a version pill among its tags.
  QVERIFY(!trouver<Pastille>(trouver<QWidget>(e, "etiquettesVehicule"), "pastille"));
}

void TestVehicules::vehiculeSupprime()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  DialoguesTest dialogues;
  EcranVehicules* liste = ouvrirBanque<EcranVehicules>(m);
  QTest::mouseClick(liste->liste()->lignes()[0], Qt::LeftButton);
  EcranVehicule* e = nullptr;
  QTRY_VERIFY((e = m.vue->findChild<EcranVehicule*>()) && e->chargeur()->vue());
  // The answer is prepared before the click, since the confirmation consumes it as soon as it is
  // asked.
  dialogues.confirmations = {true};
  QTest::mouseClick(trouver<QPushButton>(e, "supprimerVehicule"), Qt::LeftButton);
  // The screen of a deleted vehicle has nothing left to show, so it closes by itself and gives way
  // to the list.
  QTRY_VERIFY(!m.vue->findChild<EcranVehicule*>());
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Supprimer « Varenne Cargo III (V62, FW) L2H2 » ?"));
  QCOMPARE(dialogues.questions[0].texte, QStringLiteral("Ses mesures, gabarits et photos sont supprimés avec lui."));
  // The list reloads on return: twelve less the deleted one, and the next line checks that it is
  // the right one.
  QTRY_COMPARE(liste->liste()->lignes().size(), 11);
  QVERIFY(!ids(liste->liste()).contains(7001));
}

void TestVehicules::captures()
{
  // Each size gets a fresh Monde, so nothing opened at 1280 remains when the 900 pictures are
  // taken.
  for (const QSize taille : {QSize(1280, 800), QSize(900, 800)}) {
    Monde m(serveur->adresse());
    // Resized before the login, so the screens are built directly for this width.
    m.vue->resize(taille);
    connecter(m, "demo");
    // The width in the name keeps the pictures of the two sizes apart.
    const QString suffixe = QStringLiteral("_%1").arg(taille.width());
    EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("vehicules") + suffixe).isEmpty());
    QTest::mouseClick(e->liste()->lignes()[0], Qt::LeftButton);
    EcranVehicule* v = nullptr;
    QTRY_VERIFY((v = m.vue->findChild<EcranVehicule*>()) && v->chargeur()->vue());
    // Lets the loaded vehicle be laid out and painted before the capture.
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("vehicule") + suffixe).isEmpty());
    QTest::mouseClick(trouver<QAbstractButton>(v, "mesure_7101"), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<FormulaireMesure*>());
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("vehicule_mesure") + suffixe).isEmpty());
  }
}

QTEST_MAIN(TestVehicules)
#include "test_vehicules.moc"
