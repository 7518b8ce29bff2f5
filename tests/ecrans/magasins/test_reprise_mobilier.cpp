// The take-over of a store's measured furniture: the conversion of one piece, and the picker as the
// work-order form opens it (a dialog in desktop mode, a bottom sheet otherwise).
#include "ecrans/magasins/reprise_mobilier.h"
#include "outils/format.h"
#include "support/attente.h"
#include "support/fenetre_test.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Goes through the application's own JSON reader instead of filling the struct by hand, so the
// rows below also pin the key names. A measure left out of the text counts as not taken, which is
// how the notes come to show "?".
MobilierMagasin piece(const QByteArray& texte)
{
  return MobilierMagasin::json(json::Document::analyser(texte).racine());
}

Magasin magasin(const QByteArray& texte)
{
  return Magasin::json(json::Document::analyser(texte).racine());
}

// The measured pieces make 5 elements: three parts for piece 11 (fronton, bas, côtés) and two
// faces for piece 12. Piece 13 has a width but no height, so it can't be taken over and must show
// up among the pieces not yet measured. The button texts in the tests below depend on these
// numbers.
const QByteArray alphaNord = R"({"id": 501, "enseigne": "Alpha", "nom": "Nord", "format": "hypermarche",
  "mobilier": [
    {"id": 11, "type": "tg", "nom": "TG entrée", "quantite": 2, "fronton_largeur_cm": 120, "fronton_hauteur_cm": 40,
     "bas_largeur_cm": 120, "bas_hauteur_cm": 30, "cotes_largeur_cm": 60, "cotes_hauteur_cm": 180,
     "cotes_profondeur_cm": 40},
    {"id": 12, "type": "cp", "quantite": 3, "longueur_cm": 120, "largeur_cm": 80, "hauteur_cm": 150},
    {"id": 13, "type": "tg", "nom": "", "fronton_largeur_cm": 100}]})";
// The empty "nom" makes this the furniture shared by the whole brand. Piece 21 adds a sixth
// element and, being a shop window, raises the initial margin to 10 cm; piece 22 has no size at
// all.
const QByteArray alphaEnseigne = R"({"id": 503, "enseigne": "Alpha", "nom": "", "format": "hypermarche",
  "mobilier": [
    {"id": 21, "type": "vitrine", "nom": "", "largeur_cm": 200, "hauteur_cm": 150},
    {"id": 22, "type": "mur", "nom": "Mur entrée"}]})";

using Resultat = std::optional<QList<ElementRepris>>;
using SuiviReprise = Suivi<QList<ElementRepris>>;

// Gathers the texts of labels that share one object name, in the order findChildren returns them.
// The tests compare the whole list, so a missing, extra or swapped label fails.
QStringList textes(QWidget* racine, const QString& nom)
{
  QStringList r;
  for (QLabel* l : racine->findChildren<QLabel*>(nom))
    r << l->text();
  return r;
}

} // namespace

// The expected lists travel through QTest's data table as variants, so the element type has to be
// known to the meta-type system. The declaration must stay outside the anonymous namespace and
// ahead of addColumn and QFETCH.
Q_DECLARE_METATYPE(ElementRepris)

class TestRepriseMobilier : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests; when it fails, QTest runs none of them, since texts and sizes
  // would be drawn with another font.
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }
  // Runs after each test and each data row, when the test's own local window is already destroyed;
  // what it removes are the top-level widgets left behind, so that they don't reach the next test.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  void conversion_data();
  void conversion();
  void designations_data();
  void designations();

  void unMagasin();
  void magasinEtEnseigne();
  void majoration_data();
  void majoration();
  void neRienReprendre();
  void annuler();
  void rienDeMesure();

private:
  // Opens the picker in a window of that width; answers the form once shown.
  Formulaire* ouvrir(FenetreTest& fenetre, const QList<Magasin>& magasins, SuiviReprise& suivi)
  {
    // On failure the tracker stays as the caller made it; callers check the returned form before
    // they touch it.
    if (!fenetre.montrer())
      return nullptr;
    // The tracker belongs to the caller, who later reads two levels from it: whether the picker
    // has answered, then whether the answer is a list or a cancellation. The form is looked up
    // right after without waiting, so it must already be built when this call returns.
    suivi = suivre(choisirMobilierAReprendre(&fenetre, magasins));
    return fenetre.findChild<Formulaire*>(QStringLiteral("repriseMobilier"));
  }
};

// Each row gives a piece, the store name quoted in the notes, the margin in cm, and the expected
// elements in their exact order.
void TestRepriseMobilier::conversion_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("magasin");
  QTest::addColumn<double>("majoration");
  QTest::addColumn<QList<ElementRepris>>("attendus");
  const QString banque = QStringLiteral("Repris de la banque des magasins");
  // The margin is added once to each dimension: 120 + 10 = 130, 80 + 10 = 90, 150 + 10 = 160. A
  // cover has two faces of each kind, so 3 covers give 6 and 6. The note keeps the sizes as
  // measured.
  QTest::newRow("pallet cover, margin 10")
      << QByteArray(
             R"({"id": 1, "type": "cp", "quantite": 3, "longueur_cm": 120, "largeur_cm": 80, "hauteur_cm": 150})")
      << "Alpha Nord" << 10.0
      << QList<ElementRepris>{
             {"CP — faces longueur", 130, 160,
              banque + " (Alpha Nord) : 120 × 80 × 150 cm, majorées de 10 cm.", "faces longueur", 6},
             {"CP — faces largeur", 90, 160, banque + " (Alpha Nord) : 120 × 80 × 150 cm, majorées de 10 cm.",
              "faces largeur", 6}};
  // The bas has a width but no height and gives no element. The missing quantity counts as 1, the
  // missing depth reads "?", and an empty store name or a zero margin drops its whole fragment
  // from the note.
  QTest::newRow("gondola head, front without depth, no store, no margin")
      << QByteArray(
             R"({"id": 2, "type": "tg", "nom": "Promo", "fronton_largeur_cm": 250, "fronton_hauteur_cm": 40,
                        "bas_largeur_cm": 250})")
      << "" << 0.0
      << QList<ElementRepris>{{"TG Promo — fronton", 250, 40, banque + " : 250 × 40 × ? cm.", "fronton", 1}};
  // Two heads need 2 bas but 2 × 2 = 4 côtés. The depth is quoted per part: the côtés have theirs,
  // the bas shows "?".
  QTest::newRow("gondola head sides counted twice")
      << QByteArray(R"({"id": 3, "type": "tg", "quantite": 2, "cotes_largeur_cm": 60, "cotes_hauteur_cm": 180,
                        "cotes_profondeur_cm": 40, "bas_largeur_cm": 120, "bas_hauteur_cm": 30})")
      << "S" << 0.0
      << QList<ElementRepris>{{"TG — bas", 120, 30, banque + " (S) : 120 × 30 × ? cm.", "bas", 2},
                              {"TG — côtés", 60, 180, banque + " (S) : 60 × 180 × 40 cm.", "côtés", 4}};
  // The text gives the poutres first, yet the bas comes out first: the order belongs to the
  // conversion, not to the keys.
  QTest::newRow("central aisle in its order")
      << QByteArray(R"({"id": 4, "type": "ac", "poutres_largeur_cm": 300, "poutres_hauteur_cm": 20,
                        "bas_largeur_cm": 100, "bas_hauteur_cm": 50})")
      << "" << 0.0
      << QList<ElementRepris>{{"AC — bas", 100, 50, banque + " : 100 × 50 × ? cm.", "bas", 1},
                              {"AC — poutres", 300, 20, banque + " : 300 × 20 × ? cm.", "poutres", 1}};
  // 200 + 7.5 = 207.5 and 150.25 + 7.5 = 157.75. This type has a single face, so the designation
  // has no part after a dash and the note quotes two sizes without "?". Decimals are written with
  // a comma.
  QTest::newRow("shop window without name, margin 7.5")
      << QByteArray(R"({"id": 5, "type": "vitrine", "largeur_cm": 200, "hauteur_cm": 150.25})") << "A" << 7.5
      << QList<ElementRepris>{{"Vitrine", 207.5, 157.75,
                               banque + " (A) : 200 × 150,25 cm, majorées de 7,5 cm.", "vitrine", 1}};
  // The name is trimmed and stands alone, without the type in front of it.
  QTest::newRow("wall named")
      << QByteArray(R"({"id": 6, "type": "mur", "nom": "  Porte vitrée ", "quantite": 2, "largeur_cm": 90,
                        "hauteur_cm": 210})")
      << "" << 0.0 << QList<ElementRepris>{{"Porte vitrée", 90, 210, banque + " : 90 × 210 cm.", "mur", 2}};
  // The margin must not make up for a missing height: without one there is no element, even at 10
  // cm.
  QTest::newRow("width only: nothing") << QByteArray(R"({"id": 7, "type": "vitrine", "largeur_cm": 200})")
                                       << "" << 10.0 << QList<ElementRepris>{};
  // A type the conversion doesn't know gives an empty list even when fully measured.
  QTest::newRow("unknown type: nothing")
      << QByteArray(R"({"id": 8, "type": "borne", "largeur_cm": 200, "hauteur_cm": 100})") << "" << 0.0
      << QList<ElementRepris>{};
}

void TestRepriseMobilier::conversion()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, magasin);
  QFETCH(double, majoration);
  QFETCH(QList<ElementRepris>, attendus);
  const QList<ElementRepris> elements = elementsDuMobilier(piece(json), magasin, majoration);
  // QCOMPARE leaves the test when it fails, so equal sizes are settled before the loop indexes
  // both lists.
  QCOMPARE(elements.size(), attendus.size());
  for (qsizetype i = 0; i < elements.size(); ++i) {
    // Compared field by field so that a failure names the field that differs.
    QCOMPARE(elements[i].designation, attendus[i].designation);
    QCOMPARE(elements[i].largeur, attendus[i].largeur);
    QCOMPARE(elements[i].hauteur, attendus[i].hauteur);
    QCOMPARE(elements[i].notes, attendus[i].notes);
    QCOMPARE(elements[i].partie, attendus[i].partie);
    QCOMPARE(elements[i].quantite, attendus[i].quantite);
  }
}

// The type code is put before the name unless the name already starts with it, whatever its case;
// the typed case is then kept. A name made of spaces counts as no name.
void TestRepriseMobilier::designations_data()
{
  QTest::addColumn<QString>("nom");
  QTest::addColumn<QString>("designation");
  QTest::newRow("name starting with the code") << "TG entrée"
                                               << "TG entrée — fronton";
  QTest::newRow("name without the code") << "entrée"
                                         << "TG entrée — fronton";
  QTest::newRow("code typed in lower case kept") << "tg entrée"
                                                 << "tg entrée — fronton";
  QTest::newRow("blank name") << "   "
                              << "TG — fronton";
}

void TestRepriseMobilier::designations()
{
  QFETCH(QString, nom);
  QFETCH(QString, designation);
  MobilierMagasin p =
      piece(R"({"id": 1, "type": "tg", "fronton_largeur_cm": 120, "fronton_hauteur_cm": 40})");
  // Only the fronton is measured, so a single element comes out and the name is the one thing that
  // varies. Store and margin are left to their defaults.
  p.nom = nom;
  const QList<ElementRepris> elements = elementsDuMobilier(p);
  QCOMPARE(elements.size(), 1);
  QCOMPARE(elements[0].designation, designation);
}

void TestRepriseMobilier::unMagasin()
{
  FenetreTest fenetre;
  SuiviReprise suivi;
  Formulaire* f = ouvrir(fenetre, {magasin(alphaNord)}, suivi);
  QVERIFY(f);
  // The default test window is wide enough for desktop mode; the other shape is covered by the
  // two-store test.
  QCOMPARE(Couche::de(f)->forme(), Couche::Forme::Dialogue);
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("titreFormulaire"))->text(),
           QStringLiteral("reprendre le mobilier"));
  QVERIFY(!f->findChild<LegendeObligatoire*>());
  // Only gondola heads and pallet covers: no margin at first, and no store heading for one store.
  auto* majoration = f->findChild<ChampNombre*>(QStringLiteral("majoration"));
  QCOMPARE(majoration->texte(), QStringLiteral("0"));
  // No field takes the keyboard at opening: the layer holds it.
  QVERIFY(Couche::de(f)->hasFocus());
  QVERIFY(!majoration->ligne()->hasFocus());
  QVERIFY(textes(f, QStringLiteral("enteteMagasin")).isEmpty());
  QCOMPARE(f->findChild<QCheckBox*>(QStringLiteral("piece_11"))->text(), QStringLiteral("TG entrée × 2"));
  QCOMPARE(f->findChild<QCheckBox*>(QStringLiteral("piece_12"))->text(), QStringLiteral("CP × 3"));
  // Without a height piece 13 gets no check box; it is named in the "pas encore mesuré" line
  // instead, under its type code since its name is empty.
  QVERIFY(!f->findChild<QCheckBox*>(QStringLiteral("piece_13")));
  // Quantities are those to produce, not those of the piece: 2 heads give 4 côtés, 3 covers give 6
  // of each face.
  QCOMPARE(textes(f, QStringLiteral("detailPiece")),
           (QStringList{QStringLiteral("fronton 120 × 40 cm × 2\nbas 120 × 30 cm × 2\ncôtés 60 × 180 cm × 4"),
                        QStringLiteral("faces longueur 120 × 150 cm × 6\nfaces largeur 80 × 150 cm × 6")}));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("pasEncoreMesure"))->text(),
           QStringLiteral("Pas encore mesuré : TG."));
  // The button counts elements, 3 + 2, not pieces or copies, and shows that the pieces start
  // ticked.
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter 5 éléments"));
  capturer(&fenetre, QStringLiteral("reprise-mobilier-dialogue"));

  // Unticking the gondola head takes its three parts away: 5 - 3 = 2.
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_11")), Qt::LeftButton);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter 2 éléments"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // The reference points into the tracker, which must live as long as it is read.
  const Resultat& r = **suivi;
  QVERIFY(r.has_value());
  QCOMPARE(r->size(), 2);
  QCOMPARE(r->at(0).designation, QStringLiteral("CP — faces longueur"));
  QCOMPARE(r->at(0).notes,
           QStringLiteral("Repris de la banque des magasins (Alpha Nord) : 120 × 80 × 150 cm."));
}

// Two stores in one picker: headings appear, the margin starts from the shop window's value and
// applies to the pieces of both stores.
void TestRepriseMobilier::magasinEtEnseigne()
{
  FenetreTest fenetre({700, 900}); // a bottom sheet outside desktop mode
  SuiviReprise suivi;
  Formulaire* f = ouvrir(fenetre, {magasin(alphaNord), magasin(alphaEnseigne)}, suivi);
  QVERIFY(f);
  QCOMPARE(Couche::de(f)->forme(), Couche::Forme::Feuille);
  // A shop window among the pieces: 10 cm at first.
  QCOMPARE(f->findChild<ChampNombre*>(QStringLiteral("majoration"))->texte(), QStringLiteral("10"));
  QCOMPARE(
      textes(f, QStringLiteral("enteteMagasin")),
      (QStringList{QStringLiteral("Alpha Nord"), QStringLiteral("Alpha · mobilier commun à l’enseigne")}));
  QCOMPARE(f->findChild<QCheckBox*>(QStringLiteral("piece_21"))->text(), QStringLiteral("Vitrine"));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("pasEncoreMesure"))->text(),
           QStringLiteral("Pas encore mesuré : TG, Mur entrée."));
  // The five elements of the first store and the window of the second.
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter 6 éléments"));
  capturer(&fenetre, QStringLiteral("reprise-mobilier-feuille"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  const Resultat& r = **suivi;
  QVERIFY(r.has_value());
  QCOMPARE(r->size(), 6);
  // Each element quotes its own store.
  QCOMPARE(
      r->at(0).notes,
      QStringLiteral("Repris de la banque des magasins (Alpha Nord) : 120 × 40 × ? cm, majorées de 10 cm."));
  // Elements follow the order of the stores passed in, so the window comes last. Its width is 200
  // + 10 = 210, and its note says "Alpha" alone because that store has no name of its own.
  QCOMPARE(r->at(5).designation, QStringLiteral("Vitrine"));
  QCOMPARE(r->at(5).largeur, 210.0);
  QCOMPARE(r->at(5).notes,
           QStringLiteral("Repris de la banque des magasins (Alpha) : 200 × 150 cm, majorées de 10 cm."));
}

// The width is that of the pallet cover's long face, 120 plus the margin really applied: 7.5 gives
// 127.5, while 150 is held to 100 and gives 220. The last column is how the note must end; with no
// margin it ends on the sizes.
void TestRepriseMobilier::majoration_data()
{
  QTest::addColumn<QString>("saisie");
  QTest::addColumn<double>("largeur");
  QTest::addColumn<QString>("fin");
  QTest::newRow("decimal comma") << "7,5" << 127.5 << "150 cm, majorées de 7,5 cm.";
  QTest::newRow("above 100 counts 100") << "150" << 220.0 << "150 cm, majorées de 100 cm.";
  QTest::newRow("below 0 counts 0") << "-5" << 120.0 << "150 cm.";
  QTest::newRow("not a number counts 0") << "abc" << 120.0 << "150 cm.";
}

void TestRepriseMobilier::majoration()
{
  QFETCH(QString, saisie);
  QFETCH(double, largeur);
  QFETCH(QString, fin);
  FenetreTest fenetre;
  SuiviReprise suivi;
  Formulaire* f = ouvrir(fenetre, {magasin(alphaNord)}, suivi);
  QVERIFY(f);
  // The cover is left as the only ticked piece, so its long face is element 0 of the answer. Its
  // detail still sits at index 1, because an unticked piece stays listed.
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_11")), Qt::LeftButton);
  auto* champ = f->findChild<ChampNombre*>(QStringLiteral("majoration"));
  // Typing has to replace the initial "0", not follow it.
  champ->ligne()->selectAll();
  QTest::keyClicks(champ->ligne(), saisie);
  QCOMPARE(champ->texte(), saisie); // the field keeps what was typed
  // The height is derived from the expected width: 127.5 - 120 = 7.5 of margin, hence 150 + 7.5 =
  // 157.5. The detail must follow the typing at once, before anything is submitted.
  QVERIFY(
      textes(f, QStringLiteral("detailPiece"))
          .at(1)
          .startsWith(QStringLiteral("faces longueur ") + Format::dimensions(largeur, 150 + largeur - 120)));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  const Resultat& r = **suivi;
  QVERIFY(r.has_value());
  QCOMPARE(r->at(0).largeur, largeur);
  QVERIFY2(r->at(0).notes.endsWith(fin), qPrintable(r->at(0).notes));
}

void TestRepriseMobilier::neRienReprendre()
{
  FenetreTest fenetre;
  SuiviReprise suivi;
  Formulaire* f = ouvrir(fenetre, {magasin(alphaNord)}, suivi);
  QVERIFY(f);
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_11")), Qt::LeftButton);
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_12")), Qt::LeftButton);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ne rien reprendre"));
  // Ticking again brings the two faces back, so the button text follows the boxes in both
  // directions; the next click unticks the piece before submitting.
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_12")), Qt::LeftButton);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter 2 éléments"));
  QTest::mouseClick(f->findChild<QCheckBox*>(QStringLiteral("piece_12")), Qt::LeftButton);
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value().has_value()); // an answer, and it is empty
  QVERIFY(suivi->value()->isEmpty());
}

void TestRepriseMobilier::annuler()
{
  FenetreTest fenetre;
  SuiviReprise suivi;
  Formulaire* f = ouvrir(fenetre, {magasin(alphaNord)}, suivi);
  QVERIFY(f);
  QTest::mouseClick(f->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  // Cancelling does answer, but without a list, which callers can tell apart from the empty list
  // of a form submitted with nothing ticked.
  QVERIFY(!suivi->value().has_value());
}

// A store whose only piece has no size still opens the form: it says why there is nothing to tick,
// leaves out the margin, which would apply to nothing, and can be submitted for an empty list.
void TestRepriseMobilier::rienDeMesure()
{
  FenetreTest fenetre;
  SuiviReprise suivi;
  Formulaire* f = ouvrir(
      fenetre,
      {magasin(R"({"id": 9, "enseigne": "Bêta", "nom": "Sud", "mobilier": [{"id": 31, "type": "ac"}]})")},
      suivi);
  QVERIFY(f);
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("aucunePartie"))->text(),
           QStringLiteral("Aucune partie mesurée en largeur et hauteur."));
  QVERIFY(!f->findChild<ChampNombre*>(QStringLiteral("majoration")));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("pasEncoreMesure"))->text(),
           QStringLiteral("Pas encore mesuré : AC."));
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ne rien reprendre"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value().has_value() && suivi->value()->isEmpty());
}

// Provides main with a QApplication. The moc file is included below because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(TestRepriseMobilier)
#include "test_reprise_mobilier.moc"
