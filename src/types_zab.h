// SPDX-License-Identifier: MIT
#pragma once
// What the writer numbered, apart from the writer: the picture, the report and the check's summary
// take it without depending on how a file is written.

#include "regroupements.h"

namespace wyrzab {

// The types the file numbers, as the writer found them: whoever shows the model beside its file
// takes them rather than grouping the rows a second time.
struct TypesZab {
  Regroupement appuis;
  Regroupement sections;
  Regroupement materiaux;
};

}  // namespace wyrzab
