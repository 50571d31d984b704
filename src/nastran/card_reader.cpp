#include "nastran/card_reader.h"

#include <algorithm>
#include <cctype>

#include "nastran/import_error.h"
#include "nastran/numbered_lines.h"
#include "run/fnme.h"

namespace kavir::nastran {

void Card::clear() {
  name.clear();
  large = false;
  lines = 0;
  text_.clear();
  spans_.clear();
  starts_.clear();
}

void Card::begin_line(int line) {
  starts_.emplace_back(spans_.size(), line);
  ++lines;
}

void Card::add_field(std::string_view text) {
  spans_.emplace_back(static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size()));
  text_.append(text);
}

int Card::line_of(size_t i) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), i,
                                   [](size_t f, const auto& s) { return f < s.first; });
  return it == starts_.begin() ? first_line() : std::prev(it)->second;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

char up(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether s starts with the upper-case word w, in any case.
bool starts_with_word(std::string_view s, std::string_view w) {
  if (s.size() < w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (up(s[i]) != w[i]) return false;
  return true;
}

// "BEGIN BULK" (any case, blanks around and between the words).
bool is_begin_bulk(std::string_view l) {
  l = trim(l);
  if (!starts_with_word(l, "BEGIN")) return false;
  const std::string_view rest = trim(l.substr(5));
  return rest.size() < l.size() - 5 && starts_with_word(rest, "BULK") &&
         trim(rest.substr(4)).empty();
}

// A comment that heads a block of result output in a punch file (the text
// after the '$'): "EIGENVECTOR", "DISPLACEMENTS", "REAL OUTPUT", ...
bool is_output_header(std::string_view c) {
  static constexpr std::string_view kHeads[] = {
      "EIGENVECTOR",  "DISPLACEMENTS", "VELOCITY",       "ACCELERATION",   "SPCF",
      "MPCF",         "OLOADS",        "ELEMENT STRESS", "ELEMENT FORCE",  "ELEMENT STRAIN",
      "GRID POINT F", "REAL OUTPUT",   "REAL-IMAGINARY", "MAGNITUDE-PHASE"};
  for (const std::string_view h : kHeads)
    if (starts_with_word(c, h)) return true;
  return false;
}

// "BEGIN SUPER n", "BEGIN SUPER=n", "BEGIN SUPER = n" (any case): n, or -1
// for any other line.
int begin_super(std::string_view l) {
  l = trim(l);
  if (!starts_with_word(l, "BEGIN")) return -1;
  std::string_view rest = trim(l.substr(5));
  if (rest.size() == l.size() - 5 || !starts_with_word(rest, "SUPER")) return -1;
  rest = trim(rest.substr(5));
  if (!rest.empty() && rest.front() == '=') rest = trim(rest.substr(1));
  if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != rest.npos)
    return -1;
  int n = 0;
  for (const char c : rest) n = 10 * n + (c - '0');
  return n > 0 ? n : -1;
}

// The line of the file's BEGIN BULK, 0 when there is none.
int find_begin_bulk(Disk& disk, const std::string& file) {
  NumberedLines in(disk, file, kMaxLine, "");
  std::string_view l;
  while (in.next(l))
    if (is_begin_bulk(l)) return in.line_number();
  return 0;
}

struct Reader {
  Disk& disk;
  const std::function<void(const Card&, const FileList&)>& handle;
  FileList files;
  std::vector<std::string> open_files;  // identities of the chain of includes, for cycles
  Card card;
  bool have_card = false;
  std::string marker;    // field 10 of the card's last line when it calls for a continuation
  bool stop = false;     // ENDDATA met
  std::string expanded;  // a line with its tabs expanded
  int super = 0;         // the BEGIN SUPER section being read, 0 for the main bulk data
  bool output = false;   // in a block of result output (VECTOR(PUNCH) and the like)
  int output_lines = 0;  // its data lines passed over

  // Hands the card on; its field 10 must not call for a continuation.
  void flush(const std::string& file) {
    if (!have_card) return;
    if (!marker.empty())
      fail_at(file, card.line_of(card.size()),
              card.name + ": field 10 (\"" + marker +
                  "\") calls for a continuation line, which does not follow");
    have_card = false;
    handle(card, files);
  }

  // Adds the fields of one line to the card (the first line starts it).
  void add_line(std::string_view l, bool first, const std::string& file, int line) {
    card.begin_line(line);
    std::string_view ten;
    if (l.find(',') != std::string_view::npos) {
      std::string_view tokens[12];
      size_t n = 0;
      for (size_t pos = 0;; ++n) {
        const size_t comma = l.find(',', pos);
        if (n == 12) fail_at(file, line, "a free-field line of more than 10 fields");
        tokens[n] = trim(l.substr(pos, comma == std::string_view::npos ? l.npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
      }
      ++n;
      const bool large = first ? !tokens[0].empty() && tokens[0].back() == '*'
                               : !tokens[0].empty() && tokens[0].front() == '*';
      const size_t data = large ? 4 : 8;
      if (n > data + 2)
        fail_at(file, line,
                std::string("a free-field ") + (large ? "large-field line of more than 6 fields"
                                                      : "line of more than 10 fields"));
      if (first) start(tokens[0], large);
      for (size_t k = 1; k <= data; ++k) card.add_field(k < n ? tokens[k] : std::string_view());
      if (n == data + 2) ten = tokens[data + 1];
    } else {
      if (l.find('\t') != std::string_view::npos) {
        // Tabs stand for blanks up to the next multiple of 8 columns.
        expanded.clear();
        for (const char c : l) {
          if (c == '\t')
            expanded.append(8 - expanded.size() % 8, ' ');
          else
            expanded.push_back(c);
        }
        l = expanded;
      }
      if (l.size() > 80 && !trim(l.substr(80)).empty())
        fail_at(file, line, "characters beyond column 80 of a fixed-field line");
      const std::string_view head = trim(l.substr(0, 8));
      const bool large =
          first ? !head.empty() && head.back() == '*' : !l.empty() && l.front() == '*';
      if (first) start(head, large);
      const size_t width = large ? 16 : 8, data = large ? 4 : 8;
      for (size_t k = 0; k < data; ++k) {
        const size_t pos = 8 + k * width;
        card.add_field(pos < l.size() ? trim(l.substr(pos, width)) : std::string_view());
      }
      if (l.size() > 72) ten = trim(l.substr(72, 8));
    }
    // Field 10 of all digits is a sequence number, which some writers put
    // in columns 73-80; anything else names a continuation to come.
    marker.clear();
    if (!ten.empty() && ten.find_first_not_of("0123456789") != std::string_view::npos)
      marker.assign(ten);
  }

  void start(std::string_view head, bool large) {
    if (large) head.remove_suffix(1);
    head = trim(head);
    card.name.clear();
    for (const char c : head) card.name.push_back(up(c));
    card.large = large;
    card.add_field(card.name);
  }

  // INCLUDE 'name': the name between quotes, which may go on over further
  // lines (each one's blanks at either end dropped), relative to the
  // including file's folder.
  void include(std::string_view l, NumberedLines& in, const std::string& file, int depth) {
    const int line = in.line_number();
    l = trim(l.substr(7));
    if (l.empty() || (l.front() != '\'' && l.front() != '"'))
      fail_at(file, line, "INCLUDE without a quoted file name");
    const char quote = l.front();
    l.remove_prefix(1);
    std::string name;
    for (;;) {
      const size_t close = l.find(quote);
      name.append(trim(l.substr(0, close)));
      if (close != std::string_view::npos) break;
      if (name.size() > 4096 || !in.next(l))
        fail_at(file, line, "INCLUDE: the closing quote of the file name is missing");
      l = trim(l);
    }
    if (name.empty()) fail_at(file, line, "INCLUDE of an empty file name");
    if (depth >= kMaxIncludeDepth)
      fail_at(file, line,
              "INCLUDE nested more than " + std::to_string(kMaxIncludeDepth) + " levels deep");
    const std::string included = name_beside(file, name);
    // One file under two names (a link, "./") is still the same file.
    FileFacts facts;
    if (disk.facts(included, facts) && !facts.identity.empty())
      for (const std::string& f : open_files)
        if (f == facts.identity) fail_at(file, line, "INCLUDE of " + included + " is a cycle");
    read_file(included, depth + 1, at_line(file, line));
  }

  void read_file(const std::string& file, int depth, const std::string& from) {
    // Only regular files (or links to them): a device or a pipe would be
    // read without end.
    FileFacts facts;
    if (disk.facts(file, facts) && !facts.regular)
      throw ImportError("cannot read " + file + ": not a regular file" +
                        (from.empty() ? std::string() : " (included at " + from + ")"));
    NumberedLines in(disk, file, kMaxLine, from);
    const int skip_to = depth == 0 ? find_begin_bulk(disk, file) : 0;
    open_files.push_back(facts.identity);
    const int index = static_cast<int>(files.size());
    files.push_back(file);

    std::string_view l;
    while (!stop && in.next(l)) {
      const int line = in.line_number();
      if (line <= skip_to) continue;
      if (line == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // a UTF-8 mark
      if (starts_with_word(l, "INCLUDE") &&
          (l.size() == 7 || l[7] == ' ' || l[7] == '\t' || l[7] == '\'' || l[7] == '"')) {
        flush(file);
        include(l, in, file, depth);
        continue;
      }
      // Result output that a solver punches beside the matrices (eigenvectors,
      // displacements, forces): headed by comments such as "$EIGENVECTOR"
      // and "$REAL OUTPUT", its data lines start with a blank (the grid id
      // in columns 1-10, then the point type) or "-CONT-", and it ends at
      // the next card. Its lines are no bulk data: passed over and counted.
      if (!l.empty() && l.front() == '$' && is_output_header(l.substr(1))) {
        flush(file);
        output = true;
        continue;
      }
      if (output && !l.empty() && !std::isalpha(static_cast<unsigned char>(l.front())) &&
          l.front() != '$') {
        if (!trim(l).empty()) ++output_lines;
        continue;
      }
      if (!l.empty() && std::isalpha(static_cast<unsigned char>(l.front()))) output = false;
      l = l.substr(0, l.find('$'));  // a comment to the end of the line
      if (trim(l).empty()) continue;
      const char c = l.front();
      if (c == '+' || c == '*' || c == ' ' || c == '\t' || c == ',') {
        if (!have_card) fail_at(file, line, "a continuation line with no card before it");
        add_line(l, false, file, line);
        continue;
      }
      flush(file);
      if (starts_with_word(l, "BEGIN") && (l.size() == 5 || l[5] == ' ' || l[5] == '\t')) {
        const int n = begin_super(l);
        if (n > 0) {
          super = n;
          continue;
        }
        std::string what(1, '"');
        what.append(trim(l));
        fail_at(file, line,
                what + "\": only the one bulk data section after BEGIN BULK in " + files.front() +
                    " and its BEGIN SUPER sections are read");
      }
      card.clear();
      card.file = index;
      card.super = super;
      have_card = true;
      add_line(l, true, file, line);
      if (card.name == "ENDDATA") {
        have_card = false;
        marker.clear();
        stop = true;
      }
    }
    if (!marker.empty() && have_card)
      fail_at(file, card.line_of(card.size()),
              card.name + ": field 10 (\"" + marker +
                  "\") calls for a continuation line, but the file ends");
    flush(file);
    open_files.pop_back();
  }
};

}  // namespace

FileList read_cards(Disk& disk, const std::string& file,
                    const std::function<void(const Card&, const FileList&)>& handle,
                    int* output_lines) {
  Reader r{disk, handle, {}, {}, {}, false, {}, false, {}, 0, false, 0};
  r.read_file(file, 0, "");
  if (output_lines != nullptr) *output_lines = r.output_lines;
  return r.files;
}

}  // namespace kavir::nastran
