// Writes the C++ source that carries a program's compiled resources: one byte array per
// resource, the table of entries, and an object whose constructor registers the table, so
// that linking the source's object file is all a program needs to do.
#pragma once

#include <string>
#include <vector>

#include "tools/rc/script_compiler.h"

namespace rc {

// `module` names the table at run time and, made into an identifier, the accessor function
// `const platform::core::ResourceTable& <module>_resource_table()`.
std::string WriteResourceSource(const std::vector<CompiledResource>& resources,
                                const std::string& module, const std::string& script_name);

}  // namespace rc
