"""The store bank as the server answers it. The list holds the summaries; a store's whole record
("magasins/<id>/") is made from its summary the first time it changes. Every change of a store or
of its furniture answers the whole store, and the summary's counts follow it."""

import time

from _commun import introuvable, refus, trouver

CLES_TEXTES = ["enseigne", "nom", "gouvernorat", "lien_maps", "contact", "remarques", "sources"]
COMPTES = {"tg": "nb_tg", "cp": "nb_cp", "ac": "nb_ac", "vitrine": "nb_vitrines", "mur": "nb_murs"}
NOMS_MOBILIER = {"tg": "TG", "cp": "CP", "ac": "AC", "vitrine": "Vitrine", "mur": "Mur"}
LIBELLES = {"hypermarche": "Hypermarché", "supermarche": "Supermarché", "proximite": "Magasin de proximité",
            "agence": "Agence d’un client", "autre": "Autre"}


def _maintenant():
    return time.strftime("%Y-%m-%dT%H:%M:%S+01:00")


def _auteur(ctx):
    u = ctx.utilisateur() or {}
    return {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}


def _liste(ctx):
    return ctx.donnees.setdefault("magasins/", [])


def _detail(ctx, ident):
    cle = f"magasins/{ident}/"
    if cle in ctx.donnees:
        return ctx.donnees[cle]
    resume = trouver(_liste(ctx), ident)
    if resume is None:
        return None
    detail = {k: v for k, v in resume.items() if not k.startswith("nb_")}
    # The furniture that the summary counts, so that the store's page shows what its row told.
    mobilier = []
    for type_, compte in COMPTES.items():
        for i in range(resume.get(compte) or 0):
            mobilier.append({"id": ident * 100 + len(mobilier) + 1, "type": type_,
                             "nom": f"{NOMS_MOBILIER[type_]} {i + 1}", "quantite": 1})
    detail.setdefault("mobilier", mobilier)
    detail.setdefault("fichiers", [])
    detail.setdefault("habillages", [])
    ctx.donnees[cle] = detail
    return detail


def _resumer(ctx, detail):
    """The summary of the list, from the whole store."""
    resume = trouver(_liste(ctx), detail["id"])
    if resume is None:
        resume = {"id": detail["id"]}
        _liste(ctx).append(resume)
    for cle in CLES_TEXTES + ["format", "format_libelle", "latitude", "longitude", "client", "client_nom"]:
        if cle in detail:
            resume[cle] = detail[cle]
    for type_, compte in COMPTES.items():
        resume[compte] = sum(1 for p in detail.get("mobilier", []) if p.get("type") == type_)
    resume["nb_fichiers"] = len(detail.get("fichiers", []))


def _modifie(ctx, detail):
    detail["modifie_le"] = _maintenant()
    detail["modifie_par"] = _auteur(ctx)
    _resumer(ctx, detail)
    return 200, detail


def _appliquer(ctx, detail, corps):
    for cle in CLES_TEXTES + ["format"]:
        if cle in corps:
            detail[cle] = corps[cle] if corps[cle] is not None else ""
    if "format" in corps:
        detail["format_libelle"] = LIBELLES.get(detail["format"], detail["format"])
    if "client" in corps:
        detail["client"] = corps["client"]
        noms = {c.get("id"): c.get("nom", "") for c in ctx.donnees.get("clients/", [])}
        detail["client_nom"] = noms.get(corps["client"], "") if corps["client"] is not None else ""
    for cle in ["latitude", "longitude"]:
        if cle in corps:
            try:
                detail[cle] = float(corps[cle]) if corps[cle] is not None else None
            except (TypeError, ValueError):
                return refus("Position invalide.")
    return None


def creer(ctx, m, corps):
    if not str(corps.get("enseigne", "")).strip():
        return refus("L’enseigne est obligatoire.")
    detail = {"id": ctx.nouvel_id(), "mobilier": [], "fichiers": [], "habillages": [],
              "cree_le": _maintenant(), "cree_par": _auteur(ctx)}
    erreur = _appliquer(ctx, detail, corps)
    if erreur:
        return erreur
    ctx.donnees[f"magasins/{detail['id']}/"] = detail
    _resumer(ctx, detail)
    return 201, detail


def modifier(ctx, m, corps):
    detail = _detail(ctx, int(m.group(1)))
    if detail is None:
        return introuvable()
    erreur = _appliquer(ctx, detail, corps)
    if erreur:
        return erreur
    return _modifie(ctx, detail)


def supprimer(ctx, m, corps):
    ident = int(m.group(1))
    resume = trouver(_liste(ctx), ident)
    if resume is None and f"magasins/{ident}/" not in ctx.donnees:
        return introuvable()
    if resume is not None:
        _liste(ctx).remove(resume)
    ctx.donnees.pop(f"magasins/{ident}/", None)
    return 204, b""


def _piece(ctx, corps, piece):
    for cle, valeur in corps.items():
        if cle in ("type", "nom", "remarque"):
            piece[cle] = valeur or ""
        elif cle == "quantite":
            piece[cle] = valeur
        elif cle.endswith("_cm"):
            if valeur is None:
                piece.pop(cle, None)
            else:
                try:
                    piece[cle] = float(valeur)
                except (TypeError, ValueError):
                    return refus("Cote invalide.")
    piece["mesure_le"] = _maintenant()
    piece["mesure_par"] = _auteur(ctx)
    return None


def _proprietaire(ctx, ident):
    for cle, valeur in list(ctx.donnees.items()):
        if cle.startswith("magasins/") and cle != "magasins/" and isinstance(valeur, dict):
            for piece in valeur.get("mobilier", []):
                if piece.get("id") == ident:
                    return valeur, piece
    return None, None


def ajouter_mobilier(ctx, m, corps):
    detail = _detail(ctx, int(m.group(1)))
    if detail is None:
        return introuvable()
    piece = {"id": ctx.nouvel_id()}
    erreur = _piece(ctx, corps, piece)
    if erreur:
        return erreur
    detail.setdefault("mobilier", []).append(piece)
    return _modifie(ctx, detail)


def modifier_mobilier(ctx, m, corps):
    detail, piece = _proprietaire(ctx, int(m.group(1)))
    if detail is None:
        return introuvable()
    erreur = _piece(ctx, corps, piece)
    if erreur:
        return erreur
    return _modifie(ctx, detail)


def supprimer_mobilier(ctx, m, corps):
    detail, piece = _proprietaire(ctx, int(m.group(1)))
    if detail is None:
        return introuvable()
    detail["mobilier"].remove(piece)
    return _modifie(ctx, detail)


def lire(ctx, m, corps):
    detail = _detail(ctx, int(m.group(1)))
    return (200, detail) if detail is not None else introuvable()


ROUTES = [
    ("GET", r"magasins/(\d+)/", lire),
    ("POST", r"magasins/", creer),
    ("PATCH", r"magasins/(\d+)/", modifier),
    ("DELETE", r"magasins/(\d+)/", supprimer),
    ("POST", r"magasins/(\d+)/mobilier/", ajouter_mobilier),
    ("PATCH", r"mobilier-magasins/(\d+)/", modifier_mobilier),
    ("DELETE", r"mobilier-magasins/(\d+)/", supprimer_mobilier),
]
