// The layouts that follow the window in the whole application: crossing 1000 px both ways on the
// dashboard, the stock and the tasks tab, the bank chips after a detail page, the refresh button,
// and captures at 900, 1280 and 1920 px of the full-screen photo, the job menu, the dashboard header
// and the bank chips.
#include "coquille/accueil.h"
#include "coquille/app.h"
#include "ecrans/magasins/magasins.h"
#include "ecrans/session/notifications.h"
#include "ecrans/travaux/ecran_travail.h"
#include "ecrans/vehicules/vehicule.h"
#include "ecrans/vehicules/vehicules.h"
#include "socle/navigation.h"
#include "socle/theme.h"
#include "support/attente.h"
#include "support/banc_banques.h"
#include "support/fenetre_test.h"
#include "support/monde_test.h"
#include "support/serveur_test.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/image_protegee.h"
#include "widgets/rangee_puces.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

QWidget* visible(QWidget* dans, const QString& nom)
{
  for (QWidget* w : dans->findChildren<QWidget*>(nom))
    if (w->isVisible())
      return w;
  return nullptr;
}

// How many pixels of a rectangle of an image are close to a colour.
int pixelsProches(const QImage& image, const QRect& zone, QColor couleur, int tolerance = 40)
{
  int n = 0;
  const QRect r = zone.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - couleur.red()) + std::abs(c.green() - couleur.green()) +
              std::abs(c.blue() - couleur.blue()) <=
          tolerance)
        ++n;
    }
  return n;
}

} // namespace

class TestMiseEnPage : public QObject, public BancBanques {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  void init() { serveur->reinitialiser(); }

  // The dashboard's header actions: five outside desktop mode, two in it, after every crossing.
  void tableauDeBordSuitLaLargeur()
  {
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    navigation().choisir(Onglet::tableau);
    QWidget* ecran = nullptr;
    QTRY_VERIFY((ecran = visible(m.vue.get(), QStringLiteral("EcranTableauDeBord"))));
    const QStringList horsBureau{"actionExport", "actionBanques", "actionAdministration"};
    for (const int largeur : {900, 1280, 999, 1000, 900}) {
      m.vue->resize(largeur, 800);
      const bool bureau = largeur >= 1000;
      QTRY_COMPARE(m.barreLaterale(), bureau);
      for (const QString& nom : horsBureau)
        QTRY_VERIFY2((visible(ecran, nom) != nullptr) == !bureau,
                     qPrintable(nom + " at " + QString::number(largeur)));
      QTRY_VERIFY(visible(ecran, QStringLiteral("actionMarges")));
      QVERIFY(visible(ecran, QStringLiteral("actualiser")));
    }
  }

  // The stock's note shows in desktop mode only, whatever the width it was built at.
  void noteDuStockSuitLaLargeur()
  {
    Monde m(serveur->adresse());
    m.vue->resize(900, 800);
    connecter(m, QStringLiteral("demo"));
    navigation().choisir(Onglet::stock);
    QWidget* note = nullptr;
    QTRY_VERIFY((note = m.vue->findChild<QWidget*>(QStringLiteral("noteStock"))));
    QTRY_VERIFY(note->window()->isVisible());
    for (const int largeur : {900, 1280, 900, 1920}) {
      m.vue->resize(largeur, 800);
      QTRY_COMPARE(m.barreLaterale(), largeur >= 1000);
      QTRY_COMPARE(note->isVisible(), largeur >= 1000);
    }
  }

  // The tasks tab centres its body 900 px wide in the pages' width, after every resize.
  void margesDesTachesSuiventLaLargeur()
  {
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    navigation().choisir(Onglet::taches);
    QWidget* corps = nullptr;
    QTRY_VERIFY((corps = visible(m.vue.get(), QStringLiteral("corpsTaches"))));
    for (const int largeur : {1920, 1100, 900, 1920, 1400}) {
      m.vue->resize(largeur, 800);
      // Pages: the window less the side bar in desktop mode.
      const int pages = largeur >= 1000 ? largeur - 232 : largeur;
      const int attendue = pages > 932 ? (pages - 900) / 2 : 16;
      QTRY_COMPARE(corps->layout()->contentsMargins().left(), attendue);
      QTRY_COMPARE(corps->layout()->contentsMargins().right(), attendue);
    }
  }

  // The jobs list and the notifications follow the pages' width with their margins, after every
  // resize and crossing of 1000 px.
  void margesSuiventLaLargeur_data()
  {
    QTest::addColumn<QString>("ecran");
    QTest::newRow("travaux") << QStringLiteral("travaux");
    QTest::newRow("notifications") << QStringLiteral("notifications");
  }
  void margesSuiventLaLargeur()
  {
    QFETCH(QString, ecran);
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    QScrollArea* liste = nullptr;
    if (ecran == u"travaux") {
      navigation().choisir(Onglet::travaux);
      QWidget* mode = nullptr;
      QTRY_VERIFY((mode = visible(m.vue.get(), QStringLiteral("modeListe"))));
      QTest::mouseClick(qobject_cast<QAbstractButton*>(mode), Qt::LeftButton);
      QTRY_VERIFY((liste = qobject_cast<QScrollArea*>(visible(m.vue.get(), QStringLiteral("listeTravaux")))));
    } else {
      navigation().choisir(Onglet::alertes);
      EcranNotifications* e = nullptr;
      QTRY_VERIFY((
          e = qobject_cast<EcranNotifications*>(visible(m.vue.get(), QStringLiteral("EcranNotifications")))));
      QTRY_VERIFY(e->chargeur()->vue());
      liste = qobject_cast<QScrollArea*>(e->chargeur()->vue());
      QVERIFY(liste && liste->isVisible());
    }
    QPointer<QScrollArea> garde(liste);
    for (const int largeur : {1920, 1100, 900, 999, 1000, 1920, 1280}) {
      m.vue->resize(largeur, 800);
      QTRY_COMPARE(m.barreLaterale(), largeur >= 1000);
      const int pages = largeur >= 1000 ? largeur - 232 : largeur;
      const auto attendue = [&] {
        if (ecran == u"travaux") {
          const int cote = pages > 932 ? (pages - 900) / 2 : 16;
          return QMargins(cote, 16, cote, largeur >= 1000 ? 32 : 96);
        }
        const int marge = pages > 900 ? (pages - 900) / 2 : 0;
        const int m = std::min(marge, std::max(0, (garde->viewport()->width() - 320) / 2));
        return QMargins(m, 0, m, 0);
      };
      QVERIFY(garde);
      QTRY_COMPARE(garde->widget()->layout()->contentsMargins(), attendue());
      // The list fills the pages' width, from the side bar's edge.
      QTRY_COMPARE(garde->mapTo(m.vue.get(), QPoint()).x(), largeur >= 1000 ? 232 : 0);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      capturer(m.vue.get(), QStringLiteral("marges-%1-%2").arg(ecran).arg(largeur));
    }
  }

  // The stores' note shows in desktop mode only, whatever the width it was built at.
  void noteDesMagasinsSuitLaLargeur()
  {
    Monde m(serveur->adresse());
    m.vue->resize(900, 800);
    connecter(m, QStringLiteral("demo"));
    ouvrirBanque<EcranMagasins>(m);
    QWidget* note = m.vue->findChild<QWidget*>(QStringLiteral("explicationMagasins"));
    QVERIFY(note);
    QTRY_VERIFY(!note->isVisible());
    for (const int largeur : {1280, 900, 1920, 999, 1000}) {
      m.vue->resize(largeur, 800);
      QTRY_COMPARE(m.barreLaterale(), largeur >= 1000);
      QTRY_COMPARE(note->isVisible(), largeur >= 1000);
      // A note that shows wraps inside the window.
      if (note->isVisible())
        QVERIFY(note->mapTo(m.vue.get(), QPoint(note->width(), 0)).x() <= largeur);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      capturer(m.vue.get(), QStringLiteral("note-magasins-%1").arg(largeur));
    }
  }

  // Lists given a width are that wide, not as wide as their content: the supplier documents and the
  // suppliers at most 900 px, the billing export's body 1000 px, centred.
  void listesALeurLargeur()
  {
    Monde m(serveur->adresse());
    m.vue->resize(1280, 800); // pages of 1048 px
    connecter(m, QStringLiteral("demo"));
    navigation().choisir(Onglet::stock);
    for (const auto& [puce, boite] :
         {std::pair{"puce_pieces", "boitePieces"}, std::pair{"puce_fournisseurs", "boiteFournisseurs"}}) {
      QAbstractButton* b = nullptr;
      QTRY_VERIFY((b = qobject_cast<QAbstractButton*>(visible(m.vue.get(), QString::fromLatin1(puce)))));
      QTest::mouseClick(b, Qt::LeftButton);
      QWidget* w = nullptr;
      QTRY_VERIFY((w = visible(m.vue.get(), QString::fromLatin1(boite))));
      QTRY_COMPARE(w->width(), 900);
      const int gauche = w->mapTo(w->window(), QPoint(0, 0)).x() - 232;
      const int droite = 1048 - gauche - w->width();
      QVERIFY2(std::abs(gauche - droite) <= 10, qPrintable(QStringLiteral("%1 %2").arg(gauche).arg(droite)));
      capturer(w->window(), QStringLiteral("mise_en_page_") + QString::fromLatin1(boite));
    }
    m.vue->resize(1920, 1080);
    navigation().choisir(Onglet::export_);
    QWidget* clients = nullptr;
    QTRY_VERIFY((clients = visible(m.vue.get(), QStringLiteral("champClients"))));
    QWidget* filtres = clients->parentWidget();
    QTRY_COMPARE(filtres->width(), 1000);
    capturer(m.vue.get(), QStringLiteral("mise_en_page_export_1920"));
    // Narrower than 1000 px, the body takes the whole width (pages of 868 px here).
    m.vue->resize(1100, 800);
    QTRY_VERIFY(filtres->width() <= 868 && filtres->width() > 850);
  }

  // Chips rebuilt while a detail page covers the bank keep their height when the bank shows again.
  void pucesApresUneFiche()
  {
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    for (const int largeur : {900, 1280, 1920}) {
      m.vue->resize(largeur, largeur == 1920 ? 1080 : 800);
      EcranVehicules* e = ouvrirBanque<EcranVehicules>(m);
      const int hauteur = e->puces()->height();
      QVERIFY2(hauteur >= 30, qPrintable(QString::number(hauteur)));
      QTest::mouseClick(e->liste()->lignes()[1], Qt::LeftButton);
      EcranVehicule* fiche = nullptr;
      QTRY_VERIFY((fiche = m.vue->findChild<EcranVehicule*>()) && fiche->chargeur()->vue());
      QTRY_VERIFY(!e->isVisible());
      // The list reloads behind the page: its chips are built again on a hidden screen.
      attendre(e->chargeur()->recharger());
      QVERIFY(fiche->findChild<QToolButton*>(QStringLiteral("actualiser")));
      QTest::mouseClick(fiche->findChild<QToolButton*>(QStringLiteral("retour")), Qt::LeftButton);
      QTRY_VERIFY(!m.vue->findChild<EcranVehicule*>());
      QTRY_VERIFY(e->isVisible());
      QTRY_COMPARE(e->puces()->height(), hauteur);
      for (OngletEnTete* p : e->puces()->puces())
        QVERIFY(p->isVisible() && p->height() >= 24);
      capturer(e, QStringLiteral("mise_en_page_puces_%1").arg(largeur));
      Navigateur::pour(m.vue.get())->depilerJusquauPremier();
      QCoreApplication::sendPostedEvents();
    }
  }

  // The same with the bank as the home tab: crossing 1000 px both ways, and a record opened from it
  // while the list reloads behind.
  void pucesDeLOnglet()
  {
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    navigation().choisir(Onglet::vehicules);
    EcranVehicules* e = nullptr;
    QTRY_VERIFY((e = qobject_cast<EcranVehicules*>(visible(m.vue.get(), QStringLiteral("EcranVehicules")))) &&
                e->liste() && !e->chargeur()->etat().chargement);
    QTRY_VERIFY(e->puces()->height() >= 30);
    const int hauteur = e->puces()->height();
    for (const int largeur : {900, 1280, 999, 1920}) {
      m.vue->resize(largeur, 800);
      QTRY_COMPARE(m.barreLaterale(), largeur >= 1000);
      if (largeur < 1000) // the tab is not among the narrow window's own: pushed as a bank
        continue;
      navigation().choisir(Onglet::vehicules);
      QTRY_VERIFY(
          (e = qobject_cast<EcranVehicules*>(visible(m.vue.get(), QStringLiteral("EcranVehicules")))));
      QTRY_COMPARE(e->puces()->height(), hauteur);
      QTRY_VERIFY(e->liste() && !e->liste()->lignes().isEmpty());
      QTest::mouseClick(e->liste()->lignes()[0], Qt::LeftButton);
      QTRY_VERIFY(m.vue->findChild<EcranVehicule*>() && !e->isVisible());
      actualisation().notifier();
      QTRY_VERIFY(!e->chargeur()->etat().chargement);
      Navigateur::pour(m.vue.get())->depilerJusquauPremier();
      QTRY_VERIFY(e->isVisible());
      QTRY_COMPARE(e->puces()->height(), hauteur);
      capturer(e, QStringLiteral("mise_en_page_puces_onglet_%1").arg(largeur));
    }
  }

  // The full-screen photo is black with a white bar text; the job menu's danger entry is red; the
  // dashboard header at each size.
  void captures()
  {
    Monde m(serveur->adresse());
    connecter(m, QStringLiteral("demo"));
    for (const QSize taille : {QSize(900, 600), QSize(1280, 800), QSize(1920, 1080)}) {
      m.vue->resize(taille);
      QTRY_COMPARE(m.barreLaterale(), taille.width() >= 1000);
      const QString l = QString::number(taille.width());

      navigation().choisir(Onglet::tableau);
      QWidget* entete = nullptr;
      // The header is built again when desktop mode changes: look it up each time.
      QTRY_VERIFY((entete = visible(m.vue.get(), QStringLiteral("enteteTableau"))) &&
                  (visible(entete, QStringLiteral("actionBanques")) != nullptr) == (taille.width() < 1000));
      QVERIFY(entete->width() <= m.vue->width());
      capturer(entete, QStringLiteral("mise_en_page_entete_tableau_") + l);

      ouvrirPhotoPleinEcran(m.vue.get(), QStringLiteral("medias/magasins/3001/facade.jpg"),
                            QStringLiteral("Façade du magasin"));
      PhotoPleinEcran* photo = nullptr;
      QTRY_VERIFY((photo = m.vue->findChild<PhotoPleinEcran*>()) && photo->isVisible());
      ImageProtegee* vue = photo->findChild<ImageProtegee*>();
      QTRY_COMPARE(vue->etat(), ImageProtegee::Etat::image);
      const QImage image = photo->grab().toImage();
      capturer(photo, QStringLiteral("mise_en_page_photo_") + l);
      QWidget* barre = photo->findChild<QWidget*>(QStringLiteral("barrePhoto"));
      const QRect zoneBarre(0, 0, image.width(), barre->height());
      // Black bar and page, the title and the back arrow in white.
      QVERIFY(pixelsProches(image, zoneBarre, Qt::black) > zoneBarre.width() * zoneBarre.height() * 8 / 10);
      // The picture is 4:3 and contained: the body's left edge is black at every size.
      QVERIFY(pixelsProches(image, QRect(0, barre->height() + 2, 12, 40), Qt::black) >= 12 * 40 * 9 / 10);
      QWidget* titre = photo->findChild<QWidget*>(QStringLiteral("titrePhoto"));
      QVERIFY(pixelsProches(image, titre->geometry(), Qt::white, 60) > 20);
      QVERIFY(pixelsProches(image, QRect(0, 0, 56, barre->height()), Qt::white, 60) > 10);
      Navigateur::pour(m.vue.get())->depilerJusquauPremier();
      QCoreApplication::sendPostedEvents();

      static_cast<void>(ouvrirTravail(m.vue.get(), 8001));
      EcranTravail* travail = nullptr;
      QTRY_VERIFY((travail = m.vue->findChild<EcranTravail*>()) && travail->travailAffiche());
      QVERIFY(travail->findChild<QToolButton*>(QStringLiteral("actualiser")));
      travail->boutonMenu()->click();
      QMenu* menu = nullptr;
      QTRY_VERIFY((menu = travail->findChild<QMenu*>(QStringLiteral("menuPlusDActions"))) &&
                  menu->isVisible());
      const QImage dessin = menu->grab().toImage();
      capturer(menu, QStringLiteral("mise_en_page_menu_travail_") + l);
      for (QAction* a : menu->actions()) {
        if (a->isSeparator())
          continue;
        const int rouges =
            pixelsProches(dessin, menu->actionGeometry(a), QColor::fromRgba(couleurs::erreur), 60);
        QVERIFY2((rouges > 10) == MenuActions::estDanger(a), qPrintable(a->text()));
      }
      menu->close();
      Navigateur::pour(m.vue.get())->depilerJusquauPremier();
      QCoreApplication::sendPostedEvents();
    }
  }
};

QTEST_MAIN(TestMiseEnPage)
#include "test_mise_en_page.moc"
