#include "tools/rc/source_writer.h"

#include <cstdio>
#include <sstream>

namespace rc {
namespace {

const char* TypeName(int type) {
  switch (type) {
    case 1:
      return "RT_CURSOR";
    case 2:
      return "RT_BITMAP";
    case 3:
      return "RT_ICON";
    case 4:
      return "RT_MENU";
    case 5:
      return "RT_DIALOG";
    case 6:
      return "RT_STRING";
    case 10:
      return "RT_RCDATA";
  }
  return "0";
}

std::string CppString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Identifier(const std::string& s) {
  std::string out;
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out = "m_" + out;
  return out;
}

}  // namespace

std::string WriteResourceSource(const std::vector<CompiledResource>& resources,
                                const std::string& module, const std::string& script_name) {
  std::ostringstream out;
  out << "// The resources of " << module << ", compiled from " << script_name
      << " by tools/rc. Do not edit.\n"
      << "#include <cstddef>\n\n#include \"platform/core/resources.h\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const CompiledResource& r = resources[i];
    out << "// " << TypeName(r.type) << " " << (r.name.empty() ? std::to_string(r.id) : r.name)
        << " (" << r.file << ":" << r.line << ")\n";
    out << "const BYTE kBytes" << i << "[] = {";
    if (r.bytes.empty()) out << "0";
    for (std::size_t j = 0; j < r.bytes.size(); ++j) {
      if (j % 16 == 0) out << "\n   ";
      out << " " << static_cast<unsigned>(r.bytes[j]) << ",";
    }
    out << "\n};\n\n";
  }
  out << "const platform::core::ResourceData kEntries[] = {\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const CompiledResource& r = resources[i];
    out << "    {" << TypeName(r.type) << ", "
        << (r.name.empty() ? std::string("nullptr") : CppString(r.name)) << ", " << r.id
        << ", kBytes" << i << ", " << r.bytes.size() << "},\n";
  }
  if (resources.empty()) out << "    {0, nullptr, 0, nullptr, 0},\n";
  out << "};\n\n"
      << "const platform::core::ResourceTable kTable{" << CppString(module) << ", kEntries, "
      << resources.size() << "};\n\n"
      << "// Registers the table before main runs.\n"
      << "const struct Registrar {\n"
      << "  Registrar() { platform::core::RegisterResourceTable(&kTable); }\n"
      << "} kRegistrar;\n\n"
      << "}  // namespace\n\n"
      << "const platform::core::ResourceTable& " << Identifier(module) << "_resource_table();\n"
      << "const platform::core::ResourceTable& " << Identifier(module)
      << "_resource_table() { return kTable; }\n";
  return out.str();
}

}  // namespace rc
