#include "platform/base/NativePath.h"

#include <QDir>

#include <cstdint>
#include <memory>

#include <dirent.h>
#include <unistd.h>

namespace base {
namespace {

constexpr char16_t EscapeBase = 0xDC00; // U+DC80 .. U+DCFF hold the bytes 0x80 .. 0xFF

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype Utf8SequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return std::uint8_t(bytes[i]); };
    const std::uint8_t lead = byte(at);
    qsizetype length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// A lone low surrogate of the range; the same unit after a high surrogate is half of a
// character beyond U+FFFF.
bool IsEscapedByte(const QString& path, qsizetype at)
{
    const char16_t unit = path[at].unicode();
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF && (at == 0 || !path[at - 1].isHighSurrogate());
}

} // namespace

QString PathFromNative(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    qsizetype start = 0; // of the valid run not yet appended
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = Utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        path += QString::fromUtf8(bytes.constData() + start, at - start);
        path += QChar(char16_t(EscapeBase + std::uint8_t(bytes[at])));
        start = ++at;
    }
    path += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return path;
}

QByteArray NativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0; // of the run without escaped bytes not yet appended
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!IsEscapedByte(path, at))
            continue;
        bytes += QStringView(path).mid(start, at - start).toUtf8();
        bytes += char(path[at].unicode() - EscapeBase);
        start = at + 1;
    }
    bytes += QStringView(path).mid(start).toUtf8();
    return bytes;
}

std::wstring WidePath(const QString& path)
{
    std::wstring wide;
    wide.reserve(std::size_t(path.size()));
    for (qsizetype at = 0; at < path.size(); ++at) {
        const QChar unit = path[at];
        if (unit.isHighSurrogate() && at + 1 < path.size() && path[at + 1].isLowSurrogate()) {
            wide += wchar_t(QChar::surrogateToUcs4(unit, path[at + 1]));
            ++at;
        } else {
            wide += wchar_t(unit.unicode());
        }
    }
    return wide;
}

QString PathFromWide(const wchar_t* path)
{
    QString narrow;
    for (; *path; ++path) {
        const auto code = char32_t(*path);
        if (QChar::requiresSurrogates(code)) {
            narrow += QChar(QChar::highSurrogate(code));
            narrow += QChar(QChar::lowSurrogate(code));
        } else {
            narrow += QChar(char16_t(code));
        }
    }
    return narrow;
}

QString AbsolutePath(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    const std::unique_ptr<char, decltype(&free)> current(getcwd(nullptr, 0), &free);
    const QString folder = current ? PathFromNative(current.get()) : QDir::currentPath();
    return QDir::cleanPath(folder + '/' + path);
}

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

// The entry of `folder` that Qt would list as `listed`, with its own bytes; `listed` itself
// when no entry, or more than one, reads so.
QString ListedEntry(const QString& folder, const QString& listed)
{
    const std::unique_ptr<DIR, FolderCloser> entries(opendir(NativePath(folder).constData()));
    if (!entries)
        return listed;
    QString found;
    int matches = 0;
    while (const dirent* entry = readdir(entries.get())) {
        if (QString::fromUtf8(entry->d_name) == listed) {
            found = PathFromNative(entry->d_name);
            ++matches;
        }
    }
    return matches == 1 ? found : listed;
}

} // namespace

QString PathFromListedName(const QString& listed)
{
    if (!listed.contains(QChar::ReplacementCharacter) || !QDir::isAbsolutePath(listed))
        return listed;
    QString path;
    for (const QString& part : listed.split('/', Qt::SkipEmptyParts)) {
        const QString folder = path.isEmpty() ? QStringLiteral("/") : path;
        path += '/' + (part.contains(QChar::ReplacementCharacter) ? ListedEntry(folder, part) : part);
    }
    return path;
}

QStringList ArgumentsFromNative(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromNative(argv[i]);
    return arguments;
}

} // namespace base
