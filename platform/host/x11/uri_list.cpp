/*
 * Translates between text/uri-list data and host paths. FilesOfUriList cuts the list into lines
 * and passes each to FileOfUri, whose empty result means the line is skipped, so one bad entry
 * does not spoil the rest. UriListOfFiles goes the other way and escapes bytes that FileOfUri
 * decodes again.
 */
#include "platform/host/x11/uri_list.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace platform::host::x11 {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string LocalHostName() {
  char host[HOST_NAME_MAX + 1] = {};
  // The last byte is kept out of the call and stays zero, so the name is terminated even when cut
  // short.
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

// The local file a "file:" URI names, or "" for any other URI (another host's file, a web
// address) or a malformed escape.
std::string FileOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(),
                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    return {};
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, 2) == "//") {
    uri.remove_prefix(2);
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != LocalHostName()) return {};
    uri.remove_prefix(slash);
  }
  if (uri.empty() || uri.front() != '/') return {};
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must lie inside the text, so a path ending in "%4" is refused; lo is read only
    // when hi was valid.
    const int hi = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(uri[i + 2]) : -1;
    if (lo < 0) return {};
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == 0) return {};
    path += c;
    i += 2;
  }
  return path;
}

}  // namespace

// The files of a text/uri-list: one URI a line, lines ending in CR LF (or LF), "#" comments.
std::vector<std::string> FilesOfUriList(std::string_view list) {
  std::vector<std::string> files;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string file = FileOfUri(line);
    if (!file.empty()) files.push_back(std::move(file));
  }
  return files;
}

std::string UriListOfFiles(const std::vector<std::string>& files) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::string& file : files) {
    // The path follows at once, so it must start with "/", or its first part would read as a host.
    list += "file://";
    for (const char c : file) {
      const auto u = static_cast<unsigned char>(c);
      // isalnum depends on the locale, so the second test keeps bytes from 0x80 up escaped.
      if (std::isalnum(u) && u < 0x80) {
        list += c;
      } else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
        list += c;
      } else {
        list += '%';
        // High half first: a space, 0x20, becomes "%20".
        list += kHex[u >> 4];
        list += kHex[u & 15];
      }
    }
    list += "\r\n";
  }
  return list;
}

}  // namespace platform::host::x11
