// The readers shared by every model: lenient readers of decimals, dates, lists, texts and number
// maps, and the strict reading forms of one key of an object. A strict form that meets a value of
// the wrong kind throws json::ErreurLecture, which fails the read of the whole answer.
#pragma once

#include "api/json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace modeles {

// A map from text keys to values that keeps the answer's order.
template <class V> struct Carte {
  QList<std::pair<QString, V>> entrees;

  const V* trouver(QStringView cle) const
  {
    for (const auto& [k, v] : entrees)
      if (k == cle)
        return &v;
    return nullptr;
  }
  std::optional<V> valeur(QStringView cle) const
  {
    const V* v = trouver(cle);
    return v ? std::optional<V>(*v) : std::nullopt;
  }
  bool contient(QStringView cle) const { return trouver(cle) != nullptr; }
  qsizetype size() const { return entrees.size(); }
  bool isEmpty() const { return entrees.isEmpty(); }
  auto begin() const { return entrees.begin(); }
  auto end() const { return entrees.end(); }
};

using CarteNombres = Carte<double>;

// A pause in progress of a job.
struct Pause {
  std::optional<QDateTime> debut;
  QString etape;
};

// A GPS position.
struct Position {
  double latitude = 0;
  double longitude = 0;
};

// A number, or a numeric text with a decimal point (blanks around ignored); absent otherwise.
std::optional<double> dec(const json::Valeur& v);

// An ISO 8601 date or date-time, in local time; absent when the text form is no such date.
std::optional<QDateTime> lireDate(const json::Valeur& v);
// The date grammar on a text. With `versLocal` false, a value with a zone keeps its own offset;
// a value without a zone is local time either way (a bare date is the start of that local day).
std::optional<QDateTime> analyserDate(std::string_view texte, bool versLocal = true);

// While one lives on this thread (the reads of lists hold one), texts and dates met again are given
// as shared copies of the first result instead of being converted again. Whatever it kept is
// dropped when the outermost one ends.
class PorteeLecture {
public:
  PorteeLecture();
  ~PorteeLecture();
  PorteeLecture(const PorteeLecture&) = delete;
  PorteeLecture& operator=(const PorteeLecture&) = delete;
};

// The text form of a value (as texteForme()), shared with the same text met before in the read.
QString texteCommun(const json::Valeur& v);

// The text form of every item of a list; empty for anything else.
QStringList chaines(const json::Valeur& v);
// The same, as a set.
QSet<QString> ensemble(const json::Valeur& v);

// The numeric entries of an object, in order (nulls and non-numeric values left out).
CarteNombres nombres(const json::Valeur& v);

// A pause record, or absent when the value is not an object.
std::optional<Pause> lirePause(const json::Valeur& v);
// The "latitude" and "longitude" keys of an object, both numeric, or absent.
std::optional<Position> lirePosition(const json::Valeur& objet);

// The object items of a list, each read by the factory; empty when the value is not a list.
// A factory that fails on one item fails the whole read.
template <class F> auto liste(const json::Valeur& v, F&& fabrique)
{
  using T = std::decay_t<std::invoke_result_t<F, const json::Valeur&>>;
  QList<T> r;
  if (!v.estListe())
    return r;
  const PorteeLecture portee;
  const auto items = v.elements();
  r.reserve(static_cast<qsizetype>(items.size()));
  for (const json::Valeur& item : items)
    if (item.estObjet())
      r.push_back(fabrique(item));
  return r;
}

// The reading forms of one key of an object. Absent and null are the same everywhere.
namespace lire {

[[noreturn]] void echec(std::string_view cle, const char* attendu);

// Required integer: fails when absent or of another kind.
qint64 entierRequis(const json::Valeur& o, std::string_view cle);
// Integer with a default: the default when absent; fails on another kind.
qint64 entier(const json::Valeur& o, std::string_view cle, qint64 defaut = 0);
// Optional integer: absent when absent; fails on another kind.
std::optional<qint64> entierOptionnel(const json::Valeur& o, std::string_view cle);
// Integer if it is one: absent for anything else, never fails.
std::optional<qint64> entierSiEntier(const json::Valeur& o, std::string_view cle);
// Text with a default: fails on another kind.
QString texte(const json::Valeur& o, std::string_view cle, const char* defaut = "");
// Any value as text: the value's text form, the default when absent.
QString texteDe(const json::Valeur& o, std::string_view cle, const char* defaut = "");
// Optional text: absent when absent; fails on another kind.
std::optional<QString> texteOptionnel(const json::Valeur& o, std::string_view cle);
// Flag: true only for JSON true.
bool drapeau(const json::Valeur& o, std::string_view cle);
// Flag true unless false: false only for JSON false.
bool drapeauSaufFaux(const json::Valeur& o, std::string_view cle);
// Decimal by `dec`, with a default or optional.
double decimal(const json::Valeur& o, std::string_view cle, double defaut = 0);
std::optional<double> decimalOptionnel(const json::Valeur& o, std::string_view cle);
// Date by `lireDate`.
std::optional<QDateTime> date(const json::Valeur& o, std::string_view cle);
// Required object: the object; fails when absent or of another kind.
json::Valeur objetRequis(const json::Valeur& o, std::string_view cle);
// Object or nothing: the object, or an absent value (read as an empty object) when absent or
// null; fails on another kind.
json::Valeur objetOuRien(const json::Valeur& o, std::string_view cle);
// List of integers: empty when absent; fails unless a list of integers only.
QList<qint64> entiers(const json::Valeur& o, std::string_view cle);

// The same forms on the value of the key itself (as json::Valeur::champs gives it); `cle` names it
// in the failure.
namespace champ {
qint64 entierRequis(const json::Valeur& v, std::string_view cle);
qint64 entier(const json::Valeur& v, std::string_view cle, qint64 defaut = 0);
std::optional<qint64> entierOptionnel(const json::Valeur& v, std::string_view cle);
std::optional<qint64> entierSiEntier(const json::Valeur& v, std::string_view cle);
QString texte(const json::Valeur& v, std::string_view cle, const char* defaut = "");
QString texteDe(const json::Valeur& v, std::string_view cle, const char* defaut = "");
std::optional<QString> texteOptionnel(const json::Valeur& v, std::string_view cle);
bool drapeau(const json::Valeur& v, std::string_view cle);
bool drapeauSaufFaux(const json::Valeur& v, std::string_view cle);
double decimal(const json::Valeur& v, std::string_view cle, double defaut = 0);
std::optional<double> decimalOptionnel(const json::Valeur& v, std::string_view cle);
std::optional<QDateTime> date(const json::Valeur& v, std::string_view cle);
json::Valeur objetRequis(const json::Valeur& v, std::string_view cle);
json::Valeur objetOuRien(const json::Valeur& v, std::string_view cle);
QList<qint64> entiers(const json::Valeur& v, std::string_view cle);
// A text shared with the same text met before in the read (texteCommun); the default when absent
// or null; fails on another kind.
QString texteCommun(const json::Valeur& v, std::string_view cle, const char* defaut = "");
} // namespace champ

// Optional model by an object test: the model when the value is an object, absent otherwise.
template <class T> std::optional<T> siObjet(const json::Valeur& v)
{
  if (!v.estObjet())
    return std::nullopt;
  return T::json(v);
}

} // namespace lire

// "a b" from parts, the empty ones left out, joined by one space.
QString joindre(std::initializer_list<QStringView> parties);
// The lines of a text cut at line feeds, trimmed, the empty ones left out.
QStringList lignes(const QString& texte);

} // namespace modeles
