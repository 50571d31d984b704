/*
 * Forms a run's JSON and HTML texts and writes each line by line through a writer from the
 * platform's disk. A writer is returned only after its finish has succeeded, and
 * write_result_files hands it on to io.keep. A failure to form, create or finish a file is
 * reported on the console.
 */
#include "results/result_files.h"

#include <exception>

#include "results/html_page.h"
#include "results/json_result.h"
#include "run/fnme.h"

namespace kavir {

std::unique_ptr<LineWriter> complete_file(Platform& platform, const std::string& name,
                                          const std::function<void(LineWriter&)>& write) {
  std::string why;
  auto out = platform.disk.create(name, &why);
  if (!out) {
    platform.console.message("cannot create " + name + ": " + why);
    return nullptr;
  }
  write(*out);
  if (!out->finish(&why)) {
    out->discard();
    platform.console.message("cannot write " + name + ": " + why);
    return nullptr;
  }
  return out;
}

std::unique_ptr<LineWriter> complete_text_file(Platform& platform, const std::string& name,
                                               std::string_view text) {
  return complete_file(platform, name, [text](LineWriter& out) mutable {
    // A last piece without a line end is still written, and a final line end adds no empty line.
    while (!text.empty()) {
      const size_t end = text.find('\n');
      out.write_line(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
  });
}

void write_result_files(Io& io, std::string_view err_name, const nlohmann::json& result) {
  Platform& platform = io.platform;
  const std::string json_name = with_extension(err_name, "json");
  const std::string html_name = with_extension(err_name, "html");
  std::string json, html;
  // Both texts are formed before either file is created, so an exception here leaves no new file
  // behind.
  try {
    json = json_text(result);
    html = html_page(result);
  } catch (const std::exception& e) {
    platform.console.message(std::string("cannot form the result files: ") + e.what());
    return;
  }
  io.keep(json_name, complete_text_file(platform, json_name, json));
  io.keep(html_name, complete_text_file(platform, html_name, html));
}

}  // namespace kavir
