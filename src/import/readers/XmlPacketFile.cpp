#include "import/readers/XmlPacketFile.h"

#include "import/ImportTexts.h"
#include "platform/TextTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace calvenor::importer {

namespace {

QString xmlText(const char* id, const QStringList& args = {})
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    const QString text = table.text(QString::fromLatin1(id));
    return args.isEmpty() ? text : formatText(text, args);
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':')
        return true;
    if (u < 0x100)
        return (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || u >= 0xF8;
    return c.isLetter() || c.isSurrogate();
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (isNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == 0xB7)
        return true;
    return u >= 0x100 && (c.isLetterOrNumber() || c.isMark());
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The file's bytes as text: a byte-order mark, else the declaration's encoding, else UTF-8.
QString decodeFile(const QByteArray& bytes, const QString& fileName)
{
    QByteArray name;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        name = "UTF-8";
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        name = "UTF-16LE";
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        name = "UTF-16BE";
        skip = 2;
    } else {
        const QByteArray head = bytes.left(1024);
        const qsizetype start = head.indexOf("<?xml");
        const qsizetype end = start >= 0 ? head.indexOf("?>", start) : -1;
        if (end > start) {
            static const QRegularExpression pattern(
                QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
            const QRegularExpressionMatch m =
                pattern.match(QString::fromLatin1(head.mid(start, end - start)));
            if (m.hasMatch())
                name = m.captured(1).toLatin1();
        }
        if (name.isEmpty())
            name = "UTF-8";
    }
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw ImportError(
            xmlText("xmlreader.unknownEncoding", {fileName, QString::fromLatin1(name)}));
    QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (decoder.hasError())
        throw ImportError(xmlText("xmlreader.badEncoding", {fileName, QString::fromLatin1(name)}));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

// --- tags ---------------------------------------------------------------------------------

XmlTag::~XmlTag()
{
    std::vector<std::unique_ptr<XmlTag>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlTag> tag = std::move(pending.back());
        pending.pop_back();
        for (auto& child : tag->children)
            pending.push_back(std::move(child));
        tag->children.clear();
    }
}

QString XmlTag::attribute(const QString& attributeName) const
{
    for (const auto& a : attributes) {
        if (a.first.compare(attributeName, Qt::CaseInsensitive) == 0)
            return a.second;
    }
    return QString();
}

bool XmlTag::hasAttribute(const QString& attributeName) const
{
    for (const auto& a : attributes) {
        if (a.first.compare(attributeName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void XmlTag::setAttribute(const QString& attributeName, const QString& value)
{
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        if (attributes[i].first.compare(attributeName, Qt::CaseInsensitive) == 0) {
            attributes[i].second = value;
            return;
        }
    }
    attributes.append({attributeName, value});
}

const XmlTag* XmlTag::child(const QString& childName) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->name.compare(childName, Qt::CaseInsensitive) == 0)
            return it->get();
    }
    return nullptr;
}

// --- the file -----------------------------------------------------------------------------

XmlPacketFile::XmlPacketFile(QString fileName) : m_fileName(std::move(fileName)) {}

XmlPacketFile::~XmlPacketFile() = default;

void XmlPacketFile::open()
{
    if (m_fileName.isEmpty())
        throw ImportError(xmlText("xmlreader.noFileName"));
    if (!QFileInfo(m_fileName).isFile())
        throw ImportError(xmlText("xmlreader.notFound", {m_fileName}));
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(xmlText("xmlreader.readError", {m_fileName, file.errorString()}));
    // Read in pieces, so that a stop is seen within one piece of a large file.
    QByteArray bytes;
    bytes.reserve(qsizetype(qMin<qint64>(file.size(), qint64(1) << 30)));
    constexpr qint64 piece = 4 << 20;
    for (;;) {
        checkStop();
        const QByteArray next = file.read(piece);
        if (next.isEmpty())
            break;
        bytes.append(next);
    }
    if (file.error() != QFileDevice::NoError)
        throw ImportError(xmlText("xmlreader.readError", {m_fileName, file.errorString()}));
    checkStop();
    setText(decodeFile(bytes, m_fileName));
}

void XmlPacketFile::checkStop() const
{
    if (m_stop && m_stop())
        throw ImportError(xmlText("xmlreader.cancelled", {m_fileName}));
}

void XmlPacketFile::setText(const QString& text)
{
    m_text = text;
    m_position = 1;
    m_atEnd = false;
    m_declarationRead = false;
    m_sawElement = false;
    m_open.clear();
    m_current = nullptr;
}

void XmlPacketFile::close()
{
    m_text.clear();
    m_atEnd = true;
}

void XmlPacketFile::clear()
{
    m_root.name.clear();
    m_root.attributes.clear();
    m_root.children.clear();
    m_tags.clear();
    m_loaded = false;
}

void XmlPacketFile::load(bool stopAfterFields)
{
    open();
    try {
        parse(stopAfterFields);
    } catch (...) {
        close();
        throw;
    }
    close();
}

void XmlPacketFile::parse(bool stopAfterFields)
{
    clear();
    parseNext(Mode::Whole, stopAfterFields, nullptr);
    m_loaded = true;
}

std::unique_ptr<XmlTag> XmlPacketFile::readNextTag()
{
    std::unique_ptr<XmlTag> tag;
    if (!m_atEnd)
        parseNext(Mode::TagByTag, false, &tag);
    return tag;
}

void XmlPacketFile::unexpected(QChar c, qsizetype position) const
{
    throw ImportError(xmlText("xmlreader.unexpected", {QString(c), QString::number(position)}));
}

XmlTag* XmlPacketFile::parseNext(Mode mode, bool stopAfterFields, std::unique_ptr<XmlTag>* single)
{
    const qsizetype n = m_text.size();
    int sinceStopCheck = 0;
    while (m_position <= n) {
        if (m_stop && ++sinceStopCheck == 4096) {
            sinceStopCheck = 0;
            checkStop();
        }
        const qsizetype i = m_position - 1;
        const QChar c = m_text[i];
        if (isSpace(c)) {
            ++m_position;
            continue;
        }
        if (c != QLatin1Char('<')) {
            if (!m_declarationRead)
                throw ImportError(xmlText("xmlreader.headerFailed"));
            unexpected(c, m_position);
        }
        const qsizetype end = m_text.indexOf(QLatin1Char('>'), i + 1);
        if (end < 0)
            throw ImportError(xmlText("xmlreader.endInTag", {m_fileName}));
        const QString tag = m_text.mid(i + 1, end - i - 1);
        m_position = end + 2;
        if (!m_declarationRead) {
            if (!tag.startsWith(QLatin1String("?xml")) || !tag.endsWith(QLatin1Char('?')))
                throw ImportError(xmlText("xmlreader.headerFailed"));
            handleDeclaration(tag);
            m_declarationRead = true;
            continue;
        }
        if (handleTag(tag, mode, stopAfterFields, single))
            return nullptr;
        if (mode == Mode::TagByTag)
            return nullptr;
    }
    m_atEnd = true;
    checkComplete();
    return nullptr;
}

void XmlPacketFile::checkComplete() const
{
    if (!m_declarationRead)
        throw ImportError(xmlText("xmlreader.headerFailed"));
    if (!m_open.isEmpty())
        throw ImportError(xmlText("xmlreader.unclosed", {m_fileName, m_open.last()}));
    if (!m_sawElement)
        throw ImportError(xmlText("xmlreader.noElement", {m_fileName}));
}

void XmlPacketFile::handleDeclaration(const QString& tag)
{
    m_root.attributes.clear();
    parseAttributes(m_root, QStringView(tag).sliced(4, tag.size() - 5), true);
}

bool XmlPacketFile::handleTag(const QString& t, Mode mode, bool stopAfterFields,
                              std::unique_ptr<XmlTag>* single)
{
    const qsizetype len = t.size();
    if (len == 0)
        unexpected(QLatin1Char('>'), 1);
    const bool endTag = t[0] == QLatin1Char('/');
    qsizetype k = endTag ? 1 : 0;
    if (k >= len)
        unexpected(QLatin1Char('>'), k + 1);
    if (!isNameStart(t[k]))
        unexpected(t[k], k + 1);
    ++k;
    while (k < len && !isSpace(t[k])) {
        // An empty-element tag may close straight after its name (<PARAMS/>).
        if (t[k] == QLatin1Char('/') && k == len - 1 && !endTag)
            break;
        if (!isNameChar(t[k]))
            unexpected(t[k], k + 1);
        ++k;
    }
    const QString name = t.left(k);
    if (endTag) {
        for (qsizetype r = k; r < len; ++r) {
            if (!isSpace(t[r]))
                unexpected(t[r], r + 1);
        }
        if (m_open.isEmpty() || name.mid(1) != m_open.last())
            throw ImportError(xmlText("xmlreader.noCorresponding", {name}));
        m_open.removeLast();
        if (mode == Mode::Whole && m_current)
            m_current = m_current->parent;
        return stopAfterFields && sameName(name.mid(1), "FIELDS");
    }
    const bool empty = t.endsWith(QLatin1Char('/'));
    m_sawElement = true;
    auto tag = std::make_unique<XmlTag>();
    tag->name = name;
    const qsizetype restEnd = empty ? len - 1 : len;
    parseAttributes(*tag, QStringView(t).sliced(qMin(k, restEnd), restEnd - qMin(k, restEnd)),
                    false);
    if (!empty) {
        if (m_open.size() >= maxDepth)
            throw ImportError(
                xmlText("xmlreader.tooDeep", {m_fileName, QString::number(maxDepth),
                                              QString::number(m_position - len - 2)}));
        m_open.append(name);
    }
    if (mode == Mode::TagByTag) {
        *single = std::move(tag);
        return false;
    }
    XmlTag* raw = tag.get();
    tag->parent = m_current;
    if (m_current)
        m_current->children.push_back(std::move(tag));
    else
        m_tags.push_back(std::move(tag));
    if (!empty)
        m_current = raw;
    return false;
}

void XmlPacketFile::parseAttributes(XmlTag& into, QStringView text, bool declaration)
{
    enum class State
    {
        Before,
        Name,
        AfterName,
        AfterEquals,
        Value
    } state = State::Before;
    qsizetype nameStart = 0;
    QString name;
    QChar quote;
    qsizetype valueStart = 0;
    int declared = 0;
    QStringList seen;
    auto nameEnded = [&](qsizetype end) {
        name = text.sliced(nameStart, end - nameStart).toString();
        if (!declaration)
            return;
        if (declared == 0) {
            if (name != QLatin1String("version"))
                throw ImportError(xmlText("xmlreader.versionExpected", {name}));
        } else if (name != QLatin1String("standalone") && name != QLatin1String("encoding")) {
            throw ImportError(xmlText("xmlreader.unexpectedAttribute", {name}));
        } else if (seen.contains(name)) {
            throw ImportError(xmlText("xmlreader.duplicate", {name}));
        }
        seen.append(name);
        ++declared;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (state) {
        case State::Before:
            if (isSpace(c))
                break;
            if (!isNameStart(c))
                unexpected(c, i + 1);
            nameStart = i;
            state = State::Name;
            break;
        case State::Name:
            if (isSpace(c)) {
                nameEnded(i);
                state = State::AfterName;
            } else if (c == QLatin1Char('=')) {
                nameEnded(i);
                state = State::AfterEquals;
            } else if (!isNameChar(c)) {
                unexpected(c, i + 1);
            }
            break;
        case State::AfterName:
            if (isSpace(c))
                break;
            if (c != QLatin1Char('='))
                unexpected(c, i + 1);
            state = State::AfterEquals;
            break;
        case State::AfterEquals:
            if (isSpace(c))
                break;
            if (c != QLatin1Char('"') && c != QLatin1Char('\''))
                unexpected(c, i + 1);
            quote = c;
            valueStart = i + 1;
            state = State::Value;
            break;
        case State::Value:
            if (c == quote) {
                into.setAttribute(name, text.sliced(valueStart, i - valueStart).toString());
                state = State::Before;
            }
            break;
        }
    }
    if (state == State::Value)
        throw ImportError(xmlText("xmlreader.unclosedValue", {name}));
}

// --- the packet ---------------------------------------------------------------------------

const XmlTag* XmlPacketFile::fieldsTag() const
{
    const XmlTag* packet = nullptr;
    for (const auto& t : m_tags) {
        if (sameName(t->name, "DATAPACKET"))
            packet = t.get();
    }
    const XmlTag* meta = packet ? packet->child(QStringLiteral("METADATA")) : nullptr;
    return meta ? meta->child(QStringLiteral("FIELDS")) : nullptr;
}

const XmlTag* XmlPacketFile::rowDataTag() const
{
    const XmlTag* packet = nullptr;
    for (const auto& t : m_tags) {
        if (sameName(t->name, "DATAPACKET"))
            packet = t.get();
    }
    return packet ? packet->child(QStringLiteral("ROWDATA")) : nullptr;
}

int XmlPacketFile::fieldCount() const
{
    const XmlTag* f = m_loaded ? fieldsTag() : nullptr;
    return f ? int(f->children.size()) : 0;
}

int XmlPacketFile::rowCount() const
{
    const XmlTag* r = m_loaded ? rowDataTag() : nullptr;
    return r ? int(r->children.size()) : 0;
}

QStringList XmlPacketFile::fieldNames() const
{
    const XmlTag* fields = fieldsTag();
    if (!fields)
        throw ImportError(xmlText("xmlreader.fieldListEmpty"));
    QStringList names;
    for (const auto& f : fields->children) {
        // An empty attrname gives way to FieldName, as the row reader takes the field.
        if (!f->attribute(QStringLiteral("attrname")).isEmpty())
            names.append(decodeValue(f->attribute(QStringLiteral("attrname"))));
        else if (f->hasAttribute(QStringLiteral("FieldName")))
            names.append(decodeValue(f->attribute(QStringLiteral("FieldName"))));
        else if (f->hasAttribute(QStringLiteral("attrname")))
            names.append(QString());
        else
            throw ImportError(xmlText("xmlreader.readErrors"));
    }
    return names;
}

QString XmlPacketFile::decodeValue(QStringView raw)
{
    const qsizetype amp = raw.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return raw.toString();
    QString out = raw.left(amp).toString();
    out.reserve(raw.size());
    for (qsizetype i = amp; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = raw.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QStringView ref = raw.sliced(i + 1, semi - i - 1);
        QString replacement;
        if (ref.compare(QLatin1String("quot"), Qt::CaseInsensitive) == 0)
            replacement = QStringLiteral("\"");
        else if (ref.compare(QLatin1String("amp"), Qt::CaseInsensitive) == 0)
            replacement = QStringLiteral("&");
        else if (ref.compare(QLatin1String("lt"), Qt::CaseInsensitive) == 0)
            replacement = QStringLiteral("<");
        else if (ref.compare(QLatin1String("gt"), Qt::CaseInsensitive) == 0)
            replacement = QStringLiteral(">");
        else if (ref.compare(QLatin1String("apos"), Qt::CaseInsensitive) == 0)
            replacement = QStringLiteral("'");
        else if (ref.size() >= 2 && ref[0] == QLatin1Char('#')) {
            const bool hex = ref[1] == QLatin1Char('x') || ref[1] == QLatin1Char('X');
            bool ok = false;
            const uint code = ref.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && isXmlChar(code)) {
                const char32_t ucs = code;
                replacement = QString::fromUcs4(&ucs, 1);
            }
        }
        if (replacement.isEmpty()) {
            out += c;
            continue;
        }
        out += replacement;
        i = semi;
    }
    return out;
}

} // namespace calvenor::importer
