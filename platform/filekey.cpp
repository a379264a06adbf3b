#include "platform/filekey.h"

#include "platform/files.h"

#include <QFile>

// The one-shot hash functions are what a key derivation needs: a hash state
// copied and carried on from a keyed prefix.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace platform::sql {

namespace {

// The engine's settings for a file's key: its salt is the file's first 16
// bytes; 64,000 rounds of PBKDF2-HMAC-SHA1 give a 32-byte key.
constexpr int kSaltBytes = 16;
constexpr int kRounds = 64000;
constexpr int kKeyBytes = 32;

using Digest = std::array<unsigned char, SHA_DIGEST_LENGTH>;

// HMAC-SHA1 with the key's inner and outer states computed once.
class KeyedSha1 {
public:
    explicit KeyedSha1(const QByteArray &key)
    {
        std::array<unsigned char, SHA_CBLOCK> block{};
        if (key.size() > SHA_CBLOCK)
            SHA1(reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()), block.data());
        else
            std::memcpy(block.data(), key.constData(), size_t(key.size()));
        std::array<unsigned char, SHA_CBLOCK> pad{};
        for (size_t i = 0; i < pad.size(); ++i)
            pad[i] = block[i] ^ 0x36;
        SHA1_Init(&m_inner);
        SHA1_Update(&m_inner, pad.data(), pad.size());
        for (size_t i = 0; i < pad.size(); ++i)
            pad[i] = block[i] ^ 0x5c;
        SHA1_Init(&m_outer);
        SHA1_Update(&m_outer, pad.data(), pad.size());
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~KeyedSha1()
    {
        OPENSSL_cleanse(&m_inner, sizeof m_inner);
        OPENSSL_cleanse(&m_outer, sizeof m_outer);
    }
    KeyedSha1(const KeyedSha1 &) = delete;
    KeyedSha1 &operator=(const KeyedSha1 &) = delete;

    // The MAC of two pieces of data, one after the other.
    void mac(const unsigned char *a, size_t aSize, const unsigned char *b, size_t bSize, Digest &out) const
    {
        SHA_CTX c = m_inner;
        SHA1_Update(&c, a, aSize);
        if (bSize > 0)
            SHA1_Update(&c, b, bSize);
        SHA1_Final(out.data(), &c);
        c = m_outer;
        SHA1_Update(&c, out.data(), out.size());
        SHA1_Final(out.data(), &c);
        OPENSSL_cleanse(&c, sizeof c);
    }

private:
    SHA_CTX m_inner{};
    SHA_CTX m_outer{};
};

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray &passphrase, const QByteArray &salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        return QByteArray();
    const KeyedSha1 prf(passphrase);
    QByteArray out;
    out.reserve(length + SHA_DIGEST_LENGTH);
    Digest u{}, t{};
    for (quint32 block = 1; out.size() < length; ++block) {
        const unsigned char index[4] = {uchar(block >> 24), uchar(block >> 16), uchar(block >> 8), uchar(block)};
        prf.mac(reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()), index, sizeof index, u);
        t = u;
        for (int round = 1; round < iterations; ++round) {
            prf.mac(u.data(), u.size(), nullptr, 0, u);
            for (size_t i = 0; i < t.size(); ++i)
                t[i] ^= u[i];
        }
        out.append(reinterpret_cast<const char *>(t.data()), int(t.size()));
    }
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    out.truncate(length);
    return out;
}

QByteArray derivedFileKey(const QString &path, const QByteArray &passphrase)
{
    if (passphrase.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!openUserFile(file))
        return QByteArray();
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() < kSaltBytes || salt.startsWith(QByteArrayLiteral("SQLite format 3")))
        return QByteArray();
    QByteArray key = pbkdf2HmacSha1(passphrase, salt, kRounds, kKeyBytes);
    QByteArray raw = "x'" + key.toHex() + "'";
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return raw;
}

} // namespace platform::sql
