/*
 * Builds a full work order from one JSON value, then answers questions about it from the stored
 * fields. Travail::json is the entry point: it reads the plain keys itself and hands each nested
 * object or list to the json or ou of its own type. The later methods fall into two groups, tests
 * on the status, step or photo setting, and searches that return copies out of the lists. They
 * change nothing in the job, so a job read again must be queried again.
 */
#include "api/modeles/travail.h"

#include <QRegularExpression>

using namespace modeles;

// The name is qualified because a using directive does not place a definition inside the
// namespace.
bool modeles::urgent(qint64 priorite, const std::optional<qint64>& numeroEtape)
{
  // The presence test comes before the two dereferences and must stay there. Priority 2 at step 11
  // is urgent; at step 12, at step 0 or without a step it is not, and priority 1 is not at any
  // step.
  return priorite >= 2 && numeroEtape && *numeroEtape >= 1 && *numeroEtape <= 11;
}

Client Client::json(const json::Valeur& v)
{
  Client c;
  c.id = lire::entierRequis(v, "id");
  c.nom = lire::texte(v, "nom");
  c.contact = lire::texte(v, "contact");
  c.telephone = lire::texte(v, "telephone");
  (void)lire::texte(v, "email"); // kind tested, not kept
  c.adresse = lire::texte(v, "adresse");
  c.matricule_fiscal = lire::texte(v, "matricule_fiscal");
  // Both delivery delays stay optional, so a customer without an agreed delay differs from one
  // with a delay of 0.
  c.delai_grand_tunis_nord = lire::entierOptionnel(v, "delai_grand_tunis_nord");
  c.delai_centre_sud = lire::entierOptionnel(v, "delai_centre_sud");
  return c;
}

ActionFlux ActionFlux::json(const json::Valeur& v)
{
  // Members are filled by position: code, libelle and style are all texts, and champs and blocages
  // are both string lists, so an exchange of two neighbours would compile and go unnoticed.
  return ActionFlux{lire::texte(v, "code"),
                    lire::texte(v, "libelle"),
                    lire::texte(v, "style", "primaire"),
                    lire::drapeau(v, "commentaire_requis"),
                    chaines(v["champs"]),
                    chaines(v["blocages"])};
}

bool ActionFlux::possible() const
{
  // The blocking reasons are the only criterion: an action with one reason in its list is still
  // offered, but not possible.
  return blocages.isEmpty();
}

EtapePrecedente EtapePrecedente::json(const json::Valeur& v)
{
  return EtapePrecedente{lire::texte(v, "statut"), lire::texte(v, "libelle"), lire::entier(v, "etape"),
                         lire::drapeau(v, "precedente"), chaines(v["blocages"])};
}

bool EtapePrecedente::possible() const
{
  return blocages.isEmpty();
}

Evenement Evenement::json(const json::Valeur& v)
{
  (void)lire::entierRequis(v, "id"); // kind tested, not kept
  // The author goes through Personne::ou, so a history line without one is kept, with auteur
  // empty.
  return Evenement{lire::texte(v, "type"),
                   lire::date(v, "date"),
                   Personne::ou(v["auteur"]),
                   lire::texte(v, "statut_apres"),
                   lire::texte(v, "statut_apres_libelle"),
                   lire::texte(v, "message")};
}

Bat Bat::json(const json::Valeur& v)
{
  (void)lire::entierRequis(v, "id"); // kind tested, not kept
  (void)lire::texte(v, "note");      // kind tested, not kept
  Bat b;
  // A proof without a version counts as version 1, the same value as the struct default;
  // dernierBat compares these numbers.
  b.version = lire::entier(v, "version", 1);
  b.decision = lire::texte(v, "decision");
  b.motif = lire::texte(v, "motif");
  b.cree_par = Personne::ou(v["cree_par"]);
  b.cree_le = lire::date(v, "cree_le");
  b.url = lire::texte(v, "url");
  b.nom_fichier = lire::texte(v, "nom_fichier");
  return b;
}

bool Bat::estImage() const
{
  // \z: the very end of the text ($ would also match before a final line feed).
  static const QRegularExpression image(QStringLiteral("\\.(jpe?g|png|webp|gif)\\z"),
                                        QRegularExpression::CaseInsensitiveOption);
  // The test looks at the file name, not at the url or the content: "logo.JPG" and "logo.jpeg"
  // match, "logo.pdf" and an empty name do not. The expression is static, so it is built once.
  return image.match(nom_fichier).hasMatch();
}

Photo Photo::json(const json::Valeur& v)
{
  return Photo{lire::entierRequis(v, "id"), lire::texte(v, "moment"), lire::texte(v, "url"),
               lire::entierOptionnel(v, "point_de_vente")};
}

Justificatif Justificatif::json(const json::Valeur& v)
{
  (void)lire::entierRequis(v, "id"); // kind tested, not kept
  // The fallback gives the document a usable file name when the key is absent; the voice message
  // below does the same with "message.m4a".
  return Justificatif{lire::date(v, "envoye_le"), Personne::ou(v["envoye_par"]), lire::texte(v, "url"),
                      lire::texte(v, "nom_fichier", "justificatif.pdf")};
}

MessageVocal MessageVocal::json(const json::Valeur& v)
{
  return MessageVocal{lire::texte(v, "url"), lire::texte(v, "nom_fichier", "message.m4a"),
                      lire::entierOptionnel(v, "duree")};
}

TempsMachine TempsMachine::json(const json::Valeur& v)
{
  return TempsMachine{lire::texte(v, "machine"), lire::entierOptionnel(v, "minutes"),
                      lire::entierOptionnel(v, "restant_minutes")};
}

std::optional<TempsImpression> TempsImpression::ou(const json::Valeur& v)
{
  // This type has no json of its own, so the kind test and the reading sit together here. The
  // totals of the job are plain integers, while the minutes of each machine may be absent.
  if (!v.estObjet())
    return std::nullopt;
  return TempsImpression{lire::entier(v, "minutes"), lire::entier(v, "restant_minutes"),
                         liste(v["par_machine"], TempsMachine::json), chaines(v["sans_vitesse"]),
                         lire::entier(v, "elements_non_estimes")};
}

Travail Travail::json(const json::Valeur& v)
{
  Travail t;
  t.id = lire::entierRequis(v, "id");
  t.reference = lire::texte(v, "reference");
  t.titre = lire::texte(v, "titre");
  // The customer is required, unlike the people, the voice message, the costs and the proof, which
  // are left empty when they are missing.
  t.client = Client::json(lire::objetRequis(v, "client"));
  t.priorite = lire::entier(v, "priorite");
  t.description = lire::texte(v, "description");
  t.statut = lire::texte(v, "statut");
  t.statut_libelle = lire::texte(v, "statut_libelle");
  // Kept optional because the urgency rule treats a job without a step as not urgent.
  t.numero_etape = lire::entierOptionnel(v, "numero_etape");
  t.date_livraison = lire::date(v, "date_livraison");
  t.en_retard = lire::drapeau(v, "en_retard");
  t.commercial = Personne::ou(v["commercial"]);
  t.infographiste = Personne::ou(v["infographiste"]);
  t.responsable_production = Personne::ou(v["responsable_production"]);
  t.devis_numero = lire::texte(v, "devis_numero");
  t.devis_montant_ht = lire::decimalOptionnel(v, "devis_montant_ht");
  t.facture_numero = lire::texte(v, "facture_numero");
  t.emplacement_fichiers = lire::texte(v, "emplacement_fichiers");
  t.instructions_impression = lire::texte(v, "instructions_impression");
  t.pose_requise = lire::drapeau(v, "pose_requise");
  t.lieu_pose = lire::texte(v, "lieu_pose");
  t.date_pose = lire::date(v, "date_pose");
  t.poseurs = liste(v["poseurs"], Personne::json);
  t.poseurs_en_conge = liste(v["poseurs_en_conge"], Conge::json);
  t.vehicule = lire::texte(v, "vehicule");
  t.instructions_pose = lire::texte(v, "instructions_pose");
  t.instructions_pose_vocal = lire::siObjet<MessageVocal>(v["instructions_pose_vocal"]);
  t.couts = lire::siObjet<CoutsTravail>(v["couts"]);
  t.pause = lirePause(v["pause"]);
  t.pose_debut = lire::date(v, "pose_debut");
  t.compte_rendu_pose = lire::texte(v, "compte_rendu_pose");
  t.livre_le = lire::date(v, "livre_le");
  t.surface_totale = lire::decimal(v, "surface_totale");
  t.elements = liste(v["elements"], ElementTravail::json);
  t.bats = liste(v["bats"], Bat::json);
  t.photos = liste(v["photos"], Photo::json);
  t.justificatif = lire::siObjet<Justificatif>(v["justificatif"]);
  t.besoins_matiere = liste(v["besoins_matiere"], BesoinMatiere::json);
  t.actions = liste(v["actions"], ActionFlux::json);
  t.historique = liste(v["historique"], Evenement::json);
  t.retours = liste(v["retours"], EtapePrecedente::json);
  t.type_travail = lire::texte(v, "type_travail", "grand_format");
  t.devis_date = lire::date(v, "devis_date");
  t.par_point_de_vente = lire::drapeau(v, "par_point_de_vente");
  t.points_de_vente = liste(v["points_de_vente"], PointDeVente::json);
  // An absent setting reads as "avant_apres", so photosAvantApres answers true for such a job.
  t.photos_rapport = lire::texte(v, "photos_rapport", "avant_apres");
  t.repartir_laizes = lire::drapeau(v, "repartir_laizes");
  t.temps_impression = TempsImpression::ou(v["temps_impression"]);
  t.bons_livraison = liste(v["bons_livraison"], BonLivraison::json);
  return t;
}

bool Travail::elementsModifiables() const
{
  // A list of what is allowed: an unknown or empty status gives false, so a new status leaves the
  // elements locked until it is added here. The list is static and built on the first call.
  static const QStringList statuts{QStringLiteral("demande"),        QStringLiteral("devis_envoye"),
                                   QStringLiteral("devis_valide"),   QStringLiteral("lancement_a_approuver"),
                                   QStringLiteral("bat_a_preparer"), QStringLiteral("bat_production"),
                                   QStringLiteral("bat_client"),     QStringLiteral("brief")};
  return statuts.contains(statut);
}

bool Travail::elementsAjoutables() const
{
  // These two statuses are not in the list of elementsModifiables, so at most one of the two
  // methods is true for a given job: while printing, elements can be added but not edited.
  return statut == u"pret_impression" || statut == u"impression";
}

bool Travail::estActif() const
{
  // The reverse logic of elementsModifiables: the closed statuses are named, and an unknown or
  // empty one counts as active.
  return statut != u"facture" && statut != u"perdu" && statut != u"annule";
}

bool Travail::urgent() const
{
  // The qualification is needed: inside this class a bare urgent would name this very method and
  // not the shared rule.
  return modeles::urgent(priorite, numero_etape);
}

bool Travail::photosAvantApres() const
{
  // Anything other than "pose", the empty text included, asks for photos before and after.
  return photos_rapport != u"pose";
}

std::optional<Bat> Travail::dernierBat() const
{
  const Bat* meilleur = nullptr;
  // The strict comparison keeps the first proof among equals: for versions 1, 3, 3 the second item
  // wins. The pointer refers into bats, which does not change during the loop, and the result is a
  // copy.
  for (const Bat& b : bats)
    if (!meilleur || b.version > meilleur->version)
      meilleur = &b;
  return meilleur ? std::optional<Bat>(*meilleur) : std::nullopt;
}

// Returns the first action with this code, blocked or not, so the caller still has to ask
// possible().
std::optional<ActionFlux> Travail::action(QStringView code) const
{
  for (const ActionFlux& a : actions)
    if (a.code == code)
      return a;
  return std::nullopt;
}

QList<Photo> Travail::photosDe(QStringView moment) const
{
  // Photos keep their list order, and those tied to a point of sale are included; photosDuPoint
  // narrows by point as well.
  QList<Photo> r;
  for (const Photo& p : photos)
    if (p.moment == moment)
      r.push_back(p);
  return r;
}

QList<Photo> Travail::photosDuPoint(qint64 point, QStringView moment) const
{
  QList<Photo> r;
  // An empty point_de_vente does not equal any number, not even 0, so photos without a point of
  // sale are left out whatever point is asked for.
  for (const Photo& p : photos)
    if (p.point_de_vente == point && p.moment == moment)
      r.push_back(p);
  return r;
}

QList<ElementTravail> Travail::elementsDe(qint64 point) const
{
  QList<ElementTravail> r;
  for (const ElementTravail& e : elements)
    if (e.point_de_vente == point)
      r.push_back(e);
  return r;
}
