// SPDX-License-Identifier: MIT
#pragma once
// What a check shows after the console lines: the counts as declared and as read, the stress
// records read and written, the support, section and material types with their members, the state
// of each stress point, the warnings by kind and the status. It is fed what the conversion already
// made (the types the writer numbered, the stress states it wrote, the diagnostics' tallies): it
// groups nothing again.

#include <cstddef>
#include <span>
#include <string>

#include "diagnostics.h"
#include "modele.h"
#include "regroupements.h"
#include "types_zab.h"

namespace wyrzab {

struct BilanVerification {
  // The types and states of the written file; none when the run stopped before writing it.
  const TypesZab* types = nullptr;
  std::span<const EtatContrainte> etats;
  std::size_t hors_format = 0;
  int statut = 0;
};

[[nodiscard]] std::string resume_verification(const Modele& modele, const Diagnostics& diagnostics,
                                              const BilanVerification& bilan);

}  // namespace wyrzab
