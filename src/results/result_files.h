// The extra result files of a run, JOB.json and JOB.html, beside the
// return-code file: same directory and base name. They are UTF-8 (the
// listing and the MBS files stay Windows-1252).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "run/io.h"
#include "run/platform.h"

namespace kavir {

// The new file with the text, complete under its temporary name (to be
// closed, which replaces the old one). Null, with a message on the console,
// when it cannot be created or written.
std::unique_ptr<LineWriter> complete_text_file(Platform& platform, const std::string& name,
                                               std::string_view text);

// The same for a file whose lines write hands, one by one, to the writer it
// is given (a large file need not be held as one text first).
std::unique_ptr<LineWriter> complete_file(Platform& platform, const std::string& name,
                                          const std::function<void(LineWriter&)>& write);

// JOB.json and JOB.html for the result, named after the return-code file,
// complete under their temporary names and handed to io, which replaces the
// old ones with the other files of the run. A file that cannot be written is
// reported on the console; nothing else changes.
void write_result_files(Io& io, std::string_view err_name, const nlohmann::json& result);

}  // namespace kavir
