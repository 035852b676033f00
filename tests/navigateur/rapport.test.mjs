// SPDX-License-Identifier: MIT
// The JSON report of every example and fixture against its JSON Schema, and its counts against
// the zab file of the same run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join, basename } from "node:path";
import { existsSync } from "node:fs";
import Ajv from "ajv";
import { sources, modeles, convertir, comptesZab, readFileSync } from "./commun.mjs";

const schema = JSON.parse(readFileSync(join(sources, "doc", "rapport-json.schema.json"), "utf8"));
const valider = new Ajv({ allErrors: true, strictSchema: true, strictRequired: false, strictTypes: false }).compile(schema);

for (const modele of modeles()) {
  test(`report of ${basename(modele)}`, () => {
    const run = convertir(modele, ["--json", "r.json"]);
    try {
      const rapport = JSON.parse(readFileSync(join(run.dossier, "r.json"), "utf8"));
      assert.ok(valider(rapport), JSON.stringify(valider.errors, null, 1));
      assert.equal(rapport.status, run.statut);
      if (!existsSync(join(run.dossier, "m.zab"))) {
        assert.equal(rapport.converted, false);
        return;
      }
      const zab = comptesZab(readFileSync(join(run.dossier, "m.zab"), "latin1"));
      const c = rapport.counts;
      assert.deepEqual(
        [c.nodes, c.bars, c.supports, c.section_types, c.materials, c.support_types],
        [zab.noeuds, zab.barres, zab.appuis, zab.sections, zab.materiaux, zab.typesAppuis]);
    } finally {
      run.nettoyer();
    }
  });
}

// The schema is no rubber stamp: a report with a key it does not know, or a bad kind, fails.
test("schema refuses what it does not describe", () => {
  const run = convertir(join(sources, "examples", "portique.wyr"), ["--json", "r.json"]);
  try {
    const rapport = JSON.parse(readFileSync(join(run.dossier, "r.json"), "utf8"));
    assert.ok(valider(rapport));
    assert.ok(!valider({ ...rapport, extra: 1 }));
    const appui = { ...rapport.supports[0], kind: "hinged" };
    assert.ok(!valider({ ...rapport, supports: [appui] }));
    const sansBlocage = { ...rapport.supports[0] };
    delete sansBlocage.blocked;
    assert.ok(!valider({ ...rapport, supports: [sansBlocage] }));
  } finally {
    run.nettoyer();
  }
});
