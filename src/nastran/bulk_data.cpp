/*
 * Collects grids and coordinate systems from the cards of a bulk data file. read_cards passes the
 * cards to BulkReader, whose call operator remembers the current card and sends it to the handler
 * for its name. Grids are first held raw, with their blank fields marked, because a GRDSET may
 * follow them; read_bulk_data fills the blanks once all cards are in. A repeated grid or system is
 * accepted when it matches the first and is otherwise an error naming both places.
 */
#include "nastran/bulk_data.h"

#include <optional>

#include "nastran/import_error.h"
#include "nastran/numbers.h"

namespace kavir::nastran {
namespace {

// A field the GRDSET leaves blank stays empty here and ends as 0 in the grids.
struct GridDefaults {
  std::optional<int> cp, cd;
  std::optional<unsigned> ps;
};

// A GRID as written: which of CP, CD and PS were blank.
struct GridRaw {
  GridCard grid;
  bool cp_blank = false, cd_blank = false, ps_blank = false;
};

// The blank marks count too: a blank CP and a written 0 both hold 0 here, but a GRDSET would
// change just the first. The place is left out, since a repeat stands on another line.
bool same(const GridRaw& a, const GridRaw& b) {
  return a.grid.cp == b.grid.cp && a.grid.cd == b.grid.cd && a.grid.x == b.grid.x &&
         a.grid.ps == b.grid.ps && a.cp_blank == b.cp_blank && a.cd_blank == b.cd_blank &&
         a.ps_blank == b.ps_blank;
}

// Type and form need no test of their own, as both follow from the card name.
bool same(const CoordCard& a, const CoordCard& b) {
  return a.card == b.card && a.rid == b.rid && a.a == b.a && a.b == b.b && a.c == b.c &&
         a.grids == b.grids;
}

struct BulkReader {
  BulkData& data;
  std::unordered_map<int, GridRaw> raw;
  std::optional<GridDefaults> grdset;
  Place grdset_place;
  // Null until the first card; operator() sets card and files anew, and the field readers, fail
  // and where depend on them, so call those just while a card is being handled.
  const Card* card = nullptr;
  const FileList* files = nullptr;
  int super = 0;  // the superelement whose section counts besides the main bulk data

  [[noreturn]] void fail(size_t field, const std::string& what) const {
    fail_at((*files)[static_cast<size_t>(card->file)], card->line_of(field),
            card->name + (card->large ? "*" : "") + ": " + what);
  }
  std::string quoted(size_t field) const {
    std::string q(1, '"');
    q.append(card->field(field));
    q += '"';
    return q;
  }

  // An integer field; blank gives nullopt.
  std::optional<int> integer(size_t field, const char* what, int min) const {
    const std::string_view f = card->field(field);
    if (f.empty()) return std::nullopt;
    int v = 0;
    if (!parse_int(f, v))
      fail(field, std::string(what) + " " + quoted(field) + " is not an integer");
    if (v < min)
      fail(field, std::string(what) + " " + std::to_string(v) + " is below " + std::to_string(min));
    return v;
  }

  // The minimum of 1 refuses zero and negative ids, and unlike integer a blank is an error.
  int id(size_t field, const char* what) const {
    const auto v = integer(field, what, 1);
    if (!v) fail(field, std::string(what) + " is blank");
    return *v;
  }

  // A real field; blank gives 0.
  double real(size_t field, const char* what) const {
    double v = 0.0;
    const std::string_view f = card->field(field);
    if (f.empty()) return 0.0;
    // fail does not return, so the not-finite case cannot run on into the next one.
    switch (parse_real(f, v)) {
      case RealParse::kOk:
        return v;
      case RealParse::kNotFinite:
        fail(field, std::string(what) + " " + quoted(field) + " is not a finite number");
      case RealParse::kMalformed:
        break;
    }
    fail(field, std::string(what) + " " + quoted(field) + " is not a real number");
  }

  // Blank gives nullopt, which a GRDSET may fill, while "0" gives an empty mask that it leaves
  // alone. "13" sets bits 1 and 3, 0x0a.
  std::optional<unsigned> components(size_t field) const {
    const std::string_view f = card->field(field);
    if (f.empty()) return std::nullopt;
    unsigned mask = 0;
    // "0" says no components (a GRID overriding a GRDSET's PS).
    if (f != "0" && !parse_components(f, mask))
      fail(field, "PS " + quoted(field) + " is not a set of distinct components 1 to 6");
    return mask;
  }

  Place place() const { return Place{card->file, card->first_line()}; }
  // The place of an earlier card (the list of files grows as they are read).
  std::string where(const Place& p) const {
    return at_line((*files)[static_cast<size_t>(p.file)], p.line);
  }

  void grid() {
    GridRaw g;
    const int gid = id(1, "grid id");
    // CD may go down to -1 here so that a fluid grid gets its own message; -2 fails as below the
    // minimum.
    const auto cp = integer(2, "CP", 0), cd = integer(6, "CD", -1);
    if (cd && *cd == -1) fail(6, "grid " + std::to_string(gid) + " has CD -1: a fluid grid");
    const auto ps = components(7);
    // One or two blank coordinates are read as 0; three blanks are taken as an error.
    if (card->field(3).empty() && card->field(4).empty() && card->field(5).empty())
      fail(1, "grid " + std::to_string(gid) + " has no coordinates (X1, X2 and X3 are blank)");
    // In large field X3 stands on the second line, and without this test a lost continuation would
    // pass as X3 = 0.
    if (card->large && card->lines < 2)
      fail(5, "grid " + std::to_string(gid) +
                  " ends after its first line: the continuation with X3, CD, PS and SEID is "
                  "missing");
    g.grid.x = {real(3, "X1"), real(4, "X2"), real(5, "X3")};
    g.grid.cp = cp.value_or(0);
    g.grid.cd = cd.value_or(0);
    g.grid.ps = ps.value_or(0);
    g.cp_blank = !cp;
    g.cd_blank = !cd;
    g.ps_blank = !ps;
    g.grid.place = place();
    // An identical repeat changes nothing: emplace keeps the first card and its place.
    const auto [it, added] = raw.emplace(gid, g);
    if (!added && !same(it->second, g))
      fail(1, "grid " + std::to_string(gid) + " differs from its GRID card at " +
                  where(it->second.grid.place));
  }

  void defaults() {
    // Refused even when it equals the first, unlike a repeated GRID.
    if (grdset) fail(0, "a second GRDSET card (the first at " + where(grdset_place) + ")");
    GridDefaults d;
    d.cp = integer(2, "CP", 0);
    d.cd = integer(6, "CD", 0);
    d.ps = components(7);
    grdset = d;
    grdset_place = place();
  }

  void add_system(int cid, CoordCard c) {
    // Both maps share one range of ids, so an id already taken by a CORD card of another kind is
    // an error too.
    if (data.other_systems.count(cid) > 0)
      fail(1, "coordinate system " + std::to_string(cid) + " is also defined at " +
                  where(data.other_systems[cid].second));
    const auto [it, added] = data.systems.emplace(cid, c);
    if (!added && !same(it->second, c))
      fail(1, "coordinate system " + std::to_string(cid) + " is also defined at " +
                  where(it->second.place));
  }

  void cord(CoordType type) {
    CoordCard c;
    c.card = card->name;
    c.type = type;
    c.place = place();
    // operator() passes names of six characters here, with '1' or '2' at index 4.
    if (card->name[4] == '2') {
      const int cid = id(1, "CID");
      c.rid = integer(2, "RID", 0).value_or(0);
      // C stands on the continuation: fields 2-4 of the second line (in
      // large field, the third line).
      if (card->size() < 12)
        fail(8, "coordinate system " + std::to_string(cid) +
                    " ends before point C: the continuation is missing");
      c.a = {real(3, "A1"), real(4, "A2"), real(5, "A3")};
      c.b = {real(6, "B1"), real(7, "B2"), real(8, "B3")};
      c.c = {real(9, "C1"), real(10, "C2"), real(11, "C3")};
      add_system(cid, c);
      return;
    }
    // CORD1: one or two systems, each a CID and three grids.
    c.form = 1;
    // The first system takes fields 1 to 4 and the second 5 to 8. The second is skipped when its
    // four fields are all blank; if partly filled, id reports the blank one.
    for (size_t f = 1; f <= 5; f += 4) {
      if (f == 5 && card->field(5).empty() && card->field(6).empty() && card->field(7).empty() &&
          card->field(8).empty())
        break;
      const int cid = id(f, "CID");
      // Overwrites the grids of the first system, which add_system has already received by value.
      for (size_t k = 0; k < 3; ++k) c.grids[k] = id(f + 1 + k, "grid");
      add_system(cid, c);
    }
  }

  void operator()(const Card& c, const FileList& f) {
    // Section 0 is the main bulk data and passes whatever superelement is asked for.
    if (c.super != 0 && c.super != super) return;  // another superelement's
    card = &c;
    files = &f;
    const std::string& n = c.name;
    if (n == "GRID") {
      grid();
    } else if (n == "GRDSET") {
      defaults();
    } else if (n.size() == 6 && n.compare(0, 4, "CORD") == 0 && (n[4] == '1' || n[4] == '2') &&
               (n[5] == 'R' || n[5] == 'C' || n[5] == 'S')) {
      cord(n[5] == 'R'   ? CoordType::kRectangular
           : n[5] == 'C' ? CoordType::kCylindrical
                         : CoordType::kSpherical);
    } else if (n.compare(0, 4, "CORD") == 0) {
      // Other CORD cards are noted by id, name and place without reading their geometry; a blank
      // CID is passed over.
      if (const auto cid = integer(1, "CID", 1)) {
        if (data.systems.count(*cid) > 0)
          fail(1, "coordinate system " + std::to_string(*cid) + " is also defined at " +
                      where(data.systems[*cid].place));
        data.other_systems.emplace(*cid, std::make_pair(n, place()));
      }
    }
  }
};

}  // namespace

BulkData read_bulk_data(Disk& disk, const std::string& file, int super) {
  BulkData data;
  // Filled by position, so a change in the order of BulkReader's members must be repeated here.
  BulkReader reader{data, {}, {}, {}, nullptr, nullptr, super};
  // Passed by reference: a copy would gather the raw grids and the GRDSET in itself and leave this
  // reader's empty.
  data.files = read_cards(disk, file, std::ref(reader));
  const GridDefaults d = reader.grdset.value_or(GridDefaults{});
  data.grids.reserve(reader.raw.size());
  // With CP 5 on the GRDSET, a grid with a blank CP gets 5, while one that says 0 stays in the
  // basic system.
  for (auto& [id, g] : reader.raw) {
    if (g.cp_blank) g.grid.cp = d.cp.value_or(0);
    if (g.cd_blank) g.grid.cd = d.cd.value_or(0);
    if (g.ps_blank) g.grid.ps = d.ps.value_or(0);
    data.grids.emplace(id, g.grid);
  }
  return data;
}

}  // namespace kavir::nastran
