// The text/uri-list of a drop from a file manager: the local files it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::host::x11 {

// The host paths of the list's "file:" URIs (with no host, "localhost" or this machine's
// name), percent escapes decoded, in the list's order. One URI a line, lines ending in
// CR LF or LF, "#" lines are comments; other schemes, other machines' files and malformed
// escapes (a zero byte included) are left out.
std::vector<std::string> FilesOfUriList(std::string_view list);

// A text/uri-list naming the files (absolute host paths): "file://" URIs with every byte
// but letters, digits, "/" and "-._~" escaped, each line ending in CR LF.
std::string UriListOfFiles(const std::vector<std::string>& files);

}  // namespace platform::host::x11
