// Leave balances: the balance card, the balances tab's rows, one person's sheet with its right and
// correction forms, and what closing the sheet does to the leave screen.
#include "banc_conges.h"

#include "ecrans/conges/soldes_conges.h"
#include "outils/horloge.h"

using namespace banc;

namespace {

// Lets the card and the row texts be tested from plain JSON, where a field left out stands for a
// balance that does not have it.
SoldeConges soldeDe(const QByteArray& texte)
{
  return SoldeConges::json(json::Document::analyser(texte).racine());
}

} // namespace

// The card and row tests work on JSON alone. The others open the balances tab with ouvrirSoldes,
// then one person's sheet with ouvrirFiche, and each picks the person whose served balance fits
// its case, such as 5002 for a negative remainder.
class TestSoldesConges : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  // Expected labels and request bodies are built from the current year, so the tests hold from one
  // year to the next.
  const int annee = horloge::aujourdhui().year();

  // Starts the session, signs in, then opens the tab, in that order. The screen put in e belongs
  // to the returned world's view, so the caller must keep that world for as long as it uses e.
  std::unique_ptr<Monde> ouvrirSoldes(EcranConges*& e, QSize taille = {1280, 800})
  {
    auto m = std::make_unique<Monde>(serveur->adresse());
    m->vue->resize(taille);
    attendre(m->session.demarrer());
    m->connecter(QStringLiteral("demo"));
    static_cast<void>(ouvrirConges(m->vue.get(), OngletConges::soldes));
    // On failure QTRY_VERIFY does a plain return, which a function returning a value cannot
    // contain, so it sits in a lambda. The failure is still recorded against the running test.
    [&] { QTRY_VERIFY((e = ecranPousse(m->vue.get())) && charge(e)); }();
    return m;
  }

  // Needs the balances tab loaded, since it clicks the person's row. The sheet is looked up from
  // the whole view, and the wait goes on until its balance has arrived, so callers can read
  // solde() at once.
  FicheSoldeConges* ouvrirFiche(Monde& m, EcranConges* e, qint64 personne)
  {
    cliquer(trouver(e, QStringLiteral("ligneSoldes_%1").arg(personne)));
    FicheSoldeConges* f = nullptr;
    [&] { QTRY_VERIFY((f = m.vue->findChild<FicheSoldeConges*>()) && f->solde()); }();
    return f;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    QVERIFY(fuseauFixe);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  void init() { serveur->reinitialiser(); }
  void cleanup() { QCoreApplication::sendPostedEvents(); }

  void carte_data()
  {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<bool>("rouge");
    const QString note =
        QStringLiteral("Droit crédité au 1er janvier. Jours de travail du lundi au samedi, hors dimanches "
                       "et jours fériés. Les jours non pris ne passent pas à l'année suivante.");
    // Without a right or a remainder a sentence replaces the figure, and no zero lines are listed
    // under it.
    QTest::newRow("no right, nothing taken")
        << QByteArray(R"({"annee": 2026})")
        << QStringList{"congé payé 2026", "Droit annuel pas encore réglé par la direction.", note} << false;
    // The 2 pending days are enough to bring out the figures, and the approved line then comes
    // with them even at 0.
    QTest::newRow("no right, pending days")
        << QByteArray(R"({"annee": 2026, "approuves": 0, "en_attente": 2})")
        << QStringList{"congé payé 2026",
                       "Droit annuel pas encore réglé par la direction.",
                       "Approuvés (pris ou à venir)",
                       "0 jour",
                       "En attente de réponse",
                       "2 jours",
                       note}
        << false;
    // 20 - 22 gives -2, the one case in this table where the remainder is red. The approved line
    // stays although the JSON has no such field, while the absent pending days give no line.
    QTest::newRow("negative remainder")
        << QByteArray(R"({"annee": 2026, "droit": 20, "corrections": -22, "restant": -2})")
        << QStringList{"congé payé 2026",
                       "-2 jours restants",
                       "Droit annuel",
                       "20 jours",
                       "Corrections",
                       "-22 jours",
                       "Approuvés (pris ou à venir)",
                       "0 jour",
                       note}
        << true;
    // A remainder exists here without a right, so the figure is shown and only the right's line
    // says it is not set. A positive correction carries its plus sign, and 0.5 is written with a
    // comma and a singular noun.
    QTest::newRow("corrections without right")
        << QByteArray(R"({"annee": 2026, "corrections": 1, "restant": 1, "en_attente": 0.5})")
        << QStringList{"congé payé 2026",
                       "1 jour restant",
                       "Droit annuel",
                       "non réglé",
                       "Corrections",
                       "+1 jour",
                       "Approuvés (pris ou à venir)",
                       "0 jour",
                       "En attente de réponse",
                       "0,5 jour",
                       note}
        << false;
    // 3 - 3 leaves 0, which is a real remainder and not a missing one: it is shown as a figure, in
    // the singular and not in red.
    QTest::newRow("nothing left") << QByteArray(
                                         R"({"annee": 2026, "droit": 3, "approuves": 3, "restant": 0})")
                                  << QStringList{"congé payé 2026",
                                                 "0 jour restant",
                                                 "Droit annuel",
                                                 "3 jours",
                                                 "Approuvés (pris ou à venir)",
                                                 "3 jours",
                                                 note}
                                  << false;
  }
  void carte()
  {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, lignes);
    QFETCH(bool, rouge);
    FenetreTest fenetre({500, 400});
    auto* c = new CarteSolde(soldeDe(json));
    fenetre.poser(c);
    QVERIFY(fenetre.montrer());
    QCOMPARE(c->lignes(), lignes);
    // The first two rows have no remainder and so no such label; for them the comparison of lines
    // above is the whole check.
    if (auto* restant = c->findChild<QLabel*>(QStringLiteral("restant")))
      QCOMPARE(restant->styleSheet().contains(QLatin1String("#b42318")), rouge);
    QVERIFY(!c->findChild<QWidget*>(QStringLiteral("anneePrecedente")));
  }

  void lignesDuTableau_data()
  {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("figure");
    // With no remainder the figure is a dash and not 0, and pending days at zero are left out of
    // the detail.
    QTest::newRow("right to set") << QByteArray(R"({"annee": 2026, "approuves": 1.5})")
                                  << "droit à régler · approuvés 1,5"
                                  << "—";
    // 22 + 1.5 - 3 = 20.5: the 2 pending days are listed but not taken off the remainder.
    QTest::newRow("everything")
        << QByteArray(
               R"({"annee": 2026, "droit": 22, "corrections": 1.5, "approuves": 3, "en_attente": 2, "restant": 20.5})")
        << "droit 22 · corrections +1,5 · approuvés 3 · en attente 2"
        << "20,5 jours";
    // A right of 0 counts as set, so the text says "droit 0" and not that it is still to be set; 0
    // - 3 gives -3.
    QTest::newRow("negative") << QByteArray(
                                     R"({"annee": 2026, "droit": 0, "corrections": -3, "restant": -3})")
                              << "droit 0 · corrections -3 · approuvés 0"
                              << "-3 jours";
    QTest::newRow("one day") << QByteArray(R"({"annee": 2026, "droit": 1, "restant": 1})")
                             << "droit 1 · approuvés 0"
                             << "1 jour";
  }
  void lignesDuTableau()
  {
    QFETCH(QByteArray, json);
    QFETCH(QString, detail);
    QFETCH(QString, figure);
    // Both texts come from static functions of the balance, so neither a table nor a server is
    // needed.
    QCOMPARE(SoldesConges::detail(soldeDe(json)), detail);
    QCOMPARE(SoldesConges::figure(soldeDe(json)), figure);
  }

  void ficheEtDroit()
  {
    EcranConges* e = nullptr;
    auto m = ouvrirSoldes(e);
    QVERIFY(trouver<QLabel>(trouver(e, QStringLiteral("ligneSoldes_5002")), QStringLiteral("figureSolde"))
                ->styleSheet()
                .contains(QLatin1String("#b42318")));
    FicheSoldeConges* f = ouvrirFiche(*m, e, 5001);
    // This right dates from last year and still applies, which is why the sheet names the year it
    // was set in.
    QCOMPARE(trouver<QLabel>(f, QStringLiteral("droitRegleEn"))->text(),
             QStringLiteral("Droit réglé en %1, valable pour les années suivantes.").arg(annee - 1));
    QCOMPARE(trouver<QAbstractButton>(f, QStringLiteral("reglerDroit"))->text(),
             QStringLiteral("Changer le droit annuel"));
    QCOMPARE(
        trouver<QLabel>(trouver(f, QStringLiteral("correction_0")), QStringLiteral("libelleSolde"))->text(),
        QStringLiteral("Congés pris avant l’application · Salma Ben Ameur, 15/01/%1").arg(annee));
    QCOMPARE(f->findChildren<CarteConge*>().size(), 5);
    capturer(m->vue.get(), QStringLiteral("conges_fiche_bureau"));

    cliquer(trouver(f, QStringLiteral("reglerDroit")));
    QWidget* droit = nullptr;
    QTRY_VERIFY((droit = m->vue->findChild<QWidget*>(QStringLiteral("FormulaireDroit"))));
    auto* jours = trouver<ChampNombre>(droit, QStringLiteral("joursDroit"));
    QCOMPARE(jours->texte(), QStringLiteral("22"));
    QCOMPARE(trouver<QLabel>(droit, QStringLiteral("titreFormulaire"))->text(),
             QStringLiteral("Droit annuel · Rania Mansour"));
    // Taken before the first submission, so that the checks below count only what the form causes
    // and not the requests that opened the sheet.
    const std::size_t debut = serveur->requetes().size();
    jours->definirTexte(QStringLiteral("-1"));
    cliquer(trouver(droit, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Indiquez le nombre de jours par an."));
    jours->definirTexte(QStringLiteral("abc"));
    cliquer(trouver(droit, QStringLiteral("soumettre")));
    // One check covers both refused entries, -1 and abc: neither may reach the server.
    QVERIFY(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("/droit/"), debut).empty());
    // Zero is a valid right, unlike a negative number, and the spaces around it are ignored.
    jours->definirTexte(QStringLiteral(" 0 "));
    cliquer(trouver(droit, QStringLiteral("soumettre")));
    QTRY_VERIFY(!m->vue->findChild<QWidget*>(QStringLiteral("FormulaireDroit")));
    // The current year is sent, not the year of the old right, and the whole body is compared as
    // text, so the key order and the 0.0 count.
    QCOMPARE(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/soldes/5001/droit/"), debut)
                 .at(0)
                 .corps,
             QStringLiteral(R"({"annee":%1,"jours":0.0})").arg(annee).toUtf8());
    // The answered balance replaces the shown one without a reload; the right is now of this year.
    QTRY_COMPARE(f->solde()->droit, std::optional<double>(0));
    QVERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/5001/"), debut).empty());
    QTRY_VERIFY(!trouver(f, QStringLiteral("droitRegleEn")));
  }

  void corrections_data()
  {
    QTest::addColumn<bool>("ajouter");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<QByteArray>("jours");
    // The user types a positive number and the chosen direction gives the sign: 2,5 to remove is
    // sent as -2.5, and the decimal comma becomes a point.
    QTest::newRow("remove 2,5") << false << "2,5" << QByteArray("-2.5");
    QTest::newRow("add 1") << true << "1" << QByteArray("1.0");
  }
  void corrections()
  {
    QFETCH(bool, ajouter);
    QFETCH(QString, saisi);
    QFETCH(QByteArray, jours);
    EcranConges* e = nullptr;
    auto m = ouvrirSoldes(e);
    FicheSoldeConges* f = ouvrirFiche(*m, e, 5004);
    cliquer(trouver(f, QStringLiteral("corrigerSolde")));
    QWidget* c = nullptr;
    QTRY_VERIFY((c = m->vue->findChild<QWidget*>(QStringLiteral("FormulaireCorrection"))));
    auto* champJours = trouver<ChampNombre>(c, QStringLiteral("joursCorrection"));
    auto* motif = trouver<ChampTexte>(c, QStringLiteral("motifCorrection"));
    // Removing days is the direction selected at first, and the suggested reason goes with it;
    // choosing the other direction below changes the suggestion.
    QCOMPARE(motif->ligne()->placeholderText(), QStringLiteral("Congés pris avant l’application"));
    if (ajouter) {
      cliquer(trouver<BoutonsChoixBase>(c, QStringLiteral("sensCorrection"))->puce(1));
      QCOMPARE(motif->ligne()->placeholderText(), QStringLiteral("Jour accordé"));
    }
    const std::size_t debut = serveur->requetes().size();
    // Zero is refused here, though it is allowed for the yearly right. The days are checked before
    // the reason, so this message comes first even though both fields are wrong.
    champJours->definirTexte(QStringLiteral("0"));
    cliquer(trouver(c, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Indiquez le nombre de jours."));
    champJours->definirTexte(saisi);
    cliquer(trouver(c, QStringLiteral("soumettre")));
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Le motif est obligatoire."));
    QVERIFY(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("/corrections/"), debut).empty());
    ecrire(motif, QStringLiteral(" Reprise "));
    // The counter includes the spaces, 1 + 7 + 1 = 9, while the body sent below holds the trimmed
    // reason of 7 letters.
    QCOMPARE(motif->aide()->text(), QStringLiteral("9/200"));
    cliquer(trouver(c, QStringLiteral("soumettre")));
    QTRY_VERIFY(!m->vue->findChild<QWidget*>(QStringLiteral("FormulaireCorrection")));
    QCOMPARE(
        requetes(*serveur, QStringLiteral("POST"), QStringLiteral("conges/soldes/5004/corrections/"), debut)
            .at(0)
            .corps,
        QStringLiteral(R"({"annee":%1,"jours":%2,"motif":"Reprise"})")
            .arg(annee)
            .arg(QString::fromLatin1(jours))
            .toUtf8());
    // The sheet in hand takes in the new correction without being closed and opened again.
    QTRY_COMPARE(f->solde()->corrections_detail.size(), qsizetype(1));
    // Only the part before the first separator is compared, which leaves out what follows the
    // reason, such as an author and a date.
    QCOMPARE(trouver<QLabel>(trouver(f, QStringLiteral("correction_0")), QStringLiteral("libelleSolde"))
                 ->text()
                 .section(QStringLiteral(" · "), 0, 0),
             QStringLiteral("Reprise"));
  }

  void correctionSansAuteurEtDroitDeLAnnee()
  {
    EcranConges* e = nullptr;
    auto m = ouvrirSoldes(e);
    FicheSoldeConges* f = ouvrirFiche(*m, e, 5002);
    // Without an author the label ends after the reason, with no separator left hanging.
    QCOMPARE(
        trouver<QLabel>(trouver(f, QStringLiteral("correction_0")), QStringLiteral("libelleSolde"))->text(),
        QStringLiteral("Congés pris avant l’application"));
    QCOMPARE(trouver<QLabel>(f->findChild<CarteSolde*>(), QStringLiteral("restant"))->text(),
             QStringLiteral("-2 jours restants"));
    cliquer(trouver(f, QStringLiteral("fermerFiche")));
    // ouvrirFiche takes the first sheet it finds, so the old one must be gone before another is
    // opened, or it would be returned in its place.
    QTRY_VERIFY(!m->vue->findChild<FicheSoldeConges*>());
    f = ouvrirFiche(*m, e, 5003);
    // The line about the year appears for a right carried over from an earlier year, as for 5001,
    // and must be absent here.
    QVERIFY(!trouver(f, QStringLiteral("droitRegleEn")));
  }

  void fermerEtSaisir()
  {
    EcranConges* e = nullptr;
    auto m = ouvrirSoldes(e, {420, 820});
    FicheSoldeConges* f = ouvrirFiche(*m, e, 5001);
    capturer(m->vue.get(), QStringLiteral("conges_fiche_etroit"));
    std::size_t debut = serveur->requetes().size();
    cliquer(trouver(f, QStringLiteral("fermerFiche")));
    // Closing the sheet refreshes what lies behind it: the list of balances and the balance of
    // person 1 are each asked for once.
    QTRY_COMPARE(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/"), debut).size(),
                 std::size_t(1));
    QCOMPARE(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/soldes/1/"), debut).size(),
             std::size_t(1));
    // A plain close must not lead to the leave form, which only the sheet's other button opens.
    QVERIFY(!m->vue->findChild<FormulaireConge*>());
    // Waits for both the old sheet to go and the reload to end, because the next step clicks a row
    // of the reloaded list.
    QTRY_VERIFY(!m->vue->findChild<FicheSoldeConges*>() && charge(e));
    f = ouvrirFiche(*m, e, 5001);
    // Taken again after the second opening, so the reload caused by closing is not counted below.
    debut = serveur->requetes().size();
    cliquer(trouver(f, QStringLiteral("saisirConge")));
    FormulaireConge* formulaire = nullptr;
    // The form may exist before its person field does, and the checks below read that field.
    QTRY_VERIFY((formulaire = m->vue->findChild<FormulaireConge*>()) && formulaire->champPour());
    QVERIFY(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/a-approuver/"), debut).size() ==
            1);
    QCOMPARE(formulaire->personne(), std::optional<qint64>(5001));
    // The person's id is set as soon as the field is there, but the name may show only later,
    // hence a waiting check here and a direct one above.
    QTRY_COMPARE(formulaire->champPour()->liste()->currentText(), QStringLiteral("Rania Mansour"));
    capturer(m->vue.get(), QStringLiteral("conges_formulaire_etroit"));
  }
};

QTEST_MAIN(TestSoldesConges)
#include "test_soldes_conges.moc"
