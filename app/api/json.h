// JSON as the rest of the code sees it: a read-only view over a parsed document (`Document`,
// `Valeur`) and an ordered value to write (`Ecrit`). The parser and the writer stay in json.cpp.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

// The failure of a read: malformed JSON, invalid UTF-8, or an answer of the wrong shape for a model.
// It is deliberately not an ErreurApi: screens show their generic text for it.
class ErreurLecture : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class Type { Absent, Nul, Booleen, Entier, Decimal, Texte, Liste, Objet };

class Document;

// A value inside a Document. Cheap to copy; valid only while its Document lives.
// A missing key or index gives an absent value, which every reading rule treats as null.
class Valeur {
public:
  Valeur() = default;

  Type type() const { return type_; }
  bool estAbsent() const { return !present_; }
  bool estNul() const { return type_ == Type::Absent || type_ == Type::Nul; }
  bool estBooleen() const { return type() == Type::Booleen; }
  bool estEntier() const { return type() == Type::Entier; }
  bool estDecimal() const { return type() == Type::Decimal; }
  bool estNombre() const
  {
    const Type t = type();
    return t == Type::Entier || t == Type::Decimal;
  }
  bool estTexte() const { return type() == Type::Texte; }
  bool estListe() const { return type() == Type::Liste; }
  bool estObjet() const { return type() == Type::Objet; }

  // Accessors answer a neutral value (false, 0, empty) when the kind differs.
  bool booleen() const;
  std::int64_t entier() const;
  double nombre() const; // integer or decimal, as a double
  QString texte() const;
  std::string_view utf8() const; // a text's bytes, without copy

  // The text form the model readers use: texts as they are, integers in digits, decimals in
  // their shortest exact form with at least one digit after the point, true/false, and compact
  // JSON for lists and objects. Absent and null give an empty text.
  QString texteForme() const;
  // Compact JSON text of this value.
  std::string enJson() const;

  Valeur operator[](std::string_view cle) const; // absent unless an object with that key
  Valeur operator[](std::size_t index) const;    // absent unless a list long enough
  std::size_t taille() const;                    // items of a list, entries of an object, else 0

  // The values of `n` distinct keys of an object in one pass over its entries: `sortie[i]` is what
  // (*this)[cles[i]] gives, left as it is when the key is missing (absent when it was absent).
  void champs(const std::string_view* cles, std::size_t n, Valeur* sortie) const;
  template <std::size_t N> void champs(const std::string_view (&cles)[N], Valeur (&sortie)[N]) const
  {
    champs(cles, N, sortie);
  }

  std::vector<Valeur> elements() const; // the items of a list, in order
  // An object's entries, in order; of a key given twice, the first (as lookups find it).
  std::vector<std::pair<std::string_view, Valeur>> entrees() const;

private:
  friend class Document;
  friend struct AccesValeur;
  alignas(void*) unsigned char element_[16] = {};
  bool present_ = false;
  Type type_ = Type::Absent; // of the element, read once
};

// A parsed JSON text, or no value at all (an empty answer). Copies share the same parse.
class Document {
public:
  Document() = default; // absent
  // Parses UTF-8 JSON text; any top-level value is accepted. Throws ErreurLecture when the text is
  // not valid UTF-8 or not JSON.
  static Document analyser(const QByteArray& texte);
  static Document analyser(std::string_view texte);

  bool estAbsent() const { return !impl_; }
  Valeur racine() const;
  // The text as it was parsed (shared, not copied).
  QByteArray source() const;
  Valeur operator[](std::string_view cle) const { return racine()[cle]; }

  struct Impl;

private:
  std::shared_ptr<const Impl> impl_;
};

// The exact source text of one key of a top-level object (for example a nested object to keep as
// the server sent it); empty when the text is not an object or has no such key.
QByteArray texteSource(const QByteArray& texte, std::string_view cle);

// Text form of a double as the reading rules define it (2.0 -> "2.0", 0.5 -> "0.5").
QString texteDecimal(double valeur);

// An ordered JSON value to write: objects keep their insertion order, 1.0 is written as 1.0.
class Ecrit {
public:
  using Paire = std::pair<QString, Ecrit>;

  Ecrit() = default; // null
  Ecrit(std::nullptr_t) {}
  Ecrit(bool b) : type_(Type::Booleen), b_(b) {}
  Ecrit(int i) : type_(Type::Entier), i_(i) {}
  Ecrit(long i) : type_(Type::Entier), i_(i) {}
  Ecrit(long long i) : type_(Type::Entier), i_(i) {}
  Ecrit(double d) : type_(Type::Decimal), d_(d) {}
  Ecrit(const QString& s) : type_(Type::Texte), s_(s) {}
  Ecrit(const char* s) : type_(Type::Texte), s_(QString::fromUtf8(s)) {}
  Ecrit(const char16_t* s) : type_(Type::Texte), s_(QString::fromUtf16(s)) {}

  static Ecrit objet(std::initializer_list<Paire> paires = {});
  static Ecrit liste(std::initializer_list<Ecrit> items = {});
  static Ecrit liste(const std::vector<Ecrit>& items);
  static Ecrit depuis(const Valeur& valeur); // a copy of a read value; of a key given twice, the first

  Type type() const { return type_; }
  bool estObjet() const { return type_ == Type::Objet; }
  bool estListe() const { return type_ == Type::Liste; }

  // Objects: sets a key (appended when new, replaced in place otherwise).
  Ecrit& inserer(const QString& cle, Ecrit valeur);
  bool contient(const QString& cle) const;
  const Ecrit* valeur(const QString& cle) const;
  void retirer(const QString& cle);
  const std::vector<QString>& cles() const { return cles_; }
  // Lists: appends an item.
  Ecrit& ajouter(Ecrit valeur);
  const std::vector<Ecrit>& items() const { return valeurs_; }
  std::size_t taille() const { return valeurs_.size(); }

  bool booleen() const { return b_; }
  std::int64_t entier() const { return i_; }
  double decimal() const { return d_; }
  const QString& texte() const { return s_; }

  // Compact UTF-8 JSON text.
  QByteArray enTexte() const;

private:
  std::ptrdiff_t _position(const QString& cle) const;
  void _ajouterCle(QString cle, Ecrit valeur);

  Type type_ = Type::Nul;
  bool b_ = false;
  std::int64_t i_ = 0;
  double d_ = 0;
  QString s_;
  std::vector<QString> cles_;   // objects
  std::vector<Ecrit> valeurs_;  // list items, or object values beside cles_
  // Position of each key, built once an object has many keys (empty below, or after a removal
  // until the next lookup).
  mutable QHash<QString, qsizetype> index_;
};

} // namespace json
