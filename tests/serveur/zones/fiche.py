"""The job screen: comments, signed proofs and their files, the brief documents, the
subcontracting of an element (answering the element; the screen reloads the job)."""

import datetime

import _commun
import fichiers


def _travaux(ctx):
    liste = ctx.donnees.get("travaux/")
    return [t for t in liste if isinstance(t, dict)] if isinstance(liste, list) else []


def _maintenant():
    return _commun.maintenant().isoformat(timespec="seconds")


def _personne(ctx):
    u = ctx.utilisateur() or {}
    return {"id": u.get("id", 0), "nom": u.get("nom", ""), "initiales": "", "role": ""}


def commenter(ctx, m, corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    message = (corps.get("message") or "").strip()
    if not message:
        return _commun.refus("Le message est vide.")
    evenement = {"id": ctx.nouvel_id(), "type": "commentaire", "date": _maintenant(), "auteur": _personne(ctx), "message": message}
    t.setdefault("historique", []).append(evenement)
    return 201, evenement


def deposer_bat(ctx, m, _corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None:
        return _commun.introuvable()
    parties = fichiers._parties(ctx.corps_brut)
    fichier = next(((n, c) for (n, c) in parties.values() if n), None)
    if fichier is None:
        return _commun.refus("Aucun fichier.")
    bats = t.setdefault("bats", [])
    version = max([b.get("version", 1) for b in bats] or [0]) + 1
    bat = {"id": ctx.nouvel_id(), "version": version, "decision": "en_attente", "cree_par": _personne(ctx), "cree_le": _maintenant(),
           "url": "travaux/%d/bats/%d/fichier/" % (t["id"], version), "nom_fichier": fichier[0]}
    note = parties.get("note")
    if note:
        bat["note"] = note[1].decode("utf-8")
    bats.append(bat)
    return 201, bat


def fichier_bat(ctx, m, _corps):
    return 200, b"%PDF-1.4 BAT " + m.group(1).encode() + b" v" + m.group(2).encode(), "application/pdf"


def _wav(secondes=2, frequence=8000):
    """A short mono 16-bit WAV: a soft tone, enough for the player to read and play."""
    import io
    import math
    import wave
    tampon = io.BytesIO()
    with wave.open(tampon, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(frequence)
        w.writeframes(b"".join(int(3000 * math.sin(2 * math.pi * 440 * i / frequence)).to_bytes(2, "little", signed=True)
                               for i in range(secondes * frequence)))
    return tampon.getvalue()


def fichier_vocal(ctx, m, _corps):
    t = _commun.trouver(_travaux(ctx), int(m.group(1)))
    if t is None or not t.get("instructions_pose_vocal"):
        return _commun.introuvable()
    return 200, _wav(), "audio/wav"


def brief_pdf(ctx, m, _corps):
    if _commun.trouver(_travaux(ctx), int(m.group(1))) is None:
        return 404, {"detail": "Élément introuvable : il a peut-être été supprimé."}
    return 200, b"%PDF-1.4 brief " + m.group(1).encode(), "application/pdf"


def brief_xlsx(ctx, m, _corps):
    if _commun.trouver(_travaux(ctx), int(m.group(1))) is None:
        return 404, {"detail": "Élément introuvable : il a peut-être été supprimé."}
    return 200, b"PK\x03\x04 brief " + m.group(1).encode(), \
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"


SOUS_TRAITANCE = {"finitions_sous_traitees", "sous_traitant", "cout_sous_traitance_ht"}


def sous_traitance(ctx, m, corps):
    if not corps or not set(corps) <= SOUS_TRAITANCE:
        return None  # any other change of an element: the work-order form's answer
    ident = int(m.group(1))
    for t in _travaux(ctx):
        for e in t.get("elements") or []:
            if isinstance(e, dict) and e.get("id") == ident:
                if "finitions_sous_traitees" in corps:
                    e["finitions_sous_traitees"] = list(corps["finitions_sous_traitees"])
                if "sous_traitant" in corps:
                    e["sous_traitant"] = corps["sous_traitant"]
                    fournisseurs = ctx.donnees.get("stock/fournisseurs/") or []
                    f = _commun.trouver(fournisseurs, corps["sous_traitant"])
                    e["sous_traitant_nom"] = f.get("nom", "") if f else ""
                if "cout_sous_traitance_ht" in corps:
                    v = corps["cout_sous_traitance_ht"]
                    e["cout_sous_traitance_ht"] = None if v is None else float(v)
                return 200, e
    return None


ROUTES = [
    ("POST", r"travaux/(\d+)/commentaires/", commenter),
    ("POST", r"travaux/(\d+)/bats/", deposer_bat),
    ("GET", r"travaux/(\d+)/bats/(\d+)/fichier/", fichier_bat),
    ("GET", r"travaux/(\d+)/vocal/fichier/", fichier_vocal),
    ("GET", r"travaux/(\d+)/brief/pdf/", brief_pdf),
    ("GET", r"travaux/(\d+)/brief/xlsx/", brief_xlsx),
    ("PATCH", r"elements/(\d+)/", sous_traitance),
]
