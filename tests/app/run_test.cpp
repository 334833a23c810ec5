/*
 * Runs the program from launch to exit inside the test process and checks the exit status, the
 * diagnostics text and the calls the shell received. A ProgramRun holds the home folder, key ring,
 * shell and diagnostics stream, and the launcher and services it hands to run() point at those
 * same objects. A test therefore arranges a failure on them, or replaces a launcher function,
 * before calling run(), and inspects them afterwards.
 */
#include "app/run.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database_key.hpp"
#include "app/memory_key_ring.hpp"
#include "program/registrations.hpp"
#include "support/answer_probe.hpp"
#include "support/recording_shell.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora {
namespace {

// Reads the stack size of the calling thread, so it has to be called on the thread being measured.
// pthread_getattr_np initialises the attributes, which is why they are destroyed before returning.
std::size_t current_stack_size() {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// One run of the program on test doubles.
struct ProgramRun {
    AppServices services() {
        AppServices s;
        // The key ring is shared, not made afresh, so an entry or a failure arranged on the
        // ProgramRun is what the program meets.
        s.key_ring = key_ring;
        s.sleeper = std::make_shared<testing::VirtualSleeper>();
        // HOME is the temporary folder, so the program's files land there and the database test
        // can plant its file below it.
        s.environment = std::make_shared<FixedEnvironment>(
            std::map<std::string, std::string>{{"HOME", home.path().string()}});
        s.commands = all_command_handlers();
        s.runtime_threads = 2;
        return s;
    }

    // The shell function captures this and reads the member when called, so a launcher must not
    // outlive its ProgramRun.
    Launcher launcher() {
        return Launcher{[] { return std::make_shared<testing::FixedConfiguration>(); },
                        [this](const std::shared_ptr<const AppConfiguration>&) { return shell; }};
    }

    int run_program() { return run(launcher(), services(), diagnostics); }

    testing::TempDir home;
    std::shared_ptr<MemoryKeyRing> key_ring = std::make_shared<MemoryKeyRing>();
    std::shared_ptr<testing::RecordingShell> shell = std::make_shared<testing::RecordingShell>();
    std::ostringstream diagnostics;
};

TEST(Run, BuildsTheConfigurationOnAThreadWithAnEightMebibyteStack) {
    ProgramRun p;
    std::size_t stack_size = 0;
    auto l = p.launcher();
    // The measurement is taken inside the function that makes the configuration, because the size
    // wanted is that of the thread run() calls it on, not of the test's thread.
    l.generate_context = [&] {
        stack_size = current_stack_size();
        return std::make_shared<testing::FixedConfiguration>();
    };
    EXPECT_EQ(run(l, p.services(), p.diagnostics), 0) << p.diagnostics.str();
    EXPECT_GE(stack_size, 8u * 1024 * 1024);
}

TEST(Run, ServesCommandsOnceSetupHasRun) {
    ProgramRun p;
    testing::AnswerProbe probe;
    // The two names differ in one capital letter: the first is served, the second is answered as
    // unknown, so command names are matched by case and a wrong one still gets an answer.
    p.shell->while_running([&] {
        p.shell->dispatch(probe.invocation("get_identity"));
        p.shell->dispatch(probe.invocation("get_Identity"));
    });
    EXPECT_EQ(p.run_program(), 0) << p.diagnostics.str();
    EXPECT_EQ(p.shell->window_calls().front(), "show main");
    // An assertion that ends the test, since the next lines index the first answer.
    ASSERT_EQ(probe.answers(0).size(), 1u);
    EXPECT_TRUE(probe.answers(0)[0].resolved);
    EXPECT_EQ(probe.answers(0)[0].value["has_identity"], false);
    EXPECT_EQ(probe.answers(1)[0].value, "Command get_Identity not found");
    EXPECT_TRUE(p.diagnostics.str().empty());
}

TEST(Run, EachStartUpFailureEndsWithItsText) {
    struct Case {
        const char* what;
        std::function<void(ProgramRun&, Launcher&)> arrange;
        std::string text;
    };
    const Case cases[] = {
        {"configuration",
         [](ProgramRun&, Launcher& l) {
             // The return type is spelled out because a lambda that only throws would otherwise
             // return void and not fit the launcher's function type.
             l.generate_context = []() -> std::shared_ptr<const AppConfiguration> {
                 throw Error("bad permission set");
             };
         },
         "Cannot build the application configuration: bad permission set\n"},
        {"application",
         [](ProgramRun&, Launcher& l) {
             l.build_shell =
                 [](const std::shared_ptr<const AppConfiguration>&) -> std::shared_ptr<Shell> {
                 throw Error("cannot open display");
             };
         },
         "error while running Lumora: cannot open display\n"},
        {"windows",
         [](ProgramRun& t, Launcher&) { t.shell->fail_window_creation("no window main"); },
         "Failed to setup app: no window main\n"},
        {"key ring",
         [](ProgramRun& t, Launcher&) { t.key_ring->fail_reads("the key ring is locked"); },
         "Failed to setup app: Cannot read the database key from the key ring: the key ring is "
         "locked\n"},
        {"database",
         [](ProgramRun& t, Launcher&) {
             // With a 64-character key already stored, start-up gets past the key and fails on the
             // file, whose 4096 bytes of x are no database.
             t.key_ring->store(database_key_service, database_key_user, std::string(64, 'b'));
             std::filesystem::create_directories(t.home.path() /
                                                 ".local/share/app.lumora.messenger");
             std::ofstream(t.home.path() / ".local/share/app.lumora.messenger/lumoramsg.db")
                 << std::string(4096, 'x');
         },
         "Cannot open database: file is not a database\n"},
    };
    for (const auto& c : cases) {
        // Each case gets its own home, key ring and stream, so the text compared, line end
        // included, is that of one failure alone.
        ProgramRun p;
        auto l = p.launcher();
        c.arrange(p, l);
        EXPECT_EQ(run(l, p.services(), p.diagnostics), startup_failure_status) << c.what;
        EXPECT_EQ(p.diagnostics.str(), c.text) << c.what;
    }
}

// Started from the menu there is no terminal: a setup that fails says so in a
// dialog, with what is wrong and that nothing was changed.
TEST(Run, AFailedSetupIsShownInADialog) {
    // One failure arises while reading the key, the other while opening the database; they are
    // reported with different opening words but must both reach the dialog.
    const std::function<void(ProgramRun&)> failures[] = {
        [](ProgramRun& t) { t.key_ring->fail_reads("the key ring is locked"); },
        [](ProgramRun& t) {
            t.key_ring->store(database_key_service, database_key_user, std::string(64, 'b'));
            std::filesystem::create_directories(t.home.path() /
                                                ".local/share/app.lumora.messenger");
            std::ofstream(t.home.path() / ".local/share/app.lumora.messenger/lumoramsg.db")
                << std::string(4096, 'x');
        },
    };
    for (const auto& arrange : failures) {
        ProgramRun p;
        arrange(p);
        EXPECT_EQ(p.run_program(), startup_failure_status);
        // The dialog's expected text is built from the diagnostics, which ties the two reports to
        // the same message.
        std::string failure = p.diagnostics.str();
        failure.pop_back();  // its line end
        EXPECT_EQ(p.shell->startup_failures(), std::vector{startup_failure_text(failure)});
        EXPECT_NE(startup_failure_text(failure).find("Ничего не изменено"), std::string::npos);
    }
    // The counterpart: a start that succeeds leaves no dialog behind.
    ProgramRun started;
    EXPECT_EQ(started.run_program(), 0);
    EXPECT_TRUE(started.shell->startup_failures().empty());
}

}  // namespace
}  // namespace lumora
