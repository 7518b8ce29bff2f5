"""Installation photos: an upload stores the bytes (served back under medias/) and adds the photo to
the job, answering the stored photo as the real server does."""

import _commun
import fichiers

MOMENTS = {"avant", "apres"}


def ajouter_photo(ctx, m, _corps):
    travaux = ctx.donnees.get("travaux/")
    t = _commun.trouver(travaux if isinstance(travaux, list) else [], int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    parties = fichiers._parties(ctx.corps_brut)
    if "fichier" not in parties or not parties["fichier"][0] or not parties["fichier"][1]:
        return _commun.refus("Aucun fichier envoyé.")
    moment = parties.get("moment", (None, b""))[1].decode("utf-8")
    if moment not in MOMENTS:
        return _commun.refus("Moment de photo inconnu.")
    point = None
    if "point_de_vente" in parties:
        try:
            point = int(parties["point_de_vente"][1].decode("utf-8"))
        except ValueError:
            return _commun.refus("Point de vente invalide.")
        if not any(isinstance(p, dict) and p.get("id") == point for p in t.get("points_de_vente") or []):
            return _commun.refus("Ce point de vente n’appartient pas au travail.")
    nom_fichier, octets = parties["fichier"]
    ident = ctx.nouvel_id()
    chemin = f"televerses/photos/{ident}/{nom_fichier}"
    fichiers._televerses(ctx)[chemin] = octets
    photo = {"id": ident, "moment": moment, "url": fichiers.url_media(chemin), "point_de_vente": point}
    t.setdefault("photos", []).append(photo)
    return 201, photo


ROUTES = [
    ("POST", r"travaux/(\d+)/photos/", ajouter_photo),
]
