// Bundle metadata and the property-list reader behind it, in all three forms.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "apps/bundle_meta.hpp"
#include "base/file_time.hpp"
#include "base/text.hpp"
#include "formats/plist.hpp"
#include "formats/plist_forms.hpp"
#include "plist_fixture.hpp"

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

// Names, identifiers and versions are shown, so they are cut where they are read; the icon file
// is looked for and the keys are matched against folders, so those stay whole.
TEST(ReadMeta, ShownTextsAreCutAndWhatIsLookedUpIsNot) {
  const std::string e = "\u2026";
  const std::string huge(3000000, 'n');  // with the rest, inside the Info.plist cap
  const std::string long_id = "com.x." + std::string(1000, 'n');
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\u00e9";
  for (Form form : kForms) {
    SCOPED_TRACE(form_name(form));
    testing::TempDir t;
    const std::string bundle = testing::make_bundle(
        t, "Sample.app",
        testing::plist_in(form, {str("CFBundleName", huge), str("CFBundleIdentifier", long_id),
                                 str("CFBundleVersion", accents), str("CFBundleIconFile", long_id)}));
    const BundleMeta got = read_meta(bundle);
    EXPECT_EQ(got.name, std::string(kShownTextChars - 1, 'n') + e);
    EXPECT_EQ(got.bundle_id, "com.x." + std::string(kShownTextChars - 7, 'n') + e);
    EXPECT_EQ(got.version, accents.substr(0, 2 * (kShownTextChars - 1)) + e);
    EXPECT_EQ(got.icon, long_id);
    EXPECT_EQ(got.keys.name, huge);
    EXPECT_EQ(got.keys.bundle_id, long_id);
  }
  // A bundle's own file name, the fallback, is shown the same way.
  testing::TempDir t;
  const std::string stem(300, 's');
  EXPECT_EQ(read_meta(t.mkdir(stem.substr(0, 200) + "/" + stem.substr(0, 250) + ".app")).name,
            std::string(250, 's'));
  const std::string parent = t.mkdir(stem.substr(0, 250)) + "/..";
  EXPECT_EQ(read_meta(parent).name, readable_text(parent));
  EXPECT_EQ(read_meta(parent).keys.name, parent);
}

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
  // A file of exactly the cap is read, one byte more is not; the name tells which happened.
  const std::string named = testing::xml_plist({str("CFBundleName", "Inside")});
  const std::string at_cap = named.substr(0, named.size() - 9) +
                             std::string(kInfoPlistCap - named.size(), ' ') + "</plist>\n";
  ASSERT_EQ(at_cap.size(), kInfoPlistCap);
  EXPECT_EQ(read_meta(testing::make_bundle(t, "AtCap.app", at_cap)).name, "Inside");
  EXPECT_EQ(read_meta(testing::make_bundle(t, "PastCap.app", at_cap + " ")).name, "PastCap");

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

// `count` big-endian UTF-16 units of one character, as the binary form stores a string.
std::string utf16_units(char16_t unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  return out;
}

// Top dictionary {CFBundleName: name, x: `depth` arrays nested, the innermost holding `leaves`
// values}: 4 + depth + leaves objects, keys counted, 1 + depth containers deep. The binary form
// refers to one value from every place.
std::string nested_in(Form form, const std::string& name, int depth, std::size_t leaves) {
  if (form == Form::binary) {
    testing::BinaryList b;
    const std::size_t top = b.dict({{1, 2}, {3, 4}});
    b.string("CFBundleName");
    b.string(name);
    b.string("x");
    const std::size_t leaf = static_cast<std::size_t>(4 + depth);
    for (int d = 0; d + 1 < depth; ++d) b.array({b.next() + 1});
    b.array(std::vector<std::size_t>(leaves, leaf));
    b.boolean(true);
    return b.bytes(top);
  }
  std::string xml, text;
  for (int d = 0; d < depth; ++d) xml += "<array>", text += "(";
  for (std::size_t k = 0; k < leaves; ++k) xml += "<true/>", text += "a,";
  for (int d = 0; d < depth; ++d) xml += "</array>", text += ")";
  return testing::plist_in(form, {str("CFBundleName", name), raw("x", xml, text)});
}

TEST(PlistReader, EveryFormHasTheSameCapsOnNestingAndOnObjectsAsExpanded) {
  struct Case {
    int depth;
    std::size_t leaves;
    bool read;
  };
  const Case cases[] = {
      {kPlistMaxDepth - 1, 1, true},   // 128 containers with the top dictionary
      {kPlistMaxDepth, 1, false},      // 129
      {kPlistMaxDepth - 1, 0, true},
      {kPlistMaxDepth, 0, false},
      {1, kPlistMaxObjects - 5, true}, // exactly the cap
      {1, kPlistMaxObjects - 4, false},
  };
  for (Form form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form_name(form)) + " depth " + std::to_string(c.depth) + " leaves " +
                   std::to_string(c.leaves));
      testing::TempDir t;
      const std::string bundle = testing::make_bundle(t, "Stem.app", nested_in(form, "Named", c.depth, c.leaves));
      EXPECT_EQ(read_meta(bundle).name, c.read ? "Named" : "Stem");
    }
  }
}

TEST(ReadMeta, CraftedNestingSharingAndCyclesReadAsNoMetadata) {
  std::vector<std::pair<std::string, std::string>> bad;
  auto binary_wrapped = [](const std::function<void(testing::BinaryList&)>& shape) {
    testing::BinaryList b;
    b.dict({{1, 2}, {3, 4}});
    b.string("CFBundleName");
    b.string("Crafted");
    b.string("x");
    shape(b);  // object 4 onwards
    return b.bytes();
  };
  // 400,000 one-element arrays nested: libplist recursed until the stack ran out.
  bad.push_back({"binary nested 400000 deep", binary_wrapped([](testing::BinaryList& b) {
                   for (int d = 0; d < 400000; ++d) b.array({b.next() + 1});
                   b.boolean(true);
                 })});
  // Deep, though within the object cap: only the nesting stops it.
  bad.push_back({"binary nested just within the object cap", binary_wrapped([](testing::BinaryList& b) {
                   for (std::size_t d = 0; d + 10 < kPlistMaxObjects; ++d) b.array({b.next() + 1});
                   b.boolean(true);
                 })});
  // Arrays each holding the next one twice: 2^(n+1) objects as expanded from a few hundred bytes.
  for (int n : {17, 40}) {
    bad.push_back({"binary fan " + std::to_string(n), binary_wrapped([n](testing::BinaryList& b) {
                     for (int d = 0; d < n; ++d) b.array({b.next() + 1, b.next() + 1});
                     b.boolean(true);
                   })});
  }
  // One string of 1 MiB at twenty places: libplist copies it at each.
  bad.push_back({"binary string shared twenty times", binary_wrapped([](testing::BinaryList& b) {
                   b.array(std::vector<std::size_t>(20, 5));
                   b.string(std::string(1 << 20, 's'));
                 })});
  // A UTF-16 string becomes up to three bytes a unit in UTF-8, and libplist copies it at each
  // reference: six of 1 Mi units of U+6771 are 18 MiB (as units 6 Mi, as the file's bytes 12 Mi).
  bad.push_back({"binary UTF-16 string shared past the expanded bound", binary_wrapped([](testing::BinaryList& b) {
                   b.array(std::vector<std::size_t>(6, 5));
                   b.utf16(utf16_units(0x6771, 1 << 20));
                 })});
  // libplist aborts on a NUL inside a key: each key is read once, whatever else it is used as.
  bad.push_back({"binary key with a NUL, reached as a value first", binary_wrapped([](testing::BinaryList& b) {
                   b.array({5, 6});                              // 4: [key, {key: true}]
                   b.string(std::string("Name\0", 5));           // 5
                   b.dict({{5, 7}});                             // 6
                   b.boolean(true);                              // 7
                 })});
  bad.push_back({"binary key with a NUL shared by many dictionaries", binary_wrapped([](testing::BinaryList& b) {
                   b.array(std::vector<std::size_t>(2000, 5));
                   b.dict({{6, 7}});
                   b.string(std::string(1000, 'k') + std::string(1, '\0'));
                   b.boolean(true);
                 })});
  bad.push_back({"binary UTF-16 key with a NUL unit", binary_wrapped([](testing::BinaryList& b) {
                   b.dict({{5, 6}});
                   b.utf16(std::string("\x01\x00\x00\x00", 4));  // U+0100, U+0000
                   b.boolean(true);
                 })});
  bad.push_back({"binary cycle", binary_wrapped([](testing::BinaryList& b) { b.array({5}), b.array({4}); })});
  bad.push_back({"binary cycle through the top", binary_wrapped([](testing::BinaryList& b) { b.array({0}); })});
  // 250,000 closed nested arrays: libplist freed them by recursion. A processing instruction
  // holding a comment's opening hid them from a scanner that skipped comments only.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::string arrays;
  for (int d = 0; d < 250000; ++d) arrays += "<array>";
  for (int d = 0; d < 250000; ++d) arrays += "</array>";
  const std::string dict = "<plist><dict><key>CFBundleName</key><string>Crafted</string><key>x</key>";
  bad.push_back({"xml nested 250000 deep", head + dict + arrays + "</dict></plist>"});
  bad.push_back({"xml nested past a processing instruction",
                 head + "<?note <!-- ?>" + dict + arrays + "</dict></plist><!-- -->"});
  bad.push_back({"xml nested past a comment", head + dict + "<!-- <array> -->" + arrays + "</dict></plist>"});
  bad.push_back({"xml nested past a declaration",
                 head + "<!DOCTYPE plist [ <!ENTITY x \"<!--\"> ]>" + dict + arrays + "</dict></plist><!-- -->"});
  for (const auto& [what, bytes] : bad) {
    SCOPED_TRACE(what);
    ASSERT_LE(bytes.size(), kInfoPlistCap);
    testing::TempDir t;
    const BundleMeta got = read_meta(testing::make_bundle(t, "Stem.app", bytes));
    EXPECT_EQ(got.name, "Stem");
    EXPECT_EQ(got.bundle_id, "");
  }
}

TEST(PlistReader, SharedBinaryStringsAreBoundedAsTheUtf8TheyBecome) {
  const struct {
    const char* what;
    std::size_t refs;
    bool utf16;
    std::size_t units;
    bool read;
  } cases[] = {
      {"ASCII, 16 copies of just under 1 MiB", 16, false, (1 << 20) - 64, true},
      {"ASCII, 17 copies of 1 MiB", 17, false, 1 << 20, false},
      {"U+6771, 5 copies of just under 1 Mi units: 15 MiB", 5, true, (1 << 20) - 64, true},
      {"U+6771, 6 copies of 1 Mi units: 18 MiB", 6, true, 1 << 20, false},
      {"one unit; every row has a key whose units hold zero bytes but no NUL", 1, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::BinaryList b;
    b.dict({{1, 2}, {3, 4}, {6, 7}});
    b.string("CFBundleName");
    b.string("Crafted");
    b.string("x");
    b.array(std::vector<std::size_t>(c.refs, 5));
    if (c.utf16) {
      b.utf16(utf16_units(0x6771, c.units));
    } else {
      b.string(std::string(c.units, 's'));
    }
    b.utf16(std::string("\x01\x00\x00\x41", 4));  // U+0100 U+0041: zero bytes, no NUL unit
    b.boolean(true);
    auto p = parse_plist(b.bytes());
    EXPECT_EQ(p && p->string("CFBundleName") == "Crafted", c.read);
    if (p && c.read) {
      EXPECT_EQ(p->find("\xC4\x80" "A") ? p->find("\xC4\x80" "A")->kind : PlistValue::Kind::none,
                PlistValue::Kind::boolean);
    }
  }
}

TEST(PlistReader, XmlTextIsDecodedAsLibplistWouldAndItsMistakesRefused) {
  const struct {
    const char* xml;                   // the content of a <string>
    std::optional<std::string> value;  // none: the list is refused
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#x42;&#X43;&#x6771;", "ABC\xE6\x9D\xB1"},
      {"<![CDATA[<a & b>]]>", "<a & b>"},
      {"]]&gt;", "]]>"},
      {"<![CDATA[]]]]><![CDATA[>]]>", "]]>"},
      {"x]]<![CDATA[<]]>]]", "x]]<]]"},
      {"&lt;]]&gt;]]&gt;&amp;", "<]]>]]>&"},
      {"a<!-- c -->b<?p i?>c", "abc"},
      {"&", std::nullopt},
      {"a & b", std::nullopt},
      {"&amp", std::nullopt},
      {"&;", std::nullopt},
      {"&bogus;", std::nullopt},
      {"&#;", std::nullopt},
      {"&#x;", std::nullopt},
      {"&#0;", std::nullopt},
      {"&#x110000;", std::nullopt},
      {"&#12a;", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    auto p = parse_plist(testing::xml_plist({raw("v", std::string("<string>") + c.xml + "</string>", "")}));
    EXPECT_EQ(p.has_value(), c.value.has_value());
    if (p && c.value) {
      EXPECT_EQ(p->string("v"), *c.value);
    }
  }
  // Keys are read the same way: spelt differently, the same key twice keeps its first value.
  auto keys = parse_plist(testing::xml_plist({raw("x", "<dict><key>a&amp;b</key><string>1</string>"
                                                      "<key>a&#38;b</key><string>2</string>"
                                                      "<key><![CDATA[a<b]]></key><string>3</string></dict>", "")}));
  ASSERT_TRUE(keys);
  const PlistValue* x = keys->find("x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->members.size(), 2u);
  EXPECT_EQ(x->string("a&b"), "1");
  EXPECT_EQ(x->string("a<b"), "3");
}

// libplist looks the keys of a dictionary of more than 500 members up by their djb2 sums, so keys
// made to share one sum cost it a comparison with every earlier key. It is never handed the keys'
// text: two lists that differ only in their keys reach it as the same text, and every key, however
// spelt, still reads back in its place.
TEST(PlistReader, XmlKeysNeverReachLibplistAsWritten) {
  // 16 blocks of "Aa" or "B@", which add the same to a djb2 sum.
  auto colliding = [](std::size_t i) {
    std::string key;
    for (int b = 15; b >= 0; --b) key += (i >> b & 1) ? "B@" : "Aa";
    return key;
  };
  auto dict_of = [](const std::function<std::string(std::size_t)>& key, std::size_t n) {
    std::string xml = "<dict>";
    for (std::size_t i = 0; i < n; ++i) xml += "<key>" + key(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    return xml + "</dict>";
  };
  const std::size_t n = 1200;
  const std::string crafted = testing::xml_plist({raw("x", dict_of(colliding, n), "")});
  const std::string plain =
      testing::xml_plist({raw("x", dict_of([](std::size_t i) { return "k" + std::to_string(i); }, n), "")});
  const auto handed = plist_detail::xml_checked(crafted);
  ASSERT_TRUE(handed);
  EXPECT_TRUE(handed->text == plist_detail::xml_checked(plain)->text) << "libplist is handed the keys' text";
  EXPECT_EQ(handed->text.find("Aa"), std::string::npos);

  auto p = parse_plist(crafted);
  ASSERT_TRUE(p);
  const PlistValue* x = p->find("x");
  ASSERT_TRUE(x);
  ASSERT_EQ(x->members.size(), n);
  for (std::size_t i = 0; i < n; i += 97) {
    EXPECT_EQ(x->members[i].key, colliding(i));
    EXPECT_EQ(x->int64(colliding(i)), static_cast<std::int64_t>(i));
  }
  // Empty keys, decoded keys, keys that look like the indexes handed on, a repeated key, and
  // keys outside any dictionary, which libplist reads as values of no use.
  auto odd = parse_plist(testing::xml_plist(
      {raw("y", "<dict><key/><string>empty</string><key>0</key><string>zero</string><key>&#x6771;&lt;</key>"
                "<string>decoded</string><key>0</key><string>again</string><key><![CDATA[7]]></key><true/></dict>", ""),
       raw("z", "<array><key>k</key><string>after</string></array>", "")}));
  ASSERT_TRUE(odd);
  const PlistValue* y = odd->find("y");
  ASSERT_TRUE(y);
  std::vector<std::string> keys;
  for (const auto& m : y->members) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "0", "\xE6\x9D\xB1<", "7"}));
  EXPECT_EQ(y->string(""), "empty");
  EXPECT_EQ(y->string("0"), "zero");
  EXPECT_EQ(y->string("\xE6\x9D\xB1<"), "decoded");
  const PlistValue* z = odd->find("z");
  ASSERT_TRUE(z);
  ASSERT_EQ(z->items.size(), 2u);
  EXPECT_EQ(z->items[1].bytes, "after");
  // A key holding a NUL byte refuses the list, as in the binary form.
  EXPECT_FALSE(parse_plist(testing::xml_plist({raw("w", std::string("<dict><key>a\0b</key><true/></dict>", 34), "")})));
}

// UTF-8 text as UTF-16 code units in the given byte order, after its mark.
std::string utf16(std::string_view utf8, bool big) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  std::string out;
  auto unit = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  };
  unit(0xFEFF);
  for (char32_t cp : points) {
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

TEST(ReadMeta, ByteOrderMarksAreSkippedAndUtf16IsRead) {
  const std::vector<testing::Member> members = {str("CFBundleName", "Zürich \xF0\x9D\x84\x9E"),
                                                str("CFBundleIdentifier", "com.vendor.mark")};
  const std::string xml = testing::xml_plist(members), text = testing::text_plist(members);
  // An unpaired surrogate in the name: "A", U+D800, "B".
  std::string lone = utf16(testing::xml_plist({str("CFBundleName", "A#B")}), false);
  lone.replace(lone.find(std::string("#\0", 2)), 2, std::string("\x00\xD8", 2));
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"utf-8 xml", "\xEF\xBB\xBF" + xml, "Zürich \xF0\x9D\x84\x9E"},
      {"utf-8 text", "\xEF\xBB\xBF" + text, "Zürich \xF0\x9D\x84\x9E"},
      {"utf-16le xml", utf16(xml, false), "Zürich \xF0\x9D\x84\x9E"},
      {"utf-16be xml", utf16(xml, true), "Zürich \xF0\x9D\x84\x9E"},
      {"utf-16le xml with an odd last byte", utf16(xml, false) + " ", "Zürich \xF0\x9D\x84\x9E"},
      {"utf-16 unpaired surrogate", lone, "A\xEF\xBF\xBD" "B"},
  };
  for (const auto& [what, bytes, name] : cases) {
    SCOPED_TRACE(what);
    testing::TempDir t;
    const BundleMeta got = read_meta(testing::make_bundle(t, "Stem.app", bytes));
    EXPECT_EQ(got.name, name);
    if (what != "utf-16 unpaired surrogate") {
      EXPECT_EQ(got.bundle_id, "com.vendor.mark");
    }
  }
}

TEST(PlistReader, ARepeatedKeyKeepsItsFirstValueInEveryForm) {
  const std::vector<testing::Member> members = {
      str("CFBundleName", "First"), str("CFBundleName", "Second"),
      raw("x", "<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>", "{a = 1; a = 2;}"),
      raw("CFBundleName", "<dict><key>b</key><array><string>c</string></array></dict>", "{b = (c);}"),
      str("CFBundleIdentifier", "com.vendor.after")};
  testing::BinaryList b;
  const std::size_t name = 1, x = 2, id = 3, a = 4;
  b.dict({{name, 5}, {name, 6}, {x, 7}, {name, 10}, {id, 13}});
  b.string("CFBundleName"), b.string("x"), b.string("CFBundleIdentifier"), b.string("a");
  b.string("First"), b.string("Second");
  b.dict({{a, 8}, {a, 9}}), b.string("1"), b.string("2");
  b.dict({{11, 12}}), b.string("b"), b.array({14});
  b.string("com.vendor.after"), b.string("c");
  const std::pair<Form, std::string> lists[] = {{Form::binary, b.bytes()},
                                                {Form::xml, testing::xml_plist(members)},
                                                {Form::text, testing::text_plist(members)}};
  for (const auto& [form, bytes] : lists) {
    SCOPED_TRACE(form_name(form));
    auto p = parse_plist(bytes);
    ASSERT_TRUE(p);
    std::vector<std::string> keys;
    for (const auto& m : p->members) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"CFBundleName", "x", "CFBundleIdentifier"}));
    EXPECT_EQ(p->string("CFBundleName"), "First");
    EXPECT_EQ(p->string("CFBundleIdentifier"), "com.vendor.after");
    const PlistValue* x = p->find("x");
    EXPECT_EQ(x ? x->members.size() : 0u, 1u);
    EXPECT_EQ(x ? x->string("a") : std::nullopt, "1");
  }
}

TEST(PlistReader, BinaryStringsHoldingANulAreKeptWholeInBothEncodings) {
  const std::string id("com.example.app\0.helper", 23);
  // As plistlib writes {CFBundleIdentifier: id, CFBundleName: "Helper", x: ["a\0b", "a\0b"]}: the
  // long ASCII form (0x5F, then the count as an integer), the short one (0x53), and one string
  // object that the array refers to twice.
  const std::string written(
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xd3\x01\x02\x03\x04\x05\x06\x5f\x10\x12\x43\x46\x42\x75\x6e\x64\x6c\x65"
      "\x49\x64\x65\x6e\x74\x69\x66\x69\x65\x72\x5c\x43\x46\x42\x75\x6e\x64\x6c\x65\x4e\x61\x6d\x65\x51\x78\x5f"
      "\x10\x17\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65\x2e\x61\x70\x70\x00\x2e\x68\x65\x6c\x70\x65\x72\x56"
      "\x48\x65\x6c\x70\x65\x72\xa2\x07\x07\x53\x61\x00\x62\x08\x0f\x24\x31\x33\x4d\x54\x57\x00\x00\x00\x00\x00"
      "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x5b",
      131);
  auto p = parse_plist(written);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->string("CFBundleIdentifier"), id);
  EXPECT_EQ(p->string("CFBundleName"), "Helper");
  const PlistValue* x = p->find("x");
  ASSERT_TRUE(x && x->items.size() == 2);
  EXPECT_EQ(x->items[0].bytes, std::string("a\0b", 3));
  EXPECT_EQ(x->items[1].bytes, std::string("a\0b", 3));

  // The same identifier as UTF-16, beside a NUL at either end of an ASCII string and one beside a
  // byte that no ASCII string may hold.
  std::string units;
  for (char c : id) units += {'\0', c};
  testing::BinaryList b;
  b.dict({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
  b.string("CFBundleIdentifier");
  b.string(id);
  b.string("u16");
  b.utf16(units);
  b.string("ends");
  b.string(std::string("\0mid\0", 5));
  b.string("high");
  b.string(std::string("a\0\xE9", 3));
  b.string("plain");
  b.string("com.example.plain");
  auto q = parse_plist(b.bytes());
  ASSERT_TRUE(q);
  EXPECT_EQ(q->string("CFBundleIdentifier"), id);
  EXPECT_EQ(q->string("u16"), id);
  EXPECT_EQ(q->string("ends"), std::string("\0mid\0", 5));
  EXPECT_EQ(q->string("high"), std::string("a\0\xEF\xBF\xBD", 5));
  EXPECT_EQ(q->string("plain"), "com.example.plain");

  // Read as a bundle's metadata, the identifier is not cut to one that names another app's folder.
  testing::TempDir t;
  EXPECT_EQ(read_meta(testing::make_bundle(t, "Helper.app", written)).bundle_id, id);
}

// {a: "b"}, whose offset table also lists `strings` ASCII strings of 1 MiB that nothing refers
// to, laid over one another 6 bytes apart: each holds the next one's header, NUL bytes included.
std::string overlapping_strings(std::size_t strings) {
  auto big_endian = [](std::string& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string b = "bplist00";
  std::vector<std::uint64_t> offsets = {b.size()};
  b += "\xD1\x01\x02";
  offsets.push_back(b.size());
  b += "\x51" "a";
  offsets.push_back(b.size());
  b += "\x51" "b";
  for (std::size_t i = 0; i < strings; ++i) {
    offsets.push_back(b.size());
    b += std::string("\x5F\x12\x00\x10\x00\x00", 6);
  }
  b += std::string(1 << 20, 'x');
  const std::uint64_t table = b.size();
  for (auto o : offsets) big_endian(b, o, 4);
  b += std::string(6, '\0');
  b += "\x04\x01";
  big_endian(b, offsets.size(), 8);
  big_endian(b, 0, 8);
  big_endian(b, table, 8);
  return b;
}

TEST(PlistReader, StringsWrittenAgainForTheirNulAreCappedLikeTheExpandedSize) {
  // Four strings written again as UTF-16 take 8 MiB; sixty-four would take 128 MiB, and the
  // 131,072 an offset table may list, 256 GiB.
  auto few = parse_plist(overlapping_strings(4));
  ASSERT_TRUE(few);
  EXPECT_EQ(few->string("a"), "b");
  EXPECT_FALSE(parse_plist(overlapping_strings(64)));
}

TEST(PlistReader, IntegersAreDecimalWhateverTheirLeadingZeros) {
  const std::vector<testing::Member> members = {num("lead", "0123"), num("nine", "09"), num("neg", "-007"),
                                                num("zero", "0"), num("zeros", "000"), num("hex", "0x1F")};
  for (Form form : {Form::xml, Form::text}) {
    SCOPED_TRACE(form_name(form));
    auto p = parse_plist(testing::plist_in(form, members));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->int64("lead"), 123) << "not octal 83";
    EXPECT_EQ(p->int64("nine"), 9);
    EXPECT_EQ(p->int64("neg"), -7);
    EXPECT_EQ(p->int64("zero"), 0);
    EXPECT_EQ(p->int64("zeros"), 0);
    EXPECT_EQ(p->int64("hex"), 31);
  }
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
