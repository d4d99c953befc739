/*
 * Walks a project's bytes once from the front, skipping over the contents, to learn whether each
 * piece is whole. The checks share one ByteCursor and each moves it past its own field, so their
 * call order is the order of the fields in the file. The first field that does not fit ends its
 * piece and supplies the problem text. Damage in either marker piece ends the whole check, while
 * the stroke piece can be missing or cut short when there are too few markers to need it.
 */
#include "document/ProjectFileLayout.h"

#include "platform/framework/ArchiveStringLength.h"

#include <string_view>

namespace project {

namespace {

constexpr std::uint64_t MarkerBytes = 8;
constexpr std::uint64_t StrokeBytes = 21;

// Does not own the bytes, which must outlive it. The position never passes the end, so Remaining
// cannot wrap below zero.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    bool AtEnd() const { return position == bytes.size(); }
    std::size_t Position() const { return position; }

    // A little-endian unsigned value of size bytes; false (and nothing consumed) past the end.
    bool ReadUnsigned(std::size_t size, std::uint64_t& value)
    {
        if (size > Remaining())
            return false;
        value = 0;
        // Lowest byte first: the bytes 44 and 1 give 44 + 256 = 300. Size must be at most 8, or
        // the shift would exceed the value's width.
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(bytes[position + i]) << (8 * i);
        position += size;
        return true;
    }

    // Skips count items of itemSize bytes; false (and nothing consumed) past the end. Divides
    // instead of multiplying, so no count from the file can overflow.
    bool Skip(std::uint64_t count, std::uint64_t itemSize)
    {
        // itemSize must not be zero. With 20 bytes left and items of 8, 20 / 8 = 2, so a count of
        // 3 is refused; a count of 0 passes even at the end.
        if (count > Remaining() / itemSize)
            return false;
        position += static_cast<std::size_t>(count * itemSize);
        return true;
    }

private:
    std::uint64_t Remaining() const { return bytes.size() - position; }

    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

bool SkipArchiveString(ByteCursor& cursor)
{
    const auto prefix = fw::ReadArchiveStringLength(
        [&cursor](std::size_t size, std::uint64_t& value) { return cursor.ReadUnsigned(size, value); });
    // The length counts characters, and wide ones take two bytes each. If the skip fails, the
    // prefix stays consumed.
    return prefix && cursor.Skip(prefix->length, prefix->wide ? 2 : 1);
}

bool ReadCount(ByteCursor& cursor, std::uint32_t& count)
{
    std::uint64_t value = 0;
    if (!cursor.ReadUnsigned(4, value))
        return false;
    count = static_cast<std::uint32_t>(value);
    return true;
}

// Checks one field; on failure says where the file ends: before the field or inside it.
template <typename Check>
bool CheckField(ByteCursor& cursor, std::string_view field, std::string& problem, Check check)
{
    // Noted before the check runs, because the check itself moves the cursor.
    const bool started = !cursor.AtEnd();
    if (check())
        return true;
    problem = std::string("the file ends ") + (started ? "inside" : "before") + " the " +
              std::string(field);
    return false;
}

bool CheckMarkerPiece(ByteCursor& cursor, std::string_view side, std::uint32_t& markerCount,
                      std::string& problem)
{
    const std::string name(side);
    std::uint32_t count = 0;
    const bool whole =
        CheckField(cursor, name + " image path", problem, [&] { return SkipArchiveString(cursor); }) &&
        CheckField(cursor, name + " marker count", problem, [&] { return ReadCount(cursor, count); }) &&
        CheckField(cursor, name + " marker list", problem,
                   [&] { return cursor.Skip(count, MarkerBytes); });
    // The caller's count is left untouched unless all three fields fit.
    if (whole)
        markerCount = count;
    return whole;
}

StrokePiece CheckStrokePiece(ByteCursor& cursor, std::uint32_t& strokeCount, std::string& problem)
{
    // Must be taken before the count is read: a whole piece with zero strokes also leaves the
    // cursor at the end.
    const bool absent = cursor.AtEnd();
    std::uint32_t count = 0;
    const bool whole =
        CheckField(cursor, "peephole stroke count", problem, [&] { return ReadCount(cursor, count); }) &&
        CheckField(cursor, "peephole stroke list", problem,
                   [&] { return cursor.Skip(count, StrokeBytes); });
    if (whole) {
        strokeCount = count;
        return StrokePiece::Complete;
    }
    return absent ? StrokePiece::Absent : StrokePiece::Damaged;
}

} // namespace

ProjectFileLayout CheckProjectFileLayout(std::span<const std::uint8_t> file)
{
    ProjectFileLayout layout;
    ByteCursor cursor(file);
    std::string problem;
    const bool primaryWhole = CheckMarkerPiece(cursor, "primary", layout.primaryMarkerCount, problem);
    if (primaryWhole)
        layout.secondaryPathOffset = cursor.Position();
    if (!primaryWhole || !CheckMarkerPiece(cursor, "secondary", layout.secondaryMarkerCount, problem)) {
        // The primary piece may have passed already, so its results are cleared and a failed
        // layout carries no half-filled values.
        layout.primaryMarkerCount = 0;
        layout.secondaryPathOffset = 0;
        layout.problem = problem;
        return layout;
    }
    layout.strokePiece = CheckStrokePiece(cursor, layout.strokeCount, problem);
    if (layout.strokePiece == StrokePiece::Complete)
        layout.strokePieceEnd = cursor.Position();
    const bool strokesNeeded = layout.primaryMarkerCount >= MergePairsNeeded;
    layout.readable = layout.strokePiece == StrokePiece::Complete || !strokesNeeded;
    if (!layout.readable)
        layout.problem = problem;
    return layout;
}

} // namespace project
