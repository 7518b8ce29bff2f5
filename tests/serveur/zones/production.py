"""Machines as the server answers them: a change of state updates the machine in the dashboard's
list and answers the machine."""

from _commun import introuvable, refus, trouver

ETATS = ("ok", "maintenance", "panne")


def _listes(ctx):
    r = [ctx.donnees.get("tableau-de-bord/", {}).get("machines", [])]
    if isinstance(ctx.donnees.get("machines/"), list):
        r.append(ctx.donnees["machines/"])
    return r


def changer_machine(ctx, m, corps):
    ident = int(m.group(1))
    trouvees = [x for x in (trouver(liste, ident) for liste in _listes(ctx)) if x is not None]
    if not trouvees:
        return introuvable()
    if "statut" in corps and corps["statut"] not in ETATS:
        return refus("État inconnu.")
    if len(str(corps.get("note_statut", ""))) > 200:
        return refus("La précision ne peut dépasser 200 caractères.")
    vitesse = None
    if "vitesse_m2_h" in corps:
        try:
            vitesse = float(corps["vitesse_m2_h"])
        except (TypeError, ValueError):
            return refus("Vitesse illisible.")
        if vitesse <= 0:
            return refus("La vitesse doit être positive.")
    for machine in trouvees:
        for cle in ("statut", "note_statut", "cout_encre_m2", "cout_machine_m2"):
            if cle in corps:
                machine[cle] = corps[cle]
        if vitesse is not None:
            machine["vitesse_m2_h"] = vitesse
    return 200, trouvees[0]


ROUTES = [
    ("PATCH", r"machines/(\d+)/", changer_machine),
]
