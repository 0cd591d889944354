// The desktop's user-dirs.dirs as every localised desktop writes it, and what the standard says
// is no folder.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/linux/user_dirs.hpp"

namespace zelvo {
namespace {

using namespace std::string_literals;
using Dir = std::optional<std::string>;

// Each row runs parse_user_dirs with the home /home/ann and checks only the documents field, which
// has three outcomes: a path, an empty string when the line names the home itself and so turns the
// folder off, or nullopt when the line is no folder and is ignored. In the length rows, "/" plus
// PATH_MAX - 2 bytes gives PATH_MAX - 1 characters and is accepted, while one byte more is
// rejected.
TEST(UserDirs, LinesAsTheDesktopWritesThemAndWhatIsNoFolder) {
  const struct {
    const char* what;
    std::string text;
    // An empty string and nullopt are different expectations here: the folder turned off versus no
    // usable line at all.
    Dir documents;
  } cases[] = {
      {"in the home", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ann/Dokumente"},
      {"absolute, its trailing slashes gone", "XDG_DOCUMENTS_DIR=\"/srv/docs//\"\n", "/srv/docs"},
      {"the root", "XDG_DOCUMENTS_DIR=\"/\"\n", "/"},
      {"blanks around the name and the equals sign", " \tXDG_DOCUMENTS_DIR = \"$HOME/D\"  # note\n", "/home/ann/D"},
      {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\\\ \\$x\"\n", "/home/ann/My \"Docs\" \\ $x"},
      {"the last line of a name counts", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n",
       "/home/ann/B"},
      {"a later line that is no folder leaves the earlier one", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"B\"\n",
       "/home/ann/A"},
      {"the home itself turns the folder off", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
      {"so does the home with a slash", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
      {"relative", "XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
      {"a tilde no shell expands", "XDG_DOCUMENTS_DIR=\"~/Documents\"\n", std::nullopt},
      {"braces", "XDG_DOCUMENTS_DIR=\"${HOME}/Documents\"\n", std::nullopt},
      {"$HOME as part of a longer name", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt},
      {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\n", std::nullopt},
      {"a NUL inside", "XDG_DOCUMENTS_DIR=\"/a\0b\"\n"s, std::nullopt},
      {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/D\"\n", std::nullopt},
      {"another name", "XDG_DOCUMENTSX_DIR=\"/x\"\nXDG_DOCUMENT_DIR=\"/y\"\n", std::nullopt},
      {"a name in lower case", "xdg_documents_dir=\"/x\"\n", std::nullopt},
      {"a path as long as may be", "XDG_DOCUMENTS_DIR=\"/" + std::string(PATH_MAX - 2, 'd') + "\"\n",
       "/" + std::string(PATH_MAX - 2, 'd')},
      {"one byte longer", "XDG_DOCUMENTS_DIR=\"/" + std::string(PATH_MAX - 1, 'd') + "\"\n", std::nullopt},
      {"past the part that is read",
       std::string(kUserDirsMaxBytes, '#') + "\nXDG_DOCUMENTS_DIR=\"/late\"\n", std::nullopt},
  };
  // The row's description is streamed into any failure, so a broken case names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_user_dirs(c.text, "/home/ann").documents, c.documents) << c.what;
  }
}

// Both homes, one ending in a slash, must give the same joined paths, so the home's trailing slash
// is never doubled before the rest of the path.
TEST(UserDirs, EveryFolderOfALocalisedDesktopAndAHomeEndingInASlash) {
  // The templates and public share lines also sit in the text, though only six fields are checked;
  // the public share name carries a non-ASCII UTF-8 byte pair.
  const std::string german =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\nXDG_PUBLICSHARE_DIR=\"$HOME/\xC3\x96" "ffentlich\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
  for (const char* home : {"/home/jo", "/home/jo/"}) {
    const UserDirs d = parse_user_dirs(german, home);
    EXPECT_EQ(d.desktop, "/home/jo/Schreibtisch");
    EXPECT_EQ(d.download, "/home/jo/Downloads");
    EXPECT_EQ(d.documents, "/home/jo/Dokumente");
    EXPECT_EQ(d.music, "/home/jo/Musik");
    EXPECT_EQ(d.pictures, "/home/jo/Bilder");
    EXPECT_EQ(d.videos, "/home/jo/Videos");
    // "$HOME/" counts as the home itself for both spellings of the home.
    EXPECT_EQ(parse_user_dirs("XDG_VIDEOS_DIR=\"$HOME/\"\n", home).videos, "") << "the home, however written";
  }
  // With the root as home, "$HOME/M" becomes "/M", not "//M".
  EXPECT_EQ(parse_user_dirs("XDG_MUSIC_DIR=\"$HOME/M\"\n", "/").music, "/M");
  // A relative home makes any "$HOME" line no folder, while an absolute path still passes, as the
  // next line shows.
  EXPECT_EQ(parse_user_dirs("XDG_MUSIC_DIR=\"$HOME/M\"\n", "relative").music, std::nullopt);
  EXPECT_EQ(parse_user_dirs("XDG_MUSIC_DIR=\"/abs\"\n", "relative").music, "/abs");
  // Empty text leaves every checked field nullopt.
  const UserDirs none = parse_user_dirs("", "/home/jo");
  EXPECT_FALSE(none.desktop || none.documents || none.download || none.music || none.pictures || none.videos);
}

}  // namespace
}  // namespace zelvo
