#include "ccx/deck.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>

#include "ccx/import_error.h"
#include "ccx/text_number.h"

namespace kavir::ccx {
namespace {

namespace fs = std::filesystem;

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

enum class Block { kOther, kNode, kNset, kNsetGenerate };

struct Reader {
  Deck deck;
  std::vector<fs::path> open_files;  // the chain of includes, for cycles
  // The keyword whose data lines come next, across include files.
  Block block = Block::kOther;
  std::string set;  // the NSET= of the current *NODE or *NSET

  [[noreturn]] static void fail(const std::string& file, int line, const std::string& what) {
    throw ImportError(file + " line " + std::to_string(line) + ": " + what);
  }

  int node_number(std::string_view token, const std::string& file, int line) const {
    int n = 0;
    if (!parse_int(token, n))
      fail(file, line, "\"" + std::string(token) + "\" is not a node number");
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
      if (!name) fail(file, line, "\"" + std::string(token) + "\" is not a node number");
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
    // Counted in long long so that a step near INT_MAX cannot overflow.
    for (long long n = first; n <= last; n += step) members.push_back(static_cast<int>(n));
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
    if (set == nullptr) set = kw.value("ELSET");
    if (set == nullptr || set->empty()) fail(file, line, "*RIGID BODY without NSET= or ELSET=");
    card.set = upper_without_blanks(*set);
    card.ref_node = card_node(kw, "REFNODE", "REF NODE", file, line);
    card.rot_node = card_node(kw, "ROTNODE", "ROT NODE", file, line);
    card.file = file;
    card.line = line;
    deck.rigid_bodies.push_back(card);
  }

  void include(const Keyword& kw, const fs::path& including, const std::string& file, int line) {
    const std::string* v = kw.value("INPUT");
    std::string name = v == nullptr ? std::string() : *v;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    if (name.empty()) fail(file, line, "*INCLUDE without INPUT=");
    fs::path p(name);
    if (p.is_relative()) p = including.parent_path() / p;
    if (open_files.size() > kMaxIncludeDepth)
      fail(file, line,
           "*INCLUDE nested more than " + std::to_string(kMaxIncludeDepth) + " levels deep");
    std::error_code ec;
    const fs::path canon = fs::weakly_canonical(p, ec);
    for (const auto& f : open_files)
      if (!ec && f == canon) fail(file, line, "*INCLUDE of " + p.string() + " is a cycle");
    read_file(p, file + " line " + std::to_string(line));
  }

  // Reads one file of the deck; from names the including line ("" for the
  // deck itself).
  void read_file(const fs::path& path, const std::string& from) {
    std::ifstream in(path, std::ios::binary);
    const std::string file = path.string();
    if (!in) {
      std::string msg = "cannot open " + file + ": " + std::strerror(errno);
      if (!from.empty()) msg += " (included at " + from + ")";
      throw ImportError(msg);
    }
    std::error_code ec;
    open_files.push_back(fs::weakly_canonical(path, ec));

    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const std::string_view l = trim(text);
      if (l.empty() || l.substr(0, 2) == "**") continue;
      if (l.front() == '*') {
        const Keyword kw = parse_keyword(l);
        if (kw.name == "*INCLUDE") {
          // The included lines take the place of this line: data lines
          // there continue the keyword before it.
          include(kw, path, file, line);
          continue;
        }
        block = Block::kOther;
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
        } else if (kw.name == "*RIGIDBODY") {
          read_rigid_body(kw, file, line);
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
        case Block::kOther:
          break;
      }
    }
    if (in.bad()) throw ImportError("cannot read " + file + ": " + std::strerror(errno));
    open_files.pop_back();
  }
};

}  // namespace

Deck read_deck(const std::filesystem::path& inp) {
  Reader r;
  r.read_file(inp, "");
  return std::move(r.deck);
}

}  // namespace kavir::ccx
