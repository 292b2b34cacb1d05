// rc: compiles a resource script and the art files it names into a C++ source.
// Usage: rc --module NAME --output FILE.cpp [--depfile FILE.d] SCRIPT.rc
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/rc/compile_error.h"
#include "tools/rc/script_compiler.h"
#include "tools/rc/source_writer.h"

namespace {

int Usage() {
  std::cerr << "usage: rc --module NAME --output FILE.cpp [--depfile FILE.d] SCRIPT.rc\n";
  return 2;
}

// Writes beside the target and renames, so that a failed run leaves no half-written file.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    // The block closes the stream before the rename. Flushing first brings buffered write errors
    // to light while the old target is still in place.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module, output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its value, fails this test and, as it begins with '-', the
    // next one too, so it ends in the usage message. So does a second script name.
    if ((arg == "--module" || arg == "--output" || arg == "--depfile") && i + 1 < argc) {
      (arg == "--module" ? module : arg == "--output" ? output : depfile) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (module.empty() || output.empty() || script.empty()) return Usage();

  const auto text = rc::LoadHostFile(script);
  if (!text) {
    std::cerr << script << ": cannot read the script\n";
    return 1;
  }
  const std::size_t slash = script.find_last_of('/');
  // The script's directory is handed to the compiler: "art/app.rc" gives "art", and a bare file
  // name gives an empty string.
  const std::string base_dir = slash == std::string::npos ? "" : script.substr(0, slash);
  try {
    // The output is written only after the whole script has compiled, so a CompileError leaves an
    // earlier output file untouched.
    const rc::CompileResult result = rc::CompileScript(*text, script, base_dir, rc::LoadHostFile);
    if (!WriteFile(output, rc::WriteResourceSource(result.resources, module, script))) {
      std::cerr << output << ": cannot write\n";
      return 1;
    }
    if (!depfile.empty()) {
      // Builds a make rule with the output as target and the script and each input as
      // prerequisites, one input to a line, joined by backslash continuations.
      std::string deps = output + ": " + script;
      for (const std::string& in : result.inputs) deps += " \\\n  " + in;
      if (!WriteFile(depfile, deps + "\n")) {
        std::cerr << depfile << ": cannot write\n";
        return 1;
      }
    }
  } catch (const rc::CompileError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
