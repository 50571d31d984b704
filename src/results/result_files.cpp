#include "results/result_files.h"

#include <exception>

#include "results/html_page.h"
#include "results/json_result.h"
#include "run/fnme.h"

namespace kavir {

namespace {

size_t name_start(std::string_view name) {
  size_t b = 0;
  for (size_t i = 0; i < name.size(); ++i)
    if (is_dir_separator(name[i])) b = i + 1;
  return b;
}

}  // namespace

std::string with_extension(std::string_view name, std::string_view ext) {
  const size_t b = name_start(name);
  const size_t dot = name.find('.', b);
  return std::string(name.substr(0, dot == std::string_view::npos ? name.size() : dot)) + "." +
         std::string(ext);
}

std::string base_name(std::string_view name) {
  std::string_view part = name.substr(name_start(name));
  const size_t dot = part.find('.');
  return std::string(part.substr(0, dot == std::string_view::npos ? part.size() : dot));
}

std::unique_ptr<LineWriter> complete_text_file(Platform& platform, const std::string& name,
                                               std::string_view text) {
  std::string why;
  auto out = platform.disk.create(name, &why);
  if (!out) {
    platform.console.message("cannot create " + name + ": " + why);
    return nullptr;
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    out->write_line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  if (!out->finish(&why)) {
    out->discard();
    platform.console.message("cannot write " + name + ": " + why);
    return nullptr;
  }
  return out;
}

bool write_text_file(Platform& platform, const std::string& name, std::string_view text) {
  auto out = complete_text_file(platform, name, text);
  std::string why;
  if (!out) return false;
  if (!out->close(&why)) {
    platform.console.message("cannot replace " + name + ": " + why);
    return false;
  }
  return true;
}

void write_result_files(Io& io, std::string_view err_name, const nlohmann::json& result) {
  Platform& platform = io.platform;
  const std::string json_name = with_extension(err_name, "json");
  const std::string html_name = with_extension(err_name, "html");
  std::string json, html;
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
