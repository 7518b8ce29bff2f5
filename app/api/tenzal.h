// The facade of the server: one asynchronous operation per server call, with its path, query and
// body. Every operation makes one request through `api` and reads its answer; nothing is kept.
#pragma once

#include "api/client.h"
#include "api/json.h"
#include "api/modeles.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

// How request values are written; shared with the screens that build their own bodies.
namespace envoi {
// "YYYY-MM-DD" from the date's own calendar fields, the year padded to four digits.
QString jour(const QDate& date);
// The exact binary value rounded to `chiffres` decimals, an exact half away from zero, written with a
// point, no grouping and exactly `chiffres` digits after it; a negative value keeps its "-".
QString decimales(double valeur, int chiffres);
} // namespace envoi

class Tenzal {
public:
  explicit Tenzal(ClientApi& api);

  // The client every operation goes through; public for the requests that have no operation here.
  ClientApi& api;

  // --- Work orders and the production flow ---

  QCoro::Task<QList<TravailCarte>> travaux(QString filtre, bool mesTravaux, QString recherche, bool tous);
  QCoro::Task<Travail> travail(qint64 id);
  QCoro::Task<Travail> creerTravail(json::Ecrit carte);
  QCoro::Task<Travail> modifierTravail(qint64 id, json::Ecrit carte);
  QCoro::Task<PointDeVente> ajouterPointDeVente(qint64 travail, json::Ecrit carte);
  // One flow action offered by the server. `donnees` entries are added after the comment and
  // replace it when one of them is named "commentaire". An empty code is refused.
  QCoro::Task<Travail> transition(qint64 travail, QString code, QString commentaire = {},
                                  std::optional<json::Ecrit> donnees = std::nullopt);
  QCoro::Task<Travail> revenir(qint64 travail, QString statut, QString commentaire);
  QCoro::Task<Travail> pause(qint64 travail);
  QCoro::Task<Travail> reprendre(qint64 travail);
  QCoro::Task<Bat> deposerBat(qint64 travail, QByteArray octets, QString nomFichier, QString note);
  QCoro::Task<Travail> deciderBriefDuPoint(qint64 pointDeVente, QString decision, QString commentaire = {});
  QCoro::Task<BonLivraison> creerBonLivraison(qint64 travail, json::Ecrit carte);
  QCoro::Task<BonLivraison> modifierBonLivraison(qint64 bon, json::Ecrit carte);
  QCoro::Task<Photo> ajouterPhoto(qint64 travail, QString moment, QByteArray octets, QString nomFichier,
                                  std::optional<qint64> pointDeVente);
  // The duration is sent in whole seconds.
  QCoro::Task<Travail> envoyerMessageVocal(qint64 travail, QByteArray octets, QString nomFichier,
                                           std::chrono::milliseconds duree);
  QCoro::Task<Travail> supprimerMessageVocal(qint64 travail);
  QCoro::Task<json::Document> commenter(qint64 travail, QString message);
  QCoro::Task<Justificatif> justificatifEnvoye(qint64 travail);
  QCoro::Task<QByteArray> briefExcel(qint64 travail);
  QCoro::Task<QByteArray> briefPdf(qint64 travail);
  // A stored file named by a model; a server-relative address is taken from the server's root.
  QCoro::Task<QByteArray> fichier(QString adresse,
                                  ClientApi::Contenu attendu = ClientApi::Contenu::Quelconque);
  QCoro::Task<QList<ColonneProduction>> production(QString filtre);
  QCoro::Task<Taches> taches();
  QCoro::Task<TableauDeBord> tableauDeBord();
  QCoro::Task<ElementTravail> exemplaires(qint64 element, qint64 exemplaires);
  QCoro::Task<ElementTravail> marquerImprime(qint64 element, double consommation, double gache);
  QCoro::Task<ElementTravail> marquerRecue(qint64 element);
  QCoro::Task<ElementTravail> annulerImpression(qint64 element);
  QCoro::Task<Travail> changerMatiere(qint64 element, qint64 article, bool autresElements);
  QCoro::Task<json::Document> sousTraitance(qint64 element, json::Ecrit carte);
  QCoro::Task<QList<Client>> clients();
  QCoro::Task<Client> creerClient(json::Ecrit carte);

  // --- Stock of materials ---

  QCoro::Task<QList<ArticleStock>> articles();
  QCoro::Task<ArticleStock> modifierArticle(qint64 article, json::Ecrit carte);
  QCoro::Task<ArticleStock> receptionner(qint64 article, QString document, std::optional<qint64> fournisseur,
                                         std::optional<double> montant, std::optional<qint64> nombreRouleaux,
                                         QString note, std::optional<double> quantite);
  QCoro::Task<ArticleStock> declarerPerte(qint64 article, QString note, double quantite);
  QCoro::Task<ArticleStock> inventorier(qint64 article, double stockCompte, QString note);
  QCoro::Task<ArticleStock> mettreEnMachine(qint64 article, QString note, double quantite);
  // One page of 50 of the stock journal.
  QCoro::Task<PageMouvements> mouvements(std::optional<qint64> article, qint64 page,
                                         std::optional<QString> type);
  QCoro::Task<QList<TypeMatiere>> typesMatiere();
  QCoro::Task<TypeMatiere> enregistrerType(std::optional<qint64> id, json::Ecrit carte);
  QCoro::Task<json::Document> supprimerType(qint64 id);

  // --- Suppliers and supplier documents ---

  QCoro::Task<QList<Fournisseur>> fournisseurs();
  QCoro::Task<Fournisseur> enregistrerFournisseur(std::optional<qint64> id, json::Ecrit carte);
  QCoro::Task<QList<PieceFournisseur>> pieces();
  QCoro::Task<PieceFournisseur> piece(qint64 id);
  QCoro::Task<PieceFournisseur> deposerPiece(QByteArray octets, QString nomFichier);
  QCoro::Task<PieceFournisseur> relirePiece(qint64 id);
  QCoro::Task<PieceFournisseur> receptionnerPiece(qint64 id, json::Ecrit carte);
  QCoro::Task<json::Document> supprimerPiece(qint64 id);

  // --- Machines ---

  QCoro::Task<QList<Machine>> machinesActives();
  // The machines of the dashboard, with their state.
  QCoro::Task<QList<Machine>> machines();
  QCoro::Task<json::Document> changerEtatMachine(qint64 machine, QString statut, QString note,
                                                 std::optional<double> vitesse);

  // --- Bank of stores ---

  QCoro::Task<QList<MagasinResume>> magasins();
  QCoro::Task<Magasin> magasin(qint64 id);
  QCoro::Task<Magasin> enregistrerMagasin(std::optional<qint64> id, json::Ecrit carte);
  QCoro::Task<json::Document> supprimerMagasin(qint64 id);
  QCoro::Task<Magasin> ajouterMobilier(qint64 magasin, json::Ecrit carte);
  QCoro::Task<Magasin> modifierMobilier(qint64 mobilier, json::Ecrit carte);
  QCoro::Task<Magasin> supprimerMobilier(qint64 mobilier);
  QCoro::Task<Magasin> ajouterFichierMagasin(qint64 magasin, QByteArray octets, QString nomFichier,
                                             QString type, std::optional<QString> nom = std::nullopt);
  QCoro::Task<Magasin> modifierFichierMagasin(qint64 fichier, json::Ecrit carte);
  QCoro::Task<Magasin> supprimerFichierMagasin(qint64 fichier);

  // --- Bank of vehicles ---

  QCoro::Task<QList<VehiculeResume>> vehicules();
  QCoro::Task<Vehicule> vehicule(qint64 id);
  QCoro::Task<Vehicule> enregistrerVehicule(std::optional<qint64> id, json::Ecrit carte);
  QCoro::Task<json::Document> supprimerVehicule(qint64 id);
  QCoro::Task<Vehicule> ajouterMesure(qint64 vehicule, json::Ecrit carte);
  QCoro::Task<Vehicule> modifierMesure(qint64 mesure, json::Ecrit carte);
  QCoro::Task<Vehicule> supprimerMesure(qint64 mesure);
  QCoro::Task<Vehicule> ajouterFichierVehicule(qint64 vehicule, QByteArray octets, QString nomFichier,
                                               QString type, std::optional<QString> nom = std::nullopt);
  QCoro::Task<Vehicule> modifierFichierVehicule(qint64 fichier, json::Ecrit carte);
  QCoro::Task<Vehicule> supprimerFichierVehicule(qint64 fichier);

  // --- Leave ---

  QCoro::Task<QList<Conge>> absences(bool enAttente, std::optional<QDate> du = std::nullopt,
                                     std::optional<QDate> au = std::nullopt);
  QCoro::Task<QList<Conge>> congesAApprouver();
  QCoro::Task<Conge> demanderConge(QDate debut, bool debutApresMidi, QDate fin, bool finMidi, QString motif,
                                   std::optional<qint64> personne, QString type);
  QCoro::Task<Conge> modifierConge(qint64 id, QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                   QString motif, QString type);
  QCoro::Task<Conge> approuverConge(qint64 id, QString commentaire);
  QCoro::Task<Conge> refuserConge(qint64 id, QString commentaire);
  QCoro::Task<Conge> annulerConge(qint64 id, QString commentaire);
  QCoro::Task<DecompteConge> decompteConge(QDate debut, QDate fin, bool debutApresMidi, bool finMidi);
  QCoro::Task<SoldeConges> soldeConges(qint64 personne, qint64 annee);
  QCoro::Task<QList<SoldeConges>> soldesConges(qint64 annee);
  QCoro::Task<SoldeConges> reglerDroitConges(qint64 personne, qint64 annee, double jours);
  QCoro::Task<SoldeConges> corrigerSoldeConges(qint64 personne, qint64 annee, QString motif, double jours);
  // The month of `mois` (its day is not used).
  QCoro::Task<PlanningConges> planningConges(QDate mois);

  // --- Team and administration ---

  QCoro::Task<QList<Personne>> equipe();
  QCoro::Task<QList<UtilisateurAdmin>> utilisateurs();
  // The new user and the provisional password ("" when the server gave none). Nothing keeps it.
  QCoro::Task<std::pair<UtilisateurAdmin, QString>> creerUtilisateur(json::Ecrit carte);
  QCoro::Task<UtilisateurAdmin> modifierUtilisateur(qint64 id, json::Ecrit carte);
  QCoro::Task<json::Document> deconnecterUtilisateur(qint64 id);
  QCoro::Task<QString> motDePasseProvisoire(qint64 id);
  QCoro::Task<QList<RoleAdmin>> roles();
  QCoro::Task<RoleAdmin> enregistrerRole(std::optional<qint64> id, json::Ecrit carte);
  QCoro::Task<json::Document> supprimerRole(qint64 id);
  QCoro::Task<Catalogue> catalogue();
  QCoro::Task<QList<AppareilConnecte>> appareils();
  QCoro::Task<json::Document> deconnecterAppareil(qint64 id);
  QCoro::Task<Parametres> parametres();
  QCoro::Task<Parametres> modifierParametres(json::Ecrit carte);

  // --- Notifications and published version ---

  QCoro::Task<QList<NotificationTenzal>> notifications();
  // The unread count.
  QCoro::Task<qint64> compteurNotifications();
  // Marks those notifications as read, or every one without a list; gives the unread count.
  QCoro::Task<qint64> lireNotifications(std::optional<QList<qint64>> ids = std::nullopt);
  // The published builds, or none when the server has none.
  QCoro::Task<std::optional<VersionPubliee>> versionPubliee();

  // --- Costs, time entries, fees, margin report and billing ---

  QCoro::Task<ReferencesCouts> referencesCouts();
  // Both costs are always sent: null when not given.
  QCoro::Task<json::Document> modifierCoutsMachine(qint64 machine, std::optional<double> encreM2,
                                                   std::optional<double> machineM2);
  QCoro::Task<Travail> ajouterTemps(qint64 travail, json::Ecrit carte);
  QCoro::Task<Travail> modifierTemps(qint64 temps, json::Ecrit carte);
  QCoro::Task<Travail> supprimerTemps(qint64 temps);
  QCoro::Task<Travail> ajouterFrais(qint64 travail, QString libelle, double montant);
  QCoro::Task<Travail> modifierFrais(qint64 frais, QString libelle, double montant);
  QCoro::Task<Travail> supprimerFrais(qint64 frais);
  QCoro::Task<RapportMarges> rapportMarges(QDate du, QDate au);
  QCoro::Task<QByteArray> rapportMargesCsv(QDate du, QDate au);
  QCoro::Task<QList<TravailAFacturer>> travauxAFacturer(QList<qint64> clients, std::optional<QDate> du,
                                                        std::optional<QDate> au, QStringList etats);
  QCoro::Task<QByteArray> exporterFacturation(QList<qint64> travaux, bool detail);

private:
  QCoro::Task<Conge> _decisionConge(qint64 id, const QString& action, const QString& commentaire);
};
