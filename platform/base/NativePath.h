#pragma once
// File names are bytes to the file system and need not be UTF-8. Qt decodes a name it cannot
// read as UTF-8 into U+FFFD, which names another file; these conversions keep every byte, so
// a name read from the command line, a folder or a project file opens the file it named and
// an output gets exactly the name it was given.
//
// A byte that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + (byte - 0x80)
// in the QString, and back: a QString made by PathFromNative gives the same bytes to
// NativePath. Every use of such a path with the file system goes through NativePath; Qt's
// file classes (QFile, QFileInfo::exists, QDir) would turn the surrogates into other bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace base {

QString PathFromNative(const QByteArray& bytes);
QByteArray NativePath(const QString& path);
// The same path as wide characters (code points; an escaped byte stays its lone surrogate,
// which Qt's own conversion would turn into U+FFFD), and back.
std::wstring WidePath(const QString& path);
QString PathFromWide(const wchar_t* path);
// `path` made absolute against the current folder, whose name keeps its bytes too (QDir and
// QFileInfo decode it as UTF-8), and cleaned of "." and "..". An empty path stays empty.
QString AbsolutePath(const QString& path);
// An absolute path as Qt's folder listings (its file dialog) decode it, where a byte that is not
// UTF-8 became U+FFFD, given back with the bytes of the one entry of each folder that reads so;
// a part that matches no entry, or more than one, stays as it is.
QString PathFromListedName(const QString& listed);
// The command line after the program's name, each argument through PathFromNative.
QStringList ArgumentsFromNative(int argc, const char* const* argv);

} // namespace base
