#pragma once
// The same property list written in each of the three forms, and fixture bundles that carry them.
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace zelvo::testing {

enum class Form { binary, xml, text };
inline const char* form_name(Form f) { return f == Form::binary ? "binary" : f == Form::xml ? "xml" : "text"; }
inline constexpr Form kForms[] = {Form::binary, Form::xml, Form::text};

// One member of a top-level dictionary: a string, an integer written as its digits, or a raw
// value in XML and text spelling (arrays, dictionaries, data).
struct Member {
  std::string key;
  enum { string, integer, raw } type = string;
  std::string value;
  std::string text_value = {};  // the text form's spelling of a raw value
};
inline Member str(std::string k, std::string v) { return {std::move(k), Member::string, std::move(v)}; }
inline Member num(std::string k, std::string digits) { return {std::move(k), Member::integer, std::move(digits)}; }
inline Member raw(std::string k, std::string xml, std::string text) {
  return {std::move(k), Member::raw, std::move(xml), std::move(text)};
}

inline std::string xml_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '&') out += "&amp;";
    else if (c == '>') out += "&gt;";
    else out.push_back(c);
  }
  return out;
}

inline std::string text_quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\0') {
      out += "\\000";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

inline std::string xml_plist(const std::vector<Member>& members) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& m : members) {
    x += "\t<key>" + xml_escaped(m.key) + "</key>\n\t";
    if (m.type == Member::string) x += "<string>" + xml_escaped(m.value) + "</string>\n";
    if (m.type == Member::integer) x += "<integer>" + m.value + "</integer>\n";
    if (m.type == Member::raw) x += m.value + "\n";
  }
  return x + "</dict>\n</plist>\n";
}

// The binary form, made by libplist from the XML one.
inline std::string binary_plist(const std::vector<Member>& members) {
  plist_t root = nullptr;
  const std::string xml = xml_plist(members);
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  if (!root) return {};
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  std::string out(bin ? bin : "", length);
  std::free(bin);
  plist_free(root);
  return out;
}

inline std::string text_plist(const std::vector<Member>& members) {
  std::string t = "// written by hand\n{\n";
  for (const auto& m : members) {
    t += "  " + text_quoted(m.key) + " = ";
    if (m.type == Member::string) t += text_quoted(m.value);
    if (m.type == Member::integer) t += "<*I" + m.value + ">";
    if (m.type == Member::raw) t += m.text_value;
    t += ";\n";
  }
  return t + "}\n";
}

inline std::string plist_in(Form f, const std::vector<Member>& members) {
  switch (f) {
    case Form::binary: return binary_plist(members);
    case Form::xml: return xml_plist(members);
    default: return text_plist(members);
  }
}

// A binary list written object by object, for shapes no writer makes: repeated keys, shared and
// circular references, deep nesting. References are object numbers and may point ahead.
class BinaryList {
 public:
  std::size_t string(const std::string& s) { return add(0x5, s.size(), s, {}); }
  // `units` big-endian UTF-16 code units, two bytes each.
  std::size_t utf16(const std::string& units) { return add(0x6, units.size() / 2, units, {}); }
  std::size_t boolean(bool b) { return add(0x0, b ? 9 : 8, "", {}); }
  // An object written as given, marker included, for kinds the other calls do not make.
  std::size_t encoded(std::string bytes) { return add(kEncoded, 0, std::move(bytes), {}); }
  std::size_t array(std::vector<std::size_t> refs) {
    const std::size_t n = refs.size();
    return add(0xA, n, "", std::move(refs));
  }
  // Keys first, then values, as the form stores them.
  std::size_t dict(const std::vector<std::pair<std::size_t, std::size_t>>& members) {
    std::vector<std::size_t> refs;
    for (const auto& m : members) refs.push_back(m.first);
    for (const auto& m : members) refs.push_back(m.second);
    const std::size_t n = members.size();
    return add(0xD, n, "", std::move(refs));
  }
  std::size_t next() const { return objects_.size(); }

  std::string bytes(std::size_t top = 0) const {
    const std::size_t n = objects_.size();
    const unsigned ref = n < 0x100 ? 1 : n < 0x10000 ? 2 : 4;
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const Object& o : objects_) {
      offsets.push_back(out.size());
      if (o.kind == kEncoded) {
        out += o.payload;
        continue;
      }
      if (o.kind == 0x0) {
        out.push_back(static_cast<char>(o.count));
        continue;
      }
      if (o.count < 15) {
        out.push_back(static_cast<char>(o.kind << 4 | o.count));
      } else {
        out.push_back(static_cast<char>(o.kind << 4 | 0xF));
        out.push_back('\x12');
        append(out, o.count, 4);
      }
      out += o.payload;
      for (std::size_t r : o.refs) append(out, r, ref);
    }
    const std::size_t table = out.size();
    const unsigned offset = table < 0x100 ? 1 : table < 0x10000 ? 2 : 4;
    for (std::size_t o : offsets) append(out, o, offset);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offset));
    out.push_back(static_cast<char>(ref));
    append(out, n, 8);
    append(out, top, 8);
    append(out, table, 8);
    return out;
  }

 private:
  static constexpr unsigned kEncoded = 0x100;
  struct Object {
    unsigned kind;
    std::size_t count;
    std::string payload;
    std::vector<std::size_t> refs;
  };
  std::size_t add(unsigned kind, std::size_t count, std::string payload, std::vector<std::size_t> refs) {
    objects_.push_back({kind, count, std::move(payload), std::move(refs)});
    return objects_.size() - 1;
  }
  static void append(std::string& out, std::uint64_t v, unsigned width) {
    for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>(v >> (8 * i)));
  }
  std::vector<Object> objects_;
};

// A bundle folder with its Info.plist; `files` more files inside Contents/Resources.
inline std::string make_bundle(const TempDir& t, const std::string& rel, const std::string& info_plist,
                               int files = 0) {
  const std::string path = t.mkdir(rel);
  t.write(rel + "/Contents/Info.plist", info_plist);
  for (int i = 0; i < files; ++i) t.write(rel + "/Contents/Resources/f" + std::to_string(i), std::string(100, 'x'));
  return path;
}

}  // namespace zelvo::testing
