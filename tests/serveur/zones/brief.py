"""The brief decided point of sale by point of sale, and the return of a job to an earlier step.

A decision on a point answers the whole job: while a point is undecided the job stays at
"brief_a_approuver"; the decision on the last one settles the brief, back to "brief" when a point
is to correct, else on to "impression". A return answers the job placed at the chosen step.
"""

import datetime

import _commun
import travaux

DECISIONS = {"approuve", "a_corriger", "en_attente"}


def _travaux(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste if isinstance(t, dict)] if isinstance(liste, list) else []


def _maintenant():
    return _commun.maintenant().isoformat(timespec="seconds")


def _personne(ctx):
    u = ctx.utilisateur() or {}
    return {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}


def _transition(ctx, t, message):
    t.setdefault("historique", []).append({
        "id": ctx.nouvel_id(), "type": "transition", "date": _maintenant(), "auteur": _personne(ctx),
        "statut_apres": t.get("statut"), "statut_apres_libelle": t.get("statut_libelle"), "message": message})


def decider_point(ctx, m, corps):
    ident = int(m.group(1))
    for t in _travaux(ctx):
        point = _commun.trouver(t.get("points_de_vente"), ident)
        if point is None:
            continue
        decision = corps.get("decision")
        if decision not in DECISIONS:
            return _commun.refus("Décision inconnue.")
        if t.get("statut") != "brief_a_approuver":
            return _commun.refus("Ce brief n’attend plus de décision.")
        commentaire = (corps.get("commentaire") or "").strip()
        if decision == "a_corriger" and not commentaire:
            return _commun.refus("Dites ce qu’il faut corriger.")
        point["brief_decision"] = decision
        point["brief_motif"] = commentaire if decision == "a_corriger" else ""
        if decision == "en_attente":
            point.pop("brief_decide_par", None)
            point.pop("brief_decide_le", None)
        else:
            point["brief_decide_par"] = _personne(ctx)
            point["brief_decide_le"] = _maintenant()
        points = [p for p in t.get("points_de_vente") or [] if isinstance(p, dict)]
        attente = [p for p in points if p.get("brief_decision") not in ("approuve", "a_corriger")]
        if attente:
            for a in t.get("actions") or []:
                if isinstance(a, dict) and a.get("code") == "approuver_brief":
                    a["blocages"] = ["Chaque point de vente doit être décidé."]
            return 200, t
        if any(p.get("brief_decision") == "a_corriger" for p in points):
            travaux._placer(t, 7)
            _transition(ctx, t, "Points de vente à corriger")
        else:
            travaux._placer(t, 9)
            _transition(ctx, t, "Brief approuvé")
        return 200, t
    return _commun.introuvable()


def revenir(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    statut = corps.get("statut")
    retour = next((r for r in t.get("retours") or [] if isinstance(r, dict) and r.get("statut") == statut), None)
    if retour is None:
        return _commun.refus("Ce retour n’est pas possible.")
    if retour.get("blocages"):
        return _commun.refus(" ".join(retour["blocages"]))
    commentaire = (corps.get("commentaire") or "").strip()
    if not commentaire:
        return _commun.refus("Le motif du retour est requis.")
    numero = travaux.NUMEROS.get(statut)
    if numero is None:
        return _commun.refus("Étape inconnue.")
    travaux._placer(t, numero)
    t["retours"] = []
    t["pause"] = None
    _transition(ctx, t, commentaire)
    return 200, t


ROUTES = [
    ("POST", r"points-de-vente/(\d+)/brief/", decider_point),
    ("POST", r"travaux/(\d+)/revenir/", revenir),
]
