// The material types and the suppliers against the local server: the format lines to and from the
// server's form, the editor's bodies by form, the settings side by side or pushed by width, and
// the supplier list and form.
#include "ecrans/stock/banc_stock.h"
#include "ecrans/stock/stock.h"
#include "ecrans/stock/stock_parametrage.h"
#include "support/dialogues_test.h"
#include "widgets/choix.h"
#include "widgets/icones.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The parsed document is a temporary that lives until the end of the return statement, so the
// result must be filled from it within that same expression.
FormatArticle format(const QByteArray& texte)
{
  return FormatArticle::json(json::Document::analyser(texte).racine());
}

TypeMatiere typeMatiere(const QByteArray& texte)
{
  return TypeMatiere::json(json::Document::analyser(texte).racine());
}

// The editor alone in the window, over a type of the fixtures or a new one.
struct Editeur {
  EditeurType* editeur = nullptr;
  // The callback given to the editor holds a second reference, so the record stays valid whichever
  // of the test or the widget goes first. An empty vector means no callback, an entry without
  // value means the type was removed, and an entry with a value carries the saved type.
  std::shared_ptr<std::vector<std::optional<TypeMatiere>>> rappels = std::make_shared<std::vector<std::optional<TypeMatiere>>>();
};

// Without a type the editor opens on a new one. The callback only records its argument and
// finishes without suspending, so tests can wait on the size of rappels.
Editeur editeur(BancStock& b, std::optional<TypeMatiere> type)
{
  Editeur e;
  auto rappels = e.rappels;
  e.editeur = b.pousser<EditeurType>([type, rappels](QWidget* p) {
    return new EditeurType(type, [rappels](std::optional<TypeMatiere> t) -> QCoro::Task<> {
      rappels->push_back(t);
      co_return;
    }, false, p);
  });
  return e;
}

// An id the server does not list gives nullopt, which editeur() would take as a request for a new
// type; check the result where that confusion would matter.
std::optional<TypeMatiere> typeDuServeur(BancStock& b, qint64 id)
{
  for (const TypeMatiere& t : attendre(b.tenzal.typesMatiere()))
    if (t.id == id)
      return t;
  return std::nullopt;
}

// With no matching request this returns an empty body, so the caller's comparison fails with a
// readable difference instead of calling back() on an empty list.
QByteArray dernierCorps(ServeurTest& s, const QString& methode, const QString& fin)
{
  const auto r = requetes(s, methode, fin);
  return r.empty() ? QByteArray() : r.back().corps;
}

} // namespace

// One server serves the whole run and is put back to its starting state before each test, while
// each test builds its own window. The _data slots feed the test of the same name, one run per
// row.
class TestStockParametrage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A failure here makes Qt Test skip all the tests, which would otherwise fail one by one for
  // want of a font or a server.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    // This is set once for the whole run; init() does not restore it.
    dureeNomAppareil() = 300;
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  // Qt Test calls this before each test function and each data row. The exact request counts and
  // the fixture totals, such as 4 suppliers becoming 5, rely on no earlier test leaving anything
  // behind.
  void init() { serveur_->reinitialiser(); }

  void corpsDesLignes_data();
  void corpsDesLignes();
  void lignesDepuisLeServeur();
  void apercus_data();
  void apercus();
  void resumes_data();
  void resumes();

  void nouveauTypeEnregistre();
  void changementDeForme();
  void formeMetreSansIds();
  void encreEtUnite();
  void validations();
  void suppression();
  void parametrageCoteACote();
  void parametrageEnPage();
  void fournisseurs();
  void fournisseursVides();
  void captures();

private:
  std::unique_ptr<ServeurTest> serveur_;
};

// An id of -1 stands for a line the server does not know yet. The expected bodies are compared
// byte for byte, so the order of the keys and the numbers written as text are part of what is
// checked.
void TestStockParametrage::corpsDesLignes_data()
{
  QTest::addColumn<QString>("forme");
  QTest::addColumn<QStringList>("textes"); // a, b, c, seuil
  QTest::addColumn<int>("id");
  QTest::addColumn<QByteArray>("attendu");
  // An empty width goes out as null but an empty threshold as "0", without the decimal that a
  // typed value gets: "50" becomes "50.0".
  QTest::newRow("rouleau vide") << "rouleau" << QStringList{"", "50", "", ""} << -1
                                << QByteArray("{\"seuil_alerte\":\"0\",\"laize_cm\":null,\"metrage_m\":\"50.0\"}");
  QTest::newRow("plaque") << "plaque" << QStringList{"122", "244", "3", "10"} << -1
                          << QByteArray("{\"seuil_alerte\":\"10.0\",\"largeur_cm\":\"122.0\",\"hauteur_cm\":\"244.0\",\"epaisseur_mm\":\"3.0\"}");
  // The decimal comma is turned into a point, and the "50" left in b is not sent because a
  // material sold by the metre has no roll length.
  QTest::newRow("virgule") << "metre" << QStringList{"1,37", "50", "", "20"} << -1
                           << QByteArray("{\"seuil_alerte\":\"20.0\",\"laize_cm\":\"1.37\"}");
  // The grouping space is dropped, so "1 500" becomes "1500.0" and not 1. A known id comes first
  // in the body.
  QTest::newRow("espaces et id") << "rouleau" << QStringList{"1 500", "30", "", "2,5"} << 9
                                 << QByteArray("{\"id\":9,\"seuil_alerte\":\"2.5\",\"laize_cm\":\"1500.0\",\"metrage_m\":\"30.0\"}");
  // A unit line sends only its threshold, whatever a, b and c hold, and a threshold that is not a
  // number falls back to "0" like an empty one.
  QTest::newRow("unité") << "unite" << QStringList{"4", "5", "6", "x"} << -1 << QByteArray("{\"seuil_alerte\":\"0\"}");
  QTest::newRow("encre") << "encre" << QStringList{"", "", "", "3"} << 4 << QByteArray("{\"id\":4,\"seuil_alerte\":\"3.0\"}");
}

void TestStockParametrage::corpsDesLignes()
{
  QFETCH(QString, forme);
  QFETCH(QStringList, textes);
  QFETCH(int, id);
  QFETCH(QByteArray, attendu);
  _LigneFormat l;
  l.a = textes[0];
  l.b = textes[1];
  l.c = textes[2];
  l.seuil = textes[3];
  // Leaving the optional unset is what keeps the "id" key out of the body; -1 itself must not
  // reach the line.
  if (id >= 0)
    l.id = id;
  QCOMPARE(l.json(forme).enTexte(), attendu);
}

// The way back from the server: numbers become the text of the fields, with a decimal comma and no
// needless decimals, so 2.5 reads "2,5" and 30 reads "30".
void TestStockParametrage::lignesDepuisLeServeur()
{
  const _LigneFormat r = _LigneFormat::depuis(format("{\"id\":3,\"laize_cm\":1500,\"metrage_m\":30,\"seuil_alerte\":2.5}"),
                                              QStringLiteral("rouleau"));
  QCOMPARE(r.id, std::optional<qint64>(3));
  QCOMPARE(r.a, QStringLiteral("1500"));
  QCOMPARE(r.b, QStringLiteral("30"));
  QCOMPARE(r.seuil, QStringLiteral("2,5"));
  // Keys left out by the server: the id stays unset and the thickness empty, but the threshold
  // reads "0".
  const _LigneFormat p = _LigneFormat::depuis(format("{\"largeur_cm\":122,\"hauteur_cm\":244}"), QStringLiteral("plaque"));
  QCOMPARE(p.id, std::nullopt);
  QCOMPARE(p.c, QString());
  QCOMPARE(p.seuil, QStringLiteral("0"));
  // A blank line is prefilled by form: 122 by 244 for a plate, a length of 50 for a roll, and no
  // length by the metre.
  QCOMPARE(_LigneFormat::vide(QStringLiteral("plaque")).a, QStringLiteral("122"));
  QCOMPARE(_LigneFormat::vide(QStringLiteral("plaque")).b, QStringLiteral("244"));
  QCOMPARE(_LigneFormat::vide(QStringLiteral("rouleau")).b, QStringLiteral("50"));
  QCOMPARE(_LigneFormat::vide(QStringLiteral("metre")).b, QString());
}

// The same three texts read differently by form. A roll's width is typed in centimetres and shown
// in metres with two decimals, 137 giving 1,37 m and 160 giving 1,60 m, while plates stay in
// centimetres.
void TestStockParametrage::apercus_data()
{
  QTest::addColumn<QString>("forme");
  QTest::addColumn<QStringList>("textes");
  QTest::addColumn<QString>("apercu");
  QTest::newRow("rouleau") << "rouleau" << QStringList{"137", "50", ""} << "Bâche · 1,37 m × 50 m";
  QTest::newRow("rouleau sans métrage") << "rouleau" << QStringList{"137", "", ""} << "Bâche · 1,37 m";
  // Without a width the length is left out too, so the preview is the bare name rather than a
  // misleading "50 m".
  QTest::newRow("sans laize") << "rouleau" << QStringList{"", "50", ""} << "Bâche";
  QTest::newRow("au mètre") << "metre" << QStringList{"160", "", ""} << "Bâche · 1,60 m (au mètre)";
  QTest::newRow("plaque") << "plaque" << QStringList{"122", "244", "3"} << "Bâche 3 mm · 122 × 244 cm";
  QTest::newRow("plaque sans épaisseur") << "plaque" << QStringList{"122", "244", ""} << "Bâche · 122 × 244 cm";
  // Both sides are needed: with the height missing, the width and even the thickness of 3 are
  // dropped.
  QTest::newRow("plaque sans hauteur") << "plaque" << QStringList{"122", "", "3"} << "Bâche";
  QTest::newRow("unité") << "unite" << QStringList{"1", "2", "3"} << "Bâche";
}

// The id and the threshold are left at their defaults, since the expected previews depend only on
// the name, the form and the three sizes.
void TestStockParametrage::apercus()
{
  QFETCH(QString, forme);
  QFETCH(QStringList, textes);
  QFETCH(QString, apercu);
  _LigneFormat l;
  l.a = textes[0];
  l.b = textes[1];
  l.c = textes[2];
  QCOMPARE(l.apercu(QStringLiteral("Bâche"), forme), apercu);
}

void TestStockParametrage::resumes_data()
{
  QTest::addColumn<QByteArray>("type");
  QTest::addColumn<QString>("resume");
  // The formats are empty objects because the summary uses only how many there are. A printable
  // roll gets no extra mention.
  QTest::newRow("rouleaux") << QByteArray("{\"id\":1,\"forme\":\"rouleau\",\"imprimable\":true,\"formats\":[{},{}]}")
                            << "2 laizes · rouleaux";
  // With no "imprimable" key the type counts as not printable, and the summary says so.
  QTest::newRow("non imprimable") << QByteArray("{\"id\":1,\"forme\":\"metre\",\"formats\":[{}]}")
                                  << "1 laize · au mètre · non imprimable";
  // Zero takes the singular, as in French. The missing "imprimable" key adds no mention here,
  // unlike the row by the metre above.
  QTest::newRow("plaques") << QByteArray("{\"id\":1,\"forme\":\"plaque\",\"formats\":[]}") << "0 format · plaques";
  // Ink is summed up by its machine and its unit instead of a count of formats; the next row gives
  // the wording when no machine is set.
  QTest::newRow("encre") << QByteArray("{\"id\":1,\"forme\":\"encre\",\"unite\":\"bidon\",\"machine_nom\":\"Latex\"}")
                         << "Latex · encre ou pièce, par bidon";
  QTest::newRow("encre sans machine") << QByteArray("{\"id\":1,\"forme\":\"encre\",\"unite\":\"tête\"}")
                                      << "sans machine · encre ou pièce, par tête";
  QTest::newRow("unité") << QByteArray("{\"id\":1,\"forme\":\"unite\",\"unite\":\"boîte\"}") << "à l’unité (boîte)";
}

void TestStockParametrage::resumes()
{
  QFETCH(QByteArray, type);
  QFETCH(QString, resume);
  QCOMPARE(_resumeType(typeMatiere(type)), resume);
}

void TestStockParametrage::nouveauTypeEnregistre()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Editeur e = editeur(b, std::nullopt);
  // A new type starts as a roll with one blank line. Its preview shows only the placeholder name,
  // because the prefilled length of 50 is not shown without a width.
  QCOMPARE(e.editeur->forme(), QStringLiteral("rouleau"));
  QCOMPARE(e.editeur->apercus(), (QStringList{"Nouveau type"}));
  saisir(trouver(e.editeur, "nomType"), QStringLiteral("Vinyle"));
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  // Saving is asynchronous, so the test waits for the callback before it reads the request, the
  // message and the busy state.
  QTRY_COMPARE(e.rappels->size(), std::size_t(1));
  // Fields left untouched are sent with their defaults: unit "u", printable, and a null width.
  // There is no "machine" key, which the ink bodies do carry.
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/types/")),
           QByteArray("{\"nom\":\"Vinyle\",\"forme\":\"rouleau\",\"unite\":\"u\",\"imprimable\":true,\"formats\":"
                      "[{\"seuil_alerte\":\"0\",\"laize_cm\":null,\"metrage_m\":\"50.0\"}]}"));
  QVERIFY(e.rappels->front().has_value());
  QCOMPARE(e.rappels->front()->nom, QStringLiteral("Vinyle"));
  QCOMPARE(message(&b.fenetre), QStringLiteral("Paramétrage enregistré : les articles de stock sont créés ou mis à jour."));
  QVERIFY(!e.editeur->occupe());
}

// Changing the form replaces the lines by a single blank one of the new form, because a, b and c
// mean other sizes there: 50 is a roll length in b, but b is a height for a plate.
void TestStockParametrage::changementDeForme()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Editeur e = editeur(b, std::nullopt);
  auto* formes = trouver<BoutonsChoixBase>(e.editeur, "formeType");
  QTest::mouseClick(formes->puce(2), Qt::LeftButton); // plaques
  QCOMPARE(e.editeur->formats().size(), std::size_t(1));
  QCOMPARE(e.editeur->formats()[0]->a, QStringLiteral("122"));
  QCOMPARE(e.editeur->formats()[0]->b, QStringLiteral("244"));
  QCOMPARE(e.editeur->formats()[0]->c, QString());
  QCOMPARE(trouver<QPushButton>(e.editeur, "ajouterFormat")->text(), QStringLiteral("Ajouter un format de plaque"));
  // The printable setting is absent for plates and comes back below with the roll form.
  QVERIFY(!present(e.editeur, "imprimable"));
  saisir(trouver(e.editeur, "nomType"), QStringLiteral("Forex"));
  QCOMPARE(e.editeur->apercus(), (QStringList{"Forex · 122 × 244 cm"}));
  QTest::mouseClick(formes->puce(0), Qt::LeftButton);
  // The line is blank again: b holds the roll's 50, not the 244 left by the plate.
  QCOMPARE(e.editeur->formats()[0]->b, QStringLiteral("50"));
  QVERIFY(present(e.editeur, "imprimable"));
  // Adding and removing lines.
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "ajouterFormat"), Qt::LeftButton);
  QTRY_COMPARE(e.editeur->formats().size(), std::size_t(2));
  // Index 0 is removed twice because the second line moves down to 0 after the first removal.
  e.editeur->_retirer(0);
  e.editeur->_retirer(0);
  QCOMPARE(e.editeur->formats().size(), std::size_t(0));
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  // The name was filled in earlier, so the missing format is the only thing left to refuse.
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Ajoutez au moins un format."));
  // This is read after the message has appeared, when the refusal has already been decided;
  // checked right after the click it could pass too early.
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/types/")).empty());
}

// The three stored lines belong to rolls. Once the form changes, their ids must not travel with
// the new line, or a roll format would be updated with the sizes of another form.
void TestStockParametrage::formeMetreSansIds()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const std::optional<TypeMatiere> t = typeDuServeur(b, 4301);
  // Without this check a missing fixture would open the editor on a new type and fail later with
  // an unclear message.
  QVERIFY(t);
  Editeur e = editeur(b, t);
  QCOMPARE(e.editeur->formats().size(), std::size_t(3));
  QCOMPARE(e.editeur->formats()[2]->a, QStringLiteral("1500")); // no grouping space in the field
  QCOMPARE(e.editeur->apercus()[0], QStringLiteral("Bâche laminée 440 g · 1,37 m × 50 m"));
  QTest::mouseClick(trouver<BoutonsChoixBase>(e.editeur, "formeType")->puce(1), Qt::LeftButton); // au mètre
  // Three lines become one blank line, so the body expected below has a null width, a threshold of
  // "0", no "id" and no "metrage_m".
  QCOMPARE(e.editeur->formats().size(), std::size_t(1));
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(e.rappels->size(), std::size_t(1));
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/types/4301/")),
           QByteArray("{\"nom\":\"Bâche laminée 440 g\",\"forme\":\"metre\",\"unite\":\"u\",\"imprimable\":true,"
                      "\"formats\":[{\"seuil_alerte\":\"0\",\"laize_cm\":null}]}"));
}

void TestStockParametrage::encreEtUnite()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  const std::optional<TypeMatiere> encre = typeDuServeur(b, 4305);
  Editeur e = editeur(b, encre);
  auto* machine = trouver<ChampChoix>(e.editeur, "machineType");
  QVERIFY(machine);
  // The machines arrive after the editor is built, so the test waits for the full list before it
  // reads the current choice.
  QTRY_COMPARE(machine->liste()->count(), 3);
  QCOMPARE(machine->liste()->currentText(), QStringLiteral("Traceur solvant 320"));
  QCOMPARE(trouver<ChampNombre>(e.editeur, "seuil")->suffixe()->text(), QStringLiteral("bouteille"));
  // Emptying the unit makes the threshold's suffix fall back to "u", and the same "u" is what the
  // body sends.
  saisir(trouver(e.editeur, "uniteType"), QString());
  QCOMPARE(trouver<ChampNombre>(e.editeur, "seuil")->suffixe()->text(), QStringLiteral("u"));
  // The first entry means no machine and is sent as an explicit null rather than by leaving the
  // key out.
  machine->choisir(0);
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(e.rappels->size(), std::size_t(1));
  // The form did not change, so the line keeps its id 4351, in contrast with the switch to the
  // metre form.
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/types/4305/")),
           QByteArray("{\"nom\":\"Encre solvant\",\"forme\":\"encre\",\"unite\":\"u\",\"machine\":null,\"imprimable\":false,"
                      "\"formats\":[{\"id\":4351,\"seuil_alerte\":\"2.0\"}]}"));
  // A unit type without line: "Indiquer un seuil", saved with no format and no machine.
  const std::optional<TypeMatiere> outils = typeDuServeur(b, 4307);
  // A second editor is pushed in the same window; searching from u.editeur keeps the first
  // editor's fields, which bear the same names, out of the way.
  Editeur u = editeur(b, outils);
  QCOMPARE(trouver<QPushButton>(u.editeur, "ajouterFormat")->text(), QStringLiteral("Indiquer un seuil"));
  QVERIFY(!present(u.editeur, "machineType"));
  QTest::mouseClick(trouver<QPushButton>(u.editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(u.rappels->size(), std::size_t(1));
  // An empty list of formats is accepted for a unit type, whereas a roll type without a line is
  // refused.
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/types/4307/")),
           QByteArray("{\"nom\":\"Outils\",\"forme\":\"unite\",\"unite\":\"u\",\"imprimable\":false,\"formats\":[]}"));
}

void TestStockParametrage::validations()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Editeur e = editeur(b, std::nullopt);
  // A name made of spaces counts as empty.
  saisir(trouver(e.editeur, "nomType"), QStringLiteral("   "));
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Indiquez le nom du type."));
  // A refusal keeps what was typed.
  saisir(trouver(e.editeur, "nomType"), QStringLiteral("Bâche"));
  saisir(trouver(e.editeur, "a"), QStringLiteral("137"));
  // The scripted answer must be in place before the click. Its "detail" text is what the user is
  // then shown, word for word.
  serveur_->scripter(json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/stock/types/"},
                                                             {"statut", 400},
                                                             {"json", json::Ecrit::objet({{"detail", "Nom déjà pris."}})}})}));
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Nom déjà pris."));
  // The message may show before the editor is released, hence a wait here rather than a plain
  // check.
  QTRY_VERIFY(!e.editeur->occupe());
  QCOMPARE(trouver<ChampTexte>(e.editeur, "nomType")->texte(), QStringLiteral("Bâche"));
  QCOMPARE(e.editeur->formats()[0]->a, QStringLiteral("137"));
  // A refused save must not run the callback, since the owner would take it for a success and
  // could close the page or reload.
  QVERIFY(e.rappels->empty());
}

void TestStockParametrage::suppression()
{
  // Declared before the window so that it is destroyed after it, and still stands in for the
  // dialogs while the window is taken down.
  DialoguesTest dialogues;
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  Editeur e = editeur(b, typeDuServeur(b, 4307));
  // The answer has to be queued before the click that raises the question.
  dialogues.confirmations = {true};
  QTest::mouseClick(trouver<QPushButton>(e.editeur, "supprimerType"), Qt::LeftButton);
  QTRY_COMPARE(e.rappels->size(), std::size_t(1));
  QCOMPARE(dialogues.questions.front().titre, QStringLiteral("Retirer « Outils » ?"));
  // The entry without value is how the editor reports a removal, as opposed to a save, which
  // passes the type back.
  QCOMPARE(e.rappels->front(), std::nullopt);
  QCOMPARE(message(&b.fenetre), QStringLiteral("« Outils » retiré du stock."));
  QCOMPARE(requetes(*serveur_, QStringLiteral("DELETE"), QStringLiteral("stock/types/4307/")).size(), std::size_t(1));
}

void TestStockParametrage::parametrageCoteACote()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  // The counter is shared with the callback held by the widget, so it does not depend on the order
  // in which the two are destroyed.
  auto rechargements = std::make_shared<int>(0);
  auto* p = b.pousser<ParametrageStock>([rechargements](QWidget* parent) {
    return new ParametrageStock([rechargements]() -> QCoro::Task<> {
      ++*rechargements;
      co_return;
    }, parent);
  });
  // Nothing was clicked: when there is room for both panes, a type is selected once the list has
  // loaded, here 4301.
  QTRY_VERIFY(p->editeur());
  QVERIFY(p->large());
  QCOMPARE(p->editeur()->property("cle").toLongLong(), 4301);
  QTest::mouseClick(trouver<QAbstractButton>(p, "type_4304"), Qt::LeftButton);
  QTRY_COMPARE(p->selection(), std::optional<qint64>(4304));
  // The editor is asked for again at each step instead of being kept in a pointer, because a
  // change of selection may put another one in its place. Its "cle" property tells which type it
  // shows.
  QTRY_COMPARE(p->editeur()->property("cle").toLongLong(), 4304);
  QCOMPARE(p->editeur()->forme(), QStringLiteral("plaque"));
  // A new type saved: the list reloads, the owner reloads, the new type is selected.
  QTest::mouseClick(trouver<QPushButton>(p, "nouveauType"), Qt::LeftButton);
  // The key -1 marks the editor of a type not yet saved.
  QTRY_COMPARE(p->editeur()->property("cle").toLongLong(), -1);
  saisir(trouver(p->editeur(), "nomType"), QStringLiteral("Banderole"));
  QTest::mouseClick(trouver<QPushButton>(p->editeur(), "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(*rechargements, 1);
  // The selection must be both set and different from -1: until the reload is over it may still
  // point at the unsaved type.
  QTRY_VERIFY(p->selection() && *p->selection() != -1);
  QTRY_COMPARE(p->editeur()->property("cle").toLongLong(), *p->selection());
  // One read for the first display and one after the save; moving from 4301 to 4304 costs none.
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/types/")).size(), std::size_t(2));
}

void TestStockParametrage::parametrageEnPage()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"), {800, 800});
  // The owner's callback is empty here, so the save further down also checks that the settings
  // work without one.
  auto* p = b.pousser<ParametrageStock>([](QWidget* parent) { return new ParametrageStock({}, parent); });
  QTRY_VERIFY(trouver(p, "type_4301"));
  QVERIFY(!p->large());
  // In a window 800 wide there is no editor beside the list; it opens as a page of its own on a
  // click.
  QVERIFY(!p->editeur());
  // The depth is noted after the settings are pushed, so the test compares with it and not with a
  // fixed number of pages.
  const int profondeur = b.navigateur->profondeur();
  QTest::mouseClick(trouver<QAbstractButton>(p, "type_4303"), Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), profondeur + 1);
  // The editor is looked for on the top page, as it does not belong to the settings widget in this
  // layout.
  auto* editeur = b.navigateur->sommet()->findChild<EditeurType*>();
  QVERIFY(editeur);
  QCOMPARE(b.navigateur->sommet()->findChild<BarreDetail*>()->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
           QStringLiteral("type de matière"));
  QTest::mouseClick(trouver<QPushButton>(editeur, "enregistrerType"), Qt::LeftButton);
  QTRY_COMPARE(b.navigateur->profondeur(), profondeur); // the page closes after the save
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/types/")).size(), std::size_t(2));
}

void TestStockParametrage::fournisseurs()
{
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* l = b.pousser<ListeFournisseurs>([](QWidget* parent) { return new ListeFournisseurs(parent); });
  QTRY_VERIFY(trouver(l, "fournisseur_4101"));
  QCOMPARE(trouver<QLabel>(l, "compteFournisseurs")->text(), QStringLiteral("4 fournisseurs"));
  // The contact, telephone and e-mail are joined by a middle dot and the missing ones are skipped,
  // so the next two rows show a lone number and then nothing.
  QCOMPARE(trouver<QLabel>(trouver(l, "fournisseur_4101"), "sousTitre")->text(),
           QStringLiteral("Mme Haddad · 71 200 300 · contact@sign.tn"));
  QCOMPARE(trouver<QLabel>(trouver(l, "fournisseur_4102"), "sousTitre")->text(), QStringLiteral("74 400 500"));
  QCOMPARE(trouver<QLabel>(trouver(l, "fournisseur_4103"), "sousTitre")->text(), QString());
  // Editing: the e-mail emptied is sent as an empty text.
  QTest::mouseClick(trouver<QAbstractButton>(l, "fournisseur_4101"), Qt::LeftButton);
  QCOMPARE(trouver(trouver(l, "fournisseur_4101"), "modifierFournisseur")->property("icone").toInt(),
           static_cast<int>(Icone::Modifier));
  QTRY_VERIFY(couche<_FormulaireFournisseur>(&b.fenetre));
  auto* f = couche<_FormulaireFournisseur>(&b.fenetre);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Enregistrer"));
  // Notes: one line while empty, growing to three, no more.
  QPlainTextEdit* notes = trouver<ChampTexte>(f, "notes")->zone();
  const int ligne = notes->fontMetrics().lineSpacing();
  // The height is the number of lines times the line spacing plus 20, the lines being held between
  // one and three: five lines of text still give three.
  QCOMPARE(notes->height(), ligne + 20);
  notes->setPlainText(QStringLiteral("un\ndeux"));
  // The height may follow the text only on a later pass of the event loop, so it is waited for.
  QTRY_COMPARE(notes->height(), 2 * ligne + 20);
  notes->setPlainText(QStringLiteral("un\ndeux\ntrois\nquatre\ncinq"));
  QTRY_COMPARE(notes->height(), 3 * ligne + 20);
  notes->clear();
  saisir(trouver(f, "email"), QString());
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!couche<_FormulaireFournisseur>(&b.fenetre));
  // The form sends all its fields, including the untouched name and contact, and an emptied one
  // goes as "" rather than null.
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("PATCH"), QStringLiteral("stock/fournisseurs/4101/")),
           QByteArray("{\"nom\":\"Sign Distribution\",\"contact\":\"Mme Haddad\",\"telephone\":\"71 200 300\",\"email\":\"\","
                      "\"notes\":\"\"}"));
  QTRY_COMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/fournisseurs/")).size(), std::size_t(2));
  // A new one: a name of spaces is refused; cancelling reloads nothing.
  QTest::mouseClick(trouver<QPushButton>(l, "ajouterFournisseur"), Qt::LeftButton);
  QTRY_VERIFY(couche<_FormulaireFournisseur>(&b.fenetre));
  // The pointer is fetched again because the form it named has been closed.
  f = couche<_FormulaireFournisseur>(&b.fenetre);
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Ajouter le fournisseur"));
  saisir(trouver(f, "nom"), QStringLiteral("   "));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(&b.fenetre), QStringLiteral("Indiquez le nom du fournisseur."));
  QVERIFY(requetes(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/fournisseurs/")).empty());
  // The spaces around the name are removed before sending, as the expected body shows.
  saisir(trouver(f, "nom"), QStringLiteral(" Atelier Nord "));
  saisir(trouver(f, "telephone"), QStringLiteral("71 000 000"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_VERIFY(!couche<_FormulaireFournisseur>(&b.fenetre));
  QCOMPARE(dernierCorps(*serveur_, QStringLiteral("POST"), QStringLiteral("stock/fournisseurs/")),
           QByteArray("{\"nom\":\"Atelier Nord\",\"contact\":\"\",\"telephone\":\"71 000 000\",\"email\":\"\",\"notes\":\"\"}"));
  // The label is searched for at each try and tested for null, since the reload may rebuild the
  // list while the test is waiting.
  QTRY_VERIFY(trouver<QLabel>(l, "compteFournisseurs") &&
              trouver<QLabel>(l, "compteFournisseurs")->text() == QStringLiteral("5 fournisseurs"));
}

void TestStockParametrage::fournisseursVides()
{
  // The empty list must be set before the widget is pushed, because its first read decides what is
  // shown.
  serveur_->donnees(json::Ecrit::objet({{"stock/fournisseurs/", json::Ecrit::liste()}}));
  BancStock b(*serveur_, QStringLiteral("magasinier"));
  auto* l = b.pousser<ListeFournisseurs>([](QWidget* parent) { return new ListeFournisseurs(parent); });
  QTRY_VERIFY(trouver(l, "compteFournisseurs"));
  QCOMPARE(trouver<QLabel>(l, "compteFournisseurs")->text(), QStringLiteral("0 fournisseur"));
  QCOMPARE(trouver<Vide>(l, "videFournisseurs")->texte(), QStringLiteral("Aucun fournisseur enregistré."));
  QTest::mouseClick(trouver<QPushButton>(l, "ajouterFournisseur"), Qt::LeftButton);
  QTRY_VERIFY(couche<_FormulaireFournisseur>(&b.fenetre));
  QTest::mouseClick(couche<_FormulaireFournisseur>(&b.fenetre)->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(!couche<_FormulaireFournisseur>(&b.fenetre));
  // Waiting for things to settle gives an unwanted reload time to appear. Waiting on the count
  // alone would succeed at once, as it is already 1.
  QVERIFY(attendreRepos());
  QCOMPARE(requetes(*serveur_, QStringLiteral("GET"), QStringLiteral("stock/fournisseurs/")).size(), std::size_t(1));
}

// Goes through the settings, the supplier list and the form at two widths to produce pictures.
// Only their presence is checked, not what they show.
void TestStockParametrage::captures()
{
  for (const int largeur : {1280, 900}) {
    // Each width gets its own window, destroyed at the end of the turn; the server is not reset
    // between the two, and the steps save nothing.
    BancStock b(*serveur_, QStringLiteral("magasinier"), {largeur, 800});
    auto* s = b.pousser<EcranStock>([](QWidget* p) { return new EcranStock(std::nullopt, false, p); });
    QTRY_VERIFY(s->vueCourante());
    s->_choisir(VueStock::parametrage);
    auto* p = qobject_cast<ParametrageStock*>(s->vueCourante());
    // The cast gives null if another view is current, and p is used right after.
    QVERIFY(p);
    QTRY_VERIFY(trouver(p, "type_4301"));
    QTest::mouseClick(trouver<QAbstractButton>(p, "type_4304"), Qt::LeftButton);
    // There is no condition to wait on for the drawing itself, so a fixed delay lets the page
    // settle before the capture.
    QTest::qWait(100);
    QVERIFY(!capturer(b.navigateur->sommet(), QStringLiteral("types_%1").arg(largeur)).isEmpty());
    auto* l = b.pousser<ListeFournisseurs>([](QWidget* parent) { return new ListeFournisseurs(parent); });
    QTRY_VERIFY(trouver(l, "fournisseur_4101"));
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("fournisseurs_%1").arg(largeur)).isEmpty());
    QTest::mouseClick(trouver<QAbstractButton>(l, "fournisseur_4101"), Qt::LeftButton);
    QTRY_VERIFY(couche<_FormulaireFournisseur>(&b.fenetre));
    QTest::qWait(100);
    // The whole window is captured rather than the top page, because the form is a layer found
    // from the window.
    QVERIFY(!capturer(&b.fenetre, QStringLiteral("fournisseur_formulaire_%1").arg(largeur)).isEmpty());
  }
}

// Supplies main() with the application object the widgets need. The .moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStockParametrage)
#include "test_stock_parametrage.moc"
