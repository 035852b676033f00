// SPDX-License-Identifier: MIT
// What the browser and schema tests share: the binary run on a model into a scratch folder, what
// the zab file says of the model's counts, and the browser of the page and picture tests.
import { before, after } from "node:test";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, copyFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, basename } from "node:path";

export const binaire = process.env.WYRZAB_BINAIRE;
export const sources = process.env.WYRZAB_SOURCES;
if (!binaire || !sources) throw new Error("WYRZAB_BINAIRE and WYRZAB_SOURCES must name the binary and the sources");

export function modeles() {
  const liste = [];
  for (const dossier of [join(sources, "examples"), join(sources, "tests", "fixtures")]) {
    for (const nom of readdirSync(dossier).sort()) if (nom.endsWith(".wyr")) liste.push(join(dossier, nom));
  }
  return liste;
}

// Runs wyrzab in a fresh folder on a copy of `modele` with `options`; gives the folder and the status.
export function convertir(modele, options) {
  const dossier = mkdtempSync(join(tmpdir(), "wyrzab-navigateur-"));
  copyFileSync(modele, join(dossier, basename(modele)));
  const resultat = spawnSync(binaire, [...options, basename(modele), "m.zab"], { cwd: dossier, encoding: "latin1" });
  return { dossier, statut: resultat.status, nettoyer: () => rmSync(dossier, { recursive: true, force: true }) };
}

// The counts of the zab file, read from its block headers.
export function comptesZab(octets) {
  const lignes = octets.split("\r\n");
  const dernier = (debut) => {
    const l = lignes.find((x) => x.trimStart().startsWith(debut));
    return l === undefined ? 0 : Number(l.trim().split(/\s+/).pop());
  };
  return {
    noeuds: dernier("NOEUDS REPERE GLOBAL"),
    barres: dernier("ELEMENTS COURANTS INDIVIDUALISES"),
    appuis: dernier("PLACER APPUIS"),
    sections: lignes.filter((l) => l.startsWith("SECTION TYPE ")).length,
    materiaux: lignes.filter((l) => l.startsWith("MATERIAU ")).length,
    typesAppuis: lignes.filter((l) => l.startsWith("APPUI PARFAIT ") || l.startsWith("APPUI RIGIDITE ")).length,
  };
}

// The installed chromium (or WYRZAB_CHROMIUM), headless, one pixel a CSS pixel, `options` added:
// started before the first test of the file that calls this and closed after its last. Returns
// the function that gives it to a test. puppeteer-core is loaded only here, so that the schema
// test does without it.
export function chromiumDesTests(options = []) {
  let navigateur;
  before(async () => {
    const { default: puppeteer } = await import("puppeteer-core");
    navigateur = await puppeteer.launch({
      executablePath: process.env.WYRZAB_CHROMIUM || "/usr/bin/chromium",
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--force-device-scale-factor=1", ...options],
    });
  });
  after(async () => navigateur && navigateur.close());
  return () => navigateur;
}

export { readFileSync, execFileSync };
