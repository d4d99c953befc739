/*
 * Builds project files in memory byte by byte and checks what CheckProjectFileLayout reports for
 * whole, cut and damaged ones. ProjectWriter appends each field and records its start and end, so
 * a test can work out which field a cut falls in and the exact message to expect. The order of
 * calls is the file's order: primary piece, secondary piece, strokes. Handwritten byte lists cover
 * string prefixes and lengths which the writer does not produce.
 */
#include "document/ProjectFileLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace project {
namespace {

using Bytes = std::vector<std::uint8_t>;

ProjectFileLayout Check(const Bytes& bytes)
{
    return CheckProjectFileLayout(bytes);
}

// Low byte first: 300 in two bytes becomes 0x2C, 0x01. Bits above `size` bytes are dropped, and
// `size` may be at most 8, since a shift by 64 is undefined.
void AppendLittleEndian(Bytes& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The archive's 8-bit string prefix as the application writes it.
Bytes NarrowPrefix(std::uint64_t length)
{
    Bytes bytes;
    // The first byte 0xFF announces a longer length, so one byte holds at most 254. In the 16-bit
    // length 0xFFFE marks a wide string and 0xFFFF a 32-bit length, so 65533 is the last to fit
    // there: 65534 is written as FF FF FF FE FF 00 00.
    if (length < 0xFF) {
        AppendLittleEndian(bytes, length, 1);
    } else if (length < 0xFFFE) {
        bytes.push_back(0xFF);
        AppendLittleEndian(bytes, length, 2);
    } else {
        bytes.push_back(0xFF);
        AppendLittleEndian(bytes, 0xFFFF, 2);
        AppendLittleEndian(bytes, length, 4);
    }
    return bytes;
}

// A project file written field by field, remembering where each field lies.
class ProjectWriter {
public:
    // Byte range from `start` up to but not including `end`, so one field's end is the next one's
    // start.
    struct Field {
        std::string name;
        std::size_t start;
        std::size_t end;
    };

    // The prefix and the number of text bytes are given separately and not compared, so the caller
    // must make them agree. A wide string of 3 characters needs 6 text bytes. Prefix and text are
    // recorded as one field.
    ProjectWriter& Piece(std::string_view side, const Bytes& pathPrefix, std::size_t pathBytes,
                         std::uint32_t markerCount)
    {
        Bytes path = pathPrefix;
        path.insert(path.end(), pathBytes, 'p');
        Add(std::string(side) + " image path", path);
        return Counted(std::string(side) + " marker", markerCount, 8);
    }

    ProjectWriter& Strokes(std::uint32_t count) { return Counted("peephole stroke", count, 21); }

    const Bytes& bytes() const { return data; }
    const std::vector<Field>& fields() const { return layout; }

private:
    ProjectWriter& Counted(const std::string& name, std::uint32_t count, std::size_t itemBytes)
    {
        Bytes countBytes;
        AppendLittleEndian(countBytes, count, 4);
        Add(name + " count", countBytes);
        Add(name + " list", Bytes(count * itemBytes, 0x41));
        return *this;
    }

    void Add(const std::string& name, const Bytes& bytes)
    {
        // An empty list gets no field: a cut after a zero count is then named after the next field
        // that has bytes.
        if (bytes.empty())
            return;
        // Recorded before the bytes are appended, while data.size() is still the field's start.
        layout.push_back({name, data.size(), data.size() + bytes.size()});
        data.insert(data.end(), bytes.begin(), bytes.end());
    }

    Bytes data;
    std::vector<Field> layout;
};

// The primary path has 27 characters and a one-byte prefix, the secondary 300 and a three-byte
// prefix, so cutting this file at every byte also cuts inside a longer prefix.
ProjectWriter RealProject(std::uint32_t markerPairs, std::uint32_t strokes)
{
    const std::string primary = "/home/me/photos/primary.jpg";
    ProjectWriter writer;
    writer.Piece("primary", NarrowPrefix(primary.size()), primary.size(), markerPairs)
        .Piece("secondary", NarrowPrefix(300), 300, markerPairs)
        .Strokes(strokes);
    return writer;
}

TEST(ProjectFileLayoutTest, EmptyProjectOfFourteenBytes)
{
    // Two empty paths of 1 byte, two marker counts and a stroke count of 4 bytes each: 2 + 12 =
    // 14. The parentheses matter, as Bytes{14, 0} would be a file of two bytes.
    const ProjectFileLayout layout = Check(Bytes(14, 0));
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.problem, "");
    EXPECT_EQ(layout.strokePiece, StrokePiece::Complete);
    EXPECT_EQ(layout.primaryMarkerCount, 0u);
    EXPECT_EQ(layout.secondaryMarkerCount, 0u);
    EXPECT_EQ(layout.strokeCount, 0u);
}

TEST(ProjectFileLayoutTest, ProjectWithMarkersAndStrokes)
{
    const ProjectFileLayout layout = Check(RealProject(5, 3).bytes());
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.strokePiece, StrokePiece::Complete);
    EXPECT_EQ(layout.primaryMarkerCount, 5u);
    EXPECT_EQ(layout.secondaryMarkerCount, 5u);
    EXPECT_EQ(layout.strokeCount, 3u);
}

TEST(ProjectFileLayoutTest, MarkerListsOfDifferentLengthsAreReportedAsTheyAre)
{
    ProjectWriter writer;
    // The prefix {0} is an empty path of a single byte. The counts 6 and 2 differ, so a swap or a
    // forced match would show.
    writer.Piece("primary", {0}, 0, 6).Piece("secondary", {0}, 0, 2).Strokes(0);
    const ProjectFileLayout layout = Check(writer.bytes());
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.primaryMarkerCount, 6u);
    EXPECT_EQ(layout.secondaryMarkerCount, 2u);
}

TEST(ProjectFileLayoutTest, BytesAfterTheStrokesAreIgnored)
{
    Bytes bytes = RealProject(4, 1).bytes();
    bytes.insert(bytes.end(), {1, 2, 3});
    const ProjectFileLayout layout = Check(bytes);
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.strokeCount, 1u);
}

struct TruncationCase {
    std::string name;
    std::uint32_t markerPairs;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of its default output for the struct.
void PrintTo(const TruncationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProjectTruncationTest : public testing::TestWithParam<TruncationCase> {};

// Cuts a real project short at every byte. A cut inside the marker pieces is always refused and
// named; a cut in the stroke piece is refused only when a merge (enough markers) would read it.
TEST_P(ProjectTruncationTest, EveryCutIsRefusedUnlessTheStrokesCannotBeNeeded)
{
    const ProjectWriter writer = RealProject(GetParam().markerPairs, 2);
    const bool strokesNeeded = GetParam().markerPairs >= MergePairsNeeded;
    const Bytes& full = writer.bytes();
    for (std::size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE("cut at byte " + std::to_string(size));
        // The copy is exactly as long as the cut file, so the bytes after the cut are not in the
        // buffer.
        const ProjectFileLayout layout = Check(Bytes(full.begin(), full.begin() + size));
        const auto& fields = writer.fields();
        std::size_t index = 0;
        // Finds the field holding the first missing byte. With the primary path in bytes 0 to 27,
        // a cut at 28 gives the marker count, which has not begun ("before"), and a cut at 30
        // gives the same field "inside". The search ends because `size` stays below the last
        // field's end.
        while (fields[index].end <= size)
            ++index;
        const auto& field = fields[index];
        const bool inStrokePiece = field.name.starts_with("peephole");
        const std::string problem = "the file ends " +
                                    std::string(size == field.start ? "before" : "inside") +
                                    " the " + field.name;
        if (!inStrokePiece) {
            EXPECT_FALSE(layout.readable);
            EXPECT_EQ(layout.problem, problem);
            // Holds even when the cut comes after the whole secondary path, in its markers: a
            // refused file gives no offset.
            EXPECT_EQ(layout.secondaryPathOffset, 0u) << "no secondary path to read ahead";
            continue;
        }
        // Absent means that not one byte of the stroke piece is there. Once the count has begun
        // the piece is Damaged, also when the cut falls exactly between the count and its list.
        EXPECT_EQ(layout.strokePiece,
                  size == field.start && field.name == "peephole stroke count" ? StrokePiece::Absent
                                                                               : StrokePiece::Damaged);
        EXPECT_EQ(layout.readable, !strokesNeeded);
        EXPECT_EQ(layout.problem, strokesNeeded ? problem : "");
        EXPECT_EQ(layout.primaryMarkerCount, GetParam().markerPairs);
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, ProjectTruncationTest,
                         testing::Values(TruncationCase{"MergeableFourPairs", 4},
                                         TruncationCase{"ThreePairsNeverMerged", 3},
                                         TruncationCase{"NoMarkers", 0}),
                         [](const auto& info) { return info.param.name; });

struct PathCase {
    std::string name;
    Bytes prefix;
    std::size_t textBytes;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArchiveStringTest : public testing::TestWithParam<PathCase> {};

TEST_P(ArchiveStringTest, WholePathIsAcceptedAndACutOneNamed)
{
    const PathCase& c = GetParam();
    ProjectWriter writer;
    writer.Piece("primary", c.prefix, c.textBytes, 4).Piece("secondary", {0}, 0, 4).Strokes(1);
    const ProjectFileLayout whole = Check(writer.bytes());
    EXPECT_TRUE(whole.readable);
    EXPECT_EQ(whole.strokeCount, 1u);
    // Fields 0 to 2 are the primary path, marker count and marker list. Index 3 is the secondary
    // path only because the four markers make that list non-empty.
    EXPECT_EQ(whole.secondaryPathOffset, writer.fields().at(3).start) << "right after the primary markers";

    const std::size_t pathEnd = writer.fields().front().end;
    // Each case has text, so dropping one byte cuts the text and leaves the prefix whole.
    const Bytes cut(writer.bytes().begin(), writer.bytes().begin() + pathEnd - 1);
    EXPECT_EQ(Check(cut).problem, "the file ends inside the primary image path");
}

// Each longer length follows an all-ones escape of the shorter one, low byte first: 0x70, 0x11,
// 0x01, 0x00 is 70000. FF FE FF marks a wide string, whose length then starts afresh and counts
// characters of two bytes. After that marker 0xFFFE is a plain length, with 131068 bytes of text.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ArchiveStringTest,
    testing::Values(PathCase{"OneByteLength", {5}, 5},
                    PathCase{"LongestOneByteLength", {0xFE}, 0xFE},
                    PathCase{"SixteenBitLength", {0xFF, 0x2C, 0x01}, 300},
                    PathCase{"ThirtyTwoBitLength", {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}, 70000},
                    PathCase{"SixtyFourBitLength",
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0}, 3},
                    PathCase{"WideOneByteLength", {0xFF, 0xFE, 0xFF, 3}, 6},
                    PathCase{"WideSixteenBitLength", {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, 600},
                    PathCase{"WideLengthOfFFFEIsALength",
                             {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}, 2 * 0xFFFE},
                    PathCase{"WideThirtyTwoBitLength",
                             {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 2 * 65536}),
    [](const auto& info) { return info.param.name; });

TEST(ArchiveStringTest, WriterPrefixesMatchTheReader)
{
    // The fixed bytes tie the writer to the format itself. The lengths below lie on both sides of
    // each change of form: 254 and 255, 65533 and 65534.
    EXPECT_EQ(NarrowPrefix(300), (Bytes{0xFF, 0x2C, 0x01}));
    for (const std::size_t length : {0u, 254u, 255u, 65533u, 65534u, 70000u}) {
        ProjectWriter writer;
        writer.Piece("primary", NarrowPrefix(length), length, 0).Piece("secondary", {0}, 0, 0).Strokes(0);
        EXPECT_TRUE(Check(writer.bytes()).readable) << "length " << length;
    }
}

struct DamageCase {
    std::string name;
    Bytes bytes;
    std::string problem;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedProjectTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedProjectTest, RefusedWithTheDamagedFieldNamed)
{
    const ProjectFileLayout layout = Check(GetParam().bytes);
    EXPECT_FALSE(layout.readable);
    EXPECT_EQ(layout.problem, GetParam().problem);
}

// In the parts, braces list the bytes themselves while Bytes(32, 0) is 32 zeros.
Bytes Concatenated(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const Bytes kFourMarkers = Concatenated({{4, 0, 0, 0}, Bytes(32, 0)});

// Lengths must be compared with the bytes left, without wrapping. 0xFFFFFFFF markers of 8 bytes
// would wrap in 32 bits, and the wide length cannot be doubled and added to an offset in 64 bits.
// The message says "inside" if at least one byte of the field is there, otherwise "before". The 20
// bytes after the huge stroke count are one short of a single stroke.
INSTANTIATE_TEST_SUITE_P(
    HugeLengthsInTinyFiles, DamagedProjectTest,
    testing::Values(
        DamageCase{"EmptyFile", {}, "the file ends before the primary image path"},
        DamageCase{"HugeMarkerCount", {0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
                   "the file ends inside the primary marker list"},
        DamageCase{"HugeSecondaryMarkerCount",
                   Concatenated({{0}, kFourMarkers, {0, 0xFF, 0xFF, 0xFF, 0xFF}}),
                   "the file ends before the secondary marker list"},
        DamageCase{"HugeStrokeCountWhenMergeable",
                   Concatenated({{0}, kFourMarkers, {0}, kFourMarkers, {0xFF, 0xFF, 0xFF, 0xFF}, Bytes(20, 0)}),
                   "the file ends inside the peephole stroke list"},
        DamageCase{"HugestNarrowLength",
                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0},
                   "the file ends inside the primary image path"},
        DamageCase{"WideLengthWhoseByteCountOverflows",
                   {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0x7F, 0},
                   "the file ends inside the primary image path"},
        DamageCase{"SecondaryPathCut", Concatenated({{0, 0, 0, 0, 0}, {0xFF, 0x2C, 0x01}, Bytes(299, 'p')}),
                   "the file ends inside the secondary image path"},
        DamageCase{"MarkerCountCut", {0, 4, 0}, "the file ends inside the primary marker count"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace project
