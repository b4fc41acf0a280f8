/*
 * Turns the formatter's XML settings into a flat map of slash-separated paths and back. read()
 * walks the document with a stack of open element names and stores the text of an element under
 * its joined path; toXml() goes the other way from a fixed layout and looks its values up by the
 * same paths. An element the layout does not name is therefore read into the map but not written
 * back, and a missing value comes out as an empty element. write() passes the finished bytes on to
 * be written in one piece.
 */
#include "formatter/ui/FormatterSettingsFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

namespace calvenor::formatter {

namespace {

QString escaped(const QString& text)
{
    // Covers the angle brackets, the ampersand and the double quote. The entities it writes for
    // them are predefined in XML too, so the document needs no declarations.
    return text.toHtmlEscaped();
}

} // namespace

bool FormatterSettingsFile::read(const QString& path)
{
    // Old values go first, so nothing from an earlier file mixes with this one, even when the new
    // one cannot be opened.
    m_values.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QStringList stack;
    bool root = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (stack.isEmpty() && !root) {
                root = xml.name() == QLatin1String("formatter");
                if (!root)
                    return false;
                // The document element is pushed as an empty name and cut off again by mid(1): a
                // stack of "", "general", "tabs" gives the key "general/tabs".
                stack.append(QString());
                break;
            }
            stack.append(xml.name().toString());
            {
                const QString key = stack.mid(1).join(QLatin1Char('/'));
                // An element without text must still be in the map, since has() is how a flag such
                // as "general/indenting/then" is read.
                if (!m_values.contains(key))
                    m_values.insert(key, QString());
                if (key == QLatin1String("general/tabs") &&
                    xml.attributes().hasAttribute(QLatin1String("space")))
                    m_values.insert(key + QStringLiteral("/@space"),
                                    xml.attributes().value(QLatin1String("space")).toString());
            }
            break;
        case QXmlStreamReader::Characters:
            // Skips the blanks between elements and text directly in the document element, which
            // has no key. Text is appended because one element's content can arrive in several
            // pieces.
            if (stack.size() > 1 && !xml.isWhitespace()) {
                const QString key = stack.mid(1).join(QLatin1Char('/'));
                m_values[key] += xml.text().toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty())
                stack.removeLast();
            break;
        default:
            break;
        }
    }
    // Tells only whether the "formatter" element was seen, not whether values followed it.
    return root;
}

// For flag elements, where only being in the map counts: switching one on replaces any value it
// had with an empty one.
void FormatterSettingsFile::setPresent(const QString& path, bool present)
{
    if (present)
        m_values.insert(path, QString());
    else
        m_values.remove(path);
}

QByteArray FormatterSettingsFile::toXml() const
{
    auto element = [this](const QString& path) {
        // The element's name is the last part of its path: "general/margin" gives "margin".
        const QString name = path.section(QLatin1Char('/'), -1);
        return QLatin1Char('<') + name + QLatin1Char('>') + escaped(value(path)) +
               QStringLiteral("</") + name + QLatin1Char('>');
    };
    auto group = [&](const QString& parent, const QStringList& children) {
        QString out;
        for (const QString& child : children)
            out += element(parent + QLatin1Char('/') + child);
        return out;
    };
    // Writes the given text as it stands if the path is in the map; the stored value is not looked
    // at.
    auto flag = [this](const QString& path, const QString& text) {
        return has(path) ? text : QString();
    };
    // Anything but "1", a missing attribute included, is written as "0".
    const QString space = value(QStringLiteral("general/tabs/@space")) == QLatin1String("1")
                              ? QStringLiteral("1")
                              : QStringLiteral("0");
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><formatter><general>");
    xml += QStringLiteral("<tabs space=\"") + space + QStringLiteral("\">") +
           escaped(value(QStringLiteral("general/tabs"))) + QStringLiteral("</tabs>");
    xml += element(QStringLiteral("general/margin")) + element(QStringLiteral("general/comment"));
    xml += QStringLiteral("<indenting>") + element(QStringLiteral("general/indenting/size")) +
           flag(QStringLiteral("general/indenting/then"), QStringLiteral("<then/>")) +
           flag(QStringLiteral("general/indenting/loop"), QStringLiteral("<loop/>")) +
           flag(QStringLiteral("general/indenting/as"), QStringLiteral("<as  />")) +
           QStringLiteral("</indenting>");
    xml += QStringLiteral("<case>") +
           group(QStringLiteral("general/case"),
                 {QStringLiteral("keyword"), QStringLiteral("builtin"), QStringLiteral("package"),
                  QStringLiteral("another"), QStringLiteral("exception")}) +
           QStringLiteral("</case></general><operators>");
    // One literal closes a group and opens the next, so moving a group means splitting the
    // literals on both sides of it.
    xml += QStringLiteral("<decl-variable>") +
           element(QStringLiteral("operators/decl-variable/place")) +
           QStringLiteral("</decl-variable><decl-parameter>") +
           group(QStringLiteral("operators/decl-parameter"),
                 {QStringLiteral("place"), QStringLiteral("style")}) +
           QStringLiteral("</decl-parameter><comma-list>") +
           group(QStringLiteral("operators/comma-list"),
                 {QStringLiteral("comma"), QStringLiteral("place"), QStringLiteral("style")}) +
           QStringLiteral("</comma-list><parenthesis>") +
           element(QStringLiteral("operators/parenthesis/style")) +
           flag(QStringLiteral("operators/parenthesis/inside"), QStringLiteral("<inside/>")) +
           flag(QStringLiteral("operators/parenthesis/before"), QStringLiteral("<before/>")) +
           QStringLiteral("</parenthesis><where-list>") +
           group(QStringLiteral("operators/where-list"),
                 {QStringLiteral("style"), QStringLiteral("align")}) +
           QStringLiteral("</where-list></operators><statements>");
    xml += QStringLiteral("<assignment>") + element(QStringLiteral("statements/assignment/place")) +
           QStringLiteral("</assignment>");
    const QStringList threeKeys{QStringLiteral("style"), QStringLiteral("align"),
                                QStringLiteral("under")};
    const QStringList twoKeys{QStringLiteral("style"), QStringLiteral("align")};
    // "select" and "insert" have the extra key "under"; "update" and "delete" are written without
    // it.
    for (const char* name : {"select", "insert", "update", "delete"}) {
        const QString tag = QString::fromLatin1(name);
        const bool three = tag == QLatin1String("select") || tag == QLatin1String("insert");
        xml += QLatin1Char('<') + tag + QLatin1Char('>') +
               group(QStringLiteral("statements/") + tag, three ? threeKeys : twoKeys) +
               QStringLiteral("</") + tag + QLatin1Char('>');
    }
    xml += QStringLiteral("</statements></formatter>");
    return xml.toUtf8();
}

void FormatterSettingsFile::write(const QString& path) const
{
    writeFileAtomically(path, toXml());
}

} // namespace calvenor::formatter
