/*
 * Reads parsed JSON answers into the logged-in user, the notifications and the published builds.
 * The user has two readers: the text overload cuts out and parses the JSON, hands the root object
 * to the value overload, then stores the text it parsed. The two lookups, for a right and for a
 * platform's build, work only on what was read and never ask the server again.
 */
#include "api/modeles/utilisateur.h"

using namespace modeles;

Moi Moi::json(const json::Valeur& v)
{
  const json::Valeur role = lire::objetOuRien(v, "role");
  Moi m;
  const json::Valeur nom = v["nom"];
  // Falls back on null only: an empty "nom" is kept as it is.
  m.nom = nom.estNul() ? v["username"].texteForme() : nom.texteForme();
  m.prenom = v["first_name"].texteForme().trimmed();
  // Needs `nom` to be set first. "Alpha Beta" gives "Alpha"; a leading space would give an empty
  // first section.
  if (m.prenom.isEmpty())
    m.prenom = m.nom.section(QLatin1Char(' '), 0, 0);
  m.id = lire::entierRequis(v, "id");
  m.username = lire::texte(v, "username");
  m.roleCode = lire::texte(role, "code");
  m.roleNom = lire::texte(role, "nom");
  m.est_direction = lire::drapeau(v, "est_direction");
  m.droits = ensemble(v["droits"]);
  m.doit_changer_mot_de_passe = lire::drapeau(v, "doit_changer_mot_de_passe");
  m.notifications_non_lues = lire::entier(v, "notifications_non_lues");
  return m;
}

Moi Moi::json(const QByteArray& texte, std::string_view cle)
{
  const QByteArray source = cle.empty() ? texte.trimmed() : json::texteSource(texte, cle);
  if (source.isEmpty())
    throw json::ErreurLecture("Réponse inattendue du serveur : utilisateur absent.");
  const json::Document document = json::Document::analyser(source);
  if (!document.racine().estObjet())
    throw json::ErreurLecture("Réponse inattendue du serveur : l’utilisateur doit être un objet.");
  Moi m = json(document.racine());
  // Set last, because the value overload leaves `source` empty.
  m.source = QString::fromUtf8(source);
  return m;
}

bool Moi::peut(const QString& code) const
{
  return droits.contains(code);
}

NotificationTenzal NotificationTenzal::json(const json::Valeur& v)
{
  NotificationTenzal n;
  n.id = lire::entierRequis(v, "id");
  n.evenement = lire::texte(v, "evenement");
  n.titre = lire::texte(v, "titre");
  n.texte = lire::texte(v, "texte");
  n.travail = lire::entierOptionnel(v, "travail");
  n.travail_reference = lire::texteOptionnel(v, "travail_reference");
  const json::Valeur cible = v["cible"];
  // Any other kind of target leaves both optionals unset, without an error.
  if (cible.estObjet()) {
    n.cibleType = lire::texteOptionnel(cible, "type");
    n.cibleId = lire::entierOptionnel(cible, "id");
  }
  n.cree_le = lire::date(v, "cree_le");
  n.lue = lire::drapeau(v, "lue");
  return n;
}

VersionPubliee VersionPubliee::json(const json::Valeur& v)
{
  VersionPubliee r;
  r.build = lire::entier(v, "build");
  const json::Valeur plateformes = v["plateformes"];
  if (plateformes.estObjet()) {
    for (const auto& [cle, valeur] : plateformes.entrees()) {
      const json::Valeur build = valeur["build"];
      // A platform whose build is not an integer gets no entry, so buildPour() treats it as
      // unknown.
      if (build.estEntier())
        r.plateformes.entrees.push_back(
            {QString::fromUtf8(cle.data(), static_cast<qsizetype>(cle.size())), build.entier()});
    }
  }
  return r;
}

std::optional<qint64> VersionPubliee::buildPour(QStringView plateforme) const
{
  // The platform's own entry wins. With build 12 and {"windows": 9}, "windows" gives 9, "android"
  // 12 and "linux" nothing.
  if (const qint64* b = plateformes.trouver(plateforme))
    return *b;
  if (plateforme == u"android")
    return build;
  return std::nullopt;
}
