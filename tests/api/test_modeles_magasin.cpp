// The store bank: stores, list entries, short references, furniture and its dimension keys,
// typed positions and map links.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

namespace {

// Turns an optional link into text so that the tables can hold the expected result in a plain
// string column. No link gives "∅", which keeps it apart from a link that is present but empty.
// FullyEncoded leaves escapes such as %2C visible, so the tests compare the exact encoding and not
// a prettified form.
QString _lien(const std::optional<QUrl>& lien)
{
  return lien ? lien->toString(QUrl::FullyEncoded) : QStringLiteral("∅");
}

// Common start of the search links. Expected values append a query that is already encoded, with +
// for a space and %2C for a comma.
const QString recherche = QStringLiteral("https://www.google.com/maps/search/?api=1&query=");

} // namespace

// Feeds small JSON texts through lireJson and a model's reader and checks the resulting fields, or
// calls the functions on positions, dimensions and links directly. A slot whose name ends in _data
// fills a table, and Qt Test runs the slot with the same base name once per row, where QFETCH
// picks the columns by name. The type given to QFETCH must match the type declared in the table.
// Apart from the time zone and the constant link prefix the slots share no state, so a test can be
// run alone.
class TestModelesMagasin : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this slot once before the tests. The zone matters because dates without a time
  // are compared with local(): midnight in Tunis is 23:00 UTC on the day before, so reading such a
  // date as UTC would give another instant.
  void initTestCase() { fixerFuseau("Africa/Tunis"); }

  void magasin()
  {
    // One record mixes the accepted shapes: a coordinate as a number and another as text, null
    // links, an empty text, and a stray 5 among the furniture.
    const Magasin m = lireJson(R"({
      "id": 9001, "format": "hypermarche", "format_libelle": "Hypermarché", "enseigne": "Carrefour", "nom": "Lac",
      "gouvernorat": "Tunis", "lien_maps": "", "contact": "M. Trabelsi", "remarques": "Accès quai",
      "sources": "  visite du 2 mai \n\n plan PDF\r\n", "latitude": 36.8386, "longitude": "10.2397",
      "mobilier": [{"id": 1, "type": "tg", "nom": "TG entrée", "quantite": 2, "fronton_largeur_cm": 120}, 5],
      "fichiers": [{"id": 3, "type": "photo", "nom": "Façade", "nom_fichier": "facade.jpg", "est_image": true,
                    "url": "/media/m/3.jpg", "cree_par": {"id": 1}, "cree_le": "x"}],
      "habillages": [{"id": 812, "reference": "TR-812", "titre": "Vitrines", "client": "Société",
                      "statut_libelle": "Pose", "date_pose": "2026-06-28", "cree_le": "2026-05-01"},
                     {"id": 813, "client": 31, "date_pose": null, "cree_le": "2026-05-02"},
                     {"id": 814}],
      "client": null, "client_nom": "", "zone": "Berges du Lac",
      "cree_par": {"id": 2, "nom": "Karim"}, "cree_le": "2026-01-05T08:00:00Z",
      "modifie_par": null, "modifie_le": "2026-02-01"})",
                               Magasin::json);
    QCOMPARE(m.id, 9001);
    QCOMPARE(m.format, QStringLiteral("hypermarche"));
    QCOMPARE(m.format_libelle, QStringLiteral("Hypermarché"));
    // The seven are enseigne, nom, gouvernorat, lien_maps, contact, remarques and sources. An
    // empty text such as lien_maps still counts as an entry, and the entries keep an order that
    // the two index checks below rely on.
    QCOMPARE(m.textes.size(), 7);
    QCOMPARE(m.textes.entrees[0].first, QStringLiteral("enseigne"));
    QCOMPARE(m.textes.entrees[6].first, QStringLiteral("sources"));
    QCOMPARE(m.titre(), QStringLiteral("Carrefour Lac"));
    QCOMPARE(m.gouvernorat(), QStringLiteral("Tunis"));
    QVERIFY(m.lienMaps().isEmpty());
    QCOMPARE(m.contact(), QStringLiteral("M. Trabelsi"));
    QCOMPARE(m.remarques(), QStringLiteral("Accès quai"));
    // The text is cut at line ends, the pieces are trimmed and blank ones dropped, so neither the
    // double line break nor the final \r\n adds an entry.
    QCOMPARE(m.sources(), (QStringList{"visite du 2 mai", "plan PDF"}));
    QVERIFY(m.texte(u"zone").isEmpty()); // not one of the seven
    QCOMPARE(m.position->latitude, 36.8386);
    QCOMPARE(m.position->longitude, 10.2397);
    // The 5 is not an object and is skipped without an error. An object that lacks its id is
    // treated differently and fails the whole read, as echecs() checks.
    QCOMPARE(m.mobilier.size(), 1);
    QCOMPARE(m.mobilier[0].quantite, std::optional<qint64>(2));
    QCOMPARE(m.fichiers.size(), 1);
    QCOMPARE(m.fichiers[0].type, QStringLiteral("photo"));
    QVERIFY(m.fichiers[0].est_image);
    QCOMPARE(m.fichiers[0].url, QStringLiteral("/media/m/3.jpg"));
    QCOMPARE(m.habillages.size(), 3);
    QCOMPARE(m.habillages[0].statut, QStringLiteral("Pose"));
    // date_pose wins over cree_le when both are given, hence 28 June and not 1 May.
    QCOMPARE(*m.habillages[0].date, local(2026, 6, 28));
    // The client of a habillage may arrive as a name or as a number, and a number is kept as its
    // text.
    QCOMPARE(m.habillages[1].client, QStringLiteral("31"));
    // Here date_pose is null, so the date falls back to cree_le. The third entry has neither key
    // and ends up without a date.
    QCOMPARE(*m.habillages[1].date, local(2026, 5, 2));
    QVERIFY(!m.habillages[2].date);
    QVERIFY(!m.client);
    QCOMPARE(m.zone, QStringLiteral("Berges du Lac"));
    QCOMPARE(m.cree_par->nom, QStringLiteral("Karim"));
    // A timestamp ending in Z is an exact UTC instant, whereas modifie_le below is a bare date and
    // stands for the local day.
    QCOMPARE(*m.cree_le, utc(2026, 1, 5, 8));
    QVERIFY(!m.modifie_par);
    QCOMPARE(*m.modifie_le, local(2026, 2, 1));
    QVERIFY(!m.estAgence());
    // lien_maps is empty, so the link is built from the position, written with six decimals:
    // 36.8386 becomes 36.838600.
    QCOMPARE(_lien(m.lien()), recherche + QStringLiteral("36.838600%2C10.239700"));
  }

  void magasinTextes()
  {
    // The named texts are read leniently: null counts as empty and a number becomes its digits.
    // The client of a store is strict by contrast, and text there is an error.
    const Magasin m = lireJson(R"({"id": 1, "nom": null, "enseigne": 7, "sources": 3})", Magasin::json);
    QVERIFY(m.texte(u"nom").isEmpty());
    QCOMPARE(m.texte(u"enseigne"), QStringLiteral("7"));
    // With nom empty the title is the enseigne alone, with no trailing space.
    QCOMPARE(m.titre(), QStringLiteral("7"));
    QCOMPARE(m.format, QStringLiteral("autre"));
    QCOMPARE(m.sources(), QStringList{"3"});
    QVERIFY(!m.position);
  }

  void agence_data()
  {
    // Holds a fragment of JSON keys, without braces, which agence() pastes after the id.
    QTest::addColumn<QByteArray>("cles");
    QTest::addColumn<bool>("agence");
    // A client is enough to make the store an agency, whatever its format. Without one, the format
    // "agence" decides.
    QTest::newRow("client et hypermarché") << QByteArray(R"("client": 12, "format": "hypermarche")") << true;
    QTest::newRow("format agence") << QByteArray(R"("format": "agence")") << true;
    QTest::newRow("ni l’un ni l’autre") << QByteArray(R"("format": "proximite")") << false;
  }
  void agence()
  {
    QFETCH(QByteArray, cles);
    QFETCH(bool, agence);
    QCOMPARE(lireJson("{\"id\": 1, " + cles + "}", Magasin::json).estAgence(), agence);
  }

  void echecs_data()
  {
    // Names the reader to use; echecs() turns it into a call.
    QTest::addColumn<QString>("modele");
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("magasin sans id") << "magasin" << QByteArray(R"({"nom": "x"})");
    QTest::newRow("client en texte") << "magasin" << QByteArray(R"({"id": 1, "client": "12"})");
    // An error in a nested entry is not confined to that entry: the read of the whole store
    // throws.
    QTest::newRow("mobilier sans id")
        << "magasin" << QByteArray(R"({"id": 1, "mobilier": [{"type": "tg"}]})");
    // A quantity must be a JSON number, so "2" is refused here, although dimensions do accept
    // numeric text (see mobilier()).
    QTest::newRow("quantité en texte")
        << "magasin" << QByteArray(R"({"id": 1, "mobilier": [{"id": 2, "quantite": "2"}]})");
    QTest::newRow("fichier sans id") << "magasin" << QByteArray(R"({"id": 1, "fichiers": [{"nom": "x"}]})");
    QTest::newRow("habillage sans id")
        << "magasin" << QByteArray(R"({"id": 1, "habillages": [{"titre": "x"}]})");
    QTest::newRow("entrée sans id") << "resume" << QByteArray(R"({"nom": "x"})");
    QTest::newRow("entrée à client texte") << "resume" << QByteArray(R"({"id": 1, "client": "3"})");
    QTest::newRow("compte en texte") << "resume" << QByteArray(R"({"id": 1, "nb_tg": "2"})");
    // Counts must be written as integers: 1.0 is refused even though its value is whole.
    QTest::newRow("compte décimal") << "resume" << QByteArray(R"({"id": 1, "nb_fichiers": 1.0})");
    QTest::newRow("référence courte sans id") << "court" << QByteArray(R"({"nom": "x"})");
  }
  void echecs()
  {
    QFETCH(QString, modele);
    QFETCH(QByteArray, texte);
    // A name other than "magasin" or "resume" lands on MagasinCourt::ou, so a further model needs
    // its own branch.
    if (modele == u"magasin")
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, Magasin::json));
    else if (modele == u"resume")
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, MagasinResume::json));
    else
      QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, MagasinCourt::ou));
  }

  void resume()
  {
    const MagasinResume r =
        lireJson(R"({"id": 5, "enseigne": "Monoprix", "nom": "Sousse", "gouvernorat": "Sousse",
                                         "client": 31, "client_nom": "Société", "nb_tg": 3, "nb_cp": 1, "nb_ac": 0,
                                         "nb_vitrines": 2, "nb_murs": 1, "nb_fichiers": 4, "format_libelle": 2})",
                 MagasinResume::json);
    // format is missing from the JSON and takes its default, while the number given for
    // format_libelle is turned into text.
    QCOMPARE(r.format, QStringLiteral("autre"));
    QCOMPARE(r.format_libelle, QStringLiteral("2"));
    QCOMPARE(r.client, std::optional<qint64>(31));
    QCOMPARE(r.client_nom, QStringLiteral("Société"));
    QCOMPARE(r.nb_tg, 3);
    QCOMPARE(r.nb_cp, 1);
    QCOMPARE(r.nb_ac, 0);
    QCOMPARE(r.nb_vitrines, 2);
    QCOMPARE(r.nb_murs, 1);
    QCOMPARE(r.nb_fichiers, 4);
    // With neither a link nor a position, the query is the title, the governorate and the country
    // joined by commas: "Monoprix Sousse, Sousse, Tunisie".
    QCOMPARE(_lien(r.lien()), recherche + QStringLiteral("Monoprix+Sousse%2C+Sousse%2C+Tunisie"));

    const MagasinCourt c = MagasinCourt::resume(r);
    QCOMPARE(c.id, 5);
    QCOMPARE(c.titre, QStringLiteral("Monoprix Sousse"));
    QCOMPARE(c.gouvernorat, QStringLiteral("Sousse"));
    // The short reference must carry over whatever the link is built from, otherwise the same
    // store would open at two different places.
    QCOMPARE(_lien(c.lien()), _lien(r.lien()));
  }

  void resumeTitre_data()
  {
    QTest::addColumn<QString>("enseigne");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("titre");
    QTest::newRow("les deux") << "Aziza"
                              << "Menzah"
                              << "Aziza Menzah";
    // The joining space appears only between two non-empty parts, so a missing part leaves no
    // blank at either end.
    QTest::newRow("sans enseigne") << ""
                                   << "Menzah"
                                   << "Menzah";
    QTest::newRow("sans nom") << "Aziza"
                              << ""
                              << "Aziza";
    QTest::newRow("aucun") << ""
                           << ""
                           << "";
  }
  void resumeTitre()
  {
    QFETCH(QString, enseigne);
    QFETCH(QString, nom);
    QFETCH(QString, titre);
    // Built in memory rather than from JSON, so the joining rule is tested apart from the reader.
    MagasinResume r;
    r.enseigne = enseigne;
    r.nom = nom;
    QCOMPARE(MagasinCourt::resume(r).titre, titre);
  }

  // Checks the reader that may return nothing. A value that is not an object, such as the text
  // "magasin", gives an empty optional, while an object without an id throws, as echecs() shows.
  void court()
  {
    // (A plain literal: the moc reads "//" in a raw string as a comment.)
    const auto c = lireJson("{\"id\": 3, \"nom\": 42, \"titre\": \"T\", "
                            "\"lien_maps\": \" https://maps.app.goo.gl/abc \", \"latitude\": 36.8}",
                            MagasinCourt::ou);
    QCOMPARE(c->nom, QStringLiteral("42"));
    // A latitude alone is not a position; both coordinates are needed.
    QVERIFY(!c->position);
    // The blanks around the stored link are trimmed, and the link is then used as it is instead of
    // a search.
    QCOMPARE(_lien(c->lien()), QStringLiteral("https://maps.app.goo.gl/abc"));
    QVERIFY(!lireJson("\"magasin\"", MagasinCourt::ou));
  }

  void mobilier()
  {
    // Tries several kinds of value for a dimension. The number 120 and the text "35.5" are kept;
    // "abc", null and true are left out without failing the read. The list given for type_libelle
    // does not fail it either.
    const MobilierMagasin m = lireJson(R"({"id": 4, "fronton_largeur_cm": 120, "bas_hauteur_cm": "35.5",
                                           "cotes_largeur_cm": "abc", "longueur_cm": null, "type_libelle": [1],
                                           "hauteur_cm": true, "mesure_par": {"id": 2, "nom": "Karim"},
                                           "mesure_le": "2026-03-01"})",
                                       MobilierMagasin::json);
    // The JSON has no type, so the default applies; a missing quantity stays absent rather than
    // becoming 0 or 1.
    QCOMPARE(m.type, QStringLiteral("tg"));
    QVERIFY(!m.quantite);
    QCOMPARE(m.dimensions.size(), 2);
    QCOMPARE(m.dimensions.entrees[0].first, QStringLiteral("fronton_largeur_cm"));
    QCOMPARE(m.dimensions.entrees[0].second, 120.0);
    QCOMPARE(m.dimensions.entrees[1].first, QStringLiteral("bas_hauteur_cm"));
    QCOMPARE(m.dimensions.entrees[1].second, 35.5);
    QCOMPARE(m.cote(u"bas_hauteur_cm"), std::optional<double>(35.5));
    QVERIFY(!m.cote(u"cotes_largeur_cm"));
    // An unknown key and a dimension that could not be read give the same answer, an empty
    // optional.
    QVERIFY(!m.cote(u"inconnue"));
    QCOMPARE(m.mesure_par->nom, QStringLiteral("Karim"));
    QCOMPARE(*m.mesure_le, local(2026, 3, 1));
  }

  void dimensions()
  {
    const QStringList& champs = champsDimensionsMobilier();
    // Four parts with three dimensions each make 12 keys, and longueur, largeur and hauteur
    // without a part bring the total to 15.
    QCOMPARE(champs.size(), 15);
    QCOMPARE(champs, (QStringList{"fronton_largeur_cm", "fronton_hauteur_cm", "fronton_profondeur_cm",
                                  "bas_largeur_cm", "bas_hauteur_cm", "bas_profondeur_cm", "cotes_largeur_cm",
                                  "cotes_hauteur_cm", "cotes_profondeur_cm", "poutres_largeur_cm",
                                  "poutres_hauteur_cm", "poutres_profondeur_cm", "longueur_cm", "largeur_cm",
                                  "hauteur_cm"}));
    // Compares addresses, not contents: the function must return the same list at each call, not a
    // rebuilt one.
    QCOMPARE(&champsDimensionsMobilier(), &champs);
    QCOMPARE(partiesMobilier().size(), 2);
    QCOMPARE(partiesMobilier()[0].second[2].libelle, QStringLiteral("Côtés"));
    QCOMPARE(dimensionsPartie()[2].libelle, QStringLiteral("Profondeur"));
    QCOMPARE(dimensionsCp()[0].libelle, QStringLiteral("Longueur"));
    QCOMPARE(dimensionsVitrineMur().size(), 2);
    // A key is the part, the dimension and the suffix "cm" joined by underscores. The keys checked
    // above follow the same pattern.
    QCOMPARE(cleDimension(u"bas", u"hauteur"), QStringLiteral("bas_hauteur_cm"));
  }

  void dimensionsDuType_data()
  {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<QString>("premier");
    QTest::addColumn<QString>("dernier");
    // Nine keys are three parts with three dimensions each. Checking the count and both ends
    // catches a missing part or a changed order without repeating the list.
    QTest::newRow("tg") << "tg" << 9 << "fronton_largeur_cm"
                        << "cotes_profondeur_cm";
    QTest::newRow("ac") << "ac" << 9 << "bas_largeur_cm"
                        << "poutres_profondeur_cm";
    QTest::newRow("cp") << "cp" << 3 << "longueur_cm"
                        << "hauteur_cm";
    QTest::newRow("vitrine") << "vitrine" << 2 << "largeur_cm"
                             << "hauteur_cm";
    QTest::newRow("mur") << "mur" << 2 << "largeur_cm"
                         << "hauteur_cm";
    // Types are matched with their case, so "CP" is as unknown as "banque" and gives an empty
    // list.
    QTest::newRow("CP en capitales") << "CP" << 0 << ""
                                     << "";
    QTest::newRow("inconnu") << "banque" << 0 << ""
                             << "";
  }
  void dimensionsDuType()
  {
    QFETCH(QString, type);
    QFETCH(int, nombre);
    QFETCH(QString, premier);
    QFETCH(QString, dernier);
    const QStringList champs = champsDuType(type);
    QCOMPARE(champs.size(), nombre);
    // first() and last() must not be called on an empty list, so rows that expect 0 stop at the
    // count.
    if (nombre) {
      QCOMPARE(champs.first(), premier);
      QCOMPARE(champs.last(), dernier);
    }
  }

  void positionsTapees_data()
  {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("virgule") << "12.5, 45.25"
                             << "12.5 45.25";
    // With a semicolon between the numbers, the commas are read as decimal marks. A space between
    // them has the same effect in the next row but one.
    QTest::newRow("virgules décimales et point-virgule") << "12,5;45,25"
                                                         << "12.5 45.25";
    QTest::newRow("espace") << "-8.5 -35.25"
                            << "-8.5 -35.25";
    QTest::newRow("virgules décimales et espace") << "36,8 10,1"
                                                  << "36.8 10.1";
    // A lone comma separates the two numbers: "36,10" is latitude 36 and longitude 10, not 36.10.
    QTest::newRow("entiers") << "36,10"
                             << "36 10";
    QTest::newRow("blancs autour") << "  36.8 ,  10.18\t"
                                   << "36.8 10.18";
    QTest::newRow("espace insécable") << "\u00a036.8,10.18\u00a0"
                                      << "36.8 10.18";
    // The limits themselves are valid: 90 degrees for the latitude and 180 for the longitude, with
    // either sign.
    QTest::newRow("bornes") << "-90,180"
                            << "-90 180";
    QTest::newRow("un seul nombre") << "36.8"
                                    << "∅";
    QTest::newRow("quatre chiffres") << "1234.5, 10"
                                     << "∅";
    QTest::newRow("latitude trop grande") << "95, 10"
                                          << "∅";
    QTest::newRow("longitude trop grande") << "45, 190"
                                           << "∅";
    // A tab is trimmed at the ends, as "blancs autour" shows, but does not separate the numbers by
    // itself.
    QTest::newRow("tabulation seule") << "36.8\t10.18"
                                      << "∅";
    QTest::newRow("deux séparateurs") << "36.8,,10.18"
                                      << "∅";
    // Only the digits 0 to 9 count, even though Unicode has other decimal digits.
    QTest::newRow("chiffres non ASCII") << "٣٦, 10"
                                        << "∅";
    QTest::newRow("signe plus") << "+36, 10"
                                << "∅";
    QTest::newRow("vide") << ""
                          << "∅";
    QTest::newRow("texte après") << "36.8, 10.18 N"
                                 << "∅";
  }
  void positionsTapees()
  {
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    const auto p = lirePositionTexte(texte);
    // QString::number writes up to six significant digits and no trailing zeros, so expected texts
    // must be given in that short form: 45.25, but 36 and not 36.0.
    QCOMPARE(p ? QString::number(p->latitude) + QLatin1Char(' ') + QString::number(p->longitude)
               : QStringLiteral("∅"),
             attendu);
  }

  void positionsEcrites_data()
  {
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("texte");
    QTest::newRow("simple") << 36.8 << 10.18 << "36.800000,10.180000";
    QTest::newRow("négatifs") << -8.5 << -35.25 << "-8.500000,-35.250000";
    // The sixth decimal is rounded, not cut: 1.0000005 goes up to 1.000001 while 2.00000049 goes
    // down to 2.000000.
    QTest::newRow("arrondi") << 1.0000005 << 2.00000049 << "1.000001,2.000000";
  }
  void positionsEcrites()
  {
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, texte);
    QCOMPARE(textePosition(Position{latitude, longitude}), texte);
    // Reading the written text back must give the latitude rounded to six decimals, not the
    // original value. The result is dereferenced directly, so the rows must stay within the
    // accepted ranges.
    QCOMPARE(lirePositionTexte(textePosition(Position{latitude, longitude}))->latitude,
             QString::number(latitude, 'f', 6).toDouble());
  }

  void liensDeCarte_data()
  {
    QTest::addColumn<QString>("enseigne");
    QTest::addColumn<QString>("gouvernorat");
    QTest::addColumn<QString>("lienMaps");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("avecPosition");
    QTest::addColumn<QString>("attendu");
    // The rows cover the order of choice: a stored link that is not blank comes first, then the
    // position, then a search on the texts.
    QTest::newRow("recherche") << "B"
                               << "G"
                               << ""
                               << "N" << false << recherche + "B+N%2C+G%2C+Tunisie";
    // A link made of blanks counts as none, and an empty governorate disappears together with its
    // comma.
    QTest::newRow("lien de blancs") << "B"
                                    << ""
                                    << "   "
                                    << "N" << false << recherche + "B+N%2C+Tunisie";
    QTest::newRow("lien propre") << "B"
                                 << "G"
                                 << "  x  "
                                 << "N" << false << "x";
    // The link is built without judging its scheme. Whether it may be opened is a separate
    // question for lienOuvrable, which refuses this same text below.
    QTest::newRow("lien propre gardé tel quel") << "B"
                                                << "G"
                                                << "javascript:alert(1)"
                                                << "N" << false << "javascript:alert(1)";
    // A space in the host makes the URL invalid. The result is then no link at all, with no
    // fallback to the position, although this row supplies one.
    QTest::newRow("lien invalide") << "B"
                                   << "G"
                                   << "http://exa mple.com/"
                                   << "N" << true << "∅";
    QTest::newRow("position") << "B"
                              << "G"
                              << ""
                              << "N" << true << recherche + "36.800000%2C10.180000";
    // The comma before the country stays even when nothing precedes it, so the query is ",
    // Tunisie".
    QTest::newRow("tout vide") << ""
                               << ""
                               << ""
                               << "" << false << recherche + "%2C+Tunisie";
    // Slashes and parentheses are replaced by spaces and runs of spaces shrink to one: "A/B
    // (centre) C" is searched as "A B centre C".
    QTest::newRow("barres et parenthèses") << "A/B (centre)"
                                           << ""
                                           << ""
                                           << "C" << false << recherche + "A+B+centre+C%2C+Tunisie";
    // Since + stands for a space in the query, a real plus sign must become %2B, and & must become
    // %26 or it would end the parameter. Accents are encoded as UTF-8 bytes, and ~ is left alone.
    QTest::newRow("accents et signes")
        << "Géant"
        << "Ben Arous"
        << ""
        << "M&M’s ~ 1+1" << false << recherche + "G%C3%A9ant+M%26M%E2%80%99s+~+1%2B1%2C+Ben+Arous%2C+Tunisie";
  }
  void liensDeCarte()
  {
    QFETCH(QString, enseigne);
    QFETCH(QString, gouvernorat);
    QFETCH(QString, lienMaps);
    QFETCH(QString, nom);
    QFETCH(bool, avecPosition);
    QFETCH(QString, attendu);
    const std::optional<Position> position =
        avecPosition ? std::optional<Position>(Position{36.8, 10.18}) : std::nullopt;
    QCOMPARE(_lien(lienGoogleMaps(enseigne, gouvernorat, lienMaps, nom, position)), attendu);
  }

  // Links from data are opened only when they are http or https with a host.
  void liensOuvrables_data()
  {
    QTest::addColumn<QString>("lien");
    QTest::addColumn<bool>("ouvrable");
    QTest::newRow("recherche") << recherche + "x" << true;
    QTest::newRow("http") << "http://maps.example.com/a" << true;
    // QUrl puts the scheme in lower case when parsing, so capitals make no difference.
    QTest::newRow("HTTPS en capitales") << "HTTPS://maps.example.com/a" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("fichier") << "file:///etc/passwd" << false;
    // This is the kind of URL that lienGoogleMaps returns for the stored link "x": it is valid but
    // has no scheme or host.
    QTest::newRow("relatif") << "x" << false;
    QTest::newRow("sans hôte") << "https:///chemin" << false;
    QTest::newRow("autre schéma") << "geo:36.8,10.1" << false;
  }
  void liensOuvrables()
  {
    QFETCH(QString, lien);
    QFETCH(bool, ouvrable);
    QCOMPARE(lienOuvrable(QUrl(lien)), ouvrable);
  }
};

// Generates a main() without an application object, which is enough for tests on plain values. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_APPLESS_MAIN(TestModelesMagasin)
#include "test_modeles_magasin.moc"
