// Leave: the request and its half-day rules in local time, balances, the day count and the
// planning. The zone is pinned to one whose summer time once started at midnight.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

namespace {

// Builds the smallest leave the tests need, with id 1 and the two half-day flags. A null bound
// leaves its key out altogether, while a text such as "x" is passed on, so a missing date and an
// unreadable one can both be tested. The texts are inserted without escaping and must not contain
// quotes.
Conge _conge(const char* debut, const char* fin, bool apresMidi = false, bool midi = false)
{
  QByteArray texte = "{\"id\": 1";
  if (debut)
    texte += ", \"debut\": \"" + QByteArray(debut) + "\"";
  if (fin)
    texte += ", \"fin\": \"" + QByteArray(fin) + "\"";
  texte += ", \"debut_apres_midi\": " + QByteArray(apresMidi ? "true" : "false");
  texte += ", \"fin_midi\": " + QByteArray(midi ? "true" : "false") + "}";
  return lireJson(texte, Conge::json);
}

} // namespace

// Checks that leave data is read correctly and that a leave answers two different questions about
// a moment. couvre() says whether the person is away at that moment and takes the half-day flags
// into account; touche() looks at the calendar days alone. The rule tests build their leaves with
// _conge() and compare against moments made with local(), so they depend on the zone set in
// initTestCase(). The reading tests use larger JSON samples, in which odd values must fall back to
// a default or throw.
class TestModelesConge : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // This must run before any date is read, since a date without a time is taken as local.
  // jourSansMinuit() also needs this very zone: another one would have a midnight on the day it
  // tests.
  void initTestCase() { fixerFuseau("America/Sao_Paulo"); }

  void conge()
  {
    // One full leave that also carries wrong types in its last fields, such as a number for
    // demande_le or a list for annule_le. The read must still succeed, so those fields must not be
    // checked strictly.
    const Conge c = lireJson(R"({
      "id": 70, "personne": {"id": 7, "nom": "Sami B.", "role": "poseur"}, "type": "conge_paye",
      "type_libelle": "Congé payé", "debut": "2026-03-02", "fin": "2026-03-04", "debut_apres_midi": true,
      "fin_midi": "true", "periode": "du lundi 2 après-midi au mercredi 4 mars", "jours": "2.5",
      "motif": "Famille", "statut": "approuve", "statut_libelle": "Approuvé",
      "decide_par": {"id": 2, "nom": "Karim S."}, "reponse": "Bon repos", "annule_par": null,
      "motif_annulation": "", "peut_annuler": true, "peut_modifier": false,
      "modifications": [{"le": "2026-02-20T10:00:00Z", "par": "Karim S.", "avant": "du 1er au 3", "apres": "x"}],
      "travaux_concernes": [{"id": 812, "reference": "TR-812", "titre": "Vitrines", "quoi": "pose",
                             "quand": "mardi 3", "role": "poseur", "client": "Société"}],
      "solde_apres": {"2026": null, "2027": "4.5", "2028": 10, "2029": "beaucoup"},
      "collegues_absents": [{"id": 71, "personne": {"id": 8, "nom": "Ali"}, "statut": "en_attente"}],
      "decompte": {"x": 1}, "jours_par_annee": [1], "demande_par": "n’importe", "demande_le": 5,
      "decide_le": {}, "annule_le": [], "modifie_par": 3, "modifie_le": true})",
                             Conge::json);
    QCOMPARE(c.id, 70);
    QCOMPARE(c.personne->role, QStringLiteral("poseur"));
    // Type and label are optionals, so an absent type can be told from an empty one;
    // congeParDefaut() covers the absent case.
    QCOMPARE(c.type, std::optional<QString>(QStringLiteral("conge_paye")));
    QCOMPARE(c.type_libelle, std::optional<QString>(QStringLiteral("Congé payé")));
    QCOMPARE(*c.debut, local(2026, 3, 2));
    QCOMPARE(*c.fin, local(2026, 3, 4));
    QVERIFY(c.debut_apres_midi);
    // The JSON holds the text "true", not the boolean. It counts as false and does not throw, so a
    // flag is set by a real JSON true.
    QVERIFY(!c.fin_midi);
    QCOMPARE(c.periode, QStringLiteral("du lundi 2 après-midi au mercredi 4 mars"));
    // Day counts may come as text: "2.5" reads as the number 2.5.
    QCOMPARE(c.jours, 2.5);
    QCOMPARE(c.motif, QStringLiteral("Famille"));
    QVERIFY(c.approuve());
    QVERIFY(!c.enAttente());
    QCOMPARE(c.statut_libelle, QStringLiteral("Approuvé"));
    QCOMPARE(c.decide_par->id, 2);
    QCOMPARE(c.reponse, QStringLiteral("Bon repos"));
    QVERIFY(!c.annule_par);
    QVERIFY(c.peut_annuler);
    QVERIFY(!c.peut_modifier);
    QCOMPARE(c.modifications.size(), 1);
    QCOMPARE(*c.modifications[0].le, utc(2026, 2, 20, 10));
    QCOMPARE(c.modifications[0].par, QStringLiteral("Karim S."));
    QCOMPARE(c.modifications[0].avant, QStringLiteral("du 1er au 3"));
    QCOMPARE(c.travaux_concernes.size(), 1);
    const TravailConcerne& t = c.travaux_concernes[0];
    QCOMPARE(t.id, 812);
    QCOMPARE(t.reference, QStringLiteral("TR-812"));
    QCOMPARE(t.titre, QStringLiteral("Vitrines"));
    QCOMPARE(t.quoi, QStringLiteral("pose"));
    QCOMPARE(t.quand, QStringLiteral("mardi 3"));
    QCOMPARE(t.role, QStringLiteral("poseur"));
    // The four years show each case: null and "beaucoup" keep their entry but without a value,
    // "4.5" is converted from text, and the integer 10 becomes 10.0. An unreadable balance
    // therefore does not remove its year, and the entries follow the order of the document.
    QCOMPARE(c.solde_apres.size(), 4);
    QCOMPARE(c.solde_apres.entrees[0].first, QStringLiteral("2026"));
    QVERIFY(!c.solde_apres.entrees[0].second);
    QCOMPARE(c.solde_apres.entrees[1].first, QStringLiteral("2027"));
    QCOMPARE(*c.solde_apres.entrees[1].second, 4.5);
    QCOMPARE(*c.solde_apres.entrees[2].second, 10.0);
    QVERIFY(!c.solde_apres.entrees[3].second);
    QCOMPARE(c.collegues_absents.size(), 1);
    // An absent colleague's entry is itself a leave, with its own person and status, although it
    // gives no dates here.
    QCOMPARE(c.collegues_absents[0].personne->nom, QStringLiteral("Ali"));
    QVERIFY(c.collegues_absents[0].enAttente());
  }

  // One bad value deep inside a list is enough to refuse the whole leave: the colleague, job and
  // change rows have a valid outer id and fail on the nested item alone.
  void congeEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("sans id") << QByteArray(R"({"statut": "approuve"})");
    QTest::newRow("type en nombre") << QByteArray(R"({"id": 1, "type": 1})");
    QTest::newRow("motif en liste") << QByteArray(R"({"id": 1, "motif": []})");
    QTest::newRow("collègue sans id") << QByteArray(R"({"id": 1, "collegues_absents": [{"statut": "x"}]})");
    QTest::newRow("travail concerné sans id")
        << QByteArray(R"({"id": 1, "travaux_concernes": [{"titre": "x"}]})");
    QTest::newRow("client du travail en nombre")
        << QByteArray(R"({"id": 1, "travaux_concernes": [{"id": 2, "client": 3}]})");
    QTest::newRow("modification à « après » nombre")
        << QByteArray(R"({"id": 1, "modifications": [{"apres": 1}]})");
  }
  void congeEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, Conge::json));
  }

  void congeParDefaut()
  {
    // These wrong values are tolerated where those of congeEchecs_data() are not: a list in place
    // of the balance map reads as empty, and a date that cannot be parsed reads as no date.
    const Conge c = lireJson(R"({"id": 1, "solde_apres": [1], "debut": "lundi"})", Conge::json);
    QVERIFY(!c.type);
    QVERIFY(!c.debut);
    QCOMPARE(c.jours, 0.0);
    QVERIFY(c.solde_apres.isEmpty());
    QVERIFY(!c.peut_annuler);
  }

  // A leave from Monday 2 to Wednesday 4 March 2026.
  void couvre_data()
  {
    QTest::addColumn<bool>("apresMidi");
    QTest::addColumn<bool>("midi");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("couvre");
    // Without half-day flags, both halves of the three days are covered. The loop makes six rows,
    // and addRow puts the day number in the row's name so that a failure can be located.
    for (int jour = 2; jour <= 4; ++jour) {
      QTest::addRow("matin du %d", jour) << false << false << local(2026, 3, jour, 9) << true;
      QTest::addRow("après-midi du %d", jour) << false << false << local(2026, 3, jour, 15) << true;
    }
    // The days on either side use the half nearest to the leave: Sunday afternoon and Thursday
    // morning.
    QTest::newRow("dimanche avant") << false << false << local(2026, 3, 1, 15) << false;
    QTest::newRow("jeudi après") << false << false << local(2026, 3, 5, 9) << false;
    // The start is inclusive: 00:00 of the first day already belongs to the leave.
    QTest::newRow("minuit du premier jour") << false << false << local(2026, 3, 2) << true;
    QTest::newRow("instant en UTC, matin local") << false << false << local(2026, 3, 2, 9).toUTC() << true;
    // In this zone 23:00 on the 4th is 02:00 on the 5th in UTC. The moment has to be converted to
    // local time before its day is taken, or the last evening would fall outside the leave.
    QTest::newRow("instant en UTC, mercredi soir local")
        << false << false << local(2026, 3, 4, 23).toUTC() << true;
    // With the afternoon flag the first day starts at 13:00, not at noon. 12:59:59 is still
    // outside and 13:00 exactly is inside.
    QTest::newRow("après-midi : lundi matin") << true << false << local(2026, 3, 2, 9) << false;
    QTest::newRow("après-midi : lundi après-midi") << true << false << local(2026, 3, 2, 15) << true;
    QTest::newRow("après-midi : lundi 12:30") << true << false << local(2026, 3, 2, 12, 30) << false;
    QTest::newRow("après-midi : lundi 12:59:59") << true << false << local(2026, 3, 2, 12, 59, 59) << false;
    QTest::newRow("après-midi : lundi 13:00") << true << false << local(2026, 3, 2, 13) << true;
    QTest::newRow("midi : mercredi matin") << false << true << local(2026, 3, 4, 9) << true;
    // The other flag uses the same limit from the other side: on the last day 12:59 is still
    // covered and 13:00 no longer is. The two halves therefore meet without a gap or an overlap.
    QTest::newRow("midi : mercredi 12:59") << false << true << local(2026, 3, 4, 12, 59) << true;
    QTest::newRow("midi : mercredi 13:00") << false << true << local(2026, 3, 4, 13) << false;
    QTest::newRow("midi : mercredi après-midi") << false << true << local(2026, 3, 4, 15) << false;
    // The flag cuts the last day alone, so the afternoon of a day in the middle stays covered.
    QTest::newRow("midi : mardi après-midi") << false << true << local(2026, 3, 3, 15) << true;
  }
  void couvre()
  {
    QFETCH(bool, apresMidi);
    QFETCH(bool, midi);
    QFETCH(QDateTime, moment);
    QFETCH(bool, couvre);
    QCOMPARE(_conge("2026-03-02", "2026-03-04", apresMidi, midi).couvre(moment), couvre);
  }

  void unJourDeMidiAMidi()
  {
    // With both flags on a single day, the first removes the morning and the second the afternoon,
    // so couvre() is false at 09:00 and at 15:00. touche() ignores the flags and still reports the
    // day, which shows that one cannot stand in for the other.
    const Conge c = _conge("2026-03-03", "2026-03-03", true, true);
    QVERIFY(!c.couvre(local(2026, 3, 3, 9)));
    QVERIFY(!c.couvre(local(2026, 3, 3, 15)));
    QVERIFY(c.touche(local(2026, 3, 3, 9)));
  }

  void bornesManquantes()
  {
    // No end, no start, and a start that cannot be read: in the three cases both methods answer
    // false. A leave lacking a bound is not treated as open-ended.
    for (const Conge& c :
         {_conge("2026-03-02", nullptr), _conge(nullptr, "2026-03-04"), _conge("x", "2026-03-04")}) {
      QVERIFY(!c.couvre(local(2026, 3, 3, 9)));
      QVERIFY(!c.touche(local(2026, 3, 3, 9)));
    }
    // An invalid moment is outside even a complete leave, so a caller may pass an unset date and
    // get false.
    QVERIFY(!_conge("2026-03-02", "2026-03-04").couvre(QDateTime()));
  }

  // Whole calendar days count: the last day is included up to its end, and 00:00 of the next day
  // is already outside.
  void touche_data()
  {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("touche");
    QTest::newRow("premier jour") << local(2026, 3, 2, 9) << true;
    QTest::newRow("dernier jour 23:59") << local(2026, 3, 4, 23, 59) << true;
    QTest::newRow("lendemain 00:00") << local(2026, 3, 5) << false;
    QTest::newRow("veille 23:59") << local(2026, 3, 1, 23, 59) << false;
  }
  void touche()
  {
    QFETCH(QDateTime, moment);
    QFETCH(bool, touche);
    // The half flags play no part.
    QCOMPARE(_conge("2026-03-02", "2026-03-04", true, true).touche(moment), touche);
  }

  // A bound with a time of day is compared as an instant: that whole first day is not covered.
  void borneAvecHeure()
  {
    const Conge c = _conge("2026-03-02T10:00:00", "2026-03-04");
    QVERIFY(!c.couvre(local(2026, 3, 2, 15)));
    // From the second day on, the time given with the start no longer matters.
    QVERIFY(c.couvre(local(2026, 3, 3, 9)));
  }

  // 4 November 2018 had no midnight in São Paulo: the clocks went from 23:59:59 to 01:00. A leave
  // of that day still covers and touches it, and the days around it stay apart.
  void jourSansMinuit_data()
  {
    // The two expected results are listed separately because they differ when the leave starts in
    // the afternoon: the morning is then touched but not covered.
    QTest::addColumn<QByteArray>("debut");
    QTest::addColumn<QByteArray>("fin");
    QTest::addColumn<bool>("apresMidi");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("couvre");
    QTest::addColumn<bool>("touche");
    // The missing day, the one before and the one after serve as bounds, so the skipped midnight
    // is tried as a start, as an end and as both.
    const QByteArray jour = "2018-11-04", veille = "2018-11-03", lendemain = "2018-11-05";
    QTest::newRow("ce jour, matin") << jour << jour << false << local(2018, 11, 4, 9) << true << true;
    QTest::newRow("ce jour, après-midi") << jour << jour << false << local(2018, 11, 4, 15) << true << true;
    // 01:00 is the earliest local time that exists on this day, so it takes the place of the 00:00
    // row in couvre_data().
    QTest::newRow("ce jour, premier instant")
        << jour << jour << false << local(2018, 11, 4, 1) << true << true;
    QTest::newRow("ce jour, dernier instant")
        << jour << jour << false << local(2018, 11, 4, 23, 59, 59) << true << true;
    // The 13:00 limit must hold even though the day has only 23 hours. Counting 13 hours from its
    // first instant would give 14:00 instead.
    QTest::newRow("ce jour dès l’après-midi, matin")
        << jour << jour << true << local(2018, 11, 4, 9) << false << true;
    QTest::newRow("ce jour dès l’après-midi, après-midi")
        << jour << jour << true << local(2018, 11, 4, 15) << true << true;
    QTest::newRow("veille seule, ce jour")
        << veille << veille << false << local(2018, 11, 4, 9) << false << false;
    // 23:30 lies half an hour before the jump. It must still belong to the 3rd, and a leave of the
    // 3rd alone must not reach into the 4th, as the row above checks.
    QTest::newRow("veille seule, veille au soir")
        << veille << veille << false << local(2018, 11, 3, 23, 30) << true << true;
    QTest::newRow("lendemain seul, ce jour")
        << lendemain << lendemain << false << local(2018, 11, 4, 15) << false << false;
    QTest::newRow("de ce jour au lendemain, ce jour")
        << jour << lendemain << false << local(2018, 11, 4, 9) << true << true;
    QTest::newRow("de la veille à ce jour, ce jour")
        << veille << jour << false << local(2018, 11, 4, 20) << true << true;
    // The 5th does have a midnight. It is the first instant after the leave and must be outside,
    // even though the last day was an hour short.
    QTest::newRow("de la veille à ce jour, lendemain")
        << veille << jour << false << local(2018, 11, 5, 0) << false << false;
  }
  void jourSansMinuit()
  {
    // Without the clock change in the zone data this day would have an ordinary midnight and the
    // rows would prove nothing, so they are skipped rather than passed.
    if (!minuitSaute())
      QSKIP("the zone database of this system does not know São Paulo's 2018 summer time");
    QFETCH(QByteArray, debut);
    QFETCH(QByteArray, fin);
    QFETCH(bool, apresMidi);
    QFETCH(QDateTime, moment);
    QFETCH(bool, couvre);
    QFETCH(bool, touche);
    // An invalid moment gives false from couvre(), as bornesManquantes() shows, so the rows
    // expecting false could pass for the wrong reason. This check rules that out.
    QVERIFY(moment.isValid());
    const Conge c = _conge(debut.constData(), fin.constData(), apresMidi);
    // Both bounds must be usable dates even when the text names the day whose 00:00 does not
    // exist. Testing them first also shows whether a failure comes from reading or from the
    // comparison.
    QVERIFY(c.debut->isValid() && c.fin->isValid());
    QCOMPARE(c.couvre(moment), couvre);
    QCOMPARE(c.touche(moment), touche);
  }

  void solde()
  {
    // Amounts are lenient here: the entitlement "24" is converted from text, and the pending "x"
    // becomes 0.0 without an error.
    const SoldeConges s = lireJson(R"({"personne": {"id": 7, "nom": "Sami"}, "annee": 2026, "droit": "24",
                                       "corrections": -1.5, "approuves": 6, "en_attente": "x", "restant": 16.5,
                                       "droit_regle_en": 2024,
                                       "corrections_detail": [{"id": 3, "annee": 2026, "jours": -1.5,
                                                               "motif": "Report", "par": {"id": 2, "nom": "Karim"},
                                                               "le": "2026-01-10"}],
                                       "conges": [{"id": 70}]})",
                                   SoldeConges::json);
    QCOMPARE(s.personne->id, 7);
    QCOMPARE(s.annee, 2026);
    // The entitlement is an optional, unlike the other amounts, so "none set" stays distinct from
    // zero; the empty document below checks this.
    QCOMPARE(*s.droit, 24.0);
    QCOMPARE(s.corrections, -1.5);
    QCOMPARE(s.approuves, 6.0);
    QCOMPARE(s.en_attente, 0.0);
    QCOMPARE(s.restant, 16.5);
    QCOMPARE(s.droit_regle_en, std::optional<qint64>(2024));
    QCOMPARE(s.corrections_detail.size(), 1);
    QCOMPARE(s.corrections_detail[0].jours, -1.5);
    QCOMPARE(s.corrections_detail[0].motif, QStringLiteral("Report"));
    QCOMPARE(s.corrections_detail[0].par->nom, QStringLiteral("Karim"));
    // A date without a time is read as local midnight, not as midnight in UTC.
    QCOMPARE(*s.corrections_detail[0].le, local(2026, 1, 10));
    QCOMPARE(s.conges.size(), 1);
    const SoldeConges vide = lireJson("{}", SoldeConges::json);
    QVERIFY(!vide.droit);
    QCOMPARE(vide.annee, 0);
  }

  // Years are strict integers, in contrast to the amounts in solde(): the text "2026" is refused,
  // and so is 2026.0 despite its whole value.
  void soldeEchecs_data()
  {
    QTest::addColumn<QByteArray>("texte");
    QTest::newRow("année en texte") << QByteArray(R"({"annee": "2026"})");
    QTest::newRow("droit réglé en texte") << QByteArray(R"({"droit_regle_en": "2024"})");
    QTest::newRow("correction sans id") << QByteArray(R"({"corrections_detail": [{"jours": 1}]})");
    QTest::newRow("correction à année décimale")
        << QByteArray(R"({"corrections_detail": [{"id": 1, "annee": 2026.0}]})");
    QTest::newRow("correction à motif nombre")
        << QByteArray(R"({"corrections_detail": [{"id": 1, "motif": 3}]})");
  }
  void soldeEchecs()
  {
    QFETCH(QByteArray, texte);
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(texte, SoldeConges::json));
  }

  void decompte()
  {
    // An odd type for "jours" is no obstacle here, while a number in place of the error text,
    // checked below, makes the read throw.
    const DecompteConge d =
        lireJson(R"({"texte": "2,5 jours", "erreur": "", "jours": "x"})", DecompteConge::json);
    QCOMPARE(d.texte, QStringLiteral("2,5 jours"));
    QVERIFY(d.erreur.isEmpty());
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, lireJson(R"({"erreur": 1})", DecompteConge::json));
  }

  void planning()
  {
    // Of the five days two remain. The one without a date, the one with an unreadable date and the
    // bare 5 are dropped one by one, without failing the rest of the planning.
    const PlanningConges p = lireJson(R"({"du": "2026-02-01",
      "jours": [{"ferie": "x"}, {"date": "pas une date"}, 5, {"date": "2026-02-02", "travaille": true},
                {"date": "2026-02-03", "ferie": "Fête", "travaille": "oui"}],
      "personnes": [{"id": 7, "nom": "Sami", "role_nom": "Poseur"}, "x", {"id": 8}],
      "conges": [{"id": 70, "debut": "2026-02-02", "fin": "2026-02-02"}]})",
                                      PlanningConges::json);
    QCOMPARE(p.jours.size(), 2);
    QCOMPARE(p.jours[0].date, local(2026, 2, 2));
    QVERIFY(p.jours[0].ferie.isEmpty());
    QVERIFY(p.jours[0].travaille);
    QCOMPARE(p.jours[1].ferie, QStringLiteral("Fête"));
    // "oui" is text, not a boolean, so the day counts as not worked.
    QVERIFY(!p.jours[1].travaille);
    QCOMPARE(p.personnes.size(), 2);
    // The person and the role name come from the same JSON object: the id and name are read into
    // the nested person, and role_nom is kept beside it.
    QCOMPARE(p.personnes[0].personne.nom, QStringLiteral("Sami"));
    QCOMPARE(p.personnes[0].role_nom, QStringLiteral("Poseur"));
    QVERIFY(p.personnes[1].role_nom.isEmpty());
    QCOMPARE(p.conges.size(), 1);
    // A planning day is a local midnight, so it can be handed straight to touche() to find the
    // leaves of that column.
    QVERIFY(p.conges[0].touche(p.jours[0].date));
    // The text "x" among the persons was skipped above, but an object without an id is refused.
    // Skipping applies to items that are not objects, not to incomplete persons.
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture,
                             lireJson(R"({"personnes": [{"nom": "Sami"}]})", PlanningConges::json));
    // Wrong containers, an object for the days and a number for the persons, read as empty lists.
    QVERIFY(lireJson(R"({"jours": {}, "personnes": 3})", PlanningConges::json).jours.isEmpty());
  }
};

QTEST_APPLESS_MAIN(TestModelesConge)
#include "test_modeles_conge.moc"
