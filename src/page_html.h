// SPDX-License-Identifier: MIT
#pragma once
// The page of --html: one self-contained HTML file that shows the model in 3D, to turn, zoom,
// pan, search and inspect, with its legends and its warnings. Its template, style and script are
// the files under web/, built into the program; the model comes in as the JSON report, so that
// the page and the report never tell different stories. Nothing is fetched when it opens.

#include <string>
#include <string_view>

namespace wyrzab {

// The page around `rapport`, a report of rapport_json. Every "<" of the report is written as
// "\u003c", so that no text of the model can end its script element.
[[nodiscard]] std::string page_html(std::string_view rapport);

}  // namespace wyrzab
