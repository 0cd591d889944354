/*
 * Drives CommandHandler with a table of test commands to check how calls are answered. dispatch
 * builds a Call through testing::Answers and hands it to the handler. A false return means the
 * name is not in the table and the reply is still pending, so the fixture rejects the call with
 * the not-found text itself. Quick commands answer inside the handler call. Async commands are
 * coroutines whose blocking work goes through on_blocking_pool, and their answers reach Answers in
 * completion order, where wait_for collects them. The file also checks that a Reply answers at
 * most once and checks the envelope wire form.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>

#include "commands/dispatch.hpp"
#include "support/answers.hpp"
#include "support/deep_json.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A table of test commands exercising each path through dispatch.
asio::awaitable<Answer> slow(Args args, SharedState&) {
  // Arguments are read in the coroutine before any pool work. A failed read is answered with the
  // ArgError text alone, without the table's failure prefix, as the reads_two test shows.
  auto ms = args.u32("ms");
  auto tag = args.text("tag");
  // Captures copies of ms and tag, since the work runs on a pool thread.
  auto work = [ms, tag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return tag;
  };
  auto done = co_await on_blocking_pool(work);
  co_return Answer::fulfil(done);
}

// Every call waits on the pool until all of them have arrived there: answers come only if the
// calls really run side by side.
constexpr int kSideBySide = 32;
// The statics are shared by every call. Each pool job counts itself in and waits up to 20 s until
// 32 have arrived, so a call answers true only if all 32 jobs were running at once.
asio::awaitable<Answer> gathers(Args, SharedState&) {
  static std::mutex m;
  static std::condition_variable cv;
  static int arrived = 0;
  auto work = [] {
    std::unique_lock lock(m);
    ++arrived;
    cv.notify_all();
    // With a predicate, wait_for returns the predicate's value when it stops waiting, which is
    // false on timeout.
    return cv.wait_for(lock, 20s, [] { return arrived >= kSideBySide; });
  };
  bool all_met = co_await on_blocking_pool(work);
  co_return Answer::fulfil(all_met);
}

// The first call's work ends only once the second call has been answered.
std::atomic<bool> second_answered{false};
// Polls second_answered every 5 ms, at most 2000 times, so the work ends after about 10 s even if
// the flag is never set.
asio::awaitable<Answer> waits_for_second(Args, SharedState&) {
  auto work = [] {
    for (int i = 0; i < 2000 && !second_answered; ++i) std::this_thread::sleep_for(5ms);
    return std::string("first-sent");
  };
  co_return Answer::fulfil(co_await on_blocking_pool(work));
}

// The exception thrown in the pool job comes back out of the co_await and is answered as the
// prefix plus what(): "Scan task failed: disk vanished".
asio::awaitable<Answer> throws_in_pool(Args, SharedState&) {
  auto work = []() -> int { throw std::runtime_error("disk vanished"); };
  co_await on_blocking_pool(work);
  co_return Answer::fulfil("unreachable");
}

// first is read before second, so a call missing first is refused for first even when second is
// also bad.
asio::awaitable<Answer> reads_two(Args args, SharedState&) {
  auto first = args.text("first");
  auto second = args.u32("second");
  co_return Answer::fulfil(first + std::to_string(second));
}

Answer quick_echo(const Args& args) { return Answer::fulfil(args.text("v")); }
Answer quick_fails(const Args&) { return Answer::reject("Could not do it"); }
// A quick command that throws gets its prefix as well: "Volume failed: no such volume".
Answer quick_throws(const Args&) { throw std::runtime_error("no such volume"); }
// A thrown value that is not a std::exception is answered as the prefix plus "unknown failure".
asio::awaitable<Answer> throws_anything(Args, SharedState&) {
  throw 42;
  co_return Answer::fulfil("unreachable");
}

// Each entry sets either quick or async. The prefix goes before the text of an exception the
// command throws.
const Command kTestTable[] = {
    {.name = "slow", .async = slow, .failure_prefix = "Slow task failed: "},
    {.name = "gathers", .async = gathers, .failure_prefix = "Gather failed: "},
    {.name = "waits_for_second", .async = waits_for_second, .failure_prefix = "Wait failed: "},
    {.name = "throws_in_pool", .async = throws_in_pool, .failure_prefix = "Scan task failed: "},
    {.name = "reads_two", .async = reads_two, .failure_prefix = "Reads failed: "},
    {.name = "quick_echo", .quick = quick_echo},
    {.name = "quick_fails", .quick = quick_fails},
    {.name = "quick_throws", .quick = quick_throws, .failure_prefix = "Volume failed: "},
    {.name = "throws_anything", .async = throws_anything, .failure_prefix = "Odd task failed: "},
};

class DispatchTest : public ::testing::Test {
 protected:
  // Declared before handler, so the state exists when the handler is built from it.
  SharedState state;
  CommandHandler handler{kTestTable, state};
  testing::Answers answers;

  bool dispatch(const std::string& name, Json args = Json::object()) {
    Call call = answers.call(name, std::move(args));
    bool taken = handler(call);
    if (!taken) {
      // The fixture answers unknown calls itself, so every dispatch yields exactly one answer to
      // wait for.
      EXPECT_TRUE(call.reply.pending()) << "an unknown call is given back unanswered";
      call.reply.reject(not_found_text(call.name));
    }
    return taken;
  }
};

TEST_F(DispatchTest, UnknownNamesAreGivenBackUnanswered) {
  // Names match exactly: a different case, a trailing space, the empty name and a plugin command
  // name are all unknown.
  for (const char* name : {"Quick_echo", "quick_echo ", "", "plugin:dialog|open"}) {
    EXPECT_FALSE(dispatch(name)) << name;
  }
  auto got = answers.wait_for(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].second.error, "Command Quick_echo not found");
  EXPECT_EQ(got[1].second.error, "Command quick_echo  not found");
  EXPECT_EQ(got[2].second.error, "Command  not found");
}

TEST_F(DispatchTest, QuickCommandsAnswerBeforeTheHandlerReturns) {
  EXPECT_TRUE(dispatch("quick_echo", {{"v", "hi"}, {"extra", 1}}));
  EXPECT_TRUE(dispatch("quick_fails"));
  EXPECT_TRUE(dispatch("quick_echo", Json::object()));
  // All three answers are counted before any wait, showing that quick commands answered
  // synchronously.
  ASSERT_EQ(answers.count(), 3u);
  auto got = answers.wait_for(3);
  EXPECT_TRUE(got[0].second.ok);
  EXPECT_EQ(got[0].second.value, "hi");
  EXPECT_EQ(got[1].second.error, "Could not do it");
  EXPECT_EQ(got[2].second.error,
            "invalid args `v` for command `quick_echo`: command quick_echo missing required key v");
}

TEST_F(DispatchTest, AsynchronousAnswersComeInCompletionOrder) {
  // This work cannot end until second_answered is set below, so the first answer has to be slow's.
  EXPECT_TRUE(dispatch("waits_for_second"));
  EXPECT_TRUE(dispatch("slow", {{"ms", 10}, {"tag", "second-sent"}}));
  // Checked at once, while both tasks are still running.
  EXPECT_EQ(answers.count(), 0u) << "the handler returns without waiting for tasks";
  // Waits for slow's answer before releasing the first call.
  answers.wait_for(1);
  second_answered = true;
  auto got = answers.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second.value, "second-sent");
  EXPECT_EQ(got[1].second.value, "first-sent");
}

TEST_F(DispatchTest, ManySlowCallsRunAtOnce) {
  // Blocking work must not hold the workers, nor queue behind other blocking work.
  for (int i = 0; i < kSideBySide; ++i) dispatch("gathers");
  auto got = answers.wait_for(kSideBySide);
  ASSERT_EQ(got.size(), static_cast<size_t>(kSideBySide));
  for (auto& [name, a] : got) EXPECT_EQ(a.value, true);
}

TEST_F(DispatchTest, ArgumentsAreReadInOrderAndTheFirstFailureAnswers) {
  // second is -1, but the answer names only the missing first.
  dispatch("reads_two", {{"second", -1}});
  dispatch("reads_two", {{"first", "a"}, {"second", 2.5}});
  dispatch("reads_two", {{"first", "a"}, {"second", 7}});
  auto got = answers.wait_for(3);
  ASSERT_EQ(got.size(), 3u);
  std::vector<std::string> texts;
  for (auto& [name, a] : got) texts.push_back(a.ok ? a.value.get<std::string>() : a.error);
  // Sorted because completion order between the three calls is not fixed.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "a7",
                       "invalid args `first` for command `reads_two`: command reads_two missing required key first",
                       "invalid args `second` for command `reads_two`: invalid type: floating point `2.5`, "
                       "expected u32"}));
}

TEST_F(DispatchTest, AnExceptionInTheWorkIsAnsweredOnceWithThePrefix) {
  dispatch("throws_in_pool");
  auto got = answers.wait_for(1);
  // Leaves time for a second answer to arrive if the failure were answered twice.
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_FALSE(got[0].second.ok);
  EXPECT_EQ(got[0].second.error, "Scan task failed: disk vanished");
}

TEST_F(DispatchTest, QuickAndAsynchronousFailuresAreAnsweredAlike) {
  EXPECT_TRUE(dispatch("quick_throws"));
  ASSERT_EQ(answers.count(), 1u) << "a quick command that throws is still answered at once";
  EXPECT_TRUE(dispatch("throws_anything"));
  auto got = answers.wait_for(2);
  EXPECT_EQ(got[0].second.error, "Volume failed: no such volume");
  // quick_throws is answered during its dispatch, so it is always first.
  EXPECT_EQ(got[1].second.error, "Odd task failed: unknown failure");
}

// Runs commands by name through CommandTableTest's call.
class DeepArguments : public testing::CommandTableTest {};

// Past the bridge's bound nothing recurses over a value either: every native command's argument,
// sent 200,000 deep, is refused like any mistyped one, before the command runs.
TEST_F(DeepArguments, EveryNativeArgumentRefusesADeepValue) {
  struct Case {
    const char* command;
    const char* key;
    // Supplies the arguments read before the one under test, so those reads succeed and the deep
    // value is the one refused.
    Json others;  // the arguments read before it
    const char* expected;
  } cases[] = {
      {"reveal_in_finder", "path", Json::object(), "a string"},
      {"scan_directory", "path", Json::object(), "a string"},
      {"delete_to_trash", "paths", Json::object(), "a string"},
      {"search_files", "query", Json::object(), "a string"},
      {"search_files", "scope", {{"query", "notes"}}, "a string"},
      {"scan_developer_junk", "root", Json::object(), "a string"},
      {"application_detail", "path", Json::object(), "a string"},
      {"application_icons", "paths", Json::object(), "a string"},
      {"uninstall_application", "appPath", Json::object(), "a string"},
      {"uninstall_application", "relatedPaths", {{"appPath", "/nowhere/X.app"}}, "a string"},
      {"process_energy", "force", Json::object(), "a boolean"},
      {"kill_process", "pid", Json::object(), "u32"},
      {"kill_process", "force", {{"pid", 1}}, "a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    Json args = c.others;
    args[c.key] = testing::deep_array(200000);
    Answer a = call(c.command, std::move(args));
    EXPECT_FALSE(a.ok);
    // The value is refused as a sequence at its outermost level, with the same text a shallow
    // mistyped value would get.
    EXPECT_EQ(a.error, "invalid args `" + std::string(c.key) + "` for command `" + c.command +
                           "`: invalid type: sequence, expected " + c.expected);
  }
}

// A Reply dropped unanswered rejects with "Command <name> ended without an answer", and any answer
// after the first is ignored.
TEST(Reply, DroppedUnansweredRejectsExactlyOnce) {
  testing::Answers answers;
  {
    Reply r = answers.reply_for("scan_directory");
    // Only moved answers, once, when the scope ends; this is got[0].
    Reply moved = std::move(r);  // the moved-from reply answers nothing
  }
  {
    Reply r = answers.reply_for("a");
    r.fulfil(1);
    // Only the fulfil arrives, as got[1].
    r.reject("ignored: already answered");
  }
  {
    Reply target = answers.reply_for("b");
    // Assigning over target drops b, which rejects at once; c rejects at scope end, so b comes
    // before c.
    target = answers.reply_for("c");  // replacing an unanswered reply drops it
  }
  auto got = answers.wait_for(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].second.error, "Command scan_directory ended without an answer");
  EXPECT_TRUE(got[1].second.ok);
  EXPECT_EQ(got[2].second.error, "Command b ended without an answer");
  EXPECT_EQ(got[3].second.error, "Command c ended without an answer");
}

TEST(Reply, AMovedFromReplyWithASmallSinkNeverAnswers) {
  // A sink small enough for std::function's inline buffer is the case where a moved-from
  // std::function may keep a copy.
  static int answered = 0;
  {
    // The counter is static, so the lambda captures nothing and stays small.
    Reply r("x", [](Answer) { ++answered; });
    Reply moved(std::move(r));
    moved.fulfil(1);
  }
  // Exactly one answer: r, once moved from, gave nothing when destroyed.
  EXPECT_EQ(answered, 1);
}

TEST(Envelope, WireForm) {
  EXPECT_EQ(envelope_text(Answer::fulfil(nullptr)), R"({"ok":true,"value":null})");
  // Object keys keep their insertion order in the text: b before a.
  EXPECT_EQ(envelope_text(Answer::fulfil({{"b", 1}, {"a", 2}})), R"({"ok":true,"value":{"b":1,"a":2}})");
  // The quote inside the error text is escaped in the envelope.
  EXPECT_EQ(envelope_text(Answer::reject("Path does not exist: /x\"y")),
            R"({"ok":false,"error":"Path does not exist: /x\"y"})");
}

}  // namespace
}  // namespace zelvo
