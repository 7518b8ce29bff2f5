// The leave planning: the halves a leave fills, the lines by role, the first touching leave only,
// shading, today and holidays, tooltips and taps, and the month navigation across years.
#include "banc_conges.h"

#include "ecrans/conges/planning_conges.h"
#include "outils/horloge.h"

#include <QHelpEvent>
#include <QToolTip>

using namespace banc;

namespace {

// Goes through the same json reader as any other planning, so a test states its data as text and
// needs no server for it.
PlanningConges planningDe(const QByteArray& texte)
{
  return PlanningConges::json(json::Document::analyser(texte).racine());
}

// The week of Monday 2 March 2026 to Sunday 8 March, Friday 6 a holiday; two roles, the first met again.
QByteArray semaine(const QByteArray& conges)
{
  // The leaves are spliced in as they are, so the argument must be a complete JSON array, brackets
  // included; the closing brace is added here. Tests then address days by position, 0 for Monday
  // to 6 for Sunday, and people by position too: id 1 is person 0.
  return QByteArray(R"({"jours": [
    {"date": "2026-03-02", "travaille": true}, {"date": "2026-03-03", "travaille": true},
    {"date": "2026-03-04", "travaille": true}, {"date": "2026-03-05", "travaille": true},
    {"date": "2026-03-06", "travaille": false, "ferie": "Fête du printemps"},
    {"date": "2026-03-07", "travaille": true}, {"date": "2026-03-08", "travaille": false}],
    "personnes": [{"id": 1, "nom": "Amel", "role_nom": "Pose"}, {"id": 2, "nom": "Bilel", "role_nom": "Pose"},
                  {"id": 3, "nom": "Chiraz", "role_nom": "Atelier"}, {"id": 4, "nom": "Dora", "role_nom": "Pose"},
                  {"id": 5, "nom": "Ezzedine"}],
    "conges": )") +
         conges + "}";
}

} // namespace

// The first two tests build the grid straight from JSON. The last one signs in and opens the real
// tab against the server, which is shared by the whole class and reset before each test.
class TestPlanningConges : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    QVERIFY(fuseauFixe);
    // Today's date decides a column and a month title below, and it depends on the zone, so the
    // run stops here if the zone is not the expected one.
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Paris"));
    // Set before any widget exists, so that text taken from the default locale does not vary with
    // the machine.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    serveur = std::make_unique<ServeurTest>();
    // A failed check in initTestCase makes Qt Test skip the test functions, so they can use the
    // server's address without checking it again.
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  // Qt Test calls this before each data row as well, not just before each function.
  void init() { serveur->reinitialiser(); }
  // Delivers what is still posted now, so that a late event does not run in the middle of the next
  // test.
  void cleanup() { QCoreApplication::sendPostedEvents(); }

  void demiCases_data()
  {
    QTest::addColumn<QByteArray>("conge");
    QTest::addColumn<QString>("attendu"); // per day Mon..Sun: "-" none, "G" left, "D" right, "2" both
    // The afternoon flag removes the left half of the first day and the noon flag the right half
    // of the last: Monday D, Tuesday 2, Wednesday G.
    QTest::newRow("Monday afternoon to Wednesday noon")
        << QByteArray(R"({"id": 1, "personne": {"id": 1}, "debut": "2026-03-02", "debut_apres_midi": true,
                          "fin": "2026-03-04", "fin_midi": true, "statut": "approuve"})")
        << "D2G----";
    QTest::newRow("one day, no flag") << QByteArray(R"({"id": 1, "personne": {"id": 1}, "debut": "2026-03-03",
                                                          "fin": "2026-03-03", "statut": "approuve"})")
                                      << "-2-----";
    // With a single day both flags act on the same box, so one flag leaves exactly one half.
    QTest::newRow("one day from the afternoon")
        << QByteArray(R"({"id": 1, "personne": {"id": 1}, "debut": "2026-03-03", "debut_apres_midi": true,
                          "fin": "2026-03-03", "statut": "approuve"})")
        << "-D-----";
    QTest::newRow("one day until noon")
        << QByteArray(R"({"id": 1, "personne": {"id": 1}, "debut": "2026-03-03",
                                                            "fin": "2026-03-03", "fin_midi": true, "statut": "approuve"})")
        << "-G-----";
    // The leave spans four days but colours only the worked ones: Thursday 2, Friday's holiday
    // none, Saturday 2, Sunday none.
    QTest::newRow("over the holiday and the weekend")
        << QByteArray(
               R"({"id": 1, "personne": {"id": 1}, "debut": "2026-03-05", "fin": "2026-03-08", "statut": "en_attente"})")
        << "---2-2-";
  }
  void demiCases()
  {
    QFETCH(QByteArray, conge);
    QFETCH(QString, attendu);
    FenetreTest fenetre({900, 400});
    auto* g = new GrillePlanning(planningDe(semaine("[" + conge + "]")));
    fenetre.poser(g);
    QVERIFY(fenetre.montrer());
    QString vu;
    for (int j = 0; j < 7; ++j) {
      const GrillePlanning::Case& c = g->caseDe(0, j);
      // Only the presence of a colour is read, so a pending leave and an approved one give the
      // same letters.
      vu += c.gauche && c.droite ? u'2' : c.gauche ? u'G' : c.droite ? u'D' : u'-';
    }
    QCOMPARE(vu, attendu);
  }

  void grille()
  {
    const QDate aujourdhui = horloge::aujourdhui();
    // The week is fixed but the test runs on any date, so today is added as an eighth column,
    // position 7, to check its colours.
    const QByteArray jourJ =
        QStringLiteral(R"({"date": "%1", "travaille": true})").arg(iso(aujourdhui)).toUtf8();
    // Leaves 1 and 2 share Bilel's Tuesday, one half each, to show which one wins. Leave 4 has no
    // person and covers the whole week, so it would show up on anybody's line if it were not
    // ignored.
    QByteArray donnees = semaine(R"J([
      {"id": 1, "personne": {"id": 2, "nom": "Bilel"}, "debut": "2026-03-03", "fin": "2026-03-03", "fin_midi": true,
       "statut": "approuve", "type_libelle": "Congé payé", "periode": "le 3 mars (matin)"},
      {"id": 2, "personne": {"id": 2, "nom": "Bilel"}, "debut": "2026-03-03", "debut_apres_midi": true, "fin": "2026-03-03",
       "statut": "approuve", "periode": "le 3 mars (après-midi)"},
      {"id": 3, "personne": {"id": 3, "nom": "Chiraz"}, "debut": "2026-03-07", "fin": "2026-03-08",
       "statut": "en_attente", "periode": "du 7 au 8 mars"},
      {"id": 4, "personne": null, "debut": "2026-03-02", "fin": "2026-03-08", "statut": "approuve"}])J");
    // replace does nothing when the text is not found, so this must match the last day written in
    // semaine exactly, with its closing bracket; otherwise there is no column 7.
    donnees.replace(R"({"date": "2026-03-08", "travaille": false}])",
                    R"({"date": "2026-03-08", "travaille": false}, )" + jourJ + "]");
    FenetreTest fenetre({1000, 500});
    auto* g = new GrillePlanning(planningDe(donnees));
    fenetre.poser(g);
    QVERIFY(fenetre.montrer());
    QStringList lignes;
    for (const GrillePlanning::Ligne& l : g->lignes())
      lignes << (l.role ? QStringLiteral("[") + l.texte + u']' : l.texte);
    // A role line opens whenever the role differs from the person before, without regrouping: Dora
    // comes after Chiraz, so "pose" appears a second time. Ezzedine has no role and gets an empty
    // heading.
    QCOMPARE(lignes, (QStringList{"[pose]", "Amel", "Bilel", "[atelier]", "Chiraz", "[pose]", "Dora", "[]",
                                  "Ezzedine"}));
    // Only the first leave touching the day: its morning is coloured, the afternoon stays clear.
    const GrillePlanning::Case& bilel = g->caseDe(1, 1);
    QCOMPARE(bilel.gauche, std::optional(QColor::fromRgba(planning::approuve)));
    QVERIFY(!bilel.droite);
    QCOMPARE(bilel.texte, QStringLiteral("Bilel · Congé payé · le 3 mars (matin)"));
    // The Sunday stays shaded under a pending leave, with its text; the other day is in the pending colour.
    const GrillePlanning::Case& dimanche = g->caseDe(2, 6);
    QVERIFY(!dimanche.travaille && !dimanche.gauche && !dimanche.droite && dimanche.conge);
    // This leave has no type_libelle, so that part is dropped with its separator, and the pending
    // status adds a last part.
    QCOMPARE(dimanche.texte, QStringLiteral("Chiraz · du 7 au 8 mars · demande en attente"));
    QCOMPARE(g->caseDe(2, 5).gauche, std::optional(QColor::fromRgba(planning::enAttente)));
    // Leave 4 covers this Monday, so an empty box here shows that a leave without a person lands
    // on no one.
    QVERIFY(!g->caseDe(0, 0).conge && g->caseDe(0, 0).texte.isEmpty());
    // Headers: initials, the holiday's tooltip, today's colours.
    QStringList initiales;
    for (int j = 0; j < g->nombreJours(); ++j)
      initiales << g->enteteDe(j).initiale;
    QCOMPARE(initiales.mid(0, 5), (QStringList{"L", "M", "M", "J", "V"}));
    QCOMPARE(g->enteteDe(4).infobulle, QStringLiteral("Fête du printemps"));
    QCOMPARE(g->enteteDe(4).fond, QColor::fromRgba(planning::chome));
    QCOMPARE(g->enteteDe(5).fond, QColor(Qt::white));
    QCOMPARE(g->enteteDe(7).fond, QColor::fromRgba(planning::aujourdhui));
    QCOMPARE(g->enteteDe(7).texte, QColor(Qt::white));
    QCOMPARE(g->enteteDe(7).numero, QString::number(aujourdhui.day()));
    // Painted: the right half of Bilel's Tuesday is white, the left half approved blue.
    const QImage image = g->zoneJours()->grab().toImage();
    const QRect r = g->rectCase(1, 1);
    // Points 7 pixels in from each side keep clear of the borders and of the split in the middle.
    QCOMPARE(image.pixelColor(r.left() + 7, r.center().y()), QColor::fromRgba(planning::approuve));
    QCOMPARE(image.pixelColor(r.right() - 7, r.center().y()), QColor(Qt::white));
    QCOMPARE(image.pixelColor(g->rectCase(0, 6).center()), QColor::fromRgba(planning::chome));
  }

  void ongletMoisEtTouche()
  {
    auto m = std::make_unique<Monde>(serveur->adresse());
    m->vue->resize(1280, 800);
    attendre(m->session.demarrer());
    m->connecter(QStringLiteral("demo"));
    static_cast<void>(ouvrirConges(m->vue.get(), OngletConges::planning));
    OngletPlanning* p = nullptr;
    // The assignment is run again at each try, and the second half makes the wait last until the
    // tab has built its grid, not just until the tab exists.
    QTRY_VERIFY((p = m->vue->findChild<OngletPlanning*>()) && p->findChild<GrillePlanning*>());
    const QDate aujourdhui = horloge::aujourdhui();
    QCOMPARE(p->mois(), QDate(aujourdhui.year(), aujourdhui.month(), 1));
    auto* g = p->findChild<GrillePlanning*>();
    QCOMPARE(g->largeurNoms(), 150);
    // A tap on a leave shows its text in an ordinary snack bar.
    int personne = -1;
    int jourConge = -1;
    // Both loops stop on personne, so the first leave found ends the search. Role lines have no
    // boxes and are skipped, which is why caseDe takes l.personne and not the line number i.
    for (int i = 0; personne < 0 && i < static_cast<int>(g->lignes().size()); ++i)
      for (int j = 0; personne < 0 && j < g->nombreJours(); ++j) {
        const GrillePlanning::Ligne& l = g->lignes()[static_cast<std::size_t>(i)];
        if (!l.role && g->caseDe(l.personne, j).conge) {
          personne = l.personne;
          jourConge = j;
        }
      }
    QVERIFY(personne >= 0);
    // The day may lie outside the visible part, where a click would miss it. Only the horizontal
    // position matters here, hence the fixed 10.
    g->defilement()->ensureVisible(g->rectCase(personne, jourConge).center().x(), 10);
    QTest::mouseClick(g->zoneJours(), Qt::LeftButton, {}, g->rectCase(personne, jourConge).center());
    QTRY_COMPARE(message(m->vue.get()), g->caseDe(personne, jourConge).texte);
    QVERIFY(!messageErreur(m->vue.get()));
    // Back to January, then one month more: December of the year before.
    for (int i = aujourdhui.month(); i > 1; --i)
      cliquer(trouver(p, QStringLiteral("moisPrecedent")));
    // In March, for example, the loop above clicks twice to reach January, and this click crosses
    // the year.
    cliquer(trouver(p, QStringLiteral("moisPrecedent")));
    QCOMPARE(trouver<QLabel>(p, QStringLiteral("titrePlanning"))->text(),
             QStringLiteral("planning · décembre %1").arg(aujourdhui.year() - 1));
    // Earlier clicks' requests may still reach the log: look for the month among them.
    auto mois = [&] {
      // The log is read afresh at each call, so the waiting checks below see requests that arrive
      // meanwhile.
      QStringList r;
      for (const RequeteRecue& q :
           requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/planning/")))
        r << requete(q);
      return r;
    };
    QTRY_VERIFY(mois().contains(QStringLiteral("mois=%1-12").arg(aujourdhui.year() - 1)));
    QTRY_VERIFY(!p->chargeur()->etat().chargement);
    cliquer(trouver(p, QStringLiteral("moisSuivant")));
    // January was asked for once before December, and a second request shows that coming back to a
    // month already seen loads it again.
    QTRY_COMPARE(mois().count(QStringLiteral("mois=%1-01").arg(aujourdhui.year())), qsizetype(2));
    // A change notified elsewhere reloads the month shown.
    const std::size_t avant = serveur->requetes().size();
    actualisation().notifier();
    QTRY_VERIFY(
        !requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/planning/"), avant).empty());
  }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPlanningConges)
#include "test_planning_conges.moc"
