// SPDX-License-Identifier: MIT
#pragma once
// The faults of a model that the conversion lets through, as warnings at their records, each bar
// or node they name marked for the picture:
//   a node, element or support number given twice (a note at the first), two supports on a node;
//   a bar of zero length (from a node to itself, or between two nodes at one place); distinct
//   nodes at one place that no bar joins; a node that no bar and no support uses;
//   a section or material value that cannot be physical: an area ax, an inertia ix, iy, iz or an
//   elastic modulus er that is zero or negative, a shear area ay, az that is negative, a Poisson's
//   ratio mu outside (-1, 0.5].
// A reading that stopped is checked as far as it went, so that a stop hides no fault of what was
// read before it: the slots that received their records, and a node unused or nodes at one place
// that no bar joins only once the blocks that would use or join them were read whole.
// A clean model costs one pass over each block and a probe a node in a table of places.

#include "diagnostics.h"

namespace wyrzab {

struct Modele;

// The slots `lus` of each block; a model read whole is checked in every slot.
void signaler_defauts_modele(const Modele& modele, Diagnostics& diagnostics, const SlotsLus& lus);
inline void signaler_defauts_modele(const Modele& modele, Diagnostics& diagnostics) {
  signaler_defauts_modele(modele, diagnostics, SlotsLus::du_modele_entier(modele));
}

}  // namespace wyrzab
