// The store bank against the local server's store fixtures: the bank with its search and format
// chips, the store screen with its sections, the store form and the furniture form.
#include "api/client.h"
#include "api/tenzal.h"
#include "socle/navigation.h"
#include "ecrans/magasins/formulaires_magasin.h"
#include "ecrans/magasins/magasin.h"
#include "ecrans/magasins/magasins.h"
#include "outils/format.h"
#include "support/attente.h"
#include "support/banc_banques.h"
#include "support/dialogues_test.h"
#include "support/fenetre_test.h"
#include "support/lanceur_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/choix.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/rangee_puces.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

// Gives the ids in row order and only for the rows left by the search and the format chip, so one
// comparison checks both the filter and the order.
QList<qint64> ids(ListeMagasins* liste)
{
  QList<qint64> r;
  for (LigneMagasin* l : liste->lignes())
    r << l->magasin().id;
  return r;
}

// Collects the family codes of the furniture sections. isVisibleTo() asks whether a section would
// show with its screen, so sections hidden on purpose are left out even if the window itself is
// not displayed.
QStringList sections(QWidget* ecran)
{
  QStringList r;
  for (QWidget* w : ecran->findChildren<QWidget*>())
    if (w->objectName().startsWith(QLatin1String("sectionMobilier_")) && w->isVisibleTo(ecran))
      r << w->objectName().mid(16);
  // The codes come in the order of findChildren(), which need not be the order on screen. Callers
  // that compare content have to sort them.
  return r;
}

// Reads one piece from a literal. The parsed document lasts until the end of the expression, long
// enough for the record to be built from its root.
MobilierMagasin piece(const QByteArray& texte)
{
  return MobilierMagasin::json(json::Document::analyser(texte).racine());
}

} // namespace

// QObject has to be the first base for moc. BancBanques brings the server and the shared helpers;
// the screens themselves live in a Monde that each test creates, so nothing on screen passes from
// one test to the next.
class TestMagasins : public QObject, public BancBanques {
  Q_OBJECT

  FormulaireMagasin* ouvrirFormulaire(Monde& m, std::optional<Magasin> magasin)
  {
    // The store is captured by value, so the page's builder does not depend on the caller's
    // variable. An empty optional opens the form for a new store.
    auto* page = new PageTenzal(
        [magasin](QWidget* parent) { return new FormulaireMagasin(magasin, enseignesFixes(), parent); });
    Navigateur::pour(m.vue.get())->pousser(page);
    // The form is looked up right after the push and is null if the page has not built it, which
    // is why callers check the pointer.
    return page->findChild<FormulaireMagasin*>();
  }

private Q_SLOTS:
  // Runs once; a failed check here stops the whole class. The server is shared, its data is not:
  // init() sets that again each time.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // The bank's stores of these tests come after the shared fixtures' ones.
  void init()
  {
    serveur->reinitialiser();
    // TZ_SOURCES is a string literal set by the build. The compiler joins it to the path, so the
    // fixtures are found whatever the working directory is.
    QFile base(QStringLiteral(TZ_SOURCES "/tests/serveur/donnees/magasins.json"));
    QFile banque(QStringLiteral(TZ_SOURCES "/tests/ecrans/magasins/banque.json"));
    QVERIFY(base.open(QIODevice::ReadOnly) && banque.open(QIODevice::ReadOnly));
    const json::Document magasins = json::Document::analyser(base.readAll());
    const json::Document ajouts = json::Document::analyser(banque.readAll());
    // Starts from the whole of banque.json, so its keys other than the store list reach the server
    // as they are.
    json::Ecrit donnees = json::Ecrit::depuis(ajouts.racine());
    json::Ecrit liste = json::Ecrit::depuis(magasins.racine());
    // Copies the added stores behind the shared ones. The loop reads from "donnees" and appends to
    // another value, so it never changes the list it is walking through.
    for (const json::Ecrit& m : donnees.valeur("magasins/")->items())
      liste.ajouter(m);
    // Done after the loop, because it replaces the very list the loop was reading. From here on
    // the key holds both sets, 14 stores in all.
    donnees.inserer("magasins/", liste);
    serveur->donnees(donnees);
  }

  void vocabulaire();
  void cotesDesParties_data();
  void cotesDesParties();

  void banqueEtFormats();
  void formatVideParSuppression();
  void lecteurSansDroit();

  void sectionsParFamille_data();
  void sectionsParFamille();
  void enTeteEtCartes();
  void sourcesEtHabillages();
  void mobilierRemplaceEnPlace();
  void remplaceGardeLaPosition();
  void banqueDeFichiers();

  void position_data();
  void position();
  void proprietaire();
  void nouveauMagasin();

  void mobilier_data();
  void mobilier();
  void typeChangeGardeLesCotes();
  void coteDeMilleCentimetresRelue();
  void liensSansMajuscule();
  void suppressionDuMagasin();
  void captures();
};

// Codes become section titles, with the short form in brackets for gondola heads and central
// aisles but not for display windows.
void TestMagasins::vocabulaire()
{
  QCOMPARE(titreSectionMobilier("tg"), QStringLiteral("têtes de gondole (TG)"));
  QCOMPARE(titreSectionMobilier("ac"), QStringLiteral("allée centrale (AC)"));
  QCOMPARE(titreSectionMobilier("vitrine"), QStringLiteral("vitrines"));
  QCOMPARE(libelleFormat("proximite"), QStringLiteral("Magasin de proximité"));
  // The second argument decides: a wall is offered with true and refused with false. An unknown
  // type is not offered either.
  QVERIFY(typeOffert("mur", true));
  QVERIFY(!typeOffert("mur", false));
  QVERIFY(!typeOffert("borne", false));
  // The fixed brands and the loaded ones, each once, in code-unit order (an empty brand first).
  QList<MagasinResume> magasins;
  // The brands of four loaded stores. The literals are read as UTF-8, otherwise the accented brand
  // would not compare equal below.
  for (const char* e : {"Zèbre", "Maxi Souk", "", "alpha"}) {
    MagasinResume m;
    m.enseigne = QString::fromUtf8(e);
    magasins << m;
  }
  // Code-unit order is not alphabetical order: "Z" (U+005A) comes before "a" (U+0061), and "É"
  // (U+00C9) after both. A locale-aware sort would fail here.
  QCOMPARE(enseignesSuggerees(magasins),
           (QStringList{"", "Azur Marché", "Marché Corail", "Maxi Souk", "Palmeraie", "Zèbre", "alpha", "Étoile du Jour"}));
}

// Each type has its own list of parts, in its own order. The expected lists fix labels, order and
// text together.
void TestMagasins::cotesDesParties_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QStringList>("attendu"); // "label=text", "label" alone when nothing is measured
  // The height was not given and becomes "?" between the two known figures. The other two parts
  // have no figure at all and are expected as bare labels.
  QTest::newRow("tg, fronton sans hauteur")
      << QByteArray(R"({"id": 1, "type": "tg", "fronton_largeur_cm": 120, "fronton_profondeur_cm": 45})")
      << QStringList{"Fronton=120 × ? × 45 cm", "Bas", "Côtés"};
  QTest::newRow("ac dans l’ordre bas, fronton, poutres")
      << QByteArray(R"({"id": 1, "type": "ac", "poutres_largeur_cm": 300})")
      << QStringList{"Bas", "Fronton", "Poutres=300 × ? × ? cm"};
  // This type has no separate parts: a single unmeasured line, labelled with its three dimensions.
  QTest::newRow("cp sans cote") << QByteArray(R"({"id": 1, "type": "cp"})") << QStringList{"L × l × h"};
  // 82.5 takes a decimal comma, and 1210 is split after the thousands with the formatter's own
  // grouping character. An ordinary space in the expected text would not match.
  QTest::newRow("vitrine décimale")
      << QByteArray(R"({"id": 1, "type": "vitrine", "largeur_cm": 82.5, "hauteur_cm": 1210})")
      << QStringList{"L × h=82,5 × 1" + QString(Format::espaceGroupe) + "210 cm"};
  // An unknown type has no parts, so the width it carries is not listed.
  QTest::newRow("type inconnu") << QByteArray(R"({"id": 1, "type": "borne", "largeur_cm": 10})") << QStringList{};
}

void TestMagasins::cotesDesParties()
{
  QFETCH(QByteArray, json);
  QFETCH(QStringList, attendu);
  QStringList lu;
  // The text of a part is optional. Without one just the label is added, which is the form the
  // data rows expect.
  for (const auto& [libelle, texte] : cotesParPartie(piece(json)))
    lu << (texte ? libelle + "=" + *texte : libelle);
  QCOMPARE(lu, attendu);
}

// Goes through the bank as a user would: all stores, two searches, one format chip, then the form
// for a new store.
void TestMagasins::banqueEtFormats()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasins* e = ouvrirBanque<EcranMagasins>(m);
  // Unlike the store chooser, the bank also lists the brand-wide entries, such as 7502.
  QCOMPARE(e->liste()->lignes().size(), 14);
  QStringList puces;
  for (OngletEnTete* p : e->puces()->puces())
    puces << p->text();
  // The counts of the format chips add up to the total, 7 + 1 + 2 + 3 + 1 = 14, so each store
  // falls under one chip.
  QCOMPARE(puces, (QStringList{"tous · 14", "hypermarchés · 7", "supermarchés · 1", "proximité · 2", "agences · 3",
                               "autres · 1"}));
  // An empty code stands for the "tous" chip, which is the one active at the start.
  QVERIFY(e->puces()->puce({})->actif());

  // Two words across the brand and the name, case and accents aside.
  taper(e->recherche(), QStringLiteral("ETOILE médina"));
  // Each word may match a different field: "ETOILE" finds the brand Étoile du Jour, "médina" the
  // name Sfax Médina.
  QCOMPARE(ids(e->liste()), (QList<qint64>{7504}));
  // Emptied so that the next words are searched on their own.
  e->recherche()->clear();
  taper(e->recherche(), QStringLiteral("hyper palmeraie"));
  // "hyper" comes from the format and "palmeraie" from the brand. Both stores share that brand,
  // hence the single heading checked next.
  QCOMPARE(ids(e->liste()), (QList<qint64>{7501, 7502}));
  QCOMPARE(e->liste()->entetes(), (QStringList{"palmeraie"}));
  e->recherche()->clear();

  QTest::mouseClick(e->puces()->puce("agence"), Qt::LeftButton);
  // Two agencies from the shared fixtures and one from banque.json, the 3 announced on the chip.
  QCOMPARE(ids(e->liste()), (QList<qint64>{506, 507, 7503}));
  QVERIFY(e->puces()->puce("agence")->actif());
  QVERIFY(!e->puces()->puce({})->actif());

  // The new-store form gets the brands of the bank.
  QTest::mouseClick(trouver<QToolButton>(e, "nouveauMagasin"), Qt::LeftButton);
  FormulaireMagasin* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMagasin*>()));
  // The form must offer as many brands as are worked out from the stores the bank has loaded, not
  // just the fixed ones.
  QCOMPARE(f->choixEnseignes()->nombre(), enseignesSuggerees(*e->chargeur()->etat().donnees).size());
  // The defaults of a new store: hypermarket, no governorate and no owner.
  QCOMPARE(f->format(), QStringLiteral("hypermarche"));
  QCOMPARE(f->gouvernorat()->liste()->currentText(), QStringLiteral("—"));
  QCOMPARE(f->client()->liste()->currentText(), QStringLiteral("Aucun : les marques clientes y vendent"));
  QCOMPARE(f->bouton()->text(), QStringLiteral("Ajouter le magasin"));
}

// Deletes the one store of a format while that format is selected, to see what is left of its chip
// and of the list.
void TestMagasins::formatVideParSuppression()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasins* e = ouvrirBanque<EcranMagasins>(m);
  QTest::mouseClick(e->puces()->puce("autre"), Qt::LeftButton);
  QCOMPARE(ids(e->liste()), (QList<qint64>{7505}));
  // Deleted through the API and not through a screen, so the bank knows nothing of it until the
  // notification that follows makes it load again.
  attendre(m.tenzal.supprimerMagasin(7505));
  actualisation().notifier();
  QTRY_VERIFY(!e->puces()->puce("autre"));
  // The selection stays on the format whose chip has gone, so the list is empty although the bank
  // still holds stores.
  QVERIFY(e->liste()->lignes().isEmpty());
  QCOMPARE(e->liste()->texteVide(), QStringLiteral("Aucun magasin dans la banque."));
  QTest::mouseClick(e->puces()->puce({}), Qt::LeftButton);
  // Back on all stores, one fewer than the 14 at the start.
  QCOMPARE(e->liste()->lignes().size(), 13);
}

// The "imprimeur" account may read the bank but not change it. The buttons must be absent, not
// just disabled.
void TestMagasins::lecteurSansDroit()
{
  Monde m(serveur->adresse());
  connecter(m, "imprimeur");
  EcranMagasins* e = ouvrirBanque<EcranMagasins>(m);
  QVERIFY(!trouver<QToolButton>(e, "nouveauMagasin"));
  QVERIFY(!trouver<QPushButton>(e, "ajouterMagasin"));
  EcranMagasin* s = ouvrirFiche<EcranMagasin>(m, 7502);
  // The name is passed as the failure message, since the loop would otherwise not say which button
  // was found.
  for (const char* nom : {"modifierFiche", "supprimerMagasin", "ajouter_tg", "ajouter_ac"})
    QVERIFY2(!trouver<QPushButton>(s, nom), nom);
  QTest::mouseClick(trouver<QAbstractButton>(s, "mobilier_7551"), Qt::LeftButton);
  // An absence proves nothing while work is pending. Waiting for the client to be idle gives a
  // form the time to open if the click had any effect.
  QVERIFY(attendreRepos(m.client));
  QVERIFY(!m.vue->findChild<FormulaireMobilier*>());
}

void TestMagasins::sectionsParFamille_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QStringList>("attendu");
  // The three families of an ordinary store show even when empty, so that a first piece can be
  // added to each.
  QTest::newRow("hypermarché sans mobilier") << qint64(7504) << QStringList{"tg", "cp", "ac"};
  // An agency shows display windows and walls. The gondola head section is there just because a
  // piece of that type is still recorded.
  QTest::newRow("agence avec une ancienne TG") << qint64(7503) << QStringList{"tg", "vitrine", "mur"};
}

void TestMagasins::sectionsParFamille()
{
  QFETCH(qint64, id);
  QFETCH(QStringList, attendu);
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, id);
  QStringList lues = sections(e);
  // Sorted into one fixed order because sections() promises none. The test therefore checks which
  // sections show, not where. An unknown code has index -1, comes first, and makes the comparison
  // fail.
  std::sort(lues.begin(), lues.end(), [](const QString& a, const QString& b) {
    const QStringList ordre{"tg", "cp", "ac", "vitrine", "mur"};
    return ordre.indexOf(a) < ordre.indexOf(b);
  });
  QCOMPARE(lues, attendu);
  if (id == 7503) {
    // An empty section has a sentence of its own for windows, while gondola heads, in the other
    // branch, use the general wording with the family name.
    QCOMPARE(texteDe(trouver<QWidget>(e, "sectionMobilier_vitrine"), "aucunMobilier"),
             QStringLiteral("Aucune vitrine mesurée."));
    QCOMPARE(texteDe(e, "formatMagasin"), QStringLiteral("agence de Maison Zitouna (client)"));
  } else {
    QCOMPARE(texteDe(trouver<QWidget>(e, "sectionMobilier_tg"), "aucunMobilier"),
             QStringLiteral("Aucun élément mesuré : tête de gondole (tg)."));
  }
}

// Opens three stores in turn for the three states of the map buttons: a known position, no
// position, and an entry that is not a place.
void TestMagasins::enTeteEtCartes()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  LanceurEnregistreur lanceur;
  // Position without a link: both buttons.
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7501);
  QCOMPARE(texteDe(e, "titreMagasin"), QStringLiteral("Palmeraie Lac 2"));
  QCOMPARE(trouver<LigneValeur>(e, "gouvernorat")->valeur()->text(), QStringLiteral("Tunis · zone Grand Tunis nord"));
  // Always six decimals, so 36.8402 is padded with zeros. The route link below carries the same
  // text.
  QCOMPARE(trouver<LigneValeur>(e, "position")->valeur()->text(), QStringLiteral("36.840200, 10.275100"));
  QCOMPARE(trouver<QPushButton>(e, "ouvrirCarte")->text(), QStringLiteral("Ouvrir dans Google Maps"));
  QVERIFY(trouver<QPushButton>(e, "itineraire"));
  QTest::mouseClick(trouver<QPushButton>(e, "itineraire"), Qt::LeftButton);
  // Waits for the link first: reading element 0 of an empty list would abort the run.
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  // Decoded in full so that the comparison does not depend on how the comma is written in the URL.
  QCOMPARE(QUrlQuery(lanceur.ouverts[0]).queryItemValue("destination", QUrl::FullyDecoded),
           QStringLiteral("36.840200,10.275100"));
  Navigateur::pour(m.vue.get())->depiler();
  // The next screen is of the same type. Unless this one is gone first, a lookup by type could
  // return the old store.
  QTRY_VERIFY(!m.vue->findChild<EcranMagasin*>());

  // Neither position nor link: a search only.
  e = ouvrirFiche<EcranMagasin>(m, 7504);
  QCOMPARE(trouver<QPushButton>(e, "ouvrirCarte")->text(), QStringLiteral("Chercher dans Google Maps"));
  // A route needs a destination, and this store has no coordinates.
  QVERIFY(!trouver<QPushButton>(e, "itineraire"));
  Navigateur::pour(m.vue.get())->depiler();
  QTRY_VERIFY(!m.vue->findChild<EcranMagasin*>());

  // The brand-wide entry: no map button, no jobs section, AC rows numbered.
  e = ouvrirFiche<EcranMagasin>(m, 7502);
  // The whole container is left out, not just its buttons.
  QVERIFY(!trouver<QWidget>(e, "boutonsCarte"));
  QVERIFY(!trouver<QWidget>(e, "sectionHabillages"));
  QCOMPARE(texteDe(e, "formatMagasin"), QStringLiteral("Hypermarché · mobilier commun à toute l’enseigne"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mobilier_7552"), "nomMobilier"), QStringLiteral("AC 1"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mobilier_7554"), "nomMobilier"), QStringLiteral("AC 3"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mobilier_7554"), "cote_0"), QStringLiteral("82,5 × 210 × ? cm"));
  // The number in "cote_0" is the rank of the part: here 0 is the front of the gondola head, and
  // 1, checked next, its base, which has no figure and reads "à mesurer".
  QCOMPARE(texteDe(trouver<QWidget>(e, "mobilier_7551"), "cote_0"), QStringLiteral("120 × ? × 45 cm"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "mobilier_7551"), "cote_1"), QStringLiteral("à mesurer"));
}

void TestMagasins::sourcesEtHabillages()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  LanceurEnregistreur lanceur;
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7501);
  QWidget* sources = trouver<QWidget>(e, "sectionSources");
  QVERIFY(sources);
  // All three lines are clicked, also those that are not links, so that the list of opened URLs
  // shows which ones react.
  for (int i = 0; i < 3; ++i)
    QTest::mouseClick(trouver<QLabel>(sources, QStringLiteral("source_%1").arg(i)), Qt::LeftButton);
  QVERIFY(!trouver<QLabel>(sources, "source_3"));
  // The "lien" property marks the lines that can be opened. Here it is set on the first one alone.
  QVERIFY(trouver<QLabel>(sources, "source_0")->property("lien").toBool());
  QVERIFY(!trouver<QLabel>(sources, "source_1")->property("lien").toBool());
  QVERIFY(!trouver<QLabel>(sources, "source_2")->property("lien").toBool());
  // Three clicks, one URL: the plain text lines opened nothing.
  QCOMPARE(lanceur.ouverts, (QList<QUrl>{QUrl(QStringLiteral("https://plans.example.com/lac2"))}));

  QWidget* habillages = trouver<QWidget>(e, "sectionHabillages");
  QCOMPARE(trouver<QLabel>(habillages, "titreSection")->text(), QStringLiteral("habillages · 2"));
  QCOMPARE(texteDe(trouver<QWidget>(e, "habillage_41"), "detailHabillage"),
           QStringLiteral("Maison Zitouna · TR-2026-041 · en pose · 01/09/2026"));
  // This job has neither a state nor a date. Those parts are dropped together with their
  // separators, whereas job 41 shows all four.
  QCOMPARE(texteDe(trouver<QWidget>(e, "habillage_42"), "detailHabillage"),
           QStringLiteral("Maison Zitouna · TR-2026-042"));
  QCOMPARE(texteDe(e, "tracabilite"), QStringLiteral("Ajouté le 02/05/2025"));
}

// Adds a piece and checks that the open screen shows it from the answer to the request, without
// asking for the store again.
void TestMagasins::mobilierRemplaceEnPlace()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7504);
  QTest::mouseClick(trouver<QPushButton>(e, "ajouter_cp"), Qt::LeftButton);
  FormulaireMobilier* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMobilier*>()));
  // The button of the section decides the type, so the form opens ready for that family.
  QCOMPARE(f->type(), QStringLiteral("cp"));
  f->cote("longueur_cm")->definirTexte("120");
  // Counted once the screen has loaded and before the form is sent, so any further read of the
  // store would show as a difference.
  const auto avant = lectures("/api/v1/magasins/7504/");
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMobilier*>());
  QTRY_VERIFY(!trouver<QLabel>(trouver<QWidget>(e, "sectionMobilier_cp"), "aucunMobilier"));
  QCOMPARE(lectures("/api/v1/magasins/7504/"), avant); // the answered store, no reload
  // The body is compared as raw text, key order included. Dimensions go out as strings with one
  // decimal, "120" as "120.0"; those left empty are sent as null and not omitted.
  QCOMPARE(derniere("POST").corps, QByteArray(R"({"type":"cp","nom":"","remarque":"","quantite":null,)"
                                              R"("longueur_cm":"120.0","largeur_cm":null,"hauteur_cm":null})"));
}

// A store replaced by an answer keeps the scroll position, and one content only is left.
void TestMagasins::remplaceGardeLaPosition()
{
  Monde m(serveur->adresse());
  // A low window makes the content taller than its area. Without that there would be nothing to
  // scroll.
  m.vue->resize(1280, 420);
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7501);
  auto* corps = trouver<QScrollArea>(e, "defilementMagasin");
  QVERIFY(corps);
  QScrollBar* barre = corps->verticalScrollBar();
  // The range is known only after layout. Setting 200 any earlier would be cut back to the current
  // maximum.
  QTRY_VERIFY(barre->maximum() > 200);
  barre->setValue(200);
  // Turns null when the old content is destroyed, which is how the test learns that the
  // replacement is complete.
  const QPointer<QWidget> ancien = trouver<QWidget>(e, "contenuMagasin");
  // Replaces the store with the very same data: the height cannot change, so any jump would come
  // from the rebuild.
  e->_remplacer(*e->chargeur()->etat().donnees);
  // Read straight after the call, before the event loop turns. It is read again at the end,
  // because deleting the old content and the new layout could still move the bar.
  QCOMPARE(barre->value(), 200);
  QTRY_VERIFY(!ancien);
  QCOMPARE(e->findChildren<QWidget*>(QStringLiteral("contenuMagasin")).size(), 1);
  QVERIFY(trouver<QWidget>(e, "contenuMagasin")->isVisible());
  QCOMPARE(barre->value(), 200);
}

// The store's file bank: its files, editable with the right; what it answers replaces the store.
void TestMagasins::banqueDeFichiers()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  DialoguesTest dialogues;
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 3001);
  auto* section = m.vue->findChild<SectionFichiersBanque*>(QStringLiteral("fichiersMagasin"));
  QVERIFY(section);
  QVERIFY(section->editable());
  // Files are shown either as lines or as thumbnails, so only the sum gives their number.
  QCOMPARE(section->lignes().size() + section->vignettes().size(), 8);
  dialogues.fichiers.push_back(FichierChoisi{QStringLiteral("releve.pdf"), QByteArray("%PDF-1.4 relevé")});
  const auto avant = lectures("/api/v1/magasins/3001/");
  QTest::mouseClick(section->boutonAjouter(), Qt::LeftButton);
  // The section is looked up again at each try: the answer rebuilds the content of the screen, and
  // the old pointer may no longer be valid.
  QTRY_VERIFY((section = m.vue->findChild<SectionFichiersBanque*>(QStringLiteral("fichiersMagasin"))) &&
              section->lignes().size() + section->vignettes().size() == 9);
  QCOMPARE(dialogues.titresFichier, QStringList{QStringLiteral("Photo, gabarit ou document du magasin")});
  QCOMPARE(lectures("/api/v1/magasins/3001/"), avant); // shown from the answer
  // The loader holds the new store too, so what is shown and what is stored agree.
  QVERIFY(e->chargeur()->etat().donnees->fichiers.size() == 9);
}

// The latitude column has three kinds of value: a number expected in the request, "null" when the
// position is sent empty, and an empty text when the form refuses the input.
void TestMagasins::position_data()
{
  QTest::addColumn<QString>("texte");
  QTest::addColumn<QString>("latitude"); // empty: refused
  QTest::addColumn<QString>("longitude");
  QTest::addColumn<QString>("echec"); // the server's refusal; empty when it saves
  // The blank separates the two numbers, which leaves the commas free to be decimal marks.
  QTest::newRow("virgules et espace") << "36,8 10,1"
                                      << "36.800000"
                                      << "10.100000"
                                      << "";
  // With a semicolon between them, the numbers may use decimal points.
  QTest::newRow("point-virgule") << "36.8;10.1"
                                 << "36.800000"
                                 << "10.100000"
                                 << "";
  // Here the comma is the separator, since both numbers already have a decimal point, and the
  // blanks around are ignored.
  QTest::newRow("espaces autour") << "  36.8 , 10.1 "
                                  << "36.800000"
                                  << "10.100000"
                                  << "";
  // Decimal commas with a semicolon, and a minus sign: -7,25 becomes -7.250000.
  QTest::newRow("négatif") << "12,5; -7,25"
                           << "12.500000"
                           << "-7.250000"
                           << "";
  // A latitude stops at 90 degrees, so 95 is refused even though the text is well formed.
  QTest::newRow("latitude 95") << "95, 10"
                               << ""
                               << ""
                               << "";
  // One number alone is not a position.
  QTest::newRow("un seul nombre") << "36.8"
                                  << ""
                                  << ""
                                  << "";
  QTest::newRow("quatre chiffres") << "3680, 10"
                                   << ""
                                   << ""
                                   << "";
  // An empty field is valid: the position is optional, and both coordinates go out as null.
  QTest::newRow("vide") << ""
                        << "null"
                        << "null"
                        << "";
  QTest::newRow("refus du serveur") << "36,8 10,1"
                                    << "36.800000"
                                    << "10.100000"
                                    << "Ce magasin existe déjà.";
}

void TestMagasins::position()
{
  QFETCH(QString, texte);
  QFETCH(QString, latitude);
  QFETCH(QString, longitude);
  QFETCH(QString, echec);
  Monde m(serveur->adresse());
  connecter(m, "demo");
  FormulaireMagasin* f = ouvrirFormulaire(m, std::nullopt);
  QVERIFY(f);
  // The trailing blank is deliberate. The matching brand is still highlighted, and the request
  // further down carries the trimmed name.
  f->champ("enseigne")->definirTexte("Palmeraie ");
  QVERIFY(f->choixEnseignes()->choisis() == std::vector<QString>{"Palmeraie"});
  f->position()->definirTexte(texte);
  const auto avant = ecritures();
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  if (latitude.isEmpty()) {
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(),
             QStringLiteral("Position GPS : latitude, longitude (ex. 36.8065, 10.1815)."));
    // Lets any request that might have been started finish before the count of writes is compared.
    QVERIFY(attendreRepos(m.client));
    QCOMPARE(ecritures(), avant);
    return;
  }
  if (!echec.isEmpty()) {
    // Refused by the server: the red message, the form still open with what was typed.
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/magasins/"},
                                                {"statut", 400},
                                                {"json", json::Ecrit::objet({{"detail", echec}})}})}));
    QTest::mouseClick(f->bouton(), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), echec);
    QVERIFY(m.vue->findChild<BarreMessage*>()->erreur());
    QCOMPARE(ecritures(), avant + 1);
    QVERIFY(m.vue->findChild<FormulaireMagasin*>() == f);
    QCOMPARE(f->champ("enseigne")->texte(), QStringLiteral("Palmeraie "));
    QCOMPARE(f->position()->texte(), texte);
    QVERIFY(f->bouton()->isEnabled());
    return;
  }
  QTRY_VERIFY(!m.vue->findChild<FormulaireMagasin*>());
  const json::Document corps = json::Document::analyser(derniere("POST").corps);
  QCOMPARE(corps["enseigne"].texte(), QStringLiteral("Palmeraie"));
  // "null" is a marker of the data rows. In the request it must be a real JSON null, not that
  // text.
  if (latitude == "null") {
    QVERIFY(corps["latitude"].estNul());
    QVERIFY(corps["longitude"].estNul());
  } else {
    // The coordinates travel as strings with six decimals, whatever form was typed.
    QCOMPARE(corps["latitude"].texte(), latitude);
    QCOMPARE(corps["longitude"].texte(), longitude);
  }
}

// Follows the link between owner and format: choosing a client makes the store an agency, and
// removing the client does not undo it.
void TestMagasins::proprietaire()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7504);
  QTest::mouseClick(trouver<QPushButton>(e, "modifierFiche"), Qt::LeftButton);
  FormulaireMagasin* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMagasin*>()));
  // The first entry, "Aucun", is there before the answer arrives, so more than one entry means
  // that the clients have loaded.
  QTRY_VERIFY(f->client()->entrees().size() > 1); // the clients are in
  QCOMPARE(f->format(), QStringLiteral("proximite"));
  // Entry 0 is "Aucun", entry 1 the first real client.
  f->client()->choisir(1);
  QCOMPARE(f->format(), QStringLiteral("agence"));
  QVERIFY(f->clientChoisi());
  f->client()->choisir(0);
  QCOMPARE(f->format(), QStringLiteral("agence")); // "Aucun" keeps it
  QVERIFY(!f->clientChoisi());
  // A governorate outside the list stays as stored; one chosen is sent.
  f->gouvernorat()->choisir(3);
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMagasin*>());
  const RequeteRecue patch = derniere("PATCH");
  QCOMPARE(patch.chemin, QStringLiteral("/api/v1/magasins/7504/"));
  // The whole record is sent, unchanged fields included. It shows the agency format kept without a
  // client, and entry 3 of the governorate list, "Ben Arous".
  QCOMPARE(patch.corps,
           QByteArray(R"({"enseigne":"Étoile du Jour","nom":"Sfax Médina","lien_maps":"","contact":"","remarques":"",)"
                      R"("sources":"","format":"agence","gouvernorat":"Ben Arous","client":null,"latitude":null,"longitude":null})"));
  QTRY_COMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Fiche enregistrée."));
  // An agency without an owner takes the general label. With one, it would read as store 7503
  // does, "agence de" followed by the name.
  QTRY_COMPARE(texteDe(e, "formatMagasin"), QStringLiteral("Agence d’un client"));

  // An owner that the client list does not hold keeps its own entry under the store's name for it.
  Magasin agence = attendre(m.tenzal.magasin(7503));
  // Changed in this copy only; the server still has the real owner. Id 999 stands for a client the
  // loaded list does not hold.
  agence.client = 999;
  agence.client_nom = QStringLiteral("Client disparu");
  FormulaireMagasin* g = ouvrirFormulaire(m, agence);
  // "Aucun" and the store's own entry make two, so a third shows that the list has arrived. The
  // next check then proves that its arrival did not change the selection.
  QTRY_VERIFY(g->client()->entrees().size() > 2);
  QCOMPARE(g->client()->liste()->currentText(), QStringLiteral("Client disparu"));
}

void TestMagasins::nouveauMagasin()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasins* e = ouvrirBanque<EcranMagasins>(m);
  QTest::mouseClick(trouver<QToolButton>(e, "nouveauMagasin"), Qt::LeftButton);
  FormulaireMagasin* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMagasin*>()));
  // Blanks alone count as no brand: the form refuses them and sends nothing.
  f->champ("enseigne")->definirTexte("   ");
  const auto avant = ecritures();
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
  QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Indiquez l’enseigne."));
  QCOMPARE(ecritures(), avant);
  // Takes a brand the way its button does and fills the text field, replacing the blanks typed
  // before.
  f->_choisirEnseigne(QStringLiteral("Maxi Souk"));
  QCOMPARE(f->champ("enseigne")->texte(), QStringLiteral("Maxi Souk"));
  f->champ("nom")->definirTexte(QStringLiteral("Bardo"));
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  EcranMagasin* ecran = nullptr;
  // After saving, the form gives way to the screen of the new store. Waiting for its view as well
  // ensures that the content has loaded.
  QTRY_VERIFY((ecran = m.vue->findChild<EcranMagasin*>()) && ecran->chargeur()->vue());
  // Retried, because the bar may still show the refusal from the first attempt.
  QTRY_COMPARE(m.vue->findChild<BarreMessage*>()->texte(), QStringLiteral("Maxi Souk Bardo ajouté à la banque."));
  // The store kept the default format, so it has the three sections of an ordinary store, all
  // empty.
  QCOMPARE(sections(ecran).size(), 3);
  QTest::mouseClick(trouver<QToolButton>(ecran, "retour"), Qt::LeftButton);
  // The bank stayed beneath the other pages and is still valid. It must now hold the new store as
  // well, 14 + 1.
  QTRY_COMPARE(e->liste()->lignes().size(), 15);
}

// The rows cover three outcomes. An empty message with no refusal saves, a message means that the
// form stops the input itself, and a text in the last column makes the server refuse it.
void TestMagasins::mobilier_data()
{
  QTest::addColumn<QString>("quantite");
  QTest::addColumn<QString>("fronton"); // width of the front; the other front keys are 60 and 45
  QTest::addColumn<QString>("message");
  QTest::addColumn<QByteArray>("corps");
  QTest::addColumn<QString>("echec"); // the server's refusal; empty when it saves
  // Shared by the row that saves and the one the server refuses: both send the same request.
  const QByteArray frontonSeul =
      R"({"type":"tg","nom":"TG entrée","remarque":"","quantite":null,"fronton_largeur_cm":"120.5",)"
      R"("fronton_hauteur_cm":"60.0","fronton_profondeur_cm":"45.0","bas_largeur_cm":null,)"
      R"("bas_hauteur_cm":null,"bas_profondeur_cm":null,"cotes_largeur_cm":null,"cotes_hauteur_cm":null,)"
      R"("cotes_profondeur_cm":null})";
  // The space inside the number is dropped and the comma read as a decimal mark, so "1 20,5" is
  // sent as "120.5".
  QTest::newRow("fronton seul") << ""
                                << "1 20,5"
                                << "" << frontonSeul << "";
  // Zero is a count and is sent as 0. Only an empty field gives null.
  QTest::newRow("nombre zéro")
      << "0"
      << "120"
      << ""
      << QByteArray(
             R"({"type":"tg","nom":"TG entrée","remarque":"","quantite":0,"fronton_largeur_cm":"120.0",)"
             R"("fronton_hauteur_cm":"60.0","fronton_profondeur_cm":"45.0","bas_largeur_cm":null,)"
             R"("bas_hauteur_cm":null,"bas_profondeur_cm":null,"cotes_largeur_cm":null,"cotes_hauteur_cm":null,)"
             R"("cotes_profondeur_cm":null})")
      << "";
  // The spaces that number formatting writes: no-break (U+00A0) and narrow no-break (U+202F).
  QTest::newRow("cote et nombre, espaces insécables")
      << "1\u00A0000"
      << "1\u202F250,5"
      << ""
      << QByteArray(
             R"({"type":"tg","nom":"TG entrée","remarque":"","quantite":1000,"fronton_largeur_cm":"1250.5",)"
             R"("fronton_hauteur_cm":"60.0","fronton_profondeur_cm":"45.0","bas_largeur_cm":null,)"
             R"("bas_hauteur_cm":null,"bas_profondeur_cm":null,"cotes_largeur_cm":null,"cotes_hauteur_cm":null,)"
             R"("cotes_profondeur_cm":null})")
      << "";
  // A count has to be whole, so the decimal comma that is accepted in a dimension is refused here.
  QTest::newRow("nombre décimal") << "1,5"
                                  << "120"
                                  << "Indiquez le nombre en chiffres (ou laissez vide)." << QByteArray()
                                  << "";
  QTest::newRow("nombre négatif") << "-2"
                                  << "120"
                                  << "Indiquez le nombre en chiffres (ou laissez vide)." << QByteArray()
                                  << "";
  // The number is checked before the dimensions.
  QTest::newRow("nombre et cote fausses")
      << "x"
      << "0"
      << "Indiquez le nombre en chiffres (ou laissez vide)." << QByteArray() << "";
  // Zero is valid as a count but not as a width. An unmeasured dimension is left empty.
  QTest::newRow("cote nulle") << ""
                              << "0"
                              << "Cotes en cm, supérieures à zéro (vide : à mesurer)." << QByteArray() << "";
  QTest::newRow("cote en lettres") << ""
                                   << "douze"
                                   << "Cotes en cm, supérieures à zéro (vide : à mesurer)." << QByteArray()
                                   << "";
  QTest::newRow("refus du serveur") << ""
                                    << "1 20,5"
                                    << "" << frontonSeul << "Ce meuble existe déjà.";
}

void TestMagasins::mobilier()
{
  QFETCH(QString, quantite);
  QFETCH(QString, fronton);
  QFETCH(QString, message);
  QFETCH(QByteArray, corps);
  QFETCH(QString, echec);
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7504);
  // The scripted refusal is bound to the path of the furniture list, and it is in place before the
  // form is sent.
  if (!echec.isEmpty())
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/magasins/7504/mobilier/"},
                                                {"statut", 400},
                                                {"json", json::Ecrit::objet({{"detail", echec}})}})}));
  QTest::mouseClick(trouver<QPushButton>(e, "ajouter_tg"), Qt::LeftButton);
  FormulaireMobilier* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMobilier*>()));
  // The blanks around the name are there to be trimmed. The expected bodies hold "TG entrée",
  // while the field keeps what was typed.
  f->nom()->definirTexte(" TG entrée ");
  f->quantite()->definirTexte(quantite);
  f->cote("fronton_largeur_cm")->definirTexte(fronton);
  f->cote("fronton_hauteur_cm")->definirTexte("60");
  f->cote("fronton_profondeur_cm")->definirTexte("45");
  const auto avant = ecritures();
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  if (!message.isEmpty()) {
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), message);
    QVERIFY(attendreRepos(m.client));
    // The form refused the input itself, so the count of writes has not moved.
    QCOMPARE(ecritures(), avant);
    QVERIFY(m.vue->findChild<FormulaireMobilier*>());
    return;
  }
  if (!echec.isEmpty()) {
    // Refused by the server: the red message, the form still open with what was typed.
    QTRY_VERIFY(m.vue->findChild<BarreMessage*>());
    QCOMPARE(m.vue->findChild<BarreMessage*>()->texte(), echec);
    QVERIFY(m.vue->findChild<BarreMessage*>()->erreur());
    QCOMPARE(derniere("POST").corps, corps);
    // The same form object, not a new one filled again, so nothing typed is lost.
    QVERIFY(m.vue->findChild<FormulaireMobilier*>() == f);
    QCOMPARE(f->nom()->texte(), QStringLiteral(" TG entrée "));
    QCOMPARE(f->cote("fronton_largeur_cm")->texte(), fronton);
    // The button works again after the refusal, which allows a second attempt.
    QVERIFY(f->formulaire()->boutonSoumettre()->isEnabled());
    return;
  }
  QTRY_VERIFY(!m.vue->findChild<FormulaireMobilier*>());
  QCOMPARE(derniere("POST").chemin, QStringLiteral("/api/v1/magasins/7504/mobilier/"));
  QCOMPARE(derniere("POST").corps, corps);
}

// Edits the old gondola head of an agency, switches its type back and forth, saves it as a wall
// and then deletes it.
void TestMagasins::typeChangeGardeLesCotes()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  DialoguesTest dialogues;
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7503);
  // The agency's old gondola head keeps its chip when edited; a new piece offers vitrine and mur.
  QTest::mouseClick(trouver<QAbstractButton>(e, "mobilier_7555"), Qt::LeftButton);
  FormulaireMobilier* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMobilier*>()));
  QCOMPARE(f->type(), QStringLiteral("tg"));
  auto* types = trouver<BoutonsChoixBase>(f, "types");
  // Three types: the two an agency offers, and the piece's own, which would otherwise have no
  // chip.
  QCOMPARE(types->nombre(), 3);
  QCOMPARE(f->cote("fronton_largeur_cm")->texte(), QStringLiteral("100"));
  f->cote("bas_largeur_cm")->definirTexte("80");
  f->_choisirType("mur");
  // cote() gives null for a dimension the current type does not have, so callers must look a field
  // up again after each change of type.
  QVERIFY(!f->cote("fronton_largeur_cm"));
  f->cote("largeur_cm")->definirTexte("300");
  f->_choisirType("tg");
  // What was typed for the gondola head comes back with its type, and the same is checked for the
  // wall just after.
  QCOMPARE(f->cote("bas_largeur_cm")->texte(), QStringLiteral("80"));
  f->_choisirType("mur");
  QCOMPARE(f->cote("largeur_cm")->texte(), QStringLiteral("300"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMobilier*>());
  QCOMPARE(derniere("PATCH").chemin, QStringLiteral("/api/v1/mobilier-magasins/7555/"));
  // Only the dimensions of the final type are sent: the 100 and 80 of the gondola head are left
  // out, while name and quantity are kept.
  QCOMPARE(derniere("PATCH").corps, QByteArray(R"({"type":"mur","nom":"TG ancienne","remarque":"","quantite":1,)"
                                               R"("largeur_cm":"300.0","hauteur_cm":null})"));
  // The wall shows in its section; the gondola head section is gone with it.
  QTRY_VERIFY(!trouver<QWidget>(e, "sectionMobilier_tg"));
  // The piece keeps its id when its type changes, so the same row name is now found in the other
  // section.
  QVERIFY(trouver<QWidget>(trouver<QWidget>(e, "sectionMobilier_mur"), "mobilier_7555"));

  // A cancelled deletion sends nothing; a confirmed one answers the store.
  QTest::mouseClick(trouver<QAbstractButton>(e, "mobilier_7555"), Qt::LeftButton);
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMobilier*>()));
  // Answers are used in order: the first question gets a no, the second a yes.
  dialogues.confirmations = {false, true};
  const auto avantSuppression = ecritures();
  QTest::mouseClick(trouver<QPushButton>(f, "supprimerMobilier"), Qt::LeftButton);
  // Waits until the question has been asked, otherwise the checks below could pass before the
  // click had any effect.
  QTRY_COMPARE(dialogues.questions.size(), 1);
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Supprimer ce mobilier ?"));
  QVERIFY(attendreRepos(m.client));
  QVERIFY(m.vue->findChild<FormulaireMobilier*>());
  QCOMPARE(ecritures(), avantSuppression);
  QTest::mouseClick(trouver<QPushButton>(f, "supprimerMobilier"), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMobilier*>());
  QCOMPARE(derniere("DELETE").chemin, QStringLiteral("/api/v1/mobilier-magasins/7555/"));
  // The wall section stays when its last piece goes, because an agency always offers it.
  QTRY_COMPARE(texteDe(trouver<QWidget>(e, "sectionMobilier_mur"), "aucunMobilier"), QStringLiteral("Aucun mur mesuré."));
}

// A piece of 1 000 cm or more is pre-filled as "1 250,5" with U+00A0, and saves unchanged.
void TestMagasins::coteDeMilleCentimetresRelue()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7503);
  const Magasin magasin = attendre(m.tenzal.magasin(7503));
  std::optional<MobilierMagasin> piece;
  // Takes a copy of the one piece under test. The check after the loop guards the uses that
  // follow.
  for (const MobilierMagasin& p : magasin.mobilier)
    if (p.id == 7555)
      piece = p;
  QVERIFY(piece);
  // Bound by reference, so the new width is written into the copy. The server still holds the old
  // value.
  for (auto& [cle, valeur] : piece->dimensions.entrees)
    if (cle == u"fronton_largeur_cm")
      valeur = 1250.5;
  e->_mobilier(piece, std::nullopt);
  FormulaireMobilier* f = nullptr;
  QTRY_VERIFY((f = m.vue->findChild<FormulaireMobilier*>()));
  QCOMPARE(f->cote("fronton_largeur_cm")->texte(), QStringLiteral("1\u00A0250,5"));
  QTest::mouseClick(f->formulaire()->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMobilier*>());
  QCOMPARE(derniere("PATCH").chemin, QStringLiteral("/api/v1/mobilier-magasins/7555/"));
  // 1250.5 was shown with a no-break space and a comma and is sent without either. The body is the
  // failure message, so a mismatch shows what was sent.
  QVERIFY2(derniere("PATCH").corps.contains(R"("fronton_largeur_cm":"1250.5")"),
           derniere("PATCH").corps.constData());
}

// Links are sent as typed; the other text fields of the store form put a capital at a sentence's
// start.
void TestMagasins::liensSansMajuscule()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  FormulaireMagasin* f = ouvrirFormulaire(m, std::nullopt);
  QVERIFY(f);
  // The editors need a visible window before they can take the focus.
  QTRY_VERIFY(f->isVisible());
  // Sends the keys one by one to the editor inside the field, so the text passes through whatever
  // that editor does while someone types. Within this test it hides the helper of the same name.
  const auto taper = [f](const char* cle, const char* texte) {
    QWidget* editeur = f->champ(QString::fromLatin1(cle))->editeur();
    editeur->setFocus();
    QTest::keyClicks(editeur, QString::fromLatin1(texte));
  };
  taper("enseigne", "palmeraie");
  taper("lien_maps", "https://maps.app.goo.gl/abc");
  taper("sources", "https://palmeraie.tn/magasins");
  taper("contact", "sami au rayon");
  // A capital at the start would turn the scheme into "Https", so the link fields must leave the
  // text alone. The contact field, checked below, does raise its first letter.
  QCOMPARE(f->champ("lien_maps")->texte(), QStringLiteral("https://maps.app.goo.gl/abc"));
  QCOMPARE(f->champ("sources")->texte(), QStringLiteral("https://palmeraie.tn/magasins"));
  QCOMPARE(f->champ("contact")->texte(), QStringLiteral("Sami au rayon"));
  QTest::mouseClick(f->bouton(), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<FormulaireMagasin*>());
  const json::Document corps = json::Document::analyser(derniere("POST").corps);
  QCOMPARE(corps["enseigne"].texte(), QStringLiteral("Palmeraie"));
  QCOMPARE(corps["lien_maps"].texte(), QStringLiteral("https://maps.app.goo.gl/abc"));
  QCOMPARE(corps["sources"].texte(), QStringLiteral("https://palmeraie.tn/magasins"));
}

void TestMagasins::suppressionDuMagasin()
{
  Monde m(serveur->adresse());
  connecter(m, "demo");
  DialoguesTest dialogues;
  EcranMagasins* banque = ouvrirBanque<EcranMagasins>(m);
  // The store has to be listed first, or its absence at the end would prove nothing.
  QVERIFY(ids(banque->liste()).contains(7504));
  // Opened from the bank so that the bank stays beneath it and can be checked after the deletion.
  banque->_ouvrir(7504);
  EcranMagasin* e = nullptr;
  QTRY_VERIFY((e = m.vue->findChild<EcranMagasin*>()) && e->chargeur()->vue());
  // Set before the click, since the question is asked as soon as the button is pressed.
  dialogues.confirmations = {true};
  QTest::mouseClick(trouver<QPushButton>(e, "supprimerMagasin"), Qt::LeftButton);
  QTRY_VERIFY(!m.vue->findChild<EcranMagasin*>());
  // The title names the store by brand and name together, as the bank knows it.
  QCOMPARE(dialogues.questions[0].titre, QStringLiteral("Supprimer « Étoile du Jour Sfax Médina » ?"));
  QCOMPARE(dialogues.questions[0].texte,
           QStringLiteral("Son mobilier mesuré, ses photos et ses gabarits sont supprimés avec lui."));
  // Retried, because the bank is refreshed only after the store's screen has closed.
  QTRY_VERIFY(!ids(banque->liste()).contains(7504));
}

void TestMagasins::captures()
{
  // Takes the same four pictures at a wide and a narrow size. The width goes into the picture
  // names, so the second round does not overwrite the first.
  for (const QSize taille : {QSize(1280, 800), QSize(900, 800)}) {
    // A new Monde for each size: it is destroyed at the end of the round, so no page or session is
    // carried over.
    Monde m(serveur->adresse());
    m.vue->resize(taille);
    connecter(m, "demo");
    const QString suffixe = QStringLiteral("_%1").arg(taille.width());
    ouvrirBanque<EcranMagasins>(m);
    // Gives layout and painting time to settle. An empty result from capturer() is then taken as a
    // failed picture.
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("magasins") + suffixe).isEmpty());
    EcranMagasin* e = ouvrirFiche<EcranMagasin>(m, 7501);
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("magasin") + suffixe).isEmpty());
    QTest::mouseClick(trouver<QPushButton>(e, "modifierFiche"), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<FormulaireMagasin*>());
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("magasin_formulaire") + suffixe).isEmpty());
    // Closes the store form first. The screen beneath was kept, so "e" is still valid for the next
    // click.
    Navigateur::pour(m.vue.get())->depiler();
    QTest::mouseClick(trouver<QPushButton>(e, "ajouter_tg"), Qt::LeftButton);
    QTRY_VERIFY(m.vue->findChild<FormulaireMobilier*>());
    QTest::qWait(100);
    QVERIFY(!capturer(m.vue.get(), QStringLiteral("magasin_mobilier") + suffixe).isEmpty());
  }
}

// Creates the application and runs the slots. The include after it is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestMagasins)
#include "test_magasins.moc"
