#!/usr/bin/env python3
"""Writes the executable's icon: seven 32-bit images (16 to 256 px), a white T on the primary blue.
With --png, the 256-pixel image alone as a PNG file (the toasts' icon)."""
import struct
import sys
import zlib

TAILLES = (16, 24, 32, 48, 64, 128, 256)
FOND = (0x14, 0x72, 0x9A, 0xFF)
LETTRE = (0xFF, 0xFF, 0xFF, 0xFF)


def pixels(n):
    """Rows from the top, each pixel (r, g, b, a)."""
    barre_h = max(2, round(n * 0.16))
    haut = round(n * 0.20)
    gauche, droite = round(n * 0.18), n - round(n * 0.18)
    jambe = max(2, round(n * 0.18))
    jg = (n - jambe) // 2
    bas = n - round(n * 0.16)
    lignes = []
    for y in range(n):
        ligne = []
        for x in range(n):
            dans_barre = haut <= y < haut + barre_h and gauche <= x < droite
            dans_jambe = haut <= y < bas and jg <= x < jg + jambe
            ligne.append(LETTRE if dans_barre or dans_jambe else FOND)
        lignes.append(ligne)
    return lignes


def bmp(n):
    """A BITMAPINFOHEADER image (height doubled for the mask), bottom-up BGRA, then the AND mask."""
    entete = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    corps = bytearray()
    for ligne in reversed(pixels(n)):
        for r, g, b, a in ligne:
            corps += bytes((b, g, r, a))
    pas_masque = ((n + 31) // 32) * 4
    return entete + bytes(corps) + bytes(pas_masque * n)


def png(n):
    brut = b''.join(b'\x00' + b''.join(bytes(p) for p in ligne) for ligne in pixels(n))

    def bloc(type_, donnees):
        return struct.pack('>I', len(donnees)) + type_ + donnees + struct.pack('>I', zlib.crc32(type_ + donnees))

    return (b'\x89PNG\r\n\x1a\n' + bloc(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) +
            bloc(b'IDAT', zlib.compress(brut, 9)) + bloc(b'IEND', b''))


def main(sortie):
    images = [png(n) if n == 256 else bmp(n) for n in TAILLES]
    entete = struct.pack('<HHH', 0, 1, len(images))
    decalage = 6 + 16 * len(images)
    repertoire = b''
    for n, image in zip(TAILLES, images):
        repertoire += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(image), decalage)
        decalage += len(image)
    with open(sortie, 'wb') as f:
        f.write(entete + repertoire + b''.join(images))


if __name__ == '__main__':
    if sys.argv[1] == '--png':
        with open(sys.argv[2], 'wb') as f:
            f.write(png(256))
    else:
        main(sys.argv[1])
