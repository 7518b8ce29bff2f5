#!/usr/bin/env python3
"""Converts WOFF (version 1) fonts to TrueType/OpenType: each table is inflated and the sfnt
header and table directory are written anew, with the checksums recomputed.

Usage: woff_ttf.py [--famille NAME] SOURCE.woff DESTINATION.ttf [SOURCE.woff DESTINATION.ttf ...]

--famille renames the family (for a subset that must not stand in for the main one under the same
name: a text renderer could pick it and miss the basic glyphs).
"""
import struct
import sys
import zlib


def _somme(donnees: bytes) -> int:
    donnees += b"\0" * (-len(donnees) % 4)
    return sum(struct.unpack(f">{len(donnees) // 4}I", donnees)) & 0xFFFFFFFF


def renommer(table: bytes, ancienne: str, nouvelle: str) -> bytes:
    """Replaces the family in the family, full, unique, PostScript and typographic names."""
    format_, nombre, debut = struct.unpack(">HHH", table[:6])
    if format_ not in (0, 1):
        raise ValueError("unknown name table format")
    enregistrements, chaines = [], b""
    for i in range(nombre):
        pid, eid, lid, nid, longueur, decalage = struct.unpack(">6H", table[6 + 12 * i:18 + 12 * i])
        brut = table[debut + decalage:debut + decalage + longueur]
        if nid in (1, 3, 4, 6, 16):
            utf16 = pid == 0 or pid == 3
            texte = brut.decode("utf-16-be" if utf16 else "latin-1")
            remplacement = nouvelle.replace(" ", "") if nid == 6 else nouvelle
            texte = texte.replace(ancienne, remplacement)
            brut = texte.encode("utf-16-be" if utf16 else "latin-1")
        enregistrements.append((pid, eid, lid, nid, len(brut), len(chaines)))
        chaines += brut
    entete_taille = 6 + 12 * nombre
    reste = b""
    if format_ == 1:  # language tags: kept, pointing into the new storage
        nb_langues = struct.unpack(">H", table[entete_taille:entete_taille + 2])[0]
        langues = []
        for i in range(nb_langues):
            longueur, decalage = struct.unpack(">HH", table[entete_taille + 2 + 4 * i:entete_taille + 6 + 4 * i])
            langues.append((longueur, len(chaines)))
            chaines += table[debut + decalage:debut + decalage + longueur]
        reste = struct.pack(">H", nb_langues) + b"".join(struct.pack(">HH", *l) for l in langues)
        entete_taille += 2 + 4 * nb_langues
    return (struct.pack(">HHH", format_, nombre, entete_taille)
            + b"".join(struct.pack(">6H", *e) for e in enregistrements) + reste + chaines)


GRAISSES = ("Thin", "ExtraLight", "Light", "Medium", "SemiBold", "ExtraBold", "Black")


def regrouper(table: bytes) -> bytes:
    """Puts a weight named in the family ("Jost Medium", style "Regular") back into the style
    ("Jost", style "Medium"), so that every weight is one family and a renderer picks the face by
    its weight."""
    format_, nombre, debut = struct.unpack(">HHH", table[:6])
    graisse = None
    for i in range(nombre):
        pid, _, _, nid, longueur, decalage = struct.unpack(">6H", table[6 + 12 * i:18 + 12 * i])
        if nid == 1:
            brut = table[debut + decalage:debut + decalage + longueur]
            texte = brut.decode("utf-16-be" if pid in (0, 3) else "latin-1")
            graisse = next((g for g in GRAISSES if texte.endswith(" " + g)), None)
            if graisse:
                break
    if not graisse:
        return table
    enregistrements, chaines = [], b""
    for i in range(nombre):
        pid, eid, lid, nid, longueur, decalage = struct.unpack(">6H", table[6 + 12 * i:18 + 12 * i])
        brut = table[debut + decalage:debut + decalage + longueur]
        if nid in (1, 2):
            utf16 = pid in (0, 3)
            texte = brut.decode("utf-16-be" if utf16 else "latin-1")
            texte = texte[: -len(graisse) - 1] if nid == 1 and texte.endswith(" " + graisse) else texte
            texte = graisse if nid == 2 and texte == "Regular" else texte
            brut = texte.encode("utf-16-be" if utf16 else "latin-1")
        enregistrements.append((pid, eid, lid, nid, len(brut), len(chaines)))
        chaines += brut
    entete_taille = 6 + 12 * nombre
    reste = table[entete_taille:debut] if format_ == 1 else b""
    if format_ == 1:  # language tags: their strings follow the records' in the new storage
        nb_langues = struct.unpack(">H", reste[:2])[0]
        langues = []
        for i in range(nb_langues):
            longueur, decalage = struct.unpack(">HH", reste[2 + 4 * i:6 + 4 * i])
            langues.append((longueur, len(chaines)))
            chaines += table[debut + decalage:debut + decalage + longueur]
        reste = struct.pack(">H", nb_langues) + b"".join(struct.pack(">HH", *l) for l in langues)
        entete_taille += len(reste)
    return (struct.pack(">HHH", format_, nombre, entete_taille)
            + b"".join(struct.pack(">6H", *e) for e in enregistrements) + reste + chaines)


def convertir(woff: bytes, famille: str = None) -> bytes:
    if len(woff) < 44 or woff[:4] != b"wOFF":
        raise ValueError("not a WOFF 1 file")
    saveur, longueur, nb_tables = struct.unpack(">4xIIH", woff[:14])
    if longueur != len(woff):
        raise ValueError("truncated WOFF file")
    tables = []
    for i in range(nb_tables):
        debut = 44 + 20 * i
        etiquette, decalage, long_comp, long_orig, _ = struct.unpack(">4sIIII", woff[debut:debut + 20])
        brut = woff[decalage:decalage + long_comp]
        if len(brut) != long_comp:
            raise ValueError(f"table {etiquette!r} outside the file")
        donnees = zlib.decompress(brut) if long_comp < long_orig else brut
        if len(donnees) != long_orig:
            raise ValueError(f"table {etiquette!r}: wrong length after inflating")
        if etiquette == b"name":
            donnees = regrouper(donnees)
            if famille:
                donnees = renommer(donnees, "Jost", famille)
        tables.append((etiquette, donnees))
    tables.sort(key=lambda t: t[0])

    puissance = 1
    while puissance * 2 <= nb_tables:
        puissance *= 2
    plage = puissance * 16
    entete = struct.pack(">IHHHH", saveur, nb_tables, plage, puissance.bit_length() - 1,
                         nb_tables * 16 - plage)
    decalage = 12 + 16 * nb_tables
    repertoire, corps = b"", b""
    position_head = None
    for etiquette, donnees in tables:
        if etiquette == b"head":
            if len(donnees) < 12:
                raise ValueError("head table too short")
            donnees = donnees[:8] + b"\0\0\0\0" + donnees[12:]
            position_head = decalage + len(corps)
        repertoire += struct.pack(">4sIII", etiquette, _somme(donnees), decalage + len(corps), len(donnees))
        corps += donnees + b"\0" * (-len(donnees) % 4)
    police = bytearray(entete + repertoire + corps)
    if position_head is not None:
        ajustement = (0xB1B0AFBA - _somme(bytes(police))) & 0xFFFFFFFF
        police[position_head + 8:position_head + 12] = struct.pack(">I", ajustement)
    return bytes(police)


def main(arguments):
    famille = None
    if arguments[:1] == ["--famille"] and len(arguments) >= 2:
        famille, arguments = arguments[1], arguments[2:]
    if not arguments or len(arguments) % 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for source, destination in zip(arguments[::2], arguments[1::2]):
        with open(source, "rb") as f:
            police = convertir(f.read(), famille)
        with open(destination, "wb") as f:
            f.write(police)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
