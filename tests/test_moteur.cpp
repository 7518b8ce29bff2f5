// The engine side of the executable's interface: start, the callback after the next frame,
// the plug-in registry, shutdown.
#include "coquille/moteur.h"
#include "socle/theme.h"
#include "support/fin_requetes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

void compter(void* donnees)
{
  ++*static_cast<int*>(donnees);
}

TzProprietes proprietes()
{
  TzProprietes p{};
  p.pointEntree = "";
  return p;
}

struct CompteurPeintures : QObject {
  int n = 0;
  bool eventFilter(QObject*, QEvent* evenement) override
  {
    if (evenement->type() == QEvent::Paint)
      ++n;
    return false;
  }
};

} // namespace

class TestMoteur : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The cache of the first frame's drawings goes to the test folders.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void demarrage()
  {
    const TzProprietes p = proprietes();
    TzControleur* c = tz_controleur_creer(640, 480, &p);
    QVERIFY(c);
    QVERIFY(tz_controleur_moteur(c));
    QVERIFY(tz_controleur_vue(c));
    QVERIFY(tz_vue_fenetre(tz_controleur_vue(c)));
    intptr_t resultat = 7;
    QCOMPARE(tz_controleur_message(c, nullptr, 0x0010, 0, 0, &resultat), 0);
    QCOMPARE(resultat, intptr_t(7));
    tz_controleur_detruire(c);
    QVERIFY(QApplication::instance()); // the process's own application stays
  }

  // The view is not on screen: a forced redraw still produces the frame that the window waits
  // for, and each request is answered once.
  void imageSuivante()
  {
    const TzProprietes p = proprietes();
    TzControleur* c = tz_controleur_creer(640, 480, &p);
    int appels = 0;
    tz_moteur_apres_image(tz_controleur_moteur(c), compter, &appels);
    tz_vue_redessiner(tz_controleur_vue(c));
    QTRY_COMPARE(appels, 1);
    tz_vue_redessiner(tz_controleur_vue(c));
    traiterEvenements(); // the second frame is drawn
    QCOMPARE(appels, 1);
    tz_moteur_apres_image(tz_controleur_moteur(c), compter, &appels);
    tz_vue_redessiner(tz_controleur_vue(c));
    QTRY_COMPARE(appels, 2);
    tz_controleur_detruire(c);
  }

  // The window waits for the view to be ready, then shows it: the view is drawn once it is on
  // screen, not before into an image.
  void premiereImageALEcran()
  {
    const TzProprietes p = proprietes();
    TzControleur* c = tz_controleur_creer(640, 480, &p);
    QWidget* racine = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("TenzalApp"))
        racine = w;
    QVERIFY(racine);
    CompteurPeintures peintures;
    racine->installEventFilter(&peintures);
    for (QWidget* w : racine->findChildren<QWidget*>())
      w->installEventFilter(&peintures);
    struct Etat {
      QWidget* racine;
      int peinturesAvant = -1;
      CompteurPeintures* compteur;
    } etat{racine, -1, &peintures};
    const TzRappel montrer = [](void* donnees) {
      auto* e = static_cast<Etat*>(donnees);
      e->peinturesAvant = e->compteur->n;
      e->racine->show();
    };
    tz_moteur_apres_image(tz_controleur_moteur(c), montrer, &etat);
    tz_vue_redessiner(tz_controleur_vue(c));
    QTRY_COMPARE_NE(etat.peinturesAvant, -1);
    QCOMPARE(etat.peinturesAvant, 0);
    QVERIFY(racine->testAttribute(Qt::WA_WState_Polished));
    QTRY_VERIFY(peintures.n > 0);
    tz_controleur_detruire(c);
  }

  // The login screen's fonts are there for its first frame; every other weight of the theme once
  // that frame is on screen, and no text of the login screen falls back to another family.
  void policesApresLaPremiereImage()
  {
    const QByteArray assets = QByteArrayLiteral(TZ_ASSETS);
    TzProprietes p = proprietes();
    p.dossierAssets = assets.constData();
    TzControleur* c = tz_controleur_creer(1280, 800, &p);
    QVERIFY(c);
    const auto poids = [](const QString& famille) {
      QSet<int> poids;
      for (const QString& style : QFontDatabase::styles(famille))
        poids.insert(QFontDatabase::weight(famille, style));
      return poids;
    };
    // What the login screen draws (regular, and medium for its labels and button) is there before
    // its first frame, so that no text of it changes face at its next paint.
    QCOMPARE(poids(theme::famille), (QSet<int>{QFont::Normal, QFont::Medium}));
    QVERIFY(!QFontDatabase::families().contains(theme::familleEtendue));

    QWidget* racine = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("TenzalApp"))
        racine = w;
    QVERIFY(racine);
    const TzRappel montrer = [](void* donnees) { static_cast<QWidget*>(donnees)->show(); };
    tz_moteur_apres_image(tz_controleur_moteur(c), montrer, racine);
    tz_vue_redessiner(tz_controleur_vue(c));
    QWidget* connexion = nullptr;
    QTRY_VERIFY((connexion = racine->findChild<QWidget*>(QStringLiteral("EcranConnexion"))) &&
                connexion->isVisible());
    traiterEvenements(); // the fonts registered after the first frame

    // Every weight that the style sheet or the code asks for (Light aside: no file, Jost's nearest).
    QSet<int> attendus{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
    const QRegularExpression graisse(QStringLiteral("font-weight:\\s*(\\d+)"));
    for (const auto& m : graisse.globalMatch(theme::feuilleDeStyle()))
      attendus.insert(m.captured(1).toInt());
    // Each weight has its own face in the family, drawn for that weight.
    const QSet<int> faces{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
    QCOMPARE(poids(theme::famille), faces);
    QCOMPARE(poids(theme::familleEtendue), faces);
    for (const QString& famille : {theme::famille, theme::familleEtendue}) {
      for (const int w : attendus) {
        QFont f(famille);
        f.setWeight(QFont::Weight(w));
        const QFontInfo info(f);
        QVERIFY2(info.family() == famille && QFontDatabase::styles(famille).contains(info.styleName()),
                 qPrintable(QStringLiteral("%1 %2").arg(famille).arg(w)));
        if (faces.contains(w))
          QCOMPARE(QFontDatabase::weight(famille, info.styleName()), w);
      }
      for (const char* graisse : {" Medium", " SemiBold"})
        QVERIFY(!QFontDatabase::families().contains(famille + QLatin1String(graisse)));
    }
    QCOMPARE(theme::chargerPolicesRestantes(), 0);

    int textes = 0;
    for (QWidget* w : connexion->findChildren<QWidget*>()) {
      if (!w->isVisible() ||
          !(qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)))
        continue;
      const QFontInfo info(w->font());
      QCOMPARE(info.family(), theme::famille);
      QVERIFY(QFontDatabase::styles(theme::famille).contains(info.styleName()));
      ++textes;
    }
    QVERIFY(textes >= 6);
    tz_controleur_detruire(c);
  }

  void rappelOublieALArret()
  {
    const TzProprietes p = proprietes();
    TzControleur* c = tz_controleur_creer(640, 480, &p);
    int appels = 0;
    tz_moteur_apres_image(tz_controleur_moteur(c), compter, &appels);
    tz_vue_redessiner(tz_controleur_vue(c));
    tz_controleur_detruire(c);
    traiterEvenements();
    QCOMPARE(appels, 0);
  }

  void registraires()
  {
    const TzProprietes p = proprietes();
    TzControleur* c = tz_controleur_creer(640, 480, &p);
    TzMoteur* m = tz_controleur_moteur(c);
    TzRegistraire* audio = tz_moteur_registraire(m, "LecteurAudioPlugin");
    QVERIFY(audio);
    QCOMPARE(tz_moteur_registraire(m, "LecteurAudioPlugin"), audio);
    QVERIFY(tz_moteur_registraire(m, "PartagePlugin") != audio);
    QVERIFY(!tz_moteur_registraire(m, nullptr));
    QVERIFY(!tz_moteur_registraire(nullptr, "PartagePlugin"));
    tz_registraire_canal(audio, "tenzal/lecture_audio");
    tz_registraire_canal(nullptr, "sans effet");
    tz_controleur_detruire(c);
  }

  void sansDescription() { QVERIFY(!tz_controleur_creer(640, 480, nullptr)); }
};

QTEST_MAIN(TestMoteur)
#include "test_moteur.moc"
