#include "platform/filekey.h"

#include "platform/files.h"
#include "platform/lazylibrary.h"

#include <QFile>
#include <QList>
#include <QMutex>

// The hash's own block function is what a key derivation needs: a hash
// state copied and carried on from a keyed prefix.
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
using Block = std::array<unsigned char, SHA_CBLOCK>;

// The hash functions, taken from the crypto library when a key is first
// derived (the database engine loads that library anyway): the programs do
// not name it, so it costs their start nothing.
struct Sha1Functions {
    decltype(&SHA1_Init) init = nullptr;
    decltype(&SHA1_Update) update = nullptr;
    decltype(&SHA1_Final) final = nullptr;
    decltype(&SHA1_Transform) transform = nullptr;
    decltype(&SHA1) oneShot = nullptr;
    decltype(&OPENSSL_cleanse) cleanse = nullptr;
    bool loaded = false;
};

const Sha1Functions &sha1()
{
    static LazyLibrary library(MOSVEL_LIBCRYPTO_SONAME);
    static const Sha1Functions functions = [] {
        Sha1Functions f;
        f.loaded = library.bind(f.init, "SHA1_Init") && library.bind(f.update, "SHA1_Update")
            && library.bind(f.final, "SHA1_Final") && library.bind(f.transform, "SHA1_Transform")
            && library.bind(f.oneShot, "SHA1") && library.bind(f.cleanse, "OPENSSL_cleanse");
        return f;
    }();
    return functions;
}

// A 20-byte message after one whole block, padded as the hash pads it: the
// digest in front, then the end mark and the length in bits of 64 + 20 bytes.
class DigestBlock {
public:
    DigestBlock()
    {
        m_block[SHA_DIGEST_LENGTH] = 0x80;
        constexpr unsigned bits = (SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8;
        m_block[SHA_CBLOCK - 2] = uchar(bits >> 8);
        m_block[SHA_CBLOCK - 1] = uchar(bits);
    }
    unsigned char *digest() { return m_block.data(); }
    const unsigned char *data() const { return m_block.data(); }
    // The hash state each round works in, kept here to be wiped once at the end.
    SHA_CTX &state() { return m_state; }
    void clear(const Sha1Functions &f)
    {
        f.cleanse(m_block.data(), SHA_DIGEST_LENGTH);
        f.cleanse(&m_state, sizeof m_state);
    }

private:
    Block m_block{};
    SHA_CTX m_state{};
};

// The state's words as the digest's bytes, most significant first.
void putDigest(const SHA_CTX &c, unsigned char *out)
{
    const SHA_LONG words[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = uchar(words[i] >> 24);
        out[4 * i + 1] = uchar(words[i] >> 16);
        out[4 * i + 2] = uchar(words[i] >> 8);
        out[4 * i + 3] = uchar(words[i]);
    }
}

// HMAC-SHA1 with the key's inner and outer states computed once.
class KeyedSha1 {
public:
    KeyedSha1(const Sha1Functions &f, const QByteArray &key) : m_f(f)
    {
        Block block{};
        if (key.size() > SHA_CBLOCK)
            f.oneShot(reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()), block.data());
        else
            std::memcpy(block.data(), key.constData(), size_t(key.size()));
        Block pad{};
        for (size_t i = 0; i < pad.size(); ++i)
            pad[i] = block[i] ^ 0x36;
        f.init(&m_inner);
        f.update(&m_inner, pad.data(), pad.size());
        for (size_t i = 0; i < pad.size(); ++i)
            pad[i] = block[i] ^ 0x5c;
        f.init(&m_outer);
        f.update(&m_outer, pad.data(), pad.size());
        f.cleanse(block.data(), block.size());
        f.cleanse(pad.data(), pad.size());
    }
    ~KeyedSha1()
    {
        m_f.cleanse(&m_inner, sizeof m_inner);
        m_f.cleanse(&m_outer, sizeof m_outer);
    }
    KeyedSha1(const KeyedSha1 &) = delete;
    KeyedSha1 &operator=(const KeyedSha1 &) = delete;

    // The MAC of two pieces of data, one after the other, into io's digest.
    void mac(const unsigned char *a, size_t aSize, const unsigned char *b, size_t bSize, DigestBlock &io) const
    {
        SHA_CTX &c = io.state();
        c = m_inner;
        m_f.update(&c, a, aSize);
        m_f.update(&c, b, bSize);
        m_f.final(io.digest(), &c);
        outerOf(io);
    }

    // The MAC of the 20 bytes in io's digest, in their place: one block for
    // the inner hash and one for the outer, the padding already in place.
    void macOfDigest(DigestBlock &io) const
    {
        SHA_CTX &c = io.state();
        c = m_inner;
        m_f.transform(&c, io.data());
        putDigest(c, io.digest());
        outerOf(io);
    }

private:
    // The outer hash over the inner digest in io, in its place.
    void outerOf(DigestBlock &io) const
    {
        SHA_CTX &c = io.state();
        c = m_outer;
        m_f.transform(&c, io.data());
        putDigest(c, io.digest());
    }


private:
    const Sha1Functions &m_f;
    SHA_CTX m_inner{};
    SHA_CTX m_outer{};
};

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray &passphrase, const QByteArray &salt, int iterations, int length)
{
    const Sha1Functions &f = sha1();
    if (iterations < 1 || length < 1 || !f.loaded)
        return QByteArray();
    const KeyedSha1 prf(f, passphrase);
    QByteArray out;
    out.reserve(length + SHA_DIGEST_LENGTH);
    DigestBlock u;
    Digest t{};
    for (quint32 block = 1; out.size() < length; ++block) {
        const unsigned char index[4] = {uchar(block >> 24), uchar(block >> 16), uchar(block >> 8), uchar(block)};
        prf.mac(reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()), index, sizeof index, u);
        std::memcpy(t.data(), u.digest(), t.size());
        for (int round = 1; round < iterations; ++round) {
            prf.macOfDigest(u);
            for (size_t i = 0; i < t.size(); ++i)
                t[i] ^= u.digest()[i];
        }
        out.append(reinterpret_cast<const char *>(t.data()), int(t.size()));
    }
    u.clear(f);
    f.cleanse(t.data(), t.size());
    out.truncate(length);
    return out;
}

namespace {

// Keys derived in this process, by salt and passphrase: a file opened again,
// or a new file keyed like it (a document saved as a whole copy), costs no
// second derivation. A process meets a handful of files.
struct KnownKey {
    QByteArray salt, passphrase, key;
};
QMutex g_knownMutex;
QList<KnownKey> g_known;
constexpr int kKnownKeys = 16;

// The file's salt, or empty when it holds none to derive with (it cannot be
// read, is shorter than a salt, or is a plain unencrypted database).
QByteArray saltOf(const QString &path)
{
    QFile file(path);
    if (!openUserFile(file))
        return QByteArray();
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() < kSaltBytes || salt.startsWith(QByteArrayLiteral("SQLite format 3")))
        return QByteArray();
    return salt;
}

// The key for this salt and passphrase, as bytes; empty when it cannot be had.
QByteArray keyFor(const QByteArray &salt, const QByteArray &passphrase)
{
    {
        QMutexLocker lock(&g_knownMutex);
        for (const KnownKey &k : std::as_const(g_known))
            if (k.salt == salt && k.passphrase == passphrase)
                return k.key;
    }
    const QByteArray key = pbkdf2HmacSha1(passphrase, salt, kRounds, kKeyBytes);
    if (key.isEmpty())
        return key;
    QMutexLocker lock(&g_knownMutex);
    if (g_known.size() >= kKnownKeys)
        g_known.removeFirst();
    g_known.append({salt, passphrase, key});
    return key;
}

// The file's key as the engine takes it in hex, with the file's salt after
// it when a new file is to take that salt too ("" where none can be made).
QByteArray hexKeyOf(const QString &path, const QByteArray &passphrase, bool withSalt)
{
    if (passphrase.isEmpty())
        return QByteArray();
    const QByteArray salt = saltOf(path);
    if (salt.isEmpty())
        return QByteArray();
    const QByteArray key = keyFor(salt, passphrase);
    if (key.isEmpty())
        return QByteArray();
    return "x'" + key.toHex() + (withSalt ? salt.toHex() : QByteArray()) + "'";
}

} // namespace

QByteArray derivedFileKey(const QString &path, const QByteArray &passphrase)
{
    return hexKeyOf(path, passphrase, false);
}

QByteArray keyLikeFile(const QString &path, const QByteArray &passphrase)
{
    return hexKeyOf(path, passphrase, true);
}

} // namespace platform::sql
