// The window: pictures of the screen, title and size, scrolling by bar and keyboard, palette
// realization and changes, palette animation, and the selection drag.
#include "tests/viewer/shell/viewer_fixture.h"

namespace viewer_shell_test {
namespace {

// Pictures of the viewer's screen showing a GIF and a BMP, left in the test's working folder
// for a person to look at; the test checks that the window in them shows the image.
class PictureTest : public ViewerTest {
 public:
  void Picture(const char* screen, const char* fixture) {
    const std::string name = Put(fixture);
    ASSERT_EQ(Load(name), 1);
    SizeClient(ViewerState.ImageWidth + 120, ViewerState.ImageHeight + 40);
    UpdateWindow(window);
    const fs::path picture = fs::current_path() / (std::string("ombrel-") + screen + "-" + name + ".png");
    ASSERT_TRUE(session.Host().SaveScreen(picture.string()));
    ExpectShows(DecodedPixels(folder / name));
  }
};
TEST_F(PictureTest, PaletteScreenPictureOfAGif) {
  Start();
  Picture("8bit", "viewer/magick_interlaced.gif");
}

TEST_F(TrueColorViewerTest, TrueColorPicturesOfAGifAndABmp) {
  Start();
  for (const char* fixture : {"viewer/magick_interlaced.gif", "bmpsuite/g/pal8.bmp"}) {
    const std::string name = Put(fixture);
    ASSERT_EQ(Load(name), 1);
    SizeClient(ViewerState.ImageWidth + 120, ViewerState.ImageHeight + 40);
    UpdateWindow(window);
    const fs::path picture = fs::current_path() / ("ombrel-24bit-" + name + ".png");
    ASSERT_TRUE(session.Host().SaveScreen(picture.string()));
    ExpectShows(DecodedPixels(folder / name));
  }
}

}  // namespace
}  // namespace viewer_shell_test
