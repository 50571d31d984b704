/*
 * Draws parts of the JSON result as SVG text: the bodies seen along an axis, a bar per quantity,
 * the eps of the passes, the frequencies and the MAC matrix. Each function reads its piece of
 * JSON, works out a scale from the usable numbers and appends shapes in painting order, later ones
 * on top. Null or non-finite values are left out, drawn as zero or shown as a dash. SVG counts y
 * downwards, so the vertical scales run from a large pixel value to a small one. Shapes carry
 * class names rather than colours, except for the computed fill of the MAC cells.
 */
#include "results/svg_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "results/text_utf8.h"

namespace kavir {

using nlohmann::json;

// A number appears as JSON would write it, so tooltips keep full precision where svg_num and
// tick_text round. Null, which stands for a missing value in the result, gives the dash.
std::string number_text(const json& v) {
  if (v.is_number()) return v.dump();
  return "\xE2\x80\x93";  // en dash
}

// Coordinates only: a non-finite value becomes 0.00, because "nan" or "inf" in an attribute would
// make the shape invalid. Text too long for buf is cut by snprintf, not written past its end.
std::string svg_num(double v) {
  if (!std::isfinite(v)) v = 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

namespace {

// To be asked before get<double>, which throws on null or text.
bool finite_number(const json& v) {
  return v.is_number() && std::isfinite(v.get<double>());
}

// Value of a [x, y, z] entry, or false.
bool coord(const json& xyz, int axis, double& out) {
  // Only the requested axis has to be finite; the other two may be null. The axis must be 0, 1 or
  // 2, as it is not checked, and out keeps its old value on failure.
  if (!xyz.is_array() || xyz.size() != 3 || !finite_number(xyz[static_cast<size_t>(axis)]))
    return false;
  out = xyz[static_cast<size_t>(axis)].get<double>();
  return true;
}

// A linear map of [lo, hi] onto [p0, p1]; a range without width is centred.
struct Scale {
  double lo, hi, p0, p1;
  // p0 may be larger than p1, which turns the axis round: with [0, 10] onto [138, 22], the value 5
  // gives 138 + 0.5 * (-116) = 80. Values outside [lo, hi] are extended, not clamped.
  double operator()(double v) const {
    const double w = hi - lo;
    // Written as a negated test so that a NaN width is centred too, and no division by zero can
    // occur.
    if (!(w > 0.0)) return 0.5 * (p0 + p1);
    return p0 + (v - lo) / w * (p1 - p0);
  }
};

// A rectangle of the drawing, y downwards.
struct Box {
  double x0, y0, x1, y1;
};

// Both sides must be tested: for boxes apart in x and in y, w and h are both negative and their
// product would count as cover. Boxes that only touch give exactly 0.
double overlap(const Box& a, const Box& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > 0.0 && h > 0.0 ? w * h : 0.0;
}

// Where the label of a node at (x, y) goes: the first place around the node,
// near ones first, that covers no label placed before and no node's dot and
// stays inside the view, with a small gap to the others; when every place
// covers something, the one that covers least. The labels' font is 10 px: a digit is
// about 6.4 px wide, the text 12 px high.
Box label_place(double x, double y, size_t chars, double size, const std::vector<Box>& placed) {
  // One character is taken as one digit's width, so "12" is 12.8 px wide.
  const double w = 6.4 * static_cast<double>(chars), h = 12.0;
  Box best{};
  // -1 means that no place has been rated yet; real covers are 0 or more.
  double best_cover = -1.0;
  // Distance is the outer loop, so all eight directions are tried close to the node before any is
  // tried further out. That makes 40 places at most, with the upper right one first.
  for (const double d : {3.0, 8.0, 14.0, 22.0, 32.0})
    for (const auto& [ux, uy] :
         {std::pair{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}}) {
      // With "12" at x = 100 and d = 3, the box runs from 103 to 115.8 on the right, from 84.2 to
      // 97 on the left, and from 93.6 to 106.4 when centred.
      const double cx = ux > 0 ? x + d : ux < 0 ? x - d - w : x - w / 2;
      const double cy = uy < 0 ? y - d - h : uy > 0 ? y + d : y - h / 2;
      const Box b{cx, cy, cx + w, cy + h};
      // A gap of 2 px to every other label, so that "6" beside "1" does not
      // read as 61.
      const Box spaced{b.x0 - 2.0, b.y0 - 1.0, b.x1 + 2.0, b.y1 + 1.0};
      double cover = 0.0;
      for (const Box& o : placed) cover += overlap(spaced, o);
      // Leaving the view costs as much as covering one whole label. It does not rule the place
      // out, so a crowded drawing still gets some position.
      if (b.x0 < 1.0 || b.y0 < 1.0 || b.x1 > size - 1.0 || b.y1 > size - 1.0) cover += w * h;
      // The exact comparison works because overlap returns a literal 0.0 for boxes that do not
      // meet.
      if (cover == 0.0) return b;
      // The strict < keeps the earlier, and so nearer, place when two cover the same area.
      if (best_cover < 0.0 || cover < best_cover) {
        best = b;
        best_cover = cover;
      }
    }
  return best;
}

}  // namespace

// Axis a runs to the right and b upwards; both index kAxis and the coordinate triples, so they
// must be 0 to 2. The usable bodies are collected first, since the scale and the largest mass must
// be known before anything is drawn. Painting then goes from the offset lines through the mass
// circles to the nodes with their labels.
std::string body_view(const json& bodies, int a, int b, const std::string& title) {
  // The margin exceeds rmax, so the largest circle stays inside the frame even at the edge of the
  // range: its centre is at least 26 px in and its radius 18. The frame and axis arrows below have
  // coordinates written out for a size of 280.
  const double size = 280.0, margin = 26.0, rmax = 18.0;
  struct P {
    double na, nb, ca, cb, m;
    int number;
  };
  std::vector<P> pts;
  double mmax = 0.0;
  for (const json& body : bodies) {
    if (!body.is_object()) continue;
    P p{};
    // A body lacking one of these four coordinates is left out altogether, so it does not affect
    // the range or mmax either.
    if (!coord(body.value("node_position", json()), a, p.na) ||
        !coord(body.value("node_position", json()), b, p.nb) ||
        !coord(body.value("centre_of_mass", json()), a, p.ca) ||
        !coord(body.value("centre_of_mass", json()), b, p.cb))
      continue;
    // Without a usable mass the body stays in the view: its circle gets radius 0, but its node and
    // number are still drawn.
    p.m = finite_number(body.value("mass", json())) ? body["mass"].get<double>() : 0.0;
    p.number = body.value("number", 0);
    mmax = std::max(mmax, p.m);
    pts.push_back(p);
  }
  double alo = 0, ahi = 0, blo = 0, bhi = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const P& p = pts[i];
    // The range starts at the first node instead of 0; otherwise bodies far from the origin would
    // be squeezed into a corner by a range reaching back to it.
    if (i == 0) {
      alo = ahi = p.na;
      blo = bhi = p.nb;
    }
    alo = std::min({alo, p.na, p.ca});
    ahi = std::max({ahi, p.na, p.ca});
    blo = std::min({blo, p.nb, p.cb});
    bhi = std::max({bhi, p.nb, p.cb});
  }
  // One scale for both axes, so that the view keeps its proportions.
  const double span = std::max(ahi - alo, bhi - blo);
  const double ca = 0.5 * (alo + ahi), cb = 0.5 * (blo + bhi);
  const double inner = size - 2.0 * margin;
  // The middle of the range lands in the middle of the view. For a from 0 to 2 and b from 0 to 1,
  // span is 2 and inner 228, so a = 2 gives 140 + 0.5 * 228 = 254 and b = 1 gives 140 - 0.25 * 228
  // = 83. When all points coincide, span is 0 and they sit at 140.
  auto sx = [&](double v) { return span > 0.0 ? size / 2 + (v - ca) / span * inner : size / 2; };
  auto sy = [&](double v) { return span > 0.0 ? size / 2 - (v - cb) / span * inner : size / 2; };
  static const char* const kAxis[3] = {"x", "y", "z"};
  std::string s = "<figure class=\"view\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                  svg_num(size) + "\" height=\"" + svg_num(size) + "\" viewBox=\"0 0 " +
                  svg_num(size) + " " + svg_num(size) + "\">";
  s += "<rect x=\"0.5\" y=\"0.5\" width=\"279\" height=\"279\" class=\"frame\"/>";
  // Axis arrows in the lower left corner.
  s += "<path d=\"M8 272 h28 M8 272 v-28\" class=\"axis\"/>";
  s += std::string("<text x=\"40\" y=\"275\" class=\"axislabel\">") + kAxis[a] + "</text>";
  s += std::string("<text x=\"4\" y=\"238\" class=\"axislabel\">") + kAxis[b] + "</text>";
  for (const P& p : pts) {
    s += "<line x1=\"" + svg_num(sx(p.na)) + "\" y1=\"" + svg_num(sy(p.nb)) + "\" x2=\"" +
         svg_num(sx(p.ca)) + "\" y2=\"" + svg_num(sy(p.cb)) + "\" class=\"offset\"/>";
  }
  for (const P& p : pts) {
    // The root makes the circle's area, not its radius, proportional to the mass: a quarter of the
    // largest mass gives 9 px against 18.
    const double r = mmax > 0.0 && p.m > 0.0 ? rmax * std::sqrt(p.m / mmax) : 0.0;
    s += "<circle cx=\"" + svg_num(sx(p.ca)) + "\" cy=\"" + svg_num(sy(p.cb)) + "\" r=\"" +
         svg_num(r) + "\" class=\"body\"><title>Koerper " + std::to_string(p.number) +
         "</title></circle>";
  }
  std::vector<Box> placed;
  // The dots of all nodes go in before the first label is placed, so that a label also avoids
  // nodes whose turn comes later.
  for (const P& p : pts) {
    const double x = sx(p.na), y = sy(p.nb);
    placed.push_back({x - 2.5, y - 2.5, x + 2.5, y + 2.5});  // the node's dot
  }
  for (const P& p : pts) {
    const double x = sx(p.na), y = sy(p.nb);
    s += "<circle cx=\"" + svg_num(x) + "\" cy=\"" + svg_num(y) + "\" r=\"2\" class=\"node\"/>";
    const std::string label = std::to_string(p.number);
    const Box at = label_place(x, y, label.size(), size, placed);
    // Each label becomes an obstacle for the following ones, so the layout depends on the order of
    // the bodies.
    placed.push_back(at);
    // A label away from its node gets a thin line to it.
    const double cx = 0.5 * (at.x0 + at.x1), cy = 0.5 * (at.y0 + at.y1);
    // The distance is taken to the label's centre. A one-digit label placed diagonally at d = 3 is
    // about 10.9 px away and gets no line; at d = 8 it is about 17.9 px away and gets one.
    if (std::hypot(cx - x, cy - y) > 16.0)
      s += "<line x1=\"" + svg_num(x) + "\" y1=\"" + svg_num(y) + "\" x2=\"" + svg_num(cx) +
           "\" y2=\"" + svg_num(cy) + "\" class=\"leader\"/>";
    // The box holds the text from 9.5 px above its baseline to 2.5 px below.
    s += "<text x=\"" + svg_num(at.x0) + "\" y=\"" + svg_num(at.y0 + 9.5) + "\" class=\"num\">" +
         label + "</text>";
  }
  s += "</svg><figcaption>" + xml_escape(title) + "</figcaption></figure>";
  return s;
}

// q must be a JSON object, as value() throws on anything else. The range is taken from whichever
// of target, achieved and band are usable, so each of them fits in the bar. The band is painted
// first, then the target line and the achieved dot over it.
std::string band_bar(const json& q) {
  const double w = 320.0, h = 20.0, pad = 8.0;
  const json band = q.value("band", json());
  std::vector<double> v;
  for (const char* key : {"target", "achieved"})
    if (finite_number(q.value(key, json()))) v.push_back(q[key].get<double>());
  // One null bound is enough to drop the band, since a half-open band has no width to draw.
  const bool has_band =
      band.is_array() && band.size() == 2 && finite_number(band[0]) && finite_number(band[1]);
  if (has_band) {
    v.push_back(band[0].get<double>());
    v.push_back(band[1].get<double>());
  }
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_num(w) +
                  "\" height=\"" + svg_num(h) + "\">";
  // An empty drawing of the same size is returned, so the bar takes up its usual space.
  if (v.empty()) return s + "</svg>";
  double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
  // A tenth of the range is left free at each end. For a band of 9.9 to 10.1 around target 10, the
  // scale covers 9.88 to 10.12 and the target lands at 160. If all values are equal, the width is
  // 0 and Scale centres them.
  const double margin = 0.1 * (hi - lo);
  const Scale x{lo - margin, hi + margin, pad, w - pad};
  s += "<line x1=\"" + svg_num(pad) + "\" y1=\"10\" x2=\"" + svg_num(w - pad) +
       "\" y2=\"10\" class=\"axis\"/>";
  // Without a band there is nothing to be outside of, so the dot keeps its normal class.
  bool inside = true;
  if (has_band) {
    const double b0 = x(band[0].get<double>()), b1 = x(band[1].get<double>());
    // At least 1 px wide, so that a band with equal bounds remains visible.
    s += "<rect x=\"" + svg_num(std::min(b0, b1)) + "\" y=\"3\" width=\"" +
         svg_num(std::max(std::abs(b1 - b0), 1.0)) + "\" height=\"14\" class=\"band\"/>";
    if (finite_number(q.value("achieved", json()))) {
      const double a = q["achieved"].get<double>();
      // The tolerance grows with the bounds, so that a value lying on a bound is not marked
      // outside through rounding: for 100 and 102 it is about 2e-7.
      const double tol = 1e-9 * (std::abs(band[0].get<double>()) + std::abs(band[1].get<double>()));
      inside = a >= band[0].get<double>() - tol && a <= band[1].get<double>() + tol;
    }
  }
  if (finite_number(q.value("target", json()))) {
    const double t = x(q["target"].get<double>());
    s += "<line x1=\"" + svg_num(t) + "\" y1=\"1\" x2=\"" + svg_num(t) +
         "\" y2=\"19\" class=\"target\"/>";
  }
  if (finite_number(q.value("achieved", json())))
    s += "<circle cx=\"" + svg_num(x(q["achieved"].get<double>())) +
         "\" cy=\"10\" r=\"4\" class=\"" + (inside ? "achieved" : "achieved outside") + "\"/>";
  return s + "</svg>";
}

namespace {

// Tick values of a linear axis from 0: a step of 1, 2 or 5 times a power of
// ten, about five steps up to the first tick at or above top.
std::vector<double> linear_ticks(double top) {
  // Covers zero, negative and NaN, for which the logarithm below is of no use. The last tick is
  // then 1, so callers still get an axis with width.
  if (!(top > 0.0)) return {0.0, 1.0};
  const double raw = top / 5.0;
  // For top = 0.7, raw is 0.14, mag 0.1 and n 1.4, so step becomes 0.2 and the ticks run from 0 to
  // 0.8.
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / mag;
  const double step = (n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0) * mag;
  std::vector<double> t;
  for (int i = 0; i <= 12; ++i) {
    t.push_back(step * i);
    // The small allowance stops rounding just below top from adding one tick too many. As step is
    // not smaller than raw, about five steps suffice and the limit of 12 is only a backstop.
    if (step * i >= top * (1.0 - 1e-12)) break;
  }
  return t;
}

std::string tick_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string pass_chart(const json& passes) {
  std::vector<double> eps;
  // An unusable eps is kept as 0 instead of being skipped, so that bar i still belongs to pass i;
  // its tooltip reads the original entry and shows the dash.
  for (const json& p : passes) eps.push_back(finite_number(p) ? p.get<double>() : 0.0);
  const double w = 600.0, h = 160.0, top = 22.0, bottom = 22.0, left = 64.0, right = 8.0;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_num(w) +
                  "\" height=\"" + svg_num(h) + "\">";
  if (eps.empty()) return s + "</svg>";
  const double emax = *std::max_element(eps.begin(), eps.end());
  // The bars share 528 px: ten passes get 52.8 px each, of which the bar fills 70 percent.
  const double slot = (w - left - right) / static_cast<double>(eps.size());
  // A linear eps axis from 0 with its values, so that the bars read as numbers.
  const std::vector<double> ticks = linear_ticks(emax);
  // The last tick, not emax, is the top of the axis, so the highest bar stays within the grid.
  const Scale y{0.0, ticks.back(), h - bottom, top};
  for (double t : ticks) {
    const std::string ty = svg_num(y(t));
    s += "<line x1=\"" + svg_num(left) + "\" y1=\"" + ty + "\" x2=\"" + svg_num(w - right) +
         "\" y2=\"" + ty + "\" class=\"grid\"/>";
    s += "<text x=\"" + svg_num(left - 4) + "\" y=\"" + svg_num(y(t) + 3) +
         "\" class=\"num end\">" + tick_text(t) + "</text>";
  }
  s += "<path d=\"M" + svg_num(left) + " " + svg_num(top) + " V" + svg_num(h - bottom) + " H" +
       svg_num(w - right) + "\" class=\"axis\"/>";
  s += "<text x=\"" + svg_num(left - 4) + "\" y=\"" + svg_num(top - 10) +
       "\" class=\"axislabel end\">eps</text>";
  // With 30 passes a slot is 17.6 px wide; beyond that the numbers are left out and the tooltips
  // alone identify the bars.
  const bool labels = eps.size() <= 30;
  for (size_t i = 0; i < eps.size(); ++i) {
    const double x0 = left + slot * static_cast<double>(i);
    // A negative eps is drawn as 0, because the rectangle would otherwise get a negative height.
    const double y0 = y(std::max(eps[i], 0.0));
    s += "<rect x=\"" + svg_num(x0 + 0.15 * slot) + "\" y=\"" + svg_num(y0) + "\" width=\"" +
         svg_num(std::max(0.7 * slot, 0.5)) + "\" height=\"" + svg_num(h - bottom - y0) +
         "\" class=\"pass\"><title>Durchlauf " + std::to_string(i) + ": " + number_text(passes[i]) +
         "</title></rect>";
    if (labels)
      s += "<text x=\"" + svg_num(x0 + 0.5 * slot) + "\" y=\"" + svg_num(h - 6) +
           "\" class=\"num mid\">" + std::to_string(i) + "</text>";
  }
  return s + "</svg>";
}

std::string frequency_plot(const json& modes) {
  const double w = 380.0, h = 250.0, left = 50.0, right = 12.0, top = 30.0, bottom = 36.0;
  struct M {
    std::string k;
    bool has_fe, has_lumped;
    double fe, lumped;
  };
  std::vector<M> ms;
  std::vector<double> all;
  for (const json& m : modes) {
    if (!m.is_object()) continue;
    M x{number_text(m.value("k", json())), finite_number(m.value("fe_hz", json())),
        finite_number(m.value("lumped_hz", json())), 0.0, 0.0};
    // The assignment inside the call fills the mode's field and the list for the range in one
    // step.
    if (x.has_fe) all.push_back(x.fe = m["fe_hz"].get<double>());
    if (x.has_lumped) all.push_back(x.lumped = m["lumped_hz"].get<double>());
    // A mode with neither frequency is kept too, so it still has its slot and its label on the
    // axis.
    ms.push_back(x);
  }
  std::string s = "<figure class=\"freq\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                  svg_num(w) + "\" height=\"" + svg_num(h) + "\" viewBox=\"0 0 " + svg_num(w) +
                  " " + svg_num(h) + "\">";
  const double x0 = left, x1 = w - right, y0 = h - bottom, y1 = top;
  s += "<rect x=\"0.5\" y=\"0.5\" width=\"" + svg_num(w - 1) + "\" height=\"" + svg_num(h - 1) +
       "\" class=\"frame\"/>";
  const double lo = all.empty() ? 0.0 : *std::min_element(all.begin(), all.end());
  const double hi = all.empty() ? 1.0 : *std::max_element(all.begin(), all.end());
  // Testing lo first avoids a division by zero and a logarithm of 0. Frequencies from 5 to 150 Hz
  // have a ratio of 30 and get the logarithmic axis; from 10 to 150 Hz the ratio is 15 and the
  // axis stays linear.
  const bool log_axis = lo > 0.0 && hi / lo > 20.0;
  std::vector<double> ticks;
  std::function<double(double)> y;
  if (log_axis) {
    // The axis is widened to whole decades: 5 to 150 Hz gives ticks at 1, 10, 100 and 1000. The
    // scale works on exponents, so values pass through log10 first.
    const double d0 = std::floor(std::log10(lo)), d1 = std::ceil(std::log10(hi));
    for (double d = d0; d <= d1; d += 1.0) ticks.push_back(std::pow(10.0, d));
    const Scale ly{d0, d1, y0, y1};
    // The scale is captured by value, since y is used after ly has gone out of scope.
    y = [ly](double v) { return ly(std::log10(v)); };
  } else {
    ticks = linear_ticks(hi);
    const Scale ly{0.0, ticks.back(), y0, y1};
    y = ly;
  }
  for (double t : ticks) {
    const std::string ty = svg_num(y(t));
    s += "<line x1=\"" + svg_num(x0) + "\" y1=\"" + ty + "\" x2=\"" + svg_num(x1) + "\" y2=\"" +
         ty + "\" class=\"grid\"/>";
    s += "<text x=\"" + svg_num(x0 - 4) + "\" y=\"" + svg_num(y(t) + 3) + "\" class=\"num end\">" +
         tick_text(t) + "</text>";
  }
  s += "<path d=\"M" + svg_num(x0) + " " + svg_num(y1) + " V" + svg_num(y0) + " H" + svg_num(x1) +
       "\" class=\"axis\"/>";
  s += "<text x=\"" + svg_num(x0 - 4) + "\" y=\"" + svg_num(y1 - 10) +
       "\" class=\"axislabel end\">Hz</text>";
  s += "<text x=\"" + svg_num((x0 + x1) / 2) + "\" y=\"" + svg_num(h - 6) +
       "\" class=\"axislabel mid\">EF</text>";
  // Legend above the plot.
  s += "<circle cx=\"" + svg_num(x1 - 150) + "\" cy=\"14\" r=\"4\" class=\"fe\"/><text x=\"" +
       svg_num(x1 - 141) + "\" y=\"18\" class=\"axislabel\">FE</text>";
  s += "<path d=\"M" + svg_num(x1 - 104) + " 10 l8 8 m0 -8 l-8 8\" class=\"lumped\"/><text x=\"" +
       svg_num(x1 - 91) + "\" y=\"18\" class=\"axislabel\">Ersatzmodell</text>";
  // Counting at least one mode avoids a division by zero when the list is empty.
  const double slot = (x1 - x0) / static_cast<double>(std::max<size_t>(ms.size(), 1));
  for (size_t i = 0; i < ms.size(); ++i) {
    const M& m = ms[i];
    const double cx = x0 + slot * (static_cast<double>(i) + 0.5);
    const std::string sx = svg_num(cx);
    s += "<text x=\"" + sx + "\" y=\"" + svg_num(y0 + 13) + "\" class=\"num mid\">" + m.k +
         "</text>";
    // The connecting line comes before the two markers, so that they cover its ends.
    if (m.has_fe && m.has_lumped)
      s += "<line x1=\"" + sx + "\" y1=\"" + svg_num(y(m.fe)) + "\" x2=\"" + sx + "\" y2=\"" +
           svg_num(y(m.lumped)) + "\" class=\"pair\"/>";
    if (m.has_fe)
      s += "<circle cx=\"" + sx + "\" cy=\"" + svg_num(y(m.fe)) +
           "\" r=\"5\" class=\"fe\"><title>EF " + m.k + ", FE: " + number_text(m.fe) +
           " Hz</title></circle>";
    if (m.has_lumped)
      s += "<path d=\"M" + svg_num(cx - 4) + " " + svg_num(y(m.lumped) - 4) +
           " l8 8 m0 -8 l-8 8\" class=\"lumped\"><title>EF " + m.k +
           ", Ersatzmodell: " + number_text(m.lumped) + " Hz</title></path>";
  }
  s += "</svg><figcaption>Eigenfrequenzen je EF" +
       std::string(log_axis ? " (logarithmische Achse)" : "") + "</figcaption></figure>";
  return s;
}

// Rows and columns are numbered from 1 in the labels and tooltips, though the JSON arrays count
// from 0.
std::string mac_map(const json& mac) {
  const double cell = 46.0, head = 30.0;
  const size_t rows = mac.is_array() ? mac.size() : 0;
  size_t cols = 0;
  // The widest row sets the number of columns; shorter rows are filled up with grey cells below.
  for (const json& r : mac) cols = std::max(cols, r.is_array() ? r.size() : size_t{0});
  const double w = head + cell * static_cast<double>(cols) + 4;
  const double h = head + cell * static_cast<double>(rows) + 4;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_num(w) +
                  "\" height=\"" + svg_num(h) + "\">";
  for (size_t j = 0; j < cols; ++j)
    s += "<text x=\"" + svg_num(head + cell * (static_cast<double>(j) + 0.5)) +
         "\" y=\"20\" class=\"num mid\">" + std::to_string(j + 1) + "</text>";
  for (size_t k = 0; k < rows; ++k) {
    const double y0 = head + cell * static_cast<double>(k);
    s += "<text x=\"14\" y=\"" + svg_num(y0 + cell / 2 + 4) + "\" class=\"num mid\">" +
         std::to_string(k + 1) + "</text>";
    for (size_t j = 0; j < cols; ++j) {
      // A cell beyond the end of its row, or in an entry that is no array, becomes null and so
      // keeps the grey fill and the dash.
      const json v = mac[k].is_array() && j < mac[k].size() ? mac[k][j] : json();
      const double x0 = head + cell * static_cast<double>(j);
      std::string fill = "#eeeeee", text = "\xE2\x80\x93", cls = "num mid";
      if (finite_number(v)) {
        // The clamp serves the colour only, keeping its parts within 0 to 255; the text and the
        // tooltip show the value as it is.
        const double t = std::clamp(v.get<double>(), 0.0, 1.0);
        char buf[32];
        // The colour runs from white at 0 to rgb(33,102,172) at 1; the cast cuts off decimals, so
        // 0.5 gives rgb(144,178,213).
        std::snprintf(buf, sizeof buf, "rgb(%d,%d,%d)", static_cast<int>(255 - 222 * t),
                      static_cast<int>(255 - 153 * t), static_cast<int>(255 - 83 * t));
        fill = buf;
        std::snprintf(buf, sizeof buf, "%.3f", v.get<double>());
        text = buf;
        // Dark cells get an extra class for their text, so that it can contrast with the fill.
        if (t > 0.55) cls += " light";
      }
      s += "<rect x=\"" + svg_num(x0) + "\" y=\"" + svg_num(y0) + "\" width=\"" +
           svg_num(cell - 2) + "\" height=\"" + svg_num(cell - 2) + "\" fill=\"" + fill +
           "\"><title>MAC(" + std::to_string(k + 1) + ", " + std::to_string(j + 1) +
           ") = " + number_text(v) + "</title></rect>";
      s += "<text x=\"" + svg_num(x0 + cell / 2 - 1) + "\" y=\"" + svg_num(y0 + cell / 2 + 3) +
           "\" class=\"" + cls + "\">" + text + "</text>";
    }
  }
  return s + "</svg>";
}

}  // namespace kavir
