/*
 * Moves each output file through three states: open in its unit's slot, completed in a list under
 * its temporary name, then put in place or dropped. Finishing a writer transfers its ownership
 * from the slot to the list, so one writer is never in both. Putting files in place is a separate
 * step, which lets a run check all targets before the first old file is touched. Input units are
 * simpler: a reader, its name, its error text and a line count, reset together on opening.
 */
#include "run/io.h"

#include <utility>

#include "run/own_file.h"

namespace kavir {
namespace {

// Lets listing code write to the console through the same interface as a file; there is nothing to
// complete or put in place, so both steps succeed.
class ScreenWriter : public LineWriter {
 public:
  explicit ScreenWriter(Console& c) : c_(c) {}
  void write_line(std::string_view line) override { c_.write_line(line); }
  bool finish(std::string*) override { return true; }
  bool close(std::string*) override { return true; }
  void discard() override {}

 private:
  Console& c_;
};

}  // namespace

std::string input_file_what(int unit) {
  switch (unit) {
    case kUnitControl:
      return "the control file";
    case kUnitList1:
      return "the first FE listing";
    case kUnitList2:
      return "the second FE listing";
    case kUnitList3:
      return "the third FE listing";
    default:
      return "the file";
  }
}

// Only references to the platform and its console are held, so the platform must outlive this
// object.
Io::Io(Platform& p) : platform(p), screen_(std::make_unique<ScreenWriter>(p.console)) {}

Io::~Io() {
  for (auto& f : out)
    if (f) f->discard();
  for (auto& c : completed_) c.file->discard();
}

bool Io::open_existing(int unit, const Text120& name, std::string* error) {
  in[unit].reset();
  in_name[unit] = std::string(name.trimmed());
  in_error[unit].clear();
  line_no[unit] = 0;
  in[unit] = platform.disk.open_existing(in_name[unit], &in_error[unit]);
  if (!in[unit] && error) *error = in_error[unit];
  return in[unit] != nullptr;
}

bool Io::create(int unit, const Text120& name, std::string* error) {
  // A file still open here is completed, not dropped, and this must precede the new name because a
  // failure is told with the old one.
  if (out[unit]) close_out(unit);
  std::string why;
  out_name[unit] = std::string(name.trimmed());
  out_what[unit].clear();
  out[unit] = platform.disk.create(out_name[unit], &why);
  if (!out[unit] && error) *error = why;
  return out[unit] != nullptr;
}

void Io::close_in(int unit) {
  in[unit].reset();
}

// For example, unit 9 gives "cannot write the MBS data file beam.dat: ..." in the failure note,
// while unit 7 gives "cannot write beam.lst: ..." on the console.
void Io::tell(int unit, const std::string& name, const std::string& what, const std::string& verb,
              const std::string& why) {
  // A file of the return code is said with what it is, as in the line that
  // tells the run's failure.
  const std::string file =
      what.empty() || !carries_return_code(unit) ? name : "the " + what + " " + name;
  if (carries_return_code(unit))
    note({"cannot " + verb + " " + file + ": " + why, name, 0, why});
  else
    platform.console.message("cannot " + verb + " " + file + ": " + why);
}

bool Io::close_out(int unit) {
  if (!out[unit]) return true;
  std::string why;
  if (!out[unit]->finish(&why)) {
    out[unit]->discard();
    out[unit].reset();
    tell(unit, out_name[unit], out_what[unit], "write", why);
    return false;
  }
  completed_.push_back({out_name[unit], out_what[unit], unit, std::move(out[unit])});
  return true;
}

void Io::discard_out(int unit) {
  if (out[unit]) out[unit]->discard();
  out[unit].reset();
}

void Io::keep(const std::string& name, std::unique_ptr<LineWriter> file, int unit,
              const std::string& what) {
  if (file) completed_.push_back({name, what, unit, std::move(file)});
}

std::vector<std::string> Io::completed() const {
  std::vector<std::string> names;
  for (const auto& c : completed_) names.push_back(c.name);
  return names;
}

// With duplicate names the earliest completed entry is taken. An unknown name gives false without
// a message.
bool Io::replace(const std::string& name) {
  for (auto it = completed_.begin(); it != completed_.end(); ++it) {
    if (it->name != name) continue;
    // The entry leaves the list before the outcome is known, so replace_all ends even when
    // replacements fail. The name argument may refer to this very entry and must not be read from
    // here on.
    Completed c = std::move(*it);
    completed_.erase(it);
    std::string why;
    if (c.file->close(&why)) return true;
    c.file->discard();
    tell(c.unit, c.name, c.what, "replace", why);
    return false;
  }
  return false;
}

int Io::check_replacements() {
  for (const Completed& c : completed_) {
    const ExistingFile old = existing_file(platform.disk, c.name);
    if (old.foreign.empty()) continue;
    tell(c.unit, c.name, c.what, "replace", old.foreign);
    return c.unit;
  }
  return 0;
}

void Io::discard_outputs() {
  for (int u = 0; u < 10; ++u)
    if (u != kUnitListing) discard_out(u);
  for (auto& c : completed_) c.file->discard();
  completed_.clear();
}

void Io::replace_all() {
  for (int u = 0; u < 10; ++u) close_out(u);
  while (!completed_.empty()) replace(completed_.front().name);
}

void Io::note(FailureNote n) {
  if (!failure.set())
    failure = std::move(n);
  else
    platform.console.message(n.message);
}

LineWriter& Io::listing(const CommonArea& C) {
  if (C.LISTUNIT == kUnitListing && out[kUnitListing]) return *out[kUnitListing];
  return *screen_;
}

LineWriter& Io::screen() {
  return *screen_;
}

bool Io::next_line(int unit, std::string& line) {
  if (!in[unit]) return false;
  if (!in[unit]->read_line(line)) return false;
  // Only successful reads count, so after the end of the file this still numbers the last line
  // read.
  ++line_no[unit];
  return true;
}

}  // namespace kavir
