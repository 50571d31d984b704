// The CalculiX importer's error is the one of both importers.
#pragma once

#include "import/import_error.h"

namespace kavir::ccx {

using ImportError = importer::ImportError;

}  // namespace kavir::ccx
