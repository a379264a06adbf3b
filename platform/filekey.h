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
QByteArray derivedFileKey(const QString &path, const QByteArray &passphrase);

} // namespace platform::sql
