// The formatter options dialog over the settings file, and Format code with what it saved.

#include "formatter/ui/FormatterOptionsDialog.h"
#include "formatter/ui/FormatterSettingsFile.h"
#include "shell/MainWindow.h"

#include "WidgetTestSupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using calvenor::formatter::FormatterOptionsDialog;
using calvenor::formatter::FormatterSettingsFile;

namespace {

// Every value written for a file-less dialog: the defaults, tabs, Upper, Compact, Trailing,
// Wrapped and Left.
const QByteArray DefaultsXml =
    "<?xml version=\"1.0\"?><formatter><general><tabs space=\"0\">3</tabs><margin>78</margin>"
    "<comment>78</comment><indenting><size>3</size></indenting><case><keyword>0</keyword>"
    "<builtin>0</builtin><package>0</package><another>0</another><exception>0</exception>"
    "</case></general><operators><decl-variable><place>0</place></decl-variable>"
    "<decl-parameter><place>0</place><style>0</style></decl-parameter><comma-list><comma>0"
    "</comma><place>0</place><style>0</style></comma-list><parenthesis><style>0</style>"
    "</parenthesis><where-list><style>0</style><align>0</align></where-list></operators>"
    "<statements><assignment><place>0</place></assignment><select><style>0</style><align>0"
    "</align><under>0</under></select><insert><style>0</style><align>0</align><under>0</under>"
    "</insert><update><style>0</style><align>0</align></update><delete><style>0</style><align>0"
    "</align></delete></statements></formatter>";

// Compares the caption only inside boxes whose title matches, so an equal caption in another group
// is not taken by mistake. Both texts must match exactly. The result is null when nothing fits,
// and the callers use it without a check, so a renamed group or caption ends in a crash and not in
// a failed expectation.
QRadioButton* radioIn(QDialog* dialog, const QString& group, const QString& caption)
{
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
        if (box->title() != group)
            continue;
        for (QRadioButton* radio : box->findChildren<QRadioButton*>()) {
            if (radio->text() == caption)
                return radio;
        }
    }
    return nullptr;
}

// Gives each test a settings path inside its own temporary directory. No file exists there until
// write() or the dialog's OK button creates one, which is how the case without a file is set up.
// The dialog gets this path directly, so these tests need no main window.
class FormatterOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("conf-formatter.xml"));
    }
    // The marker stands for a file that could not be opened, so a missing file is not mistaken for
    // an empty one.
    QByteArray bytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Opening for writing truncates, so the content replaces whatever was there. The QFile closes
    // at the end of the function, and a dialog built afterwards reads the complete file.
    void write(const QByteArray& content)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(FormatterOptionsTest, WithoutAFileShowsDefaultsAndOkWritesThem)
{
    FormatterOptionsDialog dialog(m_path);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("eTabSize"))->text(),
              QStringLiteral("3"));
    // Neither button is on without a file, yet OK writes space="0", which stands for tabs. The
    // unset pair is thus saved as a definite choice.
    EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("rbUseSpaces"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("rbUseTabs"))->isChecked());
    EXPECT_TRUE(radioIn(&dialog, QStringLiteral("Keywords"), QStringLiteral("Upper"))->isChecked());
    dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    EXPECT_EQ(bytes(), DefaultsXml);
}

TEST_F(FormatterOptionsTest, OutOfRangeValuesAndHiddenGroupsRoundTrip)
{
    QByteArray content = DefaultsXml;
    content.replace("<keyword>0</keyword>", "<keyword>7</keyword>");
    content.replace("<builtin>0</builtin>", "<builtin>2</builtin>");
    // Other statements hold the same style element, and replace() changes every match, so the
    // search text includes the select tag to hit just this one.
    content.replace("<select><style>0</style>", "<select><style>5</style>");
    // The then and as elements carry no value; their presence is the setting. The two blanks
    // inside the as element are the spelling that is expected back in the saved bytes.
    content.replace("<size>3</size>", "<size>4</size><then/><as  />");
    content.replace("<tabs space=\"0\">", "<tabs>");
    write(content);
    {
        FormatterOptionsDialog dialog(m_path);
        // The keyword value 7 belongs to none of the four captions, so the whole group stays
        // without a choice.
        for (const char* caption : {"Upper", "Lower", "Caps", "Same"})
            EXPECT_FALSE(radioIn(&dialog, QStringLiteral("Keywords"), QString::fromLatin1(caption))
                             ->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("selSelectStyle"))->currentIndex(),
                  -1);
        // "tabs" without "space" means tabs.
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("rbUseTabs"))->isChecked());
        dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    }
    FormatterSettingsFile file;
    ASSERT_TRUE(file.read(m_path));
    // Values out of range are not kept as they were: the group without a choice turns 7 into 3,
    // and the combo box without a selection turns 5 into -1. The builtin value 2 is in range and
    // comes back unchanged.
    EXPECT_EQ(file.value(QStringLiteral("general/case/keyword")), QStringLiteral("3"));
    EXPECT_EQ(file.value(QStringLiteral("general/case/builtin")), QStringLiteral("2"));
    EXPECT_EQ(file.value(QStringLiteral("statements/select/style")), QStringLiteral("-1"));
    EXPECT_EQ(file.value(QStringLiteral("general/indenting/size")), QStringLiteral("4"));
    EXPECT_TRUE(file.has(QStringLiteral("general/indenting/then")));
    EXPECT_TRUE(file.has(QStringLiteral("general/indenting/as")));
    EXPECT_FALSE(file.has(QStringLiteral("general/indenting/loop")));
    EXPECT_TRUE(bytes().contains("<size>4</size><then/><as  /></indenting>"));

    // A second OK writes the same bytes.
    const QByteArray first = bytes();
    // The unnamed dialog lives until the end of the full statement, so the click still reaches a
    // living button. This round starts from the saved 3 and -1 and must not change them again.
    FormatterOptionsDialog(m_path).findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    EXPECT_EQ(bytes(), first);
}

TEST_F(FormatterOptionsTest, CancelWritesNothing)
{
    write(DefaultsXml);
    FormatterOptionsDialog dialog(m_path);
    // Both a text field and a radio button are changed first, so an unchanged file shows that
    // Cancel dropped real edits.
    dialog.findChild<QLineEdit*>(QStringLiteral("eTabSize"))->setText(QStringLiteral("8"));
    radioIn(&dialog, QStringLiteral("Keywords"), QStringLiteral("Lower"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(bytes(), DefaultsXml);
}

TEST(FormatterOptionsAction, SavedKeywordCaseChangesFormatCode)
{
    QTemporaryDir data;
    QTemporaryDir settings;
    ASSERT_TRUE(data.isValid() && settings.isValid());
    // Both redirections come before the window is built, so that what it reads or saves there goes
    // to the temporary directories and not to the real user's.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    shell::MainWindow window;
    window.show();

    // Runs one full round: writes the script, opens it, formats it, reads the text and closes the
    // subwindow. Closing matters because the second call uses the same path again and needs a
    // freshly opened editor with the unformatted text.
    auto formatted = [&window, &data]() {
        const QString path = data.filePath(QStringLiteral("script.sql"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("select a from t;\n");
        file.close();
        window.fileHandedOver(path);
        QMdiSubWindow* sub = window.documentArea()->subWindowList().last();
        window.documentArea()->setActiveSubWindow(sub);
        auto* editor = sub->findChild<QsciScintilla*>();
        editor->setFocus();
        window.action("actFormat")->trigger();
        const QString text = editor->text();
        // The formatted text is not kept: the save question is answered No.
        test::DialogDriver discard;
        // The answer is registered before close(), which asks the question and returns only after
        // it is settled. The text was read earlier, while the editor was sure to exist.
        discard.on(sub->widget()->windowTitle(), [](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::No)->click();
        });
        EXPECT_TRUE(sub->close());
        return text;
    };
    const QString before = formatted();
    EXPECT_TRUE(before.contains(QStringLiteral("SELECT"))) << before.toStdString();

    {
        test::DialogDriver driver;
        // The handler has to be in place before the action is triggered, since the titles are
        // checked as soon as trigger() returns.
        driver.on(QStringLiteral("Formatter Options"), [](QDialog* dialog) {
            radioIn(dialog, QStringLiteral("Keywords"), QStringLiteral("Lower"))->setChecked(true);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        ASSERT_TRUE(window.action("actFormatterOptions")->isEnabled());
        window.action("actFormatterOptions")->trigger();
        // Comparing the whole list also fails if a second dialog appeared or none did.
        ASSERT_EQ(driver.titles, QStringList{QStringLiteral("Formatter Options")});
    }
    // The choice went to the user's settings file.
    QStringList saved;
    // Searches all levels below the data folder, so the test does not depend on the subfolder the
    // application picks. Exactly one file must turn up, so a second copy would fail as well.
    for (QDirIterator it(data.path(), {QStringLiteral("conf-formatter.xml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        saved.append(QString::fromUtf8(file.readAll()));
    }
    ASSERT_EQ(saved.size(), 1);
    // The code 1 is Lower; Upper, the choice in the default file, is 0.
    EXPECT_TRUE(saved.first().contains(QStringLiteral("<keyword>1</keyword>")))
        << saved.first().toStdString();
    // The same window is used again, so the saved choice must reach the format action without a
    // restart.
    const QString after = formatted();
    EXPECT_TRUE(after.contains(QStringLiteral("select"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("SELECT"))) << after.toStdString();
}

} // namespace
