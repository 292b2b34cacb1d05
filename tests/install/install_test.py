#!/usr/bin/env python3
"""Installs the build into temporary prefixes and checks every file that arrives there, then
checks that the desktop offers our programs for their file types.

Usage: install_test.py CMAKE BUILD_DIR TEST_DATA_DIR
"""
import os
import warnings
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD_DIR, DATA_DIR = sys.argv[1:4]
del sys.argv[1:4]
# GLib's bindings import through a hook that Python warns about.
warnings.simplefilter("ignore", ImportWarning)

WINDOW_PROGRAMS = {
    # program: (file types, window class)
    "glintmark": (["image/vnd.microsoft.icon", "image/x-icon"], "glintmark"),
    "ombrel": (["image/bmp", "image/x-bmp", "image/gif"], "ombrel"),
}
ICON_SIZES = [32, 64, 128]
EXPECTED = sorted(
    ["bin/glintmark", "bin/glintmark-ombrel-send", "bin/ombrel", "bin/ombrel-convert"]
    + [f"share/applications/{p}.desktop" for p in WINDOW_PROGRAMS]
    + [f"share/icons/hicolor/{s}x{s}/apps/{p}.png" for p in WINDOW_PROGRAMS for s in ICON_SIZES])


def install(prefix):
    done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("cmake --install failed:\n" + done.stdout + done.stderr)


def installed_files(prefix):
    found = []
    for folder, _, files in os.walk(prefix):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), prefix))
    return sorted(found)


def desktop_keys(path):
    keys = {}
    with open(path, encoding="utf-8") as f:
        group = None
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="install-test-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def check_prefix(self, prefix):
        install(prefix)
        self.assertEqual(installed_files(prefix), EXPECTED)

        for program in ["glintmark", "glintmark-ombrel-send", "ombrel", "ombrel-convert"]:
            path = os.path.join(prefix, "bin", program)
            self.assertTrue(os.access(path, os.X_OK), path)
        # The installed converter runs on its own, away from the build tree.
        info = subprocess.run([os.path.join(prefix, "bin", "ombrel-convert"), "--info",
                               os.path.join(DATA_DIR, "viewer", "magick_2.gif")],
                              capture_output=True, text=True, cwd=self.root)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertRegex(info.stdout, r"^Ombrel \(magick_2\.gif \d+x\d+x\d+ RGB\)")

        from gi.repository import Gio, GLib
        from PIL import Image
        for program, (types, wm_class) in WINDOW_PROGRAMS.items():
            with self.subTest(program=program):
                entry = os.path.join(prefix, "share", "applications", program + ".desktop")
                check = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                       text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                self.assertEqual(check.stdout + check.stderr, "")
                keys = desktop_keys(entry)
                for key in ["Name", "GenericName", "Comment", "Icon", "Exec", "MimeType",
                            "Categories", "StartupWMClass"]:
                    self.assertTrue(keys.get(key), f"{program}: {key} is missing")
                self.assertEqual(keys["Icon"], program)
                self.assertEqual(keys["StartupWMClass"], wm_class)
                self.assertEqual([t for t in keys["MimeType"].split(";") if t], types)
                self.assertTrue(keys["Exec"].endswith(" %f"), keys["Exec"])
                # GLib reads the entry as a desktop does: TryExec must find the program, and
                # Exec, split as GLib splits it to start the program, names the installed
                # program and then the file.
                app = Gio.DesktopAppInfo.new_from_filename(entry)
                self.assertIsNotNone(app, "GLib refuses the entry (TryExec not found?)")
                ok, argv = GLib.shell_parse_argv(app.get_commandline())
                self.assertTrue(ok)
                self.assertEqual(argv, [os.path.join(prefix, "bin", program), "%f"])
                for size in ICON_SIZES:
                    png = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}",
                                       "apps", program + ".png")
                    with Image.open(png) as image:
                        image.load()
                        self.assertEqual(image.format, "PNG")
                        self.assertEqual(image.size, (size, size))
                        self.assertEqual(image.mode, "RGBA")
                        # The program's own drawing, not an empty picture.
                        colours = image.getcolors(maxcolors=size * size)
                        self.assertGreaterEqual(len(colours), 4)
                        self.assertEqual(image.getextrema()[3][1], 255)

    def test_installs_every_file_clean(self):
        self.check_prefix(os.path.join(self.root, "prefix"))

    def test_prefix_with_reserved_characters(self):
        # Exec must quote such a path so that a desktop still finds the program.
        self.check_prefix(os.path.join(self.root, "my apps$"))

    def test_desktop_offers_the_programs_for_their_file_types(self):
        prefix = os.path.join(self.root, "prefix")
        install(prefix)
        applications = os.path.join(prefix, "share", "applications")
        subprocess.run(["update-desktop-database", applications], check=True)
        home = os.path.join(self.root, "home")
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CONFIG_DIRS": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_DATA_DIRS": os.path.join(prefix, "share"),
        }
        for program, (types, _) in WINDOW_PROGRAMS.items():
            for mime in types:
                with self.subTest(mime=mime):
                    done = subprocess.run(["xdg-mime", "query", "default", mime], env=env,
                                          capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stdout.strip(), program + ".desktop")


if __name__ == "__main__":
    unittest.main()
