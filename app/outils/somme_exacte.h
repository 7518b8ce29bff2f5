// Exact sum of non-negative doubles, rounded once at the end.
//
// The imposition adds lengths, areas and shares by the thousand, and the fast layout adds n
// identical terms as one product: the sum must not depend on the order or the grouping of the
// terms. The accumulator keeps the exact value as a wide fixed-point integer (every double is an
// integer multiple of 2^-1126 here) and `valeur` rounds it to the nearest double, ties to even.
#pragma once

#include <array>
#include <cstdint>

class SommeExacte {
public:
  // Adds `fois` × x exactly. A negative, infinite or not-a-number term makes the sum not a number.
  void ajouter(double x, std::uint64_t fois = 1);
  void ajouter(const SommeExacte& autre);
  // The exact sum rounded to the nearest double (infinity beyond the largest double).
  double valeur() const;
  bool estNulle() const;

private:
  static constexpr int _MOTS = 36; // 2304 bits: every double times 2^64, summed 2^64 times
  std::array<std::uint64_t, _MOTS> mots_{};
  int haut_ = -1; // highest word that may be non-zero
  bool invalide_ = false;
};
