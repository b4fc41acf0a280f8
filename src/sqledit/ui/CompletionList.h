#pragma once

#include <QObject>
#include <QStringList>

class QsciScintilla;

namespace calvenor::sqledit {

// An editor's completion list box: ten lines in view, at most 260 pixels wide, holding the items
// that go on from the word left of the caret (letter case aside). A letter typed into the open
// list narrows it; the chosen item's insert takes the place of the word it was matched with, and
// the caret goes behind it.
class CompletionList : public QObject
{
    Q_OBJECT
public:
    // What of an item is matched with the typed word: the display text's part before the tab
    // (a template's shortcut), or the text the item inserts (a table or column name).
    enum class MatchOn
    {
        LeadingText,
        Insert
    };

    explicit CompletionList(QsciScintilla& editor);

    // Keeps the items (display texts) and what each inserts, and shows those matching the word
    // being typed. An editor not on a screen keeps the items without the box.
    void show(const QStringList& items, const QStringList& inserts, MatchOn matchOn);
    // Shows the kept items again, for the word as it is now.
    void showAgain();
    void close();
    const QStringList& items() const { return m_items; }
    const QStringList& inserts() const { return m_inserts; }
    // Inserts what the kept item at index stands for, as choosing it in the box does.
    void choose(int index);

private:
    bool matches(qsizetype index, const QString& typed) const;
    // The word left of the caret; where it starts and the caret, as editor positions.
    QString typedWord(long* start = nullptr, long* caret = nullptr) const;

    QsciScintilla& m_editor;
    QStringList m_items;
    QStringList m_inserts;
    MatchOn m_matchOn = MatchOn::LeadingText;
};

} // namespace calvenor::sqledit
