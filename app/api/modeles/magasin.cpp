/*
 * Reads stores and their furniture from the answer, names the dimension keys of each furniture
 * type, and builds the map link of a store. The key tables feed both champsDuType() and
 * MobilierMagasin::json, so a key has one spelling for listing and for reading. The full, summary
 * and short store models all hand their fields to lienGoogleMaps(), which picks the stored link,
 * then the position, then a search by name. lienOuvrable() is a separate test that the link
 * builder does not apply itself.
 */
#include "api/modeles/magasin.h"

#include <QRegularExpression>

#include <cmath>

using namespace modeles;

namespace modeles {

const QList<std::pair<QString, QList<CodeLibelle>>>& partiesMobilier()
{
  // Built once at the first call and returned by reference. The order of parts here is the order
  // of the keys given by champsDuType().
  static const QList<std::pair<QString, QList<CodeLibelle>>> parties{
      {QStringLiteral("tg"),
       {{QStringLiteral("fronton"), QStringLiteral("Fronton")},
        {QStringLiteral("bas"), QStringLiteral("Bas")},
        {QStringLiteral("cotes"), QStringLiteral("Côtés")}}},
      {QStringLiteral("ac"),
       {{QStringLiteral("bas"), QStringLiteral("Bas")},
        {QStringLiteral("fronton"), QStringLiteral("Fronton")},
        {QStringLiteral("poutres"), QStringLiteral("Poutres")}}},
  };
  return parties;
}

const QList<CodeLibelle>& dimensionsPartie()
{
  static const QList<CodeLibelle> dimensions{{QStringLiteral("largeur"), QStringLiteral("Largeur")},
                                             {QStringLiteral("hauteur"), QStringLiteral("Hauteur")},
                                             {QStringLiteral("profondeur"), QStringLiteral("Profondeur")}};
  return dimensions;
}

const QList<CodeLibelle>& dimensionsCp()
{
  static const QList<CodeLibelle> dimensions{{QStringLiteral("longueur_cm"), QStringLiteral("Longueur")},
                                             {QStringLiteral("largeur_cm"), QStringLiteral("Largeur")},
                                             {QStringLiteral("hauteur_cm"), QStringLiteral("Hauteur")}};
  return dimensions;
}

const QList<CodeLibelle>& dimensionsVitrineMur()
{
  static const QList<CodeLibelle> dimensions{{QStringLiteral("largeur_cm"), QStringLiteral("Largeur")},
                                             {QStringLiteral("hauteur_cm"), QStringLiteral("Hauteur")}};
  return dimensions;
}

QString cleDimension(QStringView partie, QStringView dimension)
{
  QString cle;
  // The 4 extra characters are the "_" and the "_cm": "fronton" and "largeur" give
  // "fronton_largeur_cm".
  cle.reserve(partie.size() + dimension.size() + 4);
  cle.append(partie).append(QLatin1Char('_')).append(dimension).append(QLatin1String("_cm"));
  return cle;
}

const QStringList& champsDimensionsMobilier()
{
  // Gives 15 distinct keys: 4 parts by 3 dimensions, then the 3 of dimensionsCp(). The parts are
  // listed by hand because "fronton" and "bas" belong to both types of partiesMobilier() and would
  // come out twice.
  static const QStringList champs = [] {
    QStringList r;
    for (const char* partie : {"fronton", "bas", "cotes", "poutres"})
      for (const CodeLibelle& d : dimensionsPartie())
        r.push_back(cleDimension(QString::fromLatin1(partie), d.code));
    for (const CodeLibelle& d : dimensionsCp())
      r.push_back(d.code);
    return r;
  }();
  return champs;
}

QStringList champsDuType(QStringView type)
{
  QStringList r;
  if (type == u"cp") {
    for (const CodeLibelle& d : dimensionsCp())
      r.push_back(d.code);
    return r;
  }
  if (type == u"vitrine" || type == u"mur") {
    for (const CodeLibelle& d : dimensionsVitrineMur())
      r.push_back(d.code);
    return r;
  }
  // "tg" gives 9 keys, from "fronton_largeur_cm" to "cotes_profondeur_cm". A type that matches no
  // entry falls through to an empty list.
  for (const auto& [code, parties] : partiesMobilier()) {
    if (code != type)
      continue;
    for (const CodeLibelle& partie : parties)
      for (const CodeLibelle& d : dimensionsPartie())
        r.push_back(cleDimension(partie.code, d.code));
  }
  return r;
}

std::optional<Position> lirePositionTexte(const QString& texte)
{
  // Blanks as in ECMAScript's \s; digits are ASCII only.
  static const QString blanc =
      QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                     "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
  static const QString nombre = QStringLiteral("(-?[0-9]{1,3}(?:[.,][0-9]+)?)");
  // The comma is both decimal mark and separator, and the greedy first number settles which:
  // "36,8,10" reads as 36.8 and 10, while "36,8" has to give its comma back and reads as 36 and 8.
  // The anchors refuse any other text around the pair.
  static const QRegularExpression motif(QStringLiteral("\\A") + blanc + QStringLiteral("*") + nombre + blanc +
                                        QStringLiteral("*[,; ]") + blanc + QStringLiteral("*") + nombre +
                                        blanc + QStringLiteral("*\\z"));
  const QRegularExpressionMatch m = motif.match(texte);
  if (!m.hasMatch())
    return std::nullopt;
  bool ok1 = false, ok2 = false;
  const double latitude = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok1);
  const double longitude = m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok2);
  // The pattern lets three digits through, so "91, 10" matches and is refused only here. The
  // bounds 90 and 180 themselves are accepted.
  if (!ok1 || !ok2 || std::abs(latitude) > 90 || std::abs(longitude) > 180)
    return std::nullopt;
  return Position{latitude, longitude};
}

QString textePosition(const Position& position)
{
  // Six fixed decimals and no blank: 36.8 and 10.18 give "36.800000,10.180000", a form
  // lirePositionTexte() reads back.
  return QString::number(position.latitude, 'f', 6) + QLatin1Char(',') +
         QString::number(position.longitude, 'f', 6);
}

namespace {

// A form component: UTF-8, unreserved characters kept, a space as "+", the rest as %XX.
QByteArray _composant(const QString& texte)
{
  static const char hex[] = "0123456789ABCDEF";
  QByteArray r;
  for (const char c : texte.toUtf8()) {
    // A plain char may be signed, and a byte above 0x7F would then give a negative index into hex.
    // "é" is the bytes C3 A9 and becomes "%C3%A9".
    const auto o = static_cast<unsigned char>(c);
    if ((o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-' || o == '.' ||
        o == '_' || o == '~') {
      r += c;
    } else if (o == ' ') {
      r += '+';
    } else {
      r += '%';
      r += hex[o >> 4];
      r += hex[o & 0xF];
    }
  }
  return r;
}

} // namespace

std::optional<QUrl> lienGoogleMaps(const QString& enseigne, const QString& gouvernorat,
                                   const QString& lienMaps, const QString& nom,
                                   const std::optional<Position>& position)
{
  const QString propre = lienMaps.trimmed();
  // A link entered for the store wins over everything else. When it does not parse, the result is
  // absent, with no fallback to the position or the name.
  if (!propre.isEmpty()) {
    const QUrl lien(propre, QUrl::TolerantMode);
    if (!lien.isValid())
      return std::nullopt;
    return lien;
  }
  QString recherche;
  if (position) {
    recherche = textePosition(*position);
  } else {
    QString premier = enseigne + QLatin1Char(' ') + nom;
    // Brackets and slashes become blanks, which simplified() then merges and trims: "A" and "B
    // (C/D)" give "A B C D", and with "Sfax" the search is "A B C D, Sfax, Tunisie".
    premier.replace(QLatin1Char('('), QLatin1Char(' '))
        .replace(QLatin1Char(')'), QLatin1Char(' '))
        .replace(QLatin1Char('/'), QLatin1Char(' '));
    QStringList parties{premier.simplified()};
    if (!gouvernorat.isEmpty())
      parties.push_back(gouvernorat);
    parties.push_back(QStringLiteral("Tunisie"));
    recherche = parties.join(QStringLiteral(", "));
  }
  QUrl lien;
  lien.setScheme(QStringLiteral("https"));
  lien.setHost(QStringLiteral("www.google.com"));
  lien.setPath(QStringLiteral("/maps/search/"));
  // The search is already encoded: a raw "&" in a store name would end the query value, and a raw
  // "+" would read as a space. StrictMode takes the text as encoded.
  lien.setQuery(QString::fromLatin1("api=1&query=" + _composant(recherche)), QUrl::StrictMode);
  return lien;
}

bool lienOuvrable(const QUrl& lien)
{
  const QString schema = lien.scheme().toLower();
  // lienGoogleMaps() returns an entered link whatever its scheme. A text such as "carte/magasin"
  // parses as a valid relative URL, but has neither scheme nor host and is refused here.
  return lien.isValid() && (schema == u"http" || schema == u"https") && !lien.host().isEmpty();
}

} // namespace modeles

MobilierMagasin MobilierMagasin::json(const json::Valeur& v)
{
  MobilierMagasin m;
  m.id = lire::entierRequis(v, "id");
  m.type = lire::texteDe(v, "type", "tg");
  m.nom = lire::texteDe(v, "nom");
  m.quantite = lire::entierOptionnel(v, "quantite");
  // Byte copies of the keys, made once because the lookup takes a string_view. They keep the order
  // of champsDimensionsMobilier(), which the loop below needs to pair both lists by index.
  static const QList<QByteArray> cles = [] {
    QList<QByteArray> r;
    for (const QString& cle : champsDimensionsMobilier())
      r.push_back(cle.toLatin1());
    return r;
  }();
  for (qsizetype i = 0; i < cles.size(); ++i) {
    const std::string_view cle(cles[i].constData(), static_cast<std::size_t>(cles[i].size()));
    // Only numeric dimensions get an entry, so a missing or unreadable one stays distinct from 0,
    // which is kept. The text "120.5" is stored as 120.5.
    if (const std::optional<double> d = dec(v[cle]))
      m.dimensions.entrees.push_back({champsDimensionsMobilier()[i], *d});
  }
  m.remarque = lire::texteDe(v, "remarque");
  m.mesure_par = Personne::ou(v["mesure_par"]);
  m.mesure_le = lire::date(v, "mesure_le");
  return m;
}

std::optional<double> MobilierMagasin::cote(QStringView cle) const
{
  // Expects the full key, such as "bas_hauteur_cm", and is absent when that dimension had no
  // number in the answer.
  return dimensions.valeur(cle);
}

namespace {

HabillageMagasin _habillage(const json::Valeur& v)
{
  HabillageMagasin h;
  h.id = lire::entierRequis(v, "id");
  h.reference = lire::texteDe(v, "reference");
  h.titre = lire::texteDe(v, "titre");
  h.client = lire::texteDe(v, "client");
  h.statut = lire::texteDe(v, "statut_libelle");
  h.date = lire::date(v, "date_pose");
  // Falls back to the creation date when the installation date is missing or unreadable.
  if (!h.date)
    h.date = lire::date(v, "cree_le");
  return h;
}

} // namespace

const QList<const char*>& Magasin::clesTextes()
{
  // The accessors below look these keys up by literal, so a key renamed here without them makes
  // them return an empty text.
  static const QList<const char*> cles{"enseigne", "nom",       "gouvernorat", "lien_maps",
                                       "contact",  "remarques", "sources"};
  return cles;
}

Magasin Magasin::json(const json::Valeur& v)
{
  Magasin m;
  m.id = lire::entierRequis(v, "id");
  m.format = lire::texteDe(v, "format", "autre");
  m.format_libelle = lire::texteDe(v, "format_libelle");
  m.textes.entrees.reserve(clesTextes().size());
  // Each key gets an entry even when the answer lacks it, with an empty text as value, in the
  // order of clesTextes().
  for (const char* cle : clesTextes())
    m.textes.entrees.push_back({QString::fromLatin1(cle), lire::texteDe(v, cle)});
  m.mobilier = liste(v["mobilier"], MobilierMagasin::json);
  m.fichiers = liste(v["fichiers"], FichierVehicule::json);
  m.habillages = liste(v["habillages"], _habillage);
  // The coordinates are keys of the store object itself, hence v and not a nested value.
  m.position = lirePosition(v);
  m.client = lire::entierOptionnel(v, "client");
  m.client_nom = lire::texteDe(v, "client_nom");
  m.zone = lire::texteDe(v, "zone");
  m.cree_par = Personne::ou(v["cree_par"]);
  m.cree_le = lire::date(v, "cree_le");
  m.modifie_par = Personne::ou(v["modifie_par"]);
  m.modifie_le = lire::date(v, "modifie_le");
  return m;
}

QString Magasin::texte(QStringView cle) const
{
  const QString* t = textes.trouver(cle);
  return t ? *t : QString();
}

QString Magasin::titre() const
{
  // joindre() drops an empty part, so a store with only one of the two texts gets no stray space.
  return joindre({texte(u"enseigne"), texte(u"nom")});
}
QString Magasin::gouvernorat() const
{
  return texte(u"gouvernorat");
}
QString Magasin::lienMaps() const
{
  return texte(u"lien_maps");
}
QString Magasin::contact() const
{
  return texte(u"contact");
}
QString Magasin::remarques() const
{
  return texte(u"remarques");
}
QStringList Magasin::sources() const
{
  return lignes(texte(u"sources"));
}
bool Magasin::estAgence() const
{
  // A linked customer is enough to make the store an agency, whatever its format says.
  return format == u"agence" || client.has_value();
}

std::optional<QUrl> Magasin::lien() const
{
  return lienGoogleMaps(texte(u"enseigne"), gouvernorat(), lienMaps(), texte(u"nom"), position);
}

MagasinResume MagasinResume::json(const json::Valeur& v)
{
  MagasinResume m;
  m.id = lire::entierRequis(v, "id");
  m.enseigne = lire::texteDe(v, "enseigne");
  m.format = lire::texteDe(v, "format", "autre");
  m.format_libelle = lire::texteDe(v, "format_libelle");
  m.nom = lire::texteDe(v, "nom");
  m.gouvernorat = lire::texteDe(v, "gouvernorat");
  m.lien_maps = lire::texteDe(v, "lien_maps");
  m.position = lirePosition(v);
  m.client = lire::entierOptionnel(v, "client");
  m.client_nom = lire::texteDe(v, "client_nom");
  // Counters missing from the answer read as 0, but one of the wrong kind fails the read.
  m.nb_tg = lire::entier(v, "nb_tg");
  m.nb_cp = lire::entier(v, "nb_cp");
  m.nb_ac = lire::entier(v, "nb_ac");
  m.nb_vitrines = lire::entier(v, "nb_vitrines");
  m.nb_murs = lire::entier(v, "nb_murs");
  m.nb_fichiers = lire::entier(v, "nb_fichiers");
  return m;
}

std::optional<QUrl> MagasinResume::lien() const
{
  return lienGoogleMaps(enseigne, gouvernorat, lien_maps, nom, position);
}

MagasinCourt MagasinCourt::json(const json::Valeur& v)
{
  MagasinCourt m;
  m.id = lire::entierRequis(v, "id");
  m.enseigne = lire::texteDe(v, "enseigne");
  m.nom = lire::texteDe(v, "nom");
  m.titre = lire::texteDe(v, "titre");
  m.gouvernorat = lire::texteDe(v, "gouvernorat");
  m.lien_maps = lire::texteDe(v, "lien_maps");
  m.position = lirePosition(v);
  return m;
}

std::optional<MagasinCourt> MagasinCourt::ou(const json::Valeur& v)
{
  // Anything but an object gives an absent store, yet an object without an "id" still fails the
  // read.
  return lire::siObjet<MagasinCourt>(v);
}

MagasinCourt MagasinCourt::resume(const MagasinResume& magasin)
{
  // Filled by position, so the order must follow the fields of MagasinCourt. The title is composed
  // as in Magasin::titre(), whereas json() takes it from the answer.
  return MagasinCourt{
      magasin.id,          magasin.enseigne,  magasin.nom,     joindre({magasin.enseigne, magasin.nom}),
      magasin.gouvernorat, magasin.lien_maps, magasin.position};
}

std::optional<QUrl> MagasinCourt::lien() const
{
  return lienGoogleMaps(enseigne, gouvernorat, lien_maps, nom, position);
}
