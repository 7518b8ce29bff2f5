// The rights and notifications matrix against the local server: grid or role by role, locked cells,
// the optimistic toggle with one request per role at a time, the role form; and the reminder
// settings under the notifications matrix.
#include "ecrans/administration/administration_reglages.h"
#include "ecrans/administration/banc_admin.h"
#include "ecrans/administration/matrice.h"
#include "widgets/champs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace banc;

namespace {

// Ready means that a first view has been built and no load is running. A null matrix counts as not
// ready, so the result of a failed push or of a failed cast can be passed in directly.
bool charge(admin::_Matrice* m)
{
  return m && m->chargeur()->vue() && !m->chargeur()->etat().chargement;
}

// A form that is hidden but still in the object tree is skipped, so null means that no form is
// showing. Tests poll this to see the form open, and call it once more to check that it has gone
// or stayed.
admin::_FormulaireRole* formulaireRole(QWidget* fenetre)
{
  for (auto* f : fenetre->findChildren<admin::_FormulaireRole*>())
    if (f->isVisible())
      return f;
  return nullptr;
}

// Returns a copy, so the body outlives the temporary list of requests it is taken from.
QByteArray corpsDe(const RequeteRecue& r)
{
  return r.corps;
}

} // namespace

// One server serves the whole class and is reset before each test, and the tests count requests
// from that fresh start: a size of 1 for the GET of the roles means the first load and nothing
// more. Each test opens its own bench, acts on the widgets by mouse and keys, then checks both
// what is shown and the exact bodies the server received.
class TestAdministrationMatrice : public QObject {
  Q_OBJECT
  std::unique_ptr<ServeurTest> serveur;

  // Pushes the matrix as a page and waits up to 5 seconds for its first load. `droits` picks the
  // rights matrix, false the notifications one. Null stands for a window that did not show or a
  // load that did not end, so callers check the result before using it.
  admin::_Matrice* ouvrir(Banc& b, bool droits)
  {
    auto* m =
        b.pousser<admin::_Matrice>([droits](QWidget* parent) { return new admin::_Matrice(droits, parent); });
    // The bench returns null when the window could not be shown; there is then nothing to wait
    // for.
    if (!m)
      return nullptr;
    // The cells and buttons come from the loaded roles, so the matrix is handed over only after
    // the load.
    return QTest::qWaitFor([m] { return charge(m); }, 5000) ? m : nullptr;
  }

private Q_SLOTS:
  // Runs once, before the tests. A failed check here makes Qt Test skip all of them, as none can
  // work without the theme and the server.
  void initTestCase()
  {
    QVERIFY2(preparerTheme(), "Jost missing: run scripts/setup.sh");
    serveur = std::make_unique<ServeurTest>();
    QVERIFY(serveur->demarre());
  }
  // Qt Test calls this before each test function and again before each data row, so rows do not
  // see each other's requests or scripted answers.
  void init() { serveur->reinitialiser(); }
  // Runs after each row, even one that stopped on a failed check, so no window stays open for the
  // next row.
  void cleanup()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      delete w;
  }

  // Qt Test runs a slot ending in `_data` first, then the slot of the same name once per row it
  // added.
  void disposition_data();
  void disposition();
  void verrouDeLaDirection();
  void basculer();
  void refusDecoche();
  void secondeTapeIgnoree();
  void deuxBasculesDUnRole();
  void basculesDeRolesDifferents();
  void roleParRole();
  void roleChoisiDisparu();
  void sansRole();
  void creerUnRole();
  void renommerUnRole();
  void supprimerUnRole();
  void nomDeRoleManquant();
  void rappels();
  void rappelsSansHeure();
  void rappelsNonCharges();
  void joursInvalides_data();
  void joursInvalides();
  void captures_data();
  void captures();
};

void TestAdministrationMatrice::disposition_data()
{
  QTest::addColumn<int>("largeur");
  QTest::addColumn<bool>("grille");
  // Five roles: 360 + 5 × 96 + 48.
  QTest::newRow("888") << 888 << true;
  // One pixel under the width five roles need, so the matrix falls back to one role at a time.
  QTest::newRow("887") << 887 << false;
}
void TestAdministrationMatrice::disposition()
{
  QFETCH(int, largeur);
  QFETCH(bool, grille);
  // Ties the rows to the formula: if a column width changes, this fails first and says why the two
  // rows no longer sit on the limit.
  QCOMPARE(admin::_Matrice::largeurGrille(5), 888);
  Banc b(*serveur, {largeur, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  // The matrix takes the full width of the window, so the row's width is the one compared with the
  // limit.
  QCOMPARE(m->width(), largeur);
  QCOMPARE(m->enGrille(), grille);
  // Only one of the two layouts exists at a time; the other is absent, not just hidden.
  QCOMPARE(m->findChild<QWidget*>(QStringLiteral("grilleMatrice")) != nullptr, grille);
  QCOMPARE(m->findChild<QWidget*>(QStringLiteral("parRole")) != nullptr, !grille);
  // Widening the window changes the layout without a reload.
  const auto avant = serveur->requetes().size();
  // Crosses the limit from either side: a grid shrinks to 700, under 888, and the role by role
  // view grows to 1000, over it.
  b.fenetre->resize(grille ? 700 : 1000, 800);
  QTRY_COMPARE(m->enGrille(), !grille);
  QCOMPARE(serveur->requetes().size(), avant);
}

void TestAdministrationMatrice::verrouDeLaDirection()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  // The catalogue's rows, in its order; each role's cells as its codes say.
  admin::_Case* c = m->caseDe(6101, QStringLiteral("gerer_stock"));
  // The locked cell is checked and also disabled, so it takes neither mouse nor keyboard.
  QVERIFY(c && c->coche() && c->verrou() && !c->isEnabled());
  QCOMPARE(c->accessibleName(), QStringLiteral("Gérer le stock — Direction : oui"));
  const auto avant = serveur->requetes().size();
  // Clicking the locked cell must send nothing. The count is read after the wait below, so a
  // request sent with some delay would be seen too.
  QTest::mouseClick(c, Qt::LeftButton);
  QVERIFY(attendreRepos());
  QCOMPARE(serveur->requetes().size(), avant);
  QVERIFY(m->caseDe(6102, QStringLiteral("preparer_brief"))->coche());
  QVERIFY(!m->caseDe(6102, QStringLiteral("poser"))->coche());
  QCOMPARE(m->caseDe(6102, QStringLiteral("poser"))->accessibleName(),
           QStringLiteral("Poser et envoyer les photos de pose — Infographiste : non"));
  // Roles with every right have no button; the others do, and "Nouveau rôle" ends the row.
  QVERIFY(!m->findChild<QPushButton*>(QStringLiteral("role_6101")));
  // The button writes the role's name in lower case after "Rôle"; the form shows it as stored,
  // "Infographiste".
  QCOMPARE(m->findChild<QPushButton*>(QStringLiteral("role_6102"))->text(),
           QStringLiteral("Rôle infographiste"));
  QVERIFY(m->findChild<QPushButton*>(QStringLiteral("nouveauRole")));
  // The reminder settings exist only in the notifications mode; here the accessor gives null.
  QVERIFY(!m->rappels());

  // In the notifications mode, the same role follows its own list and can be toggled.
  Banc n(*serveur, {1280, 800});
  // A second bench on the same server, so both share one record of requests. The first sent no
  // PATCH, which leaves the one counted below to this matrix.
  admin::_Matrice* notif = ouvrir(n, false);
  QVERIFY(notif);
  admin::_Case* panne = notif->caseDe(6101, QStringLiteral("machine_panne"));
  QVERIFY(panne->coche() && !panne->verrou() && panne->isEnabled());
  QVERIFY(!notif->caseDe(6101, QStringLiteral("devis_valide"))->coche());
  QTest::mouseClick(panne, Qt::LeftButton);
  // Read straight after the click, with no wait: the cell has changed before the server answers.
  QVERIFY(!panne->coche());
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6101/").size(), size_t{1});
  // The body holds the role's whole remaining list, not the change. The role had `machine_panne`
  // and `livraison_retard`; without the first, one code is left. The key is `notifications` here
  // and `droits` in the rights mode.
  QCOMPARE(requetes(*serveur, "PATCH", "admin/roles/6101/")[0].corps,
           QByteArray(R"({"notifications":["livraison_retard"]})"));
  QVERIFY(notif->rappels());
}

void TestAdministrationMatrice::basculer()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  admin::_Case* c = m->caseDe(6102, QStringLiteral("creer_demande"));
  QVERIFY(!c->coche());
  QTest::mouseClick(c, Qt::LeftButton);
  // At once, before any answer, and in place: the same cell.
  QVERIFY(c->coche());
  // The same pointer means that the cell was updated and not rebuilt, so a pointer kept by the
  // caller stays usable after a toggle.
  QCOMPARE(m->caseDe(6102, QStringLiteral("creer_demande")), c);
  // Waits for the answer, so that the next click starts a new request rather than one queued
  // behind this one.
  QTRY_VERIFY(!m->enCours(6102, QStringLiteral("creer_demande")));
  const auto patchs = requetes(*serveur, "PATCH", "admin/roles/6102/");
  QCOMPARE(patchs.size(), size_t{1});
  // A checked code goes to the end of the list the role already had: `preparer_brief`, `imprimer`,
  // then `creer_demande`.
  QCOMPARE(patchs[0].corps, QByteArray(R"({"droits":["preparer_brief","imprimer","creer_demande"]})"));
  // Unchecking sends the set without it.
  QTest::mouseClick(m->caseDe(6102, QStringLiteral("preparer_brief")), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/").size(), size_t{2});
  QCOMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/")[1].corps,
           QByteArray(R"({"droits":["imprimer","creer_demande"]})"));
  // The matrix's own list matches what was sent: the removed code is gone and the others keep
  // their order.
  QCOMPARE(m->codes(6102), (QStringList{"imprimer", "creer_demande"}));
  // No reload of the matrix for a toggle.
  QCOMPARE(requetes(*serveur, "GET", "admin/roles/").size(), size_t{1});
}

void TestAdministrationMatrice::refusDecoche()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  // Scripted once the matrix is loaded, so the refusal meets the PATCH of this role.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/roles/6103/", "statut": 400, "json": {"detail": "Ce droit ne peut pas être donné à ce rôle."}}])"));
  admin::_Case* c = m->caseDe(6103, QStringLiteral("gerer_stock"));
  QTest::mouseClick(c, Qt::LeftButton);
  // The check shows first, as for an accepted toggle; the refusal undoes it later.
  QVERIFY(c->coche());
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Ce droit ne peut pas être donné à ce rôle."));
  QVERIFY(messageErreur(b.fenetre.get()));
  // The roles are read back, and the cell shows what the server kept.
  QTRY_VERIFY(!c->coche());
  // Two reads of the roles: the opening load and the one that follows the refusal.
  QCOMPARE(requetes(*serveur, "GET", "admin/roles/").size(), size_t{2});
  // Role 6103 held `poser` alone, and the refused `gerer_stock` has left the local list as well as
  // the screen.
  QCOMPARE(m->codes(6103), QStringList{"poser"});
  QVERIFY(!m->enCours(6103, QStringLiteral("gerer_stock")));
  // Reading the roles back updates the cells in place, which is why `c` could still be used above.
  QCOMPARE(m->caseDe(6103, QStringLiteral("gerer_stock")), c);
}

void TestAdministrationMatrice::secondeTapeIgnoree()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  // The 400 ms delay keeps the first request open while the second click arrives.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/roles/6104/", "delai": 400, "json": {"id": 6104, "nom": "Imprimeur"}}])"));
  admin::_Case* c = m->caseDe(6104, QStringLiteral("gerer_stock"));
  QTest::mouseClick(c, Qt::LeftButton);
  QVERIFY(m->enCours(6104, QStringLiteral("gerer_stock")));
  // The same cell is still waiting for its answer, so this click does nothing. If it counted, the
  // cell would go back to unchecked.
  QTest::mouseClick(c, Qt::LeftButton);
  QVERIFY(c->coche());
  QTRY_VERIFY(!m->enCours(6104, QStringLiteral("gerer_stock")));
  // A request queued by the second click would leave only after the first answer, so the count is
  // read once the exchanges are at rest.
  QVERIFY(attendreRepos());
  QCOMPARE(requetes(*serveur, "PATCH", "admin/roles/6104/").size(), size_t{1});
  // The scripted answer gives only an id and a name. The cell keeps its check even though no list
  // of rights came back.
  QVERIFY(c->coche());
}

void TestAdministrationMatrice::deuxBasculesDUnRole()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/roles/6102/", "delai": 500, "json": {"id": 6102, "nom": "Infographiste"}}])"));
  QTest::mouseClick(m->caseDe(6102, QStringLiteral("creer_demande")), Qt::LeftButton);
  // Waits until the server has the first request, so the second click surely falls during its 500
  // ms delay.
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/").size(), size_t{1});
  QTest::mouseClick(m->caseDe(6102, QStringLiteral("voir_montants")), Qt::LeftButton);
  // Both show at once; the second waits for the first answer.
  QVERIFY(m->caseDe(6102, QStringLiteral("creer_demande"))->coche());
  QVERIFY(m->caseDe(6102, QStringLiteral("voir_montants"))->coche());
  // The first answer is still on its way (its delay runs at the server): one request open.
  QCOMPARE(reponsesOuvertes(), 1);
  // Seen from the server, the same thing: one delayed answer running, and the second toggle not
  // yet sent.
  QCOMPARE(serveur->etatScript().enCours, 1);
  QCOMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/").size(), size_t{1});
  // The second request leaves by itself once the first has been answered.
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/").size(), size_t{2});
  const auto patchs = requetes(*serveur, "PATCH", "admin/roles/6102/");
  QCOMPARE(patchs[0].corps, QByteArray(R"({"droits":["preparer_brief","imprimer","creer_demande"]})"));
  // The second body adds `voir_montants` to the set that already has `creer_demande`. Each request
  // carries the full list, so sending it from an older list would drop the first toggle.
  QCOMPARE(patchs[1].corps,
           QByteArray(R"({"droits":["preparer_brief","imprimer","creer_demande","voir_montants"]})"));
  QTRY_VERIFY(!m->enCours(6102, QStringLiteral("voir_montants")));
  // The server keeps the last set sent.
  const auto roles = attendre(b.tenzal->roles());
  for (const RoleAdmin& r : roles)
    if (r.id == 6102)
      QCOMPARE(r.listeDroits, (QStringList{"preparer_brief", "imprimer", "creer_demande", "voir_montants"}));
}

void TestAdministrationMatrice::basculesDeRolesDifferents()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  // Delays role 6102 only; role 6103 gets its normal answer.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/roles/6102/", "delai": 500, "json": {"id": 6102, "nom": "Infographiste"}}])"));
  QTest::mouseClick(m->caseDe(6102, QStringLiteral("poser")), Qt::LeftButton);
  QTest::mouseClick(m->caseDe(6103, QStringLiteral("imprimer")), Qt::LeftButton);
  // Another role's request does not wait.
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6103/").size(), size_t{1});
  // Role 6103's request has reached the server while role 6102 still waits, so the queue is kept
  // per role and not for the whole matrix.
  QVERIFY(m->enCours(6102, QStringLiteral("poser")));
  QTRY_VERIFY(!m->enCours(6102, QStringLiteral("poser")));
}

void TestAdministrationMatrice::roleParRole()
{
  // 420 px is far under the 888 five roles need, so roles show one at a time.
  Banc b(*serveur, {420, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  QVERIFY(!m->enGrille());
  // The first role shows: every right, rows not tappable.
  QVERIFY(m->findChild<QLabel*>(QStringLiteral("directionTousDroits")));
  // Each row is a button named after its role and code. The rows of a role with every right are
  // disabled, like the locked cells of the grid.
  auto* ligne = m->findChild<QAbstractButton*>(QStringLiteral("ligne_6101_imprimer"));
  QVERIFY(ligne && !ligne->isEnabled());
  QVERIFY(m->caseDe(6101, QStringLiteral("imprimer"))->coche());
  auto* choix = m->findChild<BoutonsChoixBase*>(QStringLiteral("choixRole"));
  QCOMPARE(choix->nombre(), 5);
  // Chips count from 0 in the order of the roles, so 1 is the second role. Like the grid's
  // buttons, they show the name in lower case.
  QCOMPARE(choix->puce(1)->text(), QStringLiteral("infographiste"));
  QTest::mouseClick(choix->puce(1), Qt::LeftButton);
  // In this layout only the chosen role has cells, so `caseDe` finding one for 6102 shows that the
  // switch is done.
  QTRY_VERIFY(m->caseDe(6102, QStringLiteral("imprimer")));
  QVERIFY(!m->findChild<QLabel*>(QStringLiteral("directionTousDroits")));
  // The whole row toggles its cell.
  ligne = m->findChild<QAbstractButton*>(QStringLiteral("ligne_6102_poser"));
  QVERIFY(ligne && ligne->isEnabled());
  // The click lands on the row, not on the cell, and has the same effect: the check at once, then
  // a PATCH with the full list.
  QTest::mouseClick(ligne, Qt::LeftButton);
  QVERIFY(m->caseDe(6102, QStringLiteral("poser"))->coche());
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/").size(), size_t{1});
  QCOMPARE(requetes(*serveur, "PATCH", "admin/roles/6102/")[0].corps,
           QByteArray(R"({"droits":["preparer_brief","imprimer","poser"]})"));
}

void TestAdministrationMatrice::roleChoisiDisparu()
{
  Banc b(*serveur, {420, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  auto* choix = m->findChild<BoutonsChoixBase*>(QStringLiteral("choixRole"));
  QTest::mouseClick(choix->puce(4), Qt::LeftButton); // Commercial
  QTRY_VERIFY(m->caseDe(6105, QStringLiteral("creer_demande")));
  // The role is deleted elsewhere; the next load shows the first role.
  attendre(b.tenzal->supprimerRole(6105));
  // The deletion went through the client and not the matrix, which still shows the role until this
  // reload. The choice is kept by role, so one missing from the new list falls back to the first.
  attendre(m->chargeur()->recharger());
  QVERIFY(!m->caseDe(6105, QStringLiteral("creer_demande")));
  QVERIFY(m->caseDe(6101, QStringLiteral("creer_demande")));
  // A replaced group of chips may still be in the tree, waiting for its deferred deletion, and
  // `findChild` could return it with its five chips. Delivering those deletions first leaves the
  // new group, with four.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCOMPARE(m->findChild<BoutonsChoixBase*>(QStringLiteral("choixRole"))->nombre(), 4);
}

void TestAdministrationMatrice::sansRole()
{
  // Makes the server answer the roles with an empty list; the rest of its data stays as it was.
  serveur->donnees(json::Ecrit::objet({{"admin/roles/", json::Ecrit::liste()}}));
  // A wide and a narrow window must give the same message. Each turn has its own bench, closed
  // before the next one opens.
  for (const QSize taille : {QSize(1280, 800), QSize(420, 800)}) {
    Banc b(*serveur, taille);
    admin::_Matrice* m = ouvrir(b, true);
    QVERIFY(m);
    auto* vide = m->findChild<Vide*>(QStringLiteral("aucunRole"));
    QVERIFY(vide && vide->isVisible());
    QCOMPARE(vide->texte(), QStringLiteral("Aucun rôle pour le moment : créez-en un avec « Nouveau rôle »."));
    // The message sends the user to this button, so it has to be there without any role.
    QVERIFY(m->findChild<QPushButton*>(QStringLiteral("nouveauRole")));
  }
}

void TestAdministrationMatrice::creerUnRole()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("nouveauRole")), Qt::LeftButton);
  admin::_FormulaireRole* f = nullptr;
  // The assignment sits inside the polled condition: the search is repeated until a form is
  // visible, and `f` then holds it.
  QTRY_VERIFY((f = formulaireRole(b.fenetre.get())));
  QCOMPARE(f->boutonSoumettre()->text(), QStringLiteral("Créer le rôle"));
  // There is nothing to delete while creating, so the form leaves the button out.
  QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("supprimerRole")));
  // The name field takes the focus by itself when the form opens.
  QTRY_VERIFY(f->findChild<ChampTexte*>(QStringLiteral("nomRole"))->ligne()->hasFocus());
  // Typed with a small first letter and a space at the end, to show what the form does to a name
  // before sending it.
  taper(f->findChild<ChampTexte*>(QStringLiteral("nomRole"))->ligne(), QStringLiteral("chef d'équipe "));
  taper(f->findChild<ChampTexte*>(QStringLiteral("descriptionRole"))->ligne(),
        QStringLiteral(" Encadre la pose"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Rôle « Chef d'équipe » créé : cochez ses droits."));
  const auto posts = requetes(*serveur, "POST", "admin/roles/");
  QCOMPARE(posts.size(), size_t{1});
  // The name is trimmed and gets a capital; the description is only trimmed. The code comes from
  // the name: lower case, accent removed, apostrophe and space turned into hyphens, so "Chef
  // d'équipe" gives "chef-d-equipe".
  QCOMPARE(posts[0].corps,
           QByteArray(
               "{\"nom\":\"Chef d'équipe\",\"description\":\"Encadre la pose\",\"code\":\"chef-d-equipe\"}"));
  // The matrix reloads with the new role's column, in place.
  QTRY_VERIFY(m->caseDe(100001, QStringLiteral("poser")));
  // The creation is followed by one more read of the roles, from which the new column and its
  // button are built.
  QCOMPARE(requetes(*serveur, "GET", "admin/roles/").size(), size_t{2});
  QVERIFY(m->findChild<QPushButton*>(QStringLiteral("role_100001")));
}

void TestAdministrationMatrice::renommerUnRole()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("role_6102")), Qt::LeftButton);
  admin::_FormulaireRole* f = nullptr;
  QTRY_VERIFY((f = formulaireRole(b.fenetre.get())));
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("sousTitreFormulaire"))->text(),
           QStringLiteral("1 personne"));
  // A role with a user cannot be deleted here.
  QVERIFY(!f->findChild<QPushButton*>(QStringLiteral("supprimerRole")));
  QLineEdit* nom = f->findChild<ChampTexte*>(QStringLiteral("nomRole"))->ligne();
  QCOMPARE(nom->text(), QStringLiteral("Infographiste"));
  // Selects the old name so that the typed one replaces it instead of being added to it.
  nom->selectAll();
  taper(nom, QStringLiteral("PAO"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Rôle enregistré."));
  const auto patchs = requetes(*serveur, "PATCH", "admin/roles/6102/");
  QCOMPARE(patchs.size(), size_t{1});
  // Both fields are sent, the untouched description included, but not the code: a new name does
  // not change the code the role was created with.
  QCOMPARE(patchs[0].corps, QByteArray(R"({"nom":"PAO","description":"Prépare les fichiers"})"));
  // Polled, as the message can appear before the reload has renewed the button. The whole name is
  // put in lower case, so "PAO" reads "pao".
  QTRY_COMPARE(m->findChild<QPushButton*>(QStringLiteral("role_6102"))->text(), QStringLiteral("Rôle pao"));
}

void TestAdministrationMatrice::supprimerUnRole()
{
  Banc b(*serveur, {1280, 800});
  admin::_Matrice* m = ouvrir(b, true);
  QVERIFY(m);
  QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("role_6105")), Qt::LeftButton);
  admin::_FormulaireRole* f = nullptr;
  QTRY_VERIFY((f = formulaireRole(b.fenetre.get())));
  // Zero takes the singular in French. With nobody in the role, the form offers its deletion.
  QCOMPARE(f->findChild<QLabel*>(QStringLiteral("sousTitreFormulaire"))->text(),
           QStringLiteral("0 personne"));
  auto* supprimer = f->findChild<QPushButton*>(QStringLiteral("supprimerRole"));
  QVERIFY(supprimer);
  QTest::mouseClick(supprimer, Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Rôle « Commercial » supprimé."));
  QCOMPARE(requetes(*serveur, "DELETE", "admin/roles/6105/").size(), size_t{1});
  // The column goes with the reload that follows the deletion, hence the wait; the form is closed
  // by then.
  QTRY_VERIFY(!m->caseDe(6105, QStringLiteral("poser")));
  QVERIFY(!formulaireRole(b.fenetre.get()));
}

void TestAdministrationMatrice::nomDeRoleManquant()
{
  Banc b(*serveur, {1280, 800});
  // Opened on the notifications this time: roles can be created from both modes.
  admin::_Matrice* m = ouvrir(b, false);
  QVERIFY(m);
  QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("nouveauRole")), Qt::LeftButton);
  admin::_FormulaireRole* f = nullptr;
  QTRY_VERIFY((f = formulaireRole(b.fenetre.get())));
  taper(f->findChild<ChampTexte*>(QStringLiteral("descriptionRole"))->ligne(), QStringLiteral("Sans nom"));
  // The missing name is refused by the form itself, so the number of requests must not move.
  const auto avant = serveur->requetes().size();
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Indiquez le nom du rôle."));
  QVERIFY(messageErreur(b.fenetre.get()));
  QCOMPARE(serveur->requetes().size(), avant);
  // The form stays open after the refusal, so the test goes on in it and `f` remains valid.
  QVERIFY(formulaireRole(b.fenetre.get()));
  // A refused creation leaves the form as typed.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/roles/", "statut": 400, "json": {"detail": "Un rôle porte déjà ce code."}}])"));
  taper(f->findChild<ChampTexte*>(QStringLiteral("nomRole"))->ligne(), QStringLiteral("Poseur"));
  QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
  // The text the server gives in `detail` is shown as it is.
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Un rôle porte déjà ce code."));
  QVERIFY(formulaireRole(b.fenetre.get()));
  // The button is usable again after a refusal, so the user can correct the name and send once
  // more.
  QVERIFY(f->boutonSoumettre()->isEnabled());
  QCOMPARE(f->findChild<ChampTexte*>(QStringLiteral("descriptionRole"))->texte(), QStringLiteral("Sans nom"));
}

void TestAdministrationMatrice::rappels()
{
  Banc b(*serveur, {1280, 900});
  admin::_Matrice* m = ouvrir(b, false);
  QVERIFY(m);
  ReglagesRappels* r = m->rappels();
  // The reminders have a load of their own, which can end after the matrix's, so they are waited
  // for apart.
  QTRY_VERIFY(r->charge());
  QCOMPARE(r->findChild<ChampTexte*>(QStringLiteral("heure_rappel_pose"))->texte(), QStringLiteral("08:05"));
  QCOMPARE(r->findChild<ChampTexte*>(QStringLiteral("heure_point_retards"))->texte(),
           QStringLiteral("07:30"));
  QCOMPARE(r->findChild<ChampTexte*>(QStringLiteral("jours_alerte_livraison"))->texte(), QStringLiteral("2"));
  // Picking an hour: the picker opens on the current one.
  QTest::mouseClick(r->findChild<ChampTexte*>(QStringLiteral("heure_point_retards"))->ligne(),
                    Qt::LeftButton);
  QTimeEdit* choix = nullptr;
  // A click on the hour's field opens the picker, found by name under the window. It appears after
  // a moment, hence the polling.
  QTRY_VERIFY((choix = b.fenetre->findChild<QTimeEdit*>(QStringLiteral("choixHeure"))));
  QCOMPARE(choix->time(), QTime(7, 30));
  choix->setTime(QTime(6, 45));
  QTest::mouseClick(b.fenetre->findChild<QPushButton*>(QStringLiteral("validerChoix")), Qt::LeftButton);
  QTRY_COMPARE(r->findChild<ChampTexte*>(QStringLiteral("heure_point_retards"))->texte(),
               QStringLiteral("06:45"));
  // Confirming the picker changes only the field. Nothing is sent until the save button is
  // clicked.
  QVERIFY(requetes(*serveur, "PATCH", "admin/parametres/").empty());
  QTest::mouseClick(r->findChild<QPushButton*>(QStringLiteral("enregistrerRappels")), Qt::LeftButton);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Rappels enregistrés."));
  const auto patchs = requetes(*serveur, "PATCH", "admin/parametres/");
  QCOMPARE(patchs.size(), size_t{1});
  // One PATCH carries the three settings, including the two left alone. The hours travel as text
  // and the days as a number.
  QCOMPARE(patchs[0].corps,
           QByteArray(
               R"({"heure_rappel_pose":"08:05","heure_point_retards":"06:45","jours_alerte_livraison":2})"));
  // The server kept the other settings.
  const Parametres p = attendre(b.tenzal->parametres());
  QCOMPARE(p.texte(QStringLiteral("entreprise_nom")), QStringLiteral("Atelier Zitouna Signalétique"));
}

void TestAdministrationMatrice::rappelsSansHeure()
{
  // The installation hour is missing, the other is written "7h30", and only the number of days can
  // be read.
  serveur->donnees(json::Ecrit::objet(
      {{"admin/parametres/",
        json::Ecrit::objet({{"heure_point_retards", "7h30"}, {"jours_alerte_livraison", 3}})}}));
  Banc b(*serveur, {1280, 900});
  admin::_Matrice* m = ouvrir(b, false);
  QVERIFY(m);
  ReglagesRappels* r = m->rappels();
  QTRY_VERIFY(r->charge());
  QCOMPARE(r->findChild<ChampTexte*>(QStringLiteral("heure_rappel_pose"))->texte(), QStringLiteral("—"));
  // A value without ":" is no hour either.
  QCOMPARE(r->findChild<ChampTexte*>(QStringLiteral("heure_point_retards"))->texte(), QStringLiteral("—"));
  QTest::mouseClick(r->findChild<ChampTexte*>(QStringLiteral("heure_rappel_pose"))->ligne(), Qt::LeftButton);
  QTimeEdit* choix = nullptr;
  QTRY_VERIFY((choix = b.fenetre->findChild<QTimeEdit*>(QStringLiteral("choixHeure"))));
  // Without a current hour, the picker opens on 08:00.
  QCOMPARE(choix->time(), QTime(8, 0));
  // A dismissed picker changes nothing.
  QTest::mouseClick(b.fenetre->findChild<QPushButton*>(QStringLiteral("annulerChoix")), Qt::LeftButton);
  // A closed picker may stay in the tree for a while, hidden, so both gone and hidden count as
  // closed.
  QTRY_VERIFY(!b.fenetre->findChild<QTimeEdit*>(QStringLiteral("choixHeure")) ||
              !b.fenetre->findChild<QTimeEdit*>(QStringLiteral("choixHeure"))->isVisible());
  // The 08:00 proposed by the picker was not taken as a value.
  QVERIFY(!r->heurePose());
  QTest::mouseClick(r->findChild<QPushButton*>(QStringLiteral("enregistrerRappels")), Qt::LeftButton);
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/parametres/").size(), size_t{1});
  // Hours that are not set are left out of the body, so neither the dash nor the picker's default
  // reaches the server, and its "7h30" is not overwritten.
  QCOMPARE(requetes(*serveur, "PATCH", "admin/parametres/")[0].corps,
           QByteArray(R"({"jours_alerte_livraison":3})"));
}

void TestAdministrationMatrice::rappelsNonCharges()
{
  // Scripted before the bench opens, so the refusal meets the reminders' first read. The roles
  // have another path and load normally.
  serveur->scripter(QByteArray(
      R"([{"chemin": "/api/v1/admin/parametres/", "statut": 403, "json": {"detail": "Réservé à la direction."}}])"));
  Banc b(*serveur, {1280, 900});
  admin::_Matrice* m = ouvrir(b, false);
  QVERIFY(m);
  QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Réservé à la direction."));
  ReglagesRappels* r = m->rappels();
  QVERIFY(!r->charge());
  // The waiting state stays and the save button is hidden: with no values loaded, a save could
  // replace the stored ones.
  QVERIFY(r->findChild<QWidget*>(QStringLiteral("chargementRappels"))->isVisible());
  QVERIFY(!r->findChild<QPushButton*>(QStringLiteral("enregistrerRappels"))->isVisible());
  // The matrix itself is shown.
  QVERIFY(m->caseDe(6102, QStringLiteral("bat_corrections"))->coche());
}

void TestAdministrationMatrice::joursInvalides_data()
{
  QTest::addColumn<QString>("jours");
  QTest::addColumn<QByteArray>("corps"); // empty: refused
  QTest::newRow("empty") << "" << QByteArray();
  QTest::newRow("text") << "deux" << QByteArray();
  QTest::newRow("negative") << "-1" << QByteArray();
  // The days are a whole number, so a decimal is refused rather than rounded.
  QTest::newRow("decimal") << "1,5" << QByteArray();
  // Zero is the lowest value accepted, and it is sent as 0, not treated as missing.
  QTest::newRow("zero")
      << "0"
      << QByteArray(
             R"({"heure_rappel_pose":"08:05","heure_point_retards":"07:30","jours_alerte_livraison":0})");
  // Spaces around the number are dropped before it is read, and 4 goes out as a number.
  QTest::newRow("spaces around")
      << " 4 "
      << QByteArray(
             R"({"heure_rappel_pose":"08:05","heure_point_retards":"07:30","jours_alerte_livraison":4})");
}
void TestAdministrationMatrice::joursInvalides()
{
  QFETCH(QString, jours);
  QFETCH(QByteArray, corps);
  Banc b(*serveur, {1280, 900});
  admin::_Matrice* m = ouvrir(b, false);
  QVERIFY(m);
  ReglagesRappels* r = m->rappels();
  QTRY_VERIFY(r->charge());
  auto* champ = r->findChild<ChampTexte*>(QStringLiteral("jours_alerte_livraison"));
  champ->ligne()->selectAll();
  // Empties the field by hand, because for the "empty" row `taper` types nothing and the loaded 2
  // would remain.
  QTest::keyClick(champ->ligne(), Qt::Key_Delete);
  taper(champ->ligne(), jours);
  QTest::mouseClick(r->findChild<QPushButton*>(QStringLiteral("enregistrerRappels")), Qt::LeftButton);
  // An empty expected body marks a row that must be refused: an error message, no PATCH, and the
  // typed text left in place.
  if (corps.isEmpty()) {
    QTRY_COMPARE(message(b.fenetre.get()), QStringLiteral("Indiquez le nombre de jours avant la livraison."));
    QVERIFY(messageErreur(b.fenetre.get()));
    QVERIFY(requetes(*serveur, "PATCH", "admin/parametres/").empty());
    QCOMPARE(champ->texte(), jours);
    return;
  }
  QTRY_COMPARE(requetes(*serveur, "PATCH", "admin/parametres/").size(), size_t{1});
  // The hours are sent along with their loaded values, 08:05 and 07:30, though only the days were
  // edited.
  QCOMPARE(corpsDe(requetes(*serveur, "PATCH", "admin/parametres/")[0]), corps);
}

void TestAdministrationMatrice::captures_data()
{
  QTest::addColumn<QSize>("taille");
  QTest::addColumn<bool>("droits");
  QTest::addColumn<QString>("nom");
  QTest::newRow("droits bureau") << QSize(1280, 800) << true << "admin_droits_bureau";
  QTest::newRow("droits etroit") << QSize(420, 800) << true << "admin_droits_etroit";
  // The notifications windows are taller because the reminder settings come under the matrix.
  QTest::newRow("notifications bureau") << QSize(1280, 1100) << false << "admin_notifications_bureau";
  QTest::newRow("notifications etroit") << QSize(420, 1300) << false << "admin_notifications_etroit";
}
void TestAdministrationMatrice::captures()
{
  QFETCH(QSize, taille);
  QFETCH(bool, droits);
  QFETCH(QString, nom);
  Banc b(*serveur, taille);
  // Opens the whole administration screen, not the matrix alone, so that the capture shows the
  // view in its surroundings.
  EcranAdministration* e = b.ouvrir(droits ? VueAdmin::droits : VueAdmin::notifications);
  QVERIFY(e);
  // The cast gives null if the screen shows another view; `charge` then stays false and the wait
  // below fails.
  auto* m = qobject_cast<admin::_Matrice*>(e->corps());
  QTRY_VERIFY(charge(m));
  // Only the notifications mode has reminders. In the rights mode the pointer is null and must not
  // be followed.
  if (!droits)
    QTRY_VERIFY(m->rappels()->charge());
  // A short pause in the event loop lets pending layout and painting finish before the picture is
  // taken.
  QTest::qWait(50);
  QVERIFY(!capturer(b.fenetre.get(), nom).isEmpty());
  // The role form is captured once, in the wide rights row, then closed by its cancel button
  // without sending anything.
  if (droits && taille.width() > 1000) {
    QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("role_6102")), Qt::LeftButton);
    QTRY_VERIFY(formulaireRole(b.fenetre.get()));
    QTest::qWait(50);
    QVERIFY(!capturer(b.fenetre.get(), QStringLiteral("admin_role_bureau")).isEmpty());
    QTest::mouseClick(formulaireRole(b.fenetre.get())->boutonAnnuler(), Qt::LeftButton);
  }
}

// Supplies `main` with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAdministrationMatrice)
#include "test_administration_matrice.moc"
