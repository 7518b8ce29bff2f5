"""Finishing and delivery: plates booked as stock consumptions of a job (the blocking reason of
the finishing step goes once every plate material is booked), delivery notes with their PDF, and
the proof of installation noted as sent."""

import datetime

import _commun

RAISON_PLAQUES = "Saisissez les plaques"


def _travaux(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste if isinstance(t, dict)] if isinstance(liste, list) else []


def _personne(ctx):
    u = ctx.utilisateur() or {}
    return {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}


def consommer(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    article, quantite = corps.get("article"), corps.get("quantite")
    if not isinstance(article, int) or not isinstance(quantite, str):
        return _commun.refus("Article et quantité requis.")
    try:
        if float(quantite) <= 0:
            raise ValueError
    except ValueError:
        return _commun.refus("La quantité doit être positive.")
    consommation = {"id": ctx.nouvel_id(), "article": article, "quantite": quantite, "note": corps.get("note", "")}
    t.setdefault("_consommations", []).append(consommation)
    # The consumption is a movement of the stock journal, linked to the job.
    plaque = next((e["plaque_detail"] for e in t.get("elements") or []
                   if isinstance(e, dict) and (e.get("plaque_detail") or {}).get("id") == article), None)
    u = ctx.utilisateur() or {}
    ctx.donnees.setdefault("_stock/journal/", []).insert(0, {
        "id": ctx.nouvel_id(), "date": "2026-12-19T10:00:00+01:00",
        "article": {"id": article, "designation": (plaque or {}).get("designation", ""), "unite": "plaque",
                    "stock": 0},
        "type": "sortie", "type_libelle": "Consommation", "quantite": -float(quantite), "stock_apres": 0,
        "utilisateur": {"id": u.get("id", 0), "nom": u.get("nom", "")},
        "travail": {"id": t["id"], "reference": t.get("reference", ""), "titre": t.get("titre", "")},
        "fournisseur": None, "document": "", "note": corps.get("note", ""), "cout_unitaire": None, "piece": None})
    plaques = {e["plaque_detail"]["id"] for e in t.get("elements") or [] if isinstance(e, dict) and e.get("plaque_detail")}
    saisies = {c["article"] for c in t["_consommations"]}
    if plaques <= saisies:
        for a in t.get("actions") or []:
            if a.get("code") == "terminer_finition":
                a["blocages"] = [b for b in a.get("blocages") or [] if not b.startswith(RAISON_PLAQUES)]
    return 201, consommation


def _jour(texte):
    return datetime.date.fromisoformat(texte).strftime("%d/%m/%Y")


def _remplir(bon, corps):
    for cle in ("contenu", "designation", "quantite", "points_de_vente", "client_nom", "client_matricule_fiscal",
                "adresse_livraison", "date_du", "date_au", "livreur", "immatriculation", "observations"):
        if cle in corps:
            bon[cle] = corps[cle]
    du, au = bon.get("date_du"), bon.get("date_au")
    bon["dates"] = ("du %s au %s" % (_jour(du), _jour(au))) if au else (_jour(du) if du else "")


def _refus_bon(corps):
    if not (corps.get("client_nom") or "").strip():
        return _commun.refus("L’intitulé du client est obligatoire.")
    if not corps.get("date_du"):
        return _commun.refus("La date de livraison est obligatoire.")
    return None


def creer_bon(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    refus = _refus_bon(corps)
    if refus:
        return refus
    ident = ctx.nouvel_id()
    numero = "BL-2026-%03d" % (100 + len(t.get("bons_livraison") or []))
    bon = {"id": ident, "numero": numero, "contenu_libelle": "", "cree_par": _personne(ctx),
           "url": "travaux/%d/bons-livraison/%d/pdf/" % (t["id"], ident), "nom_fichier": numero + ".pdf"}
    _remplir(bon, corps)
    t.setdefault("bons_livraison", []).append(bon)
    return 201, bon


def modifier_bon(ctx, m, corps):
    ident = int(m.group(1))
    for t in _travaux(ctx):
        bon = _commun.trouver(t.get("bons_livraison"), ident)
        if bon is not None:
            fusion = dict(bon)
            fusion.update(corps)
            refus = _refus_bon(fusion)
            if refus:
                return refus
            _remplir(bon, corps)
            return 200, bon
    return _commun.introuvable()


def pdf_bon(ctx, m, _corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None or _commun.trouver(t.get("bons_livraison"), int(m.group(2))) is None:
        return _commun.introuvable()
    return 200, b"%PDF-1.4 BL " + m.group(2).encode(), "application/pdf"


def justificatif_envoye(ctx, m, _corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None or not t.get("justificatif"):
        return _commun.introuvable()
    j = t["justificatif"]
    j["envoye_le"] = _commun.maintenant().isoformat(timespec="seconds")
    j["envoye_par"] = _personne(ctx)
    return 200, j


def justificatif_fichier(ctx, m, _corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None or not t.get("justificatif"):
        return _commun.introuvable()
    return 200, b"%PDF-1.4 justificatif " + m.group(1).encode(), "application/pdf"


ROUTES = [
    ("POST", r"travaux/(\d+)/consommations/", consommer),
    ("POST", r"travaux/(\d+)/bons-livraison/", creer_bon),
    ("PATCH", r"bons-livraison/(\d+)/", modifier_bon),
    ("GET", r"travaux/(\d+)/bons-livraison/(\d+)/pdf/", pdf_bon),
    ("POST", r"travaux/(\d+)/justificatif/envoye/", justificatif_envoye),
    ("GET", r"travaux/(\d+)/justificatif/fichier/", justificatif_fichier),
]
