"""Costs of a job as the server answers them: every change of a time entry or a fee answers the
whole job. The jobs of these tests live under couts/travaux/ so that the jobs tab does not count
them; the billing export lists them among the jobs in progress, and their sheets open from there."""

import _commun

NOMS_ETAPES = {"infographie": "Infographie", "impression": "Impression", "finition": "Finition",
               "pose": "Pose ou livraison", "autre": "Autre"}


def _travaux(ctx):
    return ctx.donnees.setdefault("couts/travaux/", [])


def _couts(t):
    return t.setdefault("couts", {})


def _personne(ctx, ident):
    for p in ctx.donnees.get("equipe/", []):
        if isinstance(p, dict) and p.get("id") == ident:
            return p
    return None


def _travail_de(ctx, cle, ident):
    for t in _travaux(ctx):
        for item in _couts(t).get(cle, []):
            if item.get("id") == ident:
                return t, item
    return None, None


def _appliquer_temps(ctx, entree, corps):
    entree["etape"] = corps.get("etape", "autre")
    entree["etape_libelle"] = NOMS_ETAPES.get(entree["etape"], entree["etape"])
    entree["personne_detail"] = _personne(ctx, corps.get("personne"))
    entree["minutes"] = corps.get("minutes", 0)
    entree["note"] = corps.get("note", "")
    entree.setdefault("source", "saisie")


def ajouter_temps(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    entree = {"id": ctx.nouvel_id()}
    _appliquer_temps(ctx, entree, corps)
    _couts(t).setdefault("temps", []).append(entree)
    return 201, t


def modifier_temps(ctx, m, corps):
    t, entree = _travail_de(ctx, "temps", int(m.group(1)))
    if t is None:
        return None
    _appliquer_temps(ctx, entree, corps)
    return 200, t


def supprimer_temps(ctx, m, corps):
    t, entree = _travail_de(ctx, "temps", int(m.group(1)))
    if t is None:
        return None
    _couts(t)["temps"].remove(entree)
    return 200, t


def ajouter_frais(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    frais = {"id": ctx.nouvel_id(), "libelle": corps.get("libelle", ""),
             "montant_ht": float(corps.get("montant_ht", "0"))}
    _couts(t).setdefault("frais_divers", []).append(frais)
    return 201, t


def modifier_frais(ctx, m, corps):
    t, frais = _travail_de(ctx, "frais_divers", int(m.group(1)))
    if t is None:
        return None
    frais["libelle"] = corps.get("libelle", frais["libelle"])
    frais["montant_ht"] = float(corps.get("montant_ht", frais["montant_ht"]))
    return 200, t


def supprimer_frais(ctx, m, corps):
    t, frais = _travail_de(ctx, "frais_divers", int(m.group(1)))
    if t is None:
        return None
    _couts(t)["frais_divers"].remove(frais)
    return 200, t


def lire_travail(ctx, m, corps):
    """A cost job opened from a list: its sheet, as GET travaux/<id>/ answers it."""
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    return (200, t) if t is not None else None


ROUTES = [
    ("GET", r"travaux/(\d+)/", lire_travail),
    ("POST", r"travaux/(\d+)/temps/", ajouter_temps),
    ("PATCH", r"temps/(\d+)/", modifier_temps),
    ("DELETE", r"temps/(\d+)/", supprimer_temps),
    ("POST", r"travaux/(\d+)/frais/", ajouter_frais),
    ("PATCH", r"frais/(\d+)/", modifier_frais),
    ("DELETE", r"frais/(\d+)/", supprimer_frais),
]


# --- billing export ---

import os

ICI = os.path.dirname(os.path.abspath(__file__))
XLSX = os.path.join(ICI, "..", "donnees", "couts", "export.xlsx")


def travaux_a_facturer(ctx, m, corps):
    etats = (ctx.requete.get("etats") or "a_facturer")
    if isinstance(etats, list):
        etats = etats[0]
    etats = etats.split(",")
    travaux = [t for t in ctx.donnees.get("couts/facturation/", []) if t.get("etat") in etats]
    clients = ctx.requete.get("clients")
    if clients:
        ids = {int(c) for c in clients.split(",") if c.strip().isdigit()}
        travaux = [t for t in travaux if t.get("client_id") in ids]
    return 200, travaux


def exporter_facturation(ctx, m, corps):
    if not corps.get("travaux"):
        return _commun.refus("Aucun travail à exporter.")
    with open(XLSX, "rb") as f:
        octets = f.read()
    return 200, octets, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"


ROUTES += [
    ("GET", r"facturation/travaux/", travaux_a_facturer),
    ("POST", r"facturation/export/", exporter_facturation),
]
