/*
 * Turns the run's bodies and condensed stiffness matrix into a MuJoCo model and stages it as a
 * file next to the run's other output. The target is checked first by check_mujoco_file;
 * keep_mujoco_model later builds the model, tests it, writes it and hands the writer to io. Both
 * take the name from mjcf_file_name, so the file checked is the file written, and both do nothing
 * for an empty err_name.
 */
#include "mujoco/mjcf_run.h"

#include "modal/mass_matrix.h"
#include "results/result_files.h"
#include "run/fnme.h"
#include "run/own_file.h"

namespace kavir {

namespace {

// The file as messages name it.
const char* const kWhat = "MuJoCo model file";

}  // namespace

MjcfModel mjcf_model(const ModelStore& S, const CommonArea& C, const std::string& job) {
  MjcfModel m;
  m.job = job;
  m.version = KAVIR_VERSION;
  const int order = model_order(S.NMASS);
  // Six rows of the matrix belong to one body, so an order of 24 gives bodies 1 to 4.
  for (int i = 1; i <= order / 6; ++i) {
    MjcfBody b;
    b.node = S.NODENO(i);
    b.node_position = {S.NODEX(i) + S.REFX, S.NODEY(i) + S.REFY, S.NODEZ(i) + S.REFZ};
    b.com_offset = {S.OFFX(i), S.OFFY(i), S.OFFZ(i)};
    // BODYPROP holds four numbers per body, the mass and then three moments: body 2 reads entries
    // 5 to 8.
    b.mass = S.BODYPROP(4 * i - 3);
    b.moments = {S.BODYPROP(4 * i - 2), S.BODYPROP(4 * i - 1), S.BODYPROP(4 * i)};
    m.bodies.push_back(b);
  }
  m.K = stiffness_matrix(C, order);
  return m;
}

std::string mjcf_file_name(std::string_view err_name) {
  const std::string xml = with_extension(err_name, "xml");
  return xml.substr(0, xml.size() - 4) + "_mujoco.xml";
}

int check_mujoco_file(Io& io, const std::string& err_name) {
  if (err_name.empty()) return 0;
  const std::string name = mjcf_file_name(err_name);
  const ExistingFile old = existing_file(io.platform.disk, name);
  if (old.foreign.empty()) return 0;
  io.note({"cannot create the " + std::string(kWhat) + " " + name + ": " + old.foreign, name, 0,
           old.foreign});
  return -kUnitMbs;
}

nlohmann::json keep_mujoco_model(Io& io, const ModelStore& S, const CommonArea& C,
                                 const std::string& job, const std::string& err_name) {
  if (err_name.empty()) return {{"file", nullptr}, {"fault", "no file name"}};
  const std::string name = mjcf_file_name(err_name);
  const std::string file = base_name(name) + ".xml";
  MjcfModel model = mjcf_model(S, C, job);
  // Tested before complete_file starts, so a refused model begins no file.
  const std::string fault = mjcf_fault(model);
  if (!fault.empty()) {
    io.platform.console.message((job.empty() ? "" : job + ": ") + file + " not written: " + fault);
    return {{"file", nullptr}, {"fault", fault}};
  }
  std::unique_ptr<LineWriter> out = complete_file(io.platform, name, [&model](LineWriter& w) {
    // Moves the model out of the enclosing function: the callback can write it once, and model
    // must not be read afterwards.
    write_mjcf(
        std::move(model), [&w](std::string_view line) { w.write_line(line); },
        [&w](std::string_view text) { w.write_lines(text); });
  });
  if (!out) return {{"file", nullptr}, {"fault", "cannot write " + name}};
  io.keep(name, std::move(out), kUnitMbs, kWhat);
  return {{"file", file}, {"fault", nullptr}};
}

}  // namespace kavir
