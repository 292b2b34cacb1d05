// A picture of the editor's screen after some drawing, saved for a person to look at, with
// the checks a picture allows: the patterned background, the preview box and the palettes.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

TEST_F(EditorTest, ScreenPictureShowsTheEditorAsDrawn) {
  Command(CMD_TOOL + TOOL_BOX);
  Drag({30, 30}, {100, 80});
  Command(CMD_COLOR + 6);
  Command(CMD_TOOL + TOOL_DISK);
  Drag({90, 90}, {180, 170});
  Command(CMD_COLOR + 0);
  Command(CMD_TOOL + TOOL_LINE);
  Drag({5, 185}, {185, 5});
  Command(CMD_TOOL + TOOL_PENCIL);
  MoveTo(60, 20);
  session.Pump();
  ExpectViewAndPreviewMatchImage();

  // The background pattern's two greys outside the children, the preview box's black frame.
  HDC dc = GetDC(frame);
  EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(dc, 4, 0) & 0xFFFFFF, RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 235, 30) & 0xFFFFFF, RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 237, 30) & 0xFFFFFF, RGB(255, 255, 255));
  ReleaseDC(frame, dc);

  const std::string path = (folder / "editor_screen.png").string();
  ASSERT_TRUE(host().SaveScreen(path));
  if (const char* keep = std::getenv("EDITOR_PICTURE"))
    std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace editor_test
