// Map links: directions, place searches recognised by their host, the links that may be opened,
// and the directions to a point of sale.
#include "outils/cartes.h"

#include "support/attente.h"
#include "support/lanceur_test.h"

#include <QTest>

using cartes::ElementsItineraire;
// Checks the map link helpers with tables of rows: each _data slot fills the rows and the slot of
// the same name runs once per row, fetching its columns by name. Route links are compared as exact
// strings, so percent-encoding is part of what is tested. The opening tests put a recording
// launcher in place and look at what reached it. ElementsItineraire is declared as a metatype so
// that it can be a column of test data.
Q_DECLARE_METATYPE(ElementsItineraire)

namespace {
// Expected route links are this prefix followed by the percent-encoded destination, so a change in
// the parameters or their order breaks many rows at once.
const QString dir = QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=");
} // namespace

class TestCartes : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void hote()
  {
    QCOMPARE(cartes::hote(), QStringLiteral("www.google.com"));
    QCOMPARE(cartes::domaine(), QStringLiteral("google.com"));
  }

  void itineraireVers_data()
  {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("lien");
    // The outer spaces are trimmed before encoding; the inner ones become %20 and the comma %2C.
    QTest::newRow("adresse rognée") << QStringLiteral("  12 rue de Tunis, Sfax  ")
                                    << dir + QStringLiteral("12%20rue%20de%20Tunis%2C%20Sfax");
    QTest::newRow("position") << QStringLiteral("36.806500,10.181500")
                              << dir + QStringLiteral("36.806500%2C10.181500");
    // A raw plus would be read back as a space, and a raw & or # would end the destination early,
    // so each must be escaped.
    QTest::newRow("plus et esperluette")
        << QStringLiteral("A+B & C=D#E") << dir + QStringLiteral("A%2BB%20%26%20C%3DD%23E");
    QTest::newRow("accents") << QStringLiteral("Médina") << dir + QStringLiteral("M%C3%A9dina");
  }
  void itineraireVers()
  {
    QFETCH(QString, destination);
    QFETCH(QString, lien);
    QCOMPARE(cartes::itineraireVers(destination), lien);
  }

  // The host and the path both count: the host must be the domain itself or a subdomain of it, and
  // the path must be a search.
  void estRechercheMaps_data()
  {
    QTest::addColumn<QString>("lien");
    QTest::addColumn<bool>("recherche");
    QTest::newRow("www") << QStringLiteral("https://www.google.com/maps/search/?api=1&query=x") << true;
    QTest::newRow("domaine nu") << QStringLiteral("https://google.com/maps/search/Magasin") << true;
    QTest::newRow("sous-domaine") << QStringLiteral("https://maps.google.com/maps/search/?query=x") << true;
    QTest::newRow("majuscules") << QStringLiteral("HTTPS://WWW.GOOGLE.COM/maps/search/?query=x") << true;
    QTest::newRow("http") << QStringLiteral("http://www.google.com/maps/search/?query=x") << true;
    // This host ends with the text "google.com" but not with ".google.com", so a plain suffix
    // comparison would wrongly accept it.
    QTest::newRow("suffixe d’un autre domaine")
        << QStringLiteral("https://evilgoogle.com/maps/search/?query=x") << false;
    QTest::newRow("domaine en préfixe")
        << QStringLiteral("https://google.com.exemple.net/maps/search/?query=x") << false;
    QTest::newRow("itinéraire") << QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=x")
                                << false;
    QTest::newRow("autre schéma") << QStringLiteral("ftp://www.google.com/maps/search/?query=x") << false;
    // The search path appears in the text, but there is no web scheme or host, so looking for the
    // path alone is not enough.
    QTest::newRow("javascript") << QStringLiteral("javascript:alert('/maps/search')") << false;
    QTest::newRow("vide") << QString() << false;
  }
  void estRechercheMaps()
  {
    QFETCH(QString, lien);
    QFETCH(bool, recherche);
    QCOMPARE(cartes::estRechercheMaps(lien), recherche);
  }

  void itineraireDepuisLien_data()
  {
    QTest::addColumn<QString>("lien");
    QTest::addColumn<QString>("attendu");
    // Both the plus and %20 in the query stand for a space. The query is decoded first and then
    // encoded again, which gives %20 twice.
    QTest::newRow("recherche")
        << QStringLiteral("https://www.google.com/maps/search/?api=1&query=Magasin+Centre%20Ville")
        << dir + QStringLiteral("Magasin%20Centre%20Ville");
    // A round trip through rechercheMaps: the literal plus in the name must come out as %2B and
    // not turn into a space.
    QTest::newRow("recherche construite") << cartes::rechercheMaps(QStringLiteral("Géant + Tunis"))
                                          << dir + QStringLiteral("G%C3%A9ant%20%2B%20Tunis");
    // The place is in the path here and there is no query parameter to take a destination from, so
    // the link comes back unchanged. The rows below follow the same rule for an empty query or
    // another host.
    const QString sansRequete = QStringLiteral("https://www.google.com/maps/search/Magasin/@36.8,10.1,15z");
    QTest::newRow("sans query") << sansRequete << sansRequete;
    const QString requeteVide = QStringLiteral("https://www.google.com/maps/search/?api=1&query=");
    QTest::newRow("query vide") << requeteVide << requeteVide;
    const QString autreHote = QStringLiteral("https://www.openstreetmap.org/search?query=Sfax");
    QTest::newRow("autre hôte") << autreHote << autreHote;
    const QString faux = QStringLiteral("https://evilgoogle.com/maps/search/?query=Sfax");
    QTest::newRow("faux domaine") << faux << faux;
  }
  void itineraireDepuisLien()
  {
    QFETCH(QString, lien);
    QFETCH(QString, attendu);
    QCOMPARE(cartes::itineraireDepuisLien(lien), attendu);
  }

  // Only http and https links with a host reach the launcher.
  void ouvrirMaps_data()
  {
    QTest::addColumn<QString>("lien");
    QTest::addColumn<bool>("ouvert");
    QTest::newRow("https") << dir + QStringLiteral("Sfax") << true;
    QTest::newRow("http") << QStringLiteral("http://maps.exemple.tn/?q=Sfax") << true;
    QTest::newRow("espaces autour") << QStringLiteral("  https://www.google.com/maps  ") << true;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("fichier") << QStringLiteral("file:///etc/passwd") << false;
    // The scheme is accepted, but the third slash starts the path at once and leaves the host
    // empty.
    QTest::newRow("sans hôte") << QStringLiteral("https:///maps/search") << false;
    QTest::newRow("intent") << QStringLiteral("intent://maps#Intent;end") << false;
    QTest::newRow("relatif") << QStringLiteral("/maps/dir/") << false;
    QTest::newRow("vide") << QString() << false;
  }
  void ouvrirMaps()
  {
    QFETCH(QString, lien);
    QFETCH(bool, ouvert);
    LanceurEnregistreur lanceur;
    QCOMPARE(attendre(cartes::ouvrirMaps(lien)), ouvert);
    // The returned value alone is not enough: a refused link must also never have reached the
    // launcher.
    QCOMPARE(lanceur.ouverts.size(), ouvert ? 1 : 0);
    // The list is empty for a refused link, so first() may only be called when one was opened. The
    // launcher gets the link without its outer spaces.
    if (ouvert)
      QCOMPARE(lanceur.ouverts.first(), QUrl(lien.trimmed()));
  }

  // An acceptable link still gives false when the launcher itself answers no.
  void ouvrirMapsRefuse()
  {
    LanceurEnregistreur lanceur;
    lanceur.reponse = false;
    QVERIFY(!attendre(cartes::ouvrirMaps(dir + QStringLiteral("Sfax"))));
  }

  // The rows fix an order of preference: position, then a link that is not a search, then the
  // address, then a search link turned into a route.
  void itinerairePoint_data()
  {
    QTest::addColumn<ElementsItineraire>("point");
    QTest::addColumn<QString>("attendu"); // empty: none

    const QString explicite = QStringLiteral("https://maps.app.exemple/abc");
    const QString recherche = cartes::rechercheMaps(QStringLiteral("Magasin Sfax"));
    // All the sources are filled in and the position wins. It is written with six decimals, so
    // 36.8 becomes 36.800000, and its comma is encoded.
    QTest::newRow("position d’abord")
        << ElementsItineraire{true, std::pair{36.8, 10.18}, explicite, explicite, QStringLiteral("rue X")}
        << dir + QStringLiteral("36.800000%2C10.180000");
    QTest::newRow("lien explicite") << ElementsItineraire{true, std::nullopt, explicite, explicite,
                                                          QStringLiteral("rue X")}
                                    << explicite;
    // A search link ranks below the address, unlike the explicit link of the row above, and the
    // address is trimmed before it is encoded.
    QTest::newRow("recherche puis adresse")
        << ElementsItineraire{true, std::nullopt, recherche, recherche, QStringLiteral(" rue X ")}
        << dir + QStringLiteral("rue%20X");
    QTest::newRow("adresse sans magasin")
        << ElementsItineraire{false, std::nullopt, {}, {}, QStringLiteral("rue X")}
        << dir + QStringLiteral("rue%20X");
    QTest::newRow("recherche sans adresse")
        << ElementsItineraire{true, std::nullopt, recherche, recherche, {}}
        << dir + QStringLiteral("Magasin%20Sfax");
    // An address made of spaces counts as none, so the link in the fourth field is used, its query
    // becoming the destination.
    QTest::newRow("magasin sans lien propre")
        << ElementsItineraire{true, std::nullopt, {}, recherche, QStringLiteral("  ")}
        << dir + QStringLiteral("Magasin%20Sfax");
    QTest::newRow("ni magasin ni adresse")
        << ElementsItineraire{false, std::nullopt, {}, {}, QStringLiteral("  ")} << QString();
  }
  void itinerairePoint()
  {
    QFETCH(ElementsItineraire, point);
    QFETCH(QString, attendu);
    // A missing result is compared as an empty string, which is what the last row expects.
    QCOMPARE(cartes::itinerairePoint(point).value_or(QString()), attendu);
  }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCartes)
#include "test_cartes.moc"
