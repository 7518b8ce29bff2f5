// Delivery notes against the local server: the right and the visibility, the points already
// delivered and the summaries, the section, the form's initial values, ticks and checks, the body
// key by key from the request log, save then print, and captures of the form and of the job screen
// with its proof, notes and plates blocks.
//
// Fixtures: 11202 split in three points with two notes (the third point undelivered), 11203 split
// with every point delivered, 11204 not split with six elements and a note "en bloc", 11205 billed
// with one element, 11206 at finishing with a proof, a note and plates.
#include "ecrans/travaux/banc_livraison.h"
#include "ecrans/travaux/justificatif.h"
#include "ecrans/travaux/plaques.h"
#include "outils/horloge.h"
#include "support/lanceur_test.h"
#include "widgets/bons_livraison.h"
#include "widgets/champs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Searches the whole window on each call instead of keeping a pointer, so null means that no form
// is in it. Tests use it both ways: inside a retrying check to wait for the form to open, and
// negated once a save should have closed it.
FormulaireBonLivraison* formulaire(const BancTravail& banc)
{
  return banc.fenetre.findChild<FormulaireBonLivraison*>();
}

// Goes through the row named after the point's id, because the boxes share one name and a search
// from the form could return another point's. Null if the form has no such row, so code that
// clicks the result must pass a point of the job shown.
QCheckBox* casePoint(FormulaireBonLivraison* f, qint64 id)
{
  QWidget* rangee = f->findChild<QWidget*>(QStringLiteral("point_%1").arg(id));
  return rangee ? rangee->findChild<QCheckBox*>(QStringLiteral("casePoint")) : nullptr;
}

// The same two-step lookup as casePoint, for the text saying how many elements a point has and
// which notes already carry it. Null for an id without a row.
QLabel* detailPoint(FormulaireBonLivraison* f, qint64 id)
{
  QWidget* rangee = f->findChild<QWidget*>(QStringLiteral("point_%1").arg(id));
  return rangee ? rangee->findChild<QLabel*>(QStringLiteral("detailPoint")) : nullptr;
}

// Walks the job's points rather than the form's own set, so the ids come out in job order and can
// be compared with a literal list. A point that has no row counts as not ticked.
QList<qint64> coches(FormulaireBonLivraison* f, const Travail& t)
{
  QList<qint64> r;
  for (const PointDeVente& p : t.points_de_vente)
    if (QCheckBox* c = casePoint(f, p.id); c && c->isChecked())
      r << p.id;
  return r;
}

// Builds a user by hand, without the server, for checks that depend on rights alone.
Moi moiAvec(const QStringList& droits)
{
  Moi m;
  m.id = 1;
  for (const QString& d : droits)
    m.droits.insert(d);
  return m;
}

// Compared as a whole list with what clesDe returns for a body, so a key added, dropped or moved
// fails the test. Both the split job and the job that is not split are held to these twelve keys:
// fields that the form hides are still sent.
const QStringList clesCorps{"contenu",           "designation",     "quantite",
                            "points_de_vente",   "client_nom",      "client_matricule_fiscal",
                            "adresse_livraison", "date_du",         "date_au",
                            "livreur",           "immatriculation", "observations"};

} // namespace

// One MondeLivraison serves the whole class, while each test builds its own BancTravail on top of
// it. Tests that expect a PDF to be opened declare their LanceurEnregistreur before the bench:
// locals die in reverse order, so the recorder outlives the screen that may call it.
class TestBonsLivraison : public QObject {
  Q_OBJECT

  MondeLivraison monde_;

private Q_SLOTS:
  // A failure here makes QtTest skip the test functions, so none of them has to check again that
  // the server is up.
  void initTestCase() { QVERIFY(monde_.preparer()); }
  // Runs before each data row as well as each plain test. Several tests expect exactly one POST to
  // job 11204, which holds only if each starts from an empty request log and the original notes.
  // The sign-in comes after the reset, and a test needing another account or other delays connects
  // again itself.
  void init()
  {
    monde_.serveur->reinitialiser();
    monde_.connecter(QStringLiteral("demo"));
  }
  void cleanup() { monde_.fermer(); }

  void droit_data();
  void droit();
  void pointsDejaLivres();
  void resumes();
  void section_data();
  void section();
  void nouveauSurTravailReparti();
  void toutLivreRefuseJusquaUneCoche();
  void verifications_data();
  void verifications();
  void elementsEnvoieDesignationCachee();
  void modifierSansSeCiterSoiMeme();
  void echecGardeLaSaisie();
  void creationPeutEtreArrivee_data();
  void creationPeutEtreArrivee();
  void pdfNonOuvertVaDansTelechargements();
  void impressionEchoue();
  void menu();
  void captures_data();
  void captures();
};

// Five statuses open the right to edit a note, each tried with and without the right: ten rows.
// The loop below adds five statuses, the empty one included, where holding the right is not
// enough, which makes fifteen.
void TestBonsLivraison::droit_data()
{
  QTest::addColumn<QString>("statut");
  QTest::addColumn<bool>("droit");
  QTest::addColumn<bool>("attendu");
  for (const char* s : {"finition", "livraison_pose", "pose_en_cours", "a_facturer", "facture"}) {
    QTest::addRow("%s avec le droit", s) << QString::fromLatin1(s) << true << true;
    QTest::addRow("%s sans le droit", s) << QString::fromLatin1(s) << false << false;
  }
  for (const char* s : {"impression", "brief", "annule", "cloture", ""})
    QTest::addRow("%s avec le droit", s) << QString::fromLatin1(s) << true << false;
}

// Works on a job built in memory with nothing but a status, so the result can come only from the
// status and the rights.
void TestBonsLivraison::droit()
{
  QFETCH(QString, statut);
  QFETCH(bool, droit);
  QFETCH(bool, attendu);
  Travail t;
  t.statut = statut;
  // The user without the right still holds another one, so a check that merely asked for a
  // non-empty set of rights would fail here.
  const Moi moi = moiAvec(droit ? QStringList{"editer_bl"} : QStringList{"imprimer"});
  QCOMPARE(bons_livraison::peutEditerBonLivraison(moi, t), attendu);
  // Without notes the section follows the right; with one it is always shown.
  QCOMPARE(SectionBonsLivraison::visible(moi, t), attendu);
  // A default note is enough, whatever its contents: the section then shows for a refused status
  // such as "cloture", and even with no user at all. Hiding it would hide existing notes from
  // people who may read them.
  t.bons_livraison << BonLivraison{};
  QVERIFY(SectionBonsLivraison::visible(moi, t));
  QVERIFY(SectionBonsLivraison::visible(std::nullopt, t));
}

// The result maps a point's id to the numbers of the notes that carry it. Job 11202 has three
// points but gives two keys, since the undelivered 11213 is left out rather than mapped to an
// empty list. For 11211 the numbers come in the reverse of the job's note order.
void TestBonsLivraison::pointsDejaLivres()
{
  const Travail t = attendre(monde_.tenzal->travail(11202));
  const QHash<qint64, QStringList> tous = bons_livraison::pointsDejaLivres(t);
  QCOMPARE(tous.size(), 2);
  QCOMPARE(tous.value(11211), (QStringList{"BL-2026-057", "BL-2026-041"}));
  QCOMPARE(tous.value(11212), (QStringList{"BL-2026-057"}));
  // A note given as second argument is left out of the count, as needed when that note is the one
  // being edited. Leaving out BL-2026-057 takes 11211 from two numbers to one, and 11212, which
  // was on that note alone, loses its key: two keys become one.
  const QHash<qint64, QStringList> sauf = bons_livraison::pointsDejaLivres(t, t.bons_livraison[1]);
  QCOMPARE(sauf.size(), 1);
  QCOMPARE(sauf.value(11211), (QStringList{"BL-2026-041"}));
}

// The wording depends first on whether the job is split. A split job gives the number and names of
// the note's points, in the singular for one. Otherwise the note's content decides between
// designation with quantity and a fixed phrase.
void TestBonsLivraison::resumes()
{
  const Travail reparti = attendre(monde_.tenzal->travail(11202));
  QCOMPARE(bons_livraison::resumeBonLivraison(reparti, reparti.bons_livraison[0]),
           QStringLiteral("1 point de vente : Géant Tunis City"));
  QCOMPARE(bons_livraison::resumeBonLivraison(reparti, reparti.bons_livraison[1]),
           QStringLiteral("2 points de vente : Géant Tunis City, Carrefour La Marsa"));
  const Travail global = attendre(monde_.tenzal->travail(11204));
  QCOMPARE(bons_livraison::resumeBonLivraison(global, global.bons_livraison[0]),
           QStringLiteral("en bloc : Enseigne lumineuse × 2"));
  // A copy of the "en bloc" note with just its content changed. Its designation and quantity are
  // still filled in, which shows that they are ignored once the content is "elements".
  BonLivraison detail = global.bons_livraison[0];
  detail.contenu = QStringLiteral("elements");
  QCOMPARE(bons_livraison::resumeBonLivraison(global, detail), QStringLiteral("détail des éléments"));
}

// Each row gives the account, the job and what the section must show. "editer" stands for both the
// edit buttons and the button for a new note, because the two depend on the same right.
void TestBonsLivraison::section_data()
{
  QTest::addColumn<QString>("compte");
  QTest::addColumn<qint64>("id");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<QStringList>("lignes");
  QTest::addColumn<QString>("reste"); // empty: none
  QTest::addColumn<bool>("editer");
  // The first note has one date, a driver and a plate. The second has a period, which turns the
  // date into "du … au …", and neither driver nor plate, so its line must end after the points
  // without stray separators.
  QTest::newRow("réparti, un point sans bon")
      << "demo" << qint64(11202) << true
      << QStringList{"livraison 10/12/2026 · 1 point de vente : Géant Tunis City · Sami Trabelsi, CIN "
                     "08123456 · 245 TU 1234",
                     "livraison du 12/12/2026 au 13/12/2026 · 2 points de vente : Géant Tunis City, "
                     "Carrefour La Marsa"}
      << "1 point de vente sans bon de livraison." << true;
  QTest::newRow("réparti, tout livré") << "demo" << qint64(11203) << true
                                       << QStringList{"livraison 10/12/2026 · 2 points de vente : Aziza "
                                                      "Ariana, Aziza Ben Arous · Sami Trabelsi · 245 TU 1234"}
                                       << "Tous les points de vente sont sur un bon de livraison." << true;
  // A job that is not split has no count of points left to deliver, hence the empty remainder. Its
  // note has a driver but no plate, so the line stops at the driver.
  QTest::newRow("en bloc")
      << "demo" << qint64(11204) << true
      << QStringList{"livraison 10/12/2026 · en bloc : Enseigne lumineuse × 2 · Sami Trabelsi"} << QString()
      << true;
  QTest::newRow("aucun bon") << "demo" << qint64(11205) << true << QStringList{} << QString() << true;
  // Same job and same text as the fully delivered row above, seen by an account that cannot edit:
  // the line and its print button stay, the editing buttons go.
  QTest::newRow("sans le droit : imprimer seulement")
      << "imprimeur" << qint64(11203) << true
      << QStringList{"livraison 10/12/2026 · 2 points de vente : Aziza Ariana, Aziza Ben Arous · Sami "
                     "Trabelsi · 245 TU 1234"}
      << "Tous les points de vente sont sur un bon de livraison." << false;
  // With neither a note nor the right there is nothing to show or to do, so the screen must not
  // create the section. The pair of "imprimeur" rows shows that the note makes the difference.
  QTest::newRow("sans le droit ni bon : pas de section")
      << "imprimeur" << qint64(11205) << false << QStringList{} << QString() << false;
}

void TestBonsLivraison::section()
{
  QFETCH(QString, compte);
  QFETCH(qint64, id);
  QFETCH(bool, visible);
  QFETCH(QStringList, lignes);
  QFETCH(QString, reste);
  QFETCH(bool, editer);
  // Replaces the "demo" sign-in made by init(). It has to come before the bench, so that the
  // screen is built and loaded for the row's account.
  monde_.connecter(compte);
  BancTravail banc(id);
  QTRY_VERIFY(banc.charge());
  SectionBonsLivraison* s = banc.ecran->sectionBonsLivraison();
  // An absent section is a null pointer, not a hidden widget. The row for which that is expected
  // ends here, before the pointer is used.
  QCOMPARE(s != nullptr, visible);
  if (!s)
    return;
  QStringList vues;
  for (QLabel* l : s->findChildren<QLabel*>(QStringLiteral("ligneBon")))
    vues << l->text();
  QCOMPARE(vues, lignes);
  // A missing label reads as an empty text, the value the rows use for "no remainder".
  auto* resteLabel = s->findChild<QLabel*>(QStringLiteral("resteALivrer"));
  QCOMPARE(resteLabel ? resteLabel->text() : QString(), reste);
  const auto imprimer = s->findChildren<QToolButton*>(QStringLiteral("imprimerBon"));
  QCOMPARE(imprimer.size(), lignes.size());
  // Printing is offered on each note to whoever sees the section. Editing is all or nothing: as
  // many buttons as notes with the right, none without.
  QCOMPARE(s->findChildren<QToolButton*>(QStringLiteral("modifierBon")).size(), editer ? lignes.size() : 0);
  QCOMPARE(s->findChild<QPushButton*>(QStringLiteral("nouveauBon")) != nullptr, editer);
  if (!imprimer.isEmpty())
    QCOMPARE(imprimer.first()->toolTip(),
             QStringLiteral("Imprimer ") + banc.ecran->travailAffiche()->bons_livraison[0].numero);
  // Reached with no lines only for job 11205 under "demo", as the other row without notes has
  // already returned. The text must then offer the two kinds of note possible for a job that is
  // not split.
  if (lignes.isEmpty())
    QCOMPARE(s->findChild<QLabel*>(QStringLiteral("aucunBon"))->text(),
             QStringLiteral(
                 "Aucun bon de livraison. Tout le travail en bloc, ou le détail des éléments imprimés."));
}

// Follows one note from the button to the reloaded screen: initial ticks, ticking by hand, body
// sent, PDF opened, then the section refreshed.
void TestBonsLivraison::nouveauSurTravailReparti()
{
  LanceurEnregistreur lanceur;
  BancTravail banc(11202);
  QTRY_VERIFY(banc.charge());
  // A copy taken before saving. The screen replaces its job after the save, and the title and
  // points compared below must stay those the form was opened with.
  const Travail t = *banc.ecran->travailAffiche();
  SectionBonsLivraison* section = banc.ecran->sectionBonsLivraison();
  section->findChild<QPushButton*>(QStringLiteral("nouveauBon"))->click();
  FormulaireBonLivraison* f = nullptr;
  // The assignment is part of the retried expression, so the search runs again at each attempt and
  // f holds the form once the check passes. The inner parentheses mark the assignment as intended.
  QTRY_VERIFY((f = formulaire(banc)));
  // It starts with the one point no note delivers; the others say where they already are.
  QCOMPARE(coches(f, t), (QList<qint64>{11213}));
  QCOMPARE(detailPoint(f, 11211)->text(), QStringLiteral("2 éléments · déjà sur BL-2026-057, BL-2026-041"));
  QVERIFY(detailPoint(f, 11211)->property("dejaLivre").toBool());
  QCOMPARE(detailPoint(f, 11212)->text(), QStringLiteral("1 élément · déjà sur BL-2026-057"));
  QCOMPARE(detailPoint(f, 11213)->text(), QStringLiteral("1 élément"));
  QVERIFY(!detailPoint(f, 11213)->property("dejaLivre").toBool());
  // For a split job, designation and quantity are not asked for. They still travel in the body, as
  // the job's title and 1, which is checked after the save.
  QVERIFY(!f->designation()->isVisible() && !f->quantite()->isVisible());
  // "Tout cocher" until every point is ticked.
  QCOMPARE(f->boutonTout()->text(), QStringLiteral("Tout cocher"));
  // 11213 is already ticked, so this click makes two of three and the button must keep its text.
  // The next one makes three of three and turns it into "Tout décocher".
  casePoint(f, 11211)->click();
  QCOMPARE(f->boutonTout()->text(), QStringLiteral("Tout cocher"));
  casePoint(f, 11212)->click();
  QCOMPARE(f->boutonTout()->text(), QStringLiteral("Tout décocher"));
  f->boutonTout()->click();
  QCOMPARE(coches(f, t), QList<qint64>{});
  QCOMPARE(f->boutonTout()->text(), QStringLiteral("Tout cocher"));
  f->boutonTout()->click();
  QCOMPARE(coches(f, t), (QList<qint64>{11211, 11212, 11213}));
  // From three ticks, removing 11211 leaves 11212 and 11213. This choice differs from the initial
  // one, so the body checked below proves that the form sends the current ticks and not its
  // starting values.
  casePoint(f, 11211)->click();
  QCOMPARE(f->points(), (QSet<qint64>{11212, 11213}));

  auto* observations = f->findChild<ChampTexte*>(QStringLiteral("observations"));
  // Two spaces on each side, to show that the body carries the trimmed text.
  observations->zone()->setPlainText(QStringLiteral("  Livré à l’accueil  "));
  f->boutonSoumettre()->click();
  // Saved, then printed, then the job reloaded with its third note.
  QTRY_COMPARE(
      banc.message(),
      QStringLiteral("Bon de livraison ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
  // Read once the final message is up, when the note must already have been posted. The size is
  // checked before the first element is used.
  const QList<RequeteRecue> envois =
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11202/bons-livraison/"));
  QCOMPARE(envois.size(), 1);
  QCOMPARE(clesDe(envois[0].corps), clesCorps);
  const json::Document d = json::Document::analyser(envois[0].corps);
  QCOMPARE(d["contenu"].texte(), QStringLiteral("elements"));
  QCOMPARE(d["designation"].texte(), t.titre);
  // The quantity lives in a text field, so the test first makes sure that it leaves as a JSON
  // integer, not as a string or a decimal.
  QVERIFY(d["quantite"].estEntier());
  QCOMPARE(d["quantite"].entier(), 1);
  // Compared as raw JSON, which fixes the order too. The form's points() is a QSet without any
  // order, whereas the body must list the ids in the order of the job.
  QCOMPARE(d["points_de_vente"].enJson(), std::string("[11212,11213]"));
  QCOMPARE(d["client_nom"].texte(), QStringLiteral("Magasins Généraux SA"));
  QCOMPARE(d["client_matricule_fiscal"].texte(), QStringLiteral("1234567/A/M/000"));
  QCOMPARE(d["adresse_livraison"].texte(), QStringLiteral("Entrepôt central, Charguia 2"));
  // The dates were not touched: the start defaults to today, and an end never chosen is sent as
  // null instead of being left out.
  QCOMPARE(d["date_du"].texte(), envoi::jour(horloge::aujourdhui()));
  QVERIFY(d["date_au"].type() == json::Type::Nul);
  // The form proposed the driver and plate shown on the job's first note. The second note has
  // neither, so an initial value taken from it would be empty.
  QCOMPARE(d["livreur"].texte(), QStringLiteral("Sami Trabelsi, CIN 08123456"));
  QCOMPARE(d["immatriculation"].texte(), QStringLiteral("245 TU 1234"));
  QCOMPARE(d["observations"].texte(), QStringLiteral("Livré à l’accueil"));

  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts[0].fileName(), QStringLiteral("BL-2026-102.pdf"));
  QTRY_COMPARE(banc.ecran->travailAffiche()->bons_livraison.size(), 3);
  // The section is updated in place.
  QCOMPARE(banc.ecran->sectionBonsLivraison(), section);
  // The section object is the same but its rows are not, so they are searched again. Two notes
  // plus the new one make three, and as the new one covers 11213, the remainder label changes as
  // well.
  QTRY_COMPARE(banc.ecran->sectionBonsLivraison()->findChildren<QLabel*>(QStringLiteral("numeroBon")).size(),
               3);
  QCOMPARE(banc.ecran->sectionBonsLivraison()->findChild<QLabel*>(QStringLiteral("resteALivrer"))->text(),
           QStringLiteral("Tous les points de vente sont sur un bon de livraison."));
  QVERIFY(!formulaire(banc));
}

// The reverse of the previous case: both points are already on a note, so nothing is ticked and
// sending at once is refused by the form itself. A point already delivered can still be ticked by
// hand and delivered again.
void TestBonsLivraison::toutLivreRefuseJusquaUneCoche()
{
  BancTravail banc(11203);
  QTRY_VERIFY(banc.charge());
  // Takes the path of the job's menu instead of the section's button. The value is the one that
  // menu() expects among the entries.
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  QVERIFY(f->points().isEmpty());
  f->boutonSoumettre()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Choisissez au moins un point de vente livré."));
  QVERIFY(banc.messageErreur());
  // An empty log proves nothing while a request may still be on its way, so the test waits before
  // checking that none was sent.
  QVERIFY(attendreRepos());
  QVERIFY(
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11203/bons-livraison/"))
          .isEmpty());
  QVERIFY(formulaire(banc));
  // f is still valid because the refusal left the form open. One tick is enough, and the body must
  // hold that single id.
  casePoint(f, 11232)->click();
  f->boutonSoumettre()->click();
  QTRY_COMPARE(
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11203/bons-livraison/"))
          .size(),
      1);
  const json::Document d =
      json::Document::analyser(requetesVers(*monde_.serveur, QStringLiteral("POST"),
                                            QStringLiteral("travaux/11203/bons-livraison/"))[0]
                                   .corps);
  QCOMPARE(d["points_de_vente"].enJson(), std::string("[11232]"));
  // The client's address, the job having no installation place.
  QCOMPARE(d["adresse_livraison"].texte(), QStringLiteral("12 rue de Marseille, Tunis"));
}

// Each row makes one check fail while the other checked fields are valid, so the message expected
// can have only one cause. Fields that the chosen content ignores may be wrong as well.
void TestBonsLivraison::verifications_data()
{
  QTest::addColumn<QString>("contenu");
  QTest::addColumn<QString>("designation");
  QTest::addColumn<QString>("quantite");
  QTest::addColumn<QString>("client");
  QTest::addColumn<int>("fin"); // days after the start; 0 for none
  QTest::addColumn<QString>("message");
  const QString quantite = QStringLiteral("La quantité livrée doit être d’au moins 1.");
  // Three spaces instead of an empty string: the designation is judged after trimming.
  QTest::newRow("bloc sans désignation") << "bloc"
                                         << "   "
                                         << "2"
                                         << "Client" << 0 << "Indiquez ce qui est livré (désignation).";
  QTest::newRow("bloc quantité décimale") << "bloc"
                                          << "Totem"
                                          << "1,5"
                                          << "Client" << 0 << quantite;
  QTest::newRow("bloc quantité en lettres") << "bloc"
                                            << "Totem"
                                            << "deux"
                                            << "Client" << 0 << quantite;
  QTest::newRow("bloc quantité nulle") << "bloc"
                                       << "Totem"
                                       << "0"
                                       << "Client" << 0 << quantite;
  // An empty designation and "deux" as quantity would both be refused for "bloc". With "elements"
  // the check must pass over them and stop at the blank client.
  QTest::newRow("éléments : quantité non vérifiée, client vide")
      << "elements"
      << ""
      << "deux"
      << "  " << 0 << "Indiquez l’intitulé du client.";
  // The start stays at today, so an end two days earlier falls before it.
  QTest::newRow("fin avant le début")
      << "bloc"
      << "Totem"
      << "3"
      << "Client" << -2 << "La fin de la livraison ne peut pas précéder son début.";
}

void TestBonsLivraison::verifications()
{
  QFETCH(QString, contenu);
  QFETCH(QString, designation);
  QFETCH(QString, quantite);
  QFETCH(QString, client);
  QFETCH(int, fin);
  QFETCH(QString, message);
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  // The choice chips: a tap on an option makes it the content.
  auto* choix = f->findChild<BoutonsChoixBase*>(QStringLiteral("choixContenu"));
  // The form opens on "elements", at index 0, and "bloc" is at index 1. Clicking the chip, rather
  // than setting a value, also tests that the designation field appears and disappears with the
  // choice.
  choix->puce(contenu == u"bloc" ? 1 : 0)->click();
  QCOMPARE(f->contenu(), contenu);
  QCOMPARE(f->designation()->isVisible(), contenu == u"bloc");
  // The fields are filled for both contents, even where they are hidden. Without this, the
  // "elements" row would not show that a bad hidden quantity is ignored.
  f->designation()->definirTexte(designation);
  f->quantite()->definirTexte(quantite);
  f->clientNom()->definirTexte(client);
  // Zero leaves the end unset, so this table cannot express an end equal to the start. That case
  // is tested with the "elements" body below.
  if (fin)
    f->definirFin(horloge::aujourdhui().addDays(fin));
  f->boutonSoumettre()->click();
  QTRY_COMPARE(banc.message(), message);
  QVERIFY(banc.messageErreur());
  QVERIFY(attendreRepos());
  QVERIFY(
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11204/bons-livraison/"))
          .isEmpty());
  QVERIFY(formulaire(banc));
}

// The job's existing note is "en bloc", yet a new one starts on "elements". The hidden designation
// and quantity must then go out as the job's title and 1.
void TestBonsLivraison::elementsEnvoieDesignationCachee()
{
  LanceurEnregistreur lanceur;
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  QCOMPARE(f->contenu(), QStringLiteral("elements"));
  // The count covers the six elements but five names are listed, then an ellipsis stands for the
  // sixth.
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("ligneElements"))->text(),
           QStringLiteral("6 éléments imprimés : Caisson lumineux, Lettres boîtier, Bandeau, Vitrophanie "
                          "horaires, Drapeau…"));
  // The button to tick everything is not created for a job without points, so the accessor gives
  // null and must be tested before use on such a job.
  QVERIFY(!f->boutonTout());
  // An end date equal to the start: "Livraison du", sent as null.
  QCOMPARE(f->champDebut()->findChild<LibelleObligatoire*>()->libelle(), QStringLiteral("Livraison le"));
  // Any end date changes the label from "le" to "du", even the same day. The body nevertheless
  // drops an end equal to the start, so a one-day delivery is sent the same way whether or not the
  // end was filled in.
  f->definirFin(horloge::aujourdhui());
  QCOMPARE(f->champDebut()->findChild<LibelleObligatoire*>()->libelle(), QStringLiteral("Livraison du"));
  f->boutonSoumettre()->click();
  // Opening the PDF comes after the save, so once it is recorded the POST is in the log and can be
  // counted without another wait.
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  const QList<RequeteRecue> envois =
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11204/bons-livraison/"));
  QCOMPARE(envois.size(), 1);
  QCOMPARE(clesDe(envois[0].corps), clesCorps);
  const json::Document d = json::Document::analyser(envois[0].corps);
  QCOMPARE(d["contenu"].texte(), QStringLiteral("elements"));
  QCOMPARE(d["designation"].texte(), QStringLiteral("Enseigne lumineuse boulangerie"));
  QCOMPARE(d["quantite"].entier(), 1);
  QCOMPARE(d["points_de_vente"].enJson(), std::string("[]"));
  QCOMPARE(d["adresse_livraison"].texte(), QStringLiteral("12 rue de Marseille, Tunis"));
  QCOMPARE(d["date_du"].texte(), envoi::jour(horloge::aujourdhui()));
  QVERIFY(d["date_au"].type() == json::Type::Nul); // the end day equal to the start goes as null
  // Taken from the job's first note.
  QCOMPARE(d["livreur"].texte(), QStringLiteral("Sami Trabelsi"));
  // That note has no plate, and the field stays empty rather than being filled from elsewhere.
  QCOMPARE(d["immatriculation"].texte(), QString());

  // A job of one element reads in the singular.
  BancTravail autre(11205);
  QTRY_VERIFY(autre.charge());
  autre.ecran->_choisir(QStringLiteral("bon_livraison"));
  // f now points to the second form. The first bench is still alive with its own window, and the
  // search stays within the window of the bench it is given.
  QTRY_VERIFY((f = formulaire(autre)));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("ligneElements"))->text(),
           QStringLiteral("1 élément imprimé : Plaque plexiglas."));
}

// Editing must not treat the note's own points as delivered elsewhere. It must also send a PATCH
// to that note, never a POST to the job, which would add a third one.
void TestBonsLivraison::modifierSansSeCiterSoiMeme()
{
  LanceurEnregistreur lanceur;
  BancTravail banc(11202);
  QTRY_VERIFY(banc.charge());
  const Travail t = *banc.ecran->travailAffiche();
  const auto modifier =
      banc.ecran->sectionBonsLivraison()->findChildren<QToolButton*>(QStringLiteral("modifierBon"));
  QCOMPARE(modifier.size(), 2);
  QCOMPARE(modifier[1]->toolTip(), QStringLiteral("Modifier BL-2026-057"));
  // Index 1 is the second note of the job, BL-2026-057, which carries two of the three points and
  // a period.
  modifier[1]->click();
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("titreFormulaire"))->text(),
           QStringLiteral("bon de livraison BL-2026-057"));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("sousTitreFormulaire"))->text(),
           QStringLiteral("TZ-11202 · Habillage promotions de fin d’année"));
  // The ticks are the points of the note, not the undelivered ones proposed for a new note: 11213
  // stays unticked. Of the two numbers that a new note would show for 11211, the note's own has
  // gone; 11212 has none left and reads as undelivered.
  QCOMPARE(coches(f, t), (QList<qint64>{11211, 11212}));
  QCOMPARE(detailPoint(f, 11211)->text(), QStringLiteral("2 éléments · déjà sur BL-2026-041"));
  QCOMPARE(detailPoint(f, 11212)->text(), QStringLiteral("1 élément"));
  // Its period: both dates, "Livraison du".
  QCOMPARE(f->debut(), std::optional<QDate>(QDate(2026, 12, 12)));
  QCOMPARE(f->fin(), std::optional<QDate>(QDate(2026, 12, 13)));
  QCOMPARE(f->champDebut()->findChild<LibelleObligatoire*>()->libelle(), QStringLiteral("Livraison du"));
  f->boutonSoumettre()->click();
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  QCOMPARE(lanceur.ouverts[0].fileName(), QStringLiteral("BL-2026-057.pdf"));
  // The path holds the note's id, 11222, and not the job's. The end differs from the start here,
  // so it is sent as a date instead of null.
  const QList<RequeteRecue> envois =
      requetesVers(*monde_.serveur, QStringLiteral("PATCH"), QStringLiteral("bons-livraison/11222/"));
  QCOMPARE(envois.size(), 1);
  const json::Document d = json::Document::analyser(envois[0].corps);
  QCOMPARE(d["points_de_vente"].enJson(), std::string("[11211,11212]"));
  QCOMPARE(d["date_du"].texte(), QStringLiteral("2026-12-12"));
  QCOMPARE(d["date_au"].texte(), QStringLiteral("2026-12-13"));
  QVERIFY(
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11202/bons-livraison/"))
          .isEmpty());
}

void TestBonsLivraison::echecGardeLaSaisie()
{
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  // Scripted once the form is open, so the refusal meets the save. The answer has both a general
  // "detail" and a list of errors: the list must be shown, one error to a line, in place of the
  // detail.
  monde_.serveur->scripter(QByteArray(R"([{"chemin": ".*/bons-livraison/", "statut": 400,
      "json": {"detail": "Refusé.", "erreurs": ["Plaque du véhicule inconnue.", "Livreur sans CIN."]}}])"));
  auto* livreur = f->findChild<ChampTexte*>(QStringLiteral("livreur"));
  livreur->definirTexte(QStringLiteral("Ali"));
  f->boutonSoumettre()->click();
  QTRY_COMPARE(banc.message(), QStringLiteral("Plaque du véhicule inconnue.\nLivreur sans CIN."));
  QVERIFY(banc.messageErreur());
  // The message can come before the form is released, hence the wait. The next check compares
  // pointers: the form must be the same one, not a new one opened with initial values.
  QTRY_VERIFY(!f->occupe());
  QVERIFY(formulaire(banc) == f);
  QCOMPARE(livreur->texte(), QStringLiteral("Ali"));
  QVERIFY(f->boutonSoumettre()->isEnabled());
}

// Each value is a fragment of JSON that the test inserts into its scripted answer. The three ways
// of losing an answer are one that comes late, one cut off, and a success whose body cannot be
// read.
void TestBonsLivraison::creationPeutEtreArrivee_data()
{
  QTest::addColumn<QByteArray>("reponse");
  QTest::newRow("délai dépassé") << QByteArray(R"("delai": 1500)");
  QTest::newRow("connexion coupée") << QByteArray(R"("fermer": true)");
  QTest::newRow("succès illisible") << QByteArray(R"("statut": 201, "corps": "<html>OK</html>")");
}

// The server created the note but its answer was lost: the job is read back, the note found is
// the one saved (printed, the form closed), and it is never posted a second time.
void TestBonsLivraison::creationPeutEtreArrivee()
{
  QFETCH(QByteArray, reponse);
  LanceurEnregistreur lanceur;
  // Connects again with short delays, before the bench is built. The late answer takes 1500 ms,
  // which is beyond the 500 ms given here, so the row fails quickly instead of waiting for the
  // usual delays.
  monde_.connecter(QStringLiteral("demo"),
                   DelaisApi{std::chrono::milliseconds(500), std::chrono::milliseconds(3000)});
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  const qsizetype avant = banc.ecran->travailAffiche()->bons_livraison.size();
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  FormulaireBonLivraison* f = nullptr;
  QTRY_VERIFY((f = formulaire(banc)));
  // The row's fragment ends the object, giving for example "traiter": true, "fermer": true.
  // Without "traiter" the server would create no note, and there would be nothing to find when
  // reading the job back.
  monde_.serveur->scripter("[{\"chemin\": \".*/travaux/11204/bons-livraison/\", \"traiter\": true, " +
                           reponse + "}]");
  f->boutonSoumettre()->click();
  QTRY_VERIFY_WITH_TIMEOUT(!formulaire(banc), 5000);
  QTRY_COMPARE(lanceur.ouverts.size(), 1);
  QTRY_COMPARE(banc.ecran->travailAffiche()->bons_livraison.size(), avant + 1);
  // The count that matters most: sending again after a lost answer would leave two notes for one
  // delivery.
  QCOMPARE(
      requetesVers(*monde_.serveur, QStringLiteral("POST"), QStringLiteral("travaux/11204/bons-livraison/"))
          .size(),
      1);
  // Compares with the last note of the reloaded job, so the PDF opened is that of the new note and
  // not of the one that was there before.
  QCOMPARE(lanceur.ouverts[0].fileName(), banc.ecran->travailAffiche()->bons_livraison.last().nom_fichier);
}

void TestBonsLivraison::pdfNonOuvertVaDansTelechargements()
{
  LanceurEnregistreur lanceur;
  lanceur.reponse = false;
  // The folder is emptied first because its contents are compared as an exact list, and a file
  // left by an earlier run would break it.
  QDir(monde_.telechargements()).removeRecursively();
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  banc.ecran->sectionBonsLivraison()->findChild<QToolButton*>(QStringLiteral("imprimerBon"))->click();
  QTRY_COMPARE(QDir(monde_.telechargements()).entryList(QDir::Files), QStringList{"BL-2026-060.pdf"});
  QTRY_COMPARE(lanceur.ouverts.size(), 2); // the file refused, then the folder
  QVERIFY(banc.message().isEmpty());
}

void TestBonsLivraison::impressionEchoue()
{
  LanceurEnregistreur lanceur;
  BancTravail banc(11204);
  QTRY_VERIFY(banc.charge());
  monde_.serveur->scripter(
      QByteArray(R"([{"chemin": ".*/pdf/", "statut": 404, "json": {"detail": "PDF introuvable."}}])"));
  banc.ecran->sectionBonsLivraison()->findChild<QToolButton*>(QStringLiteral("imprimerBon"))->click();
  // Checked without waiting: the click itself must show this message, before the request has been
  // answered. The error then replaces it, and no file may have been opened.
  QCOMPARE(banc.message(), QStringLiteral("Préparation du bon de livraison…"));
  QTRY_COMPARE(banc.message(), QStringLiteral("PDF introuvable."));
  QVERIFY(banc.messageErreur());
  QVERIFY(lanceur.ouverts.isEmpty());
}

void TestBonsLivraison::menu()
{
  {
    // This bench lives in its own block so that it is destroyed before the account changes below.
    BancTravail banc(11202);
    QTRY_VERIFY(banc.charge());
    QStringList valeurs;
    for (const auto& e : banc.ecran->entreesMenu())
      valeurs << e.valeur;
    // Just the first three entries are fixed here, so entries further down can change without
    // touching this test.
    QCOMPARE(valeurs.mid(0, 3), (QStringList{"modifier", "commentaire", "bon_livraison"}));
    for (const auto& e : banc.ecran->entreesMenu())
      if (e.valeur == u"bon_livraison")
        QCOMPARE(e.libelle, QStringLiteral("Éditer un bon de livraison"));
  }
  // Not offered without the right.
  monde_.connecter(QStringLiteral("imprimeur"));
  // The same job as above, where the entry was offered: its status allows a note, and the missing
  // right alone explains the absence.
  BancTravail sansDroit(11202);
  QTRY_VERIFY(sansDroit.charge());
  for (const auto& e : sansDroit.ecran->entreesMenu())
    QVERIFY(e.valeur != u"bon_livraison");
}

// The row's name doubles as the suffix of the image files, so the two widths do not overwrite each
// other.
void TestBonsLivraison::captures_data()
{
  QTest::addColumn<int>("largeur");
  QTest::newRow("1280") << 1280;
  QTest::newRow("900") << 900;
}

void TestBonsLivraison::captures()
{
  QFETCH(int, largeur);
  const QString suffixe = QString::fromUtf8(QTest::currentDataTag());
  {
    BancTravail banc(11206, {largeur, 1600});
    QTRY_VERIFY(banc.charge());
    // Makes sure that the three blocks exist first, since a capture missing one of them would
    // still be written and the test would pass.
    QVERIFY(banc.ecran->sectionJustificatif() && banc.ecran->sectionBonsLivraison() &&
            banc.ecran->sectionPlaques());
    QTest::qWait(100);
    QVERIFY(!capturer(&banc.fenetre, QStringLiteral("livraison_ecran_travail_") + suffixe).isEmpty());
  }
  // The form is captured on the split job, the one that shows the rows of points with their ticks
  // and earlier notes.
  BancTravail banc(11202, {largeur, 1000});
  QTRY_VERIFY(banc.charge());
  banc.ecran->_choisir(QStringLiteral("bon_livraison"));
  QTRY_VERIFY(formulaire(banc));
  QTest::qWait(150);
  QVERIFY(!capturer(&banc.fenetre, QStringLiteral("bon_livraison_") + suffixe).isEmpty());
}

QTEST_MAIN(TestBonsLivraison)
#include "test_bons_livraison.moc"
