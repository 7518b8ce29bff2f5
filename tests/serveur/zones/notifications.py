"""Notifications answered as the server does: each user sees their own (a fixture item with
"_destinataire" belongs to that user id; one without it to everybody), the unread count is the
count of that list, and reading them answers the new count "non_lues" and keeps the user's
"notifications_non_lues" in step."""

import _commun

LISTE = "notifications/"
COMPTEUR = "notifications/compteur/"


def _liste(ctx):
    valeur = ctx.donnees.get(LISTE)
    if isinstance(valeur, dict):
        valeur = valeur.get("results")
    return [n for n in valeur or [] if isinstance(n, dict)]


def _siennes(ctx):
    u = ctx.utilisateur() or {}
    return [n for n in _liste(ctx) if n.get("_destinataire", u.get("id")) == u.get("id")]


def _non_lues(ctx):
    return sum(1 for n in _siennes(ctx) if not n.get("lue"))


def _publique(n):
    return {k: v for k, v in n.items() if not k.startswith("_")}


def lister(ctx, m, corps):
    return 200, [_publique(n) for n in _siennes(ctx)]


def compter(ctx, m, corps):
    if COMPTEUR in ctx.donnees:  # a count a test has set
        return None
    return 200, {"non_lues": _non_lues(ctx)}


def lire(ctx, m, corps):
    ids = corps.get("ids") if isinstance(corps, dict) else None
    if ids is not None and (not isinstance(ids, list) or not all(isinstance(i, int) for i in ids)):
        return _commun.refus("« ids » doit être une liste d’identifiants.")
    for n in _siennes(ctx):
        if ids is None or n.get("id") in ids:
            n["lue"] = True
    non_lues = _non_lues(ctx)
    if COMPTEUR in ctx.donnees:
        ctx.donnees[COMPTEUR] = {"non_lues": non_lues}
    if ctx.compte:
        ctx.compte["utilisateur"]["notifications_non_lues"] = non_lues
    return 200, {"non_lues": non_lues}


ROUTES = [
    ("GET", r"notifications/", lister),
    ("GET", r"notifications/compteur/", compter),
    ("POST", r"notifications/lire/", lire),
]
