// Byte layouts of the persisted records, checked against the golden files and
// the layout table made by tests/fixtures/recording/make_fixtures.py.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "recording/ADChannelConfig.h"
#include "recording/AutoScore.h"
#include "recording/DigitalChannelConfigs.h"
#include "recording/FileConfig.h"
#include "recording/FileInfor.h"
#include "recording/RecordingConfig.h"
#include "recording/StimulationData.h"
#include "recording/TypeNameTable.h"

using namespace korvalin;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Fixture files sit in the recording folder under the KORVALIN_FIXTURES root, so both the golden
// images and the layout table are found through this one join.
std::string FixturePath(const std::string& name) { return std::string(KORVALIN_FIXTURES) + "/recording/" + name; }

// Reads a whole fixture as raw bytes; a missing file records a failure but does not stop the test,
// and the empty vector it then returns makes the later comparison fail too.
TBytes ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    // The braced argument is the default-constructed end-of-stream iterator, so the range runs to
    // the end of the file.
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Copies whatever EncodeRecord returns into a plain byte vector so records can be compared
// directly with fixture bytes.
template <class R>
TBytes Encoded(const R& r) {
    const auto image = EncodeRecord(r);
    return TBytes(image.begin(), image.end());
}

// ------------------------------------------------------------ layout table

struct TRow {
    std::string Record;
    // Size of the whole record, repeated on every row; ExpectValues and ExpectFieldTable read it
    // from the record's first row only.
    std::size_t Size = 0;
    std::string Field;  // "(reserved)" for bytes without a name
    // Byte offset of the field from the start of the record.
    std::size_t Offset = 0;
    std::string Type;
    // Expected value as text: a comma-separated list for numeric arrays, the string itself for
    // char fields, and possibly empty.
    std::string Value;
    bool Reserved() const { return Field == "(reserved)"; }
};

// A field type of the table: "int32", "char[16]", "uint8[3]", "float32[24]@32".
struct TType {
    // Width is the byte count of one element, Stride the distance between element starts, and Text
    // marks char arrays, which are read as NUL-terminated strings rather than per element.
    std::string Base;  // int32, int16, uint8, float32, double, char
    std::size_t Count = 1;
    std::size_t Stride = 0;
    std::size_t Width = 0;
    bool Text = false;
    bool Array = false;
    // Bytes from the first element's start to the last element's end: "float32[24]@32" gives 23 x
    // 32 + 4 = 740, "char[16]" gives 16, "int32" gives 0 x 4 + 4 = 4.
    std::size_t Size() const { return Text ? Count : (Count - 1) * Stride + Width; }
};

// Splits the type at '['; stoul reads the count from "24]@32" and stops at the ']'.
TType ParseType(const std::string& t) {
    static const std::map<std::string, std::size_t> widths = {
        {"int32", 4}, {"int16", 2}, {"uint8", 1}, {"float32", 4}, {"double", 8}};
    TType type;
    const auto bracket = t.find('[');
    type.Base = t.substr(0, bracket);
    if (bracket != std::string::npos) {
        type.Count = std::stoul(t.substr(bracket + 1));
        type.Text = type.Base == "char";
        type.Array = !type.Text;
    }
    // A char array has one-byte elements; any other base not in the widths map makes map::at throw
    // std::out_of_range.
    type.Width = type.Text ? 1 : widths.at(type.Base);
    const auto at = t.find('@');
    // Without an '@' suffix the elements are packed, so the stride equals the element width.
    type.Stride = at != std::string::npos ? std::stoul(t.substr(at + 1)) : type.Width;
    return type;
}

// The table is parsed once and kept in a function-local static shared by all tests.
const std::vector<TRow>& LayoutRows() {
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> out;
        std::ifstream in(FixturePath("layout.tsv"));
        std::string line;
        // The first line holds the column titles and is skipped.
        std::getline(in, line);  // column titles
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::stringstream ss(line);
            std::string cell;
            while (std::getline(ss, cell, '\t')) cells.push_back(cell);
            // getline drops a trailing empty cell, so a row whose value column is empty splits
            // into five cells and gets its empty value back here.
            if (cells.size() == 5) cells.emplace_back();  // empty text value
            // Blank or malformed lines are skipped silently; a record with no rows is caught later
            // by the empty-row assertions.
            if (cells.size() != 6) continue;
            out.push_back({cells[0], std::stoul(cells[1]), cells[2], std::stoul(cells[3]), cells[4], cells[5]});
        }
        return out;
    }();
    return rows;
}

// Keeps the table's row order; names such as "TADChannelHead/0" keep each channel type's rows
// apart.
std::vector<TRow> RowsOf(const std::string& record) {
    std::vector<TRow> out;
    for (const auto& r : LayoutRows())
        if (r.Record == record) out.push_back(r);
    return out;
}

// Numbers read from a byte image the plain way, independently of the codecs.
std::uint64_t Unsigned(const TBytes& b, std::size_t at, std::size_t width) {
    // Assembles a little-endian value: bytes 00 00 16 42 at width 4 give 0x42160000; b.at throws
    // if the field runs past the image.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(b.at(at + i)) << (8 * i);
    return v;
}

// Every supported type converts exactly to double, so EXPECT_EQ on the result compares the stored
// value exactly.
double Number(const TBytes& b, std::size_t at, const std::string& base) {
    // Narrowing to unsigned and then to signed restores the sign: bytes FF FF FF FF read as -1,
    // not 4294967295.
    if (base == "int32") return static_cast<std::int32_t>(static_cast<std::uint32_t>(Unsigned(b, at, 4)));
    if (base == "int16") return static_cast<std::int16_t>(static_cast<std::uint16_t>(Unsigned(b, at, 2)));
    if (base == "uint8") return b.at(at);
    if (base == "float32") return std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(b, at, 4)));
    if (base == "double") return std::bit_cast<double>(Unsigned(b, at, 8));
    // An unknown type is recorded as a failure, and the zero returned lets the caller go on
    // checking the other rows.
    ADD_FAILURE() << "unknown type " << base;
    return 0;
}

// Stops at the first NUL or after n bytes, so a field filled to its full length yields all n
// characters.
std::string Text(const TBytes& b, std::size_t at, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && b.at(at + i) != 0; ++i) s += static_cast<char>(b[at + i]);
    return s;
}

// A table value as the number the file holds (float32 values are rounded the way they were packed).
double Expected(const std::string& text, const std::string& base) {
    // Rounding through float matters: 0.1 as a double differs from 0.1f widened to double, so
    // comparing the unrounded text value would fail for float32 fields.
    const double v = std::strtod(text.c_str(), nullptr);
    return base == "float32" ? static_cast<double>(static_cast<float>(v)) : v;
}

// Splits a comma-separated array value; getline drops a trailing empty element.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string cell;
    while (std::getline(ss, cell, ',')) out.push_back(cell);
    return out;
}

// Every row's value is found at its offset with its type.
void ExpectValues(const TBytes& image, const std::string& record) {
    // Checks the default image of one record against its table rows.
    const auto rows = RowsOf(record);
    ASSERT_FALSE(rows.empty()) << record;
    // Image length must equal the tabled record size before any offset is read.
    ASSERT_EQ(image.size(), rows.front().Size) << record;
    for (const auto& row : rows) {
        SCOPED_TRACE(record + "." + row.Field + " at " + std::to_string(row.Offset));
        const TType t = ParseType(row.Type);
        if (t.Text) {
            EXPECT_EQ(Text(image, row.Offset, t.Count), row.Value);
        } else if (t.Array) {
            // An element count that differs from the type's count stops this check, since indexing
            // the values would go past the list.
            const auto values = Split(row.Value);
            ASSERT_EQ(values.size(), t.Count);
            for (std::size_t k = 0; k < t.Count; ++k)
                EXPECT_EQ(Number(image, row.Offset + k * t.Stride, t.Base), Expected(values[k], t.Base)) << "[" << k << "]";
        } else {
            EXPECT_EQ(Number(image, row.Offset, t.Base), Expected(row.Value, t.Base));
        }
    }
}

// The record's field table names every documented field at its offset with its
// size, and puts nothing anywhere but on documented fields or reserved rows.
template <class R>
void ExpectFieldTable(const std::string& record) {
    // Compares the record's own field descriptors (name, offset, size, stride) with the table in
    // both directions.
    const auto rows = RowsOf(record);
    ASSERT_FALSE(rows.empty()) << record;
    EXPECT_EQ(R::Size, rows.front().Size) << record;
    std::map<std::string, std::tuple<std::size_t, std::size_t, std::size_t>> ours;  // name -> offset, size, stride
    // The fold expression visits every descriptor in R::Fields(); a repeated name would overwrite
    // the earlier entry in the map.
    std::apply([&](const auto&... f) { ((ours[f.Name] = {f.Offset, f.Size(), f.Stride}), ...); }, R::Fields());
    for (const auto& row : rows) {
        if (row.Reserved()) continue;
        SCOPED_TRACE(record + "." + row.Field);
        const auto it = ours.find(row.Field);
        ASSERT_NE(it, ours.end()) << "field missing from the record's table";
        const TType t = ParseType(row.Type);
        EXPECT_EQ(std::get<0>(it->second), row.Offset);
        // The record's Size() must span like TType::Size, first element start to last element end,
        // including the gaps of a strided array.
        EXPECT_EQ(std::get<1>(it->second), t.Size());
        // Stride is only compared when the table gives one that differs from the element width.
        if (t.Array && t.Stride != t.Width) {
            EXPECT_EQ(std::get<2>(it->second), t.Stride);
        }
    }
    // Reverse check: each record field must match a row of the same name or a reserved row at the
    // same offset and size, so the record may expose reserved bytes as a named member.
    for (const auto& [name, where] : ours) {
        bool documented = false;
        for (const auto& row : rows)
            documented |= (row.Field == name || row.Reserved()) && row.Offset == std::get<0>(where) &&
                          ParseType(row.Type).Size() == std::get<1>(where);
        EXPECT_TRUE(documented) << record << ": field " << name << " lies on no documented field";
    }
}

// A value for each member that tells fields apart and shows a wrong type:
// signed integers negative, unsigned bytes above 127, floating values with a half.
double DistinctNumber(const std::string& base, std::size_t key) {
    // Bytes map to 128-227, always above 127, so a signed read would turn negative; floats get key
    // + 0.5; the rest get -key - 3, so key 4 gives -7.
    if (base == "uint8") return 128 + static_cast<double>(key % 100);
    if (base == "float32" || base == "double") return static_cast<double>(key) + 0.5;
    return -static_cast<double>(key) - 3;
}

// Picks a value by member type; unsigned types are tested before the general integral case so they
// take the byte pattern, and the final branch treats the member as an indexable array whose
// element k gets key + k.
template <class M>
void AssignDistinct(M& m, std::size_t key) {
    if constexpr (std::is_floating_point_v<M>) {
        m = static_cast<M>(DistinctNumber("double", key));
    } else if constexpr (std::is_unsigned_v<M>) {
        m = static_cast<M>(DistinctNumber("uint8", key));
    } else if constexpr (std::is_integral_v<M>) {
        m = static_cast<M>(DistinctNumber("int32", key));
    } else if constexpr (requires { M::Capacity; }) {
        m = "T" + std::to_string(key);
    } else {
        for (std::size_t k = 0; k < m.size(); ++k) AssignDistinct(m[k], key + k);
    }
}

// Distinct values put through the record's members land at the documented
// offsets with the documented types.
template <class R>
void ExpectDistinctValuesEncoded(const std::string& record) {
    // Each member is keyed by its own offset, so any two fields get different values and a field
    // encoded in the wrong place shows up as a wrong number.
    R r{};
    std::apply([&](const auto&... f) { (AssignDistinct(r.*(f.Pointer), f.Offset), ...); }, R::Fields());
    const TBytes image = Encoded(r);
    for (const auto& row : RowsOf(record)) {
        if (row.Reserved()) continue;
        SCOPED_TRACE(record + "." + row.Field);
        const TType t = ParseType(row.Type);
        if (t.Text) {
            // Text members were given "T" followed by their offset.
            EXPECT_EQ(Text(image, row.Offset, t.Count), "T" + std::to_string(row.Offset));
        } else {
            // The expected key is offset + k, not offset + k x stride, because AssignDistinct
            // gives array element k the key + k.
            for (std::size_t k = 0; k < t.Count; ++k)
                EXPECT_EQ(Number(image, row.Offset + k * t.Stride, t.Base), DistinctNumber(t.Base, row.Offset + k))
                    << "[" << k << "]";
        }
    }
}

// Every byte of an image survives a decode followed by an encode.
template <class R>
void ExpectImageSurvives(const char* record) {
    // Three images: a wrapping pattern i x 37 + 11 + seed (seed 0 starts 11, 48, 85), the same
    // shifted by 0x5A, and all bytes 0xFF; an exact round trip means reserved bytes are kept, not
    // rebuilt.
    for (unsigned seed : {0u, 0x5Au, 0xFFu}) {
        TBytes image(R::Size);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = seed == 0xFFu ? 0xFF : static_cast<std::uint8_t>(i * 37 + 11 + seed);
        R r{};
        DecodeRecord(image.data(), r);
        EXPECT_EQ(Encoded(r), image) << record << " pattern " << seed;
    }
}

// Starts from a default channel config and applies the type's defaults.
TADChannelConfig ChannelOfType(std::int32_t type) {
    TADChannelConfig c;
    SetChannelType(c, type);
    return c;
}

}  // namespace

// ------------------------------------------------------------------ tables

TEST(RecordLayout, FieldTablesMatchTheDocumentedLayouts) {
    // The channel head's field layout is checked against the type-0 rows only; the other type
    // variants are used for default values further down.
    ExpectFieldTable<TRecordingConfig>("TRecordingConfig");
    ExpectFieldTable<TFileInfor>("TFileInfor");
    ExpectFieldTable<TADChannelHead>("TADChannelHead/0");
    ExpectFieldTable<TDAChannelHead>("TDAChannelHead");
    ExpectFieldTable<TDIChannelHead>("TDIChannelHead");
    ExpectFieldTable<TDOChannelHead>("TDOChannelHead");
    ExpectFieldTable<TStimulation>("TStimulation");
    ExpectFieldTable<TStimulationEvent>("TStimulationEvent");
    ExpectFieldTable<TAutoScoreHead>("TAutoScoreHead");
    ExpectFieldTable<TAutoScoreStateHead>("TAutoScoreStateHead");
}

// Complements the field-table check: a member of the wrong width or sign reads back as a wrong
// number here.
TEST(RecordLayout, DistinctValuesLandAtTheirOffsetsWithTheirTypes) {
    ExpectDistinctValuesEncoded<TRecordingConfig>("TRecordingConfig");
    ExpectDistinctValuesEncoded<TFileInfor>("TFileInfor");
    ExpectDistinctValuesEncoded<TADChannelHead>("TADChannelHead/0");
    ExpectDistinctValuesEncoded<TDAChannelHead>("TDAChannelHead");
    ExpectDistinctValuesEncoded<TDIChannelHead>("TDIChannelHead");
    ExpectDistinctValuesEncoded<TDOChannelHead>("TDOChannelHead");
    ExpectDistinctValuesEncoded<TStimulation>("TStimulation");
    ExpectDistinctValuesEncoded<TStimulationEvent>("TStimulationEvent");
    ExpectDistinctValuesEncoded<TAutoScoreHead>("TAutoScoreHead");
    ExpectDistinctValuesEncoded<TAutoScoreStateHead>("TAutoScoreStateHead");
}

// Defaults of freshly built objects must equal the table's value column.
TEST(RecordLayout, NewRecordsHoldTheTabledValues) {
    TFileConfig subject;
    TAutoScore autoScore;
    ExpectValues(Encoded(TRecordingConfig{}), "TRecordingConfig");
    ExpectValues(Encoded(subject.Info), "TFileInfor");
    for (std::int32_t t = 0; t < kChannelTypeCount; ++t)
        ExpectValues(Encoded<TADChannelHead>(ChannelOfType(t)), "TADChannelHead/" + std::to_string(t));
    // The explicit head type makes the config argument convert to that head record before
    // encoding.
    ExpectValues(Encoded<TDAChannelHead>(TDAChannelConfig{}), "TDAChannelHead");
    ExpectValues(Encoded<TDIChannelHead>(TDIChannelConfig{}), "TDIChannelHead");
    ExpectValues(Encoded<TDOChannelHead>(TDOChannelConfig{}), "TDOChannelHead");
    ExpectValues(Encoded(TStimulation{}), "TStimulation");
    ExpectValues(Encoded(TStimulationEvent{}), "TStimulationEvent");
    ExpectValues(Encoded<TAutoScoreHead>(autoScore), "TAutoScoreHead");
    // The first state of a default auto-score object stands for the state record.
    ExpectValues(Encoded<TAutoScoreStateHead>(autoScore.States[0]), "TAutoScoreStateHead");
}

// -------------------------------------------------------- golden records

TEST(RecordLayout, NewRecordingConfigEqualsTheGoldenImage) {
    // Byte-for-byte equality also fixes the reserved bytes, which the value table does not cover.
    EXPECT_EQ(Encoded(TRecordingConfig{}), ReadFixture("recording_config_default.bin"));
}

// Golden image of a default stimulation record.
TEST(RecordLayout, NewStimulationRecordEqualsTheGoldenImage) {
    EXPECT_EQ(Encoded(TStimulation{}), ReadFixture("stimulation_default.bin"));
}

// The header is written through the file API, since that is how it reaches disk; the process id in
// the temporary name keeps parallel test runs apart.
TEST(RecordLayout, NewSubjectHeaderEqualsTheGoldenImage) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("korvalin-layout-" + std::to_string(::getpid()) + ".hdr");
    TFileConfig subject;
    {
        // The inner scope closes the file before it is read back.
        TBinaryFile out;
        ASSERT_TRUE(out.Open(path.string(), "wb"));
        ASSERT_TRUE(subject.WriteHeader(out));
        ASSERT_TRUE(out.Close());
    }
    std::ifstream in(path, std::ios::binary);
    const TBytes written(std::istreambuf_iterator<char>(in), {});
    // The temporary file is removed before the comparison, so a failing check leaves nothing
    // behind.
    std::filesystem::remove(path);
    EXPECT_EQ(written, ReadFixture("subject_header_default.bin"));
}

TEST(RecordLayout, ChannelHeadOfEachTypeEqualsTheGoldenImage) {
    // One golden image per channel type, named by the type code.
    for (std::int32_t t = 0; t < kChannelTypeCount; ++t)
        EXPECT_EQ(Encoded<TADChannelHead>(ChannelOfType(t)), ReadFixture("ad_head_type" + std::to_string(t) + ".bin"))
            << "channel type " << t;
}

// ------------------------------------------------------- reserved bytes

TEST(RecordLayout, EveryByteSurvivesDecodeThenEncode) {
    // Covers every record type, including the channel head, with the patterns above.
    ExpectImageSurvives<TRecordingConfig>("TRecordingConfig");
    ExpectImageSurvives<TFileInfor>("TFileInfor");
    ExpectImageSurvives<TADChannelHead>("TADChannelHead");
    ExpectImageSurvives<TDAChannelHead>("TDAChannelHead");
    ExpectImageSurvives<TDIChannelHead>("TDIChannelHead");
    ExpectImageSurvives<TDOChannelHead>("TDOChannelHead");
    ExpectImageSurvives<TStimulation>("TStimulation");
    ExpectImageSurvives<TStimulationEvent>("TStimulationEvent");
    ExpectImageSurvives<TAutoScoreHead>("TAutoScoreHead");
    ExpectImageSurvives<TAutoScoreStateHead>("TAutoScoreStateHead");
}

// SleepAllowance[0] at 756 and [23] at 1492 give a 32-byte stride (756 + 23 x 32 = 1492), and the
// last element ends exactly at the record end, 1496.
TEST(RecordLayout, LastSleepAllowanceTakesTheLastFourBytes) {
    TFileInfor info;
    // Baseline image to count which bytes the two assignments change.
    const TBytes zero = Encoded(info);
    info.SleepAllowance[23] = 37.5f;  // 0x42160000
    info.SleepAllowance[0] = -1.0f;   // 0xBF800000
    const TBytes image = Encoded(info);
    ASSERT_EQ(image.size(), 1496u);
    // Little-endian storage puts the high byte last.
    EXPECT_EQ(TBytes(image.begin() + 1492, image.end()), (TBytes{0x00, 0x00, 0x16, 0x42}));
    EXPECT_EQ(TBytes(image.begin() + 756, image.begin() + 760), (TBytes{0x00, 0x00, 0x80, 0xBF}));
    // Exactly four changed bytes also shows that writing one element touches no neighbouring
    // bytes.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < image.size(); ++i) changed += image[i] != zero[i];
    EXPECT_EQ(changed, 4u);  // 0x42160000 and 0xBF800000 have two non-zero bytes each
}

// ------------------------------------------------------------ vocabulary

TEST(RecordLayout, TypeNameTableTexts) {
    // Texts are compared verbatim, spelling included, and each must fit in 16 bytes.
    const std::vector<std::string> dataTypes = {"Bool", "8-bit integer", "16-bit integer", "32-bit integer",
                                                "64-bit integer", "8-bit unsigned", "16-bit unsiged",
                                                "32-bit unsigned", "64-bit unsigned", "32-bit float", "64bit double"};
    for (std::int32_t code = 0; code < 11; ++code) {
        EXPECT_EQ(TTypeNameTable::DataTypeName(code), dataTypes[code]) << code;
        EXPECT_LE(dataTypes[code].size(), 16u);
    }
    EXPECT_EQ(TTypeNameTable::DataTypeName(6), "16-bit unsiged");
    EXPECT_EQ(TTypeNameTable::DataTypeName(10), "64bit double");
    // A code past the last one yields an empty name.
    EXPECT_EQ(TTypeNameTable::DataTypeName(11), "");

    const std::vector<std::string> channelTypes = {"EEG", "EMG", "TMP", "ACT", "EOG",
                                                   "ECG", "BLP", "RSP", "ERP", "PZA"};
    // The record window's list holds one entry per type, with Id equal to its position, its code
    // as the short type name and an empty Name.
    const auto list = RecordWindowChannelTypes();
    for (std::int32_t id = 0; id < 10; ++id) {
        EXPECT_EQ(TTypeNameTable::ChannelTypeName(id), channelTypes[id]);
        EXPECT_EQ(list[id].Code, channelTypes[id]);
        EXPECT_EQ(list[id].Name, "");
        EXPECT_EQ(list[id].Id, id);
    }
    const std::vector<std::string> units = {"Vol", "Amp", "Ohm", "m", "gm", "L", "mmHg", "C"};
    for (std::int32_t id = 0; id < 8; ++id) EXPECT_EQ(TTypeNameTable::UnitName(id), units[id]);
    // Name lookup and id lookup must be inverse for all seven windows.
    const std::vector<std::string> windows = {"Blackman", "Hanning", "Gauss", "Hamming", "Rectangle", "Triangle", "None"};
    for (std::int32_t id = 0; id < 7; ++id) {
        EXPECT_EQ(TTypeNameTable::FFTWindowName(id), windows[id]);
        EXPECT_EQ(TTypeNameTable::FFTWindowId(windows[id]), id);
    }
}

// ------------------------------------------------------- channel types

TEST(RecordLayout, SetChannelTypeGivesTheDefaultsOfEachType) {
    // One row of expected defaults for a channel type.
    struct TCase {
        std::int32_t Type;
        const char* Name;
        const char* TypeName;
        std::int32_t DataType, Rate;
        double InLow, InHigh, OutHigh;
        const char* InputUnit;
        double ShowScale, Slope;
    };
    // Slope = OutHigh / (InHigh - InLow), worked out by hand.
    const TCase cases[] = {
        {0, "EEG", "EEG", 2, 128, 0, 100, 500000, "uV", 500, 5000},
        {1, "EMG", "EMG", 2, 128, 0, 100, 200000, "uV", 500, 2000},
        {2, "TMP", "TMP", 9, 1, 30, 42, 200000, "C", 5, 16666.666666666667},
        {3, "ACT", "ACT", 2, 4, 0, 100, 200000, "uV", 500, 2000},
        {4, "EOG", "EOG", 2, 128, 0, 100, 200000, "uV", 500, 2000},
        {5, "ECG", "ECG", 2, 1024, 0, 100, 200000, "uV", 2000, 2000},
        {6, "BLP", "BLP", 2, 32, 0, 500, 200000, "mmHg", 100, 400},
        {7, "RSP", "RSP", 2, 32, 0, 10, 20000, "mL", 10000, 2000},
        {8, "ERP", "ERP", 2, 1024, 0, 100, 500000, "uV", 1000, 5000},
        {9, "Piezo", "PZA", 2, 128, 0, 100, 20000, "uV", 10, 200},
    };
    // Each type's defaults are compared field by field; the settings after the table are shared by
    // every type except where the EEG test splits them.
    for (const auto& k : cases) {
        SCOPED_TRACE("channel type " + std::to_string(k.Type));
        const TADChannelConfig c = ChannelOfType(k.Type);
        EXPECT_EQ(c.ChannelType, k.Type);
        EXPECT_EQ(c.Name.Str(), k.Name);
        EXPECT_EQ(c.TypeName.Str(), k.TypeName);
        EXPECT_EQ(c.DataType, k.DataType);
        EXPECT_EQ(c.Rate, k.Rate);
        EXPECT_EQ(c.InLow, k.InLow);
        EXPECT_EQ(c.InHigh, k.InHigh);
        EXPECT_EQ(c.OutLow, 0.0);
        EXPECT_EQ(c.OutHigh, k.OutHigh);
        EXPECT_EQ(c.InputUnit.Str(), k.InputUnit);
        EXPECT_EQ(c.OutputUnit.Str(), "uV");
        EXPECT_EQ(c.ShowScale, k.ShowScale);
        // A tolerance is needed because TMP's slope is 200000 / (42 - 30) = 16666.666..., not
        // exact; EEG's is 500000 / 100 = 5000.
        EXPECT_NEAR(c.Slope, k.Slope, 1e-9);
        EXPECT_EQ(c.AIRange, 5000000);
        EXPECT_EQ(c.SaveFlag, 1);
        EXPECT_EQ(c.ShowChannel, 1);
        // Only EEG gets online analysis and spectrum defaults; the others get window code 6, the
        // "None" entry of the window list.
        const bool eeg = k.Type == ctEEG;
        EXPECT_EQ(c.OnlineAnalysis, eeg ? 1 : 0);
        EXPECT_EQ(c.SpectrumSelected, eeg ? 1 : 0);
        EXPECT_EQ(c.FFTWindow, eeg ? 1 : 6);
        EXPECT_EQ(c.FFTSize, eeg ? 256 : 0);
        EXPECT_EQ(c.FFTHigh, eeg ? 101 : 0);
        EXPECT_EQ(c.FFTHighBin, eeg ? 101 : 0);
        EXPECT_EQ(c.FFTShownBins, eeg ? 41 : 0);
    }
    // The edge cases by name.
    const auto tmp = ChannelOfType(ctTMP);
    // TMP stores 32-bit floats, type code 9, four bytes a sample, at one sample a second.
    EXPECT_EQ(tmp.DataType, kDataFloat32);
    EXPECT_EQ(tmp.SampleBytes(), 4);
    EXPECT_EQ(tmp.Rate, 1);
    EXPECT_NEAR(tmp.Slope, 16666.67, 0.005);
    const auto pza = ChannelOfType(ctPZA);
    // Piezo's name differs from its three-letter type code.
    EXPECT_EQ(pza.Name.Str(), "Piezo");
    EXPECT_EQ(pza.TypeName.Str(), "PZA");
}

// Shows which bytes of a decoded head SetChannelType rewrites and which it leaves as they were.
TEST(RecordLayout, SetChannelTypeClearsTheFlagBytesItOwnsAndKeepsTheRest) {
    TADChannelConfig c;
    TBytes image(TADChannelHead::Size);
    // Fills with 1-7 so no byte starts out zero and any cleared byte is visible.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(1 + i % 7);
    // Sets bytes 31, 47, 63 and 79 to zero so the four 16-byte texts from 16 to 79 each end in a
    // NUL.
    for (std::size_t i = 16; i < 80; i += 16) image[i + 15] = 0;  // texts keep a terminator
    DecodeRecord(image.data(), c.Head());
    // A non-zero count shows that setting a type resets it.
    c.OperationCount = 3;
    SetChannelType(c, ctEMG);
    const TBytes after = Encoded<TADChannelHead>(c);
    // Flag bytes 96-110 are cleared, except SaveFlag and ShowChannel, which are set to 1.
    for (std::size_t i : {96, 97, 98, 99, 100, 101, 102, 103, 106, 107, 108, 109, 110}) EXPECT_EQ(after[i], 0) << i;
    EXPECT_EQ(after[104], 1);  // SaveFlag
    EXPECT_EQ(after[105], 1);  // ShowChannel
    EXPECT_EQ(after[111], image[111]);  // CalibrationSkip is not the type's
    // The listed bytes (channel number, port and the reserved tail) keep their decoded values.
    EXPECT_EQ(c.OperationCount, 0);
    // Channel number, port and the reserved tail stay.
    for (std::size_t i : {0, 1, 4, 5, 84, 85, 152, 212, 256, 344, 511}) EXPECT_EQ(after[i], image[i]) << i;

    // A type code outside 0-9 keeps only the common settings.
    TADChannelConfig odd = ChannelOfType(ctEEG);
    // A code outside 0-9 is stored as given; the name, rate and data type stay from EEG, while the
    // analysis settings fall back to the common defaults.
    SetChannelType(odd, 12);
    EXPECT_EQ(odd.ChannelType, 12);
    EXPECT_EQ(odd.Name.Str(), "EEG");
    EXPECT_EQ(odd.Rate, 128);
    EXPECT_EQ(odd.FFTWindow, 6);
    EXPECT_EQ(odd.OnlineAnalysis, 0);
    EXPECT_EQ(odd.SpectrumSelected, 0);
    EXPECT_EQ(odd.DataType, 2);
}
