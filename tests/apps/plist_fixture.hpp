#pragma once
// The same property list written in each of the three forms, and fixture bundles that carry them.
#include <plist/plist.h>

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

// A bundle folder with its Info.plist; `files` more files inside Contents/Resources.
inline std::string make_bundle(const TempDir& t, const std::string& rel, const std::string& info_plist,
                               int files = 0) {
  const std::string path = t.mkdir(rel);
  t.write(rel + "/Contents/Info.plist", info_plist);
  for (int i = 0; i < files; ++i) t.write(rel + "/Contents/Resources/f" + std::to_string(i), std::string(100, 'x'));
  return path;
}

}  // namespace zelvo::testing
