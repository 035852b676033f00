// SPDX-License-Identifier: MIT
// The page of --html in the installed chromium, headless, at 1280 x 800: the time from the start
// of the page's loading to the end of its first frame, then the frames drawn per second while the
// model turns without a pause for a few seconds (each frame turns it a little and draws it whole).
// puppeteer-core comes from the tests' packages (tests/navigateur, `npm ci`).
//   node bench/page.mjs PAGE.html [SCREENSHOT.png]
import { createRequire } from "node:module";
import { resolve } from "node:path";

const exiger = createRequire(resolve(import.meta.dirname, "../tests/navigateur/package.json"));
const puppeteer = exiger("puppeteer-core");
const [page, capture] = process.argv.slice(2);
const navigateur = await puppeteer.launch({
  executablePath: process.env.WYRZAB_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const onglet = await navigateur.newPage();
  const erreurs = [];
  onglet.on("pageerror", (e) => erreurs.push(String(e)));
  await onglet.setViewport({ width: 1280, height: 800 });
  await onglet.goto("file://" + resolve(page), { waitUntil: "load" });
  await onglet.waitForFunction(() => window.wyrzabPremierDessin !== undefined, { timeout: 60000 });
  const premier = await onglet.evaluate(() => window.wyrzabPremierDessin);
  if (capture) await onglet.screenshot({ path: capture });
  const tour = await onglet.evaluate(() => new Promise((fin) => {
    const debut = performance.now();
    const images = window.wyrzabPage.images();
    const pas = () => {
      window.wyrzabPage.tourner(0.02, 0.005);
      if (performance.now() - debut < 4000) requestAnimationFrame(pas);
      else fin({ images: window.wyrzabPage.images() - images, ms: performance.now() - debut });
    };
    requestAnimationFrame(pas);
  }));
  const ips = (tour.images * 1000) / tour.ms;
  console.log(`first draw ${premier.toFixed(0)} ms, turning ${ips.toFixed(1)} frames/s (${tour.images} frames in ${tour.ms.toFixed(0)} ms)${erreurs.length ? ", errors: " + erreurs.join("; ") : ""}`);
} finally {
  await navigateur.close();
}
