/*
 * Turns account passwords into Base64 text and back, and looks after the key file they depend on.
 * The one-argument functions fetch the key with accountKey() and pass it to the two-argument ones,
 * which shape the blocks and leave the cipher work to runCipher(). The key is read from disk for
 * each non-empty text and not cached here, so losing or replacing the file makes passwords stored
 * earlier unreadable. Failures come out as Error: key trouble through keyError(), malformed text
 * or a failed cipher call as PasswordUnreadable.
 */
#include "session/AccountCipher.h"

#include "session/OptionsStore.h"
#include "platform/Error.h"
#include "session/ConnectTexts.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace calvenor::session {

namespace {

constexpr int BlockSize = 16;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

Error keyError(const QString& detail)
{
    return Error(connectText(ConnectText::AccountKeyUnusable).arg(accountKeyFileName(), detail));
}

// Runs AES-128 without padding over whole blocks: ECB when iv is empty, else CBC.
QByteArray runCipher(bool encrypt, const QByteArray& key, const QByteArray& iv,
                     const QByteArray& input)
{
    if (key.size() != AccountKeySize)
        throw Error(connectText(ConnectText::PasswordUnreadable));
    CipherContext ctx(EVP_CIPHER_CTX_new());
    const EVP_CIPHER* cipher = iv.isEmpty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
    QByteArray out(input.size() + BlockSize, Qt::Uninitialized);
    int written = 0, last = 0;
    // With padding off, the final call adds no bytes and fails unless the input was whole blocks,
    // so callers fill up or check the length first. A null context stops the chain before its
    // first use.
    const bool ok =
        ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
        EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                           &last) == 1;
    if (!ok)
        throw Error(connectText(ConnectText::PasswordUnreadable));
    out.truncate(written + last);
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw keyError(QStringLiteral("no random bytes"));
    return bytes;
}

QByteArray readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw keyError(file.errorString());
    const QByteArray key = file.readAll();
    if (key.size() != AccountKeySize)
        throw keyError(QStringLiteral("the file does not hold a key"));
    return key;
}

} // namespace

QByteArray newAccountKey()
{
    return randomBytes(AccountKeySize);
}

QString encipherPassword(const QString& Text, const QByteArray& Key)
{
    if (Text.isEmpty())
        return {};
    QByteArray plain = Text.toUtf8();
    // A 20-byte password gets (16 - 4) % 16 = 12 zero bytes, 32 in all; the outer % 16 keeps a
    // 16-byte one from gaining a whole block of filling.
    plain.append(QByteArray((BlockSize - plain.size() % BlockSize) % BlockSize, '\0'));
    // The empty iv selects ECB for this single block. Its fresh random input makes equal passwords
    // give different stored texts.
    const QByteArray first = runCipher(true, Key, {}, randomBytes(BlockSize));
    const QByteArray body = runCipher(true, Key, first, plain);
    plain.fill('\0');
    return QString::fromLatin1((first + body).toBase64());
}

QString decipherPassword(const QString& Text, const QByteArray& Key)
{
    if (Text.isEmpty())
        return {};
    const auto result =
        QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& bytes = result.decoded;
    // The least valid length is 32, the first block and one more; 40 bytes fail because 40 % 16 is
    // 8.
    if (!result || bytes.size() < 2 * BlockSize || bytes.size() % BlockSize != 0)
        throw Error(connectText(ConnectText::PasswordUnreadable));
    QByteArray plain = runCipher(false, Key, bytes.left(BlockSize), bytes.mid(BlockSize));
    // Zero bytes at the end count as filling, since the stored form does not keep the password's
    // length.
    while (plain.endsWith('\0'))
        plain.chop(1);
    return QString::fromUtf8(plain);
}

QString accountKeyFileName()
{
    return QFileInfo(settingsFileName()).absolutePath() + QStringLiteral("/account.key");
}

QByteArray accountKey()
{
    const QString path = accountKeyFileName();
    // An existing file that is unreadable or of the wrong size throws rather than being replaced,
    // as a new key could not open passwords stored under the old one.
    if (QFileInfo::exists(path))
        return readKeyFile(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw keyError(QStringLiteral("its folder cannot be created"));
    // The key is written whole to a file of its own and then linked under its name, which
    // fails when another start of the program made a key meanwhile: that one is used then.
    const QString temporary = path + QStringLiteral(".new.") + QString::number(getpid());
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(newAccountKey()) != AccountKeySize || !file.flush()) {
            // Taken before remove(), which resets the file's error.
            const QString reason = file.errorString();
            file.remove();
            throw keyError(reason);
        }
        // flush() has emptied Qt's buffer, so this asks the system to put the key on disk before
        // it gets its final name.
        fsync(file.handle());
    }
    const QByteArray target = QFile::encodeName(path);
    const int linked = ::link(QFile::encodeName(temporary).constData(), target.constData());
    // Saved at once, because removing the temporary file may change errno.
    const int linkError = errno;
    QFile::remove(temporary);
    if (linked != 0 && linkError != EEXIST)
        throw keyError(QString::fromLocal8Bit(std::strerror(linkError)));
    // Reads by the final name, so starts that race each other all return the key that was linked,
    // not the one each made.
    return readKeyFile(path);
}

QString encipherPassword(const QString& Text)
{
    // Testing for empty text first keeps an empty password from creating a key file.
    return Text.isEmpty() ? QString() : encipherPassword(Text, accountKey());
}

QString decipherPassword(const QString& Text)
{
    return Text.isEmpty() ? QString() : decipherPassword(Text, accountKey());
}

} // namespace calvenor::session
