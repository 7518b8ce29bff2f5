// French display of numbers, amounts, quantities, dates and durations, and reading of typed numbers.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class Format {
public:
  Format() = delete;

  // Thousands grouped with U+00A0, decimal comma, at most two decimals (halves away from zero),
  // trailing zero decimals dropped; "—" for none and for a value that is not finite.
  static QString nombre(std::optional<double> valeur);
  // `nombre` followed by " DT HT"; "—" for none.
  static QString montant(std::optional<double> valeur);
  // `nombre`, a space and the unit as `unitePour` gives it; "—" for none.
  static QString quantite(std::optional<double> valeur, const QString& unite);
  // The unit, in the plural when the quantity calls for it (2 or more, words of letters only).
  static QString unitePour(const QString& unite, double quantite);
  // n, a space and the word, in the plural when n is greater than 1.
  static QString pluriel(std::int64_t n, const QString& mot, const QString& formePlurielle = {});
  // Rolls with at most one decimal: "1,9 bobine", "2 bobines".
  static QString bobines(double valeur);
  // "120 × 80,5 cm", or "dimensions à préciser" when either side is missing.
  static QString dimensions(std::optional<double> largeur, std::optional<double> hauteur);

  // The text that pre-fills an input: at most three decimals, decimal comma, no grouping.
  static QString saisie(std::optional<double> valeur);
  // A typed number: every white space is ignored, the comma is the decimal point. None for a text
  // that is not a finite decimal number written out in full (no exponent), or that has more
  // significant digits than a double holds exactly (15).
  static std::optional<double> lire(const QString& texte);
  // A typed whole number, read the same way (every white space ignored); none for a text that is
  // not one, or beyond what 64 bits hold.
  static std::optional<std::int64_t> lireEntier(const QString& texte);
  // The text without any white space: U+0020, the no-break spaces U+00A0 and U+202F that number
  // formatting writes, tabs and line breaks.
  static QString sansBlancs(const QString& texte);

  static QString heure(const QDateTime& moment);      // HH:mm
  static QString dateCourte(const QDateTime& moment); // dd/MM/yyyy
  static QString jour(const QDateTime& moment);       // "jeudi 05/03"
  static QString horodatage(const QDateTime& moment); // dd/MM HH:mm
  // Time elapsed since a past moment, in words.
  static QString relatif(const QDateTime& moment);
  static QString relatif(const QDateTime& moment, const QDateTime& maintenant);
  // The day of an appointment in words, with its time when it has one.
  static QString rendezVous(const QDateTime& moment);
  static QString rendezVous(const QDateTime& moment, const QDateTime& maintenant);

  // "45 min", "2 h", "2 h 15".
  static QString minutes(std::int64_t minutes);
  // "1:15" for 75 seconds.
  static QString duree(std::int64_t secondes);

  inline static const QChar espaceGroupe = QChar(0x00A0);
  inline static const QString tiret = QStringLiteral("—");
};
