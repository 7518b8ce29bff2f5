"""The printing station: copy counts, printed and received declarations and their undoing, the
change of material. A declaration answers the element; a change of material answers the job."""

import datetime
import math

import _commun


def _travaux(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste if isinstance(t, dict)] if isinstance(liste, list) else []


def _element(ctx, ident):
    """(job, element) holding that element id, or (None, None)."""
    for t in _travaux(ctx):
        for e in t.get("elements") or []:
            if isinstance(e, dict) and e.get("id") == ident:
                return t, e
    return None, None


def _articles(ctx):
    liste = ctx.donnees.get("stock/articles/")
    if isinstance(liste, dict):
        liste = liste.get("results")
    return liste if isinstance(liste, list) else []


def _maintenant():
    return _commun.maintenant().isoformat(timespec="seconds")


def _decimal(valeur):
    try:
        v = float(str(valeur).replace(",", "."))
    except (TypeError, ValueError):
        return None
    return v if math.isfinite(v) and v >= 0 else None


def exemplaires(ctx, m, corps):
    _, e = _element(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    n = corps.get("exemplaires")
    if not isinstance(n, int) or isinstance(n, bool) or n < 0:
        return _commun.refus("Nombre d’exemplaires invalide.")
    if e.get("imprime_le"):
        return _commun.refus("Cet élément est déjà déclaré imprimé.")
    e["exemplaires_imprimes"] = min(n, int(e.get("quantite", 1) or 1))
    return 200, e


def imprime(ctx, m, corps):
    _, e = _element(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    if e.get("imprime_le"):
        return _commun.refus("Cet élément est déjà déclaré imprimé.")
    consommation = _decimal(corps.get("consommation", "0"))
    gache = _decimal(corps.get("gache", "0"))
    if consommation is None or gache is None:
        return _commun.refus("Quantités de matière invalides.")
    u = ctx.utilisateur() or {}
    e["imprime_le"] = _maintenant()
    e["imprime_par"] = {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}
    e["exemplaires_imprimes"] = int(e.get("quantite", 1) or 1)
    if not e.get("sous_traitee"):
        e["consommation"] = consommation
        e["gache"] = gache
    return 200, e


def annuler(ctx, m, _corps):
    _, e = _element(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    if not e.get("imprime_le"):
        return _commun.refus("Cet élément n’est pas déclaré imprimé.")
    for cle in ("imprime_le", "imprime_par", "consommation", "gache"):
        e.pop(cle, None)
    e["exemplaires_imprimes"] = 0
    return 200, e


def _besoin(e, laize):
    """Metres of roll for the element on that laize, pieces side by side, 2 cm apart."""
    l, h, q = e.get("largeur_cm"), e.get("hauteur_cm"), int(e.get("quantite", 1) or 1)
    if not l or not h or not laize:
        return None
    par_rang = max(1, int(laize // (l + 2))) if l + 2 <= laize else 1
    rangs = math.ceil(q / par_rang)
    nombre_les = math.ceil(l / laize) if l > laize else 1
    return round(rangs * nombre_les * (h + 2) / 100.0, 2)


def matiere(ctx, m, corps):
    t, e = _element(ctx, int(m.group(1)))
    if e is None:
        return _commun.introuvable()
    article = _commun.trouver(_articles(ctx), corps.get("matiere"))
    if article is None:
        return _commun.refus("Matière introuvable.")
    avant = (e.get("matiere_detail") or {}).get("id", e.get("matiere"))
    cibles = [e]
    if corps.get("autres_elements") is True and avant is not None:
        for x in t.get("elements") or []:
            if x is not e and not x.get("imprime_le") and (x.get("matiere_detail") or {}).get("id", x.get("matiere")) == avant:
                cibles.append(x)
    for x in cibles:
        x["matiere"] = article["id"]
        x["matiere_detail"] = {"id": article["id"], "designation": article.get("designation", ""),
                               "unite": article.get("unite", "ml"), "stock": article.get("stock", 0)}
        x["besoin_matiere"] = _besoin(x, article.get("laize_cm"))
    t.setdefault("historique", []).append({"id": ctx.nouvel_id(), "type": "matiere", "date": _maintenant(),
                                           "message": "Matière changée : " + article.get("designation", "")})
    return 200, t


ROUTES = [
    ("POST", r"elements/(\d+)/exemplaires/", exemplaires),
    ("POST", r"elements/(\d+)/imprime/", imprime),
    ("DELETE", r"elements/(\d+)/imprime/", annuler),
    ("POST", r"elements/(\d+)/matiere/", matiere),
]
