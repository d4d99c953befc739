#include "platform/framework/Constants.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/QtDialogProvider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace fwtest {
namespace {

// A file may be named like markup; shown as rich text it would style the message or load an
// image from the disk.
const QString MarkupName = QStringLiteral("<b>bold</b><img src=\"/tmp/x.png\">.fotoweld");

TEST(PlainText, MessageBoxShowsAFileNameAsItIs)
{
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        shown = box->text();
        box->done(QMessageBox::Ok);
    });
    fw::QtDialogProvider().MessageBox(QStringLiteral("Cannot open \"%1\".").arg(MarkupName), "Fotoweld", MB_OK);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(shown.contains(MarkupName));
}

TEST(PlainText, DialogTextsAreNeverMarkup)
{
    fw::DialogDescription description{"About", 200, 100, {{fw::DialogItem::Kind::Text, 0, MarkupName, 0, {0, 0, 200, 20}}}};
    const fw::Dialog dialog(description);
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace fwtest
