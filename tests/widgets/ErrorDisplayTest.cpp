#include "WidgetTestSupport.h"

#include "platform/SystemInfo.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ErrorDialog.h"
#include "platform/Error.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::widgets;
using calvenor::test::DialogDriver;

namespace {

TEST(ErrorDisplay, ShowsTheMessageAsPlainTextInErrorManager)
{
    DialogDriver driver;
    const QString message = QStringLiteral("1146 Table 'x.<b>t</b>' doesn't exist\r\nsecond line");
    showErrorMessage(message);
    showErrorMessage(QString());
    EXPECT_EQ(driver.titles, (QStringList{"Error Manager", "Error Manager"}));
    ASSERT_EQ(driver.errors.size(), 2);
    EXPECT_EQ(driver.errors[0],
              QStringLiteral("1146 Table 'x.<b>t</b>' doesn't exist\nsecond line"));
    EXPECT_EQ(driver.errors[1], QString());
}

TEST(ErrorDisplay, AnErrorAlreadyShownIsNotShownAgain)
{
    DialogDriver driver;
    Error reported(QStringLiteral("1064 shown by the connection"));
    reported.setReported();
    showErrorMessage(reported);
    showErrorMessage(Error(QStringLiteral("not yet shown")));
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("not yet shown")});
}

TEST(ErrorDisplay, DialogControlsAndReportWithoutConnection)
{
    ErrorDialog dialog;
    dialog.setMessage(QStringLiteral("boom"));
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::ErrorIcon);
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("imgType"))->pixmap().isNull());
    dialog.setIconKind(7);
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::ErrorIcon);
    dialog.setIconKind(ErrorDialog::Question);
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::Question);
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    EXPECT_TRUE(close->isDefault());
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), close);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->text(),
              QStringLiteral("&Send "));
    EXPECT_EQ(dialog.errorReport(), QStringLiteral("boom\rOS Version     ") + getOSVersionText());
}

TEST(ErrorDisplay, SendHandsTheReportToTheMailFeature)
{
    QString subject, body;
    setErrorReportSender([&](const QString& s, const QString& b) {
        subject = s;
        body = b;
    });
    ErrorDialog dialog;
    dialog.setMessage(QStringLiteral("boom"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    setErrorReportSender({});
    EXPECT_EQ(subject, QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
    EXPECT_EQ(body, dialog.errorReport());
}

} // namespace
