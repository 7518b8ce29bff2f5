/*
 * Keeps a sum of doubles as one wide integer spread over 64-bit words, so that adding a term or
 * merging another sum rounds nothing; rounding happens once, when the value is read. A negative,
 * NaN or infinite term marks the sum invalid, a mark that merging passes on and that reads as NaN.
 */
#include "outils/somme_exacte.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// Bit 0 of the integer is worth 2^-1126, so that every double, written as a 53-bit mantissa
// times a power of two, lands at a non-negative bit position.

void SommeExacte::ajouter(double x, std::uint64_t fois)
{
  if (fois == 0 || x == 0.0) {
    return;
  }
  if (!(x > 0.0) || !std::isfinite(x)) {
    invalide_ = true;
    return;
  }
  // x = mantisse × 2^(position - 1126)
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto exposant = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantisse = exposant == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  // A subnormal has no implicit bit but the same scale as exponent 1, hence 52 for both. For 1.0
  // the exponent is 1023: position 1074 and mantissa 2^52 set bit 1126, worth 1.
  const int position = exposant == 0 ? 52 : exposant + 51;
  const unsigned __int128 produit = static_cast<unsigned __int128>(mantisse) * fois;
  const auto bas = static_cast<std::uint64_t>(produit);
  const auto haut = static_cast<std::uint64_t>(produit >> 64);
  const int mot = position / 64;
  const int bit = position % 64;
  std::uint64_t morceaux[3];
  // The product has at most 117 bits, so three words hold it after a shift of up to 63. A shift of
  // 0 is apart because shifting by 64 is undefined.
  if (bit == 0) {
    morceaux[0] = bas;
    morceaux[1] = haut;
    morceaux[2] = 0;
  } else {
    morceaux[0] = bas << bit;
    morceaux[1] = (bas >> (64 - bit)) | (haut << bit);
    morceaux[2] = haut >> (64 - bit);
  }
  unsigned __int128 retenue = 0;
  for (int k = mot; k < _MOTS; ++k) {
    // Past the product's words, only a carry can still change anything.
    if (k - mot >= 3 && retenue == 0) {
      break;
    }
    const std::uint64_t ajout = k - mot < 3 ? morceaux[k - mot] : 0;
    const unsigned __int128 s = static_cast<unsigned __int128>(mots_[k]) + ajout + retenue;
    mots_[k] = static_cast<std::uint64_t>(s);
    retenue = s >> 64;
    haut_ = std::max(haut_, k);
  }
}

void SommeExacte::ajouter(const SommeExacte& autre)
{
  invalide_ = invalide_ || autre.invalide_;
  unsigned __int128 retenue = 0;
  for (int k = 0; k < _MOTS; ++k) {
    const unsigned __int128 s = static_cast<unsigned __int128>(mots_[k]) + autre.mots_[k] + retenue;
    mots_[k] = static_cast<std::uint64_t>(s);
    retenue = s >> 64;
  }
  // Only an upper bound: `valeur` walks down over the zero words.
  haut_ = _MOTS - 1;
}

bool SommeExacte::estNulle() const
{
  if (invalide_) {
    return false;
  }
  for (const std::uint64_t m : mots_) {
    if (m != 0) {
      return false;
    }
  }
  return true;
}

double SommeExacte::valeur() const
{
  if (invalide_) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  int haut = haut_;
  while (haut >= 0 && mots_[haut] == 0) {
    --haut;
  }
  if (haut < 0) {
    return 0.0;
  }
  // Position of the highest set bit, then the 64 bits that end there and whether any bit below them
  // is set.
  const int fort = haut * 64 + 63 - std::countl_zero(mots_[haut]);
  const int bas = fort - 63;
  std::uint64_t tete = 0;
  bool reste = false;
  // The whole sum lies in word 0, so nothing is lost below.
  if (bas <= 0) {
    tete = mots_[0] << (-bas);
  } else {
    const int mot = bas / 64;
    const int bit = bas % 64;
    tete = mots_[mot] >> bit;
    if (bit != 0 && mot + 1 < _MOTS) {
      tete |= mots_[mot + 1] << (64 - bit);
    }
    reste = bit != 0 && (mots_[mot] & ((std::uint64_t{1} << bit) - 1)) != 0;
    for (int k = 0; k < mot && !reste; ++k) {
      reste = mots_[k] != 0;
    }
  }
  // Round the 64 bits to 53, to nearest, ties to even.
  std::uint64_t q = tete >> 11;
  const std::uint64_t r = tete & 0x7FF;
  // 0x400 is half of the last bit kept. An exact half goes up only when q is odd; any bit set
  // further down makes it more than half.
  if (r > 0x400 || (r == 0x400 && (reste || (q & 1) != 0))) {
    ++q;
  }
  return std::ldexp(static_cast<double>(q), bas + 11 - 1126);
}
