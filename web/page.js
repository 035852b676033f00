// SPDX-License-Identifier: MIT
// The page of wyrzab --html: the model of the JSON report drawn in 3D on a canvas (orthographic,
// z up), to turn, zoom, pan, search and inspect. Bars are batched by colour and depth band, so
// that a frame of ten thousand bars is a few dozen strokes; picking scans the projected places
// kept from the last frame.
"use strict";
(() => {
  // When the script starts and when its data is read, beside the end of the first frame: what the
  // benchmark reports of the page's opening.
  window.wyrzabDebut = performance.now();
  const donnees = JSON.parse(document.getElementById("donnees").textContent);
  window.wyrzabDonneesLues = performance.now();

  // Okabe and Ito's colours, as the picture has them; the other types share grey.
  const PALETTE = ["#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#F0E442"];
  const GRIS = "#999999";
  const SURLIGNE = "#FF00FF";
  const BANDES = 4; // depth bands: the farthest is drawn lightest
  // Beyond this many bars or nodes the frame keeps to what draws fastest: bars as hairlines (thin
  // strokes skip the outline a wide stroke needs); nodes, supports and stress points as small
  // squares written straight into a layer of pixels, laid over the bars at once (tens of
  // thousands of separate canvas calls would cost more than the whole rest of a frame).
  const DENSE = 2000;
  const PROCHE = 7; // pixels within which the pointer takes an object

  // ---- the model, in arrays -----------------------------------------------------------------
  const noeuds = donnees.nodes;
  const barres = donnees.bars;
  const appuis = donnees.supports;
  const nn = noeuds.length;
  const dense = noeuds.length > DENSE || donnees.bars.length > DENSE;
  const X = new Float64Array(nn), Y = new Float64Array(nn), Z = new Float64Array(nn);
  const rangNoeud = new Map();
  noeuds.forEach((n, i) => {
    X[i] = Number.isFinite(n.x) ? n.x : 0;
    Y[i] = Number.isFinite(n.y) ? n.y : 0;
    Z[i] = Number.isFinite(n.z) ? n.z : 0;
    if (!rangNoeud.has(n.number)) rangNoeud.set(n.number, i);
  });
  const nb = barres.length;
  const bout0 = new Int32Array(nb).fill(-1), bout1 = new Int32Array(nb).fill(-1);
  const rangBarre = new Map();
  barres.forEach((b, i) => {
    bout0[i] = rangNoeud.has(b.nodes[0]) ? rangNoeud.get(b.nodes[0]) : -1;
    bout1[i] = rangNoeud.has(b.nodes[1]) ? rangNoeud.get(b.nodes[1]) : -1;
    if (!rangBarre.has(b.number)) rangBarre.set(b.number, i);
  });
  const na = appuis.length;
  const noeudAppui = new Int32Array(na).fill(-1);
  const rangAppui = new Map();
  appuis.forEach((a, i) => {
    noeudAppui[i] = rangNoeud.has(a.node) ? rangNoeud.get(a.node) : -1;
    if (!rangAppui.has(a.number)) rangAppui.set(a.number, i);
  });
  const parType = (liste) => new Map(liste.map((t) => [t.number, t]));
  const sections = parType(donnees.section_types);
  const materiaux = parType(donnees.materials);
  const typesAppuis = parType(donnees.support_types);
  const points = new Map(donnees.stress_points.map((p) => [p.number, p]));

  // The model's centre and size, for the view and the depth cue.
  let min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < nn; i++) {
    const c = [X[i], Y[i], Z[i]];
    for (let k = 0; k < 3; k++) { min[k] = Math.min(min[k], c[k]); max[k] = Math.max(max[k], c[k]); }
  }
  if (nn === 0) { min = [0, 0, 0]; max = [0, 0, 0]; }
  const centre = [0, 1, 2].map((k) => (min[k] + max[k]) / 2);
  const rayon = Math.max(1e-9, Math.hypot(max[0] - min[0], max[1] - min[1], max[2] - min[2]) / 2);

  // ---- the view -----------------------------------------------------------------------------
  // Turned about z by `lacet`, then about the screen's x by `tangage` (radians); `echelle`
  // pixels a unit; `decalage` moves the model's centre from the canvas's centre (pixels).
  const VUES = {
    xy: { lacet: 0, tangage: 0 },
    xz: { lacet: 0, tangage: -Math.PI / 2 },
    yz: { lacet: -Math.PI / 2, tangage: -Math.PI / 2 },
    iso: { lacet: (-3 * Math.PI) / 4, tangage: -Math.acos(1 / Math.sqrt(3)) },
    // The picture's view of a model in space: the eye at azimuth -60 degrees, elevation 30.
    dimetric: { lacet: -Math.PI / 6, tangage: -Math.PI / 3 },
  };
  const vueDefaut = donnees.plane || "dimetric";
  const vue = { lacet: 0, tangage: 0, echelle: 1, dx: 0, dy: 0 };

  const canvas = document.getElementById("dessin");
  const ctx = canvas.getContext("2d", { alpha: false });
  let largeur = 0, hauteur = 0, ratio = 1;
  // Places of the last frame, in CSS pixels, and depth toward the viewer.
  const SX = new Float32Array(nn), SY = new Float32Array(nn), SZ = new Float32Array(nn);

  function projeter() {
    const cl = Math.cos(vue.lacet), sl = Math.sin(vue.lacet);
    const ct = Math.cos(vue.tangage), st = Math.sin(vue.tangage);
    const ox = largeur / 2 + vue.dx, oy = hauteur / 2 + vue.dy, e = vue.echelle;
    for (let i = 0; i < nn; i++) {
      const x = X[i] - centre[0], y = Y[i] - centre[1], z = Z[i] - centre[2];
      const x1 = x * cl - y * sl;
      const y1 = x * sl + y * cl;
      const y2 = y1 * ct - z * st;
      const z2 = y1 * st + z * ct;
      SX[i] = ox + x1 * e;
      SY[i] = oy - y2 * e;
      SZ[i] = z2;
    }
  }

  // The scale and shift that put the whole model in the canvas under the present rotation.
  function ajuster() {
    vue.dx = 0; vue.dy = 0; vue.echelle = 1;
    projeter();
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let i = 0; i < nn; i++) {
      x0 = Math.min(x0, SX[i]); x1 = Math.max(x1, SX[i]);
      y0 = Math.min(y0, SY[i]); y1 = Math.max(y1, SY[i]);
    }
    // Room for the tools above and the axes below.
    const marge = 40, haut = 60, bas = 80;
    const w = x1 - x0, h = y1 - y0;
    let e = Infinity;
    if (w > 1e-12) e = Math.min(e, (largeur - 2 * marge) / w);
    if (h > 1e-12) e = Math.min(e, (hauteur - haut - bas) / h);
    if (!Number.isFinite(e) || e <= 0) e = Math.min(largeur, hauteur) / (2 * rayon);
    vue.echelle = e;
    vue.dx = -((x0 + x1) / 2 - largeur / 2) * e;
    vue.dy = -((y0 + y1) / 2 - hauteur / 2) * e + (haut - bas) / 2;
    demander();
  }

  function prendreVue(nom) {
    const v = VUES[nom === "defaut" ? vueDefaut : nom];
    vue.lacet = v.lacet;
    vue.tangage = v.tangage;
    ajuster();
  }

  // ---- colours, legends and what is shown -----------------------------------------------------
  let couleurPar = "section";
  const etat = {
    section: { cache: new Set(), seul: null },
    materiau: { cache: new Set(), seul: null },
    appui: { cache: new Set(), seul: null },
  };
  const typeDe = (i) => (couleurPar === "section" ? barres[i].section_type : barres[i].material);

  // The types by number of bars, most used first: the first ones get a colour of their own.
  function couleursDesTypes(cle, types) {
    const compte = new Map();
    for (const b of barres) compte.set(b[cle], (compte.get(b[cle]) || 0) + 1);
    const ordre = [...types.keys()].sort((a, b) => (compte.get(b) || 0) - (compte.get(a) || 0) || a - b);
    const couleurs = new Map();
    ordre.forEach((t, k) => couleurs.set(t, k < PALETTE.length && compte.get(t) ? PALETTE[k] : GRIS));
    return { ordre, couleurs, compte };
  }
  const couleursSection = couleursDesTypes("section_type", sections);
  const couleursMateriau = couleursDesTypes("material", materiaux);
  const couleurs = () => (couleurPar === "section" ? couleursSection : couleursMateriau);

  function barreVisible(i) {
    const s = etat.section, m = etat.materiau, b = barres[i];
    if (s.cache.has(b.section_type) || (s.seul !== null && s.seul !== b.section_type)) return false;
    if (m.cache.has(b.material) || (m.seul !== null && m.seul !== b.material)) return false;
    return true;
  }
  function appuiVisible(i) {
    const a = etat.appui, t = appuis[i].type;
    return !a.cache.has(t) && (a.seul === null || a.seul === t);
  }

  // A colour mixed toward white by `f` (0 to 1), as "rgb(...)".
  function eclaircir(hex, f) {
    const v = parseInt(hex.slice(1), 16);
    const m = (c) => Math.round(c + (255 - c) * f);
    return `rgb(${m(v >> 16)},${m((v >> 8) & 255)},${m(v & 255)})`;
  }

  // ---- drawing --------------------------------------------------------------------------------
  let selection = null; // {sorte: "barre" | "noeud" | "appui", rang}
  let surlignes = [];   // other objects a warning names
  let etiquettes = nn <= 100 && nb <= 100;
  let montrerPoints = true;
  let demande = false;
  let images = 0;

  function demander() {
    if (demande) return;
    demande = true;
    requestAnimationFrame(dessiner);
  }

  function dessiner() {
    demande = false;
    projeter();
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.fillStyle = "#FFFFFF";
    ctx.fillRect(0, 0, largeur, hauteur);
    // A dense model's marks go under the bars: thousands of them drawn over would hide the bars'
    // colours, which say what each member is.
    if (dense) dessinerMarquesDenses();
    dessinerBarres();
    if (!dense) {
      dessinerPoints();
      dessinerNoeuds();
      dessinerAppuis();
    }
    dessinerSelection();
    if (etiquettes) dessinerEtiquettes();
    dessinerAxes();
    images++;
    if (window.wyrzabPremierDessin === undefined) window.wyrzabPremierDessin = performance.now();
  }

  function dessinerBarres() {
    // Depth bands over the model's extent: the band of a bar is that of its middle.
    const { couleurs: c } = couleurs();
    const lots = new Map();
    const echelleProfondeur = BANDES / (2 * rayon);
    for (let i = 0; i < nb; i++) {
      const a = bout0[i], b = bout1[i];
      if (a < 0 || b < 0 || !barreVisible(i)) continue;
      const milieu = (SZ[a] + SZ[b]) / 2;
      let bande = Math.floor((rayon - milieu) * echelleProfondeur);
      bande = Math.max(0, Math.min(BANDES - 1, bande)); // 0 nearest
      const couleur = c.get(typeDe(i)) || GRIS;
      const cle = couleur + bande;
      let lot = lots.get(cle);
      if (!lot) { lot = { couleur, bande, rangs: [] }; lots.set(cle, lot); }
      lot.rangs.push(i);
    }
    const ordre = [...lots.values()].sort((p, q) => q.bande - p.bande);
    ctx.lineWidth = dense ? 1 : 2;
    ctx.lineCap = dense ? "butt" : "round";
    for (const lot of ordre) {
      ctx.strokeStyle = eclaircir(lot.couleur, (lot.bande / BANDES) * 0.75);
      ctx.beginPath();
      for (const i of lot.rangs) {
        ctx.moveTo(SX[bout0[i]], SY[bout0[i]]);
        ctx.lineTo(SX[bout1[i]], SY[bout1[i]]);
      }
      ctx.stroke();
    }
  }

  // A stress point's mark: a small diamond at the middle of each bar it has a line for.
  // The layer of squares of a dense model, in device pixels, 0xAABBGGRR.
  let calque = null;
  function preparerCalque() {
    const w = canvas.width, h = canvas.height;
    if (!calque || calque.w !== w || calque.h !== h) {
      const c = document.createElement("canvas");
      c.width = w; c.height = h;
      const cx = c.getContext("2d");
      const image = cx.createImageData(w, h);
      calque = { w, h, c, cx, image, pixels: new Uint32Array(image.data.buffer) };
    }
    calque.pixels.fill(0);
  }
  // A square of `l` x `h` CSS pixels whose top left corner is at (x, y).
  function carre(x, y, l, h, couleur) {
    const x0 = Math.max(0, Math.round(x * ratio)), y0 = Math.max(0, Math.round(y * ratio));
    const x1 = Math.min(calque.w, Math.round((x + l) * ratio)), y1 = Math.min(calque.h, Math.round((y + h) * ratio));
    for (let j = y0; j < y1; j++) calque.pixels.fill(couleur, j * calque.w + x0, j * calque.w + Math.max(x0, x1));
  }
  function poserCalque() {
    calque.cx.putImageData(calque.image, 0, 0);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(calque.c, 0, 0);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  }
  const NOIR = 0xff000000, BORDEAUX = 0xff00007f;

  function dessinerMarquesDenses() {
    preparerCalque();
    if (montrerPoints) {
      for (let i = 0; i < nb; i++) {
        if (barres[i].stress_points.length === 0) continue;
        const a = bout0[i], b = bout1[i];
        if (a < 0 || b < 0 || !barreVisible(i)) continue;
        carre((SX[a] + SX[b]) / 2 - 1, (SY[a] + SY[b]) / 2 - 1, 2, 2, BORDEAUX);
      }
    }
    for (let i = 0; i < nn; i++) carre(SX[i] - 1, SY[i] - 1, 2, 2, NOIR);
    // Under its node, a small bar for a perfect support, two thin ones for an elastic support.
    for (let i = 0; i < na; i++) {
      const n = noeudAppui[i];
      if (n < 0 || !appuiVisible(i)) continue;
      if (appuis[i].perfect) {
        carre(SX[n] - 2, SY[n] + 2, 5, 3, NOIR);
      } else {
        carre(SX[n] - 3, SY[n] + 2, 7, 1, NOIR);
        carre(SX[n] - 3, SY[n] + 5, 7, 1, NOIR);
      }
    }
    poserCalque();
  }

  function dessinerPoints() {
    if (!montrerPoints) return;
    ctx.fillStyle = "#000000";
    ctx.beginPath();
    for (let i = 0; i < nb; i++) {
      if (barres[i].stress_points.length === 0) continue;
      const a = bout0[i], b = bout1[i];
      if (a < 0 || b < 0 || !barreVisible(i)) continue;
      const x = (SX[a] + SX[b]) / 2, y = (SY[a] + SY[b]) / 2;
      ctx.moveTo(x, y - 4); ctx.lineTo(x + 4, y); ctx.lineTo(x, y + 4); ctx.lineTo(x - 4, y);
      ctx.closePath();
    }
    ctx.fill();
  }

  function dessinerNoeuds() {
    ctx.fillStyle = "#000000";
    ctx.beginPath();
    for (let i = 0; i < nn; i++) ctx.rect(SX[i] - 2, SY[i] - 2, 4, 4);
    ctx.fill();
  }

  // Perfect: a filled triangle under the node; elastic: an open square around it.
  function dessinerAppuis() {
    ctx.fillStyle = "#000000";
    ctx.strokeStyle = "#000000";
    ctx.lineWidth = 1.5;
    const pleins = new Path2D(), ouverts = new Path2D();
    for (let i = 0; i < na; i++) {
      const n = noeudAppui[i];
      if (n < 0 || !appuiVisible(i)) continue;
      const x = SX[n], y = SY[n];
      if (appuis[i].perfect) {
        pleins.moveTo(x, y); pleins.lineTo(x - 6, y + 10); pleins.lineTo(x + 6, y + 10); pleins.closePath();
      } else {
        ouverts.rect(x - 5, y - 5, 10, 10);
      }
    }
    ctx.fill(pleins);
    ctx.stroke(ouverts);
  }

  function tracerObjet(o) {
    if (o.sorte === "barre") {
      const a = bout0[o.rang], b = bout1[o.rang];
      if (a < 0 || b < 0) return;
      ctx.lineWidth = 5;
      ctx.beginPath(); ctx.moveTo(SX[a], SY[a]); ctx.lineTo(SX[b], SY[b]); ctx.stroke();
    } else {
      const n = o.sorte === "noeud" ? o.rang : noeudAppui[o.rang];
      if (n < 0) return;
      ctx.lineWidth = 3;
      ctx.beginPath(); ctx.arc(SX[n], SY[n], 9, 0, 2 * Math.PI); ctx.stroke();
    }
  }

  function dessinerSelection() {
    ctx.strokeStyle = SURLIGNE;
    for (const o of surlignes) tracerObjet(o);
    if (selection) tracerObjet(selection);
  }

  // Numbers of the nodes and bars in view, at most a few thousand of each.
  function dessinerEtiquettes() {
    ctx.font = "10px sans-serif";
    ctx.fillStyle = "#000000";
    const dedans = (x, y) => x > -20 && y > -20 && x < largeur + 20 && y < hauteur + 20;
    let n = 0;
    for (let i = 0; i < nn && n < 3000; i++) {
      if (!dedans(SX[i], SY[i])) continue;
      ctx.fillText(String(noeuds[i].number), SX[i] + 5, SY[i] - 5);
      n++;
    }
    ctx.fillStyle = "#555555";
    ctx.font = "italic 10px sans-serif";
    n = 0;
    for (let i = 0; i < nb && n < 3000; i++) {
      const a = bout0[i], b = bout1[i];
      if (a < 0 || b < 0 || !barreVisible(i)) continue;
      const x = (SX[a] + SX[b]) / 2, y = (SY[a] + SY[b]) / 2;
      if (!dedans(x, y)) continue;
      ctx.fillText(String(barres[i].number), x + 4, y + 12);
      n++;
    }
  }

  // The axes from the lower left corner, as the view turns them.
  function dessinerAxes() {
    const cl = Math.cos(vue.lacet), sl = Math.sin(vue.lacet);
    const ct = Math.cos(vue.tangage), st = Math.sin(vue.tangage);
    const ox = largeur - 50, oy = hauteur - 40;
    const axes = [[1, 0, 0, "x"], [0, 1, 0, "y"], [0, 0, 1, "z"]];
    ctx.strokeStyle = "#000000"; ctx.fillStyle = "#000000"; ctx.lineWidth = 1.5;
    ctx.font = "12px sans-serif";
    for (const [x, y, z, nom] of axes) {
      const x1 = x * cl - y * sl, y1 = x * sl + y * cl;
      const ex = x1 * 28, ey = -(y1 * ct - z * st) * 28;
      if (Math.hypot(ex, ey) < 1) continue;
      ctx.beginPath(); ctx.moveTo(ox, oy); ctx.lineTo(ox + ex, oy + ey); ctx.stroke();
      ctx.fillText(nom, ox + ex * 1.3 - 3, oy + ey * 1.3 + 4);
    }
  }

  // ---- picking --------------------------------------------------------------------------------
  // The support, node or bar nearest the pointer, within PROCHE pixels, in that order of preference.
  function objetSous(px, py) {
    const p2 = PROCHE * PROCHE;
    let meilleur = null, d = p2;
    for (let i = 0; i < na; i++) {
      const n = noeudAppui[i];
      if (n < 0 || !appuiVisible(i)) continue;
      const e = (SX[n] - px) ** 2 + (SY[n] + 5 - py) ** 2;
      if (e < d) { d = e; meilleur = { sorte: "appui", rang: i }; }
    }
    if (meilleur) return meilleur;
    for (let i = 0; i < nn; i++) {
      const e = (SX[i] - px) ** 2 + (SY[i] - py) ** 2;
      if (e < d) { d = e; meilleur = { sorte: "noeud", rang: i }; }
    }
    if (meilleur) return meilleur;
    for (let i = 0; i < nb; i++) {
      const a = bout0[i], b = bout1[i];
      if (a < 0 || b < 0 || !barreVisible(i)) continue;
      const vx = SX[b] - SX[a], vy = SY[b] - SY[a];
      const l2 = vx * vx + vy * vy;
      let t = l2 > 0 ? ((px - SX[a]) * vx + (py - SY[a]) * vy) / l2 : 0;
      t = Math.max(0, Math.min(1, t));
      const e = (SX[a] + t * vx - px) ** 2 + (SY[a] + t * vy - py) ** 2;
      if (e < d) { d = e; meilleur = { sorte: "barre", rang: i }; }
    }
    return meilleur;
  }

  // ---- descriptions ---------------------------------------------------------------------------
  const nombre = (v) => (v === null || v === undefined ? "-" : String(v));
  const nomType = (prefixe, t) => (t ? prefixe + String(t).padStart(5, "0") : "none");

  function resume(o) {
    if (o.sorte === "barre") {
      const b = barres[o.rang];
      return `bar ${b.number}: nodes ${b.nodes[0]} to ${b.nodes[1]}, section ${nomType("SEC", b.section_type)}, material ${nomType("MAT", b.material)}` +
        (b.stress_points.length ? `\nstress points ${b.stress_points.join(", ")}` : "");
    }
    if (o.sorte === "noeud") {
      const n = noeuds[o.rang];
      return `node ${n.number}: ${nombre(n.x)}, ${nombre(n.y)}, ${nombre(n.z)}`;
    }
    const a = appuis[o.rang];
    return `support ${a.number}: node ${a.node}, ${nomType("APP", a.type)} (${a.kind})` +
      (a.perfect ? `\nblocked: ${a.blocked.join(" ") || "none"}` : "");
  }

  function ligneTable(table, nom, valeur) {
    const tr = table.insertRow();
    const th = document.createElement("th");
    th.textContent = nom;
    tr.appendChild(th);
    tr.insertCell().textContent = valeur;
  }
  function valeurs(objet) {
    return Object.entries(objet).map(([k, v]) => `${k} ${nombre(v)}`).join(", ");
  }

  function detailler(o) {
    const details = document.getElementById("details");
    details.replaceChildren();
    if (!o) {
      const p = document.createElement("p");
      p.className = "vide";
      p.textContent = "Point at or click a bar, node or support.";
      details.appendChild(p);
      return;
    }
    const table = document.createElement("table");
    table.id = "details-table";
    if (o.sorte === "barre") {
      const b = barres[o.rang];
      ligneTable(table, "bar", b.number);
      ligneTable(table, "nodes", `${b.nodes[0]} to ${b.nodes[1]}`);
      ligneTable(table, "length", nombre(b.length));
      ligneTable(table, "beta", nombre(b.beta));
      ligneTable(table, "eccentricities", `origin ${b.eccentricities.origin.map(nombre).join(" ")}; end ${b.eccentricities.end.map(nombre).join(" ")}`);
      const s = sections.get(b.section_type);
      ligneTable(table, "section", nomType("SEC", b.section_type) + (s ? `: ${valeurs(s.values)}` : ""));
      const m = materiaux.get(b.material);
      ligneTable(table, "material", nomType("MAT", b.material) + (m ? `: ${valeurs(m.values)}` : ""));
      const etats = b.stress_points.map((n) => {
        const p = points.get(n);
        return p && p.state && p.state.element === b.number ? `${n} (state of ${nomType("SEC", p.state.section_type)}: ${valeurs(p.state.values)})` : String(n);
      });
      ligneTable(table, "stress points", etats.length ? etats.join("; ") : "none");
      ligneTable(table, "input line", nombre(b.line));
    } else if (o.sorte === "noeud") {
      const n = noeuds[o.rang];
      ligneTable(table, "node", n.number);
      ligneTable(table, "x y z", `${nombre(n.x)} ${nombre(n.y)} ${nombre(n.z)}`);
      const lies = [];
      for (let i = 0; i < nb; i++) if (bout0[i] === o.rang || bout1[i] === o.rang) lies.push(barres[i].number);
      ligneTable(table, "bars", lies.length ? lies.join(", ") : "none");
      const porte = [];
      for (let i = 0; i < na; i++) if (noeudAppui[i] === o.rang) porte.push(appuis[i].number);
      ligneTable(table, "supports", porte.length ? porte.join(", ") : "none");
      ligneTable(table, "input line", nombre(n.line));
    } else {
      const a = appuis[o.rang];
      ligneTable(table, "support", a.number);
      ligneTable(table, "node", a.node);
      ligneTable(table, "kind", a.kind);
      ligneTable(table, "type", nomType("APP", a.type));
      if (a.perfect) {
        ligneTable(table, "blocked", a.blocked.join(" ") || "none");
        const libres = ["Dx", "Dy", "Dz", "Rx", "Ry", "Rz"].filter((d) => !a.blocked.includes(d));
        ligneTable(table, "free", libres.join(" ") || "none");
      } else {
        ligneTable(table, "stiffness", a.stiffness.map(nombre).join(" "));
      }
      ligneTable(table, "input line", nombre(a.line));
    }
    details.appendChild(table);
  }

  function selectionner(o, centrer) {
    selection = o;
    detailler(o);
    if (o && centrer) {
      projeter();
      const n = o.sorte === "barre" ? -1 : o.sorte === "noeud" ? o.rang : noeudAppui[o.rang];
      let x, y;
      if (o.sorte === "barre") {
        const a = bout0[o.rang], b = bout1[o.rang];
        if (a >= 0 && b >= 0) { x = (SX[a] + SX[b]) / 2; y = (SY[a] + SY[b]) / 2; }
      } else if (n >= 0) { x = SX[n]; y = SY[n]; }
      if (x !== undefined) { vue.dx += largeur / 2 - x; vue.dy += hauteur / 2 - y; }
    }
    demander();
  }

  // ---- search ---------------------------------------------------------------------------------
  document.getElementById("recherche").addEventListener("submit", (ev) => {
    ev.preventDefault();
    const sorte = document.getElementById("recherche-sorte").value;
    const texte = document.getElementById("recherche-numero").value.trim();
    const message = document.getElementById("recherche-message");
    const numero = Number(texte);
    const table = sorte === "barre" ? rangBarre : sorte === "noeud" ? rangNoeud : rangAppui;
    if (texte === "" || !Number.isInteger(numero) || !table.has(numero)) {
      message.textContent = `no ${sorte === "barre" ? "bar" : sorte === "noeud" ? "node" : "support"} ${texte}`;
      return;
    }
    message.textContent = "";
    surlignes = [];
    selectionner({ sorte, rang: table.get(numero) }, true);
  });

  // ---- legends --------------------------------------------------------------------------------
  function remplirLegende(ul, cle, types, prefixe, couleurDe, compteDe, ordre) {
    ul.replaceChildren();
    for (const t of ordre) {
      const li = document.createElement("li");
      li.dataset.type = t;
      const coche = document.createElement("input");
      coche.type = "checkbox";
      coche.checked = !etat[cle].cache.has(t);
      coche.setAttribute("aria-label", "show " + nomType(prefixe, t));
      coche.addEventListener("change", () => {
        if (coche.checked) etat[cle].cache.delete(t); else etat[cle].cache.add(t);
        li.classList.toggle("cache", !coche.checked);
        demander();
      });
      const echantillon = document.createElement("span");
      echantillon.className = "echantillon";
      echantillon.style.background = couleurDe(t);
      const nom = document.createElement("span");
      nom.className = "nom";
      nom.textContent = nomType(prefixe, t);
      nom.title = types.get(t) && types.get(t).values ? valeurs(types.get(t).values) : "";
      nom.addEventListener("click", () => {
        etat[cle].seul = etat[cle].seul === t ? null : t;
        for (const autre of ul.children) autre.classList.toggle("seul", etat[cle].seul === Number(autre.dataset.type));
        demander();
      });
      const compte = document.createElement("span");
      compte.textContent = `: ${compteDe(t)}`;
      li.append(coche, echantillon, nom, compte);
      li.classList.toggle("seul", etat[cle].seul === t);
      li.classList.toggle("cache", etat[cle].cache.has(t));
      ul.appendChild(li);
    }
  }

  function legendeBarres() {
    const cle = couleurPar === "section" ? "section" : "materiau";
    const types = couleurPar === "section" ? sections : materiaux;
    const c = couleurs();
    document.getElementById("legende-titre").textContent = couleurPar === "section" ? "Section types" : "Materials";
    const pluriel = (n) => `${n} bar${n === 1 ? "" : "s"}`;
    remplirLegende(document.getElementById("legende-barres"), cle, types, couleurPar === "section" ? "SEC" : "MAT",
      (t) => c.couleurs.get(t) || GRIS, (t) => pluriel(c.compte.get(t) || 0), c.ordre);
  }

  function legendeAppuis() {
    const compte = new Map();
    for (const a of appuis) compte.set(a.type, (compte.get(a.type) || 0) + 1);
    const ordre = [...typesAppuis.keys()];
    remplirLegende(document.getElementById("legende-appuis"), "appui", typesAppuis, "APP",
      () => "#000000", (t) => {
        const type = typesAppuis.get(t);
        const quoi = type.perfect ? `perfect ${type.blocked.join(" ")}` : "elastic";
        const n = compte.get(t) || 0;
        return `${quoi}, ${n} support${n === 1 ? "" : "s"}`;
      }, ordre);
  }

  // ---- warnings -------------------------------------------------------------------------------
  // What a warning names: its nodes and bars, else the record at its line.
  const parLigne = new Map();
  noeuds.forEach((n, i) => { if (n.line) parLigne.set(n.line, { sorte: "noeud", rang: i }); });
  appuis.forEach((a, i) => { if (a.line) parLigne.set(a.line, { sorte: "appui", rang: i }); });
  barres.forEach((b, i) => { if (b.line) parLigne.set(b.line, { sorte: "barre", rang: i }); });

  function objetsNommes(a) {
    const objets = [];
    for (const n of a.nodes || []) if (rangNoeud.has(n)) objets.push({ sorte: "noeud", rang: rangNoeud.get(n) });
    for (const b of a.bars || []) if (rangBarre.has(b)) objets.push({ sorte: "barre", rang: rangBarre.get(b) });
    if (objets.length === 0 && parLigne.has(a.line)) objets.push(parLigne.get(a.line));
    return objets;
  }

  function listeAvertissements() {
    const ul = document.getElementById("avertissements");
    const ajouter = (texte, classe, objets) => {
      const li = document.createElement("li");
      li.textContent = texte;
      if (classe) li.className = classe;
      li.addEventListener("click", () => {
        surlignes = objets.slice(1);
        selectionner(objets[0] || null, objets.length > 0);
      });
      ul.appendChild(li);
    };
    if (donnees.stop) ajouter(`${donnees.stop.line ? "line " + donnees.stop.line + ": " : ""}stop: ${donnees.stop.text}`, "note", donnees.stop.line && parLigne.has(donnees.stop.line) ? [parLigne.get(donnees.stop.line)] : []);
    for (const a of donnees.warnings) {
      const note = a.note ? ` (note: line ${a.note.line}: ${a.note.text})` : "";
      ajouter(`line ${a.line}: ${a.text}${note}`, "", objetsNommes(a));
    }
    for (const [sorte, n] of Object.entries(donnees.warnings_not_shown)) {
      if (n > 0) ajouter(`${n} more ${sorte} warnings not shown`, "note", []);
    }
    for (const n of donnees.notes) ajouter(`line ${n.line}: note: ${n.text}`, "note", parLigne.has(n.line) ? [parLigne.get(n.line)] : []);
    if (!ul.children.length) {
      const li = document.createElement("li");
      li.className = "note";
      li.textContent = "none";
      ul.appendChild(li);
    }
  }

  // ---- pointer, wheel, keys ---------------------------------------------------------------------
  const bulle = document.getElementById("bulle");
  const pointeurs = new Map();
  let tire = null; // {x, y, deplacement: "tourner" | "glisser", bouge}
  let pince = null;

  function placeDans(ev) {
    const r = canvas.getBoundingClientRect();
    return [ev.clientX - r.left, ev.clientY - r.top];
  }

  function zoomer(facteur, px, py) {
    // The point under the pointer stays where it is.
    const cx = largeur / 2 + vue.dx, cy = hauteur / 2 + vue.dy;
    vue.dx = px - (px - cx) * facteur - largeur / 2;
    vue.dy = py - (py - cy) * facteur - hauteur / 2;
    vue.echelle *= facteur;
    demander();
  }

  canvas.addEventListener("pointerdown", (ev) => {
    canvas.setPointerCapture(ev.pointerId);
    const [x, y] = placeDans(ev);
    pointeurs.set(ev.pointerId, [x, y]);
    if (pointeurs.size === 2) {
      const [[x0, y0], [x1, y1]] = [...pointeurs.values()];
      pince = { distance: Math.hypot(x1 - x0, y1 - y0), x: (x0 + x1) / 2, y: (y0 + y1) / 2 };
      tire = null;
      return;
    }
    const glisser = ev.button === 2 || ev.button === 1 || ev.shiftKey;
    tire = { x, y, deplacement: glisser ? "glisser" : "tourner", bouge: false };
    canvas.classList.add("tire");
  });
  canvas.addEventListener("pointermove", (ev) => {
    const [x, y] = placeDans(ev);
    if (pointeurs.has(ev.pointerId)) pointeurs.set(ev.pointerId, [x, y]);
    if (pince && pointeurs.size === 2) {
      const [[x0, y0], [x1, y1]] = [...pointeurs.values()];
      const d = Math.hypot(x1 - x0, y1 - y0), mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      vue.dx += mx - pince.x; vue.dy += my - pince.y;
      if (pince.distance > 0 && d > 0) zoomer(d / pince.distance, mx, my);
      pince = { distance: d, x: mx, y: my };
      demander();
      return;
    }
    if (tire) {
      const dx = x - tire.x, dy = y - tire.y;
      if (Math.abs(dx) + Math.abs(dy) > 2) tire.bouge = true;
      if (tire.deplacement === "tourner") {
        vue.lacet += dx * 0.01;
        vue.tangage += dy * 0.01;
      } else {
        vue.dx += dx; vue.dy += dy;
      }
      tire.x = x; tire.y = y;
      bulle.hidden = true;
      demander();
      return;
    }
    const o = objetSous(x, y);
    if (o) {
      bulle.textContent = resume(o);
      bulle.style.left = `${x + 14}px`;
      bulle.style.top = `${y + 14}px`;
      bulle.hidden = false;
    } else {
      bulle.hidden = true;
    }
  });
  const finir = (ev) => {
    pointeurs.delete(ev.pointerId);
    if (pointeurs.size < 2) pince = null;
    if (tire && !tire.bouge && ev.type === "pointerup") {
      const [x, y] = placeDans(ev);
      surlignes = [];
      selectionner(objetSous(x, y), false);
    }
    tire = null;
    canvas.classList.remove("tire");
  };
  canvas.addEventListener("pointerup", finir);
  canvas.addEventListener("pointercancel", finir);
  canvas.addEventListener("pointerleave", () => { bulle.hidden = true; });
  canvas.addEventListener("contextmenu", (ev) => ev.preventDefault());
  canvas.addEventListener("wheel", (ev) => {
    ev.preventDefault();
    const [x, y] = placeDans(ev);
    zoomer(Math.exp(-ev.deltaY * 0.0015), x, y);
  }, { passive: false });
  canvas.addEventListener("keydown", (ev) => {
    const pas = 0.1;
    const touches = {
      ArrowLeft: () => { vue.lacet -= pas; }, ArrowRight: () => { vue.lacet += pas; },
      ArrowUp: () => { vue.tangage -= pas; }, ArrowDown: () => { vue.tangage += pas; },
      "+": () => zoomer(1.2, largeur / 2, hauteur / 2), "-": () => zoomer(1 / 1.2, largeur / 2, hauteur / 2),
      f: ajuster,
    };
    if (!touches[ev.key]) return;
    ev.preventDefault();
    touches[ev.key]();
    demander();
  });

  // ---- tools ----------------------------------------------------------------------------------
  for (const bouton of document.querySelectorAll("[data-vue]")) {
    bouton.addEventListener("click", () => prendreVue(bouton.dataset.vue));
  }
  document.getElementById("ajuster").addEventListener("click", ajuster);
  const caseEtiquettes = document.getElementById("etiquettes");
  caseEtiquettes.checked = etiquettes;
  caseEtiquettes.addEventListener("change", () => { etiquettes = caseEtiquettes.checked; demander(); });
  const casePoints = document.getElementById("montrer-points");
  casePoints.addEventListener("change", () => { montrerPoints = casePoints.checked; demander(); });
  document.getElementById("couleur-par").addEventListener("change", (ev) => {
    couleurPar = ev.target.value;
    legendeBarres();
    demander();
  });

  function redimensionner() {
    const r = canvas.getBoundingClientRect();
    ratio = window.devicePixelRatio || 1;
    const premier = largeur === 0;
    largeur = Math.max(1, r.width);
    hauteur = Math.max(1, r.height);
    canvas.width = Math.round(largeur * ratio);
    canvas.height = Math.round(hauteur * ratio);
    if (premier) prendreVue("defaut"); else demander();
  }
  window.addEventListener("resize", redimensionner);

  // ---- header and start -----------------------------------------------------------------------
  const nomModele = donnees.model.split("/").pop();
  document.title = `${nomModele} - wyrzab`;
  document.getElementById("titre").textContent = nomModele;
  const c = donnees.counts;
  // The number in its element, the word after it: "1 material", "2 materials".
  const montrer = (id, v) => {
    const element = document.getElementById(id);
    element.textContent = v === null ? "-" : String(v);
    if (element.dataset.mot) element.after(` ${element.dataset.mot}${v === 1 ? "" : "s"}`);
  };
  montrer("compte-noeuds", c.nodes);
  montrer("compte-appuis", c.supports);
  montrer("compte-barres", c.bars);
  montrer("compte-sections", c.section_types);
  montrer("compte-materiaux", c.materials);
  montrer("compte-types-appuis", c.support_types);
  montrer("compte-points", c.stress_points);
  montrer("compte-avertissements", c.warnings);
  montrer("statut", donnees.status);
  legendeBarres();
  legendeAppuis();
  listeAvertissements();
  redimensionner();

  // For the tests and the benchmark: the view as it stands, a turn by a given angle, the count of
  // frames drawn.
  window.wyrzabPage = {
    vue: () => ({ ...vue }),
    tourner: (dLacet, dTangage) => { vue.lacet += dLacet; vue.tangage += dTangage; demander(); },
    images: () => images,
    // Where node `numero` is drawn under the present view, in CSS pixels of the canvas.
    ecran: (numero) => { projeter(); const i = rangNoeud.get(numero); return [SX[i], SY[i]]; },
    selection: () => (selection ? { sorte: selection.sorte, numero: (selection.sorte === "barre" ? barres : selection.sorte === "noeud" ? noeuds : appuis)[selection.rang].number } : null),
  };
})();
