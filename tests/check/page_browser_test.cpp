// The result page in a real browser: headless Chromium must build the page
// with its drawings, render it to a picture that is not blank, and lay it out
// in a window 1280 pixels wide with nothing reaching past its right edge,
// for the example job and for a job of 50 bodies and 10 eigenvectors.
// Skipped where Chromium is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "png_image.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

const char* const kChromium = "/usr/bin/chromium";

// The width of the window the page must fit.
const int kPageWidth = 1280;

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

// Where a page laid out for a window kPageWidth wide draws. The page has no
// script, so the layout is measured on a picture: a copy of the page gets a
// style that makes its root element kPageWidth wide, as the window would,
// while the window itself is wider and tall; the root's background, which
// fills the whole canvas, is magenta, the body's white. Anything right of
// kPageWidth that is not magenta then sticks out of the page, and a last row
// of magenta shows that the body ended inside the picture.
struct Layout {
  std::string error;   // the picture could not be made or read
  int right = -1;      // right-most column that is not canvas, -1 for none
  int right_row = -1;  // a row where it is
  bool ends_inside = false;
  bool drawn = false;  // something other than white and canvas on the page
};

const Rgb kCanvas{255, 0, 255};
const Rgb kWhite{255, 255, 255};

Layout layout_of(const fs::path& page, const fs::path& dir) {
  Layout l;
  std::string html = read_file(page);
  const size_t head = html.find("</head>");
  if (head == std::string::npos) {
    l.error = "no </head> in " + page.string();
    return l;
  }
  html.insert(head, "<style>html { width: " + std::to_string(kPageWidth) +
                        "px; background: #ff00ff; } body { background: #ffffff; }</style>");
  const fs::path probe = dir / (page.stem().string() + "-probe.html");
  const fs::path png = dir / (page.stem().string() + "-probe.png");
  write_file(probe, html);
  fs::remove(png);
  browser("--window-size=" + std::to_string(kPageWidth + 320) +
          ",7000 --screenshot=" + png.string() + " file://" + probe.string());
  Image img;
  if (!fs::exists(png) || !decode_png(read_file(png), &img, &l.error)) {
    if (l.error.empty()) l.error = "no screenshot of " + probe.string();
    return l;
  }
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Rgb& p = img.at(x, y);
      if (p == kCanvas) continue;
      if (x > l.right) {
        l.right = x;
        l.right_row = y;
      }
      if (!(p == kWhite)) l.drawn = true;
    }
  l.ends_inside = true;
  for (int x = 0; x < img.width; ++x)
    l.ends_inside = l.ends_inside && img.at(x, img.height - 1) == kCanvas;
  return l;
}

// What a newcomer would stumble on, measured by the browser itself: a copy
// of the page gets a script that looks for node labels of a view whose boxes
// overlap, and for a number column of a table in more than one format (with
// and without a power of ten, or fixed with different decimals; zeros and
// integers aside). It writes what it found into the body's data-probe
// attribute, "ok" for nothing, which --dump-dom shows.
std::string reading_faults(const fs::path& page, const fs::path& dir) {
  static const char* const kScript = R"(<script>
window.addEventListener('load', () => {
  const out = [];
  document.querySelectorAll('.views svg').forEach((svg, v) => {
    const b = [...svg.querySelectorAll('text.num')].map(t => t.getBBox());
    for (let i = 0; i < b.length; ++i)
      for (let j = i + 1; j < b.length; ++j)
        if (b[i].x < b[j].x + b[j].width && b[j].x < b[i].x + b[i].width &&
            b[i].y < b[j].y + b[j].height && b[j].y < b[i].y + b[i].height)
          out.push('view ' + v + ': labels ' + svg.querySelectorAll('text.num')[i].textContent +
                   ' and ' + svg.querySelectorAll('text.num')[j].textContent + ' overlap');
  });
  document.querySelectorAll('table').forEach((t, k) => {
    const kinds = {};
    t.querySelectorAll('tr').forEach(r => [...r.children].forEach((c, i) => {
      const f = c.textContent;
      if (!c.classList.contains('f') || f === '') return;
      const kind = f.includes('\u00d710') ? 'power of ten' : 'fixed ' + (f.length - 1);
      (kinds[i] = kinds[i] || new Set()).add(kind);
    }));
    for (const i in kinds)
      if (kinds[i].size > 1) out.push('table ' + k + ' column ' + i + ': ' + [...kinds[i]].join(', '));
  });
  document.body.setAttribute('data-probe', out.length ? out.join('; ') : 'ok');
});
</script>)";
  std::string html = read_file(page);
  const size_t head = html.find("</head>");
  if (head == std::string::npos) return "no </head> in " + page.string();
  html.insert(head, kScript);
  const fs::path probe = dir / (page.stem().string() + "-reading.html");
  write_file(probe, html);
  const std::string dom = browser("--dump-dom file://" + probe.string());
  const size_t at = dom.find("data-probe=\"");
  if (at == std::string::npos) return "the probe did not run";
  const size_t from = at + 12;
  return dom.substr(from, dom.find('"', from) - from);
}

void expect_fits(const Layout& l, const std::string& what) {
  ASSERT_EQ(l.error, "") << what;
  EXPECT_TRUE(l.drawn) << what << ": the page is blank";
  EXPECT_LT(l.right, kPageWidth) << what << ": reaches column " << l.right << " in row "
                                 << l.right_row;
  EXPECT_TRUE(l.ends_inside) << what << ": the page is taller than the picture";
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
  EXPECT_GE(count(dom, "<svg"), 3u + 14u + 1u + 1u + 1u) << dom.substr(0, 500);
  EXPECT_NE(dom.find("Dynamische Kontrolle"), std::string::npos);
  EXPECT_NE(dom.find("MAC-Matrix"), std::string::npos);

  // The picture: a blank page of the same size compresses to almost nothing;
  // the result page, with its text and drawings, to many times that.
  const fs::path blank_html = dir / "blank.html";
  write_file(blank_html, "<!DOCTYPE html>\n<html><body></body></html>\n");
  const std::string size = "--window-size=" + std::to_string(kPageWidth) + ",1600 ";
  browser(size + "--screenshot=" + (dir / "blank.png").string() + " file://" + blank_html.string());
  browser(size + "--screenshot=" + (dir / "page.png").string() + " file://" + page.string());
  ASSERT_TRUE(fs::exists(dir / "page.png"));
  ASSERT_TRUE(fs::exists(dir / "blank.png"));
  const std::string png = read_file(dir / "page.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(fs::file_size(dir / "page.png"), 10 * fs::file_size(dir / "blank.png"));

  expect_fits(layout_of(page, dir), "beam");

  // Read as a newcomer would: codes with their meaning, the eps chart with
  // its axis and why its bars are alike, why eps* is not shown, no labels
  // over one another, one number format per column.
  for (const char* text :
       {"Generation 3 und 4", "globale und modale Massen", "Rechnung ohne Fehler", ">eps</text>",
        "Alle Durchlaeufe gleich", "nicht bestimmt: schon das kleinste eps der Halbierung"})
    EXPECT_NE(dom.find(text), std::string::npos) << text;
  EXPECT_EQ(reading_faults(page, dir), "ok");
}

TEST(ResultPage, LayoutProbeSeesWhatSticksOut) {
  // The measurement itself, on pages whose layout is known: a block just
  // narrower than the page fits, one wider sticks out, and so does a long
  // line that is not allowed to wrap.
  if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  const fs::path dir = temp_dir("probe");
  struct Case {
    const char* name;
    std::string body;
    bool fits;
  };
  const Case cases[] = {
      {"narrow", "<div style=\"width: 1200px; height: 30px; background: #000\"></div>", true},
      {"wide", "<div style=\"width: 1400px; height: 30px; background: #000\"></div>", false},
      {"line", "<p style=\"white-space: nowrap\">" + std::string(400, 'x') + "</p>", false},
  };
  for (const Case& c : cases) {
    const fs::path page = dir / (std::string(c.name) + ".html");
    write_file(page,
               "<!DOCTYPE html>\n<html><head><style>body { margin: 18px; }</style></head>"
               "<body>" +
                   c.body + "</body></html>\n");
    const Layout l = layout_of(page, dir);
    ASSERT_EQ(l.error, "") << c.name;
    EXPECT_TRUE(l.drawn) << c.name;
    EXPECT_TRUE(l.ends_inside) << c.name;
    EXPECT_EQ(l.right < kPageWidth, c.fits) << c.name << ": right-most column " << l.right;
  }
}

TEST(ResultPage, LargeJobFitsTheWidth) {
  // The largest job the program takes: 50 bodies, 10 eigenvectors, so the
  // widest and longest tables and the largest MAC matrix.
  if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  const genjob::JobPlan plan{.name = "large", .nmass = 50, .neig = 10, .seed = 7, .kind = 2};
  const fs::path dir = temp_dir("large");
  std::string error;
  ASSERT_TRUE(genjob::generate_job(plan, dir.string(), &error)) << error;
  JobRun r;
  ASSERT_EQ(r.go(dir, plan.name), 0);
  const fs::path page = dir / "large.html";
  const std::string html = read_file(page);
  EXPECT_EQ(count(html, "<svg"), 3u + 20u + 1u + 1u + 1u);
  EXPECT_NE(html.find("Eigenfrequenzen je EF"), std::string::npos);
  expect_fits(layout_of(page, dir), "50 bodies, 10 eigenvectors");
  EXPECT_EQ(reading_faults(page, dir), "ok");
}

}  // namespace
}  // namespace kavir::testing
