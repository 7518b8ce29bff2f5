"""The vehicle bank as the server answers it: the list derives its counts from the whole vehicles,
and every change of a vehicle, its measurements or its files answers the whole vehicle."""

import re
import time

from _commun import introuvable, refus, trouver

CLES_TEXTES = ["marque", "modele", "generation", "annees", "carrosserie", "version", "longueur",
               "largeur", "hauteur", "jumeaux", "remarques", "sources"]


def _vehicules(ctx):
    return ctx.donnees.setdefault("vehicules/", [])


def _maintenant():
    return time.strftime("%Y-%m-%dT%H:%M:%S+01:00")


def _auteur(ctx):
    u = ctx.utilisateur() or {}
    return {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}


def _resume(v):
    r = {k: v.get(k, "") for k in ["marque", "modele", "generation", "annees", "carrosserie", "version",
                                     "jumeaux"]}
    r["id"] = v["id"]
    r["categorie"] = v.get("categorie", "autre")
    r["nb_mesures"] = len(v.get("mesures", []))
    r["nb_fichiers"] = len(v.get("fichiers", []))
    return r


def _modifie(ctx, v):
    v["modifie_le"] = _maintenant()
    v["modifie_par"] = _auteur(ctx)
    return 200, v


def liste(ctx, m, corps):
    return 200, [_resume(v) for v in _vehicules(ctx)]


def creer(ctx, m, corps):
    if not str(corps.get("marque", "")).strip() or not str(corps.get("modele", "")).strip():
        return refus("La marque et le modèle sont obligatoires.")
    v = {"id": ctx.nouvel_id(), "mesures": [], "fichiers": [], "cree_le": _maintenant(),
         "cree_par": _auteur(ctx)}
    for cle in CLES_TEXTES + ["categorie", "fiabilite"]:
        if cle in corps:
            v[cle] = corps[cle]
    _vehicules(ctx).append(v)
    return 201, v


def modifier(ctx, m, corps):
    v = trouver(_vehicules(ctx), int(m.group(1)))
    if v is None:
        return introuvable()
    for cle in CLES_TEXTES + ["categorie", "fiabilite"]:
        if cle in corps:
            v[cle] = corps[cle]
    v.pop("fiabilite_libelle", None)
    return _modifie(ctx, v)


def supprimer(ctx, m, corps):
    liste = _vehicules(ctx)
    v = trouver(liste, int(m.group(1)))
    if v is None:
        return introuvable()
    liste.remove(v)
    return 204, b""


def _proprietaire(ctx, cle, ident):
    for v in _vehicules(ctx):
        for item in v.get(cle, []):
            if item.get("id") == ident:
                return v, item
    return None, None


def _mesure(ctx, corps, mesure):
    for cle in ["piece", "precision", "remarque"]:
        if cle in corps:
            mesure[cle] = corps[cle]
    for cle in ["largeur_cm", "hauteur_cm"]:
        if cle in corps:
            try:
                mesure[cle] = float(corps[cle])
            except (TypeError, ValueError):
                return refus("Mesure invalide.")
    mesure.pop("piece_libelle", None)
    mesure["mesure_le"] = _maintenant()
    mesure["mesure_par"] = _auteur(ctx)
    return None


def ajouter_mesure(ctx, m, corps):
    v = trouver(_vehicules(ctx), int(m.group(1)))
    if v is None:
        return introuvable()
    mesure = {"id": ctx.nouvel_id()}
    erreur = _mesure(ctx, corps, mesure)
    if erreur:
        return erreur
    v.setdefault("mesures", []).append(mesure)
    return _modifie(ctx, v)


def modifier_mesure(ctx, m, corps):
    v, mesure = _proprietaire(ctx, "mesures", int(m.group(1)))
    if v is None:
        return introuvable()
    erreur = _mesure(ctx, corps, mesure)
    if erreur:
        return erreur
    return _modifie(ctx, v)


def supprimer_mesure(ctx, m, corps):
    v, mesure = _proprietaire(ctx, "mesures", int(m.group(1)))
    if v is None:
        return introuvable()
    v["mesures"].remove(mesure)
    return _modifie(ctx, v)


def _nom_fichier(corps_brut):
    t = re.search(rb'filename="([^"]*)"', corps_brut or b"")
    return t.group(1).decode("utf-8", "replace") if t else "fichier"


def _champ(corps_brut, nom):
    t = re.search(rb'name="' + nom.encode() + rb'"\r\n\r\n([^\r]*)\r\n', corps_brut or b"")
    return t.group(1).decode("utf-8", "replace") if t else ""


def ajouter_fichier(ctx, m, corps):
    v = trouver(_vehicules(ctx), int(m.group(1)))
    if v is None:
        return introuvable()
    nom = _nom_fichier(ctx.corps_brut)
    image = nom.lower().rsplit(".", 1)[-1] in ("jpg", "jpeg", "png", "webp")
    ident = ctx.nouvel_id()
    v.setdefault("fichiers", []).append({
        "id": ident, "type": _champ(ctx.corps_brut, "type") or ("photo" if image else "gabarit"),
        "nom": _champ(ctx.corps_brut, "nom") or nom.rsplit(".", 1)[0], "nom_fichier": nom,
        "est_image": image, "url": f"/media/vehicules/{ident}/{nom}"})
    return _modifie(ctx, v)


def modifier_fichier(ctx, m, corps):
    v, fichier = _proprietaire(ctx, "fichiers", int(m.group(1)))
    if v is None:
        return introuvable()
    for cle in ["nom", "type"]:
        if cle in corps:
            fichier[cle] = corps[cle]
    return _modifie(ctx, v)


def supprimer_fichier(ctx, m, corps):
    v, fichier = _proprietaire(ctx, "fichiers", int(m.group(1)))
    if v is None:
        return introuvable()
    v["fichiers"].remove(fichier)
    return _modifie(ctx, v)


ROUTES = [
    ("GET", r"vehicules/", liste),
    ("POST", r"vehicules/", creer),
    ("PATCH", r"vehicules/(\d+)/", modifier),
    ("DELETE", r"vehicules/(\d+)/", supprimer),
    ("POST", r"vehicules/(\d+)/mesures/", ajouter_mesure),
    ("PATCH", r"mesures-vehicules/(\d+)/", modifier_mesure),
    ("DELETE", r"mesures-vehicules/(\d+)/", supprimer_mesure),
    ("POST", r"vehicules/(\d+)/fichiers/", ajouter_fichier),
    ("PATCH", r"fichiers-vehicules/(\d+)/", modifier_fichier),
    ("DELETE", r"fichiers-vehicules/(\d+)/", supprimer_fichier),
]
