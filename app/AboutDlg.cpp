#include "app/AboutDlg.h"

#include "platform/framework/DialogProvider.h"
#include "platform/framework/Resources.h"
#include "res/Resource.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

void AddItem(CAboutDlg& dialog, const fw::DialogItem& item)
{
    using Kind = fw::DialogItem::Kind;
    switch (item.kind) {
    case Kind::Text: {
        auto* label = new QLabel(item.text, &dialog);
        label->setGeometry(item.rect);
        break;
    }
    case Kind::Icon: {
        auto* icon = new QLabel(&dialog);
        icon->setPixmap(QPixmap::fromImage(fw::LoadImage(item.imageId)
                                               .scaled(item.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        icon->setGeometry(item.rect);
        break;
    }
    case Kind::Button:
    case Kind::DefaultButton: {
        auto* button = new QPushButton(item.text, &dialog);
        button->setGeometry(item.rect);
        button->setDefault(item.kind == Kind::DefaultButton);
        const bool accepts = item.id == IDOK;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, accepts] {
            accepts ? dialog.accept() : dialog.reject();
        });
        break;
    }
    }
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    const auto& dialogs = fw::Resources::Module().dialogs;
    const auto found = dialogs.find(IDD_ABOUTBOX);
    if (found == dialogs.end())
        return;
    const fw::DialogDescription& description = found->second;
    setWindowTitle(description.caption);
    setFixedSize(description.width, description.height);
    for (const fw::DialogItem& item : description.items)
        AddItem(*this, item);
}

int CAboutDlg::DoModal()
{
    return fw::DialogProvider::Current().RunModal(*this);
}
