"""Helpers shared by the zones: errors as the server words them, lists of a fixture, the steps of
the production flow."""

import copy
import datetime
import os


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


def action(code, libelle, style=None, commentaire_requis=False, champs=None):
    """A flow action as the server offers it on a job."""
    a = {"code": code, "libelle": libelle, "commentaire_requis": commentaire_requis,
         "champs": list(champs or []), "blocages": []}
    if style:
        a["style"] = style
    return a


# The steps of the flow: number, status, its label, the actions offered there.
ETAPES = {
    1: ("demande", "Demande", [
        action("envoyer_devis", "Envoyer le devis", "primaire",
               champs=["devis_numero", "devis_date", "devis_montant_ht"]),
        action("sans_devis", "Sans devis", "secondaire", commentaire_requis=True)]),
    2: ("devis_envoye", "Devis envoyé", [
        action("valider_devis", "Devis accepté", "primaire"),
        action("refuser_devis", "Devis refusé", "danger", commentaire_requis=True)]),
    3: ("devis_valide", "Devis accepté", [action("demander_lancement", "Demander le lancement", "primaire")]),
    4: ("lancement_a_approuver", "Lancement à approuver", [
        action("approuver_lancement", "Approuver le lancement", "primaire"),
        action("refuser_lancement", "Refuser le lancement", "danger", commentaire_requis=True)]),
    5: ("bat_a_preparer", "BAT à préparer", [action("envoyer_bat", "Envoyer le BAT", "primaire")]),
    6: ("bat_client", "BAT chez le client", [
        action("valider_bat", "BAT signé", "primaire"),
        action("corriger_bat", "Corrections du client", "secondaire", commentaire_requis=True),
        action("sans_bat", "Sans BAT", "secondaire", commentaire_requis=True)]),
    7: ("brief", "Brief d’impression", [action("envoyer_brief", "Envoyer le brief", "primaire")]),
    8: ("brief_a_approuver", "Brief à approuver", [
        action("approuver_brief", "Approuver le brief", "primaire"),
        action("renvoyer_brief", "Renvoyer le brief", "secondaire", commentaire_requis=True),
        action("refuser_brief", "Refuser le brief", "danger", commentaire_requis=True)]),
    9: ("impression", "Impression", [action("demarrer_impression", "Démarrer l’impression", "primaire")]),
    10: ("finition", "Finition", [action("terminer_finition", "Finition terminée", "primaire")]),
    11: ("livraison_pose", "Livraison ou pose", [action("livrer", "Livrer", "primaire")]),
    12: ("a_facturer", "À facturer", [
        action("facturer", "Facturer", "primaire",
               champs=["facture_numero", "facture_date", "facture_montant_ht"])]),
    13: ("cloture", "Clôturé", []),
}

# The step of each status.
NUMEROS = {statut: numero for numero, (statut, _, _) in ETAPES.items()}
NUMEROS.update({"pose_en_cours": 11})


def placer(travail, numero):
    """Puts the job at a step: its number, status, label and the actions offered there; a job
    with an installation is installed rather than delivered."""
    statut, libelle, actions = ETAPES[numero]
    travail["numero_etape"] = numero
    travail["statut"] = statut
    travail["statut_libelle"] = libelle
    actions = [copy.deepcopy(a) for a in actions]
    if numero == 11 and travail.get("pose_requise"):
        actions = [action("demarrer_pose", "Démarrer la pose", "primaire")]
    travail["actions"] = actions


def maintenant():
    """The local time now, on the day the test program fixed for its run (TENZAL_AUJOURDHUI) when
    it gave one, so that a run across midnight stamps what the test expects."""
    m = datetime.datetime.now().astimezone()
    fixe = os.environ.get("TENZAL_AUJOURDHUI")
    if fixe:
        jour = datetime.date.fromisoformat(fixe)
        m = m.replace(year=jour.year, month=jour.month, day=jour.day)
    return m
