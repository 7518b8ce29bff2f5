"""The walk of one job through the whole flow (jobs 14000 to 14499), for the account "parcours":
its tasks and its dashboard follow the jobs as the server derives them; other accounts get the
fixtures. The flow actions of those jobs answer as the real server does: the printing step ends
only once every element is printed or received, the installation notes its start and its end, and
each step taken is kept in the job's history."""

import copy
import datetime
import urllib.parse

import _commun
import travaux as _travaux

_PREMIER, _DERNIER = 14000, 14499


def _du_parcours(ctx):
    compte = ctx.compte or {}
    return compte.get("identifiant") == "parcours"


def _jobs(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste or [] if isinstance(t, dict) and _PREMIER <= (t.get("id") or 0) <= _DERNIER]


def taches(ctx, m, corps):
    if not _du_parcours(ctx):
        return None
    a_faire, fait = [], []
    for t in _jobs(ctx):
        if (_travaux._numero(t) or 0) >= 13:
            fait.append(_travaux.carte(ctx, t))
        elif t.get("actions"):
            a_faire.append(_travaux.carte(ctx, t))
    return 200, {"a_faire": a_faire, "en_cours": [], "fait": fait, "conges_a_approuver": []}


def tableau_de_bord(ctx, m, corps):
    if not _du_parcours(ctx):
        return None
    r = copy.deepcopy(ctx.donnees.get("tableau-de-bord/") or {})
    etapes = []
    for numero, (_, libelle, _) in sorted(_commun.ETAPES.items()):
        nombre = sum(1 for t in _jobs(ctx) if _travaux._numero(t) == numero)
        etapes.append({"numero": numero, "nom": libelle, "nombre": nombre})
    r["etapes"] = etapes
    r["prioritaires"] = []
    return 200, r


def _maintenant():
    return _commun.maintenant().isoformat(timespec="seconds")


def transition(ctx, m, corps):
    ident = int(m.group(1))
    if not _PREMIER <= ident <= _DERNIER:
        return None
    t = _commun.trouver(_jobs(ctx), ident)
    if t is None:
        return None
    code = urllib.parse.unquote(m.group(2))
    elements = [e for e in t.get("elements") or [] if isinstance(e, dict)]
    if code == "terminer_impression" and any(not e.get("imprime_le") for e in elements):
        return _commun.refus("Des éléments restent à imprimer ou à recevoir du sous-traitant.")
    statut, reponse = _travaux.transition(ctx, m, corps)
    if statut != 200:
        return statut, reponse
    if code == "demarrer_pose":
        t["pose_debut"] = _maintenant()
    elif code == "terminer_pose":
        t["livre_le"] = _maintenant()
    return statut, t


ROUTES = [
    ("POST", r"travaux/(\d+)/transitions/([^/]+)/", transition),
    ("GET", r"taches/", taches),
    ("GET", r"tableau-de-bord/", tableau_de_bord),
]
