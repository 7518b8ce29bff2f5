/*
 * Checks the widgets of a work-order form: the card of one element, the list of cards, the switch
 * for spreading over several widths and the summary's column of lines. Most tests act on a draft
 * shared with a card, either by setting its fields or by typing and clicking in the card. They
 * then run the computation, update the card and read texts, visibility and enabled states back
 * from its child widgets, found by object name. Input reaches the draft at once, but the display
 * follows only after an update, so the order is change, compute, update, check.
 */
#include "ecrans/formulaire/formulaire_travail_elements.h"
#include "ecrans/formulaire/formulaire_travail_sections.h"

#include "outils/format.h"
#include "support/fenetre_test.h"
#include "support/rendu_test.h"
#include "widgets/choix.h"
#include "widgets/communs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

using namespace formulaire;

namespace {

// The designation joins the name and the width, so "Bâche" and 160 give "Bâche 160". Rolls are
// printable unless the caller says otherwise.
ArticleStock rouleau(qint64 id, qint64 type, const QString& nom, double laize, double stock,
                     bool imprimable = true)
{
  ArticleStock a;
  a.id = id;
  a.type = type;
  a.type_nom = nom;
  a.designation = QStringLiteral("%1 %2").arg(nom).arg(laize);
  a.unite = QStringLiteral("m");
  a.forme = QStringLiteral("rouleau");
  a.imprimable = imprimable;
  a.laize_cm = laize;
  a.stock = stock;
  return a;
}

// The type name and the designation both say "Dibond" for whatever type id is passed, so a plate
// of another type needs its type name replaced by the caller.
ArticleStock plaque(qint64 id, qint64 type, double epaisseur, double stock)
{
  ArticleStock a;
  a.id = id;
  a.type = type;
  a.type_nom = QStringLiteral("Dibond");
  a.designation = QStringLiteral("Dibond %1 mm").arg(epaisseur);
  a.unite = QStringLiteral("plaques");
  a.forme = QStringLiteral("plaque");
  a.largeur_cm = 305;
  a.hauteur_cm = 205;
  a.epaisseur_mm = epaisseur;
  a.stock = stock;
  return a;
}

// The short name is the part before the first space: "Mimaki 160" gives "Mimaki".
Machine machine(qint64 id, const QString& nom, double laizeMax)
{
  Machine m;
  m.id = id;
  m.nom = nom;
  m.nom_court = nom.section(QLatin1Char(' '), 0, 0);
  m.laize_max_cm = laizeMax;
  m.vitesse_m2_h = 20;
  return m;
}

Fournisseur fournisseur(qint64 id, const QString& nom)
{
  Fournisseur f;
  f.id = id;
  f.nom = nom;
  return f;
}

// Types: 1 Bâche on 160 and 320 cm rolls, 2 Adhésif not printed, 3 Vinyle on a 200 cm roll that
// the 160 cm machine cannot take; plates: Dibond 3 mm (type 4), PVC 5 mm (type 5) no longer stocked.
References references()
{
  References r;
  // Order matters here: index 1, the 320 cm roll, is used by laizeTropLarge(), and index 5, the
  // second plate, is changed just below. Add new articles at the end.
  r.articles = {rouleau(11, 1, QStringLiteral("Bâche"), 160, 100),
                rouleau(12, 1, QStringLiteral("Bâche"), 320, 100),
                rouleau(21, 2, QStringLiteral("Adhésif"), 137, 100, false),
                rouleau(31, 3, QStringLiteral("Vinyle"), 200, 100),
                plaque(41, 4, 3, 20),
                plaque(51, 5, 5, 0)};
  r.articles[5].type_nom = QStringLiteral("PVC");
  r.articles[5].actif = false;
  r.machines = {machine(1, QStringLiteral("Mimaki 160"), 160), machine(2, QStringLiteral("Vutek 320"), 320)};
  r.fournisseurs = {fournisseur(7, QStringLiteral("Atelier Sfax")),
                    fournisseur(8, QStringLiteral("Découpe Plus"))};
  return r;
}

// These rights go to the computation. What the card itself may show is set apart, in
// `e_.voirCouts`.
Droits demandeur()
{
  Droits d;
  d.demande = true;
  d.couts = true;
  return d;
}

// Searches the whole tree below `parent` and gives null when no child has both the type and the
// name. Most callers use the result directly, so an object name changed in the widgets must be
// changed here too. Names have to stay within Latin-1.
template <typename T> T* enfant(QWidget* parent, const char* nom)
{
  return parent->findChild<T*>(QString::fromLatin1(nom));
}

// findChild() also matches subclasses, which is why the cost input, looked up elsewhere as a
// ChampNombre, is reached through ChampTexte as well.
QLineEdit* ligne(QWidget* carte, const char* nom)
{
  return enfant<ChampTexte>(carte, nom)->ligne();
}

ChampChoix* choix(QWidget* carte, const char* nom)
{
  return enfant<ChampChoix>(carte, nom);
}

// Some labels hold rich text with no-break spaces. Both are flattened so that expected texts can
// be written with ordinary spaces and no tags.
QString brut(const QLabel* l)
{
  return QTextDocumentFragment::fromHtml(l->text()).toPlainText().replace(QChar(0x00A0), QLatin1Char(' '));
}

// The index of the entry whose text is `texte`, -1 when none.
int entree(const ChampChoix* c, const QString& texte)
{
  // The match is exact and the first one wins. Callers hand the index to choisir(), which takes
  // positions in this same list.
  for (std::size_t i = 0; i < c->entrees().size(); ++i)
    if (c->entrees()[i].second == texte)
      return static_cast<int>(i);
  return -1;
}

// Buttons carry no code of their own here: the position of the code in finitions() serves as the
// button's index, so the two orders must agree. An unknown code gives null, which visible()
// accepts.
QPushButton* puce(QWidget* carte, const char* chips, const QString& code)
{
  const std::vector<Finition>& f = finitions();
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].code == code)
      return enfant<BoutonsChoixBase>(carte, chips)->puce(static_cast<int>(i));
  return nullptr;
}

// The text of a help or error line, empty when the line is hidden.
QString montre(const QLabel* l)
{
  // isHidden() looks at the label's own state, so it gives the right answer even though most tests
  // never show the card on screen.
  return l->isHidden() ? QString() : l->text();
}

// Asks whether the widget would be seen if the card were shown, which works for a card without a
// window. A null widget counts as not visible.
bool visible(QWidget* w, QWidget* carte)
{
  return w && w->isVisibleTo(carte);
}

} // namespace

// Each test gets a new draft and a new card bound to it. A test that needs another draft must also
// replace the card, since the card receives its draft in the constructor. A slot ending in `_data`
// supplies the rows of the slot with the same name, and Qt Test runs that slot once per row.
class TestFormulaireCartes : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this before every test and before every data row, and cleanup() after each, so
  // rows start from the same state.
  void init();
  void cleanup();

  void saisies_data();
  void saisies();
  void designation();
  void matiereNonImprimee();
  void machineAutomatique();
  void machineImposeeInactive();
  void erreursStock_data();
  void erreursStock();
  void laizeTropLarge();
  void finitions();
  void plaque();
  void sousTraitee();
  void sousTraitantInconnu_data();
  void sousTraitantInconnu();
  void coutSousTraitance_data();
  void coutSousTraitance();
  void obligatoires();
  void lectureSeule();
  void resume_data();
  void resume();
  void focusGarde();
  void liste();
  void listeCacheePuisMontree();
  void listeLongue();
  void repartition();
  void colonneLignes();
  void captures();

private:
  void recalculer();

  // `e_.references` points at this member, so a change made in place, such as clearing the
  // suppliers, reaches the card at the next recalculer().
  References r_;
  Droits d_;
  // Shared with the card: a test reads here what was typed there, and what it writes here appears
  // in the card after an update.
  std::shared_ptr<Brouillon> b_;
  // A guarded pointer, because focusGarde() hands the card to a window that is destroyed before
  // cleanup() runs. If the card goes with it, this becomes null and the later delete does nothing.
  QPointer<CarteElement> carte_;
  // What the form tells the card besides the draft. Tests change its flags, then call recalculer()
  // to apply them.
  EntreesCarte e_;
};

void TestFormulaireCartes::init()
{
  preparerTheme();
  r_ = references();
  d_ = demandeur();
  b_ = std::make_shared<Brouillon>();
  carte_ = new CarteElement(b_);
  // One test object serves the whole run, so flags such as `ajout` or `ajouteALImpression` set by
  // an earlier test would otherwise remain.
  e_ = EntreesCarte{};
  e_.references = &r_;
  e_.modifiable = true;
  e_.voirCouts = true;
  recalculer();
}

void TestFormulaireCartes::cleanup()
{
  delete carte_;
  carte_ = nullptr;
}

// What the form does after a change: the computation, then the update of the card.
void TestFormulaireCartes::recalculer()
{
  // The computation comes first because it writes its results, such as the proposed machine and
  // the metres, into the draft that the card then displays.
  calculer(r_, {b_}, false, d_, nullptr);
  carte_->actualiser(e_);
}

// Each `champ` is both the object name of the input and the key that selects the draft field to
// compare.
void TestFormulaireCartes::saisies_data()
{
  QTest::addColumn<QString>("champ");
  QTest::addColumn<QString>("texte");
  QTest::newRow("largeur") << "largeur"
                           << "120,5";
  QTest::newRow("hauteur") << "hauteur"
                           << "80";
  QTest::newRow("quantité") << "quantite"
                            << "13";
  QTest::newRow("coût") << "coutSousTraitance"
                        << "250";
}

void TestFormulaireCartes::saisies()
{
  QFETCH(QString, champ);
  QFETCH(QString, texte);
  b_->sousTraitee = true; // shows the cost input
  recalculer();
  QSignalSpy changements(carte_, &CarteElement::changement);
  QLineEdit* l = ligne(carte_, champ.toLatin1().constData());
  // Must be read before clear(): clearing an input that is already empty changes no text and so
  // sends no signal. For "120,5" that makes 5 signals from an empty input and 6 from a filled one.
  const bool vide = l->text().isEmpty();
  l->clear();
  QTest::keyClicks(l, texte);
  // Any name other than the first three falls through to the cost, so a new row for another input
  // needs its own branch here.
  const QString lu = champ == u"largeur"    ? b_->largeur
                     : champ == u"hauteur"  ? b_->hauteur
                     : champ == u"quantite" ? b_->quantite
                                            : b_->coutSousTraitance;
  QCOMPARE(lu, texte);
  QCOMPARE(changements.count(), texte.size() + (vide ? 0 : 1)); // the clear, then each key
}

void TestFormulaireCartes::designation()
{
  QSignalSpy changements(carte_, &CarteElement::changement);
  QSignalSpy designations(carte_, &CarteElement::designationModifiee);
  QTest::keyClicks(ligne(carte_, "designation"), QStringLiteral("bache facade. vitrine"));
  QCOMPARE(b_->designation, QStringLiteral("Bache facade. Vitrine")); // sentences capitalised
  // One signal per key: 5 + 1 + 6 + 1 + 1 + 7 = 21 characters. Rewriting a letter as a capital
  // must not add a second signal.
  QCOMPARE(designations.count(), 21);
  QCOMPARE(changements.count(), 0); // the form is not recomputed for the designation
}

void TestFormulaireCartes::matiereNonImprimee()
{
  QCOMPARE(choix(carte_, "matiere")->aide()->text(),
           QStringLiteral("Choisissez le type : la laize est choisie automatiquement"));
  QCOMPARE(choix(carte_, "matiere")->liste()->currentText(), QStringLiteral("— à choisir —"));
  // An imposed machine is set first so that the switch to an unprinted type has something to
  // clear.
  b_->typeMatiere = 1;
  b_->machine = 2;
  b_->machineImposee = true;
  recalculer();
  ChampChoix* m = choix(carte_, "matiere");
  QVERIFY(visible(choix(carte_, "machine"), carte_));
  QCOMPARE(m->liste()->currentText(), QStringLiteral("Bâche"));
  // choisir() writes to the draft straight away, so the type and the cleared machine are checked
  // before any recomputation. The card's own display is checked only after recalculer().
  m->choisir(entree(m, QStringLiteral("Adhésif (non imprimée)")));
  QCOMPARE(b_->typeMatiere, 2);
  QVERIFY(!b_->machine);
  QVERIFY(!b_->machineImposee);
  recalculer();
  QVERIFY(!visible(choix(carte_, "machine"), carte_));
  // The width is shown in metres with a decimal comma: the only Adhésif roll is 137 cm, hence 1,37
  // m.
  QCOMPARE(m->aide()->text(),
           QStringLiteral("Laize retenue : 1,37 m · non imprimée, sans machine d’impression"));
  QVERIFY(m->erreur()->isHidden());

  // Back to a printed type: the machine choice returns, automatic.
  m->choisir(entree(m, QStringLiteral("Bâche")));
  recalculer();
  QVERIFY(visible(choix(carte_, "machine"), carte_));
  // With both a 160 and a 320 cm roll in stock, the 160 cm one is kept. It reads 1,6 m, without a
  // trailing zero.
  QCOMPARE(m->aide()->text(), QStringLiteral("Laize retenue : 1,6 m"));
}

void TestFormulaireCartes::machineAutomatique()
{
  b_->largeur = QStringLiteral("100");
  b_->hauteur = QStringLiteral("100");
  b_->typeMatiere = 1;
  b_->machine = 2;
  b_->machineImposee = true;
  recalculer();
  ChampChoix* c = choix(carte_, "machine");
  // While a machine is imposed, the automatic entry keeps its general wording. It names a machine
  // only once one is proposed, as checked further down.
  QCOMPARE(c->entrees().front().second, QStringLiteral("Automatique (selon la laize)"));
  QCOMPARE(c->valeur().toLongLong(), 2);
  QCOMPARE(c->liste()->currentText(), QStringLiteral("Vutek 320"));
  QCOMPARE(c->aide()->text(), QStringLiteral("Imposée : la laize est choisie pour cette machine"));

  // Entry 0 is the automatic choice. It clears both the machine and the imposed flag in the draft,
  // and the next computation fills in a machine again.
  c->choisir(0);
  QVERIFY(!b_->machine);
  QVERIFY(!b_->machineImposee);
  recalculer();
  QVERIFY(b_->machine); // proposed by the distribution
  // The test does not fix which machine is proposed. It looks the id up and expects that machine's
  // name in the label of the first entry.
  const Machine* proposee = r_.machine(b_->machine);
  QVERIFY(proposee);
  QCOMPARE(c->entrees().front().second, QStringLiteral("Automatique · ") + proposee->nom);
  // The draft now holds a machine, yet the list must stay on the automatic entry:
  // `machineImposee`, not the machine id, decides which entry is selected.
  QCOMPARE(c->liste()->currentIndex(), 0);
  // The automatic entry and the two machines of the references.
  QCOMPARE(c->liste()->count(), 3);
  QVERIFY(c->aide()->isHidden());
  QVERIFY(!b_->machineImposee);
}

// Machine 9 is not among the references. The card has to keep it as an entry, or opening a saved
// element would silently show another choice.
void TestFormulaireCartes::machineImposeeInactive()
{
  ElementTravail e;
  e.id = 3;
  e.type_matiere = 1;
  e.machine = 9;
  e.machine_nom_court = QStringLiteral("Roland");
  e.machine_imposee = true;
  b_ = std::make_shared<Brouillon>(e);
  // The card made by init() is bound to the previous draft, so replacing `b_` alone would leave it
  // showing the old one.
  delete carte_;
  carte_ = new CarteElement(b_);
  recalculer();
  ChampChoix* c = choix(carte_, "machine");
  QCOMPARE(c->valeur().toLongLong(), 9); // still shown, under its saved name
  QCOMPARE(c->liste()->currentText(), QStringLiteral("Roland"));
  // The automatic entry, the two known machines and the saved one.
  QCOMPARE(c->liste()->count(), 4);
}

void TestFormulaireCartes::erreursStock_data()
{
  QTest::addColumn<qint64>("type");
  QTest::addColumn<qint64>("machine");    // imposed; 0: none
  QTest::addColumn<qint64>("typePlaque"); // 0: none
  QTest::addColumn<bool>("sousTraitee");
  QTest::addColumn<QString>("erreurMatiere");
  QTest::addColumn<QString>("erreurPlaque");
  QTest::addColumn<QString>("aidePlaque");
  // The only Vinyle roll is 200 cm wide and the imposed machine takes 160 cm at most, so no roll
  // fits.
  QTest::newRow("laize introuvable pour la machine")
      << qint64(3) << qint64(1) << qint64(0) << false << "Aucune laize en stock pour cette machine"
      << ""
      << "";
  // The PVC plate has zero stock and is inactive, so the 100 × 100 cm piece finds no format. The
  // material has no error, as Bâche is available.
  QTest::newRow("format sans stock") << qint64(1) << qint64(0) << qint64(5) << false << ""
                                     << "Aucun format en stock"
                                     << "";
  // Same material, machine and plate as in the two error rows, but subcontracted: both errors must
  // go, and the plate's help explains why.
  QTest::newRow("sous-traitée : aucune erreur") << qint64(3) << qint64(1) << qint64(5) << true << ""
                                                << ""
                                                << "Chez le sous-traitant : sans plaque du stock";
}

void TestFormulaireCartes::erreursStock()
{
  QFETCH(qint64, type);
  QFETCH(qint64, machine);
  QFETCH(qint64, typePlaque);
  QFETCH(bool, sousTraitee);
  QFETCH(QString, erreurMatiere);
  QFETCH(QString, erreurPlaque);
  QFETCH(QString, aidePlaque);
  b_->largeur = QStringLiteral("100");
  b_->hauteur = QStringLiteral("100");
  b_->typeMatiere = type;
  // A zero leaves the draft's field unset instead of storing an id of 0.
  if (machine) {
    b_->machine = machine;
    b_->machineImposee = true;
  }
  if (typePlaque) {
    b_->typePlaque = typePlaque;
    // Type 5 is the only plate type in the rows, and its plate is 5 mm thick. A row with another
    // type would need its own thickness.
    b_->epaisseurPlaque = 5;
  }
  b_->sousTraitee = sousTraitee;
  recalculer();
  // montre() turns a hidden line into an empty text, so an empty expected value covers the absence
  // of a message.
  QCOMPARE(montre(choix(carte_, "matiere")->erreur()), erreurMatiere);
  QCOMPARE(montre(choix(carte_, "plaque")->erreur()), erreurPlaque);
  QCOMPARE(montre(choix(carte_, "plaque")->aide()), aidePlaque);
}

void TestFormulaireCartes::laizeTropLarge()
{
  b_->typeMatiere = 1;
  // The roll is put in the draft by hand and only the card is updated. recalculer() would choose a
  // roll itself and could undo the mismatch under test.
  b_->matiere = r_.articles[1]; // 320 cm
  b_->machine = 1;              // 160 cm at most
  carte_->actualiser(e_);
  QLabel* alerte = enfant<QLabel>(carte_, "laizeTropLarge");
  QVERIFY(visible(alerte, carte_));
  QCOMPARE(alerte->text(), QStringLiteral("▲ Laize de la matière trop large pour cette machine."));
  b_->machine = 2;
  carte_->actualiser(e_);
  // The limit is inclusive: a 320 cm roll on a machine that takes 320 cm raises no alert.
  QVERIFY(!visible(alerte, carte_));
}

void TestFormulaireCartes::finitions()
{
  QWidget* panneau = enfant<QWidget>(carte_, "sousTraitance");
  // The draft has no finishing yet, so there is nothing to offer for subcontracting and the chips
  // stay hidden.
  QVERIFY(!visible(enfant<QWidget>(panneau, "finitionsSousTraitees"), carte_));
  puce(carte_, "finitions", QStringLiteral("ourlet"))->click();
  puce(carte_, "finitions", QStringLiteral("oeillets"))->click();
  // The draft keeps the order of the clicks, ourlet then oeillets. The panel checked below lists
  // them the other way round, in the order of finitions().
  QCOMPARE(b_->finitions, QStringList({QStringLiteral("ourlet"), QStringLiteral("oeillets")}));
  recalculer();
  QVERIFY(puce(carte_, "finitions", QStringLiteral("ourlet"))->isChecked());

  // The panel offers the element's finishings only, in the fixed order.
  QVERIFY(visible(enfant<QWidget>(panneau, "finitionsSousTraitees"), carte_));
  QStringList offertes;
  // The qualification is needed: inside this class, plain `finitions` names the test slot, not the
  // function that lists the finishings.
  for (const Finition& f : formulaire::finitions())
    if (visible(puce(panneau, "finitionsSousTraitees", f.code), carte_))
      offertes << f.code;
  QCOMPARE(offertes, QStringList({QStringLiteral("oeillets"), QStringLiteral("ourlet")}));
  puce(panneau, "finitionsSousTraitees", QStringLiteral("ourlet"))->click();
  QCOMPARE(b_->finitionsSousTraitees, QStringList{QStringLiteral("ourlet")});
  recalculer();
  QVERIFY(visible(choix(carte_, "sousTraitant"), carte_)); // a subcontracted finishing asks who

  // Removing the finishing removes it from the subcontracted ones.
  puce(carte_, "finitions", QStringLiteral("ourlet"))->click();
  QCOMPARE(b_->finitions, QStringList{QStringLiteral("oeillets")});
  // Checked before recalculer(): the click itself drops the code from both lists, so a
  // subcontracted finishing cannot outlive the finishing it belongs to.
  QVERIFY(b_->finitionsSousTraitees.isEmpty());
  recalculer();
  QVERIFY(!visible(choix(carte_, "sousTraitant"), carte_));
  QVERIFY(!visible(puce(panneau, "finitionsSousTraitees", QStringLiteral("ourlet")), carte_));
}

void TestFormulaireCartes::plaque()
{
  b_->largeur = QStringLiteral("100");
  b_->hauteur = QStringLiteral("50");
  recalculer();
  ChampChoix* p = choix(carte_, "plaque");
  QCOMPARE(p->liste()->currentText(), QStringLiteral("Aucun"));
  // "Aucun" and the two plate types. The PVC stays in the list although it has no stock; the error
  // for it comes from the stock check, not from a missing entry.
  QCOMPARE(p->entrees().size(), std::size_t(3));
  // One choice fills two fields, type and thickness, and also adds the mounting finishing to the
  // draft.
  p->choisir(entree(p, QStringLiteral("Dibond 3 mm")));
  QCOMPARE(b_->typePlaque, 4);
  QCOMPARE(b_->epaisseurPlaque, 3.0);
  QCOMPARE(b_->finitions, QStringList{QStringLiteral("contrecollage")});
  recalculer();
  QCOMPARE(p->liste()->currentText(), QStringLiteral("Dibond 3 mm"));
  QCOMPARE(p->aide()->text(), QStringLiteral("Format retenu : 305 × 205 cm"));
  QVERIFY(puce(carte_, "finitions", QStringLiteral("contrecollage"))->isChecked());

  // Entry 0, "Aucun", has to clear the type and the thickness together, since the pair identifies
  // the plate.
  p->choisir(0);
  QVERIFY(!b_->typePlaque);
  QVERIFY(!b_->epaisseurPlaque);
  QCOMPARE(b_->finitions, QStringList{QStringLiteral("contrecollage")}); // "Aucun" keeps the finishing
  recalculer();
  QVERIFY(p->aide()->isHidden());
}

void TestFormulaireCartes::sousTraitee()
{
  b_->largeur = QStringLiteral("100");
  b_->hauteur = QStringLiteral("100");
  b_->typeMatiere = 3; // no roll for the imposed machine: "Aucune laize en stock…" while printed here
  b_->machine = 1;
  b_->machineImposee = true;
  recalculer();
  LigneInterrupteur* l = enfant<LigneInterrupteur>(carte_, "sousTraitee");
  QCOMPARE(l->sousTitre()->text(), QStringLiteral("Imprimée à l’atelier."));
  QVERIFY(!choix(carte_, "matiere")->erreur()->isHidden());
  QVERIFY(!visible(choix(carte_, "sousTraitant"), carte_));

  QSignalSpy changements(carte_, &CarteElement::changement);
  // The click changes the draft and sends one signal. The texts and inputs that depend on it
  // change only with the recalculer() that follows.
  l->interrupteur()->click();
  QVERIFY(b_->sousTraitee);
  QCOMPARE(changements.count(), 1);
  recalculer();
  QCOMPARE(
      l->sousTitre()->text(),
      QStringLiteral(
          "Faite chez le sous-traitant : ni laize du stock, ni machine ; marquée reçue à l’impression."));
  ChampChoix* m = choix(carte_, "matiere");
  QCOMPARE(m->aide()->text(), QStringLiteral("Chez le sous-traitant : indication, sans laize du stock"));
  // The same roll and machine gave an error a moment ago. Subcontracting removes it without
  // touching the material chosen.
  QVERIFY(m->erreur()->isHidden());
  QVERIFY(!visible(choix(carte_, "machine"), carte_));
  ChampChoix* s = choix(carte_, "sousTraitant");
  QVERIFY(visible(s, carte_));
  QCOMPARE(s->aide()->text(), QStringLiteral("Parmi les fournisseurs ; exigé à l’envoi du brief"));
  QCOMPARE(s->liste()->currentText(), QStringLiteral("— à choisir —"));
  s->choisir(entree(s, QStringLiteral("Découpe Plus")));
  QCOMPARE(b_->sousTraitant, 8);

  // Without suppliers, the help says where to add one.
  r_.fournisseurs.clear();
  // The list was emptied in place in `r_`, which the card's entries point to, so no new entries
  // are needed.
  recalculer();
  QCOMPARE(s->aide()->text(), QStringLiteral("Ajoutez d’abord le sous-traitant aux fournisseurs (stock)"));
}

void TestFormulaireCartes::sousTraitantInconnu_data()
{
  // `enregistre` says whether the draft still has its saved element behind it; `nom` is the label
  // expected for supplier 99, which the references do not contain.
  QTest::addColumn<bool>("enregistre");
  QTest::addColumn<QString>("nom");
  QTest::newRow("élément enregistré") << true << "Ancien atelier";
  QTest::newRow("nouveau brouillon") << false << "Sous-traitant";
}

void TestFormulaireCartes::sousTraitantInconnu()
{
  QFETCH(bool, enregistre);
  QFETCH(QString, nom);
  ElementTravail e;
  e.id = 4;
  e.sous_traitee = true;
  e.sous_traitant = 99;
  e.sous_traitant_nom = QStringLiteral("Ancien atelier");
  b_ = std::make_shared<Brouillon>(e);
  // The draft keeps the supplier id copied from the element but loses the element, and with it the
  // saved name. The card then has only the general label "Sous-traitant" to show.
  if (!enregistre)
    b_->element.reset();
  delete carte_;
  carte_ = new CarteElement(b_);
  recalculer();
  ChampChoix* s = choix(carte_, "sousTraitant");
  QCOMPARE(s->valeur().toLongLong(), 99);
  QCOMPARE(s->liste()->currentText(), nom);
  QCOMPARE(s->liste()->count(), 4); // "— à choisir —", the saved one, the two suppliers
  s->choisir(entree(s, QStringLiteral("Atelier Sfax")));
  recalculer();
  // Choosing a known supplier removes the need for the extra entry, which is there only while the
  // draft still holds the unknown id.
  QCOMPARE(b_->sousTraitant, 7);
  QCOMPARE(s->liste()->count(), 3); // the saved one is no longer chosen
}

void TestFormulaireCartes::coutSousTraitance_data()
{
  QTest::addColumn<bool>("voirCouts");
  QTest::addColumn<bool>("modifiable");
  QTest::addColumn<QString>("aide");
  QTest::newRow("modifiable")
      << true << true << "Compté dans le prix de revient ; se corrige aussi plus tard depuis la fiche";
  QTest::newRow("figé") << true << false
                        << "Se corrige depuis la fiche (bouton « Sous-traitance » de l’élément)";
  QTest::newRow("sans le droit") << false << true << "";
}

void TestFormulaireCartes::coutSousTraitance()
{
  QFETCH(bool, voirCouts);
  QFETCH(bool, modifiable);
  QFETCH(QString, aide);
  b_->sousTraitee = true;
  b_->coutSousTraitance = QStringLiteral("120,5");
  // The right to see costs decides whether the input is shown, and `modifiable` whether it is
  // enabled. The rows vary them separately.
  e_.voirCouts = voirCouts;
  e_.modifiable = modifiable;
  recalculer();
  auto* cout = enfant<ChampNombre>(carte_, "coutSousTraitance");
  QCOMPARE(visible(cout, carte_), voirCouts);
  // Without the right there is no visible input to compare, so the empty help text in that row is
  // not checked.
  if (!voirCouts)
    return;
  QCOMPARE(cout->texte(), QStringLiteral("120,5"));
  QCOMPARE(cout->aide()->text(), aide);
  QCOMPARE(cout->ligne()->isEnabled(), modifiable);
  QCOMPARE(cout->suffixe()->text(), QStringLiteral("DT HT"));
}

void TestFormulaireCartes::obligatoires()
{
  // Whether an input is required is read from its accessible name, so these checks also cover what
  // a screen reader announces.
  const auto etoile = [](QWidget* w) {
    return w->accessibleName().endsWith(QStringLiteral(", obligatoire"));
  };
  // A subcontracted finishing is enough to bring up the subcontractor choice, without the whole
  // piece being subcontracted. It must be in `finitions` as well, as the panel offers only the
  // element's own finishings.
  b_->finitionsSousTraitees = {QStringLiteral("ourlet")};
  b_->finitions = {QStringLiteral("ourlet")};
  recalculer();
  QVERIFY(etoile(ligne(carte_, "designation")));
  QVERIFY(etoile(ligne(carte_, "quantite")));
  QVERIFY(!etoile(ligne(carte_, "largeur")));
  QVERIFY(!etoile(choix(carte_, "matiere")->liste()));
  QVERIFY(!etoile(choix(carte_, "sousTraitant")->liste()));

  // Outside an addition, only the designation and the quantity are required. This flag extends
  // that to the dimensions, the material and the subcontractor.
  e_.ajout = true;
  recalculer();
  QVERIFY(etoile(ligne(carte_, "largeur")));
  QVERIFY(etoile(ligne(carte_, "hauteur")));
  // The marker must also show in the visible label. The search takes the first QLabel found in the
  // field, so it relies on the label coming before any help or error line.
  QVERIFY(enfant<ChampTexte>(carte_, "largeur")->findChild<QLabel*>()->text().contains(QStringLiteral(" *")));
  QVERIFY(etoile(choix(carte_, "matiere")->liste()));
  QVERIFY(etoile(choix(carte_, "sousTraitant")->liste()));

  // The whole piece made outside: no material to require.
  b_->sousTraitee = true;
  recalculer();
  QVERIFY(!etoile(choix(carte_, "matiere")->liste()));
  // The visible label returns to the bare word, so the star goes as well as the accessible suffix.
  QVERIFY(choix(carte_, "matiere")->libelle()->text() == QStringLiteral("Matière"));
}

void TestFormulaireCartes::lectureSeule()
{
  ElementTravail e;
  e.id = 8;
  e.designation = QStringLiteral("Bâche façade");
  e.largeur_cm = 300;
  e.hauteur_cm = 200;
  e.type_matiere = 1;
  e.finitions = {QStringLiteral("oeillets")};
  e.sous_traitee = true;
  e.sous_traitant = 7;
  e.ajoute_a_l_impression = true;
  b_ = std::make_shared<Brouillon>(e);
  delete carte_;
  carte_ = new CarteElement(b_);
  e_.modifiable = false;
  // The card takes the label from its entries, so the flag is set here as well as on the element.
  // In captures() the same value is derived from the draft's element.
  e_.ajouteALImpression = true;
  recalculer();

  QVERIFY(!visible(enfant<QPushButton>(carte_, "supprimer"), carte_));
  QVERIFY(visible(enfant<Etiquette>(carte_, "ajouteALImpression"), carte_));
  QCOMPARE(enfant<Etiquette>(carte_, "ajouteALImpression")->text(), QStringLiteral("ajouté à l’impression"));
  QCOMPARE(enfant<Etiquette>(carte_, "ajouteALImpression")->ton(), TonEtiquette::alerte);
  // The field name serves as the failure message, so a failing loop says which input was left
  // enabled.
  for (const char* nom : {"designation", "largeur", "hauteur", "quantite", "coutSousTraitance"})
    QVERIFY2(!ligne(carte_, nom)->isEnabled(), nom);
  for (const char* nom : {"matiere", "plaque", "machine", "sousTraitant"})
    QVERIFY2(!choix(carte_, nom)->liste()->isEnabled(), nom);
  for (const QPushButton* p : enfant<QWidget>(carte_, "finitions")->findChildren<QPushButton*>())
    QVERIFY(!p->isEnabled());
  QVERIFY(!enfant<LigneInterrupteur>(carte_, "sousTraitee")->interrupteur()->isEnabled());

  // A click on the disabled row changes nothing.
  QSignalSpy changements(carte_, &CarteElement::changement);
  auto* ligneSt = enfant<LigneInterrupteur>(carte_, "sousTraitee");
  // The click lands near the corner of the row, away from the switch, because a click on the row
  // itself toggles it when enabled, as repartition() shows.
  QTest::mouseClick(ligneSt, Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(b_->sousTraitee);
  QCOMPARE(changements.count(), 0);

  // The same card becomes editable again when the form says so.
  e_.modifiable = true;
  recalculer();
  QVERIFY(visible(enfant<QPushButton>(carte_, "supprimer"), carte_));
  QVERIFY(ligne(carte_, "largeur")->isEnabled());
}

void TestFormulaireCartes::resume_data()
{
  QTest::addColumn<QString>("largeur");
  QTest::addColumn<QString>("hauteur");
  QTest::addColumn<qint64>("plaque"); // plate type, 0: none
  QTest::addColumn<QString>("debut");
  QTest::addColumn<bool>("metres");
  QTest::addColumn<bool>("plaques");
  // The height is a single space, not an empty text, so blank input must count as no dimension.
  QTest::newRow("sans dimensions") << ""
                                   << " " << qint64(0) << "Dimensions à préciser au brief" << false << false;
  // 1,20 m × 0,80 m × 3 pieces = 2,88 m². The quantity of 3 is set in the test itself.
  QTest::newRow("sur rouleau") << "120"
                               << "80" << qint64(0) << "Surface 2,88 m²" << true << false;
  QTest::newRow("sur plaque") << "120"
                              << "80" << qint64(4) << "Surface 2,88 m²" << true << true;
  // A single dimension counts as a size being entered: the summary shows a zero surface, not the
  // request for dimensions, and gives no metres.
  QTest::newRow("une seule dimension") << "120"
                                       << "" << qint64(0) << "Surface 0 m²" << false << false;
}

void TestFormulaireCartes::resume()
{
  QFETCH(QString, largeur);
  QFETCH(QString, hauteur);
  QFETCH(qint64, plaque);
  QFETCH(QString, debut);
  QFETCH(bool, metres);
  QFETCH(bool, plaques);
  b_->largeur = largeur;
  b_->hauteur = hauteur;
  b_->quantite = QStringLiteral("3");
  b_->typeMatiere = 1;
  if (plaque) {
    b_->typePlaque = plaque;
    // Dibond, type 4, is stocked in 3 mm only. The two fields go together, or the plate would
    // match no format.
    b_->epaisseurPlaque = 3;
  }
  recalculer();
  QStringList parties;
  // Only the labels that would be seen are joined. A part that is hidden but still holds an old
  // text would otherwise pass for displayed.
  for (const QLabel* l : enfant<QWidget>(carte_, "resume")->findChildren<QLabel*>())
    if (visible(const_cast<QLabel*>(l), carte_))
      parties << brut(l);
  const QString texte = parties.join(QStringLiteral(" | "));
  QVERIFY2(texte.startsWith(debut), qPrintable(texte));
  // The expected figure comes from the draft that recalculer() has just filled, so this checks
  // what is displayed and how it is formatted, not the computation.
  QCOMPARE(texte.contains(QStringLiteral("Matière ≈ ") + Format::nombre(b_->metres) + QStringLiteral(" ml")),
           metres);
  QCOMPARE(texte.contains(QStringLiteral("Plaques ≈ ") + Format::nombre(b_->plaques)), plaques);
  // The surface must be in semi-bold, except in the row without dimensions, where a sentence takes
  // its place.
  QVERIFY(enfant<QLabel>(carte_, "resumeSurface")->text().contains(QStringLiteral("font-weight:600")) ||
          largeur.isEmpty());
}

void TestFormulaireCartes::focusGarde()
{
  // Keyboard focus needs a window on screen, so this test shows the card where most others do not.
  FenetreTest fenetre({720, 900});
  fenetre.poser(carte_);
  QVERIFY(fenetre.montrer());
  QLineEdit* l = ligne(carte_, "largeur");
  l->setFocus();
  QTest::keyClicks(l, QStringLiteral("1205"));
  QTest::keyClick(l, Qt::Key_Left);
  QTest::keyClick(l, Qt::Key_Left);
  // Four digits leave the cursor at 4, and two moves to the left bring it to 2, a place that
  // rewriting the text would lose.
  QCOMPARE(l->cursorPosition(), 2);
  recalculer();
  QCOMPARE(QApplication::focusWidget(), l);
  // Setting the text of a QLineEdit moves the cursor to the end, so this holds only if an update
  // leaves an unchanged input alone.
  QCOMPARE(l->cursorPosition(), 2);
  QCOMPARE(l->text(), QStringLiteral("1205"));

  l->setSelection(1, 2);
  b_->hauteur = QStringLiteral("50"); // a change elsewhere reaches the card
  recalculer();
  // Two characters from index 1 of "1205" are "20". The selection must survive an update that
  // changes another input.
  QCOMPARE(l->selectedText(), QStringLiteral("20"));
  QCOMPARE(ligne(carte_, "hauteur")->text(), QStringLiteral("50"));
  QCOMPARE(QApplication::focusWidget(), l);

  // A choice keeps its focus too, with its list rebuilt in place.
  QComboBox* machine = choix(carte_, "machine")->liste();
  b_->typeMatiere = 1;
  recalculer();
  machine->setFocus();
  // Entry 2 is a machine, after the automatic entry, so the update that follows rebuilds the list
  // with a machine imposed.
  choix(carte_, "machine")->choisir(2);
  recalculer();
  QCOMPARE(QApplication::focusWidget(), machine);
  QCOMPARE(machine->currentIndex(), 2);
}

void TestFormulaireCartes::liste()
{
  FenetreTest fenetre({720, 900});
  auto* liste = new ListeCartes;
  fenetre.poser(liste);
  QVERIFY(fenetre.montrer());
  Brouillons brouillons = {std::make_shared<Brouillon>(), std::make_shared<Brouillon>(),
                           std::make_shared<Brouillon>()};
  brouillons[1]->designation = QStringLiteral("Kakémono");
  // The list asks for the entries of each draft through this function, which lets cards of one
  // list differ, as captures() does.
  const auto entrees = [this](const Brouillon&) { return e_; };
  liste->actualiser(brouillons, entrees);
  QCOMPARE(liste->nombre(), 3);
  // Cards are looked up by the address of their draft, so a card stays tied to its draft whatever
  // its position.
  CarteElement* premiere = liste->carte(brouillons[0].get());
  CarteElement* deuxieme = liste->carte(brouillons[1].get());
  QVERIFY(premiere && deuxieme);
  QCOMPARE(enfant<QLabel>(deuxieme, "titreCarte")->text(), QStringLiteral("élément 2"));
  QVERIFY(deuxieme->isVisible());

  // "Supprimer" asks the form; the form removes the draft and updates the list.
  QSignalSpy suppressions(liste, &ListeCartes::suppression);
  enfant<QPushButton>(premiere, "supprimer")->click();
  // The click only sends a signal carrying the draft. Taking it out of the list is left to the
  // receiver, a role the test plays below.
  QCOMPARE(suppressions.count(), 1);
  QCOMPARE(suppressions.at(0).at(0).value<std::shared_ptr<Brouillon>>(), brouillons[0]);
  ligne(deuxieme, "largeur")->setFocus();
  QTest::keyClicks(ligne(deuxieme, "largeur"), QStringLiteral("90"));
  QPointer<CarteElement> partie(premiere);
  // Keeps the removed draft alive after the erase. Its address then cannot be reused, and looking
  // it up later really shows that its card is gone.
  const std::shared_ptr<Brouillon> retire = brouillons[0];
  brouillons.erase(brouillons.begin());
  liste->actualiser(brouillons, entrees);
  QCOMPARE(liste->nombre(), 2);
  QCOMPARE(liste->carte(brouillons[0].get()), deuxieme); // the same card, inputs and focus kept
  QCOMPARE(enfant<QLabel>(deuxieme, "titreCarte")->text(), QStringLiteral("élément 1"));
  QCOMPARE(ligne(deuxieme, "designation")->text(), QStringLiteral("Kakémono"));
  QCOMPARE(QApplication::focusWidget(), ligne(deuxieme, "largeur"));
  QVERIFY(!liste->carte(retire.get()));
  QVERIFY(partie); // deleted later, not at once
  // deleteLater() waits for this event, so it is sent explicitly to see the card destroyed. An
  // immediate deletion could destroy the button that is still handling its own click.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!partie);

  // Reordered and extended: cards follow the list's order.
  brouillons.insert(brouillons.begin(), std::make_shared<Brouillon>());
  std::swap(brouillons[1], brouillons[2]);
  // The insertion gives new, Kakémono, third; the swap gives new, third, Kakémono. The existing
  // card must therefore move from position 1 to 3 and not be rebuilt.
  liste->actualiser(brouillons, entrees);
  QCOMPARE(liste->nombre(), 3);
  QCOMPARE(liste->carte(brouillons[2].get()), deuxieme);
  QCOMPARE(enfant<QLabel>(deuxieme, "titreCarte")->text(), QStringLiteral("élément 3"));
  QCoreApplication::processEvents();
  // Starting at -1 lets the first card sit at 0 while each following one must be strictly lower.
  int y = -1;
  for (const auto& b : brouillons) {
    CarteElement* c = liste->carte(b.get());
    QVERIFY(c->isVisible());
    QVERIFY(c->y() > y);
    y = c->y();
  }
  const int ecart = liste->carte(brouillons[1].get())->y() -
                    (liste->carte(brouillons[0].get())->y() + liste->carte(brouillons[0].get())->height());
  QCOMPARE(ecart, 10);

  QSignalSpy changements(liste, &ListeCartes::changement);
  QTest::keyClicks(ligne(liste->carte(brouillons[0].get()), "hauteur"), QStringLiteral("4"));
  // One key in a card created by the last update gives one signal from the list, so cards added
  // later are connected too, and once only.
  QCOMPARE(changements.count(), 1);
}

// Cards that change while their list is hidden are placed again, one below the other, once shown.
void TestFormulaireCartes::listeCacheePuisMontree()
{
  FenetreTest fenetre({720, 1600});
  auto* liste = new ListeCartes;
  fenetre.poser(liste);
  QVERIFY(fenetre.montrer());
  Brouillons brouillons = {std::make_shared<Brouillon>(), std::make_shared<Brouillon>()};
  const auto entrees = [this](const Brouillon&) { return e_; };
  liste->actualiser(brouillons, entrees);
  QCoreApplication::processEvents();
  CarteElement* premiere = liste->carte(brouillons[0].get());
  CarteElement* deuxieme = liste->carte(brouillons[1].get());
  // Measured before the change, as the reference that the taller card must exceed.
  const int hauteur = premiere->height();

  liste->hide();
  brouillons[0]->sousTraitee = true; // the subcontracting inputs make the card taller
  liste->actualiser(brouillons, entrees);
  QCoreApplication::processEvents();
  liste->show();
  // The new height is applied through events after the list is shown, so the checks poll instead
  // of reading once.
  QTRY_VERIFY(premiere->height() > hauteur);
  QTRY_COMPARE(deuxieme->y(), premiere->y() + premiere->height() + 10);
  // The real height must match what the card asks for at this width. A height kept from before the
  // list was hidden would cut the added inputs.
  QCOMPARE(premiere->height(), premiere->heightForWidth(liste->width()));
}

// A long list in a scroll area builds the cards near the view only, the others as they come
// into view, are asked for, or are reached by Tab; the list keeps the height of every draft.
void TestFormulaireCartes::listeLongue()
{
  FenetreTest fenetre({720, 800});
  auto* zone = new QScrollArea;
  // The scroll area then gives the list its own width and follows the height the list asks for,
  // which is what makes the scroll range depend on every draft.
  zone->setWidgetResizable(true);
  auto* liste = new ListeCartes;
  zone->setWidget(liste);
  fenetre.poser(zone);
  QVERIFY(fenetre.montrer());
  Brouillons brouillons;
  for (int i = 0; i < 60; ++i) {
    brouillons.push_back(std::make_shared<Brouillon>());
    brouillons.back()->designation = QStringLiteral("Panneau %1").arg(i + 1);
  }
  EntreesCarte e = e_;
  const auto entrees = [&e](const Brouillon&) { return e; };
  liste->actualiser(brouillons, entrees);
  QCoreApplication::processEvents();
  // Looks among existing children only. `liste->carte()` builds the card when needed, so it could
  // not tell whether one was already there.
  const auto construite = [liste](const std::shared_ptr<Brouillon>& b) {
    for (auto* c : liste->findChildren<CarteElement*>())
      if (c->brouillon() == b)
        return c;
    return static_cast<CarteElement*>(nullptr);
  };
  QCOMPARE(liste->nombre(), 60);
  QVERIFY(liste->construites() > 0);
  QVERIFY(liste->construites() < 20);
  QVERIFY(!construite(brouillons[59]));
  CarteElement* premiere = construite(brouillons[0]);
  QVERIFY(premiere);
  // Every draft counts in the height: the view scrolls over all of them.
  const int pas = premiere->height() + 10;
  // 60 cards have 59 gaps, hence the minus 10, and half a step is allowed for estimated heights.
  // For a card 300 high, the step is 310 and the minimum 60 × 310 - 10 - 155 = 18435.
  QVERIFY(liste->height() >= 60 * pas - 10 - pas / 2);

  // Scrolled to the end: the last cards are built there, numbered and filled.
  zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  CarteElement* derniere = construite(brouillons[59]);
  QVERIFY(derniere);
  QVERIFY(!derniere->visibleRegion().isEmpty());
  QCOMPARE(enfant<QLabel>(derniere, "titreCarte")->text(), QStringLiteral("élément 60"));
  QCOMPARE(ligne(derniere, "designation")->text(), QStringLiteral("Panneau 60"));
  // The last card ends exactly at the bottom of the list: replacing estimated heights by real ones
  // must leave neither a gap nor an overlap.
  QCOMPARE(derniere->y() + derniere->height(), liste->height());

  // An update reaches the cards in view at once, the first card when it is back in view.
  brouillons[59]->designation = QStringLiteral("Panneau final");
  brouillons[0]->designation = QStringLiteral("Panneau initial");
  liste->actualiser(brouillons, entrees);
  // No event is processed between the update and this check, so a visible card is refreshed inside
  // actualiser(). The first card is allowed to wait until it is scrolled back.
  QCOMPARE(ligne(derniere, "designation")->text(), QStringLiteral("Panneau final"));
  zone->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  QCOMPARE(ligne(premiere, "designation")->text(), QStringLiteral("Panneau initial"));

  // Asked for, a card far from the view is built at its place, in order.
  QVERIFY(!construite(brouillons[30]));
  // This call creates the card, unlike construite(). Index 30 is the thirty-first draft, hence the
  // "31" in both texts.
  CarteElement* milieu = liste->carte(brouillons[30].get());
  QVERIFY(milieu);
  QCOMPARE(ligne(milieu, "designation")->text(), QStringLiteral("Panneau 31"));
  QCOMPARE(enfant<QLabel>(milieu, "titreCarte")->text(), QStringLiteral("élément 31"));
  QVERIFY(milieu->y() > premiere->y());
  QVERIFY(milieu->y() < derniere->y());

  // A message on a field of a card out of view brings it into view.
  signalerChamp(enfant<ChampTexte>(milieu, "largeur"), QStringLiteral("La largeur est obligatoire."));
  QCoreApplication::processEvents();
  // A non-empty visible region means that part of the input is inside the scrolled view, which
  // isVisible() alone would not show.
  QVERIFY(!enfant<ChampTexte>(milieu, "largeur")->visibleRegion().isEmpty());
  QVERIFY(!capturer(zone, QStringLiteral("cartes_liste_longue")).isEmpty());

  // Tab from the last field of a card goes on to the next card, built for it when it was not.
  zone->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  // Finds the last card of the unbroken run built from the top: the next draft has no card yet.
  // The loop counts on such a gap existing before the end of the list.
  int i = 0;
  while (construite(brouillons[static_cast<std::size_t>(i + 1)]))
    ++i;
  CarteElement* avant = construite(brouillons[static_cast<std::size_t>(i)]);
  QWidget* dernierChamp = nullptr;
  // Walks the focus chain until it leaves the card and keeps the last widget that Tab can reach.
  // Widgets with a focus proxy are skipped, because setting focus on them would send it elsewhere.
  for (QWidget* w = avant->nextInFocusChain(); avant->isAncestorOf(w); w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy())
      dernierChamp = w;
  QVERIFY(dernierChamp);
  dernierChamp->setFocus();
  QTest::keyClick(dernierChamp, Qt::Key_Tab);
  // construite() is used on purpose: asking the list for the card would build it and hide a
  // failure of the Tab key to do so.
  CarteElement* suivante = construite(brouillons[static_cast<std::size_t>(i + 1)]);
  QVERIFY(suivante);
  QVERIFY(suivante->isAncestorOf(QApplication::focusWidget()));
  // The next card has index i + 1 and titles count from 1, hence i + 2.
  QCOMPARE(enfant<QLabel>(suivante, "titreCarte")->text(), QStringLiteral("élément %1").arg(i + 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QVERIFY(avant->isAncestorOf(QApplication::focusWidget()));
}

void TestFormulaireCartes::repartition()
{
  ChoixRepartition c;
  QSignalSpy bascules(&c, &ChoixRepartition::bascule);
  c.actualiser(false);
  LigneInterrupteur* l = c.ligne();
  QCOMPARE(l->titre()->text(), QStringLiteral("Répartir sur plusieurs laizes"));
  QCOMPARE(
      l->sousTitre()->text(),
      QStringLiteral("Une seule laize par matière pour tout le travail : pas de changement de rouleau."));
  QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(10, 10));
  QCOMPARE(bascules.count(), 1);
  // The signal carries the state asked for. The test then applies it with actualiser(), as an
  // owner of the widget would.
  QCOMPARE(bascules.at(0).at(0).toBool(), true);
  c.actualiser(true);
  QVERIFY(l->etat());
  QCOMPARE(l->sousTitre()->text(),
           QStringLiteral(
               "Chaque élément sur la laize ou le format disponible qui consomme le moins de matière."));
  c.actualiser(true, false);
  QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(10, 10));
  // Still one: the row disabled by the second argument ignores the click, and setting the state
  // through actualiser() sends no signal either.
  QCOMPARE(bascules.count(), 1);
}

// The summary's column: a line that grows or hides moves the lines below it and what follows the
// column in the page; a new text of the same height leaves the page's layout alone.
void TestFormulaireCartes::colonneLignes()
{
  FenetreTest fenetre({400, 600});
  auto* page = new QWidget;
  auto* colonne = new QVBoxLayout(page);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* lignes = new ColonneLignes(8, page);
  // Inside this test the name `ligne` means this function, which adds a line to the column, and
  // not the helper that finds a card's input. Word wrap makes a line's height depend on the
  // column's width.
  const auto ligne = [lignes](const QString& texte) {
    auto* l = new QLabel(texte, lignes);
    l->setWordWrap(true);
    lignes->ajouter(l);
    return l;
  };
  QLabel* premiere = ligne(QStringLiteral("Surface totale"));
  QLabel* seconde = ligne(QStringLiteral("Prix de revient"));
  colonne->addWidget(lignes);
  auto* apres = new QLabel(QStringLiteral("après"), page);
  colonne->addWidget(apres);
  colonne->addStretch(1);
  fenetre.poser(page);
  QVERIFY(fenetre.montrer());
  // Positions settle through posted layout events, hence the polling. The 8 is the spacing given
  // to the column.
  QTRY_COMPARE(seconde->y(), premiere->height() + 8);
  // QRect::bottom() is y + height - 1, so 1 is added to get the first free pixel: a line at y 30
  // and 20 high has its bottom at 49 and ends at 50.
  QTRY_COMPARE(apres->y(), lignes->y() + seconde->geometry().bottom() + 1);
  const int hauteur = premiere->height();
  QVERIFY(hauteur > 0);
  QCOMPARE(premiere->width(), lignes->width());

  premiere->setText(QStringLiteral("Une ligne assez longue pour passer à la ligne plusieurs fois dans une "
                                   "colonne de quatre cents pixels de large, et même davantage encore."));
  QTRY_VERIFY(premiere->height() > hauteur);
  QTRY_COMPARE(seconde->y(), premiere->height() + 8);
  QTRY_COMPARE(apres->y(), lignes->y() + seconde->geometry().bottom() + 1);
  QCOMPARE(lignes->heightForWidth(lignes->width()), seconde->geometry().bottom() + 1);

  const QRect place = apres->geometry();
  seconde->setText(QStringLiteral("Prix conseillé"));
  // Lets any pending layout work run first. Without it, the geometry could look unchanged only
  // because the new layout had not been applied yet.
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents();
  QCOMPARE(apres->geometry(), place);

  premiere->hide();
  // A hidden line takes neither its height nor the spacing after it, so the second line moves up
  // to the very top.
  QTRY_COMPARE(seconde->y(), 0);
  QTRY_COMPARE(apres->y(), lignes->y() + seconde->height());
  lignes->vider();
  QCOMPARE(lignes->nombre(), 0);
  // An emptied column has no height at all, so the label after it sits at the column's own
  // position.
  QTRY_COMPARE(apres->y(), lignes->y());
}

// Renders one card of each kind, ordinary, partly and wholly subcontracted, and read-only, then
// checks the page for cut or overflowing content at two widths.
void TestFormulaireCartes::captures()
{
  FenetreTest fenetre({760, 2400});
  auto* colonne = new QWidget;
  auto* disposition = new QVBoxLayout(colonne);
  disposition->setContentsMargins(16, 16, 16, 16);
  disposition->setSpacing(10);
  auto* repartition = new ChoixRepartition;
  repartition->actualiser(false);
  disposition->addWidget(repartition);
  auto* liste = new ListeCartes;
  disposition->addWidget(liste);
  disposition->addStretch(1);
  fenetre.poser(colonne);
  QVERIFY(fenetre.montrer());

  auto normale = std::make_shared<Brouillon>();
  normale->designation = QStringLiteral("Bâche façade");
  normale->largeur = QStringLiteral("300");
  normale->hauteur = QStringLiteral("150");
  normale->quantite = QStringLiteral("2");
  normale->typeMatiere = 1;
  normale->typePlaque = 4;
  normale->epaisseurPlaque = 3;
  normale->finitions = {QStringLiteral("oeillets"), QStringLiteral("contrecollage")};
  auto sousTraitee = std::make_shared<Brouillon>();
  sousTraitee->designation = QStringLiteral("Totem lumineux");
  sousTraitee->largeur = QStringLiteral("80");
  sousTraitee->hauteur = QStringLiteral("200");
  sousTraitee->typeMatiere = 1;
  sousTraitee->sousTraitee = true;
  sousTraitee->finitions = {QStringLiteral("decoupe"), QStringLiteral("assemblage")};
  sousTraitee->finitionsSousTraitees = {QStringLiteral("decoupe")};
  sousTraitee->sousTraitant = 7;
  sousTraitee->coutSousTraitance = QStringLiteral("450");
  ElementTravail e;
  e.id = 5;
  e.designation = QStringLiteral("Vitrophanie");
  e.quantite = 4;
  e.type_matiere = 1;
  e.ajoute_a_l_impression = true;
  e.finitions = {QStringLiteral("decoupe")};
  auto figee = std::make_shared<Brouillon>(e);
  const Brouillons brouillons = {normale, sousTraitee, figee};
  // All three drafts are computed together, which recalculer() cannot do as it passes `b_` alone.
  calculer(r_, brouillons, false, d_, nullptr);
  liste->actualiser(brouillons, [&](const Brouillon& b) {
    EntreesCarte x = e_;
    // The read-only draft is recognised by its address, so this depends on the list passing the
    // draft itself and not a copy.
    x.modifiable = &b != figee.get();
    // Only a draft made from a saved element has one, so it is tested before being read. The two
    // new drafts give false.
    x.ajouteALImpression = b.element && b.element->ajoute_a_l_impression;
    return x;
  });
  QCoreApplication::processEvents();
  const QStringList noms = {QStringLiteral("carte_normale"), QStringLiteral("carte_sous_traitee"),
                            QStringLiteral("carte_lecture_seule")};
  for (int i = 0; i < 3; ++i)
    QVERIFY(!capturer(liste->carte(brouillons[static_cast<std::size_t>(i)].get()), noms[i]).isEmpty());
  QVERIFY(!capturer(colonne, QStringLiteral("cartes")).isEmpty());
  // Whole at both widths: nothing wider than the window, no text or button label cut.
  for (const int largeur : {900, 1280}) {
    fenetre.resize(largeur, 2400);
    // The resize reaches the page through events. Looking for defects before the new width is
    // applied would examine the previous layout.
    QTRY_COMPARE(colonne->width(), largeur);
    // The defects come back as a list of texts, printed one per line under the width concerned, so
    // a single failure reports them all.
    const QStringList defauts = defautsDeRendu(&fenetre);
    QVERIFY2(defauts.isEmpty(),
             qPrintable(QString::number(largeur) + QStringLiteral(" px :\n") + defauts.join(u'\n')));
  }
}

// Supplies main() with the application object that widgets need, then runs the slots. The class is
// declared in a .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestFormulaireCartes)
#include "test_formulaire_cartes.moc"
