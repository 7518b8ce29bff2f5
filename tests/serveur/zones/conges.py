"""Leave: requests, changes and decisions, the server's day count, balances with their rights and
corrections, and the monthly planning, answered as the real server does.

Fixtures (donnees/conges/): demandes.json (every leave), droits.json (yearly rights: person, first
year, days), corrections.json, feries.json (public holidays), travaux.json (the jobs a person
handles, by person id). Dates in them may be written "{A}-03-10" (the current year, or {A-1},
{A+1}) or "{J+2}" (today plus two days), so that they stay current."""

import datetime
import os
import re

import _commun

MOIS = ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
        "octobre", "novembre", "décembre"]
TYPES = {"conge_paye": "Congé payé", "maladie": "Maladie", "exceptionnel": "Exceptionnel",
         "sans_solde": "Sans solde"}
ROLES = {"direction": "Direction", "commercial": "Commercial", "infographiste": "Infographie",
         "production": "Production", "poseur": "Pose", "atelier": "Atelier", "finition": "Finition"}
STATUTS = {"en_attente": "En attente", "approuve": "Approuvé", "refuse": "Refusé", "annule": "Annulé"}
JETON = re.compile(r"\{(A|J)([+-]\d+)?\}")


def _aujourdhui():
    # The day the test program fixed for its whole run, so that a run across midnight agrees on it.
    fixe = os.environ.get("TENZAL_AUJOURDHUI")
    return datetime.date.fromisoformat(fixe) if fixe else datetime.date.today()


def _resoudre(valeur):
    if isinstance(valeur, str) and re.fullmatch(r"\{A([+-]\d+)?\}", valeur):
        return int(JETON.sub(lambda m: str(_aujourdhui().year + int(m.group(2) or 0)), valeur))
    if isinstance(valeur, str) and "{" in valeur:
        def remplacer(m):
            decalage = int(m.group(2) or 0)
            if m.group(1) == "A":
                return str(_aujourdhui().year + decalage)
            return (_aujourdhui() + datetime.timedelta(days=decalage)).isoformat()
        return JETON.sub(remplacer, valeur)
    if isinstance(valeur, list):
        return [_resoudre(v) for v in valeur]
    if isinstance(valeur, dict):
        return {str(_resoudre(k)): _resoudre(v) for k, v in valeur.items()}
    return valeur


def _store(ctx, nom, defaut):
    cle = f"conges/{nom}/"
    if cle not in ctx.donnees:
        ctx.donnees[cle] = defaut
    valeur = ctx.donnees[cle]
    resolus = ctx.donnees.setdefault("conges/_resolus/", {})  # dropped with the fixtures
    if resolus.get(nom) is not valeur:
        valeur = _resoudre(valeur)
        ctx.donnees[cle] = valeur
        resolus[nom] = valeur
    return valeur


def _demandes(ctx):
    return _store(ctx, "demandes", [])


def _date(texte):
    try:
        return datetime.date.fromisoformat(str(texte)[:10])
    except (TypeError, ValueError):
        return None


def _feries(ctx):
    return {_date(f.get("date")): f.get("nom", "") for f in _store(ctx, "feries", []) if _date(f.get("date"))}


def _personnes(ctx):
    return [p for p in ctx.donnees.get("equipe/", []) if isinstance(p, dict)]


def _personne(ctx, ident):
    for p in _personnes(ctx):
        if p.get("id") == ident:
            return {"id": p["id"], "nom": p.get("nom", ""), "initiales": p.get("initiales", ""),
                    "role": p.get("role", "")}
    u = ctx.utilisateur()
    if u and u.get("id") == ident:
        return {"id": ident, "nom": u.get("nom", ""), "initiales": "", "role": (u.get("role") or {}).get("code", "")}
    return None


def _moi(ctx):
    u = ctx.utilisateur() or {}
    return u.get("id"), "approuver_conges" in (u.get("droits") or [])


def _jours_ouvres(ctx, debut, fin, apres_midi, midi):
    if not debut or not fin or fin < debut:
        return 0.0
    feries = _feries(ctx)
    n = 0.0
    jour = debut
    while jour <= fin:
        if jour.weekday() != 6 and jour not in feries:
            n += 1
            if jour == debut and apres_midi:
                n -= 0.5
            if jour == fin and midi:
                n -= 0.5
        jour += datetime.timedelta(days=1)
    return max(n, 0.0)


def _nombre(n):
    texte = f"{n:.2f}".rstrip("0").rstrip(".")
    return texte.replace(".", ",")


def _texte_jours(n):
    return f"{_nombre(n)} jour" + ("s" if abs(n) > 1 else "")


def _periode(c):
    debut, fin = _date(c.get("debut")), _date(c.get("fin"))
    if not debut or not fin:
        return ""
    am = " (après-midi)" if c.get("debut_apres_midi") else ""
    midi = " (midi)" if c.get("fin_midi") else ""
    if debut == fin:
        return f"le {debut.day} {MOIS[debut.month - 1]}{am}{midi}"
    if debut.month == fin.month and debut.year == fin.year:
        return f"du {debut.day}{am} au {fin.day} {MOIS[fin.month - 1]}{midi}"
    return f"du {debut.day} {MOIS[debut.month - 1]}{am} au {fin.day} {MOIS[fin.month - 1]}{midi}"


def _jours_de(ctx, c):
    if "jours" in c:
        return c["jours"]
    return _jours_ouvres(ctx, _date(c.get("debut")), _date(c.get("fin")), c.get("debut_apres_midi"), c.get("fin_midi"))


def _chevauche(a, b):
    da, fa, db, fb = _date(a.get("debut")), _date(a.get("fin")), _date(b.get("debut")), _date(b.get("fin"))
    return da and fa and db and fb and da <= fb and db <= fa


def _complet(ctx, c):
    """The leave as the server answers it: its derived texts and what it involves."""
    c.setdefault("type", "conge_paye")
    c["type_libelle"] = c.get("type_libelle") or TYPES.get(c["type"], c["type"])
    if not c.get("periode"):
        c["periode"] = _periode(c)
    c["jours"] = _jours_de(ctx, c)
    c["statut_libelle"] = STATUTS.get(c.get("statut"), c.get("statut", ""))
    moi, approbateur = _moi(ctx)
    proprietaire = (c.get("personne") or {}).get("id") == moi
    ouvert = c.get("statut") in ("en_attente", "approuve")
    c["peut_modifier"] = ouvert and (proprietaire or approbateur)
    c["peut_annuler"] = ouvert and (proprietaire or approbateur)
    c.setdefault("modifications", [])
    personne = (c.get("personne") or {}).get("id")
    if "travaux_concernes" not in c:
        c["travaux_concernes"] = _store(ctx, "travaux", {}).get(str(personne), [])
    if c.get("statut") == "en_attente":
        if "collegues_absents" not in c:
            c["collegues_absents"] = [
                {k: v for k, v in autre.items() if k in ("id", "personne", "statut", "periode", "debut", "fin")}
                for autre in _demandes(ctx)
                if autre is not c and (autre.get("personne") or {}).get("id") != personne
                and autre.get("statut") in ("approuve", "en_attente") and _chevauche(autre, c)]
        if "solde_apres" not in c and personne is not None and _date(c.get("debut")):
            annee = _date(c["debut"]).year
            s = _solde(ctx, personne, annee, avec_conges=False)
            c["solde_apres"] = {str(annee): None if s["droit"] is None else s["restant"] - c["jours"]}
    return c


def _solde(ctx, personne, annee, avec_conges=True):
    droit, regle_en = None, None
    for d in _store(ctx, "droits", []):
        if d.get("personne") == personne and d.get("annee", 0) <= annee and (regle_en is None or d["annee"] >= regle_en):
            droit, regle_en = d.get("jours"), d.get("annee")
    corrections = [c for c in _store(ctx, "corrections", []) if c.get("personne") == personne and c.get("annee") == annee]
    conges = [c for c in _demandes(ctx) if (c.get("personne") or {}).get("id") == personne
              and _date(c.get("debut")) and _date(c["debut"]).year == annee]
    payes = [c for c in conges if c.get("type", "conge_paye") == "conge_paye"]
    approuves = sum(_jours_de(ctx, c) for c in payes if c.get("statut") == "approuve")
    attente = sum(_jours_de(ctx, c) for c in payes if c.get("statut") == "en_attente")
    total = sum(c.get("jours", 0) for c in corrections)
    solde = {
        "personne": _personne(ctx, personne), "annee": annee, "droit": droit, "corrections": total,
        "approuves": approuves, "en_attente": attente, "restant": (droit or 0) + total - approuves,
        "droit_regle_en": regle_en,
        "corrections_detail": [{"id": c.get("id", 0), "annee": annee, "jours": c.get("jours", 0),
                                "motif": c.get("motif", ""), "par": c.get("par"), "le": c.get("le")}
                               for c in corrections],
    }
    if avec_conges:
        solde["conges"] = [_complet(ctx, c) for c in conges]
    return solde


def _annee(ctx):
    try:
        return int(ctx.requete.get("annee") or _aujourdhui().year)
    except ValueError:
        return _aujourdhui().year


def absences(ctx, m, corps):
    if "conges/absences/" in ctx.donnees:
        return None  # a list that a test gives as it is
    aujourdhui = _aujourdhui()
    du = _date(ctx.requete.get("du")) or aujourdhui
    au = _date(ctx.requete.get("au")) or aujourdhui + datetime.timedelta(days=30)
    statuts = ("approuve", "en_attente") if ctx.requete.get("en_attente") == "1" else ("approuve",)
    r = []
    for c in _demandes(ctx):
        if c.get("statut") not in statuts:
            continue
        debut, fin = _date(c.get("debut")), _date(c.get("fin"))
        if (fin and fin < du) or (debut and debut > au):
            continue
        r.append(_complet(ctx, c))
    return 200, r


def a_approuver(ctx, m, corps):
    return 200, [_complet(ctx, c) for c in _demandes(ctx) if c.get("statut") == "en_attente"]


def _periode_corps(corps):
    debut, fin = _date(corps.get("debut")), _date(corps.get("fin"))
    if not debut or not fin:
        return _commun.refus("Indiquez le premier et le dernier jour du congé.")
    if fin < debut:
        return _commun.refus("Le dernier jour est avant le premier.")
    return None


def demander(ctx, m, corps):
    refus = _periode_corps(corps)
    if refus:
        return refus
    moi, approbateur = _moi(ctx)
    personne = corps.get("personne", moi)
    if personne != moi and not approbateur:
        return _commun.refus("Vous ne pouvez pas saisir un congé pour quelqu’un d’autre.", 403)
    c = {"id": ctx.nouvel_id(), "personne": _personne(ctx, personne), "type": corps.get("type", "conge_paye"),
         "debut": corps["debut"], "fin": corps["fin"], "debut_apres_midi": bool(corps.get("debut_apres_midi")),
         "fin_midi": bool(corps.get("fin_midi")), "motif": corps.get("motif", ""),
         "statut": "approuve" if approbateur else "en_attente", "decide_par": _personne(ctx, moi) if approbateur else None,
         "reponse": ""}
    _demandes(ctx).append(c)
    return 201, _complet(ctx, c)


def modifier(ctx, m, corps):
    c = _commun.trouver(_demandes(ctx), int(m.group(1)))
    if c is None:
        return _commun.introuvable()
    if "personne" in corps:
        return _commun.refus("La personne d’un congé ne change pas.")
    refus = _periode_corps(corps)
    if refus:
        return refus
    moi, approbateur = _moi(ctx)
    avant = c.get("periode") or _periode(c)
    for cle in ("type", "debut", "fin", "debut_apres_midi", "fin_midi", "motif"):
        if cle in corps:
            c[cle] = corps[cle]
    c.pop("periode", None)
    c.pop("jours", None)
    c.pop("solde_apres", None)
    c.pop("collegues_absents", None)
    if not approbateur and c.get("statut") == "approuve":
        c["statut"] = "en_attente"
    u = ctx.utilisateur() or {}
    c.setdefault("modifications", []).append(
        {"le": _commun.maintenant().replace(tzinfo=None).isoformat(timespec="seconds"), "par": u.get("nom", ""), "avant": avant})
    return 200, _complet(ctx, c)


def decider(ctx, m, corps):
    c = _commun.trouver(_demandes(ctx), int(m.group(1)))
    if c is None:
        return _commun.introuvable()
    action = m.group(2)
    moi, approbateur = _moi(ctx)
    commentaire = (corps.get("commentaire") or "").strip()
    proprietaire = (c.get("personne") or {}).get("id") == moi
    if action in ("approuver", "refuser") and not approbateur:
        return _commun.refus("Seule la direction décide des congés.", 403)
    if action == "refuser" and not commentaire:
        return _commun.refus("Le motif du refus est obligatoire.")
    if action == "annuler" and not proprietaire and not commentaire:
        return _commun.refus("Le motif est obligatoire.")
    if action == "annuler":
        c["statut"], c["annule_par"], c["motif_annulation"] = "annule", _personne(ctx, moi), commentaire
    else:
        c["statut"] = "approuve" if action == "approuver" else "refuse"
        c["decide_par"], c["reponse"] = _personne(ctx, moi), commentaire
    c.pop("solde_apres", None)
    c.pop("collegues_absents", None)
    return 200, _complet(ctx, c)


def decompte(ctx, m, corps):
    debut, fin = _date(ctx.requete.get("debut")), _date(ctx.requete.get("fin"))
    if not debut or not fin:
        return 400, {"detail": "Indiquez le premier et le dernier jour du congé."}
    if fin < debut:
        return 200, {"jours": 0, "texte": "", "erreur": "Le dernier jour est avant le premier."}
    n = _jours_ouvres(ctx, debut, fin, ctx.requete.get("debut_apres_midi") == "1", ctx.requete.get("fin_midi") == "1")
    return 200, {"jours": n, "texte": _texte_jours(n), "erreur": ""}


def soldes(ctx, m, corps):
    annee = _annee(ctx)
    return 200, [_solde(ctx, p["id"], annee, avec_conges=False) for p in _personnes(ctx)]


def solde(ctx, m, corps):
    return 200, _solde(ctx, int(m.group(1)), _annee(ctx))


def _nombre_corps(corps, cle):
    v = corps.get(cle)
    return v if isinstance(v, (int, float)) and not isinstance(v, bool) else None


def droit(ctx, m, corps):
    personne = int(m.group(1))
    jours, annee = _nombre_corps(corps, "jours"), corps.get("annee")
    if jours is None or jours < 0 or not isinstance(annee, int):
        return _commun.refus("Indiquez le nombre de jours par an.")
    droits = _store(ctx, "droits", [])
    droits[:] = [d for d in droits if not (d.get("personne") == personne and d.get("annee") == annee)]
    droits.append({"personne": personne, "annee": annee, "jours": jours})
    return 200, _solde(ctx, personne, annee)


def corriger(ctx, m, corps):
    personne = int(m.group(1))
    jours, annee = _nombre_corps(corps, "jours"), corps.get("annee")
    motif = (corps.get("motif") or "").strip()
    if jours is None or jours == 0 or not isinstance(annee, int):
        return _commun.refus("Indiquez le nombre de jours.")
    if not motif:
        return _commun.refus("Le motif est obligatoire.")
    u = ctx.utilisateur() or {}
    _store(ctx, "corrections", []).append(
        {"id": ctx.nouvel_id(), "personne": personne, "annee": annee, "jours": jours, "motif": motif,
         "par": _personne(ctx, u.get("id")), "le": _commun.maintenant().replace(tzinfo=None).isoformat(timespec="seconds")})
    return 200, _solde(ctx, personne, annee)


def planning(ctx, m, corps):
    texte = ctx.requete.get("mois", "")
    m2 = re.fullmatch(r"(\d{1,4})-(\d{2})", texte)
    if not m2 or not 1 <= int(m2.group(2)) <= 12:
        return _commun.refus("Mois invalide.")
    annee, mois = int(m2.group(1)), int(m2.group(2))
    premier = datetime.date(annee, mois, 1)
    suivant = datetime.date(annee + (mois == 12), mois % 12 + 1, 1)
    feries = _feries(ctx)
    jours = []
    jour = premier
    while jour < suivant:
        jours.append({"date": jour.isoformat(), "ferie": feries.get(jour, ""),
                      "travaille": jour.weekday() != 6 and jour not in feries})
        jour += datetime.timedelta(days=1)
    ordre = list(ROLES)
    personnes = sorted(_personnes(ctx), key=lambda p: (ordre.index(p.get("role")) if p.get("role") in ordre
                                                        else len(ordre), p.get("nom", "")))
    dernier = suivant - datetime.timedelta(days=1)
    conges = [_complet(ctx, c) for c in _demandes(ctx) if c.get("statut") in ("approuve", "en_attente")
              and _date(c.get("debut")) and _date(c.get("fin"))
              and _date(c["debut"]) <= dernier and _date(c["fin"]) >= premier]
    return 200, {"du": premier.isoformat(), "jours": jours,
                 "personnes": [dict(_personne(ctx, p["id"]), role_nom=ROLES.get(p.get("role"), p.get("role", "")))
                               for p in personnes],
                 "conges": conges}


ROUTES = [
    ("GET", r"conges/absences/", absences),
    ("GET", r"conges/a-approuver/", a_approuver),
    ("GET", r"conges/decompte/", decompte),
    ("GET", r"conges/planning/", planning),
    ("GET", r"conges/soldes/", soldes),
    ("GET", r"conges/soldes/(\d+)/", solde),
    ("POST", r"conges/soldes/(\d+)/droit/", droit),
    ("POST", r"conges/soldes/(\d+)/corrections/", corriger),
    ("POST", r"conges/", demander),
    ("PATCH", r"conges/(\d+)/", modifier),
    ("POST", r"conges/(\d+)/(approuver|refuser|annuler)/", decider),
]
