"""Jobs and the production flow: the jobs list and its filters, the production board, the flow
actions, pause and resume.

The collection "travaux/" holds full jobs (the shape of GET travaux/<id>/); the list and the board
derive their job summaries from them, so that a job created through POST travaux/ shows there too.
"""

import datetime
import urllib.parse

import _commun

ETAPES = _commun.ETAPES
_action = _commun.action

# Where an action sends the job when it is not the next step.
CIBLES = {
    "sans_devis": 4,
    "refuser_lancement": 1,
    "refuser_brief": 1,
    "corriger_bat": 5,
    "sans_bat": 7,
    "renvoyer_brief": 7,
}

# Actions that leave the job at its step.
SUR_PLACE = {"relancer_client"}

# The board's columns: name, role, the steps they hold.
COLONNES = [
    ("Demandes", "commercial", (1, 2, 3)),
    ("Lancement", "direction", (4,)),
    ("BAT", "infographie", (5, 6)),
    ("Brief", "infographie", (7, 8)),
    ("Impression", "impression", (9,)),
    ("Finition", "finition", (10,)),
    ("Livraison et pose", "pose", (11,)),
    ("À facturer", "facturation", (12,)),
]

CLOS = {"cloture", "annule", "perdu"}


def _travaux(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste if isinstance(t, dict)] if isinstance(liste, list) else []


def _machines_du_travail(ctx, travail):
    """The names of the machines of the job's elements, in order, and their codes."""
    machines = {m.get("id"): m for m in ctx.donnees.get("machines/", []) if isinstance(m, dict)}
    noms, codes = [], []
    for e in travail.get("elements") or []:
        if not isinstance(e, dict):
            continue
        m = machines.get(e.get("machine"))
        detail = e.get("machine_detail") if isinstance(e.get("machine_detail"), dict) else {}
        nom = detail.get("nom_court") or (m or {}).get("nom_court")
        if nom and nom not in noms:
            noms.append(nom)
        if m and m.get("code") not in codes:
            codes.append(m.get("code"))
    return noms, codes


def carte(ctx, t):
    """The job summary of lists and board columns, from a full job."""
    client = t.get("client")
    noms, _ = _machines_du_travail(ctx, t)
    if isinstance(t.get("machines"), list):  # a summary given as such
        noms = t["machines"]
    action = None
    for a in t.get("actions") or []:
        if isinstance(a, dict) and not a.get("blocages"):
            action = {"code": a.get("code"), "libelle": a.get("libelle")}
            break
    return {
        "id": t.get("id"),
        "reference": t.get("reference", ""),
        "titre": t.get("titre", ""),
        "client": client.get("nom", "") if isinstance(client, dict) else (client or ""),
        "type_travail": t.get("type_travail", "grand_format"),
        "priorite": t.get("priorite", 0),
        "statut": t.get("statut", ""),
        "statut_libelle": t.get("statut_libelle", ""),
        "numero_etape": t.get("numero_etape"),
        "date_livraison": t.get("date_livraison"),
        "en_retard": bool(t.get("en_retard")),
        "pose_requise": bool(t.get("pose_requise")),
        "date_pose": t.get("date_pose"),
        "machines": noms,
        "responsable": t.get("responsable_production") or t.get("commercial"),
        "action": action,
        "devis_montant_ht": t.get("devis_montant_ht"),
        "pause": t.get("pause"),
    }


def _retenu(ctx, t, filtre):
    if not filtre or filtre == "tous":
        return True
    if filtre == "urgents":
        return (t.get("priorite") or 0) >= 2 or bool(t.get("en_retard"))
    if filtre == "pose":
        return bool(t.get("pose_requise"))
    _, codes = _machines_du_travail(ctx, t)
    return filtre in codes


NUMEROS = _commun.NUMEROS


def _numero(t):
    """The job's step: its own, else the one of its status (a job just created may have none)."""
    n = t.get("numero_etape")
    return n if isinstance(n, int) and n > 0 else NUMEROS.get(t.get("statut"))


def _est_clos(t):
    return t.get("statut") in CLOS or (_numero(t) or 0) >= 13


def liste_travaux(ctx, m, corps):
    q = ctx.requete
    recherche = (q.get("recherche") or "").strip().lower()
    moi = (ctx.utilisateur() or {}).get("id")
    r = []
    for t in _travaux(ctx):
        if not _retenu(ctx, t, q.get("filtre")):
            continue
        if q.get("tous") != "1" and _est_clos(t):
            continue
        if q.get("mes_travaux") == "1":
            personnes = [t.get(k) for k in ("commercial", "infographiste", "responsable_production")]
            if not any(isinstance(p, dict) and p.get("id") == moi for p in personnes):
                continue
        if recherche:
            c = carte(ctx, t)
            texte = " ".join([c["reference"], c["titre"], c["client"]]).lower()
            if recherche not in texte:
                continue
        r.append(carte(ctx, t))
    return 200, r


def production(ctx, m, corps):
    filtre = ctx.requete.get("filtre")
    colonnes = []
    for nom, role, etapes in COLONNES:
        travaux = [carte(ctx, t) for t in _travaux(ctx)
                   if t.get("statut") not in CLOS and _numero(t) in etapes
                   and _retenu(ctx, t, filtre)]
        colonnes.append({"nom": nom, "role": role, "travaux": travaux})
    return 200, colonnes


_placer = _commun.placer


def transition(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    code = urllib.parse.unquote(m.group(2))
    action = next((a for a in t.get("actions") or [] if isinstance(a, dict) and a.get("code") == code), None)
    if action is None:
        return _commun.refus("Cette action n’est pas possible à cette étape.")
    if action.get("blocages"):
        return _commun.refus(" ".join(action["blocages"]))
    if action.get("commentaire_requis") and not (corps.get("commentaire") or "").strip():
        return _commun.refus("Un commentaire est requis.")
    for champ in ("devis_numero", "facture_numero", "compte_rendu_pose", "devis_date"):
        if champ in corps:
            t[champ] = corps[champ]
    if "devis_montant_ht" in corps:
        try:
            t["devis_montant_ht"] = float(corps["devis_montant_ht"])
        except (TypeError, ValueError):
            return 400, {"detail": "Montant invalide.", "devis_montant_ht": ["Nombre attendu."]}
    numero = _numero(t) or 1
    if code == "annuler":
        t.update({"statut": "annule", "statut_libelle": "Annulé", "numero_etape": None,
                  "actions": [_action("reouvrir", "Rouvrir", "secondaire")]})
    elif code == "refuser_devis":
        t.update({"statut": "perdu", "statut_libelle": "Perdu", "numero_etape": None,
                  "actions": [_action("reouvrir", "Rouvrir", "secondaire")]})
    elif code == "demarrer_impression":
        t["actions"] = [_action("terminer_impression", "Terminer l’impression", "primaire")]
    elif code == "demarrer_pose":
        t["statut"] = "pose_en_cours"
        t["statut_libelle"] = "Pose en cours"
        t["actions"] = [_action("terminer_pose", "Terminer la pose", "primaire", champs=["compte_rendu_pose"])]
    elif code == "reouvrir":
        _placer(t, 1)
    elif code in SUR_PLACE:
        pass
    else:
        _placer(t, CIBLES.get(code, min(numero + 1, 13)))
    t["pause"] = None
    u = ctx.utilisateur() or {}
    nom = u.get("nom", "")
    t.setdefault("historique", []).append({
        "id": ctx.nouvel_id(), "type": "transition", "date": _maintenant(),
        "auteur": {"id": u.get("id", 0), "nom": nom,
                   "initiales": "".join(n[:1] for n in nom.split()[:2]).upper(), "role": ""},
        "statut_apres": t.get("statut"), "statut_apres_libelle": t.get("statut_libelle"),
        "message": (corps or {}).get("commentaire") or ""})
    return 200, t


def _maintenant():
    return _commun.maintenant().isoformat(timespec="seconds")


def pause(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    if t.get("pause"):
        return _commun.refus("Ce travail est déjà en pause.")
    t["pause"] = {"debut": _maintenant(), "etape": t.get("statut", "")}
    return 200, t


def reprendre(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    if not t.get("pause"):
        return _commun.refus("Ce travail n’est pas en pause.")
    t["pause"] = None
    return 200, t


ROUTES = [
    ("GET", r"travaux/", liste_travaux),
    ("GET", r"production/", production),
    ("POST", r"travaux/(\d+)/transitions/([^/]+)/", transition),
    ("POST", r"travaux/(\d+)/pause/", pause),
    ("POST", r"travaux/(\d+)/reprendre/", reprendre),
]
