"""The walk of one job through the whole flow (jobs 14000 to 14499), for the account "parcours":
its tasks and its dashboard follow the jobs as the server derives them; other accounts get the
fixtures."""

import copy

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


ROUTES = [
    ("GET", r"taches/", taches),
    ("GET", r"tableau-de-bord/", tableau_de_bord),
]
