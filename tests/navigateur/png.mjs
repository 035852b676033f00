// SPDX-License-Identifier: MIT
// Just enough PNG reading for the browser's screenshots: 8-bit RGB or RGBA, not interlaced.
import { inflateSync } from "node:zlib";

export function lirePng(octets) {
  let largeur = 0, hauteur = 0, canaux = 0;
  const morceaux = [];
  for (let p = 8; p < octets.length;) {
    const longueur = octets.readUInt32BE(p);
    const sorte = octets.toString("latin1", p + 4, p + 8);
    const donnees = octets.subarray(p + 8, p + 8 + longueur);
    if (sorte === "IHDR") {
      largeur = donnees.readUInt32BE(0);
      hauteur = donnees.readUInt32BE(4);
      const profondeur = donnees[8], couleur = donnees[9], entrelace = donnees[12];
      if (profondeur !== 8 || entrelace !== 0 || (couleur !== 2 && couleur !== 6)) {
        throw new Error(`PNG not read: depth ${profondeur}, colour type ${couleur}`);
      }
      canaux = couleur === 6 ? 4 : 3;
    } else if (sorte === "IDAT") {
      morceaux.push(donnees);
    }
    p += 12 + longueur;
  }
  const brut = inflateSync(Buffer.concat(morceaux));
  const ligne = largeur * canaux;
  const pixels = Buffer.alloc(largeur * hauteur * 4);
  const precedente = Buffer.alloc(ligne);
  const courante = Buffer.alloc(ligne);
  for (let y = 0; y < hauteur; y++) {
    const filtre = brut[y * (ligne + 1)];
    const source = brut.subarray(y * (ligne + 1) + 1, (y + 1) * (ligne + 1));
    for (let i = 0; i < ligne; i++) {
      const a = i >= canaux ? courante[i - canaux] : 0;
      const b = precedente[i];
      const c = i >= canaux ? precedente[i - canaux] : 0;
      let v = source[i];
      if (filtre === 1) v += a;
      else if (filtre === 2) v += b;
      else if (filtre === 3) v += (a + b) >> 1;
      else if (filtre === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      courante[i] = v & 255;
    }
    for (let x = 0; x < largeur; x++) {
      for (let k = 0; k < 3; k++) pixels[(y * largeur + x) * 4 + k] = courante[x * canaux + k];
      pixels[(y * largeur + x) * 4 + 3] = canaux === 4 ? courante[x * canaux + 3] : 255;
    }
    courante.copy(precedente);
  }
  return { largeur, hauteur, pixels };
}
