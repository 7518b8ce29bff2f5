/*
 * Reads leave requests, balances and the planning, and tells whether a leave covers a half-day or
 * touches a day. Conge::json is the central reader: it calls itself for absent colleagues, and the
 * balance and planning readers reuse it. The two date tests reduce a moment to its local day with
 * _jour and compare it with debut and fin, so those must hold the start of a local day too.
 */
#include "api/modeles/conge.h"

using namespace modeles;

TravailConcerne TravailConcerne::json(const json::Valeur& v)
{
  TravailConcerne t;
  t.id = lire::entierRequis(v, "id");
  t.reference = lire::texte(v, "reference");
  t.titre = lire::texte(v, "titre");
  t.quoi = lire::texte(v, "quoi");
  t.quand = lire::texte(v, "quand");
  t.role = lire::texte(v, "role");
  (void)lire::texte(v, "client"); // kind tested, not kept
  return t;
}

ModificationConge ModificationConge::json(const json::Valeur& v)
{
  // The braces fill the fields by position, so these reads must follow the order in which
  // ModificationConge declares them. par and avant are both texts, and swapping them would still
  // compile.
  ModificationConge m{lire::date(v, "le"), lire::texte(v, "par"), lire::texte(v, "avant")};
  (void)lire::texte(v, "apres"); // kind tested, not kept
  return m;
}

Conge Conge::json(const json::Valeur& v)
{
  Conge c;
  c.id = lire::entierRequis(v, "id");
  c.personne = Personne::ou(v["personne"]);
  c.type = lire::texteOptionnel(v, "type");
  c.type_libelle = lire::texteOptionnel(v, "type_libelle");
  c.debut = lire::date(v, "debut");
  c.fin = lire::date(v, "fin");
  c.debut_apres_midi = lire::drapeau(v, "debut_apres_midi");
  c.fin_midi = lire::drapeau(v, "fin_midi");
  c.periode = lire::texte(v, "periode");
  c.jours = lire::decimal(v, "jours");
  c.motif = lire::texte(v, "motif");
  c.statut = lire::texte(v, "statut");
  c.statut_libelle = lire::texte(v, "statut_libelle");
  c.decide_par = Personne::ou(v["decide_par"]);
  c.reponse = lire::texte(v, "reponse");
  c.annule_par = Personne::ou(v["annule_par"]);
  c.motif_annulation = lire::texte(v, "motif_annulation");
  c.peut_annuler = lire::drapeau(v, "peut_annuler");
  c.peut_modifier = lire::drapeau(v, "peut_modifier");
  c.modifications = liste(v["modifications"], ModificationConge::json);
  c.travaux_concernes = liste(v["travaux_concernes"], TravailConcerne::json);
  const json::Valeur solde = v["solde_apres"];
  // Without an object here the map stays empty. The entries keep the order of the answer, and each
  // year is copied into a QString because the key is only a view into the Document.
  if (solde.estObjet())
    for (const auto& [annee, jours] : solde.entrees())
      c.solde_apres.entrees.push_back(
          {QString::fromUtf8(annee.data(), static_cast<qsizetype>(annee.size())), dec(jours)});
  c.collegues_absents = liste(v["collegues_absents"], Conge::json);
  return c;
}

bool Conge::approuve() const
{
  return statut == u"approuve";
}

bool Conge::enAttente() const
{
  return statut == u"en_attente";
}

namespace {

// The start of the moment's local calendar day: its midnight, or the first instant of a day whose
// midnight the local zone skips.
QDateTime _jour(const QDateTime& moment)
{
  // The conversion to local time must come before date(): 23:30 UTC is already 01:30 of the next
  // day in a zone two hours ahead.
  return moment.toLocalTime().date().startOfDay();
}

// Numbers the halves of a local day, 0 for the morning and 1 for the afternoon, so that couvre()
// can compare them: 12:59 gives 0 and 13:00 gives 1.
int _demi(const QDateTime& moment)
{
  return moment.toLocalTime().time().hour() >= 13 ? 1 : 0;
}

} // namespace

bool Conge::couvre(const QDateTime& moment) const
{
  if (!debut || !fin || !moment.isValid())
    return false;
  const QDateTime jour = _jour(moment);
  const int demi = _demi(moment);
  // demiDebut is the first half covered on the first day, demiFin the last half covered on the
  // last day. Without either flag they are 0 and 1, which takes in both days whole.
  const int demiDebut = debut_apres_midi ? 1 : 0;
  const int demiFin = fin_midi ? 0 : 1;
  // The halves matter only on the boundary days; strictly between them the day comparison decides.
  // For a leave from Monday afternoon to Wednesday noon, Monday 10:00 fails (1 <= 0), Tuesday
  // passes at any hour, and Wednesday 14:00 fails (1 <= 0). A one-day leave has to pass both
  // half-day tests.
  const bool apresDebut = *debut == jour ? demiDebut <= demi : *debut < jour;
  const bool avantFin = jour == *fin ? demi <= demiFin : jour < *fin;
  return apresDebut && avantFin;
}

bool Conge::touche(const QDateTime& moment) const
{
  if (!debut || !fin || !moment.isValid())
    return false;
  const QDateTime jour = _jour(moment);
  // Both bounds are inclusive and the half-day flags are ignored: a leave that starts on Monday
  // afternoon touches Monday morning, though couvre() refuses it.
  if (jour < *debut)
    return false;
  return !(jour > *fin);
}

CorrectionConges CorrectionConges::json(const json::Valeur& v)
{
  (void)lire::entierRequis(v, "id"); // kind tested, not kept
  (void)lire::entier(v, "annee");    // kind tested, not kept
  return CorrectionConges{lire::decimal(v, "jours"), lire::texte(v, "motif"), Personne::ou(v["par"]),
                          lire::date(v, "le")};
}

SoldeConges SoldeConges::json(const json::Valeur& v)
{
  SoldeConges s;
  s.personne = Personne::ou(v["personne"]);
  s.annee = lire::entier(v, "annee");
  s.droit = lire::decimalOptionnel(v, "droit");
  s.corrections = lire::decimal(v, "corrections");
  s.approuves = lire::decimal(v, "approuves");
  s.en_attente = lire::decimal(v, "en_attente");
  s.restant = lire::decimal(v, "restant");
  s.droit_regle_en = lire::entierOptionnel(v, "droit_regle_en");
  s.corrections_detail = liste(v["corrections_detail"], CorrectionConges::json);
  s.conges = liste(v["conges"], Conge::json);
  return s;
}

DecompteConge DecompteConge::json(const json::Valeur& v)
{
  return DecompteConge{lire::texte(v, "texte"), lire::texte(v, "erreur")};
}

PlanningConges PlanningConges::json(const json::Valeur& v)
{
  PlanningConges p;
  const json::Valeur jours = v["jours"];
  if (jours.estListe()) {
    for (const json::Valeur& item : jours.elements()) {
      if (!item.estObjet())
        continue;
      const std::optional<QDateTime> date = lireDate(item["date"]);
      // JourPlanning holds a plain date, not an optional one, so a day whose date does not read is
      // dropped and the rest of the month is kept.
      if (!date)
        continue;
      p.jours.push_back(JourPlanning{*date, item["ferie"].texteForme(), lire::drapeau(item, "travaille")});
    }
  }
  const json::Valeur personnes = v["personnes"];
  if (personnes.estListe()) {
    for (const json::Valeur& item : personnes.elements()) {
      // The person's own fields and role_nom sit side by side in the same object, hence the two
      // reads of item. Items of another kind are skipped.
      if (item.estObjet())
        p.personnes.push_back(PersonnePlanning{Personne::json(item), item["role_nom"].texteForme()});
    }
  }
  p.conges = liste(v["conges"], Conge::json);
  return p;
}
