// Bundle metadata and the property-list reader behind it, in all three forms.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apps/bundle_meta.hpp"
#include "plist_fixture.hpp"
#include "platform/file_time.hpp"
#include "platform/plist.hpp"

namespace zelvo {
namespace {

using testing::Form;
using testing::kForms;
using testing::num;
using testing::raw;
using testing::str;

struct MetaCase {
  const char* what;
  std::vector<testing::Member> members;
  BundleMeta expected;  // name "" stands for the fallback "Sample"
};

TEST(ReadMeta, EveryCaseGivesTheSameMetadataInEachForm) {
  const std::vector<MetaCase> cases = {
      {"all keys", {str("CFBundleDisplayName", "Notes"), str("CFBundleIdentifier", "com.vendor.notes"),
                    str("CFBundleShortVersionString", "4.2"), str("CFBundleIconFile", "AppIcon")},
       {"Notes", "com.vendor.notes", "4.2", "AppIcon"}},
      {"empty display name", {str("CFBundleDisplayName", ""), str("CFBundleName", "Notes")}, {"Notes", "", "", {}}},
      {"identifier a number", {num("CFBundleIdentifier", "42"), str("CFBundleName", "N")}, {"N", "", "", {}}},
      {"empty identifier", {str("CFBundleIdentifier", "")}, {"", "", "", {}}},
      {"version fallback", {str("CFBundleShortVersionString", ""), str("CFBundleVersion", "1204")},
       {"", "", "1204", {}}},
      {"version an integer", {num("CFBundleVersion", "1204")}, {"", "", "", {}}},
      {"icon name fallback", {str("CFBundleIconFile", ""), str("CFBundleIconName", "AppIcon")}, {"", "", "", "AppIcon"}},
      {"keys are case-sensitive", {str("cfbundlename", "x"), str("CFBundleIdentifier ", "y")}, {"", "", "", {}}},
      {"other types count as missing",
       {raw("CFBundleDisplayName", "<array><string>A</string></array>", "(A)"),
        raw("CFBundleName", "<dict><key>a</key><string>b</string></dict>", "{a = b;}"),
        raw("CFBundleIdentifier", "<data>AAE=</data>", "<0001>"), str("CFBundleVersion", "7")},
       {"", "", "7", {}}},
      {"integer beyond 64 bits beside strings",
       {num("Huge", "99999999999999999999"), num("Low", "-99999999999999999999"), str("CFBundleName", "Big")},
       {"Big", "", "", {}}},
      {"markup and escapes", {str("CFBundleName", "A & B <\"x\">"), str("CFBundleIdentifier", "com.x.y")},
       {"A & B <\"x\">", "com.x.y", "", {}}},
      {"non-ASCII", {str("CFBundleName", "Zürich – 東京")}, {"Zürich – 東京", "", "", {}}},
  };
  for (Form form : kForms) {
    for (const auto& c : cases) {
      testing::TempDir t;
      const std::string bundle = testing::make_bundle(t, "Sample.app", testing::plist_in(form, c.members));
      BundleMeta want = c.expected;
      if (want.name.empty()) want.name = "Sample";
      const BundleMeta got = read_meta(bundle);
      SCOPED_TRACE(std::string(form_name(form)) + ": " + c.what);
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(got.bundle_id, want.bundle_id);
      EXPECT_EQ(got.version, want.version);
      EXPECT_EQ(got.icon, want.icon);
    }
  }
}

TEST(ReadMeta, MissingMalformedTruncatedOrNonDictionaryFallsBackToTheStem) {
  const std::vector<testing::Member> good = {str("CFBundleName", "Good"), str("CFBundleIdentifier", "com.good.app")};
  std::vector<std::pair<std::string, std::string>> bad = {
      {"empty", ""},
      {"top-level array xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"},
      {"top-level array text", "(CFBundleName, x)"},
      {"top-level string", "\"CFBundleName\""},
      {"garbage", "\x01\x02\xff{{{"},
      {"binary header only", "bplist00"},
      {"unclosed text", "{ CFBundleName = \"Good"},
      {"deep nesting", std::string(100000, '(')},
      {"deep xml", "<?xml version=\"1.0\"?><plist><dict><key>a</key>" + std::string(20000 * 7, ' ') + "</dict></plist>"},
  };
  // libplist aborts on a NUL inside a binary key; such a list is refused before it gets there.
  std::string nul_key = testing::binary_plist({str("CFBundleNameX", "Good")});
  nul_key[nul_key.find("NameX") + 4] = '\0';
  bad.push_back({"binary key with a NUL", nul_key});
  std::string deep_xml = "<?xml version=\"1.0\"?><plist>";
  for (int i = 0; i < 5000; ++i) deep_xml += "<array>";
  bad.push_back({"xml nested 5000 deep", deep_xml});
  for (Form form : kForms) {
    const std::string whole = testing::plist_in(form, good);
    // Every cut of the file short of its end; a text or XML cut inside the closing lines may
    // still be complete, so only cuts that leave the dictionary open are counted.
    for (std::size_t cut = 0; cut + 8 < whole.size(); cut += 7) {
      bad.push_back({std::string(form_name(form)) + " cut at " + std::to_string(cut), whole.substr(0, cut)});
    }
  }
  for (const auto& [what, bytes] : bad) {
    testing::TempDir t;
    const std::string bundle = testing::make_bundle(t, "Foo.bar.app", bytes);
    const BundleMeta got = read_meta(bundle);
    SCOPED_TRACE(what);
    EXPECT_EQ(got.name, "Foo.bar");
    EXPECT_EQ(got.bundle_id, "");
    EXPECT_EQ(got.version, "");
    EXPECT_FALSE(got.icon);
  }
  testing::TempDir t;
  EXPECT_EQ(read_meta(t.mkdir("Plain.app")).name, "Plain");
  EXPECT_EQ(read_meta(t.mkdir("x/NoDot")).name, "NoDot");
  EXPECT_EQ(read_meta(t.mkdir("x/.hidden")).name, ".hidden");
  EXPECT_EQ(read_meta("/").name, "/");
}

TEST(ReadMeta, OnlyARegularFileUnderTheCapIsRead) {
  testing::TempDir t;
  const std::string fifo_bundle = t.mkdir("Fifo.app/Contents");
  ASSERT_EQ(::mkfifo((fifo_bundle + "/Info.plist").c_str(), 0644), 0);
  EXPECT_EQ(read_meta(t / "Fifo.app").name, "Fifo") << "returns at once: nobody writes to the FIFO";

  const std::string xml = testing::xml_plist({str("CFBundleName", "Large")});
  const std::string padded = xml.substr(0, xml.size() - 9) + std::string(kInfoPlistCap, ' ') + "</plist>\n";
  EXPECT_EQ(read_meta(testing::make_bundle(t, "Large.app", padded)).name, "Large");
  const std::string over = xml.substr(0, xml.size() - 9) + std::string(kInfoPlistCap + 1, ' ') + "</plist>\n";
  EXPECT_EQ(read_meta(testing::make_bundle(t, "Over.app", over)).name, "Over");

  t.mkdir("Dir.app/Contents/Info.plist");
  EXPECT_EQ(read_meta(t / "Dir.app").name, "Dir");
}

TEST(PlistReader, IntegersOutsideSigned64BitsCountAsAbsentInEveryForm) {
  const std::vector<testing::Member> members = {
      num("max", "9223372036854775807"), num("min", "-9223372036854775808"), num("over", "9223372036854775808"),
      num("under", "-9223372036854775809"), num("huge", "340282366920938463463374607431768211456"),
      num("small", "-5")};
  for (Form form : {Form::xml, Form::text}) {
    SCOPED_TRACE(form_name(form));
    auto p = parse_plist(testing::plist_in(form, members));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->int64("max"), INT64_MAX);
    EXPECT_EQ(p->int64("min"), INT64_MIN);
    EXPECT_EQ(p->int64("over"), std::nullopt);
    EXPECT_EQ(p->int64("under"), std::nullopt);
    EXPECT_EQ(p->int64("huge"), std::nullopt);
    EXPECT_EQ(p->int64("small"), -5);
  }
  auto bin = parse_plist(testing::binary_plist({num("small", "-5"), num("max", "9223372036854775807")}));
  ASSERT_TRUE(bin);
  EXPECT_EQ(bin->int64("small"), -5);
  EXPECT_EQ(bin->int64("max"), INT64_MAX);
  // The binary form writes values from 2^63 up as 128-bit integers: {big: 2^64-5, max: 2^63-1,
  // neg: -5, over: 2^63}, as another writer produced it.
  const std::string wide(
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xd4\x01\x02\x03\x04\x05\x06\x07\x08\x53\x62\x69\x67\x53\x6d\x61\x78"
      "\x53\x6e\x65\x67\x54\x6f\x76\x65\x72\x14\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff"
      "\xff\xfb\x13\x7f\xff\xff\xff\xff\xff\xff\xff\x13\xff\xff\xff\xff\xff\xff\xff\xfb\x14\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x08\x11\x15\x19\x1d\x22\x33\x3c\x45\x00\x00"
      "\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x56",
      127);
  auto w = parse_plist(wide);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->int64("big"), std::nullopt) << "not -5, the low half";
  EXPECT_EQ(w->int64("over"), std::nullopt);
  EXPECT_EQ(w->int64("neg"), -5);
  EXPECT_EQ(w->int64("max"), INT64_MAX);
}

TEST(PlistReader, TextFormKeepsNulBytesAndReadsItsEscapesAndComments) {
  auto p = parse_text_plist(
      "/* head */ { id = \"com.app\\000x\"; u = \"\\U00e9\\n\"; d = <0aff>; bare = a.b-c/d; list = (1, 2,); "
      "t = <*BY>; r = <*R1.5>; } // tail");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->string("id"), std::string_view("com.app\0x", 9));
  EXPECT_EQ(p->string("u"), "\xC3\xA9\n");
  EXPECT_EQ(p->find("d")->bytes, "\x0a\xff");
  EXPECT_EQ(p->string("bare"), "a.b-c/d");
  EXPECT_EQ(p->find("list")->items.size(), 2u);
  EXPECT_TRUE(p->find("t")->boolean);
  EXPECT_EQ(p->find("r")->real, 1.5);
  auto bare = parse_text_plist("CFBundleName = Bare;\nCFBundleVersion = \"2\";");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->string("CFBundleVersion"), "2");
}

TEST(ModifiedSecs, FollowsLinksAndIsAbsentWithoutATime) {
  testing::TempDir t;
  const std::string folder = t.mkdir("target");
  struct timespec times[2] = {{1000, 0}, {1700000000, 999999999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
  ASSERT_EQ(::symlink(folder.c_str(), (t / "link").c_str()), 0);
  ASSERT_EQ(::symlink((t / "nowhere").c_str(), (t / "dangling").c_str()), 0);
  EXPECT_EQ(modified_secs(t / "link"), 1700000000u);
  EXPECT_EQ(modified_secs(t / "dangling"), std::nullopt);
  struct timespec before[2] = {{0, 0}, {-100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), before, 0), 0);
  EXPECT_EQ(modified_secs(folder), std::nullopt);
}

}  // namespace
}  // namespace zelvo
