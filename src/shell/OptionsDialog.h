#pragma once

#include "sqledit/ui/SqlTextFrame.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciLexer;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::shell {

// What the options dialog changes outside the options store when the user presses OK.
struct OptionsDialogHooks
{
    // Whether workgroup messages are being listened for, and the switch that starts or stops
    // listening; an empty switch leaves that to the next start of the program.
    std::function<bool()> workgroupActive;
    std::function<void(bool on)> setWorkgroupActive;
    // Applies the stored editor options to the open editors.
    std::function<void()> applyEditorOptions;
    // Gives the main window's menus and toolbars the chosen skin at once (the combo's item
    // index); Cancel does not take it back.
    std::function<void(int skinType)> applySkin;
};

// The modal "Options" dialog: the General, Autocomplete (code templates), Options (editor) and
// Syntax Highlight pages, chosen in the tree tvOptions. It reads every option when it opens;
// "&OK" writes every option once, the code templates (when changed) to their file and the
// highlighter's colours, and applies them; "&Cancel" writes nothing. GUI thread only.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // lexer: the shared SQL highlighter, edited on a copy that it takes over on OK.
    OptionsDialog(session::Session& session, QsciLexer* lexer, OptionsDialogHooks hooks,
                  QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Creates the dialog, shows it modally and frees it; true when the user pressed OK.
    static bool run(session::Session& session, QsciLexer* lexer, OptionsDialogHooks hooks,
                    QWidget* parent);

    // The option names the last OK wrote, in the order written.
    const QStringList& writtenOptions() const { return m_written; }
    // The templates the code-template page holds.
    const QList<sqledit::CodeTemplate>& codeTemplates() const;
    // The highlighter copy the Syntax Highlight page edits.
    QsciLexer* highlighterCopy() const { return m_lexer.get(); }
    // The server's installation folder is on its way (for an empty client programs folder).
    bool isLoading() const { return m_readingBinFolder != nullptr; }

private:
    struct TemplateSet
    {
        QString path;
        QList<sqledit::CodeTemplate> items;
        bool changed = false;
    };

    QWidget* createGeneralPage();
    void readServerBinFolder();
    QWidget* createEditorPage();
    QWidget* createTemplatePage();
    QWidget* createHighlighterPage();
    QCheckBox* addCheck(const char* objectName, QWidget* parent = nullptr);
    void readOptions();
    void loadTemplates();
    void fillTemplateList(int selectRow);
    void storeEditorText();
    void templateSelected(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void templateRenamed(QTreeWidgetItem* item, int column);
    // The row of another template named name (ignoring case), or -1.
    int rowNamed(const QString& name, int except) const;
    void showDuplicateName(const QString& name);
    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void updateTemplateButtons();
    void chooseColor(bool foreground);
    void chooseFont();
    void showStyle();
    // OK, in the order the options are applied.
    bool apply();
    void writeString(const QString& name, const QString& value);
    void writeBool(const QString& name, bool value);

    session::Session& m_session;
    QsciLexer* m_sharedLexer;
    std::unique_ptr<QsciLexer> m_lexer;
    OptionsDialogHooks m_hooks;
    QStringList m_written;

    QTreeWidget* m_tvOptions;
    QStackedWidget* m_pages;
    QComboBox* m_coboSkinStyle = nullptr;
    QLineEdit* m_edPort = nullptr;
    QLineEdit* m_edMysqlBin = nullptr;
    Job* m_readingBinFolder = nullptr;
    QLineEdit* m_edProjects = nullptr;
    QLineEdit* m_edBackups = nullptr;
    QSpinBox* m_edRightEdge = nullptr;
    QSpinBox* m_edExtraLines = nullptr;
    QSpinBox* m_edTabWidth = nullptr;
    QLabel* m_lblFontName = nullptr;
    QLabel* m_lblFontSize = nullptr;
    QTreeWidget* m_lvwAutoComplete = nullptr;
    sqledit::SqlTextFrame* m_fraSQL = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QListWidget* m_lstStyles = nullptr;
    QLabel* m_lblSample = nullptr;

    TemplateSet m_templates;
    int m_shownRow = -1;
    bool m_filling = false;
};

} // namespace calvenor::shell
