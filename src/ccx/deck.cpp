#include "ccx/deck.h"

#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "ccx/import_error.h"
#include "ccx/text_number.h"
#include "run/fnme.h"

namespace kavir::ccx {
namespace {

// Includes nested deeper than this are taken for a runaway.
constexpr int kMaxIncludeDepth = 20;

std::string upper_without_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r')
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The comma-separated fields of a line, each trimmed.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t comma = line.find(',');
    out.push_back(trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

// A keyword line: its name and parameters as CalculiX compares them (upper
// case, blanks removed), each parameter's value as written.
struct Keyword {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;

  const std::string* value(const std::string& key) const {
    for (const auto& [k, v] : params)
      if (k == key) return &v;
    return nullptr;
  }
  bool has(const std::string& key) const {
    for (const auto& [k, v] : params)
      if (k == key) return true;
    return false;
  }
};

Keyword parse_keyword(std::string_view line) {
  const auto f = fields(line);
  Keyword kw;
  kw.name = upper_without_blanks(f[0]);
  for (size_t i = 1; i < f.size(); ++i) {
    if (f[i].empty()) continue;
    const size_t eq = f[i].find('=');
    if (eq == std::string_view::npos)
      kw.params.emplace_back(upper_without_blanks(f[i]), std::string());
    else
      kw.params.emplace_back(upper_without_blanks(f[i].substr(0, eq)),
                             std::string(trim(f[i].substr(eq + 1))));
  }
  return kw;
}

enum class Block { kOther, kNode, kNset, kNsetGenerate, kBoundary, kElPrint, kElement };

// The nodes an element of a CalculiX type has (its name's start decides, so
// that C3D20R and C3D20RI count as C3D20); 0 for a type not listed, whose
// data lines go on while a line ends with a comma.
int element_node_count(const std::string& type) {
  static const std::pair<const char*, int> kCounts[] = {
      {"C3D20", 20}, {"C3D15", 15},  {"C3D10", 10},   {"C3D8", 8},   {"C3D6", 6}, {"C3D4", 4},
      {"S8", 8},     {"S6", 6},      {"S4", 4},       {"S3", 3},     {"M3D8", 8}, {"M3D6", 6},
      {"M3D4", 4},   {"M3D3", 3},    {"CPS8", 8},     {"CPS6", 6},   {"CPS4", 4}, {"CPS3", 3},
      {"CPE8", 8},   {"CPE6", 6},    {"CPE4", 4},     {"CPE3", 3},   {"CAX8", 8}, {"CAX6", 6},
      {"CAX4", 4},   {"CAX3", 3},    {"B32", 3},      {"B31", 2},    {"T3D3", 3}, {"T3D2", 2},
      {"T2D2", 2},   {"SPRINGA", 2}, {"DASHPOTA", 2}, {"GAPUNI", 2}, {"MASS", 1}, {"SPRING1", 1},
      {"DCOUP3D", 1}};
  for (const auto& [name, count] : kCounts)
    if (type.rfind(name, 0) == 0) return count;
  return 0;
}

// The degrees of freedom of the boundary types that CalculiX takes instead of
// a first and last direction.
struct BoundaryType {
  const char* name;
  int dirs[3];  // 0 ends the list
};
constexpr BoundaryType kBoundaryTypes[] = {
    {"PINNED", {1, 2, 3}}, {"XSYMM", {1, 5, 6}},  {"YSYMM", {2, 4, 6}},  {"ZSYMM", {3, 4, 5}},
    {"XASYMM", {2, 3, 4}}, {"YASYMM", {1, 3, 5}}, {"ZASYMM", {1, 2, 6}},
};

// The next line of a file, without its line end; false at the end of the
// file. A line longer than kMaxDeckLine throws: no deck has one, and reading
// on would fill the memory (a device or a binary file given as a deck).
bool next_line(LineReader& in, std::string& text, const std::string& file, int line) {
  if (in.read_line(text)) return true;
  const std::string error = in.error();
  if (error.empty()) return false;
  if (error.rfind("a line longer than", 0) == 0)
    throw ImportError(file + " line " + std::to_string(line) + ": a line longer than " +
                      std::to_string(kMaxDeckLine) + " characters: not a CalculiX deck");
  throw ImportError("cannot read " + file + ": " + error);
}

struct Reader {
  explicit Reader(Disk& d) : disk(d) {}

  Disk& disk;
  Deck deck;
  // The identities of the chain of includes (the same for every name of a
  // file), for cycles.
  std::vector<std::string> open_files;
  // The keyword whose data lines come next, across include files.
  Block block = Block::kOther;
  std::string set;                                 // the NSET= of the current *NODE or *NSET
  std::optional<Deck::MassRequest> pending_print;  // the *EL PRINT whose lines come next
  int element_nodes = 0;      // nodes per element of the current *ELEMENT (0: unknown)
  bool element_open = false;  // the last element's nodes go on in the next line

  [[noreturn]] static void fail(const std::string& file, int line, const std::string& what) {
    throw ImportError(file + " line " + std::to_string(line) + ": " + what);
  }

  // Built by appending: a literal put before a temporary string makes GCC 12
  // at -O3 warn of an overlapping copy that cannot happen.
  static std::string not_a_node_number(std::string_view token) {
    std::string what = "\"";
    what.append(token).append("\" is not a node number");
    return what;
  }

  int node_number(std::string_view token, const std::string& file, int line) const {
    int n = 0;
    if (!parse_int(token, n)) fail(file, line, not_a_node_number(token));
    if (n < 1) fail(file, line, "node number " + std::to_string(n) + " is below 1");
    return n;
  }

  void read_node(const std::vector<std::string_view>& f, const std::string& set,
                 const std::string& file, int line) {
    const int n = node_number(f[0], file, line);
    Eigen::Vector3d x = Eigen::Vector3d::Zero();
    for (size_t i = 1; i < f.size() && i <= 3; ++i) {
      if (f[i].empty()) continue;  // a coordinate left out reads as 0
      if (!parse_real(f[i], x[static_cast<Eigen::Index>(i - 1)]))
        fail(file, line,
             "coordinate \"" + std::string(f[i]) + "\" of node " + std::to_string(n) +
                 " is not a finite number");
    }
    deck.nodes[n] = x;
    if (n > deck.max_node) deck.max_node = n;
    if (!set.empty()) deck.nsets[set].push_back(n);
  }

  void read_nset(const std::vector<std::string_view>& f, const std::string& set,
                 const std::string& file, int line) {
    std::vector<int>& members = deck.nsets[set];
    for (std::string_view token : f) {
      if (token.empty()) continue;
      int n = 0;
      if (parse_int(token, n)) {
        members.push_back(node_number(token, file, line));
        continue;
      }
      // Not a number: the name of a node set defined before.
      const bool name =
          std::isalpha(static_cast<unsigned char>(token.front())) || token.front() == '_';
      if (!name) fail(file, line, not_a_node_number(token));
      const std::string other = upper_without_blanks(token);
      if (other == set) fail(file, line, "node set " + set + " names itself");
      const auto it = deck.nsets.find(other);
      if (it == deck.nsets.end())
        fail(file, line, "node set " + other + " is not defined before this line");
      members.insert(members.end(), it->second.begin(), it->second.end());
    }
  }

  void read_generate(const std::vector<std::string_view>& f, const std::string& set,
                     const std::string& file, int line) {
    std::vector<std::string_view> v;
    for (auto t : f)
      if (!t.empty()) v.push_back(t);
    if (v.size() < 2 || v.size() > 3) fail(file, line, "expected \"first, last[, step]\"");
    const int first = node_number(v[0], file, line);
    const int last = node_number(v[1], file, line);
    int step = 1;
    if (v.size() == 3 && (!parse_int(v[2], step) || step < 1))
      fail(file, line, "step \"" + std::string(v[2]) + "\" is not a whole number above 0");
    if (last < first)
      fail(file, line,
           "last node " + std::to_string(last) + " is below first " + std::to_string(first));
    std::vector<int>& members = deck.nsets[set];
    // Only nodes that exist: a range of two billion numbers costs no more
    // than the nodes of the model.
    for (auto it = deck.nodes.lower_bound(first); it != deck.nodes.end() && it->first <= last; ++it)
      if ((static_cast<long long>(it->first) - first) % step == 0) members.push_back(it->first);
  }

  int card_node(const Keyword& kw, const std::string& key, const char* label,
                const std::string& file, int line) const {
    const std::string* v = kw.value(key);
    if (v == nullptr) return 0;
    int n = 0;
    if (!parse_int(upper_without_blanks(*v), n) || n < 1)
      fail(file, line, std::string(label) + " \"" + *v + "\" is not a node number");
    return n;
  }

  void read_rigid_body(const Keyword& kw, const std::string& file, int line) {
    RigidBodyCard card;
    const std::string* set = kw.value("NSET");
    if (set == nullptr) {
      set = kw.value("ELSET");
      card.element_set = true;
    }
    if (set == nullptr || set->empty()) fail(file, line, "*RIGID BODY without NSET= or ELSET=");
    card.set = upper_without_blanks(*set);
    card.ref_node = card_node(kw, "REFNODE", "REF NODE", file, line);
    card.rot_node = card_node(kw, "ROTNODE", "ROT NODE", file, line);
    card.file = file;
    card.line = line;
    deck.rigid_bodies.push_back(card);
  }

  // "node or set, first[, last[, value]]" or "node or set, TYPE".
  void read_boundary(const std::vector<std::string_view>& f, const std::string& file, int line) {
    if (f.size() < 2 || f[0].empty()) fail(file, line, "expected \"node or set, first[, last]\"");
    std::vector<int> dirs;
    int first = 0, last = 0;
    if (parse_int(f[1], first)) {
      last = first;
      if (f.size() > 2 && !f[2].empty() && !parse_int(f[2], last))
        fail(file, line, "\"" + std::string(f[2]) + "\" is not a direction");
      for (int d = first; d <= last && d <= 6; ++d)
        if (d >= 1) dirs.push_back(d);
    } else {
      const std::string type = upper_without_blanks(f[1]);
      if (type == "ENCASTRE") dirs = {1, 2, 3, 4, 5, 6};
      for (const BoundaryType& t : kBoundaryTypes)
        if (type == t.name) dirs.assign(t.dirs, t.dirs + 3);
      if (dirs.empty())
        fail(file, line,
             "\"" + std::string(f[1]) + "\" is neither a direction nor a boundary type");
    }
    std::vector<int> targets;
    int n = 0;
    if (parse_int(f[0], n)) {
      targets.push_back(node_number(f[0], file, line));
    } else {
      const auto it = deck.nsets.find(upper_without_blanks(f[0]));
      if (it == deck.nsets.end())
        fail(file, line,
             "node set " + upper_without_blanks(f[0]) + " is not defined before this line");
      targets = it->second;
    }
    for (int t : targets)
      for (int d : dirs) deck.held.emplace(t, d);
  }

  // "element, node, node, ..." possibly over several lines: a line that
  // starts an element has its number first; it goes on while the type's
  // node count is not reached (or, for a type not listed, while the line
  // ends with a comma).
  void read_element(std::string_view l, const std::string& file, int line) {
    std::vector<std::string_view> f = fields(l);
    const bool ends_open = !f.empty() && f.back().empty();
    while (!f.empty() && f.back().empty()) f.pop_back();
    size_t first = 0;
    if (!element_open) {
      if (f.empty()) return;
      int number = 0;
      if (!parse_int(f[0], number))
        fail(file, line, "\"" + std::string(f[0]) + "\" is not an element number");
      deck.elements.emplace_back();
      first = 1;
    }
    std::vector<int>& nodes = deck.elements.back();
    for (size_t i = first; i < f.size(); ++i) nodes.push_back(node_number(f[i], file, line));
    element_open = element_nodes > 0 ? static_cast<int>(nodes.size()) < element_nodes : ends_open;
  }

  void include(const Keyword& kw, const std::string& file, int line) {
    const std::string* v = kw.value("INPUT");
    std::string name = v == nullptr ? std::string() : *v;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    if (name.empty()) fail(file, line, "*INCLUDE without INPUT=");
    const std::string p = name_beside(file, name);
    if (open_files.size() > kMaxIncludeDepth)
      fail(file, line,
           "*INCLUDE nested more than " + std::to_string(kMaxIncludeDepth) + " levels deep");
    FileFacts facts;
    if (disk.facts(p, facts) && !facts.identity.empty())
      for (const auto& f : open_files)
        if (f == facts.identity) fail(file, line, "*INCLUDE of " + p + " is a cycle");
    read_file(p, file + " line " + std::to_string(line));
  }

  // Reads one file of the deck; from names the including line ("" for the
  // deck itself).
  void read_file(const std::string& file, const std::string& from) {
    const std::string at = from.empty() ? std::string() : " (included at " + from + ")";
    // Only regular files (or links to them): a device or a pipe would be
    // read without end.
    FileFacts facts;
    if (disk.facts(file, facts) && !facts.regular)
      throw ImportError("cannot read " + file + ": not a regular file" + at);
    std::string error;
    const std::unique_ptr<LineReader> in = disk.open_existing(file, &error, kMaxDeckLine);
    if (!in) throw ImportError("cannot open " + file + ": " + error + at);
    open_files.push_back(facts.identity);
    deck.files.push_back(file);

    std::string text, card;
    for (int line = 1; next_line(*in, text, file, line); ++line) {
      const std::string_view l = trim(text);
      if (l.empty() || l.substr(0, 2) == "**") continue;
      if (l.front() == '*') {
        // A keyword card ending with a comma goes on in the next line.
        card.assign(l);
        const int card_line = line;
        while (!card.empty() && card.back() == ',') {
          if (!next_line(*in, text, file, line + 1)) break;
          ++line;
          const std::string_view more = trim(text);
          if (more.substr(0, 2) == "**") continue;
          card += more;
        }
        const Keyword kw = parse_keyword(card);
        if (kw.name == "*INCLUDE") {
          // The included lines take the place of this line: data lines
          // there continue the keyword before it.
          include(kw, file, card_line);
          continue;
        }
        block = Block::kOther;
        pending_print.reset();
        element_open = false;
        set.clear();
        if (kw.name == "*NODE") {
          block = Block::kNode;
          if (const std::string* v = kw.value("NSET")) {
            set = upper_without_blanks(*v);
            deck.nsets[set];
          }
        } else if (kw.name == "*NSET") {
          const std::string* v = kw.value("NSET");
          if (v == nullptr || v->empty()) fail(file, line, "*NSET without NSET=");
          set = upper_without_blanks(*v);
          deck.nsets[set];  // an empty set is still a set
          block = kw.has("GENERATE") ? Block::kNsetGenerate : Block::kNset;
        } else if (kw.name == "*ELEMENT") {
          block = Block::kElement;
          const std::string* v = kw.value("TYPE");
          element_nodes = v == nullptr ? 0 : element_node_count(upper_without_blanks(*v));
        } else if (kw.name == "*RIGIDBODY") {
          read_rigid_body(kw, file, card_line);
        } else if (kw.name == "*BOUNDARY") {
          block = Block::kBoundary;
        } else if (kw.name == "*ELPRINT") {
          block = Block::kElPrint;
          Deck::MassRequest r;
          r.place = {file, card_line};
          if (const std::string* v = kw.value("ELSET")) r.elset = upper_without_blanks(*v);
          if (const std::string* v = kw.value("TOTALS"))
            r.totals_only = upper_without_blanks(*v) == "ONLY";
          pending_print = r;
        } else if (kw.name == "*FREQUENCY") {
          const std::string* v = kw.value("SOLVER");
          if (v != nullptr && upper_without_blanks(*v) == "MATRIXSTORAGE" &&
              deck.matrix_request.line == 0)
            deck.matrix_request = {file, card_line};
        }
        continue;
      }
      switch (block) {
        case Block::kNode:
          read_node(fields(l), set, file, line);
          break;
        case Block::kNset:
          read_nset(fields(l), set, file, line);
          break;
        case Block::kNsetGenerate:
          read_generate(fields(l), set, file, line);
          break;
        case Block::kBoundary:
          read_boundary(fields(l), file, line);
          break;
        case Block::kElPrint:
          for (std::string_view v : fields(l))
            if (upper_without_blanks(v) == "EMAS" && pending_print) {
              deck.mass_requests.push_back(*pending_print);
              pending_print.reset();
            }
          break;
        case Block::kElement:
          read_element(l, file, line);
          break;
        case Block::kOther:
          break;
      }
    }
    open_files.pop_back();
  }
};

}  // namespace

Deck read_deck(Disk& disk, const std::string& inp) {
  Reader r(disk);
  r.read_file(inp, "");
  return std::move(r.deck);
}

}  // namespace kavir::ccx
