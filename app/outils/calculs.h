// Imposition of rectangular pieces on a roll (laize) or on rigid sheets, and what they consume.
// Dimensions are in cm, roll consumption in metres, sheet consumption in plates, surfaces in m².
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// One piece to lay out: width and height in cm (no orientation: both are tried) and copies.
struct Piece {
  double largeur = 0;
  double hauteur = 0;
  std::int64_t quantite = 0;
};

// The result of an imposition.
struct Pose {
  double total = 0;          // metres of roll, or plates
  std::vector<double> parts; // one share of `total` per input piece, in input order
  std::int64_t decoupes = 0; // copies that had to be cut into several tiles

  // The shares in hundredths, adding up to `total` rounded to hundredths (largest remainders).
  std::vector<double> partsAuCentieme() const;
};

class Calculs {
public:
  // Tolerance added to every bound of a fit test, in cm.
  static constexpr double tolerance = 0.000001;

  // The one rounding of these calculations: half away from zero, floor(|x| + 0.5) with the sign
  // kept. `auCentieme` rounds to hundredths with it.
  static double arrondi(double x);
  static double auCentieme(double x);

  // Surface in m²; 0 unless width and height are positive and the quantity is at least 1.
  static double surface(std::optional<double> largeur, std::optional<double> hauteur,
                        std::optional<std::int64_t> quantite);

  // Layout on a roll of the given laize; neighbouring strips of a piece wider than the laize
  // share `recouvrement` cm. A laize that is not a positive finite number lays out nothing.
  static Pose surRouleau(const std::vector<Piece>& pieces, double laize, double recouvrement);

  // Layout on sheets of the given sides, tried in both orientations. A side that is not a
  // positive finite number lays out nothing.
  static Pose surPlaques(const std::vector<Piece>& pieces, double largeurPlaque, double longueurPlaque);

  // What a layout consumes, without the shares: the `total` and `decoupes` of surRouleau and
  // surPlaques, for comparing candidate articles.
  struct Encombrement {
    double total = 0;
    std::int64_t decoupes = 0;
  };
  static Encombrement encombrementSurRouleau(const std::vector<Piece>& pieces, double laize,
                                             double recouvrement);
  static Encombrement encombrementSurPlaques(const std::vector<Piece>& pieces, double largeurPlaque,
                                             double longueurPlaque);

  // Metres of roll needed by one element, rounded to hundredths; none for missing data.
  static std::optional<double> metresLineaires(std::optional<double> largeur, std::optional<double> hauteur,
                                               std::int64_t quantite, double laize, double recouvrement);

  // The narrowest machine able to print the laize (first of equals), or null. `laizeMax` gives a
  // machine's widest laize as an optional real; an absent value counts as 0.
  template <class M, class F>
  static const M* machineSuggeree(const std::vector<M>& machines, double laize, F laizeMax)
  {
    const M* choisie = nullptr;
    double laizeChoisie = 0;
    for (const M& m : machines) {
      const std::optional<double> l = laizeMax(m);
      const double valeur = l ? *l : 0.0;
      if (!(valeur >= laize)) {
        continue;
      }
      if (choisie == nullptr || valeur < laizeChoisie) {
        choisie = &m;
        laizeChoisie = valeur;
      }
    }
    return choisie;
  }
};
