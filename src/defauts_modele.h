// SPDX-License-Identifier: MIT
#pragma once
// The faults of a model read whole that the conversion lets through, as warnings at their
// records, each bar or node they name marked for the picture:
//   a node, element or support number given twice (a note at the first), two supports on a node;
//   a bar of zero length (from a node to itself, or between two nodes at one place); distinct
//   nodes at one place that no bar joins; a node that no bar and no support uses;
//   a section or material value that cannot be physical: an area ax, an inertia ix, iy, iz or an
//   elastic modulus er that is zero or negative, a shear area ay, az that is negative, a Poisson's
//   ratio mu outside (-1, 0.5].
// A clean model costs one pass over each block and a sort of the nodes by their place.

namespace wyrzab {

class Diagnostics;
struct Modele;

void signaler_defauts_modele(const Modele& modele, Diagnostics& diagnostics);

}  // namespace wyrzab
