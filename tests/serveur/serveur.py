#!/usr/bin/env python3
"""Local test server of the Tenzal API, on 127.0.0.1 only.

Two uses in one process:
- scripted answers for the HTTP client's tests: POST /__test__/script queues answers (status,
  headers, body, a delay before the headers, a body that stalls; "repeter" keeps an answer for every
  request of its path; "requete" names the query it answers; "fermer" closes without answering;
  "traiter" lets the fixtures answer and change their state, then withholds their answer: closed,
  sent after "delai", or replaced by the scripted one when it has a "statut"), GET /__test__/requetes
  gives every request received, in order, with its headers in the order they came, and GET
  /__test__/envoyees the scripted answers sent whole so far and those still waiting for their request;
- fixture answers for the screens and the demo: API paths answered from the JSON files under
  donnees/, with a little state (a login that issues a token, created, changed and deleted objects).

Prints "PORT <n>" on its first line once it listens.
"""

import argparse
import base64
import copy
import importlib.util
import io
import json
import os
import re
import secrets
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

ICI = os.path.dirname(os.path.abspath(__file__))
API = "/api/v1/"


def charger_zones():
    """The answers of each area of the API, as the real server gives them: every module of zones/
    lists ROUTES, tuples (verb, path pattern without /api/v1/, function). The function takes the
    context, the match and the request's JSON body, and answers (status, body), or None to leave
    the request to the generic fixture rules."""
    routes = []
    dossier = os.path.join(ICI, "zones")
    if dossier not in sys.path:
        sys.path.insert(0, dossier)  # for the zones' shared helpers (_commun)
    if os.path.isdir(dossier):
        for nom in sorted(os.listdir(dossier)):
            if not nom.endswith(".py") or nom.startswith("_"):
                continue
            chargeur = importlib.util.spec_from_file_location(f"zones_{nom[:-3]}", os.path.join(dossier, nom))
            module = importlib.util.module_from_spec(chargeur)
            chargeur.loader.exec_module(module)
            for methode, motif, fonction in getattr(module, "ROUTES", []):
                routes.append((methode, re.compile(motif), fonction))
    return routes


ZONES = charger_zones()


class Contexte:
    """What a zone's function sees of one request; called with the state's lock held."""

    def __init__(self, etat, compte, methode, chemin, requete, corps_brut):
        self.etat = etat
        self.compte = compte
        self.methode = methode
        self.chemin = chemin
        self.requete = {k: v[-1] for k, v in parse_qs(requete, keep_blank_values=True).items()}
        self.corps_brut = corps_brut

    @property
    def donnees(self):
        return self.etat.donnees

    def nouvel_id(self):
        self.etat.prochain_id += 1
        return self.etat.prochain_id

    def utilisateur(self):
        return self.compte["utilisateur"] if self.compte else None


class Etat:
    """Everything the server remembers; guarded by one lock."""

    def __init__(self, dossier):
        self.verrou = threading.Lock()
        self.dossier = dossier
        self.reinitialiser()

    def reinitialiser(self):
        self.script = []
        self.requetes = []
        self.envoyees = []  # the scripted answers sent whole, in the order they ended
        self.en_cours = 0  # scripted answers being sent
        self.jetons = {}  # token -> account identifier
        self.donnees = {}  # API path (without /api/v1/) -> JSON value
        self.prochain_id = 100000
        self.comptes = []
        if self.dossier and os.path.isdir(self.dossier):
            for racine, _, fichiers in os.walk(self.dossier):
                # "X.json" before its "X+suffix.json" files, so that their items come after its own.
                for nom in sorted(fichiers, key=lambda n: (n.partition("+")[0].removesuffix(".json"), "+" in n, n)):
                    if not nom.endswith(".json"):
                        continue
                    chemin = os.path.join(racine, nom)
                    relatif = os.path.relpath(chemin, self.dossier)[: -len(".json")]
                    with open(chemin, encoding="utf-8") as f:
                        valeur = json.load(f)
                    # "travaux+flux.json" adds its items to the list of "travaux.json", so
                    # that each area keeps its fixtures in a file of its own.
                    relatif, _, _ = relatif.partition("+")
                    if relatif == "_comptes":
                        self.comptes.extend(valeur)
                        continue
                    cle = relatif.replace(os.sep, "/") + "/"
                    deja = self.donnees.get(cle)
                    if isinstance(deja, dict) and isinstance(deja.get("results"), list):
                        deja = deja["results"]  # a list answer given as {"results": [...]}
                    if isinstance(valeur, list) and isinstance(deja, list):
                        deja.extend(valeur)
                    else:
                        self.donnees[cle] = valeur


def mot_de_passe_demo():
    mdp = os.environ.get("TENZAL_MOT_DE_PASSE_DEMO")
    if mdp:
        return mdp
    try:
        with open(os.path.join(ICI, "reglages.json"), encoding="utf-8") as f:
            return json.load(f).get("mot_de_passe_demo")
    except OSError:
        return None


def _meme_requete(attendue, requete):
    """A scripted answer's "requete": absent for any query; a text is a pattern the whole query
    string matches; an object lists parameters that must have those values (null: absent)."""
    if attendue is None:
        return True
    if isinstance(attendue, str):
        return re.fullmatch(attendue, requete) is not None
    valeurs = {k: v[-1] for k, v in parse_qs(requete, keep_blank_values=True).items()}
    return all(valeurs.get(k) == v for k, v in attendue.items())


class Gestionnaire(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TenzalTest/1"

    def log_message(self, *args):
        pass

    # --- plumbing ---

    def _lire_corps(self):
        longueur = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(longueur) if longueur else b""

    def _envoyer(self, statut, corps=b"", type_contenu="application/json", entetes=()):
        if isinstance(corps, (dict, list)):
            corps = json.dumps(corps, ensure_ascii=False).encode("utf-8")
        elif isinstance(corps, str):
            corps = corps.encode("utf-8")
        self.send_response(statut)
        deja = {k.lower() for k, _ in entetes}
        for k, v in entetes:
            self.send_header(k, v)
        if corps and "content-type" not in deja and type_contenu:
            self.send_header("Content-Type", type_contenu)
        if "content-length" not in deja:
            self.send_header("Content-Length", str(len(corps)))
        self.end_headers()
        if corps and self.command != "HEAD":
            self.wfile.write(corps)

    def _traiter(self):
        corps = self._lire_corps()
        url = urlsplit(self.path)
        etat = self.server.etat
        if url.path.startswith("/__test__/"):
            return self._controle(url.path, corps)
        with etat.verrou:
            etat.requetes.append({
                "methode": self.command,
                "chemin": self.path,
                "entetes": [[k, v] for k, v in self.headers.items()],
                "corps": base64.b64encode(corps).decode("ascii"),
            })
            reponse = None
            for i, r in enumerate(etat.script):
                motif = r.get("chemin")
                if (motif is None or re.fullmatch(motif, url.path)) and _meme_requete(r.get("requete"), url.query):
                    reponse = r if r.get("repeter") else etat.script.pop(i)
                    break
            if reponse is not None:
                etat.en_cours += 1
        if reponse is not None:
            try:
                if reponse.get("traiter"):
                    return self._retenir(url, corps, reponse)
                return self._scriptee(reponse)
            finally:
                try:
                    self.wfile.flush()
                except OSError:
                    pass
                with etat.verrou:
                    etat.en_cours -= 1
                    etat.envoyees.append({"chemin": self.path, "statut": reponse.get("statut", 200),
                                          "moment": time.time()})
        return self._fixture(url, corps)

    def _retenir(self, url, corps, reponse):
        # The fixture answers (and keeps what it changed), but the answer is withheld: the
        # connection closes, or the answer comes after "delai" ms.
        vrai, self.wfile = self.wfile, io.BytesIO()
        try:
            self._fixture(url, corps)
        finally:
            retenue, self.wfile = self.wfile.getvalue(), vrai
        if reponse.get("fermer"):
            self.close_connection = True
            return
        time.sleep(reponse.get("delai", 0) / 1000.0)
        if "statut" in reponse:
            # Another answer than the fixtures' (an unreadable success, say).
            r = {k: v for k, v in reponse.items() if k not in ("delai", "traiter")}
            return self._scriptee(r)
        try:
            self.wfile.write(retenue)
        except OSError:
            self.close_connection = True  # the client gave up first
        return

    def _scriptee(self, r):
        time.sleep(r.get("delai", 0) / 1000.0)
        if r.get("fermer"):
            # The request was read; the connection closes without any answer.
            self.close_connection = True
            return
        if "corps_b64" in r:
            corps = base64.b64decode(r["corps_b64"])
        elif "json" in r:
            corps = json.dumps(r["json"], ensure_ascii=False).encode("utf-8")
        else:
            corps = r.get("corps", "").encode("utf-8")
        entetes = [tuple(e) for e in r.get("entetes", [])]
        statut = r.get("statut", 200)
        goutte = r.get("goutte")
        if goutte:
            # Headers, then the body `octets` bytes at a time, `ms` apart.
            self.send_response(statut)
            self.send_header("Content-Length", str(len(corps)))
            self.end_headers()
            for i in range(0, len(corps), goutte["octets"]):
                self.wfile.write(corps[i:i + goutte["octets"]])
                self.wfile.flush()
                time.sleep(goutte["ms"] / 1000.0)
            return
        bloquer = r.get("bloquer_corps", 0)
        if bloquer:
            # Headers, half the body, then nothing for `bloquer` ms.
            self.send_response(statut)
            for k, v in entetes:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(corps) * 2 + 10))
            self.end_headers()
            self.wfile.write(corps)
            self.wfile.flush()
            time.sleep(bloquer / 1000.0)
            self.close_connection = True
            return
        self._envoyer(statut, corps, type_contenu=r.get("type", "application/json"), entetes=entetes)

    def _controle(self, chemin, corps):
        etat = self.server.etat
        with etat.verrou:
            if chemin == "/__test__/script":
                etat.script.extend(json.loads(corps or b"[]"))
                return self._envoyer(200, {"ok": True})
            if chemin == "/__test__/requetes":
                return self._envoyer(200, etat.requetes)
            if chemin == "/__test__/envoyees":
                attente = sum(1 for r in etat.script if not r.get("repeter"))
                return self._envoyer(200, {"envoyees": etat.envoyees, "en_cours": etat.en_cours,
                                           "en_attente": attente})
            if chemin == "/__test__/reinitialiser":
                etat.reinitialiser()
                return self._envoyer(200, {"ok": True})
            if chemin == "/__test__/donnees":
                # Replaces or adds fixture values: {"travaux/": [...], ...}
                etat.donnees.update(json.loads(corps or b"{}"))
                return self._envoyer(200, {"ok": True})
        return self._envoyer(404, {"detail": "Contrôle inconnu."})

    # --- fixture mode ---

    def _compte(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer "):
            return None
        return self.server.etat.jetons.get(auth[len("Bearer "):])

    def _fixture(self, url, corps):
        etat = self.server.etat
        if not url.path.startswith(API):
            return self._envoyer(404, {"detail": "Introuvable."})
        chemin = url.path[len(API):]
        multipart = self.headers.get("Content-Type", "").startswith("multipart/")
        try:
            donnees = json.loads(corps) if corps and not multipart else {}
        except ValueError:
            return self._envoyer(400, {"detail": "JSON invalide."})
        with etat.verrou:
            if chemin == "auth/connexion/" and self.command == "POST":
                return self._connexion(donnees)
            compte = self._compte()
            if compte is None:
                return self._envoyer(401, {"detail": "Non authentifié."})
            if chemin == "moi/" and self.command == "GET":
                return self._envoyer(200, compte["utilisateur"])
            if chemin == "auth/deconnexion/" and self.command == "POST":
                jeton = self.headers.get("Authorization", "")[len("Bearer "):]
                etat.jetons.pop(jeton, None)
                return self._envoyer(200, {})
            if chemin == "moi/mot-de-passe/" and self.command == "POST":
                if donnees.get("actuel") != compte.get("mot_de_passe", mot_de_passe_demo()):
                    return self._envoyer(400, {"detail": "Mot de passe actuel incorrect."})
                compte["mot_de_passe"] = donnees.get("nouveau")
                compte["utilisateur"]["doit_changer_mot_de_passe"] = False
                return self._envoyer(200, {})
            return self._ressource(chemin, donnees, url.query, corps)

    def _connexion(self, donnees):
        etat = self.server.etat
        for compte in etat.comptes:
            if compte.get("identifiant") != donnees.get("identifiant"):
                continue
            attendu = compte.get("mot_de_passe", mot_de_passe_demo())
            if attendu and donnees.get("mot_de_passe") == attendu:
                jeton = secrets.token_urlsafe(24)
                etat.jetons[jeton] = compte
                return self._envoyer(200, {"jeton": jeton, "utilisateur": compte["utilisateur"]})
        return self._envoyer(400, {"detail": "Identifiant ou mot de passe incorrect."})

    def _ressource(self, chemin, donnees, requete="", corps_brut=b""):
        etat = self.server.etat
        methode = self.command
        cle = f"{methode} {chemin}"
        if cle in etat.donnees:  # a fixed answer for one verb: "POST travaux/12/transition/"
            return self._envoyer(200, etat.donnees[cle])
        contexte = None
        for verbe, motif, fonction in ZONES:
            if verbe != methode:
                continue
            m = motif.fullmatch(chemin)
            if not m:
                continue
            if contexte is None:
                contexte = Contexte(etat, self._compte(), methode, chemin, requete, corps_brut)
            reponse = fonction(contexte, m, donnees)
            if reponse is not None:
                statut, corps = reponse[0], reponse[1]
                type_contenu = reponse[2] if len(reponse) > 2 else "application/json"
                return self._envoyer(statut, corps, type_contenu=type_contenu)
        m = re.fullmatch(r"(.*/)?([^/]+)/(\d+)/", chemin)
        collection, ident = (f"{m.group(1) or ''}{m.group(2)}/", int(m.group(3))) if m else (None, None)
        if methode == "GET":
            if chemin in etat.donnees:
                return self._envoyer(200, etat.donnees[chemin])
            if collection in etat.donnees and isinstance(etat.donnees[collection], list):
                for item in etat.donnees[collection]:
                    if isinstance(item, dict) and item.get("id") == ident:
                        return self._envoyer(200, item)
            return self._envoyer(404, {"detail": "Introuvable."})
        if methode == "POST":
            liste = etat.donnees.get(chemin)
            if isinstance(liste, list) or liste is None:
                etat.prochain_id += 1
                objet = dict(donnees)
                objet["id"] = etat.prochain_id
                etat.donnees.setdefault(chemin, []).append(objet)
                return self._envoyer(201, objet)
            return self._envoyer(200, liste)
        if methode == "PATCH" and collection:
            for item in etat.donnees.get(collection, []):
                if isinstance(item, dict) and item.get("id") == ident:
                    item.update(donnees)
                    return self._envoyer(200, item)
            return self._envoyer(404, {"detail": "Introuvable."})
        if methode == "DELETE" and collection:
            liste = etat.donnees.get(collection, [])
            avant = len(liste)
            liste[:] = [i for i in liste if not (isinstance(i, dict) and i.get("id") == ident)]
            return self._envoyer(204 if len(liste) < avant else 404,
                                 b"" if len(liste) < avant else {"detail": "Introuvable."})
        return self._envoyer(405, {"detail": "Méthode non permise."})

    do_GET = do_POST = do_PATCH = do_DELETE = do_PUT = _traiter


class Serveur(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that gave up (a time-out under test) is expected; anything else is shown.
        erreur = sys.exc_info()[1]
        if isinstance(erreur, (BrokenPipeError, ConnectionResetError, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--donnees", default=os.path.join(ICI, "donnees"))
    p.add_argument("--certificat")
    p.add_argument("--cle")
    p.add_argument("--surveiller-stdin", action="store_true",
                   help="exit when standard input closes (the test that started us is gone)")
    args = p.parse_args()
    if args.surveiller_stdin:
        def surveiller():
            sys.stdin.read()
            os._exit(0)
        threading.Thread(target=surveiller, daemon=True).start()

    serveur = Serveur(("127.0.0.1", args.port), Gestionnaire)
    serveur.etat = Etat(args.donnees)
    if args.certificat:
        contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexte.load_cert_chain(args.certificat, args.cle)
        serveur.socket = contexte.wrap_socket(serveur.socket, server_side=True)
    print(f"PORT {serveur.server_address[1]}", flush=True)
    try:
        serveur.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
