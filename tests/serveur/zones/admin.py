"""Administration: accounts with their temporary passwords, roles, signed-in devices and the
settings object, answered as the real server does."""

import secrets

import _commun

CHAMPS_COMPTE = ("first_name", "last_name", "username", "telephone", "role", "is_active")
CHAMPS_ROLE = ("nom", "description", "droits", "notifications", "taux_horaire")


def _comptes(ctx):
    return ctx.donnees.setdefault("admin/utilisateurs/", [])


def _roles(ctx):
    return ctx.donnees.setdefault("admin/roles/", [])


def _mot_de_passe():
    # Made here, sent once, kept nowhere.
    return secrets.token_urlsafe(6)


def _completer(compte, ctx):
    """The derived keys the server sends with an account."""
    prenom = (compte.get("first_name") or "").strip()
    nom = (compte.get("last_name") or "").strip()
    compte["nom"] = f"{prenom} {nom}".strip() or compte.get("username", "")
    compte["initiales"] = "".join(p[0] for p in (prenom, nom) if p).upper() or compte.get("username", "?")[:2].upper()
    role = _commun.trouver(_roles(ctx), compte.get("role"))
    compte["role_code"] = role.get("code") if role else None
    return compte


def _verifier_compte(ctx, corps, ident=None):
    erreurs = []
    if "username" in corps:
        login = (corps.get("username") or "").strip()
        if not login:
            erreurs.append("L’identifiant est obligatoire.")
        elif any(c.get("username") == login and c.get("id") != ident for c in _comptes(ctx)):
            erreurs.append("Cet identifiant est déjà utilisé.")
    if erreurs:
        return 400, {"detail": erreurs[0], "erreurs": erreurs}
    return None


def creer_compte(ctx, m, corps):
    refus = _verifier_compte(ctx, corps)
    if refus:
        return refus
    compte = {"id": ctx.nouvel_id()}
    for cle in CHAMPS_COMPTE:
        if cle in corps:
            compte[cle] = corps[cle]
    compte.setdefault("is_active", True)
    compte["doit_changer_mot_de_passe"] = True
    compte["derniere_activite"] = None
    _comptes(ctx).append(_completer(compte, ctx))
    reponse = dict(compte)
    reponse["mot_de_passe_provisoire"] = _mot_de_passe()
    return 201, reponse


def modifier_compte(ctx, m, corps):
    ident = int(m.group(1))
    compte = _commun.trouver(_comptes(ctx), ident)
    if compte is None:
        return _commun.introuvable()
    refus = _verifier_compte(ctx, corps, ident)
    if refus:
        return refus
    for cle in CHAMPS_COMPTE:
        if cle in corps:
            compte[cle] = corps[cle]
    return 200, _completer(compte, ctx)


def mot_de_passe(ctx, m, corps):
    compte = _commun.trouver(_comptes(ctx), int(m.group(1)))
    if compte is None:
        return _commun.introuvable()
    compte["doit_changer_mot_de_passe"] = True
    _deconnecter_appareils(ctx, compte["id"])
    return 200, {"mot_de_passe_provisoire": _mot_de_passe()}


def _deconnecter_appareils(ctx, ident):
    appareils = ctx.donnees.get("admin/appareils/", [])
    appareils[:] = [a for a in appareils if not ((a.get("utilisateur") or {}).get("id") == ident)]


def deconnecter_compte(ctx, m, corps):
    compte = _commun.trouver(_comptes(ctx), int(m.group(1)))
    if compte is None:
        return _commun.introuvable()
    _deconnecter_appareils(ctx, compte["id"])
    return 200, {}


def _avec_compte(role, ctx):
    role["nb_utilisateurs"] = sum(1 for c in _comptes(ctx) if c.get("role") == role.get("id"))
    return role


def lister_roles(ctx, m, corps):
    return 200, [_avec_compte(r, ctx) for r in _roles(ctx)]


def creer_role(ctx, m, corps):
    nom = (corps.get("nom") or "").strip()
    code = (corps.get("code") or "").strip()
    if not nom or not code:
        return _commun.refus("Le nom du rôle est obligatoire.")
    if any(r.get("code") == code for r in _roles(ctx)):
        return _commun.refus("Un rôle porte déjà ce code.")
    role = {"id": ctx.nouvel_id(), "code": code, "nom": nom, "description": corps.get("description", ""),
            "tous_les_droits": False, "droits": [], "notifications": [], "taux_horaire": None}
    _roles(ctx).append(role)
    return 201, _avec_compte(role, ctx)


def modifier_role(ctx, m, corps):
    role = _commun.trouver(_roles(ctx), int(m.group(1)))
    if role is None:
        return _commun.introuvable()
    for cle in CHAMPS_ROLE:
        if cle in corps:
            valeur = corps[cle]
            if cle in ("droits", "notifications") and not isinstance(valeur, list):
                return _commun.refus(f"« {cle} » doit être une liste.")
            role[cle] = valeur
    return 200, _avec_compte(role, ctx)


def supprimer_role(ctx, m, corps):
    role = _commun.trouver(_roles(ctx), int(m.group(1)))
    if role is None:
        return _commun.introuvable()
    if _avec_compte(role, ctx)["nb_utilisateurs"]:
        return _commun.refus("Ce rôle est encore attribué.")
    _roles(ctx).remove(role)
    return 204, b""


def parametres(ctx, m, corps):
    return 200, ctx.donnees.setdefault("admin/parametres/", {})


def modifier_parametres(ctx, m, corps):
    if not isinstance(corps, dict):
        return _commun.refus("Objet attendu.")
    reglages = ctx.donnees.setdefault("admin/parametres/", {})
    if "jours_feries" in corps and not isinstance(corps["jours_feries"], list):
        return _commun.refus("« jours_feries » doit être une liste.")
    reglages.update(corps)
    return 200, reglages


ROUTES = [
    ("POST", r"admin/utilisateurs/", creer_compte),
    ("PATCH", r"admin/utilisateurs/(\d+)/", modifier_compte),
    ("POST", r"admin/utilisateurs/(\d+)/mot-de-passe/", mot_de_passe),
    ("POST", r"admin/utilisateurs/(\d+)/deconnecter/", deconnecter_compte),
    ("GET", r"admin/roles/", lister_roles),
    ("POST", r"admin/roles/", creer_role),
    ("PATCH", r"admin/roles/(\d+)/", modifier_role),
    ("DELETE", r"admin/roles/(\d+)/", supprimer_role),
    ("GET", r"admin/parametres/", parametres),
    ("PATCH", r"admin/parametres/", modifier_parametres),
]
