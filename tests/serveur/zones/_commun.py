"""Helpers shared by the zones: errors as the server words them, lists of a fixture."""


def introuvable():
    return 404, {"detail": "Introuvable."}


def refus(detail, statut=400):
    return statut, {"detail": detail}


def trouver(liste, ident):
    """The item of a fixture list with that id, or None."""
    for item in liste or []:
        if isinstance(item, dict) and item.get("id") == ident:
            return item
    return None
