// The file-name builder: turns FILENAME into directory + name part + "." +
// extension, in place.
#pragma once

#include <string>
#include <string_view>

#include "records/text_field.h"

namespace kavir {

// RESULT is 0 on success and -1 when no file name can be built (FILENAME is
// blank or ends with a directory separator, or the name would not fit the
// 120-character field); on -1 neither field is changed.
//
// Directory separators: the backslash and, on this host, the slash; the last
// of either ends the directory part. Any directory that FILENAME carries is
// dropped and DIRNAME's is used. FILENAME loses every blank; DIRNAME keeps the
// blanks inside it and only its trailing padding counts as blank. The first
// dot of the name part starts the extension.
void FNME(Text120& DIRNAME, Text120& FILENAME, std::string_view extension, int& RESULT);

// The name with its extension (the name part's first dot on) replaced; a
// name part without a dot gets one.
std::string with_extension(std::string_view name, std::string_view ext);

// The name part of a file name: no directory, no extension.
std::string base_name(std::string_view name);

// The directory part of a file name, up to and including its last
// separator ("" for a name without one).
std::string directory_part(std::string_view name);

// The name without its directory part: "model.inp" of "runs/model.inp".
std::string file_part(std::string_view name);

// The folder of a file as messages name it: the directory part without its
// closing separators ("runs" of "runs/model", "" in the current folder); a
// root keeps its separator ("/" of "/model", "C:\\" of "C:\\model").
std::string folder_of(std::string_view name);

// The file name within a folder as folder_of gives it: "runs" and "x.lis"
// make "runs/x.lis" (with the backslash on Windows), "" and "x.lis" "x.lis".
std::string name_in(std::string_view folder, std::string_view name);

// True when the name does not depend on the current directory: it starts
// with a separator, or with a drive letter and a colon ("C:").
bool is_absolute_name(std::string_view name);

// The file a name written in a file refers to: the name itself when it is
// absolute, else the name within the directory of the file that holds it
// (an included file's name is taken relative to the including file).
std::string name_beside(std::string_view holder, std::string_view name);

inline bool is_dir_separator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace kavir
