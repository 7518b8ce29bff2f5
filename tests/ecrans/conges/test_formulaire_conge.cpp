// The leave form over the local server: its texts, the period rules, the server's count with only
// the latest answer shown, the person list, and saving with its checks and failures.
#include "banc_conges.h"
#include "outils/horloge.h"
#include "support/fin_requetes.h"

using namespace banc;

namespace {

// The leave is read from JSON text rather than filled field by field, so a test can leave out a
// key, such as the person, and see how the form copes with the gap.
Conge congeDe(const QByteArray& texte)
{
  return Conge::json(json::Document::analyser(texte).racine());
}

} // namespace

// One server serves the whole class, while a test that needs a window makes its own Monde. That
// Monde is a local of the test, so it is destroyed before cleanup() runs.
class TestFormulaireConge : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;
  const int annee = horloge::aujourdhui().year();

  // The session's start is awaited before the login, so the two never overlap. The caller must
  // keep the returned Monde for as long as it uses a form found in its view.
  std::unique_ptr<Monde> connecter(const QString& compte)
  {
    auto m = std::make_unique<Monde>(serveur->adresse());
    m->vue->resize(900, 800); // no home leave tab: its requests stay out of the log
    attendre(m->session.demarrer());
    m->connecter(compte);
    return m;
  }

  // With neither argument the form opens on a blank request; a person preselects whom the leave is
  // for, and a leave opens it for editing. The returned pointer is not owned by the caller.
  FormulaireConge* ouvrir(Monde& m, std::optional<Personne> pour = std::nullopt,
                          std::optional<Conge> conge = std::nullopt)
  {
    // Both values are captured by copy, so the builder does not depend on this call's parameters,
    // however late it is run.
    const std::function<QWidget*(QWidget*)> constructeur = [pour, conge](QWidget* parent) -> QWidget* {
      return new FormulaireConge(pour, conge, parent);
    };
    // The follower is kept in the member because the form's result comes long after this call:
    // tests read it once they have saved.
    suivi_ = suivre(afficherFormulaire<Conge>(m.vue.get(), constructeur, true));
    FormulaireConge* f = nullptr;
    // QTRY_VERIFY leaves its function with a bare return, which would not compile in one that
    // returns a pointer, hence the lambda. On a timeout only the lambda is left, and the caller
    // receives null.
    [&] { QTRY_VERIFY((f = m.vue->findChild<FormulaireConge*>())); }();
    return f;
  }

  // The field's signal is emitted directly instead of working through its calendar, and nullopt
  // stands for a cleared field. Handlers run during the call, so field values can be compared
  // right after it, whereas the count needs a wait.
  void choisirDebut(FormulaireConge* f, std::optional<QDate> d)
  {
    Q_EMIT trouver<ChampDate>(f, QStringLiteral("premierJour"))
        ->change(d ? std::optional(jour(*d)) : std::nullopt);
  }
  void choisirFin(FormulaireConge* f, std::optional<QDate> d)
  {
    Q_EMIT trouver<ChampDate>(f, QStringLiteral("dernierJour"))
        ->change(d ? std::optional(jour(*d)) : std::nullopt);
  }
  // The field's value carries a time as well, so it is cut down to its day before comparing. An
  // empty field gives nullopt.
  std::optional<QDate> valeur(FormulaireConge* f, const char* champ)
  {
    const auto& v = trouver<ChampDate>(f, QString::fromLatin1(champ))->valeur();
    return v ? std::optional(v->date()) : std::nullopt;
  }

  // Two levels of optional are read here: the outer one stays empty while the form is open, and
  // the inner one holds the saved leave.
  Suivi<Conge> suivi_;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(preparerTheme());
    // The time zone is only checked here, not set. Days are turned into field values and back, so
    // the tests need the same zone on every machine.
    QVERIFY(fuseauFixe);
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Paris"));
    // Set before any widget is built, so that whatever is formatted through the default locale
    // does not follow the machine's settings.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
    dureeNomAppareil() = 300;
  }
  // Qt Test calls this before each data row too, not just before each function, so a row cannot
  // inherit what an earlier one scripted or saved.
  void init() { serveur->reinitialiser(); }
  void cleanup()
  {
    // This also runs after a failed test. The follower goes first, then events still posted are
    // delivered here rather than during the next test.
    suivi_.reset();
    QCoreApplication::sendPostedEvents();
  }

  // An empty leave means creation. The user in textes() has id 7, so a leave whose person is 7 is
  // their own and one whose person is 9 is someone else's.
  void textes_data()
  {
    QTest::addColumn<bool>("approbateur");
    QTest::addColumn<QByteArray>("conge");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("sousTitre");
    QTest::addColumn<QString>("soumission");
    const QString modif = QStringLiteral("Enregistrer la modification");
    QTest::newRow("approver creates") << true << QByteArray() << "Saisir un congé"
                                      << "Enregistré approuvé ; la personne concernée est prévenue."
                                      << "Enregistrer le congé";
    QTest::newRow("user creates") << false << QByteArray() << "Demander un congé"
                                  << "La direction est prévenue et vous répond dans l’application."
                                  << "Envoyer la demande";
    QTest::newRow("approver, someone else's")
        << true << QByteArray(R"({"id": 1, "personne": {"id": 9, "nom": "Omar"}, "statut": "approuve"})")
        << "Modifier le congé de Omar"
        << "Le congé garde son état ; la personne est prévenue." << modif;
    // A leave without a person does not count as the user's own, so the title keeps its "de " with
    // nothing behind it. The trailing space is part of the comparison.
    QTest::newRow("approver, no person")
        << true << QByteArray(R"({"id": 1, "statut": "approuve"})") << "Modifier le congé de "
        << "Le congé garde son état ; la personne est prévenue." << modif;
    QTest::newRow("approver, own") << true
                                   << QByteArray(R"({"id": 1, "personne": {"id": 7}, "statut": "approuve"})")
                                   << "Modifier le congé"
                                   << "Le congé garde son état." << modif;
    // The leave's state changes the subtitle for a user without the approval right: editing an
    // approved leave sends it back to pending, while a pending one simply stays so.
    QTest::newRow("user, approved")
        << false << QByteArray(R"({"id": 1, "personne": {"id": 7}, "statut": "approuve"})")
        << "Modifier le congé"
        << "Modifié, le congé repasse en attente : la direction devra l’approuver de nouveau." << modif;
    QTest::newRow("user, pending") << false
                                   << QByteArray(
                                          R"({"id": 1, "personne": {"id": 7}, "statut": "en_attente"})")
                                   << "Modifier le congé"
                                   << "La direction est prévenue de la modification." << modif;
  }
  void textes()
  {
    QFETCH(bool, approbateur);
    QFETCH(QByteArray, conge);
    QFETCH(QString, titre);
    QFETCH(QString, sousTitre);
    QFETCH(QString, soumission);
    Moi moi;
    moi.id = 7;
    // This right is the only difference between the two kinds of user, so a change of text between
    // them comes from it alone.
    if (approbateur)
      moi.droits << QStringLiteral("approuver_conges");
    const std::optional<Conge> c = conge.isEmpty() ? std::nullopt : std::optional(congeDe(conge));
    const FormulaireConge::Textes t = FormulaireConge::textes(moi, c);
    QCOMPARE(t.titre, titre);
    QCOMPARE(t.sousTitre, sousTitre);
    QCOMPARE(t.soumission, soumission);
  }

  void periodeEtDecompte()
  {
    auto m = connecter(QStringLiteral("employe"));
    FormulaireConge* f = ouvrir(*m);
    // The layer takes the form's height.
    QTRY_VERIFY(f->height() > 400);
    QVERIFY(f->texteDecompte().isEmpty());
    // The log's current size marks a starting point: later searches begin there and ignore what
    // the login and the opening sent.
    std::size_t debut = serveur->requetes().size();
    const QDate lundi(2026, 3, 2); // a Monday
    choisirDebut(f, lundi);
    // Choosing a first day while the last is empty copies it there, so a single choice already
    // makes a full period and triggers a count.
    QCOMPARE(valeur(f, "dernierJour"), std::optional(lundi));
    QTRY_COMPARE(f->texteDecompte(),
                 QStringLiteral("1 jour de travail (lundi au samedi, hors dimanches et jours fériés)"));
    auto decomptes = requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/decompte/"), debut);
    QCOMPARE(requete(decomptes.at(0)), QStringLiteral("debut=2026-03-02&fin=2026-03-02"));
    // Monday 2 to Wednesday 4 March is three working days; starting in the afternoon takes off
    // half a day, which gives 2,5.
    choisirFin(f, lundi.addDays(2));
    trouver<QCheckBox>(f, QStringLiteral("apresMidi"))->setChecked(true);
    QTRY_COMPARE(f->texteDecompte(),
                 QStringLiteral("2,5 jours de travail (lundi au samedi, hors dimanches et jours fériés)"));
    // Requests still in flight together may reach the server's log in either order.
    auto queries = [&](std::size_t depuis) {
      QStringList r;
      for (const RequeteRecue& q :
           requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/decompte/"), depuis))
        r << requete(q);
      r.sort();
      return r;
    };
    // Only presence is checked, because the new last day may have sent its own count before the
    // box was ticked.
    QVERIFY(queries(debut).contains(QStringLiteral("debut=2026-03-02&fin=2026-03-04&debut_apres_midi=1")));
    debut = serveur->requetes().size();
    trouver<QCheckBox>(f, QStringLiteral("apresMidi"))->setChecked(false);
    trouver<QCheckBox>(f, QStringLiteral("jusquaMidi"))->setChecked(true);
    // Each box sends its own count, so two are expected: one with neither half day, then one with
    // the noon end. An unticked box adds no parameter to the query.
    QTRY_COMPARE(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/decompte/"), debut).size(),
                 std::size_t(2));
    QCOMPARE(queries(debut),
             (QStringList{"debut=2026-03-02&fin=2026-03-04", "debut=2026-03-02&fin=2026-03-04&fin_midi=1"}));
    // A last day before the first is accepted: the server's count says why it is wrong.
    choisirFin(f, lundi.addDays(-3));
    QCOMPARE(valeur(f, "dernierJour"), std::optional(lundi.addDays(-3)));
    QTRY_COMPARE(f->texteDecompte(), QStringLiteral("Le dernier jour est avant le premier."));
    QVERIFY(trouver<QLabel>(f, QStringLiteral("decompte"))->styleSheet().contains(QLatin1String("#b42318")));
    // A first day after the last moves the last day to it.
    choisirDebut(f, lundi.addDays(1));
    // The last day was 27 February, so choosing 3 March as the first day pulls it forward to 3
    // March.
    QCOMPARE(valeur(f, "dernierJour"), std::optional(lundi.addDays(1)));
    capturer(m->vue.get(), QStringLiteral("conges_formulaire_bureau"));
  }

  // The first count is held for 700 ms and the second is answered at once, so the older answer
  // arrives last. It must not replace the newer text.
  void derniereDemandeSeule()
  {
    auto m = connecter(QStringLiteral("employe"));
    FormulaireConge* f = ouvrir(*m);
    serveur->scripter(json::Ecrit::liste(
        {json::Ecrit::objet({{"chemin", "/api/v1/conges/decompte/"},
                             {"delai", 700},
                             {"json", json::Ecrit::objet({{"texte", "PREMIÈRE"}, {"erreur", ""}})}}),
         json::Ecrit::objet({{"chemin", "/api/v1/conges/decompte/"},
                             {"json", json::Ecrit::objet({{"texte", "SECONDE"}, {"erreur", ""}})}})}));
    choisirDebut(f, QDate(2026, 4, 6));
    QTRY_COMPARE(serveur->etatScript().enCours, 1); // the slow answer goes to the first count
    choisirFin(f, QDate(2026, 4, 8));
    QTRY_VERIFY(f->texteDecompte().startsWith(QLatin1String("SECONDE")));
    // Without this wait the next check could pass simply because the late answer had not arrived
    // yet.
    QVERIFY(attendreReponsesScriptees(*serveur));
    QVERIFY(f->texteDecompte().startsWith(QLatin1String("SECONDE")));
    // Clearing the last day while a count is awaited leaves no count line.
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/conges/decompte/"},
                                                {"delai", 500},
                                                {"json", json::Ecrit::objet({{"texte", "TARDIVE"}})}})}));
    choisirFin(f, QDate(2026, 4, 9));
    // The count must already be held by the server before the day is cleared; otherwise the test
    // would not cover an answer that comes back to an emptied field.
    QTRY_COMPARE(serveur->etatScript().enCours, 1);
    choisirFin(f, std::nullopt);
    QVERIFY(f->texteDecompte().isEmpty());
    QVERIFY(attendreReponsesScriptees(*serveur));
    QVERIFY(f->texteDecompte().isEmpty());
    // A failed count only removes the line.
    serveur->scripter(
        json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/conges/decompte/"}, {"statut", 500}})}));
    choisirFin(f, QDate(2026, 4, 10));
    QVERIFY(attendreReponsesScriptees(*serveur)); // the failure has come and been taken in
    QVERIFY(f->texteDecompte().isEmpty());
    // The failure stays silent: the user gets no message, since the count is only an aid and not
    // something they asked to save.
    QVERIFY(message(m->vue.get()).isEmpty());
  }

  void enregistrerSansDatesPuisRefus()
  {
    auto m = connecter(QStringLiteral("employe"));
    FormulaireConge* f = ouvrir(*m);
    ecrire(trouver<ChampTexte>(f, QStringLiteral("motif")), QStringLiteral("Voyage"));
    const std::size_t debut = serveur->requetes().size();
    cliquer(f->formulaire()->boutonSoumettre());
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Indiquez le premier et le dernier jour du congé."));
    QVERIFY(messageErreur(m->vue.get()));
    // The missing dates are caught in the form itself, so nothing reaches the server.
    QVERIFY(requetes(*serveur, QStringLiteral("POST"), QStringLiteral("/conges/"), debut).empty());
    // This one choice fills the last day too, so the next click passes the date check and is sent.
    choisirDebut(f, QDate(2026, 4, 6));
    serveur->scripter(json::Ecrit::liste(
        {json::Ecrit::objet({{"chemin", "/api/v1/conges/"},
                             {"delai", 400},
                             {"statut", 400},
                             {"json", json::Ecrit::objet({{"detail", "Période déjà demandée."}})}})}));
    cliquer(f->formulaire()->boutonSoumettre());
    // The 400 ms delay leaves time to see both buttons disabled while the save is under way, which
    // prevents a second save or a cancel in the meantime.
    QTRY_VERIFY(!f->formulaire()->boutonSoumettre()->isEnabled());
    QVERIFY(!f->formulaire()->boutonAnnuler()->isEnabled());
    QTRY_COMPARE(message(m->vue.get()), QStringLiteral("Période déjà demandée."));
    QVERIFY(f->formulaire()->boutonSoumettre()->isEnabled() && f->formulaire()->boutonAnnuler()->isEnabled());
    // After a refusal the very same form must still be there with its input, not a fresh one, and
    // the follower must hold no result.
    QVERIFY(m->vue->findChild<FormulaireConge*>() == f);
    QCOMPARE(trouver<ChampTexte>(f, QStringLiteral("motif"))->texte(), QStringLiteral("Voyage"));
    QCOMPARE(valeur(f, "premierJour"), std::optional(QDate(2026, 4, 6)));
    QVERIFY(!suivi_->has_value());
    // Saving again closes the form with the saved leave.
    cliquer(f->formulaire()->boutonSoumettre());
    // The scripted refusal served once, so this second save gets the server's ordinary answer.
    QTRY_VERIFY(suivi_->has_value());
    QVERIFY(suivi_->value().has_value());
    QCOMPARE(suivi_->value()->statut, QStringLiteral("en_attente"));
  }

  // The expected first entries are compared with only the start of the list, so an empty list
  // there checks nothing about the order. Id 1 is the logged-in user.
  void listePour_data()
  {
    QTest::addColumn<bool>("equipeEchoue");
    QTest::addColumn<qint64>("pour");
    QTest::addColumn<QStringList>("premiers");
    QTest::addColumn<QString>("choisi");
    QTest::newRow("colleague outside the staff list")
        << false << qint64(5999) << QStringList{"Invité Externe"} << "Invité Externe";
    QTest::newRow("oneself") << false << qint64(1) << QStringList{} << "Salma Ben Ameur (moi)";
    QTest::newRow("staff list fails")
        << true << qint64(5999) << QStringList{"Salma Ben Ameur (moi)", "Invité Externe"} << "Invité Externe";
  }
  void listePour()
  {
    QFETCH(bool, equipeEchoue);
    QFETCH(qint64, pour);
    QFETCH(QStringList, premiers);
    QFETCH(QString, choisi);
    // Scripted before the login, so the failure is in place whenever the staff list is first asked
    // for.
    if (equipeEchoue)
      serveur->scripter(
          json::Ecrit::liste({json::Ecrit::objet({{"chemin", "/api/v1/equipe/"}, {"statut", 500}})}));
    auto m = connecter(QStringLiteral("demo"));
    const Personne p{
        pour, pour == 1 ? QStringLiteral("Salma Ben Ameur") : QStringLiteral("Invité Externe"), {}, {}};
    FormulaireConge* f = ouvrir(*m, p);
    QVERIFY(f->champPour());
    // Without the staff list there are only two entries, the user and the chosen person, so more
    // than three shows that the list has arrived.
    if (!equipeEchoue)
      QTRY_VERIFY(f->champPour()->entrees().size() > 3);
    else
      QVERIFY(attendreReponsesScriptees(*serveur)); // the failed list has come and been taken in
    QStringList textes;
    int moi = 0;
    for (const auto& [v, t] : f->champPour()->entrees()) {
      textes << t;
      moi += t.endsWith(QLatin1String(" (moi)"));
    }
    // The user's own entry comes first only when the staff list lacks it.
    QCOMPARE(textes.mid(0, premiers.size()), premiers);
    // The user must appear exactly once, whether the entry came from the staff list or was added
    // by the form.
    QCOMPARE(moi, 1);
    QCOMPARE(f->champPour()->liste()->currentText(), choisi);
    if (equipeEchoue)
      QCOMPARE(textes.size(), 2);
  }

  void modifierUnCongeAuTypeInconnu()
  {
    auto m = connecter(QStringLiteral("employe"));
    const Conge c =
        congeDe(R"({"id": 5102, "personne": {"id": 5001, "nom": "Rania Mansour"}, "type": "formation",
        "debut": "2026-07-20", "fin": "2026-07-24", "fin_midi": true, "statut": "en_attente", "motif": "Mariage"})");
    // Taken before the form opens, because opening it on an existing leave asks for a count that
    // must be included below.
    const std::size_t debut = serveur->requetes().size();
    FormulaireConge* f = ouvrir(*m, std::nullopt, c);
    QVERIFY(!f->champPour());
    auto* types = trouver<BoutonsChoixBase>(f, QStringLiteral("typesConge"));
    // The type "formation" matches none of the buttons, so none may look chosen; picking one by
    // default would change the leave unnoticed.
    for (int i = 0; i < types->nombre(); ++i)
      QCOMPARE(types->puce(i)->property("choisi").toBool(), false);
    QVERIFY(trouver<QCheckBox>(f, QStringLiteral("jusquaMidi"))->isChecked());
    QTRY_COMPARE(requetes(*serveur, QStringLiteral("GET"), QStringLiteral("conges/decompte/"), debut).size(),
                 std::size_t(1));
    cliquer(types->puce(1));
    trouver<ChampTexte>(f, QStringLiteral("motif"))->definirTexte(QString());
    cliquer(f->formulaire()->boutonSoumettre());
    QTRY_VERIFY(suivi_->has_value());
    // The body is compared byte for byte, key order included. Unlike the count's query, it sends
    // half days that are false, and an emptied reason goes as "" so that the old one is replaced.
    // The leave's id appears only in the path.
    QCOMPARE(
        requetes(*serveur, QStringLiteral("PATCH"), QStringLiteral("conges/5102/"), debut).at(0).corps,
        QByteArray(
            R"({"type":"maladie","debut":"2026-07-20","debut_apres_midi":false,"fin":"2026-07-24","fin_midi":true,"motif":""})"));
  }
};

// The class declares Q_OBJECT inside a .cpp file, so its moc code has to be included here, after
// the class.
QTEST_MAIN(TestFormulaireConge)
#include "test_formulaire_conge.moc"
