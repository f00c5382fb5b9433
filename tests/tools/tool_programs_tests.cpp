// The quoril-asm, quoril-dis and quoril-tone programs run end to end on files.
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the built command-line programs through the shell and checks their exit status, their
// messages and the files they write. Each test gets a fixture with its own scratch folder: write()
// puts the input there, run() starts a program, and read() fetches an output file or the captured
// stdout and stderr. Every run() overwrites those two captures, so a test has to read them before
// it starts the next program. The folder goes away with the fixture.
class tools_programs : public ::testing::Test {
protected:
    tools_programs()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("quoril-asm-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    ~tools_programs() override
    {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    void write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a program opens it.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed comparison in the test.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs a program of the build with `args`; stdout and stderr go to files.
    int run(const std::string& program, const std::string& args)
    {
        // The program and the two capture files are quoted here, but `args` reaches the shell as
        // it stands, so callers quote the paths they put in it.
        std::string command = "'" QUORIL_TOOLS_DIR "/" + program + "' " + args + " >'" + path("stdout") + "' 2>'" +
            path("stderr") + "'";
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code. Anything but a normal exit becomes
        // -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_dir;
};

// Goes source, object, listing, object, listing. The second object must equal the first byte for
// byte and the second listing the first, so neither program may lose anything the other needs.
TEST_F(tools_programs, AssembleListAndAssembleAgain)
{
    write("scene.qasm", ".entry $main@GLOBAL\n.function $main@GLOBAL\n    push.s \"やあ\"\n    sys.drop 0x6E83677A 1\n"
                        "    ret\n");
    ASSERT_EQ(run("quoril-asm", "'" + path("scene.qasm") + "'"), 0) << read("stderr");
    std::string object = read("scene.qro"); // the default output name
    ASSERT_GT(object.size(), 32u);
    EXPECT_EQ(object.substr(0, 16), std::string("QuorilObjV1.000\0", 16));

    ASSERT_EQ(run("quoril-dis", "'" + path("scene.qro") + "'"), 0) << read("stderr");
    std::string listing = read("stdout");
    EXPECT_NE(listing.find("push.s \"やあ\""), std::string::npos) << listing;
    write("listing.qasm", listing);
    ASSERT_EQ(run("quoril-asm", "'" + path("listing.qasm") + "' -o '" + path("again.qro") + "'"), 0) << read("stderr");
    EXPECT_EQ(read("again.qro"), object);

    ASSERT_EQ(run("quoril-dis", "'" + path("again.qro") + "' -o '" + path("again.qasm") + "'"), 0);
    EXPECT_EQ(read("again.qasm"), listing);
}

TEST_F(tools_programs, ScrambledWithAKeyFile)
{
    std::string key(1024, '\0');
    // Gives 1, 8, 15, 22 and so on, modulo 256. Neighbouring key bytes differ, so a key applied
    // from the wrong position would be noticed.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(i * 7 + 1);
    write("game.key", key);
    write("a.qasm", "    push.i 1\n    ret\n");
    ASSERT_EQ(run("quoril-asm", "'" + path("a.qasm") + "' --scrambled --key '" + path("game.key") + "'"), 0)
        << read("stderr");
    std::string object = read("a.qro");
    ASSERT_EQ(object.size(), 32u + 8);
    EXPECT_EQ(object.substr(0, 16), std::string("QuorilObjX1.000\0", 16));
    // push.i 1 is the opcode 00 08 with the 32-bit operand 01 00 00 00, and ret is 2B 08: 8 bytes
    // after the 32-byte header.
    const std::string plain("\x00\x08\x01\x00\x00\x00\x2B\x08", 8);
    // The key starts at the first code byte, not at the header: byte 0 is 0x00 ^ 0x01 = 0x01 and
    // byte 2 is 0x01 ^ 0x0F = 0x0E.
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(object[32 + i]), static_cast<uint8_t>(plain[i] ^ key[i])) << i;

    ASSERT_EQ(run("quoril-dis", "'" + path("a.qro") + "' --key '" + path("game.key") + "'"), 0);
    EXPECT_NE(read("stdout").find("    push.i 1"), std::string::npos) << read("stdout");
}

TEST_F(tools_programs, FailuresExitWithOneAndSayWhere)
{
    write("bad.qasm", "    ret\n    bogus 1\n");
    EXPECT_EQ(run("quoril-asm", "'" + path("bad.qasm") + "'"), 1);
    EXPECT_EQ(read("stderr"), path("bad.qasm") + ":2: unknown instruction 'bogus'\n");
    EXPECT_FALSE(fs::exists(path("bad.qro")));

    write("short.key", std::string(1000, 'k'));
    write("good.qasm", "    ret\n");
    // The source is valid here, so the exit status can only come from the 1000-byte key file.
    EXPECT_EQ(run("quoril-asm", "'" + path("good.qasm") + "' --key '" + path("short.key") + "'"), 1);
    EXPECT_NE(read("stderr").find("1024 bytes"), std::string::npos) << read("stderr");

    write("text.txt", "This is a text file and not a script object.\n");
    EXPECT_EQ(run("quoril-dis", "'" + path("text.txt") + "'"), 1);
    EXPECT_NE(read("stderr").find("not a script object"), std::string::npos) << read("stderr");

    EXPECT_EQ(run("quoril-dis", "'" + path("missing.qro") + "'"), 1);
    EXPECT_EQ(run("quoril-asm", ""), 1);
}

TEST_F(tools_programs, ToneHelpSucceedsAndWrongValuesSayWhatIsWrong)
{
    EXPECT_EQ(run("quoril-tone", "--help"), 0);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(read("stdout").rfind("usage: quoril-tone", 0), 0u) << read("stdout");
    EXPECT_NE(read("stdout").find("(default 44100)"), std::string::npos) << read("stdout");

    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--hz abc t.wav", "quoril-tone: --hz takes a frequency above 0, not 'abc'\n"},
        {"--seconds 0 t.wav", "quoril-tone: --seconds takes a length above 0 and at most 600, not '0'\n"},
        {"--amplitude 2 t.wav", "quoril-tone: --amplitude takes a number above 0 and at most 1, not '2'\n"},
        {"--rate 22050.5 t.wav", "quoril-tone: --rate takes a whole number from 1000 to 192000, not '22050.5'\n"},
        {"--channels 3 t.wav", "quoril-tone: --channels takes 1 or 2, not '3'\n"},
        {"t.wav --hz", "quoril-tone: --hz needs a value\n"},
        {"a.wav b.wav", "quoril-tone: one output file only, not also b.wav\n"},
    };
    for (const Case& k : cases) {
        // quoril-tone answers bad arguments with 2, unlike the assembler and the lister above,
        // which exit with 1.
        EXPECT_EQ(run("quoril-tone", k.args), 2) << k.args;
        EXPECT_EQ(read("stderr"), k.message) << k.args;
    }
    EXPECT_FALSE(fs::exists(path("t.wav")));
    EXPECT_EQ(run("quoril-tone", "--seconds 0.1 --channels 1 '" + path("t.wav") + "'"), 0) << read("stderr");
    EXPECT_EQ(read("t.wav").substr(0, 4), "RIFF");
}

} // namespace
