/*
 * Builds the administration models from parsed answers and reads settings back out of a kept copy.
 * Each json() takes a view into a Document and copies the values it needs. Parametres instead
 * keeps the whole object as an ordered json::Ecrit; heure() goes through texte(), and both texte()
 * and joursFeries() convert values through _texteForme at each call.
 */
#include "api/modeles/administration.h"

using namespace modeles;

UtilisateurAdmin UtilisateurAdmin::json(const json::Valeur& v)
{
  UtilisateurAdmin u;
  u.id = lire::entierRequis(v, "id");
  u.username = lire::texte(v, "username");
  u.first_name = lire::texte(v, "first_name");
  u.last_name = lire::texte(v, "last_name");
  u.nom = lire::texte(v, "nom");
  u.initiales = lire::texte(v, "initiales");
  u.telephone = lire::texte(v, "telephone");
  u.role = lire::entierOptionnel(v, "role");
  (void)lire::texte(v, "role_code"); // kind tested, not kept
  u.is_active = lire::drapeauSaufFaux(v, "is_active");
  u.doit_changer_mot_de_passe = lire::drapeau(v, "doit_changer_mot_de_passe");
  u.derniere_activite = lire::date(v, "derniere_activite");
  return u;
}

RoleAdmin RoleAdmin::json(const json::Valeur& v)
{
  RoleAdmin r;
  r.id = lire::entierRequis(v, "id");
  (void)lire::texte(v, "code"); // kind tested, not kept
  r.nom = lire::texte(v, "nom");
  r.description = lire::texte(v, "description");
  r.tous_les_droits = lire::drapeau(v, "tous_les_droits");
  r.droits = ensemble(v["droits"]);
  r.notifications = ensemble(v["notifications"]);
  r.listeDroits = chaines(v["droits"]);
  // The set above serves membership tests and loses the order; this list keeps it. The first of a
  // repeated code stays, so b, a, b becomes b, a.
  r.listeDroits.removeDuplicates();
  r.listeNotifications = chaines(v["notifications"]);
  r.listeNotifications.removeDuplicates();
  r.nb_utilisateurs = lire::entier(v, "nb_utilisateurs");
  r.taux_horaire = lire::decimalOptionnel(v, "taux_horaire");
  return r;
}

namespace {

QList<EntreeCatalogue> _codes(const json::Valeur& v)
{
  return liste(v, [](const json::Valeur& item) {
    // texteForme converts instead of testing the kind: a code sent as the number 12 is kept as
    // "12", and a missing label becomes an empty text.
    return EntreeCatalogue{item["code"].texteForme(), item["libelle"].texteForme()};
  });
}

// The text form of a kept value, as for a read one.
QString _texteForme(const json::Ecrit& e)
{
  // These cases follow the rules of Valeur::texteForme. The two must stay in step, or a setting
  // would read differently once Ecrit::depuis has copied it.
  switch (e.type()) {
  case json::Type::Absent:
  case json::Type::Nul:
    return {};
  case json::Type::Booleen:
    return e.booleen() ? QStringLiteral("true") : QStringLiteral("false");
  case json::Type::Entier:
    return QString::number(e.entier());
  case json::Type::Decimal:
    return json::texteDecimal(e.decimal());
  case json::Type::Texte:
    return e.texte();
  case json::Type::Liste:
  case json::Type::Objet:
    return QString::fromUtf8(e.enTexte());
  }
  return {};
}

// Reads a whole number from a piece of text, with outer spaces and one leading sign accepted. " 08
// " gives 8 and "+7" gives 7, while "", "-" and "8h" give nothing.
std::optional<qint64> _entierDecimal(QStringView piece)
{
  const QStringView t = piece.trimmed();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
    ++i;
  if (i == t.size())
    return std::nullopt;
  for (qsizetype j = i; j < t.size(); ++j)
    if (t[j] < u'0' || t[j] > u'9')
      return std::nullopt;
  // A text of digits alone can still exceed 64 bits; toLongLong then clears ok and the result is
  // absent.
  bool ok = false;
  const qint64 n = t.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

Catalogue Catalogue::json(const json::Valeur& v)
{
  return Catalogue{_codes(v["droits"]), _codes(v["evenements"])};
}

AppareilConnecte AppareilConnecte::json(const json::Valeur& v)
{
  AppareilConnecte a;
  a.id = lire::entierRequis(v, "id");
  a.utilisateur = Personne::ou(v["utilisateur"]);
  a.nom = lire::texte(v, "nom");
  a.plateforme = lire::texte(v, "plateforme", "autre");
  a.cree_le = lire::date(v, "cree_le");
  a.derniere_activite = lire::date(v, "derniere_activite");
  a.push = lire::drapeau(v, "push");
  return a;
}

Parametres Parametres::json(const json::Valeur& v)
{
  // Anything but an object becomes an empty object, not a null Ecrit, so the lookups below work on
  // an object in both cases.
  return Parametres{v.estObjet() ? json::Ecrit::depuis(v) : json::Ecrit::objet()};
}

QString Parametres::texte(const QString& cle) const
{
  const json::Ecrit* e = valeurs.valeur(cle);
  return e ? _texteForme(*e) : QString();
}

std::optional<std::pair<qint64, qint64>> Parametres::heure(const QString& cle) const
{
  const QString t = texte(cle);
  // The pieces are views into t, which must therefore stay alive until both numbers are read.
  // "08:30:15" gives (8, 30), as later pieces are ignored; "8" has a single piece and gives
  // nothing.
  const QList<QStringView> pieces = QStringView(t).split(QLatin1Char(':'));
  if (pieces.size() < 2)
    return std::nullopt;
  const std::optional<qint64> h = _entierDecimal(pieces[0]);
  const std::optional<qint64> m = _entierDecimal(pieces[1]);
  if (!h || !m)
    return std::nullopt;
  return std::pair{*h, *m};
}

QList<QDateTime> Parametres::joursFeries() const
{
  QList<QDateTime> r;
  const json::Ecrit* jours = valeurs.valeur(QStringLiteral("jours_feries"));
  // A missing key and a null both mean no holidays; another kind that is not a list throws just
  // below.
  if (!jours || jours->type() == json::Type::Nul)
    return r;
  if (!jours->estListe())
    throw json::ErreurLecture("Réponse inattendue du serveur : « jours_feries » doit être une liste.");
  for (const json::Ecrit& item : jours->items()) {
    // The bytes need a named variable because the string_view passed to analyserDate only points
    // at them.
    const QByteArray texte = _texteForme(item).toUtf8();
    if (const auto d =
            analyserDate(std::string_view(texte.constData(), static_cast<std::size_t>(texte.size())), false))
      r.push_back(*d);
  }
  return r;
}
