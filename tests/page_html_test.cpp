// SPDX-License-Identifier: MIT
// The page is the template with its style, its script and the report in their places, and the
// report's text cannot end its script element nor reach outside the page.
#include "page_html.h"

#include <gtest/gtest.h>

#include <string>

#include "aides_test.h"

namespace wyrzab {
namespace {

std::string source_web(const char* nom) {
  return test::lire_fichier(std::string(WYRZAB_SOURCES) + "/web/" + nom);
}

TEST(PageHtml, TemplateStyleScriptAndReportInTheirPlaces) {
  const std::string rapport = R"({"model":"a</script><b>","x":1})";
  const std::string page = page_html(rapport + "\n");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_EQ(page.find("<!--@"), std::string::npos);
  const std::string style = source_web("page.css");
  const std::string script = source_web("page.js");
  const auto place_style = page.find(style);
  const auto place_script = page.find(script);
  ASSERT_NE(place_style, std::string::npos);
  ASSERT_NE(place_script, std::string::npos);
  EXPECT_LT(place_style, place_script);
  // The report whole, its "<" as an escape that JSON.parse reads back.
  const std::string attendu =
      "<script type=\"application/json\" id=\"donnees\">"
      R"({"model":"a\u003c/script>\u003cb>","x":1})"
      "\n</script>";
  EXPECT_NE(page.find(attendu), std::string::npos);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  // Nothing to fetch: no address and no file beside it.
  for (const char* dehors : {"http:", "https:", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(dehors), std::string::npos) << dehors;
  }
}

TEST(PageHtml, SameReportSameBytes) {
  EXPECT_EQ(page_html("{}\n"), page_html("{}\n"));
  EXPECT_NE(page_html("{}\n"), page_html("{\"a\":1}\n"));
}

}  // namespace
}  // namespace wyrzab
