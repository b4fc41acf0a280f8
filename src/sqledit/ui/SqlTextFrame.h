#pragma once

#include "platform/Job.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QTimer;
class QsciLexer;
class QsciScintilla;

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class DocumentHost;
}

namespace calvenor::sqledit {

class CompletionList;

// A code template of the "Sql List": shortcut, description and the text it inserts.
struct CodeTemplate
{
    QString shortcut;
    QString description;
    QString body;
};

// Reads a code-template file: each template starts with a line "[shortcut | description]" and
// its body is every line up to the next such line (trailing line ends dropped). Lines before
// the first header are ignored.
QList<CodeTemplate> parseCodeTemplates(const QString& text);

// The embeddable SQL text area: the editor `sySQLEdit` with a completion list of the session's
// current database's tables (Ctrl+Space), the columns of a table after "table.", code templates
// ("Sql List", Ctrl+J), upper/lower-casing, block indent and one line painted as the error line.
// GUI thread only.
class SqlTextFrame : public QWidget
{
    Q_OBJECT
public:
    // host: whose shared editor actions head the popup menu; may be null.
    SqlTextFrame(session::Session& session, widgets::DocumentHost* host, QWidget* parent = nullptr);
    ~SqlTextFrame() override;

    QsciScintilla* sySQLEdit() const { return m_editor; }

    // Before a modified text closes: asks (prompt, in owner's name) whether to save it; Yes saves
    // to fileName, or to a file asked for with caption and filter, through save(path); No lets it
    // go; Cancel keeps it. True when the window may close.
    bool askToSaveBeforeClose(QWidget* owner, const QString& prompt, const QString& fileName,
                              const QString& caption, const QString& filter,
                              const std::function<bool(const QString& path)>& save);
    // Writes the text to path (whole or not at all); a failure is shown and gives false, success
    // marks the text unmodified.
    bool writeToFile(const QString& path);
    QMenu* popupMenu() const { return m_popup; }

    // Keeps the text and puts it into the editor.
    void setSQLText(const QString& text);
    const QString& sqlText() const { return m_sqlText; }

    // Loads the "Sql List" from the code-template file in the program's data folder
    // ("Utils/sql.dci"); a missing file leaves the list empty.
    void loadCodeTemplates();
    // As loadCodeTemplates, from the file at path.
    void loadCodeTemplatesFrom(const QString& path);
    const QList<CodeTemplate>& codeTemplates() const { return m_templates; }

    // The completion list with every code template; choosing one inserts its body.
    void showTemplateCompletion();
    // The completion list with the columns of table ("type<TAB>name"); choosing one inserts the
    // column name. Refills columnNames and columnTypes. The columns are read on a reader in the
    // background; the list shows once they came, unless the caret moved meanwhile.
    void showColumnCompletion(const QString& table);
    bool isReadingColumns() const { return !m_columnRead.isNull(); }
    const QStringList& columnNames() const { return m_columnNames; }
    const QStringList& columnTypes() const { return m_columnTypes; }
    // Off while the window runs a statement on the main connection: the columns after
    // "table." are then not asked for.
    void setServerLookups(bool on) { m_serverLookups = on; }
    // The completion list with the current database's tables and views ("kind<TAB>name").
    // Each list holds the items that go on from the word left of the caret (for tables and
    // columns their names, for templates their shortcuts); typing narrows it, and the choice
    // takes the word's place.
    void showCompletion();
    // Items of the list shown last, before narrowing (display texts), and what each inserts.
    const QStringList& completionItems() const;
    const QStringList& completionInserts() const;
    // Inserts what the item of the last list at this index stands for, as choosing it does.
    void chooseCompletion(int index);

    // Loads the auto-correct list: the values of the section "AutoCorrect" of the INI file at
    // path, each key a word and its value the text that replaces it. A word typed exactly (letter
    // case included) and ended by a character that is not part of a word is replaced.
    void loadAutoCorrect(const QString& path);
    const QHash<QString, QString>& autoCorrections() const { return m_autoCorrect; }

    // Applies the stored editor options. A stored number that is not one keeps that option's
    // default; the other options are still applied.
    void applyEditorOptions();

    // 1-based line painted white on red; 0 or a line the text does not have paints none.
    void setErrorLine(int line);
    int errorLine() const { return m_errorLine; }

    // Replace the selection by its upper-case / lower-case form (ASCII letters only) and keep
    // the selection.
    void upperSelection();
    void lowerSelection();
    void increaseIndent();
    void decreaseIndent();

    // Uses the shared highlighter (not owned).
    void setLexer(QsciLexer* lexer);

    // The column-insight check: after "." typed behind a known table name its columns show.
    // Runs on every tick of the 700 ms timer that a typed "." starts.
    void tmrCodeInsightTimer();
    bool codeInsightPending() const;

private:
    void keyTyped(int character);
    void caseSelection(bool upper);
    void paintErrorLine();
    void autoCorrectBefore(long position);

    session::Session& m_session;
    QPointer<Job> m_columnRead; // the columns of showColumnCompletion
    QsciScintilla* m_editor;
    QMenu* m_popup;
    QTimer* m_tmrCodeInsight;
    QString m_sqlText;
    QChar m_lastKey;
    bool m_serverLookups = true;
    CompletionList* m_completion;
    QStringList m_columnNames;
    QStringList m_columnTypes;
    QList<CodeTemplate> m_templates;
    int m_errorLine = 0;
    QHash<QString, QString> m_autoCorrect;
};

} // namespace calvenor::sqledit
