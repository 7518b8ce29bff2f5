#!/usr/bin/env python3
"""Runs one cross-built Qt Test program under Wine, as ctest does for the Windows side of plateforme/.

The program and a copy of app.so (the variant the test programs link, from essais\\, which exports
every symbol) go into a folder of their own (the toast library is looked for beside app.so, so a
test can put stand-ins there), the other libraries come from data\\ and, for
Qt Test, from tests/windows/bibliotheques through WINEPATH (TZ_DATA names data\\), and the
program runs as a Wine user of its own: its roaming application data
(C:\\users\\<user>\\AppData\\Roaming) and its Unix home (where Wine links the user's Downloads and
Documents) are fresh folders, removed afterwards, so that runs never see
each other's files nor the build's Wine user. The Wine prefix is the one of essais_wine.py.

    lancer_qt.py --construction build/windows --programme build/windows/tests/test_coffre.exe
                 [--substituts DOSSIER] [arguments of the program...]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile


def chemin_windows(chemin):
    return "Z:" + os.path.abspath(chemin).replace("/", "\\")


def preparer_prefixe(env):
    """The build's Wine prefix, created when missing (wineboot takes its time only once)."""
    if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240)
        subprocess.run(["wineserver", "-w"], env=env, timeout=240)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--construction", required=True)
    p.add_argument("--programme", required=True)
    p.add_argument("--substituts", help="stand-in libraries the program may use (TZ_SUBSTITUTS)")
    p.add_argument("--delai", type=int, default=240, help="seconds before the program is stopped")
    args, reste = p.parse_known_args()
    construction = os.path.abspath(args.construction)
    nom = os.path.splitext(os.path.basename(args.programme))[0]

    prefixe = os.path.join(construction, "wine")
    env = {**os.environ, "WINEPREFIX": prefixe, "WINEARCH": "win64", "WINEDEBUG": "-all",
           "WINEDLLOVERRIDES": "mscoree,mshtml=", "LC_ALL": "C.UTF-8",
           # Wine's system zone, with Paris's summer time (the C runtime's TZ follows other rules)
           "TZ": "Europe/Paris"}
    for v in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TZ_SUBST_JOURNAL"):
        env.pop(v, None)
    preparer_prefixe(env)

    # Wine takes the user's name, hence the profile folder, from USER.
    utilisateur = f"tz-{nom}-{os.getpid()}"
    profil = os.path.join(prefixe, "drive_c", "users", utilisateur)
    itinerant = os.path.join(profil, "AppData", "Roaming")
    dossier = tempfile.mkdtemp(prefix=f"tenzal-{nom}-")
    try:
        os.makedirs(itinerant)
        os.makedirs(os.path.join(profil, "AppData", "Local", "Temp"))
        programme = os.path.join(dossier, "programme")
        os.makedirs(programme)
        shutil.copy(args.programme, programme)
        shutil.copy(os.path.join(construction, "essais", "app.so"), programme)
        courant = os.path.join(dossier, "courant")
        os.makedirs(courant)
        # Wine links a new user's Downloads, Documents... to the Unix home: a home of the run's
        # own, so that what a test saves there never lands in the real one.
        maison = os.path.join(dossier, "maison")
        os.makedirs(maison)

        env.update({"USER": utilisateur, "LOGNAME": utilisateur, "HOME": maison,
                    # data\ holds only what the application loads; Qt Test and the like are in
                    # the tests' own folder (tests/windows/CMakeLists.txt).
                    "WINEPATH": chemin_windows(os.path.join(construction, "data")) + ";" +
                                chemin_windows(os.path.join(construction, "tests", "windows", "bibliotheques")),
                    "TZ_DATA": chemin_windows(os.path.join(construction, "data")),
                    # What the test compares the store's folder with.
                    "TZ_APPDATA": f"C:\\users\\{utilisateur}\\AppData\\Roaming"})
        if args.substituts:
            env["TZ_SUBSTITUTS"] = chemin_windows(args.substituts)
        # Without a console, Qt Test writes to the debugger rather than to stdout, and Wine keeps
        # the QT_* variables (QT_FORCE_STDERR_LOGGING) from Windows programs: the log goes to a file.
        # Wine's own output too: the wineserver it starts, which outlives the program by a few
        # seconds (the next program finds it running), must not hold ctest's pipe.
        journal = os.path.join(dossier, "journal.txt")
        commande = ["wine", os.path.join(programme, os.path.basename(args.programme)),
                    "-o", chemin_windows(journal) + ",txt", *reste]
        sortie = open(os.path.join(dossier, "sortie.txt"), "w+b")
        p = subprocess.Popen(commande, env=env, cwd=courant, stdin=subprocess.DEVNULL, stdout=sortie,
                             stderr=subprocess.STDOUT)
        try:
            code = p.wait(args.delai)
        except subprocess.TimeoutExpired:
            code = None
        finally:
            if p.poll() is None:  # a time-out, or ctest stopping us
                p.kill()
                p.wait()
        if os.path.exists(journal):
            with open(journal, "rb") as f:
                sys.stdout.write(f.read().decode("utf-8", "replace"))
        sortie.seek(0)
        sys.stdout.write(sortie.read().decode("utf-8", "replace"))
        sortie.close()
        if code is None:
            print(f"lancer_qt.py : {nom} arrêté après {args.delai} s", file=sys.stderr)
            return 1
        return code
    finally:
        shutil.rmtree(dossier, ignore_errors=True)
        shutil.rmtree(profil, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
