#pragma once
// The framework's binary archive: stores values to, or loads them from, a file in
// the little-endian layout that project files use.
//
//   QFile file(path);                        // opened by the caller
//   fw::Archive archive(file, fw::Archive::Mode::Store, path);
//   archive.WriteString(imagePath);          // length-prefixed 8-bit string
//   archive << uint32_t(count) << x << y;    // raw little-endian values
//   archive.Close();                         // writes what is buffered; throws on failure
//
// Loading reads the same way (archive >> count, ReadString()). Every failure throws
// fw::ArchiveException: a read on a storing archive (WriteOnly), a write on a
// loading archive (ReadOnly), a read past the end (EndOfFile), a device that takes
// fewer bytes than written (system error ERROR_WRITE_FAULT), a 16-bit string whose
// byte count overflows (ERROR_ARITHMETIC_OVERFLOW) or a string that cannot be
// allocated (E_OUTOFMEMORY).
//
// Strings are 8-bit: on this platform the 8-bit code page is UTF-8, and paths are
// their bytes as they are (base::NativePath). Loading also accepts the 16-bit
// (UTF-16LE) form and converts it to UTF-8; storing never writes it.
//
// The device must be random-access (a file or a buffer): a length prefix is checked
// against the bytes left before anything is allocated.

#include "platform/framework/ArchiveException.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class Archive {
public:
    enum class Mode { Store, Load };

    // `device` is open for writing (Store) or reading (Load) and outlives the archive.
    // `fileName` names the file in exceptions.
    Archive(QIODevice& device, Mode mode, QString fileName);
    // Writes what is still buffered, ignoring failure; call Close() to know.
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return mode == Mode::Store; }
    bool IsLoading() const { return mode == Mode::Load; }
    const QString& GetFileName() const { return fileName; }

    // Hands buffered bytes to the device. Storing only; loading does nothing.
    void Flush();
    void Close() { Flush(); }

    Archive& operator<<(uint8_t value);
    Archive& operator<<(int8_t value);
    Archive& operator<<(uint16_t value);
    Archive& operator<<(int16_t value);
    Archive& operator<<(uint32_t value);
    Archive& operator<<(int32_t value);
    Archive& operator<<(uint64_t value);
    Archive& operator<<(int64_t value);
    Archive& operator<<(float value);

    Archive& operator>>(uint8_t& value);
    Archive& operator>>(int8_t& value);
    Archive& operator>>(uint16_t& value);
    Archive& operator>>(int16_t& value);
    Archive& operator>>(uint32_t& value);
    Archive& operator>>(int32_t& value);
    Archive& operator>>(uint64_t& value);
    Archive& operator>>(int64_t& value);
    Archive& operator>>(float& value);

    // No implicit widths: a bool or char would be promoted to a 4-byte int, a double
    // has no field in the layout. Write them as uint8_t or float.
    Archive& operator<<(bool) = delete;
    Archive& operator<<(char) = delete;
    Archive& operator<<(double) = delete;
    Archive& operator>>(bool&) = delete;
    Archive& operator>>(char&) = delete;
    Archive& operator>>(double&) = delete;

    // Length prefix (1, 3, 7 or 15 bytes), then the bytes without terminator.
    void WriteString(const std::string& text);
    std::string ReadString();

private:
    template <typename T>
    void WriteValue(T value);
    template <typename T>
    T ReadValue();

    void WriteBytes(const void* data, size_t count);
    void ReadBytes(void* data, size_t count);
    void WriteStringLength(uint64_t length);
    // A little-endian unsigned field of 1 to 8 bytes.
    uint64_t ReadUnsigned(size_t byteCount);
    // Throws EndOfFile when fewer than `byteCount` bytes are left.
    void RequireBytesLeft(uint64_t byteCount);
    std::string ReadCharacters(uint64_t byteCount);

    QIODevice& device;
    Mode mode;
    QString fileName;
    std::vector<char> writeBuffer;
};

} // namespace fw
