/*
 * Checks the shell's gatekeeping and decoding for the embedded page: which command names are
 * allowed, which URLs the opener may open, and which page URLs count as on the page's origin. It
 * also checks the window and identity set up by build_context, and how each facility decodes its
 * JSON arguments into a request or a refusal text. Refusal texts are compared whole, so their
 * wording is part of what is held fixed. The refusal helper maps a command name to its decoder, so
 * one table can run against all of them.
 */
#include "shell/access.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/text.hpp"

#include "shell/context.hpp"
#include "shell/facility_requests.hpp"
#include "support/deep_json.hpp"

namespace zelvo {
namespace {

// Allowing is an exact, case-sensitive match: a trailing space, a capital letter, a missing prefix
// or another command of a listed plugin is refused.
TEST(AccessList, GrantsExactlyWhatTheShellImplements) {
  for (const char* name : {"plugin:dialog|open", "plugin:dialog|message", "plugin:opener|open_url",
                           "plugin:window|title", "plugin:window|internal_toggle_maximize",
                           "plugin:window|start_dragging", "plugin:window|minimize", "plugin:window|close"}) {
    EXPECT_TRUE(is_allowed(name)) << name;
    // Every allowed name is also a facility call.
    EXPECT_TRUE(is_facility_call(name));
  }
  for (const char* name : {"plugin:window|set_title", "plugin:dialog|save", "plugin:dialog|open ",
                           "plugin:Dialog|open", "plugin:opener|reveal_item_in_dir", "plugin:", "dialog|open", ""}) {
    EXPECT_FALSE(is_allowed(name)) << name;
  }
  // Names without the lowercase plugin: prefix are not facility calls.
  EXPECT_FALSE(is_facility_call("platform"));
  EXPECT_FALSE(is_facility_call("Plugin:dialog|open"));
  // The refusal text names the command in full.
  EXPECT_EQ(not_allowed_text("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(OpenerScope, PlainCaseSensitivePrefixes) {
  for (const char* url : {"https://example.com/a?b", "http://x", "mailto:someone@example.com", "tel:+4912345",
                          "https://"}) {
    EXPECT_TRUE(in_opener_scope(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "HTTPS://example.com", "Mailto:x", "javascript:alert(1)",
                          " https://example.com", "ftp://example.com", "zelvo://localhost/", "https:/x", ""}) {
    EXPECT_FALSE(in_opener_scope(url)) << url;
  }
}

// After the host only the end, a slash, a query or a fragment may follow, so a port, a longer host
// name or another scheme does not match.
TEST(PageOrigin, OnlyZelvoLocalhost) {
  for (const char* url : {"zelvo://localhost", "zelvo://localhost/", "zelvo://localhost/index.html?x#y",
                          "zelvo://localhost?x", "zelvo://localhost#x"}) {
    EXPECT_TRUE(is_on_origin(kEmbeddedPageOrigin, url)) << url;
  }
  for (const char* url : {"zelvo://localhost:8080/", "zelvo://localhost.evil/", "zelvo://other/",
                          "https://localhost/", "about:blank", "file:///index.html", ""}) {
    EXPECT_FALSE(is_on_origin(kEmbeddedPageOrigin, url)) << url;
  }
}

// A development build's origin is held to its port as the embedded one is to its host.
TEST(PageOrigin, ADevelopmentServerOnlyOnItsOwnPort) {
  // The development origin includes its port, so a longer port, a suffix after it, no port,
  // another host name or another scheme fails.
  constexpr std::string_view dev = "http://127.0.0.1:1420";
  for (const char* url : {"http://127.0.0.1:1420", "http://127.0.0.1:1420/", "http://127.0.0.1:1420/src/main.tsx?t=1"}) {
    EXPECT_TRUE(is_on_origin(dev, url)) << url;
  }
  for (const char* url : {"http://127.0.0.1:14200/", "http://127.0.0.1:1420.evil/", "http://127.0.0.1/",
                          "http://localhost:1420/", "https://127.0.0.1:1420/", "zelvo://localhost/"}) {
    EXPECT_FALSE(is_on_origin(dev, url)) << url;
  }
}

// With ZELVO_DEV_SERVER defined the page comes from the development origin and no start page is
// set; otherwise the start page must be among the embedded files.
TEST(Context, WindowAndIdentity) {
  AppContext c = build_context(embedded_page_files());
  EXPECT_EQ(c.product_name, "Zelvo");
  EXPECT_EQ(c.version, "0.4.8");
  EXPECT_EQ(c.identifier, "com.halvery.corvel");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Zelvo");
  EXPECT_EQ(c.window.width, 1280);
  EXPECT_EQ(c.window.height, 820);
  EXPECT_EQ(c.window.min_width, 900);
  EXPECT_EQ(c.window.min_height, 600);
  // background holds three colour components, checked in order.
  EXPECT_EQ(c.window.background[0], 22);
  EXPECT_EQ(c.window.background[1], 23);
  EXPECT_EQ(c.window.background[2], 25);
#ifdef ZELVO_DEV_SERVER
  EXPECT_EQ(c.page_origin, "http://127.0.0.1:1420");
  EXPECT_EQ(c.window.start_page, "");
#else
  EXPECT_EQ(c.page_origin, "zelvo://localhost");
  EXPECT_TRUE(c.pages.find("/" + c.window.start_page));
#endif
}

// The window icon is the product mark: transparent around it, opaque and in colour inside.
TEST(Context, WindowIconIsTheMarkAs32By32Rgba) {
  AppContext c = build_context(embedded_page_files());
  // 32 by 32 pixels at four bytes each, red, green, blue then alpha, gives 4096 bytes.
  ASSERT_EQ(c.window.icon.size(), 4096u);
  // Pixels are stored row by row, so pixel (x, y) starts at byte (y * 32 + x) * 4; for (16, 16)
  // that is 528 * 4 = 2112.
  auto pixel = [&](int x, int y) { return c.window.icon.subspan(static_cast<std::size_t>((y * 32 + x) * 4), 4); };
  EXPECT_EQ(pixel(0, 0)[3], 0);
  EXPECT_EQ(pixel(31, 31)[3], 0);
  EXPECT_EQ(pixel(16, 16)[3], 255);  // the large spark
  int opaque = 0, pink = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    auto p = pixel(i % 32, i / 32);
    opaque += p[3] == 255;
    // A pixel counts as pink when it is opaque, with red above 200 and blue below 160.
    pink += p[3] == 255 && p[0] > 200 && p[2] < 160;
  }
  // More than 300 opaque pixels of the 1024 rule out a mostly empty icon, and more than 100 pink
  // ones rule out one of another colour.
  EXPECT_GT(opaque, 300);
  EXPECT_GT(pink, 100);
}

// --- the facilities' arguments ---

const std::string kMessage = "plugin:dialog|message";

// buttons is the JSON text of the buttons argument, answers are the buttons' answers in order, and
// cancel is the answer given when the box is dismissed.
struct ButtonCase {
  const char* buttons;  // JSON, or null for absent
  std::vector<std::string> answers;
  const char* cancel;
};

// Absent buttons act as Ok, named choices give fixed answers and custom ones give their labels; in
// every case here the cancel answer is that of the last button.
TEST(MessageRequest, ButtonChoicesAndTheirCancelAnswer) {
  const ButtonCase cases[] = {
      {nullptr, {"Ok"}, "Ok"},
      {R"("Ok")", {"Ok"}, "Ok"},
      {R"("OkCancel")", {"Ok", "Cancel"}, "Cancel"},
      {R"("YesNo")", {"Yes", "No"}, "No"},
      {R"("YesNoCancel")", {"Yes", "No", "Cancel"}, "Cancel"},
      {R"({"OkCustom":"Got_it"})", {"Got_it"}, "Got_it"},
      {R"({"OkCancelCustom":["Move to Trash","Keep"]})", {"Move to Trash", "Keep"}, "Keep"},
      {R"({"YesNoCancelCustom":["Save","Discard","Back"]})", {"Save", "Discard", "Back"}, "Back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons ? c.buttons : "absent");
    Json args = {{"message", "Delete 3 items?"}};
    if (c.buttons) args["buttons"] = Json::parse(c.buttons);
    auto r = message_request(kMessage, args);
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> answers;
    for (const auto& b : r->buttons) answers.push_back(b.answer);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(r->cancel_answer, c.cancel);
  }
}

TEST(MessageRequest, TextsKindAndRefusals) {
  // Texts pass through as given, markup and ampersands included; the Ok button shows OK though its
  // answer is Ok.
  auto r = message_request(kMessage, {{"message", "<b>5 GB</b> & more"}, {"title", "<i>Trash</i>"}, {"kind", "warning"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "<b>5 GB</b> & more");
  EXPECT_EQ(r->title, "<i>Trash</i>");
  EXPECT_EQ(r->kind, MessageKind::warning);
  EXPECT_EQ(r->buttons[0].shown, "OK");

  // A null title or kind acts as absent: no title, and the info kind.
  r = message_request(kMessage, {{"message", "m"}, {"title", nullptr}, {"kind", nullptr}});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->title);
  EXPECT_EQ(r->kind, MessageKind::info);

  // Each refusal names the argument and the command, then the reason: a missing key, a wrong type
  // with its value, or an unknown variant with every allowed one.
  const std::pair<Json, const char*> bad[] = {
      {Json::object(), "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message "
                       "missing required key message"},
      {{{"message", 3}}, "invalid args `message` for command `plugin:dialog|message`: invalid type: integer `3`, "
                         "expected a string"},
      {{{"message", "m"}, {"kind", "fatal"}}, "invalid args `kind` for command `plugin:dialog|message`: unknown "
                                              "variant `fatal`, expected one of `info`, `warning`, `error`"},
  };
  for (const auto& [args, text] : bad) {
    auto failed = message_request(kMessage, args);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), text);
  }
  EXPECT_EQ(message_request(kMessage, {{"message", "m"}, {"buttons", "Maybe"}}).error(),
            "invalid args `buttons` for command `plugin:dialog|message`: unknown variant `Maybe`, expected one of "
            "`Ok`, `OkCancel`, `YesNo`, `YesNoCancel`, `OkCustom`, `OkCancelCustom`, `YesNoCancelCustom`");
  // Each fails at the buttons argument: an unknown name, a custom list of the wrong length, a
  // label of the wrong type, an array, and an object holding two choices.
  for (const char* buttons : {R"("Maybe")", R"({"OkCancelCustom":["only one"]})", R"({"OkCustom":1})", R"([])",
                              R"({"OkCustom":"a","YesNo":"b"})"}) {
    auto failed = message_request(kMessage, {{"message", "m"}, {"buttons", Json::parse(buttons)}});
    ASSERT_FALSE(failed) << buttons;
    EXPECT_TRUE(failed.error().starts_with("invalid args `buttons` for command `plugin:dialog|message`: "))
        << failed.error();
  }
}

// GTK lays a box out on the main thread, seconds for a text of millions: every text a box draws
// is cut, whoever sent it, and a button still answers the label it was given.
TEST(MessageRequest, TextsAreCutToWhatABoxLaysOutAtOnce) {
  // A cut text keeps one character less than its bound and ends with an ellipsis, so it has
  // exactly as many characters as the bound.
  const std::string ellipsis = "\u2026";
  const std::string long_label(1000, 'b');
  auto r = message_request(kMessage, {{"message", std::string(3000000, 'm')},
                                      {"title", std::string(3000000, 't')},
                                      {"buttons", {{"OkCancelCustom", {long_label, "Keep"}}}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, std::string(kMessageChars - 1, 'm') + ellipsis);
  EXPECT_EQ(r->title, std::string(kTitleChars - 1, 't') + ellipsis);
  EXPECT_EQ(r->buttons[0].shown, std::string(kButtonChars - 1, 'b') + ellipsis);
  // Only the shown label is cut; the answer keeps the full label.
  EXPECT_EQ(r->buttons[0].answer, long_label);
  EXPECT_EQ(r->buttons[1].shown, "Keep");
  EXPECT_EQ(r->cancel_answer, "Keep");

  // Counted in characters, cut between them; a text at the bound stays whole.
  std::string accents;
  // kMessageChars + 1 two-byte characters pass the bound by one; the kept part is kMessageChars -
  // 1 of them, 2 * (kMessageChars - 1) bytes, so the cut falls between characters.
  for (std::size_t i = 0; i < kMessageChars + 1; ++i) accents += "\u00e9";
  r = message_request(kMessage, {{"message", accents}, {"title", std::string(kTitleChars, 't')}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, accents.substr(0, 2 * (kMessageChars - 1)) + ellipsis);
  EXPECT_TRUE(is_valid_utf8(r->message));
  // A title of exactly kTitleChars characters is not cut.
  EXPECT_EQ(r->title, std::string(kTitleChars, 't'));
}

// A URL in scope is kept as given, and a null with counts as absent; any program named in with is
// refused, as are URLs out of scope and a missing url.
TEST(OpenUrlRequest, ScopeAndNoChosenProgram) {
  const std::string cmd = "plugin:opener|open_url";
  auto ok = open_url_request(cmd, {{"url", "https://example.com"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->url, "https://example.com");
  EXPECT_TRUE(open_url_request(cmd, {{"url", "mailto:a@b.c"}, {"with", nullptr}}));

  const std::pair<Json, const char*> refused[] = {
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "https://example.com"}, {"with", "/bin/sh"}}, "Not allowed to open url https://example.com with /bin/sh"},
      {Json::object(), "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url "
                       "missing required key url"},
  };
  for (const auto& [args, text] : refused) {
    auto r = open_url_request(cmd, args);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), text);
  }
}

// The facility's decoder for `command`: its refusal, or none when it accepted.
std::optional<std::string> refusal(const std::string& command, Json args) {
  // Maps a decoder's result to its error text, or nullopt when it decoded; any command not named
  // here goes to the open dialog decoder.
  const auto text = [](const auto& r) { return r ? std::nullopt : std::optional<std::string>(r.error()); };
  if (command == "plugin:opener|open_url") return text(open_url_request(command, std::move(args)));
  if (command == "plugin:dialog|message") return text(message_request(command, std::move(args)));
  return text(open_dialog_request(command, std::move(args)));
}

// Whatever reaches a decoder past the bridge's bound, none copies a value or writes it back as
// text (each would recurse once per level): a value 200,000 deep is refused like any mistyped one.
TEST(FacilityRequests, EveryDecoderRefusesADeepValueWithoutRecursing) {
  // expected is the end of the refusal text, which differs with what the key must hold.
  struct Case {
    const char* command;
    const char* key;
    Json others;  // the arguments beside it, so that decoding reaches the key
    const char* expected;
  } cases[] = {
      {"plugin:opener|open_url", "url", Json::object(), "a string"},
      {"plugin:opener|open_url", "with", {{"url", "https://example.com"}}, "a string"},
      {"plugin:dialog|message", "message", Json::object(), "a string"},
      {"plugin:dialog|message", "title", {{"message", "m"}}, "a string"},
      {"plugin:dialog|message", "kind", {{"message", "m"}}, "a string"},
      {"plugin:dialog|message", "buttons", {{"message", "m"}}, "a button choice"},
      {"plugin:dialog|open", "options", Json::object(), "struct OpenDialogOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    Json args = c.others;
    // The deep array replaces the key's value, and the refusal must say only that a sequence was
    // found, so nothing of the value is printed.
    args[c.key] = testing::deep_array(200000);
    EXPECT_EQ(refusal(c.command, std::move(args)), "invalid args `" + std::string(c.key) + "` for command `" +
                                                       c.command + "`: invalid type: sequence, expected " +
                                                       c.expected);
  }
  // Deep inside a value the decoder does not read: ignored, as every unknown key is.
  EXPECT_EQ(refusal(kMessage, {{"message", "m"}, {"extra", testing::deep_array(200000)}}), std::nullopt);
}

TEST(OpenDialogRequest, OptionsObject) {
  const std::string cmd = "plugin:dialog|open";
  // Options decode into booleans; with options absent, directory is false.
  auto r = open_dialog_request(cmd, {{"options", {{"directory", true}, {"multiple", false}, {"title", "x"}}}});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->directory);
  EXPECT_FALSE(r->multiple);
  r = open_dialog_request(cmd, Json::object());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->directory);
  auto bad = open_dialog_request(cmd, {{"options", {{"directory", "yes"}}}});
  ASSERT_FALSE(bad);
  // A wrong type inside options is refused under the options key, quoting the string it got.
  EXPECT_EQ(bad.error(), "invalid args `options` for command `plugin:dialog|open`: invalid type: string \"yes\", "
                         "expected a boolean");
  // Options that are not an object are refused too.
  EXPECT_FALSE(open_dialog_request(cmd, {{"options", 1}}));
}

}  // namespace
}  // namespace zelvo
