// An output file as a writer fills it: every line counted, and the fields
// that a layout wrote as asterisks gathered, the first of them named by the
// writer (what its value holds, and what to do about it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/free_format.h"
#include "records/layout.h"
#include "run/asterisk_fields.h"
#include "run/platform.h"

namespace kavir {

// What to do about a value too wide for its columns, by what it measures.
inline constexpr const char* kRemedyLength = "use a larger length unit (e.g. m instead of mm)";
inline constexpr const char* kRemedyMass = "use a larger mass unit (e.g. t instead of kg)";
inline constexpr const char* kRemedyInertia =
    "use a larger length or mass unit (e.g. m instead of mm)";
inline constexpr const char* kRemedyStiffness = "use another system of units";
inline constexpr const char* kRemedyNode = "give the chosen FE nodes numbers below 10000";

// What a value of a line holds, for the message about its field.
struct FieldName {
  std::string quantity;
  const char* remedy;
};

class FileOut {
 public:
  explicit FileOut(LineWriter& out) : out_(out) {}

  void put(const FreeLine& line) {
    out_.write_line(line.str());
    ++lines_;
  }
  // The lines the layout writes from the values. name(k) tells what value k
  // holds; it is asked only for the file's first field of asterisks.
  template <class Name>
  void put(const Layout& layout, const std::vector<Field>& values, const Name& name) {
    Asterisks a;
    const std::vector<std::string> lines = write_layout(layout, values, &a);
    if (a.fields > 0) {
      if (found_.fields == 0)
        first(lines_ + static_cast<int>(a.line) + 1, values[a.value], name(a.value));
      found_.fields += a.fields;
    }
    for (const std::string& l : lines) out_.write_line(l);
    lines_ += static_cast<int>(lines.size());
  }
  // The fields written as asterisks so far (fields 0 when none); the file's
  // name is left to the caller.
  const AsteriskFields& asterisks() const { return found_; }

 private:
  void first(int line, const Field& value, const FieldName& name) {
    found_.first_line = line;
    found_.quantity = name.quantity;
    found_.value = value.kind == Field::Kind::Int    ? std::to_string(value.i)
                   : value.kind == Field::Kind::Real ? free_real(value.r)
                                                     : value.s;
    found_.remedy = name.remedy;
  }
  LineWriter& out_;
  int lines_ = 0;
  AsteriskFields found_;
};

}  // namespace kavir
