/*
 * Turns a dialog description into a fixed-size Qt dialog. A resource id is first looked up among
 * the module's dialogs, then both constructors end in Build, which makes one child widget per
 * item. DoModal hands the finished dialog to the current provider, and a clicked button ends it
 * with its own id.
 */
#include "platform/framework/Dialog.h"

#include "platform/framework/DialogProvider.h"
#include "platform/framework/Resources.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace fw {

namespace {

DialogDescription DescriptionOf(UINT resourceId)
{
    // An unknown id gives a default description: no caption, no items and a size of 0 by 0.
    const auto& dialogs = Resources::Module().dialogs;
    const auto found = dialogs.find(resourceId);
    return found == dialogs.end() ? DialogDescription() : found->second;
}

} // namespace

Dialog::Dialog(UINT resourceId, QWidget* parent)
    : Dialog(DescriptionOf(resourceId), parent)
{
}

Dialog::Dialog(const DialogDescription& description, QWidget* parent)
    : QDialog(parent)
{
    Build(description);
}

int Dialog::DoModal()
{
    return DialogProvider::Current().RunModal(*this);
}

void Dialog::Build(const DialogDescription& description)
{
    setWindowTitle(description.caption);
    setFixedSize(description.width, description.height);
    for (const DialogItem& item : description.items) {
        QWidget* widget = nullptr;
        switch (item.kind) {
        case DialogItem::Kind::Text: {
            // A text may hold a file name, which must never be read as markup.
            auto* label = new QLabel(item.text, this);
            label->setTextFormat(Qt::PlainText);
            widget = label;
            break;
        }
        case DialogItem::Kind::Icon: {
            auto* icon = new QLabel(this);
            // Scaled to fit without distortion: a 64x32 image in a 32x32 rectangle becomes 32x16.
            icon->setPixmap(QPixmap::fromImage(LoadImage(item.imageId)).scaled(item.rect.size(), Qt::KeepAspectRatio,
                Qt::SmoothTransformation));
            widget = icon;
            break;
        }
        case DialogItem::Kind::Button:
        case DialogItem::Kind::DefaultButton: {
            auto* button = new QPushButton(item.text, this);
            button->setDefault(item.kind == DialogItem::Kind::DefaultButton);
            // Qt makes buttons in a dialog auto-default, so a focused plain button would otherwise
            // take Enter from the default one.
            button->setAutoDefault(item.kind == DialogItem::Kind::DefaultButton);
            // Copied because the description may be a temporary that is gone before the click.
            const int id = item.id;
            QObject::connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
            widget = button;
            break;
        }
        }
        widget->setGeometry(item.rect);
    }
}

} // namespace fw
