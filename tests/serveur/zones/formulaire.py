"""The work-order form's operations, answered as the server does: a created or changed job comes
back whole (client object, people, elements and points of sale with their ids, the actions of its
step), and is kept in "travaux/" in the shape of GET travaux/<id>/."""

import copy
from datetime import datetime, timezone

import _commun

# Keys of a job that the form sends and the job keeps as they are.
_TEL_QUEL = ("titre", "type_travail", "priorite", "description", "date_livraison", "pose_requise",
             "lieu_pose", "date_pose", "vehicule", "instructions_pose", "photos_rapport",
             "repartir_laizes", "devis_numero", "devis_date", "devis_montant_ht", "emplacement_fichiers",
             "instructions_impression")
_PERSONNES = ("commercial", "infographiste", "responsable_production")

_ELEMENT = ("designation", "largeur_cm", "hauteur_cm", "quantite", "type_matiere", "type_plaque",
            "epaisseur_plaque_mm", "machine", "finitions", "sous_traitee", "finitions_sous_traitees",
            "sous_traitant", "cout_sous_traitance_ht", "notes")


def _maintenant():
    return datetime.now(timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")


def _personne(ctx, ident):
    if ident is None:
        return None
    p = _commun.trouver(ctx.donnees.get("equipe/"), ident)
    if p is None:
        return {"id": ident, "nom": "", "initiales": ""}
    return {"id": p["id"], "nom": p.get("nom", ""), "initiales": p.get("initiales", "")}


def _auteur(ctx):
    u = ctx.utilisateur() or {}
    nom = u.get("nom", "")
    return {"id": u.get("id", 0), "nom": nom, "initiales": "".join(m[:1] for m in nom.split()[:2]).upper()}


def _client(ctx, ident):
    c = _commun.trouver(ctx.donnees.get("clients/"), ident)
    if c is None:
        return None
    return copy.deepcopy(c)


def _nombre(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return None


def _types_matiere(ctx):
    articles = ctx.donnees.get("stock/articles/")
    if isinstance(articles, dict):
        articles = articles.get("results", [])
    noms = {}
    for a in articles or []:
        if isinstance(a, dict) and a.get("type") is not None:
            noms.setdefault(a["type"], a.get("type_nom", ""))
    return noms


def _element(ctx, corps, point=None, ident=None):
    e = {"id": ident if ident is not None else ctx.nouvel_id()}
    for cle in _ELEMENT:
        if cle in corps:
            e[cle] = copy.deepcopy(corps[cle])
    e.setdefault("quantite", 1)
    e.setdefault("finitions", [])
    e.setdefault("finitions_sous_traitees", [])
    e.setdefault("notes", "")
    e["point_de_vente"] = point if point is not None else corps.get("point_de_vente")
    _completer_element(ctx, e)
    e["exemplaires_imprimes"] = 0
    e["ajoute_a_l_impression"] = False
    return e


def _completer_element(ctx, e):
    """The names the server adds beside the ids an element holds."""
    e["type_matiere_nom"] = _types_matiere(ctx).get(e.get("type_matiere"), "") if e.get("type_matiere") else ""
    machine = _commun.trouver(ctx.donnees.get("machines/"), e.get("machine"))
    e["machine_detail"] = {"id": machine["id"], "nom_court": machine.get("nom_court", "")} if machine else None
    sous_traitant = _commun.trouver(ctx.donnees.get("stock/fournisseurs/"), e.get("sous_traitant"))
    e["sous_traitant_nom"] = sous_traitant.get("nom", "") if sous_traitant else ""


def _point(ctx, corps, ordre, ident=None):
    p = {"id": ident if ident is not None else ctx.nouvel_id(), "nom": corps.get("nom", ""),
         "adresse": corps.get("adresse", ""), "contact": corps.get("contact", ""),
         "magasin": corps.get("magasin"), "ordre": ordre, "brief_decision": "en_attente", "brief_motif": ""}
    _completer_point(ctx, p)
    return p


def _completer_point(ctx, p):
    magasin = _commun.trouver(ctx.donnees.get("magasins/"), p.get("magasin"))
    if magasin:
        titre = " ".join(x for x in (magasin.get("enseigne", ""), magasin.get("nom", "")) if x)
        p["magasin_detail"] = {"id": magasin["id"], "enseigne": magasin.get("enseigne", ""),
                               "nom": magasin.get("nom", ""), "titre": titre,
                               "gouvernorat": magasin.get("gouvernorat", "")}
    else:
        p["magasin_detail"] = None


def _surface(elements):
    total = 0.0
    for e in elements:
        l, h = _nombre(e.get("largeur_cm")), _nombre(e.get("hauteur_cm"))
        if l and h:
            total += l * h / 10000.0 * (e.get("quantite") or 1)
    return round(total, 2)


def _etape(t, statut):
    _commun.placer(t, _commun.NUMEROS[statut])


def _appliquer(ctx, t, corps):
    """Puts the job keys of a body into the job, as the server stores and answers them."""
    for cle in _TEL_QUEL:
        if cle in corps:
            t[cle] = copy.deepcopy(corps[cle])
    if "client" in corps:
        client = _client(ctx, corps["client"])
        if client is None:
            return _commun.refus("Client introuvable.")
        t["client"] = client
    for cle in _PERSONNES:
        if cle in corps:
            t[cle] = _personne(ctx, corps[cle])
    if "poseurs" in corps:
        t["poseurs"] = [_personne(ctx, i) for i in corps["poseurs"] or []]
    t["par_point_de_vente"] = t.get("type_travail") == "habillage_pdv"
    return None


def _travaux(ctx):
    return ctx.donnees.setdefault("travaux/", [])


def creer_travail(ctx, m, corps):
    if not isinstance(corps, dict) or not corps.get("titre", "").strip():
        return _commun.refus("Indiquez le titre du travail.")
    if "client" not in corps:
        return _commun.refus("Choisissez le client.")
    ident = ctx.nouvel_id()
    t = {"id": ident, "reference": f"T-26-{ident}", "titre": "", "description": "", "priorite": 0,
         "type_travail": "grand_format", "en_retard": False, "date_livraison": None, "commercial": None,
         "infographiste": None, "responsable_production": None, "devis_numero": "", "devis_date": None,
         "devis_montant_ht": None, "facture_numero": "", "emplacement_fichiers": "",
         "instructions_impression": "", "pose_requise": False, "lieu_pose": "", "date_pose": None,
         "poseurs": [], "poseurs_en_conge": [], "vehicule": "", "instructions_pose": "",
         "instructions_pose_vocal": None, "photos_rapport": "avant_apres", "repartir_laizes": False,
         "pause": None, "pose_debut": None, "compte_rendu_pose": "", "livre_le": None, "bats": [],
         "photos": [], "justificatif": None, "besoins_matiere": [], "retours": [], "bons_livraison": [],
         "cree_le": _maintenant()}
    refus = _appliquer(ctx, t, corps)
    if refus:
        ctx.etat.prochain_id -= 1
        return refus
    elements, points = [], []
    if t["par_point_de_vente"]:
        for ordre, p in enumerate(corps.get("points_de_vente") or []):
            point = _point(ctx, p, ordre)
            points.append(point)
            elements.extend(_element(ctx, e, point["id"]) for e in p.get("elements") or [])
    else:
        elements = [_element(ctx, e) for e in corps.get("elements") or []]
    t["points_de_vente"] = points
    t["elements"] = elements
    t["surface_totale"] = _surface(elements)
    statut = "lancement_a_approuver" if corps.get("sans_devis") else "demande"
    _etape(t, statut)
    t["historique"] = [{"id": ctx.nouvel_id(), "type": "creation", "date": t["cree_le"], "auteur": _auteur(ctx), "statut_apres": statut,
                        "statut_apres_libelle": t["statut_libelle"], "message": "Travail créé"}]
    _travaux(ctx).append(t)
    return 201, t


def modifier_travail(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    avant = copy.deepcopy(t)
    refus = _appliquer(ctx, t, corps if isinstance(corps, dict) else {})
    if refus:
        t.clear()
        t.update(avant)
        return refus
    return 200, t


def _element_et_travail(ctx, ident):
    for t in _travaux(ctx):
        for e in t.get("elements") or []:
            if isinstance(e, dict) and e.get("id") == ident:
                return e, t
    return None, None


def _point_et_travail(ctx, ident):
    for t in _travaux(ctx):
        for p in t.get("points_de_vente") or []:
            if isinstance(p, dict) and p.get("id") == ident:
                return p, t
    return None, None


def ajouter_element(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    e = _element(ctx, corps or {})
    if t.get("statut") in ("pret_impression", "impression"):
        e["ajoute_a_l_impression"] = True
    t.setdefault("elements", []).append(e)
    t["surface_totale"] = _surface(t["elements"])
    return 201, e


def modifier_element(ctx, m, corps):
    e, t = _element_et_travail(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    for cle in _ELEMENT + ("point_de_vente",):
        if cle in (corps or {}):
            e[cle] = copy.deepcopy(corps[cle])
    _completer_element(ctx, e)
    t["surface_totale"] = _surface(t["elements"])
    return 200, e


def supprimer_element(ctx, m, corps):
    e, t = _element_et_travail(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    t["elements"] = [x for x in t["elements"] if x is not e]
    t["surface_totale"] = _surface(t["elements"])
    return 204, b""


def ajouter_point(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    points = t.setdefault("points_de_vente", [])
    p = _point(ctx, corps or {}, len(points))
    points.append(p)
    return 201, p


def modifier_point(ctx, m, corps):
    p, _ = _point_et_travail(ctx, int(m.group(1)))
    if p is None:
        return _commun.introuvable()
    for cle in ("nom", "adresse", "contact", "magasin"):
        if cle in (corps or {}):
            p[cle] = corps[cle]
    _completer_point(ctx, p)
    return 200, p


def supprimer_point(ctx, m, corps):
    p, t = _point_et_travail(ctx, int(m.group(1)))
    if p is None:
        return _commun.introuvable()
    t["points_de_vente"] = [x for x in t["points_de_vente"] if x is not p]
    for e in t.get("elements") or []:
        if e.get("point_de_vente") == p["id"]:
            e["point_de_vente"] = None
    return 204, b""


def _nom_fichier(brut):
    """The file name of the multipart part "fichier", or a default."""
    marque = b'name="fichier"; filename="'
    debut = brut.find(marque)
    if debut < 0:
        return "instructions.m4a"
    debut += len(marque)
    fin = brut.find(b'"', debut)
    return brut[debut:fin].decode("utf-8", "replace") or "instructions.m4a"


def envoyer_vocal(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    nom = _nom_fichier(ctx.corps_brut or b"")
    t["instructions_pose_vocal"] = {"url": f"/media/vocal/{t['id']}/{nom}", "nom_fichier": nom, "duree": None}
    return 200, t


def supprimer_vocal(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    t["instructions_pose_vocal"] = None
    return 200, t


ROUTES = [
    ("POST", r"travaux/", creer_travail),
    ("PATCH", r"travaux/(\d+)/", modifier_travail),
    ("POST", r"travaux/(\d+)/elements/", ajouter_element),
    ("PATCH", r"elements/(\d+)/", modifier_element),
    ("DELETE", r"elements/(\d+)/", supprimer_element),
    ("POST", r"travaux/(\d+)/points-de-vente/", ajouter_point),
    ("PATCH", r"points-de-vente/(\d+)/", modifier_point),
    ("DELETE", r"points-de-vente/(\d+)/", supprimer_point),
    ("POST", r"travaux/(\d+)/instructions-pose/vocal/", envoyer_vocal),
    ("DELETE", r"travaux/(\d+)/instructions-pose/vocal/", supprimer_vocal),
]
