// The grouped list of the banks with thousands of entries: widgets only for the rows near the view,
// the items placed end to end in the list's order wherever it is scrolled, headings included, and
// rows of two heights (a vehicle found through its twin models) placed at their own height.
#include "ecrans/magasins/magasins.h"
#include "ecrans/vehicules/vehicules.h"
#include "support/fenetre_test.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace {

QList<MagasinResume> magasins(int nombre)
{
  const char* enseignes[] = {"Azur Marché", "Maxi Souk", "Palmeraie", "Étoile du Jour", "Marché Corail"};
  QList<MagasinResume> r;
  for (int i = 0; i < nombre; ++i) {
    MagasinResume m;
    m.id = 15000 + i;
    m.enseigne = QString::fromUtf8(enseignes[(i / 50) % 5]);
    m.nom = QStringLiteral("Magasin %1").arg(i + 1);
    m.format = QStringLiteral("hypermarche");
    m.gouvernorat = QStringLiteral("Sfax");
    m.nb_tg = i % 4;
    r << m;
  }
  return r;
}

QList<VehiculeResume> flotte(int nombre)
{
  const char* marques[] = {"Varenne", "Castel", "Oryx"};
  QList<VehiculeResume> r;
  for (int i = 0; i < nombre; ++i) {
    VehiculeResume v;
    v.id = 15000 + i;
    v.categorie = QStringLiteral("fourgon");
    v.marque = QString::fromUtf8(marques[(i / 40) % 3]);
    v.modele = QStringLiteral("Modèle %1").arg(i);
    v.annees = QStringLiteral("2019→");
    v.version = QStringLiteral("L%1H2").arg(1 + i % 3);
    v.jumeaux = QStringLiteral("Castel Jumbo %1").arg(i);
    r << v;
  }
  return r;
}

// What the list shows, in order: "#heading" for a heading, the id for a row, "+" for the add button.
template <typename T, typename Groupe>
QStringList attendu(const QList<T>& entrees, Groupe groupe, bool ajouter)
{
  QStringList r;
  const QString* avant = nullptr;
  for (const T& e : entrees) {
    if (!avant || *avant != groupe(e)) {
      avant = &groupe(e);
      r << QLatin1Char('#') + groupe(e).toLower();
    }
    r << QString::number(e.id);
  }
  if (ajouter)
    r << QStringLiteral("+");
  return r;
}

QString marque(QWidget* w)
{
  if (auto* l = qobject_cast<LigneMagasin*>(w))
    return QString::number(l->magasin().id);
  if (auto* l = qobject_cast<_LigneVehicule*>(w))
    return QString::number(l->vehicule().id);
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->objectName().isEmpty())
    return QLatin1Char('#') + l->text();
  if (w->findChild<QPushButton*>())
    return QStringLiteral("+");
  return w->metaObject()->className();
}

// The placed items that the view shows are, in order, a run of the expected items, end to end,
// covering the whole view (unless the list ends first); the first one's index is given back.
int verifierVue(ListeGroupee* liste, const QStringList& tout)
{
  QWidget* contenu = liste->widget();
  const int haut = liste->verticalScrollBar()->value();
  const int bas = haut + liste->viewport()->height();
  QList<QWidget*> vus;
  for (QWidget* w : contenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden() && w->geometry().bottom() >= haut && w->geometry().top() < bas)
      vus << w;
  std::sort(vus.begin(), vus.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  if (vus.isEmpty()) {
    qWarning("nothing shown");
    return -1;
  }
  const int premier = static_cast<int>(tout.indexOf(marque(vus.first())));
  if (premier < 0) {
    qWarning() << "unknown item" << marque(vus.first());
    return -1;
  }
  for (int i = 0; i < vus.size(); ++i) {
    if (premier + i >= tout.size() || marque(vus[i]) != tout[premier + i]) {
      qWarning() << "item" << i << "is" << marque(vus[i]) << "instead of" << tout.value(premier + i);
      return -1;
    }
    if (i > 0 && vus[i]->y() != vus[i - 1]->geometry().bottom() + 1) {
      qWarning() << "gap or overlap before" << marque(vus[i]) << vus[i]->y() << vus[i - 1]->geometry();
      return -1;
    }
    if (vus[i]->width() != contenu->width()) {
      qWarning() << "item" << marque(vus[i]) << "not of the list's width";
      return -1;
    }
  }
  if (vus.first()->y() > haut ||
      (premier + vus.size() < tout.size() && vus.last()->geometry().bottom() + 1 < bas)) {
    qWarning() << "the view is not covered" << vus.first()->y() << vus.last()->geometry() << haut << bas;
    return -1;
  }
  return premier;
}

int lignesConstruites(QWidget* liste)
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return static_cast<int>(liste->findChildren<banques::LigneBanque*>().size());
}

// What the event loop runs before the next frame.
void tourner()
{
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
}

void defiler(ListeGroupee* liste, int valeur)
{
  liste->verticalScrollBar()->setValue(valeur);
  tourner();
}

} // namespace

class TestListeGroupee : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }

  void magasinsDefiles_data();
  void magasinsDefiles();
  void vehiculesDeDeuxHauteurs();
  void ligneAmeneeEtTabulation();
};

void TestListeGroupee::magasinsDefiles_data()
{
  QTest::addColumn<QSize>("taille");
  QTest::newRow("desktop") << QSize(1280, 800);
  QTest::newRow("phone") << QSize(390, 844); // narrow: the details wrap
}

// Two thousand stores: a few dozen rows built, and wherever the list is scrolled it shows the
// right rows and headings end to end; a search places the rows again from the top.
void TestListeGroupee::magasinsDefiles()
{
  QFETCH(QSize, taille);
  FenetreTest fenetre(taille);
  auto* liste = new ListeMagasins([](qint64) {}, [] {});
  fenetre.poser(liste);
  QVERIFY(fenetre.montrer());
  const QList<MagasinResume> tous = magasins(2000);
  liste->definir(tous, QString());
  tourner();
  const QStringList tout = attendu(
      tous, [](const MagasinResume& m) -> const QString& { return m.enseigne; }, true);
  QCOMPARE(liste->nombreLignes(), 2000);
  QCOMPARE(liste->entetes().size(), 40);
  QCOMPARE(verifierVue(liste, tout), 0);
  QVERIFY(lignesConstruites(liste) < 60);
  QVERIFY(liste->verticalScrollBar()->maximum() > 2000 * 60 - taille.height());
  capturer(&fenetre, QStringLiteral("liste-groupee-haut-%1").arg(taille.width()));

  // Down the whole list by steps of a third of the view, then straight to the end.
  const int pas = liste->viewport()->height() / 3;
  int precedent = 0;
  for (int y = pas; y < liste->verticalScrollBar()->maximum(); y += pas * 37) {
    defiler(liste, y);
    const int premier = verifierVue(liste, tout);
    QVERIFY2(premier >= precedent, qPrintable(QString::number(y)));
    precedent = premier;
  }
  defiler(liste, liste->verticalScrollBar()->maximum());
  QVERIFY(verifierVue(liste, tout) > 0);
  QVERIFY(liste->findChild<QWidget*>(QStringLiteral("ajouterMagasin"))->isVisible());
  capturer(&fenetre, QStringLiteral("liste-groupee-bas-%1").arg(taille.width()));
  QVERIFY(lignesConstruites(liste) <= 250);

  // A search: fewer rows, shown from the top.
  QList<MagasinResume> douze;
  for (const MagasinResume& m : tous)
    if (m.nom.startsWith(QLatin1String("Magasin 12")))
      douze << m;
  defiler(liste, 0);
  liste->definir(douze, QStringLiteral("magasin 12"));
  tourner();
  QCOMPARE(verifierVue(liste,
                       attendu(
                           douze, [](const MagasinResume& m) -> const QString& { return m.enseigne; }, true)),
           0);
  liste->definir({}, QStringLiteral("zèbre"));
  QCOMPARE(liste->texteVide(), QStringLiteral("Aucun magasin ne correspond à « zèbre »."));
  QVERIFY(liste->findChild<QWidget*>(QStringLiteral("videMagasins"))->isVisible());
  QVERIFY(lignesConstruites(liste) <= 250);
}

// Vehicles found through their twin models show one more line: each row is placed at its own
// height, wherever those rows fall.
void TestListeGroupee::vehiculesDeDeuxHauteurs()
{
  FenetreTest fenetre({390, 844});
  auto* liste = new _ListeVehicules([](qint64) {}, {});
  fenetre.poser(liste);
  QVERIFY(fenetre.montrer());
  const QList<VehiculeResume> tous = flotte(3000);
  QSet<qint64> parJumeaux;
  for (const VehiculeResume& v : tous)
    if (v.id % 7 == 0)
      parJumeaux.insert(v.id);
  liste->definir(tous, QStringLiteral("jumbo"), parJumeaux);
  tourner();
  const QStringList tout = attendu(
      tous, [](const VehiculeResume& v) -> const QString& { return v.marque; }, false);
  for (int y : {0, 12345, 60000, 150000}) {
    defiler(liste, std::min(y, liste->verticalScrollBar()->maximum()));
    QVERIFY2(verifierVue(liste, tout) >= 0, qPrintable(QString::number(y)));
  }
  int hautes = 0;
  for (_LigneVehicule* l : liste->findChildren<_LigneVehicule*>())
    if (l->isVisible()) {
      QCOMPARE(l->parJumeaux(), parJumeaux.contains(l->vehicule().id));
      hautes += l->parJumeaux();
    }
  QVERIFY(hautes > 0);
  capturer(&fenetre, QStringLiteral("liste-groupee-jumeaux"));

  // The marks follow the next search, on rows already built too.
  defiler(liste, 0);
  liste->definir(tous, QStringLiteral("modèle"), {});
  tourner();
  QCOMPARE(verifierVue(liste, tout), 0);
  for (_LigneVehicule* l : liste->findChildren<_LigneVehicule*>())
    if (l->isVisible())
      QVERIFY(!l->parJumeaux());
  QVERIFY(lignesConstruites(liste) < 250);
}

// A row far down is built and brought into view when asked for; Tab goes on to the next entry's
// row, built on the way.
void TestListeGroupee::ligneAmeneeEtTabulation()
{
  FenetreTest fenetre;
  auto* liste = new ListeMagasins([](qint64) {}, {});
  fenetre.poser(liste);
  QVERIFY(fenetre.montrer());
  const QList<MagasinResume> tous = magasins(2000);
  liste->definir(tous, QString());
  tourner();
  QVERIFY(!liste->findChild<LigneMagasin*>(QStringLiteral("magasin_16500")));
  QWidget* ligne = liste->ligne(16500);
  QVERIFY(ligne);
  QCOMPARE(ligne->objectName(), QStringLiteral("magasin_16500"));
  QVERIFY(ligne->isVisible());
  const QRect vue(QPoint(0, liste->verticalScrollBar()->value()), liste->viewport()->size());
  QVERIFY(vue.contains(ligne->geometry()));
  QVERIFY(!liste->ligne(1));

  // Tab past the bottom of the view: each row, then its map button, then the next row.
  ligne->setFocus(Qt::TabFocusReason);
  for (int i = 1; i <= 30; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ouvrirCarte"));
    QCOMPARE(QApplication::focusWidget()->parentWidget()->objectName(),
             QStringLiteral("magasin_%1").arg(16500 + i - 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* suivante = qobject_cast<LigneMagasin*>(QApplication::focusWidget());
    QVERIFY(suivante);
    QCOMPARE(suivante->magasin().id, 16500 + i);
    QVERIFY(suivante->isVisible());
    const QRect vue(QPoint(0, liste->verticalScrollBar()->value()), liste->viewport()->size());
    QVERIFY(vue.contains(suivante->geometry()));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(qobject_cast<LigneMagasin*>(QApplication::focusWidget())->magasin().id, 16529);
}

QTEST_MAIN(TestListeGroupee)
#include "test_liste_groupee.moc"
