#include "platform/base/NativePath.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
};

class NativePathTest : public testing::TestWithParam<NameCase> {};

// Every name a folder can hold comes back byte for byte, through a QString and through wide
// characters alike.
TEST_P(NativePathTest, BytesComeBackExactly)
{
    const QByteArray& bytes = GetParam().bytes;
    const QString path = base::PathFromNative(bytes);
    EXPECT_EQ(base::NativePath(path), bytes);
    EXPECT_EQ(base::NativePath(base::PathFromWide(base::WidePath(path).c_str())), bytes);
}

INSTANTIATE_TEST_SUITE_P(Names, NativePathTest,
    testing::Values(NameCase{"Ascii", "result.png"}, NameCase{"Utf8", "Ergebnis \xC3\xBC\xE2\x82\xAC \xF0\x9F\x93\xB7.png"},
        NameCase{"Latin1", "latin1-\xE9.jpg"}, NameCase{"Overlong", "a\xC0\xAF" "b"},
        NameCase{"LoneContinuation", "\x80x\xBF"}, NameCase{"CutShortAtTheEnd", "photo\xE2\x82"},
        NameCase{"EncodedSurrogate", "\xED\xA0\x80"}, NameCase{"BeyondUnicode", "\xF5\x80\x80\x80"},
        NameCase{"EveryHighByte", [] {
            QByteArray all;
            for (int byte = 0x80; byte <= 0xFF; ++byte)
                all += char(byte);
            return all;
        }()}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(NativePath, ValidUtf8ReadsAsQtReadsIt)
{
    const QByteArray bytes = "Ergebnis \xC3\xBC\xE2\x82\xAC \xF0\x9F\x93\xB7.png";
    EXPECT_EQ(base::PathFromNative(bytes), QString::fromUtf8(bytes));
    EXPECT_EQ(base::WidePath(QString::fromUtf8(bytes)), QString::fromUtf8(bytes).toStdWString());
}

// A relative name in a folder whose own name is not UTF-8 keeps the folder's bytes too.
TEST(NativePath, RelativePathIsMadeAbsoluteInAFolderThatIsNotUtf8)
{
    const QTemporaryDir temporary;
    const QByteArray folder = base::NativePath(temporary.path()) + "/dossier-\xE9";
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.constData()), 0);
    const QString absolute = base::AbsolutePath(QStringLiteral("sub/../result.png"));
    const QString empty = base::AbsolutePath(QString());
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(base::NativePath(absolute), folder + "/result.png");
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace

namespace {

// Qt's file dialog lists a name that is not UTF-8 with U+FFFD in it: the name chosen there
// opens the file of the folder that reads so, in a folder of such a name too.
TEST(NativePathListedNameTest, AListedNameGivesTheBytesOfTheEntryThatReadsSo)
{
    const QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray folder = QFile::encodeName(temporary.path()) + "/dossier-\xE9";
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/latin1-\xE9.jpg";
    ASSERT_TRUE(fclose(fopen(file.constData(), "w")) == 0);
    const QString listed = QString::fromUtf8(file);
    ASSERT_TRUE(listed.contains(QChar::ReplacementCharacter));

    EXPECT_EQ(base::NativePath(base::PathFromListedName(listed)), file);
    const QString unknown = QString::fromUtf8(folder + "/other-\xE9.jpg");
    EXPECT_EQ(base::PathFromListedName(unknown), base::PathFromNative(folder) + "/" + unknown.section('/', -1));
    EXPECT_EQ(base::PathFromListedName(QStringLiteral("/plain/name.jpg")), QStringLiteral("/plain/name.jpg"));
}

} // namespace
