// The result page of the example job in a real browser: headless Chromium
// must build the page with its drawings and render it to a picture that is
// not blank. Skipped where Chromium is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "job_run.h"

namespace kavir::testing {
namespace {

const char* const kChromium = "/usr/bin/chromium";

std::string browser(const std::string& args) {
  const std::string cmd = std::string(kChromium) +
                          " --headless --no-sandbox --disable-gpu --hide-scrollbars " + args +
                          " 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

TEST(ResultPage, OpensInABrowser) {
  if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  const fs::path dir = temp_dir("page");
  const fs::path src = fs::path(KAVIR_SOURCE_DIR) / "examples";
  for (const char* f : {"beam.fms", "beam_m.lis", "beam_n.lis", "beam_e.lis"})
    fs::copy_file(src / f, dir / f);
  JobRun r;
  ASSERT_EQ(r.go(dir, "beam"), 0);
  const fs::path page = dir / "beam.html";
  ASSERT_TRUE(fs::exists(page));

  // The browser's document: the drawings and the sections are there.
  const std::string dom = browser("--dump-dom file://" + page.string());
  EXPECT_GE(count(dom, "<svg"), 3u + 14u + 1u + 1u) << dom.substr(0, 500);
  EXPECT_NE(dom.find("Dynamische Kontrolle"), std::string::npos);
  EXPECT_NE(dom.find("MAC-Matrix"), std::string::npos);

  // The picture: a blank page of the same size compresses to almost nothing;
  // the result page, with its text and drawings, to many times that.
  const fs::path blank_html = dir / "blank.html";
  write_file(blank_html, "<!DOCTYPE html>\n<html><body></body></html>\n");
  const std::string size = "--window-size=1200,1600 ";
  browser(size + "--screenshot=" + (dir / "blank.png").string() + " file://" + blank_html.string());
  browser(size + "--screenshot=" + (dir / "page.png").string() + " file://" + page.string());
  ASSERT_TRUE(fs::exists(dir / "page.png"));
  ASSERT_TRUE(fs::exists(dir / "blank.png"));
  const std::string png = read_file(dir / "page.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(fs::file_size(dir / "page.png"), 10 * fs::file_size(dir / "blank.png"));
}

}  // namespace
}  // namespace kavir::testing
