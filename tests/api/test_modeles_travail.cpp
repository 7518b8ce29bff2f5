// The work-order model: a realistic full job read value by value, one bad nested item failing
// the whole job, and the getters.
#include "api/lecture_test.h"
#include "api/modeles.h"

#include <QTest>

using namespace modeles;

namespace {

// A point-of-sale dressing job near the end of its flow, with every kind of nested record.
const QByteArray travailComplet = R"({
  "id": 812, "reference": "TR-2026-0812", "titre": "Habillage vitrines été",
  "client": {"id": 31, "nom": "Société d’affichage", "contact": "Mme Ben Ali", "telephone": "71 000 000",
             "email": "contact@example.tn", "adresse": "Rue 1, Tunis", "matricule_fiscal": "1234567A",
             "delai_grand_tunis_nord": 3, "delai_centre_sud": null},
  "priorite": 2, "description": "Trois magasins", "statut": "pose", "statut_libelle": "Pose",
  "numero_etape": 10, "date_livraison": "2026-07-01", "en_retard": true,
  "commercial": {"id": 2, "nom": "Karim S.", "initiales": "KS", "role": "commercial"},
  "infographiste": null, "responsable_production": {"id": 3, "nom": "Lina M.", "initiales": "LM"},
  "devis_numero": "D-118", "devis_montant_ht": "4250.500", "facture_numero": "",
  "emplacement_fichiers": "\\\\serveur\\travaux\\812", "instructions_impression": "Profil brillant",
  "pose_requise": true, "lieu_pose": "Tunis, Sousse", "date_pose": "2026-06-28T08:00:00Z",
  "poseurs": [{"id": 7, "nom": "Sami B.", "initiales": "SB", "role": "poseur"}, 12],
  "poseurs_en_conge": [{"id": 55, "personne": {"id": 7, "nom": "Sami B."}, "debut": "2026-06-27",
                        "fin": "2026-06-29", "statut": "approuve", "jours": 3}],
  "vehicule": "Partner 123 TU 4567", "instructions_pose": "Passer par l’entrée arrière",
  "instructions_pose_vocal": {"url": "/media/vocal/812.m4a", "duree": 14},
  "couts": {
    "matieres": {"estime": {"lignes": [{"libelle": "Vinyle", "detail": "2 rouleaux", "quantite": "24.5",
                                        "unite": "m", "cout_unitaire": 12, "montant": 294.0}],
                            "total": 294.0, "complet": true, "sans_cout": []},
                 "reel": {"lignes": [], "total": "310.25", "complet": false, "sans_cout": ["Encre cyan"]}},
    "impression": null,
    "main_oeuvre": {"total": 120, "lignes": [{"libelle": "Pose", "quantite": 4, "unite": "h"}]},
    "main_oeuvre_prevue": "rien",
    "prix_conseille": {"montant": 1450.5, "revient": 805.8, "taux_marge": 44.4},
    "sous_traitance": {"total": 0},
    "frais": {"total": 35, "lignes": []},
    "total": {"estime": {"montant": 805.8}, "reel": {"montant": "921.4", "complet": false}, "retenu": "reel"},
    "temps": [{"id": 900, "etape": "pose", "etape_libelle": "Pose",
               "personne_detail": {"id": 7, "nom": "Sami B."}, "role": {"nom": "Poseur"}, "minutes": 240,
               "source": "mesure", "note": ""},
              {"id": 901, "minutes": 30, "source": "saisie", "role": null}],
    "frais_divers": [{"id": 77, "libelle": "Parking", "montant_ht": "35.000"}],
    "marge": {"prix_ht": 4250.5, "base": "devis", "cout": "reel", "montant": 3329.1, "taux": 78.3}
  },
  "pause": null, "pose_debut": "2026-06-28T08:15:00Z", "compte_rendu_pose": "",
  "livre_le": null, "surface_totale": 18.75,
  "elements": [
    {"id": 101, "designation": "Vitrine gauche", "largeur_cm": "120.5", "hauteur_cm": 80, "quantite": 3,
     "machine": 4, "machine_detail": {"id": 4, "nom_court": "Roland"},
     "matiere_detail": {"id": 40, "designation": "Vinyle blanc", "unite": "m", "stock": "55.5"},
     "plaque_detail": null, "finitions": ["decoupe", "lamination"], "fichier": "vitrine-g.pdf", "notes": "",
     "surface_m2": 2.89, "besoin_matiere": 3.2, "plaques_estimees": null, "besoin_plaques": 1.5,
     "exemplaires_imprimes": 3, "imprime_le": "2026-06-20T14:00:00Z", "imprime_par": {"id": 9, "nom": "Ali"},
     "consommation": "3.40", "gache": 0.2, "point_de_vente": 501, "machine_imposee": true,
     "type_matiere": 2, "type_matiere_nom": "Vinyle", "sans_impression": false, "type_plaque": null,
     "epaisseur_plaque_mm": null, "ajoute_a_l_impression": false, "sous_traitee": false,
     "finitions_sous_traitees": ["lamination"], "sous_traitant": 15, "sous_traitant_nom": "Lamitech",
     "cout_sous_traitance_ht": "40"},
    {"id": 102, "designation": "Totem", "point_de_vente": 502, "machine_detail": null},
    "pas un élément"
  ],
  "bats": [{"id": 1, "version": 1, "decision": "corrections", "motif": "Logo", "nom_fichier": "bat-v1.pdf"},
           {"id": 3, "version": 3, "decision": "", "nom_fichier": "bat-v3.JPEG", "url": "/media/bat/3.jpeg",
            "cree_par": {"id": 3, "nom": "Lina M."}, "cree_le": "2026-06-10T09:00:00Z", "note": "finale"},
           {"id": 2, "version": 2, "decision": "corrections", "nom_fichier": "bat-v2.pdf"}],
  "photos": [{"id": 61, "moment": "avant", "url": "/media/p/61.jpg", "point_de_vente": 501,
              "cree_le": "2026-06-28"},
             {"id": 62, "moment": "apres", "url": "/media/p/62.jpg", "point_de_vente": 501},
             {"id": 63, "moment": "avant", "url": "/media/p/63.jpg", "point_de_vente": 502},
             {"id": 64, "moment": "avant", "url": "/media/p/64.jpg"}],
  "justificatif": {"id": 5, "genere_le": "2026-06-29", "envoye_le": null, "url": "/media/j/5.pdf"},
  "besoins_matiere": [{"article": {"id": 40, "designation": "Vinyle blanc", "unite": "m", "stock": 55.5},
                       "quantite": "12.40", "suffisant": true}],
  "actions": [{"code": "terminer_pose", "libelle": "Terminer la pose", "commentaire_requis": false,
               "champs": ["compte_rendu"], "blocages": []},
              {"code": "annuler", "libelle": "Annuler", "style": "danger", "commentaire_requis": true,
               "blocages": ["Déjà livré"]},
              {"code": "terminer_pose", "libelle": "Doublon"}],
  "historique": [{"id": 1000, "type": "transition", "date": "2026-06-01T10:00:00+01:00",
                  "auteur": {"id": 2, "nom": "Karim S."}, "statut_apres": "devis_envoye",
                  "statut_apres_libelle": "Devis envoyé", "message": "Envoyé par courriel"}],
  "retours": [{"statut": "impression", "libelle": "Impression", "etape": 8, "precedente": true, "blocages": []},
              {"statut": "brief", "libelle": "Brief", "etape": 6, "blocages": ["Éléments imprimés"]}],
  "type_travail": "habillage_pdv", "devis_date": "2026-05-30", "facture_date": "n’importe",
  "facture_montant_ht": {}, "par_point_de_vente": true,
  "points_de_vente": [
    {"id": 501, "nom": "Carrefour Lac", "adresse": "Les Berges du Lac", "contact": "M. Trabelsi", "ordre": 1,
     "brief_decision": "approuve", "brief_decide_par": {"id": 2, "nom": "Karim S."},
     "brief_decide_le": "2026-06-05T11:00:00Z",
     "magasin_detail": {"id": 9001, "enseigne": "Carrefour", "nom": "Lac", "titre": "Carrefour Lac",
                        "gouvernorat": "Tunis", "lien_maps": "", "latitude": "36.8386", "longitude": 10.2397}},
    {"id": 502, "nom": "Monoprix Sousse", "ordre": 2, "brief_decision": "a_corriger", "brief_motif": "Taille",
     "magasin_detail": "aucun"}
  ],
  "photos_rapport": null, "repartir_laizes": true,
  "temps_impression": {"minutes": 95, "restant_minutes": 20, "complet": false,
                       "par_machine": [{"machine": "Roland", "surface": 8.2, "vitesse": "12", "minutes": 60,
                                        "restant_minutes": null}],
                       "sans_vitesse": ["Mimaki"], "elements_non_estimes": 1},
  "bons_livraison": [{"id": 41, "numero": "BL-0041", "contenu": "bloc", "contenu_libelle": "En bloc",
                      "designation": "Habillage vitrines", "quantite": 2, "points_de_vente": [501, 502],
                      "client_nom": "Société d’affichage", "client_matricule_fiscal": "1234567A",
                      "adresse_livraison": "Tunis", "date_du": "2026-06-28", "date_au": "2026-06-29",
                      "dates": "28 et 29 juin", "livreur": "Sami B.", "immatriculation": "123 TU 4567",
                      "observations": "Fragile", "cree_par": {"id": 2, "nom": "Karim S."},
                      "cree_le": "2026-06-27T16:00:00Z", "url": "/media/bl/41.pdf"},
                     {"id": 42, "points_de_vente": null}]
})";

// Every test here that builds a full job goes through this helper. An exception raised while
// reading is not caught, which elementFautif needs in order to see json::ErreurLecture.
Travail _lireTravail(const QByteArray& texte)
{
  return lireJson(texte, Travail::json);
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase and the slots ending in _data,
// which fill the table for the slot of the same name. The large JSON constant is shared and never
// changed: elementFautif and valeursTolerees each edit their own copy of it, so the tests do not
// depend on one another. Changing the wording or spacing of that constant can break the search
// texts in both tables.
class TestModelesTravail : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this once before the first test, so the zone is fixed before any date is read or
  // compared.
  void initTestCase() { fixerFuseau("Africa/Tunis"); } // +01:00 all year

  // The trailing underscore matters: a method named exactly like the constant would hide it inside
  // this class, and the calls that pass the JSON text would no longer compile.
  void travailComplet_()
  {
    const Travail t = _lireTravail(travailComplet);
    QCOMPARE(t.id, 812);
    QCOMPARE(t.reference, QStringLiteral("TR-2026-0812"));
    QCOMPARE(t.titre, QStringLiteral("Habillage vitrines été"));
    QCOMPARE(t.client.id, 31);
    QCOMPARE(t.client.nom, QStringLiteral("Société d’affichage"));
    QCOMPARE(t.client.contact, QStringLiteral("Mme Ben Ali"));
    QCOMPARE(t.client.telephone, QStringLiteral("71 000 000"));
    QCOMPARE(t.client.adresse, QStringLiteral("Rue 1, Tunis"));
    QCOMPARE(t.client.matricule_fiscal, QStringLiteral("1234567A"));
    // A delay is optional: 3 gives a value, while the null of the next field gives an empty
    // optional rather than 0.
    QCOMPARE(t.client.delai_grand_tunis_nord, std::optional<qint64>(3));
    QVERIFY(!t.client.delai_centre_sud);
    QCOMPARE(t.priorite, 2);
    QCOMPARE(t.description, QStringLiteral("Trois magasins"));
    QCOMPARE(t.statut, QStringLiteral("pose"));
    QCOMPARE(t.statut_libelle, QStringLiteral("Pose"));
    QCOMPARE(t.numero_etape, std::optional<qint64>(10));
    // A date without a time is expected in local time, whereas text ending in Z, such as
    // date_pose, is expected in UTC.
    QCOMPARE(*t.date_livraison, local(2026, 7, 1));
    QVERIFY(t.en_retard);
    QCOMPARE(t.commercial->id, 2);
    QCOMPARE(t.commercial->initiales, QStringLiteral("KS"));
    QCOMPARE(t.commercial->role, QStringLiteral("commercial"));
    QVERIFY(!t.infographiste);
    QCOMPARE(t.responsable_production->nom, QStringLiteral("Lina M."));
    // This person has no role key in the JSON. A missing role reads as empty text and does not
    // fail the person.
    QVERIFY(t.responsable_production->role.isEmpty());
    QCOMPARE(t.devis_numero, QStringLiteral("D-118"));
    // The amount arrives as the text "4250.500" and must come out as the number 4250.5. Amounts
    // may be sent as text or as numbers, unlike ids and other whole numbers, which elementFautif
    // shows to be refused as text.
    QCOMPARE(*t.devis_montant_ht, 4250.5);
    QVERIFY(t.facture_numero.isEmpty());
    // The JSON text doubles each backslash and so does this C++ literal, so both stand for a path
    // that starts with two backslashes and has single ones after that.
    QCOMPARE(t.emplacement_fichiers, QStringLiteral("\\\\serveur\\travaux\\812"));
    QCOMPARE(t.instructions_impression, QStringLiteral("Profil brillant"));
    QVERIFY(t.pose_requise);
    QCOMPARE(t.lieu_pose, QStringLiteral("Tunis, Sousse"));
    QCOMPARE(*t.date_pose, utc(2026, 6, 28, 8));
    // The JSON list has two entries, but the second is the bare number 12. It is dropped, as a
    // list of people keeps just the objects.
    QCOMPARE(t.poseurs.size(), 1);
    QCOMPARE(t.poseurs[0].nom, QStringLiteral("Sami B."));
    QCOMPARE(t.poseurs_en_conge.size(), 1);
    QCOMPARE(t.poseurs_en_conge[0].id, 55);
    QCOMPARE(t.poseurs_en_conge[0].personne->id, 7);
    QVERIFY(t.poseurs_en_conge[0].approuve());
    // The leave runs from 27 to 29 June, so 28 June at 9:00 falls inside it.
    QVERIFY(t.poseurs_en_conge[0].touche(local(2026, 6, 28, 9)));
    QCOMPARE(t.vehicule, QStringLiteral("Partner 123 TU 4567"));
    QCOMPARE(t.instructions_pose, QStringLiteral("Passer par l’entrée arrière"));
    QCOMPARE(t.instructions_pose_vocal->url, QStringLiteral("/media/vocal/812.m4a"));
    // The voice message has a url and a duration but no file name, so the model supplies this
    // default.
    QCOMPARE(t.instructions_pose_vocal->nom_fichier, QStringLiteral("message.m4a"));
    QCOMPARE(t.instructions_pose_vocal->duree, std::optional<qint64>(14));
    QVERIFY(!t.pause);
    QCOMPARE(*t.pose_debut, utc(2026, 6, 28, 8, 15));
    QVERIFY(t.compte_rendu_pose.isEmpty());
    QVERIFY(!t.livre_le);
    QCOMPARE(t.surface_totale, 18.75);
    QCOMPARE(t.type_travail, QStringLiteral("habillage_pdv"));
    QCOMPARE(*t.devis_date, local(2026, 5, 30));
    QVERIFY(t.par_point_de_vente);
    // The JSON holds null here, and the model replaces it with the before-and-after setting, which
    // is why photosAvantApres() holds on the next line.
    QCOMPARE(t.photos_rapport, QStringLiteral("avant_apres"));
    QVERIFY(t.photosAvantApres());
    QVERIFY(t.repartir_laizes);
    // Priority 2 at step 10 is inside the urgent range; the limits themselves are checked in
    // urgent_data.
    QVERIFY(t.urgent());
    QVERIFY(t.estActif());
    // At status "pose" the job is still active, yet its elements can neither be edited nor added
    // to. The full table of statuses is in statuts_data.
    QVERIFY(!t.elementsModifiables());
    QVERIFY(!t.elementsAjoutables());

    // Costs.
    QVERIFY(t.couts);
    // QVERIFY leaves the test method when it fails, so the check just above guarantees that this
    // reference is never bound to an empty optional. The reference stays valid because t lives
    // until the end of the method.
    const CoutsTravail& c = *t.couts;
    QCOMPARE(c.matieres.estime.lignes.size(), 1);
    const LigneCout& vinyle = c.matieres.estime.lignes[0];
    QCOMPARE(vinyle.libelle, QStringLiteral("Vinyle"));
    QCOMPARE(vinyle.detail, QStringLiteral("2 rouleaux"));
    // The same cost line mixes both forms: the quantity is the text "24.5" and the unit cost the
    // number 12. Both must end up as plain numbers.
    QCOMPARE(vinyle.quantite, 24.5);
    QCOMPARE(vinyle.unite, QStringLiteral("m"));
    QCOMPARE(*vinyle.cout_unitaire, 12.0);
    QCOMPARE(*vinyle.montant, 294.0);
    QCOMPARE(c.matieres.estime.total, 294.0);
    QVERIFY(c.matieres.estime.complet);
    QCOMPARE(c.matieres.reel.total, 310.25);
    QVERIFY(!c.matieres.reel.complet);
    QCOMPARE(c.matieres.reel.sans_cout, QStringList{"Encre cyan"});
    // "impression" is null in the JSON, yet the member can be read directly: it becomes a default
    // block with no lines, a total of 0 and complet set to true. Code that uses it needs no null
    // check.
    QVERIFY(c.impression.estime.lignes.isEmpty());
    QCOMPARE(c.impression.reel.total, 0.0);
    QVERIFY(c.impression.reel.complet);
    QCOMPARE(c.main_oeuvre.total, 120.0);
    // The labour line gives a quantity and a unit only. The missing unit cost and amount stay
    // empty, so an unknown cost can be told apart from a cost of 0.
    QVERIFY(!c.main_oeuvre.lignes[0].cout_unitaire);
    QVERIFY(!c.main_oeuvre.lignes[0].montant);
    // The JSON has the text "rien" in place of an object. This block is lenient and falls back to
    // the empty default, whereas a list in place of the overall "total" fails the job, as
    // elementFautif checks.
    QVERIFY(c.main_oeuvre_prevue.lignes.isEmpty());
    QVERIFY(c.main_oeuvre_prevue.complet);
    QCOMPARE(c.prix_conseille->montant, 1450.5);
    // Neither coefficient nor complet is in the JSON for the advised price: the coefficient
    // defaults to 1.0, which leaves a product unchanged, and complet to true.
    QCOMPARE(c.prix_conseille->coefficient, 1.0);
    QCOMPARE(c.prix_conseille->revient, 805.8);
    QCOMPARE(c.prix_conseille->taux_marge, 44.4);
    QVERIFY(c.prix_conseille->complet);
    QCOMPARE(c.frais.total, 35.0);
    QCOMPARE(c.total.estime.montant, 805.8);
    // The estimate has no complet key and counts as complete; the actual total below sends false
    // explicitly, so both paths are covered.
    QVERIFY(c.total.estime.complet);
    QCOMPARE(c.total.reel.montant, 921.4);
    QVERIFY(!c.total.reel.complet);
    QVERIFY(c.reel());
    QCOMPARE(c.temps.size(), 2);
    QCOMPARE(c.temps[0].id, 900);
    QCOMPARE(c.temps[0].etape, QStringLiteral("pose"));
    QCOMPARE(c.temps[0].personne_detail->id, 7);
    // The JSON role is an object, but the model keeps just its name. With a null role, as in the
    // second entry, the optional is empty.
    QCOMPARE(c.temps[0].role, std::optional<QString>(QStringLiteral("Poseur")));
    QCOMPARE(c.temps[0].minutes, 240);
    // The source text is reduced to a yes or no: "mesure" gives true here and "saisie" gives false
    // in the second entry.
    QVERIFY(c.temps[0].source);
    // The second entry has no step, and the model fills in "autre" instead of leaving the text
    // empty.
    QCOMPARE(c.temps[1].etape, QStringLiteral("autre"));
    QVERIFY(!c.temps[1].role);
    QVERIFY(!c.temps[1].source);
    QCOMPARE(c.frais_divers.size(), 1);
    QCOMPARE(c.frais_divers[0].montant_ht, 35.0);
    QCOMPARE(c.marge->prix_ht, 4250.5);
    QCOMPARE(c.marge->base, QStringLiteral("devis"));
    QCOMPARE(c.marge->cout, QStringLiteral("reel"));
    QCOMPARE(c.marge->taux, 78.3);

    // Elements: the item that is not an object is skipped.
    QCOMPARE(t.elements.size(), 2);
    const ElementTravail& e = t.elements[0];
    QCOMPARE(e.id, 101);
    QCOMPARE(e.designation, QStringLiteral("Vitrine gauche"));
    QCOMPARE(*e.largeur_cm, 120.5);
    QCOMPARE(*e.hauteur_cm, 80.0);
    QCOMPARE(e.quantite, 3);
    QCOMPARE(e.machine, std::optional<qint64>(4));
    // The machine_detail object is not kept whole: its short name alone is lifted into the
    // element. A null detail, as in element 102, leaves the name empty.
    QCOMPARE(e.machine_nom_court, std::optional<QString>(QStringLiteral("Roland")));
    QCOMPARE(e.matiere_detail->id, 40);
    QCOMPARE(e.matiere_detail->stock, 55.5);
    QVERIFY(!e.plaque_detail);
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the comma between the two items would otherwise split the macro's arguments.
    QCOMPARE(e.finitions, (QStringList{"decoupe", "lamination"}));
    QCOMPARE(e.fichier, QStringLiteral("vitrine-g.pdf"));
    QCOMPARE(*e.besoin_matiere, 3.2);
    // plaques_estimees is null in the JSON while besoin_plaques is 1.5, so the value must come
    // from the second key. Dropping that fallback would leave this optional empty.
    QCOMPARE(*e.plaques_estimees, 1.5);
    QCOMPARE(e.exemplaires_imprimes, 3);
    QCOMPARE(*e.imprime_le, utc(2026, 6, 20, 14));
    QCOMPARE(e.imprime_par->nom, QStringLiteral("Ali"));
    QCOMPARE(*e.consommation, 3.4);
    QCOMPARE(*e.gache, 0.2);
    QCOMPARE(e.point_de_vente, std::optional<qint64>(501));
    QVERIFY(e.machine_imposee);
    QCOMPARE(e.type_matiere, std::optional<qint64>(2));
    QVERIFY(!e.sans_impression);
    QVERIFY(!e.type_plaque);
    QVERIFY(!e.epaisseur_plaque_mm);
    // The flag for the whole element is false, and still estSousTraite() is true on the next line:
    // the element has a subcontracted finish, "lamination", and a subcontractor. Callers should
    // use the method rather than the flag alone.
    QVERIFY(!e.sous_traitee);
    QVERIFY(e.estSousTraite());
    // This element has 3 printed copies and a print date. Element 102 has neither, and the same
    // method must return false for it below.
    QVERIFY(e.impressionCommencee());
    QCOMPARE(e.sous_traitant, std::optional<qint64>(15));
    QCOMPARE(e.sous_traitant_nom, QStringLiteral("Lamitech"));
    QCOMPARE(*e.cout_sous_traitance_ht, 40.0);
    // Element 102 gives no quantity, and the default is 1, not 0.
    QCOMPARE(t.elements[1].quantite, 1);
    QVERIFY(!t.elements[1].machine_nom_court);
    QVERIFY(!t.elements[1].impressionCommencee());
    // Elements are matched by their point of sale: 101 belongs to 501 and 102 to 502, so this list
    // holds 102 alone. An id that no element has gives an empty list, not an error.
    QCOMPARE(t.elementsDe(502).size(), 1);
    QCOMPARE(t.elementsDe(502)[0].id, 102);
    QVERIFY(t.elementsDe(999).isEmpty());

    // Proofs: the highest version is the last one made, whatever the order.
    QCOMPARE(t.bats.size(), 3);
    QCOMPARE(t.bats[0].version, 1);
    QCOMPARE(t.bats[0].decision, QStringLiteral("corrections"));
    QCOMPARE(t.bats[0].motif, QStringLiteral("Logo"));
    // The versions arrive in the order 1, 3, 2, so taking either the first or the last item of the
    // list would give the wrong proof.
    const std::optional<Bat> dernier = t.dernierBat();
    QCOMPARE(dernier->version, 3);
    QCOMPARE(dernier->url, QStringLiteral("/media/bat/3.jpeg"));
    QCOMPARE(dernier->cree_par->nom, QStringLiteral("Lina M."));
    QCOMPARE(*dernier->cree_le, utc(2026, 6, 10, 9));
    // The file name ends in ".JPEG", so the extension must be compared without regard to case.
    QVERIFY(dernier->estImage());
    QVERIFY(!t.bats[0].estImage());
    QCOMPARE(t.bats[1].version, 3); // the list keeps the server's order

    // Photos.
    QCOMPARE(t.photos.size(), 4);
    QCOMPARE(t.photos[0].id, 61);
    QCOMPARE(t.photos[0].url, QStringLiteral("/media/p/61.jpg"));
    // Photos 61, 63 and 64 are "avant". Photo 64 counts here although it is tied to no point of
    // sale.
    QCOMPARE(t.photosDe(u"avant").size(), 3);
    // Both the point and the moment must match: 62 is at point 501 but is "apres", and 63 is
    // "avant" but belongs to 502, which leaves 61.
    QCOMPARE(t.photosDuPoint(501, u"avant").size(), 1);
    QCOMPARE(t.photosDuPoint(501, u"avant")[0].id, 61);
    // Point 502 has one photo, taken before the work, so asking for "apres" gives an empty list.
    QCOMPARE(t.photosDuPoint(502, u"apres").size(), 0);
    QVERIFY(!t.photos[3].point_de_vente);

    QVERIFY(!t.justificatif->envoye_le);
    // The sender key is absent while the sending date is null; both forms must read as an empty
    // optional.
    QVERIFY(!t.justificatif->envoye_par);
    QCOMPARE(t.justificatif->url, QStringLiteral("/media/j/5.pdf"));
    // No file name is sent for the receipt, so the model's default is expected.
    QCOMPARE(t.justificatif->nom_fichier, QStringLiteral("justificatif.pdf"));

    QCOMPARE(t.besoins_matiere.size(), 1);
    QCOMPARE(t.besoins_matiere[0].article.designation, QStringLiteral("Vinyle blanc"));
    QCOMPARE(t.besoins_matiere[0].quantite, 12.4);
    QVERIFY(t.besoins_matiere[0].suffisant);

    // Actions and returns.
    QCOMPARE(t.actions.size(), 3);
    // The first action has no style in the JSON and gets "primaire"; the second keeps the "danger"
    // it was sent with.
    QCOMPARE(t.actions[0].style, QStringLiteral("primaire"));
    QCOMPARE(t.actions[0].champs, QStringList{"compte_rendu"});
    // An action is possible when its list of blocking reasons is empty. The second action lists
    // one reason and is refused below. Returns follow the same rule.
    QVERIFY(t.actions[0].possible());
    QCOMPARE(t.actions[1].style, QStringLiteral("danger"));
    QVERIFY(t.actions[1].commentaire_requis);
    QVERIFY(!t.actions[1].possible());
    // Two actions share this code. The lookup must give the first one, not the later "Doublon",
    // although the list itself keeps all three.
    QCOMPARE(t.action(u"terminer_pose")->libelle, QStringLiteral("Terminer la pose"));
    // A code that is not in the list gives an empty optional, so callers must test the result
    // before using it.
    QVERIFY(!t.action(u"facturer"));
    QCOMPARE(t.retours.size(), 2);
    QCOMPARE(t.retours[0].etape, 8);
    QVERIFY(t.retours[0].precedente);
    QVERIFY(t.retours[0].possible());
    // The second return has no "precedente" key, which reads as false.
    QVERIFY(!t.retours[1].precedente);
    QVERIFY(!t.retours[1].possible());

    QCOMPARE(t.historique.size(), 1);
    const Evenement& h = t.historique[0];
    QCOMPARE(h.type, QStringLiteral("transition"));
    // The JSON says 10:00 with an offset of +01:00, so the same instant is 09:00 in UTC. The
    // offset in the text must be applied, not dropped.
    QCOMPARE(*h.date, utc(2026, 6, 1, 9));
    QCOMPARE(h.auteur->id, 2);
    QCOMPARE(h.statut_apres, QStringLiteral("devis_envoye"));
    QCOMPARE(h.statut_apres_libelle, QStringLiteral("Devis envoyé"));
    QCOMPARE(h.message, QStringLiteral("Envoyé par courriel"));

    // Points of sale and their stores.
    QCOMPARE(t.points_de_vente.size(), 2);
    const PointDeVente& p = t.points_de_vente[0];
    QCOMPARE(p.id, 501);
    QCOMPARE(p.nom, QStringLiteral("Carrefour Lac"));
    QCOMPARE(p.adresse, QStringLiteral("Les Berges du Lac"));
    QCOMPARE(p.contact, QStringLiteral("M. Trabelsi"));
    QVERIFY(p.briefApprouve());
    QVERIFY(!p.briefEnAttente());
    QCOMPARE(p.brief_decide_par->id, 2);
    QCOMPARE(*p.brief_decide_le, utc(2026, 6, 5, 11));
    QCOMPARE(p.magasin_detail->id, 9001);
    QCOMPARE(p.magasin_detail->titre, QStringLiteral("Carrefour Lac"));
    QCOMPARE(p.magasin_detail->gouvernorat, QStringLiteral("Tunis"));
    // The latitude is sent as text and the longitude as a number, and both must be read for the
    // position to exist.
    QCOMPARE(p.magasin_detail->position->latitude, 36.8386);
    QCOMPARE(p.magasin_detail->position->longitude, 10.2397);
    // The link is built from the position with six decimals, so 36.8386 becomes 36.838600 and
    // 10.2397 becomes 10.239700. FullyEncoded keeps the comma between them as %2C in the compared
    // text.
    QCOMPARE(p.magasin_detail->lien()->toString(QUrl::FullyEncoded),
             QStringLiteral("https://www.google.com/maps/search/?api=1&query=36.838600%2C10.239700"));
    const PointDeVente& q = t.points_de_vente[1];
    // "a_corriger" is a third state: a brief sent back for correction is neither approved nor
    // waiting, so one of these two tests cannot be taken as the opposite of the other.
    QVERIFY(!q.briefApprouve());
    QVERIFY(!q.briefEnAttente());
    QCOMPARE(q.brief_motif, QStringLiteral("Taille"));
    // The store is the text "aucun" rather than an object. It reads as no store, while a store
    // object with a bad id fails the whole job.
    QVERIFY(!q.magasin_detail);

    // Print-time estimate.
    QCOMPARE(t.temps_impression->minutes, 95);
    QCOMPARE(t.temps_impression->restant_minutes, 20);
    QCOMPARE(t.temps_impression->par_machine.size(), 1);
    QCOMPARE(t.temps_impression->par_machine[0].machine, QStringLiteral("Roland"));
    QCOMPARE(t.temps_impression->par_machine[0].minutes, std::optional<qint64>(60));
    // null for one machine's remaining minutes stays empty and does not become 0, which would mean
    // that the printing is done.
    QVERIFY(!t.temps_impression->par_machine[0].restant_minutes);
    QCOMPARE(t.temps_impression->sans_vitesse, QStringList{"Mimaki"});
    QCOMPARE(t.temps_impression->elements_non_estimes, 1);

    // Delivery notes.
    QCOMPARE(t.bons_livraison.size(), 2);
    const BonLivraison& b = t.bons_livraison[0];
    QCOMPARE(b.id, 41);
    QCOMPARE(b.numero, QStringLiteral("BL-0041"));
    QVERIFY(b.enBloc());
    QCOMPARE(b.designation, QStringLiteral("Habillage vitrines"));
    QCOMPARE(b.quantite, 2);
    QCOMPARE(b.points_de_vente, (QList<qint64>{501, 502}));
    QCOMPARE(b.client_nom, QStringLiteral("Société d’affichage"));
    QCOMPARE(b.client_matricule_fiscal, QStringLiteral("1234567A"));
    QCOMPARE(b.adresse_livraison, QStringLiteral("Tunis"));
    QCOMPARE(*b.date_du, local(2026, 6, 28));
    QCOMPARE(*b.date_au, local(2026, 6, 29));
    QCOMPARE(b.dates, QStringLiteral("28 et 29 juin"));
    QCOMPARE(b.livreur, QStringLiteral("Sami B."));
    QCOMPARE(b.immatriculation, QStringLiteral("123 TU 4567"));
    QCOMPARE(b.observations, QStringLiteral("Fragile"));
    QCOMPARE(b.url, QStringLiteral("/media/bl/41.pdf"));
    QCOMPARE(b.nom_fichier, QStringLiteral("bon-de-livraison.pdf"));
    // The second note has just an id and a null list of points. Everything else takes a default:
    // its content is "elements", so it is not a single-lot note, and its quantity is 1. The null
    // list becomes an empty one, whereas an object in that place is refused.
    QCOMPARE(t.bons_livraison[1].contenu, QStringLiteral("elements"));
    QVERIFY(!t.bons_livraison[1].enBloc());
    QCOMPARE(t.bons_livraison[1].quantite, 1);
    QVERIFY(t.bons_livraison[1].points_de_vente.isEmpty());
  }

  // One wrong value anywhere in the job fails the read of the whole job.
  void elementFautif_data()
  {
    // Each row holds a text to find in the full job and the text to put in its place. The search
    // text must match the constant byte for byte, including line breaks and indentation, and its
    // first occurrence must be the intended one.
    QTest::addColumn<QByteArray>("avant");
    QTest::addColumn<QByteArray>("apres");
    // The literals are turned into QByteArray explicitly because the columns are declared with
    // that type, which QFETCH also expects.
    const auto ligne = [](const char* nom, const char* avant, const char* apres) {
      QTest::newRow(nom) << QByteArray(avant) << QByteArray(apres);
    };
    ligne("id du travail en texte", R"("id": 812,)", R"("id": "812",)");
    // Renaming the key removes the client while the JSON stays well formed. A full job cannot be
    // read without one, and the next row shows that null is no better.
    ligne("sans client", R"("client": {"id": 31,)", R"("clientele": {"id": 31,)");
    ligne(
        "client null",
        R"("client": {"id": 31, "nom": "Société d’affichage", "contact": "Mme Ben Ali", "telephone": "71 000 000",
             "email": "contact@example.tn", "adresse": "Rue 1, Tunis", "matricule_fiscal": "1234567A",
             "delai_grand_tunis_nord": 3, "delai_centre_sud": null},)",
        R"("client": null,)");
    ligne("id du client en texte", R"("id": 31,)", R"("id": "31",)");
    ligne("courriel du client en nombre", R"("email": "contact@example.tn")", R"("email": 5)");
    // 10.0 equals 10 as a number but is still refused: a step must be written as a whole number,
    // without a decimal part.
    ligne("étape 3.0", R"("numero_etape": 10,)", R"("numero_etape": 10.0,)");
    ligne("type en nombre", R"("type_travail": "habillage_pdv")", R"("type_travail": 3)");
    ligne("titre en liste", R"("titre": "Habillage vitrines été")", R"("titre": ["x"])");
    ligne("élément à id texte", R"("id": 101,)", R"("id": "101",)");
    // The text to find is the null of element 102. null means no machine and is accepted, but text
    // in the same place is an error.
    ligne("détail machine en texte", R"("machine_detail": null)", R"("machine_detail": "Roland")");
    ligne("nom de matière en nombre", R"("type_matiere_nom": "Vinyle")", R"("type_matiere_nom": 2)");
    // The same article also appears under besoins_matiere, there with its stock as a number. The
    // quoted "55.5" makes this row hit the element's article and not the other one.
    ligne("article d’élément sans id",
          R"({"id": 40, "designation": "Vinyle blanc", "unite": "m", "stock": "55.5"})",
          R"({"designation": "Vinyle blanc"})");
    ligne("épreuve sans id", R"({"id": 2, "version": 2,)", R"({"version": 2,)");
    ligne("version d’épreuve en texte", R"("version": 3,)", R"("version": "3",)");
    ligne("note d’épreuve en nombre", R"("note": "finale")", R"("note": 1)");
    ligne("photo à id texte", R"({"id": 64,)", R"({"id": "64",)");
    // "point_de_vente": 501 appears first in an element. Carrying the search text on to the next
    // line ties it to photo 61.
    ligne("photo sur un point en texte", R"("point_de_vente": 501,
              "cree_le")",
          R"("point_de_vente": "501",
              "cree_le")");
    ligne("historique sans id", R"({"id": 1000, "type")", R"({"type")");
    ligne("auteur sans id", R"("auteur": {"id": 2, "nom": "Karim S."})", R"("auteur": {"nom": "Karim S."})");
    ligne("point de vente à id null", R"({"id": 502,)", R"({"id": null,)");
    ligne("ordre de point en texte", R"("ordre": 2,)", R"("ordre": "2",)");
    ligne("magasin à id texte", R"({"id": 9001,)", R"({"id": "9001",)");
    // One wrong id among good ones is enough to fail. The list of points is stricter than the list
    // of installers, where an entry of the wrong type is skipped.
    ligne("bon sur un point en texte", R"("points_de_vente": [501, 502])",
          R"("points_de_vente": [501, "502"])");
    ligne("bon sur des points en objet", R"("points_de_vente": null)", R"("points_de_vente": {})");
    ligne("auteur du bon sans id", R"("cree_par": {"id": 2, "nom": "Karim S."},)",
          R"("cree_par": {"nom": "K"},)");
    // Replacing the pair and its comma with nothing leaves a well-formed object that starts at
    // "quantite", so the missing article is the sole reason for the failure.
    ligne("besoin sans article",
          R"("article": {"id": 40, "designation": "Vinyle blanc", "unite": "m", "stock": 55.5},)", R"()");
    ligne("besoin à article texte",
          R"("article": {"id": 40, "designation": "Vinyle blanc", "unite": "m", "stock": 55.5},)",
          R"("article": "Vinyle",)");
    ligne("action à code nombre", R"("code": "annuler")", R"("code": 4)");
    ligne("retour à étape texte", R"("etape": 8,)", R"("etape": "8",)");
    // The list takes over the key "total", and the original object moves under the unused key "x".
    // This keeps the braces balanced without copying the whole object into the row.
    ligne("total de coûts en liste", R"("total": {"estime": {"montant": 805.8}, "reel")",
          R"("total": [], "x": {"estime": {"montant": 805.8}, "reel")");
    ligne("coût réel en texte", R"("reel": {"montant": "921.4", "complet": false})", R"("reel": "921.4")");
    // A null role is accepted, as the second time entry of the full job shows, but a bare text is
    // not: the name is expected inside an object.
    ligne("rôle de temps en texte", R"("role": {"nom": "Poseur"})", R"("role": "Poseur")");
    ligne("nom de rôle en nombre", R"("role": {"nom": "Poseur"})", R"("role": {"nom": 3})");
    ligne("temps sans id", R"({"id": 901,)", R"({)");
    ligne("frais sans id", R"({"id": 77,)", R"({)");
    ligne("ligne de coût à libellé nombre", R"("libelle": "Vinyle")", R"("libelle": 1)");
    ligne("congé de poseur sans id", R"({"id": 55,)", R"({)");
    // A duration is a whole number and is refused as text, even though amounts such as "35.000"
    // are accepted in that form.
    ligne("vocal à durée texte", R"("duree": 14)", R"("duree": "14")");
    ligne("justificatif sans id", R"({"id": 5,)", R"({)");
    ligne("estimation à minutes texte", R"("minutes": 95,)", R"("minutes": "95",)");
    ligne("machine d’estimation à minutes décimales", R"("minutes": 60,)", R"("minutes": 60.5,)");
  }
  // Each row must fail for the reason it names, so two checks come before the read: the search
  // text exists, and the edited job is still a well-formed JSON object. Without them a stale row
  // or a typing slip could go unnoticed or look like a rejected value.
  void elementFautif()
  {
    QFETCH(QByteArray, avant);
    QFETCH(QByteArray, apres);
    QVERIFY2(travailComplet.count(avant) >= 1, avant.constData());
    QByteArray fautif = travailComplet;
    // Only the first occurrence is replaced. A text that appears several times, such as a repeated
    // person, is left alone everywhere else.
    fautif.replace(fautif.indexOf(avant), avant.size(), apres);
    // A syntax error introduced by the edit is caught here, so the exception expected next comes
    // from the model refusing a value.
    QVERIFY(json::Document::analyser(fautif).racine().estObjet());
    QVERIFY_THROWS_EXCEPTION(json::ErreurLecture, _lireTravail(fautif));
  }

  // Lenient values never fail the job.
  void valeursTolerees_data()
  {
    // The same find-and-replace scheme as elementFautif, with the opposite outcome: amounts,
    // dates, optional people and some blocks may be unusable without losing the job.
    QTest::addColumn<QByteArray>("avant");
    QTest::addColumn<QByteArray>("apres");
    QTest::newRow("montant illisible") << QByteArray(R"("devis_montant_ht": "4250.500")")
                                       << QByteArray(R"("devis_montant_ht": "4 250,5 DT")");
    QTest::newRow("date illisible") << QByteArray(R"("date_livraison": "2026-07-01")")
                                    << QByteArray(R"("date_livraison": "1er juillet")");
    // The object takes the key "bats" and the real list moves under "y", which keeps the brackets
    // balanced.
    QTest::newRow("liste en objet") << QByteArray(R"("bats": [)")
                                    << QByteArray(R"("bats": {"x": 1}, "y": [)");
    QTest::newRow("personne en texte")
        << QByteArray(R"("infographiste": null)") << QByteArray(R"("infographiste": "Lina")");
    QTest::newRow("coûts en liste") << QByteArray(R"("couts": {)") << QByteArray(R"("couts": [], "z": {)");
    QTest::newRow("pause en texte") << QByteArray(R"("pause": null)") << QByteArray(R"("pause": "oui")");
  }
  // What is checked is that the read succeeds and the job's id is intact. The value each damaged
  // field ends up with is not compared here.
  void valeursTolerees()
  {
    QFETCH(QByteArray, avant);
    QFETCH(QByteArray, apres);
    QVERIFY(travailComplet.contains(avant));
    QByteArray texte = travailComplet;
    texte.replace(texte.indexOf(avant), avant.size(), apres);
    const Travail t = _lireTravail(texte);
    QCOMPARE(t.id, 812);
  }

  // An id and a client with an id are enough for a full job. All that follows checks defaults, so
  // a field that becomes required would make this test fail.
  void minimal()
  {
    const Travail t = _lireTravail(R"({"id": 1, "client": {"id": 2}})");
    QVERIFY(t.reference.isEmpty());
    QCOMPARE(t.priorite, 0);
    QVERIFY(!t.numero_etape);
    QVERIFY(!t.couts);
    QVERIFY(!t.temps_impression);
    QVERIFY(!t.justificatif);
    QVERIFY(!t.instructions_pose_vocal);
    QCOMPARE(t.type_travail, QStringLiteral("grand_format"));
    QCOMPARE(t.photos_rapport, QStringLiteral("avant_apres"));
    QVERIFY(t.elements.isEmpty());
    QVERIFY(!t.dernierBat());
    QVERIFY(!t.urgent());
    // Without a status the job still counts as active, because a job is inactive only when its
    // status is one of the closed ones listed in statuts_data.
    QVERIFY(t.estActif());
    QCOMPARE(t.surface_totale, 0.0);
  }

  void couts_data()
  {
    QTest::addColumn<QByteArray>("couts");
    QTest::addColumn<bool>("present");
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("liste") << QByteArray("[]") << false;
    QTest::newRow("nombre") << QByteArray("12") << false;
    // An empty object still counts as costs being present, with defaults inside. null, a list or a
    // number means that there are none.
    QTest::newRow("objet vide") << QByteArray("{}") << true;
  }
  void couts()
  {
    QFETCH(QByteArray, couts);
    QFETCH(bool, present);
    // The JSON is left open after the "couts" key so that the row's raw value can be placed there,
    // and the last brace closes the job.
    const Travail t = _lireTravail(R"({"id": 1, "client": {"id": 2}, "couts": )" + couts + "}");
    QCOMPARE(t.couts.has_value(), present);
  }

  // As with costs, an empty object gives an estimate of 0 minutes with no machines, while null
  // gives no estimate at all.
  void tempsImpression()
  {
    const Travail vide = _lireTravail(R"({"id": 1, "client": {"id": 2}, "temps_impression": {}})");
    QCOMPARE(vide.temps_impression->minutes, 0);
    QVERIFY(vide.temps_impression->par_machine.isEmpty());
    QVERIFY(!_lireTravail(R"({"id": 1, "client": {"id": 2}, "temps_impression": null})").temps_impression);
  }

  // The full job has a null pause, so the filled form is read here: its start and the step at
  // which it happened.
  void pause()
  {
    const Travail t = _lireTravail(
        R"({"id": 1, "client": {"id": 2}, "pause": {"debut": "2026-06-02T07:00:00Z", "etape": "impression"}})");
    QCOMPARE(*t.pause->debut, utc(2026, 6, 2, 7));
    QCOMPARE(t.pause->etape, QStringLiteral("impression"));
  }

  // Urgent needs priority 2 or more and a step from 1 to 11: a closed job (no step, or 0) never is.
  void urgent_data()
  {
    // The step is kept as raw JSON bytes rather than an int, so that a row can also insert null.
    QTest::addColumn<int>("priorite");
    QTest::addColumn<QByteArray>("etape");
    QTest::addColumn<bool>("urgent");
    // The rows sit on both sides of each limit: steps 11 and 12, steps 1 and 0, and priorities 2
    // and 1.
    QTest::newRow("2 à l’étape 11") << 2 << QByteArray("11") << true;
    QTest::newRow("2 à l’étape 1") << 2 << QByteArray("1") << true;
    QTest::newRow("3 à l’étape 5") << 3 << QByteArray("5") << true;
    QTest::newRow("2 à l’étape 12") << 2 << QByteArray("12") << false;
    QTest::newRow("2 à l’étape 13") << 2 << QByteArray("13") << false;
    QTest::newRow("2 sans étape") << 2 << QByteArray("null") << false;
    QTest::newRow("2 à l’étape 0 (clos)") << 2 << QByteArray("0") << false;
    QTest::newRow("2 à une étape négative") << 2 << QByteArray("-1") << false;
    QTest::newRow("1 à l’étape 5") << 1 << QByteArray("5") << false;
  }
  // The full job and the short card each have their own urgent(), and both are fed the same
  // priority and step so that the two cannot drift apart.
  void urgent()
  {
    QFETCH(int, priorite);
    QFETCH(QByteArray, etape);
    QFETCH(bool, urgent);
    const QByteArray texte = "{\"id\":1,\"client\":{\"id\":2},\"priorite\":" + QByteArray::number(priorite) +
                             ",\"numero_etape\":" + etape + "}";
    QCOMPARE(_lireTravail(texte).urgent(), urgent);
    // The card is read without a client, which a full job would refuse.
    const QByteArray carte =
        "{\"id\":1,\"priorite\":" + QByteArray::number(priorite) + ",\"numero_etape\":" + etape + "}";
    QCOMPARE(lireJson(carte, TravailCarte::json).urgent(), urgent);
  }

  void statuts_data()
  {
    QTest::addColumn<QString>("statut");
    QTest::addColumn<bool>("modifiables");
    QTest::addColumn<bool>("ajoutables");
    QTest::addColumn<bool>("actif");
    // Up to and including the brief, elements can be edited but not merely added to. The two print
    // statuses below reverse this, and no row allows both.
    for (const char* s : {"demande", "devis_envoye", "devis_valide", "lancement_a_approuver",
                          "bat_a_preparer", "bat_production", "bat_client", "brief"})
      QTest::newRow(s) << QString::fromLatin1(s) << true << false << true;
    QTest::newRow("pret_impression") << "pret_impression" << false << true << true;
    QTest::newRow("impression") << "impression" << false << true << true;
    // The three closed statuses allow nothing and are the ones that make a job inactive.
    QTest::newRow("facture") << "facture" << false << false << false;
    QTest::newRow("perdu") << "perdu" << false << false << false;
    QTest::newRow("annule") << "annule" << false << false << false;
    // A status outside the known lists leaves the job active but locks its elements, so a new
    // status from the server does not hide the job.
    QTest::newRow("inconnu") << "finition" << false << false << true;
    // Statuses are compared with exact case: "Brief" is treated as unknown and loses the editing
    // right that "brief" has.
    QTest::newRow("casse différente") << "Brief" << false << false << true;
  }
  void statuts()
  {
    QFETCH(QString, statut);
    QFETCH(bool, modifiables);
    QFETCH(bool, ajoutables);
    QFETCH(bool, actif);
    const Travail t = _lireTravail("{\"id\":1,\"client\":{\"id\":2},\"statut\":\"" + statut.toUtf8() + "\"}");
    QCOMPARE(t.elementsModifiables(), modifiables);
    QCOMPARE(t.elementsAjoutables(), ajoutables);
    QCOMPARE(t.estActif(), actif);
  }

  // Two proofs share version 2 and the first in the list wins, so the comparison must be strictly
  // greater. The third has no version and counts as 1, which keeps it below both.
  void dernierBat_()
  {
    const Travail egaux = _lireTravail(R"({"id": 1, "client": {"id": 2}, "bats": [
      {"id": 1, "version": 2, "motif": "premier"}, {"id": 2, "version": 2, "motif": "second"}, {"id": 3}]})");
    QCOMPARE(egaux.dernierBat()->motif, QStringLiteral("premier"));
    QCOMPARE(egaux.bats[2].version, 1);
  }

  void estImage_data()
  {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("image");
    // The test looks at the file name's extension alone, in any case, and no file is opened.
    QTest::newRow("pdf") << "bat.PDF" << false;
    QTest::newRow("JPEG") << "bat.JPEG" << true;
    QTest::newRow("jpg") << "a.b.jpg" << true;
    QTest::newRow("png") << "x.png" << true;
    QTest::newRow("webp") << "x.Webp" << true;
    QTest::newRow("gif") << "x.gif" << true;
    // The name must have a dot before the extension; the bare word is not enough.
    QTest::newRow("sans point") << "jpg" << false;
    // Only the last extension counts, so an image extension in the middle does not make a PDF an
    // image.
    QTest::newRow("suffixe après") << "x.jpg.pdf" << false;
    QTest::newRow("vide") << "" << false;
    // The name has to end right after the extension. In a regular expression, $ can also match
    // just before a final line break, so a pattern ended that way would let this name through.
    QTest::newRow("saut de ligne final") << "x.png\n" << false;
    QTest::newRow("retour chariot final") << "x.jpg\r\n" << false;
    QTest::newRow("ligne suivante") << "x.png\nautre.pdf" << false;
  }
  // The proof is filled by hand instead of being read from JSON, as estImage() needs nothing but
  // the file name.
  void estImage()
  {
    QFETCH(QString, nom);
    QFETCH(bool, image);
    Bat b;
    b.nom_fichier = nom;
    QCOMPARE(b.estImage(), image);
  }

  // "pose" turns the before-and-after report off. An unknown value falls back to it, just as null
  // and a missing key do in the tests above.
  void photosRapport()
  {
    QVERIFY(!_lireTravail(R"({"id": 1, "client": {"id": 2}, "photos_rapport": "pose"})").photosAvantApres());
    QVERIFY(_lireTravail(R"({"id": 1, "client": {"id": 2}, "photos_rapport": "autre"})").photosAvantApres());
  }
};

// This main creates no application object, which these tests do not need. The .moc include that
// follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestModelesTravail)
#include "test_modeles_travail.moc"
