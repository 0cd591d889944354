// Icons: which file is converted, how the converter is called, and the cache.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "apps/icons.hpp"
#include "formats/icns.hpp"
#include "formats/picture_cost.hpp"
#include "plist_fixture.hpp"
#include "support/costly_pictures.hpp"
#include "support/zero_png.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Builds a real, decodable PNG: an RGBA picture of w by h pixels filled with one colour and
// encoded in memory. The encoded buffer and the pixbuf are both released before the bytes are
// returned as a string.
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

// Writes v as four bytes, most significant first, which is the byte order ICNS and PNG lengths
// use; for example 8 gives the bytes 00 00 00 08.
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Each entry's length counts its own 8-byte header (type and length) and its data, and the file's
// length counts the 8-byte "icns" header and every entry. For example, one "ic07" entry of 10 data
// bytes makes an 18-byte entry and a 26-byte file. The type is written as given, so the lengths
// only hold when each type is four characters.
std::string icns_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body;
  for (const auto& [type, data] : entries) body += type + be32(static_cast<std::uint32_t>(data.size() + 8)) + data;
  return "icns" + be32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

// fs::permissions replaces the mode, so the script ends up readable, writable and runnable by its
// owner only.
std::string script(const testing::TempDir& t, const std::string& name, const std::string& body) {
  const std::string path = t.write(name, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Each case builds a fresh bundle and checks which resource icon_file returns, or that it returns
// none.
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
    // An empty key leaves CFBundleIconFile out of the Info.plist altogether, rather than setting
    // it to an empty string.
    if (!c.icon_key.empty()) info.push_back(testing::str("CFBundleIconFile", c.icon_key));
    const std::string bundle = testing::make_bundle(t, "X.app", testing::xml_plist(info));
    // Three levels above Resources is the temporary directory itself, so "../../../Secret" would
    // reach this file if the name were followed outside the bundle; the expected answer shows that
    // it is not followed.
    t.write("Secret.icns", "s");
    // Only the names matter to icon_file here, so each resource holds a single byte.
    for (const auto& r : c.resources) t.write("X.app/Contents/Resources/" + r, "i");
    const auto got = icon_file(bundle);
    if (c.expected.empty()) {
      EXPECT_FALSE(got);
    } else {
      EXPECT_EQ(got, bundle + "/Contents/Resources/" + c.expected);
    }
  }
}

// Returns the decoded width and height, or nothing when gdk-pixbuf cannot take the bytes (an empty
// file included). The loader is closed on the failure path as well, so it is always closed before
// it is released.
std::optional<std::pair<int, int>> picture_size(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  std::optional<std::pair<int, int>> size;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader);
    size.emplace(gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p));
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return size;
}

// A missing or unreadable file gives an empty string, which picture_size then rejects.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PNG's signature and header claiming any size, and nothing more.
std::string png_header(std::uint32_t w, std::uint32_t h) { return png_of(1, 1).substr(0, 16) + be32(w) + be32(h); }

// A PNG starts with an 8-byte signature, the header chunk's 4-byte length and its 4-byte type,
// then the width at bytes 16 to 19 and the height at bytes 20 to 23. The damaged copies below
// alter exactly one of these fields each.
TEST(PngHeader, TheSizeComesFromTheHeaderAlone) {
  const std::string real = png_of(300, 200);
  std::string not_first = real, long_header = real, no_width = real;
  // Replaces the first chunk's type, so the header is no longer the first chunk.
  not_first.replace(12, 4, "IDAT");
  // Byte 11 is the low byte of the header chunk's length.
  long_header[11] = 14;
  // Zeroes the width.
  no_width.replace(16, 4, std::string(4, '\0'));
  const struct {
    const char* what;
    std::string bytes;
    std::optional<PngSize> size;
  } cases[] = {
      {"a picture", real, PngSize{300, 200}},
      {"a crafted one's header, nothing decoded", png_header(20000, 20000), PngSize{20000, 20000}},
      {"sides beyond 2^31", png_header(0xFFFFFFFF, 7), PngSize{0xFFFFFFFF, 7}},
      {"cut inside the height", real.substr(0, 23), std::nullopt},
      {"another chunk first", not_first, std::nullopt},
      {"a header of the wrong length", long_header, std::nullopt},
      {"an empty side", no_width, std::nullopt},
      {"no signature", "\xFF\xD8\xFF\xE0" + real.substr(4), std::nullopt},
  };
  // Each case passes or fails on its own, and its `what` is printed on failure. The 23-byte cut
  // ends one byte before the height is complete.
  for (const auto& c : cases) EXPECT_EQ(png_size(c.bytes), c.size) << c.what;

  // Only the header is read, so every size can be judged without decoding anything.
  const std::string huge = png_header(20000, 20000), edge = testing::zero_png(1024, 1024), wide = png_header(1025, 16),
                    small = png_of(128, 128);
  // The entries run from over the cap (huge, and wide at 1025 pixels across) to exactly at it
  // (edge) and under it (small), plus an entry that is not a PNG at all and one whose header is
  // not its first chunk.
  const std::vector<IcnsEntry> entries = {
      {"ic10", huge}, {"ic09", edge}, {"ic08", wide}, {"ic07", small}, {"ic04", "RAW"}, {"ic05", not_first}};
  // Only ic09 (1024 a side) and ic07 (128) fit, and they keep their input order. largest_png then
  // picks edge as the larger of the two.
  const auto fitting = pngs_within(entries, 1024);
  std::vector<std::string> types;
  for (const auto& e : fitting) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<std::string>{"ic09", "ic07"}));
  EXPECT_EQ(largest_png(fitting), edge);
}

#ifdef ZELVO_ICON_CONVERTER
// The converter as the icons command starts it, and, like the decoders it calls, under an
// address-space limit of the test's (the most a conversion may take) on top of its own.
struct Conversion {
  // Stays -1 when fork or waitpid fails or the child is ended by a signal, so no refusal can be
  // mistaken for exit status 1.
  int status = -1;
  std::string err;
  // Filled only after an exit status of 0, and left empty when the output does not decode.
  std::optional<std::pair<int, int>> size;  // of the PNG written, when one was
};

// The default limit is 256 MiB (256 shifted left by 20, that is 268435456 bytes). The input is
// always written as in.icns, whatever kind of picture it holds.
Conversion convert(const testing::TempDir& t, const std::string& input, rlim_t limit = rlim_t{256} << 20) {
  // out.png is created empty beforehand, so a converter that writes nothing leaves an empty file
  // that picture_size rejects.
  const std::string in = t.write("in.icns", input), out = t.write("out.png"), err = t / "err";
  const char* argv[] = {ZELVO_ICON_CONVERTER, "-s", "format", "png", "-Z", "128", in.c_str(), "--out", out.c_str(),
                        nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Soft and hard limits are set to the same value, so the converter can lower them but never
    // raise them back.
    const rlimit l{limit, limit};
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The limit and the standard-error redirect are both set in the child before exec, so they
    // already hold when the converter starts. Setup failures exit with 126, an exec failure with
    // 127, and neither can be confused with the converter's own status of 1.
    if (::setrlimit(RLIMIT_AS, &l) != 0 || e < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    ::execv(argv[0], const_cast<char**>(argv));
    ::_exit(127);
  }
  Conversion c;
  int status = 0;
  // Only a normal exit sets status; an abnormal end leaves it at -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) c.status = WEXITSTATUS(status);
  c.err = read_all(err);
  if (c.status == 0) c.size = picture_size(read_all(out));
  return c;
}

TEST(IconConverter, NoPictureOverTheCapIsDecoded) {
  // 20000 x 20000 pixels in 1.2 MB: 1.2 GB decoded, far beyond the limit these runs have.
  const std::string huge = testing::zero_png(20000, 20000);
  // Keeps the input small, so a refusal comes from the picture's size and not from the file's
  // length.
  ASSERT_LT(huge.size(), 1300000u);
  // Shows that a crafted picture of moderate size does decode, so the refusals below come from the
  // cap and not from a malformed encoding.
  ASSERT_EQ(picture_size(testing::zero_png(1500, 1100)), std::make_pair(1500, 1100)) << "the crafted form decodes";
  const struct {
    const char* what;
    std::string input;
    std::optional<std::pair<int, int>> size;  // none: refused, with `why` on standard error
    std::string why;
  } cases[] = {
      {"beside smaller entries, the largest that fits is taken",
       testing::icns_of({{"ic10", huge}, {"ic09", png_of(512, 256)}, {"ic07", png_of(128, 128)}}),
       std::make_pair(128, 64), ""},
      {"alone, in an entry gdk-pixbuf's own ICNS reader would take", testing::icns_of({{"ic09", huge}}), std::nullopt,
       "no PNG picture of at most 1024 pixels a side"},
      {"a PNG file over the cap, refused once its header is read", testing::zero_png(1500, 1100), std::nullopt,
       "a picture of 1500x1100 pixels is over 1024 a side"},
      {"a PNG file at the cap", testing::zero_png(1024, 1024), std::make_pair(128, 128), ""},
      // The cap is on each side, not on the area: one side over it is refused.
      {"a PNG file over the cap in width only", testing::zero_png(1500, 16), std::nullopt,
       "a picture of 1500x16 pixels is over 1024 a side"},
      {"a PNG file over the cap in height only", testing::zero_png(16, 1500), std::nullopt,
       "a picture of 16x1500 pixels is over 1024 a side"},
      {"alone in an ICNS, over the cap in width only", testing::icns_of({{"ic09", testing::zero_png(1500, 16)}}),
       std::nullopt, "no PNG picture of at most 1024 pixels a side"},
  };
  // In the first case, ic10 is over the cap and skipped, and the 512x256 entry is the largest
  // left. Scaled to 128 on its longer side, it becomes 128x64.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir t;
    const Conversion got = convert(t, c.input);
    EXPECT_EQ(got.size, c.size) << got.err;
    // Refused cases must exit with status 1 and give the stated reason on standard error.
    if (!c.size) {
      EXPECT_EQ(got.status, 1);
      EXPECT_NE(got.err.find(c.why), std::string::npos) << got.err;
    }
  }
}

// A picture whose shape shows it would hold the converter for seconds is refused before it is
// decoded; the plain forms of the same pictures are converted.
TEST(IconConverter, RefusesPicturesWhoseShapeShowsTheirCost) {
  // One directory serves every case. Each conversion rewrites the input and output files, and the
  // error file is truncated on open.
  testing::TempDir t;
  const auto plain_jpeg = testing::progressive_jpeg(t.path(), 1024, 0);
  // The last argument adds to the scans of the same 1024-pixel picture; 100 more on top of the
  // plain form's 10 gives the 110 named in the expected reason.
  const auto crafted_jpeg = testing::progressive_jpeg(t.path(), 1024, 100);
  ASSERT_TRUE(plain_jpeg && crafted_jpeg) << "ImageMagick makes the JPEGs";
  // Pins the plain form's scan count, since the expected "110 scans" depends on it.
  ASSERT_EQ(jpeg_shape(*plain_jpeg)->scans, 10u) << "ImageMagick's progression";
  const struct {
    const char* what;
    std::string input;
    std::string why;  // empty: converted
  } cases[] = {
      {"a progressive JPEG", *plain_jpeg, ""},
      {"its last scan 100 times more", *crafted_jpeg, "a JPEG of 110 scans of 1024x1024 pixels"},
      {"an SVG of 10 blurred rectangles", testing::blurred_svg(10, 1024), ""},
      {"an SVG of 2000", testing::blurred_svg(2000, 1024), "an SVG of 2000 filter passes over 128x128 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion got = convert(t, c.input);
    if (c.why.empty()) {
      EXPECT_EQ(got.size, std::make_pair(128, 128)) << got.err;
    } else {
      EXPECT_EQ(got.status, 1);
      EXPECT_NE(got.err.find("too costly to decode: " + c.why), std::string::npos) << got.err;
    }
  }
}

// Drawn at its own 1024 pixels, each blur here costs the converter some 0.2 s of processor time,
// and 40 of them more than it may use; drawn at the size asked, they take a fraction of a second.
TEST(IconConverter, DrawsAnSvgAtTheSizeAsked) {
  testing::TempDir t;
  const std::string svg = testing::blurred_svg(40, 1024);
  // Makes sure the 40 blurs pass the cost checks at 128 pixels, so that a success shows the SVG
  // was drawn at the requested size.
  ASSERT_FALSE(costly_picture(svg, 128)) << "within the checks";
  const Conversion got = convert(t, svg);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.size, std::make_pair(128, 128));
}

// Unlike convert, this test sets no limits on the child, so any limits seen in /proc come from the
// converter itself.
TEST(IconConverter, LimitsItsOwnAddressSpaceAndProcessorTimeBeforeReadingAByte) {
  testing::TempDir t;
  const std::string in = t.write("in.icns", testing::icns_of({{"ic07", png_of(128, 128)}})), out = t / "out.png";
  // The output is a FIFO. The converter's open of it for writing blocks until a reader opens it,
  // which keeps the process alive while its limits are read.
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  const char* argv[] = {ZELVO_ICON_CONVERTER, "-s", "format", "png", "-Z", "128", in.c_str(), "--out", out.c_str(),
                        nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(argv[0], const_cast<char**>(argv));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // Opening its output, a pipe nobody reads yet, holds the converter after it has decoded.
  const std::regex limit(R"(Max address space\s+536870912\s+536870912\s+bytes)");
  bool limited = false;
  std::string limits;
  // Polls every 20 ms for up to 20 seconds, because the limits appear some time after exec and not
  // at the moment of fork.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !limited && std::chrono::steady_clock::now() < until;) {
    limits = read_all("/proc/" + std::to_string(pid) + "/limits");
    limited = std::regex_search(limits, limit);
    if (!limited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Its processor time too, and no core file is written where that runs out.
  EXPECT_TRUE(std::regex_search(limits, std::regex(R"(Max cpu time\s+2\s+3\s+seconds)"))) << limits;
  EXPECT_TRUE(std::regex_search(limits, std::regex(R"(Max core file size\s+0\s+0\s+bytes)"))) << limits;
  EXPECT_TRUE(limited) << read_all("/proc/" + std::to_string(pid) + "/limits");
  // Opening the FIFO for reading unblocks the converter, and reading to the end waits until it
  // closes its output.
  const std::string png = read_all(out);  // lets it write and end
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(picture_size(png), std::make_pair(128, 128));
}

TEST(RenderIcon, ARealConversionOfAGeneratedIcns) {
  testing::TempDir t;
  const std::string bundle = testing::make_bundle(
      t, "Paint.app", testing::xml_plist({testing::str("CFBundleIconFile", "AppIcon")}));
  // The "TOC " entry and the non-PNG ic04 entry must both be passed over. ic10 at 512x256 is the
  // largest PNG, and it comes back as 128x64.
  t.write("Paint.app/Contents/Resources/AppIcon.icns",
          icns_of({{"TOC ", "xxxxxxxx"}, {"ic07", png_of(128, 128)}, {"ic10", png_of(512, 256)}, {"ic04", "RAW"}}));
  const auto url = render_icon(bundle, ZELVO_ICON_CONVERTER);
  ASSERT_TRUE(url);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url->starts_with(prefix));
  gsize n = 0;
  // Decodes only what follows the prefix, and the result must itself load as a picture.
  guchar* png = g_base64_decode(url->c_str() + prefix.size(), &n);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png, n, nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_EQ(gdk_pixbuf_get_width(picture), 128) << "the largest entry, scaled to fit 128";
  EXPECT_EQ(gdk_pixbuf_get_height(picture), 64);
  g_object_unref(loader);
  g_free(png);

  // Broken.app has no Info.plist and holds only an ICNS whose single entry begins like a PNG but
  // cannot be decoded, so the conversion fails and render_icon returns nothing.
  t.write("Broken.app/Contents/Resources/AppIcon.icns", icns_of({{"ic10", std::string(kPngSignature) + "junk"}}));
  EXPECT_FALSE(render_icon(t / "Broken.app", ZELVO_ICON_CONVERTER));
}
#endif

TEST(RenderIcon, TheConverterIsCalledWithTheToolsArgumentsAndTheFileAlwaysGoes) {
  testing::TempDir t;
  const std::string tmp = t.mkdir("tmp");
  // Points temporary files at a directory of the test's own, so that they can be checked and
  // counted at the end.
  testing::ScopedEnv env("TMPDIR", tmp.c_str());
  const std::string bundle = testing::make_bundle(t, "A.app", "");
  t.write("A.app/Contents/Resources/AppIcon.icns", "icns");
  const std::string png = t.write("good.png", std::string(kPngSignature) + "rest");
  const std::string log = t / "log";
  // The script logs each argument on its own line, then the octal mode of its eighth argument (the
  // output path), and then copies a known PNG there.
  const std::string fake = script(t, "fake-sips",
                                  "for a in \"$@\"; do echo \"$a\" >> " + log + "; done\nstat -c %a \"$8\" >> " + log +
                                      "\ncp " + png + " \"$8\"\n");
  const auto url = render_icon(bundle, fake);
  ASSERT_TRUE(url);
  // The data URL holds exactly the bytes the script copied, base64-encoded.
  EXPECT_EQ(*url, "data:image/png;base64,iVBORw0KGgpyZXN0");
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Eight arguments plus the one mode line.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"-s", "format", "png", "-Z", "128"}));
  EXPECT_EQ(lines[5], bundle + "/Contents/Resources/AppIcon.icns");
  EXPECT_EQ(lines[6], "--out");
  // The output is a temporary file inside TMPDIR whose name carries decimal and hexadecimal
  // numbers, so names made at the same time do not collide.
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
  // Checked after both the success and all the failures, so no path out of render_icon leaves its
  // temporary file behind.
  EXPECT_TRUE(fs::is_empty(tmp)) << "no temporary file is left behind";
}

TEST(IconCache, ConvertsEachUncachedRequestOnceAndAnswersOnlyIcons) {
  testing::TempDir t;
  const std::string tmp = t.mkdir("tmp");
  testing::ScopedEnv env("TMPDIR", tmp.c_str());
  const std::string png = t.write("good.png", std::string(kPngSignature));
  const std::string count = t / "count";
  // Each run appends one line to the count file, so counting lines gives the number of
  // conversions.
  const std::string fake = script(t, "fake", "echo x >> " + count + "\ncp " + png + " \"$8\"\n");
  const std::string a = testing::make_bundle(t, "A.app", "");
  t.write("A.app/Contents/Resources/app.icns", "i");
  // A directory with no resources has no icon file, so the converter is never started for it; that
  // is why only the two requests for `a` are counted.
  const std::string none = t.mkdir("NotABundle");
  auto runs = [&] {
    std::ifstream in(count);
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  };

  IconCache cache;
  const std::vector<std::string> request = {a, a, none};
  // Nothing is cached yet, so every path is returned, duplicates included and in the order
  // requested.
  auto collected = uncached(cache, request);
  EXPECT_EQ(collected, request);
  // The answer is keyed by path, so the two requests for `a` collapse into one key. The path with
  // no icon is left out of the answer entirely.
  Json answer = store_and_answer(cache, collected, render_icons(collected, fake), request);
  EXPECT_EQ(runs(), 2) << "a path listed twice is converted twice";
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_TRUE(answer[a].get<std::string>().starts_with("data:image/png;base64,"));

  // Both `a` and the path without an icon are now cached, so the second round starts no conversion
  // at all.
  collected = uncached(cache, request);
  EXPECT_TRUE(collected.empty()) << "failures are remembered too";
  answer = store_and_answer(cache, collected, render_icons(collected, fake), request);
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(answer.size(), 1u);
}

// Pictures whose cost their size does not bound wait until every PNG and ICNS one is converted,
// and run only within the call's budget: here a stand-in converter that never ends on them. Those
// ended by the budget are not remembered as having no icon, so a later call tries them again.
TEST(IconCache, PicturesOfOtherKindsNeverHoldBackPngAndIcnsOnes) {
  testing::TempDir t;
  const std::string tmp = t.mkdir("tmp");
  testing::ScopedEnv env("TMPDIR", tmp.c_str());
  const std::string png = t.write("good.png", std::string(kPngSignature));
  const std::string log = t / "log";
  // $6 is the input path and $8 the output path. ICNS input gets a PNG; anything else execs into a
  // minute-long sleep, so the process started is the sleep itself and ending it ends the whole
  // conversion.
  const std::string fake = script(t, "fake",
                                  "echo \"$6\" >> " + log + "\ncase \"$(head -c 4 \"$6\")\" in icns) cp " + png +
                                      " \"$8\";; *) exec sleep 60;; esac\n");
  std::vector<std::string> request, plain, slow;
  for (int i = 0; i < 3; ++i) {
    const std::string s = testing::make_bundle(t, "Slow" + std::to_string(i) + ".app", "");
    // These files hold SVG markup under an .icns name, so only their contents mark them as another
    // kind of picture.
    t.write("Slow" + std::to_string(i) + ".app/Contents/Resources/AppIcon.icns", "<svg/>");
    slow.push_back(s);
    request.push_back(s);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string p = testing::make_bundle(t, "Plain" + std::to_string(i) + ".app", "");
    t.write("Plain" + std::to_string(i) + ".app/Contents/Resources/AppIcon.icns", icns_of({{"ic07", "x"}}));
    plain.push_back(p);
    request.push_back(p);
  }

  IconCache cache;
  // The slow bundles come first in the request, and the budget of 1500 ms is far shorter than
  // their 60-second sleeps.
  const auto results = render_icons(request, fake, std::chrono::milliseconds(1500));
  ASSERT_EQ(results.size(), request.size());
  for (std::size_t i = 0; i < 3; ++i) {
    // Unsettled means cut off by the budget rather than answered, with or without an icon.
    EXPECT_FALSE(results[i].settled) << slow[i];
    EXPECT_TRUE(results[3 + i].settled && results[3 + i].icon) << plain[i];
  }
  std::ifstream in(log);
  std::vector<std::string> started;
  // Drops the temporary directory and its slash, then keeps five characters, which is enough to
  // tell "Plain" from "Slow0" to "Slow2".
  for (std::string line; std::getline(in, line);) started.push_back(line.substr(t.path().size() + 1, 5));
  // All six are started, so the slow ones do still run within the budget, but only after the first
  // three entries, which are the plain ones.
  ASSERT_EQ(started.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(started.begin(), started.begin() + 3), std::vector<std::string>(3, "Plain"));

  const Json answer = store_and_answer(cache, request, results, request);
  EXPECT_EQ(answer.size(), 3u);
  for (const auto& p : plain) EXPECT_TRUE(answer.contains(p));
  // The unsettled paths are not stored, so they come back as uncached, in request order.
  EXPECT_EQ(uncached(cache, request), slow) << "tried again by the next call";
  EXPECT_TRUE(fs::is_empty(tmp)) << "no temporary file is left behind";
}

// One JPEG segment: its marker and its payload after the length.
std::string segment(unsigned char marker, const std::string& payload) {
  // A segment's length counts its own two bytes plus the payload and is written big-endian; for
  // example, a 9-byte payload gives 11.
  const std::size_t n = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + payload;
}

// A progressive frame header: 8-bit precision, then the height before the width as the header
// orders them, then one component.
std::string frame(unsigned w, unsigned h) {
  return segment(0xC2, std::string{'\x08', static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8),
                                   static_cast<char>(w), '\x01', '\x01', '\x11', '\x00'});
}

// A scan's header and `data` as its entropy-coded bytes.
std::string scan(const std::string& data = "\x12\x34") {
  // The bytes after a scan header are not covered by its length, so the marker walk must search
  // through them for the next marker.
  return segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + data;
}

TEST(PictureCost, JpegScansAreCountedAsLibjpegWalksTheMarkers) {
  const std::string soi = "\xFF\xD8", eoi = "\xFF\xD9";
  std::string many;
  for (int i = 0; i < 7; ++i) many += scan();
  const struct {
    const char* what;
    std::string bytes;
    std::optional<JpegShape> shape;
  } cases[] = {
      {"scans after a frame", soi + frame(640, 480) + many + eoi, JpegShape{7, 640, 480}},
      {"stuffed bytes, restart markers and fill inside the data",
       soi + frame(8, 8) + scan(std::string("\xFF\x00\xFF\xD3\x01\xFF\xFF\x00", 8)) + scan() + eoi, JpegShape{2, 8, 8}},
      {"bytes and fill before markers, passed over as libjpeg does",
       soi + "junk" + frame(8, 8) + std::string("\x00\x01\xFF\xFF", 4) + scan() + "\xFF\xFF\xFF" + scan() + eoi, JpegShape{2, 8, 8}},
      {"nothing after the end counts", soi + frame(8, 8) + scan() + eoi + many, JpegShape{1, 8, 8}},
      {"a scan marker inside another segment is its data", soi + segment(0xE1, "\xFF\xDA\xFF\xDA") + frame(8, 8) + scan(),
       JpegShape{1, 8, 8}},
      {"the largest frame header counts", soi + frame(16, 4096) + frame(4096, 16) + scan(), JpegShape{1, 4096, 4096}},
      {"cut inside a length", soi + frame(8, 8) + scan() + std::string("\xFF\xDA\x00", 3), JpegShape{1, 8, 8}},
      {"a length shorter than itself ends the walk", soi + scan() + std::string("\xFF\xDA\x00\x01", 4) + many, JpegShape{1, 0, 0}},
      {"not a JPEG", "\xFF\xD9" + many, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jpeg_shape(c.bytes), c.shape) << c.what;

  auto jpeg = [&](unsigned side, int scans) {
    std::string b = soi + frame(side, side);
    for (int i = 0; i < scans; ++i) b += scan();
    return b + eoi;
  };
  // At 1024 a side with 128 asked, 64 scans pass and 65 do not. At 8 a side, a separate limit on
  // the scan count alone lets 1024 pass and refuses 1025.
  EXPECT_FALSE(costly_picture(jpeg(1024, 64), 128));
  EXPECT_TRUE(costly_picture(jpeg(1024, 65), 128));
  EXPECT_FALSE(costly_picture(jpeg(8, 1024), 128));
  EXPECT_TRUE(costly_picture(jpeg(8, 1025), 128)) << "however small the picture";
}

TEST(PictureCost, SvgFilterPassesAreCountedFromTheMarkup) {
  // `two` holds two primitives and `one` holds one; the expected counts below are sums of these.
  const std::string two = "<filter id='two'><feGaussianBlur/><feOffset/></filter>";
  const std::string one = "<svg:filter id=\"one\"><svg:feGaussianBlur/></svg:filter>";
  const std::string rect = "<rect filter='url(#two)'/>";
  const struct {
    const char* what;
    std::string svg;
    std::uint64_t passes;
  } cases[] = {
      {"no filter", "<svg><rect/><use href='#a'/></svg>", 0},
      {"each use of a filter counts its primitives", "<svg>" + two + one + rect + rect + "<g filter=\"url( '#one' )\"/></svg>", 5},
      {"no filter named", "<svg>" + two + "<rect filter='none'/><rect filter=''/><rect/></svg>", 0},
      {"a filter named before it is defined, or not at all", "<svg>" + rect + "<rect filter='url(#gone)'/>" + two + one + "</svg>", 4},
      {"from a style attribute", "<svg>" + two + "<rect style='fill: red; filter: url(#two)'/></svg>", 2},
      {"from a style sheet, every element", "<svg><style>rect { filter: url(#one) }</style>" + one + "<rect/><rect/></svg>", 6},
      {"a style sheet in a section", "<svg><style><![CDATA[g{filter:url(#one)}]]></style>" + one + "</svg>", 4},
      {"each use may draw a filtered element again", "<svg>" + two + rect + "<use/><use/><use/></svg>", 8},
      {"markup in comments, sections and declarations is none",
       "<!DOCTYPE svg [<!ENTITY e '<rect filter=\"url(#two)\"/>'>]><svg>" + two + "<!--" + rect + "--><![CDATA[" + rect + "]]></svg>",
       0},
      {"an empty filter", "<svg><filter id='e'/><rect filter='url(#e)'/></svg>", 0},
      {"cut inside a tag", "<svg>" + two + "<rect filter='url(#two)", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(svg_shape(c.svg).filter_passes, c.passes) << c.what;

  auto blurs = [&](int n) {
    std::string svg = "<svg>" + one;
    for (int i = 0; i < n; ++i) svg += "<rect filter='url(#one)'/>";
    return svg + "</svg>";
  };
  // The cost grows with the pixels drawn. 65 passes are too many at 128 pixels but allowed at 16,
  // while 2 passes at 1024 pixels are already too many.
  EXPECT_FALSE(costly_picture(blurs(64), 128));
  EXPECT_TRUE(costly_picture(blurs(65), 128));
  EXPECT_TRUE(costly_picture(blurs(2), 1024)) << "each pass over a million pixels";
  EXPECT_FALSE(costly_picture(blurs(65), 16));
  // Bytes that begin with the PNG signature are not measured as SVG, whatever markup follows.
  EXPECT_FALSE(costly_picture(std::string(kPngSignature) + blurs(1000), 128)) << "a PNG is no SVG";
}

TEST(IcnsReader, LengthsAreCheckedAgainstTheBytes) {
  const std::string png = std::string(kPngSignature) + "data";
  auto whole = read_icns(icns_of({{"ic07", png}, {"ic10", png + "more"}, {"ic04", "raw"}}));
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 3u);
  EXPECT_EQ(largest_png(*whole), png + "more");
  EXPECT_FALSE(read_icns("icn"));
  // The magic must be lower case "icns".
  EXPECT_FALSE(read_icns("ICNS\0\0\0\x08"));
  const std::string file = icns_of({{"ic07", png}, {"ic10", png}});
  // Any truncation may yield a partial list or none, but no entry's data may be longer than the
  // bytes actually given.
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
  // The first entry's length of 4 is less than its own 8-byte header, which ends the walk before
  // the second entry is read.
  auto tiny = read_icns("icns" + be32(24) + "ic07" + be32(4) + "ic08" + be32(8));
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->empty());
}

}  // namespace
}  // namespace zelvo
