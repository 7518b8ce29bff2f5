// The job cards: what each mode shows of a job summary, the compact board card, the action labels.
#include "api/json.h"
#include "api/modeles.h"
#include "outils/format.h"
#include "support/fenetre_test.h"
#include "widgets/carte_travail.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the summary through TravailCarte::json, so a key left out of a test's JSON shows how the
// cards treat a missing value.
TravailCarte carte(const QByteArray& texte)
{
  return TravailCarte::json(json::Document::analyser(texte).racine());
}

// Flattens each tag to "text/tone" so that a whole list fits a QStringList column and prints
// readably when a comparison fails: the pair ("urgent", danger) becomes "urgent/danger". Any tone
// other than danger is written as "alerte".
QStringList etiquettes(const std::vector<std::pair<QString, TonEtiquette>>& e)
{
  QStringList r;
  for (const auto& [texte, ton] : e)
    r << texte + u'/' + (ton == TonEtiquette::danger ? QStringLiteral("danger") : QStringLiteral("alerte"));
  return r;
}

// Late, urgent, paused, on two machines with installation, delivery on 15/01/2027.
const QByteArray _complet = R"({"id": 1, "reference": "TZ-1", "titre": "Bâche", "client": "Atlas",
  "priorite": 2, "statut": "impression", "statut_libelle": "Impression", "numero_etape": 9,
  "date_livraison": "2027-01-15T00:00:00+01:00", "en_retard": true, "pose_requise": true,
  "machines": ["Solvant", "Latex"], "responsable": {"id": 2, "nom": "Karim Trabelsi", "initiales": "KT"},
  "action": {"code": "demarrer_impression", "libelle": "Démarrer"}, "pause": {"etape": "impression"}})";

} // namespace

// Lets ModeCarte be stored in a QVariant, which is how addColumn and QFETCH carry it from a data
// row to the test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ModeCarte)

class TestCarteTravail : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  void libelles_data();
  void libelles();
  void carteTravail_data();
  void carteTravail();
  void echeance_data();
  void echeance();
  void carteEtape_data();
  void carteEtape();
  void unBoutonAccessible();
  void definirEnPlace();
  void seulesLesCartesVisibles();
};

void TestCarteTravail::libelles_data()
{
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("libelle");
  QTest::newRow("table") << "envoyer_brief" << "brief d'impression à préparer";
  QTest::newRow("table, facturer") << "facturer" << "à facturer";
  // A code outside the table falls back to the code itself with its underscores turned into
  // spaces.
  QTest::newRow("hors table") << "corriger_bat" << "corriger bat";
  QTest::newRow("sans souligné") << "annuler" << "annuler";
  // The lookup is case-sensitive: "Facturer" misses the "facturer" entry and comes back unchanged
  // instead of as "à facturer".
  QTest::newRow("casse exacte") << "Facturer" << "Facturer";
}

void TestCarteTravail::libelles()
{
  QFETCH(QString, code);
  QFETCH(QString, libelle);
  QCOMPARE(libelleAction(code), libelle);
}

void TestCarteTravail::carteTravail_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<ModeCarte>("mode");
  QTest::addColumn<QString>("premiere");
  QTest::addColumn<bool>("vert");
  QTest::addColumn<QStringList>("tags");
  QTest::addColumn<QStringList>("pastilles");
  QTest::addColumn<bool>("echeance");
  QTest::addColumn<bool>("barre");

  // The same full job is used for the first three rows, so what differs between them comes from
  // the mode alone. Done drops the tags, pills, due line and bar although the job has data for all
  // of them.
  QTest::newRow("fait: ni tag, ni pastille, ni échéance")
      << _complet << ModeCarte::fait << "fait · impression" << true << QStringList() << QStringList() << false << false;
  // The job has priority 2, which gives "urgent" in the fourth row; here being late takes its
  // place. The installation adds the "pose" pill after the machines.
  QTest::newRow("liste: en retard seul, pas urgent")
      << _complet << ModeCarte::liste << "étape 9 · impression" << false
      << QStringList{"en pause/alerte", "en retard/danger"} << QStringList{"Solvant", "Latex", "pose"} << true << true;
  // The first line comes from the action's code, "demarrer_impression", and not from the
  // "Démarrer" label sent with it.
  QTest::newRow("à faire: l'action")
      << _complet << ModeCarte::aFaire << "à imprimer" << false << QStringList{"en pause/alerte", "en retard/danger"}
      << QStringList{"Solvant", "Latex", "pose"} << true << false;
  // Without an action the status label is used in lower case. Priority 2 at step 6, not late,
  // gives the "urgent" tag.
  QTest::newRow("à faire sans action: le statut")
      << QByteArray(R"({"id": 2, "statut_libelle": "BAT Client", "numero_etape": 6, "priorite": 2})")
      << ModeCarte::aFaire << "bat client" << false << QStringList{"urgent/danger"} << QStringList() << false << false;
  QTest::newRow("en cours") << QByteArray(R"({"id": 2, "statut_libelle": "Finition", "numero_etape": 10})")
                            << ModeCarte::enCours << "finition" << false << QStringList() << QStringList() << false
                            << false;
  // Step 12 silences both the priority and the delivery date, though both are in the JSON. The
  // step bar stays, since it depends on the mode.
  QTest::newRow("priorité 2 à l'étape 12: pas urgent, pas de livraison")
      << QByteArray(R"({"id": 3, "statut_libelle": "À facturer", "numero_etape": 12, "priorite": 2,
                       "date_livraison": "2027-01-15T00:00:00+01:00"})")
      << ModeCarte::liste << "étape 12 · à facturer" << false << QStringList() << QStringList() << false << true;
  // With no step number the "étape N · " prefix goes too, leaving the bare status.
  QTest::newRow("sans étape: le statut seul")
      << QByteArray(R"({"id": 4, "statut_libelle": "Clôturé", "priorite": 3})") << ModeCarte::liste << "clôturé"
      << false << QStringList() << QStringList() << false << true;
}

void TestCarteTravail::carteTravail()
{
  QFETCH(QByteArray, json);
  QFETCH(ModeCarte, mode);
  QFETCH(QString, premiere);
  QFETCH(bool, vert);
  QFETCH(QStringList, tags);
  QFETCH(QStringList, pastilles);
  QFETCH(bool, echeance);
  QFETCH(bool, barre);
  const TravailCarte t = carte(json);
  // The content is worked out without any widget, so texts, colours and flags are checked first;
  // the real card is built further down to check that its bar agrees.
  const CarteTravail::Contenu c = CarteTravail::contenuDe(t, mode);
  QCOMPARE(c.premiereLigne, premiere);
  QCOMPARE(c.couleurPremiereLigne, vert ? QRgb(0xFF1E7A3C) : QRgb(0xFF14729A));
  QCOMPARE(etiquettes(c.etiquettes), tags);
  QCOMPARE(c.pastilles, pastilles);
  QCOMPARE(c.echeance.has_value(), echeance);
  QCOMPARE(c.barre, barre);
  // The rows that expect a due line all use the late job, so the line must be marked late. A new
  // row with a due line on a job that is on time would fail here.
  if (echeance)
    QVERIFY(c.echeanceEnRetard);
  CarteTravail w(t, mode);
  QCOMPARE(w.barreEtapes() != nullptr, barre);
  if (barre && !t.numero_etape) {
    // Without a step the bar draws the closed state.
    BarreEtapes ferme(std::nullopt, true);
    QCOMPARE(w.barreEtapes()->couleurSegment(1), ferme.couleurSegment(1));
  }
}

// The expected texts are built with the Format functions, so these rows test which date and which
// prefix are chosen, not how a date is written.
void TestCarteTravail::echeance_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("attendu");

  const QByteArray pose = "2026-12-22T09:30:00+01:00";
  const QByteArray livraison = "2026-12-21T00:00:00+01:00";
  // Builds the same job with only the status and step changing. Both dates are always present and
  // fall on different days, 22 December for the installation and 21 December for the delivery, so
  // taking the wrong one shows in the text.
  const auto travail = [&](const char* statut, int etape) {
    return QByteArray(R"({"id": 5, "pose_requise": true, "statut": ")") + statut +
           R"(", "numero_etape": )" + QByteArray::number(etape) + R"(, "date_pose": ")" + pose +
           R"(", "date_livraison": ")" + livraison + R"("})";
  };
  const QString jourPose = Format::rendezVous(QDateTime::fromString(QString::fromUtf8(pose), Qt::ISODate));
  const QString jourLivraison = Format::jour(QDateTime::fromString(QString::fromUtf8(livraison), Qt::ISODate));
  QTest::newRow("livraison_pose: la pose") << travail("livraison_pose", 11) << QStringLiteral("Pose ") + jourPose;
  QTest::newRow("pose_en_cours: la pose") << travail("pose_en_cours", 11) << QStringLiteral("Pose ") + jourPose;
  QTest::newRow("autre statut: la livraison")
      << travail("finition", 10) << QStringLiteral("Livraison ") + jourLivraison;
  // An absent due line is compared as an empty string, through value_or in the test.
  QTest::newRow("étape 12: rien") << travail("a_facturer", 12) << QString();
}

void TestCarteTravail::echeance()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, attendu);
  QCOMPARE(CarteTravail::echeance(carte(json)).value_or(QString()), attendu);
  const CarteTravail::Contenu c = CarteTravail::contenuDe(carte(json), ModeCarte::liste);
  if (c.echeance)
    QVERIFY(!c.echeanceEnRetard); // neither late nor urgent: secondary text
}

void TestCarteTravail::carteEtape_data()
{
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("retard");
  QTest::addColumn<QString>("date");
  QTest::addColumn<QStringList>("tags");
  QTest::addColumn<QStringList>("pastilles");
  QTest::addColumn<QString>("initiales");

  // Unlike the job card, the board card shows "urgent" beside the late mark. The delivery date
  // moves into that mark, so the separate date is empty.
  QTest::newRow("en retard et urgent") << _complet << "● en retard · 15/01" << "" << QStringList{"urgent/danger", "en pause/alerte"}
                                       << QStringList{"Solvant", "Latex", "pose"} << "KT";
  // A job that is not late shows its date by itself, as day and month.
  QTest::newRow("date seule") << QByteArray(R"({"id": 6, "numero_etape": 5, "date_livraison": "2027-02-03T00:00:00+01:00"})")
                              << "" << "03/02" << QStringList() << QStringList() << "";
  // Step 12 stops the delivery date from counting, but en_retard still comes through: the late
  // mark stays, without its date.
  QTest::newRow("en retard sans date comptée")
      << QByteArray(R"({"id": 7, "numero_etape": 12, "en_retard": true, "date_livraison": "2027-02-03T00:00:00+01:00"})")
      << "● en retard" << "" << QStringList() << QStringList() << "";
}

void TestCarteTravail::carteEtape()
{
  QFETCH(QByteArray, json);
  QFETCH(QString, retard);
  QFETCH(QString, date);
  QFETCH(QStringList, tags);
  QFETCH(QStringList, pastilles);
  QFETCH(QString, initiales);
  const CarteEtape::Contenu c = CarteEtape::contenuDe(carte(json));
  QCOMPARE(c.retard.value_or(QString()), retard);
  QCOMPARE(c.date.value_or(QString()), date);
  QCOMPARE(etiquettes(c.etiquettes), tags);
  QCOMPARE(c.pastilles, pastilles);
  QCOMPARE(c.responsable ? c.responsable->initiales : QString(), initiales);
  CarteEtape w(carte(json));
  // The card is never shown here, so no layout sizes it. It gets a width of 224 and the height it
  // asks for at that width before the position of the initials is read.
  w.resize(224, w.heightForWidth(224));
  // The area for the person in charge must be empty exactly when there are no initials to draw.
  QCOMPARE(w.rectResponsable().isEmpty(), initiales.isEmpty());
  if (!initiales.isEmpty())
    QCOMPARE(w.rectResponsable().size(), QSize(28, 28));
}

void TestCarteTravail::unBoutonAccessible()
{
  FenetreTest fenetre({480, 600});
  int touches = 0;
  const TravailCarte t = carte(_complet);
  // The pile places its cards from these heights, so each index has to measure the same kind of
  // card, with the same mode, as the factory below makes for it.
  const auto h = [t](int i, int largeur) {
    return i == 0 ? CarteTravail::hauteurPour(CarteTravail::contenuDe(t, ModeCarte::liste), largeur)
                  : CarteEtape::hauteurPour(CarteEtape::contenuDe(t), largeur);
  };
  // Two cards, 12 apart. A tap on the first adds 1 and on the second adds 10, so the total tells
  // which one answered: 1 after the click, 11 after the space key.
  auto* pile = new PileCartes(12, 2, h, [t, &touches](int i, QWidget* parent) -> QWidget* {
    if (i == 0)
      return new CarteTravail(t, ModeCarte::liste, [&touches] { ++touches; }, parent);
    return new CarteEtape(t, [&touches] { touches += 10; }, parent);
  });
  fenetre.poser(pile);
  QVERIFY(fenetre.montrer());
  QCOMPARE(pile->cartes().size(), 2);
  auto* c1 = qobject_cast<CarteTravail*>(pile->carte(0));
  auto* c2 = qobject_cast<CarteEtape*>(pile->carte(1));
  QVERIFY(c1 && c2);
  QCOMPARE(c1->height(), c1->heightForWidth(c1->width())); // the height given matches the card's own
  QCOMPARE(c1->children().size(), qsizetype(1)); // the step bar only: the card draws the rest
  QVERIFY(c1->accessibleDescription().contains(QStringLiteral("en retard")));
  QTest::mouseClick(c1, Qt::LeftButton, {}, QPoint(40, 20));
  QCOMPARE(touches, 1);
  // The second card is worked from the keyboard alone: it must accept the focus and treat Space as
  // a tap.
  c2->setFocus();
  QTest::keyClick(c2, Qt::Key_Space);
  QCOMPARE(touches, 11);
  QCOMPARE(c2->y(), c1->height() + 12);
  capturer(&fenetre, QStringLiteral("cartes_travail"));
}

void TestCarteTravail::definirEnPlace()
{
  FenetreTest fenetre({480, 600});
  int touches = 0;
  TravailCarte t = carte(_complet);
  auto* c = new CarteTravail(t, ModeCarte::liste, [&touches] { ++touches; });
  fenetre.poser(c);
  QVERIFY(fenetre.montrer());
  QVERIFY(c->barreEtapes());
  // Kept from the full list card, to be compared with the height once the job is shown as done.
  const int hauteur = c->heightForWidth(c->width());
  // The same summary again: nothing to show anew.
  QVERIFY(!c->definir(t, ModeCarte::liste));
  // Another step and title: the same widget shows them, its bar at the new step.
  t.titre = QStringLiteral("Bâche corrigée");
  // The step goes from 9 to 10, so the bar's accessible name must read "Étape 10 sur 13" if the
  // existing bar was updated.
  t.numero_etape = 10;
  // definir returns true when something changed on show, and false above when the same summary and
  // mode came again.
  QVERIFY(c->definir(t, ModeCarte::liste));
  QCOMPARE(c->contenu().titre, QStringLiteral("Bâche corrigée"));
  QCOMPARE(c->accessibleName(), QStringLiteral("Bâche corrigée"));
  QCOMPARE(c->barreEtapes()->accessibleName(), QStringLiteral("Étape 10 sur 13"));
  // Done: no bar, no pills nor due line, so a lower card.
  QVERIFY(c->definir(t, ModeCarte::fait));
  QVERIFY(!c->barreEtapes());
  QCOMPARE(c->mode(), ModeCarte::fait);
  QVERIFY(c->heightForWidth(c->width()) < hauteur);
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(40, 20));
  // Two calls to definir took effect before this click. A count of 2 or 3 would mean that they had
  // connected the tap again.
  QCOMPARE(touches, 1); // the tap stays connected once
}

void TestCarteTravail::seulesLesCartesVisibles()
{
  // 500 cards of 100 px in a 600 px high area: only those near the visible part are widgets.
  FenetreTest fenetre({400, 600});
  auto* zone = new QScrollArea;
  zone->setWidgetResizable(true);
  // Counts the cards ever made, including those since removed, while cartes() gives the ones that
  // exist now.
  int faites = 0;
  // A gap of 10 and a fixed height of 100 put card i at y = i × 110. Each widget is named after
  // its index.
  auto* pile = new PileCartes(
      10, 500, [](int, int) { return 100; },
      [&faites](int i, QWidget* parent) -> QWidget* {
        ++faites;
        auto* w = new QWidget(parent);
        w->setObjectName(QString::number(i));
        return w;
      });
  zone->setWidget(pile);
  fenetre.poser(zone);
  QVERIFY(fenetre.montrer());
  // The pile has its full height of 54990 from the start, 500 cards and 499 gaps, so the scroll
  // bar is right even though few cards exist.
  QCOMPARE(pile->height(), 500 * 100 + 499 * 10);
  // The most cards expected at the top: the visible height plus the pile's margin, divided by the
  // 110 from one card to the next, plus one for a card cut by the edge.
  const int attendues = (600 + PileCartes::marge) / 110 + 1;
  QVERIFY2(pile->cartes().size() <= attendues, qPrintable(QString::number(pile->cartes().size())));
  QVERIFY(pile->carte(0));
  // Card 20 would start at 2200, well below the 600 visible.
  QVERIFY(!pile->carte(20));
  zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
  QVERIFY(pile->carte(499));
  // The last card starts at 54890 and ends at 54990, exactly the bottom of the pile.
  QCOMPARE(pile->carte(499)->geometry(), QRect(0, 499 * 110, pile->width(), 100));
  // Leaving the visible part removes a card; it is not merely hidden.
  QVERIFY(!pile->carte(0));
  // One card more than at the top is allowed here, as the upper edge of the area can now cut a
  // card as well.
  QVERIFY(pile->cartes().size() <= attendues + 1);
  // Jumping to the end must not build the cards passed over on the way.
  QVERIFY(faites < 40);
}

QTEST_MAIN(TestCarteTravail)
#include "test_carte_travail.moc"
