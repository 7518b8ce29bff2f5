"""The margin report as the server answers it: the stored report of donnees/couts/marges.json for a
period that holds one of its invoices, else a report of no job; and its CSV, the stored bytes of
donnees/couts/marges.csv."""

import os

import _commun

ICI = os.path.dirname(os.path.abspath(__file__))
CSV = os.path.join(ICI, "..", "donnees", "couts", "marges.csv")

VIDE = {"nombre": 0, "chiffre_affaires": 0, "prix_revient": 0, "marge": 0, "taux": None, "incomplets": 0}


def _periode(ctx):
    du, au = ctx.requete.get("du", ""), ctx.requete.get("au", "")
    if len(du) != 10 or len(au) != 10 or du > au:
        return None
    return du, au


def rapport(ctx, m, corps):
    periode = _periode(ctx)
    if periode is None:
        return _commun.refus("Période invalide.")
    du, au = periode
    stocke = ctx.donnees.get("couts/marges/", {})
    factures = [t for t in stocke.get("travaux", []) if du <= (t.get("facture_date") or "")[:10] <= au]
    if not factures:
        return 200, {"du": du, "au": au, "totaux": dict(VIDE, libelle="Total"), "par_mois": [], "par_client": [],
                     "par_type": [], "travaux": []}
    return 200, dict(stocke, du=du, au=au)


def rapport_csv(ctx, m, corps):
    if _periode(ctx) is None:
        return _commun.refus("Période invalide.")
    with open(CSV, "rb") as f:
        octets = f.read()
    return 200, octets, "text/csv; charset=utf-8"


ROUTES = [
    ("GET", r"rapports/marges/", rapport),
    ("GET", r"rapports/marges/csv/", rapport_csv),
]
