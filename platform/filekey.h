#pragma once
#include <QByteArray>
#include <QString>

namespace platform::sql {

// PBKDF2 with HMAC-SHA1 (RFC 8018): `length` bytes from a passphrase and a
// salt after `iterations` rounds.
QByteArray pbkdf2HmacSha1(const QByteArray &passphrase, const QByteArray &salt, int iterations, int length);

// The key the engine derives from a passphrase for an existing encrypted
// file, worked out here with the hash states keyed once (about twice as
// fast as the engine's own derivation, which keys them anew each round), in the engine's raw-key form "x'…'": the engine then takes it as
// it stands and reads the salt from the file as always. Empty when the
// file holds no salt to derive with (it cannot be read, is shorter than a
// salt, or is a plain unencrypted database): the passphrase is used then.
// Each salt and passphrase is derived once per process.
QByteArray derivedFileKey(const QString &path, const QByteArray &passphrase);

// The key for a new, empty file that is to open with the passphrase just as
// the existing file at `path` does: that file's key with its salt, in the
// engine's raw form "x'<key><salt>'", so the new file takes the same salt and
// no key is derived for it. A copy of a document written to be put in its
// place is keyed so. Empty when the file holds no salt (see above).
QByteArray keyLikeFile(const QString &path, const QByteArray &passphrase);

} // namespace platform::sql
