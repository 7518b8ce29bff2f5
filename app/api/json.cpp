/*
 * Turns the server's JSON text into values to read with simdjson, and trees built by the
 * application into JSON text with nlohmann. Parsing fills a document that is recycled per thread
 * once nobody else owns it; each value read from it is a small handle into its buffers, so a
 * Document must outlive the values and string views taken from it. Malformed text throws
 * ErreurLecture when a Document is parsed, whereas reading a value of the wrong kind or a missing
 * key gives zero, empty or absent. Outgoing trees own their data and keep their keys unique and in
 * insertion order.
 */
#include "api/json.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace dom = simdjson::dom;

namespace json {

// A Valeur stores an element as raw bytes and copies it with memcpy, which the language allows
// only for trivially copyable types. Both conditions are checked here because a simdjson upgrade
// could change them.
static_assert(sizeof(dom::element) <= 16, "dom::element must fit in Valeur");
static_assert(std::is_trivially_copyable_v<dom::element>);

// racine points into doc, so the two live and are replaced together. source is filled only when
// the text came as a QByteArray; the values do not depend on it, since simdjson copies strings
// into doc.
struct Document::Impl {
  QByteArray source;
  dom::document doc;
  dom::element racine;
};

namespace {

// The kind of an element (local, so that making a value inlines it).
Type typeDe(const dom::element& e)
{
  switch (e.type()) {
  case dom::element_type::ARRAY: return Type::Liste;
  case dom::element_type::OBJECT: return Type::Objet;
  case dom::element_type::INT64: return Type::Entier;
  case dom::element_type::UINT64: return Type::Decimal; // beyond a signed 64-bit integer
  case dom::element_type::DOUBLE: return Type::Decimal;
  case dom::element_type::STRING: return Type::Texte;
  case dom::element_type::BOOL: return Type::Booleen;
  case dom::element_type::NULL_VALUE: return Type::Nul;
  }
  return Type::Nul;
}

} // namespace

// The one bridge between the stored bytes and simdjson's type. element() has meaning only for a
// present value, which is why the readers below test present_ before calling it.
struct AccesValeur {
  static dom::element element(const Valeur& v)
  {
    dom::element e;
    std::memcpy(static_cast<void*>(&e), v.element_, sizeof e);
    return e;
  }
  static Valeur valeur(dom::element e)
  {
    Valeur v;
    std::memcpy(v.element_, static_cast<const void*>(&e), sizeof e);
    v.present_ = true;
    // The kind is stored beside the bytes, so the two must be set together.
    v.type_ = typeDe(e);
    return v;
  }
};

namespace {

dom::parser& parseur()
{
  // A simdjson parser cannot serve two threads at once; one per thread needs no lock and keeps its
  // working buffers from one parse to the next.
  thread_local dom::parser p;
  return p;
}

// Shortest round-trip digits laid out as the reading rules want: fixed notation between 1e-7 and
// 1e21, exponent notation outside, and always a digit after the point in fixed notation.
std::string decimalEnTexte(double d)
{
  if (std::isnan(d))
    return "NaN";
  if (std::isinf(d))
    return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0)
    return std::signbit(d) ? "-0.0" : "0.0";
  char tampon[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same double. They
  // fit well within 64 characters, so the error code is not needed.
  auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, d, std::chars_format::scientific);
  (void)ec;
  std::string sci(tampon, fin); // [-]d[.ddd]e[+-]xx
  std::string signe;
  if (sci[0] == '-') {
    signe = "-";
    sci.erase(0, 1);
  }
  const auto posE = sci.find('e');
  std::string chiffres = sci.substr(0, posE);
  const int exposant = std::stoi(sci.substr(posE + 1));
  chiffres.erase(std::remove(chiffres.begin(), chiffres.end(), '.'), chiffres.end());
  const int n = static_cast<int>(chiffres.size());
  // Value = 0.chiffres × 10^(exposant + 1)
  const int k = exposant + 1;
  // k is where the decimal point falls, counted from the first digit. 1e20 gives k = 21 and stays
  // fixed, 1e21 gives 22 and becomes "1e+21"; 0.000001 gives -5 and stays fixed, 2.5e-7 gives -6
  // and becomes "2.5e-7".
  if (k > 21 || k < -5) {
    std::string r = signe + chiffres.substr(0, 1);
    if (n > 1)
      r += "." + chiffres.substr(1);
    r += "e";
    r += (exposant >= 0 ? "+" : "-");
    r += std::to_string(std::abs(exposant));
    return r;
  }
  // 0.00125 has digits 125 and k = -2: two zeros go between the point and the digits.
  if (k <= 0)
    return signe + "0." + std::string(static_cast<size_t>(-k), '0') + chiffres;
  // 1200 has digits 12 and k = 4: two zeros are added, then ".0", giving "1200.0".
  if (k >= n)
    return signe + chiffres + std::string(static_cast<size_t>(k - n), '0') + ".0";
  // 12.5 has digits 125 and k = 2, so the point goes after the second digit.
  return signe + chiffres.substr(0, static_cast<size_t>(k)) + "." +
         chiffres.substr(static_cast<size_t>(k));
}

} // namespace

QString texteDecimal(double valeur) { return QString::fromStdString(decimalEnTexte(valeur)); }

// --- Valeur ---


bool Valeur::booleen() const
{
  if (!present_)
    return false;
  bool b = false;
  // get() returns an error code that is true on a mismatch; the default is then returned instead
  // of an exception. The readers below follow the same pattern.
  return AccesValeur::element(*this).get_bool().get(b) ? false : b;
}

std::int64_t Valeur::entier() const
{
  if (!present_)
    return 0;
  std::int64_t i = 0;
  // No conversion is made: a number written 3.0 is a double for simdjson and gives 0 here.
  // nombre() accepts both notations.
  return AccesValeur::element(*this).get_int64().get(i) ? 0 : i;
}

double Valeur::nombre() const
{
  if (!present_)
    return 0;
  const dom::element e = AccesValeur::element(*this);
  switch (e.type()) {
  case dom::element_type::INT64: return static_cast<double>(int64_t(e));
  // A double holds integers exactly only up to 2^53, so larger ones are rounded:
  // 18446744073709551615 becomes 18446744073709551616.
  case dom::element_type::UINT64: return static_cast<double>(uint64_t(e));
  case dom::element_type::DOUBLE: return double(e);
  default: return 0;
  }
}

std::string_view Valeur::utf8() const
{
  if (!present_)
    return {};
  std::string_view s;
  // The view is of the unescaped string inside the document's buffers: it copies nothing and ends
  // with the document.
  return AccesValeur::element(*this).get_string().get(s) ? std::string_view{} : s;
}

QString Valeur::texte() const
{
  const std::string_view s = utf8();
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Valeur::enJson() const
{
  if (!present_)
    return "null";
  // Written again from the parsed element, without the whitespace of the original; texteSource()
  // is the way to get a field as it was received.
  return simdjson::minify(AccesValeur::element(*this));
}

QString Valeur::texteForme() const
{
  // Null and absent both give an empty string, never the word "null"; lists and objects give their
  // compact JSON.
  switch (type()) {
  case Type::Absent:
  case Type::Nul: return {};
  case Type::Texte: return texte();
  case Type::Booleen: return booleen() ? QStringLiteral("true") : QStringLiteral("false");
  case Type::Entier: return QString::number(entier());
  case Type::Decimal: return texteDecimal(nombre());
  case Type::Liste:
  case Type::Objet: return QString::fromStdString(enJson());
  }
  return {};
}

Valeur Valeur::operator[](std::string_view cle) const
{
  if (!present_)
    return {};
  dom::object o;
  if (AccesValeur::element(*this).get_object().get(o))
    return {};
  dom::element e;
  // at_key() scans the fields from the start and stops at the first match, so a key given twice
  // yields its first value. To read several keys of one object, champs() does it in a single pass.
  if (o.at_key(cle).get(e))
    return {};
  return AccesValeur::valeur(e);
}

Valeur Valeur::operator[](std::size_t index) const
{
  if (!present_)
    return {};
  dom::array a;
  if (AccesValeur::element(*this).get_array().get(a))
    return {};
  dom::element e;
  // at() walks the list from its start, so a loop over indexes costs quadratic time; elements()
  // reads the list once. An index past the end gives an absent value.
  if (a.at(index).get(e))
    return {};
  return AccesValeur::valeur(e);
}

std::size_t Valeur::taille() const
{
  if (!present_)
    return 0;
  const dom::element e = AccesValeur::element(*this);
  dom::array a;
  if (!e.get_array().get(a))
    return a.size();
  dom::object o;
  // Fields are counted as written: {"a":1,"a":2} has size 2 here, while entrees() returns one
  // pair.
  if (!e.get_object().get(o))
    return o.size();
  return 0;
}

std::vector<Valeur> Valeur::elements() const
{
  std::vector<Valeur> r;
  if (!present_)
    return r;
  dom::array a;
  if (AccesValeur::element(*this).get_array().get(a))
    return r;
  r.reserve(a.size());
  for (dom::element e : a)
    r.push_back(AccesValeur::valeur(e));
  return r;
}

std::vector<std::pair<std::string_view, Valeur>> Valeur::entrees() const
{
  std::vector<std::pair<std::string_view, Valeur>> r;
  if (!present_)
    return r;
  dom::object o;
  if (AccesValeur::element(*this).get_object().get(o))
    return r;
  r.reserve(o.size());
  // A key given twice keeps its first value: a few keys are compared in place, more through a set.
  constexpr std::size_t peu = 16;
  // The views in the set point into the document, like those returned, so no key is copied.
  std::unordered_set<std::string_view> vues;
  for (dom::key_value_pair kv : o) {
    if (r.size() < peu) {
      if (std::any_of(r.begin(), r.end(), [&](const auto& e) { return e.first == kv.key; }))
        continue;
      r.emplace_back(kv.key, AccesValeur::valeur(kv.value));
      continue;
    }
    // Runs once, at the first field met after 16 distinct keys are held: those keys enter the set,
    // which then stays non-empty and alone decides on duplicates.
    if (vues.empty())
      for (const auto& e : r)
        vues.insert(e.first);
    if (!vues.insert(kv.key).second)
      continue;
    r.emplace_back(kv.key, AccesValeur::valeur(kv.value));
  }
  return r;
}

void Valeur::champs(const std::string_view* cles, std::size_t n, Valeur* sortie) const
{
  // sortie[i] receives the value of cles[i], and a key that is not found leaves its slot
  // untouched. The slots must therefore be absent on entry: one already present is taken as found
  // and is not overwritten.
  if (!present_)
    return;
  dom::object o;
  if (AccesValeur::element(*this).get_object().get(o))
    return;
  std::size_t restantes = n;
  std::size_t prochaine = 0; // answers mostly list their keys in one order: tried first
  for (dom::key_value_pair kv : o) {
    for (std::size_t k = 0; k < n; ++k) {
      // Starts at the expected key and wraps round: with n = 3 and prochaine = 2, the order tried
      // is 2, 0, 1. When the fields come in the order of cles, each is found at the first
      // comparison.
      const std::size_t i = prochaine + k < n ? prochaine + k : prochaine + k - n;
      if (cles[i].size() != kv.key.size() || std::memcmp(cles[i].data(), kv.key.data(), kv.key.size()) != 0)
        continue;
      if (!sortie[i].present_) { // of a key given twice, the first
        sortie[i] = AccesValeur::valeur(kv.value);
        // Stops as soon as every key has its value, leaving the rest of the object unread.
        if (--restantes == 0)
          return;
      }
      prochaine = i + 1 < n ? i + 1 : 0;
      break;
    }
  }
}

// --- Document ---

namespace {

// The document of the last parse on this thread, taken again once every Document that shared it
// is gone: its buffers serve the next answer instead of new ones.
std::shared_ptr<Document::Impl>& documentLibre()
{
  // This slot is itself an owner, so a count of 1 means that no Document holds it any more.
  thread_local std::shared_ptr<Document::Impl> d;
  return d;
}

// Buffers above this size (about 8 bytes per byte of text) are not kept for a much smaller answer.
constexpr std::size_t _GARDE_MAX = std::size_t(64) << 20;

std::shared_ptr<Document::Impl> nouveauDocument(std::size_t taille)
{
  std::shared_ptr<Document::Impl>& libre = documentLibre();
  if (libre && libre.use_count() == 1) {
    // No other owner is left; the fence orders their last reads before our writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::size_t capacite = libre->doc.capacity();
    // Large buffers are kept only for a text of at least a quarter of their capacity: at 100 MiB,
    // a 25 MiB text reuses them and a 10 MiB one gets a new document.
    if (capacite <= _GARDE_MAX || taille >= capacite / 4) {
      // The previous text must go: parsing from a string view never sets source, and source()
      // would return the text of an earlier answer.
      libre->source = QByteArray();
      return libre;
    }
  }
  // Only the slot changes hands; a document still in use lives on with its owners.
  libre = std::make_shared<Document::Impl>();
  return libre;
}

// `remplissage`: readable bytes after the text, inside its allocation; simdjson reads up to
// SIMDJSON_PADDING of them. With enough, the text is parsed where it is, else copied first.
std::shared_ptr<Document::Impl> analyserDans(std::string_view texte, std::size_t remplissage)
{
  auto impl = nouveauDocument(texte.size());
  // The last argument asks simdjson to copy the text into a padded buffer of its own, needed when
  // too few readable bytes follow it.
  auto resultat = parseur().parse_into_document(impl->doc, reinterpret_cast<const uint8_t*>(texte.data()),
                                                texte.size(), remplissage < simdjson::SIMDJSON_PADDING);
  if (resultat.error()) {
    const std::string message = std::string("Réponse JSON invalide : ") + simdjson::error_message(resultat.error());
    // The throw releases impl, leaving the slot as sole owner, so a failed parse does not prevent
    // the document from being recycled.
    throw ErreurLecture(message);
  }
  impl->racine = resultat.value_unsafe();
  return impl;
}

} // namespace

Document Document::analyser(std::string_view texte)
{
  Document d;
  // Nothing is known of the bytes after a view, so 0 forces the padded copy. The text is not kept,
  // and source() stays empty.
  d.impl_ = analyserDans(texte, 0);
  return d;
}

Document Document::analyser(const QByteArray& texte)
{
  // The free bytes after the text inside its buffer (none for raw data).
  const qsizetype libre = const_cast<QByteArray&>(texte).data_ptr().freeSpaceAtEnd(); // no detach
  auto impl = analyserDans(std::string_view(texte.constData(), static_cast<size_t>(texte.size())),
                           libre > 0 ? static_cast<std::size_t>(libre) : 0);
  // Shares the caller's buffer rather than copying it. Set only after a successful parse, so a
  // rejected text is not held by the recycled document.
  impl->source = texte;
  Document d;
  d.impl_ = std::move(impl);
  return d;
}

QByteArray Document::source() const { return impl_ ? impl_->source : QByteArray(); }

Valeur Document::racine() const
{
  if (!impl_)
    return {};
  return AccesValeur::valeur(impl_->racine);
}

// Gives the value of a top-level field exactly as written, with its number notation and inner
// spacing. Malformed text, a root that is not an object and a missing key all give an empty
// result.
QByteArray texteSource(const QByteArray& texte, std::string_view cle)
{
  // The on-demand reader below does not validate what it skips: a malformed text would give a
  // fragment of itself. The whole text is checked first.
  {
    // A document local to this block leaves the thread's recycled one alone and frees its buffers
    // before the second reading.
    dom::document verification;
    if (parseur()
          .parse_into_document(verification, reinterpret_cast<const uint8_t*>(texte.constData()),
                               static_cast<size_t>(texte.size()), true)
          .error())
      return {};
  }
  simdjson::ondemand::parser p;
  // The on-demand reader needs padding after the text and returns views into it, so this copy must
  // last until the result is built.
  simdjson::padded_string copie(texte.constData(), static_cast<size_t>(texte.size()));
  simdjson::ondemand::document doc;
  if (p.iterate(copie).get(doc))
    return {};
  simdjson::ondemand::object o;
  if (doc.get_object().get(o))
    return {};
  for (auto champ : o) {
    std::string_view nom;
    if (champ.unescaped_key().get(nom))
      return {};
    if (nom != cle)
      continue;
    simdjson::ondemand::value v;
    if (champ.value().get(v))
      return {};
    simdjson::ondemand::json_type t;
    if (v.type().get(t))
      return {};
    std::string_view brut;
    if (t == simdjson::ondemand::json_type::object) {
      simdjson::ondemand::object sous;
      if (v.get_object().get(sous) || sous.raw_json().get(brut))
        return {};
    } else if (t == simdjson::ondemand::json_type::array) {
      simdjson::ondemand::array sous;
      if (v.get_array().get(sous) || sous.raw_json().get(brut))
        return {};
    } else {
      // A scalar's token runs up to the next token and may carry whitespace: in {"a": 12 , "b": 1}
      // it is "12 ", trimmed below to "12". A string keeps its quotes.
      brut = v.raw_json_token();
    }
    while (!brut.empty() && (brut.back() == ' ' || brut.back() == '\n' || brut.back() == '\r' ||
                             brut.back() == '\t'))
      brut.remove_suffix(1);
    return QByteArray(brut.data(), static_cast<qsizetype>(brut.size()));
  }
  return {};
}

// --- Ecrit ---

Ecrit Ecrit::objet(std::initializer_list<Paire> paires)
{
  Ecrit e;
  e.type_ = Type::Objet;
  e.cles_.reserve(paires.size());
  e.valeurs_.reserve(paires.size());
  // Going through inserer() keeps keys unique: one listed twice holds its last value at its first
  // position, whereas parsed objects keep the first value.
  for (const auto& [cle, valeur] : paires)
    e.inserer(cle, valeur);
  return e;
}

Ecrit Ecrit::liste(std::initializer_list<Ecrit> items)
{
  Ecrit e;
  e.type_ = Type::Liste;
  e.valeurs_.assign(items.begin(), items.end());
  return e;
}

Ecrit Ecrit::liste(const std::vector<Ecrit>& items)
{
  Ecrit e;
  e.type_ = Type::Liste;
  e.valeurs_ = items;
  return e;
}

Ecrit Ecrit::depuis(const Valeur& v)
{
  // Copies the whole tree, so the result no longer depends on the Document. An integer beyond the
  // signed 64-bit range arrives as Decimal and is carried as a rounded double.
  switch (v.type()) {
  case Type::Absent:
  case Type::Nul: return {};
  case Type::Booleen: return Ecrit(v.booleen());
  case Type::Entier: return Ecrit(static_cast<long long>(v.entier()));
  case Type::Decimal: return Ecrit(v.nombre());
  case Type::Texte: return Ecrit(v.texte());
  case Type::Liste: {
    Ecrit e = liste();
    const std::vector<Valeur> items = v.elements();
    e.valeurs_.reserve(items.size());
    for (const Valeur& item : items)
      e.valeurs_.push_back(depuis(item));
    return e;
  }
  case Type::Objet: {
    Ecrit e = objet();
    // entrees() already keeps the first of a key given twice: the keys are new, appended as they come.
    const auto entrees = v.entrees();
    e.cles_.reserve(entrees.size());
    e.valeurs_.reserve(entrees.size());
    for (const auto& [cle, item] : entrees)
      e._ajouterCle(QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size())), depuis(item));
    return e;
  }
  }
  return {};
}

namespace {
// Below this many keys a lookup compares the keys in place.
constexpr std::size_t _SANS_INDEX = 16;
} // namespace

std::ptrdiff_t Ecrit::_position(const QString& cle) const
{
  // Returns the key's position in both cles_ and valeurs_, or -1. From 16 keys on, the index is
  // built at the first lookup that needs it; even a const lookup may thus write to index_, and one
  // object must not be searched from two threads at once.
  if (cles_.size() < _SANS_INDEX) {
    for (std::size_t i = 0; i < cles_.size(); ++i)
      if (cles_[i] == cle)
        return static_cast<std::ptrdiff_t>(i);
    return -1;
  }
  // Differing sizes mean the index is unbuilt or was cleared by retirer(); it is then rebuilt in
  // full.
  if (static_cast<std::size_t>(index_.size()) != cles_.size()) {
    index_.clear();
    index_.reserve(static_cast<qsizetype>(cles_.size()));
    for (std::size_t i = 0; i < cles_.size(); ++i)
      index_.insert(cles_[i], static_cast<qsizetype>(i));
  }
  const auto k = index_.constFind(cle);
  return k == index_.constEnd() ? -1 : static_cast<std::ptrdiff_t>(*k);
}

void Ecrit::_ajouterCle(QString cle, Ecrit valeur)
{
  // The caller guarantees that the key is new. An index already built is extended before the push,
  // while cles_.size() is still the new key's position; an empty one waits for a lookup.
  if (!index_.isEmpty())
    index_.insert(cle, static_cast<qsizetype>(cles_.size()));
  cles_.push_back(std::move(cle));
  valeurs_.push_back(std::move(valeur));
}

Ecrit& Ecrit::inserer(const QString& cle, Ecrit valeur)
{
  // A value of another kind is replaced by an empty object, and what it held is lost.
  if (type_ != Type::Objet) {
    *this = objet();
  }
  const std::ptrdiff_t i = _position(cle);
  if (i >= 0) {
    // A replaced value keeps its key's place in the output order.
    valeurs_[static_cast<std::size_t>(i)] = std::move(valeur);
    return *this;
  }
  _ajouterCle(cle, std::move(valeur));
  return *this;
}

bool Ecrit::contient(const QString& cle) const { return valeur(cle) != nullptr; }

const Ecrit* Ecrit::valeur(const QString& cle) const
{
  const std::ptrdiff_t i = _position(cle);
  // The pointer is into valeurs_, so adding or removing an entry can invalidate it.
  return i < 0 ? nullptr : &valeurs_[static_cast<std::size_t>(i)];
}

void Ecrit::retirer(const QString& cle)
{
  const std::ptrdiff_t i = _position(cle);
  if (i < 0)
    return;
  // Both vectors lose the same position, since a key and its value are paired by index alone.
  cles_.erase(cles_.begin() + i);
  valeurs_.erase(valeurs_.begin() + i);
  index_.clear(); // positions after i moved: rebuilt at the next lookup
}

Ecrit& Ecrit::ajouter(Ecrit valeur)
{
  // As with inserer(), a value of another kind is discarded and becomes an empty list first.
  if (type_ != Type::Liste)
    *this = liste();
  valeurs_.push_back(std::move(valeur));
  return *this;
}

namespace {

nlohmann::ordered_json versNlohmann(const Ecrit& e)
{
  switch (e.type()) {
  case Type::Absent:
  case Type::Nul: return nullptr;
  case Type::Booleen: return e.booleen();
  case Type::Entier: return e.entier();
  // JSON has no NaN or infinity: nlohmann writes either as null.
  case Type::Decimal: return e.decimal();
  case Type::Texte: return e.texte().toStdString();
  case Type::Liste: {
    auto j = nlohmann::ordered_json::array();
    j.get_ref<nlohmann::ordered_json::array_t&>().reserve(e.items().size());
    for (const Ecrit& item : e.items())
      j.push_back(versNlohmann(item));
    return j;
  }
  case Type::Objet: {
    // The keys are unique already: appended to the ordered map's vector directly, without the
    // map's own search for each key.
    auto j = nlohmann::ordered_json::object();
    // This bypasses the map's duplicate check, so uniqueness rests on inserer() and depuis(); a
    // repeated key would be sent twice.
    auto& paires = j.get_ref<nlohmann::ordered_json::object_t&>();
    paires.reserve(e.cles().size());
    for (size_t i = 0; i < e.cles().size(); ++i)
      paires.emplace_back(e.cles()[i].toStdString(), versNlohmann(e.items()[i]));
    return j;
  }
  }
  return nullptr;
}

} // namespace

QByteArray Ecrit::enTexte() const
{
  // Compact output with accents left as UTF-8 rather than escaped. Invalid UTF-8 becomes the
  // replacement character instead of making dump() throw.
  const std::string s =
    versNlohmann(*this).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace json
