// What every input field shares: the wheel over a closed drop-down list, stepped, date or time
// field scrolls the page, focused or not; an open list shows short lists whole, framed, at least as wide as
// the field; a refused field comes into view with the focus and the red mark; the snack bar stays above a
// page's bottom bar.
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "widgets/champs.h"
#include "widgets/choix.h"
#include "widgets/couches.h"
#include "widgets/saisie.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

ChampChoix::Entrees entrees(int n)
{
  static const QStringList noms{"Maison Zitouna", "atelier Carthage", "Banque du Sahel", "Forex 3 mm",
                                "Aucun"};
  ChampChoix::Entrees e;
  for (int i = 0; i < n; ++i)
    e.emplace_back(QVariant(i), i < noms.size() ? noms[i] : QStringLiteral("Client %1").arg(i + 1));
  return e;
}

// A page that scrolls: the field at its top, then enough room to scroll.
struct Page {
  QScrollArea* zone;
  QWidget* contenu;
  QVBoxLayout* colonne;
  explicit Page(FenetreTest& fenetre)
  {
    zone = new QScrollArea;
    zone->setWidgetResizable(true);
    contenu = new QWidget;
    colonne = new QVBoxLayout(contenu);
    zone->setWidget(contenu);
    fenetre.poser(zone);
  }
  void remplir()
  {
    auto* bas = new QWidget(contenu);
    bas->setMinimumHeight(3000);
    colonne->addWidget(bas);
  }
};

void tourner(QWidget* w)
{
  const QPoint ici = w->rect().center();
  QWheelEvent e(ici, w->mapToGlobal(ici), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// The window with the open popup drawn where it stands.
QImage avecPopup(QWidget* fenetre, QComboBox* liste)
{
  QImage image = fenetre->grab().toImage();
  QWidget* popup = liste->view()->window();
  QPainter p(&image);
  p.drawPixmap(fenetre->mapFromGlobal(popup->mapToGlobal(QPoint())), popup->grab());
  return image;
}

} // namespace

class TestSaisie : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh"); }
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  // The wheel over a closed field scrolls the page and never changes the field, focused or not
  // (a form opens focused on its first field, and one notch changed who a leave was for).
  void molette_data()
  {
    QTest::addColumn<QString>("sorte");
    QTest::addColumn<bool>("focus");
    for (const char* sorte : {"liste", "nombre à pas", "décimal à pas", "date", "heure"}) {
      QTest::addRow("%s sans focus : la page défile", sorte) << QString::fromUtf8(sorte) << false;
      QTest::addRow("%s avec focus : la page défile", sorte) << QString::fromUtf8(sorte) << true;
    }
  }
  void molette()
  {
    QFETCH(QString, sorte);
    QFETCH(bool, focus);
    FenetreTest fenetre({600, 400});
    Page page(fenetre);
    QWidget* champ = nullptr;
    std::function<QString()> valeur;
    if (sorte == u"liste") {
      auto* c = new ChampChoix(QStringLiteral("Client"), false, page.contenu);
      c->definirEntrees(entrees(3), QVariant(1));
      page.colonne->addWidget(c);
      champ = c->liste();
      valeur = [c] { return QString::number(c->liste()->currentIndex()); };
    } else if (sorte == u"nombre à pas") {
      auto* s = new QSpinBox(page.contenu);
      s->setRange(0, 10);
      s->setValue(5);
      page.colonne->addWidget(s);
      champ = s;
      valeur = [s] { return s->text(); };
    } else if (sorte == u"décimal à pas") {
      auto* s = new QDoubleSpinBox(page.contenu);
      s->setRange(0, 10);
      s->setValue(5.5);
      page.colonne->addWidget(s);
      champ = s;
      valeur = [s] { return s->text(); };
    } else if (sorte == u"date") {
      auto* d = new QDateEdit(QDate(2026, 3, 5), page.contenu);
      page.colonne->addWidget(d);
      champ = d;
      valeur = [d] { return d->text(); };
    } else {
      auto* h = new QTimeEdit(QTime(14, 30), page.contenu);
      page.colonne->addWidget(h);
      champ = h;
      valeur = [h] { return h->text(); };
    }
    page.remplir();
    QVERIFY(fenetre.montrer());
    // A click or Tab gives the focus, never the wheel.
    QCOMPARE(champ->focusPolicy(), Qt::StrongFocus);
    if (focus) {
      champ->setFocus();
      QTRY_VERIFY(champ->hasFocus());
    }
    const QString avant = valeur();
    tourner(champ);
    tourner(champ);
    QCOMPARE(valeur(), avant);
    QVERIFY(page.zone->verticalScrollBar()->value() > 0);
    QCOMPARE(champ->hasFocus(), focus);
  }

  void listeOuverte_data()
  {
    QTest::addColumn<int>("nombre");
    QTest::addColumn<int>("largeur");
    QTest::newRow("trois clients à 1280") << 3 << 1280;
    QTest::newRow("cinq plaques à 900") << 5 << 900;
    QTest::newRow("trente entrées à 1280") << 30 << 1280;
  }
  void listeOuverte()
  {
    QFETCH(int, nombre);
    QFETCH(int, largeur);
    FenetreTest fenetre({largeur, 700});
    Page page(fenetre);
    auto* c = new ChampChoix(QStringLiteral("Client"), true, page.contenu);
    c->definirEntrees(entrees(nombre), QVariant(nombre - 1)); // the last chosen: the list opens on it
    page.colonne->addWidget(c);
    page.remplir();
    QVERIFY(fenetre.montrer());
    QComboBox* liste = c->liste();
    liste->showPopup();
    QAbstractItemView* vue = liste->view();
    QTRY_VERIFY(vue->isVisible());
    QWidget* popup = vue->window();
    // At least as wide as the field, within the screen (the test screen is narrower than the window).
    QTRY_VERIFY(popup->width() >= qMin(liste->width(), liste->screen()->availableGeometry().width()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(vue->frameWidth() >= 1); // framed
    // Whole rows only, one entry per row, up to twelve before a scroll bar.
    const int visibles = qMin(nombre, GardeSaisie::lignesVisibles);
    int entieres = 0;
    for (int i = 0; i < nombre; ++i) {
      const QRect r = vue->visualRect(vue->model()->index(i, 0));
      QVERIFY2(r.height() >= liste->fontMetrics().height(), qPrintable(QString::number(r.height())));
      if (vue->viewport()->rect().contains(r))
        ++entieres;
    }
    QCOMPARE(entieres, visibles);
    QCOMPARE(vue->verticalScrollBar()->isVisible(), nombre > GardeSaisie::lignesVisibles);
    if (nombre > GardeSaisie::lignesVisibles) { // the open list answers the wheel itself
      const int avant = vue->verticalScrollBar()->value();
      QWheelEvent e(vue->viewport()->rect().center(), vue->viewport()->mapToGlobal(vue->viewport()->rect().center()),
                    QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(vue->viewport(), &e);
      QVERIFY(vue->verticalScrollBar()->value() < avant);
    }
    const QString nom = QStringLiteral("liste-ouverte-%1-%2").arg(nombre).arg(largeur);
    QDir().mkpath(QStringLiteral(TZ_CAPTURES));
    QVERIFY(avecPopup(&fenetre, liste).save(QStringLiteral(TZ_CAPTURES "/") + nom + ".png"));
    liste->hidePopup();
  }

  void champSignale_data()
  {
    QTest::addColumn<bool>("liste");
    QTest::newRow("texte") << false;
    QTest::newRow("liste") << true;
  }
  void champSignale()
  {
    QFETCH(bool, liste);
    FenetreTest fenetre({600, 400});
    Page page(fenetre);
    auto* haut = new QWidget(page.contenu);
    haut->setMinimumHeight(1500);
    page.colonne->addWidget(haut);
    QWidget* champ = nullptr;
    QWidget* editeur = nullptr;
    ChampTexte* texte = nullptr;
    ChampChoix* choix = nullptr;
    if (liste) {
      choix = new ChampChoix(QStringLiteral("Client"), true, page.contenu);
      choix->definirEntrees(entrees(3), QVariant());
      champ = choix;
      editeur = choix->liste();
    } else {
      texte = new ChampTexte(decorationChamp(QStringLiteral("Titre")), page.contenu);
      champ = texte;
      editeur = texte->ligne();
    }
    page.colonne->addWidget(champ);
    page.remplir();
    QVERIFY(fenetre.montrer());
    const int hauteur = editeur->height();
    signalerChamp(champ, QStringLiteral("Choisissez le client."));
    QTRY_VERIFY(editeur->hasFocus());
    QTRY_VERIFY(editeur->property("erreur").toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(editeur->height(), hauteur); // the red mark takes the focus border's place
    const QRect vu(editeur->mapTo(page.zone->viewport(), QPoint()), editeur->size());
    QVERIFY(page.zone->viewport()->rect().contains(vu));
    QVERIFY(editeur->property("erreur").toBool());
    if (choix)
      QCOMPARE(choix->erreur()->text(), QStringLiteral("Choisissez le client."));
    // The mark goes with the user's next change.
    if (texte)
      QTest::keyClicks(texte->ligne(), "Vitrine");
    else
      choix->choisir(0);
    QVERIFY(!editeur->property("erreur").toBool());
    if (choix)
      QVERIFY(!choix->erreur()->isVisible());
  }

  // One focus mark per field: a focused chip, check box or switch row draws no dotted rectangle nor
  // tinted box besides its own mark, so its focused image differs from the plain one only inside
  // its own border.
  void uneMarqueDeFocus_data()
  {
    QTest::addColumn<int>("sorte");
    QTest::newRow("puce") << 0;
    QTest::newRow("case à cocher") << 1;
    QTest::newRow("interrupteur") << 2;
  }
  void uneMarqueDeFocus()
  {
    QFETCH(int, sorte);
    FenetreTest fenetre({400, 200});
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    QWidget* champ = nullptr;
    QWidget* focus = nullptr;
    if (sorte == 0) {
      auto* puces = new BoutonsChoix<int>(
          {{0, QStringLiteral("Normale")}, {1, QStringLiteral("Haute")}}, {0}, [](const int&) {}, true,
          cadre);
      champ = puces;
      focus = puces->puce(1);
    } else if (sorte == 1) {
      auto* c = new QCheckBox(QStringLiteral("TG entrée × 2"), cadre);
      champ = focus = c;
    } else {
      auto* l = new LigneInterrupteur(QStringLiteral("Pose requise"), QString(), cadre);
      champ = l;
      focus = l->interrupteur();
    }
    colonne->addWidget(champ);
    colonne->addStretch(1);
    fenetre.poser(cadre);
    QVERIFY(fenetre.montrer());
    fenetre.setFocus(); // the window gives its first field the focus when it activates
    QTRY_VERIFY(!focus->hasFocus());
    traiterEvenements();
    const QImage sans = cadre->grab().toImage();
    focus->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focus->hasFocus());
    traiterEvenements();
    const QImage avec = cadre->grab().toImage();
    QDir().mkpath(QStringLiteral(TZ_CAPTURES));
    avec.save(QStringLiteral(TZ_CAPTURES "/focus-%1.png").arg(sorte));
    QVERIFY2(sans != avec, "aucune marque de focus");
    const QRect propre(focus->mapTo(cadre, QPoint()), focus->size());
    for (int y = 0; y < sans.height(); ++y)
      for (int x = 0; x < sans.width(); ++x)
        if (!propre.contains(x, y) && sans.pixel(x, y) != avec.pixel(x, y))
          QFAIL(qPrintable(QStringLiteral("marque hors du champ en %1,%2").arg(x).arg(y)));
  }

  void messageAuDessusDeLaBarreDuBas()
  {
    FenetreTest fenetre({900, 600});
    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addStretch(1);
    auto* barre = new QWidget(page);
    barre->setFixedHeight(72);
    marquerBarreBas(barre);
    colonne->addWidget(barre);
    fenetre.poser(page);
    QVERIFY(fenetre.montrer());
    afficherMessage(page, QStringLiteral("Choisissez le client."), true);
    auto* message = fenetre.findChild<BarreMessage*>();
    QVERIFY(message);
    const QRect m(message->mapTo(&fenetre, QPoint()), message->size());
    const QRect b(barre->mapTo(&fenetre, QPoint()), barre->size());
    QVERIFY2(!m.intersects(b), qPrintable(QStringLiteral("%1 / %2").arg(m.bottom()).arg(b.top())));
  }
};

int main(int argc, char** argv)
{
  // A screen wider than the windows, as a desktop has: the open list is bounded by the screen.
  const QString ecran = QDir::temp().filePath(QStringLiteral("tz_ecran_1920.json"));
  QFile f(ecran);
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && f.open(QIODevice::WriteOnly)) {
    f.write("{\"screens\":[{\"name\":\"ecran\",\"x\":0,\"y\":0,\"width\":1920,\"height\":1080,"
            "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + ecran.toUtf8());
  }
  QApplication application(argc, argv);
  TestSaisie test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_saisie.moc"
