// The property-list reader on the costliest shapes of each form, each built up to the Info.plist
// cap: for each shape and size, whether the list was read or refused and the parse time (median
// of RUNS, in wall and in processor time). A shape stops growing once one size took more than a sixteenth of BUDGET_S, so a
// reader that is quadratic on it shows its growth without running for hours.
//   build/bench/plist_bench [RUNS=3] [BUDGET_S=60] [ONLY: shapes whose name holds this]
//   build/bench/plist_bench write DIR SIZE     every shape at about SIZE bytes, one file each
//   build/bench/plist_bench files FILE...      each file's parse, once
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "apps/bundle_meta.hpp"
#include "apps/plist_fixture.hpp"
#include "formats/plist.hpp"

namespace {

using zelvo::testing::BinaryList;

// The first 39 bytes are the XML declaration and its newline; xml_with cuts the head there so text
// can go between the declaration and the DOCTYPE.
const std::string kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";

// A top dictionary {CFBundleName: Crafted, x: VALUE}, so a read list is told from a refused one.
std::string xml_with(const std::string& value, const std::string& before_top = "") {
  // before_top lands at offset 39, after the declaration and ahead of the standard DOCTYPE, so a
  // shape can put its own document type declaration first; with the default empty text the head is
  // unchanged.
  return kXmlHead.substr(0, 39) + before_top + kXmlHead.substr(39) +
         "<dict><key>CFBundleName</key><string>Crafted</string><key>x</key>" + value + "</dict></plist>\n";
}

// `unit` repeated to make about `size` bytes in all.
std::string repeat(const std::string& unit, std::size_t size) {
  // Only whole units are added and never past size: a 10-byte unit and size 25 give 20 bytes, and
  // a unit longer than size gives an empty string.
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() + unit.size() <= size) out += unit;
  return out;
}

// Object 0 is {1: 2, 3: 4}: the three strings added next are objects 1 to 3, so key "x" maps to
// object 4, the first one value adds, and value gets the byte count to fill.
std::string binary_with(std::size_t size, const std::function<void(BinaryList&, std::size_t)>& value) {
  BinaryList b;
  b.dict({{1, 2}, {3, 4}});
  b.string("CFBundleName");
  b.string("Crafted");
  b.string("x");
  value(b, size);  // object 4 onwards
  return b.bytes();
}

// Each code unit is written high byte first, the big-endian order that binary lists use for
// UTF-16, so the result is 2 × count bytes.
std::string utf16_units(char16_t unit, std::size_t count) {
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
  return out;
}

// The whole text as UTF-16 little-endian after its mark (ASCII only).
std::string as_utf16le(const std::string& ascii) {
  // FF FE is the little-endian byte order mark; each ASCII byte is then followed by a zero byte,
  // so "ab" becomes 6 bytes.
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// A named generator of one costly input; make takes a byte budget, which the fixed-size shapes
// ignore.
struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;  // about this many bytes
};

// Shapes come back in the order they are pushed, which is the order of the printed table and of
// the files written.
std::vector<Shape> shapes() {
  std::vector<Shape> s;
  // --- binary ---
  // One dictionary whose every key refers to the same long key.
  s.push_back({"binary: dictionary of N refs to one key of L bytes", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   // Object 4 is the dictionary, object 5 its one key of n / 2 bytes and object 6
                   // the value; for n = 1,000 that is 250 members all naming one 500-byte key.
                   const std::size_t members = n / 4;
                   b.dict(std::vector<std::pair<std::size_t, std::size_t>>(members, {5, 6}));
                   b.string(std::string(n / 2, 'k'));
                   b.boolean(true);
                 });
               }});
  // The same within the object cap: fewer references, each to a longer key.
  s.push_back({"binary: 60,000 refs to one key, under the object cap", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   // For n = 1,000,000, n / 8 is 125,000, so the cap of 60,000 members applies and
                   // the key gets 1,000,000 - 240,000 = 760,000 bytes.
                   const std::size_t members = std::min<std::size_t>(60000, n / 8);
                   b.dict(std::vector<std::pair<std::size_t, std::size_t>>(members, {5, 6}));
                   b.string(std::string(n - 4 * members, 'k'));
                   b.boolean(true);
                 });
               }});
  // Many table entries naming one dictionary: each entry is an object of its own.
  s.push_back({"binary: table entries aliasing one wide dictionary", [](std::size_t size) {
                 std::string alias;  // {k: true, ...} written once, its offset given many times
                 BinaryList b;
                 // Objects: 0 is {x: 2}, 2 an array of refs 3 onwards, 3 the wide dictionary, and
                 // 4 to aliases + 2 one-byte placeholders; size 64,000 gives 1,000 aliases and
                 // (64,000 - 8,000) / 8 = 7,000 members.
                 const std::size_t aliases = std::min<std::size_t>(60000, size / 64);
                 std::vector<std::size_t> refs;
                 for (std::size_t i = 0; i < aliases; ++i) refs.push_back(3 + i);
                 b.dict({{1, 2}});
                 b.string("x");
                 b.array(refs);
                 const std::size_t members = (size - aliases * 8) / 8;
                 // Each member maps key "x" to value "x", object 1 in both roles.
                 std::vector<std::pair<std::size_t, std::size_t>> m(members, {1, 1});
                 b.dict(m);
                 for (std::size_t i = 1; i < aliases; ++i) b.encoded("\x08");  // placeholders, aliased below
                 std::string out = b.bytes();
                 // Point every placeholder's offset at the dictionary's.
                 const std::size_t trailer = out.size() - 32;
                 const unsigned width = static_cast<unsigned char>(out[trailer + 6]);
                 std::size_t table = 0;
                 // Assembles the 8-byte big-endian table position one byte at a time.
                 for (int i = 0; i < 8; ++i) table = table << 8 | static_cast<unsigned char>(out[trailer + 24 + i]);
                 // Entry 3 holds the wide dictionary's offset; copying it over entries 4 onwards
                 // gives every array element its own object number but the dictionary's offset.
                 const std::string dict_offset = out.substr(table + 3 * width, width);
                 for (std::size_t i = 1; i < aliases; ++i) out.replace(table + (3 + i) * width, width, dict_offset);
                 return out;
               }});
  s.push_back({"binary: nested to the object cap", [](std::size_t) {
                 return binary_with(0, [](BinaryList& b, std::size_t) {
                   // A chain of kPlistMaxObjects - 10 arrays, each holding only the object after
                   // it, then the boolean: with the four head objects, kPlistMaxObjects - 5
                   // objects in all.
                   for (std::size_t d = 0; d + 10 < zelvo::kPlistMaxObjects; ++d) b.array({b.next() + 1});
                   b.boolean(true);
                 });
               }});
  s.push_back({"binary: nested 127 deep, wide at the bottom", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   for (int d = 0; d < 126; ++d) b.array({b.next() + 1});
                   // After 126 chained arrays, one wide array refers to first through first +
                   // leaves - 1, the booleans added after it; n = 90,000 gives 10,000 leaves,
                   // alternating false and true.
                   const std::size_t leaves = std::min<std::size_t>(zelvo::kPlistMaxObjects - 200, n / 9);
                   std::vector<std::size_t> refs;
                   const std::size_t first = b.next() + 1;
                   for (std::size_t i = 0; i < leaves; ++i) refs.push_back(first + i);
                   b.array(refs);
                   for (std::size_t i = 0; i < leaves; ++i) b.boolean(i % 2);
                 });
               }});
  s.push_back({"binary: one array of refs to one leaf", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   // One array of n references, all to object 5, the boolean added after it.
                   b.array(std::vector<std::size_t>(n, 5));
                   b.boolean(true);
                 });
               }});
  s.push_back({"binary: fan of arrays each holding the next twice", [](std::size_t) {
                 return binary_with(0, [](BinaryList& b, std::size_t) {
                   // Each of the 120 arrays holds the next object twice, so 121 objects hold 2^120
                   // paths, and a walk that followed every reference would reach the boolean that
                   // many times.
                   for (int d = 0; d < 120; ++d) b.array({b.next() + 1, b.next() + 1});
                   b.boolean(true);
                 });
               }});
  s.push_back({"binary: fans as wide as the object cap allows", [](std::size_t) {
                 return binary_with(0, [](BinaryList& b, std::size_t) {
                   // With 15 levels the boolean is reached by 2^15 = 32,768 paths.
                   for (int d = 0; d < 15; ++d) b.array({b.next() + 1, b.next() + 1});
                   b.boolean(true);
                 });
               }});
  s.push_back({"binary: dictionary of distinct keys to the cap", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   const std::size_t members = std::min<std::size_t>(zelvo::kPlistMaxObjects / 2 - 10, n / 40);
                   std::vector<std::pair<std::size_t, std::size_t>> m;
                   const std::size_t first = b.next() + 1;
                   // Key i is object first + i, and every value is the one boolean at first +
                   // members.
                   for (std::size_t i = 0; i < members; ++i) m.push_back({first + i, first + members});
                   b.dict(m);
                   // Keys share n evenly: n = 400,000 with 10,000 members gives 40 - 12 = 28 'p'
                   // bytes per key, then its index, which keeps keys distinct; the floor of 8
                   // applies once n / members is under 20.
                   const std::size_t key_length = std::max<std::size_t>(8, n / std::max<std::size_t>(members, 1) - 12);
                   for (std::size_t i = 0; i < members; ++i) {
                     std::string key(key_length, 'p');
                     key += std::to_string(i);
                     b.string(key);
                   }
                   b.boolean(false);
                 });
               }});
  s.push_back({"binary: one long ASCII string", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) { b.string(std::string(n, 's')); });
               }});
  s.push_back({"binary: one long UTF-16 string", [](std::size_t size) {
                 // n / 2 units of one non-ASCII character, about n bytes, each unit taking three
                 // bytes in UTF-8.
                 return binary_with(size, [](BinaryList& b, std::size_t n) { b.utf16(utf16_units(u'\u6771', n / 2)); });
               }});
  s.push_back({"binary: UTF-16 string shared past the expanded bound", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   const std::size_t units = std::max<std::size_t>(1, n / 2);
                   // 16u << 20 is 16 MiB; at three UTF-8 bytes a unit, one reference past 16 MiB /
                   // (units × 3) makes the copies just exceed it: for 1,000 units, 5,593 × 3,000 =
                   // 16,779,000 against 16,777,216.
                   b.array(std::vector<std::size_t>((16u << 20) / (units * 3) + 1, 5));
                   b.utf16(utf16_units(u'\u6771', units));
                 });
               }});
  // Just within the bounds, in as few bytes as can be: every copy is made, by libplist and by us.
  for (const std::size_t units : {43, 1000}) {
    s.push_back({units == 43 ? "binary: 43-unit UTF-16 string shared to both bounds"
                             : "binary: 1000-unit UTF-16 string shared to the bytes bound",
                 [units](std::size_t) {
                   return binary_with(0, [units](BinaryList& b, std::size_t) {
                     b.array(std::vector<std::size_t>(
                         std::min((16u << 20) / (units * 3) - 8, zelvo::kPlistMaxObjects - 20), 5));
                     b.utf16(utf16_units(u'\u6771', units));
                   });
                 }});
  }
  s.push_back({"binary: short ASCII string shared up to the expanded bound", [](std::size_t) {
                 return binary_with(0, [](BinaryList& b, std::size_t) {
                   const std::size_t length = 1000;
                   // 16,777,216 / 1,000 - 20 = 16,757 references to one 1,000-byte string,
                   // 16,757,000 bytes if each is copied, just under 16 MiB.
                   b.array(std::vector<std::size_t>((16u << 20) / length - 20, 5));
                   b.string(std::string(length, 's'));
                 });
               }});
  s.push_back({"binary: 128-bit integers everywhere", [](std::size_t size) {
                 return binary_with(size, [](BinaryList& b, std::size_t n) {
                   // Each integer takes 17 encoded bytes, a marker and 16 value bytes; n / 21
                   // allots about 21 bytes to each, and the count stays 20 under the object cap.
                   const std::size_t count = std::min<std::size_t>(zelvo::kPlistMaxObjects - 20, n / 21);
                   std::vector<std::size_t> refs;
                   for (std::size_t i = 0; i < count; ++i) refs.push_back(5 + i);
                   b.array(refs);
                   for (std::size_t i = 0; i < count; ++i) b.encoded(std::string("\x14\x01", 2) + std::string(15, '\x7f'));
                 });
               }});
  // --- XML ---
  s.push_back({"xml: key of ampersands, no semicolon",
               [](std::size_t size) { return xml_with("<dict><key>" + std::string(size, '&') + "</key><true/></dict>"); }});
  // Every '&' opens a reference that nothing closes.
  s.push_back({"xml: string of ampersands, no semicolon",
               [](std::size_t size) { return xml_with("<string>" + std::string(size, '&') + "</string>"); }});
  // The one ';' follows the last '&', so every '&' has a semicolon somewhere after it.
  s.push_back({"xml: key of ampersands, one semicolon at the end",
               [](std::size_t size) { return xml_with("<dict><key>" + std::string(size, '&') + ";</key><true/></dict>"); }});
  s.push_back({"xml: key of named entities",
               [](std::size_t size) { return xml_with("<dict><key>" + repeat("&amp;&lt;", size) + "</key><true/></dict>"); }});
  // Alternates a hexadecimal and a decimal character reference, 13 bytes a pair.
  s.push_back({"xml: key of character references",
               [](std::size_t size) { return xml_with("<dict><key>" + repeat("&#x6771;&#65;", size) + "</key><true/></dict>"); }});
  s.push_back({"xml: string of named entities",
               [](std::size_t size) { return xml_with("<string>" + repeat("&amp;&quot;", size) + "</string>"); }});
  s.push_back({"xml: keys with a long shared prefix", [](std::size_t size) {
                 std::string body = "<dict>";
                 const std::string prefix(200, 'p');
                 // Keys differ only in the digits after 200 equal bytes; the loop stops once body
                 // reaches size, so it overshoots by at most one member.
                 for (std::size_t i = 0; body.size() < size; ++i) body += "<key>" + prefix + std::to_string(i) + "</key><true/>";
                 return xml_with(body + "</dict>");
               }});
  s.push_back({"xml: dictionary of distinct short keys to the cap", [](std::size_t size) {
                 std::string body = "<dict>";
                 // Members stop at kPlistMaxObjects / 2 - 10, so keys and values together stay 20
                 // under the cap.
                 for (std::size_t i = 0; body.size() < size && i < zelvo::kPlistMaxObjects / 2 - 10; ++i) {
                   body += "<key>" + std::to_string(i) + "</key><true/>";
                 }
                 return xml_with(body + "</dict>");
               }});
  // Keys whose djb2 sums are equal: each of 16 blocks "Aa" or "B@" (the two add the same to the
  // sum), so every key falls in one bucket of libplist's table of a dictionary's keys.
  for (const std::size_t prefix : {0, 200}) {
    s.push_back({prefix == 0 ? "xml: 65,000 keys of one djb2 sum" : "xml: keys of one djb2 sum after a shared prefix",
                 [prefix](std::size_t size) {
                   std::string body = "<dict>";
                   const std::string head(prefix, 'p');
                   for (std::size_t i = 0; body.size() < size && i < 65000; ++i) {
                     std::string key = head;
                     // The 16 bits of i choose the blocks, and i < 65,000 < 2^16 keeps keys
                     // distinct; in djb2, h × 33 + c, "Aa" adds 65 × 33 + 97 = 2,242 and "B@" adds
                     // 66 × 33 + 64 = 2,242.
                     for (int b = 15; b >= 0; --b) key += (i >> b & 1) ? "B@" : "Aa";
                     body += "<key>" + key + "</key><true/>";
                   }
                   return xml_with(body + "</dict>");
                 }});
  }
  // As many dictionaries of 500 members as the object cap allows: the most that libplist looks
  // up one by one, without its table.
  s.push_back({"xml: dictionaries of 500 keys each", [](std::size_t size) {
                 std::string body = "<array>";
                 std::size_t objects = 0;
                 // Each dictionary is 1,001 objects, itself plus 500 keys and 500 values, and no
                 // dictionary is added that would bring the total to kPlistMaxObjects - 20.
                 while (body.size() < size && objects + 1001 < zelvo::kPlistMaxObjects - 20) {
                   body += "<dict>";
                   for (int i = 0; i < 500; ++i) body += "<key>" + std::string(24, 'p') + std::to_string(i) + "</key><true/>";
                   body += "</dict>";
                   objects += 1001;
                 }
                 return xml_with(body + "</array>");
               }});
  s.push_back({"xml: one key repeated", [](std::size_t size) {
                 // The same key in every member, so the dictionary is full of duplicates.
                 return xml_with("<dict>" + repeat("<key>the same key each time</key><string>its value, dropped</string>", size) + "</dict>");
               }});
  s.push_back({"xml: one long key", [](std::size_t size) {
                 return xml_with("<dict><key>" + std::string(size, 'k') + "</key><true/></dict>");
               }});
  s.push_back({"xml: nested arrays, 250,000 deep", [](std::size_t size) {
                 // Each level costs 15 bytes, 7 to open and 8 to close, and depth × 7 bytes of a
                 // 7-byte unit is exactly depth copies: size 150,000 gives 10,000 levels.
                 const std::size_t depth = size / 15;
                 return xml_with(repeat("<array>", depth * 7) + repeat("</array>", depth * 8));
               }});
  s.push_back({"xml: nested dictionaries, 127 deep", [](std::size_t size) {
                 std::string open, close;
                 for (int d = 0; d < 126; ++d) open += "<dict><key>k</key>", close += "</dict>";
                 // Inside 126 dictionaries, an array of 7-byte "<true/>" leaves, at most 6 ×
                 // (kPlistMaxObjects - 400) bytes of them.
                 return xml_with(open + "<array>" + repeat("<true/>", std::min(size, 6 * (zelvo::kPlistMaxObjects - 400))) +
                                 "</array>" + close);
               }});
  s.push_back({"xml: wide array of strings", [](std::size_t size) {
                 // "<string>a</string>" is 18 bytes, so the 18 × (kPlistMaxObjects - 10) limit
                 // allows at most kPlistMaxObjects - 10 strings.
                 return xml_with("<array>" + repeat("<string>a</string>", std::min(size, 18 * (zelvo::kPlistMaxObjects - 10))) +
                                 "</array>");
               }});
  s.push_back({"xml: comments", [](std::size_t size) { return xml_with("<array>" + repeat("<!-- a comment of some length --><true/>", size) + "</array>"); }});
  // One comment whose text is only '-' characters.
  s.push_back({"xml: one long comment", [](std::size_t size) { return xml_with("<!--" + std::string(size, '-') + "-->"); }});
  // Each "<!--" opens a comment that no "-->" closes.
  s.push_back({"xml: unterminated comments", [](std::size_t size) { return xml_with(repeat("<!--", size)); }});
  s.push_back({"xml: CDATA of markup", [](std::size_t size) {
                 // The section's text holds '<', '&' and '>', which inside CDATA are plain
                 // characters.
                 return xml_with("<string><![CDATA[" + repeat("<&>", size) + "]]></string>");
               }});
  s.push_back({"xml: many CDATA sections", [](std::size_t size) {
                 // Each section holds one '&', so the string is many short sections in a row.
                 return xml_with("<string>" + repeat("<![CDATA[&]]>", size) + "</string>");
               }});
  s.push_back({"xml: processing instructions", [](std::size_t size) {
                 return xml_with("<array>" + repeat("<?pi a processing instruction?><true/>", size) + "</array>");
               }});
  // Each "<?" opens an instruction that no "?>" closes.
  s.push_back({"xml: unterminated instructions", [](std::size_t size) { return xml_with(repeat("<?", size)); }});
  s.push_back({"xml: declaration with a long internal subset", [](std::size_t size) {
                 // The second argument puts a DOCTYPE with an internal subset ahead of the
                 // standard one; each entity value holds "[>", which would end the subset if the
                 // quotes were not honoured.
                 return xml_with("<true/>", "<!DOCTYPE plist [" + repeat("<!ENTITY e \"[>\">", size) + "]>\n");
               }});
  s.push_back({"xml: attributes", [](std::size_t size) {
                 // Both quoted attribute values hold '>' before the tag's real end; each element
                 // is 19 bytes.
                 return xml_with("<array>" + repeat("<true a=\">\" b='>'/>", std::min(size, 20 * (zelvo::kPlistMaxObjects - 20))) +
                                 "</array>");
               }});
  s.push_back({"xml: integers beyond 64 bits", [](std::size_t size) {
                 // Twenty nines is about 10^20, past the 2^64 ≈ 1.8 × 10^19 that 64 bits hold.
                 return xml_with("<array>" + repeat("<integer>99999999999999999999</integer>", size) + "</array>");
               }});
  s.push_back({"xml: entities between elements",
               [](std::size_t size) { return xml_with("<array>" + repeat("&amp;", size) + "</array>"); }});
  s.push_back({"xml: CDATA between elements",
               [](std::size_t size) { return xml_with("<array><![CDATA[" + repeat("&<", size) + "]]></array>"); }});
  s.push_back({"xml: section ends in CDATA", [](std::size_t size) {
                 // Text that decodes to repeated "]]>", the sequence that ends a CDATA section,
                 // written escaped as XML content requires.
                 return xml_with("<string>" + repeat("]]&gt;", size) + "</string>");
               }});
  s.push_back({"xml: markup and section ends alternating",
               [](std::size_t size) { return xml_with("<string>" + repeat("&lt;]]&gt;", size) + "</string>"); }});
  // size spaces ahead of the value.
  s.push_back({"xml: white space", [](std::size_t size) { return xml_with(std::string(size, ' ') + "<true/>"); }});
  s.push_back({"xml: UTF-16, a key of ampersands", [](std::size_t size) {
                 // as_utf16le doubles the byte count and adds two, so half of size goes to
                 // ampersands.
                 return as_utf16le(xml_with("<dict><key>" + std::string(size / 2, '&') + "</key><true/></dict>"));
               }});
  s.push_back({"xml: UTF-16 dictionary of keys", [](std::size_t size) {
                 std::string body = "<dict>";
                 // The body is held to size / 2 for the same doubling.
                 for (std::size_t i = 0; body.size() < size / 2 && i < zelvo::kPlistMaxObjects / 2 - 10; ++i) {
                   body += "<key>" + std::to_string(i) + "</key><true/>";
                 }
                 return as_utf16le(xml_with(body + "</dict>"));
               }});
  // --- the old text form ---
  s.push_back({"text: nested arrays", [](std::size_t size) { return std::string(size, '('); }});
  s.push_back({"text: wide array", [](std::size_t size) {
                 // Elements are "a," at 2 bytes each, so at most kPlistMaxObjects - 10 of them.
                 return "{CFBundleName = Crafted; x = (" + repeat("a,", std::min(size, 2 * (zelvo::kPlistMaxObjects - 10))) + ");}";
               }});
  s.push_back({"text: dictionary of distinct keys", [](std::size_t size) {
                 std::string body = "{CFBundleName = Crafted; x = {";
                 // Entries "k<i>=a;" stop at kPlistMaxObjects / 2 - 10.
                 for (std::size_t i = 0; body.size() < size && i < zelvo::kPlistMaxObjects / 2 - 10; ++i) {
                   body += "k" + std::to_string(i) + "=a;";
                 }
                 return body + "};}";
               }});
  s.push_back({"text: long quoted string of escapes",
               [](std::size_t size) { return "{CFBundleName = Crafted; x = \"" + repeat("\\U6771\\n\\101", size) + "\";}"; }});
  // Each element is followed by an empty block comment and a line comment.
  s.push_back({"text: comments", [](std::size_t size) { return "{CFBundleName = Crafted; x = (" + repeat("/**/a,//\n", size) + ");}"; }});
  // The block comment is never closed.
  s.push_back({"text: unterminated comment", [](std::size_t size) { return "{CFBundleName = Crafted; x = /*" + std::string(size, '*'); }});
  // The hex digits "0a" repeated, one byte of data per two characters.
  s.push_back({"text: long data", [](std::size_t size) { return "{CFBundleName = Crafted; x = <" + repeat("0a", size) + ">;}"; }});
  s.push_back({"text: bare pairs", [](std::size_t size) {
                 // No outer braces: the top dictionary's entries stand bare, one per line.
                 std::string body = "CFBundleName = Crafted;\n";
                 for (std::size_t i = 0; body.size() < size && i < zelvo::kPlistMaxObjects / 2 - 10; ++i) {
                   body += "k" + std::to_string(i) + " = v;\n";
                 }
                 return body;
               }});
  return s;
}

// The processor time of this thread: on a machine busy with other work, the wall time also
// holds the waits for a processor.
double thread_cpu_ms() {
  // CLOCK_THREAD_CPUTIME_ID counts only this thread; seconds and nanoseconds are joined as
  // milliseconds, so 1 s and 500,000 ns give 1,000.5 ms.
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The shape at about `size` bytes and never over it, with room for the top dictionary.
std::string sized(const Shape& shape, std::size_t size) {
  // The first build leaves 400 bytes spare; on overshoot a second build drops the overshoot plus
  // 400 more: size 65,536 builds at 65,136 and, if that yields 65,700, again at 65,536 - 564 =
  // 64,972; sizes under 400 build at 0.
  std::string bytes = shape.make(size - std::min<std::size_t>(size, 400));
  if (bytes.size() > size) bytes = shape.make(size - std::min(size, bytes.size() - size + 400));
  return bytes;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this takes the upper middle value, so {3, 5} gives 5; v is a copy, so the
  // caller's order stays.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const auto all = shapes();
  // Write mode needs exactly DIR and SIZE.
  if (argc == 4 && std::string(argv[1]) == "write") {
    const std::size_t size = std::strtoull(argv[3], nullptr, 10);
    for (const Shape& shape : all) {
      // "xml: one long key" is written as xml-one-long-key, and so on.
      std::string name;
      for (const char* c = shape.name; *c; ++c) {
        // Letters and digits are kept and lowercased by setting bit 0x20, which leaves digits as
        // they are; each run of other characters becomes one '-', and none starts the name.
        const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (word) name.push_back(static_cast<char>(*c | 0x20));
        else if (!name.empty() && name.back() != '-') name.push_back('-');
      }
      while (!name.empty() && name.back() == '-') name.pop_back();
      // Each file is DIR/name, written in binary so no byte is translated.
      std::ofstream(std::string(argv[2]) + "/" + name, std::ios::binary) << sized(shape, size);
    }
    return 0;
  }
  // Files mode counts a list as read when parse_plist returns a value, without checking its
  // contents, and prints the same columns as the table, the path in place of the shape.
  if (argc >= 3 && std::string(argv[1]) == "files") {
    for (int k = 2; k < argc; ++k) {
      std::ifstream in(argv[k], std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_cpu_ms();
      const bool read = zelvo::parse_plist(bytes).has_value();
      std::printf("%-56s %9zu %8s %10.2f %10.2f\n", argv[k], bytes.size(), read ? "read" : "refused",
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                  thread_cpu_ms() - cpu_start);
    }
    return 0;
  }
  // At least one run, so 0 or a non-number still gives one.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // The budget is given in seconds and kept in milliseconds.
  const double budget_ms = (argc > 2 ? std::atof(argv[2]) : 60.0) * 1000;
  const std::string only = argc > 3 ? argv[3] : "";
  const std::size_t cap = zelvo::kInfoPlistCap;
  std::printf("%-56s %9s %8s %10s %10s\n", "shape", "bytes", "result", "median_ms", "cpu_ms");
  for (const Shape& shape : all) {
    // An empty ONLY is found in every name, so every shape runs.
    if (std::string(shape.name).find(only) == std::string::npos) continue;
    std::string last;
    // Sizes grow fourfold, from a sixty-fourth of the Info.plist cap to the cap itself.
    for (std::size_t size : {cap / 64, cap / 16, cap / 4, cap}) {
      std::string bytes = sized(shape, size);
      if (bytes == last) continue;  // a shape of fixed size
      last = bytes;
      std::vector<double> ms, cpu;
      bool read = false;
      for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_ms();
        auto value = zelvo::parse_plist(bytes);
        // Read only when it parsed and its CFBundleName is Crafted.
        read = value && value->string("CFBundleName") == "Crafted";
        value.reset();  // freeing is part of the cost
        cpu.push_back(thread_cpu_ms() - cpu_start);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // A run over a sixteenth of the budget ends the repeats at this size: with the default 60
        // s, any run past 3,750 ms.
        if (ms.back() > budget_ms / 16) break;
      }
      std::printf("%-56s %9zu %8s %10.2f %10.2f\n", shape.name, bytes.size(), read ? "read" : "refused", median(ms),
                  median(cpu));
      std::fflush(stdout);
      // The same test on the median stops the shape, and its larger sizes are reported as not run.
      if (median(ms) > budget_ms / 16) {
        std::printf("%-56s %9s %8s %10s\n", shape.name, "larger", "not run", "(budget)");
        break;
      }
    }
  }
  return 0;
}
