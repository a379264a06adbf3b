// A picture file as imaging reads it for the pipeline and the thumbnails.
#include "fuzz/fuzzing.h"
#include "imaging/picturefile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mosvel::fuzz::WriteScratchFile(mosvel::fuzz::Bytes(data, size), QStringLiteral("jpg"));
    const imaging::LoadedPicture loaded = imaging::ReadPicture(path, 8);
    const bool jpeg = size > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    // A JPEG of more scans than the limit is never decoded.
    if (jpeg && imaging::JpegScanCount(data, qint64(size)) > imaging::kMaxJpegScans)
        FUZZ_CHECK(loaded.image.isNull() && loaded.failure != imaging::PictureFailure::None);
    // A GIF is read whole too (its frame written onto the screen, not only
    // into sums), and is never held larger than its limit, whatever its
    // screen says.
    if (size > 4 && std::memcmp(data, "GIF8", 4) == 0) {
        const imaging::LoadedPicture whole = imaging::ReadPicture(path, 1);
        FUZZ_CHECK(qint64(whole.image.width()) * whole.image.height() <= imaging::kMaxGifPixels);
        FUZZ_CHECK(whole.image.isNull() == (whole.failure != imaging::PictureFailure::None));
        FUZZ_CHECK(whole.image.isNull() || whole.image.size() == whole.size);
    }
    // A picture that came is whole; one that did not says why.
    FUZZ_CHECK(loaded.image.isNull() == (loaded.failure != imaging::PictureFailure::None));
    return 0;
}
