#include "import/write_files.h"

#include <memory>

#include "import/import_error.h"
#include "run/fnme.h"

namespace kavir::importer {

void write_all_or_nothing(Disk& disk, const std::vector<OutFile>& files,
                          const std::function<void()>& busy) {
  if (files.empty()) return;
  const std::string control = files.back().path;
  // One import or kavir run of the job at a time: the control file's lock,
  // when there is a control file to lock.
  std::string why;
  std::unique_ptr<HeldLock> lock;
  if (std::unique_ptr<LineReader> existing = disk.open_existing(control, &why)) {
    existing.reset();
    lock = disk.lock(control, busy, &why);
    if (!lock) throw ImportError("cannot lock " + control + ": " + why);
  }
  disk.remove_stale_temporaries(directory_part(control));

  // 1. Every listing complete under its temporary name.
  const size_t last = files.size() - 1;
  std::vector<std::unique_ptr<LineWriter>> writers;
  for (size_t i = 0; i < last; ++i) {
    const OutFile& f = files[i];
    why.clear();
    std::unique_ptr<LineWriter> w = disk.create(f.path, &why);
    if (!w) throw ImportError("cannot write " + f.path + ": " + why);
    for (const std::string& l : f.lines) w->write_line(l);
    if (!w->finish(&why)) throw ImportError("cannot write " + f.path + ": " + why);
    writers.push_back(std::move(w));
  }
  // 2. The old job made no job: an empty control file. (The control file's
  // own temporary name is free again once this one is in place.) Each
  // control file goes into place locked, and stays locked until the set is
  // complete: a run that opens the name meanwhile waits for this import,
  // although the file it locked first is gone.
  std::vector<std::unique_ptr<HeldLock>> placed;
  auto lock_new = [&](LineWriter& w) {
    std::unique_ptr<HeldLock> l = w.lock_new(&why);
    if (!l) throw ImportError("cannot lock " + control + ": " + why);
    placed.push_back(std::move(l));
  };
  if (lock) {
    std::unique_ptr<LineWriter> empty = disk.create(control, &why);
    if (!empty) throw ImportError("cannot replace " + control + ": " + why);
    lock_new(*empty);
    if (!empty->close(&why)) throw ImportError("cannot replace " + control + ": " + why);
  }
  const std::string left = lock ? " (the job's control file is left empty: import again)" : "";
  // 3. The listings into place, the control file last. The writers not yet
  // closed drop their temporaries when they go.
  for (size_t i = 0; i < last; ++i)
    if (!writers[i]->close(&why))
      throw ImportError("cannot replace " + files[i].path + ": " + why + left);
  std::unique_ptr<LineWriter> w = disk.create(control, &why);
  if (!w) throw ImportError("cannot write " + control + ": " + why + left);
  lock_new(*w);
  for (const std::string& l : files.back().lines) w->write_line(l);
  if (!w->close(&why)) throw ImportError("cannot replace " + control + ": " + why + left);
}

}  // namespace kavir::importer
