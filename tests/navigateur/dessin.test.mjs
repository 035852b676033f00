// SPDX-License-Identifier: MIT
// The picture of --svg in the installed chromium, headless, at its own size: the pointer finds a
// bar's tooltip 3 px off its centreline (the hover stroke is 8 px wide), and no longer 6 px off.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join, basename } from "node:path";
import { sources, convertir, chromiumDesTests } from "./commun.mjs";

const navigateur = chromiumDesTests();

// Plane models whose bars stand apart, drawn without numbers (a number beside a bar would be the
// element under the pointer).
const modeles = [join(sources, "examples", "portique.wyr"), join(sources, "examples", "treillis.wyr"),
  join(sources, "doc", "appuis.wyr")];

for (const modele of modeles) {
  test(`hover width in the picture of ${basename(modele)}`, async () => {
    const run = convertir(modele, ["--svg", "d.svg", "--labels", "none"]);
    const page = await navigateur().newPage();
    try {
      assert.equal(run.statut, 0);
      // The canvas is 1000 units wide and fills the window's width: one unit, one pixel.
      await page.setViewport({ width: 1000, height: 760 });
      await page.goto("file://" + join(run.dossier, "d.svg"), { waitUntil: "load" });
      const resultats = await page.evaluate(() => {
        // The tooltip of the element under (x, y): the drawing's own title is no bar's.
        const titre = (x, y) => {
          const e = document.elementFromPoint(x, y);
          const t = e && e !== document.documentElement && [...e.children].find((c) => c.tagName === "title");
          return t ? t.textContent : null;
        };
        return [...document.querySelectorAll("#survol line")].map((l) => {
          const [x1, y1, x2, y2] = ["x1", "y1", "x2", "y2"].map((a) => Number(l.getAttribute(a)));
          const longueur = Math.hypot(x2 - x1, y2 - y1);
          const [nx, ny] = [(y1 - y2) / longueur, (x2 - x1) / longueur];
          const [mx, my] = [(x1 + x2) / 2, (y1 + y2) / 2];
          return {
            barre: l.querySelector("title").textContent.split(":")[0],
            pres: [titre(mx + 3 * nx, my + 3 * ny), titre(mx - 3 * nx, my - 3 * ny)],
            loin: [titre(mx + 6 * nx, my + 6 * ny), titre(mx - 6 * nx, my - 6 * ny)],
            visible: getComputedStyle(l).strokeOpacity,
          };
        });
      });
      assert.ok(resultats.length >= 3, `${resultats.length} bars`);
      for (const r of resultats) {
        assert.equal(r.visible, "0", `${r.barre}: the hover stroke is not seen`);
        for (const t of r.pres) assert.ok(t !== null && t.startsWith(r.barre + ":"), `${r.barre}, 3 px off: ${t}`);
        for (const t of r.loin) assert.ok(t === null || !t.startsWith(r.barre + ":"), `${r.barre}, 6 px off: ${t}`);
      }
    } finally {
      await page.close();
      run.nettoyer();
    }
  });
}
