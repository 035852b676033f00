// SPDX-License-Identifier: MIT
// The page of --html in the installed chromium, headless: the counts it shows are the model's;
// searching a bar selects, highlights and centres it; showing one section type alone leaves no
// pixel of the others; turning changes the picture and turning back restores it; the wheel and a
// pinch zoom about the point under them; the browser's console stays free of errors.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join, basename } from "node:path";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { sources, convertir, comptesZab, readFileSync, chromiumDesTests } from "./commun.mjs";
import { lirePng } from "./png.mjs";

const navigateur = chromiumDesTests(["--font-render-hinting=none"]);

// The page of `modele` opened at 1200 x 800, with every console error and page error kept.
async function ouvrir(modele) {
  const run = convertir(modele, ["--html", "p.html"]);
  assert.equal(run.statut, 0);
  const page = await navigateur().newPage();
  const erreurs = [];
  page.on("console", (m) => { if (m.type() === "error") erreurs.push(m.text()); });
  page.on("pageerror", (e) => erreurs.push(String(e)));
  page.on("requestfailed", (r) => erreurs.push(`request failed: ${r.url()}`));
  await page.setViewport({ width: 1200, height: 800 });
  await page.goto("file://" + join(run.dossier, "p.html"), { waitUntil: "load" });
  await page.waitForFunction(() => window.wyrzabPremierDessin !== undefined);
  const zab = comptesZab(readFileSync(join(run.dossier, "m.zab"), "latin1"));
  return { page, erreurs, zab, run };
}

// The canvas's pixels once the next frame is drawn.
async function image(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const canvas = await page.$("#dessin");
  return lirePng(Buffer.from(await canvas.screenshot({ type: "png" })));
}

// How many pixels have exactly one of `couleurs` ("#RRGGBB" or "rgb(r,g,b)").
function compter(img, couleurs) {
  const voulues = new Set(couleurs.map((c) => {
    const m = c.startsWith("#") ? [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)) : c.match(/\d+/g).map(Number);
    return (m[0] << 16) | (m[1] << 8) | m[2];
  }));
  let n = 0;
  for (let i = 0; i < img.pixels.length; i += 4) {
    const p = img.pixels;
    if (voulues.has((p[i] << 16) | (p[i + 1] << 8) | p[i + 2])) n++;
  }
  return n;
}

// A colour of the legend in each of the four depth bands, as the page lightens it.
function teintes(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [0, 1, 2, 3].map((b) => {
    const f = (b / 4) * 0.75;
    const m = (c) => Math.round(c + (255 - c) * f);
    return `rgb(${m(v >> 16)},${m((v >> 8) & 255)},${m(v & 255)})`;
  });
}

async function texte(page, selecteur) {
  return page.$eval(selecteur, (e) => e.textContent.trim());
}

for (const nom of ["examples/portique.wyr", "tests/fixtures/essai.wyr", "examples/poutre_variable.wyr"]) {
  test(`counts of ${basename(nom)} are the model's`, async () => {
    const { page, erreurs, zab, run } = await ouvrir(join(sources, nom));
    try {
      const montres = {};
      for (const [cle, id] of [["noeuds", "compte-noeuds"], ["barres", "compte-barres"], ["appuis", "compte-appuis"],
        ["sections", "compte-sections"], ["materiaux", "compte-materiaux"], ["typesAppuis", "compte-types-appuis"]]) {
        montres[cle] = Number(await texte(page, "#" + id));
      }
      assert.deepEqual(montres, zab);
      assert.equal(await page.$$eval("#legende-barres li", (l) => l.length), zab.sections);
      assert.equal(await page.$$eval("#legende-appuis li", (l) => l.length), zab.typesAppuis);
      assert.deepEqual(erreurs, []);
    } finally {
      await page.close();
      run.nettoyer();
    }
  });
}

test("searching a bar selects, highlights and centres it", async () => {
  const { page, erreurs, run } = await ouvrir(join(sources, "examples/portique.wyr"));
  try {
    const avant = await image(page);
    assert.equal(compter(avant, ["#FF00FF"]), 0);
    await page.select("#recherche-sorte", "barre");
    await page.type("#recherche-numero", "3");
    await page.keyboard.press("Enter");
    const apres = await image(page);
    assert.deepEqual(await page.evaluate(() => window.wyrzabPage.selection()), { sorte: "barre", numero: 3 });
    assert.match(await texte(page, "#details"), /bar3nodes2 to 3/);
    assert.ok(compter(apres, ["#FF00FF"]) > 50, "the bar is drawn in the highlight colour");
    // Its middle is at the centre of the canvas.
    const x = Math.floor(apres.largeur / 2), y = Math.floor(apres.hauteur / 2);
    const i = (y * apres.largeur + x) * 4;
    assert.deepEqual([...apres.pixels.subarray(i, i + 3)], [255, 0, 255]);
    // Pointed at there, its tooltip tells what the picture's does.
    const boite = await (await page.$("#dessin")).boundingBox();
    await page.mouse.move(boite.x + boite.width / 2, boite.y + boite.height / 2);
    assert.equal(await texte(page, "#bulle"), "bar 3: nodes 2 to 3, section SEC00002, material MAT00001");
    // A number that is no bar says so and keeps the selection.
    await page.$eval("#recherche-numero", (e) => { e.value = ""; });
    await page.type("#recherche-numero", "99");
    await page.keyboard.press("Enter");
    assert.equal(await texte(page, "#recherche-message"), "no bar 99");
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
  }
});

test("showing one section type alone hides the others", async () => {
  const { page, erreurs, run } = await ouvrir(join(sources, "examples/portique.wyr"));
  try {
    const couleurs = await page.$$eval("#legende-barres li", (l) => l.map((li) => ({
      type: li.dataset.type, couleur: li.querySelector(".echantillon").style.backgroundColor })));
    assert.equal(couleurs.length, 2);
    const hex = (rgb) => "#" + rgb.match(/\d+/g).map((v) => Number(v).toString(16).padStart(2, "0")).join("");
    const [premier, second] = couleurs.map((c) => teintes(hex(c.couleur)));
    const tout = await image(page);
    assert.ok(compter(tout, premier) > 100 && compter(tout, second) > 100);
    await page.click("#legende-barres li:first-child .nom");
    const seul = await image(page);
    assert.ok(compter(seul, premier) > 100);
    assert.equal(compter(seul, second), 0);
    // Clicked again: every type is back. Unticked: that type is gone.
    await page.click("#legende-barres li:first-child .nom");
    assert.ok(compter(await image(page), second) > 100);
    await page.click("#legende-barres li:first-child input");
    const cache = await image(page);
    assert.equal(compter(cache, premier), 0);
    assert.ok(compter(cache, second) > 100);
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
  }
});

test("turning changes the picture and turning back restores it", async () => {
  const { page, erreurs, run } = await ouvrir(join(sources, "examples/treillis.wyr"));
  try {
    const depart = await image(page);
    const boite = await (await page.$("#dessin")).boundingBox();
    const x = boite.x + boite.width / 2, y = boite.y + boite.height / 2;
    const tirer = async (dx, dy) => {
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx, y + dy, { steps: 5 });
      await page.mouse.up();
    };
    await tirer(80, 40);
    const tourne = await image(page);
    let differents = 0;
    for (let i = 0; i < depart.pixels.length; i++) if (depart.pixels[i] !== tourne.pixels[i]) differents++;
    assert.ok(differents > 1000, `${differents} bytes changed`);
    await tirer(-80, -40);
    const retour = await image(page);
    assert.ok(Buffer.compare(depart.pixels, retour.pixels) === 0, "turned back, the same pixels");
    // A preset and the fit give the same picture as the start when the start was that preset.
    await page.click("[data-vue=iso]");
    await page.click("[data-vue=defaut]");
    assert.ok(Buffer.compare(depart.pixels, (await image(page)).pixels) === 0);
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
  }
});

// Where the page draws each node under its present view, in pixels of the canvas.
async function places(page, nombre) {
  return page.evaluate((n) => Array.from({ length: n }, (_, i) => window.wyrzabPage.ecran(i + 1)), nombre);
}

// Every node moved away from (or toward) `centre` by `facteur`: a zoom about that point.
function zoomAutour(avant, apres, centre, facteur) {
  avant.forEach(([x, y], i) => {
    const attendu = [centre[0] + facteur * (x - centre[0]), centre[1] + facteur * (y - centre[1])];
    assert.ok(Math.hypot(apres[i][0] - attendu[0], apres[i][1] - attendu[1]) < 1,
      `node ${i + 1}: ${apres[i]} instead of ${attendu}`);
  });
}

test("the wheel and a pinch zoom about the point under the pointer", async () => {
  const { page, erreurs, zab, run } = await ouvrir(join(sources, "examples/portique.wyr"));
  try {
    const boite = await (await page.$("#dessin")).boundingBox();
    const dessine = async () => page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    const echelle = async () => (await page.evaluate(() => window.wyrzabPage.vue())).echelle;
    // A point of the canvas's left part, clear of the side panel.
    const centre = [0.35 * boite.width, 0.5 * boite.height];

    const depart = await places(page, zab.noeuds);
    const e0 = await echelle();
    await page.mouse.move(boite.x + centre[0], boite.y + centre[1]);
    await page.mouse.wheel({ deltaY: -300 });
    await dessine();
    const e1 = await echelle();
    assert.ok(e1 > 1.2 * e0, `the wheel zoomed in: ${e0} -> ${e1}`);
    const roulette = await places(page, zab.noeuds);
    zoomAutour(depart, roulette, centre, e1 / e0);

    // Two fingers about the same point drawn apart to twice their distance: the scale doubles
    // and the point between them stays under them.
    const doigts = (ecart) => [
      { x: boite.x + centre[0] - ecart, y: boite.y + centre[1], id: 1 },
      { x: boite.x + centre[0] + ecart, y: boite.y + centre[1], id: 2 },
    ];
    const touches = await page.evaluate((d) => d.map((p) => document.elementFromPoint(p.x, p.y)?.id), doigts(80));
    assert.deepEqual(touches, ["dessin", "dessin"], "both fingers on the canvas");
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 2 });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: doigts(40) });
    for (const ecart of [50, 60, 70, 80]) {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: doigts(ecart) });
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await dessine();
    const e2 = await echelle();
    assert.ok(Math.abs(e2 / e1 - 2) < 0.02, `a pinch to twice the distance: ${e1} -> ${e2}`);
    zoomAutour(roulette, await places(page, zab.noeuds), centre, 2);
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
  }
});

test("a warning selects what it names", async () => {
  const { page, erreurs, run } = await ouvrir(join(sources, "tests/fixtures/noeud_absent.wyr"));
  try {
    const items = await page.$$eval("#avertissements li", (l) => l.map((li) => li.textContent));
    assert.ok(items.some((t) => t.includes("node 4 of element 3")), items.join("\n"));
    const rang = items.findIndex((t) => t.includes("node 4 of support 2"));
    await page.click(`#avertissements li:nth-child(${rang + 1})`);
    assert.deepEqual(await page.evaluate(() => window.wyrzabPage.selection()), { sorte: "appui", numero: 2 });
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
  }
});

// Beyond 2000 bars the page draws its marks as a layer of pixels: still every count, the bars in
// their colours, a bar found by its number, and no error. A support on every node, its mark
// crossed by the columns above and below it, leaves the bars their colours: the marks go under.
test("a model of 2500 bars is drawn the dense way", async () => {
  const dossier = mkdtempSync(join(tmpdir(), "wyrzab-dense-"));
  const n = 2501;
  const lignes = ["GRAND", `noeuds ${n}`];
  for (let i = 1; i <= n; i++) lignes.push(`${i} ${i % 50}. ${Math.floor(i / 50)}. 0.`);
  lignes.push(`appuis ${n}`);
  for (let i = 1; i <= n; i++) lignes.push(`${i} ${i} ${i % 2 ? "DxDyDzRxRyRz" : "DxDyDz"}`);
  lignes.push(`barres ${n - 1}`);
  // Columns, and a beam where a column would leave the model.
  for (let i = 1; i < n; i++) lignes.push(`${i} ${i} ${i + 50 <= n ? i + 50 : i + 1} 0. 0.`);
  for (let i = 1; i < n; i++) lignes.push(`${i} 0.0${1 + (i % 3)} 0.008 0.008 2.0E-5 1.0E-5 1.0E-5`);
  lignes.push("MATERIAUX");
  for (let i = 1; i < n; i++) lignes.push(`${i} 2.1E8 0.3 78.5 1.2E-5`);
  writeFileSync(join(dossier, "grand.wyr"), lignes.join("\n") + "\n");
  const { page, erreurs, zab, run } = await ouvrir(join(dossier, "grand.wyr"));
  try {
    assert.equal(Number(await texte(page, "#compte-barres")), zab.barres);
    assert.equal(zab.barres, n - 1);
    assert.equal(Number(await texte(page, "#compte-sections")), 3);
    assert.ok(compter(await image(page), teintes("#0072B2")) > 100);
    // Pixels of a clear hue, whatever the blending of a line's edges: the bars'.
    const colores = (img) => {
      let k = 0;
      for (let i = 0; i < img.pixels.length; i += 4) {
        const p = img.pixels.subarray(i, i + 3);
        if (Math.max(...p) - Math.min(...p) > 60) k++;
      }
      return k;
    };
    const avecAppuis = colores(await image(page));
    for (const caseAppui of await page.$$("#legende-appuis input[type=checkbox]")) await caseAppui.click();
    const sansAppuis = colores(await image(page));
    assert.ok(sansAppuis > 1000, `${sansAppuis} pixels of the bars' colours`);
    assert.ok(avecAppuis > 0.95 * sansAppuis, `supports shown: ${avecAppuis} pixels of the bars' colours, hidden: ${sansAppuis}`);
    await page.type("#recherche-numero", "2000");
    await page.keyboard.press("Enter");
    assert.deepEqual(await page.evaluate(() => window.wyrzabPage.selection()), { sorte: "barre", numero: 2000 });
    assert.deepEqual(erreurs, []);
  } finally {
    await page.close();
    run.nettoyer();
    rmSync(dossier, { recursive: true, force: true });
  }
});
