#include "sqledit/ui/GutterNumbers.h"

#include <Qsci/qsciscintilla.h>

namespace calvenor::sqledit {

namespace {

constexpr int NumberMargin = 0;
// Lines written beyond those on screen, so that small scrolls find theirs written.
constexpr int LinesAround = 200;
// Digits the leading zeros fill at least.
constexpr int LeadingZeroDigits = 4;
// Digits the gutter is wide for when it does not follow the line count.
constexpr int FixedDigits = 5;

} // namespace

QString gutterLineText(int line, int lineCount, bool leadingZeros, bool startAtZero)
{
    const int offset = startAtZero ? 0 : 1;
    const QString number = QString::number(line + offset);
    if (!leadingZeros)
        return number;
    const int digits =
        qMax(LeadingZeroDigits, int(QString::number(qMax(lineCount - 1, 0) + offset).size()));
    return number.rightJustified(digits, QLatin1Char('0'));
}

GutterNumbers::GutterNumbers(QsciScintilla& editor) : QObject(&editor), m_editor(editor)
{
    setObjectName(QStringLiteral("gutterNumbers"));
    connect(&editor, &QsciScintilla::linesChanged, this, &GutterNumbers::linesChanged);
    connect(&editor, &QsciScintillaBase::SCN_UPDATEUI, this, &GutterNumbers::refresh);
}

void GutterNumbers::apply(QsciScintilla& editor, const GutterNumbering& numbering)
{
    auto* numbers = editor.findChild<GutterNumbers*>(QStringLiteral("gutterNumbers"),
                                                     Qt::FindDirectChildrenOnly);
    if (!numbers)
        numbers = new GutterNumbers(editor);
    numbers->setNumbering(numbering);
}

void GutterNumbers::setNumbering(const GutterNumbering& numbering)
{
    m_numbering = numbering;
    m_editor.clearMarginText();
    m_writtenFrom = m_writtenTo = 0;
    m_widthDigits = 0;
    // The editor's own numbers, or none: a margin without numbers is a symbol margin, which
    // would not draw our texts, so it is set only where the editor numbers the lines itself.
    if (ownTexts())
        m_editor.setMarginType(NumberMargin, QsciScintilla::TextMarginRightJustified);
    else
        m_editor.setMarginLineNumbers(NumberMargin, numbering.shown);
    updateWidth();
    refresh();
}

void GutterNumbers::linesChanged()
{
    // The texts belong to lines that moved: every one is written again.
    if (ownTexts()) {
        m_editor.clearMarginText();
        m_writtenFrom = m_writtenTo = 0;
    }
    updateWidth();
    refresh();
}

void GutterNumbers::updateWidth()
{
    if (!m_numbering.shown) {
        m_editor.setMarginWidth(NumberMargin, 0);
        return;
    }
    const int lines = qMax(m_editor.lines(), 1);
    int digits = FixedDigits;
    if (m_numbering.autoSize) {
        const QString widest =
            gutterLineText(lines - 1, lines, m_numbering.leadingZeros, m_numbering.startAtZero);
        digits = qMax(2, int(widest.size()));
    }
    if (digits == m_widthDigits)
        return;
    m_widthDigits = digits;
    m_editor.setMarginWidth(NumberMargin, QString(digits, QLatin1Char('0')));
}

void GutterNumbers::refresh()
{
    if (!ownTexts())
        return;
    const int lines = m_editor.lines();
    const long firstShown =
        m_editor.SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE,
                               m_editor.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    const long onScreen = m_editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    const int from = int(qMax(0L, firstShown));
    const int to = int(qMin(long(lines), firstShown + onScreen + 1));
    if (from >= m_writtenFrom && to <= m_writtenTo)
        return;
    m_writtenFrom = qMax(0, from - LinesAround);
    m_writtenTo = qMin(lines, to + LinesAround);
    for (int line = m_writtenFrom; line < m_writtenTo; ++line) {
        m_editor.setMarginText(
            line, gutterLineText(line, lines, m_numbering.leadingZeros, m_numbering.startAtZero),
            QsciScintilla::STYLE_LINENUMBER);
    }
}

} // namespace calvenor::sqledit
