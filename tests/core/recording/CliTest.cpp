// korvalin-cli: new-config and info, run as a separate program. Its JSON is
// parsed here and its values compared with figures worked out by hand and
// with files written independently by tests/fuzz/corpus/make_corpus.py.
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <variant>

#include "RecordingFileHelpers.h"
#include "recording/ConfigurationFile.h"
#include "recording/StimulationData.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

// The tool is run from the path this macro gives, through the shell, so each test checks the built
// program itself and not the core library's functions.
const std::string kCli = KORVALIN_CLI;
// The corpus folder is reached from the fixtures folder by going one level up and into
// fuzz/corpus; the corpus test below lists this folder entry by entry.
const std::string kCorpus = std::string(KORVALIN_FIXTURES) + "/../fuzz/corpus";

// ----------------------------------------------------------- a small JSON reader

struct TValue;
using TObject = std::map<std::string, TValue>;
using TArray = std::vector<TValue>;
// The variant's first alternative is nullptr_t, so a default-built TValue counts as absent and
// Exists() returns false. Arrays and objects are held through shared_ptr, which lets TValue
// contain vectors and maps of itself and keeps copies cheap.
struct TValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<TArray>, std::shared_ptr<TObject>> V;
    bool IsObject() const { return std::holds_alternative<std::shared_ptr<TObject>>(V); }
    // A lookup on anything that is not an object, or of a key that is not there, returns a static
    // empty value instead of throwing. Chains such as v["subject"]["channels"][1]["rate"]
    // therefore always run, and a missing step shows up as a failed comparison.
    const TValue& operator[](const std::string& key) const {
        static const TValue missing;
        if (!IsObject()) return missing;
        const auto& o = *std::get<std::shared_ptr<TObject>>(V);
        const auto it = o.find(key);
        return it == o.end() ? missing : it->second;
    }
    // This index works like the key lookup: a non-array or an index past the end yields the shared
    // absent value.
    const TValue& operator[](std::size_t i) const {
        static const TValue missing;
        if (!std::holds_alternative<std::shared_ptr<TArray>>(V)) return missing;
        const auto& a = *std::get<std::shared_ptr<TArray>>(V);
        return i < a.size() ? a[i] : missing;
    }
    // Returns 0 for anything that is not an array, so a missing "events" list and an empty one
    // both compare equal to 0u.
    std::size_t Size() const {
        if (const auto* a = std::get_if<std::shared_ptr<TArray>>(&V)) return (*a)->size();
        return 0;
    }
    // A value that is not a number reads as -12345.678, which no tested figure equals, so a
    // missing or wrongly typed field fails its EXPECT_EQ instead of passing as 0.
    double Num() const { return std::holds_alternative<double>(V) ? std::get<double>(V) : -12345.678; }
    std::string Str() const { return std::holds_alternative<std::string>(V) ? std::get<std::string>(V) : "<none>"; }
    // True only for a JSON true; a missing key, a number or a string all read as false, which is
    // what the scoreByte check of a recording without one relies on.
    bool Bool() const { return std::holds_alternative<bool>(V) && std::get<bool>(V); }
    bool Exists() const { return !std::holds_alternative<std::nullptr_t>(V); }
};

// A recursive-descent reader over a borrowed string: S must outlive the reader, and P is the
// single cursor that every helper advances.
class TJsonReader {
public:
    explicit TJsonReader(const std::string& text) : S(text) {}
    // The whole text must be one value; false on any syntax fault.
    bool Parse(TValue& out) {
        // Parse succeeds only when one value is read and nothing but whitespace follows it. For
        // example, text holding two objects on one line is refused, which backs up the one-line
        // check in Info.
        if (!Value(out)) return false;
        Space();
        return P == S.size();
    }

private:
    void Space() {
        while (P < S.size() && std::isspace(static_cast<unsigned char>(S[P]))) ++P;
    }
    // Eat skips whitespace first, so separators and closing brackets may be surrounded by spaces.
    // Word does not skip, but Value has already skipped whitespace before it tries the literals.
    bool Eat(char c) {
        Space();
        if (P < S.size() && S[P] == c) {
            ++P;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        const std::string t(w);
        // compare with a length past the end compares only what is left, so "tru" at the end of
        // the text does not match "true".
        if (S.compare(P, t.size(), t) != 0) return false;
        P += t.size();
        return true;
    }
    // Encodes code points below 0x10000 in one to three UTF-8 bytes. For example, U+00FC gives
    // 0xC0|0x03 and 0x80|0x3C, the bytes C3 BC that the Latin-1 name test expects.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (P < S.size() && S[P] != '"') {
            if (S[P] == '\\') {
                if (++P >= S.size()) return false;
                const char e = S[P];
                if (e == 'u') {
                    if (P + 4 >= S.size()) return false;
                    AppendUtf8(out, static_cast<std::uint32_t>(std::stoul(S.substr(P + 1, 4), nullptr, 16)));
                    P += 4;
                } else {
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                }
                ++P;
            } else {
                out += S[P++];
            }
        }
        // A string that runs to the end of the text without a closing quote fails here, because
        // Eat finds nothing left.
        return Eat('"');
    }
    bool Value(TValue& out) {
        Space();
        if (P >= S.size()) return false;
        const char c = S[P];
        if (c == '{') {
            ++P;
            auto o = std::make_shared<TObject>();
            // An empty object is {} with optional whitespace inside. Otherwise the members are
            // read as key, colon, value for as long as a comma follows, and then the closing brace
            // is required.
            if (!Eat('}')) {
                do {
                    std::string k;
                    TValue v;
                    if (!String(k) || !Eat(':') || !Value(v)) return false;
                    // A key seen twice makes the whole parse fail, so the tool's output cannot
                    // pass with a field written twice.
                    if (o->count(k)) return false;  // keys are unique
                    (*o)[k] = v;
                } while (Eat(','));
                if (!Eat('}')) return false;
            }
            out.V = o;
            return true;
        }
        if (c == '[') {
            ++P;
            auto a = std::make_shared<TArray>();
            if (!Eat(']')) {
                do {
                    TValue v;
                    if (!Value(v)) return false;
                    a->push_back(v);
                } while (Eat(','));
                if (!Eat(']')) return false;
            }
            out.V = a;
            return true;
        }
        if (c == '"') {
            std::string s;
            if (!String(s)) return false;
            out.V = s;
            return true;
        }
        if (Word("true")) return out.V = true, true;
        if (Word("false")) return out.V = false, true;
        if (Word("null")) return out.V = nullptr, true;
        // Anything that is not an object, an array, a string or a literal is read with strtod from
        // the cursor. If strtod consumes no characters the text is no value, and otherwise P moves
        // by exactly as many characters as it read.
        const char* begin = S.c_str() + P;
        char* end = nullptr;
        const double d = std::strtod(begin, &end);
        if (end == begin) return false;
        P += static_cast<std::size_t>(end - begin);
        out.V = d;
        return true;
    }
    const std::string& S;
    std::size_t P = 0;
};

// JSON text must be UTF-8.
bool IsValidUtf8(const std::string& s) {
    // Each lead byte fixes the length of its sequence: below 0x80 one byte, C2 to DF two, E0 to EF
    // three, F0 to F4 four. Any other lead byte, such as a lone Latin-1 0xFC, gives n = 0 and is
    // refused.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                                                 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // The sequence must fit inside the string, and each byte after the lead must have the form
        // 10xxxxxx. For example, C3 BC passes because BC & C0 is 80.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// ---------------------------------------------------------- running the tool

struct TRun {
    // Exit stays -1 only on a TRun that RunCli has not filled in.
    int Exit = -1;
    std::string Out, Err;
};

// Wraps each argument in single quotes for the shell, and each embedded quote becomes '\'' (close,
// escaped quote, reopen). For example, a'b turns into 'a'\''b', so paths with spaces or quotes
// reach the tool unchanged.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TRun RunCli(const TTempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(kCli);
    for (const auto& a : args) command += " " + Quote(a);
    // Both streams go to files in the test's temporary folder. Since > truncates them, each run in
    // the same folder starts with empty files and no output from an earlier run mixes in.
    const std::string out = dir.Path("cli.out"), err = dir.Path("cli.err");
    command += " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    TRun r;
    // An exit by signal is mapped to 128 plus the signal number, the shell convention, so a crash
    // never looks like exit code 0.
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const TBytes o = ReadAll(out), e = ReadAll(err);
    r.Out.assign(o.begin(), o.end());
    r.Err.assign(e.begin(), e.end());
    return r;
}

// Runs `info` and parses its one JSON object.
TValue Info(const TTempDir& dir, const std::string& path) {
    // Info demands exit 0, an empty standard error, and output that is exactly one line ending in
    // a newline. The line must also be valid UTF-8 and parse to a JSON object.
    const TRun r = RunCli(dir, {"info", path});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(!r.Out.empty() && r.Out.back() == '\n');
    // The first newline must be the last character; for example, "{}\n{}\n" fails here even though
    // each line would parse.
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << "one line";
    EXPECT_TRUE(IsValidUtf8(r.Out)) << r.Out;
    // The checks above are EXPECTs, so v is returned even when parsing failed; the caller's
    // lookups then see absent values and fail on their own lines.
    TValue v;
    EXPECT_TRUE(TJsonReader(r.Out).Parse(v)) << r.Out;
    EXPECT_TRUE(v.IsObject()) << r.Out;
    return v;
}

// The two channels must be named EEG and EMG, carry the same word as their type, run at 128 Hz
// with data type 2, and sit on consecutive input ports starting at firstPort.
void ExpectEegEmg(const TValue& channels, int firstPort) {
    ASSERT_EQ(channels.Size(), 2u);
    const char* names[] = {"EEG", "EMG"};
    const double slopes[] = {5000, 2000};  // 500000 / 100 and 200000 / 100
    for (std::size_t c = 0; c < 2; ++c) {
        const TValue& ch = channels[c];
        EXPECT_EQ(ch["name"].Str(), names[c]);
        EXPECT_EQ(ch["type"].Str(), names[c]);
        EXPECT_EQ(ch["rate"].Num(), 128);
        EXPECT_EQ(ch["dataType"].Num(), 2);
        EXPECT_EQ(ch["inputPort"].Num(), firstPort + static_cast<int>(c));
        EXPECT_DOUBLE_EQ(ch["slope"].Num(), slopes[c]);
    }
}

// --------------------------------------------------------------- new-config

class CliNewConfig : public ::testing::TestWithParam<int> {};

TEST_P(CliNewConfig, WritesAConfigurationOfNSubjects) {
    const int n = GetParam();
    TTempDir dir;
    const std::string path = dir.Path("set-up.cfg");
    const TRun r = RunCli(dir, {"new-config", "--subjects", std::to_string(n), path});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // The file grows by the same amount per subject: 1224 + 1 * 2520 = 3744 bytes for one subject,
    // and 1224 + 32 * 2520 = 81864 for thirty-two.
    EXPECT_EQ(ReadAll(path).size(), 1224u + static_cast<std::size_t>(n) * (1496 + 2 * 512));

    const TValue v = Info(dir, path);
    EXPECT_EQ(v["kind"].Str(), "configuration");
    EXPECT_DOUBLE_EQ(v["version"].Num(), 2.2);
    EXPECT_EQ(v["subjectCount"].Num(), n);
    EXPECT_EQ(v["frequencyBase"].Num(), 1024);
    EXPECT_EQ(v["blockSeconds"].Num(), 1);
    ASSERT_EQ(v["subjects"].Size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TValue& s = v["subjects"][static_cast<std::size_t>(i)];
        EXPECT_EQ(s["fileName"].Str(), "Subject" + std::to_string(i + 1));
        EXPECT_EQ(s["subjectName"].Str(), "Subject" + std::to_string(i + 1));
        // Subject i gets ports 2i and 2i + 1, so subject 1 uses ports 0 and 1 and subject 32 uses
        // ports 62 and 63.
        ExpectEegEmg(s["channels"], 2 * i);
    }

    // The core reads the same file to the same figures.
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    ASSERT_TRUE(LoadConfiguration(path, config, subjects).Ok);
    // With 32 subjects the used channels reach 64 and the free count drops to 0, the edge that the
    // second parameter checks.
    EXPECT_EQ(config.UsedADChannels, 2 * n);
    EXPECT_EQ(config.FreeADChannels, 64 - 2 * n);
}

// 1 and 32 are the smallest and largest counts the tool accepts; the next test shows that 0 and 33
// are refused.
INSTANTIATE_TEST_SUITE_P(Counts, CliNewConfig, ::testing::Values(1, 32));

TEST(CliNewConfig, RefusesImpossibleSubjectCounts) {
    TTempDir dir;
    // The refused values cover both sides of the range, text, a trailing non-digit, an empty
    // argument and a number too large for 64 bits. Each must fail with a message, print nothing
    // and leave no file behind.
    for (const std::string n : {"0", "33", "x", "-1", "3x", "", "99999999999999999999"}) {
        const std::string path = dir.Path("set-up.cfg");
        const TRun r = RunCli(dir, {"new-config", "--subjects", n, path});
        EXPECT_NE(r.Exit, 0) << n;
        EXPECT_FALSE(r.Err.empty()) << n;
        EXPECT_EQ(r.Out, "") << n;
        EXPECT_FALSE(std::filesystem::exists(path)) << n;
    }
}

TEST(CliNewConfig, RefusesAMissingFolder) {
    TTempDir dir;
    const std::string path = dir.Path("missing/set-up.cfg");
    const TRun r = RunCli(dir, {"new-config", "--subjects", "2", path});
    EXPECT_NE(r.Exit, 0);
    // The message has to name the path the tool could not write, not just report a failure.
    EXPECT_NE(r.Err.find(path), std::string::npos) << r.Err;
}

TEST(CliUsage, UnknownCommandsAndMissingArgumentsAreRefused) {
    TTempDir dir;
    // The cases are: no command, an unknown command, info without a file, info with two files, and
    // new-config without an output path.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"info"}, {"info", "a.cfg", "b.cfg"}, {"new-config", "--subjects", "2"}}) {
        const TRun r = RunCli(dir, args);
        EXPECT_NE(r.Exit, 0);
        EXPECT_FALSE(r.Err.empty());
        EXPECT_EQ(r.Out, "");
    }
}

// -------------------------------------------------------------------- info

TEST(CliInfo, RecordingWrittenByTheCore) {
    TTempDir dir;
    // Three 10-second blocks and a partly written fourth.
    const std::string path = WriteRecording(dir, "Rat7.ODF", 3);
    TBytes b = ReadAll(path);
    // The 100 extra bytes make a fourth block that is not whole. They count in fileSize but not in
    // blockCount or the duration.
    b.insert(b.end(), 100, 0);
    WriteAll(path, b);

    const TValue v = Info(dir, path);
    EXPECT_EQ(v["kind"].Str(), "recording");
    EXPECT_DOUBLE_EQ(v["version"].Num(), 2.2);
    EXPECT_EQ(v["versionCode"].Num(), 2200);
    EXPECT_EQ(v["subjects"].Num(), 1);
    EXPECT_EQ(v["subject"]["fileName"].Str(), "Rat7");
    ExpectEegEmg(v["subject"]["channels"], 4);
    ASSERT_EQ(v["subject"]["digitalOutputs"].Size(), 1u);
    EXPECT_EQ(v["subject"]["digitalOutputs"][0]["name"].Str(), "Stim");
    EXPECT_EQ(v["blockSeconds"].Num(), 10);
    EXPECT_EQ(v["blockBytes"].Num(), 5130);
    EXPECT_EQ(v["headerSize"].Num(), 2648);
    // 1224 + 2648 + 3 * 5130 + 100 = 19362 bytes, while blockCount stays 3 and the duration 30 s.
    EXPECT_EQ(v["fileSize"].Num(), 1224 + 2648 + 3 * 5130 + 100);
    EXPECT_EQ(v["blockCount"].Num(), 3);
    EXPECT_EQ(v["durationSeconds"].Num(), 30);
    EXPECT_EQ(v["duration"]["days"].Num(), 0);
    EXPECT_EQ(v["duration"]["hours"].Num(), 0);
    EXPECT_EQ(v["duration"]["minutes"].Num(), 0);
    EXPECT_EQ(v["duration"]["seconds"].Num(), 30);
    EXPECT_FALSE(v["scoreByte"].Bool());
}

// Names of older set-ups may be in a single-byte code page (here Latin-1
// "Müller"); UTF-8 names pass unchanged; the output stays valid JSON.
TEST(CliInfo, NamesThatAreNotUtf8GiveValidJson) {
    TTempDir dir;
    const std::string path = WriteRecording(dir, "Rat7.ODF", 1);
    TBytes b = ReadAll(path);
    const std::string latin1 = "M\xfcller \"7\"", utf8 = "Gr\xc3\xbc\x6e \xe2\x82\xac\x01";
    // The 320 bytes from offset 1224 are zeroed first, so each name written after them ends in
    // zero bytes and nothing of the old names is left.
    std::fill(b.begin() + 1224, b.begin() + 1224 + 320, 0);
    std::copy(utf8.begin(), utf8.end(), b.begin() + 1224);          // FileName
    std::copy(latin1.begin(), latin1.end(), b.begin() + 1224 + 256);  // SubjectName
    WriteAll(path, b);
    const TValue v = Info(dir, path);
    // The lone byte 0xFC must come out as the two-byte UTF-8 form C3 BC, and the quote marks
    // around 7 must survive the JSON escaping.
    EXPECT_EQ(v["subject"]["subjectName"].Str(), "M\xc3\xbcller \"7\"");
    // The UTF-8 name, which holds a three-byte character and a control byte 0x01, must come back
    // byte for byte.
    EXPECT_EQ(v["subject"]["fileName"].Str(), utf8);
}

TEST(CliInfo, FilesWrittenIndependently) {
    TTempDir dir;
    {
        const TValue v = Info(dir, kCorpus + "/valid-1-subject.cfg");
        EXPECT_EQ(v["subjectCount"].Num(), 1);
        EXPECT_EQ(v["blockSeconds"].Num(), 10);
        ExpectEegEmg(v["subjects"][0]["channels"], 0);
        EXPECT_EQ(v["subjects"][0]["fileName"].Str(), "Subject1");
    }
    {
        // 1224 + 2648 + 4 x 513 + 3 bytes; one-second blocks.
        const TValue v = Info(dir, kCorpus + "/valid-stim-4-blocks.ODF");
        EXPECT_EQ(v["fileSize"].Num(), 5927);
        EXPECT_EQ(v["blockBytes"].Num(), 513);
        EXPECT_EQ(v["blockCount"].Num(), 4);
        EXPECT_EQ(v["duration"]["seconds"].Num(), 4);
        ExpectEegEmg(v["subject"]["channels"], 0);
        EXPECT_EQ(v["subject"]["fileName"].Str(), "Rat7");
    }
    {
        // Version 1.9: a score byte ends each block, no output heads.
        const TValue v = Info(dir, kCorpus + "/valid-v1.9-score-byte.ODF");
        EXPECT_DOUBLE_EQ(v["version"].Num(), 1.9);
        EXPECT_TRUE(v["scoreByte"].Bool());
        EXPECT_EQ(v["headerSize"].Num(), 2520);
        EXPECT_EQ(v["blockBytes"].Num(), 513);
        EXPECT_EQ(v["blockCount"].Num(), 4);
        EXPECT_FALSE(v["subject"]["digitalOutputs"].Exists());
    }
    {
        const TValue v = Info(dir, kCorpus + "/valid-5-events.EVE");
        EXPECT_EQ(v["kind"].Str(), "events");
        EXPECT_EQ(v["eventCount"].Num(), 5);
        EXPECT_EQ(v["onEvents"].Num(), 3);
        EXPECT_EQ(v["eventPairs"].Num(), 2);
        EXPECT_EQ(v["stimulationType"].Num(), 2);
        ASSERT_EQ(v["events"].Size(), 5u);
        // The third event (index 2) sits at second 95 and millisecond 95100; the fourth event's
        // state is 0, showing that off events are listed as well.
        EXPECT_EQ(v["events"][2]["second"].Num(), 95);
        EXPECT_EQ(v["events"][2]["millisecond"].Num(), 95100);
        EXPECT_EQ(v["events"][2]["state"].Num(), 1);
        EXPECT_EQ(v["events"][3]["state"].Num(), 0);
    }
    {
        const TValue v = Info(dir, kCorpus + "/valid-short-header.EVE");
        EXPECT_EQ(v["eventCount"].Num(), 0);
        EXPECT_EQ(v["events"].Size(), 0u);
    }
}

TEST(CliInfo, EventLogWrittenByTheCore) {
    TTempDir dir;
    const std::string path = dir.Path("Rat7.EVE");
    // The event file is written with the core's own writer in the order open, header, events,
    // close. The file is closed before info reads it.
    TStimulationData d;
    d.Header.StimulationType = 3;
    ASSERT_TRUE(d.OpenEventFile(path));
    ASSERT_TRUE(d.WriteHeader());
    for (int i = 0; i < 3; ++i) {
        d.CurrentEvent.Second = 10 * i;
        d.CurrentEvent.Millisecond = 10000 * i + 7;
        // i = 0, 1, 2 gives the states 1, 0, 1, so info must report 2 on events and 1 pair, and
        // the last event's millisecond 10000 * 2 + 7 = 20007.
        d.CurrentEvent.State = static_cast<std::uint8_t>(i % 2 == 0);
        ASSERT_TRUE(d.WriteEvent());
    }
    d.CloseEventFile();
    const TValue v = Info(dir, path);
    EXPECT_EQ(v["stimulationType"].Num(), 3);
    EXPECT_EQ(v["eventCount"].Num(), 3);
    EXPECT_EQ(v["onEvents"].Num(), 2);
    EXPECT_EQ(v["eventPairs"].Num(), 1);
    ASSERT_EQ(v["events"].Size(), 3u);
    EXPECT_EQ(v["events"][2]["millisecond"].Num(), 20007);
}

// A refused file: the reader's own message on standard error, nothing on
// standard output, a non-zero exit.
TEST(CliInfo, RefusedFilesGiveTheReadersMessage) {
    TTempDir dir;
    const TBytes cfg = ReadAll(WriteConfiguration(dir, "valid.cfg", 2));
    const TBytes odf = ReadAll(WriteRecording(dir, "valid.ODF", 1));
    struct TCase {
        std::string Name;
        TBytes Bytes;
    };
    std::vector<TCase> cases;
    cases.push_back({"cut.cfg", TBytes(cfg.begin(), cfg.begin() + 2000)});
    TBytes rate3 = cfg;
    // The configuration is valid except for the value the test calls rate3, written at offset 1224
    // + 1496 + 80.
    PutI32(rate3, 1224 + 1496 + 80, 3);
    cases.push_back({"rate3.cfg", rate3});
    TBytes subjects0 = odf;
    PutI32(subjects0, 288, 0);
    cases.push_back({"subjects0.ODF", subjects0});
    cases.push_back({"cut.ODF", TBytes(odf.begin(), odf.begin() + 1300)});

    for (const auto& c : cases) {
        const std::string path = dir.Path(c.Name);
        WriteAll(path, c.Bytes);
        std::string expected;
        // The expected text is taken from the core reader's own refusal of the same bytes, so the
        // test fixes no wording. It requires only that the tool passes that message through on
        // standard error.
        if (c.Name.ends_with(".cfg")) {
            TRecordingConfig config;
            std::vector<TFileConfig> subjects;
            const TResult r = LoadConfiguration(path, config, subjects);
            ASSERT_FALSE(r.Ok);
            expected = r.Message;
        } else {
            TRecordingConfig config;
            TFileConfig file;
            const TResult r = OpenRecording(path, config, file);
            ASSERT_FALSE(r.Ok);
            expected = r.Message;
        }
        const TRun run = RunCli(dir, {"info", path});
        EXPECT_NE(run.Exit, 0) << c.Name;
        EXPECT_EQ(run.Out, "") << c.Name;
        EXPECT_NE(run.Err.find(expected), std::string::npos) << c.Name << ": " << run.Err;
    }
}

TEST(CliInfo, MissingAndUnknownFilesAreRefused) {
    TTempDir dir;
    for (const std::string name : {"missing.cfg", "missing.ODF", "missing.EVE", "notes.txt"}) {
        const TRun r = RunCli(dir, {"info", dir.Path(name)});
        EXPECT_NE(r.Exit, 0) << name;
        EXPECT_FALSE(r.Err.empty()) << name;
        EXPECT_EQ(r.Out, "") << name;
    }
}

// Every file of the fuzz corpus: the malformed ones are refused with the
// reader's message; the others (valid seeds, inputs kept from campaigns)
// give one valid JSON object.
TEST(CliInfo, EveryCorpusFileIsDescribedOrRefused) {
    TTempDir dir;
    int refused = 0, described = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".py")) continue;
        if (name.ends_with(".ASC")) continue;  // score-criteria seeds: not a kind `info` describes
        // The file name decides what is expected: names without the prefixes valid-, new- or fuzz-
        // must be refused, valid- and new- files must be described, and fuzz- files may go either
        // way.
        const bool malformed = !name.starts_with("valid-") && !name.starts_with("new-") && !name.starts_with("fuzz-");
        const TRun r = RunCli(dir, {"info", entry.path().string()});
        if (malformed || r.Exit != 0) {
            // A valid- or new- file that the tool refuses fails here, because it is neither
            // malformed nor a fuzz- input.
            EXPECT_TRUE(malformed || name.starts_with("fuzz-")) << name << ": " << r.Err;
            EXPECT_NE(r.Exit, 0) << name;
            EXPECT_NE(r.Err.find("Damaged"), std::string::npos) << name << ": " << r.Err;
            EXPECT_EQ(r.Out, "") << name;
            ++refused;
        } else {
            EXPECT_TRUE(IsValidUtf8(r.Out)) << name;
            TValue v;
            EXPECT_TRUE(TJsonReader(r.Out).Parse(v) && v.IsObject()) << name << ": " << r.Out;
            EXPECT_EQ(r.Err, "") << name;
            ++described;
        }
    }
    // These minimum counts make the test fail if the corpus folder is empty or read wrongly,
    // instead of passing with nothing checked.
    EXPECT_GE(refused, 25);
    EXPECT_GE(described, 6);
}

// --------------------------------------------------------------- record

// The start a recording's header holds: date and second of the day.
std::pair<double, std::int64_t> HeaderStart(const std::string& path) {
    TRecordingConfig config;
    TFileConfig file;
    const TResult r = OpenRecording(path, config, file);
    EXPECT_TRUE(r.Ok) << r.Message;
    // StartTime is a fraction of a day, rounded to whole seconds; for example, 0.5 gives 43200.
    // StartDate is returned as the stored day count.
    return {file.Info.StartDate, std::llround(file.Info.StartTime * 86400.0)};
}

TEST(CliRecord, StampsTheStartOfTheSimulatedClock) {
    TTempDir dir;
    const std::string cfg = dir.Path("set-up.cfg");
    ASSERT_EQ(RunCli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    std::filesystem::create_directory(dir.Path("given"));
    // --start fixes the simulated clock, so both subjects' headers must carry exactly that date
    // and second.
    const TRun r = RunCli(dir, {"record", cfg, "--seconds", "20", "--out", dir.Path("given"), "--start",
                                "2026-03-07T21:15:00"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    for (const char* name : {"Subject1.ODF", "Subject2.ODF"}) {
        // 2026-03-07 is day 46088 (Python: (date(2026,3,7) - date(1899,12,30)).days); 21:15:00 is second 76500.
        const auto [date, second] = HeaderStart(dir.Path("given/") + name);
        EXPECT_EQ(date, 46088.0) << name;
        EXPECT_EQ(second, 76500) << name;
    }
    // Without --start the clock starts now.
    std::filesystem::create_directory(dir.Path("now"));
    // The time is taken before the run, and the header's second may differ from it by up to 5 s to
    // allow for start-up.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(RunCli(dir, {"record", cfg, "--seconds", "10", "--out", dir.Path("now")}).Exit, 0);
    std::tm local{};
    localtime_r(&before, &local);
    const auto [date, second] = HeaderStart(dir.Path("now/Subject1.ODF"));
    const std::int64_t expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // sys_days counts days from 1970-01-01, so the local calendar date becomes a day number, which
    // the constant on the next line shifts to the header's count.
    const auto day = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(local.tm_mday))));
    EXPECT_EQ(date, static_cast<double>(day.time_since_epoch().count() + 25569));  // 1970-01-01 is day 25569
    EXPECT_NEAR(static_cast<double>(second), static_cast<double>(expected), 5.0);
}

TEST(CliRecord, RefusesAStartThatIsNoDateAndTime) {
    TTempDir dir;
    const std::string cfg = dir.Path("set-up.cfg");
    ASSERT_EQ(RunCli(dir, {"new-config", "--subjects", "1", cfg}).Exit, 0);
    // The refused starts are: a 29 February in 2026, a 31 April, a one-digit month, a space
    // instead of T, hour 24, minute 60, a word, and an empty string. Each must end with exit code
    // 1 and the format message.
    for (const std::string start : {"2026-02-29T08:00:00", "2026-04-31T08:00:00", "2026-3-7T21:15:00",
                                    "2026-03-07 21:15:00", "2026-03-07T24:00:00", "2026-03-07T21:60:00", "now", ""}) {
        const TRun r = RunCli(dir, {"record", cfg, "--seconds", "10", "--out", dir.Path(""), "--start", start});
        EXPECT_EQ(r.Exit, 1) << start;
        EXPECT_NE(r.Err.find("--start needs a date and time as YYYY-MM-DDTHH:MM:SS"), std::string::npos) << start;
        // No recording may be created before the start is checked.
        EXPECT_FALSE(std::filesystem::exists(dir.Path("Subject1.ODF"))) << start;
    }
}

TEST(CliRecord, ASubjectStoppedByAFullDiskFailsTheRun) {
    TTempDir dir;
    const std::string cfg = dir.Path("set-up.cfg");
    ASSERT_EQ(RunCli(dir, {"new-config", "--subjects", "1", cfg}).Exit, 0);
    // Files may grow to 10 x 512 bytes: the head (3744) and two one-second blocks of 512 fit, the third does not.
    const std::string command = "trap '' XFSZ; ulimit -f 10; exec " + Quote(kCli) + " record " + Quote(cfg) +
                                " --seconds 20 --out " + Quote(dir.Path("")) + " >/dev/null 2>" +
                                Quote(dir.Path("err.txt"));
    // With SIGXFSZ ignored, a write past the ulimit fails with an error instead of killing the
    // tool, and exec makes the tool's own exit code the shell's. That is why the run must end by a
    // normal exit with code 1.
    const int status = std::system(("sh -c " + Quote(command)).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const TBytes err = ReadAll(dir.Path("err.txt"));
    const std::string text(err.begin(), err.end());
    EXPECT_NE(text.find("Cannot write data file"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject1.ODF: the recording was stopped by a failure"), std::string::npos) << text;
    // Every whole block written before is kept.
    EXPECT_EQ(ReadAll(dir.Path("Subject1.ODF")).size(), 3744u + 2 * 512);
}

}  // namespace

TEST(CliRecord, AnEarlierRecordingIsReplacedOnlyWithYes) {
    TTempDir dir;
    const std::string cfg = dir.Path("set-up.cfg");
    ASSERT_EQ(RunCli(dir, {"new-config", "--subjects", "2", cfg}).Exit, 0);
    const std::string out = dir.Path("rec");
    std::filesystem::create_directory(out);
    ASSERT_EQ(RunCli(dir, {"record", cfg, "--seconds", "60", "--out", out}).Exit, 0);
    std::map<std::string, TBytes> before;
    // Every file in the output folder is read into a map by path, so any change, addition or
    // removal shows up when the map is compared later.
    for (const auto& e : std::filesystem::directory_iterator(out)) before[e.path().string()] = ReadAll(e.path().string());
    ASSERT_EQ(before.size(), 11u);  // per subject ODF, truth, breathing, online, rotations; outputs.txt

    // Without --yes: both recordings named, exit 1, nothing touched.
    TRun r = RunCli(dir, {"record", cfg, "--seconds", "30", "--out", out});
    EXPECT_EQ(r.Exit, 1);
    // With both recordings present, the message uses the plural and lists them comma-separated in
    // subject order.
    EXPECT_NE(r.Err.find("The recordings " + out + "/Subject1.ODF, " + out + "/Subject2.ODF exist. Overwrite?"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("--yes"), std::string::npos) << r.Err;
    std::map<std::string, TBytes> after;
    for (const auto& e : std::filesystem::directory_iterator(out)) after[e.path().string()] = ReadAll(e.path().string());
    // The refusal must leave every file byte for byte as it was, including the files that are not
    // recordings.
    EXPECT_TRUE(after == before);

    // One of them is enough to refuse.
    std::filesystem::remove(out + "/Subject2.ODF");
    r = RunCli(dir, {"record", cfg, "--seconds", "30", "--out", out});
    EXPECT_EQ(r.Exit, 1);
    // With one recording left, the message uses the singular, and the missing subject's file is
    // not created by the refused run.
    EXPECT_NE(r.Err.find("The recording " + out + "/Subject1.ODF exists. Overwrite?"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadAll(out + "/Subject1.ODF"), before[out + "/Subject1.ODF"]);
    EXPECT_FALSE(std::filesystem::exists(out + "/Subject2.ODF"));

    // With --yes the run replaces them: 30 one-second blocks of 512 bytes.
    r = RunCli(dir, {"record", cfg, "--seconds", "30", "--out", out, "--yes"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // 3744 + 30 * 512 = 19104 bytes; the 60-second recording made earlier is gone, not appended
    // to.
    EXPECT_EQ(ReadAll(out + "/Subject1.ODF").size(), 3744u + 30 * 512);
}
