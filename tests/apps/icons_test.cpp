// Icons: which file is converted, how the converter is called, and the cache.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "apps/icons.hpp"
#include "platform/icns.hpp"
#include "plist_fixture.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

std::string png_of(int w, int h) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  gdk_pixbuf_fill(p, 0x3366ccff);
  gchar* buf = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &size, "png", nullptr, nullptr);
  std::string out(buf, size);
  g_free(buf);
  g_object_unref(p);
  return out;
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string icns_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body;
  for (const auto& [type, data] : entries) body += type + be32(static_cast<std::uint32_t>(data.size() + 8)) + data;
  return "icns" + be32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

std::string script(const testing::TempDir& t, const std::string& name, const std::string& body) {
  const std::string path = t.write(name, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(IconFile, WhichFileIsTaken) {
  const struct {
    const char* what;
    std::string icon_key;  // empty: none in the Info.plist
    std::vector<std::string> resources;
    std::string expected;  // empty: no icon
  } cases[] = {
      {"named without extension", "AppIcon", {"AppIcon.icns", "app.icns"}, "AppIcon.icns"},
      {"named with extension", "Mark.png", {"Mark.png", "AppIcon.icns"}, "Mark.png"},
      {"named but missing", "Gone", {"icon.icns", "Icon.icns"}, "icon.icns"},
      {"a name reaching outside", "../../../Secret", {"Other.icns"}, "Other.icns"},
      {"any icns", "", {"readme.txt", "zz.icns"}, "zz.icns"},
      {"upper-case extension is not one", "", {"Big.ICNS"}, ""},
      {"nothing", "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir t;
    std::vector<testing::Member> info;
    if (!c.icon_key.empty()) info.push_back(testing::str("CFBundleIconFile", c.icon_key));
    const std::string bundle = testing::make_bundle(t, "X.app", testing::xml_plist(info));
    t.write("Secret.icns", "s");
    for (const auto& r : c.resources) t.write("X.app/Contents/Resources/" + r, "i");
    const auto got = icon_file(bundle);
    if (c.expected.empty()) {
      EXPECT_FALSE(got);
    } else {
      EXPECT_EQ(got, bundle + "/Contents/Resources/" + c.expected);
    }
  }
}

#ifdef ZELVO_ICON_CONVERTER
TEST(RenderIcon, ARealConversionOfAGeneratedIcns) {
  testing::TempDir t;
  const std::string bundle = testing::make_bundle(
      t, "Paint.app", testing::xml_plist({testing::str("CFBundleIconFile", "AppIcon")}));
  t.write("Paint.app/Contents/Resources/AppIcon.icns",
          icns_of({{"TOC ", "xxxxxxxx"}, {"ic07", png_of(128, 128)}, {"ic10", png_of(512, 256)}, {"ic04", "RAW"}}));
  const auto url = render_icon(bundle, ZELVO_ICON_CONVERTER);
  ASSERT_TRUE(url);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url->starts_with(prefix));
  gsize n = 0;
  guchar* png = g_base64_decode(url->c_str() + prefix.size(), &n);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png, n, nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_EQ(gdk_pixbuf_get_width(picture), 128) << "the largest entry, scaled to fit 128";
  EXPECT_EQ(gdk_pixbuf_get_height(picture), 64);
  g_object_unref(loader);
  g_free(png);

  t.write("Broken.app/Contents/Resources/AppIcon.icns", icns_of({{"ic10", std::string(kPngSignature) + "junk"}}));
  EXPECT_FALSE(render_icon(t / "Broken.app", ZELVO_ICON_CONVERTER));
}
#endif

TEST(RenderIcon, TheConverterIsCalledWithTheToolsArgumentsAndTheFileAlwaysGoes) {
  testing::TempDir t;
  const std::string tmp = t.mkdir("tmp");
  testing::ScopedEnv env("TMPDIR", tmp.c_str());
  const std::string bundle = testing::make_bundle(t, "A.app", "");
  t.write("A.app/Contents/Resources/AppIcon.icns", "icns");
  const std::string png = t.write("good.png", std::string(kPngSignature) + "rest");
  const std::string log = t / "log";
  const std::string fake = script(t, "fake-sips",
                                  "for a in \"$@\"; do echo \"$a\" >> " + log + "; done\nstat -c %a \"$8\" >> " + log +
                                      "\ncp " + png + " \"$8\"\n");
  const auto url = render_icon(bundle, fake);
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, "data:image/png;base64,iVBORw0KGgpyZXN0");
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"-s", "format", "png", "-Z", "128"}));
  EXPECT_EQ(lines[5], bundle + "/Contents/Resources/AppIcon.icns");
  EXPECT_EQ(lines[6], "--out");
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(tmp + "/corvel-icon-[0-9]+-0x[0-9a-f]+\\.png"))) << lines[7];
  EXPECT_EQ(lines[8], "600") << "made by us before the converter runs, for this user only";

  const struct {
    const char* what;
    std::string program;
  } failing[] = {
      {"unsuccessful status", script(t, "fail", "cp " + png + " \"$8\"\nexit 1\n")},
      {"not a PNG", script(t, "text", "echo hello > \"$8\"\n")},
      {"killed by a signal", script(t, "killed", "kill -9 $$\n")},
      {"missing program", t / "no-such-program"},
  };
  for (const auto& f : failing) {
    EXPECT_FALSE(render_icon(bundle, f.program)) << f.what;
  }
  EXPECT_TRUE(fs::is_empty(tmp)) << "no temporary file is left behind";
}

TEST(IconCache, ConvertsEachUncachedRequestOnceAndAnswersOnlyIcons) {
  testing::TempDir t;
  const std::string tmp = t.mkdir("tmp");
  testing::ScopedEnv env("TMPDIR", tmp.c_str());
  const std::string png = t.write("good.png", std::string(kPngSignature));
  const std::string count = t / "count";
  const std::string fake = script(t, "fake", "echo x >> " + count + "\ncp " + png + " \"$8\"\n");
  const std::string a = testing::make_bundle(t, "A.app", "");
  t.write("A.app/Contents/Resources/app.icns", "i");
  const std::string none = t.mkdir("NotABundle");
  auto runs = [&] {
    std::ifstream in(count);
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  };

  IconCache cache;
  const std::vector<std::string> request = {a, a, none};
  auto collected = uncached(cache, request);
  EXPECT_EQ(collected, request);
  Json answer = store_and_answer(cache, collected, render_icons(collected, fake), request);
  EXPECT_EQ(runs(), 2) << "a path listed twice is converted twice";
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_TRUE(answer[a].get<std::string>().starts_with("data:image/png;base64,"));

  collected = uncached(cache, request);
  EXPECT_TRUE(collected.empty()) << "failures are remembered too";
  answer = store_and_answer(cache, collected, render_icons(collected, fake), request);
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(answer.size(), 1u);
}

TEST(IcnsReader, LengthsAreCheckedAgainstTheBytes) {
  const std::string png = std::string(kPngSignature) + "data";
  auto whole = read_icns(icns_of({{"ic07", png}, {"ic10", png + "more"}, {"ic04", "raw"}}));
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 3u);
  EXPECT_EQ(largest_png(*whole), png + "more");
  EXPECT_FALSE(read_icns("icn"));
  EXPECT_FALSE(read_icns("ICNS\0\0\0\x08"));
  const std::string file = icns_of({{"ic07", png}, {"ic10", png}});
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    auto part = read_icns(file.substr(0, cut));
    if (part) {
      for (const auto& e : *part) EXPECT_LE(e.data.size(), cut);
    }
  }
  // An entry claiming more than the file holds, or less than its own header, ends the list.
  auto lying = read_icns("icns" + be32(100) + "ic07" + be32(0xFFFFFFF0) + "x");
  ASSERT_TRUE(lying);
  EXPECT_TRUE(lying->empty());
  auto tiny = read_icns("icns" + be32(24) + "ic07" + be32(4) + "ic08" + be32(8));
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->empty());
}

}  // namespace
}  // namespace zelvo
