// Reading a photo's metadata: what is there is kept, a photo without any gives nothing, and
// no file, however damaged, makes the read throw.

#include "platform/gpu/com/FaultInjection.h"
#include "platform/gpu/imaging/PhotoMetadata.h"
#include "platform/gpu/imaging/WIC.h"
#include "tests/support/CameraMetadata.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HeifFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

class PhotoMetadataTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Takes back the fault a test injected, so that it cannot make a read in a later test fail.
    void TearDown() override { gpu::ClearFaults(); }

    // Qt's file name becomes the 8-bit path that OpenCV and the metadata reader take. The tests go
    // back through QFile::decodeName when they write the file with Qt.
    std::string PathOf(const char* name) const { return QFile::encodeName(folder.filePath(name)).toStdString(); }
    std::string WritePhoto(const char* name) const
    {
        // The extension in the name picks the format imwrite uses. The picture is 9 wide and 6
        // high in a single colour, and no metadata is passed along.
        const std::string path = PathOf(name);
        EXPECT_TRUE(cv::imwrite(path, cv::Mat(6, 9, CV_8UC3, cv::Scalar(10, 20, 30))));
        return path;
    }

    QTemporaryDir folder;
};

struct ReadCase {
    const char* name;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
    const char* file;
    QByteArray bytes; // written over the photo when not empty
    HRESULT result;
};

class PhotoMetadataReadTest : public PhotoMetadataTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(PhotoMetadataReadTest, GivesNothingWithoutThrowing)
{
    // When a case brings bytes, no photo is encoded at all: the bytes become the whole file.
    const std::string path = GetParam().bytes.isEmpty() ? WritePhoto(GetParam().file) : PathOf(GetParam().file);
    if (!GetParam().bytes.isEmpty()) {
        ASSERT_TRUE(WriteFileBytes(QFile::decodeName(path.c_str()), GetParam().bytes));
    }
    gpu::PhotoMetadata metadata;
    // An exception leaving Read would be reported by the test framework as a failure of this case,
    // so the call needs no check of its own.
    EXPECT_EQ(gpu::PhotoMetadata::Read(path, metadata), GetParam().result);
    EXPECT_TRUE(metadata.IsEmpty());
}

// S_OK with empty metadata says that there was nothing to keep, an error code that the file could
// not be parsed. The caller's object ends up empty either way.
INSTANTIATE_TEST_SUITE_P(
    Files, PhotoMetadataReadTest,
    testing::Values(ReadCase{"PlainJpeg", "plain.jpg", {}, S_OK},
                    ReadCase{"PlainPng", "plain.png", {}, S_OK},
                    // Its tags say how its pixels are stored: none of them is the photo's metadata.
                    ReadCase{"PlainTiff", "plain.tif", {}, S_OK},
                    ReadCase{"FormatWithoutMetadata", "plain.ppm", {}, S_OK},
                    ReadCase{"CutJpeg", "cut.jpg", QByteArray("\xFF\xD8\xFF\xE1\x40\x00Exif", 10),
                             WINCODEC_ERR_BADMETADATAHEADER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoMetadataTest, FailedReadLeavesNothingOfAnEarlierPhoto)
{
    const std::string camera = WritePhoto("camera.jpg");
    testsupport::WriteCameraMetadata(camera, testsupport::TestCameraMetadata());
    gpu::PhotoMetadata metadata;
    // Read has to succeed and fill the object first; otherwise the emptiness checked at the end
    // would prove nothing.
    ASSERT_EQ(gpu::PhotoMetadata::Read(camera, metadata), S_OK);
    ASSERT_FALSE(metadata.IsEmpty());

    // File and object are the same as before, so the injected fault alone makes this read fail.
    // Read must then empty the object it was given instead of leaving the earlier photo's data in
    // it.
    gpu::InjectFault("PhotoMetadata::Read", E_FAIL);
    EXPECT_EQ(gpu::PhotoMetadata::Read(camera, metadata), E_FAIL);
    EXPECT_TRUE(metadata.IsEmpty());
}

class HeifMetadataTest : public PhotoMetadataTest, public testing::WithParamInterface<heif_compression_format> {};

// Phones write HEIC (and AVIF): their profile, Exif and XMP reach a result as a JPEG's do,
// upright, whatever orientation the photo's Exif names.
TEST_P(HeifMetadataTest, ProfileExifAndXmpOfTheHeifPhotoReachAResult)
{
    // Orientation 6 is Exif's quarter turn clockwise, and the HEIF container below is given the
    // same turn. If the 6 were carried into an upright result, a viewer would turn the picture
    // once more.
    const testsupport::CameraMetadata camera = testsupport::TestCameraMetadata(6);
    const std::vector<std::uint8_t> heif =
        testsupport::EncodeHeif(testsupport::HeifTestBlocks(), GetParam(), heif_orientation_rotate_90_cw, &camera);
    // The name is the same for both codings, so an AVIF file is read here under a .heic name.
    const std::string photo = PathOf("photo.heic");
    ASSERT_TRUE(WriteFileBytes(QFile::decodeName(photo.c_str()),
        QByteArray(reinterpret_cast<const char*>(heif.data()), qsizetype(heif.size()))));
    gpu::PhotoMetadata metadata;
    ASSERT_EQ(gpu::PhotoMetadata::Read(photo, metadata), S_OK);
    ASSERT_FALSE(metadata.IsEmpty());

    std::vector<unsigned char> result;
    // cv::Mat takes rows before columns, so this is 48 wide and 64 high; WriteInto is given the
    // width first.
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(64, 48, CV_8UC3, cv::Scalar(10, 20, 30)), result));
    ASSERT_EQ(metadata.WriteInto(result, 48, 64), S_OK);
    const std::string resultPath = PathOf("result.jpg");
    ASSERT_TRUE(WriteFileBytes(QFile::decodeName(resultPath.c_str()),
        QByteArray(reinterpret_cast<const char*>(result.data()), qsizetype(result.size()))));
    // Read back with the test helper and not with PhotoMetadata, so that a mistake shared by its
    // reading and writing cannot hide.
    const testsupport::CameraMetadata carried = testsupport::ReadCameraMetadata(resultPath);
    EXPECT_EQ(carried.iccProfile, camera.iccProfile);
    EXPECT_EQ(carried.make, camera.make);
    EXPECT_EQ(carried.model, camera.model);
    EXPECT_EQ(carried.dateTimeOriginal, camera.dateTimeOriginal);
    // These fields must not be copied from the camera. Orientation becomes 1 in both Exif and XMP,
    // and the pixel size is that of the result.
    EXPECT_EQ(carried.orientation, 1);
    EXPECT_EQ(carried.pixelWidth, 48);
    EXPECT_EQ(carried.pixelHeight, 64);
    EXPECT_EQ(carried.xmpOrientation, "1");
    EXPECT_EQ(carried.xmpCreator, camera.xmpCreator);
}

// Whatever is not HEVC is named "Avif", so a third coding in the list needs a name of its own or
// two tests would share one.
INSTANTIATE_TEST_SUITE_P(Codings, HeifMetadataTest, testing::Values(heif_compression_HEVC, heif_compression_AV1),
    [](const auto& info) { return std::string(info.param == heif_compression_HEVC ? "Heic" : "Avif"); });

TEST_F(PhotoMetadataTest, DamagedHeifGivesNothingWithoutThrowing)
{
    const std::vector<std::uint8_t> heif = testsupport::EncodeHeif(testsupport::HeifTestBlocks(), heif_compression_HEVC);
    const std::string photo = PathOf("cut.heic");
    // Only the first 200 bytes are written, so the file begins like a proper HEIF and breaks off.
    ASSERT_TRUE(WriteFileBytes(QFile::decodeName(photo.c_str()), QByteArray(reinterpret_cast<const char*>(heif.data()), 200)));
    gpu::PhotoMetadata metadata;
    // A cut HEIF gives the same code as the cut JPEG, so callers need not tell the formats apart.
    EXPECT_EQ(gpu::PhotoMetadata::Read(photo, metadata), WINCODEC_ERR_BADMETADATAHEADER);
    EXPECT_TRUE(metadata.IsEmpty());
}

} // namespace
