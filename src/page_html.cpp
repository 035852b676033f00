// SPDX-License-Identifier: MIT
#include "page_html.h"

#include <array>
#include <cstddef>

#include "page_web.h"

namespace wyrzab {

namespace {

// The template's places, in the order they come.
struct Place {
  std::string_view marque;
  std::string_view contenu;
};

// The report's text runs between its "<", which only its strings can hold.
void ajouter_donnees(std::string& page, std::string_view rapport) {
  for (auto chevron = rapport.find('<'); chevron != std::string_view::npos;
       chevron = rapport.find('<')) {
    page += rapport.substr(0, chevron);
    page += "\\u003c";
    rapport.remove_prefix(chevron + 1);
  }
  page += rapport;
}

}  // namespace

std::string page_html(std::string_view rapport) {
  constexpr std::string_view donnees = "<!--@donnees@-->";
  const std::array<Place, 3> places{
      {{"<!--@style@-->", web_page_css}, {donnees, {}}, {"<!--@script@-->", web_page_js}}};
  std::string page;
  page.reserve(web_page_html.size() + web_page_css.size() + web_page_js.size() + rapport.size() +
               rapport.size() / 8);
  std::string_view reste = web_page_html;
  for (const Place& place : places) {
    // The template is ours and holds each place once: a missing one is a build that went wrong.
    const std::size_t debut = reste.find(place.marque);
    if (debut == std::string_view::npos) continue;
    page += reste.substr(0, debut);
    if (place.marque == donnees) {
      ajouter_donnees(page, rapport);
    } else {
      page += place.contenu;
    }
    reste.remove_prefix(debut + place.marque.size());
  }
  page += reste;
  return page;
}

}  // namespace wyrzab
