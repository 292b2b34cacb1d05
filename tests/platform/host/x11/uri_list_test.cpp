// The files of a dropped text/uri-list, from what file managers send and from hostile lists.
#include "platform/host/x11/uri_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

namespace {

using platform::host::x11::FilesOfUriList;
using platform::host::x11::UriListOfFiles;
using Files = std::vector<std::string>;

TEST(UriList, LocalFilesAreTakenAndEverythingElseLeftOut) {
  // The buffer is zeroed and its last byte is kept out of the call, so the name ends in a zero
  // even when gethostname cuts it short.
  char host[HOST_NAME_MAX + 1] = {};
  gethostname(host, sizeof host - 1);
  struct Case {
    const char* what;
    std::string list;
    Files files;
  } cases[] = {
      {"two files, CR LF",
       "file:///tmp/a.gif\r\nfile:///tmp/b.bmp\r\n",
       {"/tmp/a.gif", "/tmp/b.bmp"}},
      {"escapes decoded, UTF-8 kept",
       "file:///home/ann/%C3%A9t%C3%A9%20caf%C3%A9.gif",
       {"/home/ann/\xC3\xA9t\xC3\xA9 caf\xC3\xA9.gif"}},
      {"localhost and this machine",
       "file://localhost/a\nfile://" + std::string(host) + "/b\n",
       {"/a", "/b"}},
      {"the scheme in capitals, a comment", "# from a file manager\r\nFILE:/x.ico", {"/x.ico"}},
      {"another machine's file", "file://elsewhere.example/etc/passwd\r\n", {}},
      {"other schemes", "http://example.com/a.gif\r\nsmb://server/share/b.gif\r\n", {}},
      {"an escaped zero byte", "file:///tmp/a%00.gif", {}},
      {"a cut or bad escape", "file:///tmp/a%4\r\nfile:///tmp/%zz\r\nfile:///tmp/%", {}},
      {"a relative path", "file:tmp/a.gif", {}},
      {"empty lines only", "\r\n\r\n", {}},
  };
  // An entry that cannot be used is dropped without an error, so a list holding nothing else gives
  // an empty result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FilesOfUriList(c.list), c.files);
  }
}

// What one program hands another comes back as the same paths, whatever they hold.
TEST(UriList, HandedPathsComeBackUnchanged) {
  // The paths hold what could break a list: a raw line break would end an entry early, a raw
  // percent sign would read as an escape, and a space has to be escaped as well.
  const Files paths = {"/tmp/caf\xC3\xA9 icon.ico", "/tmp/100% #1?.ico", "/tmp/line\nbreak\r.ico",
                       "/tmp/file:\\x.ico", "/"};
  const std::string list = UriListOfFiles(paths);
  EXPECT_EQ(FilesOfUriList(list), paths) << list;
  EXPECT_EQ(list.find(' '), std::string::npos) << list;
  // Fixes the written form itself, which a round trip alone would not: three slashes, capitals
  // left alone and a CR LF after the last entry too.
  EXPECT_EQ(UriListOfFiles({"/a b"}), "file:///a%20b\r\n");
}

}  // namespace
