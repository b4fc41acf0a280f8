#include "admin/AdminTexts.h"

#include <QFile>
#include <QHash>

#include <mutex>

static void initAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace calvenor::admin {

namespace {

QHash<QByteArray, QString> loadTexts()
{
    initAdminResources();
    QHash<QByteArray, QString> texts;
    QFile file(QStringLiteral(":/admin/strings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            texts.insert(line.left(eq).trimmed(), QString::fromUtf8(line.mid(eq + 1)));
    }
    return texts;
}

} // namespace

QString adminText(const char* id)
{
    static std::once_flag once;
    static QHash<QByteArray, QString> texts;
    std::call_once(once, [] { texts = loadTexts(); });
    const auto it = texts.constFind(QByteArray(id));
    return it != texts.constEnd() ? *it : QString::fromLatin1(id);
}

} // namespace calvenor::admin
