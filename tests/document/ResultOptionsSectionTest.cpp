/*
 * Checks that result options survive encoding and decoding, and that a damaged section is refused
 * as a whole. Each damage case starts from the valid section of Options(), changes it in place and
 * decodes it again. Changes to a value are followed by Reseal, so that the checksum matches and
 * the check of the value itself has to catch them.
 */
#include "document/ResultOptionsSection.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <functional>
#include <ostream>
#include <string>

namespace project {
namespace {

ResultOptions Options()
{
    ResultOptions options;
    options.recipe.mode = compose::BlendMode::SoftEdge;
    options.recipe.blurPercent = 37;
    options.recipe.edge = 900;
    options.recipe.matchTones = true;
    options.recipe.localAlignment = true;
    // 30 rows by 40 columns, so the stored width is 40 and the height 30.
    options.baseMask = cv::Mat(30, 40, CV_8UC1, cv::Scalar::all(0));
    options.baseMask(cv::Rect(5, 5, 20, 10)).setTo(cv::Scalar::all(200));
    return options;
}

ResultOptionsRead Decode(const QByteArray& bytes)
{
    return DecodeResultOptions(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

TEST(ResultOptionsSection, ReadsBackWhatWasWrittenWithTheBaseMaskCompressed)
{
    const ResultOptions options = Options();
    const QByteArray section = EncodeResultOptions(options);
    // Uncompressed, the mask alone would take 40 x 30 = 1200 bytes.
    EXPECT_LT(section.size(), 200) << "the mask is stored compressed";
    const ResultOptionsRead read = Decode(section);
    ASSERT_EQ(read.status, ResultOptionsStatus::Read);
    EXPECT_EQ(read.options.recipe, options.recipe);
    EXPECT_EQ(cv::norm(read.options.baseMask, options.baseMask, cv::NORM_INF), 0.0);

    // An empty mask comes back empty, and no bytes at all count as Absent, not Damaged.
    EXPECT_TRUE(Decode(EncodeResultOptions({compose::NewProjectRecipe(), {}})).options.baseMask.empty());
    EXPECT_EQ(Decode(QByteArray()).status, ResultOptionsStatus::Absent);
}

// The checksum made again after a change, so that the values themselves are checked.
void Reseal(QByteArray& section)
{
    // Leaves out the 8 bytes of tag and size in front and the 2 of checksum at the end, 10 in all.
    // The checksum is stored low byte first.
    const QByteArray body = section.mid(8, section.size() - 10);
    const quint16 checksum = qChecksum(QByteArrayView(body));
    section[section.size() - 2] = char(checksum & 0xFF);
    section[section.size() - 1] = char(checksum >> 8);
}

struct DamageCase {
    const char* name;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
    // Changes the encoded section in place, and must call Reseal itself if the checksum is to
    // match.
    std::function<void(QByteArray&)> damage;
};

class DamagedSection : public testing::TestWithParam<DamageCase> {};

// Whatever is wrong, the section is refused whole and the classic options stand.
TEST_P(DamagedSection, IsRefusedWithTheClassicOptions)
{
    // A fresh section for each case, so no damage carries over.
    QByteArray section = EncodeResultOptions(Options());
    GetParam().damage(section);
    const ResultOptionsRead read = Decode(section);
    EXPECT_EQ(read.status, ResultOptionsStatus::Damaged);
    EXPECT_EQ(read.options.recipe, compose::ClassicRecipe);
    EXPECT_TRUE(read.options.baseMask.empty());
}

// Byte offsets: 4 tag, 4 body size, then the body from 8: version, mode, blur, edge (2), flags,
// mask width (4) and height (4), the compressed mask.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSection,
    testing::Values(DamageCase{"CutShort", [](QByteArray& s) { s.chop(5); }},
                    DamageCase{"CutInsideTheTag", [](QByteArray& s) { s.truncate(3); }},
                    DamageCase{"OtherTag", [](QByteArray& s) { s[0] = 'X'; }},
                    DamageCase{"FlippedMaskByte", [](QByteArray& s) { s[s.size() - 4] = char(s[s.size() - 4] ^ 1); }},
                    DamageCase{"BodyLongerThanTheFile", [](QByteArray& s) { s[5] = char(0x7F); }},
                    DamageCase{"UnknownMode", [](QByteArray& s) { s[9] = char(9); Reseal(s); }},
                    DamageCase{"BlurOverAHundred", [](QByteArray& s) { s[10] = char(101); Reseal(s); }},
                    DamageCase{"EdgeOverTheLargest", [](QByteArray& s) { s[12] = char(0x7F); Reseal(s); }},
                    DamageCase{"MaskOfAnotherSize", [](QByteArray& s) { s[14] = char(41); Reseal(s); }},
                    DamageCase{"MaskThatDoesNotUnpack", [](QByteArray& s) { s[s.size() - 6] = char(~s[s.size() - 6]); Reseal(s); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace project
