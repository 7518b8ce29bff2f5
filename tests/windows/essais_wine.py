#!/usr/bin/env python3
"""Tests of the Windows deliverables, run from Linux: Tenzal.exe under Wine with Xvfb.

EssaisHote: Tenzal.exe over a stand-in engine library that writes down what it is given.
EssaisRessources: the executable's resources, read from Linux with wrestool.
EssaisApplication: Tenzal.exe with the real data\\app.so against the local test server, with a
screenshot of the window.
EssaisPaquet: the zip package unzipped into a folder with spaces and accents, a login with the
demo account up to the home screen, with a screenshot.

    essais_wine.py --construction build/windows --serveur tests/serveur/serveur.py [Essais...]
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import xml.etree.ElementTree as ET
import zipfile

ARGS = None
ENV = None  # environment of every Wine command
XVFB = None

TEXTE_ECHEC = ("Tenzal n'a pas pu démarrer l'affichage (carte graphique ou DirectX).\\n"
               "Mettez à jour Windows et le pilote de la carte graphique, puis réessayez.")
PLUGINS = ["LecteurAudioPlugin", "SelecteurFichiersPlugin", "NuageCorePlugin", "StockageSecurisePlugin",
           "EnregistreurAudioPlugin", "PartagePlugin", "LanceurUrlPlugin"]
THEME = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"


def chemin_windows(chemin):
    return "Z:" + os.path.abspath(chemin).replace("/", "\\")


def wine(*args, env=None, timeout=60, **kw):
    return subprocess.run(["wine", *args], env={**ENV, **(env or {})}, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=timeout, **kw)


def reg(*args):
    wine("reg", *args, "/f")


def regler_theme(valeur):
    if valeur is None:
        reg("delete", THEME, "/v", "AppsUseLightTheme")
    else:
        reg("add", THEME, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", str(valeur))


def demarrer_environnement():
    """Xvfb on a display of its own, and a Wine prefix inside the build folder."""
    global ENV, XVFB
    lecture, ecriture = os.pipe()
    XVFB = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "2560x1600x24", "-nolisten", "tcp"],
                            pass_fds=(ecriture,), stderr=subprocess.DEVNULL)
    os.close(ecriture)
    numero = b""
    while not numero.endswith(b"\n"):
        bloc = os.read(lecture, 16)
        if not bloc:
            raise RuntimeError("Xvfb n'a pas démarré")
        numero += bloc
    os.close(lecture)
    prefixe = os.path.join(ARGS.construction, "wine")
    ENV = {**os.environ, "DISPLAY": ":" + numero.decode().strip(), "WINEPREFIX": prefixe, "WINEARCH": "win64",
           "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "LC_ALL": "C.UTF-8"}
    for v in ("TZ_SUBST_JOURNAL", "QT_QPA_PLATFORM"):
        ENV.pop(v, None)
    if not os.path.exists(os.path.join(prefixe, "system.reg")):
        subprocess.run(["wineboot", "-i"], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
        subprocess.run(["wineserver", "-w"], env=ENV, timeout=240)
    # Windows 10 unless a test says otherwise.
    reg("add", r"HKCU\Software\Wine", "/v", "Version", "/d", "win10")
    # Without a window manager, Wine draws the frames and maximises the windows itself.
    reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N")
    reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated", "/d", "N")


def arreter_environnement():
    if ENV:
        subprocess.run(["wineserver", "-k"], env=ENV, stderr=subprocess.DEVNULL)
    if XVFB:
        XVFB.terminate()
        XVFB.wait(10)


def sonde(*args, timeout=60):
    exe = os.path.join(ARGS.construction, "tests", "windows", "substitut", "sonde.exe")
    r = wine(exe, *args, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace")


class Dossier:
    """Tenzal.exe in a folder of its own, with the stand-in engine (and dwmapi) or the real data."""

    def __init__(self, reel=False, dwm=True, app=True):
        self.dossier = tempfile.mkdtemp(prefix="tenzal-wine-")
        self.journal = os.path.join(self.dossier, "journal.txt")
        shutil.copy(os.path.join(ARGS.construction, "Tenzal.exe"), self.dossier)
        substitut = os.path.join(ARGS.construction, "tests", "windows", "substitut")
        if reel:
            shutil.copytree(os.path.join(ARGS.construction, "data"), os.path.join(self.dossier, "data"))
        else:
            os.makedirs(os.path.join(self.dossier, "data"))
            if app:
                shutil.copy(os.path.join(substitut, "app.so"), os.path.join(self.dossier, "data"))
        if dwm:
            shutil.copy(os.path.join(substitut, "dwmapi.dll"), self.dossier)
        self.ailleurs = os.path.join(self.dossier, "ailleurs")
        os.makedirs(self.ailleurs)

    def lancer(self, *arguments, env=None):
        """Starts Tenzal.exe from another folder than its own."""
        e = {**ENV, "TZ_SUBST_JOURNAL": self.journal, "WINEDLLOVERRIDES": "mscoree,mshtml=;dwmapi=n,b"}
        e.update(env or {})
        return subprocess.Popen(["wine", os.path.join(self.dossier, "Tenzal.exe"), *arguments], env=e,
                                cwd=self.ailleurs, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def executer(self, *arguments, env=None, timeout=60):
        p = self.lancer(*arguments, env=env)
        try:
            return p.wait(timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            raise

    def lignes(self):
        if not os.path.exists(self.journal):
            return []
        with open(self.journal, encoding="utf-8") as f:
            return [l.rstrip("\n") for l in f]

    def valeur(self, prefixe):
        for l in self.lignes():
            if l.startswith(prefixe):
                return l[len(prefixe):]
        return None

    def effacer(self):
        shutil.rmtree(self.dossier, ignore_errors=True)


def rect(ligne):
    m = re.search(r"rect=(-?\d+),(-?\d+),(\d+),(\d+) visible=(\d) zoom=(\d)", ligne or "")
    return tuple(int(x) for x in m.groups()) if m else None


class EssaisHote(unittest.TestCase):
    def setUp(self):
        regler_theme(None)
        self.d = Dossier()

    def tearDown(self):
        self.d.effacer()
        regler_theme(None)

    def test_fin_avec_un_fil_arrete_dans_sa_sortie(self):
        # The system stops the other threads before the libraries' detach calls; one stopped inside
        # the threads library's exit keeps that library's key lock. The process still ends, with
        # its code.
        code = self.d.executer(env={"TZ_SUBST_FERMER": "1", "TZ_SUBST_FIL": "bloque"}, timeout=30)
        self.assertEqual(code, 0, self.d.lignes())
        self.assertIn("fil bloque", self.d.lignes())

    def test_demarrage_description_plugins_et_fermeture(self):
        code = self.d.executer("un", "deux mots", "été", env={"TZ_SUBST_FERMER": "1"})
        self.assertEqual(code, 0, self.d.lignes())
        base = chemin_windows(self.d.dossier) + "\\data"
        v = self.d.valeur
        self.assertEqual(v("assets="), base + "\\assets")
        self.assertEqual(v("icu="), base + "\\icudtl.dat")
        self.assertEqual(v("app="), base + "\\app.so")
        self.assertEqual(v("courant="), chemin_windows(self.d.ailleurs))
        self.assertEqual(v("entree="), "[]")
        self.assertEqual(v("arguments="), "3")
        self.assertEqual([v("argument 0="), v("argument 1="), v("argument 2=")], ["[un]", "[deux mots]", "[été]"])
        self.assertEqual(v("reglages="), "0,0,0,0,0")

        lignes = self.d.lignes()
        # Created hidden at (40, 40), 1280 x 800; the view gets the client area.
        self.assertEqual(rect(v("hote ")), (40, 40, 1280, 800, 0, 0))
        largeur, hauteur = map(int, re.match(r"largeur=(\d+) hauteur=(\d+)", v("creer ")).groups())
        self.assertTrue(1200 < largeur <= 1280 and 700 < hauteur < 800, (largeur, hauteur))

        # The seven plug-ins once each, in order, before the view is embedded.
        registraires = [l.split()[1] for l in lignes if l.startswith("registraire ")]
        self.assertEqual(registraires, PLUGINS)
        self.assertTrue(all(l.endswith("parent=attente") for l in lignes if l.startswith("registraire ")))
        canaux = [l.split()[1] for l in lignes if l.startswith("canal ")]
        self.assertEqual(canaux, [p for p in PLUGINS if p != "NuageCorePlugin"])
        ordre = [l.split()[0] for l in lignes]
        self.assertLess(max(i for i, m in enumerate(ordre) if m == "registraire"), ordre.index("fenetre"))
        self.assertEqual(v("apres_image "), "parent=hote")
        self.assertLess(ordre.index("apres_image"), ordre.index("redessiner"))

        # Hidden until the first frame, then maximised.
        self.assertEqual(rect(v("image avant "))[4:], (0, 0))
        self.assertEqual(rect(v("image apres "))[4:], (1, 1))
        # Minimum size, font reload, the view following the client area.
        self.assertEqual(v("minmax "), "x=900 y=600")
        self.assertIn("message WM_FONTCHANGE", lignes)
        self.assertEqual(lignes.count("polices"), 1)
        self.assertEqual(rect(v("dpi_change "))[:4], (100, 80, 1500, 1000))
        self.assertEqual(rect(v("reduite "))[2:4], (900, 600))
        # The view gets the keyboard focus once it is in the window.
        self.assertEqual(v("focus "), "parent=hote")
        contenu = re.match(r"largeur=(\d+) hauteur=(\d+) client=(\d+),(\d+)", v("contenu ")).groups()
        self.assertEqual(contenu[:2], contenu[2:])
        # No console under Wine without a debugger; the engine is released at the close.
        self.assertNotIn("sorties", lignes)
        self.assertEqual(lignes[-1], "detruire")

    def test_sans_argument(self):
        self.assertEqual(self.d.executer(env={"TZ_SUBST_FERMER": "1"}), 0)
        self.assertEqual(self.d.valeur("arguments="), "0")

    def test_geometrie_selon_dpi(self):
        # DPI: creation rectangle, minimum tracking size.
        cas = {96: ((40, 40, 1280, 800), "x=900 y=600", (900, 600)),
               120: ((50, 50, 1600, 1000), "x=1125 y=750", (1125, 750)),
               144: ((60, 60, 1920, 1200), "x=1350 y=900", (1350, 900))}
        for dpi, (creation, minimum, reduite) in cas.items():
            with self.subTest(dpi=dpi):
                d = Dossier()
                try:
                    self.assertEqual(d.executer(env={"TZ_SUBST_FERMER": "1", "TZ_SUBST_DPI": str(dpi)}), 0)
                    self.assertEqual(rect(d.valeur("hote "))[:4], creation)
                    self.assertEqual(d.valeur("minmax "), minimum)
                    self.assertEqual(rect(d.valeur("reduite "))[2:4], reduite)
                    self.assertEqual(rect(d.valeur("image apres "))[4:], (1, 1))
                finally:
                    d.effacer()

    def test_barre_de_titre_selon_le_theme(self):
        cas = [(0, ["dwm attribut=20 valeur=1 taille=4"]), (1, ["dwm attribut=20 valeur=0 taille=4"]), (None, [])]
        for clair, attendu in cas:
            with self.subTest(AppsUseLightTheme=clair):
                regler_theme(clair)
                d = Dossier()
                try:
                    self.assertEqual(d.executer(env={"TZ_SUBST_FERMER": "1"}), 0)
                    self.assertEqual([l for l in d.lignes() if l.startswith("dwm ")], attendu)
                finally:
                    d.effacer()

    def test_changement_de_theme_pendant_l_execution(self):
        regler_theme(0)
        self.assertEqual(self.d.executer(env={"TZ_SUBST_FERMER": "1", "TZ_SUBST_BASCULE": "1"}), 0)
        self.assertEqual([l for l in self.d.lignes() if l.startswith("dwm ")],
                         ["dwm attribut=20 valeur=1 taille=4", "dwm attribut=20 valeur=0 taille=4"])

    def test_version_de_windows(self):
        cle = r"HKCU\Software\Wine\AppDefaults\Tenzal.exe"
        try:
            for version, reglages in (("win81", "0,0,0,2,0"), ("win10", "0,0,0,0,0")):
                with self.subTest(version=version):
                    reg("add", cle, "/v", "Version", "/d", version)
                    d = Dossier()
                    try:
                        self.assertEqual(d.executer(env={"TZ_SUBST_FERMER": "1"}), 0)
                        self.assertEqual(d.valeur("reglages="), reglages)
                    finally:
                        d.effacer()
        finally:
            reg("delete", cle)

    def test_echec_du_moteur(self):
        # The engine or its view missing, or no engine library at all: the message, then 1.
        for cas in ("vue", "moteur", "sans_bibliotheque"):
            with self.subTest(cas=cas):
                d = Dossier(app=cas != "sans_bibliotheque")
                try:
                    p = d.lancer(env={"TZ_SUBST_ECHEC": cas})
                    code_sonde, sortie = sonde("boite", "30000")
                    self.assertEqual(code_sonde, 0, sortie)
                    self.assertIn("titre=Tenzal\n", sortie)
                    self.assertIn("texte=" + TEXTE_ECHEC + "\n", sortie)
                    self.assertIn("icone=1\n", sortie)
                    self.assertEqual(p.wait(30), 1)
                    lignes = d.lignes()
                    self.assertFalse([l for l in lignes if l.startswith("registraire")])
                    if cas != "sans_bibliotheque":
                        self.assertEqual(lignes[-1], "detruire")
                finally:
                    d.effacer()

    def test_premiere_image_qui_ne_vient_pas(self):
        self.assertEqual(self.d.executer(env={"TZ_SUBST_FERMER": "1", "TZ_SUBST_IMAGE": "non"}), 0)
        self.assertEqual(rect(self.d.valeur("sans_image tot "))[4:], (0, 0))
        self.assertEqual(rect(self.d.valeur("sans_image tard "))[4:], (1, 1))

    def test_message_traite_par_le_moteur(self):
        env = {"TZ_SUBST_FERMER": "1", "TZ_SUBST_MESSAGE": "0x8123=42"}
        self.assertEqual(self.d.executer(env=env), 0)
        self.assertIn("message traite 0x8123", self.d.lignes())
        self.assertEqual(self.d.valeur("message_traite "), "resultat=42")


def ressource(type_, nom):
    exe = os.path.join(ARGS.construction, "Tenzal.exe")
    r = subprocess.run(["wrestool", "-x", "--raw", f"--type={type_}", f"--name={nom}", exe], stdout=subprocess.PIPE,
                       check=True)
    return r.stdout


def lire_version(octets):
    """VS_VERSIONINFO: the fixed version and the strings of StringFileInfo."""
    chaines = {}

    def bloc(pos):
        longueur, longueur_valeur, type_ = struct.unpack_from("<HHH", octets, pos)
        fin_cle = pos + 6
        while octets[fin_cle:fin_cle + 2] != b"\0\0":
            fin_cle += 2
        cle = octets[pos + 6:fin_cle].decode("utf-16-le")
        valeur = (fin_cle + 2 + 3) & ~3
        taille_valeur = longueur_valeur * (2 if type_ == 1 else 1)
        if type_ == 1 and longueur_valeur:
            chaines[cle] = octets[valeur:valeur + taille_valeur].decode("utf-16-le").rstrip("\0")
        enfant = (valeur + taille_valeur + 3) & ~3
        while enfant < pos + longueur:
            enfant = (bloc(enfant) + 3) & ~3
        return pos + longueur

    bloc(0)
    debut = octets.find(struct.pack("<I", 0xFEEF04BD))
    fixe = struct.unpack_from("<IIIII", octets, debut)
    return fixe, chaines


class EssaisRessources(unittest.TestCase):
    def test_version(self):
        fixe, chaines = lire_version(ressource(16, 1))
        self.assertEqual((fixe[2], fixe[3]), ((1 << 16) | 28, (0 << 16) | 50))  # 1.28.0.50
        for cle in ("CompanyName", "FileDescription", "InternalName", "ProductName"):
            self.assertEqual(chaines.get(cle), "Tenzal", cle)
        self.assertEqual(chaines.get("OriginalFilename"), "Tenzal.exe")
        self.assertEqual(chaines.get("FileVersion"), "1.28.0+50")
        self.assertEqual(chaines.get("ProductVersion"), "1.28.0+50")
        self.assertTrue(chaines.get("LegalCopyright"))

    def test_manifeste(self):
        racine = ET.fromstring(ressource(24, 1))
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "ws": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
              "c": "urn:schemas-microsoft-com:compatibility.v1"}
        dpi = racine.find("v3:application/v3:windowsSettings/ws:dpiAwareness", ns)
        self.assertEqual(dpi.text, "PerMonitorV2")
        systemes = [e.get("Id") for e in racine.findall("c:compatibility/c:application/c:supportedOS", ns)]
        self.assertEqual(systemes, ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"])  # Windows 10
        niveau = racine.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual((niveau.get("level"), niveau.get("uiAccess")), ("asInvoker", "false"))

    def test_icone(self):
        groupe = ressource(14, 101)
        _, type_, nombre = struct.unpack_from("<HHH", groupe, 0)
        self.assertEqual((type_, nombre), (1, 7))
        tailles, profondeurs = [], []
        for i in range(nombre):
            largeur, hauteur, _, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", groupe, 6 + 14 * i)
            tailles.append((largeur or 256, hauteur or 256))
            profondeurs.append(bits)
        self.assertEqual(sorted(tailles), [(n, n) for n in (16, 24, 32, 48, 64, 128, 256)])
        self.assertEqual(profondeurs, [32] * 7)


class EssaisApplication(unittest.TestCase):
    """The real pairing: Tenzal.exe loads data\\app.so beside it."""

    def setUp(self):
        regler_theme(None)
        self.serveur = None

    def tearDown(self):
        if self.serveur:
            self.serveur.terminate()
            self.serveur.wait(10)
            self.serveur.stdout.close()

    def demarrer_serveur(self):
        """A free port, handed to the demo build through TENZAL_PORT_DEMO; the environment to run it in."""
        self.serveur = subprocess.Popen([sys.executable, ARGS.serveur, "--port", str(ARGS.port)],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ligne = self.serveur.stdout.readline()
        self.assertTrue(ligne.startswith("PORT "), f"le serveur de test n'écoute pas : {ligne!r}")
        self.port = ligne.split()[1]
        return {"TENZAL_PORT_DEMO": self.port}

    def test_fenetre_de_l_application(self):
        env = self.demarrer_serveur()
        d = Dossier(reel=True, dwm=False)
        try:
            p = d.lancer(env=env)
            code, etat = sonde("attendre", "60000", timeout=90)
            self.assertEqual(code, 0, etat)
            self.assertIn("titre=Tenzal", etat)
            self.assertIn("visible=1 zoom=1", etat)
            self.assertIn("classe=TENZAL_VUE", etat)
            time.sleep(2)  # the first screen settles
            image = os.path.join(ARGS.construction, "essais", "ecran-application.png")
            os.makedirs(os.path.dirname(image), exist_ok=True)
            subprocess.run(["import", "-display", ENV["DISPLAY"], "-window", "root", image], check=True)
            couleurs = subprocess.run(["convert", image, "-format", "%k", "info:"], stdout=subprocess.PIPE,
                                      text=True, check=True).stdout.strip()
            self.assertGreater(int(couleurs), 10, "l'écran est uni")
            print(f"\ncapture : {image} ({couleurs} couleurs)", file=sys.stderr)
            self.assertEqual(sonde("fermer")[0], 0)
            self.assertEqual(p.wait(60), 0)
        finally:
            d.effacer()

    def test_affichage_impossible(self):
        # Without Qt's Windows platform plug-in the engine does not start: the message, then 1.
        d = Dossier(reel=True, dwm=False)
        try:
            os.remove(os.path.join(d.dossier, "data", "plugins", "platforms", "qwindows.dll"))
            p = d.lancer()
            code, sortie = sonde("boite", "60000", timeout=90)
            self.assertEqual(code, 0, sortie)
            self.assertIn("texte=" + TEXTE_ECHEC + "\n", sortie)
            self.assertEqual(p.wait(60), 1)
        finally:
            d.effacer()


def mot_de_passe_demo():
    """The demo account's password, as the test server takes it."""
    if os.environ.get("TENZAL_MOT_DE_PASSE_DEMO"):
        return os.environ["TENZAL_MOT_DE_PASSE_DEMO"]
    with open(os.path.join(os.path.dirname(ARGS.serveur), "reglages.json"), encoding="utf-8") as f:
        return json.load(f)["mot_de_passe_demo"]


class EssaisPaquet(unittest.TestCase):
    """The package as a user gets it: Tenzal-<version>-windows.zip unzipped into a folder whose path
    has spaces and accents, started against the local test server, with a real login."""

    def setUp(self):
        regler_theme(None)
        self.serveur = None
        self.dossier = tempfile.mkdtemp(prefix="tenzal-paquet-")

    def tearDown(self):
        EssaisApplication.tearDown(self)
        shutil.rmtree(self.dossier, ignore_errors=True)

    def requetes(self):
        adresse = f"http://127.0.0.1:{self.port}/__test__/requetes"
        with urllib.request.urlopen(adresse, timeout=10) as r:
            return json.load(r)

    def test_bibliotheques_du_paquet(self):
        # data\ is the dependency closure of what is loaded: every library that a file of the
        # package imports is in the package or is the system's, and every library of data\ is
        # imported by another file (the plug-ins, app.so and the toast library are loaded by name).
        paquets = glob.glob(os.path.join(ARGS.construction, "Tenzal-*-windows.zip"))
        self.assertEqual(len(paquets), 1, paquets)
        with zipfile.ZipFile(paquets[0]) as z:
            z.extractall(self.dossier)
        systeme = {n.lower() for n in os.listdir(os.path.join(ARGS.construction, "wine", "drive_c", "windows",
                                                                  "system32"))}
        fichiers = {}
        for racine, _, noms in os.walk(self.dossier):
            for n in noms:
                if n.lower().endswith((".dll", ".so", ".exe")):
                    fichiers[n.lower()] = os.path.join(racine, n)
        importes = set()
        for nom, chemin in fichiers.items():
            sortie = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", chemin], stdout=subprocess.PIPE, text=True,
                                    check=True).stdout
            for dll in re.findall(r"DLL Name: (\S+)", sortie):
                dll = dll.lower()
                importes.add(dll)
                api = dll.startswith(("api-ms-win-", "ext-ms-"))  # the system's API sets
                self.assertTrue(dll in fichiers or dll in systeme or api, f"{nom} importe {dll}, absent du paquet")
        charges_par_nom = {"tenzal.exe", "app.so", "tenzal_toasts.dll"}
        for nom, chemin in fichiers.items():
            if nom in charges_par_nom or os.sep + "plugins" + os.sep in chemin:
                continue
            self.assertTrue(nom in importes, f"{nom} : rien ne l'importe")

    def test_paquet_dezippe_connexion_et_accueil(self):
        paquets = glob.glob(os.path.join(ARGS.construction, "Tenzal-*-windows.zip"))
        self.assertEqual(len(paquets), 1, paquets)
        with zipfile.ZipFile(paquets[0]) as z:
            fichiers = [i for i in z.infolist() if not i.is_dir()]
            noms = [i.filename for i in fichiers]
            print(f"\n{os.path.basename(paquets[0])} : {len(fichiers)} fichiers, "
                  f"{sum(i.file_size for i in fichiers)} octets", file=sys.stderr)
            for i in fichiers:
                print(f"  {i.file_size:>10}  {i.filename}", file=sys.stderr)
            # Tenzal.exe and data\ alone; the application's code under its own name, the toast
            # library and the Windows platform plug-in; nothing that only the tests use.
            self.assertEqual(sorted({n.split("/")[0] for n in noms}), ["Tenzal.exe", "data"])
            for n in ("data/app.so", "data/tenzal_toasts.dll", "data/plugins/platforms/qwindows.dll",
                      # JPEG photos and pictures, and Qt's own texts in French.
                      "data/plugins/imageformats/qjpeg.dll", "data/translations/qtbase_fr.qm"):
                self.assertIn(n, noms)
            self.assertFalse([n for n in noms if re.search(r"Qt6(Test|ShaderTools|Multimedia)|app\.dll$", n)])
            cible = os.path.join(self.dossier, "Mes programmes", "Tenzal été à l’atelier")
            z.extractall(cible)

        env = dict(ENV, **EssaisApplication.demarrer_serveur(self))
        ailleurs = os.path.join(self.dossier, "ailleurs")
        os.makedirs(ailleurs)
        p = subprocess.Popen(["wine", os.path.join(cible, "Tenzal.exe")], env=env, cwd=ailleurs,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            code, etat = sonde("attendre", "60000", timeout=90)
            self.assertEqual(code, 0, etat)
            time.sleep(3)  # the login screen settles and takes the keyboard
            self.assertEqual(sonde("saisir", "demo\\n" + mot_de_passe_demo() + "\\n")[0], 0)
            # Logged in: the home screen's first poll of the notifications, with the session's token.
            limite = time.monotonic() + 60
            accueil = []
            while time.monotonic() < limite and not accueil:
                time.sleep(0.5)
                accueil = [r for r in self.requetes() if r["methode"] == "GET" and
                           r["chemin"].startswith("/api/v1/notifications/") and
                           any(k.lower() == "authorization" and v.startswith("Bearer ") for k, v in r["entetes"])]
            self.assertTrue(accueil, [r["chemin"] for r in self.requetes()])
            connexions = [r for r in self.requetes() if r["chemin"].startswith("/api/v1/auth/connexion/")]
            self.assertEqual(len(connexions), 1)
            time.sleep(3)  # the home screen settles
            self.assertIsNone(p.poll(), "Tenzal.exe s'est arrêté après la connexion")
            image = os.path.join(ARGS.construction, "essais", "ecran-paquet-accueil.png")
            os.makedirs(os.path.dirname(image), exist_ok=True)
            subprocess.run(["import", "-display", ENV["DISPLAY"], "-window", "root", image], check=True)
            print(f"capture : {image}", file=sys.stderr)
            self.assertEqual(sonde("fermer")[0], 0)
            self.assertEqual(p.wait(60), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--construction", required=True)
    p.add_argument("--serveur", required=True)
    p.add_argument("--port", type=int, default=0, help="the test server's port (0: a free one)")
    ARGS, reste = p.parse_known_args()
    ARGS.construction = os.path.abspath(ARGS.construction)
    demarrer_environnement()
    try:
        programme = unittest.main(argv=[sys.argv[0], "-v", *reste], exit=False)
    finally:
        arreter_environnement()
    sys.exit(0 if programme.result.wasSuccessful() else 1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
