// Processor time of one file key derivation (64,000 rounds of
// PBKDF2-HMAC-SHA1 to 32 bytes, as an encrypted file is keyed with), ours
// against the crypto library's own, in turns round by round; prints the
// median and lowest of each side in milliseconds.
#include "platform/filekey.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class Work>
double timed(Work work)
{
    const double start = threadMs();
    work();
    return threadMs() - start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QByteArray passphrase("46382417");
    const QByteArray salt("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x01", 16);
    const int iterations = 64000, length = 32;
    std::vector<double> ours, library;
    QByteArray a, b(length, '\0');
    for (int i = 0; i < rounds; ++i) {
        auto runOurs = [&] { a = platform::sql::pbkdf2HmacSha1(passphrase, salt, iterations, length); };
        auto runLibrary = [&] {
            PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                                   reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                   iterations, length, reinterpret_cast<unsigned char *>(b.data()));
        };
        if (i % 2) {
            ours.push_back(timed(runOurs));
            library.push_back(timed(runLibrary));
        } else {
            library.push_back(timed(runLibrary));
            ours.push_back(timed(runOurs));
        }
    }
    if (a != b) {
        std::printf("the two derivations differ\n");
        return 1;
    }
    std::printf("file key derivation, processor ms (median / lowest of %d)\n", rounds);
    std::printf("  ours           %7.2f / %7.2f\n", median(ours), *std::min_element(ours.begin(), ours.end()));
    std::printf("  crypto library %7.2f / %7.2f\n", median(library),
                *std::min_element(library.begin(), library.end()));
    return 0;
}
