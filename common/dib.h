#pragma once
// 24-bit bottom-up pixel rows (blue, green, red, rows padded to 4 bytes) as
// the JPEG and BMP writers take them, and the two writers. Files are replaced
// atomically: the old file stays until the new one is complete.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace imaging {

class DibSection {
public:
    // Copies the picture in; an empty picture leaves the section empty.
    void CreateFromPicture(const QImage &picture);
    bool Create(int width, int height);
    void ClearUp();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BytesPerScanLine() const { return (m_width * 3 + 3) & ~3; }
    // First byte of the bottom row.
    const uchar *DIBSectionBitsPtr() const { return m_bits.data(); }
    uchar *bits() { return m_bits.data(); }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uchar> m_bits;
};

// JPEG data of the section; quality is clamped to 0..100 (the batch's bar
// goes to 120). False with the encoder's message when it fails.
bool EncodeJpeg(const DibSection &section, int quality, QByteArray *out, QString *error = nullptr);
// The same from a picture's own 32-bit rows (no section copy is made).
bool EncodeJpeg(const QImage &picture, int quality, QByteArray *out, QString *error = nullptr);
// Writes the JPEG file; the old file at the path is replaced only when the
// new one is complete.
bool SaveJPG(const DibSection &section, const QString &path, int quality, QString *error = nullptr);
// A Windows BMP file, 24 bits per pixel.
QByteArray EncodeBmp(const DibSection &section);
bool SaveBmp(const QImage &picture, const QString &path, QString *error = nullptr);
// Writes bytes to a file atomically.
bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace imaging
