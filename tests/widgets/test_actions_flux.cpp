// Running flow actions and pausing jobs against the local server's job fixtures: which path an
// action takes, what the input sheet sends, what it shows on a refusal, and the refresh notices.
#include "api/client.h"
#include "api/tenzal.h"
#include "outils/format.h"
#include "outils/horloge.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "support/attente.h"
#include "support/coffre_memoire.h"
#include "support/fenetre_test.h"
#include "support/fin_requetes.h"
#include "support/serveur_test.h"
#include "widgets/actions_flux.h"
#include "widgets/bouton_pause.h"
#include "widgets/communs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Copies out the POST requests the server has recorded whose path contains the given text, in
// recorded order. The match is on a substring: "/transitions/" catches the POST of any flow
// action, while "/transitions/facturer/" keeps to one. An empty result is how the tests show that
// nothing was sent.
std::vector<RequeteRecue> envois(ServeurTest& s, const QString& contient)
{
  std::vector<RequeteRecue> r;
  for (const RequeteRecue& q : s.requetes())
    if (q.methode == QLatin1String("POST") && q.chemin.contains(contient))
      r.push_back(q);
  return r;
}

// The snack bar shown last, or null.
BarreMessage* barre(QWidget* fenetre)
{
  BarreMessage* r = nullptr;
  // The loop has no break on purpose: with several visible bars, the last one in findChildren
  // order wins. Hidden bars are passed over, so null means that none is on screen.
  for (BarreMessage* b : fenetre->findChildren<BarreMessage*>())
    if (b->isVisible())
      r = b;
  return r;
}

// Falls back to an empty ActionFlux when the job does not offer the code, so an empty optional is
// not dereferenced. The fallback hides a missing fixture action, which is why decision() compares
// the code before going on.
ActionFlux actionDe(const Travail& t, const QString& code)
{
  const std::optional<ActionFlux> a = t.action(code);
  return a ? *a : ActionFlux{};
}

// A window with a navigator and a first page, whose content is the view that runs the actions.
struct Banc {
  FenetreTest fenetre;
  Navigateur* navigateur = new Navigateur;
  // A QPointer, so it turns null by itself once the page's content is destroyed.
  QPointer<QWidget> vue;

  Banc()
  {
    fenetre.poser(navigateur);
    // The builder captures this and fills vue, so a Banc must stay at the same address for as long
    // as the page may call it.
    navigateur->pousser(new PageTenzal([this](QWidget* parent) {
      vue = new QWidget(parent);
      return vue.data();
    }));
    fenetre.montrer();
  }
  ~Banc()
  {
    // The body runs before the members are destroyed, so navigateur can still be used here. Pages
    // above the first are popped and the posted events delivered while the window still exists.
    // Leaving a Banc's scope is also how vueFermeeAvantLaReponse closes the view in the middle of
    // a request.
    navigateur->depilerJusquauPremier();
    QCoreApplication::sendPostedEvents();
  }
  // Searches again at each call and gives null when there is no sheet, so one helper serves both
  // to wait for a sheet to open and to wait for it to go.
  FeuilleAction* feuille() const { return fenetre.findChild<FeuilleAction*>(); }
};

} // namespace

// Each test function, and each row of a data-driven one, runs between init() and cleanup() with
// its own client, session and Tenzal, while a single ServeurTest lives for the whole run and is
// reset in between. The shared services() hold raw pointers to objects owned here, so they must be
// emptied before those objects go.
class TestActionsFlux : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // A failure in initTestCase makes Qt Test skip the test functions, so a missing font is
    // reported once with its remedy instead of as many unrelated failures.
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur_ = std::make_unique<ServeurTest>();
    QVERIFY(serveur_->demarre());
  }
  void init() { connecter(QStringLiteral("demo")); }
  void cleanup()
  {
    // Widgets go first, while the services they may use still exist. The pointers in services()
    // are cleared next, and only then are the objects they name destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
    services() = Services{};
    // Session and Tenzal were built on *client_, so the client is the last to go.
    tenzal_.reset();
    session_.reset();
    client_.reset();
  }

  void decision_data();
  void decision();
  void corpsDeLaFeuille_data();
  void corpsDeLaFeuille();
  void montantsSansLeDroit_data();
  void montantsSansLeDroit();
  void commentaireRequisEtBlancs();
  void textesDuAppelant();
  void refusGardeLaSaisie();
  void uneNotificationParSucces();
  void vueFermeeAvantLaReponse();
  void aides_data();
  void aides();

  void pauseAffichage_data();
  void pauseAffichage();
  void pauseEtReprise_data();
  void pauseEtReprise();
  void pauseRefusee();

private:
  // Logs in with a fresh set of objects on a reset server. init() calls it for "demo";
  // montantsSansLeDroit calls it again during the test to change user, so it must first take down
  // whatever an earlier call left, in the same order as cleanup().
  void connecter(const QString& identifiant)
  {
    services() = Services{};
    tenzal_.reset();
    session_.reset();
    client_.reset();
    serveur_->reinitialiser();
    client_ = std::make_unique<ClientApi>(serveur_->adresse());
    // A new MoteurMemoire for each session, so two successive logins share no storage object.
    session_ = std::make_unique<Session>(*client_, std::make_shared<MoteurMemoire>());
    tenzal_ = std::make_unique<Tenzal>(*client_);
    // The services are set before the login, and point to the objects just built; the third one
    // stays null in these tests.
    services() = Services{session_.get(), tenzal_.get(), nullptr};
    // The password comes from the environment, so the variable must be set for the test process.
    // The result of the wait is not looked at: the check on moi() below is what shows that the
    // login worked.
    attendre(session_->connecter(identifiant, QString::fromUtf8(qgetenv("TENZAL_MOT_DE_PASSE_DEMO"))));
    QVERIFY(session_->moi());
  }
  // Loads a job through tenzal_, so connecter() must have run. The caller gets its own value,
  // which does not follow later changes on the server; pauseRefusee relies on this to work with an
  // outdated job.
  Travail travail(qint64 id) { return attendre(tenzal_->travail(id)); }

  std::unique_ptr<ServeurTest> serveur_;
  std::unique_ptr<ClientApi> client_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Tenzal> tenzal_;
};

// Each row gives a job, an action and the path expected for it. The two valider_devis rows on job
// 2002 differ only by forcer: false sends the request directly, true opens the sheet for the same
// action.
void TestActionsFlux::decision_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("code");
  QTest::addColumn<bool>("forcer");
  QTest::addColumn<QString>("chemin");  // "bloque", "direct" or "feuille"
  QTest::addColumn<bool>("danger");
  QTest::addColumn<QStringList>("champs"); // the sheet's fields

  QTest::newRow("bloquée") << qint64(2003) << "demander_lancement" << false << "bloque" << false << QStringList();
  QTest::newRow("primaire sans saisie") << qint64(2002) << "valider_devis" << false << "direct" << false
                                        << QStringList();
  // This row and the next keep two close cases apart: a style that is absent counts as primary and
  // goes direct, while a style that is present but empty counts as secondary and opens the sheet.
  QTest::newRow("style absent, pris pour primaire")
      << qint64(2004) << "demarrer_impression" << false << "direct" << false << QStringList();
  QTest::newRow("style vide, secondaire : la feuille")
      << qint64(8010) << "relancer_client" << false << "feuille" << false << QStringList();
  QTest::newRow("primaire avec feuille demandée")
      << qint64(2002) << "valider_devis" << true << "feuille" << false << QStringList();
  // A danger action opens the sheet even with nothing to fill in, so the user has to confirm it.
  QTest::newRow("danger sans champ ni motif") << qint64(2003) << "annuler" << false << "feuille" << true
                                               << QStringList();
  QTest::newRow("secondaire avec un champ inconnu")
      << qint64(2010) << "envoyer_brief" << false << "feuille" << false << QStringList{"note_atelier"};
  QTest::newRow("champs du devis") << qint64(2001) << "envoyer_devis" << false << "feuille" << false
                                   << QStringList{"devis_numero", "devis_date", "devis_montant_ht"};
}

// Starts the action, then follows one of three branches. "bloque" and "direct" return early; what
// comes after them is the sheet path, from its opening to the single request sent on confirmation.
void TestActionsFlux::decision()
{
  QFETCH(qint64, id);
  QFETCH(QString, code);
  QFETCH(bool, forcer);
  QFETCH(QString, chemin);
  QFETCH(bool, danger);
  QFETCH(QStringList, champs);
  const Travail t = travail(id);
  const ActionFlux action = actionDe(t, code);
  // Catches the empty action that actionDe returns when the job does not offer this code; without
  // it the row would test a blank action.
  QCOMPARE(action.code, code);
  Banc banc;
  // The spy must exist before the action starts, or a notice sent early would be missed.
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  const auto suivi = suivre(executerAction(banc.vue, t, action, forcer));
  // The closing slash makes the match exact at the end: for "annuler" the text is
  // "/transitions/annuler/", which no longer code could match.
  const QString fin = QStringLiteral("/transitions/") + code + u'/';

  if (chemin == QLatin1String("bloque")) {
    // suivi holds an optional inside an optional. The outer one is filled once the action is over;
    // the inner one holds the updated job, or nothing when the job was not changed. A plain
    // QVERIFY is used here instead of a QTRY because a blocked action must finish within the call
    // itself.
    QVERIFY(suivi->has_value()); // answered at once
    QVERIFY(!suivi->value());
    QVERIFY(barre(&banc.fenetre));
    // The bar shows every blocking reason of the action, one per line.
    QCOMPARE(barre(&banc.fenetre)->texte(), action.blocages.join(u'\n'));
    QVERIFY(barre(&banc.fenetre)->erreur());
    QVERIFY(!banc.feuille());
    // Waits before counting: checked at once, the absence of a request would prove nothing about
    // one sent a little later.
    QVERIFY(attendreRepos());
    QVERIFY(envois(*serveur_, QStringLiteral("/transitions/")).empty());
    QCOMPARE(notifications.count(), 0);
    return;
  }
  if (chemin == QLatin1String("direct")) {
    QTRY_VERIFY(suivi->has_value());
    QVERIFY(!banc.feuille());
    QVERIFY(suivi->value());
    // numero_etape is an optional, and an empty one compares below any value, so a job that had no
    // step number before the action passes as well.
    QVERIFY(suivi->value()->numero_etape >= t.numero_etape);
    const auto r = envois(*serveur_, fin);
    QCOMPARE(r.size(), size_t{1});
    // Without a sheet there is nothing to send, yet the body is still an empty JSON object.
    QCOMPARE(r[0].corps, QByteArray("{}"));
    QCOMPARE(notifications.count(), 1);
    QTRY_VERIFY(barre(&banc.fenetre));
    QCOMPARE(barre(&banc.fenetre)->texte(), FeuilleAction::succes);
    QVERIFY(!barre(&banc.fenetre)->erreur());
    return;
  }
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  QCOMPARE(Couche::de(f)->forme(), Couche::Forme::Feuille); // also in desktop mode (1280 px)
  // The comparison covers the order too: the fields must come in the order listed in the row.
  QCOMPARE(f->champs(), champs);
  for (const QString& c : champs) {
    QVERIFY2(f->champ(c), qPrintable(c));
    QVERIFY(f->champ(c)->isVisible());
  }
  QCOMPARE(f->titre()->text(), action.libelle.toLower());
  QCOMPARE(f->titre()->styleSheet().contains(QStringLiteral("#b42318")), danger);
  QCOMPARE(f->boutonConfirmer()->property("role").toString(),
           danger ? QStringLiteral("danger") : QStringLiteral("plein"));
  QCOMPARE(f->boutonConfirmer()->text(), action.libelle);
  // This takes the expected label from the same function the sheet can use, so it would not notice
  // a wrong text there. The literal "Commentaire" checked below for valider_devis fixes one value
  // independently.
  QCOMPARE(f->commentaire()->decoration().libelle, FeuilleAction::_motifPour(action).first);
  if (code == QLatin1String("valider_devis")) {
    QCOMPARE(f->commentaire()->decoration().libelle, QStringLiteral("Commentaire"));
    QVERIFY(f->commentaire()->zone()->placeholderText().isEmpty());
  }
  // With no field and an optional comment, the keyboard must not go to the comment.
  // commentaireRequisEtBlancs checks the opposite case, where a required comment takes the focus.
  if (champs.isEmpty() && !action.commentaire_requis)
    QVERIFY(!f->commentaire()->zone()->hasFocus());
  // A field the application does not know is still offered as text, with its raw code as label,
  // and comes back under that same key. The blanks typed around the value are trimmed: "  rouleau
  // neuf " is sent as "rouleau neuf".
  if (champs.contains(QStringLiteral("note_atelier"))) {
    auto* champ = qobject_cast<ChampTexte*>(f->champ(QStringLiteral("note_atelier")));
    QCOMPARE(champ->decoration().libelle, QStringLiteral("note_atelier"));
    QVERIFY(champ->texte().isEmpty());
    champ->ligne()->setText(QStringLiteral("  rouleau neuf "));
  }
  // Opening the sheet must send nothing; the request belongs to the confirm button.
  QVERIFY(envois(*serveur_, QStringLiteral("/transitions/")).empty());
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value());
  QCOMPARE(notifications.count(), 1);
  QTRY_VERIFY(!banc.feuille());
  const auto r = envois(*serveur_, fin);
  QCOMPARE(r.size(), size_t{1});
  if (champs.contains(QStringLiteral("note_atelier")))
    QCOMPARE(r[0].corps, QByteArray(R"({"note_atelier":"rouleau neuf"})"));
}

// Covers how a typed amount becomes the text sent. The comma becomes a point and the decimals are
// filled up to three, so "12,5" gives "12.500". Rows with refuse expect the sheet to stop the
// entry itself, before any request.
void TestActionsFlux::corpsDeLaFeuille_data()
{
  QTest::addColumn<QString>("montant"); // typed over the pre-filled amount; "=" keeps it
  QTest::addColumn<QString>("envoye");  // the amount sent; "" for none
  QTest::addColumn<bool>("refuse");

  QTest::newRow("montant laissé tel quel, envoyé comme enregistré") << "=" << "2450.125" << false;
  QTest::newRow("espace insécable et virgule") << QStringLiteral("2\u00A0450,5") << "2450.500" << false;
  QTest::newRow("espace ordinaire") << "2 450,5" << "2450.500" << false;
  QTest::newRow("trois décimales exactes") << "12,5" << "12.500" << false;
  // An empty amount is accepted, unlike a malformed one: the key is simply left out of the body.
  QTest::newRow("montant vide, non envoyé") << "" << "" << false;
  QTest::newRow("deux virgules") << "2,450,5" << "" << true;
  QTest::newRow("pas un nombre") << "deux mille" << "" << true;
  QTest::newRow("infini") << "1e999" << "" << true;
  // Common number parsers read "1e5" as 100000, and "1e999" overflows a double. Both must be
  // refused, so being readable as a number is not enough for an amount.
  QTest::newRow("exposant") << "1e5" << "" << true;
  QTest::newRow("plus de chiffres qu’envoyables") << "123456789012345678901234567890" << "" << true;
  // The accepted side of the size limit: fifteen digits in all must arrive unchanged, without
  // rounding. The row above, with thirty digits, is on the refused side.
  QTest::newRow("douze chiffres et trois décimales") << "123456789012,345" << "123456789012.345" << false;
}

void TestActionsFlux::corpsDeLaFeuille()
{
  QFETCH(QString, montant);
  QFETCH(QString, envoye);
  QFETCH(bool, refuse);
  const Travail t = travail(2001);
  Banc banc;
  const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("envoyer_devis"))));
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  auto* champMontant = qobject_cast<ChampTexte*>(f->champ(QStringLiteral("devis_montant_ht")));
  QVERIFY(champMontant);
  // Pre-filled with every stored decimal.
  QCOMPARE(champMontant->texte(), QStringLiteral("2450,125"));
  // The advice is written without padded decimals, "3 120,5" and not "3 120,500", with a
  // non-breaking space between the thousands.
  QCOMPARE(champMontant->decoration().aide, QStringLiteral("Prix conseillé : 3\u00A0120,5 DT HT"));
  QCOMPARE(qobject_cast<ChampTexte*>(f->champ(QStringLiteral("devis_numero")))->texte(), QStringLiteral("D-118"));
  auto* date = qobject_cast<ChampDate*>(f->champ(QStringLiteral("devis_date")));
  QVERIFY(date);
  // The field shows the day as dd/MM/yyyy, while the body checked below carries it as yyyy-MM-dd.
  QCOMPARE(date->texte(), horloge::aujourdhui().toString(QStringLiteral("dd/MM/yyyy")));
  // "=" is a marker of this test and is never typed. For the other rows the pre-filled amount is
  // removed first; in the empty row keyClicks then types nothing, which leaves the field blank.
  if (montant != QLatin1String("=")) {
    champMontant->ligne()->selectAll();
    champMontant->ligne()->del();
    QTest::keyClicks(champMontant->ligne(), montant);
  }
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  if (refuse) {
    QTRY_COMPARE(f->erreur(), FeuilleAction::montantInvalide);
    QVERIFY(f->findChild<QFrame*>(QStringLiteral("panneauErreur"))->isVisible());
    // Gives a request sent by mistake the time to reach the server before the count.
    QVERIFY(attendreRepos());
    QVERIFY(envois(*serveur_, QStringLiteral("/transitions/")).empty());
    QCOMPARE(champMontant->texte(), montant); // what was typed stays
    QVERIFY(f->boutonConfirmer()->isEnabled());
    // The action is still open after a refused amount: the sheet stays and the user can correct
    // the entry and confirm again.
    QVERIFY(!suivi->has_value());
    return;
  }
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value());
  const auto r = envois(*serveur_, QStringLiteral("/transitions/envoyer_devis/"));
  QCOMPARE(r.size(), size_t{1});
  const QString aujourdhui = horloge::aujourdhui().toString(QStringLiteral("yyyy-MM-dd"));
  // Builds the exact body, key order included. For "12,5" it ends with
  // "devis_montant_ht":"12.500"; for an empty amount the object closes right after the date.
  QByteArray attendu = R"({"devis_numero":"D-118","devis_date":")" + aujourdhui.toUtf8() + '"';
  if (!envoye.isEmpty())
    attendu += R"(,"devis_montant_ht":")" + envoye.toUtf8() + '"';
  attendu += '}';
  QCOMPARE(r[0].corps, attendu);
}

// Same actions as for "demo", but run by a user who may not see amounts. On job 2001,
// envoyer_devis shows three fields in decision_data and only two here, and the body must not
// contain the amount either.
void TestActionsFlux::montantsSansLeDroit_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QStringList>("visibles");
  QTest::addColumn<QByteArray>("corps"); // with "<jour>" for today

  QTest::newRow("devis") << qint64(2001) << "envoyer_devis" << QStringList{"devis_numero", "devis_date"}
                         << QByteArray(R"({"devis_numero":"D-118","devis_date":"<jour>"})");
  QTest::newRow("facture, numéro vide non envoyé")
      << qint64(2006) << "facturer" << QStringList{"facture_numero", "facture_date"}
      << QByteArray(R"({"facture_date":"<jour>"})");
}

void TestActionsFlux::montantsSansLeDroit()
{
  QFETCH(qint64, id);
  QFETCH(QString, code);
  QFETCH(QStringList, visibles);
  QFETCH(QByteArray, corps);
  // Replaces the session opened by init(). It has to come before travail(id), so that the job is
  // loaded as this user.
  connecter(QStringLiteral("imprimeur"));
  QVERIFY(!session_->moi()->peut(QStringLiteral("voir_montants")));
  const Travail t = travail(id);
  Banc banc;
  const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, code)));
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  QCOMPARE(f->champs(), visibles);
  // champ() gives null for a field the sheet does not have. Both amount fields are checked in both
  // rows, whichever action is run.
  QVERIFY(!f->champ(QStringLiteral("devis_montant_ht")));
  QVERIFY(!f->champ(QStringLiteral("facture_montant_ht")));
  // Without this check, the loop below would pass on a sheet where no label was found at all.
  QVERIFY(!f->findChildren<QLabel*>().isEmpty());
  bool montantMontre = false;
  for (QLabel* l : f->findChildren<QLabel*>())
    montantMontre = montantMontre || l->text().contains(QStringLiteral("Montant HT"));
  QVERIFY(!montantMontre);
  QVERIFY(f->findChild<LegendeObligatoire*>()); // the quote or invoice number and date are required
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  const auto r = envois(*serveur_, QStringLiteral("/transitions/") + code + u'/');
  QCOMPARE(r.size(), size_t{1});
  // The rows keep a placeholder for the day, filled in here from the same clock the pre-filled
  // date is compared with elsewhere.
  corps.replace("<jour>", horloge::aujourdhui().toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
  QCOMPARE(r[0].corps, corps);
}

void TestActionsFlux::commentaireRequisEtBlancs()
{
  // A required comment of blanks keeps the confirm button disabled; the comment is sent trimmed.
  {
    const Travail t = travail(2002);
    Banc banc;
    const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("refuser_devis"))));
    QTRY_VERIFY(banc.feuille());
    FeuilleAction* f = banc.feuille();
    QVERIFY(f->commentaire()->zone()->hasFocus()); // required and alone: it takes the keyboard
    QCOMPARE(f->commentaire()->decoration().libelle, QStringLiteral("Motif"));
    QCOMPARE(f->commentaire()->zone()->placeholderText(), QStringLiteral("Ex. : prix trop élevé, délai trop long"));
    QVERIFY(f->findChild<LegendeObligatoire*>());
    QVERIFY(!f->boutonConfirmer()->isEnabled());
    // Three blanks count as nothing, so the button stays disabled. The field then holds "   trop
    // cher ", of which only "trop cher" is sent.
    QTest::keyClicks(f->commentaire()->zone(), QStringLiteral("   "));
    QVERIFY(f->_bloque());
    QVERIFY(!f->boutonConfirmer()->isEnabled());
    QTest::keyClicks(f->commentaire()->zone(), QStringLiteral("trop cher "));
    QVERIFY(f->boutonConfirmer()->isEnabled());
    QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
    QTRY_VERIFY(suivi->has_value());
    const auto r = envois(*serveur_, QStringLiteral("/transitions/refuser_devis/"));
    QCOMPARE(r.size(), size_t{1});
    QCOMPARE(r[0].corps, QByteArray(R"({"commentaire":"trop cher"})"));
  }
  // An optional comment of blanks is not sent.
  {
    const Travail t = travail(2005);
    Banc banc;
    // forcer is true so that the sheet opens, which is needed to reach the optional comment.
    const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("demarrer_pose")), true));
    QTRY_VERIFY(banc.feuille());
    FeuilleAction* f = banc.feuille();
    QVERIFY(!f->findChild<LegendeObligatoire*>());
    QTest::keyClicks(f->commentaire()->zone(), QStringLiteral("  "));
    QVERIFY(f->boutonConfirmer()->isEnabled());
    QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
    QTRY_VERIFY(suivi->has_value());
    const auto r = envois(*serveur_, QStringLiteral("/transitions/demarrer_pose/"));
    QCOMPARE(r.size(), size_t{1});
    // The blank comment leaves no key at all, not even one with an empty value.
    QCOMPARE(r[0].corps, QByteArray("{}"));
  }
}

// The caller's texts replace the sheet's own title, help and button. The label of the comment is
// not among the texts set here, so it keeps the wording that belongs to the action.
void TestActionsFlux::textesDuAppelant()
{
  const Travail t = travail(2007);
  Banc banc;
  TextesFeuille textes;
  textes.titre = QStringLiteral("corriger ce point de vente");
  textes.exemple = QString();
  textes.bouton = QStringLiteral("Renvoyer");
  textes.aide = QStringLiteral("Le point repart chez l’infographie.");
  const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("corriger_bat")), false, textes));
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  QCOMPARE(f->titre()->text(), *textes.titre);
  QCOMPARE(f->aide()->text(), *textes.aide);
  QCOMPARE(f->boutonConfirmer()->text(), QStringLiteral("Renvoyer"));
  QCOMPARE(f->commentaire()->decoration().libelle, QStringLiteral("Corrections demandées par le client"));
  QVERIFY(f->commentaire()->zone()->placeholderText().isEmpty()); // an empty example shows none
  // Cancelling ends the action with an empty inner optional, the same answer as for a blocked
  // action, and sends nothing.
  QTest::mouseClick(f->boutonAnnuler(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(!suivi->value());
  QVERIFY(envois(*serveur_, QStringLiteral("/transitions/")).empty());
}

void TestActionsFlux::refusGardeLaSaisie()
{
  const Travail t = travail(2002);
  Banc banc;
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("refuser_devis"))));
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  f->commentaire()->zone()->insertPlainText(QStringLiteral("délai trop long"));
  // The delay keeps the request running long enough to observe the busy state. The answer carries
  // both a general "detail" and messages for the comment field; the sheet is expected to show the
  // detail alone.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/transitions/refuser_devis/", "statut": 400, "delai": 300,
    "json": {"detail": "Le devis a déjà été traité.", "commentaire": ["Trop court.", "Autre."]}}])"));
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  QTRY_COMPARE(f->boutonConfirmer()->text(), QStringLiteral("Enregistrement…"));
  QVERIFY(!f->boutonConfirmer()->isEnabled());
  QVERIFY(!f->boutonAnnuler()->isEnabled());
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton); // busy: nothing more is sent
  QTRY_VERIFY(!f->erreur().isEmpty());
  QCOMPARE(f->erreur(), QStringLiteral("Le devis a déjà été traité."));
  QVERIFY(f->findChild<QFrame*>(QStringLiteral("panneauErreur"))->isVisible());
  // After a refusal the sheet returns to its state before the click: same text, original button
  // label, both buttons enabled. The user can retry without typing again.
  QCOMPARE(f->commentaire()->texte(), QStringLiteral("délai trop long"));
  QCOMPARE(f->boutonConfirmer()->text(), QStringLiteral("Devis refusé"));
  QVERIFY(f->boutonConfirmer()->isEnabled());
  QVERIFY(f->boutonAnnuler()->isEnabled());
  // Two clicks, one request: the second click fell on a disabled button.
  QCOMPARE(envois(*serveur_, QStringLiteral("/transitions/refuser_devis/")).size(), size_t{1});
  QCOMPARE(notifications.count(), 0);
  QVERIFY(!suivi->has_value());

  // The second try succeeds; the error goes.
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  // The scripted refusal served for the first request; this one gets the server's ordinary answer,
  // which moves the job to "perdu".
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value());
  QCOMPARE(suivi->value()->statut, QStringLiteral("perdu"));
  QCOMPARE(notifications.count(), 1);
}

void TestActionsFlux::uneNotificationParSucces()
{
  const Travail t = travail(2006);
  Banc banc;
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  const auto suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("facturer"))));
  QTRY_VERIFY(banc.feuille());
  FeuilleAction* f = banc.feuille();
  QCOMPARE(qobject_cast<ChampTexte*>(f->champ(QStringLiteral("facture_montant_ht")))->texte(),
           QStringLiteral("2450,125")); // the quote's amount, every decimal
  qobject_cast<ChampTexte*>(f->champ(QStringLiteral("facture_numero")))->ligne()->setText(QStringLiteral("F-77"));
  QTest::mouseClick(f->boutonConfirmer(), Qt::LeftButton);
  QTRY_VERIFY(suivi->has_value());
  QCOMPARE(notifications.count(), 1);
  QTRY_VERIFY(barre(&banc.fenetre));
  QCOMPARE(barre(&banc.fenetre)->texte(), FeuilleAction::succes);
  const auto r = envois(*serveur_, QStringLiteral("/transitions/facturer/"));
  QCOMPARE(r.size(), size_t{1});
  QVERIFY(r[0].corps.contains(R"("facture_numero":"F-77")"));
  // The amount comes last in the body and with a decimal point, although the field shows
  // "2450,125". The date in between is not compared here.
  QVERIFY(r[0].corps.endsWith(R"("facture_montant_ht":"2450.125"})"));
  QVERIFY(attendreRepos());
  // Counted a second time after the wait, so that a duplicate notice arriving late would be seen.
  QCOMPARE(notifications.count(), 1);
}

void TestActionsFlux::vueFermeeAvantLaReponse()
{
  // Direct request: the view goes while the request runs; the notice still goes, no message shows.
  const Travail t = travail(2002);
  // One spy serves both halves of the test, so the count goes from 1 after the direct request to 2
  // after the sheet's.
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/transitions/valider_devis/", "delai": 300,
    "json": {"id": 2002, "client": {"id": 1, "nom": "x"}, "numero_etape": 3}}])"));
  // Declared outside the blocks because it must outlive each Banc: the result is read after the
  // window has gone.
  std::shared_ptr<std::optional<std::optional<Travail>>> suivi;
  {
    Banc banc;
    suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("valider_devis"))));
    // The block must not end before the server has the request in hand; otherwise the window could
    // close before anything was sent, and the test would cover another case.
    QTRY_COMPARE(serveur_->etatScript().enCours, 1); // the request has left; its answer is slow
  }
  QTRY_VERIFY(suivi->has_value());
  QVERIFY(suivi->value());
  // The step number is the one in the scripted answer, which shows that the reply was still read
  // after the view had gone.
  QCOMPARE(suivi->value()->numero_etape, std::optional<qint64>(3));
  QCOMPARE(notifications.count(), 1);

  // The sheet: closed by its window going while the request runs.
  serveur_->scripter(QByteArray(R"([{"chemin": ".*/transitions/refuser_devis/", "delai": 300,
    "json": {"id": 2002, "client": {"id": 1, "nom": "x"}, "statut": "perdu"}}])"));
  {
    Banc banc;
    suivi = suivre(executerAction(banc.vue, t, actionDe(t, QStringLiteral("refuser_devis"))));
    QTRY_VERIFY(banc.feuille());
    QTest::keyClicks(banc.feuille()->commentaire()->zone(), QStringLiteral("prix"));
    QTest::mouseClick(banc.feuille()->boutonConfirmer(), Qt::LeftButton);
    QTRY_COMPARE(serveur_->etatScript().enCours, 1);
  }
  QTRY_COMPARE(notifications.count(), 2);
  // Only the end of the action is required here, not its value: whoever waits on a sheet closed
  // this way must not wait for ever.
  QTRY_VERIFY(suivi->has_value());
}

// The rows go in pairs: the help names the person in charge when the job has one, and falls back
// to a general wording when it has none. An empty text in the last row stands for an action
// without help.
void TestActionsFlux::aides_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("aide");

  QTest::newRow("sans commercial") << qint64(2010) << "refuser_lancement"
                                   << "Le travail retourne à la personne commerciale, qui revoit la demande avec le client.";
  QTest::newRow("avec commercial") << qint64(2001) << "refuser_brief"
                                   << "Le travail retourne à Salma Ben Ameur, qui revoit la demande avec le client.";
  QTest::newRow("sans infographiste") << qint64(2007) << "corriger_bat"
                                      << "Le BAT retourne à l'infographie avec les corrections du client.";
  QTest::newRow("avec infographiste") << qint64(2001) << "renvoyer_brief"
                                      << "Le brief retourne à Inès Gharbi, qui reçoit votre motif.";
  QTest::newRow("sans aide") << qint64(2001) << "valider_devis" << "";
}

void TestActionsFlux::aides()
{
  QFETCH(qint64, id);
  QFETCH(QString, code);
  QFETCH(QString, aide);
  const std::optional<QString> r = aideAction(code, travail(id));
  QCOMPARE(r.value_or(QString()), aide);
  // value_or alone would treat "no help" and "an empty help" alike; this line requires the
  // optional itself to be empty.
  QCOMPARE(r.has_value(), !aide.isEmpty());
}

// --- pause and resume ---

void TestActionsFlux::pauseAffichage_data()
{
  // An empty text means a job that is not paused. pauseAffichage derives the panel, the mark, the
  // button's label and its role from that one value.
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("texte");

  QTest::newRow("en cours") << qint64(2002) << "";
  // The date goes through Format::rendezVous, so this row checks the sentence around it without
  // fixing the date format itself.
  QTest::newRow("en pause depuis une date")
      << qint64(2004)
      << QStringLiteral("En pause depuis ") +
             Format::rendezVous(QDateTime::fromString(QStringLiteral("2026-12-18T09:05:00+01:00"), Qt::ISODate)) +
             QStringLiteral(" : ce temps n’est pas compté.");
  QTest::newRow("en pause sans date") << qint64(2009) << "En pause : ce temps n’est pas compté.";
}

void TestActionsFlux::pauseAffichage()
{
  QFETCH(qint64, id);
  QFETCH(QString, texte);
  FenetreTest fenetre({600, 400});
  // The callback is left empty because this test never presses the button.
  auto* b = new BoutonPause(travail(id), {});
  fenetre.poser(b);
  QVERIFY(fenetre.montrer());
  QCOMPARE(BoutonPause::textePanneau(b->travail()), texte);
  QCOMPARE(b->panneau()->isVisible(), !texte.isEmpty());
  // The pause mark is drawn as an icon before the text, never as a glyph of the text.
  QCOMPARE(b->marque()->isVisible(), !texte.isEmpty());
  // The icon must be loaded even while the mark is hidden, so this is checked for the running job
  // too.
  QVERIFY(!b->marque()->pixmap().isNull());
  QVERIFY(!texte.contains(QChar(0x23F8)));
  QCOMPARE(b->bouton()->text(), texte.isEmpty() ? QStringLiteral("Mettre en pause") : QStringLiteral("Reprendre"));
  QVERIFY(b->bouton()->isVisible());
  QCOMPARE(b->bouton()->property("role").toString(), texte.isEmpty() ? QString() : QStringLiteral("plein"));
  // The job id in the name keeps the captures of the different rows apart.
  capturer(&fenetre, QStringLiteral("bouton_pause_%1").arg(id));
}

void TestActionsFlux::pauseEtReprise_data()
{
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("chemin");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("enPauseApres");

  QTest::newRow("pause") << qint64(2002) << "/travaux/2002/pause/" << "En pause : ce temps ne sera pas compté." << true;
  QTest::newRow("reprise") << qint64(2004) << "/travaux/2004/reprendre/"
                           << "Reprise : le temps est de nouveau compté." << false;
}

void TestActionsFlux::pauseEtReprise()
{
  QFETCH(qint64, id);
  QFETCH(QString, chemin);
  QFETCH(QString, message);
  QFETCH(bool, enPauseApres);
  FenetreTest fenetre({600, 400});
  QList<Travail> rendus;
  // Declared before the object is built because the callback captures the variable by reference;
  // by the time it is called, after an answer, the pointer has been set.
  BoutonPause* b = nullptr;
  b = new BoutonPause(travail(id), [&rendus, &b](const Travail& t) {
    rendus << t;
    b->definirTravail(t); // as the owner rebuilds it
  });
  fenetre.poser(b);
  QVERIFY(fenetre.montrer());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  QPushButton* bouton = b->bouton();
  QTest::mouseClick(bouton, Qt::LeftButton);
  // Checked right after the click, without waiting: the control must become busy within the click
  // itself, or a quick second press could send another request.
  QVERIFY(b->occupe());
  QVERIFY(!bouton->isEnabled());
  QTest::mouseClick(bouton, Qt::LeftButton); // a second press sends nothing
  QTRY_COMPARE(rendus.size(), 1);
  QCOMPARE(rendus[0].pause.has_value(), enPauseApres);
  QCOMPARE(b->travail().pause.has_value(), enPauseApres);
  QVERIFY(!b->occupe());
  // Asks for the button again instead of using the pointer taken earlier, since definirTravail has
  // run in the meantime.
  QVERIFY(b->bouton()->isEnabled());
  QCOMPARE(notifications.count(), 1);
  QTRY_VERIFY(barre(&fenetre));
  QCOMPARE(barre(&fenetre)->texte(), message);
  QCOMPARE(envois(*serveur_, chemin).size(), size_t{1});
}

void TestActionsFlux::pauseRefusee()
{
  // The job was paused by someone else meanwhile: the control still asks, the server refuses.
  Travail t = travail(2009);
  // Only the local copy loses its pause; the server still has the job paused. The control
  // therefore offers "Mettre en pause" and sends a request the server turns down.
  t.pause.reset();
  FenetreTest fenetre({600, 400});
  int rendus = 0;
  auto* b = new BoutonPause(t, [&rendus](const Travail&) { ++rendus; });
  fenetre.poser(b);
  QVERIFY(fenetre.montrer());
  QSignalSpy notifications(&actualisation(), &Actualisation::notifie);
  QTest::mouseClick(b->bouton(), Qt::LeftButton);
  QTRY_VERIFY(barre(&fenetre));
  QVERIFY(barre(&fenetre)->erreur());
  QCOMPARE(barre(&fenetre)->texte(), QStringLiteral("Ce travail est déjà en pause."));
  // A refusal changes nothing for the owner: no callback, no refresh notice, and the button keeps
  // its label and can be pressed again.
  QCOMPARE(rendus, 0);
  QCOMPARE(notifications.count(), 0);
  QVERIFY(b->bouton()->isEnabled());
  QCOMPARE(b->bouton()->text(), QStringLiteral("Mettre en pause"));
  QCOMPARE(envois(*serveur_, QStringLiteral("/travaux/2009/pause/")).size(), size_t{1});
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestActionsFlux)
#include "test_actions_flux.moc"
