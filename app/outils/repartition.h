// Which roll, sheet and machine each element of a work order goes to, and its material need.
//
// The inputs are thin records carrying only what the distribution reads of a stock article and of
// a machine, under the names of their JSON keys; the form fills them from its models.
#pragma once

#include "outils/calculs.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Repartition {
public:
  // What the distribution reads of a stock article.
  struct Article {
    std::int64_t id = 0;
    std::optional<std::int64_t> type; // material type
    std::string forme;                // "rouleau", "metre", "plaque", …
    bool imprimable = false;
    std::optional<double> laize_cm;
    std::optional<double> largeur_cm;
    std::optional<double> hauteur_cm;
    std::optional<double> epaisseur_mm;
    double stock = 0;
    bool actif = true;
  };

  // What the distribution reads of a machine.
  struct Machine {
    std::int64_t id = 0;
    std::optional<double> laize_max_cm;
  };

  // An element to distribute.
  struct Element {
    std::optional<double> epaisseurPlaque; // mm
    std::optional<double> hauteur;         // cm
    std::optional<double> largeur;         // cm
    std::optional<Machine> machineImposee;
    std::optional<std::int64_t> quantite;
    std::optional<std::int64_t> typeMatiere;
    std::optional<std::int64_t> typePlaque;
  };

  // The choice for one element.
  struct Affectation {
    std::optional<Machine> machine;
    std::optional<Article> matiere; // the roll
    std::optional<Article> plaque;  // the sheet
  };

  // An element whose articles are chosen, for its needs.
  struct ElementBesoin {
    std::optional<double> hauteur;
    std::optional<double> largeur;
    std::optional<Article> matiere;
    std::optional<Article> plaque;
    std::optional<std::int64_t> quantite;
  };

  // Metres of roll and plates, rounded to hundredths.
  struct Besoin {
    std::optional<double> metres;
    std::optional<double> plaques;
  };

  // A job element that already has its articles.
  struct ElementEnPlace {
    std::optional<double> epaisseurPlaque;
    std::optional<double> hauteur;
    std::optional<double> largeur;
    bool imprime = false;
    std::optional<std::int64_t> matiere; // article id
    std::optional<std::int64_t> plaque;  // article id
    std::optional<std::int64_t> quantite;
    std::optional<std::int64_t> typeMatiere;
    std::optional<std::int64_t> typePlaque;
  };

  // What a group of elements takes of one article.
  struct Consommation {
    double surface = 0;  // m²
    double quantite = 0; // metres or plates, to the hundredth
    std::int64_t decoupes = 0;
  };

  // The imposition of the pieces on the article: on its laize when it has one, else on its sheet.
  static std::optional<Pose> poser(const Article& article, const std::vector<Piece>& pieces);

  // One need per element, in order; the shares of one article add up to its rounded total.
  static std::vector<Besoin> besoins(const std::vector<ElementBesoin>& elements);

  // One choice per element, in order. `parElement` chooses each element's article on its own;
  // otherwise one article serves all the elements of a material type. `pris` maps an article id
  // to a quantity no longer available.
  static std::vector<Affectation> repartir(const std::vector<Element>& elements,
                                           const std::vector<Article>& articles,
                                           const std::vector<Machine>& machines, bool parElement,
                                           const std::map<std::int64_t, double>& pris = {});

  // The choice for one element added while the job is at the printing stage: it keeps to the
  // articles already used by the job's elements of the same material while they hold enough
  // stock, unless `sansPreference`.
  static Affectation ajout(const Element& nouveau, const std::vector<Article>& articles,
                           const std::vector<ElementEnPlace>& enPlace, const std::vector<Machine>& machines,
                           bool sansPreference);

  // The material types without printing: those with an active roll article (with a laize) that is
  // not printable. The form uses this same definition.
  static std::vector<std::int64_t> typesSansImpression(const std::vector<Article>& articles);
  static bool sansImpression(const std::vector<Article>& articles, std::optional<std::int64_t> type);
};
