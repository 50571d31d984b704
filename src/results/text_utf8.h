// Texts from input files and the command line in the UTF-8 outputs: the
// listings are Windows-1252, a name typed on this host is usually UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kavir {

// The text unchanged when it is valid UTF-8, else every byte read as
// Windows-1252 (the five unassigned bytes become U+FFFD).
std::string to_utf8(std::string_view bytes);

// UTF-8 text for XHTML content and attribute values: & < > " ' escaped,
// control characters that XML does not allow replaced by U+FFFD.
std::string xml_escape(std::string_view utf8);

}  // namespace kavir
