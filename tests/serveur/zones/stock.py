"""The stock as the server answers it: entries on an article answer the updated article and are
noted in the journal, the journal comes in pages, types and documents answer their saved form."""

import copy
import re
import struct
import zlib

import _commun

def _png(largeur=120, hauteur=80):
    """A small PNG in the application's tints, the picture of a stored document."""
    lignes = b"".join(b"\x00" + (bytes((0xE6, 0xF3, 0xF9)) * largeur if y % 10 else bytes((0x14, 0x72, 0x9A)) * largeur)
                      for y in range(hauteur))

    def bloc(genre, donnees):
        return struct.pack(">I", len(donnees)) + genre + donnees + struct.pack(">I", zlib.crc32(genre + donnees))

    return (b"\x89PNG\r\n\x1a\n" + bloc(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 2, 0, 0, 0))
            + bloc(b"IDAT", zlib.compress(lignes)) + bloc(b"IEND", b""))


PNG = _png()
PDF = b"%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"


def _articles(ctx):
    valeur = ctx.donnees.get("stock/articles/")
    if isinstance(valeur, dict):
        return valeur.setdefault("results", [])
    if isinstance(valeur, list):
        return valeur
    ctx.donnees["stock/articles/"] = []
    return ctx.donnees["stock/articles/"]


def _nombre(v):
    if v is None or v == "":
        return None
    try:
        return float(v)
    except (TypeError, ValueError):
        return None


def _entier_ou_decimal(v):
    return int(v) if v is not None and float(v).is_integer() else v


def _etat(a):
    stock, seuil = a.get("stock", 0), a.get("seuil_alerte", 0)
    a["etat"] = "a_commander" if stock <= 0 else ("sous_seuil" if stock < seuil else "ok")
    if a.get("cout_unitaire") is not None:
        a["valeur_stock"] = round(max(stock, 0) * a["cout_unitaire"], 3)


def _journal(ctx):
    return ctx.donnees.setdefault("_stock/journal/", [])


def _noter(ctx, a, type_, libelle, quantite, note="", document="", cout=None):
    u = ctx.utilisateur() or {}
    _journal(ctx).insert(0, {
        "id": ctx.nouvel_id(), "date": "2026-12-19T10:00:00+01:00",
        "article": {"id": a["id"], "designation": a["designation"], "unite": a["unite"], "stock": a["stock"]},
        "type": type_, "type_libelle": libelle, "quantite": quantite, "stock_apres": a["stock"],
        "utilisateur": {"id": u.get("id", 0), "nom": u.get("nom", "")}, "travail": None, "fournisseur": None,
        "document": document, "note": note, "cout_unitaire": cout, "piece": None})


def _article(ctx, m):
    return _commun.trouver(_articles(ctx), int(m.group(1)))


def modifier_article(ctx, m, corps):
    a = _article(ctx, m)
    if a is None:
        return _commun.introuvable()
    if "seuil_alerte" in corps:
        a["seuil_alerte"] = _nombre(corps["seuil_alerte"]) or 0
    if "reference" in corps:
        a["reference"] = corps["reference"]
    if "fournisseur" in corps:
        a["fournisseur"] = corps["fournisseur"]
    if "cout_unitaire" in corps:
        a["cout_unitaire"] = _nombre(corps["cout_unitaire"])
    _etat(a)
    return 200, a


def reception(ctx, m, corps):
    a = _article(ctx, m)
    if a is None:
        return _commun.introuvable()
    if "nombre_rouleaux" in corps:
        if not a.get("metrage_m"):
            return _commun.refus("Cet article n’a pas de métrage de rouleau.")
        quantite = int(corps["nombre_rouleaux"]) * a["metrage_m"]
    else:
        quantite = _nombre(corps.get("quantite"))
    if not quantite or quantite <= 0:
        return _commun.refus("Quantité invalide.")
    montant = _nombre(corps.get("montant_ht"))
    if montant is not None:
        ancien = max(a.get("stock", 0), 0) * (a.get("cout_unitaire") or 0)
        a["cout_unitaire"] = round((ancien + montant) / (max(a.get("stock", 0), 0) + quantite), 4)
    a["stock"] = _entier_ou_decimal(round(a.get("stock", 0) + quantite, 2))
    if corps.get("fournisseur") is not None:
        a["fournisseur"] = corps["fournisseur"]
    _etat(a)
    _noter(ctx, a, "entree", "Réception", quantite, corps.get("note", ""), corps.get("document", ""))
    return 200, a


def _sortie(type_, libelle):
    def f(ctx, m, corps):
        a = _article(ctx, m)
        if a is None:
            return _commun.introuvable()
        quantite = _nombre(corps.get("quantite"))
        if not quantite or quantite <= 0:
            return _commun.refus("Quantité invalide.")
        a["stock"] = _entier_ou_decimal(round(a.get("stock", 0) - quantite, 2))
        _etat(a)
        _noter(ctx, a, type_, libelle, -quantite, corps.get("note", ""))
        return 200, a
    return f


def inventaire(ctx, m, corps):
    a = _article(ctx, m)
    if a is None:
        return _commun.introuvable()
    compte = _nombre(corps.get("stock_compte"))
    if compte is None or compte < 0:
        return _commun.refus("Stock compté invalide.")
    ecart = round(compte - a.get("stock", 0), 2)
    a["stock"] = _entier_ou_decimal(compte)
    _etat(a)
    _noter(ctx, a, "ajustement", "Inventaire", ecart, corps.get("note", ""))
    return 200, a


TYPES = [("entree", "Réception"), ("sortie", "Consommation"), ("gache", "Gâche"), ("ajustement", "Inventaire")]


def _mouvements_fixes(ctx):
    """120 movements over the first articles, newest first, of every type."""
    articles = [a for a in _articles(ctx) if isinstance(a, dict)]
    if not articles:
        return []
    r = []
    for i in range(120):
        a = articles[i % len(articles)]
        type_, libelle = TYPES[i % 4]
        quantite = [5, -2.5, -1, 0][i % 4]
        r.append({
            "id": 4600 + i, "date": "2026-12-%02dT%02d:%02d:00+01:00" % (18 - i // 10, 8 + i % 10, i % 60),
            "article": {"id": a["id"], "designation": a["designation"], "unite": a["unite"], "stock": a["stock"]},
            "type": type_, "type_libelle": libelle, "quantite": quantite, "stock_apres": 100 - i,
            "utilisateur": {"id": 1, "nom": "Salma Ben Ameur"},
            "travail": {"id": 1001, "reference": "TR-1001", "titre": "Façade Sfax"} if type_ == "sortie" else None,
            "fournisseur": "Sign Distribution" if type_ == "entree" else None,
            "document": "BL 55" if type_ == "entree" else "", "note": "", "cout_unitaire": 4.5 if type_ == "entree" else None,
            "piece": 4403 if type_ == "entree" else None})
    return r


def mouvements(ctx, m, corps):
    liste = _journal(ctx) + _mouvements_fixes(ctx)
    q = ctx.requete
    if q.get("article"):
        liste = [x for x in liste if x["article"]["id"] == int(q["article"])]
    if q.get("type"):
        liste = [x for x in liste if x["type"] == q["type"]]
    page, taille = int(q.get("page", 1)), int(q.get("taille", 50))
    morceau = liste[(page - 1) * taille: page * taille]
    suivante = f"stock/mouvements/?page={page + 1}" if page * taille < len(liste) else None
    return 200, {"count": len(liste), "next": suivante, "results": morceau}


def _machines(ctx):
    return {x["id"]: x.get("nom") for x in ctx.donnees.get("machines/", []) if isinstance(x, dict)}


def _type_depuis(ctx, corps, ident):
    formats = []
    for f in corps.get("formats", []):
        g = {k: _nombre(v) for k, v in f.items() if k != "id"}
        g["id"] = f.get("id") or ctx.nouvel_id()
        g["seuil_alerte"] = g.get("seuil_alerte") or 0
        formats.append(g)
    machine = corps.get("machine")
    return {"id": ident, "nom": corps.get("nom", ""), "forme": corps.get("forme", "rouleau"),
            "unite": corps.get("unite", "u"), "imprimable": bool(corps.get("imprimable")), "formats": formats,
            "machine": machine, "machine_nom": _machines(ctx).get(machine) if machine else None}


def creer_type(ctx, m, corps):
    if not (corps.get("nom") or "").strip():
        return _commun.refus("Le nom est obligatoire.")
    t = _type_depuis(ctx, corps, ctx.nouvel_id())
    ctx.donnees.setdefault("stock/types/", []).append(t)
    return 201, t


def modifier_type(ctx, m, corps):
    liste = ctx.donnees.setdefault("stock/types/", [])
    ancien = _commun.trouver(liste, int(m.group(1)))
    if ancien is None:
        return _commun.introuvable()
    ancien.clear()
    ancien.update(_type_depuis(ctx, corps, int(m.group(1))))
    return 200, ancien


def _pieces(ctx):
    return ctx.donnees.setdefault("stock/pieces/", [])


def deposer_piece(ctx, m, corps):
    nom = re.search(rb'filename="([^"]*)"', ctx.corps_brut or b"")
    nom = nom.group(1).decode("utf-8", "replace") if nom else "piece.pdf"
    ident = ctx.nouvel_id()
    image = not nom.lower().endswith(".pdf")
    u = ctx.utilisateur() or {}
    piece = {
        "id": ident, "type": "bl", "type_libelle": "Bon de livraison", "etat": "a_verifier", "fournisseur": 4101,
        "fournisseur_nom": "Sign Distribution", "fournisseur_lu": "Sign Distribution", "numero": "BL-900",
        "date_piece": "2026-12-18", "montant_ht": 675, "remarque": "", "erreur_lecture": "", "doublon": None,
        "nom_fichier": nom, "est_image": image, "url": f"/api/v1/stock/pieces/{ident}/fichier/",
        "importe_par": {"id": u.get("id", 0), "nom": u.get("nom", "")}, "importe_le": "2026-12-19T10:00:00+01:00",
        "receptionne_par": None, "receptionne_le": None,
        "lignes": [{"libelle": "Bâche laminée 440 g 137", "reference": "BL440-137", "quantite": 3, "unite": "rouleau",
                    "unite_lue": "", "prix_unitaire_ht": 225, "montant_ht": 675, "a_stocker": True, "article": 4001,
                    "designation": "Bâche laminée 440 g 137", "unite_stock": "m", "origine": "correspondance",
                    "nombre_rouleaux": 3, "quantite_stock": None, "remarque": ""}]}
    _pieces(ctx).insert(0, piece)
    return 201, piece


def fichier_piece(ctx, m, corps):
    p = _commun.trouver(_pieces(ctx), int(m.group(1)))
    if p is None:
        return _commun.introuvable()
    return (200, PNG, "image/png") if p.get("est_image", True) else (200, PDF, "application/pdf")


def relire_piece(ctx, m, corps):
    p = _commun.trouver(_pieces(ctx), int(m.group(1)))
    if p is None:
        return _commun.introuvable()
    return 200, copy.deepcopy(p)


def receptionner_piece(ctx, m, corps):
    p = _commun.trouver(_pieces(ctx), int(m.group(1)))
    if p is None:
        return _commun.introuvable()
    if p.get("etat") != "a_verifier":
        return _commun.refus("Cette pièce est déjà réceptionnée.")
    lignes = []
    for l in corps.get("lignes", []):
        a = _commun.trouver(_articles(ctx), l.get("article"))
        if a is None:
            return _commun.refus("Article inconnu.")
        if "nombre_rouleaux" in l:
            quantite = int(l["nombre_rouleaux"]) * (a.get("metrage_m") or 0)
        else:
            quantite = _nombre(l.get("quantite")) or 0
        a["stock"] = _entier_ou_decimal(round(a.get("stock", 0) + quantite, 2))
        _etat(a)
        _noter(ctx, a, "entree", "Réception", quantite, document=corps.get("numero", ""))
        lignes.append({"libelle": l.get("libelle", ""), "reference": l.get("reference", ""), "article": a["id"],
                       "designation": a["designation"], "unite_stock": a["unite"], "quantite_stock": quantite,
                       "montant_ht": _nombre(l.get("montant_ht")), "a_stocker": True})
    if corps.get("nouveau_fournisseur"):
        f = {"id": ctx.nouvel_id(), "nom": corps["nouveau_fournisseur"], "contact": "", "telephone": "", "email": "",
             "notes": ""}
        ctx.donnees.setdefault("stock/fournisseurs/", []).append(f)
        p["fournisseur"], p["fournisseur_nom"] = f["id"], f["nom"]
    elif corps.get("fournisseur"):
        f = _commun.trouver(ctx.donnees.get("stock/fournisseurs/", []), corps["fournisseur"])
        p["fournisseur"], p["fournisseur_nom"] = corps["fournisseur"], f["nom"] if f else None
    u = ctx.utilisateur() or {}
    p.update({"etat": "receptionnee", "type": corps.get("type", p["type"]), "numero": corps.get("numero", ""),
              "date_piece": corps.get("date_piece"), "lignes": lignes,
              "type_libelle": "Facture" if corps.get("type") == "facture" else "Bon de livraison",
              "receptionne_par": {"id": u.get("id", 0), "nom": u.get("nom", "")},
              "receptionne_le": "2026-12-19T10:00:00+01:00"})
    return 200, p


ROUTES = [
    ("PATCH", r"stock/articles/(\d+)/", modifier_article),
    ("POST", r"stock/articles/(\d+)/reception/", reception),
    ("POST", r"stock/articles/(\d+)/perte/", _sortie("gache", "Perte")),
    ("POST", r"stock/articles/(\d+)/mise-en-machine/", _sortie("sortie", "Mise en machine")),
    ("POST", r"stock/articles/(\d+)/inventaire/", inventaire),
    ("GET", r"stock/mouvements/", mouvements),
    ("POST", r"stock/types/", creer_type),
    ("PATCH", r"stock/types/(\d+)/", modifier_type),
    ("POST", r"stock/pieces/", deposer_piece),
    ("GET", r"stock/pieces/(\d+)/fichier/", fichier_piece),
    ("POST", r"stock/pieces/(\d+)/relire/", relire_piece),
    ("POST", r"stock/pieces/(\d+)/receptionner/", receptionner_piece),
]
