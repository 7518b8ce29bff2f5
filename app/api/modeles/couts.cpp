/*
 * Reads the costs, margins and billing answers, and computes the planned labour cost from
 * reference tables. CoutsTravail::json assembles one job's costs from smaller readers, with
 * BilanCout::vide() standing in for a balance that is not an object. ReferencesCouts holds the
 * tables behind the two calculations made here: the choice of a sales coefficient and the labour
 * estimate.
 */
#include "api/modeles/couts.h"

using namespace modeles;

LigneCout LigneCout::json(const json::Valeur& v)
{
  // Filled by position, so the reads must keep the order of the fields in LigneCout. The unit cost
  // and the amount have the same type, and a swap between them would compile unnoticed.
  return LigneCout{lire::texte(v, "libelle"),
                   lire::texte(v, "detail"),
                   lire::decimal(v, "quantite"),
                   lire::texte(v, "unite"),
                   lire::decimalOptionnel(v, "cout_unitaire"),
                   lire::decimalOptionnel(v, "montant")};
}

const BilanCout& BilanCout::vide()
{
  // One shared instance, built at the first call and constant afterwards. Callers that return or
  // store a BilanCout by value take their own copy of it.
  static const BilanCout bilan;
  return bilan;
}

BilanCout BilanCout::json(const json::Valeur& v)
{
  if (!v.estObjet())
    return vide();
  return BilanCout{liste(v["lignes"], LigneCout::json), lire::decimal(v, "total"),
                   lire::drapeauSaufFaux(v, "complet"), chaines(v["sans_cout"])};
}

namespace {

// Reads an estimated and an actual balance from one object. If only one of the two keys is
// present, the other still gets the empty balance, through BilanCout::json on an absent value.
PaireBilans _paire(const json::Valeur& v)
{
  if (!v.estObjet())
    return PaireBilans{BilanCout::vide(), BilanCout::vide()};
  return PaireBilans{BilanCout::json(v["estime"]), BilanCout::json(v["reel"])};
}

// Reads one side of the total. CoutsTravail::json calls it twice on the same object, once with
// "estime" and once with "reel".
PrixRevient _prixRevient(const json::Valeur& total, std::string_view cle)
{
  const json::Valeur v = lire::objetOuRien(total, cle);
  return PrixRevient{lire::decimal(v, "montant"), lire::drapeauSaufFaux(v, "complet")};
}

} // namespace

FraisDivers FraisDivers::json(const json::Valeur& v)
{
  return FraisDivers{lire::entierRequis(v, "id"), lire::texte(v, "libelle"), lire::decimal(v, "montant_ht")};
}

TempsPasse TempsPasse::json(const json::Valeur& v)
{
  TempsPasse t;
  t.id = lire::entierRequis(v, "id");
  t.etape = lire::texte(v, "etape", "autre");
  t.etape_libelle = lire::texte(v, "etape_libelle");
  t.personne_detail = Personne::ou(v["personne_detail"]);
  t.role = lire::texteOptionnel(lire::objetOuRien(v, "role"), "nom");
  t.minutes = lire::entier(v, "minutes");
  const json::Valeur source = v["source"];
  // True only for the exact text "mesure"; a missing source, another kind or another word gives
  // false. The comparison works on the bytes, without building a QString.
  t.source = source.estTexte() && source.utf8() == "mesure";
  t.note = lire::texte(v, "note");
  return t;
}

CoutsTravail CoutsTravail::json(const json::Valeur& v)
{
  CoutsTravail c;
  c.matieres = _paire(v["matieres"]);
  c.impression = _paire(v["impression"]);
  c.main_oeuvre = BilanCout::json(v["main_oeuvre"]);
  c.main_oeuvre_prevue = BilanCout::json(v["main_oeuvre_prevue"]);
  const json::Valeur prix = v["prix_conseille"];
  // The suggested price is assigned only when the answer holds an object; otherwise the field
  // keeps its initial state. The margin below follows the same rule.
  if (prix.estObjet())
    c.prix_conseille = PrixConseille{lire::decimal(prix, "montant"), lire::decimal(prix, "coefficient", 1),
                                     lire::decimal(prix, "revient"), lire::decimal(prix, "taux_marge"),
                                     lire::drapeauSaufFaux(prix, "complet")};
  c.sous_traitance = BilanCout::json(v["sous_traitance"]);
  c.frais = BilanCout::json(v["frais"]);
  const json::Valeur total = lire::objetOuRien(v, "total");
  c.total.estime = _prixRevient(total, "estime");
  c.total.reel = _prixRevient(total, "reel");
  // This code decides what reel() answers later: "reel" selects the actual side, and any other
  // text counts as not actual.
  c.total.retenu = lire::texteDe(total, "retenu", "estime");
  c.temps = liste(v["temps"], TempsPasse::json);
  c.frais_divers = liste(v["frais_divers"], FraisDivers::json);
  const json::Valeur marge = v["marge"];
  if (marge.estObjet())
    c.marge = MargeTravail{lire::decimal(marge, "prix_ht"), marge["base"].texteForme(),
                           marge["cout"].texteForme(),      lire::decimal(marge, "montant"),
                           lire::decimal(marge, "taux"),    lire::drapeauSaufFaux(marge, "complet")};
  return c;
}

bool CoutsTravail::reel() const
{
  return total.retenu == u"reel";
}

ReferencesCouts ReferencesCouts::json(const json::Valeur& v)
{
  return ReferencesCouts{lire::decimalOptionnel(v, "coefficient_vente"), nombres(v["coefficients_vente"]),
                         nombres(v["temps_standard_m2"]), nombres(v["taux_horaires"])};
}

std::optional<double> ReferencesCouts::coefficient(QStringView typeTravail) const
{
  // The pointer tells whether the type has an entry, so a coefficient of 0 in the table still wins
  // over the general one. Without an entry the general coefficient is returned, which may itself
  // be absent.
  if (const double* c = coefficients_vente.trouver(typeTravail))
    return *c;
  return coefficient_vente;
}

MainOeuvre ReferencesCouts::mainOeuvrePrevue(bool avecPose, double surface, double surfaceImprimee) const
{
  // With no standard times at all, the result is an amount of 0 marked incomplete, so that it does
  // not pass for a real cost of zero.
  MainOeuvre r{0, !temps_standard_m2.isEmpty()};
  for (const auto& [etape, minutes] : temps_standard_m2) {
    // Steps without time, and the "pose" step when no installation is wanted, are passed over
    // before the rate lookup. A missing rate for them therefore leaves the result complete.
    if (minutes <= 0)
      continue;
    if (etape == u"pose" && !avecPose)
      continue;
    const double* taux = taux_horaires.trouver(etape);
    if (!taux) {
      // A step with no hourly rate adds nothing and marks the result incomplete, but the loop goes
      // on, so the amount still counts the steps whose rate is known.
      r.complet = false;
      continue;
    }
    // Only the "impression" step is measured on the printed area; the others use the full one.
    const double aire = etape == u"impression" ? surfaceImprimee : surface;
    // Area times minutes per unit of area, divided by 60, gives hours, which the hourly rate turns
    // into money. An area of 10 at 6 minutes and a rate of 40 gives 60 minutes, or 1 hour, and
    // adds 40.
    r.montant = r.montant + ((aire * minutes) / 60) * *taux;
  }
  return r;
}

GroupeMarge GroupeMarge::json(const json::Valeur& v)
{
  return GroupeMarge{
      lire::texte(v, "libelle"),        lire::entier(v, "nombre"), lire::decimal(v, "chiffre_affaires"),
      lire::decimal(v, "prix_revient"), lire::decimal(v, "marge"), lire::decimalOptionnel(v, "taux"),
      lire::entier(v, "incomplets")};
}

TravailMarge TravailMarge::json(const json::Valeur& v)
{
  TravailMarge t;
  t.id = lire::entierRequis(v, "id");
  t.reference = lire::texte(v, "reference");
  t.titre = lire::texte(v, "titre");
  t.client = lire::texte(v, "client");
  t.type_libelle = lire::texte(v, "type_libelle");
  t.facture_date = lire::date(v, "facture_date");
  // The revenue and the rate are read as optional, so an absent figure stays distinct from 0; the
  // cost and the margin are read as plain numbers.
  t.chiffre_affaires = lire::decimalOptionnel(v, "chiffre_affaires");
  t.prix_revient = lire::decimal(v, "prix_revient");
  t.marge = lire::decimal(v, "marge");
  t.taux = lire::decimalOptionnel(v, "taux");
  t.complet = lire::drapeauSaufFaux(v, "complet");
  return t;
}

RapportMarges RapportMarges::json(const json::Valeur& v)
{
  RapportMarges r;
  // The totals have the same shape as one line of the breakdowns, so GroupeMarge::json reads all
  // four.
  r.totaux = GroupeMarge::json(lire::objetRequis(v, "totaux"));
  r.par_mois = liste(v["par_mois"], GroupeMarge::json);
  r.par_client = liste(v["par_client"], GroupeMarge::json);
  r.par_type = liste(v["par_type"], GroupeMarge::json);
  r.travaux = liste(v["travaux"], TravailMarge::json);
  return r;
}

TravailAFacturer TravailAFacturer::json(const json::Valeur& v)
{
  TravailAFacturer t;
  t.id = lire::entierRequis(v, "id");
  t.reference = lire::texte(v, "reference");
  t.titre = lire::texte(v, "titre");
  t.client = lire::texte(v, "client");
  (void)lire::entier(v, "client_id");       // kind tested, not kept
  (void)lire::texte(v, "type_libelle");     // kind tested, not kept
  (void)lire::entier(v, "nombre_elements"); // kind tested, not kept
  t.statut = lire::texte(v, "statut");
  t.statut_libelle = lire::texte(v, "statut_libelle");
  t.date = lire::date(v, "date");
  t.livre = lire::drapeau(v, "livre");
  t.devis_numero = lire::texte(v, "devis_numero");
  // The quote and invoice amounts are read as optional, which keeps a missing amount apart from an
  // amount of 0.
  t.devis_montant_ht = lire::decimalOptionnel(v, "devis_montant_ht");
  t.facture_numero = lire::texte(v, "facture_numero");
  t.facture_montant_ht = lire::decimalOptionnel(v, "facture_montant_ht");
  t.exporte_facturation_le = lire::date(v, "exporte_facturation_le");
  t.exporte_facturation_par = Personne::ou(v["exporte_facturation_par"]);
  return t;
}
