#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace calvenor::importer {

// One element of an XML data packet: its name as written, its attributes (values as written,
// references not decoded) and its child elements.
struct XmlTag
{
    XmlTag() = default;
    // Frees the subtree without recursion, so any depth is freed on a small stack.
    ~XmlTag();
    XmlTag(const XmlTag&) = delete;
    XmlTag& operator=(const XmlTag&) = delete;

    QString name;
    QList<QPair<QString, QString>> attributes;
    std::vector<std::unique_ptr<XmlTag>> children;
    XmlTag* parent = nullptr;

    // The attribute's value as written, looked up ignoring case; empty when absent.
    QString attribute(const QString& attributeName) const;
    bool hasAttribute(const QString& attributeName) const;
    // Stores name=value (an empty value too: it is the empty text, where an absent attribute
    // is NULL); a repeated name keeps its last value.
    void setAttribute(const QString& attributeName, const QString& value);
    // The last child of that name (ignoring case); null when none.
    const XmlTag* child(const QString& childName) const;
};

// A small reader of XML data packets: after an optional byte-order mark and white space, the
// declaration, then elements only (start, end and empty-element tags, attributes in single or
// double quotes); text content, comments, processing instructions, document type declarations
// and character-data sections are errors. The text is decoded in the declaration's encoding
// (UTF-8 when it names none). End tags must close the innermost open element, and the text must
// not end inside a tag or with an element still open, so a cut-off file is an error.
//
// It loads the whole document into a tree of tags, or hands the elements out one by one
// (readNextTag). Errors throw ImportError. Elements nest at most maxDepth levels deep; a deeper
// file is an error.
class XmlPacketFile
{
public:
    static constexpr int maxDepth = 1000;

    explicit XmlPacketFile(QString fileName = {});
    ~XmlPacketFile();
    XmlPacketFile(const XmlPacketFile&) = delete;
    XmlPacketFile& operator=(const XmlPacketFile&) = delete;

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    // Asked now and then while the file is read and parsed; when it says stop, the read throws
    // ImportError ("... was cancelled"). For a load on a worker thread that the user may stop.
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Reads the file's text for readNextTag.
    void open();
    // Sets the text directly (instead of open()).
    void setText(const QString& text);
    void close();
    bool atEnd() const { return m_atEnd; }
    // The text as decoded and the position (from 1) of its next character.
    const QString& text() const { return m_text; }
    qsizetype position() const { return m_position; }

    // Opens and parses the whole file into the tree; with stopAfterFields the parse ends at the
    // end tag of FIELDS (ignoring case).
    void load(bool stopAfterFields = false);
    // Parses the whole text set by setText().
    void parse(bool stopAfterFields = false);
    bool loaded() const { return m_loaded; }
    void clear();

    // Tag by tag: the next start or empty-element tag, null for an end tag and at the end.
    std::unique_ptr<XmlTag> readNextTag();
    // The names of the elements open around the position reached by readNextTag, outermost
    // first.
    const QStringList& openElements() const { return m_open; }

    // The declaration's attributes, and the top-level elements.
    const XmlTag& root() const { return m_root; }
    const std::vector<std::unique_ptr<XmlTag>>& tags() const { return m_tags; }
    // DATAPACKET/METADATA/FIELDS and DATAPACKET/ROWDATA (names ignoring case); null when absent.
    const XmlTag* fieldsTag() const;
    const XmlTag* rowDataTag() const;
    // Their numbers of children, 0 unless loaded.
    int fieldCount() const;
    int rowCount() const;
    // The packet's field names: each FIELD's "attrname", else its "FieldName". Throws "XML field
    // list is empty" without a FIELDS element and "XML read with errors" for a field with
    // neither.
    QStringList fieldNames() const;

    // An attribute value with its references decoded in one pass: &quot; &amp; &lt; &gt; &apos;
    // (names ignoring case) and character references (&#13; &#x263A;); others stay as written.
    static QString decodeValue(QStringView raw);

private:
    enum class Mode
    {
        Whole,
        TagByTag
    };
    // Parses from the current position: to the end (Whole) or to the end of the next tag.
    XmlTag* parseNext(Mode mode, bool stopAfterFields, std::unique_ptr<XmlTag>* single);
    void handleDeclaration(const QString& tag);
    // Returns true when the parse should stop.
    bool handleTag(const QString& tag, Mode mode, bool stopAfterFields,
                   std::unique_ptr<XmlTag>* single);
    void parseAttributes(XmlTag& into, QStringView text, bool declaration);
    [[noreturn]] void unexpected(QChar c, qsizetype position) const;
    void checkStop() const;
    void checkComplete() const;

    QString m_fileName;
    std::function<bool()> m_stop;
    QString m_text;
    qsizetype m_position = 1;
    bool m_atEnd = true;
    bool m_loaded = false;
    bool m_declarationRead = false;
    bool m_sawElement = false;
    XmlTag m_root;
    std::vector<std::unique_ptr<XmlTag>> m_tags;
    XmlTag* m_current = nullptr; // innermost open element (whole-document mode)
    QStringList m_open;          // names of the open elements
};

} // namespace calvenor::importer
