/*
 * Shows the formatter's settings in a dialog and writes them back to the settings file. A static
 * table in groups() describes the controls; build() turns each entry into widgets and records a
 * Binding from entry to widget. load() and settings() then walk the same bindings in opposite
 * directions, from settings text to widgets and back, so another setting of a known kind needs a
 * table entry and no code in either. run() is the way in: it constructs the dialog, which builds
 * before it loads, and OK leads through save() to the file.
 */
#include "formatter/ui/FormatterOptionsDialog.h"

#include "formatter/EditorFormatting.h"
#include "formatter/ui/FormatterSettingsFile.h"

#include "platform/Error.h"
#include "platform/TextTable.h"
#include "widgets/ErrorDisplay.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::formatter {

namespace {

// If the table returns null the bare id is shown; an empty but non-null text is kept, since isNull
// and not isEmpty is tested. The table reference is fetched once and kept for later calls.
QString text(const QString& id)
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("session"));
    const QString key = QStringLiteral("options.formatter.") + id;
    const QString value = table.text(key);
    return value.isNull() ? id : value;
}

enum class Kind
{
    Edit,  // a number typed in
    Radio, // one of several values; none checked writes the last
    Check, // an empty element present or not
    Combo  // the item index
};

// One control of the dialog: its kind, the settings path it edits, its object name (or the
// object names of its radio buttons), its caption ids and, for radio buttons, their values.
struct ControlDef
{
    Kind kind;
    const char* path;
    // Edit and Combo need one name here, as build() calls first() on it; radio buttons without one
    // stay unnamed.
    QStringList names;
    // A combo has its row label first and its items after it; a radio group has one caption per
    // button.
    QStringList captions;
    // Parallel to captions: button i writes values[i]. Empty for the other kinds.
    QStringList values;
    // Used when no file could be read; check boxes ignore it and start unchecked.
    const char* defaultValue;
};

struct GroupDef
{
    int page;
    const char* caption;
    // A hidden group is still built and bound, so its values are loaded and written back although
    // the user cannot see them.
    bool hidden;
    std::vector<ControlDef> controls;
};

// Captions and values pair up by position, so Caps is stored as 2; reordering one list alone would
// change what a choice writes.
const QStringList CaseCaptions{QStringLiteral("Upper"), QStringLiteral("Lower"),
                               QStringLiteral("Caps"), QStringLiteral("Same")};
const QStringList CaseValues{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3")};
const QStringList PairCaptions{QStringLiteral("Compact"), QStringLiteral("Fixed")};
const QStringList PairValues{QStringLiteral("0"), QStringLiteral("1")};
const QStringList StyleItems{QStringLiteral("Wrapped"), QStringLiteral("Stacked")};
const QStringList AlignItems{QStringLiteral("Left"), QStringLiteral("Right")};

ControlDef caseGroup(const char* path)
{
    return {Kind::Radio, path, {}, CaseCaptions, CaseValues, "0"};
}
ControlDef pair(const char* path)
{
    return {Kind::Radio, path, {}, PairCaptions, PairValues, "0"};
}
ControlDef combo(const char* path, const char* name, const char* label, const QStringList& items)
{
    QStringList captions{QString::fromLatin1(label)};
    captions += items;
    return {Kind::Combo, path, {QString::fromLatin1(name)}, captions, {}, "0"};
}
ControlDef edit(const char* path, const char* name, const char* label, const char* value)
{
    return {Kind::Edit, path, {QString::fromLatin1(name)}, {QString::fromLatin1(label)}, {}, value};
}
ControlDef check(const char* path, const char* label)
{
    return {Kind::Check, path, {}, {QString::fromLatin1(label)}, {}, ""};
}

// Bindings hold pointers to the ControlDefs in this vector, so it is built once and must stay
// unchanged while a dialog exists. Groups appear on their page in this order.
const std::vector<GroupDef>& groups()
{
    static const std::vector<GroupDef> all{
        {0,
         "Tabs",
         false,
         {edit("general/tabs", "eTabSize", "TabSize", "3"),
          {Kind::Radio,
           "general/tabs/@space",
           {QStringLiteral("rbUseSpaces"), QStringLiteral("rbUseTabs")},
           {QStringLiteral("InsertSpaces"), QStringLiteral("InsertTabs")},
           {QStringLiteral("1"), QStringLiteral("0")},
           ""}}},
        {0,
         "Margins",
         false,
         {edit("general/margin", "eRightMargin", "RightMargin", "78"),
          edit("general/comment", "eCommentMargin", "CommentMargin", "78")}},
        {0,
         "Indenting",
         true,
         {edit("general/indenting/size", "eIndentSize", "IndentSize", "3"),
          check("general/indenting/then", "Then"), check("general/indenting/loop", "Loop"),
          check("general/indenting/as", "As")}},
        {0, "Keywords", false, {caseGroup("general/case/keyword")}},
        {0, "BuiltIns", true, {caseGroup("general/case/builtin")}},
        {0, "BuiltInPackages", true, {caseGroup("general/case/package")}},
        {0, "Others", false, {caseGroup("general/case/another")}},
        {0, "Exceptions", false, {caseGroup("general/case/exception")}},
        {1, "VariableDeclarations", false, {pair("operators/decl-variable/place")}},
        {1,
         "ParameterDeclarations",
         false,
         {pair("operators/decl-parameter/place"),
          combo("operators/decl-parameter/style", "selArgs", "Style", StyleItems)}},
        {1,
         "Parameters",
         false,
         {pair("operators/comma-list/place"),
          combo("operators/comma-list/style", "selParams", "Style", StyleItems)}},
        {1,
         "Parentheses",
         false,
         {check("operators/parenthesis/inside", "SpaceInside"),
          check("operators/parenthesis/before", "SpaceBefore"),
          combo("operators/parenthesis/style", "selFunParams", "Style", StyleItems)}},
        {1,
         "Commas",
         false,
         {{Kind::Radio,
           "operators/comma-list/comma",
           {},
           {QStringLiteral("Trailing"), QStringLiteral("Leading"), QStringLiteral("LeadingCdm")},
           {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")},
           "0"}}},
        {1,
         "AndOr",
         false,
         {combo("operators/where-list/style", "selBoolStyle", "Style", StyleItems),
          combo("operators/where-list/align", "selBoolAlign", "ArrangementOperators", AlignItems)}},
        {2, "Assignments", false, {pair("statements/assignment/place")}},
        {2,
         "Select",
         false,
         {combo("statements/select/style", "selSelectStyle", "Style", StyleItems),
          combo("statements/select/align", "selSelectAlign", "Aligned", AlignItems),
          combo("statements/select/under", "selOrderStyle", "OrderStyle", StyleItems)}},
        {2,
         "Insert",
         false,
         {combo("statements/insert/style", "selInsertStyle", "Style", StyleItems),
          combo("statements/insert/align", "selInsertAlign", "Aligned", AlignItems),
          combo("statements/insert/under", "selIntoStyle", "IntoStyle", StyleItems)}},
        {2,
         "Update",
         false,
         {combo("statements/update/style", "selUpdateStyle", "Style", StyleItems),
          combo("statements/update/align", "selUpdateAlign", "Aligned", AlignItems)}},
        {2,
         "Delete",
         false,
         {combo("statements/delete/style", "selDeleteStyle", "Style", StyleItems),
          combo("statements/delete/align", "selDeleteAlign", "Aligned", AlignItems)}},
    };
    return all;
}

} // namespace

// Ties one table entry to its widget. The pointer that matches def->kind is set and the others
// stay null, so code must switch on the kind before using one.
struct FormatterOptionsDialog::Binding
{
    const ControlDef* def = nullptr;
    QLineEdit* edit = nullptr;
    QCheckBox* check = nullptr;
    QComboBox* combo = nullptr;
    QButtonGroup* radios = nullptr;
};

FormatterOptionsDialog::FormatterOptionsDialog(const QString& path, QWidget* parent)
    : QDialog(parent), m_path(path), m_tvOptions(new QTreeWidget), m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("frmFormatOptions"));
    setWindowTitle(text(QStringLiteral("Caption")));
    // build() must come first, as load() walks the bindings it fills. When read() returns false,
    // load() shows the table's defaults.
    build();
    FormatterSettingsFile file;
    const bool fromFile = file.read(m_path);
    load(file, fromFile);
}

// Defaulted here, where Binding is a complete type, because destroying m_bindings needs its
// definition.
FormatterOptionsDialog::~FormatterOptionsDialog() = default;

void FormatterOptionsDialog::build()
{
    m_tvOptions->setObjectName(QStringLiteral("tvOptions"));
    m_tvOptions->setHeaderHidden(true);
    m_tvOptions->setMaximumWidth(150);
    m_pages->setObjectName(QStringLiteral("paAlign"));
    const QStringList pageIds{QStringLiteral("General"), QStringLiteral("Operators"),
                              QStringLiteral("Statements")};
    std::vector<QVBoxLayout*> pageLayouts;
    for (int page = 0; page < pageIds.size(); ++page) {
        auto* node = new QTreeWidgetItem(m_tvOptions, {text(pageIds[page])});
        node->setData(0, Qt::UserRole, page);
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        pageLayouts.push_back(layout);
        m_pages->addWidget(widget);
    }
    m_bindings.reserve(64);
    for (const GroupDef& groupDef : groups()) {
        auto* box = new QGroupBox(text(QString::fromLatin1(groupDef.caption)));
        auto* form = new QFormLayout(box);
        for (const ControlDef& def : groupDef.controls) {
            Binding binding;
            binding.def = &def;
            switch (def.kind) {
            case Kind::Edit:
                binding.edit = new QLineEdit;
                binding.edit->setObjectName(def.names.first());
                // Limits typing to 0 to 999. Text set by load() is not held back by it.
                binding.edit->setValidator(new QIntValidator(0, 999, binding.edit));
                form->addRow(text(def.captions.first()), binding.edit);
                break;
            case Kind::Check:
                binding.check = new QCheckBox(text(def.captions.first()));
                form->addRow(binding.check);
                break;
            case Kind::Combo:
                binding.combo = new QComboBox;
                binding.combo->setObjectName(def.names.first());
                for (const QString& item : def.captions.mid(1))
                    binding.combo->addItem(text(item));
                form->addRow(text(def.captions.first()), binding.combo);
                break;
            case Kind::Radio: {
                // Each radio control gets its own group, so choosing in one does not clear
                // another. The button ids set below are positions in def.values, which lets load()
                // and settings() go from button to value and back.
                binding.radios = new QButtonGroup(box);
                auto* row = new QHBoxLayout;
                for (int i = 0; i < def.captions.size(); ++i) {
                    auto* radio = new QRadioButton(text(def.captions[i]));
                    if (i < def.names.size())
                        radio->setObjectName(def.names[i]);
                    binding.radios->addButton(radio, i);
                    row->addWidget(radio);
                }
                row->addStretch();
                form->addRow(row);
                break;
            }
            }
            m_bindings.push_back(binding);
        }
        box->setVisible(!groupDef.hidden);
        box->setProperty("hiddenGroup", groupDef.hidden);
        pageLayouts[std::size_t(groupDef.page)]->addWidget(box);
    }
    for (QVBoxLayout* layout : pageLayouts)
        layout->addStretch();

    auto* ok = new QPushButton(text(QStringLiteral("Ok")));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tvOptions);
    top->addWidget(m_pages, 1);
    // Installing the layouts on the dialog gives it ownership of the tree, the pages and the
    // buttons, which were created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(537, 360);

    // The node can be null when the selection is cleared. The connection precedes setCurrentItem,
    // so the first selection already picks its page through this handler.
    connect(m_tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node && node->data(0, Qt::UserRole).toInt() >= 0)
            m_pages->setCurrentIndex(node->data(0, Qt::UserRole).toInt());
    });
    m_tvOptions->setCurrentItem(m_tvOptions->topLevelItem(0));
    connect(ok, &QPushButton::clicked, this, &FormatterOptionsDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormatterOptionsDialog::load(const FormatterSettingsFile& file, bool fromFile)
{
    for (Binding& binding : m_bindings) {
        const ControlDef& def = *binding.def;
        const QString path = QString::fromLatin1(def.path);
        // The source is chosen once for the whole dialog: a path absent from a file that was read
        // does not fall back to the table's default.
        const QString value = fromFile ? file.value(path) : QString::fromLatin1(def.defaultValue);
        switch (def.kind) {
        case Kind::Edit:
            binding.edit->setText(value);
            break;
        case Kind::Check:
            binding.check->setChecked(fromFile && file.has(path));
            break;
        case Kind::Combo: {
            bool ok = false;
            const int index = value.toInt(&ok);
            // Text that is not a number leaves the box as build() made it, with the first item
            // current. With two items, 1 selects the second and 2 clears the selection, since no
            // such item exists.
            if (ok)
                binding.combo->setCurrentIndex(index < binding.combo->count() ? index : -1);
            break;
        }
        case Kind::Radio: {
            // For the tab choice any text in a file but 1 becomes 0, so one of its two buttons is
            // checked; without a file the empty default checks neither.
            QString chosen = value;
            // A file read with "tabs" but no "space" attribute means tabs.
            if (path == QLatin1String("general/tabs/@space") && fromFile)
                chosen = value == QLatin1String("1") ? value : QStringLiteral("0");
            // An exclusive group refuses to uncheck its checked button. Lifting that for the loop
            // lets a value that matches nothing, such as 7 among 0 to 3, leave every button
            // unchecked.
            binding.radios->setExclusive(false);
            for (int i = 0; i < def.values.size(); ++i)
                binding.radios->button(i)->setChecked(def.values[i] == chosen);
            binding.radios->setExclusive(true);
            break;
        }
        }
    }
}

// The inverse of load(): starts from a newly constructed object and fills in each bound path,
// including those of hidden groups. Writing to disk is left to save().
FormatterSettingsFile FormatterOptionsDialog::settings() const
{
    FormatterSettingsFile file;
    for (const Binding& binding : m_bindings) {
        const ControlDef& def = *binding.def;
        const QString path = QString::fromLatin1(def.path);
        switch (def.kind) {
        case Kind::Edit:
            file.setValue(path, binding.edit->text());
            break;
        case Kind::Check:
            file.setPresent(path, binding.check->isChecked());
            break;
        case Kind::Combo:
            file.setValue(path, QString::number(binding.combo->currentIndex()));
            break;
        case Kind::Radio: {
            const int checked = binding.radios->checkedId();
            // checkedId() is -1 when no button is checked. The last value then stands in: 0, tabs,
            // for the tab choice and 3, Same, for a case group.
            file.setValue(path, checked >= 0 ? def.values[checked] : def.values.last());
            break;
        }
        }
    }
    return file;
}

void FormatterOptionsDialog::save()
{
    // If write() throws an Error, it is shown and the dialog stays open with the user's entries,
    // so they can try again or cancel. accept() is reached only after write() returns normally.
    try {
        settings().write(m_path);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    accept();
}

void FormatterOptionsDialog::run(QWidget* parent)
{
    const QString path = settingsFilePath();
    if (path.isEmpty())
        return;
    FormatterOptionsDialog dialog(path, parent);
    // exec() blocks until the dialog closes. Its result is ignored, as save() has already written
    // the file by the time OK closes it.
    dialog.exec();
}

} // namespace calvenor::formatter
