/*
 * Reads one machine from its object: only the id is mandatory, and a wrong kind fails the read
 * except for decimals, which fall back to absent or 0.
 */
#include "api/modeles/machine.h"

using namespace modeles;

Machine Machine::json(const json::Valeur& v)
{
  Machine m;
  m.id = lire::entierRequis(v, "id");
  const std::optional<QString> nom = lire::texteOptionnel(v, "nom");
  const std::optional<QString> court = lire::texteOptionnel(v, "nom_court");
  // Each name stands in for the other, so "nom_court" alone fills both fields. The test is on
  // presence: an empty "nom" is kept.
  m.nom = nom ? *nom : court.value_or(QString());
  m.nom_court = court ? *court : nom.value_or(QString());
  m.code = lire::texte(v, "code");
  m.laize_max_cm = lire::decimalOptionnel(v, "laize_max_cm");
  m.statut = lire::texte(v, "statut", "ok");
  (void)lire::texte(v, "statut_libelle"); // kind tested, not kept
  m.note_statut = lire::texte(v, "note_statut");
  m.file_attente = lire::entier(v, "file_attente");
  m.elements_en_file = lire::entier(v, "elements_en_file");
  m.m2_en_file = lire::decimal(v, "m2_en_file");
  m.m2_mois = lire::decimal(v, "m2_mois");
  m.cout_encre_m2 = lire::decimalOptionnel(v, "cout_encre_m2");
  m.cout_machine_m2 = lire::decimalOptionnel(v, "cout_machine_m2");
  m.vitesse_m2_h = lire::decimalOptionnel(v, "vitesse_m2_h");
  m.minutes_en_file = lire::entierOptionnel(v, "minutes_en_file");
  return m;
}
