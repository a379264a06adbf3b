// A picture file as imaging reads it for the pipeline and the thumbnails.
#include "fuzz/fuzzing.h"
#include "imaging/picturefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mosvel::fuzz::WriteScratchFile(mosvel::fuzz::Bytes(data, size), QStringLiteral("jpg"));
    const imaging::LoadedPicture loaded = imaging::ReadPicture(path, 8);
    const bool jpeg = size > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    // A JPEG of more scans than the limit is never decoded.
    if (jpeg && imaging::JpegScanCount(data, qint64(size)) > imaging::kMaxJpegScans)
        FUZZ_CHECK(loaded.image.isNull() && loaded.failure != imaging::PictureFailure::None);
    // A picture that came is whole; one that did not says why.
    FUZZ_CHECK(loaded.image.isNull() == (loaded.failure != imaging::PictureFailure::None));
    return 0;
}
