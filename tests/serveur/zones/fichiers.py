"""Stored files of stores and vehicles: the bytes under donnees/fichiers/ (or uploaded since the
last reset), and the three file operations, each answering the whole owner as the real server does."""

import os
import re
import urllib.parse

import _commun

DOSSIER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "donnees", "fichiers")

TYPES = {"gabarit": "Gabarit", "photo": "Photo", "autre": "Autre document"}
IMAGES = {"jpg", "jpeg", "png", "webp"}
CONTENUS = {"jpg": "image/jpeg", "jpeg": "image/jpeg", "png": "image/png", "webp": "image/webp",
            "pdf": "application/pdf", "zip": "application/zip"}


def _televerses(ctx):
    """Bytes uploaded since the last reset, by path under medias/; kept in the server's state."""
    if not hasattr(ctx.etat, "televerses") or getattr(ctx.etat, "_televerses_de", None) is not ctx.etat.donnees:
        ctx.etat.televerses = {}
        ctx.etat._televerses_de = ctx.etat.donnees
    return ctx.etat.televerses


def url_media(chemin):
    """The address of stored bytes, percent-encoded as the real server gives it (names hold spaces)."""
    return "medias/" + urllib.parse.quote(chemin)


def media(ctx, m, _corps):
    chemin = urllib.parse.unquote(m.group(1))
    extension = chemin.rsplit(".", 1)[-1].lower() if "." in chemin else ""
    contenu = CONTENUS.get(extension, "application/octet-stream")
    if chemin in _televerses(ctx):
        return 200, _televerses(ctx)[chemin], contenu
    if ".." in chemin.split("/") or chemin.startswith("/"):
        return _commun.introuvable()
    fichier = os.path.normpath(os.path.join(DOSSIER, chemin))
    if not fichier.startswith(DOSSIER + os.sep) or not os.path.isfile(fichier):
        return _commun.introuvable()
    with open(fichier, "rb") as f:
        return 200, f.read(), contenu


def _proprietaire(ctx, zone, ident):
    """The owner with that id: its detail fixture, else its item in the list."""
    detail = ctx.donnees.get(f"{zone}/{ident}/")
    if isinstance(detail, dict):
        return detail
    return _commun.trouver(ctx.donnees.get(f"{zone}/"), ident)


def _proprietaire_du_fichier(ctx, zone, ident):
    for cle, valeur in ctx.donnees.items():
        candidats = valeur if isinstance(valeur, list) else [valeur]
        if not cle.startswith(f"{zone}/"):
            continue
        for candidat in candidats:
            if isinstance(candidat, dict):
                for f in candidat.get("fichiers") or []:
                    if isinstance(f, dict) and f.get("id") == ident:
                        return candidat, f
    return None, None


def _parties(corps):
    """The parts of a multipart body: name -> (file name or None, bytes)."""
    fin = corps.find(b"\r\n")
    if not corps.startswith(b"--") or fin < 0:
        return {}
    limite = corps[:fin]
    parties = {}
    for bloc in corps.split(limite)[1:]:
        if bloc.startswith(b"--"):
            break
        entetes, _, contenu = bloc.lstrip(b"\r\n").partition(b"\r\n\r\n")
        if contenu.endswith(b"\r\n"):
            contenu = contenu[:-2]
        texte = entetes.decode("utf-8", "replace")
        nom = re.search(r'name="([^"]*)"', texte)
        nom_fichier = re.search(r'filename="([^"]*)"', texte)
        if nom:
            parties[nom.group(1)] = (nom_fichier.group(1) if nom_fichier else None, contenu)
    return parties


def _ajouter(zone):
    def ajouter(ctx, m, _corps):
        proprietaire = _proprietaire(ctx, zone, int(m.group(1)))
        if proprietaire is None:
            return _commun.introuvable()
        parties = _parties(ctx.corps_brut)
        if "fichier" not in parties or not parties["fichier"][0]:
            return _commun.refus("Aucun fichier envoyé.")
        nom_fichier, octets = parties["fichier"]
        type_ = parties.get("type", (None, b"gabarit"))[1].decode("utf-8") or "gabarit"
        nom = parties.get("nom", (None, b""))[1].decode("utf-8")
        ident = ctx.nouvel_id()
        chemin = f"televerses/{ident}/{nom_fichier}"
        _televerses(ctx)[chemin] = octets
        extension = nom_fichier.rsplit(".", 1)[-1].lower() if "." in nom_fichier else ""
        proprietaire.setdefault("fichiers", []).append({
            "id": ident, "type": type_, "type_libelle": TYPES.get(type_, type_), "nom": nom,
            "nom_fichier": nom_fichier, "est_image": extension in IMAGES, "url": url_media(chemin)})
        return 201, proprietaire
    return ajouter


def _modifier(zone):
    def modifier(ctx, m, corps):
        proprietaire, fichier = _proprietaire_du_fichier(ctx, zone, int(m.group(1)))
        if fichier is None:
            return _commun.introuvable()
        if "nom" in corps:
            fichier["nom"] = corps["nom"] or ""
        if "type" in corps:
            if corps["type"] not in TYPES:
                return _commun.refus("Type de fichier inconnu.")
            fichier["type"] = corps["type"]
            fichier["type_libelle"] = TYPES[corps["type"]]
        return 200, proprietaire
    return modifier


def _supprimer(zone):
    def supprimer(ctx, m, _corps):
        ident = int(m.group(1))
        proprietaire, fichier = _proprietaire_du_fichier(ctx, zone, ident)
        if fichier is None:
            return _commun.introuvable()
        proprietaire["fichiers"] = [f for f in proprietaire["fichiers"] if f.get("id") != ident]
        return 200, proprietaire
    return supprimer


ROUTES = [
    ("GET", r"medias/(.+)", media),
    ("POST", r"magasins/(\d+)/fichiers/", _ajouter("magasins")),
    ("PATCH", r"fichiers-magasins/(\d+)/", _modifier("magasins")),
    ("DELETE", r"fichiers-magasins/(\d+)/", _supprimer("magasins")),
    ("POST", r"vehicules/(\d+)/fichiers/", _ajouter("vehicules")),
    ("PATCH", r"fichiers-vehicules/(\d+)/", _modifier("vehicules")),
    ("DELETE", r"fichiers-vehicules/(\d+)/", _supprimer("vehicules")),
]
